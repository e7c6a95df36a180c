// End to end: the example Rhapsody project is loaded, written as native JSON and read back.

#include "TestSupport.h"
#include "model/IdlExporter.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/ProjectLoader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

// Checks a project's trip through the loader, the JSON writer and reader, the IDL export and the
// command line. The tallies below are taken once from the loaded model and once from the model
// read back, and the two must agree, so a lost or doubled element shows as a differing number.
// Package names are compared as well, in tree order. The command line test writes small projects
// to disk, runs the built program on them as a child process and judges its exit code, its output
// and the files left behind.
struct Counts
{
    int packages = 0;
    int classes = 0;
    int types = 0;
    int attributes = 0;
    int useCases = 0;
    int actors = 0;
    int diagrams = 0;
    int diagramItems = 0;
    int diagramConnections = 0;
};

// Adds to the caller's counts and never clears them, which lets one tally run through the whole
// recursion. Each call stands for one package, so the example's seven top-level calls and three
// nested ones give 10. Attributes are those of classes only.
void count(const RhapsodySubsystem::Ptr &package, Counts &counts)
{
    ++counts.packages;
    counts.classes += int(package->classes.size());
    counts.types += int(package->types.size());
    counts.useCases += int(package->useCases.size());
    counts.actors += int(package->actors.size());
    counts.diagrams += int(package->diagrams.size());
    // Diagrams are opened up, since an equal number of diagrams would not show that one came back
    // without its items or connections.
    for (const auto &diagram : package->diagrams) {
        counts.diagramItems += int(diagram->items.size());
        counts.diagramConnections += int(diagram->connections.size());
    }
    for (const auto &cls : package->classes)
        counts.attributes += int(cls->attributes.size());
    for (const auto &nested : package->subsystems)
        count(nested, counts);
}

// The project itself is not counted. Its top-level packages start the recursion, and the tally
// starts from the zero initialisers of the struct.
Counts countAll(const RhapsodyProject::Ptr &project)
{
    Counts counts;
    for (const auto &package : project->subsystems)
        count(package, counts);
    return counts;
}

// Depth first, a package before the packages nested in it.
void collectNames(const RhapsodySubsystem::Ptr &package, QStringList &names)
{
    names << package->name;
    for (const auto &nested : package->subsystems)
        collectNames(nested, names);
}

// The list is flat and keeps the model's order, so comparing two of them also catches packages
// that changed places.
QStringList allNames(const RhapsodyProject::Ptr &project)
{
    QStringList names;
    for (const auto &package : project->subsystems)
        collectNames(package, names);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, apart from the names it reserves: initTestCase runs
// once at the start, init before each test and each data row, and a slot ending in _data supplies
// the rows of the test it is named after.
class TstE2eRoundtrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Needed here as well as in init, because initTestCase runs before the first init.
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        // Two tests load the same example in this one process, so each has to start without what
        // the previous load left behind.
        test::resetProcessState();
    }

    void exampleSurvivesJsonRoundTrip()
    {
        ProjectLoader loader;
        // Has to come before the load: a warning must be announced before it is given, or it
        // counts as unexpected.
        test::expectExampleProfileWarning();
        QVERIFY2(loader.loadProject(
                     QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")),
                 qPrintable(loader.lastError()));
        const RhapsodyProject::Ptr loaded = loader.project();
        QVERIFY(loaded);
        const Counts before = countAll(loaded);
        // The example's own numbers: seven packages listed by the project, two nested beside
        // Sensors in its file and one nested in its own file.
        QCOMPARE(before.packages, 10);
        QCOMPARE(before.classes, 24);
        QCOMPARE(before.types, 39);
        QCOMPARE(before.attributes, 70);
        QCOMPARE(before.useCases, 3);
        QCOMPARE(before.actors, 3);
        // A class, a use case, a state and a sequence diagram, all in Vehicle_Platform.
        QCOMPARE(before.diagrams, 4);
        // Rules out an empty match: if both tallies were 0, the comparisons after the round trip
        // would pass without having checked anything.
        QVERIFY(before.diagramItems > 0);
        QVERIFY(before.diagramConnections > 0);

        QTemporaryDir out;
        QVERIFY(out.isValid());
        JsonExporter exporter;
        QVERIFY2(exporter.exportProject(loaded, QDir(out.path())),
                 qPrintable(exporter.lastError()));

        JsonImporter importer;
        const RhapsodyProject::Ptr reread =
            importer.importProject(QDir(out.path()).filePath(QStringLiteral("project.json")));
        QVERIFY2(reread, qPrintable(importer.lastError()));

        // The native format keeps every package in a file of its own and reads nested
        // packages back below their parents.
        QCOMPARE(allNames(reread), allNames(loaded));
        // The flat name list reads the same for a nested package and for a sibling that follows
        // it. The number of top-level packages catches nested ones that came back at the top.
        QCOMPARE(reread->subsystems.size(), loaded->subsystems.size());
        // The importer's own counters are checked apart from the tally of the tree. Its domain
        // count has to include nested packages: 10 here, not 7.
        QCOMPARE(importer.importedDomainCount(), before.packages);
        QCOMPARE(importer.importedClassCount(), before.classes);
        QCOMPARE(importer.importedTypeCount(), before.types);
        const Counts after = countAll(reread);
        QCOMPARE(after.packages, before.packages);
        QCOMPARE(after.classes, before.classes);
        QCOMPARE(after.types, before.types);
        QCOMPARE(after.attributes, before.attributes);
        QCOMPARE(after.useCases, before.useCases);
        QCOMPARE(after.actors, before.actors);
        // Saving keeps the diagrams with every item and connection.
        QCOMPARE(importer.importedDiagramCount(), before.diagrams);
        QCOMPARE(after.diagrams, before.diagrams);
        QCOMPARE(after.diagramItems, before.diagramItems);
        QCOMPARE(after.diagramConnections, before.diagramConnections);
    }

    // What real files write in the tool's own terms becomes IDL the compiler takes: types
    // of the predefined-types package, types written in place, C text in Language types.
    void exampleExportsLanguageTypes()
    {
        ProjectLoader loader;
        test::expectExampleProfileWarning();
        QVERIFY(loader.loadProject(
            QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
        QTemporaryDir out;
        IdlExporter exporter;
        // Fewer than the ten packages counted above, as the export passes over some, for instance
        // those without classes or types.
        QCOMPARE(exporter.exportAll(loader.project()->subsystems, QDir(out.path())), 6);
        // Gives an empty string for a file that cannot be opened, so the checks for expected text
        // then fail.
        auto read = [&](const QString &name) {
            QFile file(QDir(out.path()).filePath(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString platform = read(QStringLiteral("Vehicle_Platform_PSM.idl"));
        // The newline belongs to the expected text: it proves that nothing follows the comment, or
        // the semicolon in the lines below.
        QVERIFY(platform.contains(QLatin1String("      uint64 A_odometer; // Distance driven in metres.\n")));
        QVERIFY(platform.contains(QLatin1String("      int32 A_cylinderCount;\n")));
        QVERIFY(platform.contains(QLatin1String("      boolean A_turbocharged;\n")));
        QVERIFY(platform.contains(QLatin1String("      uint32 A_serialNumber;\n")));
        const QString primitive = read(QStringLiteral("LDM_Primitive_PSM.idl"));
        QVERIFY(primitive.contains(QLatin1String("   typedef int32 T_Int32;\n")));
        QVERIFY(primitive.contains(QLatin1String("   typedef boolean T_Boolean;\n")));
        QVERIFY(primitive.contains(QLatin1String("   typedef string T_Text;\n")));
        QVERIFY(primitive.contains(QLatin1String("   typedef string T_Name;\n")));
        QVERIFY(primitive.contains(QLatin1String(
            "   // WARNING: Skipped typedef T_PowerStates - no base type specified in model\n")));
        // An absence check would also pass on an empty string. The checks above have already shown
        // that the file was read.
        QVERIFY(!primitive.contains(QLatin1String("STAND_BY")));
        for (const QString &name : QDir(out.path()).entryList(QDir::Files))
            QVERIFY2(!read(name).contains(QLatin1String("Predefined")), qPrintable(name));
    }

    // The command line on projects that load but give no IDL, and on projects whose listed
    // packages all fail.
    void headlessExport_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        // The file lists its elements side by side, and the AggregatesList puts Thing and Inner
        // into Default by GUID. That gives both reasons for passing over a package: Default has a
        // class but is ruled out by name, while Inner is empty.
        const QByteArray defaultPackage =
            "<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_id>GUID d</_id><_name>Default</_name>"
            "<AggregatesList><value>GUID c</value><value>GUID n</value></AggregatesList>"
            "</ISubsystem>"
            "<IClass><_id>GUID c</_id><_name>Thing</_name></IClass>"
            "<ISubsystem><_id>GUID n</_id><_name>Inner</_name></ISubsystem>"
            "</RHAPSODY-MODEL></RhapsodyArchive>";
        // A stub giving only the file name, without a folder. It shares "GUID d" with the package
        // in the file.
        const QByteArray named = "<ISubsystem type=\"e\"><fileName>Default</fileName>"
                                 "<_id>GUID d</_id></ISubsystem>";
        // This stub gives a path instead. The doubled backslash is one in the written XML, so it
        // reads P_rpy\Default, for the file the test writes as P_rpy/Default.sbsx.
        const QByteArray persisted = "<ISubsystem><_id>GUID d</_id><_name>Default</_name>"
                                     "<_persistAs>P_rpy\\Default</_persistAs></ISubsystem>";
        QTest::newRow("only Default") << named << defaultPackage << 0
                                      << QString("No IDL file written; packages passed over: "
                                                 "\"Default\" (not exported by name), \"Inner\" "
                                                 "(no classes or types)");
        // The broken files differ too: one ends with its root element still open, the next in the
        // middle of a tag. Only the start of the message is expected.
        QTest::newRow("file name stub, broken file") << named << QByteArray("<RhapsodyArchive>")
                                                     << 1 << QString("No package loaded: ");
        QTest::newRow("persisted stub, broken file") << persisted << QByteArray("<oops")
                                                     << 1 << QString("No package loaded: ");
    }

    void headlessExport()
    {
        QFETCH(QByteArray, project);
        QFETCH(QByteArray, package);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // QFile does not create folders, so this has to exist before Default.sbsx is opened.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("P_rpy")));
        QFile rpyx(dir.filePath(QStringLiteral("P.rpyx")));
        QVERIFY(rpyx.open(QIODevice::WriteOnly));
        rpyx.write("<RhapsodyArchive><RHAPSODY-MODEL><IProject><_id>GUID p</_id><_name>P</_name>"
                   "</IProject>" + project
                   + "<ISubsystem><_id>GUID s</_id><_name>SysML</_name><_persistAs>$OMROOT\\"
                     "Profiles\\SysML</_persistAs></ISubsystem></RHAPSODY-MODEL></RhapsodyArchive>");
        // Closing flushes the buffer. The child process could otherwise read a file that is cut
        // short.
        rpyx.close();
        QFile sbsx(dir.filePath(QStringLiteral("P_rpy/Default.sbsx")));
        QVERIFY(sbsx.open(QIODevice::WriteOnly));
        sbsx.write(package);
        sbsx.close();

        QProcess quillmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quillmar.setProcessEnvironment(env);
        quillmar.start(QStringLiteral(QUILLMAR_PROGRAM),
                       {QStringLiteral("-e"), dir.filePath(QStringLiteral("out")),
                        dir.filePath(QStringLiteral("P.rpyx"))});
        // Waits without a time limit, and gives false if the program could not be started.
        QVERIFY(quillmar.waitForFinished(-1));
        QString output;
        // Standard output comes first and standard error after it, whatever order they were
        // written in, so the checks below look for text and not for its position.
        const QString all = QString::fromUtf8(quillmar.readAllStandardOutput())
            + QString::fromUtf8(quillmar.readAllStandardError());
        for (const QString &line : all.split(QLatin1Char('\n'))) {
            // Debug lines are dropped so that the expected text cannot be found in one of them.
            if (!line.startsWith(QLatin1String("[DEBUG")))
                output += line + QLatin1Char('\n');
        }
        QCOMPARE(quillmar.exitCode(), exitCode);
        QVERIFY2(output.contains(expected), qPrintable(output));
        // The profile under $OMROOT is a warning and no package the project lacks.
        QVERIFY2(output.contains(QStringLiteral("Package file not found: $OMROOT")),
                 qPrintable(output));
        // Holds whether the program left the folder empty or never created it, since listing a
        // missing folder gives no entries.
        QVERIFY(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).isEmpty());
    }

private:
    // A member rather than a local, because the folder is deleted with its object and has to
    // outlast all the tests.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstE2eRoundtrip)
#include "tst_e2e_roundtrip.moc"
