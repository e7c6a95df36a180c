#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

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
};

} // namespace quillmar
