#include "model/FileReplacer.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmar {

namespace {

// Hands every write on to the file until all of it is written or the system refuses. A write
// that comes up short (the disk filled in the middle of it) sets no error of its own: only the
// write of the rest fails, and that one carries the system's reason ("No space left on
// device") instead of "Unknown error".
class WholeWrites : public QIODevice
{
public:
    explicit WholeWrites(QFileDevice &file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 written = m_file.write(data + done, size - done);
            if (written <= 0) {
                setErrorString(m_file.errorString());
                return done > 0 ? done : -1;
            }
            done += written;
        }
        return done;
    }

private:
    QFileDevice &m_file;
};

} // namespace

FileReplacer::Result FileReplacer::write(const QString &path, const QByteArray &data,
                                         QString *reason, QFileDevice::Permissions permissions)
{
    return write(
        path, [&data](QIODevice &device) { return device.write(data) == data.size(); }, reason,
        permissions);
}

FileReplacer::Result FileReplacer::write(const QString &path,
                                         const std::function<bool(QIODevice &)> &produce,
                                         QString *reason, QFileDevice::Permissions permissions)
{
    // QSaveFile writes through a link to wherever it points, which may be outside the
    // folder the caller chose; drop the link so the new file takes its place.
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode)
        && !QFile::remove(path)) {
        if (reason)
            *reason = QStringLiteral("cannot replace the symbolic link");
        return Result::OpenFailed;
    }

    QSaveFile file(path);
    // Every caller hands over its text in one or a few large pieces: a buffer would only copy
    // them, and cost an allocation per file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString();
        return Result::OpenFailed;
    }
    if (permissions && !file.setPermissions(permissions)) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return Result::OpenFailed;
    }
    // commit() does not notice a buffered write that failed on flush (disk full) and would
    // rename a truncated file over the target, so flush and check first; the temporary file
    // goes with `file`.
    WholeWrites device(file);
    if (!produce(device) || !file.flush() || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        return Result::WriteFailed;
    }
    return Result::Written;
}

long FileReplacer::longestFileName(const QString &folder)
{
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? max : 255;
}

bool FileReplacer::nameTooLong(const QString &fileName, long longestName)
{
    // Three bytes at most per UTF-16 unit: a name short enough for that needs no encoding.
    if (fileName.size() > longestName)
        return true;
    return fileName.size() * 3 > longestName && QFile::encodeName(fileName).size() > longestName;
}

} // namespace quillmar
