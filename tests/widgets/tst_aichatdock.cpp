// The assistant's chat dock: widgets, modes, model selector, context label, message lines, and
// the message flow against a local stand-in of the Messages API.

#include "widgets/AiChatDockWidget.h"

#include "agent/AiSettings.h"
#include "agent/AnthropicClient.h"
#include "fakes/FakeMessagesServer.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"

#include "TestSupport.h"
#include "agent/AiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <memory>

using namespace quillmar;
using test::FakeMessagesServer;

namespace quillmar {

class TestAiChatDockWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<FakeMessagesServer> m_server;
    std::unique_ptr<AiChatDockWidget> m_dock;
    RhapsodyProject::Ptr m_project;
    RhapsodySubsystem::Ptr m_package;
    RhapsodyClass::Ptr m_block;

    AiChatDockWidget &dock() { return *m_dock; }
    QString viewText() { return m_dock->chatView->toPlainText(); }

    void type(const QString &text)
    {
        m_dock->inputEdit->setText(text);
    }

    void send(const QString &text)
    {
        type(text);
        m_dock->sendButton->click();
    }

    bool idle() const
    {
        return m_dock->inputEdit->isEnabled() && !m_dock->cancelButton->isVisibleTo(m_dock.get())
               && m_dock->sendButton->isVisibleTo(m_dock.get()) && !m_dock->isStreaming;
    }

    static FakeMessagesServer::Reply stalledReply(const QStringList &chunks)
    {
        FakeMessagesServer::Reply reply;
        reply.parts.append({FakeMessagesServer::messageStart(5), 0});
        for (const QString &chunk : chunks)
            reply.parts.append({FakeMessagesServer::textDelta(chunk), 20});
        reply.close = false;
        return reply;
    }

    QAction *toolbarAction(const QString &text)
    {
        for (QAction *action : m_dock->toolbar->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // For a person to look at; not compared.
    void savePng(const QString &name)
    {
        m_dock->resize(420, 600);
        QApplication::processEvents();
        const QString dir = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs");
        QDir().mkpath(dir);
        QVERIFY(m_dock->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
    }

    void init()
    {
        test::resetProcessState();
        test::resetAiSettings();
        m_server = std::make_unique<FakeMessagesServer>();
        QVERIFY(m_server->listen());
        AiSettings &settings = AiSettings::instance();
        settings.setEndpoint(m_server->endpoint());
        settings.setApiKey(QStringLiteral("sk-ant-test-key"));
        settings.setEnabled(true);

        m_project = std::make_shared<RhapsodyProject>();
        m_project->name = QStringLiteral("Proj");
        m_package = std::make_shared<RhapsodySubsystem>();
        m_package->name = QStringLiteral("Pkg");
        m_project->addSubsystem(m_package);
        m_block = std::make_shared<RhapsodyClass>();
        m_block->name = QStringLiteral("Block1");
        m_block->guid = QStringLiteral("GUID block-1");
        m_package->addClass(m_block);

        m_dock = std::make_unique<AiChatDockWidget>();
        m_dock->show();
        QApplication::setActiveWindow(m_dock.get());
    }

    void cleanup()
    {
        m_dock.reset();
        m_server.reset();
    }

    void freshDock()
    {
        QCOMPARE(dock().objectName(), QStringLiteral("aiChatDock"));
        QCOMPARE(dock().windowTitle(), QStringLiteral("AI Assistant"));
        QCOMPARE(dock().mode, 0);
        QCOMPARE(dock().conversation->systemPrompt, AiSettings::defaultAskPrompt());
        QVERIFY(viewText().isEmpty());
        QVERIFY(idle());
        QCOMPARE(dock().modelCombo->currentText(), QStringLiteral("Claude Sonnet 4.5 (Recommended)"));
        QCOMPARE(dock().inputEdit->placeholderText(), QStringLiteral("Ask about the model..."));
        QVERIFY(dock().chatView->document()->defaultStyleSheet().startsWith(QLatin1String(".user { background: #3a3a5a;")));
        QVERIFY(dock().chatView->document()->defaultStyleSheet().endsWith(QLatin1String(".attr { color: #50fa7b; }")));
        QStringList texts;
        for (QAction *action : dock().toolbar->actions())
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(texts, (QStringList{"New Chat", "Clear", "|", "Settings"}));
    }

    void sendEnabling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("text") << " a " << true;
    }

    void sendEnabling()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QVERIFY(!dock().sendButton->isEnabled());
        QTest::keyClicks(dock().inputEdit, text);
        QCOMPARE(dock().sendButton->isEnabled(), enabled);
        dock().inputEdit->clear();
        QVERIFY(!dock().sendButton->isEnabled());
    }

    void modeSwitch()
    {
        AiSettings::instance().setSystemPrompt(QStringLiteral("Agent prompt of this test"));
        dock().appendMessage(QStringLiteral("system"), QStringLiteral("old line"));
        dock().modeCombo->setCurrentIndex(1);
        QCOMPARE(dock().mode, 1);
        QVERIFY(viewText().isEmpty());
        QCOMPARE(dock().conversation->systemPrompt, QStringLiteral("Agent prompt of this test"));
        QCOMPARE(dock().inputEdit->placeholderText(), QStringLiteral("Describe a domain to create..."));
        dock().appendMessage(QStringLiteral("system"), QStringLiteral("agent line"));
        dock().modeCombo->setCurrentIndex(0);
        QVERIFY(viewText().isEmpty());
        QCOMPARE(dock().conversation->systemPrompt, AiSettings::defaultAskPrompt());
        QCOMPARE(dock().inputEdit->placeholderText(), QStringLiteral("Ask about the model..."));
    }

    void modelSelectorStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("model");
        QTest::newRow("opus") << "Claude Opus 4.5" << int(AiSettings::Opus45);
        QTest::newRow("sonnet") << "Claude Sonnet 4.5" << int(AiSettings::Sonnet45);
        QTest::newRow("haiku") << "Claude Haiku 4.5" << int(AiSettings::Haiku45);
    }

    void modelSelectorStored()
    {
        QFETCH(QString, text);
        QFETCH(int, model);
        dock().modelCombo->setCurrentText(text);
        QCOMPARE(AiSettings::instance().modelId(), AiSettings::modelId(AiSettings::Model(model)));
        dock().modelCombo->setCurrentText(QStringLiteral("Claude Sonnet 4.5 (Recommended)"));
        QCOMPARE(AiSettings::instance().modelId(), AiSettings::modelId(AiSettings::Sonnet45Recommended));
    }

    void contextLabel_data()
    {
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<bool>("withElement");
        QTest::addColumn<QString>("label");
        QTest::newRow("element") << true << true << "Context: Proj > Pkg > Block1";
        QTest::newRow("element only") << false << true << "Context: Proj > Pkg > Block1";
        QTest::newRow("project") << true << false << "Context: Proj (project)";
        QTest::newRow("neither") << false << false << "No model context. Select an element for context-aware assistance.";
    }

    void contextLabel()
    {
        QFETCH(bool, withProject);
        QFETCH(bool, withElement);
        QFETCH(QString, label);
        dock().setProject(withProject ? m_project : nullptr);
        dock().setContextElement(withElement ? RhapsodyElement::Ptr(m_block) : nullptr);
        QCOMPARE(dock().contextLabel->text(), label);
    }

    void formatMessageHtml_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("user") << "user" << "a < b\n\"c\""
                              << "<div class=\"user\"><b>You:</b><br>a &lt; b<br>&quot;c&quot;</div>";
        QTest::newRow("assistant") << "assistant" << "**hi**"
                                   << "<div class=\"assistant\"><b>Claude:</b><br><strong>hi</strong></div>";
        QTest::newRow("error") << "error" << "bad & worse" << "<div class=\"error\">\u26A0\uFE0F bad &amp; worse</div>";
        QTest::newRow("other role") << "note" << "x\ny" << "<div class=\"system\">x<br>y</div>";
        QTest::newRow("role compared exactly") << "User" << "x" << "<div class=\"system\">x</div>";
    }

    void formatMessageHtml()
    {
        QFETCH(QString, role);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(dock().formatMessageHtml(role, text), html);
    }

    void appendedMessagesAsPlainText()
    {
        dock().appendMessage(QStringLiteral("user"), QStringLiteral("a < b\nnext"));
        dock().appendMessage(QStringLiteral("error"), QStringLiteral("failed"));
        dock().appendMessage(QStringLiteral("whatever"), QStringLiteral("system line"));
        const QStringList lines = viewText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"You:", "a < b", "next", "\u26A0\uFE0F failed", "system line"}));
    }

    void blanksSendNothing()
    {
        send(QStringLiteral("   "));
        QTest::keyClick(dock().inputEdit, Qt::Key_Return);
        QVERIFY(viewText().isEmpty());
        QVERIFY(dock().conversation->messages.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    void notConfigured()
    {
        AiSettings::instance().setApiKey(QString());
        QSignalSpy settings(&dock(), &AiChatDockWidget::settingsRequested);
        send(QStringLiteral("hello"));
        QCOMPARE(viewText().trimmed(),
                 QStringLiteral("\u26A0\uFE0F AI not configured. Click Settings to add your Anthropic API key."));
        QCOMPARE(settings.count(), 1);
        QCOMPARE(dock().inputEdit->text(), QStringLiteral("hello"));
        QVERIFY(dock().conversation->messages.isEmpty());
        QVERIFY(idle());
        toolbarAction(QStringLiteral("Settings"))->trigger();
        QCOMPARE(settings.count(), 2);
    }

    // A block selected, a reply in three chunks: one header, the placeholder until the first
    // chunk, the whole reply at the end, the input back and focused.
    void streamedReply()
    {
        m_server->enqueue(FakeMessagesServer::streamReply({"**Blocks**", " hold", " data."}, 11, 7, 60));
        dock().setProject(m_project);
        dock().setContextElement(m_block);
        send(QStringLiteral("What is Block1?"));
        QVERIFY(!dock().inputEdit->isEnabled());
        QVERIFY(dock().cancelButton->isVisibleTo(&dock()));
        QVERIFY(viewText().contains(QStringLiteral("\u23F3 Working...")));
        QVERIFY(dock().conversation->modelContext.startsWith(QLatin1String("# Block: Block1\n")));

        test::waitUntil([&] { return bool(viewText().contains(QLatin1String("Blocks"))); });
        QVERIFY(!viewText().contains(QStringLiteral("Working...")));
        test::waitUntil([&] { return bool(idle()); });
        QCOMPARE(viewText().count(QStringLiteral("Claude:")), 1);
        QVERIFY(viewText().contains(QStringLiteral("Blocks hold data.")));
        test::waitUntil([&] { return QApplication::focusWidget() == static_cast<QWidget *>(dock().inputEdit); });
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dock().inputEdit));
        QCOMPARE(dock().conversation->messages.size(), 2);
        QCOMPARE(dock().conversation->messages.last()->content, QStringLiteral("**Blocks** hold data."));
        QCOMPARE(dock().conversation->totalInputTokens, 11);
        QCOMPARE(dock().conversation->totalOutputTokens, 7);

        QCOMPARE(m_server->requests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().first().body).object();
        QVERIFY(QJsonDocument(QJsonObject{{"system", body.value(QStringLiteral("system"))}})
                    .toJson()
                    .contains("# Block: Block1"));

        // The second send keeps the context of the first, even with another element selected.
        m_server->enqueue(FakeMessagesServer::streamReply(
            {"## Types\n\n| Name | Kind |\n|---|---|\n| T_Speed | typedef |\n\n",
             "```idl\nmodule M {\n  // speed\n  struct S { @key long id; string name; };\n};\n```\n\n> Quoted\n\n- one\n"},
            1, 1));
        dock().setContextElement(m_package);
        send(QStringLiteral("And now?"));
        test::waitUntil([&] { return bool(idle()); });
        QVERIFY(dock().conversation->modelContext.startsWith(QLatin1String("# Block: Block1\n")));
        QCOMPARE(m_server->requests().size(), 2);
        QVERIFY(m_server->requests().at(1).body.contains("# Block: Block1"));
        QVERIFY(!m_server->requests().at(1).body.contains("# Domain: Pkg"));
        QCOMPARE(viewText().count(QStringLiteral("Claude:")), 2);
        QCOMPARE(viewText().count(QStringLiteral("You:")), 2);
        savePng(QStringLiteral("aichatdock"));
    }

    void withoutElementNoContext()
    {
        m_server->enqueue(FakeMessagesServer::streamReply({"Hi."}, 1, 1));
        send(QStringLiteral("Hello"));
        test::waitUntil([&] { return bool(idle()); });
        QVERIFY(dock().conversation->modelContext.isEmpty());
        QVERIFY(!m_server->requests().first().body.contains("# "));
    }

    void errorAfterTwoChunks()
    {
        FakeMessagesServer::Reply reply = stalledReply({"Alpha ", "Beta"});
        reply.parts.append({FakeMessagesServer::event(QJsonObject{
                                {"type", "error"},
                                {"error", QJsonObject{{"type", "overloaded_error"}, {"message", "Overloaded now"}}}}),
                            20});
        m_server->enqueue(reply);
        send(QStringLiteral("Go"));
        test::waitUntil([&] { return bool(idle()); });
        const QString text = viewText();
        QVERIFY2(text.contains(QStringLiteral("Alpha Beta")), qPrintable(text));
        QVERIFY(text.indexOf(QStringLiteral("Alpha Beta")) < text.indexOf(QStringLiteral("\u26A0\uFE0F Overloaded now")));
        QCOMPARE(dock().conversation->messages.size(), 1);
    }

    void cancelMidStream()
    {
        m_server->enqueue(stalledReply({"Partial answer"}));
        send(QStringLiteral("Go"));
        test::waitUntil([&] { return bool(viewText().contains(QStringLiteral("Partial answer"))); });
        dock().cancelButton->click();
        QVERIFY(idle());
        QVERIFY(!dock().client->isBusy());
        QVERIFY(viewText().contains(QStringLiteral("Partial answer")));
        QVERIFY(!viewText().contains(QStringLiteral("\u26A0")));
        QCOMPARE(dock().conversation->messages.size(), 1);
    }

    // New Chat stops the request: nothing more arrives in the new conversation.
    void newChatCancels()
    {
        FakeMessagesServer::Reply reply = stalledReply({"First"});
        reply.parts.append({FakeMessagesServer::textDelta(QStringLiteral(" late")), 200});
        m_server->enqueue(reply);
        send(QStringLiteral("Go"));
        test::waitUntil([&] { return bool(viewText().contains(QStringLiteral("First"))); });
        toolbarAction(QStringLiteral("New Chat"))->trigger();
        QVERIFY(idle());
        QVERIFY(!dock().client->isBusy());
        QVERIFY(viewText().isEmpty());
        // The server sees the request go away; then neither the connection nor a pending
        // render is left to bring the late part.
        test::waitUntil([&] {
            return m_server->openConnections() == 0 && !dock().client->isBusy() && !dock().renderTimer.isActive();
        });
        QVERIFY(viewText().isEmpty());
        QVERIFY(dock().conversation->messages.isEmpty());
    }

    void lateChunksChangeNothing()
    {
        m_server->enqueue(FakeMessagesServer::streamReply({"Done."}, 1, 1));
        send(QStringLiteral("Go"));
        test::waitUntil([&] { return bool(idle()); });
        dock().appendMessage(QStringLiteral("system"), QStringLiteral("a line after the answer"));
        const QString before = viewText();
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onStreamChunk", Q_ARG(QString, QStringLiteral("late"))));
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onResponseComplete", Q_ARG(QString, QStringLiteral("late")),
                                          Q_ARG(int, 1), Q_ARG(int, 1)));
        QCOMPARE(viewText(), before);
        QCOMPARE(dock().conversation->messages.size(), 2);
    }

    // Many small chunks arrive faster than they are shown; the final view is exact.
    void manyChunksEndExact()
    {
        QStringList chunks;
        QString whole;
        for (int i = 0; i < 300; ++i) {
            const QString chunk = QStringLiteral("word%1 ").arg(i);
            chunks << chunk;
            whole += chunk;
        }
        m_server->enqueue(FakeMessagesServer::streamReply(chunks, 1, 1));
        send(QStringLiteral("Go"));
        test::waitUntil([&] { return bool(idle()); });
        QVERIFY(viewText().contains(whole.trimmed()));
    }

    void askAboutContextWithoutQuestion()
    {
        dock().askAboutContext(QString());
        QVERIFY(dock().conversation->modelContext.isEmpty());
        dock().setContextElement(m_package);
        dock().askAboutContext(QString());
        QVERIFY(dock().conversation->modelContext.startsWith(QLatin1String("# Domain: Pkg\n")));
        test::waitUntil([&] { return QApplication::focusWidget() == static_cast<QWidget *>(dock().inputEdit); });
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dock().inputEdit));
        QVERIFY(m_server->requests().isEmpty());
        dock().setContextElement(m_project);
        dock().askAboutContext(QString());
        QVERIFY(dock().conversation->modelContext.startsWith(QLatin1String("# Project Overview\n")));
    }

    void askAboutContextWithQuestion()
    {
        m_server->enqueue(FakeMessagesServer::streamReply({"Yes."}, 1, 1));
        dock().setContextElement(m_block);
        dock().askAboutContext(QStringLiteral("Is it fine?"));
        test::waitUntil([&] { return bool(idle()); });
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(dock().conversation->messages.first()->content, QStringLiteral("Is it fine?"));
    }

    void fetchComplete()
    {
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onFetchComplete", Q_ARG(QString, QString())));
        QVERIFY(viewText().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onFetchComplete", Q_ARG(QString, QString(10000, QLatin1Char('z')))));
        QCOMPARE(viewText().trimmed(), QStringLiteral("\U0001F4E5 Fetched 10000 characters of content"));
        QCOMPARE(dock().conversation->messages.size(), 1);
        QCOMPARE(dock().conversation->messages.first()->content,
                 QStringLiteral("I've fetched the following content for analysis:\n\n") + QString(4000, QLatin1Char('z')));
    }

    void domainAuthorReports()
    {
        auto type = std::make_shared<RhapsodyType>();
        type->name = QStringLiteral("T");
        m_package->addType(type);
        QSignalSpy created(&dock(), &AiChatDockWidget::domainSubsystemCreated);
        QSignalSpy added(&dock(), &AiChatDockWidget::domainElementAdded);
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onSubsystemCreated", Q_ARG(RhapsodySubsystem::Ptr, m_package)));
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onElementAdded", Q_ARG(RhapsodySubsystem::Ptr, m_package),
                                          Q_ARG(QString, QStringLiteral("Structure")), Q_ARG(QString, QStringLiteral("S"))));
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onDomainModuleSaved", Q_ARG(QString, QStringLiteral("/tmp/x"))));
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onDomainAuthorError", Q_ARG(QString, QStringLiteral("no name"))));
        QCOMPARE(created.count(), 1);
        QCOMPARE(added.count(), 1);
        const QStringList lines = viewText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"\U0001F333 Created domain subsystem 'Pkg' with:", "\u2022 1 types/enumerations",
                                     "\u2022 1 classes/structures", "\u2022 0 use cases", "\u2022 0 actors",
                                     "\U0001F4BE Domain module saved to: /tmp/x",
                                     "\u26A0\uFE0F Domain authoring error: no name"}));
    }
};

} // namespace quillmar

QTEST_MAIN(quillmar::TestAiChatDockWidget)
#include "tst_aichatdock.moc"
