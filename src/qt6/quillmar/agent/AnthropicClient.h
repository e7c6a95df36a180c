#pragma once

#include "agent/AiConversation.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QStringDecoder>
#include <QTimer>

class QNetworkAccessManager;
class QUrl;

namespace quillmar {

// Sends one conversation at a time to the Messages API with streaming on and reports the
// reply as it grows. Each request ends with exactly one of responseComplete, errorOccurred
// or cancelled, and the client is idle again when that signal arrives.
class AnthropicClient : public QObject {
    Q_OBJECT
    friend class TestAnthropicClient;

public:
    explicit AnthropicClient(QObject* parent = nullptr);
    ~AnthropicClient() override;

    static bool isConfigured();

    void sendMessage(const AiConversation::Ptr& conversation);
    void sendPrompt(const QString& prompt, const QString& systemPrompt);
    void cancel();

    bool isBusy() const { return currentReply != nullptr; }
    QString lastError() const { return m_lastError; }
    // Whether the last reply reported by responseComplete ended with the stream's closing
    // event; false when the connection ended first and the text is only part of the reply.
    bool isLastReplyComplete() const { return m_lastReplyComplete; }

    // A stalled connection ends with an error after this long without any data.
    static constexpr int defaultTransferTimeoutMs = 120000;
    void setTransferTimeout(int milliseconds);

signals:
    void responseStarted();
    void streamChunk(const QString& chunk);
    void responseComplete(const QString& response, int inputTokens, int outputTokens);
    void errorOccurred(const QString& error);
    void cancelled();

private slots:
    void onReadyRead();
    void onFinished();
    void onErrorOccurred(QNetworkReply::NetworkError error);
    void onSslErrors(const QList<QSslError>& errors);
    void processStreamBuffer();

private:
    QByteArray buildRequestBody(const AiConversation::Ptr& conversation) const;
    QByteArray buildSingleMessageRequest(const QString& message, const QString& systemPrompt) const;
    static QString endpointProblem(const QUrl& url);

    void appendReceived(const QByteArray& bytes);
    // Handles every complete line now; false when a line ended the request.
    bool consumeAllLines();
    void processStreamLine(const QString& line);
    void handleStreamEvent(const QJsonObject& event);

    void refuse(const QString& error);
    void failRequest(const QString& error);
    void onTransferTimeout();
    void releaseReply();

    QNetworkAccessManager* networkManager = nullptr;
    QNetworkReply* currentReply = nullptr;
    QString responseText;
    QString streamBuffer;
    QString m_lastError;
    // Lines of the body that were not stream lines, and whether the closing event arrived.
    QString m_otherText;
    bool m_sawStop = false;
    bool m_lastReplyComplete = false;
    int inputTokens = 0;
    int outputTokens = 0;

    // Bytes of a character split between two reads wait here for the rest.
    QStringDecoder m_decoder;
    QTimer m_passTimer;
    QTimer m_transferTimer;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
    // Moves on whenever a request ends, so a batch of lines stops at the end of its request.
    quint64 m_endCount = 0;
};

} // namespace quillmar
