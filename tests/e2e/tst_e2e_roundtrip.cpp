// End to end: the example Rhapsody project is loaded, written as native JSON and read back.

#include "TestSupport.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/ProjectLoader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

struct Counts
{
    int packages = 0;
    int classes = 0;
    int types = 0;
    int attributes = 0;
    int useCases = 0;
    int actors = 0;
};

void count(const RhapsodySubsystem::Ptr &package, Counts &counts)
{
    ++counts.packages;
    counts.classes += int(package->classes.size());
    counts.types += int(package->types.size());
    counts.useCases += int(package->useCases.size());
    counts.actors += int(package->actors.size());
    for (const auto &cls : package->classes)
        counts.attributes += int(cls->attributes.size());
    for (const auto &nested : package->subsystems)
        count(nested, counts);
}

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

QStringList allNames(const RhapsodyProject::Ptr &project)
{
    QStringList names;
    for (const auto &package : project->subsystems)
        collectNames(package, names);
    return names;
}

} // namespace

class TstE2eRoundtrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_home));
    }

    void init()
    {
        test::resetProcessState();
    }

    void exampleSurvivesJsonRoundTrip()
    {
        ProjectLoader loader;
        QVERIFY2(loader.loadProject(
                     QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")),
                 qPrintable(loader.lastError()));
        const RhapsodyProject::Ptr loaded = loader.project();
        QVERIFY(loaded);
        const Counts before = countAll(loaded);
        QCOMPARE(before.packages, 8);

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
        QCOMPARE(reread->subsystems.size(), loaded->subsystems.size());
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
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstE2eRoundtrip)
#include "tst_e2e_roundtrip.moc"
