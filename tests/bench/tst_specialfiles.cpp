// Projects come from other people's machines: a manifest or project file that names a named
// pipe or a device must fail quickly instead of blocking on it or reading it without end.

#include "TestSupport.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyProject.h"
#include "parser/ProjectLoader.h"

#include <QElapsedTimer>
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

// Opens the pipe's write end after a while, so a reader that blocked on the pipe gets its
// end of file and the test reports the wait instead of hanging.
class PipeReleaser
{
public:
    explicit PipeReleaser(const QString &path)
        : m_thread([this, p = QFile::encodeName(path)] {
              for (int i = 0; i < 50 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              const int fd = ::open(p.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~PipeReleaser()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

class TstSpecialFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::isolateEnvironment(m_home)); }
    void init() { test::resetProcessState(); }

    void manifestNamingAPipe()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("domain.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        writeFile(dir.filePath(QStringLiteral("project.json")),
                  R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["domain.json"]})");
        QElapsedTimer timer;
        timer.start();
        RhapsodyProject::Ptr project;
        {
            PipeReleaser releaser(pipe);
            project = JsonImporter().importProject(dir.filePath(QStringLiteral("project.json")));
        }
        QVERIFY2(timer.elapsed() < 2000, "the reader waited on the pipe");
        QVERIFY(!project);  // its only domain file is unreadable: a failed read
    }

    void manifestNamingADevice()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("project.json")),
                  R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["/dev/zero"]})");
        QElapsedTimer timer;
        timer.start();
        const RhapsodyProject::Ptr project =
            JsonImporter().importProject(dir.filePath(QStringLiteral("project.json")));
        QVERIFY2(timer.elapsed() < 2000, "the reader read the device");
        QVERIFY(!project);
    }

    void packageFileThatIsAPipe()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("P_rpy")));
        const QString pipe = dir.filePath(QStringLiteral("P_rpy/Pkg.sbsx"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        writeFile(dir.filePath(QStringLiteral("P.rpyx")),
                  "<RhapsodyArchive><RHAPSODY-MODEL><IProject><_id>GUID p</_id><_name>P</_name></IProject>"
                  "<ISubsystem><_id>GUID a</_id><_name>Pkg</_name><_persistAs>P_rpy\\Pkg</_persistAs>"
                  "</ISubsystem></RHAPSODY-MODEL></RhapsodyArchive>");
        ProjectLoader loader;
        QStringList warnings;
        loader.setProgressCallback([&](const LoadStatus &s) { warnings = s.warnings; });
        QElapsedTimer timer;
        timer.start();
        {
            PipeReleaser releaser(pipe);
            loader.loadProject(dir.filePath(QStringLiteral("P.rpyx")));
        }
        QVERIFY2(timer.elapsed() < 2000, "the loader waited on the pipe");
        QVERIFY(loader.project());
        QCOMPARE(loader.project()->subsystems.size(), 0);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstSpecialFiles)
#include "tst_specialfiles.moc"
