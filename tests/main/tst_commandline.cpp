// Runs the quillmar program on its headless road, with no display server in reach.
#include "TestSupport.h"
#include "main/QuillmarRun.h"

#include "model/JsonExporter.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyType.h"
#include "parser/ProjectLoader.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace quillmar;

namespace {

// Both paths point into the source tree, so tests may read them but not change them. The test that
// damages a package file copies the whole project into the temporary folder first.
const QString exampleProject = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
const QString examplePackages = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM_rpy");

} // namespace

// Every test here starts the program through run() and judges it from outside: by exit code, by
// the text on its two output streams and, for exports, by the files left under m_tmp.
// initTestCase() builds inputs that several tests share, so the rows can name them by short
// relative paths such as "json/project.json" or "blocker/out".
class TestCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_jsonProject;      // the example, saved as a native project
    QString m_emptyJsonProject; // a project without packages

    // The second argument is the temporary folder, and relative names in args are expected to
    // resolve against it. That is why a test can pass "out-none" to the program and then look for
    // the result at path("out-none").
    test::Run run(const QStringList& args) const { return test::runQuillmar(args, m_tmp.path()); }

    QString path(const QString& name) const { return m_tmp.filePath(name); }

    // Looks at the folder itself and not below it. A folder that does not exist lists as empty and
    // counts 0, which lets failures() use the same check whether or not the run created its output
    // folder.
    static int idlFileCount(const QString& dir)
    {
        return QDir(dir).entryList({QStringLiteral("*.idl")}, QDir::Files).size();
    }

private slots:
    // Runs once, before the first test. The example is loaded and saved as JSON in this process,
    // not by the program under test, so the JSON rows of exports() start from a project known to
    // have been written without error.
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::resetProcessState();

        ProjectLoader loader;
        // Has to stand before the load: warnings nobody announced already fail the test at this
        // point, and the example is expected to raise one.
        test::expectExampleProfileWarning();
        QVERIFY(loader.loadProject(exampleProject));
        JsonExporter writer;
        QVERIFY(QDir().mkpath(path(QStringLiteral("json"))));
        QVERIFY2(writer.exportProject(loader.project(), QDir(path(QStringLiteral("json")))), qPrintable(writer.lastError()));
        m_jsonProject = path(QStringLiteral("json/project.json"));
        // The copy lies beside the original because a project file names its domain files relative
        // to its own folder. From there it finds the same domains, and exports() expects 9 files
        // from either.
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
        // An ordinary file where a folder would be needed. "blocker/out" can then never be
        // created, whatever rights the user running the test has.
        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder whose only package file is broken loads nothing: a failed load.
        QVERIFY(QDir().mkpath(path(QStringLiteral("brokenpkgs"))));
        // Starts as proper XML and stops with its elements still open, so the parser gets into the
        // document before it fails.
        QFile badPackage(path(QStringLiteral("brokenpkgs/Broken.sbsx")));
        QVERIFY(badPackage.open(QIODevice::WriteOnly));
        badPackage.write("<?xml version=\"1.0\"?>\n<RHAPSODY-MODEL><ISubsystem>");
        badPackage.close();
        QFile badJson(path(QStringLiteral("bad.json")));
        QVERIFY(badJson.open(QIODevice::WriteOnly));
        badJson.write("{ not json");
        badJson.close();
        // The odd spelling of the suffix matters: its row in failures_data() expects an import
        // error and not "Unsupported file format", which shows that the suffix is matched without
        // regard to case.
        QFile badRpyx(path(QStringLiteral("broken.RpYx")));
        QVERIFY(badRpyx.open(QIODevice::WriteOnly));
        badRpyx.write("not xml at all");
        badRpyx.close();
    }

    // Qt Test calls this before each data row as well as before each plain test, so the rule on
    // warnings is set afresh every time and does not rest on the call in initTestCase().
    void init() { test::failOnUnexpectedWarnings(); }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Tells how far the run got. A missing argument or path is found before the output folder
        // is made (false); the file format and the content are looked at afterwards, so those
        // failures leave an empty folder behind (true).
        QTest::addColumn<bool>("outputCreated");

        QTest::newRow("no project") << QStringList{QStringLiteral("-e"), QStringLiteral("out-none")}
                                    << QStringLiteral("Error: Project file or directory required for IDL export") << false;
        QTest::newRow("missing path") << QStringList{QStringLiteral("-e"), QStringLiteral("out-missing"), QStringLiteral("nowhere.rpyx")}
                                      << QStringLiteral("Error: Path does not exist: \"nowhere.rpyx\"") << false;
        // notes.txt exists, so this row passes the check for a missing path and fails on the
        // format, by which time the output folder is there.
        QTest::newRow("unsupported") << QStringList{QStringLiteral("--export-idl"), QStringLiteral("out-text"), QStringLiteral("notes.txt")}
                                     << QStringLiteral("Error: Unsupported file format (expected .json, .rpyx, or directory): \"notes.txt\"")
                                     << true;
        // Uses the intact example as its project, leaving the output folder as the one thing that
        // can go wrong.
        QTest::newRow("output under a file") << QStringList{QStringLiteral("-e"), QStringLiteral("blocker/out"), exampleProject}
                                             << QStringLiteral("Error: Cannot create output directory: \"blocker/out\"") << false;
        QTest::newRow("bad json") << QStringList{QStringLiteral("-e"), QStringLiteral("out-badjson"), QStringLiteral("bad.json")}
                                  << QStringLiteral("Error loading JSON project:") << true;
        // The message ends at the opening quote, as in the next row: the text after it comes from
        // the loader and is not pinned here.
        QTest::newRow("broken rpyx, mixed-case suffix") << QStringList{QStringLiteral("-e"), QStringLiteral("out-badrpyx"), QStringLiteral("broken.RpYx")}
                                                        << QStringLiteral("Error importing Rhapsody project: \"") << true;
        QTest::newRow("folder that loads nothing") << QStringList{QStringLiteral("-e"), QStringLiteral("out-brokenpkgs"), QStringLiteral("brokenpkgs")}
                                                   << QStringLiteral("Error loading directory: \"") << true;
        QTest::newRow("missing folder in project") << QStringList{QStringLiteral("-e"), QStringLiteral("out-dir"), QStringLiteral("json/missing")}
                                                   << QStringLiteral("Error: Path does not exist: \"json/missing\"") << false;
    }

    // Expects each row to give the output folder as the second argument, since args.at(1) is what
    // gets checked on disk. A new row has to keep that order.
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(bool, outputCreated);

        const test::Run r = run(args);
        // The exit status is tested apart from the code, because a crashed process has no
        // meaningful exit code. A failure must be an orderly exit with 1.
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
        // For the JSON rows the program is given a relative path, yet the expected line holds the
        // full one: "json/project.json" must be logged as path("json/project.json").
        QTest::addColumn<QString>("loadLine");
        QTest::addColumn<int>("files");

        // Nested packages are written too, as the window's export writes them.
        QTest::newRow("rpyx") << exampleProject << QStringLiteral("Importing Rhapsody project: \"%1\"").arg(exampleProject) << 9;
        QTest::newRow("folder") << examplePackages << QStringLiteral("Loading directory of .sbsx files: \"%1\"").arg(examplePackages) << 8;
        // Nested packages stay nested, so the JSON road exports what the Rhapsody road does.
        QTest::newRow("json") << QStringLiteral("json/project.json")
                              << QStringLiteral("Loading JSON project: \"%1\"").arg(path(QStringLiteral("json/project.json"))) << 9;
        QTest::newRow("upper-case suffix") << QStringLiteral("json/UPPER.JSON")
                                           << QStringLiteral("Loading JSON project: \"%1\"").arg(path(QStringLiteral("json/UPPER.JSON")))
                                           << 9;
        // A project without packages is no error: the run still exits with 0 and reports "Exported
        // 0 IDL files".
        QTest::newRow("nothing to export") << QStringLiteral("empty/project.json") << QStringLiteral("Loading JSON project:") << 0;
    }

    void exports()
    {
        QFETCH(QString, project);
        QFETCH(QString, loadLine);
        QFETCH(int, files);

        // Gives each row its own output folder, so files of one row cannot be counted in another.
        // The tag "upper-case suffix" becomes "out-upper-case_suffix".
        const QString out = QStringLiteral("out-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        // Two things are tried at once. Neither the output folder nor its parent exists yet, so
        // both must be created; and the second project name, which stands for no file, must be
        // passed over without an error.
        const test::Run r = run({QStringLiteral("-e"), out + QStringLiteral("/deeper"), project, QStringLiteral("ignored-second.rpyx")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(loadLine), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("Exporting IDL to: \"%1\"").arg(path(out + QStringLiteral("/deeper")))));
        QCOMPARE(idlFileCount(path(out + QStringLiteral("/deeper"))), files);
        QVERIFY(r.out.contains(QStringLiteral("Exported %1 IDL files").arg(files)));
        QVERIFY(!r.out.contains(QStringLiteral("started")));
        QVERIFY(!r.err.contains(QStringLiteral("[ERROR]")));
    }

    // Every written file includes the shared base files; a project without those packages
    // does not write them, and the run says so once.
    void baseFilesNotWritten_data()
    {
        QTest::addColumn<QStringList>("packages");  // top-level packages of a JSON project
        QTest::addColumn<QString>("line");          // the info line, empty for none

        // The rows build the complete line from these two parts. With the base file names joined
        // in between, a name too many or too few breaks the match.
        const QString prefix = QStringLiteral("Included base files not written by this run: ");
        const QString suffix = QStringLiteral(" (they come with the LDM base model)");
        QTest::newRow("domain only") << QStringList{"Sensors", "Tracks"}
                                     << prefix + QStringLiteral("GVA_Common_PSM.idl, LDM_Common_PSM.idl, "
                                                                "LDM_Primitive_PSM.idl") + suffix;
        QTest::newRow("primitive package held") << QStringList{"LDM_Primitive", "Sensors"}
                                                << prefix + QStringLiteral("GVA_Common_PSM.idl, LDM_Common_PSM.idl")
                + suffix;
        QTest::newRow("every base package held")
            << QStringList{"LDM_Primitive", "LDM_Common", "GVA_Common", "Sensors"} << QString();
        // With no package there is no written file to include the base files, so the line must
        // stay away although none of them was written.
        QTest::newRow("nothing written") << QStringList{} << QString();
    }

    // Builds a project in memory, saves it as JSON and exports that with the program. Whether the
    // line appears then depends only on which package names the row lists.
    void baseFilesNotWritten()
    {
        QFETCH(QStringList, packages);
        QFETCH(QString, line);

        auto project = std::make_shared<RhapsodyProject>();
        project->name = QStringLiteral("Bases");
        // std::as_const keeps the loop from detaching the list, which Qt containers do when a
        // non-const one is iterated while its data is shared.
        for (const QString& name : std::as_const(packages)) {
            auto package = std::make_shared<RhapsodySubsystem>();
            package->name = name;
            package->guid = QStringLiteral("GUID base-test-") + name;
            // All names and GUIDs derive from the package name, so they stay distinct within the
            // project. "Sensors" gets the type "SensorsCount" with the GUID "GUID
            // base-test-Sensors-count".
            auto type = std::make_shared<RhapsodyType>();
            type->setKind(TypeKind::Typedef);
            type->name = name + QStringLiteral("Count");
            type->guid = package->guid + QStringLiteral("-count");
            type->baseType = QStringLiteral("long");
            package->addType(type);
            auto cls = std::make_shared<RhapsodyClass>();
            cls->name = name + QStringLiteral("Record");
            cls->guid = package->guid + QStringLiteral("-record");
            package->addClass(cls);
            project->addSubsystem(package);
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString folder = path(QStringLiteral("bases-") + tag);
        QVERIFY(QDir().mkpath(folder));
        JsonExporter writer;
        QVERIFY2(writer.exportProject(project, QDir(folder)), qPrintable(writer.lastError()));

        const QString out = QStringLiteral("out-bases-") + tag;
        const test::Run r = run({QStringLiteral("-e"), out, folder + QStringLiteral("/project.json")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // One file per package is expected: 2 for "domain only", 4 for "every base package held"
        // and 0 for "nothing written".
        QCOMPARE(idlFileCount(path(out)), int(packages.size()));
        // Counts occurrences instead of asking whether the text is there, so a line repeated for
        // each written file would fail. The newline added in the check below pins the end of the
        // line too.
        const int said = int(r.out.count(QStringLiteral("Included base files not written")));
        QCOMPARE(said, line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QVERIFY2(r.out.contains(QStringLiteral("[INFO ] ")) && r.out.contains(line + QLatin1Char('\n')),
                     qPrintable(r.out));
        // The files still include them.
        for (const QString& name : std::as_const(packages)) {
            // A package's file is its name plus "_PSM.idl". Packages starting with "LDM_" are left
            // out of the include check, while GVA_Common is held to it like the domain packages.
            const QString text = QString::fromUtf8(test::readText(path(out + QLatin1Char('/') + name + QStringLiteral("_PSM.idl"))));
            if (!name.startsWith(QLatin1String("LDM_")))
                QVERIFY2(text.contains(QStringLiteral("#include \"LDM_Primitive_PSM.idl\"\n")), qPrintable(text));
        }
    }

    // A package file that is there but cut short: the packages that loaded are written, the
    // file is named with the place where it breaks, and the run fails.
    void unreadablePackageFileFailsTheRun_data()
    {
        // True hands the program the folder of package files, false the .rpyx file beside it. The
        // same damage is thereby met through both ways of loading.
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("rpyx") << false << QStringLiteral("Error importing Rhapsody project:");
        QTest::newRow("folder") << true << QStringLiteral("Error loading directory:");
    }

    void unreadablePackageFileFailsTheRun()
    {
        QFETCH(bool, folder);
        QFETCH(QString, errorText);
        const QString copy = path(QStringLiteral("cut-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(QDir().mkpath(copy + QStringLiteral("/VehicleLDM_rpy")));
        QVERIFY(QFile::copy(exampleProject, copy + QStringLiteral("/VehicleLDM.rpyx")));
        for (const QString& name : QDir(examplePackages).entryList(QDir::Files))
            QVERIFY(QFile::copy(examplePackages + QLatin1Char('/') + name, copy + QStringLiteral("/VehicleLDM_rpy/") + name));
        const QString cut = copy + QStringLiteral("/VehicleLDM_rpy/Sensors.sbsx");
        QFile file(cut);
        // ReadWrite keeps the content. WriteOnly alone would empty the file on opening, its size
        // would read 0, and the test would meet an empty file instead of one cut in half.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
        file.close();

        // An intact run made in the same way as the damaged one. The two ways cannot share a
        // reference, as exports_data() expects 9 files from the project and 8 from the folder.
        const QString reference = path(QStringLiteral("cut-reference-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        const QString project = folder ? copy + QStringLiteral("/VehicleLDM_rpy") : copy + QStringLiteral("/VehicleLDM.rpyx");
        QCOMPARE(run({QStringLiteral("-e"), reference, folder ? examplePackages : exampleProject}).exitCode, 0);
        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, project});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        // The loader's line, then the run's own at the end.
        const QString failure = QRegularExpression::escape(QStringLiteral("\"Failed to load %1").arg(cut))
            + QStringLiteral(":\\d+:\\d+: XML error while parsing package file: Premature end of document\\.\"");
        QVERIFY2(QRegularExpression(QStringLiteral("\\[WARN \\] .*Error: ") + failure).match(r.err).hasMatch(), qPrintable(r.err));
        // The closing \z ties the error to the very end of the error stream, so nothing may be
        // logged after it.
        QVERIFY2(QRegularExpression(QStringLiteral("\\[ERROR\\] .*") + QRegularExpression::escape(errorText) + QLatin1Char(' ')
                                    + failure + QStringLiteral("\n\\z"))
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(r.err));
        // The other packages are written as a good load writes them.
        const QStringList all = QDir(reference).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        const QStringList written = QDir(out).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        QVERIFY(all.contains(QStringLiteral("Sensors_PSM.idl")));
        QVERIFY(!written.contains(QStringLiteral("Sensors_PSM.idl")));
        QVERIFY(written.contains(QStringLiteral("Vehicle_Platform_PSM.idl")));
        for (const QString& name : written)
            QVERIFY2(all.contains(name), qPrintable(name));
        // The number comes from the files found on disk, so the report must agree with what was
        // really written, without the package that failed.
        QVERIFY2(r.out.contains(QStringLiteral("Exported %1 IDL files").arg(written.size())), qPrintable(r.out));
    }

    void jsonProjectsThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("message");
        QTest::newRow("named pipe") << QStringLiteral("special/pipe.json") << QStringLiteral("Failed to open file:");
        // Checks that the target of a link is what counts: a link to a pipe has to be refused just
        // as the pipe itself is.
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
        // The first row to run creates the inputs and later rows reuse them, so a row can also be
        // run alone. Without the check a second row would fail, because mkfifo() refuses a name
        // that exists.
        if (!QFileInfo::exists(path(QStringLiteral("special")))) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("special"))));
            // Opening a pipe to read waits for a writer, and none ever comes here. A program that
            // simply opened it would hang and never reach the expected exit code 1.
            QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("special/pipe.json"))).constData(), 0600), 0);
            QVERIFY(QFile::link(path(QStringLiteral("special/pipe.json")), path(QStringLiteral("special/link.json"))));
            // /dev/zero never ends, so reading it to the end would not finish. It is reached
            // through alldead.json, which lists it as a domain.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("special/zero.json"))));
            QFile bad(path(QStringLiteral("special/nodomains.json")));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(R"({"$schema": "quillmar-project-v1", "name": "P", "domains": {"a": "A.json"}})");
            bad.close();
            QFile dead(path(QStringLiteral("special/alldead.json")));
            QVERIFY(dead.open(QIODevice::WriteOnly));
            // Both domains are unreadable for different reasons, and together they make the "2" in
            // the message the row expects. With no domain left, the load as a whole must fail.
            dead.write(R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["zero.json", "pipe.json"]})");
            dead.close();
        }
        const test::Run r = run({QStringLiteral("-e"), QStringLiteral("out-special"), project});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Error loading JSON project:")) && r.err.contains(message), qPrintable(r.err));
    }

    void progressLines()
    {
        const test::Run r = run({QStringLiteral("-e"), QStringLiteral("out-progress"), exampleProject});
        QCOMPARE(r.exitCode, 0);
        // The spaces inside the brackets belong to the format, as qDebug() puts one between the
        // items streamed to it: "( 1 / 9 )" matches, "(1/9)" does not. Source line and counts are
        // left open, and a single matching line is enough.
        static const QRegularExpression line(QStringLiteral("\\[DEBUG\\] \\S+ main\\.cpp:\\d+: Loading: \"[^\"]+\" \\( \\d+ / \\d+ \\)\\n"));
        QVERIFY2(line.match(r.out).hasMatch(), qPrintable(r.out));
    }

    // Both options must print to standard output and exit with 0 although no project is given.
    void helpAndVersionNeedNoDisplay()
    {
        const test::Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("Quillmar 0.1.0"));

        const test::Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("Quillmar - SysML Model Viewer for Rhapsody Projects")));
        QVERIFY(help.out.contains(QStringLiteral("--export-idl <directory>")));
    }

    // Asks for an orderly exit with some code other than 0 and leaves the value open, unlike
    // failures(), which insists on 1.
    void unknownOptionFails()
    {
        const test::Run r = run({QStringLiteral("--no-such-option")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY(r.exitCode != 0);
    }
};

// The guiless main creates a QCoreApplication, so the test program itself needs no display either.
// The .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same unit.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
