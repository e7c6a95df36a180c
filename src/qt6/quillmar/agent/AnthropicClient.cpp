/*
 * Sends a conversation to the Messages API as one streaming request and turns the server-sent
 * events into signals. sendMessage() checks and posts; onReadyRead() decodes bytes into
 * streamBuffer, from which whole lines go to processStreamLine() and on to handleStreamEvent().
 * onFinished() drains the rest and reports either the complete reply or an error. A non-null
 * currentReply marks the request in progress, and it is released before an ending signal goes out,
 * so a slot may start the next request. m_endCount tells the line loops that a slot ended the
 * request they were working on.
 */
#include "agent/AnthropicClient.h"

#include "agent/AiSettings.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

namespace quillmar {

namespace {

// Limits the work done in one turn of the event loop; the size below merely decides when a chunk
// is logged.
constexpr int linesPerPass = 50;
constexpr qsizetype largeChunkBytes = 10000;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The message of an {"error": {"message": ...}} object, or an empty text.
QString errorMessageOf(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject() || !document.object().contains(QStringLiteral("error")))
        return QString();
    // A member of the wrong type converts to an empty object or text, so {"error": "text"} gives
    // an empty result and the caller picks its own wording.
    return document.object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
}

} // namespace

AnthropicClient::AnthropicClient(QObject* parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
    , m_decoder(QStringDecoder::Utf8)
{
    // An interval of zero fires once the event loop has dealt with what is already waiting, which
    // lets processStreamBuffer() continue without blocking the interface.
    m_passTimer.setSingleShot(true);
    m_passTimer.setInterval(0);
    connect(&m_passTimer, &QTimer::timeout, this, &AnthropicClient::processStreamBuffer);
    m_transferTimer.setSingleShot(true);
    connect(&m_transferTimer, &QTimer::timeout, this, &AnthropicClient::onTransferTimeout);
}

AnthropicClient::~AnthropicClient()
{
    // The owner may be half destroyed already: end the request without a word.
    blockSignals(true);
    m_passTimer.stop();
    m_transferTimer.stop();
    releaseReply();
}

bool AnthropicClient::isConfigured()
{
    AiSettings& settings = AiSettings::instance();
    return settings.hasApiKey() && settings.isEnabled();
}

void AnthropicClient::setTransferTimeout(int milliseconds)
{
    // Applies from the next start of the timer, at a new request or at the next data; a countdown
    // already running keeps its old length.
    m_transferTimeoutMs = milliseconds;
}

QString AnthropicClient::endpointProblem(const QUrl& url)
{
    // An empty result means the endpoint may be used. User name and password are taken out of the
    // address before it appears in a message.
    if (!url.isValid() || url.host().isEmpty())
        return tr("Invalid API endpoint: %1").arg(url.toString(QUrl::RemoveUserInfo));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return QString();
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return QString();
    return tr("Refusing to send the API key to %1: the endpoint must use https "
              "(plain http only on this computer).")
        .arg(url.toString(QUrl::RemoveUserInfo));
}

void AnthropicClient::refuse(const QString& error)
{
    // Unlike failRequest(), this leaves currentReply and m_endCount alone, so refusing a second
    // request does not end the one in progress.
    m_lastError = error;
    emit errorOccurred(m_lastError);
}

void AnthropicClient::sendMessage(const AiConversation::Ptr& conversation)
{
    // All checks come before the buffers are reset, so a refused call keeps the text and token
    // counts of the earlier or running reply.
    if (!isConfigured()) {
        refuse(tr("API key not configured. Please set up AI settings."));
        return;
    }
    if (currentReply) {
        refuse(tr("Request already in progress"));
        return;
    }

    AiSettings& settings = AiSettings::instance();
    const QString endpoint = settings.endpoint();
    const QUrl url(endpoint, QUrl::TolerantMode);
    const QString problem = endpointProblem(url);
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }
    if (!conversation || conversation->messages.isEmpty()) {
        refuse(tr("There is no message to send."));
        return;
    }
    // The history may be trimmed to nothing. With a limit of 100000 and no system prompt, a single
    // message of 400004 characters is estimated at 100001 tokens and does not fit.
    if (conversation->toApiMessages().isEmpty()) {
        refuse(tr("The message is too long: it does not fit the context of %1 tokens. Nothing was sent.")
                   .arg(conversation->maxContextTokens));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "text/event-stream");
    const QString key = settings.effectiveApiKey();
    request.setRawHeader("x-api-key", key.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    // The key header must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Plain http gets here for loopback hosts alone, after endpointProblem(), and needs no TLS
    // settings.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(tls);
    }

    const QByteArray body = buildRequestBody(conversation);
    qDebug() << "Anthropic API Request:";
    qDebug() << "  Endpoint:" << endpoint;
    qDebug() << "  Model:" << settings.modelId();
    qDebug() << "  API Key present:" << !key.isEmpty();
    qDebug() << "  API Key length:" << key.size();
    qDebug() << "  Request body:" << QJsonDocument::fromJson(body).toJson(QJsonDocument::Indented).left(500);

    // Everything that belongs to one reply starts afresh. The decoder needs it too: a cancelled
    // reply may have left half a character in it, which would spoil the first text of the next
    // one.
    responseText.clear();
    streamBuffer.clear();
    m_otherText.clear();
    m_sawStop = false;
    m_lastReplyComplete = false;
    m_lastError.clear();
    inputTokens = 0;
    outputTokens = 0;
    m_decoder.resetState();
    m_passTimer.stop();

    currentReply = networkManager->post(request, body);
    // The reply sends its signals from the event loop, so connecting after post() misses none of
    // them.
    connect(currentReply, &QNetworkReply::readyRead, this, &AnthropicClient::onReadyRead);
    connect(currentReply, &QNetworkReply::finished, this, &AnthropicClient::onFinished);
    connect(currentReply, &QNetworkReply::errorOccurred, this, &AnthropicClient::onErrorOccurred);
    connect(currentReply, &QNetworkReply::sslErrors, this, &AnthropicClient::onSslErrors);
    // Arriving headers count as a sign of life. This start() has no argument and reuses the
    // interval set by the start() below.
    connect(currentReply, &QNetworkReply::metaDataChanged, &m_transferTimer, qOverload<>(&QTimer::start));
    m_transferTimer.start(m_transferTimeoutMs);

    // Comes last, when the request is fully set up, so a slot may already call cancel().
    emit responseStarted();
}

void AnthropicClient::sendPrompt(const QString& prompt, const QString& systemPrompt)
{
    // A conversation made for this one prompt; it carries no earlier messages. An empty
    // systemPrompt selects the one from the settings.
    auto conversation = AiConversation::create();
    conversation->systemPrompt = systemPrompt.isEmpty() ? AiSettings::instance().systemPrompt() : systemPrompt;
    conversation->addUserMessage(prompt);
    sendMessage(conversation);
}

void AnthropicClient::cancel()
{
    if (!currentReply)
        return;
    // Without a request this method returns earlier and emits nothing. Text received so far stays
    // in responseText until the next request. The count is raised before the signal, so a line
    // loop further up the call stack stops when a streamChunk slot cancels.
    m_passTimer.stop();
    m_transferTimer.stop();
    releaseReply();
    ++m_endCount;
    emit cancelled();
}

QByteArray AnthropicClient::buildRequestBody(const AiConversation::Ptr& conversation) const
{
    const AiSettings& settings = AiSettings::instance();
    QJsonObject body;
    body.insert(QStringLiteral("model"), settings.modelId());
    body.insert(QStringLiteral("max_tokens"), settings.maxTokens());
    body.insert(QStringLiteral("temperature"), settings.temperature());
    body.insert(QStringLiteral("stream"), true);
    const QString system = conversation->fullSystemPrompt();
    // The system prompt is a field of its own in the request, not a message, which is why
    // toApiMessages() leaves system messages out. An empty one is omitted.
    if (!system.isEmpty())
        body.insert(QStringLiteral("system"), system);
    body.insert(QStringLiteral("messages"), conversation->toApiMessages());
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray AnthropicClient::buildSingleMessageRequest(const QString& message, const QString& systemPrompt) const
{
    auto conversation = AiConversation::create();
    // Unlike sendPrompt(), an empty system prompt is not replaced by the one from the settings;
    // the body then has no system field.
    conversation->systemPrompt = systemPrompt;
    conversation->addUserMessage(message);
    return buildRequestBody(conversation);
}

void AnthropicClient::appendReceived(const QByteArray& bytes)
{
    // The decoder keeps an incomplete UTF-8 sequence for the next call. If a read ends between the
    // two bytes of an "é", the character appears whole with the following read; decoding each
    // chunk on its own would damage it.
    streamBuffer += m_decoder.decode(bytes);
}

void AnthropicClient::onReadyRead()
{
    if (!currentReply)
        return;
    // Each arrival of data restarts the countdown, so it limits the silence between chunks and not
    // the length of the whole reply.
    m_transferTimer.start(m_transferTimeoutMs);
    const QByteArray bytes = currentReply->readAll();
    if (bytes.size() > largeChunkBytes)
        qDebug() << "onReadyRead: received large chunk:" << bytes.size() << "bytes";
    appendReceived(bytes);
    // A reply with a failure status is read to its end and reported from onFinished: ending
    // it here, while the network layer has its own report of the status on the way, makes
    // that layer report the failure twice.
    if (currentReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    processStreamBuffer();
}

void AnthropicClient::processStreamBuffer()
{
    if (streamBuffer.isEmpty())
        return;
    // Handling a line emits signals, and a slot may cancel or even send a new request. Testing
    // currentReply would miss the second case, as it is set again while streamBuffer already
    // belongs to the new request; the count shows both.
    const quint64 ends = m_endCount;
    for (int i = 0; i < linesPerPass; ++i) {
        const qsizetype newline = streamBuffer.indexOf(QLatin1Char('\n'));
        if (newline < 0)
            break;
        // The trimming also removes the carriage return of a CRLF line end. The line leaves the
        // buffer before it is handled, because a slot may change the buffer.
        const QString line = streamBuffer.left(newline).trimmed();
        streamBuffer.remove(0, newline + 1);
        if (!line.isEmpty())
            processStreamLine(line);
        if (m_endCount != ends)
            return;
    }
    // The rest waits for the event loop, so a burst of events leaves room for repaints.
    if (streamBuffer.contains(QLatin1Char('\n')))
        m_passTimer.start();
}

bool AnthropicClient::consumeAllLines()
{
    // Has no limit per pass, as onFinished() must have seen every line before it reports. A result
    // of false means the request ended on the way, and the caller must not report a second end.
    const quint64 ends = m_endCount;
    qsizetype newline;
    while ((newline = streamBuffer.indexOf(QLatin1Char('\n'))) >= 0) {
        const QString line = streamBuffer.left(newline).trimmed();
        streamBuffer.remove(0, newline + 1);
        if (!line.isEmpty())
            processStreamLine(line);
        if (m_endCount != ends)
            return false;
    }
    return true;
}

void AnthropicClient::processStreamLine(const QString& line)
{
    // The event name is repeated as "type" in the JSON of the data line, so this line adds
    // nothing.
    if (line.startsWith(QLatin1String("event:")))
        return;
    if (!line.startsWith(QLatin1String("data:"))) {
        // Kept for the report of a reply that is no stream (a proxy's JSON or HTML page).
        if (m_otherText.size() < 2000)
            m_otherText += line + QLatin1Char('\n');
        return;
    }
    // Skips the five characters of "data:"; the space after the colon is optional and goes with
    // the trimming.
    const QString payload = line.mid(5).trimmed();
    // This end marker is not JSON and would otherwise cause a parse warning.
    if (payload == QLatin1String("[DONE]"))
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &parseError);
    // A damaged event is logged and skipped, and the stream goes on with the next line.
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse SSE JSON:" << parseError.errorString();
        return;
    }
    if (document.isObject())
        handleStreamEvent(document.object());
}

void AnthropicClient::handleStreamEvent(const QJsonObject& event)
{
    const QString type = event.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("message_start")) {
        inputTokens = event.value(QStringLiteral("message")).toObject()
                          .value(QStringLiteral("usage")).toObject()
                          .value(QStringLiteral("input_tokens")).toInt();
    } else if (type == QLatin1String("message_delta")) {
        // Assigned and not added: the API reports a running total here, so the last event holds
        // the final number.
        outputTokens = event.value(QStringLiteral("usage")).toObject()
                           .value(QStringLiteral("output_tokens")).toInt();
    } else if (type == QLatin1String("content_block_delta")) {
        const QJsonObject delta = event.value(QStringLiteral("delta")).toObject();
        // Deltas of other kinds carry no reply text and are passed over.
        if (delta.value(QStringLiteral("type")).toString() == QLatin1String("text_delta")) {
            const QString text = delta.value(QStringLiteral("text")).toString();
            // The text is added before the signal, so a slot that cancels does not lose this
            // piece.
            responseText += text;
            emit streamChunk(text);
        }
    } else if (type == QLatin1String("message_stop")) {
        // Just noted here; the end is reported from onFinished(), which uses the flag to tell a
        // whole reply from a cut one.
        m_sawStop = true;
    } else if (type == QLatin1String("error")) {
        // The request is over: the rest of the stream is not read.
        failRequest(event.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString());
    }
}

void AnthropicClient::onFinished()
{
    if (!currentReply)
        return;
    QNetworkReply* reply = currentReply;
    m_passTimer.stop();
    m_transferTimer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // Bytes can still be waiting when the reply finishes, and they may hold the closing events.
    const QByteArray remaining = reply->readAll();
    if (!remaining.isEmpty()) {
        qDebug() << "onFinished: reading remaining" << remaining.size() << "bytes";
        appendReceived(remaining);
    }
    // Every line the stream carried is handled before the end is reported.
    if (!consumeAllLines())
        return;
    // Both tests are needed: a connection that breaks in mid-stream has a status of 200 together
    // with a network error.
    const bool success = status == 200 && reply->error() == QNetworkReply::NoError;
    // The last line may lack its newline, and consumeAllLines() leaves it in the buffer. After a
    // failure it stays there for the error message below.
    if (success && !streamBuffer.trimmed().isEmpty()) {
        const QString last = streamBuffer.trimmed();
        streamBuffer.clear();
        const quint64 ends = m_endCount;
        processStreamLine(last);
        if (m_endCount != ends)
            return;
    }

    qDebug() << "Anthropic API Response:";
    qDebug() << "  Status Code:" << status;
    qDebug() << "  Network Error:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    qDebug() << "  Error String:" << reply->errorString();
    qDebug() << "  Stream Buffer length:" << streamBuffer.size();
    qDebug() << "  Response Buffer length:" << responseText.size();
    if (!responseText.isEmpty())
        qDebug() << "  Response preview:" << responseText.left(200);

    if (success && responseText.isEmpty()) {
        // A status of 200 without text is no answer: an empty stream, a cut one, or a body
        // that is no stream at all.
        QString error = errorMessageOf((m_otherText + streamBuffer).trimmed().toUtf8());
        if (error.isEmpty()) {
            error = m_sawStop ? tr("The reply ended without any text.")
                              : tr("The reply ended before any text arrived (no complete Messages API stream).");
        }
        failRequest(error);
        return;
    }
    if (success) {
        // Text that arrived without the stream's closing event is only part of the reply.
        m_lastReplyComplete = m_sawStop;
        // Released and counted before the signal, so a slot can call sendMessage() without being
        // told that a request is in progress.
        releaseReply();
        ++m_endCount;
        emit responseComplete(responseText, inputTokens, outputTokens);
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        releaseReply();
        return;
    }

    qDebug() << "  Error - Stream buffer content:" << streamBuffer.left(500);
    QString error = m_lastError;
    if (error.isEmpty()) {
        const QByteArray body = reply->readAll();
        qDebug() << "  Error - Remaining body:" << body.left(500);
        if (!streamBuffer.isEmpty())
            error = errorMessageOf(streamBuffer.toUtf8());
        if (error.isEmpty() && !body.isEmpty())
            error = errorMessageOf(body);
        // Redirects end here because of the manual policy set in sendMessage(). Qt does not treat
        // them as an error, so its own error text would not name the cause.
        if (error.isEmpty() && status >= 300 && status < 400) {
            const QString location = reply->header(QNetworkRequest::LocationHeader).toUrl().toString(QUrl::RemoveUserInfo);
            error = tr("HTTP %1: the server redirects to %2; redirects are not followed.").arg(status).arg(location);
        }
        // Without an HTTP response the status is 0, so a refused connection is reported as "HTTP
        // 0:" followed by Qt's description.
        if (error.isEmpty())
            error = tr("HTTP %1: %2").arg(status).arg(reply->errorString());
    }
    failRequest(error);
}

void AnthropicClient::onErrorOccurred(QNetworkReply::NetworkError)
{
    // Handled when the reply finishes.
}

void AnthropicClient::onSslErrors(const QList<QSslError>& errors)
{
    // Certificate errors are not ignored: the request ends, with all reasons joined into one
    // message.
    QStringList texts;
    for (const QSslError& error : errors)
        texts.append(error.errorString());
    failRequest(tr("SSL Error: %1").arg(texts.join(QStringLiteral(", "))));
}

void AnthropicClient::onTransferTimeout()
{
    if (!currentReply)
        return;
    // Fractions are kept in the message: 60000 ms reads as 60 and 1500 ms as 1.5 seconds.
    failRequest(tr("The server sent no data for %1 seconds; the request was stopped.")
                    .arg(QString::number(m_transferTimeoutMs / 1000.0)));
}

void AnthropicClient::failRequest(const QString& error)
{
    // The order matters: the timers stop and the reply is released before the signal, so its slots
    // find the client idle and may send again. Raising the count makes a line loop that is still
    // on the call stack return.
    m_passTimer.stop();
    m_transferTimer.stop();
    releaseReply();
    ++m_endCount;
    m_lastError = error;
    emit errorOccurred(m_lastError);
}

void AnthropicClient::releaseReply()
{
    QNetworkReply* reply = currentReply;
    if (!reply)
        return;
    // Cleared first, because abort() can emit finished() at once, and onFinished() returns when
    // there is no current reply.
    currentReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    // The timer is the receiver of metaDataChanged, so the disconnect from this object does not
    // cover it; left connected, a late signal could restart the timer.
    disconnect(reply, nullptr, &m_transferTimer, nullptr);
    if (reply->isRunning())
        reply->abort();
    // Deletion is deferred because this often runs inside a slot called by the reply itself.
    reply->deleteLater();
}

} // namespace quillmar
