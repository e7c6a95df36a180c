// A project of thousands of packages must export and convert in time proportional to their
// number: the export once made a set of every file it writes again for each file, and the
// converter's project compared each new package with every earlier one.

#include "IdlParser.h"
#include "ModelBuilder.h"
#include "ScalingSupport.h"
#include "TestSupport.h"
#include "model/IdlExporter.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/GuidIndex.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>

using namespace quillmar;
using namespace quillmar::idl2quillmar;

namespace {

QString packageName(int i)
{
    return QStringLiteral("Pkg_%1").arg(i, 5, 10, QLatin1Char('0'));
}

// n packages, each with an enumeration and a block whose attribute is typed by the
// enumeration of the package before it (the first package uses its own).
QList<RhapsodySubsystem::Ptr> manyPackages(int n)
{
    QList<RhapsodySubsystem::Ptr> packages;
    QList<RhapsodyType::Ptr> kinds;
    for (int i = 0; i < n; ++i) {
        auto package = std::make_shared<RhapsodySubsystem>();
        package->name = packageName(i);
        package->guid = QStringLiteral("GUID p-%1").arg(i);
        auto kind = std::make_shared<RhapsodyType>();
        kind->name = QStringLiteral("Kind_%1").arg(i);
        kind->guid = QStringLiteral("GUID t-%1").arg(i);
        kind->kind = TypeKind::Enumeration;
        kind->literals = {QStringLiteral("Off"), QStringLiteral("On")};
        package->addType(kind);
        GuidIndex::instance().registerElement(kind->guid, kind);
        kinds.append(kind);

        const int used = i > 0 ? i - 1 : 0;
        auto block = std::make_shared<RhapsodyClass>();
        block->name = QStringLiteral("Block_%1").arg(i);
        block->guid = QStringLiteral("GUID c-%1").arg(i);
        auto attribute = std::make_shared<RhapsodyAttribute>();
        attribute->name = QStringLiteral("kind");
        attribute->type = TypeReference(kinds.at(used)->name, kinds.at(used)->guid);
        attribute->type.subsystem = packageName(used);
        block->addAttribute(attribute);
        package->addClass(block);
        packages.append(package);
    }
    return packages;
}

// The same shape as IDL: one file per module, including the file of the module before it.
void writeModules(const QString &dir, int n)
{
    QDir().mkpath(dir);
    for (int i = 0; i < n; ++i) {
        const int used = i > 0 ? i - 1 : 0;
        const QString own = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString other = QStringLiteral("%1").arg(used, 5, 10, QLatin1Char('0'));
        QFile f(dir + QStringLiteral("/M_") + own + QStringLiteral(".idl"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (i > 0)
            f.write(QStringLiteral("#include \"M_%1.idl\"\n").arg(other).toUtf8());
        f.write(QStringLiteral("module P_M_%2_PSM\n{\n"
                               "   enum T_Kind_%2 { L_Off, L_On };\n"
                               "   struct C_Block_%2\n   {\n      P_M_%1_PSM::T_Kind_%1 A_kind;\n   };\n"
                               "};\n")
                    .arg(other, own)
                    .toUtf8());
    }
}

// Times run on both sizes in turns, after one untimed run of each so that neither pays alone
// for memory the process has not touched yet; the fastest run of each counts, so a busy
// machine slows both alike. Returns false when a run failed its check.
bool bestOfRounds(int rounds, const std::function<double(bool large)> &run, double *small, double *large)
{
    if (run(false) < 0 || run(true) < 0)
        return false;
    *small = std::numeric_limits<double>::max();
    *large = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        const double s = run(false);
        const double l = run(true);
        if (s < 0 || l < 0)
            return false;
        *small = std::min(*small, s);
        *large = std::min(*large, l);
    }
    return true;
}

} // namespace

class TstManyPackages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        // One debug line per written file would be timed along with the export.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        test::keepFreedMemory();
    }
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void exportGrowsLinearly()
    {
        // Eight times the packages: about eight times the time when the export is linear,
        // sixty-four when each file looks at every other one.
        const int small = 1000;
        const int factor = 8;
        const QList<RhapsodySubsystem::Ptr> smallModel = manyPackages(small);
        const QList<RhapsodySubsystem::Ptr> largeModel = manyPackages(factor * small);
        // Each written file is synced to the disk before it replaces the old one; in memory
        // the syncs cost nothing, and the test takes seconds, not minutes.
        const QString shm = QStringLiteral("/dev/shm");
        QTemporaryDir out(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                              ? shm + QStringLiteral("/tst_manypackages-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/tst_manypackages-XXXXXX"));
        QVERIFY(out.isValid());
        const auto run = [&](bool large) {
            const QList<RhapsodySubsystem::Ptr> &packages = large ? largeModel : smallModel;
            const QDir dir(out.filePath(large ? QStringLiteral("large") : QStringLiteral("small")));
            IdlExporter exporter;
            const double start = test::threadSeconds();
            const int written = exporter.exportAll(packages, dir);
            const double seconds = test::threadSeconds() - start;
            if (written != packages.size())
                return -1.0;
            // Each file includes the file of the package whose type it uses.
            QFile last(dir.filePath(packageName(int(packages.size()) - 1) + QStringLiteral("_PSM.idl")));
            if (!last.open(QIODevice::ReadOnly)
                || !last.readAll().contains("#include \"" + packageName(int(packages.size()) - 2).toUtf8()
                                            + "_PSM.idl\""))
                return -1.0;
            return seconds;
        };
        double smallTime = 0;
        double largeTime = 0;
        QVERIFY2(bestOfRounds(3, run, &smallTime, &largeTime), "an export lost files or includes");
        QVERIFY2(largeTime < 24 * smallTime,
                 qPrintable(QStringLiteral("%1 packages: %2 s, %3 packages: %4 s (expected about %5x)")
                                .arg(small).arg(smallTime).arg(factor * small).arg(largeTime).arg(factor)));
    }

    void converterGrowsLinearly()
    {
        // The builder alone: reading and writing files cost the same per module and would
        // hide a square term of the project among them.
        const int small = 2000;
        const int factor = 8;
        QTemporaryDir in;
        QList<ParsedModule> modules[2];
        for (int size = 0; size < 2; ++size) {
            const QString dir = in.filePath(QString::number(size));
            writeModules(dir, size ? factor * small : small);
            IdlParser parser;
            for (const QFileInfo &file : QDir(dir).entryInfoList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name))
                modules[size] += parser.parseModules(file.absoluteFilePath());
        }
        QCOMPARE(modules[0].size(), small);
        QCOMPARE(modules[1].size(), factor * small);
        const QUuid space(QStringLiteral("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        const auto run = [&](bool large) {
            const QList<ParsedModule> &parsed = modules[large ? 1 : 0];
            ModelBuilder builder(space);
            const double start = test::threadSeconds();
            const RhapsodyProject::Ptr project = builder.build(parsed, QStringLiteral("Many"));
            const double seconds = test::threadSeconds() - start;
            if (!project || project->subsystems.size() != parsed.size())
                return -1.0;
            // The last module's member is typed by the enumeration of the module before it,
            // and the include became a dependency.
            const RhapsodySubsystem::Ptr last = project->subsystems.last();
            const RhapsodySubsystem::Ptr before = project->subsystems.at(parsed.size() - 2);
            if (last->classes.size() != 1 || last->classes.first()->attributes.size() != 1
                || last->classes.first()->attributes.first()->type.guid != before->types.first()->guid
                || last->dependencies.size() != 1 || last->dependencies.first().targetGuid != before->guid)
                return -1.0;
            return seconds;
        };
        double smallTime = 0;
        double largeTime = 0;
        QVERIFY2(bestOfRounds(3, run, &smallTime, &largeTime), "a build lost packages, types or dependencies");
        QVERIFY2(largeTime < 24 * smallTime,
                 qPrintable(QStringLiteral("%1 modules: %2 s, %3 modules: %4 s (expected about %5x)")
                                .arg(small).arg(smallTime).arg(factor * small).arg(largeTime).arg(factor)));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstManyPackages)
#include "tst_manypackages.moc"
