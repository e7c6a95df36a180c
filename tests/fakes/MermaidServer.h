/*
 * Answers HTTP requests on a loopback port with files from one folder. Bytes collect per socket
 * until the blank line that ends an HTTP head has come; then the path is recorded, the file is
 * read and sent, and the connection is closed. Sockets are served through signals, so the thread
 * that owns the server must keep its event loop running while a page loads.
 */
#pragma once

// Serves the Mermaid package's files on 127.0.0.1, so pages under test load Mermaid without
// reaching the public CDN. Records every requested path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillmar::test {

class MermaidServer : public QTcpServer
{
public:
    explicit MermaidServer(const QString &root, QObject *parent = nullptr)
        : QTcpServer(parent)
        , m_root(root)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one; moduleUrl() asks for it afterwards.
        listen(QHostAddress::LocalHost);
    }

    // The address to hand to QUILLMAR_MERMAID_URL.
    QString moduleUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/dist/mermaid.esm.min.mjs").arg(serverPort());
    }

    QStringList requests;

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            if (!buffer.contains("\r\n\r\n"))
                return;
            // "GET /dist/a.mjs HTTP/1.1" splits at its spaces, and item 1 is "/dist/a.mjs".
            // value() gives an empty path when there is no such item, which ends as a 404.
            const QByteArray path = buffer.split(' ').value(1);
            m_buffers.remove(socket);
            requests << QString::fromUtf8(path);
            respond(socket, path);
        });
    }

    void respond(QTcpSocket *socket, const QByteArray &path)
    {
        QByteArray status = "200 OK";
        QByteArray body;
        const QString relative = QString::fromUtf8(path).section(QLatin1Char('?'), 0, 0);
        // Only files below /dist/, and no way up out of it.
        QFile file;
        if (relative.startsWith(QLatin1String("/dist/")) && !relative.contains(QLatin1String(".."))) {
            // mid(5) drops "/dist" but keeps the slash after it, so m_root is the dist folder
            // itself, without a slash at its end.
            file.setFileName(m_root + relative.mid(5));
            if (file.open(QIODevice::ReadOnly))
                body = file.readAll();
        }
        if (!file.isOpen())
            status = "404 Not Found";
        // Browsers load a module script from another origin only with the allow-origin header and
        // a JavaScript content type.
        socket->write("HTTP/1.1 " + status + "\r\n"
                      "Content-Type: text/javascript; charset=utf-8\r\n"
                      "Access-Control-Allow-Origin: *\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                      "Connection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    QString m_root;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace quillmar::test
