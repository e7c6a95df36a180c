#pragma once

// Runs the quillmar program (QUILLMAR_PROGRAM) for the tests of its headless road, with no
// display server in reach.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillmar::test {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// With a wrapper, runs the wrapper's command line followed by quillmar's (strace, say).
// Quiet keeps warnings and errors only, so the run makes few writes besides the files.
inline Run runQuillmar(const QStringList& args, const QString& workingDirectory = {},
                       const QStringList& wrapper = {}, bool quiet = false)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (quiet)
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
    if (!wrapper.isEmpty()) {
        // In a sanitizer build: LeakSanitizer cannot work under ptrace (strace) and would end
        // every traced run with an error of its own; leaks are checked by the untraced runs.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    }
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (wrapper.isEmpty())
        process.start(QStringLiteral(QUILLMAR_PROGRAM), args);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(QUILLMAR_PROGRAM)} + args);
    Run result;
    if (!process.waitForFinished(-1))
        return result;
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

inline bool writeText(const QString& file, const QByteArray& text)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

inline QByteArray readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies a folder's files, subfolders included, below `to`.
inline bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// The IDL files a run wrote into the folder, by name.
inline QStringList idlFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
}

} // namespace quillmar::test
