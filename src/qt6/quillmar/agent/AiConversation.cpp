/*
 * Keeps a chat as a list of shared message pointers, picks the part of it that goes into a
 * request, and saves and restores it as JSON. Text enters through addMessage(), which also names
 * the conversation. For a request, toApiMessages() filters what messagesForContext() selects, and
 * that selection weighs the messages and the system prompt with the same length-based estimate.
 * The fields are public, so code that changes them directly bypasses the title and updatedAt
 * handling.
 */
#include "agent/AiConversation.h"

#include <QUuid>

#include <algorithm>

namespace quillmar {

namespace {

constexpr int titleLength = 50;

AiMessage::Ptr newestOfRole(const QList<AiMessage::Ptr>& messages, AiMessage::Role role)
{
    // Walks from the back, so the first match is the newest one; without a match the result is
    // null.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if ((*it)->role == role)
            return *it;
    }
    return nullptr;
}

} // namespace

AiConversation::AiConversation()
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , createdAt(QDateTime::currentDateTime())
    , updatedAt(createdAt)
{
}

AiConversation::Ptr AiConversation::create()
{
    return std::make_shared<AiConversation>();
}

void AiConversation::addMessage(const AiMessage::Ptr& message)
{
    messages.append(message);
    touch();
    // A title once set stays, so an empty first user message leaves the naming to the next one.
    // Lengths count UTF-16 units: 50 are kept whole, while 60 become the first 47 plus three dots,
    // again 50. The message must not be null, as its role is read here.
    if (title.isEmpty() && message->role == AiMessage::User) {
        if (message->content.size() <= titleLength)
            title = message->content;
        else
            title = message->content.left(titleLength - 3) + QStringLiteral("...");
    }
}

void AiConversation::addUserMessage(const QString& content)
{
    addMessage(AiMessage::createUserMessage(content));
}

void AiConversation::addAssistantMessage(const QString& content)
{
    // The service refuses an empty assistant turn, and would refuse every later request that
    // carried one.
    if (content.trimmed().isEmpty())
        return;
    addMessage(AiMessage::createAssistantMessage(content));
}

void AiConversation::removeMessage(const QString& messageId)
{
    // An id that matches nothing removes nothing, but updatedAt still moves.
    messages.removeIf([&](const AiMessage::Ptr& message) { return message->id == messageId; });
    touch();
}

void AiConversation::clear()
{
    // The id, the title and both prompt texts stay, so a conversation that has a title is not
    // renamed by its next user message.
    messages.clear();
    totalInputTokens = 0;
    totalOutputTokens = 0;
    touch();
}

AiMessage::Ptr AiConversation::lastMessage() const
{
    return messages.isEmpty() ? nullptr : messages.last();
}

AiMessage::Ptr AiConversation::lastUserMessage() const
{
    return newestOfRole(messages, AiMessage::User);
}

AiMessage::Ptr AiConversation::lastAssistantMessage() const
{
    return newestOfRole(messages, AiMessage::Assistant);
}

void AiConversation::addTokenUsage(int input, int output)
{
    totalInputTokens += input;
    totalOutputTokens += output;
}

void AiConversation::touch()
{
    updatedAt = QDateTime::currentDateTime();
}

int AiConversation::estimateTokens(const QString& text)
{
    // The division rounds down: 10 characters count as 2 and 3 characters as 0.
    return int(text.size() / 4);
}

QString AiConversation::fullSystemPrompt() const
{
    if (modelContext.isEmpty())
        return systemPrompt;
    return systemPrompt + QStringLiteral("\n\n## Current Model Context\n\n") + modelContext;
}

int AiConversation::estimatedTokenCount() const
{
    // The framing text is charged too, because it takes its share of the same context limit.
    int total = estimateTokens(fullSystemPrompt());
    for (const AiMessage::Ptr& message : messages)
        total += estimateTokens(message->content);
    return total;
}

QList<AiMessage::Ptr> AiConversation::messagesForContext() const
{
    if (estimatedTokenCount() <= maxContextTokens)
        return messages;

    // The framing text is paid for first; the messages share what remains. With no prompt, a limit
    // of 100000 and messages of 40000, 50000 and 30000 tokens, the sum from the back goes 30000,
    // 80000, 120000; the last exceeds the budget, so first stays at 1 and the oldest message is
    // dropped. A prompt larger than the limit makes the budget negative, and nothing is selected.
    const int budget = maxContextTokens - estimateTokens(fullSystemPrompt());
    int sum = 0;
    qsizetype first = messages.size();
    while (first > 0) {
        sum += estimateTokens(messages.at(first - 1)->content);
        if (sum > budget)
            break;
        --first;
    }
    // A trimmed history must still open with the user's turn.
    while (first < messages.size() && messages.at(first)->role != AiMessage::User)
        ++first;
    return messages.mid(first);
}

QJsonArray AiConversation::toApiMessages() const
{
    QJsonArray array;
    // Filters after the trimming, so system and blank messages still count towards the budget. The
    // result can be empty although the conversation has messages; callers must check for that.
    for (const AiMessage::Ptr& message : messagesForContext()) {
        if (message->role != AiMessage::System && !message->content.trimmed().isEmpty())
            array.append(message->toApiFormat());
    }
    return array;
}

QJsonObject AiConversation::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("systemPrompt"), systemPrompt);
    object.insert(QStringLiteral("modelContext"), modelContext);
    object.insert(QStringLiteral("totalInputTokens"), totalInputTokens);
    object.insert(QStringLiteral("totalOutputTokens"), totalOutputTokens);
    // ISODate keeps whole seconds, so a restored time loses its milliseconds.
    object.insert(QStringLiteral("createdAt"), createdAt.toString(Qt::ISODate));
    object.insert(QStringLiteral("updatedAt"), updatedAt.toString(Qt::ISODate));
    QJsonArray array;
    for (const AiMessage::Ptr& message : messages)
        array.append(message->toJson());
    object.insert(QStringLiteral("messages"), array);
    return object;
}

AiConversation::Ptr AiConversation::fromJson(const QJsonObject& object)
{
    // The fresh id and times from create() are overwritten below. Missing fields turn into empty
    // texts, zero counts and invalid dates. Messages are appended directly, since addMessage()
    // would set updatedAt to now and could invent a title.
    auto conversation = create();
    conversation->id = object.value(QStringLiteral("id")).toString();
    conversation->title = object.value(QStringLiteral("title")).toString();
    conversation->systemPrompt = object.value(QStringLiteral("systemPrompt")).toString();
    conversation->modelContext = object.value(QStringLiteral("modelContext")).toString();
    conversation->totalInputTokens = object.value(QStringLiteral("totalInputTokens")).toInt();
    conversation->totalOutputTokens = object.value(QStringLiteral("totalOutputTokens")).toInt();
    conversation->createdAt = QDateTime::fromString(object.value(QStringLiteral("createdAt")).toString(), Qt::ISODate);
    conversation->updatedAt = QDateTime::fromString(object.value(QStringLiteral("updatedAt")).toString(), Qt::ISODate);
    for (const QJsonValue& value : object.value(QStringLiteral("messages")).toArray()) {
        if (value.isObject())
            conversation->messages.append(AiMessage::fromJson(value.toObject()));
    }
    return conversation;
}

} // namespace quillmar
