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
#include "widgets/ScriptedDialogs.h"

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
#include <QJsonArray>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>

#include <cmath>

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

    // selector -> property -> value; later rules of a selector add to and override earlier ones.
    static QMap<QString, QMap<QString, QString>> styleRules(const QString &sheet)
    {
        QMap<QString, QMap<QString, QString>> rules;
        static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
        for (auto it = rule.globalMatch(sheet); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            for (QString selector : match.captured(1).split(QLatin1Char(','))) {
                selector = selector.trimmed();
                for (const QString &declaration : match.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    const int colon = int(declaration.indexOf(QLatin1Char(':')));
                    if (colon > 0)
                        rules[selector][declaration.left(colon).trimmed()] = declaration.mid(colon + 1).trimmed();
                }
            }
        }
        return rules;
    }

    // The contrast ratio of two colours as the accessibility guidelines define it.
    static double contrast(const QColor &a, const QColor &b)
    {
        const auto luminance = [](const QColor &colour) {
            const auto channel = [](double value) {
                return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
        };
        const double la = luminance(a);
        const double lb = luminance(b);
        return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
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
        QTest::newRow("error") << "error" << "bad & worse" << "<div class=\"error\">\u26A0 bad &amp; worse</div>";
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
        QCOMPARE(lines, (QStringList{"You:", "a < b", "next", "\u26A0 failed", "system line"}));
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
                 QStringLiteral("\u26A0 AI not configured. Click Settings to add your Anthropic API key."));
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
        QVERIFY(viewText().contains(QStringLiteral("\u25F7 Working...")));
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
        QVERIFY(text.indexOf(QStringLiteral("Alpha Beta")) < text.indexOf(QStringLiteral("\u26A0 Overloaded now")));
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
        QCOMPARE(viewText().trimmed(), QStringLiteral("\u2B07 Fetched 10000 characters of content"));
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
        QCOMPARE(lines, (QStringList{"\u271A Created domain subsystem 'Pkg' with:", "\u2022 1 types/enumerations",
                                     "\u2022 1 classes/structures", "\u2022 0 use cases", "\u2022 0 actors",
                                     "\u270E Domain module saved to: /tmp/x",
                                     "\u26A0 Domain authoring error: no name"}));
    }

    // Element names come from the model file: markup in them is shown, never obeyed.
    void contextLabelShowsPlainText()
    {
        m_block->name = QStringLiteral("<h1>Huge</h1><img src=\"file:///etc/hostname\">");
        dock().setContextElement(m_block);
        QCOMPARE(dock().contextLabel->textFormat(), Qt::PlainText);
        QCOMPARE(dock().contextLabel->text(), QStringLiteral("Context: Proj > Pkg > ") + m_block->name);
        // One line of plain text high, as a label without markup would be.
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(true);
        plain.setStyleSheet(dock().contextLabel->styleSheet());
        plain.setText(dock().contextLabel->text());
        const int width = dock().contextLabel->width();
        QCOMPARE(dock().contextLabel->heightForWidth(width), plain.heightForWidth(width));
    }

    // A reply without text, or one cut off: never stored or sent as an empty assistant
    // message, an error line instead, the placeholder gone, the input back.
    void emptyOrCutReply_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");      // what stays of the reply, empty for nothing
        QTest::addColumn<QString>("errorLine");
        QTest::addColumn<QString>("stored");     // the assistant message kept, empty for none
        const QString noStream = QStringLiteral("The reply ended before any text arrived (no complete Messages API stream).");
        QTest::newRow("empty stream") << QByteArray("text/event-stream")
                                      << FakeMessagesServer::messageStart(2) + FakeMessagesServer::messageStop() << 200 << ""
                                      << "The reply ended without any text." << "";
        QTest::newRow("only blanks") << QByteArray("text/event-stream")
                                     << FakeMessagesServer::messageStart(2) + FakeMessagesServer::textDelta(QStringLiteral("  \n "))
                                            + FakeMessagesServer::messageStop()
                                     << 200 << "" << "The reply held no text." << "";
        QTest::newRow("a proxy's JSON body") << QByteArray("application/json") << QByteArray(R"({"content":[]})") << 200 << ""
                                             << noStream << "";
        QTest::newRow("stream cut before text") << QByteArray("text/event-stream") << FakeMessagesServer::messageStart(2) << 200
                                                << "" << noStream << "";
        QTest::newRow("stream cut after text")
            << QByteArray("text/event-stream")
            << FakeMessagesServer::messageStart(2) + FakeMessagesServer::textDelta(QStringLiteral("Half an answ")) << 200
            << "Half an answ" << "The reply is incomplete: the connection ended before the reply did." << "Half an answ";
        QTest::newRow("server error before text") << QByteArray("text/plain") << QByteArray() << 500 << ""
                                                  << "HTTP 500: " << "";
    }

    void emptyOrCutReply()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(QString, errorLine);
        QFETCH(QString, stored);
        FakeMessagesServer::Reply reply;
        reply.status = status;
        reply.contentType = contentType;
        reply.parts.append({body, 0});
        m_server->enqueue(reply);
        send(QStringLiteral("First question"));
        test::waitUntil([&] { return bool(idle()); });

        const QString text = viewText();
        QVERIFY2(!text.contains(QStringLiteral("Working...")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\u26A0 ") + errorLine), qPrintable(text));
        if (shown.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("Claude:")), qPrintable(text));
        } else {
            QVERIFY(text.indexOf(shown) < text.indexOf(errorLine));
        }
        QCOMPARE(dock().conversation->messages.size(), stored.isEmpty() ? 1 : 2);
        if (!stored.isEmpty())
            QCOMPARE(dock().conversation->messages.last()->content, stored);

        // The next request carries no empty assistant message.
        m_server->enqueue(FakeMessagesServer::streamReply({"Second answer."}, 1, 1));
        send(QStringLiteral("Second question"));
        test::waitUntil([&] { return bool(idle()); });
        QCOMPARE(m_server->requests().size(), 2);
        const QJsonArray messages = QJsonDocument::fromJson(m_server->requests().at(1).body).object().value(QStringLiteral("messages")).toArray();
        QStringList roles;
        for (const QJsonValue &message : messages) {
            roles << message.toObject().value(QStringLiteral("role")).toString();
            QVERIFY(!message.toObject().value(QStringLiteral("content")).toString().trimmed().isEmpty());
        }
        const QStringList expectedRoles = stored.isEmpty() ? QStringList{"user", "user"} : QStringList{"user", "assistant", "user"};
        QCOMPARE(roles, expectedRoles);
        QVERIFY(viewText().contains(QStringLiteral("Second answer.")));
    }

    // Cancel before anything arrived leaves no placeholder behind either.
    void cancelBeforeTextRemovesPlaceholder()
    {
        m_server->enqueue(stalledReply({}));
        send(QStringLiteral("Go"));
        QVERIFY(viewText().contains(QStringLiteral("Working...")));
        dock().cancelButton->click();
        QVERIFY(idle());
        QVERIFY(!viewText().contains(QStringLiteral("Working...")));
        QVERIFY(viewText().contains(QStringLiteral("Go")));
    }

    // Every text role of the chat: its colour and background from the style sheet, and the
    // rendered glyphs against the rendered background, on a light desktop palette, keep a
    // contrast of at least 4.5:1.
    void textContrast_data()
    {
        QTest::addColumn<QString>("role");       // appendMessage role
        QTest::addColumn<QString>("text");       // message text; its word SAMPLE is measured
        QTest::addColumn<QString>("colour");     // selector of the text colour
        QTest::addColumn<QString>("background"); // selector of the background, "view" for the view's
        QTest::addColumn<QString>("word");       // the text measured
        QTest::newRow("user") << "user" << "SAMPLE" << ".user" << ".user" << "SAMPLE";
        QTest::newRow("user header") << "user" << "x" << "b" << ".user" << "You:";
        QTest::newRow("assistant") << "assistant" << "SAMPLE" << ".assistant" << ".assistant" << "SAMPLE";
        QTest::newRow("error") << "error" << "SAMPLE" << ".error" << "view" << "SAMPLE";
        QTest::newRow("system") << "note" << "SAMPLE" << ".system" << "view" << "SAMPLE";
        QTest::newRow("inline code") << "assistant" << "`SAMPLE`" << "code" << "code" << "SAMPLE";
        QTest::newRow("code block") << "assistant" << "```\nSAMPLE\n```" << "pre" << "pre" << "SAMPLE";
        QTest::newRow("bold") << "assistant" << "**SAMPLE**" << "strong" << ".assistant" << "SAMPLE";
        QTest::newRow("italic") << "assistant" << "*SAMPLE*" << "em" << ".assistant" << "SAMPLE";
        QTest::newRow("quote") << "assistant" << "> SAMPLE" << "blockquote" << ".assistant" << "SAMPLE";
        QTest::newRow("table header") << "assistant" << "| SAMPLE |\n|---|\n| x |\n\nend" << "th" << "th" << "SAMPLE";
        QTest::newRow("table cell") << "assistant" << "| x |\n|---|\n| SAMPLE |\n\nend" << "td" << ".assistant" << "SAMPLE";
        QTest::newRow("keyword") << "assistant" << "```idl\nstruct S;\n```" << ".kw" << "pre" << "struct";
        QTest::newRow("type") << "assistant" << "```idl\nlong x;\n```" << ".ty" << "pre" << "long";
        QTest::newRow("string") << "assistant" << "```\n\"SAMPLE\"\n```" << ".str" << "pre" << "SAMPLE";
        QTest::newRow("number") << "assistant" << "```\nx = 12345;\n```" << ".num" << "pre" << "12345";
        QTest::newRow("comment") << "assistant" << "```\n// SAMPLE\n```" << ".cmt" << "pre" << "SAMPLE";
        QTest::newRow("annotation") << "assistant" << "```idl\n@key x\n```" << ".attr" << "pre" << "@key";
        QTest::newRow("link") << "assistant" << "[SAMPLE](http://example.com)" << "a" << ".assistant" << "SAMPLE";
    }

    void textContrast()
    {
        QFETCH(QString, role);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(QString, background);
        QFETCH(QString, word);

        // From the style sheet: every role names its colour.
        const QMap<QString, QMap<QString, QString>> rules = styleRules(AiChatDockWidget::chatStyleSheet());
        const QMap<QString, QString> view = styleRules(dock().chatView->styleSheet()).value(QStringLiteral("QTextEdit"));
        QString textColour = rules.value(colour).value(QStringLiteral("color"));
        if (colour == QLatin1String("a")) {
            const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("style=\"color: (#[0-9a-fA-F]+);"))
                                                     .match(AiChatDockWidget::markdownToHtml(text));
            QVERIFY(link.hasMatch());
            textColour = link.captured(1);
        }
        QVERIFY2(QColor(textColour).isValid(), qPrintable(colour + QStringLiteral(" has no colour")));
        const QString backgroundColour = background == QLatin1String("view")
                                             ? view.value(QStringLiteral("background"))
                                             : rules.value(background).value(QStringLiteral("background"));
        QVERIFY2(QColor(backgroundColour).isValid(), qPrintable(background + QStringLiteral(" has no background")));
        const double declared = contrast(QColor(textColour), QColor(backgroundColour));
        QVERIFY2(declared >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(textColour, backgroundColour).arg(declared)));

        // From the rendered pixels, on a light desktop theme, at a size where stems are solid.
        const QPalette before = QApplication::palette();
        QPalette light = before;
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        QApplication::setPalette(light);
        auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        AiChatDockWidget &themed = dock();
        themed.resize(700, 500);
        themed.chatView->document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 26));
        themed.appendMessage(role, text);
        QApplication::processEvents();
        const QTextCursor found = themed.chatView->document()->find(word);
        QVERIFY2(!found.isNull(), qPrintable(themed.chatView->toPlainText()));
        QTextCursor start(themed.chatView->document());
        start.setPosition(found.selectionStart());
        QTextCursor end(themed.chatView->document());
        end.setPosition(found.selectionEnd());
        const QRect first = themed.chatView->cursorRect(start);
        const QRect last = themed.chatView->cursorRect(end);
        const QRect area = QRect(first.topLeft(), QPoint(last.left(), first.bottom())).adjusted(2, 0, -2, 0);
        const QImage image = themed.chatView->viewport()->grab().toImage();
        QVERIFY(area.width() > 10 && image.rect().contains(area));

        QMap<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[image.pixel(x, y) & 0xffffff];
        QRgb ground = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(ground))
                ground = it.key();
        double rendered = 0;
        QRgb glyph = ground;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double c = contrast(QColor(it.key()), QColor(ground));
            if (c > rendered) {
                rendered = c;
                glyph = it.key();
            }
        }
        const QString name = QStringLiteral("%1 on %2: %3").arg(QColor(glyph).name(), QColor(ground).name()).arg(rendered);
        QVERIFY2(rendered >= 4.5, qPrintable(name));
        // The glyphs carry the colour the style sheet gives them.
        QVERIFY2(contrast(QColor(glyph), QColor(textColour)) < 1.3, qPrintable(name + QStringLiteral(", declared ") + textColour));
    }

    // Every character of the chat's status lines is one the bundled DejaVu fonts have, so
    // none is drawn as a missing-glyph box.
    void statusGlyphsInTheBundledFonts()
    {
        test::ScriptedDialogs dialogs;
        QDir(QDir::homePath() + QStringLiteral("/ldm-domains")).removeRecursively();
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onResponseStarted"));
        dock().resetStreamingState();
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onResponseStarted"));
        const QString working = viewText();
        dock().resetStreamingState();
        QVERIFY(viewText().isEmpty());
        dock().appendMessage(QStringLiteral("error"), QStringLiteral("e"));
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onFetchComplete", Q_ARG(QString, QStringLiteral("page"))));
        QVERIFY(QMetaObject::invokeMethod(&dock(), "onDomainModuleSaved", Q_ARG(QString, QStringLiteral("/x"))));
        dock().extractAndProcessDomainJson(QStringLiteral(R"({"action":"create_domain","name":"Glyphs"} {"action":"finalize_domain"})"));
        dock().extractAndProcessDomainJson(QStringLiteral("```json\n{\"name\":\"Glyphs2\",\"structures\":[]}\n```"));
        const QString text = working + viewText();
        QVERIFY(text.contains(QStringLiteral("Working...")));
        QVERIFY2(text.contains(QStringLiteral("Glyphs2")), qPrintable(text));
        QVERIFY(dialogs.requests.isEmpty());

        const QRawFont sans = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
        QVERIFY(sans.isValid());
        QVERIFY2(sans.familyName() == QLatin1String("DejaVu Sans"), qPrintable(sans.familyName()));
        QStringList missing;
        for (const uint character : text.toUcs4()) {
            if (character >= 0x80 && !sans.supportsCharacter(character))
                missing << QStringLiteral("U+%1").arg(character, 4, 16, QLatin1Char('0')).toUpper();
        }
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' ')) + QStringLiteral("\n") + text));
        savePng(QStringLiteral("aichatdock-status-lines"));
    }
};

} // namespace quillmar

QTEST_MAIN(quillmar::TestAiChatDockWidget)
#include "tst_aichatdock.moc"
