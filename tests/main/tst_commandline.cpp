// Runs the quillmar program on its headless road, with no display server in reach.
#include "TestSupport.h"

#include "model/JsonExporter.h"
#include "model/RhapsodyProject.h"
#include "parser/ProjectLoader.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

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

    // Runs quillmar, or, with a wrapper, the wrapper's command line followed by quillmar's.
    Run run(const QStringList& args, const QStringList& wrapper = {}, bool quiet = false) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (quiet) // warnings and errors only: few writes besides the files' own
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_tmp.path());
        if (wrapper.isEmpty())
            process.start(QStringLiteral(QUILLMAR_PROGRAM), args);
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(QUILLMAR_PROGRAM)} + args);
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

    static bool straceWorks()
    {
        return QProcess::execute(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) == 0;
    }

    static bool writeText(const QString& file, const QByteArray& text)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    }

    static QByteArray readText(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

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
        // Nested packages stay nested, so the JSON road exports what the Rhapsody road does.
        QTest::newRow("json") << QStringLiteral("json/project.json")
                              << QStringLiteral("Loading JSON project: \"%1\"").arg(path(QStringLiteral("json/project.json"))) << 6;
        QTest::newRow("upper-case suffix") << QStringLiteral("json/UPPER.JSON")
                                           << QStringLiteral("Loading JSON project: \"%1\"").arg(path(QStringLiteral("json/UPPER.JSON")))
                                           << 6;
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

    void failedFilesFailTheRun()
    {
        // A package whose file name is too long for the file system and one whose file is
        // taken by a folder; the others are still written.
        const QString longName(300, QLatin1Char('N'));
        QVERIFY(QDir().mkpath(path(QStringLiteral("blockedpkgs"))));
        int id = 0;
        for (const QString& name : {QStringLiteral("Good"), QStringLiteral("Folder"), longName, QStringLiteral("Late")}) {
            ++id;
            const QByteArray xml = QStringLiteral(
                "<?xml version=\"1.0\"?>\n<RhapsodyArchive><RHAPSODY-MODEL>"
                "<ISubsystem><_id>GUID p%1</_id><_name>%2</_name></ISubsystem>"
                "<IClass><_id>GUID c%1</_id><_name>C</_name></IClass>"
                "</RHAPSODY-MODEL></RhapsodyArchive>\n").arg(id).arg(name).toUtf8();
            QVERIFY(writeText(path(QStringLiteral("blockedpkgs/%1.sbsx").arg(id)), xml));
        }
        QVERIFY(QDir().mkpath(path(QStringLiteral("out-blocked/Folder_PSM.idl"))));

        const Run r = run({QStringLiteral("-e"), QStringLiteral("out-blocked"), QStringLiteral("blockedpkgs")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        for (const QString& file : {QStringLiteral("Folder_PSM.idl"), longName + QStringLiteral("_PSM.idl")}) {
            QVERIFY2(r.err.contains(QStringLiteral("[ERROR] ")) &&
                         r.err.contains(QStringLiteral("Error: Cannot write IDL file: \"%1\"").arg(path(QStringLiteral("out-blocked/") + file))),
                     qPrintable(r.err));
        }
        QVERIFY(r.out.contains(QStringLiteral("Exported 2 IDL files")));
        QCOMPARE(QDir(path(QStringLiteral("out-blocked"))).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Good_PSM.idl"), QStringLiteral("Late_PSM.idl")}));
    }

    void jsonProjectsThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("message");
        QTest::newRow("named pipe") << QStringLiteral("special/pipe.json") << QStringLiteral("Failed to open file:");
        QTest::newRow("link to a pipe") << QStringLiteral("special/link.json") << QStringLiteral("Failed to open file:");
        QTest::newRow("domains not an array") << QStringLiteral("special/nodomains.json")
                                              << QStringLiteral("is not an array)");
        QTest::newRow("every domain unreadable") << QStringLiteral("special/alldead.json")
                                                 << QStringLiteral("None of the 2 domain files could be read");
    }

    void jsonProjectsThatCannotBeRead()
    {
        QFETCH(QString, project);
        QFETCH(QString, message);
        if (!QFileInfo::exists(path(QStringLiteral("special")))) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("special"))));
            QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("special/pipe.json"))).constData(), 0600), 0);
            QVERIFY(QFile::link(path(QStringLiteral("special/pipe.json")), path(QStringLiteral("special/link.json"))));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("special/zero.json"))));
            QFile bad(path(QStringLiteral("special/nodomains.json")));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(R"({"$schema": "quillmar-project-v1", "name": "P", "domains": {"a": "A.json"}})");
            bad.close();
            QFile dead(path(QStringLiteral("special/alldead.json")));
            QVERIFY(dead.open(QIODevice::WriteOnly));
            dead.write(R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["zero.json", "pipe.json"]})");
            dead.close();
        }
        const Run r = run({QStringLiteral("-e"), QStringLiteral("out-special"), project});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Error loading JSON project:")) && r.err.contains(message), qPrintable(r.err));
    }

    // A run killed at any write leaves every IDL file either as it was or complete.
    void killedAtAnyWrite()
    {
        if (!straceWorks())
            QSKIP("strace cannot trace here");
        const QString reference = path(QStringLiteral("kill-reference"));
        QCOMPARE(run({QStringLiteral("-e"), reference, exampleProject}).exitCode, 0);
        const QStringList files = QDir(reference).entryList(QDir::Files, QDir::Name);
        QVERIFY(files.size() > 1);

        bool finished = false;
        for (int n = 1; n <= 40 && !finished; ++n) {
            const QString out = path(QStringLiteral("kill-%1").arg(n));
            QVERIFY(QDir().mkpath(out));
            for (const QString& file : files)
                QVERIFY(writeText(QDir(out).filePath(file), "previous\n"));
            const Run r = run({QStringLiteral("-e"), out, exampleProject},
                              {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                               QStringLiteral("-e"), QStringLiteral("inject=write:signal=SIGKILL:when=%1").arg(n)},
                              true);
            finished = r.exitCode == 0;
            QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), files);
            int replaced = 0;
            for (const QString& file : files) {
                const QByteArray now = readText(QDir(out).filePath(file));
                if (now == readText(QDir(reference).filePath(file)))
                    ++replaced;
                else
                    QVERIFY2(now == "previous\n", qPrintable(QStringLiteral("write %1: %2 is neither old nor new").arg(n).arg(file)));
            }
            if (finished)
                QCOMPARE(replaced, files.size());
        }
        QVERIFY2(finished, "the export never ran to its end");
    }

    // A full disk: the file that did not fit is named, the others are complete.
    void diskFull_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("injected ENOSPC") << QStringLiteral("inject");
        QTest::newRow("small tmpfs") << QStringLiteral("tmpfs");
    }

    void diskFull()
    {
        QFETCH(QString, how);
        const QString reference = path(QStringLiteral("full-reference"));
        if (!QFileInfo::exists(reference))
            QCOMPARE(run({QStringLiteral("-e"), reference, exampleProject}).exitCode, 0);
        const QStringList files = QDir(reference).entryList(QDir::Files, QDir::Name);
        const QString out = path(QStringLiteral("full-") + how);
        QVERIFY(QDir().mkpath(out));

        QStringList wrapper;
        if (how == QLatin1String("inject")) {
            if (!straceWorks())
                QSKIP("strace cannot trace here");
            // The third file write fails (write 1 is the load's warning line).
            wrapper = {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                       QStringLiteral("-e"), QStringLiteral("inject=write:error=ENOSPC:when=4")};
        } else if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                QStringLiteral("size=12k"), QStringLiteral("tmpfs"), out})
                   != 0) {
            QSKIP("cannot mount a tmpfs here");
        }
        struct Unmount {
            QString dir;
            ~Unmount()
            {
                if (!dir.isEmpty())
                    QProcess::execute(QStringLiteral("umount"), {dir});
            }
        } unmount{how == QLatin1String("tmpfs") ? out : QString()};
        const Run r = run({QStringLiteral("-e"), out, exampleProject}, wrapper, true);
        QStringList written;
        QStringList failed;
        for (const QString& file : files) {
            const QString target = QDir(out).filePath(file);
            if (QFileInfo::exists(target)) {
                QCOMPARE(readText(target), readText(QDir(reference).filePath(file)));
                written << file;
            } else {
                failed << file;
                QVERIFY2(r.err.contains(QStringLiteral("Error: Cannot write IDL file: \"%1\"").arg(target)), qPrintable(r.err));
            }
        }
        const QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!failed.isEmpty());
        QCOMPARE(left, written);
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
