/*
 * Plays back scripted HTTP replies over a loopback socket, so client code can be run against
 * canned event streams and errors. Bytes from each connection collect in a per-socket buffer until
 * a full request is present; it is then recorded, paired with the oldest queued reply and answered
 * in timed parts. Replies are matched purely by arrival order, whatever the path or body, so they
 * must be enqueued before the request completes. Everything runs on Qt's event loop, which must be
 * spinning for connections, reads and delayed parts to progress.
 */
#include "fakes/FakeMessagesServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace quillmar::test {

FakeMessagesServer::FakeMessagesServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeMessagesServer::onNewConnection);
}

FakeMessagesServer::~FakeMessagesServer()
{
    // keys() returns a copy, which matters because abort() can emit disconnected at once, and that
    // handler removes the socket from m_buffers during the loop.
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

bool FakeMessagesServer::listen()
{
    // Port 0 lets the system pick a free port, so port() and endpoint() are useful only after this
    // has returned true.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 FakeMessagesServer::port() const
{
    return m_server.serverPort();
}

QString FakeMessagesServer::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/v1/messages").arg(port());
}

void FakeMessagesServer::enqueue(const Reply& reply)
{
    m_replies.append(reply);
}

int FakeMessagesServer::openConnections() const
{
    int open = 0;
    for (QTcpSocket* socket : m_buffers.keys()) {
        // A socket stays in m_buffers until disconnected fires, so one that is still closing is
        // present but not counted.
        if (socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

void FakeMessagesServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Takes ownership from m_server; normally the disconnected handler below deletes the
        // socket earlier.
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// May run several times per request, since TCP can split it anywhere. Each early return keeps the
// bytes gathered so far for the next readyRead.
void FakeMessagesServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    Request request;
    // Splitting on '\n' leaves a trailing '\r' on lines, which the trimmed() calls remove. Names
    // are lowercased so lookups ignore the sender's casing.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing or unparsable length becomes 0, meaning no body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank-line separator: with headerEnd at 50 and a length of 20, 74 bytes must
    // have arrived.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);

    m_requests.append(request);
    Reply reply;
    if (m_replies.isEmpty())
        reply = errorReply(500, "Internal Server Error", QStringLiteral("api_error"), QStringLiteral("no scripted reply"));
    else
        reply = m_replies.takeFirst();
    // Emitted after the request is stored and the reply chosen, so a directly connected slot can
    // inspect the request, but a reply it enqueues serves the next one.
    emit requestReceived();
    answer(socket, reply);
}

void FakeMessagesServer::answer(QTcpSocket* socket, const Reply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    // Without a length, the client can recognise the end of the body only by the connection
    // closing.
    if (reply.contentLength) {
        qsizetype total = 0;
        for (const Part& part : reply.parts)
            total += part.bytes.size();
        head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    }
    head += "\r\n";
    socket->write(head);
    socket->flush();
    writeParts(socket, reply, 0);
}

void FakeMessagesServer::writeParts(QTcpSocket* socket, const Reply& reply, int index)
{
    if (index >= reply.parts.size()) {
        if (reply.close)
            socket->disconnectFromHost();
        return;
    }
    const Part part = reply.parts.at(index);
    // Captures reply by value because the caller's object is gone by the time a delayed part is
    // sent.
    auto write = [this, socket, reply, index, part] {
        socket->write(part.bytes);
        socket->flush();
        writeParts(socket, reply, index + 1);
    };
    if (part.delayMs > 0)
        QTimer::singleShot(part.delayMs, socket, write);
    else
        write();
}

QByteArray FakeMessagesServer::event(const QJsonObject& data)
{
    // The JSON type doubles as the event name, and compact output keeps the data on one line. A
    // message_stop gives "event: message_stop", then "data: {"type":"message_stop"}", then a blank
    // line.
    return "event: " + data.value(QStringLiteral("type")).toString().toUtf8() + "\ndata: "
        + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray FakeMessagesServer::textDelta(const QString& text)
{
    return event({{QStringLiteral("type"), QStringLiteral("content_block_delta")},
                  {QStringLiteral("index"), 0},
                  {QStringLiteral("delta"), QJsonObject{{QStringLiteral("type"), QStringLiteral("text_delta")},
                                                        {QStringLiteral("text"), text}}}});
}

QByteArray FakeMessagesServer::messageStart(int inputTokens)
{
    const QJsonObject usage{{QStringLiteral("input_tokens"), inputTokens}, {QStringLiteral("output_tokens"), 1}};
    return event({{QStringLiteral("type"), QStringLiteral("message_start")},
                  {QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), QStringLiteral("msg_local")},
                                                          {QStringLiteral("role"), QStringLiteral("assistant")},
                                                          {QStringLiteral("usage"), usage}}}});
}

QByteArray FakeMessagesServer::messageDelta(int outputTokens)
{
    return event({{QStringLiteral("type"), QStringLiteral("message_delta")},
                  {QStringLiteral("delta"), QJsonObject{{QStringLiteral("stop_reason"), QStringLiteral("end_turn")}}},
                  {QStringLiteral("usage"), QJsonObject{{QStringLiteral("output_tokens"), outputTokens}}}});
}

QByteArray FakeMessagesServer::messageStop()
{
    return event({{QStringLiteral("type"), QStringLiteral("message_stop")}});
}

// The opening events go out immediately; delayMs precedes each chunk and the closing events. Three
// chunks at 20 ms make five parts over about 80 ms, and an empty list still yields a complete
// stream without text.
FakeMessagesServer::Reply FakeMessagesServer::streamReply(const QStringList& chunks, int inputTokens,
                                                          int outputTokens, int delayMs)
{
    Reply reply;
    reply.parts.append({messageStart(inputTokens)
                            + event({{QStringLiteral("type"), QStringLiteral("content_block_start")},
                                     {QStringLiteral("index"), 0}}),
                        0});
    for (const QString& chunk : chunks)
        reply.parts.append({textDelta(chunk), delayMs});
    reply.parts.append({event({{QStringLiteral("type"), QStringLiteral("content_block_stop")},
                               {QStringLiteral("index"), 0}})
                            + messageDelta(outputTokens) + messageStop(),
                        delayMs});
    return reply;
}

FakeMessagesServer::Reply FakeMessagesServer::errorReply(int status, const QByteArray& reason,
                                                         const QString& type, const QString& message)
{
    Reply reply;
    reply.status = status;
    reply.reason = reason;
    reply.contentType = "application/json";
    // Makes answer() send the body size, here that of the single JSON part.
    reply.contentLength = true;
    const QJsonObject body{{QStringLiteral("type"), QStringLiteral("error")},
                           {QStringLiteral("error"), QJsonObject{{QStringLiteral("type"), type},
                                                                 {QStringLiteral("message"), message}}}};
    reply.parts.append({QJsonDocument(body).toJson(QJsonDocument::Compact), 0});
    return reply;
}

} // namespace quillmar::test
