// The benchmark generator must keep writing projects that the Rhapsody import reads
// completely: every generated element arrives, nothing is warned about, and the output
// depends only on the sizes given.

#include "TestSupport.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/ProjectLoader.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace quillmar;

namespace {

// Runs the Python generator as a separate process and checks what it wrote, mostly by loading it
// with ProjectLoader. The generator leaves its own counts in BenchModel.stats.json, and the main
// test adds up the loaded objects and compares them with those counts. Other tests compare two
// runs by hash, or look at line ends and sizes in the raw files. Each test generates into
// temporary folders of its own, but all depend on the interpreter that initTestCase finds.
const QString Generator = QStringLiteral(QUILLMAR_SOURCE_DIR "/tools/genmodel/genmodel.py");

// Hash over every file below dir, by relative path, so two runs compare in one value.
QByteArray treeHash(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order, so without sorting equal trees could hash
    // differently.
    files.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The relative path leaves out the temporary folder's name, which differs between runs,
        // yet a renamed file still changes the hash.
        hash.addData(QDir(dir).relativeFilePath(path).toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

} // namespace

class TstGenModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        // The system interpreter first: version-manager shims on PATH take seconds to start.
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"),
                                                  {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (m_python.isEmpty())
            m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // A skip in initTestCase skips the whole test class, so generate() never runs with an
        // empty interpreter path.
        if (m_python.isEmpty())
            QSKIP("python3 is not installed");
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void loadsEverythingItWrites_data()
    {
        QTest::addColumn<QStringList>("sizes");
        QTest::newRow("one package, one block") << QStringList{"--packages", "1", "--blocks", "1", "--attributes", "0"};
        QTest::newRow("two packages") << QStringList{"--packages", "2", "--blocks", "5", "--attributes", "3"};
        QTest::newRow("two diagram groups") << QStringList{"--packages", "2", "--blocks", "21", "--attributes", "2"};
        QTest::newRow("real layout, nested packages")
            << QStringList{"--packages", "11", "--blocks", "3", "--attributes", "2", "--real-layout"};
    }

    void loadsEverythingItWrites()
    {
        QFETCH(QStringList, sizes);
        QTemporaryDir out;
        QVERIFY(generate(out.path(), sizes));
        QJsonObject want;
        QVERIFY(readStats(out.filePath(QStringLiteral("BenchModel.stats.json")), want));

        ProjectLoader loader;
        LoadStatus status;
        // Each report overwrites the one before, so after the load status holds the last one.
        loader.setProgressCallback([&](const LoadStatus &s) { status = s; });
        QVERIFY(loader.loadProject(out.filePath(QStringLiteral("BenchModel.rpyx"))));
        QCOMPARE(status.errors, QStringList());
        QCOMPARE(status.warnings, QStringList());
        // The loader's own element count is checked here; the sums further down show which kind of
        // element is off.
        QCOMPARE(status.elementCount, want.value("elementCount").toInt());

        const RhapsodyProject::Ptr project = loader.project();
        QVERIFY(project);
        int classes = 0, attributes = 0, types = 0, associations = 0, bases = 0;
        int items = 0, connections = 0, states = 0, transitions = 0;
        // Nested packages included.
        QList<RhapsodySubsystem::Ptr> packages = project->subsystems;
        // The list grows while it is walked, so the loop goes by index and reads size() afresh
        // each time; iterators would be invalidated by the append. Packages at any depth are
        // reached: five top-level packages, one of them with a nested package, end as six entries.
        for (int i = 0; i < packages.size(); ++i)
            packages += packages.at(i)->subsystems;
        for (const RhapsodySubsystem::Ptr &p : std::as_const(packages)) {
            classes += int(p->classes.size());
            types += int(p->types.size());
            for (const RhapsodyClass::Ptr &c : p->classes) {
                attributes += int(c->attributes.size());
                associations += int(c->associations.size());
                bases += int(c->baseClassGuids.size());
            }
            for (const RhapsodyDiagram::Ptr &d : p->diagrams) {
                items += int(d->items.size());
                connections += int(d->connections.size());
            }
            for (const RhapsodyStatechart::Ptr &s : p->statecharts) {
                states += int(s->states.size());
                transitions += int(s->transitions.size());
            }
        }
        // A key absent from the stats reads as 0, so a renamed key fails the comparison whenever
        // the project holds such elements.
        QCOMPARE(int(packages.size()), want.value("packages").toInt());
        QCOMPARE(classes, want.value("classes").toInt());
        QCOMPARE(attributes, want.value("attributes").toInt());
        QCOMPARE(types, want.value("types").toInt());
        QCOMPARE(associations, want.value("associationsAttached").toInt());
        QCOMPARE(bases, want.value("generalizations").toInt());
        QCOMPARE(items, want.value("diagramItems").toInt());
        QCOMPARE(connections, want.value("diagramConnections").toInt());
        QCOMPARE(states, want.value("states").toInt());
        QCOMPARE(transitions, want.value("transitions").toInt());
    }

    void sameSizesGiveTheSameFiles()
    {
        const QStringList sizes{"--packages", "2", "--blocks", "3", "--attributes", "2"};
        QTemporaryDir a, b;
        QVERIFY(generate(a.path(), sizes));
        QVERIFY(generate(b.path(), sizes));
        // The hash takes in every file, the stats included, so a time stamp or an output path
        // written anywhere would make the runs differ.
        QCOMPARE(treeHash(a.path()), treeHash(b.path()));
    }

    // The real layout: Windows line ends, and files beside the project that it does not name,
    // which the load leaves alone.
    void realLayoutAsWindowsWritesIt()
    {
        QTemporaryDir out;
        QVERIFY(generate(out.path(), {"--packages", "6", "--blocks", "2", "--real-layout"}));
        ProjectLoader loader;
        QVERIFY(loader.loadProject(out.filePath(QStringLiteral("BenchModel.rpyx"))));
        // Of the six packages five are at the top level; the sixth is nested in the fourth, at
        // index 3.
        QCOMPARE(loader.project()->subsystems.size(), 5);
        QCOMPARE(loader.project()->subsystems.at(3)->subsystems.size(), 1);
        QStringList read;
        for (const QString &path : loader.filesRead())
            read << QFileInfo(path).fileName();
        // The order matters: Domain_005, the nested package, is read straight after its parent
        // Domain_003 and before the next sibling, Domain_004.
        QCOMPARE(read, (QStringList{"BenchModel.rpyx", "Domain_000.sbsx", "Domain_001.sbsx", "Domain_002.sbsx",
                                    "Domain_003.sbsx", "Domain_005.sbsx", "Domain_004.sbsx"}));
        const QDir rpy(out.filePath(QStringLiteral("BenchModel_rpy")));
        // These two files exist on disk but are not in the list above, which shows that the loader
        // follows the project and not the folder.
        QVERIFY(rpy.exists(QStringLiteral("Default.sbsx")));
        QVERIFY(rpy.exists(QStringLiteral("Domain_000_bak.sbsx")));
        for (const QString &name : read) {
            // The project file lies in the output folder itself, the packages in BenchModel_rpy.
            QFile f(name.endsWith(QLatin1String(".rpyx")) ? out.filePath(name) : rpy.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray data = f.readAll();
            // Equal counts mean that every line feed has a carriage return before it; a single
            // bare one would make the second count larger.
            QCOMPARE(data.count("\r\n"), data.count('\n'));
        }
    }

    void sizeOptionReachesTheSize()
    {
        QTemporaryDir out;
        QVERIFY(generate(out.path(), {"--size-mb", "1", "--blocks", "10"}));
        QJsonObject stats;
        QVERIFY(readStats(out.filePath(QStringLiteral("BenchModel.stats.json")), stats));
        qint64 total = 0;
        // Only project and package files count towards the size; the name filter leaves out the
        // stats file.
        QDirIterator it(out.path(), {"*.rpyx", "*.sbsx"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
        // A megabyte is taken as 1,000,000 bytes here, not 1,048,576.
        QVERIFY2(total >= 1000000, qPrintable(QString::number(total)));
        // JSON numbers are doubles, which hold whole byte counts exactly far beyond the range of
        // toInt().
        QCOMPARE(qint64(stats.value("bytes").toDouble()), total);
    }

    void rerunIntoTheSameFolderDropsOldPackages()
    {
        QTemporaryDir out;
        QVERIFY(generate(out.path(), {"--packages", "4", "--blocks", "2"}));
        QVERIFY(generate(out.path(), {"--packages", "2", "--blocks", "2"}));
        ProjectLoader loader;
        QVERIFY(loader.loadProject(out.filePath(QStringLiteral("BenchModel.rpyx"))));
        // The first run wrote four packages, so a project still naming any of the old ones would
        // load more than two.
        QCOMPARE(loader.project()->subsystems.size(), 2);
    }

private:
    // Runs the generator to its end and returns whether it succeeded. On failure its error output
    // goes to the test log, as the caller's QVERIFY shows only that the call failed.
    bool generate(const QString &dir, const QStringList &sizes)
    {
        QProcess p;
        p.start(m_python, QStringList{Generator, "--out", dir} + sizes);
        // Waits without a time limit, since large sizes may take long. The order of the checks
        // matters: a process that never started fails the first, and the exit code means something
        // only after a normal exit.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning() << p.readAllStandardError();
            return false;
        }
        return true;
    }

    static bool readStats(const QString &path, QJsonObject &stats)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Text that is not valid JSON, or not an object, gives an empty object, so it is reported
        // as a failure just like a file that cannot be opened.
        stats = QJsonDocument::fromJson(f.readAll()).object();
        return !stats.isEmpty();
    }

    QTemporaryDir m_home;
    QString m_python;
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TstGenModel)
#include "tst_genmodel.moc"
