// quillmar -e where files cannot be written: killed runs, full disks, names the file
// system refuses, folders where files belong. Every file is either the old one or complete,
// each failure is named, and the run fails.
#include "TestSupport.h"
#include "main/QuillmarRun.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

const QString exampleProject = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");

bool straceWorks()
{
    return QProcess::execute(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) == 0;
}

} // namespace

class TestExportFailures : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    test::Run run(const QStringList& args, const QStringList& wrapper = {}, bool quiet = false) const
    {
        return test::runQuillmar(args, m_tmp.path(), wrapper, quiet);
    }

    QString path(const QString& name) const { return m_tmp.filePath(name); }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
    }

    void init() { test::failOnUnexpectedWarnings(); }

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
            QVERIFY(test::writeText(path(QStringLiteral("blockedpkgs/%1.sbsx").arg(id)), xml));
        }
        QVERIFY(QDir().mkpath(path(QStringLiteral("out-blocked/Folder_PSM.idl"))));

        const test::Run r = run({QStringLiteral("-e"), QStringLiteral("out-blocked"), QStringLiteral("blockedpkgs")});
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

    void megabyteNameFailsEarly_data()
    {
        QTest::addColumn<bool>("className");
        QTest::newRow("package name") << false;
        QTest::newRow("class name") << true;
    }

    // A package or class name of megabytes (a damaged package file): the name is refused
    // before any text is made from it, the other package is written, and the memory of the
    // run grows like the input, not like the texts the name would be repeated in (every
    // topic name constant, of every class and operation, would hold it). Log lines give the
    // name by its start and end.
    void megabyteNameFailsEarly()
    {
        QFETCH(bool, className);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 not found (it reads the peak memory of the run)");
        // Runs the program as its only child and writes that child's peak resident set (kB).
        const QString peakOf = QStringLiteral(
            "import resource, subprocess, sys\n"
            "status = subprocess.call(sys.argv[2:])\n"
            "open(sys.argv[1], 'w').write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))\n"
            "sys.exit(status)\n");

        QMap<int, qint64> peakKb;
        for (const int megabytes : {2, 8}) {
            const QString folder = path(QStringLiteral("longname-%1-%2").arg(megabytes).arg(className));
            QVERIFY(QDir().mkpath(folder));
            QByteArray classes;
            for (int i = 1; i <= 6; ++i) {
                classes += QStringLiteral("<IClass><_id>GUID c%1</_id><_name>Record%1</_name>"
                                          "<IPrimitiveOperation><_id>GUID o%1</_id><_name>reset</_name>"
                                          "</IPrimitiveOperation></IClass>").arg(i).toUtf8();
            }
            const QByteArray name(megabytes * 1000 * 1000, 'N');
            if (className)
                classes += "<IClass><_id>GUID c9</_id><_name>" + name + "</_name></IClass>";
            QVERIFY(test::writeText(folder + QStringLiteral("/Long.sbsx"),
                                    "<?xml version=\"1.0\"?>\n<RhapsodyArchive><RHAPSODY-MODEL>"
                                    "<ISubsystem><_id>GUID p1</_id><_name>" + (className ? "Holder" : name)
                                        + "</_name></ISubsystem>"
                                    + classes + "</RHAPSODY-MODEL></RhapsodyArchive>\n"));
            QVERIFY(test::writeText(folder + QStringLiteral("/Good.sbsx"),
                                    "<?xml version=\"1.0\"?>\n<RhapsodyArchive><RHAPSODY-MODEL>"
                                    "<ISubsystem><_id>GUID p2</_id><_name>Good</_name></ISubsystem>"
                                    "<IClass><_id>GUID g1</_id><_name>C</_name></IClass>"
                                    "</RHAPSODY-MODEL></RhapsodyArchive>\n"));

            const QString out = QStringLiteral("out-longname-%1-%2").arg(megabytes).arg(className);
            const QString peakFile = path(QStringLiteral("peak-%1-%2").arg(megabytes).arg(className));
            const test::Run r = run({QStringLiteral("-e"), out, folder}, {python, QStringLiteral("-c"), peakOf, peakFile});
            QCOMPARE(r.status, QProcess::NormalExit);
            QCOMPARE(r.exitCode, 1);
            if (className) {
                // The message names the file and the class by the start and end of its name.
                const QString cut = QString(200, QLatin1Char('N')) + QStringLiteral("...") + QString(40, QLatin1Char('N'))
                    + QStringLiteral(" (%1 characters)").arg(name.size());
                QVERIFY2(r.err.contains(QStringLiteral("Error: Cannot write IDL file: \"%1/Holder_PSM.idl\" - \"class %2: "
                                                       "name longer than a file name allows\"")
                                            .arg(path(out), cut)),
                         qPrintable(r.err.left(4000)));
            } else {
                // The message names the file by the start and end of its name.
                const QString start = path(out) + QLatin1Char('/') + QString(200, QLatin1Char('N')) + QStringLiteral("...");
                QVERIFY2(r.err.contains(QStringLiteral("[ERROR] ")) &&
                             r.err.contains(QStringLiteral("Error: Cannot write IDL file: \"%1").arg(start)) &&
                             r.err.contains(QStringLiteral("N_PSM.idl\" - \"File name too long\"")),
                         qPrintable(r.err.left(4000)));
            }
            QVERIFY2(r.err.size() < 8000, qPrintable(r.err.left(4000)));
            QVERIFY2(r.out.size() < 20000, qPrintable(r.out.left(4000)));
            QVERIFY(r.out.contains(QStringLiteral("Exported 1 IDL files")));
            QCOMPARE(QDir(path(out)).entryList(QDir::Files, QDir::Name), QStringList{QStringLiteral("Good_PSM.idl")});
            bool ok = false;
            peakKb.insert(megabytes, test::readText(peakFile).trimmed().toLongLong(&ok));
            QVERIFY(ok);
        }
        // Six more megabytes of input: a load holds the name twice over (UTF-16) and reads the
        // file; sixteen times the input is a wide margin over that, and far below a text per
        // class and operation.
        const qint64 grownKb = peakKb.value(8) - peakKb.value(2);
        qInfo() << "peak memory, kB:" << peakKb.value(2) << "at 2 MB," << peakKb.value(8) << "at 8 MB";
        QVERIFY2(grownKb < 16 * 6 * 1000, qPrintable(QStringLiteral("%1 kB more for 6 MB more input").arg(grownKb)));
    }

    // A chart that lists one graphic as often as there are lines from it (a damaged file):
    // the graphic is drawn once, with one warning, and the memory of the run grows like the
    // input, not like listings times lines.
    void repeatedGraphicCostsOnce()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 not found (it reads the peak memory of the run)");
        const QString peakOf = QStringLiteral(
            "import resource, subprocess, sys\n"
            "status = subprocess.call(sys.argv[2:])\n"
            "open(sys.argv[1], 'w').write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))\n"
            "sys.exit(status)\n");
        QMap<int, qint64> peakKb;
        for (const int count : {0, 10000, 40000}) {
            const QString folder = path(QStringLiteral("repeats-%1").arg(count));
            QVERIFY(QDir().mkpath(folder));
            QByteArray xml = "<?xml version=\"1.0\"?>\n<RhapsodyArchive><RHAPSODY-MODEL>"
                             "<ISubsystem><_id>GUID p1</_id><_name>Yard</_name></ISubsystem>"
                             "<IDiagram><_id>GUID d1</_id><_name>Cranes</_name></IDiagram>\n"
                             "<CGIClassChart><_id>GUID ch</_id><m_pModelObject><IHandle><_hid>GUID d1</_hid></IHandle>"
                             "</m_pModelObject><AggregatesList><value>GUID g2</value>";
            for (int i = 0; i < count; ++i)
                xml += "<value>GUID g1</value>";
            xml += "</AggregatesList></CGIClassChart>\n"
                   "<CGIClass><_id>GUID g1</_id><m_polygon>4 0 0  0 10  10 10  10 0  </m_polygon></CGIClass>"
                   "<CGIClass><_id>GUID g2</_id><m_polygon>4 0 0  0 10  10 10  10 0  </m_polygon></CGIClass>\n";
            for (int i = 0; i < count; ++i) {
                xml += QStringLiteral("<CGIInheritance><_id>GUID l%1</_id><m_pSource>GUID g1</m_pSource>"
                                      "<m_pTarget>GUID g2</m_pTarget><m_SourcePort>5 5 </m_SourcePort>"
                                      "<m_TargetPort>5 5 </m_TargetPort></CGIInheritance>\n")
                           .arg(i)
                           .toUtf8();
            }
            xml += "</RHAPSODY-MODEL></RhapsodyArchive>\n";
            const QString file = folder + QStringLiteral("/Yard.sbsx");
            QVERIFY(test::writeText(file, xml));

            const QString peakFile = path(QStringLiteral("repeats-peak-%1").arg(count));
            const test::Run r = run({QStringLiteral("-e"), path(QStringLiteral("out-repeats-%1").arg(count)), folder},
                                    {python, QStringLiteral("-c"), peakOf, peakFile});
            QCOMPARE(r.status, QProcess::NormalExit);
            QCOMPARE(r.exitCode, 0);
            if (count > 1) {
                const QString warning = QStringLiteral("%1:3:").arg(file);
                QCOMPARE(r.err.count(QStringLiteral("Chart ch lists graphic g1 %1 times; drawn once").arg(count)), 1);
                QVERIFY2(r.err.contains(warning), qPrintable(r.err.left(4000)));
            }
            bool ok = false;
            peakKb.insert(count, test::readText(peakFile).trimmed().toLongLong(&ok));
            QVERIFY(ok);
        }
        // What the listings and lines add over a chart without them, at four times as many:
        // about four times as much where the cost grows like the input, sixteen where it grows
        // like listings times lines. Compared within the run, so it holds in any build (the
        // sanitizers' overhead grows like the input too).
        const qint64 small = peakKb.value(10000) - peakKb.value(0);
        const qint64 large = peakKb.value(40000) - peakKb.value(0);
        qInfo() << "peak memory, kB:" << peakKb.value(0) << "at 0," << peakKb.value(10000) << "at 10000,"
                << peakKb.value(40000) << "at 40000";
        QVERIFY2(small > 0, qPrintable(QStringLiteral("%1 kB added at 10000").arg(small)));
        QVERIFY2(large < 8 * small,
                 qPrintable(QStringLiteral("%1 kB added at 40000, %2 kB at 10000").arg(large).arg(small)));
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
        for (int n = 1; n <= 100 && !finished; ++n) {
            const QString out = path(QStringLiteral("kill-%1").arg(n));
            QVERIFY(QDir().mkpath(out));
            for (const QString& file : files)
                QVERIFY(test::writeText(QDir(out).filePath(file), "previous\n"));
            const test::Run r = run({QStringLiteral("-e"), out, exampleProject},
                              {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                               QStringLiteral("-e"), QStringLiteral("inject=write:signal=SIGKILL:when=%1").arg(n)},
                              true);
            finished = r.exitCode == 0;
            QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), files);
            int replaced = 0;
            for (const QString& file : files) {
                const QByteArray now = test::readText(QDir(out).filePath(file));
                if (now == test::readText(QDir(reference).filePath(file)))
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

        test::Run r;
        if (how == QLatin1String("inject")) {
            if (!straceWorks())
                QSKIP("strace cannot trace here");
            // The n-th write fails; log lines come first, so go on until a file's write
            // failed (a failed log line does not fail the run).
            for (int n = 1; n <= 100 && r.exitCode != 1; ++n) {
                QDir(out).removeRecursively();
                QVERIFY(QDir().mkpath(out));
                r = run({QStringLiteral("-e"), out, exampleProject},
                        {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("-e"), QStringLiteral("inject=write:error=ENOSPC:when=%1").arg(n)},
                        true);
                QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
            }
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
        if (how == QLatin1String("tmpfs"))
            r = run({QStringLiteral("-e"), out, exampleProject}, {}, true);
        QStringList written;
        QStringList failed;
        for (const QString& file : files) {
            const QString target = QDir(out).filePath(file);
            if (QFileInfo::exists(target)) {
                QCOMPARE(test::readText(target), test::readText(QDir(reference).filePath(file)));
                written << file;
            } else {
                failed << file;
                // The system's reason, also when the disk filled in the middle of a write.
                QVERIFY2(r.err.contains(QStringLiteral("Error: Cannot write IDL file: \"%1\" - \"No space left on device\"").arg(target)),
                         qPrintable(r.err));
            }
        }
        const QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!failed.isEmpty());
        QCOMPARE(left, written);
    }

};

QTEST_GUILESS_MAIN(TestExportFailures)
#include "tst_exportfailures.moc"
