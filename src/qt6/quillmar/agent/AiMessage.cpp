/*
 * Holds one chat message and converts it between three forms: the object in memory, the role and
 * content pair of a request, and the fuller stored JSON. The create functions and both parsers go
 * through the constructor, which gives each message a new id and the current time; the parsers
 * then replace those values with what their input carries. Roles pass through roleToString() and
 * roleFromString(), so these two must be changed together.
 */
#include "agent/AiMessage.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUuid>

namespace quillmar {

// The id is a random UUID without braces; AiConversation::removeMessage() finds messages by it.
AiMessage::AiMessage(Role role, const QString& content)
    : role(role)
    , content(content)
    , timestamp(QDateTime::currentDateTime())
    , id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

AiMessage::Ptr AiMessage::createUserMessage(const QString& content)
{
    return std::make_shared<AiMessage>(User, content);
}

AiMessage::Ptr AiMessage::createAssistantMessage(const QString& content)
{
    return std::make_shared<AiMessage>(Assistant, content);
}

AiMessage::Ptr AiMessage::createSystemMessage(const QString& content)
{
    return std::make_shared<AiMessage>(System, content);
}

QString AiMessage::roleToString(Role role)
{
    // A value outside the enum is written as "user", matching the fallback of roleFromString().
    switch (role) {
    case System:
        return QStringLiteral("system");
    case Assistant:
        return QStringLiteral("assistant");
    case User:
    default:
        return QStringLiteral("user");
    }
}

AiMessage::Role AiMessage::roleFromString(const QString& text)
{
    // The comparison is exact and case-sensitive: "System" or an empty text gives User, so unknown
    // input does not fail.
    if (text == QLatin1String("system"))
        return System;
    if (text == QLatin1String("assistant"))
        return Assistant;
    return User;
}

void AiMessage::appendContent(const QString& text)
{
    content += text;
}

QJsonObject AiMessage::toApiFormat() const
{
    // Id, time, token counts and error text are left out; they serve the stored form alone.
    QJsonObject object;
    object.insert(QStringLiteral("role"), roleToString(role));
    object.insert(QStringLiteral("content"), content);
    return object;
}

QJsonObject AiMessage::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("role"), roleToString(role));
    object.insert(QStringLiteral("content"), content);
    object.insert(QStringLiteral("timestamp"), timestamp.toString(Qt::ISODate));
    object.insert(QStringLiteral("inputTokens"), inputTokens);
    object.insert(QStringLiteral("outputTokens"), outputTokens);
    // The field is written just for a failed message; fromJson() leaves error empty when it is
    // absent.
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    return object;
}

AiMessage::Ptr AiMessage::fromApiFormat(const QJsonObject& object)
{
    QString text;
    const QJsonValue content = object.value(QStringLiteral("content"));
    // Content comes either as a plain string or as an array of typed blocks. Text blocks are
    // joined without a separator, so "Hel" and "lo" give "Hello"; blocks of other types are
    // skipped, and content of any other kind gives an empty text.
    if (content.isString()) {
        text = content.toString();
    } else if (content.isArray()) {
        for (const QJsonValue& block : content.toArray()) {
            const QJsonObject blockObject = block.toObject();
            if (block.isObject() && blockObject.value(QStringLiteral("type")).toString() == QLatin1String("text"))
                text += blockObject.value(QStringLiteral("text")).toString();
        }
    }
    auto message = std::make_shared<AiMessage>(roleFromString(object.value(QStringLiteral("role")).toString()), text);
    // Without an id in the input, the one generated by the constructor stays.
    if (object.contains(QStringLiteral("id")))
        message->id = object.value(QStringLiteral("id")).toString();
    return message;
}

AiMessage::Ptr AiMessage::fromJson(const QJsonObject& object)
{
    auto message = std::make_shared<AiMessage>(roleFromString(object.value(QStringLiteral("role")).toString()),
                                               object.value(QStringLiteral("content")).toString());
    // Id and time are taken from the input unconditionally, unlike in fromApiFormat(): an object
    // without them yields an empty id and an invalid time.
    message->id = object.value(QStringLiteral("id")).toString();
    message->timestamp = QDateTime::fromString(object.value(QStringLiteral("timestamp")).toString(), Qt::ISODate);
    message->inputTokens = object.value(QStringLiteral("inputTokens")).toInt();
    message->outputTokens = object.value(QStringLiteral("outputTokens")).toInt();
    if (object.contains(QStringLiteral("error")))
        message->error = object.value(QStringLiteral("error")).toString();
    return message;
}

} // namespace quillmar
