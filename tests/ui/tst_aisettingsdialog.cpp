// The AI settings dialog, built without exec: fields filled from the settings, key status,
// Restore Defaults, OK and Cancel, and the connection test against a local server.
#include "TestSupport.h"
#include "agent/AiTestSupport.h"

#include "agent/AiSettings.h"
#include "fakes/FakeMessagesServer.h"
#include "ui/AiSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

using namespace quillmar;
using quillmar::test::FakeMessagesServer;

namespace {

template <typename T>
T* field(QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

QPushButton* button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox*>()->button(which);
}

QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class TestAiSettingsDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    // A value other than the default in every field.
    static void storeOwnValues()
    {
        AiSettings& settings = AiSettings::instance();
        settings.setApiKey(QStringLiteral("sk-ant-own"));
        settings.setModel(AiSettings::Opus45);
        settings.setEndpoint(QStringLiteral("https://proxy.example.com/v1/messages"));
        settings.setMaxTokens(20000);
        settings.setTemperature(0.2);
        settings.setEnabled(false);
        settings.setSystemPrompt(QStringLiteral("Own prompt"));
        settings.sync();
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
        test::resetAiSettings();
    }

    void layout()
    {
        AiSettingsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("AI Assistant Settings"));
        QCOMPARE(dialog.minimumSize(), QSize(500, 400));
        auto* combo = field<QComboBox>(dialog, "modelCombo");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        QCOMPARE(items, AiSettings::modelDisplayNames());
        auto* tokens = field<QSpinBox>(dialog, "maxTokensSpin");
        QCOMPARE(tokens->minimum(), 256);
        QCOMPARE(tokens->maximum(), 32768);
        QCOMPARE(tokens->singleStep(), 256);
        QCOMPARE(tokens->suffix(), QStringLiteral(" tokens"));
        QCOMPARE(field<QLineEdit>(dialog, "apiKeyEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(field<QLineEdit>(dialog, "endpointEdit")->placeholderText(), AiSettings::defaultEndpoint());
        QVERIFY(button(dialog, QDialogButtonBox::RestoreDefaults));

        QDir().mkpath(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs"));
        field<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("sk-ant-api03-example"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/aisettingsdialog.png")));
    }

    void modelOnOpening_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("opus") << int(AiSettings::Opus45) << 1;
        QTest::newRow("sonnet reads as recommended") << int(AiSettings::Sonnet45) << 0;
        QTest::newRow("recommended") << int(AiSettings::Sonnet45Recommended) << 0;
        QTest::newRow("haiku") << int(AiSettings::Haiku45) << 3;
    }

    void modelOnOpening()
    {
        QFETCH(int, stored);
        QFETCH(int, index);
        AiSettings::instance().setModel(stored);
        AiSettingsDialog dialog;
        QCOMPARE(field<QComboBox>(dialog, "modelCombo")->currentIndex(), index);
    }

    void modelOnSaving_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<int>("reopened");
        QTest::newRow("recommended") << 0 << QStringLiteral("claude-sonnet-4-5-20250929") << 0;
        QTest::newRow("opus") << 1 << QStringLiteral("claude-opus-4-5-20251101") << 1;
        QTest::newRow("sonnet") << 2 << QStringLiteral("claude-sonnet-4-5-20250929") << 0;
        QTest::newRow("haiku") << 3 << QStringLiteral("claude-haiku-4-5-20251001") << 3;
        QTest::newRow("no selection") << -1 << QStringLiteral("claude-sonnet-4-5-20250929") << 0;
    }

    void modelOnSaving()
    {
        QFETCH(int, index);
        QFETCH(QString, storedId);
        QFETCH(int, reopened);
        AiSettings::instance().setModel(AiSettings::Haiku45);
        {
            AiSettingsDialog dialog;
            field<QComboBox>(dialog, "modelCombo")->setCurrentIndex(index);
            button(dialog, QDialogButtonBox::Ok)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(AiSettings::openStore()->value(QStringLiteral("ai/model")).toString(), storedId);
        AiSettingsDialog dialog;
        QCOMPARE(field<QComboBox>(dialog, "modelCombo")->currentIndex(), reopened);
    }

    void keyStatus_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("testEnabled");
        QTest::newRow("vendor prefix") << QStringLiteral("sk-ant-api03-abc") << QString()
                                       << QStringLiteral("✓ API key format looks valid") << QStringLiteral("#4a9") << true;
        QTest::newRow("prefix after spaces") << QStringLiteral("  sk-ant-abc  ") << QString()
                                             << QStringLiteral("✓ API key format looks valid") << QStringLiteral("#4a9")
                                             << true;
        QTest::newRow("prefix case differs") << QStringLiteral("SK-ANT-abc") << QString()
                                             << QStringLiteral("⚠ API key format may be invalid") << QStringLiteral("#fa0")
                                             << true;
        QTest::newRow("other start") << QStringLiteral("abc") << QStringLiteral("sk-ant-env")
                                     << QStringLiteral("⚠ API key format may be invalid") << QStringLiteral("#fa0") << true;
        QTest::newRow("environment") << QString() << QStringLiteral("sk-ant-env")
                                     << QStringLiteral("Using ANTHROPIC_API_KEY environment variable")
                                     << QStringLiteral("#888") << true;
        QTest::newRow("only spaces, environment") << QStringLiteral("   ") << QStringLiteral("sk-ant-env")
                                                  << QStringLiteral("Using ANTHROPIC_API_KEY environment variable")
                                                  << QStringLiteral("#888") << true;
        QTest::newRow("nothing") << QString() << QString() << QStringLiteral("No API key configured")
                                 << QStringLiteral("#f66") << false;
        QTest::newRow("only spaces") << QStringLiteral("  ") << QString() << QStringLiteral("No API key configured")
                                     << QStringLiteral("#f66") << false;
    }

    void keyStatus()
    {
        QFETCH(QString, typed);
        QFETCH(QString, environment);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(bool, testEnabled);
        if (!environment.isEmpty())
            qputenv("ANTHROPIC_API_KEY", environment.toUtf8());
        AiSettingsDialog dialog;
        QCOMPARE(field<QPushButton>(dialog, "testButton")->isEnabled(), !environment.isEmpty());
        field<QLineEdit>(dialog, "apiKeyEdit")->setText(typed);
        auto* status = field<QLabel>(dialog, "apiKeyStatusLabel");
        QCOMPARE(firstLine(status->text()), text);
        QCOMPARE(status->styleSheet(), QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(colour));
        QCOMPARE(field<QPushButton>(dialog, "testButton")->isEnabled(), testEnabled);
        // A typed key also says where it will be kept; without a keyring that is the file.
        if (!typed.trimmed().isEmpty())
            QCOMPARE(status->text().section(QLatin1Char('\n'), 1),
                     QStringLiteral("Will be kept scrambled in the settings file (no desktop keyring answered)."));
        else
            QVERIFY(!status->text().contains(QLatin1Char('\n')));
    }

    void storedKeyStatusSaysWhereItIsKept()
    {
        AiSettings::instance().setApiKey(QStringLiteral("sk-ant-stored"));
        AiSettingsDialog dialog;
        QCOMPARE(field<QLineEdit>(dialog, "apiKeyEdit")->text(), QStringLiteral("sk-ant-stored"));
        QCOMPARE(field<QLabel>(dialog, "apiKeyStatusLabel")->text(),
                 QStringLiteral("✓ API key format looks valid\n"
                                "Kept scrambled in the settings file (no desktop keyring answered)."));
    }

    void environmentKeyIsNotShown()
    {
        qputenv("ANTHROPIC_API_KEY", "sk-ant-env");
        AiSettingsDialog dialog;
        QCOMPARE(field<QLineEdit>(dialog, "apiKeyEdit")->text(), QString());
    }

    void restoreDefaultsThenCancel()
    {
        storeOwnValues();
        const auto before = AiSettings::openStore();
        QMap<QString, QVariant> stored;
        for (const QString& key : before->allKeys())
            stored.insert(key, before->value(key));

        AiSettingsDialog dialog;
        QCOMPARE(field<QSpinBox>(dialog, "maxTokensSpin")->value(), 20000);
        button(dialog, QDialogButtonBox::RestoreDefaults)->click();
        QCOMPARE(field<QLineEdit>(dialog, "apiKeyEdit")->text(), QString());
        QCOMPARE(field<QLabel>(dialog, "apiKeyStatusLabel")->text(), QStringLiteral("No API key configured"));
        QCOMPARE(field<QComboBox>(dialog, "modelCombo")->currentIndex(), 0);
        QCOMPARE(field<QLineEdit>(dialog, "endpointEdit")->text(), QString());
        QCOMPARE(field<QSpinBox>(dialog, "maxTokensSpin")->value(), 16384);
        QCOMPARE(field<QDoubleSpinBox>(dialog, "temperatureSpin")->value(), 0.7);
        QCOMPARE(field<QCheckBox>(dialog, "enabledCheck")->isChecked(), true);
        QCOMPARE(field<QTextEdit>(dialog, "systemPromptEdit")->toPlainText(), AiSettings::defaultSystemPrompt());
        button(dialog, QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        const auto after = AiSettings::openStore();
        QCOMPARE(after->allKeys(), stored.keys());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(after->value(it.key()), it.value());
    }

    void restoreDefaultsThenOk()
    {
        AiSettings& settings = AiSettings::instance();
        storeOwnValues();

        AiSettingsDialog dialog;
        button(dialog, QDialogButtonBox::RestoreDefaults)->click();
        button(dialog, QDialogButtonBox::Ok)->click();

        QVERIFY(!test::isStoredAiSetting(QStringLiteral("ai/apiKey")));
        QVERIFY(!test::isStoredAiSetting(QStringLiteral("ai/endpoint")));
        QVERIFY(!test::isStoredAiSetting(QStringLiteral("ai/systemPrompt")));
        QCOMPARE(AiSettings::openStore()->value(QStringLiteral("ai/model")).toString(),
                 QStringLiteral("claude-sonnet-4-5-20250929"));
        QCOMPARE(settings.maxTokens(), 16384);
        QCOMPARE(settings.temperature(), 0.7);
        QCOMPARE(settings.isEnabled(), true);
        QCOMPARE(settings.apiKey(), QString());
    }

    void okKeepsTheStoredTokenLimit_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("default") << 16384;
        QTest::newRow("above the old spin range") << 20000;
        QTest::newRow("highest") << 32768;
        QTest::newRow("lowest") << 256;
    }

    void okKeepsTheStoredTokenLimit()
    {
        QFETCH(int, stored);
        AiSettings::instance().setMaxTokens(stored);
        AiSettingsDialog dialog;
        QCOMPARE(field<QSpinBox>(dialog, "maxTokensSpin")->value(), stored);
        button(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(AiSettings::instance().maxTokens(), stored);
    }

    void okStoresTrimmedFields()
    {
        {
            AiSettingsDialog dialog;
            field<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("  sk-ant-spaced \t"));
            field<QLineEdit>(dialog, "endpointEdit")->setText(QLatin1Char(' ') + AiSettings::defaultEndpoint());
            field<QDoubleSpinBox>(dialog, "temperatureSpin")->setValue(0.35);
            field<QTextEdit>(dialog, "systemPromptEdit")->setPlainText(QStringLiteral("Answer briefly."));
            button(dialog, QDialogButtonBox::Ok)->click();
        }
        AiSettings& settings = AiSettings::instance();
        QCOMPARE(settings.apiKey(), QStringLiteral("sk-ant-spaced"));
        QVERIFY(!test::isStoredAiSetting(QStringLiteral("ai/endpoint")));
        QCOMPARE(settings.temperature(), 0.35);
        QCOMPARE(settings.systemPrompt(), QStringLiteral("Answer briefly."));
        AiSettingsDialog reopened;
        QCOMPARE(field<QLineEdit>(reopened, "endpointEdit")->text(), QString());
        QCOMPARE(field<QLineEdit>(reopened, "apiKeyEdit")->text(), QStringLiteral("sk-ant-spaced"));
    }

    void resetPromptButton()
    {
        AiSettings::instance().setSystemPrompt(QStringLiteral("Own prompt"));
        AiSettingsDialog dialog;
        QCOMPARE(field<QTextEdit>(dialog, "systemPromptEdit")->toPlainText(), QStringLiteral("Own prompt"));
        field<QPushButton>(dialog, "resetPromptButton")->click();
        QCOMPARE(field<QTextEdit>(dialog, "systemPromptEdit")->toPlainText(), AiSettings::defaultSystemPrompt());
        QCOMPARE(AiSettings::instance().systemPrompt(), QStringLiteral("Own prompt"));
    }

    void connectionTest_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::newRow("success") << true << QStringLiteral("✓ Connection successful! (9 in / 2 out tokens)")
                                 << QStringLiteral("QLabel { color: #4a9; }");
        QTest::newRow("failure") << false << QStringLiteral("✗ Error: invalid x-api-key")
                                 << QStringLiteral("QLabel { color: #f66; }");
    }

    void connectionTest()
    {
        QFETCH(bool, succeeds);
        QFETCH(QString, text);
        QFETCH(QString, style);
        FakeMessagesServer server;
        QVERIFY(server.listen());
        if (succeeds)
            server.enqueue(FakeMessagesServer::streamReply({QStringLiteral("OK")}, 9, 2, 50));
        else
            server.enqueue(FakeMessagesServer::errorReply(401, "Unauthorized", QStringLiteral("authentication_error"),
                                                          QStringLiteral("invalid x-api-key")));

        AiSettingsDialog dialog;
        field<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("sk-ant-dialog-test"));
        field<QLineEdit>(dialog, "endpointEdit")->setText(server.endpoint());
        field<QDoubleSpinBox>(dialog, "temperatureSpin")->setValue(0.4);
        auto* test = field<QPushButton>(dialog, "testButton");
        auto* result = field<QLabel>(dialog, "testResultLabel");
        test->click();
        QCOMPARE(result->text(), QStringLiteral("Testing..."));
        QCOMPARE(result->styleSheet(), QStringLiteral("QLabel { color: #888; }"));
        QVERIFY(!test->isEnabled());
        // The test runs on the values in the fields, saved first.
        QCOMPARE(AiSettings::instance().endpoint(), server.endpoint());

        test::waitUntil([&] { return result->text() == text; });
        QCOMPARE(result->text(), text);
        QCOMPARE(result->styleSheet(), style);
        QVERIFY(test->isEnabled());
        QCOMPARE(server.requests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
        QCOMPARE(body.value(QStringLiteral("system")).toString(),
                 QStringLiteral("You are a connection test. Reply only with 'OK'."));
        const QJsonArray expectedMessages{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                      {QStringLiteral("content"), QStringLiteral("Reply with exactly: OK")}}};
        QCOMPARE(body.value(QStringLiteral("messages")).toArray(), expectedMessages);
        QCOMPARE(server.requests().first().headers.value("x-api-key"), QByteArray("sk-ant-dialog-test"));
        if (succeeds) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.grab().save(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/aisettingsdialog-test.png")));
        }

        QCOMPARE(field<QLabel>(dialog, "apiKeyStatusLabel")->text().section(QLatin1Char('\n'), 1),
                 QStringLiteral("Kept scrambled in the settings file (no desktop keyring answered)."));

        // Cancel afterwards keeps what the test saved.
        button(dialog, QDialogButtonBox::Cancel)->click();
        QCOMPARE(AiSettings::instance().temperature(), 0.4);
        QCOMPARE(AiSettings::instance().apiKey(), QStringLiteral("sk-ant-dialog-test"));
    }

    // The server's error text is shown as written: markup in it is neither drawn nor loaded.
    void connectionTestResultIsPlainText()
    {
        FakeMessagesServer server;
        QVERIFY(server.listen());
        const QString hostile = QStringLiteral("<h1>Huge</h1><img src=\"file:///etc/hostname\"><a href=\"x\">x</a>");
        server.enqueue(FakeMessagesServer::errorReply(400, "Bad Request", QStringLiteral("invalid_request_error"), hostile));
        AiSettingsDialog dialog;
        field<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("sk-ant-dialog-test"));
        field<QLineEdit>(dialog, "endpointEdit")->setText(server.endpoint());
        auto* result = field<QLabel>(dialog, "testResultLabel");
        field<QPushButton>(dialog, "testButton")->click();
        test::waitUntil([&] { return result->text() != QStringLiteral("Testing..."); });
        QCOMPARE(result->text(), QStringLiteral("✗ Error: ") + hostile);
        QCOMPARE(result->textFormat(), Qt::PlainText);
    }

    void connectionTestWithAssistantDisabled()
    {
        AiSettingsDialog dialog;
        field<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("sk-ant-disabled"));
        field<QCheckBox>(dialog, "enabledCheck")->setChecked(false);
        field<QPushButton>(dialog, "testButton")->click();
        QCOMPARE(field<QLabel>(dialog, "testResultLabel")->text(),
                 QStringLiteral("✗ Error: API key not configured. Please set up AI settings."));
        QVERIFY(field<QPushButton>(dialog, "testButton")->isEnabled());
        QCOMPARE(AiSettings::instance().isEnabled(), false);
    }

    void closingDuringTestEndsIt()
    {
        FakeMessagesServer server;
        QVERIFY(server.listen());
        FakeMessagesServer::Reply stalled;
        stalled.parts.append({FakeMessagesServer::messageStart(1), 0});
        stalled.close = false;
        server.enqueue(stalled);
        {
            AiSettingsDialog dialog;
            field<QLineEdit>(dialog, "apiKeyEdit")->setText(QStringLiteral("sk-ant-closing"));
            field<QLineEdit>(dialog, "endpointEdit")->setText(server.endpoint());
            field<QPushButton>(dialog, "testButton")->click();
            test::waitUntil([&] { return server.requests().size() == 1; });
            QCOMPARE(server.requests().size(), 1);
            test::waitUntil([&] { return server.openConnections() == 1; });
            QCOMPARE(server.openConnections(), 1);
        }
        test::waitUntil([&] { return server.openConnections() == 0; });
        QCOMPARE(server.openConnections(), 0);
    }
};

QTEST_MAIN(TestAiSettingsDialog)
#include "tst_aisettingsdialog.moc"
