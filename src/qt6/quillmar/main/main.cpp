/*
 * Starts the program either as a window or as a headless IDL export, chosen from the command line.
 * The arguments are parsed twice: once before an application object exists, to choose between
 * QApplication and QCoreApplication, and again to act on them. The headless road loads a project,
 * collects its packages depth first, exports them and turns load and write failures into the exit
 * code. The window road needs a display and a QApplication, so both are settled before a widget is
 * built. The message handler is installed before the second parse, so the messages of either road
 * go through it.
 */
#include "main/MessageHandler.h"
#include "ui/MainWindow.h"

#include "model/IdlExporter.h"
#include "model/JsonImporter.h"
#include "model/LogName.h"
#include "model/RhapsodyProject.h"
#include "parser/ProjectLoader.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>

using namespace quillmar;

namespace {

QCommandLineOption exportIdlOption()
{
    return QCommandLineOption(QStringList{QStringLiteral("e"), QStringLiteral("export-idl")},
                              QStringLiteral("Export IDL files to <directory> and exit (headless mode)"),
                              QStringLiteral("directory"));
}

// Shared by the early parse in needsWindowSystem() and the real one in main(): both must know the
// same options, or the early one could choose the wrong application type.
void declareCommandLine(QCommandLineParser& parser, const QCommandLineOption& exportIdl)
{
    parser.setApplicationDescription(QStringLiteral("Quillmar - SysML Model Viewer for Rhapsody Projects"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(exportIdl);
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("Project file to open (.json native, .rpyx Rhapsody import)"));
}

// Help, version, parse errors and the headless road need no display; only the window does.
bool needsWindowSystem(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption exportIdl = exportIdlOption();
    declareCommandLine(parser, exportIdl);
    // Unlike process(), parse() neither prints nor exits. A bad command line counts as needing no
    // window, and process() in main() reports it.
    if (!parser.parse(arguments))
        return false;
    return !parser.isSet(exportIdl) && !parser.isSet(QStringLiteral("help"))
        && !parser.isSet(QStringLiteral("help-all")) && !parser.isSet(QStringLiteral("version"));
}

// Every package of the project, each followed by its nested packages: the list the window's
// Export IDL hands to the exporter, so both write the same files.
void collectPackages(const RhapsodyElement::Ptr& parent, QList<RhapsodySubsystem::Ptr>& list)
{
    // Depth first: packages A (holding A1) and B give A, A1, B. A child of another type is skipped
    // along with whatever lies below it.
    for (const RhapsodyElement::Ptr& child : parent->children) {
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(child)) {
            list.append(package);
            collectPackages(package, list);
        }
    }
}

// The packages an export wrote no file for, and why, in one line.
QString passedOverPackages(const QList<RhapsodySubsystem::Ptr>& packages, const IdlExporter& exporter, int written)
{
    if (packages.isEmpty())
        return QStringLiteral("No IDL file written: the project has no packages");
    QStringList reasons;
    // The two-argument arg() fills both marks in one pass, so a percent sign followed by a digit
    // in a name is not taken for a mark.
    for (const IdlExporter::PassedOver& package : exporter.passedOver)
        reasons << QStringLiteral("\"%1\" (%2)").arg(logName(package.package), package.reason);
    if (reasons.isEmpty())
        return QString();
    return (written == 0 ? QStringLiteral("No IDL file written; packages passed over: ")
                         : QStringLiteral("Packages passed over: "))
        + reasons.join(QStringLiteral(", "));
}

// Returns the exit code. Problems with the arguments, or a load without a usable project, end the
// run with 1 before the exporter is called; later failures are collected and reported after it.
int runHeadless(const QString& outputOption, const QStringList& positional)
{
    if (positional.isEmpty()) {
        qCritical() << "Error: Project file or directory required for IDL export";
        return 1;
    }
    const QString typedPath = positional.first();
    const QFileInfo projectInfo(typedPath);
    if (!projectInfo.exists()) {
        qCritical() << "Error: Path does not exist:" << typedPath;
        return 1;
    }

    // Done before the load, so a bad output path is found early. A plain file at that path also
    // ends here: exists() is false for it and mkpath() fails.
    const QDir outputDir(outputOption);
    if (!outputDir.exists() && !QDir().mkpath(outputOption)) {
        qCritical() << "Error: Cannot create output directory:" << outputOption;
        return 1;
    }

    ProjectLoader loader;
    loader.setProgressCallback([](const LoadStatus& status) {
        qDebug() << "Loading:" << status.currentFile << "(" << status.processedFiles << "/" << status.totalFiles
                 << ")";
    });

    const QString absolutePath = projectInfo.absoluteFilePath();
    const QString suffix = projectInfo.suffix().toLower();
    RhapsodyProject::Ptr project;
    JsonImporter importer;
    // Errors of a load that still gave a project (package files that could not be read): what
    // loaded is written, and the run fails with them.
    QStringList loadErrors;
    // Points only at string literals, so it stays valid until the errors are printed.
    const char* loadErrorText = "";
    auto takeRhapsodyLoad = [&](bool loaded, const char* errorText) {
        // Three outcomes: a full load, a partial one whose project is still usable, and a failure.
        // Only the last returns false and ends the run; a partial load keeps its errors for the
        // end, where they turn the exit code to 1.
        if (!loaded && !loader.projectUsable()) {
            qCritical() << errorText << loader.lastError();
            return false;
        }
        project = loader.project();
        if (!loaded) {
            loadErrors = loader.status().errors;
            loadErrorText = errorText;
        }
        return true;
    };
    // A folder named like a project file stands in that file's place: the readers refuse it,
    // rather than load it as a folder of package files that holds none.
    const bool namedLikeProject = suffix == QLatin1String("json") || suffix == QLatin1String("rpyx");
    // A folder named parts.v2 is loaded as a directory, while one named parts.rpyx goes on to
    // loadProject() below.
    if (projectInfo.isDir() && !namedLikeProject) {
        qInfo() << "Loading directory of .sbsx files:" << absolutePath;
        if (!takeRhapsodyLoad(loader.loadDirectory(absolutePath), "Error loading directory:"))
            return 1;
    } else if (suffix == QLatin1String("json")) {
        qInfo() << "Loading JSON project:" << absolutePath;
        project = importer.importProject(absolutePath);
        if (!project) {
            qCritical() << "Error loading JSON project:" << importer.lastError();
            return 1;
        }
        // Domain files that could not be read: the others are written, and the run fails.
        loadErrors = importer.domainErrors();
        loadErrorText = "Error loading JSON project:";
    } else if (suffix == QLatin1String("rpyx")) {
        qInfo() << "Importing Rhapsody project:" << absolutePath;
        if (!takeRhapsodyLoad(loader.loadProject(absolutePath), "Error importing Rhapsody project:"))
            return 1;
    } else {
        qCritical() << "Error: Unsupported file format (expected .json, .rpyx, or directory):" << typedPath;
        return 1;
    }

    const QString outputPath = outputDir.absolutePath();
    qInfo() << "Exporting IDL to:" << outputPath;
    IdlExporter exporter;
    QList<RhapsodySubsystem::Ptr> packages;
    // Without a project the list stays empty, and passedOverPackages() says that there are no
    // packages.
    if (project)
        collectPackages(project, packages);
    const int written = exporter.exportAll(packages, QDir(outputPath));
    qInfo() << "Exported" << written << "IDL files";
    const QString passedOver = passedOverPackages(packages, exporter, written);
    // noquote(), because the text carries its own quotation marks, which qInfo() would otherwise
    // escape and wrap in another pair.
    if (!passedOver.isEmpty())
        qInfo().noquote() << passedOver;
    if (!exporter.unwrittenBaseIncludes.isEmpty())
        qInfo().noquote() << QStringLiteral("Included base files not written by this run: %1 (they come with the "
                                            "LDM base model)")
                                 .arg(exporter.unwrittenBaseIncludes.join(QStringLiteral(", ")));
    // CI reads exit 0 as "every file is good": a file that could not be written fails the run.
    for (const IdlExporter::FileFailure& failure : std::as_const(exporter.failedFiles))
        qCritical() << "Error: Cannot write IDL file:" << failure.path << "-" << failure.reason;
    // So is a package, unit or domain file that could not be read: what it holds is missing.
    for (const QString& error : std::as_const(loadErrors))
        qCritical() << loadErrorText << error;
    // Packages passed over and base includes not written are only reported; they leave the exit
    // code at 0.
    return exporter.failedFiles.isEmpty() && loadErrors.isEmpty() ? 0 : 1;
}

// Without a platform plugin request or a display server Qt would abort inside QApplication.
bool displayAvailable(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runWindow(const QStringList& positional, bool haveDisplay)
{
    // Must come before MainWindow: without a display main() built only a QCoreApplication, and a
    // widget cannot be made without a QApplication.
    if (!haveDisplay) {
        qCritical() << "Error: No display available (neither DISPLAY nor WAYLAND_DISPLAY is set);"
                       " the window cannot open. Use --export-idl <directory> <project> to export IDL"
                       " without a display.";
        return 1;
    }

    MainWindow window;
    window.show();

    // The window is already shown, so a wrong path only logs a warning and leaves it open. Unlike
    // the headless road, a directory is not accepted here.
    if (!positional.isEmpty()) {
        const QString typedPath = positional.first();
        const QFileInfo info(typedPath);
        const QString suffix = info.suffix().toLower();
        if (!info.exists()) {
            qWarning() << "File not found:" << typedPath;
        } else if (info.isFile() && suffix == QLatin1String("json")) {
            qInfo() << "Loading JSON project:" << info.absoluteFilePath();
            window.openProject(info.absoluteFilePath());
        } else if (info.isFile() && suffix == QLatin1String("rpyx")) {
            qInfo() << "Importing Rhapsody project:" << info.absoluteFilePath();
            window.loadProjectAsync(info.absoluteFilePath());
        } else {
            qWarning() << "Unsupported file format (expected .json or .rpyx):" << typedPath;
        }
    }

    qInfo() << "Quillmar SysML Viewer" << "0.1.0" << "started";
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt takes this policy only before the application object is created.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    std::unique_ptr<QCoreApplication> app;
    const bool haveDisplay = displayAvailable(argc, argv);
    // The QCoreApplication case covers help, version, parse errors and export, and also a wanted
    // window with no display, which runWindow() then refuses.
    if (needsWindowSystem(argc, argv) && haveDisplay)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    // Set before process(), since --version prints the name and version.
    QCoreApplication::setApplicationName(QStringLiteral("Quillmar"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orlith Systems"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orlithsystems.com"));

    qInstallMessageHandler(messageHandler);

    QCommandLineParser parser;
    const QCommandLineOption exportIdl = exportIdlOption();
    declareCommandLine(parser, exportIdl);
    // For help, version or a bad option process() ends the program itself, so the code below sees
    // only an export or a window start.
    parser.process(*app);

    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(exportIdl))
        return runHeadless(parser.value(exportIdl), positional);
    return runWindow(positional, haveDisplay);
}
