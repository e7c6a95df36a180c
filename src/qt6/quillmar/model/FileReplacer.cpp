#include "model/FileReplacer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace quillmar {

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
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        if (reason)
            *reason = QStringLiteral("cannot replace the symbolic link");
        return Result::OpenFailed;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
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
    if (!produce(file) || !file.flush() || !file.commit()) {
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
    return fileName.size() > longestName || QFile::encodeName(fileName).size() > longestName;
}

} // namespace quillmar
