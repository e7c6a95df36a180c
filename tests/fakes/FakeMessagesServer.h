#pragma once

// A local HTTP server on 127.0.0.1 that answers like the streamed Messages API, with replies
// scripted by the test: parts written with delays, error statuses, streams that never end.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

namespace quillmar::test {

class FakeMessagesServer : public QObject {
    Q_OBJECT

public:
    // Written after waiting delayMs since the previous part (or the request).
    struct Part {
        QByteArray bytes;
        int delayMs = 0;
    };

    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "text/event-stream";
        QList<QPair<QByteArray, QByteArray>> headers;
        QList<Part> parts;
        // With a length the body is framed; without, it ends when the connection closes.
        bool contentLength = false;
        // False keeps the connection open after the last part: a stalled stream.
        bool close = true;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit FakeMessagesServer(QObject* parent = nullptr);
    ~FakeMessagesServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>/v1/messages"
    QString endpoint() const;

    // Replies are used in order, one per request; without one the server answers 500.
    void enqueue(const Reply& reply);
    QList<Request> requests() const { return m_requests; }
    int openConnections() const;

    // One server-sent event: "event: <type>\ndata: <compact json>\n\n".
    static QByteArray event(const QJsonObject& data);
    static QByteArray textDelta(const QString& text);
    static QByteArray messageStart(int inputTokens);
    static QByteArray messageDelta(int outputTokens);
    static QByteArray messageStop();
    // A whole successful stream: start, one text delta per chunk (each its own part, after
    // delayMs), usage and stop.
    static Reply streamReply(const QStringList& chunks, int inputTokens, int outputTokens, int delayMs = 0);
    // A JSON error body {"type":"error","error":{"type":...,"message":...}} without line feed.
    static Reply errorReply(int status, const QByteArray& reason, const QString& type, const QString& message);

signals:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Reply& reply);
    void writeParts(QTcpSocket* socket, const Reply& reply, int index);

    QTcpServer m_server;
    QList<Reply> m_replies;
    QList<Request> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace quillmar::test
