/*
 * Ties the open Rhapsody project to the window's views and to the commands that turn it into JSON,
 * IDL and C++. The commands read the project from m_currentProject. exportIdl builds a whole new
 * set in a temporary folder and then swaps it in, while buildIdlCpp gathers IDL files, runs the
 * generator on them one by one and offers to compile the result. When an export or generator step
 * returns false or a negative count, the user has already been told or has declined, so the caller
 * just stops.
 */
#pragma once

#include "model/IdlExporter.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/LdmPatternDetector.h"
#include "model/MermaidExporter.h"
#include "model/RhapsodyElement.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/ProjectLoader.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QModelIndex>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QProgressBar;
class QProgressDialog;
class QSettings;
class QSplitter;
class QTemporaryDir;
class QThread;
class QTreeView;

namespace quillmar {

class AiChatDockWidget;
class DiagramScene;
class DiagramView;
class PropertiesWidget;
class RhapsodyTreeModel;

// Runs one Rhapsody import on the thread it has been moved to.
class LoaderWorker : public QObject
{
    Q_OBJECT

public:
    LoaderWorker(ProjectLoader* loader, const QString& filePath);
    ~LoaderWorker() override;

public slots:
    // Must be reached through a queued or automatic signal connection to run on the worker's
    // thread; a direct call runs on the caller's.
    void doLoad();

signals:
    void loadFinished(bool success);

private:
    ProjectLoader* m_loader;
    QString m_filePath;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool loadProjectAsync(const QString& filePath);

    // The project that the views and commands work on; null when none is open.
    RhapsodyProject::Ptr currentProject() const { return m_currentProject; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public slots:
    void openProject();
    void openProject(QString filePath);
    void importRhapsody();
    void closeProject();
    void saveAsJson();
    // Leftovers of stopped runs are dealt with before confirmIdlFolder, because that creates a
    // missing folder and an old set goes back only while the folder is absent. A source path
    // containing v10.0.0 exports to idl-export/v10.0.0/IDL in the home folder.
    void exportIdl();
    void exportPsmDocument();
    void exportPdfDocument();
    void buildIdlCpp();
    void about();
    void showAiSettings();
    void toggleAiAssistant();
    void askAiAboutSelection();
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void resetZoom();
    void toggleAutoLayout();

private slots:
    void onTreeSelectionChanged(QModelIndex current, QModelIndex previous);
    void onElementClicked(RhapsodyElement::Ptr element);
    void onElementDoubleClicked(RhapsodyElement::Ptr element);
    void onLoadProgress(LoadStatus status);
    void onLoadComplete(bool success);
    void updateWindowTitle();

private:
    void setupCentralWidget();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void setupAiDock();
    void readSettings();
    void writeSettings();
    void addRecentFile(const QString& path);
    void rebuildRecentMenu();
    // IDL export: the steps of exportIdl.
    bool confirmIdlFolder(const QString& folder);
    // With 7 files written and 3 failed it reports 3 of 10 and returns -1, so a partial set is not
    // swapped in.
    int writeIdlSet(const QTemporaryDir& staging, const QList<RhapsodySubsystem::Ptr>& packages,
                    const QString& folder);
    // Here place is the real folder behind a possible link, and folder is the path shown to the
    // user. Old IDL files are not carried over, so those of packages gone from the model
    // disappear. Staging must be on the same file system as place, since a rename cannot cross
    // file systems.
    bool putIdlSetInPlace(const QString& staging, const QString& place, const QString& folder);
    void reportIdlExported(int written, const QString& folder);
    // Build IDL: the steps of buildIdlCpp.
    struct IdlBuild
    {
        int generated = 0;
        QStringList skipped;   // files whose names CMake cannot take
        QStringList unwritten; // CMakeLists files not written, each with the reason
    };
    // The project's own export comes first and source files only fill gaps, so an exported file
    // wins over a source file with the same relative path.
    QStringList idlFilesToBuild(const QString& idlFolder);
    // For x/a-b.idl the module is x/a-b and the target idl_x_a_b; x/a_b.idl then gets idl_x_a_b_2.
    // A cancel or failed run returns before the top-level CMakeLists.txt is written.
    bool generateCpp(const QString& generator, const QStringList& files, const QString& idlFolder,
                     const QString& cxxFolder, IdlBuild& build);
    bool runGenerator(const QString& generator, const QStringList& arguments, const QString& file,
                      QProgressDialog& progress);
    void reportBuildCanceled();
    bool offerToBuildGenerated(const QString& cxxFolder, const IdlBuild& build);
    // The script ends in a new shell, which keeps the terminal open after the build.
    void startBuildScript(const QString& cxxFolder);
    void openRecentFile();
    void showDomainDependencies();
    void showTypeHierarchy();
    void showBuildSets();
    void showProjectDiagram(const std::function<void()>& draw, const QString& status);
    void onElementRenamed(RhapsodyElement::Ptr element, QString oldName);
    void onDomainSubsystemCreated(RhapsodySubsystem::Ptr subsystem);
    void onDomainElementAdded(RhapsodySubsystem::Ptr subsystem);
    void onElementLinkClicked(const QString& guid);
    RhapsodySubsystem::Ptr findEnclosingSubsystem(const QModelIndex& index) const;
    void fitDiagram();
    void emptyDiagram();
    void showDiagram(const RhapsodyDiagram::Ptr& diagram, const RhapsodySubsystem::Ptr& package);
    // The status bar's text for what is now on screen: a note about the diagram, or empty;
    // whatever the status bar said before goes.
    void setDiagramStatus(const QString& text);
    // Empties the scene, property panel, status labels and the assistant's context.
    void clearProjectViews();
    void publishProject(const RhapsodyProject::Ptr& project);
    void waitForLoaderThreads();

    ProjectLoader m_loader;
    RhapsodyTreeModel* m_treeModel = nullptr;
    DiagramScene* m_scene = nullptr;
    LdmPatternDetector m_patternDetector;
    // Shared by exportIdl and idlFilesToBuild; its counts and failures are read right after a run.
    IdlExporter m_idlExporter;
    MermaidExporter m_mermaidExporter;
    JsonExporter m_jsonExporter;
    JsonImporter m_jsonImporter;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_rightSplitter = nullptr;
    QTreeView* m_treeView = nullptr;
    DiagramView* m_diagramView = nullptr;
    PropertiesWidget* m_propertiesWidget = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_statisticsLabel = nullptr;
    QLabel* m_loadTimeLabel = nullptr;
    QAction* m_selectAction = nullptr;
    QAction* m_moveAction = nullptr;
    QActionGroup* m_toolGroup = nullptr;
    AiChatDockWidget* m_aiDock = nullptr;
    QAction* m_aiAssistantAction = nullptr;
    QAction* m_askAiAction = nullptr;
    QThread* m_loaderThread = nullptr;
    LoaderWorker* m_loaderWorker = nullptr;
    QElapsedTimer m_loadTimer;
    QString m_loadingFile;
    QString m_currentFile;
    QStringList m_recentFiles;
    // Commands hold their own shared pointer to it, so the project outlives any dialog they open.
    RhapsodyProject::Ptr m_currentProject;
};

} // namespace quillmar
