#pragma once

// What the load tests compare: everything a Rhapsody load produces that a user or a later
// step can see, and the projects they compare it on.

#include "TestSupport.h"
#include "model/IdlExporter.h"
#include "model/JsonExporter.h"
#include "parser/GuidIndex.h"
#include "parser/ProjectLoader.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

namespace quillmar::test {

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

inline bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

// A copy of the project file's folder with every model file's line ends written as Windows
// writes them (CRLF); returns the copied project file, empty on failure.
inline QString crlfCopy(const QString &projectFile, const QString &to)
{
    if (projectFile.isEmpty())
        return QString();
    const QString from = QFileInfo(projectFile).absolutePath();
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return QString();
        QByteArray data = readFile(path);
        if (path.endsWith(QLatin1String(".sbsx")) || path.endsWith(QLatin1String(".rpyx"))) {
            data.replace("\r\n", "\n");
            data.replace("\n", "\r\n");
        }
        if (!writeFile(target, data))
            return QString();
    }
    return to + QLatin1Char('/') + QFileInfo(projectFile).fileName();
}

// Every file below the folder, sorted, in one text; the JSON export's time stamps blanked.
inline QByteArray readTree(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArray all;
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
    for (const QString &path : files) {
        all += "== " + QDir(dir).relativeFilePath(path).toUtf8() + "\n"
            + QString::fromUtf8(readFile(path)).replace(stamp, QStringLiteral("<time>")).toUtf8();
    }
    return all;
}

struct LoadSnapshot
{
    bool ok = false;
    // One line per GUID: entry fields and the live element's type and name.
    QStringList index;
    QStringList progress;
    QStringList warnings;
    QStringList errors;
    // The log lines the load wrote, with their place in the code.
    QStringList log;
    QByteArray json;
    QByteArray idl;
    // Whether every progress report came on the thread that called the loader.
    bool progressOnLoadingThread = true;
    int filesReadAgain = 0;
};

namespace detail {
inline QStringList *logLines = nullptr;
inline QMutex logMutex;
inline void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker locker(&logMutex);
    if (logLines)
        *logLines << QStringLiteral("%1 %2:%3 %4").arg(int(type)).arg(QString::fromUtf8(context.file))
                         .arg(context.line).arg(message);
}
} // namespace detail

// Loads a project file (or a folder of package files when `folder` is set) with a fresh
// loader and a fresh GUID index; `setUp` configures the loader first.
inline LoadSnapshot loadSnapshot(const QString &path, const std::function<void(ProjectLoader &)> &setUp,
                                 bool folder = false)
{
    resetProcessState();
    LoadSnapshot s;
    ProjectLoader loader;
    setUp(loader);
    QThread *const caller = QThread::currentThread();
    loader.setProgressCallback([&](const LoadStatus &st) {
        s.progressOnLoadingThread = s.progressOnLoadingThread && QThread::currentThread() == caller;
        s.progress << QStringLiteral("%1/%2 %3 e%4 w%5 x%6")
                          .arg(st.processedFiles)
                          .arg(st.totalFiles)
                          .arg(st.currentFile)
                          .arg(st.elementCount)
                          .arg(st.warnings.size())
                          .arg(st.errors.size());
    });
    detail::logLines = &s.log;
    const QtMessageHandler previous = qInstallMessageHandler(detail::keepLogLine);
    s.ok = folder ? loader.loadDirectory(path) : loader.loadProject(path);
    qInstallMessageHandler(previous);
    {
        const QMutexLocker locker(&detail::logMutex);
        detail::logLines = nullptr;
    }
    s.filesReadAgain = loader.filesReadAgain();
    const GuidIndex &index = GuidIndex::instance();
    for (const QString &guid : index.allGuids()) {
        const GuidEntry e = index.entry(guid);
        const auto element = index.element(guid);
        s.index << QStringList{guid, e.elementType, e.name, e.filePath,
                               element ? elementTypeToString(element->elementType) + QLatin1Char(' ')
                                       + element->name
                                       : QStringLiteral("-")}
                       .join(QLatin1Char('|'));
    }
    s.warnings = loader.status().warnings;
    s.errors = loader.status().errors;
    if (const auto project = loader.project()) {
        QTemporaryDir json;
        JsonExporter writer;
        writer.exportProject(project, QDir(json.path()));
        s.json = readTree(json.path());
        QTemporaryDir idl;
        IdlExporter exporter;
        exporter.exportAll(project->subsystems, QDir(idl.path()));
        s.idl = readTree(idl.path());
    }
    return s;
}

// Compares line lists one by one, so a failure names the first line that differs.
inline bool sameLines(const QStringList &actual, const QStringList &expected, const char *what)
{
    for (int i = 0; i < qMin(actual.size(), expected.size()); ++i) {
        if (actual.at(i) != expected.at(i)) {
            qWarning().noquote() << what << "differ at line" << i << "\n  actual:  " << actual.at(i)
                                 << "\n  expected:" << expected.at(i);
            return false;
        }
    }
    if (actual.size() != expected.size()) {
        qWarning().noquote() << what << "differ in count:" << actual.size() << "against" << expected.size();
        return false;
    }
    return true;
}

// The generator's 10 MB project, made once in the build folder (written beside it and moved
// into place, so that tests running at the same time never see half of it). The folder is
// named after the generator's content, so a changed generator makes a new project.
inline QString generatedProject()
{
    const QString generator = QStringLiteral(QUILLMAR_SOURCE_DIR "/tools/genmodel/genmodel.py");
    QFile script(generator);
    if (!script.open(QIODevice::ReadOnly))
        return QString();
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(script.readAll(), QCryptographicHash::Sha256).toHex().left(16));
    const QString out = QStringLiteral(QUILLMAR_BINARY_DIR "/test-data/genmodel-10mb-") + key;
    const QString project = out + QStringLiteral("/BenchModel.rpyx");
    if (QFileInfo::exists(out + QStringLiteral("/BenchModel.stats.json")))
        return project;
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"),
                                                    {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString staging = out + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    QDir(staging).removeRecursively();
    QProcess p;
    p.start(python, {generator, QStringLiteral("--out"), staging, QStringLiteral("--size-mb"), QStringLiteral("10")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QString();
    if (!QFileInfo::exists(out + QStringLiteral("/BenchModel.stats.json"))) {
        QDir(out).removeRecursively();
        QDir().rename(staging, out);
    }
    QDir(staging).removeRecursively();
    // Projects of earlier generators are not used again.
    const QDir data(QStringLiteral(QUILLMAR_BINARY_DIR "/test-data"));
    for (const QString &name : data.entryList({QStringLiteral("genmodel-10mb*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(QFileInfo(out).fileName()))
            QDir(data.filePath(name)).removeRecursively();
    }
    return QFileInfo::exists(out + QStringLiteral("/BenchModel.stats.json")) ? project : QString();
}

// The example with its first package file made much larger (so that a parallel load
// finishes it last) and a later, small file holding elements under GUIDs of the first one.
inline QString duplicateGuidProject(const QString &dir)
{
    if (!copyTree(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM"), dir))
        return QString();
    const QString first = dir + QStringLiteral("/VehicleLDM_rpy/LDM_Primitive.sbsx");
    const QString later = dir + QStringLiteral("/VehicleLDM_rpy/Vehicle_Build_Set.sbsx");
    QByteArray big = readFile(first);
    const int typeStart = int(big.indexOf("\t\t<IType>"));
    const int typeEnd = int(big.indexOf("</IType>", typeStart)) + 8;
    const QByteArray type = big.mid(typeStart, typeEnd - typeStart);
    QByteArray padding;
    for (int i = 0; i < 3000; ++i) {
        QByteArray copy = type;
        copy.replace("70058347-b2de-52e8-a6dd-3557226aefb1",
                     QByteArray("70058347-b2de-52e8-a6dd-") + QByteArray::number(i).rightJustified(12, '0'));
        copy.replace("T_Boolean", "T_Pad" + QByteArray::number(i));
        padding += copy + '\n';
    }
    big.insert(typeEnd + 1, padding);

    // The types read last in the first file, so that a read of it writing the index
    // directly would register them after the small file did.
    static const QRegularExpression typeId(QStringLiteral("<IType>\\s*<_id>(GUID [0-9a-f-]+)</_id>"));
    QStringList firstIds;
    for (auto m = typeId.globalMatch(QString::fromUtf8(big)); m.hasNext();)
        firstIds << m.next().captured(1);
    static const QRegularExpression id(QStringLiteral("<_id>(GUID [0-9a-f-]+)</_id>"));
    QString small = QString::fromUtf8(readFile(later));
    QStringList laterIds;
    for (auto m = id.globalMatch(small); m.hasNext();)
        laterIds << m.next().captured(1);
    if (firstIds.size() < 4 || laterIds.size() < 4)
        return QString();
    // The package's own id stays; its three dependencies, and three types of its own, take
    // ids of the first file's last types.
    QString types;
    for (int i = 1; i < 4; ++i) {
        small.replace(laterIds.at(i), firstIds.at(firstIds.size() - i));
        types += QStringLiteral("\t\t<IType>\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>T_Again%2</_name>\n"
                                "\t\t\t<_kind>Language</_kind>\n\t\t</IType>\n")
                     .arg(firstIds.at(firstIds.size() - i))
                     .arg(i);
    }
    small.insert(int(small.indexOf(QStringLiteral("\t</RHAPSODY-MODEL>"))), types);
    if (!writeFile(first, big) || !writeFile(later, small.toUtf8()))
        return QString();
    return dir + QStringLiteral("/VehicleLDM.rpyx");
}

} // namespace quillmar::test
