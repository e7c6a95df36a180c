// The whole-file replacement every written file goes through: the new content or the old one,
// never a part; the permissions of the replaced file, or the ones asked for.

#include "model/FileReplacer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace quillmar;

namespace {

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives a marker text, so a comparison fails visibly and a
    // missing file is not mistaken for an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QFileDevice::Permissions modeOf(const QString &path)
{
    // QFile::permissions also reports the User bits, which say what the current user may do. The
    // mask drops them and keeps owner, group and other, so the result compares equal to sets built
    // from those flags alone.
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
        // The first content is longer than the second: a write over it without truncating would
        // leave the old tail behind "short\n".
        QCOMPARE(FileReplacer::write(path, "a much longer first content\n"), FileReplacer::Result::Written);
        QVERIFY(QFile::setPermissions(path, ownerRun));
        QCOMPARE(FileReplacer::write(path, "short\n"), FileReplacer::Result::Written);
        QCOMPARE(readFile(path), QByteArray("short\n"));
        QCOMPARE(modeOf(path), ownerRun);
        // Hidden files are listed too, so a temporary file left beside the target would make the
        // list differ.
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
            // The old file gets wider rights than the write below asks for. Keeping them, as a
            // write without given permissions does, would fail the mode check.
            QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        QCOMPARE(FileReplacer::write(path, "secret", nullptr, ownerOnly), FileReplacer::Result::Written);
        QCOMPARE(readFile(path), QByteArray("secret"));
        QCOMPARE(modeOf(path), ownerOnly);
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<bool>("inPieces");
        QTest::newRow("whole") << false;
        QTest::newRow("in pieces") << true;
    }

    // A write that fails on the way (a full disk) leaves the previous file as it was. The
    // limit lets the first write through in part, as a filling disk does: the reason is the
    // system's, not "Unknown error".
    void failedWriteKeepsOldFile()
    {
        QFETCH(bool, inPieces);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CMakeLists.txt"));
        QCOMPARE(FileReplacer::write(path, "old content\n"), FileReplacer::Result::Written);
        QString reason;
        {
            test::FileSizeLimit limit(4096);
            if (!limit.isActive())
                QSKIP("cannot limit the file size here");
            // 100000 bytes cannot fit under the limit of 4096. In pieces, the first 1000 stay
            // below it and the remaining 99000 cross it.
            const QByteArray data(100000, 'x');
            // The callback form reports failure by returning false, here when either write takes
            // fewer bytes than it was given.
            const auto pieces = [&](QIODevice &out) {
                return out.write(data.left(1000)) == 1000 && out.write(data.mid(1000)) == data.size() - 1000;
            };
            const FileReplacer::Result result =
                inPieces ? FileReplacer::write(path, pieces, &reason) : FileReplacer::write(path, data, &reason);
            QCOMPARE(result, FileReplacer::Result::WriteFailed);
        }
        // EFBIG is the system's error for a file past the size limit. Taking the text from
        // strerror avoids a fixed English wording.
        QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(readFile(path), QByteArray("old content\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("CMakeLists.txt")});
    }

    void folderInThePlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("build.sh"));
        // A folder already holds the path, so the expected failure is OpenFailed, not WriteFailed,
        // and the folder must still be there afterwards.
        QVERIFY(QDir().mkpath(path));
        QString reason;
        QCOMPARE(FileReplacer::write(path, "x", &reason), FileReplacer::Result::OpenFailed);
        QVERIFY(!reason.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestFileReplacer)
#include "tst_filereplacer.moc"
