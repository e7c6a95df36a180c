#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace quillmar {
namespace fuzz {

// The readers under test open files by path, so each input is written to a file in a folder
// that lives as long as the process (in memory when /dev/shm exists).
inline QString writeInput(const uint8_t *data, size_t size, const QString &fileName)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/quillmar-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quillmar-fuzz-XXXXXX"));
    const QString path = dir.filePath(fileName);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// Log lines of the readers would dominate the run time; only the inputs matter here.
inline void silenceLog()
{
    static const bool once = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)once;
}

} // namespace fuzz
} // namespace quillmar
