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

// A folder that lives as long as the process (in memory when /dev/shm exists).
inline const QTemporaryDir &workDir()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/quillmar-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quillmar-fuzz-XXXXXX"));
    return dir;
}

// An empty folder of that name inside the work folder: what the last input left there goes.
inline QString freshDir(const QString &name)
{
    QDir dir(workDir().filePath(name));
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

// The readers under test open files by path, so each input is written to a file in the work
// folder.
inline QString writeInput(const uint8_t *data, size_t size, const QString &fileName)
{
    const QString path = workDir().filePath(fileName);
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
