// quillmar started for its window: the command-line project, the "started" line, and the
// clear refusal on a machine without a display.
#include "TestSupport.h"

using namespace quillmar;

#include <QProcess>
#include <QtTest>

namespace {

// An absolute path built from the source directory, because the program is started with a
// temporary directory as its working directory.
const QString exampleProject = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");

} // namespace

// Runs the real program as a child process and judges it by its log and exit code. The tests share
// one temporary directory, which serves as the child's working directory and also as the directory
// passed in place of a project file.
class TestWindowRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // Builds the child's environment from the current one. All three variables are removed first,
    // so a platform set for the test run itself cannot leak into the case without a display; the
    // display case then uses Qt's offscreen platform, which needs no screen.
    QProcessEnvironment environment(bool withDisplay) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (withDisplay)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Starts the window, waits for the "started" line (and for the import to end, when one
    // was asked for), then ends the process; returns what it logged.
    QString runUntilStarted(const QStringList& args, const QString& until)
    {
        QProcess process;
        process.setProcessEnvironment(environment(true));
        // One stream, in the order the lines were written (each line is flushed).
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The relative name "nowhere.rpyx" is looked up from here, not from wherever the tests
        // were started.
        process.setWorkingDirectory(m_tmp.path());
        process.start(QStringLiteral(QUILLMAR_PROGRAM), args);
        QString log;
        // Merged: standard error arrives on the output channel.
        test::waitUntil([&] {
            // Each read empties the channel, so the pieces are collected; the awaited text may
            // arrive split over several reads.
            log += QString::fromLocal8Bit(process.readAllStandardOutput());
            // An early exit also ends the wait, and the caller's check then fails with the log at
            // hand.
            return log.contains(until) || process.state() == QProcess::NotRunning;
        });
        // The window would stay open by itself, so the process is ended here; its exit status says
        // nothing and is not looked at.
        process.kill();
        process.waitForFinished();
        // Picks up what arrived between the last poll and the end of the process.
        log += QString::fromLocal8Bit(process.readAllStandardOutput());
        return log;
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        // Has to come before the data functions, which put the path of m_tmp into their rows.
        QVERIFY(test::isolateEnvironment(m_tmp));
    }

    void init() { test::failOnUnexpectedWarnings(); }

    void commandLineProject_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // Only the warning tag is given here; the full message with the path is checked in the
        // test body.
        QTest::newRow("directory") << QStringList{m_tmp.path()}
                                   << QStringLiteral("[WARN ] ") ;
        QTest::newRow("missing file") << QStringList{QStringLiteral("nowhere.rpyx")}
                                      << QStringLiteral("File not found: \"nowhere.rpyx\"");
        QTest::newRow("rpyx") << QStringList{exampleProject}
                              << QStringLiteral("Importing Rhapsody project: \"%1\"").arg(exampleProject);
        // Nothing about a project at all.
        QTest::newRow("no project") << QStringList{} << QString();
    }

    void commandLineProject()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const QString log = runUntilStarted(args, QStringLiteral("started"));
        QVERIFY2(log.contains(QStringLiteral("Quillmar SysML Viewer 0.1.0 started")), qPrintable(log));
        if (!expected.isEmpty())
            QVERIFY2(log.contains(expected), qPrintable(log));
        // Two checks for this row: the tag from the table and the exact text naming the directory
        // that was passed.
        if (QTest::currentDataTag() == QLatin1String("directory")) {
            QVERIFY2(log.contains(QStringLiteral("Unsupported file format (expected .json or .rpyx): \"%1\"")
                                      .arg(m_tmp.path())),
                     qPrintable(log));
        }
        // The project line comes before the "started" line.
        if (!expected.isEmpty())
            QVERIFY(log.indexOf(expected) < log.indexOf(QStringLiteral("started")));
        // Without arguments, none of the project messages and no warning at all may be logged.
        if (args.isEmpty()) {
            for (const QString &line : {QStringLiteral("File not found"), QStringLiteral("Loading JSON project"),
                                        QStringLiteral("Importing Rhapsody project"),
                                        QStringLiteral("Unsupported file format"), QStringLiteral("[WARN ]")})
                QVERIFY2(!log.contains(line), qPrintable(log));
        }
    }

    void noDisplay()
    {
        QProcess process;
        // No display and no platform name: the program has to notice this itself.
        process.setProcessEnvironment(environment(false));
        process.setWorkingDirectory(m_tmp.path());
        process.start(QStringLiteral(QUILLMAR_PROGRAM), {exampleProject});
        QVERIFY(process.waitForFinished(-1));
        // Qt aborts the process when no platform plugin can be loaded, which would show as a crash
        // exit. A normal exit with code 1 proves that the program refused before that point.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("No display available")), qPrintable(err));
        // The refusal must also name an option that works without a window.
        QVERIFY2(err.contains(QStringLiteral("--export-idl")), qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("started")));
    }
};

QTEST_MAIN(TestWindowRoad)
#include "tst_windowroad.moc"
