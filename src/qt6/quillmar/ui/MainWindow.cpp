/*
 * Runs the main window of a model viewer: a project tree, a diagram view, a properties panel and a
 * chat dock that follow one current project. JSON projects are read at once on the GUI thread,
 * other files by a worker on a loader thread; both ways go through clearProjectViews(),
 * publishProject() and the pattern analysis. From then on the tree's current item is the hub:
 * clicks in the diagram and links in the properties panel move it, and onTreeSelectionChanged()
 * draws what it stands for. A non-null m_loaderThread marks a running import and keeps out a
 * second load.
 */
#include "ui/MainWindow.h"

#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyStatechart.h"
#include "model/RhapsodyUseCase.h"
#include "model/VirtualFolder.h"
#include "parser/GuidIndex.h"
#include "ui/AiSettingsDialog.h"
#include "view/DiagramScene.h"
#include "view/DiagramView.h"
#include "view/RhapsodyTreeModel.h"
#include "widgets/AiChatDockWidget.h"
#include "widgets/PropertiesWidget.h"
#include "widgets/UserDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

namespace quillmar {

namespace {

constexpr int MaxRecentFiles = 10;
// How long the destructor waits before it logs a warning; the wait then goes on without a limit.
constexpr int QuitWaitMs = 2000;

// The application's display organisation ("Orlith Systems") differs from the settings one.
std::unique_ptr<QSettings> openSettings()
{
    // The caller owns the object, and its destructor writes pending changes, so writeSettings()
    // needs no explicit sync().
    return std::make_unique<QSettings>(QStringLiteral("OrlithSystems"), QStringLiteral("Quillmar"));
}

// The first local .rpyx file among dropped URLs (suffix compared case-sensitively).
QString firstRpyx(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    // With a.txt, b.rpyx and c.rpyx dropped together the result is b.rpyx and the rest are
    // ignored. An empty result tells the drag and drop handlers that there is nothing to load.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".rpyx")))
            return url.toLocalFile();
    }
    return QString();
}

} // namespace

LoaderWorker::LoaderWorker(ProjectLoader* loader, const QString& filePath)
    : m_loader(loader)
    , m_filePath(filePath)
{
}

LoaderWorker::~LoaderWorker() = default;

// Runs on the loader thread, since the worker is moved there before the start. Just the success
// flag travels with the signal; the project, the errors and the status stay in the loader, where
// onLoadComplete() picks them up.
void LoaderWorker::doLoad()
{
    emit loadFinished(m_loader->loadProject(m_filePath));
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillmar - SysML Viewer"));
    setMinimumSize(1024, 768);
    setAcceptDrops(true);

    // The order matters. setupAiDock() connects to an action that createMenus() makes, and
    // readSettings() comes last because restoreState() finds toolbars and docks by object name and
    // the recent files menu must exist to be filled.
    setupCentralWidget();
    createMenus();
    createToolBar();
    createStatusBar();
    setupAiDock();
    readSettings();

    // Runs on the loader thread: copy the status and hand it over to the GUI thread.
    m_loader.setProgressCallback([this](const LoadStatus& status) {
        // The lambda holds its own copy of the status, so the loader may go on changing its own.
        // Updates queued here arrive before the loadFinished signal that follows them, as both are
        // posted to this window from the same thread.
        QMetaObject::invokeMethod(this, [this, status] { onLoadProgress(status); }, Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow()
{
    // Has to come first: the loader is a member and is destroyed after this body, so no thread may
    // still be using it by then. The settings are written while the child widgets still exist.
    waitForLoaderThreads();
    writeSettings();
}

// The worker uses this window's loader, and the load cannot be interrupted, so the window
// outlives every import it started: wait for each loader thread to stop.
void MainWindow::waitForLoaderThreads()
{
    // Looks up the child threads instead of using m_loaderThread, which onLoadComplete() resets
    // while the thread may still be winding down.
    const QList<QThread*> threads = findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly);
    for (QThread* thread : threads) {
        // Called directly because the quit connected to loadFinished is delivered through this
        // thread's event loop, which does not run while wait() blocks. A quit request does not
        // interrupt doLoad(); the thread ends after that has returned.
        thread->quit();
        if (!thread->wait(QuitWaitMs)) {
            qWarning() << "Waiting for the running import to finish:" << m_loadingFile;
            // No time limit here: giving up would destroy the loader under a running import.
            thread->wait();
        }
    }
    // A finished thread has deleted its worker; the threads themselves go with the window.
    m_loaderWorker = nullptr;
    m_loaderThread = nullptr;
}

void MainWindow::setupCentralWidget()
{
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    setCentralWidget(m_mainSplitter);

    m_treeView = new QTreeView(m_mainSplitter);
    m_treeView->setObjectName(QStringLiteral("projectTree"));
    m_treeModel = new RhapsodyTreeModel(this);
    m_treeView->setModel(m_treeModel);
    m_treeView->setHeaderHidden(false);
    m_treeView->setAnimated(true);
    m_treeView->setExpandsOnDoubleClick(true);
    m_treeView->setMinimumWidth(250);
    // Double click is left out because it expands rows. Renaming starts with a click on the
    // selected row or with the platform's edit key.
    m_treeView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // setModel() installs a new selection model, so this connection has to be made after it; a
    // later setModel() would leave it on the old one.
    connect(m_treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::onTreeSelectionChanged);
    connect(m_treeModel, &RhapsodyTreeModel::elementRenamed, this, &MainWindow::onElementRenamed);
    m_mainSplitter->addWidget(m_treeView);

    m_rightSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_scene = new DiagramScene(this);
    m_diagramView = new DiagramView(m_scene, m_rightSplitter);
    m_diagramView->setObjectName(QStringLiteral("diagramView"));
    m_diagramView->setMinimumSize(400, 300);
    connect(m_scene, &DiagramScene::elementClicked, this, &MainWindow::onElementClicked);
    connect(m_scene, &DiagramScene::elementDoubleClicked, this, &MainWindow::onElementDoubleClicked);
    m_rightSplitter->addWidget(m_diagramView);

    m_propertiesWidget = new PropertiesWidget(m_rightSplitter);
    m_propertiesWidget->setObjectName(QStringLiteral("propertiesWidget"));
    m_propertiesWidget->setMinimumHeight(150);
    m_propertiesWidget->setMaximumHeight(300);
    m_rightSplitter->addWidget(m_propertiesWidget);
    connect(m_propertiesWidget, &PropertiesWidget::elementLinkClicked, this, &MainWindow::onElementLinkClicked);
    m_rightSplitter->setStretchFactor(0, 3);
    m_rightSplitter->setStretchFactor(1, 1);

    m_mainSplitter->addWidget(m_rightSplitter);
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 3);
}

void MainWindow::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    QAction* openAction = fileMenu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("&Open..."));
    openAction->setShortcut(QKeySequence::Open);
    openAction->setToolTip(tr("Open a Quillmar project (JSON format)"));
    connect(openAction, &QAction::triggered, this, qOverload<>(&MainWindow::openProject));
    fileMenu->addSeparator();

    QMenu* importMenu = fileMenu->addMenu(tr("&Import"));
    QAction* importAction = importMenu->addAction(tr("Import from &Rhapsody..."));
    importAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    importAction->setToolTip(tr("Import model from IBM Rational Rhapsody (.rpyx)"));
    connect(importAction, &QAction::triggered, this, &MainWindow::importRhapsody);
    fileMenu->addSeparator();

    QMenu* recentMenu = fileMenu->addMenu(tr("Recent Projects"));
    // rebuildRecentMenu() finds the menu by this name; under another name it would return without
    // filling it.
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    fileMenu->addSeparator();

    QAction* closeAction = fileMenu->addAction(tr("&Close Project"));
    closeAction->setShortcut(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, &MainWindow::closeProject);
    fileMenu->addSeparator();

    QAction* saveAction = fileMenu->addAction(tr("&Save..."));
    saveAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    saveAction->setToolTip(tr("Save model to JSON files (one per domain)"));
    connect(saveAction, &QAction::triggered, this, &MainWindow::saveAsJson);
    fileMenu->addSeparator();

    QMenu* exportMenu = fileMenu->addMenu(tr("&Export"));
    QAction* idlAction = exportMenu->addAction(tr("Export to &IDL..."));
    idlAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    idlAction->setToolTip(tr("Export model to OMG IDL format for DDS"));
    connect(idlAction, &QAction::triggered, this, &MainWindow::exportIdl);
    exportMenu->addSeparator();
    QAction* psmAction = exportMenu->addAction(tr("Export &PSM Document (All Modules)..."));
    psmAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    psmAction->setToolTip(tr("Export complete PSM document with all module diagrams as HTML/PDF"));
    connect(psmAction, &QAction::triggered, this, &MainWindow::exportPsmDocument);
    QAction* pdfAction = exportMenu->addAction(tr("Export PDF &Document (All Domains)..."));
    pdfAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    pdfAction->setToolTip(tr("Export all domain diagrams and AI summaries to a PDF document"));
    connect(pdfAction, &QAction::triggered, this, &MainWindow::exportPdfDocument);
    fileMenu->addSeparator();

    QAction* exitAction = fileMenu->addAction(tr("E&xit"));
    exitAction->setShortcut(QKeySequence::Quit);
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    QAction* zoomInAction = viewMenu->addAction(tr("Zoom &In"));
    zoomInAction->setShortcut(QKeySequence::ZoomIn);
    connect(zoomInAction, &QAction::triggered, this, &MainWindow::zoomIn);
    QAction* zoomOutAction = viewMenu->addAction(tr("Zoom &Out"));
    zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOutAction, &QAction::triggered, this, &MainWindow::zoomOut);
    QAction* fitAction = viewMenu->addAction(tr("Zoom to &Fit"));
    fitAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    connect(fitAction, &QAction::triggered, this, &MainWindow::zoomToFit);
    QAction* resetAction = viewMenu->addAction(tr("&Reset Zoom"));
    resetAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    connect(resetAction, &QAction::triggered, this, &MainWindow::resetZoom);
    viewMenu->addSeparator();
    QAction* autoLayoutAction = viewMenu->addAction(tr("&Auto Layout"));
    autoLayoutAction->setCheckable(true);
    autoLayoutAction->setChecked(true);
    connect(autoLayoutAction, &QAction::toggled, this, &MainWindow::toggleAutoLayout);
    viewMenu->addSeparator();
    QAction* dependenciesAction = viewMenu->addAction(tr("&Domain Dependencies"));
    dependenciesAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(dependenciesAction, &QAction::triggered, this, &MainWindow::showDomainDependencies);
    QAction* hierarchyAction = viewMenu->addAction(tr("&Type Hierarchy"));
    hierarchyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    connect(hierarchyAction, &QAction::triggered, this, &MainWindow::showTypeHierarchy);
    QAction* buildSetsAction = viewMenu->addAction(tr("&Build Sets"));
    buildSetsAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    connect(buildSetsAction, &QAction::triggered, this, &MainWindow::showBuildSets);

    QMenu* toolsMenu = menuBar()->addMenu(tr("&Tools"));
    m_aiAssistantAction = toolsMenu->addAction(tr("&AI Assistant"));
    m_aiAssistantAction->setCheckable(true);
    // Both AI actions stay disabled until a project has been shown, and closeProject() disables
    // them again.
    m_aiAssistantAction->setEnabled(false);
    m_aiAssistantAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    m_aiAssistantAction->setToolTip(tr("Toggle AI Assistant panel"));
    // Uses triggered, not toggled: the dock's visibilityChanged signal sets the check mark, which
    // emits toggled. Listening to that would open the dock again right after the user closed it
    // with its own button.
    connect(m_aiAssistantAction, &QAction::triggered, this, &MainWindow::toggleAiAssistant);
    m_askAiAction = toolsMenu->addAction(tr("Ask AI About &Selection..."));
    m_askAiAction->setEnabled(false);
    m_askAiAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Q")));
    m_askAiAction->setToolTip(tr("Ask the AI assistant about the selected element"));
    connect(m_askAiAction, &QAction::triggered, this, &MainWindow::askAiAboutSelection);
    toolsMenu->addSeparator();
    QAction* aiSettingsAction = toolsMenu->addAction(tr("AI Se&ttings..."));
    aiSettingsAction->setToolTip(tr("Configure AI assistant settings"));
    connect(aiSettingsAction, &QAction::triggered, this, &MainWindow::showAiSettings);

    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    QAction* aboutAction = helpMenu->addAction(tr("&About Quillmar"));
    aboutAction->setShortcut(QKeySequence::HelpContents);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);
}

void MainWindow::createToolBar()
{
    QToolBar* toolbar = addToolBar(tr("Main"));
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setStyleSheet(QStringLiteral(
        "QToolBar { spacing: 4px; padding: 2px; }"
        "QToolButton { padding: 4px; border-radius: 4px; border: 1px solid transparent; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 0.1); border: 1px solid rgba(255, 255, 255, 0.2); }"
        "QToolButton:checked { background: rgba(100, 149, 237, 0.5); border: 1px solid #6495ED; }"
        "QToolButton:pressed { background: rgba(100, 149, 237, 0.7); }"));

    QAction* openAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/folder.svg")), tr("Open"));
    connect(openAction, &QAction::triggered, this, qOverload<>(&MainWindow::openProject));
    QAction* buildAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/play-blue.svg")), tr("Build IDL"));
    buildAction->setObjectName(QStringLiteral("buildIdlAction"));
    buildAction->setToolTip(tr("Generate C++ from an IDL file using orlithdds-idl"));
    connect(buildAction, &QAction::triggered, this, &MainWindow::buildIdlCpp);
    toolbar->addSeparator();

    m_toolGroup = new QActionGroup(this);
    m_toolGroup->setExclusive(true);
    m_selectAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/select.svg")), tr("Select"));
    m_selectAction->setCheckable(true);
    // setChecked() does not emit triggered, so the lambda below does not run here and the scene
    // starts with the tool it has by itself.
    m_selectAction->setChecked(true);
    m_selectAction->setToolTip(tr("Select Tool: Click to navigate in tree, double-click to view diagram"));
    m_toolGroup->addAction(m_selectAction);
    connect(m_selectAction, &QAction::triggered, this, [this] {
        m_scene->setTool(DiagramScene::Select);
        m_statusLabel->setText(tr("Select Tool: Click to navigate, double-click to view"));
    });
    m_moveAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/move.svg")), tr("Move"));
    m_moveAction->setCheckable(true);
    m_moveAction->setToolTip(tr("Move Tool: Drag blocks to reposition them"));
    m_toolGroup->addAction(m_moveAction);
    connect(m_moveAction, &QAction::triggered, this, [this] {
        m_scene->setTool(DiagramScene::Move);
        m_statusLabel->setText(tr("Move Tool: Drag blocks to reposition"));
    });
    toolbar->addSeparator();

    QAction* zoomInAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/zoom-in.svg")), tr("Zoom In"));
    connect(zoomInAction, &QAction::triggered, this, &MainWindow::zoomIn);
    QAction* zoomOutAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/zoom-out.svg")), tr("Zoom Out"));
    connect(zoomOutAction, &QAction::triggered, this, &MainWindow::zoomOut);
    QAction* fitAction = toolbar->addAction(QIcon(QStringLiteral(":/icons/zoom-fit.svg")), tr("Fit"));
    connect(fitAction, &QAction::triggered, this, &MainWindow::zoomToFit);

    // Decided once: a generator installed later is seen by the next start.
    if (QStandardPaths::findExecutable(QStringLiteral("orlithdds-idl")).isEmpty()) {
        buildAction->setEnabled(false);
        buildAction->setIcon(QIcon(QStringLiteral(":/icons/play-gray.svg")));
        buildAction->setToolTip(tr("Build IDL disabled: orlithdds-idl not found on PATH"));
    }
}

void MainWindow::createStatusBar()
{
    m_statusLabel = new QLabel(tr("Ready"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Status texts carry file names.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setMinimumWidth(200);
    statusBar()->addWidget(m_statusLabel, 1);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setMaximumWidth(200);
    m_progressBar->setMinimumWidth(150);
    m_progressBar->setFormat(QStringLiteral("%p%"));
    m_progressBar->setTextVisible(true);
    m_progressBar->hide();
    statusBar()->addWidget(m_progressBar, 0);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    statusBar()->addPermanentWidget(separator);
    m_loadTimeLabel = new QLabel(this);
    m_loadTimeLabel->setObjectName(QStringLiteral("loadTimeLabel"));
    m_loadTimeLabel->setToolTip(tr("Model Statistics"));
    statusBar()->addPermanentWidget(m_loadTimeLabel);
    m_statisticsLabel = new QLabel(this);
    m_statisticsLabel->setObjectName(QStringLiteral("statisticsLabel"));
    m_statisticsLabel->setToolTip(tr("Total Elements"));
    statusBar()->addPermanentWidget(m_statisticsLabel);
}

void MainWindow::setupAiDock()
{
    m_aiDock = new AiChatDockWidget(this);
    // The dock gets a pointer to the window's own detector. Loads refill that object rather than
    // replace it, so the pointer holds across projects.
    m_aiDock->setPatternDetector(&m_patternDetector);
    addDockWidget(Qt::RightDockWidgetArea, m_aiDock);
    // Hidden before visibilityChanged is connected; restoring the saved window state may show it
    // again, and the action then follows.
    m_aiDock->hide();
    connect(m_aiDock, &AiChatDockWidget::settingsRequested, this, &MainWindow::showAiSettings);
    connect(m_aiDock, &AiChatDockWidget::domainSubsystemCreated, this, &MainWindow::onDomainSubsystemCreated);
    connect(m_aiDock, &AiChatDockWidget::domainElementAdded, this, &MainWindow::onDomainElementAdded);
    // Tied to the action, not the window: the dock is hidden again while the window's base
    // classes destroy their children, when the window itself is gone.
    if (m_aiAssistantAction)
        connect(m_aiDock, &QDockWidget::visibilityChanged, m_aiAssistantAction, &QAction::setChecked);
}

void MainWindow::readSettings()
{
    const auto settings = openSettings();
    // A first start has no stored values; the restore calls then get empty arrays and return
    // false, which leaves the default layout.
    restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    restoreState(settings->value(QStringLiteral("windowState")).toByteArray());
    m_recentFiles = settings->value(QStringLiteral("recentFiles")).toStringList();
    DiagramScene::loadCustomPositions(*settings);
    rebuildRecentMenu();
}

void MainWindow::writeSettings()
{
    // Runs from closeEvent() and again from the destructor, so a window that is destroyed without
    // being closed stores its state as well; the second run overwrites the first.
    const auto settings = openSettings();
    settings->setValue(QStringLiteral("geometry"), saveGeometry());
    settings->setValue(QStringLiteral("windowState"), saveState());
    settings->setValue(QStringLiteral("recentFiles"), m_recentFiles);
    DiagramScene::saveCustomPositions(*settings);
}

void MainWindow::addRecentFile(const QString& path)
{
    // Removing before prepending moves a known path to the front instead of listing it twice:
    // opening C in A, B, C gives C, A, B. Paths are compared as text, so two spellings of one file
    // make two entries.
    m_recentFiles.removeAll(path);
    m_recentFiles.prepend(path);
    // An eleventh entry pushes out the oldest one. The loop also cuts down a longer list read from
    // the settings.
    while (m_recentFiles.size() > MaxRecentFiles)
        m_recentFiles.removeLast();
    rebuildRecentMenu();
}

void MainWindow::rebuildRecentMenu()
{
    auto* menu = findChild<QMenu*>(QStringLiteral("recentMenu"));
    if (!menu)
        return;
    menu->clear();
    for (const QString& path : std::as_const(m_recentFiles)) {
        QAction* action = menu->addAction(QFileInfo(path).fileName());
        action->setData(path);
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, &MainWindow::openRecentFile);
    }
    if (m_recentFiles.isEmpty())
        menu->addAction(tr("(No recent files)"))->setEnabled(false);
}

void MainWindow::openRecentFile()
{
    // Opening may rebuild the menu and so delete the action that sent this signal. The path is
    // copied out of it first, and the action is not touched afterwards.
    if (auto* action = qobject_cast<QAction*>(sender()))
        openProject(action->data().toString());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Saved here while the window is still open. The event is accepted even during an import; the
    // destructor then waits for the loader thread.
    writeSettings();
    event->accept();
}

void MainWindow::updateWindowTitle()
{
    // Callers set or clear m_currentFile first. With /models/Radar.rpyx the title becomes Quillmar
    // - Radar.rpyx.
    if (m_currentFile.isEmpty())
        setWindowTitle(QStringLiteral("Quillmar - SysML Viewer"));
    else
        setWindowTitle(QStringLiteral("Quillmar - %1").arg(QFileInfo(m_currentFile).fileName()));
}

void MainWindow::about()
{
    DialogRequest request;
    request.kind = DialogRequest::About;
    request.title = tr("About Quillmar");
    request.text = tr("<h3>Quillmar SysML Viewer</h3><p>Version %1</p>"
                      "<p>A viewer for IBM Rational Rhapsody SysML models.</p>")
                       .arg(QStringLiteral("0.1.0"));
    request.textFormat = Qt::RichText;
    const QPixmap logo(QStringLiteral(":/icons/orlith-logo.png"));
    // A missing image resource gives a null pixmap, and the request then goes out without an icon.
    // Otherwise the longer side becomes 64 pixels: 128 by 32 turns into 64 by 16.
    if (!logo.isNull())
        request.iconPixmap = logo.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    UserDialogs::instance()->ask(this, request);
}

void MainWindow::showAiSettings()
{
    AiSettingsDialog dialog(this);
    // exec() runs its own event loop, so queued load progress and onLoadComplete() are still
    // handled while the dialog is open. The dialog is a local object and ends with this call.
    dialog.exec();
}

void MainWindow::toggleAiAssistant()
{
    if (!m_aiDock)
        return;
    m_aiDock->setVisible(!m_aiDock->isVisible());
    if (m_aiDock->isVisible())
        m_aiDock->raise();
}

void MainWindow::zoomIn()
{
    m_diagramView->zoomIn();
}

void MainWindow::zoomOut()
{
    m_diagramView->zoomOut();
}

void MainWindow::zoomToFit()
{
    m_diagramView->zoomToFit();
}

void MainWindow::resetZoom()
{
    m_diagramView->resetZoom();
}

void MainWindow::toggleAutoLayout()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        m_scene->m_autoLayout = action->isChecked();
}

// saveAsJson, exportIdl and buildIdlCpp live in MainWindowCommands.cpp, the document
// exports in MainWindowDocuments.cpp.

// --- Project loading ---------------------------------------------------------------------

void MainWindow::openProject()
{
    const QString path = UserDialogs::openFileName(this, tr("Open Project"), QString(),
                                                   tr("Quillmar Projects (project.json *.json);;All Files (*)"));
    if (!path.isEmpty())
        openProject(path);
}

void MainWindow::openProject(QString filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists()) {
        UserDialogs::warning(this, tr("Load Error"), tr("File not found:\n%1").arg(filePath));
        return;
    }
    // Decides by the text after the last dot, ignoring case: Model.JSON is read here, while
    // Model.json.bak and Model.rpyx go to the background import.
    if (info.suffix().toLower() != QLatin1String("json")) {
        loadProjectAsync(filePath);
        return;
    }
    // The reader refills the GUID index that the running import is filling, and the import's
    // project would replace this one when it ends: one project at a time.
    if (m_loaderThread) {
        UserDialogs::warning(this, tr("Loading in Progress"), tr("A project is already being loaded. Please wait."));
        return;
    }

    // Blocks the GUI thread until the project has been read. On failure the method ends before it
    // touches the views, so what was on screen stays there.
    const RhapsodyProject::Ptr project = m_jsonImporter.importProject(filePath);
    if (!project) {
        UserDialogs::warning(this, tr("Load Error"),
                             tr("Failed to load JSON project:\n%1").arg(m_jsonImporter.lastError()));
        return;
    }

    m_statusLabel->setText(tr("Loading JSON project..."));
    // The reader has just filled the GUID index with this project's elements alone.
    clearProjectViews();
    // Comes after clearProjectViews(), which sets the scene's project to null; in the reverse
    // order the scene would end up without the new project.
    publishProject(project);
    m_currentFile = filePath;
    m_patternDetector.analyzeProject(m_currentProject);
    m_propertiesWidget->setPatternDetector(&m_patternDetector);
    updateWindowTitle();
    addRecentFile(filePath);
    if (m_aiDock)
        m_aiDock->setProject(m_currentProject, m_currentFile);
    m_aiAssistantAction->setEnabled(true);
    m_askAiAction->setEnabled(true);
    m_statusLabel->setText(tr("Loaded JSON project: %1 domains, %2 classes, %3 types")
                               .arg(m_jsonImporter.importedDomainCount())
                               .arg(m_jsonImporter.importedClassCount())
                               .arg(m_jsonImporter.importedTypeCount()));
    // Domains are not counted: 12 classes, 30 types and 5 use cases give 47 elements.
    m_statisticsLabel->setText(tr("%1 elements")
                                   .arg(m_jsonImporter.importedClassCount() + m_jsonImporter.importedTypeCount()
                                        + m_jsonImporter.importedUseCaseCount()));
    // Domain files that could not be read: the others are shown, the missing ones reported
    // as an import's load errors are.
    const QStringList domainErrors = m_jsonImporter.domainErrors();
    if (!domainErrors.isEmpty()) {
        m_statusLabel->setText(tr("Project loaded with errors"));
        UserDialogs::warning(this, tr("Load Error"),
                             tr("The project loaded without what these files hold, as they could not be "
                                "read:\n%1")
                                 .arg(domainErrors.join(QLatin1Char('\n'))));
    }
}

void MainWindow::importRhapsody()
{
    const QString path = UserDialogs::openFileName(this, tr("Import from Rhapsody"), QString(),
                                                   tr("Rhapsody Projects (*.rpyx);;All Files (*)"));
    if (!path.isEmpty())
        loadProjectAsync(path);
}

// Starts an import and returns at once. True means that the loader thread was started, not that
// the file could be read; the result arrives in onLoadComplete(). False stands for an empty path
// or an import that is still running.
bool MainWindow::loadProjectAsync(const QString& filePath)
{
    if (filePath.isEmpty())
        return false;
    // Until onLoadComplete has taken the loader's project, the loader is still busy.
    if (m_loaderThread) {
        UserDialogs::warning(this, tr("Loading in Progress"), tr("A project is already being loaded. Please wait."));
        return false;
    }

    m_statusLabel->setText(tr("Loading project..."));
    // A range of 0 to 0 shows a busy indicator, which lasts until onLoadProgress() learns the
    // number of files.
    m_progressBar->setRange(0, 0);
    m_progressBar->show();
    m_loadTimeLabel->clear();
    m_statisticsLabel->clear();
    // Kept apart from m_currentFile, which goes on naming the project on screen until the import
    // has delivered a usable one.
    m_loadingFile = filePath;
    m_loadTimer.start();

    m_loaderThread = new QThread(this);
    // Made without a parent, because moveToThread() refuses objects that have one.
    m_loaderWorker = new LoaderWorker(&m_loader, filePath);
    m_loaderWorker->moveToThread(m_loaderThread);
    // The connections are made before start(), so no signal is lost. doLoad() runs on the loader
    // thread, where the worker lives, whereas onLoadComplete() is queued to the GUI thread, where
    // the window lives.
    connect(m_loaderThread, &QThread::started, m_loaderWorker, &LoaderWorker::doLoad);
    connect(m_loaderWorker, &LoaderWorker::loadFinished, this, &MainWindow::onLoadComplete);
    connect(m_loaderWorker, &LoaderWorker::loadFinished, m_loaderThread, &QThread::quit);
    // Both are deleted through finished, the worker on its own thread and the thread object on the
    // GUI thread, so neither goes away while code of the load still runs.
    connect(m_loaderThread, &QThread::finished, m_loaderWorker, &QObject::deleteLater);
    connect(m_loaderThread, &QThread::finished, m_loaderThread, &QObject::deleteLater);
    m_loaderThread->start();
    return true;
}

void MainWindow::onLoadProgress(LoadStatus status)
{
    // With 3 of 12 files done the bar shows 25%. A total of 0 leaves the range alone, at first the
    // busy indicator.
    if (status.totalFiles > 0) {
        m_progressBar->setRange(0, status.totalFiles);
        m_progressBar->setValue(status.processedFiles);
    }
    if (!status.currentFile.isEmpty())
        m_statusLabel->setText(tr("Loading: %1").arg(status.currentFile));
}

void MainWindow::onLoadComplete(bool success)
{
    // Read first, so that the analysis, the drawing and a message box do not count as load time. A
    // value of 1530 ms is later shown as 1.53s.
    const qint64 elapsed = m_loadTimer.elapsed();
    m_progressBar->hide();

    // Package files that could not be read fail the load, yet the packages that loaded are
    // shown; the errors are reported as any load error is.
    if (success || m_loader.projectUsable()) {
        m_currentFile = m_loadingFile;
        clearProjectViews();
        // The loader is read from the GUI thread here. loadProject() returned before loadFinished
        // was emitted, and a new load is refused while m_loaderThread is set, so no load writes to
        // it meanwhile.
        publishProject(m_loader.project());
        updateWindowTitle();
        addRecentFile(m_loadingFile);
        m_patternDetector.clear();
        m_patternDetector.analyzeProject(m_currentProject);
        m_propertiesWidget->setPatternDetector(&m_patternDetector);
        if (m_aiDock)
            m_aiDock->setProject(m_currentProject, m_currentFile);
        m_aiAssistantAction->setEnabled(true);
        m_askAiAction->setEnabled(true);
        m_statisticsLabel->setText(tr(" %1 pkgs | %2 classes | %3 types | %4 patterns ")
                                       .arg(m_currentProject ? m_currentProject->totalSubsystemCount() : 0)
                                       .arg(m_currentProject ? m_currentProject->totalClassCount() : 0)
                                       .arg(m_currentProject ? m_currentProject->totalTypeCount() : 0)
                                       .arg(m_patternDetector.patterns.size()));
        m_loadTimeLabel->setText(tr(" Loaded in %1s ").arg(elapsed / 1000.0, 0, 'f', 2));
        m_statusLabel->setText(tr("Project loaded successfully"));
        m_treeView->collapseAll();
        if (!success) {
            m_statusLabel->setText(tr("Project loaded with errors"));
            UserDialogs::warning(this, tr("Load Error"),
                                 tr("The project loaded without what these files hold, as they could not be "
                                    "read:\n%1")
                                     .arg(m_loader.status().errors.join(QLatin1Char('\n'))));
        }
    } else {
        // The views are not touched here, so a project shown earlier stays, though its load time
        // and statistics texts were already cleared when this load began.
        m_statusLabel->setText(tr("Failed to load project"));
        m_loadTimeLabel->clear();
        m_statisticsLabel->clear();
        UserDialogs::warning(this, tr("Load Error"), tr("Failed to load project:\n%1").arg(m_loader.lastError()));
    }

    // These three are reset last. A message box above may process events, and while m_loaderThread
    // is set a load requested from there is refused.
    m_loadingFile.clear();
    // Both delete themselves once the thread has finished.
    m_loaderThread = nullptr;
    m_loaderWorker = nullptr;
}

// Hands one shared project to the tree and the scene, so that an element clicked in the scene can
// be looked up in the tree. clearProjectViews() has to run first.
void MainWindow::publishProject(const RhapsodyProject::Ptr& project)
{
    m_currentProject = project;
    m_treeModel->setProject(project);
    m_scene->setProject(project);
}

// Leaves the tree and m_currentProject alone: publishProject() replaces them after a load, and
// closeProject() empties them itself.
void MainWindow::clearProjectViews()
{
    // Nothing of the project shown so far may stay on screen once another one shows.
    m_scene->clearScene();
    m_scene->setProject(nullptr);
    m_diagramView->updateLogoVisibility();
    m_propertiesWidget->clear();
    m_loadTimeLabel->clear();
    m_statisticsLabel->clear();
    if (m_aiDock) {
        // Context, project and conversation are dropped together, so a question about the next
        // project does not carry an element or messages from this one.
        m_aiDock->setContextElement(nullptr);
        m_aiDock->setProject(nullptr);
        m_aiDock->startNewConversation();
    }
}

void MainWindow::closeProject()
{
    clearProjectViews();
    m_scene->clearScene();
    m_treeModel->clear();
    m_propertiesWidget->clear();
    m_currentFile.clear();
    m_currentProject.reset();
    m_patternDetector.clear();
    m_statisticsLabel->clear();
    if (m_aiDock) {
        m_aiDock->hide();
        m_aiDock->setProject(nullptr);
    }
    m_aiAssistantAction->setEnabled(false);
    // Emits toggled but not triggered, so toggleAiAssistant() does not bring the dock back.
    m_aiAssistantAction->setChecked(false);
    m_askAiAction->setEnabled(false);
    updateWindowTitle();
    m_statusLabel->setText(tr("Ready"));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Left unaccepted, the drag is refused by Qt and dropEvent() is not called for it.
    if (!firstRpyx(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // The same test as on entry, so the file that made the drag acceptable is the one that is
    // loaded. Its suffix is known by now, which makes the choice in openProject() unnecessary.
    const QString path = firstRpyx(event->mimeData());
    if (!path.isEmpty())
        loadProjectAsync(path);
}

// --- Selection -----------------------------------------------------------------------------

void MainWindow::fitDiagram()
{
    m_diagramView->zoomToFit();
}

void MainWindow::emptyDiagram()
{
    m_scene->clearScene();
    m_diagramView->updateLogoVisibility();
}

// Climbs from the parent of the item, so an item that is itself a package yields the package
// around it. The nearest one wins: for a use case in Sensors inside Radar the result is Sensors.
// Null when no package lies above the item.
RhapsodySubsystem::Ptr MainWindow::findEnclosingSubsystem(const QModelIndex& index) const
{
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(m_treeModel->elementForIndex(parent)))
            return package;
    }
    return nullptr;
}

void MainWindow::onTreeSelectionChanged(QModelIndex current, QModelIndex previous)
{
    Q_UNUSED(previous);
    const RhapsodyElement::Ptr element = m_treeModel->elementForIndex(current);
    // The panel and the dock are updated before the null check, so a lost selection clears them,
    // whereas the picture and the status text stay.
    m_propertiesWidget->setElement(element);
    if (m_aiDock)
        m_aiDock->setContextElement(element);
    if (!element)
        return;
    // Each selection says what it shows, or nothing: no text stays from the load, a command
    // or the view shown before.
    setDiagramStatus(QString());

    // The first matching cast decides, so a type derived from another one tested here has to be
    // tested before its base.
    if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(element)) {
        m_scene->displayPackage(package);
        fitDiagram();
    } else if (auto cls = std::dynamic_pointer_cast<RhapsodyClass>(element)) {
        m_scene->showClass(cls);
        fitDiagram();
    } else if (std::dynamic_pointer_cast<RhapsodyUseCase>(element)) {
        if (auto package = findEnclosingSubsystem(current)) {
            m_scene->displayUseCases(package);
            fitDiagram();
        }
    } else if (auto statechart = std::dynamic_pointer_cast<RhapsodyStatechart>(element)) {
        // May be null; displayStatechart() is then called without a diagram, and there is no
        // undrawn text to report.
        const RhapsodyDiagram::Ptr diagram =
            DiagramScene::diagramOfStatechart(findEnclosingSubsystem(current), statechart);
        m_scene->displayStatechart(statechart, diagram);
        fitDiagram();
        if (diagram)
            setDiagramStatus(DiagramScene::undrawnGraphicsText(*diagram));
    } else if (auto diagram = std::dynamic_pointer_cast<RhapsodyDiagram>(element)) {
        showDiagram(diagram, findEnclosingSubsystem(current));
    } else if (std::dynamic_pointer_cast<VirtualFolder>(element)) {
        // Folder names are compared exactly, case included.
        const auto package = findEnclosingSubsystem(current);
        // The name tells which view belongs to a folder. Both views need the package that encloses
        // it; without one, or with another name, the diagram is emptied.
        if (package && element->name == QLatin1String("Use Cases")) {
            m_scene->displayUseCases(package);
            fitDiagram();
        } else if (package && element->name == QLatin1String("State Charts")) {
            m_scene->displayStateMachine(package);
            fitDiagram();
        } else {
            emptyDiagram();
        }
    } else {
        emptyDiagram();
    }
}

void MainWindow::setDiagramStatus(const QString& text)
{
    m_statusLabel->setText(text);
}

// The diagram must not be null, as it is dereferenced at once. The package may be null, for a
// diagram with no package above it in the tree.
void MainWindow::showDiagram(const RhapsodyDiagram::Ptr& diagram, const RhapsodySubsystem::Ptr& package)
{
    // What the file draws that no view shows is named, not silently left out.
    const QString undrawn = DiagramScene::undrawnGraphicsText(*diagram);
    // Every diagram replaces the picture: the scene never keeps what was selected before.
    switch (diagram->diagramType) {
    case DiagramType::Class:
    case DiagramType::BlockDefinition:
    case DiagramType::InternalBlock:
        if (package)
            m_scene->displayPackage(package, diagram, true);
        else
            m_scene->displayProjectDiagram(diagram);  // kept in the project file
        fitDiagram();
        setDiagramStatus(undrawn);
        return;
    case DiagramType::UseCase:
        // What this diagram draws, not the package's use case view: two diagrams differ.
        m_scene->displayUseCaseDiagram(package, diagram);
        fitDiagram();
        setDiagramStatus(undrawn);
        return;
    case DiagramType::State:
        // Prefers the statechart that belongs to the diagram; without one the diagram is drawn on
        // its own.
        if (const auto statechart = DiagramScene::statechartOfDiagram(package, diagram))
            m_scene->displayStatechart(statechart, diagram);
        else
            m_scene->displayStateDiagram(diagram);
        fitDiagram();
        setDiagramStatus(undrawn);
        return;
    case DiagramType::Sequence:
        m_scene->displaySequenceDiagram(diagram);
        fitDiagram();
        setDiagramStatus(undrawn);
        return;
    default:
        break;
    }
    // Types without a case above clear the old picture and are named in the status line. Both
    // texts go into one arg() call, so a diagram name that contains %1 is not taken for a
    // placeholder.
    emptyDiagram();
    setDiagramStatus(tr("No view for %1 \"%2\"").arg(diagramTypeToString(diagram->diagramType), diagram->name));
}

void MainWindow::onElementClicked(RhapsodyElement::Ptr element)
{
    if (!element)
        return;
    // Set directly because the tree may have no row for the element; in that case this is all that
    // happens.
    m_propertiesWidget->setElement(element);
    const QModelIndex index = m_treeModel->indexForElement(element);
    if (index.isValid()) {
        // A change of the current item runs onTreeSelectionChanged(), which redraws the diagram
        // for the clicked element.
        m_treeView->setCurrentIndex(index);
        m_treeView->scrollTo(index);
    }
}

// A pattern item names its related class: select it in the tree, which shows it.
void MainWindow::onElementLinkClicked(const QString& guid)
{
    const RhapsodyElement::Ptr element = GuidIndex::instance().element(guid);
    if (!element || !m_currentProject)
        return;
    // Nested packages fill their rows on demand; open the way down to the element first.
    QList<RhapsodyElement::Ptr> ancestors;
    // Collects the way from the root down, the element itself left out: for a class in package B
    // inside A the list is project, A, B. The parent links are weak, so lock() gives null at the
    // top or when a parent is gone, which ends the walk.
    for (RhapsodyElement::Ptr up = element->parent.lock(); up; up = up->parent.lock())
        ancestors.prepend(up);
    if (ancestors.isEmpty() || ancestors.first() != m_currentProject)
        return;  // not part of the project on screen
    // Has to go from the top down: a nested package can be found in the model after the rows of
    // its parent have been fetched, not before. An ancestor without a row is skipped.
    for (const RhapsodyElement::Ptr& ancestor : std::as_const(ancestors)) {
        const QModelIndex index = m_treeModel->indexForElement(ancestor);
        if (index.isValid() && m_treeModel->canFetchMore(index))
            m_treeModel->fetchMore(index);
    }
    const QModelIndex index = m_treeModel->indexForElement(element);
    if (!index.isValid())
        return;
    m_treeView->setCurrentIndex(index);
    m_treeView->scrollTo(index);
}

void MainWindow::onElementDoubleClicked(RhapsodyElement::Ptr element)
{
    if (!element)
        return;
    if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(element)) {
        m_scene->displayPackage(package);
        fitDiagram();
        // Also when the package is the tree's current item already, so no selection follows.
        setDiagramStatus(QString());
    }
    const QModelIndex index = m_treeModel->indexForElement(element);
    if (index.isValid()) {
        m_treeView->setCurrentIndex(index);
        m_treeView->expand(index);
    }
}

// The project-wide views keep the zoom: no fit after drawing.
void MainWindow::showProjectDiagram(const std::function<void()>& draw, const QString& status)
{
    if (!m_currentProject) {
        m_statusLabel->setText(tr("No project loaded"));
        return;
    }
    // The callback runs before this method returns and is not kept, so callers may pass a lambda
    // that captures this.
    draw();
    m_diagramView->updateLogoVisibility();
    // The overview's own note: the next selection replaces it like a diagram's.
    setDiagramStatus(status);
}

void MainWindow::showDomainDependencies()
{
    showProjectDiagram([this] { m_scene->displayDomainDependencies(); },
                       tr("Displaying domain dependency diagram"));
}

void MainWindow::showTypeHierarchy()
{
    showProjectDiagram([this] { m_scene->displayTypeHierarchy(); },
                       tr("Displaying type hierarchy diagram"));
}

void MainWindow::showBuildSets()
{
    showProjectDiagram([this] { m_scene->displayBuildSets(&m_patternDetector); },
                       tr("Displaying build sets diagram"));
}

void MainWindow::askAiAboutSelection()
{
    if (!m_aiDock)
        return;
    if (m_aiDock->isHidden())
        m_aiDock->show();
    m_aiDock->raise();
    const RhapsodyElement::Ptr element = m_treeModel->elementForIndex(m_treeView->currentIndex());
    if (element) {
        // Without a current item in the tree the dock opens and nothing is asked.
        m_aiDock->setContextElement(element);
        m_aiDock->askAboutContext(QString());
    }
}

void MainWindow::onElementRenamed(RhapsodyElement::Ptr element, QString oldName)
{
    Q_UNUSED(oldName);
    if (m_aiDock)
        m_aiDock->setContextElement(element);
}

void MainWindow::onDomainSubsystemCreated(RhapsodySubsystem::Ptr subsystem)
{
    if (!m_treeModel || !subsystem)
        return;
    m_treeModel->addSubsystem(subsystem);
    // Looked up by GUID after the insertion, since there is no index before the model has the row.
    const QModelIndex index = m_treeModel->indexForGuid(subsystem->guid);
    if (!index.isValid())
        return;
    // The parent is opened first, so that the new row is laid out when it is scrolled to. Making
    // it current then draws the package through onTreeSelectionChanged().
    m_treeView->expand(index.parent());
    m_treeView->scrollTo(index);
    m_treeView->setCurrentIndex(index);
}

void MainWindow::onDomainElementAdded(RhapsodySubsystem::Ptr subsystem)
{
    if (!m_treeModel || !subsystem)
        return;
    m_treeModel->refreshSubsystem(subsystem);
    // Taken after the refresh, because an index from before could have become invalid. The row is
    // opened but not made current, so the picture does not follow the way it does for a new
    // package.
    const QModelIndex index = m_treeModel->indexForGuid(subsystem->guid);
    if (index.isValid())
        m_treeView->expand(index);
}

} // namespace quillmar
