// The Messages API client against a local server: the request on the wire, streamed text,
// errors, cancellation, the passes over a burst of lines, and the end of every request.
#include "TestSupport.h"

#include "agent/AiConversation.h"
#include "agent/AiSettings.h"
#include "agent/AnthropicClient.h"
#include "fakes/FakeMessagesServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include <memory>

using quillmar::test::FakeMessagesServer;

namespace quillmar {

namespace {

const QString testKey = QStringLiteral("sk-ant-test-0123456789");

// Every signal of a client, in order, as short texts.
class Recorder : public QObject {
public:
    explicit Recorder(AnthropicClient* client)
    {
        connect(client, &AnthropicClient::responseStarted, this, [this] { log.append(QStringLiteral("started")); });
        connect(client, &AnthropicClient::streamChunk, this, [this](const QString& chunk) {
            log.append(QStringLiteral("chunk:") + chunk);
        });
        connect(client, &AnthropicClient::responseComplete, this, [this](const QString& text, int in, int out) {
            log.append(QStringLiteral("complete:%1|%2|%3").arg(text).arg(in).arg(out));
            ++ends;
        });
        connect(client, &AnthropicClient::errorOccurred, this, [this](const QString& error) {
            log.append(QStringLiteral("error:") + error);
            ++ends;
        });
        connect(client, &AnthropicClient::cancelled, this, [this] {
            log.append(QStringLiteral("cancelled"));
            ++ends;
        });
    }

    QStringList chunks() const
    {
        QStringList result;
        for (const QString& entry : log) {
            if (entry.startsWith(QLatin1String("chunk:")))
                result.append(entry.mid(6));
        }
        return result;
    }

    QStringList log;
    int ends = 0;
};

AiConversation::Ptr conversationOf(const QString& userText)
{
    auto conversation = AiConversation::create();
    conversation->addUserMessage(userText);
    return conversation;
}

} // namespace

class TestAnthropicClient : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<FakeMessagesServer> m_server;
    std::unique_ptr<AnthropicClient> m_client;
    std::unique_ptr<Recorder> m_recorder;

    // Sends and waits for the end of the request.
    void sendAndWait(const AiConversation::Ptr& conversation)
    {
        const int before = m_recorder->ends;
        m_client->sendMessage(conversation);
        test::waitUntil([&] { return bool(m_recorder->ends > before); });
    }

    // Bare data lines, one per line: the passes count lines, blank ones included.
    static QString dataLines(int count)
    {
        QString lines;
        for (int i = 0; i < count; ++i) {
            const QString event = QString::fromUtf8(FakeMessagesServer::textDelta(QString::number(i) + QLatin1Char(' ')));
            lines += event.section(QLatin1Char('\n'), 1, 1) + QLatin1Char('\n');
        }
        return lines;
    }

    static QString streamLines(int count)
    {
        QString lines;
        for (int i = 0; i < count; ++i)
            lines += QString::fromUtf8(FakeMessagesServer::textDelta(QString::number(i) + QLatin1Char(' ')));
        return lines;
    }

    // Waits until the server has closed every connection and the client holds nothing that
    // could still report: no reply (a released reply is disconnected from it), no deferred
    // pass and no transfer timer. Whatever the request was to report has been reported then.
    void settle()
    {
        test::waitUntil([&] {
            return m_server->openConnections() == 0 && !m_client->currentReply && !m_client->m_passTimer.isActive()
                   && !m_client->m_transferTimer.isActive();
        });
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        m_server = std::make_unique<FakeMessagesServer>();
        QVERIFY(m_server->listen());
        AiSettings& settings = AiSettings::instance();
        settings.setEndpoint(m_server->endpoint());
        settings.setApiKey(testKey);
        settings.setEnabled(true);
        settings.setModel(AiSettings::Haiku45);
        settings.setMaxTokens(1024);
        settings.setTemperature(0.25);
        m_client = std::make_unique<AnthropicClient>();
        m_recorder = std::make_unique<Recorder>(m_client.get());
    }

    void cleanup()
    {
        m_recorder.reset();
        m_client.reset();
        m_server.reset();
        qunsetenv("ANTHROPIC_API_KEY");
    }

    void requestOnTheWire_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("context");
        QTest::newRow("system and context") << QStringLiteral("Be brief.") << QStringLiteral("Block C_Alarm");
        QTest::newRow("no system") << QString() << QString();
    }

    void requestOnTheWire()
    {
        QFETCH(QString, system);
        QFETCH(QString, context);
        auto conversation = AiConversation::create();
        conversation->systemPrompt = system;
        conversation->modelContext = context;
        conversation->addUserMessage(QStringLiteral("What is \"C_Alarm\"?"));
        conversation->addAssistantMessage(QStringLiteral("A block."));
        conversation->addMessage(AiMessage::createSystemMessage(QStringLiteral("local note")));
        conversation->addUserMessage(QStringLiteral("Größer?"));
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("OK")}, 1, 1));

        sendAndWait(conversation);

        QCOMPARE(m_server->requests().size(), 1);
        const FakeMessagesServer::Request request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v1/messages"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.headers.value("x-api-key"), testKey.toUtf8());
        QCOMPARE(request.headers.value("anthropic-version"), QByteArray("2023-06-01"));

        QJsonObject expected{{QStringLiteral("model"), QStringLiteral("claude-haiku-4-5-20251001")},
                             {QStringLiteral("max_tokens"), 1024},
                             {QStringLiteral("temperature"), 0.25},
                             {QStringLiteral("stream"), true},
                             {QStringLiteral("messages"), conversation->toApiMessages()}};
        if (!system.isEmpty())
            expected.insert(QStringLiteral("system"), conversation->fullSystemPrompt());
        QCOMPARE(request.body, QJsonDocument(expected).toJson(QJsonDocument::Compact));
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray().size(), 3);
        QVERIFY(!request.body.contains('\n'));
    }

    void keyNeverLogged()
    {
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { messages.append(text); });
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("OK")}, 1, 1));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        qInstallMessageHandler(previous);
        QVERIFY(messages.join(QLatin1Char('\n')).contains(QLatin1String("API Key length: 22")));
        for (const QString& text : messages)
            QVERIFY2(!text.contains(testKey), qPrintable(text));
    }

    void chunksAndCompletion()
    {
        m_server->enqueue(FakeMessagesServer::streamReply(
            {QStringLiteral("Hel"), QStringLiteral("lo "), QStringLiteral("wörld"), QString()}, 12, 34, 20));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->log, QStringList({QStringLiteral("started"), QStringLiteral("chunk:Hel"),
                                               QStringLiteral("chunk:lo "), QStringLiteral("chunk:wörld"),
                                               QStringLiteral("chunk:"), QStringLiteral("complete:Hello wörld|12|34")}));
        QVERIFY(!m_client->isBusy());
    }

    void eventRules()
    {
        FakeMessagesServer::Reply reply;
        const QByteArray lines = FakeMessagesServer::messageStart(7)
            + "event: content_block_delta\n"
              "data: [DONE]\n"
              "data: {not json\n"
              "data:{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{}\"}}\n"
              "Data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"wrong case\"}}\n"
              "data: {\"type\":\"ping\"}\n"
              "data: [1,2]\n"
            + FakeMessagesServer::textDelta(QStringLiteral("A")) + FakeMessagesServer::messageDelta(3)
            + FakeMessagesServer::textDelta(QStringLiteral("B")) + FakeMessagesServer::messageDelta(9)
            + "data:   {\"type\":\"message_start\",\"message\":{}}   \r\n";
        reply.parts.append({lines, 0});
        m_server->enqueue(reply);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse SSE JSON: ")));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        // A later message_start without usage reads as 0 input tokens.
        QCOMPARE(m_recorder->log, QStringList({QStringLiteral("started"), QStringLiteral("chunk:A"),
                                               QStringLiteral("chunk:B"), QStringLiteral("complete:AB|0|9")}));
    }

    void errors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("401 JSON without line feed")
            << 401 << QByteArray("application/json")
            << QByteArray(R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})")
            << QStringLiteral("invalid x-api-key");
        QTest::newRow("529 overloaded")
            << 529 << QByteArray("application/json")
            << QByteArray(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})")
            << QStringLiteral("Overloaded");
        QTest::newRow("400 JSON with line feed")
            << 400 << QByteArray("application/json")
            << QByteArray("{\"type\":\"error\",\n\"error\":{\"message\":\"prompt is too long\"}}\n")
            << QStringLiteral("HTTP 400: ");
        QTest::newRow("500 empty") << 500 << QByteArray("text/plain") << QByteArray() << QStringLiteral("HTTP 500: ");
        QTest::newRow("502 not JSON") << 502 << QByteArray("text/html") << QByteArray("<html>Bad gateway</html>")
                                      << QStringLiteral("HTTP 502: ");
        QTest::newRow("error event in a failed stream")
            << 500 << QByteArray("text/event-stream")
            << QByteArray("event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"api_error\",\"message\":\"Internal\"}}\n\n")
            << QStringLiteral("Internal");
    }

    void errors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakeMessagesServer::Reply reply;
        reply.status = status;
        reply.reason = "Failed";
        reply.contentType = contentType;
        reply.contentLength = true;
        reply.parts.append({body, 0});
        m_server->enqueue(reply);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->log.size(), 2);
        QCOMPARE(m_recorder->log.first(), QStringLiteral("started"));
        QVERIFY2(m_recorder->log.last().startsWith(QStringLiteral("error:") + error), qPrintable(m_recorder->log.last()));
        if (!error.startsWith(QLatin1String("HTTP")))
            QCOMPARE(m_recorder->log.last(), QStringLiteral("error:") + error);
        QCOMPARE(m_client->lastError(), m_recorder->log.last().mid(6));
    }

    // A reply of status 200 is an answer only with text; text without the stream's closing
    // event is only part of one.
    void emptyAndCutReplies_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("complete");
        const QString noStream = QStringLiteral("error:The reply ended before any text arrived (no complete Messages API stream).");
        QTest::newRow("whole stream") << QByteArray("text/event-stream")
                                      << FakeMessagesServer::messageStart(3) + FakeMessagesServer::textDelta(QStringLiteral("Hi"))
                                             + FakeMessagesServer::messageDelta(1) + FakeMessagesServer::messageStop()
                                      << "complete:Hi|3|1" << true;
        QTest::newRow("stream cut after text") << QByteArray("text/event-stream")
                                               << FakeMessagesServer::messageStart(3) + FakeMessagesServer::textDelta(QStringLiteral("Par"))
                                               << "complete:Par|3|0" << false;
        QTest::newRow("empty stream") << QByteArray("text/event-stream")
                                      << FakeMessagesServer::messageStart(3) + FakeMessagesServer::messageDelta(0)
                                             + FakeMessagesServer::messageStop()
                                      << "error:The reply ended without any text." << false;
        QTest::newRow("stream cut before text") << QByteArray("text/event-stream") << FakeMessagesServer::messageStart(3)
                                                << noStream << false;
        QTest::newRow("nothing at all") << QByteArray("text/event-stream") << QByteArray() << noStream << false;
        QTest::newRow("a JSON body") << QByteArray("application/json")
                                     << QByteArray(R"({"id":"msg_1","type":"message","content":[]})") << noStream << false;
        QTest::newRow("a JSON body over lines") << QByteArray("application/json")
                                                << QByteArray("{\n  \"id\": \"msg_1\",\n  \"content\": []\n}\n") << noStream
                                                << false;
        QTest::newRow("a proxy's JSON error") << QByteArray("application/json")
                                              << QByteArray("{\"error\": {\n\"message\": \"Upstream unavailable\"}}\n")
                                              << "error:Upstream unavailable" << false;
    }

    void emptyAndCutReplies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, end);
        QFETCH(bool, complete);
        FakeMessagesServer::Reply reply;
        reply.contentType = contentType;
        reply.parts.append({body, 0});
        m_server->enqueue(reply);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->log.last(), end);
        QCOMPARE(m_client->isLastReplyComplete(), complete);
        QVERIFY(!m_client->isBusy());
    }

    void laterFailureReportsItsOwnText()
    {
        m_server->enqueue(FakeMessagesServer::errorReply(401, "Unauthorized", QStringLiteral("authentication_error"),
                                                         QStringLiteral("first")));
        m_server->enqueue(FakeMessagesServer::errorReply(500, "Error", QStringLiteral("api_error"), QStringLiteral("second")));
        FakeMessagesServer::Reply empty;
        empty.status = 503;
        empty.reason = "Unavailable";
        empty.contentLength = true;
        m_server->enqueue(empty);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        QCOMPARE(m_recorder->log.at(1), QStringLiteral("error:first"));
        QCOMPARE(m_recorder->log.at(3), QStringLiteral("error:second"));
        QVERIFY(m_recorder->log.at(5).startsWith(QLatin1String("error:HTTP 503: ")));
    }

    void connectionRefused()
    {
        const quint16 port = m_server->port();
        m_server.reset(); // nothing listens there now
        AiSettings::instance().setEndpoint(QStringLiteral("http://127.0.0.1:%1/v1/messages").arg(port));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        QCOMPARE(m_recorder->log.size(), 2);
        QVERIFY2(m_recorder->log.last().startsWith(QLatin1String("error:HTTP 0: ")), qPrintable(m_recorder->log.last()));
        QVERIFY(m_recorder->log.last().size() > QStringLiteral("error:HTTP 0: ").size());
    }

    void redirectIsNotFollowed()
    {
        // A second local server stands for "another host": it must never see the key.
        FakeMessagesServer elsewhere;
        QVERIFY(elsewhere.listen());
        FakeMessagesServer::Reply redirect;
        redirect.status = 307;
        redirect.reason = "Temporary Redirect";
        redirect.contentLength = true;
        redirect.headers.append({"Location", elsewhere.endpoint().toUtf8()});
        m_server->enqueue(redirect);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->log.size(), 2);
        QCOMPARE(m_recorder->log.last(),
                 QStringLiteral("error:HTTP 307: the server redirects to %1; redirects are not followed.")
                     .arg(elsewhere.endpoint()));
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("endpoint"); // "local" for the test server
        QTest::addColumn<QString>("message");   // empty: a conversation without messages
        QTest::addColumn<QString>("error");
        const QString local = QStringLiteral("local");
        const QString notConfigured = QStringLiteral("API key not configured. Please set up AI settings.");
        QTest::newRow("no key") << QString() << true << local << QStringLiteral("Hi") << notConfigured;
        QTest::newRow("disabled") << testKey << false << local << QStringLiteral("Hi") << notConfigured;
        QTest::newRow("plain http elsewhere")
            << testKey << true << QStringLiteral("http://models.quillmar.invalid/v1/messages") << QStringLiteral("Hi")
            << QStringLiteral("Refusing to send the API key to http://models.quillmar.invalid/v1/messages: the endpoint "
                              "must use https (plain http only on this computer).");
        QTest::newRow("other scheme") << testKey << true << QStringLiteral("ftp://127.0.0.1/v1/messages")
                                      << QStringLiteral("Hi")
                                      << QStringLiteral("Refusing to send the API key to ftp://127.0.0.1/v1/messages: "
                                                        "the endpoint must use https (plain http only on this computer).");
        QTest::newRow("no host") << testKey << true << QStringLiteral("https:///v1/messages") << QStringLiteral("Hi")
                                 << QStringLiteral("Invalid API endpoint: https:///v1/messages");
        QTest::newRow("no message") << testKey << true << local << QString()
                                    << QStringLiteral("There is no message to send.");
        QTest::newRow("newest does not fit")
            << testKey << true << local << QStringLiteral("x").repeated(400004)
            << QStringLiteral("The message is too long: it does not fit the context of 100000 tokens. Nothing was sent.");
    }

    void refusals()
    {
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        QFETCH(QString, endpoint);
        QFETCH(QString, message);
        QFETCH(QString, error);
        AiSettings& settings = AiSettings::instance();
        settings.setApiKey(key);
        settings.setEnabled(enabled);
        if (endpoint != QLatin1String("local"))
            settings.setEndpoint(endpoint);
        auto conversation = AiConversation::create();
        if (!message.isEmpty())
            conversation->addUserMessage(message);

        m_client->sendMessage(conversation);
        // Refused before sendMessage returns.
        QCOMPARE(m_recorder->log, QStringList{QStringLiteral("error:") + error});
        QCOMPARE(m_client->lastError(), error);
        QVERIFY(!m_client->isBusy());
        // A request sent afterwards is the first one the server sees.
        settings.setApiKey(testKey);
        settings.setEnabled(true);
        settings.setEndpoint(m_server->endpoint());
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("ok")}, 1, 1));
        sendAndWait(conversationOf(QStringLiteral("afterwards")));
        QCOMPARE(m_recorder->log.last(), QStringLiteral("complete:ok|1|1"));
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(m_server->requests().first().body.contains("afterwards"));
    }

    void endpoints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << QStringLiteral("https://api.example.com/v1/messages") << true;
        QTest::newRow("HTTPS upper case") << QStringLiteral("HTTPS://api.example.com/v1/messages") << true;
        QTest::newRow("http 127.0.0.1") << QStringLiteral("http://127.0.0.1:8080/v1/messages") << true;
        QTest::newRow("http 127.1.2.3") << QStringLiteral("http://127.1.2.3/v1/messages") << true;
        QTest::newRow("http ::1") << QStringLiteral("http://[::1]:8080/v1/messages") << true;
        QTest::newRow("http localhost") << QStringLiteral("http://LocalHost:8080/v1/messages") << true;
        QTest::newRow("http elsewhere") << QStringLiteral("http://api.example.com/v1/messages") << false;
        QTest::newRow("http private network") << QStringLiteral("http://10.0.0.5/v1/messages") << false;
        QTest::newRow("http localhost lookalike") << QStringLiteral("http://localhost.example.com/v1") << false;
        QTest::newRow("http 128.0.0.1") << QStringLiteral("http://128.0.0.1/v1/messages") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("no scheme") << QStringLiteral("api.example.com/v1/messages") << false;
    }

    void endpoints()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(AnthropicClient::endpointProblem(QUrl(url, QUrl::TolerantMode)).isEmpty(), accepted);
    }

    void environmentKeyIsSent()
    {
        AiSettings::instance().setApiKey(QString());
        qputenv("ANTHROPIC_API_KEY", "sk-ant-from-environment");
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("OK")}, 1, 1));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        QCOMPARE(m_server->requests().first().headers.value("x-api-key"), QByteArray("sk-ant-from-environment"));
    }

    void busyRefusalLeavesTheRunningRequest()
    {
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("one"), QStringLiteral("two")}, 5, 6, 100));
        m_client->sendMessage(conversationOf(QStringLiteral("first")));
        m_client->sendMessage(conversationOf(QStringLiteral("second")));
        test::waitUntil([&] { return m_recorder->ends == 2; });
        QCOMPARE(m_recorder->ends, 2);
        settle();
        QCOMPARE(m_recorder->log, QStringList({QStringLiteral("started"), QStringLiteral("error:Request already in progress"),
                                               QStringLiteral("chunk:one"), QStringLiteral("chunk:two"),
                                               QStringLiteral("complete:onetwo|5|6")}));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void cancel()
    {
        m_client->cancel();
        QVERIFY(m_recorder->log.isEmpty());

        FakeMessagesServer::Reply stalled;
        stalled.parts.append({FakeMessagesServer::messageStart(3) + FakeMessagesServer::textDelta(QStringLiteral("par")), 0});
        stalled.close = false;
        m_server->enqueue(stalled);
        m_client->sendMessage(conversationOf(QStringLiteral("Hi")));
        test::waitUntil([&] { return m_recorder->chunks() == QStringList{QStringLiteral("par")}; });
        QCOMPARE(m_recorder->chunks(), QStringList{QStringLiteral("par")});
        m_client->cancel();
        QCOMPARE(m_recorder->log, QStringList({QStringLiteral("started"), QStringLiteral("chunk:par"),
                                               QStringLiteral("cancelled")}));
        QVERIFY(!m_client->isBusy());
        settle();
        QCOMPARE(m_recorder->log.size(), 3);

        // The client is reused afterwards.
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("again")}, 1, 2));
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        QCOMPARE(m_recorder->log.last(), QStringLiteral("complete:again|1|2"));
    }

    void errorEventEndsTheRequestOnce()
    {
        FakeMessagesServer::Reply reply;
        reply.parts.append({FakeMessagesServer::messageStart(4) + FakeMessagesServer::textDelta(QStringLiteral("partial")), 0});
        reply.parts.append({FakeMessagesServer::event({{QStringLiteral("type"), QStringLiteral("error")},
                                                       {QStringLiteral("error"),
                                                        QJsonObject{{QStringLiteral("type"), QStringLiteral("overloaded_error")},
                                                                    {QStringLiteral("message"), QStringLiteral("Overloaded")}}}})
                                + FakeMessagesServer::textDelta(QStringLiteral("after")),
                            50});
        reply.parts.append({FakeMessagesServer::textDelta(QStringLiteral("later")) + FakeMessagesServer::messageDelta(5)
                                + FakeMessagesServer::messageStop(),
                            50});
        m_server->enqueue(reply);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->log, QStringList({QStringLiteral("started"), QStringLiteral("chunk:partial"),
                                               QStringLiteral("error:Overloaded")}));
        QVERIFY(!m_client->isBusy());
    }

    void fiftyLinesPerPass()
    {
        // Count the chunks seen after each deferred pass; the pass timer's own connection runs first.
        QList<int> afterPass;
        connect(&m_client->m_passTimer, &QTimer::timeout, this,
                [&] { afterPass.append(m_recorder->chunks().size()); });
        m_client->streamBuffer = dataLines(120);
        m_client->processStreamBuffer();
        QCOMPARE(m_recorder->chunks().size(), 50);
        test::waitUntil([&] { return m_recorder->chunks().size() == 120; });
        QCOMPARE(m_recorder->chunks().size(), 120);
        QCOMPARE(afterPass, QList<int>({100, 120}));
        QCOMPARE(m_recorder->chunks().first(), QStringLiteral("0 "));
        QCOMPARE(m_recorder->chunks().last(), QStringLiteral("119 "));
    }

    void burstInOneWrite()
    {
        FakeMessagesServer::Reply reply;
        QString expected;
        for (int i = 0; i < 120; ++i)
            expected += QString::number(i) + QLatin1Char(' ');
        reply.parts.append({FakeMessagesServer::messageStart(1) + streamLines(120).toUtf8()
                                + FakeMessagesServer::messageDelta(120) + FakeMessagesServer::messageStop(),
                            0});
        m_server->enqueue(reply);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->chunks().size(), 120);
        QCOMPARE(m_recorder->chunks().join(QString()), expected);
        QCOMPARE(m_recorder->log.last(), QStringLiteral("complete:%1|1|120").arg(expected));
    }

    void finishConsumesEveryLine()
    {
        // The last line has no line feed, and the connection closes right after the burst.
        FakeMessagesServer::Reply reply;
        QByteArray bytes = FakeMessagesServer::messageStart(2) + streamLines(130).toUtf8()
            + FakeMessagesServer::messageDelta(8);
        bytes += FakeMessagesServer::textDelta(QStringLiteral("END")).trimmed();
        reply.parts.append({bytes, 0});
        m_server->enqueue(reply);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        QCOMPARE(m_recorder->chunks().size(), 131);
        QCOMPARE(m_recorder->chunks().last(), QStringLiteral("END"));
        QVERIFY(m_recorder->log.last().startsWith(QLatin1String("complete:0 1 2 ")));
        QVERIFY(m_recorder->log.last().endsWith(QLatin1String("129 END|2|8")));
    }

    void characterSplitBetweenReads()
    {
        const QByteArray line = FakeMessagesServer::textDelta(QStringLiteral("Grüße 😀"));
        const qsizetype inUmlaut = line.indexOf("\xC3\xBC") + 1;
        const qsizetype inEmoji = line.indexOf("\xF0\x9F\x98\x80") + 2;
        FakeMessagesServer::Reply reply;
        reply.parts.append({FakeMessagesServer::messageStart(1) + line.left(inUmlaut), 0});
        reply.parts.append({line.mid(inUmlaut, inEmoji - inUmlaut), 100});
        reply.parts.append({line.mid(inEmoji) + FakeMessagesServer::messageStop(), 100});
        m_server->enqueue(reply);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        QCOMPARE(m_recorder->chunks(), QStringList{QStringLiteral("Grüße 😀")});
    }

    void stalledStreamTimesOut()
    {
        m_client->setTransferTimeout(1500);
        FakeMessagesServer::Reply stalled;
        stalled.parts.append({FakeMessagesServer::messageStart(3) + FakeMessagesServer::textDelta(QStringLiteral("a")), 0});
        stalled.parts.append({FakeMessagesServer::textDelta(QStringLiteral("b")), 100});
        stalled.close = false;
        m_server->enqueue(stalled);
        sendAndWait(conversationOf(QStringLiteral("Hi")));
        settle();
        // Data within the limit keeps the request alive.
        QCOMPARE(m_recorder->log,
                 QStringList({QStringLiteral("started"), QStringLiteral("chunk:a"), QStringLiteral("chunk:b"),
                              QStringLiteral("error:The server sent no data for 1.5 seconds; the request was stopped.")}));
        QVERIFY(!m_client->isBusy());
    }

    void destroyedWhileRunning()
    {
        // An owner that holds its client as a member is half destroyed when the client goes:
        // its connections still stand, so nothing may be emitted then.
        struct Owner : QObject {
            std::unique_ptr<AnthropicClient> client = std::make_unique<AnthropicClient>();
            bool dying = false;
            ~Owner() override { dying = true; }
        };
        QStringList log;
        auto* owner = new Owner;
        AnthropicClient* client = owner->client.get();
        auto record = [owner, &log](const QString& what) {
            log.append(owner->dying ? QStringLiteral("late:") + what : what);
        };
        connect(client, &AnthropicClient::responseStarted, owner, [record] { record(QStringLiteral("started")); });
        connect(client, &AnthropicClient::streamChunk, owner, [record](const QString&) { record(QStringLiteral("chunk")); });
        connect(client, &AnthropicClient::responseComplete, owner, [record] { record(QStringLiteral("complete")); });
        connect(client, &AnthropicClient::errorOccurred, owner, [record] { record(QStringLiteral("error")); });
        connect(client, &AnthropicClient::cancelled, owner, [record] { record(QStringLiteral("cancelled")); });

        FakeMessagesServer::Reply stalled;
        stalled.parts.append({FakeMessagesServer::messageStart(3) + FakeMessagesServer::textDelta(QStringLiteral("a")), 0});
        stalled.close = false;
        m_server->enqueue(stalled);
        client->sendPrompt(QStringLiteral("Hi"), QStringLiteral("Sys"));
        test::waitUntil([&] { return log.size() == 2; });
        QCOMPARE(log.size(), 2);
        delete owner;
        settle();
        QCOMPARE(log, QStringList({QStringLiteral("started"), QStringLiteral("chunk")}));
    }

    void sendPromptUsesSettingsPromptWhenEmpty()
    {
        AiSettings::instance().setSystemPrompt(QStringLiteral("Stored prompt"));
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("OK")}, 1, 1));
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("OK")}, 1, 1));
        m_client->sendPrompt(QStringLiteral("Ping"), QString());
        test::waitUntil([&] { return m_recorder->ends == 1; });
        QCOMPARE(m_recorder->ends, 1);
        m_client->sendPrompt(QStringLiteral("Ping"), QStringLiteral("Given"));
        test::waitUntil([&] { return m_recorder->ends == 2; });
        QCOMPARE(m_recorder->ends, 2);
        AiSettings::instance().setSystemPrompt(QString());
        const QJsonObject first = QJsonDocument::fromJson(m_server->requests().at(0).body).object();
        const QJsonObject second = QJsonDocument::fromJson(m_server->requests().at(1).body).object();
        QCOMPARE(first.value(QStringLiteral("system")).toString(), QStringLiteral("Stored prompt"));
        QCOMPARE(second.value(QStringLiteral("system")).toString(), QStringLiteral("Given"));
        const QJsonArray expectedMessages{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                      {QStringLiteral("content"), QStringLiteral("Ping")}}};
        QCOMPARE(second.value(QStringLiteral("messages")).toArray(), expectedMessages);
    }
};

} // namespace quillmar

QTEST_GUILESS_MAIN(quillmar::TestAnthropicClient)
#include "tst_anthropicclient.moc"
