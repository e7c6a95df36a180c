// Projects come from other people's machines: a manifest or project file that names a named
// pipe or a device must fail quickly instead of blocking on it or reading it without end.

#include "TestSupport.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyProject.h"
#include "parser/ProjectLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace quillmar;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Watches a named pipe while the code under test runs: opening its write end without
// blocking succeeds only while a reader holds the pipe open, so a reader that opened it is
// seen (and released at once by that open) instead of being timed.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &path)
        : m_thread([this, p = QFile::encodeName(path)] {
              while (!m_done) {
                  const int fd = ::open(p.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      m_opened = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~PipeWatch() { stop(); }
    // True when some reader opened the pipe.
    bool stop()
    {
        if (!m_done.exchange(true))
            m_thread.join();
        return m_opened;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

} // namespace

class TstSpecialFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
    }
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void manifestNamingAPipe()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("domain.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        writeFile(dir.filePath(QStringLiteral("project.json")),
                  R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["domain.json"]})");
        PipeWatch watch(pipe);
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("JsonImporter: Failed to load domain file: \"%1\" "
                                                       "\"Failed to open file: %1: Not a regular file\"")
                                            .arg(pipe)));
        const RhapsodyProject::Ptr project =
            JsonImporter().importProject(dir.filePath(QStringLiteral("project.json")));
        QVERIFY2(!watch.stop(), "the reader opened the pipe");
        QVERIFY(!project);  // its only domain file is unreadable: a failed read
    }

    void manifestNamingADevice()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("project.json")),
                  R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["/dev/zero"]})");
        // Reading the device would never end; the test's time-out would report it.
        QTest::ignoreMessage(QtWarningMsg,
                             "JsonImporter: Refusing domain file outside the project folder: \"/dev/zero\"");
        const RhapsodyProject::Ptr project =
            JsonImporter().importProject(dir.filePath(QStringLiteral("project.json")));
        QVERIFY(!project);
    }

    void packageFileThatIsAPipe_data()
    {
        QTest::addColumn<QByteArray>("stub");
        QTest::addColumn<bool>("linked");
        const QByteArray persisted =
            "<ISubsystem><_id>GUID a</_id><_name>Pkg</_name><_persistAs>P_rpy\\Pkg</_persistAs>"
            "</ISubsystem>";
        const QByteArray named = "<ISubsystem type=\"e\"><fileName>Pkg</fileName>"
                                 "<_id>GUID a</_id></ISubsystem>";
        QTest::newRow("persisted, pipe") << persisted << false;
        QTest::newRow("file name stub, pipe") << named << false;
        QTest::newRow("file name stub, link to a pipe") << named << true;
    }

    void packageFileThatIsAPipe()
    {
        QFETCH(QByteArray, stub);
        QFETCH(bool, linked);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("P_rpy")));
        const QString pipe = dir.filePath(linked ? QStringLiteral("elsewhere.fifo")
                                                 : QStringLiteral("P_rpy/Pkg.sbsx"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (linked)
            QVERIFY(QFile::link(pipe, dir.filePath(QStringLiteral("P_rpy/Pkg.sbsx"))));
        writeFile(dir.filePath(QStringLiteral("P.rpyx")),
                  "<RhapsodyArchive><RHAPSODY-MODEL><IProject><_id>GUID p</_id><_name>P</_name>"
                  "</IProject>" + stub + "</RHAPSODY-MODEL></RhapsodyArchive>");
        ProjectLoader loader;
        PipeWatch watch(pipe);
        // There but not readable: an error, as a file that cannot be read.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("\\AError: \"Failed to load %1/P_rpy/Pkg\\.sbsx: Cannot open "
                                                               "file: Not a regular file \\(named at %1/P\\.rpyx:1:\\d+\\)\"\\z")
                                                    .arg(QRegularExpression::escape(dir.path()))));
        QTest::ignoreMessage(QtWarningMsg, "Error: \"No package loaded: the project names 1 packages, but none "
                                           "of them could be read\"");
        const bool ok = loader.loadProject(dir.filePath(QStringLiteral("P.rpyx")));
        QVERIFY2(!watch.stop(), "the loader opened the pipe");
        QVERIFY(loader.project());
        QCOMPARE(loader.project()->subsystems.size(), 0);
        // The only package the project names could not be read.
        QVERIFY(!ok);
        QVERIFY2(loader.status().errors.join('\n').contains(
                     QLatin1String("Cannot open file: Not a regular file")),
                 qPrintable(loader.status().errors.join('\n')));
    }

    void projectFileThatIsAPipeOrDevice_data()
    {
        QTest::addColumn<bool>("device");
        QTest::newRow("pipe") << false;
        QTest::newRow("link to /dev/zero") << true;
    }

    void projectFileThatIsAPipeOrDevice()
    {
        QFETCH(bool, device);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("P.rpyx"));
        if (device)
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        ProjectLoader loader;
        PipeWatch watch(path);
        // The message names the file.
        const QString error = QStringLiteral("Failed to parse project file: Cannot open file: Not a regular "
                                             "file (at %1)")
                                  .arg(path);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Error: \"%1\"").arg(error)));
        QVERIFY(!loader.loadProject(path));
        QVERIFY2(device || !watch.stop(), "the loader opened the pipe");
        QCOMPARE(loader.lastError(), error);
    }

    void folderWithALinkToAPipe()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pkgs")));
        QVERIFY(QFile::link(pipe, dir.filePath(QStringLiteral("pkgs/A.sbsx"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("pkgs/B.sbsx"))));
        writeFile(dir.filePath(QStringLiteral("pkgs/C.sbsx")),
                  "<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_id>GUID c</_id><_name>C</_name>"
                  "</ISubsystem></RHAPSODY-MODEL></RhapsodyArchive>");
        ProjectLoader loader;
        PipeWatch watch(pipe);
        for (const QString &name : {QStringLiteral("A.sbsx"), QStringLiteral("B.sbsx")}) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Warning: \"Skipped %1: not a regular file\"")
                                                              .arg(dir.filePath(QStringLiteral("pkgs/") + name))));
        }
        QVERIFY(loader.loadDirectory(dir.filePath(QStringLiteral("pkgs"))));
        QVERIFY2(!watch.stop(), "the loader opened the pipe");
        QCOMPARE(loader.project()->subsystems.size(), 1);
        QCOMPARE(loader.status().warnings.size(), 2);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstSpecialFiles)
#include "tst_specialfiles.moc"
