#include "parser/ProjectLoader.h"

#include "parser/GuidIndex.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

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

// Name order without regard to case; exact order breaks ties so the result never depends
// on the file system.
bool pathLess(const QString &a, const QString &b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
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
    m_packageFiles.clear();
    m_packageFileSet.clear();
    m_namedPackageCount = 0;
    m_parser.elementCount = 0;
    GuidIndex::instance().clear();
}

bool ProjectLoader::loadProject(const QString &projectFilePath)
{
    resetForLoad();
    const QString path = cleanAbsolutePath(projectFilePath);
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

bool ProjectLoader::loadDirectory(const QString &directoryPath)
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

    const QDir dir(path);
    const QStringList names = dir.entryList({QStringLiteral("*.sbsx")}, QDir::Files,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names)
        appendPackageFile(QDir::cleanPath(dir.absoluteFilePath(name)));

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
    reportProgress(QStringLiteral("Building GUID index..."));
    buildGuidIndex();
    reportProgress(QStringLiteral("Loading packages..."));
    loadSubsystems();
    reportProgress(QStringLiteral("Resolving references..."));
    resolveReferences();
    reportProgress(QStringLiteral("Load complete"));
}

void ProjectLoader::appendPackageFile(const QString &path)
{
    if (m_packageFileSet.contains(path))
        return;
    m_packageFileSet.insert(path);
    m_packageFiles.append(path);
}

bool ProjectLoader::scanProjectStructure(const QString &projectFilePath)
{
    const ParseResult result = m_parser.parseProjectFile(projectFilePath, m_project);
    if (!result.success) {
        addError(QStringLiteral("Failed to parse project file: %1").arg(result.errorMessage));
        return false;
    }

    m_projectDir = m_project->projectDir;
    m_status.processedFiles = 1;

    for (const auto &stub : std::as_const(m_project->subsystems)) {
        if (!stub || stub->persistAs.isEmpty())
            continue;
        ++m_namedPackageCount;
        const QString path = resolvePackagePath(stub->persistAs, m_projectDir);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            addWarning(QStringLiteral("Package file not found: %1").arg(stub->persistAs));
            continue;
        }
        appendPackageFile(path);
    }

    const QStringList found = findPackageFiles(m_projectDir);
    for (const QString &path : found)
        appendPackageFile(path);

    m_status.totalFiles = int(m_packageFiles.size()) + 1;
    qInfo() << "Discovered" << m_packageFiles.size() << "package files";
    return true;
}

QString ProjectLoader::resolvePackagePath(const QString &persistedName,
                                          const QString &baseFolder) const
{
    QString name = persistedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Cleaned so that the same file reached through "." or ".." is the same string as the
    // one the folder walk gives, and is read once.
    const QString stem = QDir::cleanPath(
        QDir::isAbsolutePath(name) ? name : baseFolder + QLatin1Char('/') + name);

    const QString withSuffix = stem + QStringLiteral(".sbsx");
    // A named pipe or a device is no package file: reading it would block or never end.
    const QFileInfo withSuffixInfo(withSuffix);
    if (withSuffixInfo.isFile() || withSuffixInfo.isDir())
        return withSuffix;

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

QStringList ProjectLoader::findPackageFiles(const QString &folder) const
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    const QString projectFile = m_project ? m_project->sourceFile : QString();
    // Neither hidden folders nor links to folders are entered.
    QDirIterator it(folder, {QStringLiteral("*.sbsx"), QStringLiteral("*.rpyx")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        if (path == projectFile)
            continue;
        paths.append(path);
    }
    // The walk order is the file system's; sorting makes two loads of one project equal.
    std::sort(paths.begin(), paths.end(), pathLess);
    return paths;
}

bool ProjectLoader::buildGuidIndex()
{
    GuidIndex &index = GuidIndex::instance();
    // A folder load has no project file; its scan would only fail, so it is left out.
    if (m_project && !m_project->sourceFile.isEmpty())
        m_parser.scanForGuids(m_project->sourceFile);

    for (const QString &path : std::as_const(m_packageFiles)) {
        m_status.currentFile = QFileInfo(path).fileName();
        reportProgress(QStringLiteral("Scanning %1...").arg(m_status.currentFile));
        const ParseResult result = m_parser.scanForGuids(path);
        if (!result.success)
            addWarning(QStringLiteral("Failed to scan %1: %2").arg(path, result.errorMessage));
    }

    qInfo() << "GUID index contains" << index.entryCount() << "entries";
    return true;
}

bool ProjectLoader::loadSubsystems()
{
    m_project->clearSubsystems();

    // Where each accepted package came from, to name both files when one is refused.
    QHash<QString, QString> fileByName;
    QHash<QString, QString> fileByGuid;
    int loaded = 0;

    for (const QString &path : std::as_const(m_packageFiles)) {
        m_status.currentFile = QFileInfo(path).fileName();
        reportProgress(QStringLiteral("Loading %1...").arg(m_status.currentFile));

        RhapsodySubsystem::Ptr package;
        const ParseResult result = m_parser.parsePackageFile(path, package);
        for (const QString &warning : result.warnings)
            addWarning(warning);

        if (!result.success || !package) {
            addWarning(QStringLiteral("Failed to load %1: %2").arg(path, result.errorMessage));
        } else {
            ++loaded;
            const qsizetype before = m_project->subsystems.size();
            m_project->addSubsystem(package);
            if (m_project->subsystems.size() == before) {
                // The project keeps the first package of a name or GUID; say what was dropped.
                if (fileByName.contains(package->name)) {
                    addWarning(QStringLiteral("Ignored package \"%1\" in %2: a package of the "
                                              "same name was already loaded from %3")
                                   .arg(package->name, path, fileByName.value(package->name)));
                } else if (!package->guid.isEmpty() && fileByGuid.contains(package->guid)) {
                    addWarning(QStringLiteral("Ignored package \"%1\" in %2: a package with the "
                                              "same GUID %3 was already loaded from %4")
                                   .arg(package->name, path, package->guid,
                                        fileByGuid.value(package->guid)));
                } else {
                    addWarning(QStringLiteral("Ignored package \"%1\" in %2: the project "
                                              "already holds it")
                                   .arg(package->name, path));
                }
            } else {
                fileByName.insert(package->name, path);
                if (!package->guid.isEmpty())
                    fileByGuid.insert(package->guid, path);
            }
        }
        ++m_status.processedFiles;
    }

    m_status.elementCount = m_parser.elementCount;
    qInfo() << "Loaded" << loaded << "packages," << m_status.elementCount << "elements";

    // Reporting success with no package at all would let callers export nothing silently.
    if (loaded == 0) {
        if (m_namedPackageCount > 0) {
            addError(QStringLiteral("No package loaded: the project names %1 packages, but "
                                    "none of its %2 package files could be read")
                         .arg(m_namedPackageCount)
                         .arg(m_packageFiles.size()));
        } else if (m_project->sourceFile.isEmpty() && !m_packageFiles.isEmpty()) {
            addError(QStringLiteral("No package loaded: none of the %1 package files in %2 "
                                    "could be read")
                         .arg(m_packageFiles.size())
                         .arg(m_projectDir));
        }
    }
    return true;
}

bool ProjectLoader::resolveReferences()
{
    // References are resolved while each package file is read; nothing is left to do here.
    return true;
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
