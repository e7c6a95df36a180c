// The window's file commands: JSON save, IDL export and Build IDL.
#include "ui/MainWindow.h"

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

// Writes the text whole; an empty result means success, otherwise the reason.
QString writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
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

    const QString chosen = UserDialogs::existingDirectory(this, tr("Select Output Directory for JSON Export"),
                                                          QDir::homePath() + QStringLiteral("/json-export"));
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

    QString version;
    static const QRegularExpression versionPattern(QStringLiteral("v(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch match = versionPattern.match(project->sourceFile);
    if (match.hasMatch())
        version = QStringLiteral("v") + match.captured(1);
    else if (project->rhapsodyVersion.isEmpty())
        version = QStringLiteral("v1");
    else
        version = QStringLiteral("v") + project->rhapsodyVersion.section(QLatin1Char('.'), 0, 0);

    const QString folder = QDir::homePath() + QStringLiteral("/idl-export/") + version + QStringLiteral("/IDL");

    if (QFileInfo::exists(folder)) {
        const auto answer = richBox(
            this, DialogRequest::Warning, tr("Export IDL - Directory Exists"),
            tr("<h3>Warning: Existing Export Will Be Deleted</h3>"
               "<p>The export directory already exists:</p><p><i>%1</i></p>"
               "<p>All existing IDL files in this directory will be <b>deleted</b> and replaced with the new "
               "export.</p><p>Do you want to continue?</p>")
                .arg(htmlPath(folder)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    } else if (!QDir().mkpath(folder)) {
        UserDialogs::critical(this, tr("Export IDL"), tr("Failed to create export directory:\n%1").arg(folder));
        return;
    }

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

    // The old export is replaced only by a new one that wrote something, so a failed run
    // never leaves the user with fewer files than before.
    QTemporaryDir staging(QFileInfo(folder).absolutePath() + QStringLiteral("/.IDL-new-XXXXXX"));
    const int written = staging.isValid() ? m_idlExporter.exportAll(packages, QDir(staging.path())) : 0;
    if (written < 1) {
        m_statusLabel->setText(tr("IDL export failed"));
        UserDialogs::warning(this, tr("Export IDL"),
                             tr("Export failed. No files were created.\nCheck that the output directory is writable."));
        return;
    }

    const QStringList old = filesBelow(folder);
    for (const QString& file : old)
        QFile::remove(file);
    qDebug() << "IdlExport: Removed" << old.size() << "existing IDL files from" << folder;

    QStringList notMoved;
    const QDir stagingDir(staging.path());
    for (const QString& name : stagingDir.entryList(QDir::Files, QDir::Name)) {
        const QString target = QDir(folder).filePath(name);
        QFile::remove(target);
        if (!QFile::rename(stagingDir.filePath(name), target))
            notMoved.append(name);
    }

    if (!notMoved.isEmpty()) {
        m_statusLabel->setText(tr("IDL export failed"));
        UserDialogs::warning(this, tr("Export IDL"),
                             tr("Could not move these files into the export folder:\n%1\n\n%2")
                                 .arg(notMoved.join(QLatin1Char('\n')), folder));
        return;
    }

    m_statusLabel->setText(tr("Exported %1 IDL file(s)").arg(written));
    richBox(this, DialogRequest::Information, tr("Export IDL"),
            tr("<h3>Export Complete</h3><p>Successfully exported <b>%1</b> IDL file(s) to:</p><p><i>%2</i></p>"
               "<h4>Statistics:</h4><ul><li>Classes: %3</li><li>Types: %4</li><li>Enums: %5</li>"
               "<li>Operations: %6</li></ul>")
                .arg(written)
                .arg(htmlPath(folder))
                .arg(m_idlExporter.exportedClassCount)
                .arg(m_idlExporter.exportedTypeCount)
                .arg(m_idlExporter.exportedEnumCount)
                .arg(m_idlExporter.exportedOperationCount));
}

// --- Build IDL -----------------------------------------------------------------------------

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

    if (files.isEmpty()) {
        UserDialogs::information(
            this, tr("No IDL Files"),
            tr("No .idl files were found in the authoritative IDL folder for version 10.0.0.\n\nCreated:\n%1\n\n"
               "Populate it with .idl files, then run Build IDL again.\n\nC++ output will be generated under:\n%2")
                .arg(idlFolder, cxxFolder));
        return;
    }

    const int n = files.size();
    QProgressDialog progress(tr("Building C++ from IDL…"), tr("Cancel"), 0, n, this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);

    const auto canceled = [this]() {
        UserDialogs::information(this, tr("Build Canceled"), tr("IDL build was canceled."));
    };

    const QDir idlDir(idlFolder);
    const QDir cxxDir(cxxFolder);
    QStringList modules;
    QStringList skipped;
    QStringList unwritten;
    QSet<QString> targets;
    int generated = 0;
    for (int i = 1; i <= n; ++i) {
        const QString file = files.at(i - 1);
        if (progress.wasCanceled()) {
            canceled();
            return;
        }
        const QString relative = idlDir.relativeFilePath(file);
        QString folder = QFileInfo(relative).path();
        const QString baseName = QFileInfo(file).completeBaseName();
        const QString module = folder == QLatin1String(".") ? baseName : folder + QLatin1Char('/') + baseName;
        // The module path ends up in CMake text; names CMake could read as code are left out.
        if (!isCMakeSafe(module)) {
            skipped.append(relative);
            progress.setValue(i);
            continue;
        }
        const QString output = cxxDir.filePath(module);
        QDir().mkpath(output);
        progress.setLabelText(tr("Building %1 (%2/%3)…").arg(relative).arg(i).arg(n));

        QProcess process;
        process.setProgram(generator);
        process.setArguments({QStringLiteral("-l"), QStringLiteral("cpp"), QStringLiteral("-o"), output,
                              QStringLiteral("-I"), idlFolder, file});
        process.setWorkingDirectory(QFileInfo(file).absolutePath());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForStarted(3000)) {
            UserDialogs::critical(this, tr("Build Failed"), tr("Failed to start orlithdds-idl."));
            return;
        }
        while (process.state() != QProcess::NotRunning) {
            if (progress.wasCanceled()) {
                process.kill();
                process.waitForFinished(1000);
                canceled();
                return;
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
                                      .arg(file)
                                      .arg(process.exitCode())
                                      .arg(QString::fromUtf8(outputText)));
            return;
        }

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
        modules.append(module);
        ++generated;
        progress.setValue(i);
    }

    modules.removeDuplicates();
    std::sort(modules.begin(), modules.end());
    const QString topLevel = cxxDir.filePath(QStringLiteral("CMakeLists.txt"));
    const QString topError = writeTextFile(topLevel, topLevelCMakeText(modules));
    if (!topError.isEmpty())
        unwritten.append(QStringLiteral("%1 (%2)").arg(topLevel, topError));
    progress.close();

    QString informative = tr("Output: %1\n\nWould you like to build the generated code?").arg(cxxFolder);
    if (!skipped.isEmpty())
        informative += tr("\n\nSkipped (name not usable in CMake):\n%1").arg(skipped.join(QLatin1Char('\n')));
    if (!unwritten.isEmpty())
        informative += tr("\n\nCould not write:\n%1").arg(unwritten.join(QLatin1Char('\n')));

    DialogRequest done;
    done.kind = DialogRequest::Information;
    done.title = tr("Code Generation Complete");
    done.text = tr("Generated C++ code for %1 IDL files.").arg(generated);
    done.informativeText = informative;
    done.buttons = QMessageBox::Yes | QMessageBox::No;
    done.defaultButton = QMessageBox::Yes;
    if (UserDialogs::instance()->ask(this, done).button != QMessageBox::Yes)
        return;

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
