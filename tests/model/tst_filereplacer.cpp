// The whole-file replacement every written file goes through: the new content or the old one,
// never a part; the permissions of the replaced file, or the ones asked for.

#include "model/FileReplacer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
}

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions ownerRun = ownerOnly | QFileDevice::ExeOwner | QFileDevice::ReadGroup;

} // namespace

class TestFileReplacer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init() { test::failOnUnexpectedWarnings(); }

    void replacesWholeAndKeepsMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("build.sh"));
        QCOMPARE(FileReplacer::write(path, "a much longer first content\n"), FileReplacer::Result::Written);
        QVERIFY(QFile::setPermissions(path, ownerRun));
        QCOMPARE(FileReplacer::write(path, "short\n"), FileReplacer::Result::Written);
        QCOMPARE(readFile(path), QByteArray("short\n"));
        QCOMPARE(modeOf(path), ownerRun);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("build.sh")});
    }

    void givenPermissions_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("replaced file") << true;
    }
    void givenPermissions()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.conf"));
        if (existing) {
            QCOMPARE(FileReplacer::write(path, "old"), FileReplacer::Result::Written);
            QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        QCOMPARE(FileReplacer::write(path, "secret", nullptr, ownerOnly), FileReplacer::Result::Written);
        QCOMPARE(readFile(path), QByteArray("secret"));
        QCOMPARE(modeOf(path), ownerOnly);
    }

    // A write that fails on the way (a full disk) leaves the previous file as it was.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CMakeLists.txt"));
        QCOMPARE(FileReplacer::write(path, "old content\n"), FileReplacer::Result::Written);
        QString reason;
        {
            test::FileSizeLimit limit(4096);
            if (!limit.isActive())
                QSKIP("cannot limit the file size here");
            QCOMPARE(FileReplacer::write(path, QByteArray(100000, 'x'), &reason), FileReplacer::Result::WriteFailed);
        }
        QVERIFY(!reason.isEmpty());
        QCOMPARE(readFile(path), QByteArray("old content\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("CMakeLists.txt")});
    }

    void folderInThePlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("build.sh"));
        QVERIFY(QDir().mkpath(path));
        QString reason;
        QCOMPARE(FileReplacer::write(path, "x", &reason), FileReplacer::Result::OpenFailed);
        QVERIFY(!reason.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestFileReplacer)
#include "tst_filereplacer.moc"
