// The assistant's persistent settings: defaults, clamps, removal on default, the start-up
// correction, the model table, the prompts and where the API key is kept.
#include "TestSupport.h"
#include "agent/AiTestSupport.h"

#include "agent/AiSettings.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSettings>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace quillmar;

namespace {

const char startupProbe[] = "--startup-probe";
const char keyringProbe[] = "--keyring-probe";

// Run in a child process: the start-up correction happens once per process.
int runStartupProbe()
{
    AiSettings& settings = AiSettings::instance();
    const auto store = AiSettings::openStore();
    QTextStream out(stdout);
    out << settings.maxTokens() << ' '
        << (store->contains(QStringLiteral("ai/maxTokens")) ? store->value(QStringLiteral("ai/maxTokens")).toString()
                                                            : QStringLiteral("absent"))
        << Qt::endl;
    return 0;
}

// One step of the keyring test, each in its own process: a key left in the settings file by a
// machine without keyring ("seed"), then what a start sees ("state"), typing a key ("set") and
// clearing it ("clear").
int runKeyringProbe(const QString& step)
{
    if (step == QLatin1String("seed")) {
        auto store = AiSettings::openStore();
        store->setValue(QStringLiteral("ai/apiKey"), AiSettings::scrambleApiKey(QStringLiteral("sk-ant-migrate")));
        store->sync();
        return 0;
    }
    AiSettings& settings = AiSettings::instance();
    if (step == QLatin1String("set"))
        settings.setApiKey(QStringLiteral("sk-ant-typed"));
    else if (step == QLatin1String("clear"))
        settings.setApiKey(QString());
    settings.sync();
    QFile file(AiSettings::openStore()->fileName());
    const bool inFile = file.open(QIODevice::ReadOnly) && file.readAll().contains("apiKey");
    const char* locations[] = {"none", "keyring", "file", "environment"};
    QTextStream(stdout) << step << " keyring=" << settings.keyringAvailable()
                        << " location=" << locations[int(settings.apiKeyLocation())] << " key=" << settings.apiKey()
                        << " file=" << inFile << Qt::endl;
    return 0;
}

QVariant storedValue(const QString& key)
{
    return AiSettings::openStore()->value(key);
}

// Owner, group and other bits; the "user" bits of Qt only repeat those of the owner.
QFileDevice::Permissions fileMode(const QString& path)
{
    return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
}

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

class TestAiSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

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

    void freshStoreDefaults()
    {
        AiSettings& settings = AiSettings::instance();
        QCOMPARE(settings.isEnabled(), true);
        QCOMPARE(settings.model(), AiSettings::Sonnet45Recommended);
        QCOMPARE(settings.modelId(), QStringLiteral("claude-sonnet-4-5-20250929"));
        QCOMPARE(settings.maxTokens(), 16384);
        QCOMPARE(settings.temperature(), 0.7);
        QCOMPARE(settings.endpoint(), AiSettings::defaultEndpoint());
        QVERIFY(settings.endpoint().startsWith(QLatin1String("https://")));
        QVERIFY(settings.endpoint().endsWith(QLatin1String("/v1/messages")));
        QCOMPARE(settings.apiKey(), QString());
        QCOMPARE(settings.hasApiKey(), false);
        QCOMPARE(settings.apiKeyLocation(), AiSettings::ApiKeyLocation::None);
        QCOMPARE(settings.systemPrompt(), AiSettings::defaultSystemPrompt());
        QCOMPARE(settings.keyringAvailable(), false);
    }

    void maxTokensClamp_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        QTest::newRow("below") << 100 << 256;
        QTest::newRow("lowest") << 256 << 256;
        QTest::newRow("inside") << 4096 << 4096;
        QTest::newRow("highest") << 32768 << 32768;
        QTest::newRow("above") << 40000 << 32768;
    }

    void maxTokensClamp()
    {
        QFETCH(int, given);
        QFETCH(int, stored);
        AiSettings::instance().setMaxTokens(given);
        QCOMPARE(AiSettings::instance().maxTokens(), stored);
        QCOMPARE(storedValue(QStringLiteral("ai/maxTokens")).toInt(), stored);
    }

    void temperatureClamp_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::newRow("above") << 1.5 << 1.0;
        QTest::newRow("below") << -0.2 << 0.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("inside") << 0.35 << 0.35;
        QTest::newRow("one") << 1.0 << 1.0;
    }

    void temperatureClamp()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        AiSettings::instance().setTemperature(given);
        QCOMPARE(AiSettings::instance().temperature(), stored);
    }

    void gettersNeverClamp()
    {
        auto store = AiSettings::openStore();
        store->setValue(QStringLiteral("ai/maxTokens"), 99999);
        store->setValue(QStringLiteral("ai/temperature"), 3.5);
        QCOMPARE(AiSettings::instance().maxTokens(), 99999);
        QCOMPARE(AiSettings::instance().temperature(), 3.5);
    }

    void removalOnDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        const QString endpoint = QStringLiteral("ai/endpoint");
        const QString prompt = QStringLiteral("ai/systemPrompt");
        QTest::newRow("endpoint built-in") << endpoint << AiSettings::defaultEndpoint() << false;
        QTest::newRow("endpoint empty") << endpoint << QString() << false;
        QTest::newRow("endpoint other case") << endpoint << AiSettings::defaultEndpoint().toUpper() << true;
        QTest::newRow("endpoint local") << endpoint << QStringLiteral("http://127.0.0.1:9/v1/messages") << true;
        QTest::newRow("prompt default") << prompt << AiSettings::defaultSystemPrompt() << false;
        QTest::newRow("prompt empty") << prompt << QString() << false;
        QTest::newRow("prompt own") << prompt << QStringLiteral("Answer in French.") << true;
    }

    void removalOnDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        AiSettings& settings = AiSettings::instance();
        // Something else first, so that removal is seen.
        settings.setEndpoint(QStringLiteral("https://example.invalid/v1/messages"));
        settings.setSystemPrompt(QStringLiteral("x"));
        if (key == QLatin1String("ai/endpoint")) {
            settings.setEndpoint(value);
            QCOMPARE(settings.endpoint(), kept ? value : AiSettings::defaultEndpoint());
        } else {
            settings.setSystemPrompt(value);
            QCOMPARE(settings.systemPrompt(), kept ? value : AiSettings::defaultSystemPrompt());
        }
        QCOMPARE(test::isStoredAiSetting(key), kept);
    }

    void startupCorrection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("after");
        QTest::newRow("absent") << QVariant() << QStringLiteral("16384 absent");
        QTest::newRow("4096") << QVariant(4096) << QStringLiteral("16384 16384");
        QTest::newRow("8191") << QVariant(8191) << QStringLiteral("16384 16384");
        QTest::newRow("8192") << QVariant(8192) << QStringLiteral("8192 8192");
        QTest::newRow("20000") << QVariant(20000) << QStringLiteral("20000 20000");
        QTest::newRow("not a number") << QVariant(QStringLiteral("lots")) << QStringLiteral("16384 16384");
    }

    void startupCorrection()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, after);
        {
            auto store = AiSettings::openStore();
            if (stored.isValid())
                store->setValue(QStringLiteral("ai/maxTokens"), stored);
            else
                store->remove(QStringLiteral("ai/maxTokens"));
            store->sync();
        }
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(startupProbe)});
        QVERIFY(probe.waitForFinished(-1));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), after);
    }

    void modelFromId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("model");
        QTest::newRow("opus id") << QStringLiteral("claude-opus-4-5-20251101") << int(AiSettings::Opus45);
        QTest::newRow("sonnet id") << QStringLiteral("claude-sonnet-4-5-20250929") << int(AiSettings::Sonnet45Recommended);
        QTest::newRow("haiku id") << QStringLiteral("claude-haiku-4-5-20251001") << int(AiSettings::Haiku45);
        QTest::newRow("3-sonnet") << QStringLiteral("claude-3-sonnet-20240229") << int(AiSettings::Sonnet45);
        QTest::newRow("case ignored") << QStringLiteral("CLAUDE-OPUS-X") << int(AiSettings::Opus45);
        QTest::newRow("opus before haiku") << QStringLiteral("opus-haiku") << int(AiSettings::Opus45);
        QTest::newRow("other haiku") << QStringLiteral("claude-3-5-haiku-latest") << int(AiSettings::Haiku45);
        QTest::newRow("empty") << QString() << int(AiSettings::Sonnet45Recommended);
        QTest::newRow("unknown") << QStringLiteral("gpt") << int(AiSettings::Sonnet45Recommended);
    }

    void modelFromId()
    {
        QFETCH(QString, id);
        QFETCH(int, model);
        QCOMPARE(int(AiSettings::modelFromId(id)), model);
    }

    void setModel_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<int>("readBack");
        QTest::newRow("opus") << 0 << QStringLiteral("claude-opus-4-5-20251101") << int(AiSettings::Opus45);
        QTest::newRow("sonnet") << 1 << QStringLiteral("claude-sonnet-4-5-20250929") << int(AiSettings::Sonnet45Recommended);
        QTest::newRow("recommended") << 2 << QStringLiteral("claude-sonnet-4-5-20250929") << int(AiSettings::Sonnet45Recommended);
        QTest::newRow("haiku") << 3 << QStringLiteral("claude-haiku-4-5-20251001") << int(AiSettings::Haiku45);
        QTest::newRow("out of range") << 7 << QStringLiteral("claude-sonnet-4-5-20250929") << int(AiSettings::Sonnet45Recommended);
        QTest::newRow("negative") << -1 << QStringLiteral("claude-sonnet-4-5-20250929") << int(AiSettings::Sonnet45Recommended);
    }

    void setModel()
    {
        QFETCH(int, given);
        QFETCH(QString, storedId);
        QFETCH(int, readBack);
        AiSettings::instance().setModel(given);
        QCOMPARE(storedValue(QStringLiteral("ai/model")).toString(), storedId);
        QCOMPARE(int(AiSettings::instance().model()), readBack);
    }

    void foreignIdSendsATableId()
    {
        AiSettings::openStore()->setValue(QStringLiteral("ai/model"), QStringLiteral("claude-3-haiku-20240307"));
        QCOMPARE(AiSettings::instance().model(), AiSettings::Haiku45);
        QCOMPARE(AiSettings::instance().modelId(), QStringLiteral("claude-haiku-4-5-20251001"));
    }

    void displayNames()
    {
        QCOMPARE(AiSettings::modelDisplayNames(),
                 QStringList({QStringLiteral("Claude Sonnet 4.5 (Recommended)"), QStringLiteral("Claude Opus 4.5"),
                              QStringLiteral("Claude Sonnet 4.5"), QStringLiteral("Claude Haiku 4.5")}));
        QCOMPARE(AiSettings::modelDisplayName(static_cast<AiSettings::Model>(9)),
                 QStringLiteral("Claude Sonnet 4.5 (Recommended)"));
    }

    void askPrompt()
    {
        const QString prompt = AiSettings::defaultAskPrompt();
        QCOMPARE(prompt.size(), 860);
        const QStringList paragraphs = prompt.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs.at(0), QStringLiteral("You are an expert assistant for analyzing SysML models in the context "
                                                  "of the UK Generic Vehicle Architecture (GVA) and Land Data Model (LDM)."));
        QVERIFY(paragraphs.at(2).startsWith(QLatin1String("**IMPORTANT: You are in READ-ONLY mode.** ")));
        QCOMPARE(paragraphs.at(3), QStringLiteral("When explaining model elements:\n"
                                                  "- Describe the purpose and structure of types, classes, and subsystems\n"
                                                  "- Explain relationships and associations\n"
                                                  "- Identify LDM patterns (KC_ topics, enumerations, structures)\n"
                                                  "- Suggest best practices based on LDM methodology\n"
                                                  "- Answer questions about SysML, DDS pub/sub, and GVA concepts\n"));
    }

    void systemPromptIsInstructionsThenAgentPrompt()
    {
        QFile resource(QStringLiteral(":/docs/instructions.md"));
        QVERIFY(resource.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString instructions = QString::fromUtf8(resource.readAll());
        QVERIFY(instructions.startsWith(QLatin1String("# LDM Domain Modelling Instructions\n")));
        QCOMPARE(AiSettings::defaultSystemPrompt(),
                 instructions + QStringLiteral("\n\n---\n\n") + AiSettings::defaultAgentPrompt());

        const QString agent = AiSettings::defaultAgentPrompt();
        QVERIFY(agent.startsWith(QLatin1String("You are an expert assistant for analyzing and authoring SysML models")));
        qsizetype at = 0;
        for (const char* action : {"create_domain", "add_enumeration", "add_structure", "add_topic", "add_use_case",
                                   "add_interaction", "add_relationship", "finalize_domain"}) {
            const qsizetype next = agent.indexOf(QStringLiteral("\"action\": \"%1\"").arg(QLatin1String(action)), at);
            QVERIFY2(next > at, action);
            at = next;
        }
        QVERIFY(agent.endsWith(QLatin1String("Be concise but thorough in your explanations.")));
    }

    void scrambleRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("vendor format") << QStringLiteral("sk-ant-api03-AbCdEf0123456789");
        QTest::newRow("non-ASCII") << QStringLiteral("Schlüssel-ключ-鍵");
        QTest::newRow("longer than the scrambler") << QStringLiteral("k").repeated(23) + QStringLiteral("0123456789").repeated(8);
    }

    void scrambleRoundTrip()
    {
        QFETCH(QString, key);
        const QString scrambled = AiSettings::scrambleApiKey(key);
        QCOMPARE(AiSettings::unscrambleApiKey(scrambled), key);
        static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*=*$"));
        QVERIFY(base64.match(scrambled).hasMatch());
        if (!key.isEmpty())
            QVERIFY(!scrambled.contains(key));
    }

    void settingsFileNeverHoldsThePlainKey()
    {
        const QString key = QStringLiteral("sk-ant-api03-plainsecret");
        AiSettings& settings = AiSettings::instance();
        const QString path = AiSettings::openStore()->fileName();
        // A settings file that the window created earlier, readable by others.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        settings.setApiKey(key);
        settings.setMaxTokens(4096);
        settings.sync();

        QCOMPARE(settings.apiKey(), key);
        QCOMPARE(settings.apiKeyLocation(), AiSettings::ApiKeyLocation::SettingsFile);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.contains("apiKey="));
        QVERIFY(!content.contains(key.toUtf8()));
        QCOMPARE(storedValue(QStringLiteral("ai/apiKey")).toString(), AiSettings::scrambleApiKey(key));
        QCOMPARE(fileMode(path), ownerOnly);

        settings.setApiKey(QString());
        QVERIFY(!test::isStoredAiSetting(QStringLiteral("ai/apiKey")));
        QCOMPARE(settings.apiKey(), QString());
    }

    void newSettingsFileIsPrivate()
    {
        const QString path = AiSettings::openStore()->fileName();
        QVERIFY(QFile::remove(path));
        AiSettings::instance().setApiKey(QStringLiteral("sk-ant-new"));
        QVERIFY(QFile::exists(path));
        QCOMPARE(fileMode(path), ownerOnly);
    }

    // Needs a Secret Service: runs where gnome-keyring is installed (scripts/keyring-test).
    void keyringKeepsTheKeyOutOfTheFile()
    {
        const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (bus.isEmpty() || daemon.isEmpty())
            QSKIP("no dbus-run-session or gnome-keyring-daemon: the desktop keyring is not tested here");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"config", "data", "cache", "runtime"}) {
            QVERIFY(QDir().mkpath(home.filePath(QLatin1String(folder))));
        }
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));

        const QString script = QStringLiteral(
            "printf secret | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 3\n"
            "for step in seed state set state clear; do \"$2\" --keyring-probe $step || exit 4; done\n");
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::SeparateChannels);
        run.start(bus, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                        daemon, QCoreApplication::applicationFilePath()});
        QVERIFY(run.waitForFinished(-1));
        QCOMPARE(run.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines, QStringList({
                            // A key found in the settings file moves into the keyring.
                            QStringLiteral("state keyring=1 location=keyring key=sk-ant-migrate file=0"),
                            QStringLiteral("set keyring=1 location=keyring key=sk-ant-typed file=0"),
                            QStringLiteral("state keyring=1 location=keyring key=sk-ant-typed file=0"),
                            QStringLiteral("clear keyring=1 location=none key= file=0"),
                        }));
    }

    void environmentKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("effective");
        QTest::addColumn<int>("location");
        QTest::newRow("neither") << QString() << QString() << QString() << int(AiSettings::ApiKeyLocation::None);
        QTest::newRow("environment only") << QString() << QStringLiteral("sk-ant-env") << QStringLiteral("sk-ant-env")
                                          << int(AiSettings::ApiKeyLocation::Environment);
        QTest::newRow("stored wins") << QStringLiteral("sk-ant-stored") << QStringLiteral("sk-ant-env")
                                     << QStringLiteral("sk-ant-stored") << int(AiSettings::ApiKeyLocation::SettingsFile);
        QTest::newRow("stored only") << QStringLiteral("sk-ant-stored") << QString() << QStringLiteral("sk-ant-stored")
                                     << int(AiSettings::ApiKeyLocation::SettingsFile);
    }

    void environmentKey()
    {
        QFETCH(QString, stored);
        QFETCH(QString, environment);
        QFETCH(QString, effective);
        QFETCH(int, location);
        AiSettings& settings = AiSettings::instance();
        settings.setApiKey(stored);
        if (!environment.isEmpty())
            qputenv("ANTHROPIC_API_KEY", environment.toUtf8());
        QCOMPARE(settings.apiKey(), stored);
        QCOMPARE(settings.effectiveApiKey(), effective);
        QCOMPARE(settings.hasApiKey(), !effective.isEmpty());
        QCOMPARE(int(settings.apiKeyLocation()), location);
        // Clearing the stored key lets the environment take over again.
        settings.setApiKey(QString());
        QCOMPARE(settings.effectiveApiKey(), environment);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], startupProbe) == 0)
        return runStartupProbe();
    if (argc > 2 && qstrcmp(argv[1], keyringProbe) == 0)
        return runKeyringProbe(QString::fromLatin1(argv[2]));
    TestAiSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aisettings.moc"
