/*
 * Starts the log probe program with "level:text" arguments and checks what it prints: which stream
 * a level goes to, how a line is laid out and when colour codes appear. The plain-output tests use
 * QProcess, where both streams are pipes. The colour tests go through runOnTerminal(), which puts
 * one stream on a pseudo-terminal and leaves the other on a pipe, so a single run can show that
 * colour is decided per stream.
 */
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both members stay empty when the terminal or the pipe cannot be opened; the callers' checks on
// the text then fail.
struct ProbeRun {
    QByteArray terminal; // what the pseudo-terminal received
    QByteArray pipe;     // what the other stream's pipe received
};

// Runs the probe with one stream on a pseudo-terminal and the other on a pipe.
ProbeRun runOnTerminal(const QStringList& args, bool stdoutIsTerminal)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};

    // Owns the argument bytes that argv points into, so it must be complete before the first
    // pointer is taken and must live until the fork.
    QList<QByteArray> argStore{QByteArray(QUILLMAR_LOGPROBE)};
    for (const QString& a : args)
        argStore << a.toLocal8Bit();
    std::vector<char*> argv;
    // By reference, because a pointer into a loop copy would dangle after each step.
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    // execv() finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // The flag is read the opposite way for standard error, so one stream gets the terminal
        // and the other the pipe.
        dup2(stdoutIsTerminal ? slave : pipeFds[1], STDOUT_FILENO);
        dup2(stdoutIsTerminal ? pipeFds[1] : slave, STDERR_FILENO);
        close(master);
        close(pipeFds[0]);
        execv(argv[0], argv.data());
        // Reached only when execv() fails; _exit() skips the exit handlers inherited from the test
        // process.
        _exit(127);
    }
    close(slave);
    // With the parent's write end still open, the pipe would not report its end and the read loop
    // below would wait for ever.
    close(pipeFds[1]);
    int status = 0;
    // The status is not examined, so a probe that aborts, as with "fatal:x", still has its output
    // returned.
    waitpid(pid, &status, 0);

    ProbeRun run;
    char buffer[4096];
    // Once the terminal is drained, read() gives zero or an error instead of waiting, and either
    // ends the loop.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        run.terminal.append(buffer, n);
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.pipe.append(buffer, n);
    close(master);
    close(pipeFds[0]);
    // The terminal driver turns each "\n" into "\r\n"; undoing that lets the tests expect plain
    // line ends.
    run.terminal.replace("\r\n", "\n");
    return run;
}

} // namespace

class TestMessageHandler : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quillmar::test::failOnUnexpectedWarnings(); }
    void init() { quillmar::test::failOnUnexpectedWarnings(); }

    // Tags are five characters wide, hence the trailing space in "INFO " and "WARN ".
    void plainLines_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("onStderr");
        QTest::newRow("debug") << "debug" << "DEBUG" << false;
        QTest::newRow("info") << "info" << "INFO " << false;
        QTest::newRow("warning") << "warning" << "WARN " << true;
        QTest::newRow("critical") << "critical" << "ERROR" << true;
    }

    void plainLines()
    {
        QFETCH(QString, level);
        QFETCH(QString, tag);
        QFETCH(bool, onStderr);

        QProcess probe;
        probe.start(QStringLiteral(QUILLMAR_LOGPROBE), {level + QStringLiteral(":hello world")});
        QVERIFY(probe.waitForFinished(-1));
        QCOMPARE(probe.exitCode(), 0);
        const QByteArray out = probe.readAllStandardOutput();
        const QByteArray err = probe.readAllStandardError();
        const QByteArray line = onStderr ? err : out;
        QVERIFY((onStderr ? out : err).isEmpty());

        // For the info row this accepts, for example, "[INFO ] 12:34:56.789 logprobe.cpp:20: hello
        // world". The tag is escaped so that it is matched literally.
        const QRegularExpression form(QStringLiteral("^\\[%1\\] \\d\\d:\\d\\d:\\d\\d\\.\\d{3} logprobe\\.cpp:\\d+: hello world\\n$")
                                          .arg(QRegularExpression::escape(tag)));
        QVERIFY2(form.match(QString::fromLocal8Bit(line)).hasMatch(), line.constData());
        QVERIFY(!line.contains('\033'));
    }

    void noContextIsUnknown()
    {
        QProcess probe;
        probe.start(QStringLiteral(QUILLMAR_LOGPROBE), {QStringLiteral("nocontext:bare")});
        QVERIFY(probe.waitForFinished(-1));
        const QString line = QString::fromLocal8Bit(probe.readAllStandardError());
        // A message without a source position prints "unknown" as its file and 0 as its line.
        QVERIFY2(line.endsWith(QStringLiteral(" unknown:0: bare\n")), qPrintable(line));
    }

    void fatalWritesLineAndAborts()
    {
        QProcess probe;
        // The second message would go to standard output, so the empty output checked below shows
        // that the process ended at the fatal one.
        probe.start(QStringLiteral(QUILLMAR_LOGPROBE), {QStringLiteral("fatal:boom"), QStringLiteral("info:never")});
        QVERIFY(probe.waitForFinished(-1));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("[FATAL] ")) && err.endsWith(QStringLiteral(": boom\n")), qPrintable(err));
        QVERIFY(probe.readAllStandardOutput().isEmpty());
    }

    void coloursOnTerminal()
    {
        const ProbeRun run = runOnTerminal({QStringLiteral("debug:hello")}, true);
        const QString line = QString::fromLocal8Bit(run.terminal);
        const QRegularExpression form(QStringLiteral(
            "^\\x1b\\[36m\\[DEBUG\\]\\x1b\\[0m \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\x1b\\[34mlogprobe\\.cpp:\\d+:\\x1b\\[0m hello\\n$"));
        // Printed as hex on failure, since a console would act on the escape codes instead of
        // showing them.
        QVERIFY2(form.match(line).hasMatch(), run.terminal.toHex(' ').constData());
    }

    void fatalColourIsRedBold()
    {
        const ProbeRun run = runOnTerminal({QStringLiteral("fatal:x")}, false);
        // Red and bold are two separate sequences, and one reset ends both.
        QVERIFY2(run.terminal.startsWith("\033[31m\033[1m[FATAL]\033[0m "), run.terminal.constData());
    }

    void warningOnPlainStderrWhileStdoutIsTerminal()
    {
        // The warning goes to the pipe and must stay plain although standard output is a terminal
        // in the same process.
        const ProbeRun run = runOnTerminal({QStringLiteral("warning:careful"), QStringLiteral("info:fine")}, true);
        QVERIFY2(run.pipe.startsWith("[WARN ] ") && run.pipe.endsWith(": careful\n"), run.pipe.constData());
        QVERIFY(run.terminal.startsWith("\033[32m[INFO ]\033[0m "));
    }
};

QTEST_GUILESS_MAIN(TestMessageHandler)
#include "tst_messagehandler.moc"
