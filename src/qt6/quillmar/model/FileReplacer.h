#pragma once

#include <QByteArray>
#include <QString>

namespace quillmar {

// Replaces a file as a whole: the data goes to a temporary file beside the target, which is
// renamed over the target only once every byte is on disk. An interrupted or failed write
// leaves the previous file as it was; a symbolic link at the target is replaced, not followed.
class FileReplacer
{
public:
    enum class Result { Written, OpenFailed, WriteFailed };

    static Result write(const QString &path, const QByteArray &data, QString *reason = nullptr);
};

} // namespace quillmar
