// The window's file commands: JSON save, IDL export and Build IDL.
#include "ui/MainWindow.h"

#include "model/FileReplacer.h"
#include "widgets/UserDialogs.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmar {

namespace {

const QString kIdlPattern = QStringLiteral("*.idl");
const QString kGenerator = QStringLiteral("orlithdds-idl");

// Every package of the project, each followed by its nested packages.
void collectPackages(const RhapsodyElement::Ptr& parent, QList<RhapsodySubsystem::Ptr>& list)
{
    for (const RhapsodyElement::Ptr& child : parent->children) {
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(child)) {
            list.append(package);
            collectPackages(package, list);
        }
    }
}

QList<RhapsodySubsystem::Ptr> projectPackages(const RhapsodyProject::Ptr& project)
{
    QList<RhapsodySubsystem::Ptr> list;
    collectPackages(project, list);
    return list;
}

// A model name used as one folder name: never a path of its own.
QString folderNameFor(const QString& projectName)
{
    QString name = projectName;
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]"));
    name.replace(forbidden, QStringLiteral("_"));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    return name;
}

// The model version an IDL export is filed under: "v" and the version in the source file's
// path, else the major version of Rhapsody that wrote the model, else "v1".
QString idlVersionOf(const RhapsodyProject& project)
{
    static const QRegularExpression versionPattern(QStringLiteral("v(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch match = versionPattern.match(project.sourceFile);
    if (match.hasMatch())
        return QStringLiteral("v") + match.captured(1);
    if (project.rhapsodyVersion.isEmpty())
        return QStringLiteral("v1");
    return QStringLiteral("v") + project.rhapsodyVersion.section(QLatin1Char('.'), 0, 0);
}

// The hidden folders beside the IDL folder in which a run builds the new export. A run stopped
// before it tidied up leaves one behind; the next run removes it.
const QString kStagingPrefix = QStringLiteral(".IDL-new-");
const QString kOldPrefix = QStringLiteral(".IDL-old-");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void removeEntry(const QFileInfo& info)
{
    if (info.isDir() && !info.isSymLink())
        QDir(info.absoluteFilePath()).removeRecursively();
    else
        QFile::remove(info.absoluteFilePath());
}

// Tidies up after earlier runs that were stopped: an old set moved aside by a run on a file
// system without an atomic exchange goes back when no IDL folder took its place; every other
// temporary folder goes.
void recoverEarlierRuns(const QString& parent, const QString& folder)
{
    const QDir dir(parent);
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : dir.entryInfoList({kOldPrefix + QLatin1Char('*')}, all, QDir::Name)) {
        if (!QFileInfo::exists(folder) && info.isDir() && !info.isSymLink())
            QDir().rename(info.absoluteFilePath(), folder);
        else
            removeEntry(info);
    }
    for (const QFileInfo& info : dir.entryInfoList({kStagingPrefix + QLatin1Char('*')}, all, QDir::Name))
        removeEntry(info);
}

bool isIdlFile(const QString& name)
{
    return name.endsWith(QLatin1String(".idl"), Qt::CaseInsensitive);
}

// Brings everything but the IDL files of the old export into the new one, links as links;
// files are hard-linked where the file system allows it. Empty when all came over, else why not.
QString carryOver(const QString& from, const QString& to)
{
    QStringList entries;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    std::sort(entries.begin(), entries.end());
    const QDir source(from);
    for (const QString& path : std::as_const(entries)) {
        const QFileInfo info(path);
        const QString relative = source.relativeFilePath(path);
        const QString target = QDir(to).filePath(relative);
        if (!info.isSymLink() && info.isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("%1: cannot create the folder").arg(relative);
            continue;
        }
        if (!info.isSymLink() && isIdlFile(info.fileName()))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QByteArray sourceName = QFile::encodeName(path);
        const QByteArray targetName = QFile::encodeName(target);
        if (info.isSymLink()) {
            QByteArray link(4096, '\0');
            const ssize_t size = ::readlink(sourceName.constData(), link.data(), size_t(link.size()));
            if (size < 0 || ::symlink(link.left(size).constData(), targetName.constData()) != 0)
                return QStringLiteral("%1: %2").arg(relative, systemError(errno));
            continue;
        }
        if (::link(sourceName.constData(), targetName.constData()) == 0)
            continue;
        const int linkError = errno;
        if (!info.isFile())
            return QStringLiteral("%1: %2").arg(relative, systemError(linkError));
        QFile file(path);
        if (!file.copy(target))
            return QStringLiteral("%1: %2").arg(relative, file.errorString());
    }
    return QString();
}

// Puts the new set in the folder's place in one step, so the folder always holds either the
// whole old set or the whole new one; the old set is then at `staging`. Empty on success.
QString switchFolders(const QString& staging, const QString& folder)
{
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(folder);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return QString();
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return systemError(error);
    // No exchange on this file system: the old set steps aside under a name the next run
    // recognises and puts back if the new one never arrived.
    QString aside = staging;
    aside.replace(aside.lastIndexOf(kStagingPrefix), kStagingPrefix.size(), kOldPrefix);
    const QByteArray asideName = QFile::encodeName(aside);
    if (::rename(to.constData(), asideName.constData()) != 0)
        return systemError(errno);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int moveError = errno;
        ::rename(asideName.constData(), to.constData());
        return systemError(moveError);
    }
    ::rename(asideName.constData(), from.constData());
    return QString();
}

QStringList filesBelow(const QString& folder, int limit = -1)
{
    QStringList files;
    QDirIterator it(folder, {kIdlPattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
        if (limit >= 0 && files.size() >= limit)
            break;
    }
    return files;
}

// All IDL files in the folder and below, sorted, so every run processes them in one order.
QStringList findIdlFiles(const QString& folder)
{
    QStringList files = filesBelow(folder);
    std::sort(files.begin(), files.end());
    return files;
}

// Looks up the IDL folder of the model's source tree above the open project file.
QString findModelSourceFolder(const QString& currentFile)
{
    QDir dir = QFileInfo(currentFile).absoluteDir();
    for (int tested = 0; tested < 15; ++tested) {
        for (const QString& sub : {QStringLiteral("ldm/UK/GVA/v10.0.0"), QStringLiteral("UK/GVA/v10.0.0")}) {
            const QFileInfo candidate(dir.filePath(sub));
            if (candidate.isDir())
                return candidate.absoluteFilePath();
        }
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    return QString();
}

// The "IDL" folder below the source folder with the most IDL files; the first visited wins
// ties. Folders are visited in sorted order so the choice is the same every run.
QString chooseSourceIdlFolder(const QString& sourceFolder)
{
    QString best;
    int bestCount = 0;
    int visited = 0;
    QStringList stack{sourceFolder};
    while (!stack.isEmpty() && visited < 5000) {
        const QDir dir(stack.takeLast());
        QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
        std::sort(names.begin(), names.end());
        // Pushed in reverse so they are visited in sorted, depth-first order.
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            stack.append(dir.filePath(*it));
        if (dir.absolutePath() == QDir(sourceFolder).absolutePath())
            continue;
        ++visited;
        if (dir.dirName() != QLatin1String("IDL"))
            continue;
        const int count = filesBelow(dir.absolutePath(), 20001).size();
        if (count > bestCount) {
            bestCount = count;
            best = dir.absolutePath();
        }
    }
    return best;
}

void copyMissingIdlFiles(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& file : findIdlFiles(from)) {
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFileInfo::exists(target))
            QFile::copy(file, target);
    }
}

// Characters CMake text may carry without quoting problems.
bool isCMakeSafe(const QString& text)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    return safe.match(text).hasMatch();
}

QString targetNameFor(const QString& folder, const QString& base)
{
    QString name = QStringLiteral("%1_%2").arg(folder, base);
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]"));
    name.replace(other, QStringLiteral("_"));
    return QStringLiteral("idl_") + name;
}

QString moduleCMakeText(const QString& target)
{
    return QStringLiteral("cmake_minimum_required(VERSION 3.20)\n"
                          "project(%1 LANGUAGES CXX)\n"
                          "\n"
                          "set(CMAKE_CXX_STANDARD 20)\n"
                          "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n"
                          "set(CMAKE_POSITION_INDEPENDENT_CODE ON)\n"
                          "\n"
                          "find_package(OrlithDDS CONFIG REQUIRED)\n"
                          "\n"
                          "file(GLOB_RECURSE GENERATED_SOURCES CONFIGURE_DEPENDS\n"
                          "  \"${CMAKE_CURRENT_SOURCE_DIR}/*.cpp\"\n"
                          "  \"${CMAKE_CURRENT_SOURCE_DIR}/*.cxx\"\n"
                          ")\n"
                          "file(GLOB_RECURSE GENERATED_HEADERS CONFIGURE_DEPENDS\n"
                          "  \"${CMAKE_CURRENT_SOURCE_DIR}/*.h\"\n"
                          "  \"${CMAKE_CURRENT_SOURCE_DIR}/*.hpp\"\n"
                          ")\n"
                          "\n"
                          "add_library(%1 STATIC\n"
                          "  ${GENERATED_SOURCES}\n"
                          "  ${GENERATED_HEADERS}\n"
                          ")\n"
                          "\n"
                          "target_include_directories(%1 PUBLIC\n"
                          "  ${CMAKE_CURRENT_SOURCE_DIR}\n"
                          ")\n"
                          "\n"
                          "target_link_libraries(%1 PUBLIC\n"
                          "  OrlithDDS::orlithdds\n"
                          ")\n")
        .arg(target);
}

QString topLevelCMakeText(const QStringList& modules)
{
    QString text = QStringLiteral("cmake_minimum_required(VERSION 3.20)\n"
                                  "project(idl_export_v10_0_0 LANGUAGES CXX)\n"
                                  "\n"
                                  "set(CMAKE_CXX_STANDARD 20)\n"
                                  "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n"
                                  "\n"
                                  "find_package(OrlithDDS CONFIG REQUIRED)\n"
                                  "\n"
                                  "# Generated by Quillmar (Build IDL)\n");
    for (const QString& module : modules)
        text += QStringLiteral("add_subdirectory(\"%1\")\n").arg(module);
    return text;
}

// A shell word that stays one word whatever the path holds.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString buildScriptText(const QString& outputFolder)
{
    return QStringLiteral("#!/bin/bash\n"
                          "cd %1\n"
                          "mkdir -p build\n"
                          "cd build\n"
                          "cmake ..\n"
                          "make -j$(nproc)\n"
                          "echo\n"
                          "exec bash\n")
        .arg(shellQuoted(outputFolder));
}

// Replaces the file as a whole, so a failed write keeps the previous one; an empty result
// means success, otherwise the reason.
QString writeTextFile(const QString& path, const QString& text)
{
    QString reason;
    if (FileReplacer::write(path, text.toUtf8(), &reason) != FileReplacer::Result::Written)
        return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    return QString();
}

QMessageBox::StandardButton richBox(QWidget* parent, DialogRequest::Kind kind, const QString& title,
                                    const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.textFormat = Qt::RichText;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return UserDialogs::instance()->ask(parent, request).button;
}

QString htmlPath(const QString& path)
{
    return path.toHtmlEscaped();
}

// The CMakeLists.txt of one generated module, unless the generator wrote one; its target
// name is noted in targets, and a file that cannot be written in unwritten.
void writeModuleCMakeLists(const QString& output, const QString& folder, const QString& baseName,
                           QSet<QString>& targets, QStringList& unwritten)
{
    const QString moduleFile = QDir(output).filePath(QStringLiteral("CMakeLists.txt"));
    if (!QFileInfo::exists(moduleFile)) {
        // Two files may map to one target name (a-b.idl and a_b.idl); CMake needs them apart.
        QString target = targetNameFor(folder, baseName);
        const QString plain = target;
        for (int suffix = 2; targets.contains(target); ++suffix)
            target = plain + QStringLiteral("_%1").arg(suffix);
        targets.insert(target);
        const QString error = writeTextFile(moduleFile, moduleCMakeText(target));
        if (!error.isEmpty())
            unwritten.append(QStringLiteral("%1 (%2)").arg(moduleFile, error));
    } else {
        targets.insert(targetNameFor(folder, baseName));
    }
}

} // namespace

// --- JSON save ---------------------------------------------------------------------------

void MainWindow::saveAsJson()
{
    const RhapsodyProject::Ptr project = m_currentProject;
    if (!project) {
        UserDialogs::warning(this, tr("Save"),
                             tr("No project is currently loaded.\nPlease open a Rhapsody project first."));
        return;
    }

    // The dialog cannot choose a folder that does not exist: start in the nearest one that does.
    QString startFolder = QDir::homePath() + QStringLiteral("/json-export");
    if (!QFileInfo(startFolder).isDir())
        startFolder = QDir::homePath();
    if (!QFileInfo(startFolder).isDir())
        startFolder = QDir::rootPath();
    const QString chosen = UserDialogs::existingDirectory(this, tr("Select Output Directory for JSON Export"),
                                                          startFolder);
    if (chosen.isEmpty())
        return;

    QDir target(chosen);
    const QString subfolder = folderNameFor(project->name);
    if (!subfolder.isEmpty()) {
        if (!target.exists(subfolder))
            target.mkdir(subfolder);
        if (QFileInfo(target.filePath(subfolder)).isDir())
            target.setPath(target.filePath(subfolder));
    }
    const QString targetPath = target.absolutePath();

    const QStringList existing = target.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    if (!existing.isEmpty()) {
        const auto answer = richBox(
            this, DialogRequest::Warning, tr("Save - Directory Has Existing Files"),
            tr("<h3>Warning: Existing Files Will Be Overwritten</h3>"
               "<p>The export directory contains <b>%1</b> existing JSON file(s):</p>"
               "<p><i>%2</i></p>"
               "<p>These files will be <b>overwritten</b> with the new export.</p>"
               "<p>Do you want to continue?</p>")
                .arg(existing.size())
                .arg(htmlPath(targetPath)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    qDebug() << "JsonExport: Exporting to" << targetPath;
    m_statusLabel->setText(tr("Saving model to JSON..."));
    QApplication::processEvents();

    if (m_jsonExporter.exportProject(project, target)) {
        m_statusLabel->setText(tr("Saved %1 JSON file(s)").arg(m_jsonExporter.exportedFileCount()));
        richBox(this, DialogRequest::Information, tr("Save"),
                tr("<h3>Export Complete</h3><p>Successfully saved model to JSON files:</p><p><i>%1</i></p>"
                   "<h4>Files Created:</h4><ul><li><b>project.json</b> - Project manifest</li>"
                   "<li><b>%2</b> domain file(s)</li></ul>"
                   "<h4>Statistics:</h4><ul><li>Classes: %3</li><li>Types: %4</li><li>Use Cases: %5</li>"
                   "<li>Diagrams: %6</li></ul>")
                    // One call: a "%2" in the folder's name must stay as it is.
                    .arg(htmlPath(targetPath), QString::number(m_jsonExporter.exportedDomainCount()),
                         QString::number(m_jsonExporter.exportedClassCount()),
                         QString::number(m_jsonExporter.exportedTypeCount()),
                         QString::number(m_jsonExporter.exportedUseCaseCount()),
                         QString::number(m_jsonExporter.exportedDiagramCount())));
        QDesktopServices::openUrl(QUrl::fromLocalFile(targetPath));
        return;
    }

    m_statusLabel->setText(tr("JSON export failed"));
    QString text = tr("<h3>Export Failed</h3><p>Failed to save model to JSON:</p><p><i>%1</i></p>")
                       .arg(m_jsonExporter.lastError().toHtmlEscaped());
    // Name the files that were not written, so a partial save never reads as a plain error.
    const QStringList failed = m_jsonExporter.failedFiles();
    if (!failed.isEmpty())
        text += tr("<p>Files not written: <b>%1</b></p>").arg(failed.join(QStringLiteral(", ")).toHtmlEscaped());
    richBox(this, DialogRequest::Warning, tr("Save"), text);
}

// --- IDL export ----------------------------------------------------------------------------

void MainWindow::exportIdl()
{
    const RhapsodyProject::Ptr project = m_currentProject;
    if (!project) {
        UserDialogs::warning(this, tr("Export IDL"),
                             tr("No project is currently loaded.\nPlease open a Rhapsody project first."));
        return;
    }

    const QString version = idlVersionOf(*project);
    const QString folder = QDir::homePath() + QStringLiteral("/idl-export/") + version + QStringLiteral("/IDL");
    // A linked IDL folder is replaced where it really is; the link stays.
    const QFileInfo linked(folder);
    const QString place = linked.isSymLink() && !linked.canonicalFilePath().isEmpty() ? linked.canonicalFilePath()
                                                                                      : folder;
    const QString parent = QFileInfo(place).absolutePath();
    recoverEarlierRuns(parent, place);

    if (!confirmIdlFolder(folder))
        return;
    qDebug() << "IdlExport: Exporting to" << folder << "(model version:" << version << ")";

    const QList<RhapsodySubsystem::Ptr> packages = projectPackages(project);
    if (packages.isEmpty()) {
        UserDialogs::warning(this, tr("Export IDL"),
                             tr("No subsystems found in the project.\nThere is nothing to export."));
        return;
    }
    qDebug() << "IdlExport: Found" << packages.size() << "subsystems (including nested)";
    for (const RhapsodySubsystem::Ptr& package : packages)
        qDebug() << "  -" << package->name << ": classes=" << package->classes.size() << ", types="
                 << package->types.size();

    m_statusLabel->setText(tr("Exporting IDL files..."));
    QApplication::processEvents();

    // The new set is built beside the old one and takes its place in one step, and only when
    // every file of it was written: a failed or interrupted run leaves the old set as it was.
    QTemporaryDir staging(parent + QLatin1Char('/') + kStagingPrefix + QStringLiteral("XXXXXX"));
    // A temporary folder is private; the export keeps the access of the folder it replaces.
    struct stat previous;
    if (staging.isValid() && ::stat(QFile::encodeName(place).constData(), &previous) == 0)
        ::chmod(QFile::encodeName(staging.path()).constData(), previous.st_mode & 07777);
    const int written = writeIdlSet(staging, packages, folder);
    if (written < 0 || !putIdlSetInPlace(staging.path(), place, folder))
        return;
    // The temporary folder now holds the old set, which goes with it.
    reportIdlExported(written, folder);
}

// Asks before an existing export is replaced, and creates the folder where there is none.
// False when the user declined or the folder cannot be had; the user was told.
bool MainWindow::confirmIdlFolder(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir()) {
        UserDialogs::critical(this, tr("Export IDL"), tr("Failed to create export directory:\n%1").arg(folder));
        return false;
    }

    if (folderInfo.exists()) {
        const auto answer = richBox(
            this, DialogRequest::Warning, tr("Export IDL - Directory Exists"),
            tr("<h3>Warning: Existing Export Will Be Deleted</h3>"
               "<p>The export directory already exists:</p><p><i>%1</i></p>"
               "<p>All existing IDL files in this directory will be <b>deleted</b> and replaced with the new "
               "export.</p><p>Do you want to continue?</p>")
                .arg(htmlPath(folder)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return answer == QMessageBox::Yes;
    }
    if (!QDir().mkpath(folder)) {
        UserDialogs::critical(this, tr("Export IDL"), tr("Failed to create export directory:\n%1").arg(folder));
        return false;
    }
    return true;
}

// Exports every package into the temporary folder: the number of files written, or -1 when
// any file was not (the user was told, naming each).
int MainWindow::writeIdlSet(const QTemporaryDir& staging, const QList<RhapsodySubsystem::Ptr>& packages,
                            const QString& folder)
{
    const int written = staging.isValid() ? m_idlExporter.exportAll(packages, QDir(staging.path())) : 0;
    const QList<IdlExporter::FileFailure> failures = staging.isValid() ? m_idlExporter.failedFiles
                                                                       : QList<IdlExporter::FileFailure>();
    if (written < 1 && failures.isEmpty()) {
        m_statusLabel->setText(tr("IDL export failed"));
        UserDialogs::warning(this, tr("Export IDL"),
                             tr("Export failed. No files were created.\nCheck that the output directory is writable."));
        return -1;
    }
    if (!failures.isEmpty()) {
        QStringList lines;
        for (const IdlExporter::FileFailure& failure : failures)
            lines << QStringLiteral("%1: %2").arg(QFileInfo(failure.path).fileName(), failure.reason);
        m_statusLabel->setText(tr("IDL export failed"));
        UserDialogs::warning(this, tr("Export IDL"),
                             tr("Export failed: %1 of %2 IDL file(s) could not be written. The previous export "
                                "was left as it was:\n%3\n\n%4")
                                 .arg(failures.size())
                                 .arg(failures.size() + written)
                                 .arg(folder, lines.join(QLatin1Char('\n'))));
        return -1;
    }
    return written;
}

// The other files of the old export come over into the new set, which then takes the
// folder's place. False when either step failed and the old set stayed; the user was told.
bool MainWindow::putIdlSetInPlace(const QString& staging, const QString& place, const QString& folder)
{
    const QString carried = carryOver(place, staging);
    const int old = int(filesBelow(place).size());
    const QString switched = carried.isEmpty() ? switchFolders(staging, place) : QString();
    if (!carried.isEmpty() || !switched.isEmpty()) {
        m_statusLabel->setText(tr("IDL export failed"));
        UserDialogs::warning(this, tr("Export IDL"),
                             carried.isEmpty()
                                 ? tr("Export failed: the new export could not take the place of\n%1\n(%2). "
                                      "The previous export was left as it was.")
                                       .arg(folder, switched)
                                 : tr("Export failed: the other files in\n%1\ncould not be kept (%2). The "
                                      "previous export was left as it was.")
                                       .arg(folder, carried));
        return false;
    }
    qDebug() << "IdlExport: Removed" << old << "existing IDL files from" << folder;
    return true;
}

void MainWindow::reportIdlExported(int written, const QString& folder)
{
    m_statusLabel->setText(tr("Exported %1 IDL file(s)").arg(written));
    richBox(this, DialogRequest::Information, tr("Export IDL"),
            tr("<h3>Export Complete</h3><p>Successfully exported <b>%1</b> IDL file(s) to:</p><p><i>%2</i></p>"
               "<h4>Statistics:</h4><ul><li>Classes: %3</li><li>Types: %4</li><li>Enums: %5</li>"
               "<li>Operations: %6</li></ul>")
                // One pass, so a "%3" in the folder's path stays as it is.
                .arg(QString::number(written), htmlPath(folder),
                     QString::number(m_idlExporter.exportedClassCount),
                     QString::number(m_idlExporter.exportedTypeCount),
                     QString::number(m_idlExporter.exportedEnumCount),
                     QString::number(m_idlExporter.exportedOperationCount)));
}

// --- Build IDL -----------------------------------------------------------------------------

// The .idl files of the IDL folder; an empty folder is first filled from the open project
// and from the IDL folder beside its source.
QStringList MainWindow::idlFilesToBuild(const QString& idlFolder)
{
    QStringList files = findIdlFiles(idlFolder);
    if (files.isEmpty()) {
        if (const RhapsodyProject::Ptr project = m_currentProject) {
            const QList<RhapsodySubsystem::Ptr> packages = projectPackages(project);
            if (!packages.isEmpty())
                m_idlExporter.exportAll(packages, QDir(idlFolder));
        }
        files = findIdlFiles(idlFolder);
        if (!m_currentFile.isEmpty()) {
            const QString sourceFolder = findModelSourceFolder(m_currentFile);
            const QString chosen = sourceFolder.isEmpty() ? QString() : chooseSourceIdlFolder(sourceFolder);
            if (!chosen.isEmpty()) {
                copyMissingIdlFiles(chosen, idlFolder);
                files = findIdlFiles(idlFolder);
            }
        }
    }
    return files;
}

void MainWindow::buildIdlCpp()
{
    const QString generator = QStandardPaths::findExecutable(kGenerator);
    if (generator.isEmpty()) {
        UserDialogs::warning(this, tr("orlithdds-idl Not Found"),
                             tr("Cannot build IDL because 'orlithdds-idl' was not found on PATH.\n\n"
                                "Install it, or add it to PATH, then restart Quillmar."));
        return;
    }

    const QString base = QDir::homePath() + QStringLiteral("/idl-export/v10.0.0");
    const QString idlFolder = base + QStringLiteral("/IDL");
    const QString cxxFolder = base + QStringLiteral("/cxx");
    QDir().mkpath(idlFolder);
    QDir().mkpath(cxxFolder);

    const QStringList files = idlFilesToBuild(idlFolder);

    if (files.isEmpty()) {
        UserDialogs::information(
            this, tr("No IDL Files"),
            tr("No .idl files were found in the authoritative IDL folder for version 10.0.0.\n\nCreated:\n%1\n\n"
               "Populate it with .idl files, then run Build IDL again.\n\nC++ output will be generated under:\n%2")
                .arg(idlFolder, cxxFolder));
        return;
    }

    IdlBuild build;
    if (!generateCpp(generator, files, idlFolder, cxxFolder, build))
        return;
    if (offerToBuildGenerated(cxxFolder, build))
        startBuildScript(cxxFolder);
}

// Runs the generator over every file, each module into its own folder below cxxFolder, and
// writes the CMakeLists.txt that builds them all. False when the user canceled or a run
// failed; the user was told.
bool MainWindow::generateCpp(const QString& generator, const QStringList& files, const QString& idlFolder,
                             const QString& cxxFolder, IdlBuild& build)
{
    const int n = files.size();
    QProgressDialog progress(tr("Building C++ from IDL…"), tr("Cancel"), 0, n, this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    const QDir idlDir(idlFolder);
    const QDir cxxDir(cxxFolder);
    QStringList modules;
    QSet<QString> targets;
    for (int i = 1; i <= n; ++i) {
        const QString file = files.at(i - 1);
        if (progress.wasCanceled()) {
            reportBuildCanceled();
            return false;
        }
        const QString relative = idlDir.relativeFilePath(file);
        QString folder = QFileInfo(relative).path();
        const QString baseName = QFileInfo(file).completeBaseName();
        const QString module = folder == QLatin1String(".") ? baseName : folder + QLatin1Char('/') + baseName;
        // The module path ends up in CMake text; names CMake could read as code are left out.
        if (!isCMakeSafe(module)) {
            build.skipped.append(relative);
            progress.setValue(i);
            continue;
        }
        const QString output = cxxDir.filePath(module);
        QDir().mkpath(output);
        progress.setLabelText(tr("Building %1 (%2/%3)…").arg(relative, QString::number(i), QString::number(n)));

        if (!runGenerator(generator, {QStringLiteral("-l"), QStringLiteral("cpp"), QStringLiteral("-o"), output,
                                      QStringLiteral("-I"), idlFolder, file},
                          file, progress))
            return false;

        writeModuleCMakeLists(output, folder, baseName, targets, build.unwritten);
        modules.append(module);
        ++build.generated;
        progress.setValue(i);
    }

    modules.removeDuplicates();
    std::sort(modules.begin(), modules.end());
    const QString topLevel = cxxDir.filePath(QStringLiteral("CMakeLists.txt"));
    const QString topError = writeTextFile(topLevel, topLevelCMakeText(modules));
    if (!topError.isEmpty())
        build.unwritten.append(QStringLiteral("%1 (%2)").arg(topLevel, topError));
    return true;
}

// One run of the generator on one file, waited for with the window alive and Cancel
// answered. False when it could not start, failed or was canceled; the user was told.
bool MainWindow::runGenerator(const QString& generator, const QStringList& arguments, const QString& file,
                              QProgressDialog& progress)
{
    QProcess process;
    process.setProgram(generator);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(file).absolutePath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(3000)) {
        UserDialogs::critical(this, tr("Build Failed"), tr("Failed to start orlithdds-idl."));
        return false;
    }
    while (process.state() != QProcess::NotRunning) {
        if (progress.wasCanceled()) {
            process.kill();
            process.waitForFinished(1000);
            reportBuildCanceled();
            return false;
        }
        // Wait in slices so the window keeps painting and Cancel stays responsive.
        QEventLoop slice;
        QTimer::singleShot(50, &slice, &QEventLoop::quit);
        connect(&process, &QProcess::finished, &slice, &QEventLoop::quit);
        connect(&progress, &QProgressDialog::canceled, &slice, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning)
            slice.exec();
    }
    process.waitForFinished(30000);
    const QByteArray outputText = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        UserDialogs::critical(this, tr("Build Failed"),
                              tr("orlithdds-idl failed for:\n%1\n\n(exit code %2)\n\nOutput:\n%3")
                                  .arg(file, QString::number(process.exitCode()), QString::fromUtf8(outputText)));
        return false;
    }
    return true;
}

void MainWindow::reportBuildCanceled()
{
    UserDialogs::information(this, tr("Build Canceled"), tr("IDL build was canceled."));
}

// The closing report: what was generated, left out and not written; true when the user
// wants the generated code built.
bool MainWindow::offerToBuildGenerated(const QString& cxxFolder, const IdlBuild& build)
{
    QString informative = tr("Output: %1\n\nWould you like to build the generated code?").arg(cxxFolder);
    if (!build.skipped.isEmpty())
        informative += tr("\n\nSkipped (name not usable in CMake):\n%1").arg(build.skipped.join(QLatin1Char('\n')));
    if (!build.unwritten.isEmpty())
        informative += tr("\n\nCould not write:\n%1").arg(build.unwritten.join(QLatin1Char('\n')));

    DialogRequest done;
    done.kind = DialogRequest::Information;
    done.title = tr("Code Generation Complete");
    done.text = tr("Generated C++ code for %1 IDL files.").arg(build.generated);
    done.informativeText = informative;
    done.buttons = QMessageBox::Yes | QMessageBox::No;
    done.defaultButton = QMessageBox::Yes;
    return UserDialogs::instance()->ask(this, done).button == QMessageBox::Yes;
}

// Writes the build script into cxxFolder and runs it in a terminal of its own.
void MainWindow::startBuildScript(const QString& cxxFolder)
{
    const QDir cxxDir(cxxFolder);
    QDir().mkpath(cxxDir.filePath(QStringLiteral("build")));
    const QString script = cxxDir.filePath(QStringLiteral("build.sh"));
    const QString scriptError = writeTextFile(script, buildScriptText(cxxFolder));
    if (!scriptError.isEmpty()) {
        UserDialogs::warning(this, tr("Build IDL"),
                             tr("Cannot write the build script:\n%1\n\n%2").arg(script, scriptError));
        return;
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeUser);
    QProcess::startDetached(QStringLiteral("x-terminal-emulator"), {QStringLiteral("-e"), QFileInfo(script).absoluteFilePath()});
}

} // namespace quillmar
