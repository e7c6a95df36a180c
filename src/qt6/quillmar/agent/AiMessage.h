#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace quillmar {

// One message of a conversation with the assistant.
class AiMessage : public std::enable_shared_from_this<AiMessage> {
public:
    using Ptr = std::shared_ptr<AiMessage>;

    enum Role {
        System = 0,
        User = 1,
        Assistant = 2,
    };

    AiMessage(Role role, const QString& content);

    static Ptr createUserMessage(const QString& content);
    static Ptr createAssistantMessage(const QString& content);
    static Ptr createSystemMessage(const QString& content);

    static QString roleToString(Role role);
    static Role roleFromString(const QString& text);

    void appendContent(const QString& text);

    // The element of a request's "messages" array.
    QJsonObject toApiFormat() const;
    // The stored form, with time, id and token counts.
    QJsonObject toJson() const;

    static Ptr fromApiFormat(const QJsonObject& object);
    static Ptr fromJson(const QJsonObject& object);

    Role role;
    QString content;
    QDateTime timestamp;
    QString id;
    int inputTokens = 0;
    int outputTokens = 0;
    QString error;
};

} // namespace quillmar
