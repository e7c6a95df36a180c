#include "parser/ProjectLoader.h"

#include "model/FontCascade.h"
#include "model/LogName.h"
#include "parser/GuidIndex.h"
#include "parser/OrderedFileQueue.h"
#include "parser/PackageReadLog.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>


namespace quillmar {

namespace {

// Callers may hand in relative paths or paths with "." and ".."; the loader compares paths
// as strings, so every path it works with is made absolute and clean first.
QString cleanAbsolutePath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// "file:line:column" for a failure at a place in the file, the path alone otherwise.
QString withPosition(const QString &path, const ParseResult &result)
{
    if (result.errorLine <= 0)
        return path;
    return QStringLiteral("%1:%2:%3").arg(path).arg(result.errorLine).arg(result.errorColumn);
}

// What reading one package file on a worker gave.
struct FileRead
{
    ParseResult result;
    RhapsodySubsystem::Ptr package;
    // Elements the parser accepted from this file.
    int elementCount = 0;
    // A malformed file whose byte pre-scan differs from its token scan.
    bool scanDiffers = false;
    PackageReadLog log;
};

void readOnWorker(RhapsodyXmlParser &parser, const QString &path, bool byteScanned, FileRead &read)
{
    parser.elementCount = 0;
    parser.readLog = &read.log;
    read.result = parser.parsePackageFile(path, read.package);
    parser.readLog = nullptr;
    read.elementCount = parser.elementCount;
    if (!read.result.success && read.result.errorLine > 0 && byteScanned) {
        const GuidScan byBytes = parser.collectGuids(path);
        read.scanDiffers = byBytes.byBytes && !sameGuidScan(parser.collectGuidsByTokens(path), byBytes);
    }
}

void registerLoadStatusType()
{
    static const int id = qRegisterMetaType<LoadStatus>("quillmar::LoadStatus");
    Q_UNUSED(id);
}

} // namespace

ProjectLoader::ProjectLoader()
{
    registerLoadStatusType();
}

ProjectLoader::~ProjectLoader() = default;

void ProjectLoader::setProgressCallback(ProgressCallback callback)
{
    m_progressCallback = std::move(callback);
}

RhapsodyProject::Ptr ProjectLoader::project() const
{
    return m_project;
}

bool ProjectLoader::projectUsable() const
{
    return m_projectUsable;
}

QStringList ProjectLoader::filesRead() const
{
    QStringList files;
    if (m_project && !m_project->sourceFile.isEmpty())
        files << m_project->sourceFile;
    return files + m_packageFiles;
}

QString ProjectLoader::lastError() const
{
    return m_status.errors.isEmpty() ? QString() : m_status.errors.constLast();
}

const LoadStatus &ProjectLoader::status() const
{
    return m_status;
}

void ProjectLoader::resetForLoad()
{
    m_status = LoadStatus();
    m_threadsUsed = 1;
    m_packageFiles.clear();
    m_packageSources.clear();
    m_packageFileIndex.clear();
    m_topLevel.clear();
    m_topLevelFiles.clear();
    m_searchFolders.clear();
    m_foldedEntries.clear();
    m_projectFolders.clear();
    m_namedPackageCount = 0;
    m_projectUsable = false;
    m_fileByName.clear();
    m_fileByGuid.clear();
    m_byteScanned.clear();
    m_filesReadAgain = 0;
    m_parser.elementCount = 0;
    m_parser.defaultCodePage.clear();
    GuidIndex::instance().clear();
}

bool ProjectLoader::loadProject(const QString &projectFilePath)
{
    return loadWithRescan([&] { return loadProjectOnce(projectFilePath); });
}

bool ProjectLoader::loadDirectory(const QString &directoryPath)
{
    return loadWithRescan([&] { return loadDirectoryOnce(directoryPath); });
}

void ProjectLoader::setByteScan(bool enabled)
{
    m_parser.byteScan = enabled;
}

void ProjectLoader::setLoadThreads(int threads)
{
    m_loadThreads = std::max(0, threads);
}

int ProjectLoader::loadThreads() const
{
    // More threads than cores only cost each one's parser and stack, and take turns.
    const int cores = std::max(1, QThread::idealThreadCount());
    if (m_loadThreads > 0)
        return std::min(m_loadThreads, cores);
    const QByteArray setting = qgetenv("QUILLMAR_LOAD_THREADS").trimmed();
    if (!setting.isEmpty()) {
        bool ok = false;
        const int threads = setting.toInt(&ok);
        if (ok && threads > 0)
            return std::min(threads, cores);
        qWarning() << "Ignored QUILLMAR_LOAD_THREADS:" << setting << "is not a positive number";
    }
    return cores;
}

int ProjectLoader::threadsUsed() const
{
    return m_threadsUsed;
}

int ProjectLoader::filesReadAgain() const
{
    return m_filesReadAgain;
}

bool ProjectLoader::loadWithRescan(const std::function<bool()> &load)
{
    m_rescanByTokens = false;
    const bool ok = load();
    if (!m_rescanByTokens)
        return ok;
    // A file the byte scan read differently from the token reader: the whole load is done
    // again by tokens, so that the index and the file list are exactly those of that reader.
    qWarning() << "The GUID pre-scan is repeated by tokens";
    const bool byteScan = m_parser.byteScan;
    m_parser.byteScan = false;
    const bool again = load();
    m_parser.byteScan = byteScan;
    return again;
}

bool ProjectLoader::loadProjectOnce(const QString &projectFilePath)
{
    resetForLoad();
    // Opened as given (a path through a link keeps its folder); only made absolute.
    const QString path =
        projectFilePath.isEmpty() ? projectFilePath : QFileInfo(projectFilePath).absoluteFilePath();
    qInfo() << "Loading project:" << path;

    reportProgress(QStringLiteral("Scanning project structure..."));
    if (!scanProjectStructure(path))
        return false;

    finishLoad();
    qInfo() << "Project loaded:" << m_status.elementCount << "elements from"
            << m_status.processedFiles << "files";
    GuidIndex::instance().dumpStats();
    return m_status.errors.isEmpty();
}

bool ProjectLoader::loadDirectoryOnce(const QString &directoryPath)
{
    resetForLoad();
    const QString path = cleanAbsolutePath(directoryPath);
    qInfo() << "Loading directory:" << path;

    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        addError(QStringLiteral("Directory does not exist: %1").arg(path));
        return false;
    }

    m_projectDir = path;
    auto project = std::make_shared<RhapsodyProject>();
    project->projectDir = path;
    project->name = QFileInfo(path).fileName();
    m_project = project;

    // Links are followed; anything that is not a regular file then (a folder, a pipe, a
    // device) is left out with a warning, as reading it would fail, block or never end.
    const QDir dir(path);
    const QDir::Filters entries = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System;
    const QStringList names = dir.entryList({QStringLiteral("*.sbsx")}, entries,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        const QString file = QDir::cleanPath(dir.absoluteFilePath(name));
        if (QFileInfo(file).isDir()) {
            addWarning(QStringLiteral("Skipped %1: a folder, not a package file").arg(file));
            continue;
        }
        if (!QFileInfo(file).isFile()) {
            addWarning(QStringLiteral("Skipped %1: not a regular file").arg(file));
            continue;
        }
        addTopLevelFile(appendPackageFile(file, PackageFileSource()));
    }

    qInfo() << "Found" << m_packageFiles.size() << ".sbsx files";
    m_status.totalFiles = int(m_packageFiles.size());

    finishLoad();
    qInfo() << "Directory loaded:" << m_status.elementCount << "elements from"
            << m_status.processedFiles << "files";
    GuidIndex::instance().dumpStats();
    return m_status.errors.isEmpty();
}

void ProjectLoader::finishLoad()
{
    m_threads = loadThreads();
    reportProgress(QStringLiteral("Building GUID index..."));
    buildGuidIndex();
    reportProgress(QStringLiteral("Loading packages..."));
    loadSubsystems();
    reportProgress(QStringLiteral("Resolving references..."));
    resolveReferences();
    // A diagram's fonts may come from packages of other files and from the project.
    if (m_project)
        FontCascade::applyToProject(*m_project);
    reportProgress(QStringLiteral("Load complete"));
}

int ProjectLoader::appendPackageFile(const QString &path, const PackageFileSource &source)
{
    if (path.isEmpty())
        return -1;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString key = canonical.isEmpty() ? path : canonical;
    const auto known = m_packageFileIndex.constFind(key);
    if (known != m_packageFileIndex.constEnd())
        return *known;
    const int index = int(m_packageFiles.size());
    m_packageFileIndex.insert(key, index);
    m_packageFiles.append(path);
    m_packageSources.append(source);
    if (m_project && !m_project->sourceFile.isEmpty())
        m_status.totalFiles = index + 2;
    return index;
}

// A file named twice (two spellings or links of one path) is read once and listed once, so its
// package is not reported as a duplicate of itself.
void ProjectLoader::addTopLevelFile(int index)
{
    if (m_topLevelFiles.contains(index))
        return;
    m_topLevelFiles.insert(index);
    m_topLevel.append({nullptr, index});
}

namespace {

// A unit of the modelling tool's own installation, which other machines need not have.
bool isProfileUnderOmRoot(const PackageReference &reference)
{
    return reference.persistAs.startsWith(QLatin1String("$OMROOT"), Qt::CaseInsensitive)
        || reference.fileName.startsWith(QLatin1String("$OMROOT"), Qt::CaseInsensitive);
}

// The stub's text as messages name it: the folder and the file's name when it gives both.
QString namedFile(const PackageReference &reference)
{
    if (reference.persistAs.isEmpty())
        return reference.fileName;
    if (reference.fileName.isEmpty())
        return reference.persistAs;
    const QChar separator = reference.persistAs.contains(QLatin1Char('\\')) ? QLatin1Char('\\')
                                                                          : QLatin1Char('/');
    return reference.persistAs + separator + reference.fileName;
}

// A stub's file name that, once resolved, names a folder: empty, ".", ".." or ending in a
// separator.
bool namesNoFile(const QString &fileName)
{
    QString name = fileName.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString last = name.section(QLatin1Char('/'), -1);
    return last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..");
}

// Why the system cannot reach the file at a path ("Too many levels of symbolic links").
QString statFailure(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isBelow(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

} // namespace

QString ProjectLoader::locateReference(const PackageReference &reference,
                                       const QString &referringFile)
{
    const QString named = namedFile(reference);
    // `_persistAs` is relative to the project file's folder (and to the folder of the file a
    // link to the project file names).
    QStringList persistFolders{m_projectDir};
    for (const QString &folder : std::as_const(m_searchFolders)) {
        if (!folder.endsWith(QLatin1String("_rpy")) && !persistFolders.contains(folder))
            persistFolders << folder;
    }
    // A `fileName` names the file without folder: beside the file that names it, in the
    // project's "_rpy" folder, or beside the project file.
    QStringList fileFolders;
    if (!referringFile.isEmpty())
        fileFolders << QFileInfo(referringFile).absolutePath();
    fileFolders += m_searchFolders;

    // Each look-up: the name and the folders it is resolved against, in order.
    QList<QPair<QString, QStringList>> lookups;
    if (!reference.persistAs.isEmpty() && !reference.fileName.isEmpty())
        lookups.append({reference.persistAs + QLatin1Char('/') + reference.fileName, persistFolders});
    if (reference.fileName.isEmpty())
        lookups.append({reference.persistAs, persistFolders});
    else
        lookups.append({reference.fileName, fileFolders});

    QString path;
    QStringList matches;
    for (const auto &lookup : std::as_const(lookups)) {
        for (const QString &folder : lookup.second) {
            path = resolvePackagePath(lookup.first, folder, &matches);
            if (!path.isEmpty())
                break;
        }
        if (!path.isEmpty())
            break;
    }
    const QString where = reference.location.isEmpty()
        ? QString()
        : QStringLiteral(" (named at %1)").arg(reference.location);
    // ".", ".." or a name ending in a separator names a folder, not a file: resolved, it would
    // read whatever package file lies first in that folder in place of the one named.
    const QString lookedUp = reference.fileName.isEmpty() ? reference.persistAs : reference.fileName;
    if (namesNoFile(lookedUp)) {
        addError(QStringLiteral("Package file not named: the stub of %1 gives \"%2\" as its file")
                     .arg(reference.name.isEmpty() ? reference.id : reference.name, lookedUp)
                 + where);
        return QString();
    }
    if (matches.size() > 1) {
        addWarning(QStringLiteral("Package file %1 matches %2 files without regard to case: %3; "
                                  "%4 is read")
                       .arg(logName(named))
                       .arg(matches.size())
                       .arg(matches.join(QStringLiteral(", ")), QFileInfo(path).fileName())
                   + where);
    }
    if (!path.isEmpty() && !QFileInfo::exists(path) && QFileInfo(path).isSymLink()) {
        // A link in the file's place that leads nowhere (dangling, or a loop): the file is
        // named and there, but cannot be read, as a folder in its place.
        addError(QStringLiteral("Failed to load %1: Cannot open file: %2").arg(path, statFailure(path))
                 + where);
        return QString();
    }
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        addWarning(QStringLiteral("Package file not found: %1").arg(logName(named)) + where);
        return QString();
    }
    if (!QFileInfo(path).isFile()) {
        // There, but nothing to read (a folder, a pipe, a device): its packages are missing,
        // as those of a file that cannot be read.
        addError(QStringLiteral("Failed to load %1: Cannot open file: %2")
                     .arg(path, QFileInfo(path).isDir() ? QStringLiteral("Is a folder")
                                                        : QStringLiteral("Not a regular file"))
                 + where);
        return QString();
    }
    // Projects may share units on purpose, so the file is read; but a stub that leads out of
    // the project is said, as it may also be a mistake or a hostile file.
    if (!isInsideProject(path)) {
        addWarning(QStringLiteral("Package file %1 lies outside the folder of %2; it is read")
                       .arg(path, m_project ? m_project->sourceFile : m_projectDir)
                   + where);
    }
    return path;
}

bool ProjectLoader::isInsideProject(const QString &path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString &folder : std::as_const(m_projectFolders)) {
        if (isBelow(clean, folder))
            return true;
    }
    // Reached through links: the real file in the real folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &folder : std::as_const(m_projectFolders)) {
        if (isBelow(canonical, QFileInfo(folder).canonicalFilePath()))
            return true;
    }
    return false;
}

bool ProjectLoader::scanProjectStructure(const QString &projectFilePath)
{
    // Scanned before it is read, so that the packages and classes the project file holds
    // are indexed under their tags ("IClass"), as those of package files are.
    const GuidScan scan = m_parser.collectGuids(projectFilePath);
    addScanEntries(scan, projectFilePath);
    const ParseResult result = m_parser.parseProjectFile(projectFilePath, m_project);
    if (!result.success && result.errorLine > 0 && scan.byBytes)
        rescanIfDifferent(scan, projectFilePath);
    for (const QString &warning : result.warnings)
        addWarning(warning);
    if (!result.success) {
        // Named with the place where it broke, or alone when it could not be opened.
        addError(QStringLiteral("Failed to parse project file: %1 (at %2)")
                     .arg(result.errorMessage, withPosition(projectFilePath, result)));
        return false;
    }
    // Units the project file names that could not be read: the project loads without them.
    for (const QString &error : result.errors)
        addError(error);

    m_projectDir = m_project->projectDir;
    m_status.processedFiles = 1;
    // Package files whose header names no code page are in the project's.
    m_parser.defaultCodePage = m_parser.codePage;

    // The project's package files lie in "<project>_rpy" or beside the project file; a
    // project file reached through a link also looks beside the file the link names.
    const QFileInfo projectInfo(projectFilePath);
    QStringList bases{m_projectDir};
    const QString realFolder = QFileInfo(projectInfo.canonicalFilePath()).absolutePath();
    if (!projectInfo.canonicalFilePath().isEmpty() && !bases.contains(realFolder))
        bases << realFolder;
    QStringList rpyNames{projectInfo.completeBaseName()};
    if (!m_project->name.isEmpty() && !rpyNames.contains(m_project->name))
        rpyNames << m_project->name;
    m_projectFolders = bases;
    for (const QString &base : std::as_const(bases)) {
        for (const QString &name : std::as_const(rpyNames))
            m_searchFolders << base + QLatin1Char('/') + name + QStringLiteral("_rpy");
    }
    m_searchFolders += bases;

    // Only what the project names is read: other files in its folders (an old Default.sbsx,
    // a backup copy, a tool's profile) are not part of it.
    for (const PackageReference &reference : result.references) {
        if (reference.package) {
            m_topLevel.append({reference.package, -1});
            continue;
        }
        if (reference.persistAs.isEmpty() && reference.fileName.isEmpty())
            continue; // a package entry without file or content names nothing to read
        const bool listed = !reference.parent;
        if (listed && !isProfileUnderOmRoot(reference))
            ++m_namedPackageCount;
        const QString path = locateReference(reference, QString());
        PackageFileSource source;
        source.parentPackage = reference.parent;
        source.stubId = reference.id;
        const int index = appendPackageFile(path, source);
        if (listed && index >= 0)
            addTopLevelFile(index);
    }

    m_status.totalFiles = int(m_packageFiles.size()) + 1;
    qInfo() << "Discovered" << m_packageFiles.size() << "package files";
    return true;
}

QString ProjectLoader::resolvePackagePath(const QString &persistedName,
                                          const QString &baseFolder, QStringList *matches) const
{
    if (matches)
        matches->clear();
    QString name = persistedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Cleaned so that the same file reached through "." or ".." is the same string and is
    // read once.
    const QString stem = QDir::cleanPath(
        QDir::isAbsolutePath(name) ? name : baseFolder + QLatin1Char('/') + name);

    // A name may already end in ".sbsx" (an absolute path to the file, say).
    QStringList candidates{stem + QStringLiteral(".sbsx")};
    if (stem.endsWith(QLatin1String(".sbsx"), Qt::CaseInsensitive))
        candidates.prepend(stem);
    for (const QString &candidate : std::as_const(candidates)) {
        // A link that leads nowhere stands in the file's place too: the caller says so.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            return candidate;
        // Written on Windows: the stub "MyPkg" names mypkg.sbsx.
        const QFileInfo info(candidate);
        const QString ignoringCase = RhapsodyXmlParser::findFileIgnoringCase(info.absolutePath(), info.fileName(),
                                                                             matches, &m_foldedEntries);
        if (!ignoringCase.isEmpty()
            && (QFileInfo(ignoringCase).isFile() || QFileInfo(ignoringCase).isSymLink()))
            return QDir::cleanPath(ignoringCase);
        if (matches)
            matches->clear();
    }

    const QFileInfo stemInfo(stem);
    if (stemInfo.isDir()) {
        const QDir dir(stem);
        const QStringList names = dir.entryList({QStringLiteral("*.sbsx")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
        if (!names.isEmpty())
            return QDir::cleanPath(dir.absoluteFilePath(names.constFirst()));
    }
    return QString();
}

namespace {

// The most entries a guess from the first file reserves room for in the GUID index.
constexpr qint64 MaxReservedEntries = 1 << 22;

} // namespace

bool ProjectLoader::buildGuidIndex()
{
    GuidIndex &index = GuidIndex::instance();
    // A folder load has no project file; its scan would only fail, so it is left out.
    // The project file was scanned before it was read.
    const bool projectLoad = m_project && !m_project->sourceFile.isEmpty();

    // With several threads, workers scan the files and this thread enters their results in
    // file order.
    std::unique_ptr<OrderedFileQueue<GuidScan>> workers;
    if (m_threads > 1 && !m_packageFiles.isEmpty()) {
        const bool byteScan = m_parser.byteScan;
        workers = std::make_unique<OrderedFileQueue<GuidScan>>(
            m_threads, [byteScan](RhapsodyXmlParser &parser) { parser.byteScan = byteScan; },
            [](RhapsodyXmlParser &parser, int, const QString &path, GuidScan &scan) {
                scan = parser.collectGuids(path);
            });
        workers->add(m_packageFiles);
    }
    qsizetype queued = m_packageFiles.size();

    // The list grows while it is scanned: a package file's stubs name the files of its
    // nested packages, which are scanned (and read) after it.
    for (int i = 0; i < m_packageFiles.size(); ++i) {
        const QString path = m_packageFiles.at(i);
        m_status.currentFile = QFileInfo(path).fileName();
        reportProgress(QStringLiteral("Scanning %1...").arg(m_status.currentFile));
        const GuidScan scan = workers ? std::move(*workers->take(i)) : m_parser.collectGuids(path);
        addScanEntries(scan, path);
        if (i == 0 && m_packageFiles.size() > 1) {
            // Room for as many entries per file as the first one gave: a table grown step by
            // step re-hashes every key it holds at each step, long out of the cache in a large
            // project. A wrong guess costs a step more or some empty room, nothing else.
            const qint64 guess = index.entryCount() + qint64(scan.entries.size()) * (m_packageFiles.size() - 1) * 5 / 4;
            index.reserve(int(std::min<qint64>(guess, MaxReservedEntries)));
        }
        m_byteScanned.append(scan.byBytes);
        const ParseResult &result = scan.result;
        if (!result.success) {
            addWarning(QStringLiteral("Failed to scan %1: %2")
                           .arg(withPosition(path, result), result.errorMessage));
        }
        if (!projectLoad)
            continue;
        for (const PackageReference &stub : result.references) {
            PackageFileSource source;
            source.parentFile = i;
            source.stubId = stub.id;
            appendPackageFile(locateReference(stub, path), source);
        }
        for (; workers && queued < m_packageFiles.size(); ++queued)
            workers->add(m_packageFiles.at(queued));
    }

    if (workers)
        m_threadsUsed = std::max(m_threadsUsed, workers->threadCount());
    qInfo() << "GUID index contains" << index.entryCount() << "entries";
    return true;
}

bool ProjectLoader::loadSubsystems()
{
    m_project->clearSubsystems();

    // Each file is read on its own; the packages are put together afterwards. With several
    // threads, workers read the files and this thread takes their results in file order,
    // replaying what each read did to the GUID index, so the load is that of one thread.
    const int threads = std::min(m_threads, int(m_packageFiles.size()));
    std::unique_ptr<OrderedFileQueue<FileRead>> workers;
    if (threads > 1) {
        const bool byteScan = m_parser.byteScan;
        const QString codePage = m_parser.defaultCodePage;
        const QList<bool> byteScanned = m_byteScanned;
        workers = std::make_unique<OrderedFileQueue<FileRead>>(
            threads,
            [byteScan, codePage](RhapsodyXmlParser &parser) {
                parser.byteScan = byteScan;
                parser.defaultCodePage = codePage;
            },
            [byteScanned](RhapsodyXmlParser &parser, int index, const QString &path, FileRead &read) {
                readOnWorker(parser, path, byteScanned.value(index), read);
            });
        workers->add(m_packageFiles);
        m_threadsUsed = std::max(m_threadsUsed, workers->threadCount());
    }
    GuidIndex &index = GuidIndex::instance();
    QList<ReadPackageFile> read;
    read.reserve(m_packageFiles.size());
    for (int i = 0; i < m_packageFiles.size(); ++i) {
        const QString &path = m_packageFiles.at(i);
        m_status.currentFile = QFileInfo(path).fileName();
        reportProgress(QStringLiteral("Loading %1...").arg(m_status.currentFile));

        ReadPackageFile file;
        ParseResult result;
        const auto parallel = workers ? workers->take(i) : nullptr;
        if (parallel && parallel->log.answersHold(index)) {
            parallel->log.replay(index);
            result = parallel->result;
            file.package = parallel->package;
            m_parser.elementCount += parallel->elementCount;
            if (parallel->scanDiffers)
                m_rescanByTokens = true;
        } else {
            // A look-up on the worker missed what an earlier file registers: read it here,
            // where the index stands as the serial load has it.
            m_filesReadAgain += parallel ? 1 : 0;
            result = readPackageFile(i, file.package);
        }
        for (const QString &warning : result.warnings)
            addWarning(warning);
        // Unit files that could not be read: the package keeps what was read of them.
        for (const QString &error : result.errors)
            addError(error);
        if (!result.success || !file.package) {
            // The file is there but its packages are not: an export without them would pass
            // for a complete one.
            addError(QStringLiteral("Failed to load %1: %2")
                         .arg(withPosition(path, result), result.errorMessage));
            file.package.reset();
        } else {
            file.references = result.references;
        }
        read.append(file);
        ++m_status.processedFiles;
    }
    workers.reset();

    assemblePackages(read);
    m_status.elementCount = m_parser.elementCount;

    int loaded = 0;
    int listedLoaded = 0;
    for (const ReadPackageFile &file : std::as_const(read))
        loaded += file.package ? 1 : 0;
    for (const TopLevelEntry &entry : std::as_const(m_topLevel)) {
        // Packages the project file holds count as those of the package files do.
        if (entry.package) {
            ++loaded;
            ++listedLoaded;
        } else if (entry.file >= 0 && read.at(entry.file).package) {
            ++listedLoaded;
        }
    }
    qInfo() << "Loaded" << loaded << "packages," << m_status.elementCount << "elements";

    // Reporting success with no package at all would let callers export nothing silently.
    if (listedLoaded == 0) {
        if (m_namedPackageCount > 0) {
            addError(QStringLiteral("No package loaded: the project names %1 packages, but "
                                    "none of them could be read")
                         .arg(m_namedPackageCount));
        } else if (m_project->sourceFile.isEmpty() && !m_packageFiles.isEmpty()) {
            addError(QStringLiteral("No package loaded: none of the %1 package files in %2 "
                                    "could be read")
                         .arg(m_packageFiles.size())
                         .arg(m_projectDir));
        }
    }
    // Package files that could not be read leave the others usable; a load that was to give
    // packages and gave none is not.
    m_projectUsable = listedLoaded > 0 || m_status.errors.isEmpty();
    return true;
}

ParseResult ProjectLoader::readPackageFile(int index, RhapsodySubsystem::Ptr &package)
{
    const QString &path = m_packageFiles.at(index);
    const ParseResult result = m_parser.parsePackageFile(path, package);
    if (!result.success && result.errorLine > 0 && m_byteScanned.value(index))
        rescanIfDifferent(m_parser.collectGuids(path), path);
    return result;
}

void ProjectLoader::assemblePackages(const QList<ReadPackageFile> &read)
{
    // Nested packages first, under the package whose stub names their file.
    for (int i = 0; i < read.size(); ++i) {
        const RhapsodySubsystem::Ptr &package = read.at(i).package;
        const PackageFileSource &source = m_packageSources.at(i);
        if (!package || (source.parentFile < 0 && !source.parentPackage))
            continue;
        RhapsodySubsystem::Ptr parent = source.parentPackage;
        if (!parent && source.parentFile >= 0) {
            const auto normalized = normalizeGuid(source.stubId);
            for (const PackageReference &stub : read.at(source.parentFile).references) {
                if (stub.parent && normalizeGuid(stub.id) == normalized) {
                    parent = stub.parent;
                    break;
                }
            }
        }
        if (parent) {
            parent->addSubsystem(package);
            continue;
        }
        addWarning(QStringLiteral("Package \"%1\" of %2 is kept at the top level: the package "
                                  "file that nests it was not read")
                       .arg(logName(package->name), m_packageFiles.at(i)));
        addTopLevelFile(i);
    }
    m_fileByName.reserve(m_topLevel.size());
    m_fileByGuid.reserve(m_topLevel.size());
    for (const TopLevelEntry &entry : std::as_const(m_topLevel)) {
        if (entry.package)
            addTopLevelPackage(entry.package, m_project->sourceFile);
        else if (entry.file >= 0 && read.at(entry.file).package)
            addTopLevelPackage(read.at(entry.file).package, m_packageFiles.at(entry.file));
    }
}

void ProjectLoader::addTopLevelPackage(const RhapsodySubsystem::Ptr &package, const QString &path)
{
    const qsizetype before = m_project->subsystems.size();
    m_project->addSubsystem(package);
    if (m_project->subsystems.size() != before) {
        m_fileByName.insert(package->name, path);
        if (!package->guid.isEmpty())
            m_fileByGuid.insert(package->guid, path);
        return;
    }
    // The project keeps the first package of a name or GUID; say what was dropped.
    if (m_fileByName.contains(package->name)) {
        addWarning(QStringLiteral("Ignored package \"%1\" in %2: a package of the "
                                  "same name was already loaded from %3")
                       .arg(logName(package->name), path, m_fileByName.value(package->name)));
    } else if (!package->guid.isEmpty() && m_fileByGuid.contains(package->guid)) {
        addWarning(QStringLiteral("Ignored package \"%1\" in %2: a package with the "
                                  "same GUID %3 was already loaded from %4")
                       .arg(logName(package->name), path, logName(package->guid),
                            m_fileByGuid.value(package->guid)));
    } else {
        addWarning(QStringLiteral("Ignored package \"%1\" in %2: the project "
                                  "already holds it")
                       .arg(logName(package->name), path));
    }
}

namespace {

void collectPackageTree(const RhapsodySubsystem::Ptr &package, QList<RhapsodySubsystem::Ptr> &out,
                        int depth)
{
    if (!package || depth > RhapsodyXmlParser::MaxPackageDepth)
        return;
    out.append(package);
    for (const auto &nested : std::as_const(package->subsystems))
        collectPackageTree(nested, out, depth + 1);
}

// "const StationData*", "StationData &": the name of the type a C++ pointer or reference
// written in place leads to; empty for any other text.
QString pointedTypeName(const QString &text)
{
    static const QRegularExpression pointer(
        QStringLiteral("^(?:const\\s+)?([A-Za-z_][A-Za-z0-9_]*)\\s*(?:const\\s*)?[*&]+\\s*$"));
    const QRegularExpressionMatch match = pointer.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

bool ProjectLoader::resolveReferences()
{
    // References inside a file are resolved while it is read. What is left crosses files:
    // an attribute typed in place as a pointer or reference to a model type ("Track*") is
    // typed with that type, which another file may hold.
    if (!m_project)
        return true;
    QList<RhapsodySubsystem::Ptr> packages;
    for (const auto &package : std::as_const(m_project->subsystems))
        collectPackageTree(package, packages, 1);
    // The attributes typed in place that way, in model order; most models have none, and then
    // no table of names is made.
    QList<std::pair<RhapsodyAttribute *, QString>> pointers;
    for (const auto &package : std::as_const(packages)) {
        for (const auto &block : std::as_const(package->classes)) {
            for (const auto &attribute : std::as_const(block->attributes)) {
                if (!attribute->type.guid.isEmpty())
                    continue;
                QString pointed = pointedTypeName(attribute->type.name);
                if (!pointed.isEmpty())
                    pointers.append({attribute.get(), std::move(pointed)});
            }
        }
    }
    if (pointers.isEmpty())
        return true;
    QHash<QString, RhapsodyElement::Ptr> byName;
    for (const auto &package : std::as_const(packages)) {
        for (const auto &block : std::as_const(package->classes)) {
            if (!block->name.isEmpty() && !byName.contains(block->name))
                byName.insert(block->name, block);
        }
        for (const auto &type : std::as_const(package->types)) {
            if (!type->name.isEmpty() && !byName.contains(type->name))
                byName.insert(type->name, type);
        }
    }
    for (const auto &[attribute, pointed] : std::as_const(pointers)) {
        const auto target = byName.value(pointed);
        if (!target)
            continue;
        TypeReference &type = attribute->type;
        type.name = target->name;
        type.guid = target->guid;
        type.metaclass = std::dynamic_pointer_cast<RhapsodyClass>(target)
            ? QStringLiteral("IClass")
            : QStringLiteral("IType");
        const auto owner = target->parent.lock();
        type.subsystem = owner ? owner->name : QString();
    }
    return true;
}

void ProjectLoader::addScanEntries(const GuidScan &scan, const QString &path)
{
    GuidIndex &index = GuidIndex::instance();
    for (const GuidScanEntry &entry : scan.entries)
        index.addEntry(entry.id, entry.elementType, entry.name, path);
}

void ProjectLoader::rescanIfDifferent(const GuidScan &byBytes, const QString &path)
{
    // The file is malformed in a way the reader found: its pre-scan must be what the token
    // reader gives, which stops at the error.
    if (!byBytes.byBytes)
        return;
    const GuidScan byTokens = m_parser.collectGuidsByTokens(path);
    if (sameGuidScan(byTokens, byBytes))
        return;
    m_rescanByTokens = true;
}

void ProjectLoader::reportProgress(const QString &message)
{
    if (m_progressCallback)
        m_progressCallback(m_status);
    qDebug() << message;
}

void ProjectLoader::addError(const QString &message)
{
    m_status.errors.append(message);
    qWarning() << "Error:" << message;
}

void ProjectLoader::addWarning(const QString &message)
{
    m_status.warnings.append(message);
    qWarning() << "Warning:" << message;
}

} // namespace quillmar
