#pragma once

#include "agent/AiMessage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace quillmar {

// A conversation with the assistant: its framing texts, messages and token totals. Token
// counts here are estimates, a quarter of the text's length.
class AiConversation : public std::enable_shared_from_this<AiConversation> {
public:
    using Ptr = std::shared_ptr<AiConversation>;

    AiConversation();
    static Ptr create();

    void addMessage(const AiMessage::Ptr& message);
    void addUserMessage(const QString& content);
    void addAssistantMessage(const QString& content);
    void removeMessage(const QString& id);
    void clear();

    AiMessage::Ptr lastMessage() const;
    AiMessage::Ptr lastUserMessage() const;
    AiMessage::Ptr lastAssistantMessage() const;

    void addTokenUsage(int input, int output);
    void touch();

    static int estimateTokens(const QString& text);
    QString fullSystemPrompt() const;
    int estimatedTokenCount() const;

    // The newest messages that fit the context budget, oldest first. After trimming the list
    // starts with a user message (the service rejects any other start); it is empty when not
    // even the newest message fits.
    QList<AiMessage::Ptr> messagesForContext() const;
    QJsonArray toApiMessages() const;

    QJsonObject toJson() const;
    static Ptr fromJson(const QJsonObject& object);

    QString id;
    QString title;
    QString systemPrompt;
    QString modelContext;
    QList<AiMessage::Ptr> messages;
    int maxContextTokens = 100000;
    int totalInputTokens = 0;
    int totalOutputTokens = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
};

} // namespace quillmar
