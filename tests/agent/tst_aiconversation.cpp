// Conversation records: titles, token estimates, trimming to the context budget, the stored
// JSON form and the form sent to the service.
#include "TestSupport.h"

#include "agent/AiConversation.h"
#include "agent/AiMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace quillmar;

namespace {

// A text whose estimate is exactly the given number of tokens.
QString textOfTokens(int tokens)
{
    return QString(tokens * 4, QLatin1Char('x'));
}

AiMessage::Ptr message(AiMessage::Role role, const QString& content)
{
    return std::make_shared<AiMessage>(role, content);
}

QStringList contents(const QList<AiMessage::Ptr>& messages)
{
    QStringList result;
    for (const auto& m : messages)
        result.append(m->content.size() > 12 ? QStringLiteral("%1x%2").arg(m->content.at(0)).arg(m->content.size())
                                              : m->content);
    return result;
}

} // namespace

class TestAiConversation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init() { test::failOnUnexpectedWarnings(); }

    void roles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("back");
        QTest::newRow("system") << QStringLiteral("system") << int(AiMessage::System) << QStringLiteral("system");
        QTest::newRow("user") << QStringLiteral("user") << int(AiMessage::User) << QStringLiteral("user");
        QTest::newRow("assistant") << QStringLiteral("assistant") << int(AiMessage::Assistant) << QStringLiteral("assistant");
        QTest::newRow("capital") << QStringLiteral("Assistant") << int(AiMessage::User) << QStringLiteral("user");
        QTest::newRow("empty") << QString() << int(AiMessage::User) << QStringLiteral("user");
    }

    void roles()
    {
        QFETCH(QString, text);
        QFETCH(int, role);
        QFETCH(QString, back);
        QCOMPARE(int(AiMessage::roleFromString(text)), role);
        QCOMPARE(AiMessage::roleToString(AiMessage::roleFromString(text)), back);
        QCOMPARE(AiMessage::roleToString(static_cast<AiMessage::Role>(9)), QStringLiteral("user"));
    }

    void newMessage()
    {
        const auto m = AiMessage::createAssistantMessage(QStringLiteral("Hi"));
        QCOMPARE(m->role, AiMessage::Assistant);
        QCOMPARE(m->id.size(), 36);
        QVERIFY(!m->id.startsWith(QLatin1Char('{')));
        QVERIFY(m->timestamp.isValid());
        QCOMPARE(m->inputTokens, 0);
        QVERIFY(m->error.isEmpty());
        m->appendContent(QStringLiteral(" there"));
        QCOMPARE(m->content, QStringLiteral("Hi there"));
        QVERIFY(AiMessage::createUserMessage(QString())->id != AiMessage::createUserMessage(QString())->id);
    }

    void title_data()
    {
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("title");
        const QString fifty = QStringLiteral("0123456789").repeated(5);
        QTest::newRow("50 characters") << QList<int>{AiMessage::User} << QStringList{fifty} << fifty;
        QTest::newRow("51 characters") << QList<int>{AiMessage::User} << QStringList{fifty + QLatin1Char('Z')}
                                       << fifty.left(47) + QStringLiteral("...");
        QTest::newRow("assistant first") << QList<int>{AiMessage::Assistant, AiMessage::User}
                                         << QStringList{QStringLiteral("Hello"), QStringLiteral("Question")}
                                         << QStringLiteral("Question");
        QTest::newRow("assistant only") << QList<int>{AiMessage::Assistant} << QStringList{QStringLiteral("Hello")}
                                        << QString();
        QTest::newRow("empty user first") << QList<int>{AiMessage::User, AiMessage::User}
                                          << QStringList{QString(), QStringLiteral("Second")} << QStringLiteral("Second");
        QTest::newRow("first user wins") << QList<int>{AiMessage::User, AiMessage::User}
                                         << QStringList{QStringLiteral("First"), QStringLiteral("Second")}
                                         << QStringLiteral("First");
        QTest::newRow("system") << QList<int>{AiMessage::System} << QStringList{QStringLiteral("Sys")} << QString();
    }

    void title()
    {
        QFETCH(QList<int>, roles);
        QFETCH(QStringList, texts);
        QFETCH(QString, title);
        auto conversation = AiConversation::create();
        for (int i = 0; i < roles.size(); ++i)
            conversation->addMessage(message(static_cast<AiMessage::Role>(roles.at(i)), texts.at(i)));
        QCOMPARE(conversation->title, title);
    }

    void estimate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tokens");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("3") << QStringLiteral("abc") << 0;
        QTest::newRow("7") << QStringLiteral("abcdefg") << 1;
        QTest::newRow("8") << QStringLiteral("abcdefgh") << 2;
        QTest::newRow("UTF-16 units") << QStringLiteral("😀😀") << 1;
    }

    void estimate()
    {
        QFETCH(QString, text);
        QFETCH(int, tokens);
        QCOMPARE(AiConversation::estimateTokens(text), tokens);
    }

    void fullSystemPrompt_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("full");
        QTest::newRow("no context") << QStringLiteral("Sys") << QString() << QStringLiteral("Sys");
        QTest::newRow("context") << QStringLiteral("Sys") << QStringLiteral("Ctx")
                                 << QStringLiteral("Sys\n\n## Current Model Context\n\nCtx");
        QTest::newRow("context only") << QString() << QStringLiteral("Ctx")
                                      << QStringLiteral("\n\n## Current Model Context\n\nCtx");
        QTest::newRow("neither") << QString() << QString() << QString();
    }

    void fullSystemPrompt()
    {
        QFETCH(QString, system);
        QFETCH(QString, context);
        QFETCH(QString, full);
        auto conversation = AiConversation::create();
        conversation->systemPrompt = system;
        conversation->modelContext = context;
        QCOMPARE(conversation->fullSystemPrompt(), full);
    }

    void budget_data()
    {
        QTest::addColumn<int>("systemTokens");
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<QList<int>>("tokens");
        QTest::addColumn<QList<int>>("kept"); // indices into the messages
        const int u = AiMessage::User;
        const int a = AiMessage::Assistant;
        const int s = AiMessage::System;
        QTest::newRow("exactly the budget") << 40000 << QList<int>{u, a, u} << QList<int>{20000, 20000, 20000}
                                            << QList<int>{0, 1, 2};
        QTest::newRow("the example") << 1000 << QList<int>{u, u, u} << QList<int>{60000, 30000, 20000}
                                     << QList<int>{1, 2};
        QTest::newRow("no skipping past a large one") << 1000 << QList<int>{u, u, u} << QList<int>{10, 99000, 50}
                                                      << QList<int>{2};
        QTest::newRow("system prompt alone too big") << 100001 << QList<int>{u} << QList<int>{0} << QList<int>{};
        QTest::newRow("leading assistant dropped") << 1000 << QList<int>{u, a, u} << QList<int>{60000, 30000, 20000}
                                                   << QList<int>{2};
        QTest::newRow("leading system dropped") << 1000 << QList<int>{u, s, a, u}
                                                << QList<int>{90000, 100, 100, 20000} << QList<int>{3};
        QTest::newRow("newest does not fit") << 1000 << QList<int>{u, u} << QList<int>{10, 100000} << QList<int>{};
        QTest::newRow("only an assistant fits") << 1000 << QList<int>{u, a} << QList<int>{100000, 10} << QList<int>{};
        QTest::newRow("untrimmed keeps order") << 0 << QList<int>{a, u} << QList<int>{1, 1} << QList<int>{0, 1};
    }

    void budget()
    {
        QFETCH(int, systemTokens);
        QFETCH(QList<int>, roles);
        QFETCH(QList<int>, tokens);
        QFETCH(QList<int>, kept);
        auto conversation = AiConversation::create();
        conversation->systemPrompt = textOfTokens(systemTokens);
        for (int i = 0; i < roles.size(); ++i)
            conversation->addMessage(message(static_cast<AiMessage::Role>(roles.at(i)), textOfTokens(tokens.at(i))));
        QList<AiMessage::Ptr> expected;
        for (int index : kept)
            expected.append(conversation->messages.at(index));
        QCOMPARE(contents(conversation->messagesForContext()), contents(expected));
        QCOMPARE(conversation->messagesForContext(), expected);
    }

    void apiMessagesLeaveOutSystem()
    {
        auto conversation = AiConversation::create();
        conversation->addUserMessage(QStringLiteral("Q1"));
        conversation->addMessage(AiMessage::createSystemMessage(QStringLiteral("note")));
        conversation->addAssistantMessage(QStringLiteral("A1"));
        const QJsonArray expected{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                              {QStringLiteral("content"), QStringLiteral("Q1")}},
                                  QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                              {QStringLiteral("content"), QStringLiteral("A1")}}};
        QCOMPARE(conversation->toApiMessages(), expected);
        QCOMPARE(AiConversation::create()->toApiMessages(), QJsonArray());
    }

    void fromApiFormat_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("content");
        QTest::newRow("string") << QByteArray(R"({"role":"assistant","content":"Hello"})") << int(AiMessage::Assistant)
                                << QStringLiteral("Hello");
        QTest::newRow("blocks") << QByteArray(R"({"role":"user","content":[{"type":"text","text":"A"},)"
                                              R"({"type":"image","text":"no"},"x",{"type":"text","text":"B"}]})")
                                << int(AiMessage::User) << QStringLiteral("AB");
        QTest::newRow("number") << QByteArray(R"({"role":"system","content":5})") << int(AiMessage::System) << QString();
    }

    void fromApiFormat()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, role);
        QFETCH(QString, content);
        const auto m = AiMessage::fromApiFormat(QJsonDocument::fromJson(json).object());
        QCOMPARE(int(m->role), role);
        QCOMPARE(m->content, content);
        QCOMPARE(m->id.size(), 36);
        const auto withId = AiMessage::fromApiFormat(QJsonObject{{QStringLiteral("id"), QStringLiteral("msg_1")}});
        QCOMPARE(withId->id, QStringLiteral("msg_1"));
    }

    void messageStoredForm()
    {
        auto m = AiMessage::createAssistantMessage(QStringLiteral("Answer"));
        m->inputTokens = 12;
        m->outputTokens = 34;
        QJsonObject json = m->toJson();
        QCOMPARE(json.keys(), QStringList({QStringLiteral("content"), QStringLiteral("id"), QStringLiteral("inputTokens"),
                                           QStringLiteral("outputTokens"), QStringLiteral("role"),
                                           QStringLiteral("timestamp")}));
        m->error = QStringLiteral("overloaded");
        json = m->toJson();
        QCOMPARE(json.value(QStringLiteral("error")).toString(), QStringLiteral("overloaded"));
        const auto back = AiMessage::fromJson(json);
        QCOMPARE(back->id, m->id);
        QCOMPARE(back->role, AiMessage::Assistant);
        QCOMPARE(back->content, m->content);
        QCOMPARE(back->timestamp, QDateTime::fromString(m->timestamp.toString(Qt::ISODate), Qt::ISODate));
        QCOMPARE(back->inputTokens, 12);
        QCOMPARE(back->outputTokens, 34);
        QCOMPARE(back->error, m->error);
        QVERIFY(!AiMessage::fromJson(QJsonObject{{QStringLiteral("timestamp"), QStringLiteral("soon")}})->timestamp.isValid());
    }

    void conversationRoundTrip()
    {
        auto conversation = AiConversation::create();
        conversation->systemPrompt = QStringLiteral("Sys");
        conversation->modelContext = QStringLiteral("Ctx");
        conversation->addUserMessage(QStringLiteral("Question"));
        conversation->addAssistantMessage(QStringLiteral("Answer"));
        conversation->addTokenUsage(10, 20);
        conversation->addTokenUsage(1, 2);
        conversation->title = QStringLiteral("Renamed");

        const QJsonObject json = conversation->toJson();
        QVERIFY(!json.contains(QStringLiteral("maxContextTokens")));
        const auto back = AiConversation::fromJson(json);
        QCOMPARE(back->id, conversation->id);
        QCOMPARE(back->title, QStringLiteral("Renamed"));
        QCOMPARE(back->systemPrompt, QStringLiteral("Sys"));
        QCOMPARE(back->modelContext, QStringLiteral("Ctx"));
        QCOMPARE(back->totalInputTokens, 11);
        QCOMPARE(back->totalOutputTokens, 22);
        QCOMPARE(back->maxContextTokens, 100000);
        QCOMPARE(back->updatedAt.toString(Qt::ISODate), conversation->updatedAt.toString(Qt::ISODate));
        QCOMPARE(back->messages.size(), 2);
        QCOMPARE(back->messages.at(1)->id, conversation->messages.at(1)->id);
        QCOMPARE(back->toJson(), json);
    }

    void removeAndClear()
    {
        auto conversation = AiConversation::create();
        conversation->addUserMessage(QStringLiteral("One"));
        conversation->addAssistantMessage(QStringLiteral("Two"));
        conversation->addUserMessage(QStringLiteral("Three"));
        QCOMPARE(conversation->lastMessage()->content, QStringLiteral("Three"));
        QCOMPARE(conversation->lastAssistantMessage()->content, QStringLiteral("Two"));
        conversation->removeMessage(conversation->messages.at(2)->id);
        QCOMPARE(conversation->lastUserMessage()->content, QStringLiteral("One"));
        conversation->addTokenUsage(5, 6);
        conversation->clear();
        QVERIFY(conversation->messages.isEmpty());
        QCOMPARE(conversation->totalInputTokens, 0);
        QCOMPARE(conversation->lastMessage(), AiMessage::Ptr());
        QCOMPARE(conversation->lastUserMessage(), AiMessage::Ptr());
    }
};

QTEST_GUILESS_MAIN(TestAiConversation)
#include "tst_aiconversation.moc"
