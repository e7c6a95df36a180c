#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

namespace quillmar {

// Replaces a file as a whole: the data goes to a temporary file beside the target, which is
// renamed over the target only once every byte is on disk. An interrupted or failed write
// leaves the previous file as it was; a symbolic link at the target is replaced, not followed.
// The new file keeps the permissions of the one it replaces; `permissions`, when given, are set
// on the temporary file before any byte is written (for files that must never be readable by
// others, not even for a moment).
class FileReplacer
{
public:
    enum class Result { Written, OpenFailed, WriteFailed };

    static Result write(const QString &path, const QByteArray &data, QString *reason = nullptr,
                        QFileDevice::Permissions permissions = {});
    // The same for data made piece by piece: `produce` writes it to the device and returns
    // false when a write failed.
    static Result write(const QString &path, const std::function<bool(QIODevice &)> &produce,
                        QString *reason = nullptr, QFileDevice::Permissions permissions = {});

    // The longest file name (in bytes) that the folder's file system takes.
    static long longestFileName(const QString &folder);
    // Whether a file of that name cannot be made in the folder. A name of more characters
    // than that is refused without encoding it.
    static bool nameTooLong(const QString &fileName, long longestName);
};

} // namespace quillmar
