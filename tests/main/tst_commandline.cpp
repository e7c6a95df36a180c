// Runs the quillmar program on its headless road, with no display server in reach.
#include "TestSupport.h"

#include "model/JsonExporter.h"
#include "model/RhapsodyProject.h"
#include "parser/ProjectLoader.h"

#include <QProcess>
#include <QtTest>

using namespace quillmar;

namespace {

const QString exampleProject = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
const QString examplePackages = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM_rpy");

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_jsonProject;      // the example, saved as a native project
    QString m_emptyJsonProject; // a project without packages

    Run run(const QStringList& args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_tmp.path());
        process.start(QStringLiteral(QUILLMAR_PROGRAM), args);
        Run result;
        if (!process.waitForFinished(60000))
            return result;
        result.exitCode = process.exitCode();
        result.status = process.exitStatus();
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QString path(const QString& name) const { return m_tmp.filePath(name); }

    static int idlFileCount(const QString& dir)
    {
        return QDir(dir).entryList({QStringLiteral("*.idl")}, QDir::Files).size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::resetProcessState();

        ProjectLoader loader;
        QVERIFY(loader.loadProject(exampleProject));
        JsonExporter writer;
        QVERIFY(QDir().mkpath(path(QStringLiteral("json"))));
        QVERIFY2(writer.exportProject(loader.project(), QDir(path(QStringLiteral("json")))), qPrintable(writer.lastError()));
        m_jsonProject = path(QStringLiteral("json/project.json"));
        QVERIFY(QFile::copy(m_jsonProject, path(QStringLiteral("json/UPPER.JSON"))));

        auto empty = std::make_shared<RhapsodyProject>();
        empty->name = QStringLiteral("Empty");
        QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
        QVERIFY(writer.exportProject(empty, QDir(path(QStringLiteral("empty")))));
        m_emptyJsonProject = path(QStringLiteral("empty/project.json"));

        QFile text(path(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a model\n");
        text.close();
        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder whose only package file is broken loads nothing: a failed load.
        QVERIFY(QDir().mkpath(path(QStringLiteral("brokenpkgs"))));
        QFile badPackage(path(QStringLiteral("brokenpkgs/Broken.sbsx")));
        QVERIFY(badPackage.open(QIODevice::WriteOnly));
        badPackage.write("<?xml version=\"1.0\"?>\n<RHAPSODY-MODEL><ISubsystem>");
        badPackage.close();
        QFile badJson(path(QStringLiteral("bad.json")));
        QVERIFY(badJson.open(QIODevice::WriteOnly));
        badJson.write("{ not json");
        badJson.close();
        QFile badRpyx(path(QStringLiteral("broken.RpYx")));
        QVERIFY(badRpyx.open(QIODevice::WriteOnly));
        badRpyx.write("not xml at all");
        badRpyx.close();
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("outputCreated");

        QTest::newRow("no project") << QStringList{QStringLiteral("-e"), QStringLiteral("out-none")}
                                    << QStringLiteral("Error: Project file or directory required for IDL export") << false;
        QTest::newRow("missing path") << QStringList{QStringLiteral("-e"), QStringLiteral("out-missing"), QStringLiteral("nowhere.rpyx")}
                                      << QStringLiteral("Error: Path does not exist: \"nowhere.rpyx\"") << false;
        QTest::newRow("unsupported") << QStringList{QStringLiteral("--export-idl"), QStringLiteral("out-text"), QStringLiteral("notes.txt")}
                                     << QStringLiteral("Error: Unsupported file format (expected .json, .rpyx, or directory): \"notes.txt\"")
                                     << true;
        QTest::newRow("output under a file") << QStringList{QStringLiteral("-e"), QStringLiteral("blocker/out"), exampleProject}
                                             << QStringLiteral("Error: Cannot create output directory: \"blocker/out\"") << false;
        QTest::newRow("bad json") << QStringList{QStringLiteral("-e"), QStringLiteral("out-badjson"), QStringLiteral("bad.json")}
                                  << QStringLiteral("Error loading JSON project:") << true;
        QTest::newRow("broken rpyx, mixed-case suffix") << QStringList{QStringLiteral("-e"), QStringLiteral("out-badrpyx"), QStringLiteral("broken.RpYx")}
                                                        << QStringLiteral("Error importing Rhapsody project: \"") << true;
        QTest::newRow("folder that loads nothing") << QStringList{QStringLiteral("-e"), QStringLiteral("out-brokenpkgs"), QStringLiteral("brokenpkgs")}
                                                   << QStringLiteral("Error loading directory: \"") << true;
        QTest::newRow("missing folder in project") << QStringList{QStringLiteral("-e"), QStringLiteral("out-dir"), QStringLiteral("json/missing")}
                                                   << QStringLiteral("Error: Path does not exist: \"json/missing\"") << false;
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(bool, outputCreated);

        const Run r = run(args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("[ERROR] ")) && r.err.contains(message), qPrintable(r.err));
        QCOMPARE(QFileInfo(path(args.at(1))).isDir(), outputCreated);
        QCOMPARE(idlFileCount(path(args.at(1))), 0);
        QVERIFY(!r.out.contains(QStringLiteral("started")));
    }

    void exports_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("loadLine");
        QTest::addColumn<int>("files");

        QTest::newRow("rpyx") << exampleProject << QStringLiteral("Importing Rhapsody project: \"%1\"").arg(exampleProject) << 6;
        QTest::newRow("folder") << examplePackages << QStringLiteral("Loading directory of .sbsx files: \"%1\"").arg(examplePackages) << 6;
        // The JSON reader lifts nested packages to the top level, so the three nested domains get files too.
        QTest::newRow("json") << QStringLiteral("json/project.json")
                              << QStringLiteral("Loading JSON project: \"%1\"").arg(path(QStringLiteral("json/project.json"))) << 9;
        QTest::newRow("upper-case suffix") << QStringLiteral("json/UPPER.JSON")
                                           << QStringLiteral("Loading JSON project: \"%1\"").arg(path(QStringLiteral("json/UPPER.JSON")))
                                           << 9;
        QTest::newRow("nothing to export") << QStringLiteral("empty/project.json") << QStringLiteral("Loading JSON project:") << 0;
    }

    void exports()
    {
        QFETCH(QString, project);
        QFETCH(QString, loadLine);
        QFETCH(int, files);

        const QString out = QStringLiteral("out-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const Run r = run({QStringLiteral("-e"), out + QStringLiteral("/deeper"), project, QStringLiteral("ignored-second.rpyx")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(loadLine), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("Exporting IDL to: \"%1\"").arg(path(out + QStringLiteral("/deeper")))));
        QCOMPARE(idlFileCount(path(out + QStringLiteral("/deeper"))), files);
        QVERIFY(r.out.contains(QStringLiteral("Exported %1 IDL files").arg(files)));
        QVERIFY(!r.out.contains(QStringLiteral("started")));
        QVERIFY(!r.err.contains(QStringLiteral("[ERROR]")));
    }

    void progressLines()
    {
        const Run r = run({QStringLiteral("-e"), QStringLiteral("out-progress"), exampleProject});
        QCOMPARE(r.exitCode, 0);
        static const QRegularExpression line(QStringLiteral("\\[DEBUG\\] \\S+ main\\.cpp:\\d+: Loading: \"[^\"]+\" \\( \\d+ / \\d+ \\)\\n"));
        QVERIFY2(line.match(r.out).hasMatch(), qPrintable(r.out));
    }

    void helpAndVersionNeedNoDisplay()
    {
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("Quillmar 0.1.0"));

        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("Quillmar - SysML Model Viewer for Rhapsody Projects")));
        QVERIFY(help.out.contains(QStringLiteral("--export-idl <directory>")));
    }

    void unknownOptionFails()
    {
        const Run r = run({QStringLiteral("--no-such-option")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY(r.exitCode != 0);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
