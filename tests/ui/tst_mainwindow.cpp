// The main window: menus, toolbar, status bar, settings, project loading on the worker
// thread, the current project, drag and drop, and the selection road.
#include "TestSupport.h"
#include "widgets/ScriptedDialogs.h"
#include "ui/WindowFixtures.h"

#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/LdmPatternDetector.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyStatechart.h"
#include "model/RhapsodyUseCase.h"
#include "model/RhapsodyProject.h"
#include "parser/GuidIndex.h"
#include "parser/ProjectLoader.h"
#include "ui/AiSettingsDialog.h"
#include "ui/MainWindow.h"
#include "model/RhapsodyDiagram.h"
#include "model/VirtualFolder.h"
#include "view/BlockItem.h"
#include "view/LifelineItem.h"
#include "view/PackageItem.h"
#include "view/StateItem.h"
#include "view/UseCaseItem.h"
#include "view/DiagramScene.h"
#include "view/DiagramView.h"
#include "view/RhapsodyTreeModel.h"
#include "agent/ModelContextBuilder.h"
#include "widgets/AiChatDockWidget.h"
#include "widgets/PropertiesWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace quillmar;

namespace {

// Drives a real main window through its menus, toolbar, drops and signals, and checks what a user
// would see: title, labels, tree, scene, property panel and assistant dock. One-time setup saves
// the example project as JSON in a temporary directory; tests open that form synchronously, or
// import the original on a worker thread and wait until the window has taken over the result.
// Static helpers find the widgets, mainly by object name, so renaming an object breaks the
// lookups. Settings, the GUID index, the position cache and PATH belong to the process, not to a
// window. Expected log messages are announced before the call that logs them.
const QString exampleProject = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
// Run with python3 by answersWhileImporting, which has it write a model of a requested size into a
// temporary directory.
const QString generator = QStringLiteral(QUILLMAR_SOURCE_DIR "/tools/genmodel/genmodel.py");

// Counts the paint events of one widget.
class PaintCounter : public QObject
{
public:
    // The importing test sets this back to 0 once the load has started, so paints caused by
    // showing the window do not count.
    int paints = 0;
    // Handing on the base class result, which is false, lets the event travel on to the watched
    // widget. Returning true here would swallow the paint event, and the widget would not be drawn
    // while it is being counted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Joins the texts with a slash and keeps the mnemonic ampersands: "&File" and "&Open..." give
// "&File/&Open...". Paths written in the tests must contain the ampersands in the same places.
QString actionPath(const QAction* action, const QString& prefix)
{
    return prefix.isEmpty() ? action->text() : prefix + QLatin1Char('/') + action->text();
}

// Every action of a menu tree as "path" -> action, submenus included.
void collectActions(QMenu* menu, const QString& prefix, QMap<QString, QAction*>& out)
{
    // An action that owns a submenu is not entered itself; its text just becomes part of its
    // children's paths. Two entries with the same path would share one key, the later replacing
    // the earlier, and the count in menuOrder would drop.
    for (QAction* action : menu->actions()) {
        // A separator is an action too and would otherwise be entered as one more menu entry.
        if (action->isSeparator())
            continue;
        const QString path = actionPath(action, prefix);
        if (QMenu* sub = action->menu())
            collectActions(sub, path, out);
        else
            out.insert(path, action);
    }
}

} // namespace

// Qt Test runs initTestCase once, then init before each test function, and again before each data
// row where a _data slot supplies rows. The test functions build their own windows, so what can
// leak from one to the next is process-wide state, not window state.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Empty until initTestCase has run. Qt Test calls the _data slots after that, so
    // dragAndDrop_data can already use the path in its rows.
    QString m_jsonProject; // the example, saved in the native form

    // Gives null for an unknown name, and callers use the result at once, so the name passed here
    // must match the label's object name exactly.
    static QLabel* label(MainWindow& window, const char* name)
    {
        return window.findChild<QLabel*>(QString::fromLatin1(name));
    }
    static QTreeView* tree(MainWindow& window) { return window.findChild<QTreeView*>(QStringLiteral("projectTree")); }
    // The cast needs the view to hold the tree model directly. If a proxy model were put between
    // them, this would return null and the helpers built on it would stop working.
    static RhapsodyTreeModel* treeModel(MainWindow& window)
    {
        return qobject_cast<RhapsodyTreeModel*>(tree(window)->model());
    }
    static DiagramView* view(MainWindow& window)
    {
        return window.findChild<DiagramView*>(QStringLiteral("diagramView"));
    }
    static DiagramScene* scene(MainWindow& window) { return qobject_cast<DiagramScene*>(view(window)->scene()); }
    static PropertiesWidget* panel(MainWindow& window)
    {
        return window.findChild<PropertiesWidget*>(QStringLiteral("propertiesWidget"));
    }
    // The map is a snapshot of pointers owned by the window. State read through a pointer is
    // current, but entries added to a menu later are missing until the map is built again. Each
    // entry of the menu bar has to carry a menu, as its menu pointer is followed without a check.
    static QMap<QString, QAction*> menuActions(MainWindow& window)
    {
        QMap<QString, QAction*> actions;
        for (QAction* top : window.menuBar()->actions())
            collectActions(top->menu(), top->text(), actions);
        return actions;
    }
    // Compares the whole text and returns the first match, or null when the toolbar has no such
    // action.
    static QAction* toolbarAction(MainWindow& window, const QString& text)
    {
        auto* toolbar = window.findChild<QToolBar*>(QStringLiteral("mainToolbar"));
        for (QAction* action : toolbar->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    // An import counts as running while the window has a QThread child, so with none running the
    // condition holds at once. The thread's end does not prove that the window has shown the
    // result; tests therefore wait afterwards for the project, the title or a dialog as well.
    static void waitForImport(MainWindow& window)
    {
        test::waitUntil([&] { return !window.findChild<QThread*>(); });
    }
    // Both names must equal those the window stores under; otherwise init would clear the wrong
    // store and settingsRoundTrip would find nothing. The QSettings destructor writes pending
    // changes, so a temporary object as in init is enough to make a change take effect.
    static std::unique_ptr<QSettings> settings()
    {
        return std::make_unique<QSettings>(QStringLiteral("OrlithSystems"), QStringLiteral("Quillmar"));
    }
    // The element the assistant is asked about, as its dock names it.
    static QString dockContext(MainWindow& window)
    {
        // The label is recognized by how its text begins, and the first match wins. If the dock's
        // wording changes, the result is an empty string, and the comparison in the test shows
        // that.
        for (QLabel* label : window.findChild<AiChatDockWidget*>()->findChildren<QLabel*>()) {
            if (label->text().startsWith(QLatin1String("Context: "))
                || label->text().startsWith(QLatin1String("No model context")))
                return label->text();
        }
        return QString();
    }
    // Builds the expected text with the program's own path builder. Comparisons with it therefore
    // check which element the dock was given, not how a path is spelled.
    static QString contextOf(const RhapsodyElement::Ptr& element)
    {
        return QStringLiteral("Context: ") + ModelContextBuilder::elementPath(element);
    }
    static QList<BlockItem*> blocks(MainWindow& window)
    {
        // A scene lists nested items along with top-level ones, and the cast drops those that are
        // not blocks. The order is the stacking order from the top, not the package's class order,
        // so first() is good for a lone block or where membership in the package is enough.
        QList<BlockItem*> found;
        for (QGraphicsItem* item : scene(window)->items()) {
            if (auto* block = dynamic_cast<BlockItem*>(item))
                found << block;
        }
        return found;
    }
    // Adds 1 for each scene item that is an Item or derived from it, and 0 for the others, since
    // the comparison with nullptr converts to an integer.
    template <typename Item>
    static int countItems(MainWindow& window)
    {
        int n = 0;
        for (QGraphicsItem* item : scene(window)->items())
            n += dynamic_cast<Item*>(item) != nullptr;
        return n;
    }
    // Searches the project's top level: a nested package gives null even if the name fits. A
    // project must be loaded before the call.
    static RhapsodySubsystem::Ptr package(MainWindow& window, const QString& name)
    {
        for (const auto& p : window.currentProject()->subsystems) {
            if (p->name == name)
                return p;
        }
        return nullptr;
    }
    // Looks at the classes the package holds directly and takes the first with exactly this name.
    // The package pointer must not be null.
    static RhapsodyClass::Ptr block(const RhapsodySubsystem::Ptr& p, const QString& name)
    {
        for (const auto& c : p->classes) {
            if (c->name == name)
                return c;
        }
        return nullptr;
    }
    static void select(MainWindow& window, const RhapsodyElement::Ptr& element)
    {
        const QModelIndex index = treeModel(window)->indexForElement(element);
        // A failed check leaves this helper but not the test that called it. That test is already
        // marked as failed and goes on with the previous selection, so follow-up failures may have
        // their cause here.
        QVERIFY2(index.isValid(), qPrintable(element->name));
        // Changing the current item is the trigger for the window's selection handling. The tests
        // compare panel, dock and scene right after this call, so they rely on that handling
        // finishing before it returns.
        tree(window)->setCurrentIndex(index);
    }
    // The reverse of select: maps the tree's current index back to the model element, so tests
    // compare elements by identity rather than rows or texts.
    static RhapsodyElement::Ptr currentTreeElement(MainWindow& window)
    {
        return treeModel(window)->elementForIndex(tree(window)->currentIndex());
    }
    static QPoint viewPoint(MainWindow& window, const QGraphicsItem* item)
    {
        return view(window)->mapFromScene(item->sceneBoundingRect().center());
    }

    // The copy is put into the original's directory, beside the exported domain files such as
    // Sensors.json, and the project file alone is copied. This gives tests as many distinct
    // project paths as they need without another export.
    QString copyJson(const QString& name) const
    {
        const QString target = QFileInfo(m_jsonProject).dir().filePath(name);
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier test has
        // to go first.
        QFile::remove(target);
        QFile::copy(m_jsonProject, target);
        return target;
    }

private slots:
    // If a check fails here, Qt Test does not run the test functions, which suits them because
    // they depend on the paths set up below.
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
        ProjectLoader loader;
        // The expectation has to be in place before the load that logs the warning. The same order
        // holds at the other imports of the example in this class.
        test::expectExampleProfileWarning();
        QVERIFY(loader.loadProject(exampleProject));
        JsonExporter writer;
        // The exporter is given a directory, not a file name. It leaves project.json there with
        // the domain files beside it, and m_jsonProject points at the former.
        QVERIFY(writer.exportProject(loader.project(), QDir(m_tmp.filePath(QStringLiteral("json")))));
        m_jsonProject = m_tmp.filePath(QStringLiteral("json/project.json"));
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        // A new window restores its size and its recent files from this store. Without clearing
        // it, the row for the empty recent menu would find files opened by an earlier test.
        settings()->clear();
    }

    void menus_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");

        // The path serves both as the row's name and as the lookup key. The defaults describe an
        // enabled, plain action, so a row states the flags just where the entry differs.
        const auto row = [](const char* path, const QKeySequence& key, const char* tip, bool enabled = true,
                            bool checkable = false, bool checked = false) {
            QTest::newRow(path) << QString::fromUtf8(path) << key << QString::fromUtf8(tip) << enabled << checkable
                                << checked;
        };
        // Standard keys are passed as enumerators because Qt maps them to different key
        // combinations on different platforms; the window's action and the expected value then
        // resolve alike.
        row("&File/&Open...", QKeySequence::Open, "Open a Quillmar project (JSON format)");
        row("&File/&Import/Import from &Rhapsody...", QKeySequence("Ctrl+Shift+O"),
            "Import model from IBM Rational Rhapsody (.rpyx)");
        // A disabled placeholder stands in the menu as long as no file has been opened, which
        // holds here because init has cleared the stored list.
        row("&File/Recent Projects/(No recent files)", QKeySequence(), "", false);
        row("&File/&Close Project", QKeySequence::Close, "");
        row("&File/&Save...", QKeySequence("Ctrl+S"), "Save model to JSON files (one per domain)");
        row("&File/&Export/Export to &IDL...", QKeySequence("Ctrl+E"), "Export model to OMG IDL format for DDS");
        row("&File/&Export/Export &PSM Document (All Modules)...", QKeySequence("Ctrl+Shift+P"),
            "Export complete PSM document with all module diagrams as HTML/PDF");
        row("&File/&Export/Export PDF &Document (All Domains)...", QKeySequence("Ctrl+Shift+D"),
            "Export all domain diagrams and AI summaries to a PDF document");
        row("&File/E&xit", QKeySequence::Quit, "");
        row("&View/Zoom &In", QKeySequence::ZoomIn, "");
        row("&View/Zoom &Out", QKeySequence::ZoomOut, "");
        row("&View/Zoom to &Fit", QKeySequence("Ctrl+0"), "");
        row("&View/&Reset Zoom", QKeySequence("Ctrl+1"), "");
        // Checked from the start, which zoomAndLayoutCommands relies on: its first trigger
        // switches the layout off.
        row("&View/&Auto Layout", QKeySequence(), "", true, true, true);
        row("&View/&Domain Dependencies", QKeySequence("Ctrl+D"), "");
        row("&View/&Type Hierarchy", QKeySequence("Ctrl+T"), "");
        row("&View/&Build Sets", QKeySequence("Ctrl+B"), "");
        // Disabled because no project is open in this test. jsonOpen checks that opening one
        // enables this entry and the one for the selection.
        row("&Tools/&AI Assistant", QKeySequence("Ctrl+Shift+A"), "Toggle AI Assistant panel", false, true);
        row("&Tools/Ask AI About &Selection...", QKeySequence("Ctrl+Shift+Q"),
            "Ask the AI assistant about the selected element", false);
        row("&Tools/AI Se&ttings...", QKeySequence(), "Configure AI assistant settings");
        row("&Help/&About Quillmar", QKeySequence::HelpContents, "");
    }

    void menus()
    {
        QFETCH(QString, path);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, tip);
        QFETCH(bool, enabled);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        MainWindow window;
        // An entry that is missing or was renamed comes back as null, and the next check then
        // names the path that was looked for.
        QAction* action = menuActions(window).value(path);
        QVERIFY2(action, qPrintable(path));
        QCOMPARE(action->shortcut(), shortcut);
        // An action without its own tip reports its text without the mnemonic.
        if (!tip.isEmpty())
            QCOMPARE(action->toolTip(), tip);
        QCOMPARE(action->isEnabled(), enabled);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->isChecked(), checked);
    }

    void menuOrder()
    {
        MainWindow window;
        QStringList menus;
        for (QAction* top : window.menuBar()->actions())
            menus << top->text();
        QCOMPARE(menus, (QStringList{"&File", "&View", "&Tools", "&Help"}));
        // Submenu titles and separators are not counted, but the placeholder of the empty recent
        // menu is. The number thus equals the rows in menus_data, and a new menu entry needs both
        // a row there and a higher count here.
        QCOMPARE(menuActions(window).size(), 21);
        QVERIFY(window.findChild<QMenu*>(QStringLiteral("recentMenu")));
    }

    // Within one menu (and the menu bar) no two entries share a mnemonic, so Alt+letter
    // always reaches one entry.
    void mnemonicsDistinctPerMenu()
    {
        MainWindow window;
        // The menu bar forms the first group. The search for menus below is recursive, so each
        // submenu adds a group of its own.
        QList<QList<QAction*>> groups{window.menuBar()->actions()};
        for (QMenu* menu : window.findChildren<QMenu*>())
            groups << menu->actions();
        for (const QList<QAction*>& actions : groups) {
            // Starts empty for each group, since the same letter may be used again in a different
            // menu.
            QMap<QChar, QString> seen;
            for (QAction* action : actions) {
                const QString text = action->text();
                // Stopping one short of the end keeps the look at the following character inside
                // the text, even if the text ends in an ampersand.
                for (int i = 0; i + 1 < text.size(); ++i) {
                    if (text.at(i) != QLatin1Char('&'))
                        continue;
                    // A doubled ampersand stands for a literal one and is stepped over as a pair.
                    // In "R&&D &Tool" the loop meets the first at index 1, moves to 2 and goes on
                    // at 3, and then finds the mnemonic T behind the ampersand at index 5.
                    if (text.at(i + 1) == QLatin1Char('&')) {
                        ++i;
                        continue;
                    }
                    // Lower case makes "&Save" and a second entry marked with a small s collide,
                    // as they would on the keyboard.
                    const QChar key = text.at(i + 1).toLower();
                    QVERIFY2(!seen.contains(key), qPrintable(seen.value(key) + QStringLiteral(" and ") + text));
                    seen.insert(key, text);
                    break;
                }
            }
        }
    }

    // Build IDL has no row here because its state and tip depend on PATH; buildIdlAvailability
    // covers it.
    void toolbar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::newRow("Open") << "Open" << "Open" << false << false;
        QTest::newRow("Select") << "Select" << "Select Tool: Click to navigate in tree, double-click to view diagram"
                                << true << true;
        QTest::newRow("Move") << "Move" << "Move Tool: Drag blocks to reposition them" << true << false;
        QTest::newRow("Zoom In") << "Zoom In" << "Zoom In" << false << false;
        QTest::newRow("Zoom Out") << "Zoom Out" << "Zoom Out" << false << false;
        QTest::newRow("Fit") << "Fit" << "Fit" << false << false;
    }

    void toolbar()
    {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        MainWindow window;
        auto* bar = window.findChild<QToolBar*>(QStringLiteral("mainToolbar"));
        QVERIFY(bar);
        QCOMPARE(bar->windowTitle(), QStringLiteral("Main"));
        QVERIFY(!bar->isMovable());
        QCOMPARE(bar->iconSize(), QSize(24, 24));
        QStringList texts;
        // Separators are written as a bar so that the comparison covers the grouping of the
        // actions as well as their order.
        for (QAction* action : bar->actions())
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(texts, (QStringList{"Open", "Build IDL", "|", "Select", "Move", "|", "Zoom In", "Zoom Out", "Fit"}));
        QAction* action = toolbarAction(window, text);
        QCOMPARE(action->toolTip(), tip);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->isChecked(), checked);
        QVERIFY(!action->icon().isNull());
    }

    void toolExclusiveAndStatus()
    {
        MainWindow window;
        QAction* select = toolbarAction(window, QStringLiteral("Select"));
        QAction* move = toolbarAction(window, QStringLiteral("Move"));
        // Triggering a checkable action toggles it as a click would. Both actions are examined
        // after each step, because checking one has to uncheck the other.
        move->trigger();
        QVERIFY(move->isChecked() && !select->isChecked());
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Move Tool: Drag blocks to reposition"));
        select->trigger();
        QVERIFY(select->isChecked() && !move->isChecked());
        QCOMPARE(label(window, "statusLabel")->text(),
                 QStringLiteral("Select Tool: Click to navigate, double-click to view"));
    }

    void buildIdlAvailability_data()
    {
        QTest::addColumn<bool>("onPath");
        QTest::newRow("missing") << false;
        QTest::newRow("stand-in on PATH") << true;
    }

    void buildIdlAvailability()
    {
        QFETCH(bool, onPath);
        // PATH belongs to the whole process, so the old value is kept in order to put it back once
        // the window exists.
        const QByteArray savedPath = qgetenv("PATH");
        QTemporaryDir bin;
        if (onPath) {
            QFile script(bin.filePath(QStringLiteral("orlithdds-idl")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // What the script does is of no interest to this test; an executable file of the
            // expected name on PATH is enough.
            script.write("#!/bin/sh\nexit 0\n");
            script.close();
            // A newly written file has no execute permission, and without it the file would not
            // count as a program.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // Putting the temporary directory first makes the script win over a tool of the same
            // name installed on the machine. The colon is the separator for PATH on Unix.
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + savedPath);
        } else {
            // PATH now holds just an empty directory, so a tool installed on the machine cannot
            // turn the "missing" row into the other one.
            qputenv("PATH", QFile::encodeName(bin.path()));
        }
        MainWindow window;
        // Restored before the checks, because a failing check returns at once and would leave the
        // changed PATH to the tests that follow. The checks still hold as the window decided about
        // the action while it was constructed.
        qputenv("PATH", savedPath);
        QAction* build = toolbarAction(window, QStringLiteral("Build IDL"));
        QCOMPARE(build->isEnabled(), onPath);
        QCOMPARE(build->toolTip(), onPath ? QStringLiteral("Generate C++ from an IDL file using orlithdds-idl")
                                          : QStringLiteral("Build IDL disabled: orlithdds-idl not found on PATH"));
    }

    void statusBarAtStart()
    {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - SysML Viewer"));
        QCOMPARE(window.minimumSize(), QSize(1024, 768));
        QVERIFY(window.acceptDrops());
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Ready"));
        QCOMPARE(label(window, "loadTimeLabel")->toolTip(), QStringLiteral("Model Statistics"));
        QCOMPARE(label(window, "statisticsLabel")->toolTip(), QStringLiteral("Total Elements"));
        QVERIFY(label(window, "statisticsLabel")->text().isEmpty());
        auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        // The window is not shown in this test, so isVisible() would be false for the bar whatever
        // its own state. isHidden() tells whether the widget itself is hidden, which is the point
        // here and for the dock below.
        QVERIFY(bar && bar->isHidden());
        QCOMPARE(bar->format(), QStringLiteral("%p%"));
        auto* dock = window.findChild<AiChatDockWidget*>(QStringLiteral("aiChatDock"));
        QVERIFY(dock);
        QVERIFY(dock->isHidden());
        QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    }

    void aboutBox()
    {
        // Stands in for the real dialogs while it lives: it records what was asked, and paths
        // queued in it answer the file dialogs. It is created before the window action that opens
        // a dialog, as a real modal box would wait for a user.
        test::ScriptedDialogs dialogs;
        MainWindow window;
        window.about();
        QCOMPARE(dialogs.requests.size(), 1);
        const DialogRequest& box = dialogs.requests.first();
        QCOMPARE(box.kind, DialogRequest::About);
        QCOMPARE(box.title, QStringLiteral("About Quillmar"));
        QCOMPARE(box.text, QStringLiteral("<h3>Quillmar SysML Viewer</h3><p>Version 0.1.0</p>"
                                          "<p>A viewer for IBM Rational Rhapsody SysML models.</p>"));
        QCOMPARE(box.textFormat, Qt::RichText);
        QVERIFY(!box.iconPixmap.isNull());
        QVERIFY(box.iconPixmap.width() <= 64 && box.iconPixmap.height() <= 64);
    }

    void settingsRoundTrip()
    {
        const QString first = copyJson(QStringLiteral("First.json"));
        {
            // The inner scope destroys this window before the settings are read, so the checks
            // below see what a finished session has left behind.
            MainWindow window;
            window.resize(1300, 900);
            window.openProject(first);
            // Emptied first, so that the one entry added next is a known value and not mixed with
            // positions from the project just opened.
            DiagramPositionCache::instance().clear();
            DiagramPositionCache::instance().setPosition(QStringLiteral("GUID p:GUID c"), QPointF(12, 34));
            window.close();
        }
        {
            auto stored = settings();
            QCOMPARE(stored->value(QStringLiteral("recentFiles")).toStringList(), QStringList{first});
            QVERIFY(!stored->value(QStringLiteral("geometry")).toByteArray().isEmpty());
            QVERIFY(!stored->value(QStringLiteral("windowState")).toByteArray().isEmpty());
            QVERIFY(stored->childGroups().contains(QStringLiteral("DiagramPositions")));
            // The recent list is taken as stored, not cut to ten.
            QStringList many;
            for (int i = 0; i < 12; ++i)
                many << QStringLiteral("/nowhere/p%1.json").arg(i);
            // Writes twelve entries straight into the store, past the window that would have kept
            // its list to ten. The paths do not need to exist, since the menu is counted here and
            // its entries are not opened.
            stored->setValue(QStringLiteral("recentFiles"), many);
        }
        // Drops the position from memory. When the next window finds it again, it must have come
        // from the settings.
        DiagramPositionCache::instance().clear();
        MainWindow window;
        QCOMPARE(window.size(), QSize(1300, 900));
        QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("GUID p:GUID c")), QPointF(12, 34));
        QCOMPARE(window.findChild<QMenu*>(QStringLiteral("recentMenu"))->actions().size(), 12);
    }

    // Checks the limit, the order, the handling of repeats and case in the recent list by opening
    // thirteen times: eleven files, one of them again, and one whose name differs in case alone.
    void recentFileRules()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        QStringList opened;
        // Eleven files are one more than the list holds, so opening P10 pushes P0 out.
        for (int i = 0; i < 11; ++i) {
            opened << copyJson(QStringLiteral("P%1.json").arg(i));
            window.openProject(opened.last());
        }
        // Again the second: it moves to the top, no duplicate.
        window.openProject(opened.at(1));
        // Differs only in case: a separate entry.
        const QString lower = copyJson(QStringLiteral("p1.json"));
        // Needs a file system that distinguishes case; otherwise making the copy would have
        // replaced P1.json.
        window.openProject(lower);
        QCOMPARE(dialogs.requests.size(), 0);
        auto* menu = window.findChild<QMenu*>(QStringLiteral("recentMenu"));
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // After the loop the list runs from P10 down to P1. Opening P1 again moves it to the
        // front, and p1 then goes before it, which makes eleven entries and drops the last, P2. P3
        // is therefore at the end and the length is ten.
        QCOMPARE(texts, (QStringList{"p1.json", "P1.json", "P10.json", "P9.json", "P8.json", "P7.json", "P6.json",
                                     "P5.json", "P4.json", "P3.json"}));
        // The entry shows just the file name, so the full path in its data is what tells equally
        // named files in different directories apart.
        QCOMPARE(menu->actions().first()->data().toString(), lower);
        QCOMPARE(menu->actions().first()->toolTip(), lower);

        // A recent .json entry opens as a JSON project.
        window.closeProject();
        // Index 2 is P10.json in the list above; closing the project has not changed the order.
        menu->actions().at(2)->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - P10.json"));
        // A JSON project is read inside the call, on the GUI thread. A QThread child here would
        // mean the entry had been sent down the import road instead.
        QVERIFY(!window.findChild<QThread*>());
    }

    void jsonOpen()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        // A previous import left its GUIDs in the index.
        GuidIndex::instance().addEntry(QStringLiteral("GUID stale"), QStringLiteral("Type"), QStringLiteral("Stale"),
                                       QStringLiteral("old.sbsx"));
        // The queued path is the answer to the file dialog that the call below opens.
        dialogs.paths.enqueue(m_jsonProject);
        window.openProject();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().kind, DialogRequest::OpenFile);
        QCOMPARE(dialogs.requests.first().title, QStringLiteral("Open Project"));
        QCOMPARE(dialogs.requests.first().text, QStringLiteral("Quillmar Projects (project.json *.json);;All Files (*)"));
        QVERIFY(window.currentProject());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - project.json"));
        // A second importer reads the same file and supplies the expected numbers, so the test
        // does not have to change when the example grows.
        JsonImporter counts;
        QVERIFY(counts.importProject(m_jsonProject));
        QCOMPARE(label(window, "statusLabel")->text(),
                 QStringLiteral("Loaded JSON project: %1 domains, %2 classes, %3 types")
                     .arg(counts.importedDomainCount())
                     .arg(counts.importedClassCount())
                     .arg(counts.importedTypeCount()));
        // The sum takes in classes, types and use cases, but not the domains, which appear in the
        // status text alone.
        QCOMPARE(label(window, "statisticsLabel")->text(),
                 QStringLiteral("%1 elements")
                     .arg(counts.importedClassCount() + counts.importedTypeCount() + counts.importedUseCaseCount()));
        QVERIFY(menuActions(window).value(QStringLiteral("&Tools/&AI Assistant"))->isEnabled());
        QVERIFY(menuActions(window).value(QStringLiteral("&Tools/Ask AI About &Selection..."))->isEnabled());
        QVERIFY(treeModel(window)->indexForElement(window.currentProject()->subsystems.first()).isValid());
        QVERIFY(!GuidIndex::instance().contains(QStringLiteral("GUID stale")));
        // The assistant's dock is given the opened project.
        QCOMPARE(dockContext(window), QStringLiteral("Context: %1 (project)").arg(window.currentProject()->name));
    }

    void jsonOpenFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        // The empty content tells the test not to write a file, so the path does not exist. The
        // marker in the text is later replaced with that path.
        QTest::newRow("missing") << "missing.json" << QString() << "File not found:\n%1";
        QTest::newRow("wrong schema") << "domain.json" << R"({"$schema": "quillmar-domain-v1"})"
                                      << "Failed to load JSON project:\nNot a valid Quillmar project file (schema: "
                                         "quillmar-domain-v1)";
    }

    void jsonOpenFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, text);
        test::ScriptedDialogs dialogs;
        MainWindow window;
        // A project is open before the failing attempt, so there is something that the failure
        // must leave untouched.
        window.openProject(m_jsonProject);
        const RhapsodyProject::Ptr before = window.currentProject();
        const QString path = m_tmp.filePath(file);
        if (!content.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content.toUtf8());
        }
        window.openProject(path);
        // Only some texts name the file.
        const QString expected = QString(text).replace(QStringLiteral("%1"), path);
        QCOMPARE(dialogs.shown(), QStringList{QStringLiteral("Load Error|") + expected});
        QCOMPARE(dialogs.requests.first().kind, DialogRequest::Warning);
        // Plain text keeps characters in a path or a parser message from being read as markup.
        QCOMPARE(dialogs.requests.first().textFormat, Qt::PlainText);
        // Compares the pointers: it must still be the same project object, not an equal one that
        // was loaded again.
        QCOMPARE(window.currentProject(), before);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - project.json"));
    }

    void rpyxImport()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        // Connected before the import begins, so the first progress values are recorded too.
        QSignalSpy values(bar, &QProgressBar::valueChanged);
        dialogs.paths.enqueue(exampleProject);
        test::expectExampleProfileWarning();
        window.importRhapsody();
        QCOMPARE(dialogs.requests.first().title, QStringLiteral("Import from Rhapsody"));
        QCOMPARE(dialogs.requests.first().text, QStringLiteral("Rhapsody Projects (*.rpyx);;All Files (*)"));
        // The import runs on its own thread: the call returned before anything was loaded.
        QVERIFY(!window.currentProject());
        // No event loop has run since the import was started, so this state is still exactly what
        // the call itself left behind.
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Loading project..."));
        QVERIFY(!bar->isHidden());
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
        // More than one change shows that the bar moved in steps and did not simply jump to its
        // end.
        QVERIFY(values.count() > 1);
        QCOMPARE(values.last().first().toInt(), bar->maximum());
        QVERIFY(bar->isHidden());
        // The one request is the file dialog from the beginning; an error box would have been a
        // second.
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Project loaded successfully"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - VehicleLDM.rpyx"));
        const RhapsodyProject::Ptr project = window.currentProject();
        // An imported project gets a fuller statistics text than a JSON one: packages, classes and
        // types here, closed by the patterns. The part between is left unchecked, as the start and
        // the end are matched separately.
        QVERIFY(label(window, "statisticsLabel")
                    ->text()
                    .startsWith(QStringLiteral(" %1 pkgs | %2 classes | %3 types | ")
                                    .arg(project->totalSubsystemCount())
                                    .arg(project->totalClassCount())
                                    .arg(project->totalTypeCount())));
        QVERIFY(label(window, "statisticsLabel")->text().endsWith(QStringLiteral(" patterns ")));
        // Matches a time with two decimals, for example " Loaded in 0.42s ". The spaces at both
        // ends are part of the label's text.
        QVERIFY(QRegularExpression(QStringLiteral("^ Loaded in \\d+\\.\\d\\ds $"))
                    .match(label(window, "loadTimeLabel")->text())
                    .hasMatch());
        QCOMPARE(window.findChild<QMenu*>(QStringLiteral("recentMenu"))->actions().first()->data().toString(),
                 exampleProject);
    }

    void failedImportKeepsPrevious()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        window.openProject(m_jsonProject);
        const RhapsodyProject::Ptr before = window.currentProject();
        const QString broken = test::fixturePath(QStringLiteral("loader/projects/truncated/Truncated.rpyx"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("\\AError: \"Failed to parse project file: XML error while "
                                                               "parsing project file: Premature end of document\\. "
                                                               "\\(at %1:11:2\\)\"\\z")
                                                    .arg(QRegularExpression::escape(broken))));
        // True says that the import was started, not that it succeeds. The failure arrives later
        // as a dialog.
        QVERIFY(window.loadProjectAsync(broken));
        waitForImport(window);
        // The previous project stays current, so waiting for a project would end at once and prove
        // nothing. The dialog is the sign that the failure has been handled.
        test::waitUntil([&] { return dialogs.requests.size() == 1; });
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().title, QStringLiteral("Load Error"));
        QVERIFY(dialogs.requests.first().text.startsWith(
            QStringLiteral("Failed to load project:\nFailed to parse project file: ")));
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Failed to load project"));
        // The statistics are cleared even though the earlier project is still shown, so the label
        // does not describe the current project at this point.
        QVERIFY(label(window, "statisticsLabel")->text().isEmpty());
        QCOMPARE(window.currentProject(), before);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - project.json"));
        QVERIFY(treeModel(window)->indexForElement(before->subsystems.first()).isValid());
    }

    // A package file cut short: the error is reported as load errors are, and the packages
    // that loaded are shown.
    void importWithUnreadablePackageFile()
    {
        QTemporaryDir dir;
        const QString source = QFileInfo(exampleProject).absolutePath();
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("VehicleLDM_rpy"))));
        QVERIFY(QFile::copy(exampleProject, dir.filePath(QStringLiteral("VehicleLDM.rpyx"))));
        // Works on a copy of the example, because one of its files is about to be cut and the
        // original must stay whole for other tests. The listing is flat and does not go into
        // subdirectories.
        for (const QString& name : QDir(source + QStringLiteral("/VehicleLDM_rpy")).entryList(QDir::Files))
            QVERIFY(QFile::copy(source + QStringLiteral("/VehicleLDM_rpy/") + name,
                                dir.filePath(QStringLiteral("VehicleLDM_rpy/") + name)));
        const QString cut = dir.filePath(QStringLiteral("VehicleLDM_rpy/Sensors.sbsx"));
        QFile file(cut);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Half the bytes leave the XML ending in the middle of an element. ReadWrite matters when
        // opening: plain WriteOnly would have emptied the file, and its size would then be 0.
        QVERIFY(file.resize(file.size() / 2));
        file.close();

        test::ScriptedDialogs dialogs;
        MainWindow window;
        test::expectExampleProfileWarning();
        // The place of the cut depends on the file's size, so line and column are matched as
        // digits while the path is matched literally.
        const QString where = QRegularExpression::escape(cut) + QStringLiteral(":\\d+:\\d+");
        // The same broken file is reported twice, as a warning by the scan and as an error by the
        // load, so both messages have to be announced.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AWarning: \"Failed to scan ") + where));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AError: \"Failed to load ") + where));
        QVERIFY(window.loadProjectAsync(dir.filePath(QStringLiteral("VehicleLDM.rpyx"))));
        waitForImport(window);
        test::waitUntil([&] { return dialogs.requests.size() == 1; });
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().title, QStringLiteral("Load Error"));
        const QString text = dialogs.requests.first().text;
        QVERIFY2(QRegularExpression(QStringLiteral("\\AThe project loaded without what these files hold, as they "
                                                   "could not be read:\nFailed to load ")
                                    + where + QStringLiteral(": XML error while parsing package file: "))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Project loaded with errors"));
        // A partly loaded import still replaces the title, unlike a failed one, which keeps the
        // old project and title.
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - VehicleLDM.rpyx"));
        const RhapsodyProject::Ptr project = window.currentProject();
        QVERIFY(project);
        QVERIFY(project->findSubsystem(QStringLiteral("Vehicle_Platform")));
        // The package from the cut file is missing altogether; it does not appear half filled.
        QVERIFY(!project->findSubsystem(QStringLiteral("Sensors")));
        QVERIFY(treeModel(window)->indexForElement(project->findSubsystem(QStringLiteral("Vehicle_Platform"))).isValid());
    }

    // A class unit cut short: the error reaches the window as a package file's does, and the
    // package that names it is shown.
    void importWithCutUnitFile()
    {
        QTemporaryDir dir;
        const QString fixture = test::fixturePath(QStringLiteral("rhapsody/named"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Fleet_rpy"))));
        QVERIFY(QFile::copy(fixture + QStringLiteral("/Fleet.rpyx"), dir.filePath(QStringLiteral("Fleet.rpyx"))));
        for (const QString& name : QDir(fixture + QStringLiteral("/Fleet_rpy")).entryList(QDir::Files))
            QVERIFY(QFile::copy(fixture + QStringLiteral("/Fleet_rpy/") + name, dir.filePath(QStringLiteral("Fleet_rpy/") + name)));
        // This time it is the file of a single class that is cut. The package naming it is read
        // from another file, so it can still be shown.
        const QString cut = dir.filePath(QStringLiteral("Fleet_rpy/Lidar_1.clsx"));
        QFile file(cut);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
        file.close();

        test::ScriptedDialogs dialogs;
        MainWindow window;
        // This warning concerns a different unit file from the one cut above, yet it is logged by
        // the same load and has to be announced too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AWarning: \".*Unit file Dashboard\\.pldx")));
        // One pattern serves both the logged message and the dialog, so the two must word the
        // error alike. It ends at "named at", leaving open the place from which the unit was
        // referred to.
        const QString error = QStringLiteral("Failed to load ") + QRegularExpression::escape(cut)
            + QStringLiteral(":\\d+:\\d+: XML error while parsing unit file: Premature end of document\\. \\(named at ");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AError: \"") + error));
        QVERIFY(window.loadProjectAsync(dir.filePath(QStringLiteral("Fleet.rpyx"))));
        waitForImport(window);
        test::waitUntil([&] { return dialogs.requests.size() == 1; });
        QCOMPARE(dialogs.requests.first().title, QStringLiteral("Load Error"));
        QVERIFY2(QRegularExpression(QStringLiteral("\\AThe project loaded without what these files hold, as they could not "
                                                   "be read:\n")
                                    + error)
                     .match(dialogs.requests.first().text)
                     .hasMatch(),
                 qPrintable(dialogs.requests.first().text));
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Project loaded with errors"));
        const RhapsodyProject::Ptr project = window.currentProject();
        QVERIFY(project);
        QVERIFY(treeModel(window)->indexForElement(project->findSubsystem(QStringLiteral("Vehicle"))).isValid());
    }

    // A JSON domain file that cannot be read: the others are shown, the file is named in the
    // same box.
    void jsonOpenWithUnreadableDomainFile()
    {
        QTemporaryDir dir;
        const QString source = QFileInfo(m_jsonProject).absolutePath();
        for (const QString& name : QDir(source).entryList(QDir::Files))
            QVERIFY(QFile::copy(source + QLatin1Char('/') + name, dir.filePath(name)));
        const QString broken = dir.filePath(QStringLiteral("Sensors.json"));
        // Opening with ReadWrite creates a file that does not exist. This check keeps a renamed
        // domain file from being replaced by a new empty one that nothing refers to.
        QVERIFY(QFileInfo::exists(broken));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
        file.close();

        test::ScriptedDialogs dialogs;
        MainWindow window;
        // The logged text is matched by its beginning; the details, with path and position, are
        // compared in the dialog text below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AJsonImporter: Failed to load domain file: ")));
        window.openProject(dir.filePath(QStringLiteral("project.json")));
        QVERIFY(window.currentProject());
        QVERIFY(window.currentProject()->findSubsystem(QStringLiteral("Vehicle_Platform")));
        QVERIFY(!window.currentProject()->findSubsystem(QStringLiteral("Sensors")));
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().title, QStringLiteral("Load Error"));
        QVERIFY2(QRegularExpression(QStringLiteral("\\AThe project loaded without what these files hold, as they could not "
                                                   "be read:\n%1:\\d+:\\d+: JSON parse error at offset \\d+: ")
                                        .arg(QRegularExpression::escape(broken)))
                     .match(dialogs.requests.first().text)
                     .hasMatch(),
                 qPrintable(dialogs.requests.first().text));
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Project loaded with errors"));
    }

    // A project that holds all its packages in the project file and lists only profiles of
    // the tool's installation shows its packages, with no error.
    void importOfPackagesInTheProjectFile()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        // An announced message is used up by one match. Two messages of this form are expected, so
        // the identical line has to stand here twice.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AWarning: \"Package file not found: \\$OMROOT")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AWarning: \"Package file not found: \\$OMROOT")));
        QVERIFY(window.loadProjectAsync(test::fixturePath(QStringLiteral("rhapsody/inproject/Tanks.rpyx"))));
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
        // Packages that cannot be found are logged as warnings, and the project still counts as
        // loaded successfully. Files that exist but cannot be read bring up the error box, as the
        // tests before this one show.
        QCOMPARE(dialogs.requests.size(), 0);
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Project loaded successfully"));
        QCOMPARE(window.currentProject()->subsystems.size(), 5);
        QVERIFY(treeModel(window)->indexForElement(window.currentProject()->findSubsystem(QString::fromUtf8("タンク"))).isValid());
    }

    void secondImportRefused()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        test::expectExampleProfileWarning();
        QVERIFY(window.loadProjectAsync(exampleProject));
        // No event loop runs between the two calls, so the window still treats the first import as
        // running. The refusal comes back as false together with one dialog.
        QVERIFY(!window.loadProjectAsync(exampleProject));
        QCOMPARE(dialogs.shown(), QStringList{"Loading in Progress|A project is already being loaded. Please wait."});
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
        // An empty path is refused even though no import is running any more.
        QVERIFY(!window.loadProjectAsync(QString()));
    }

    // A JSON project opened while an import runs is refused as a second import is: the
    // import's project and the GUID index it filled stay whole, never two projects mixed.
    void jsonOpenDuringImportRefused()
    {
        test::expectExampleProfileWarning();
        test::ScriptedDialogs dialogs;
        MainWindow window;
        QVERIFY(window.loadProjectAsync(exampleProject));
        window.openProject(m_jsonProject);
        // Covers the second way to open a project, the one with a file dialog. A path is queued in
        // case the dialog comes up before the refusal.
        dialogs.paths.enqueue(m_jsonProject);
        window.openProject();
        QVERIFY(!window.currentProject());
        QStringList warnings;
        for (const DialogRequest& request : std::as_const(dialogs.requests)) {
            // Picks out the warnings, so the result does not depend on whether the file dialog was
            // asked for as well.
            if (request.kind == DialogRequest::Warning)
                warnings << request.title + QLatin1Char('|') + request.text;
        }
        // Two equal warnings are expected, one for each way of opening.
        QCOMPARE(warnings, QStringList(2, QStringLiteral("Loading in Progress|A project is already being loaded. Please wait.")));

        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - VehicleLDM.rpyx"));
        // The index holds the imported elements themselves, not those of a JSON read.
        int checked = 0;
        for (const RhapsodySubsystem::Ptr& package : window.currentProject()->subsystems) {
            // Comparing pointers is the point: a JSON read of the same example could bring
            // elements with the same GUIDs, but they would be other objects.
            QCOMPARE(GuidIndex::instance().element(package->guid), RhapsodyElement::Ptr(package));
            for (const RhapsodyClass::Ptr& cls : package->classes) {
                QCOMPARE(GuidIndex::instance().element(cls->guid), RhapsodyElement::Ptr(cls));
                ++checked;
            }
        }
        // Without at least one class the loop above would pass without having compared any.
        QVERIFY(checked > 0);
        // Once the import has ended, the JSON project opens.
        window.openProject(m_jsonProject);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - project.json"));
    }

    // Double-clicking a pattern item in the property panel selects its related class in the
    // tree, also one in a nested package whose rows were not loaded yet, and shows it.
    void patternItemSelectsRelatedClass()
    {
        MainWindow window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openProject(m_jsonProject);
        // A detector of the test's own runs over the window's project to choose a pair of classes.
        // The panel must then list the same pattern for the class shown.
        LdmPatternDetector detector;
        detector.analyzeProject(window.currentProject());
        RhapsodyClass::Ptr shown;
        RhapsodyClass::Ptr related;
        for (const LdmPatternInstance& pattern : std::as_const(detector.patterns)) {
            // Patterns name their classes by GUID, and the index turns these into the objects of
            // the open project. A GUID that belongs to something other than a class gives null and
            // the pattern is skipped.
            auto from = std::dynamic_pointer_cast<RhapsodyClass>(GuidIndex::instance().element(pattern.primaryGuid));
            auto to = std::dynamic_pointer_cast<RhapsodyClass>(GuidIndex::instance().element(pattern.secondaryGuid));
            if (!from || !to || from == to)
                continue;
            // Prefer a class whose package is nested, so its rows are fetched on the way.
            const bool nested = std::dynamic_pointer_cast<RhapsodySubsystem>(to->parent.lock()->parent.lock()) != nullptr;
            // The first usable pair is kept as a fallback and gives way to a nested one, at which
            // the search ends. If the example had no nested case, the test would still run with
            // the fallback.
            if (!related || nested) {
                shown = from;
                related = to;
            }
            if (nested)
                break;
        }
        QVERIFY(shown && related);
        select(window, shown);
        auto* tabs = panel(window)->findChild<QTabWidget*>(QStringLiteral("propertyTabs"));
        // Tabs count from 0, so this is the fourth one. It must be in front, because the mouse
        // events below need a visible list.
        tabs->setCurrentIndex(3);
        auto* list = panel(window)->findChild<QListWidget*>(QStringLiteral("patternList"));
        QListWidgetItem* item = nullptr;
        for (int row = 0; row < list->count() && !item; ++row) {
            // The item carries the related class's GUID under this role, which tells it apart from
            // other patterns of the same class.
            if (list->item(row)->data(Qt::UserRole + 2).toString() == related->guid)
                item = list->item(row);
        }
        QVERIFY(item);
        QCOMPARE(item->toolTip(), QStringLiteral("Double-click to navigate to related class"));
        // The item's rectangle is usable for a click just when it lies within the viewport, so a
        // long list is scrolled first.
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        // A user's double-click begins with an ordinary click, so one is sent first. It must not
        // disturb the double-click that follows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(related));
        QCOMPARE(panel(window)->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), related->name);
        QCOMPARE(blocks(window).size(), 1);
        QCOMPARE(blocks(window).first()->rhapsodyClass(), related);
    }

    void closeProject()
    {
        MainWindow window;
        window.openProject(m_jsonProject);
        QAction* assistant = menuActions(window).value(QStringLiteral("&Tools/&AI Assistant"));
        assistant->trigger();
        auto* dock = window.findChild<AiChatDockWidget*>(QStringLiteral("aiChatDock"));
        // The dock was switched on while the window was still hidden. isVisible() needs the window
        // itself on screen, so the check has to come after this.
        window.show();
        QVERIFY(dock->isVisible());
        QVERIFY(assistant->isChecked());
        window.closeProject();
        QVERIFY(!window.currentProject());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - SysML Viewer"));
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("Ready"));
        QVERIFY(label(window, "statisticsLabel")->text().isEmpty());
        // No rows at the root means that the tree has dropped the closed project's elements.
        QCOMPARE(treeModel(window)->rowCount(), 0);
        QVERIFY(!panel(window)->isEnabled());
        QVERIFY(dock->isHidden());
        // The dock lets go of the closed project.
        QCOMPARE(dockContext(window), QStringLiteral("No model context. Select an element for context-aware assistance."));
        QVERIFY(!assistant->isEnabled() && !assistant->isChecked());
        QVERIFY(!menuActions(window).value(QStringLiteral("&Tools/Ask AI About &Selection..."))->isEnabled());
        // The View diagram commands now report that nothing is loaded.
        menuActions(window).value(QStringLiteral("&View/&Build Sets"))->trigger();
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("No project loaded"));
    }

    void dragAndDrop_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("rpyx") << QStringList{exampleProject} << true;
        // The suffix is compared with its case. The file does not need to exist, because the drag
        // is turned down by name.
        QTest::newRow("upper-case suffix") << QStringList{QStringLiteral("/tmp/Model.RPYX")} << false;
        // JSON projects open through the file dialog and the recent list, but a drop does not take
        // them.
        QTest::newRow("json") << QStringList{m_jsonProject} << false;
        // One importable file among those dragged is enough, even if it is not the first.
        QTest::newRow("json, then rpyx") << QStringList{m_jsonProject, exampleProject} << true;
    }

    void dragAndDrop()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);
        MainWindow window;
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts from the ignored state, so that an accepted event afterwards can be put down to
        // the window.
        enter.ignore();
        QCoreApplication::sendEvent(&window, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // An accepted drop imports the example.
        if (accepted)
            test::expectExampleProfileWarning();
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event is sent straight to the window, also after a refused drag. The drop handler
        // therefore has to turn down the wrong files itself and cannot count on the drag having
        // been stopped.
        QCoreApplication::sendEvent(&window, &drop);
        // The thread must exist as soon as the handler returns, which shows that the drop started
        // an import and did not load in place.
        QCOMPARE(bool(window.findChild<QThread*>()), accepted);
        waitForImport(window);
    }

    void dropTwoImportsFirst()
    {
        test::ScriptedDialogs dialogs;
        MainWindow window;
        // The directory stays empty, so the second dropped path leads nowhere. Trying to import it
        // would end in an error box, and the count of dialogs at the end rules that out.
        QTemporaryDir other;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(exampleProject), QUrl::fromLocalFile(other.filePath("Other.rpyx"))});
        // A drop reaches the widget that accepted the drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        test::expectExampleProfileWarning();
        QCoreApplication::sendEvent(&window, &drop);
        QVERIFY(window.findChild<QThread*>());
        waitForImport(window);
        test::waitUntil([&] { return window.windowTitle() == QStringLiteral("Quillmar - VehicleLDM.rpyx"); });
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillmar - VehicleLDM.rpyx"));
        QCOMPARE(dialogs.requests.size(), 0);
    }

    void answersWhileImporting()
    {
        QTemporaryDir dir;
        // Needs python3 on PATH; a generator that cannot be started or fails gives a result other
        // than 0. The size defaults to 4 and can be raised through the environment variable to
        // watch a longer load.
        QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                                   {generator, QStringLiteral("--out"), dir.path(), QStringLiteral("--size-mb"),
                                    qEnvironmentVariable("QUILLMAR_IMPORT_TEST_MB", QStringLiteral("4"))}),
                 0);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        PaintCounter painted;
        // The status label is watched because its text changes when the load starts, which makes a
        // repaint due if the event loop gets to run.
        label(window, "statusLabel")->installEventFilter(&painted);
        int ticks = 0;
        QTimer timer;
        // A timer with interval 0 fires whenever the event loop has worked off its pending events,
        // so the ticks measure how often the GUI thread came round.
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        int ticksWhileLoading = 0;
        int reportsWhileLoading = 0;
        int paintsWhileLoading = 0;
        // Counts reports until the project is there. Changes of the bar that come after the
        // hand-over do not show that the window was responsive during the load.
        connect(bar, &QProgressBar::valueChanged, this, [&] {
            if (!window.currentProject())
                ++reportsWhileLoading;
        });

        QVERIFY(window.loadProjectAsync(dir.filePath(QStringLiteral("BenchModel.rpyx"))));
        painted.paints = 0;
        timer.start();
        test::waitUntil([&] {
            // Copies the counters at each poll as long as there is no project, so the values from
            // the last poll before the hand-over remain. The live counters run on and would
            // include work done after the load.
            if (!window.currentProject()) {
                ticksWhileLoading = ticks;
                paintsWhileLoading = painted.paints;
            }
            return bool(window.currentProject());
        });
        // The GUI thread kept turning its event loop, took the progress reports and repainted
        // while the worker loaded.
        qInfo() << "While importing:" << ticksWhileLoading << "event-loop turns," << reportsWhileLoading
                << "progress reports," << paintsWhileLoading << "repaints of the status text";
        QVERIFY2(ticksWhileLoading > 0, qPrintable(QString::number(ticksWhileLoading)));
        QVERIFY2(reportsWhileLoading > 1, qPrintable(QString::number(reportsWhileLoading)));
        QVERIFY2(paintsWhileLoading > 0, qPrintable(QString::number(paintsWhileLoading)));
        QVERIFY(!window.currentProject()->subsystems.isEmpty());
    }

    void selection_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("diagram");
        QTest::newRow("package") << "package" << "package blocks";
        QTest::newRow("block") << "block" << "single block";
        QTest::newRow("attribute") << "attribute" << "empty";
        QTest::newRow("type") << "type" << "empty";
        QTest::newRow("class diagram") << "class diagram" << "diagram blocks";
        QTest::newRow("PIM folder") << "PIM folder" << "empty";
        QTest::newRow("project") << "project" << "empty";
    }

    // The second column names the kind of scene expected for the picked element; whatever does not
    // draw blocks must leave the scene empty.
    void selection()
    {
        QFETCH(QString, pick);
        QFETCH(QString, diagram);
        MainWindow window;
        window.show();
        // Imported: the native form does not carry the Rhapsody diagrams.
        test::expectExampleProfileWarning();
        QVERIFY(window.loadProjectAsync(exampleProject));
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
        const auto platform = package(window, QStringLiteral("Vehicle_Platform"));
        const auto vehicle = block(platform, QStringLiteral("Vehicle"));
        QVERIFY(platform && vehicle);
        // Fills the scene with several blocks first. An empty scene later on then shows that the
        // new selection cleared it, and the number of blocks serves as the reference for the class
        // diagram row.
        select(window, platform);
        const int platformBlocks = blocks(window).size();
        QVERIFY(platformBlocks > 1);

        RhapsodyElement::Ptr element;
        if (pick == QLatin1String("package")) {
            element = package(window, QStringLiteral("Sensors"));
        } else if (pick == QLatin1String("block")) {
            element = vehicle;
        } else if (pick == QLatin1String("attribute")) {
            element = vehicle->attributes.first();
        } else if (pick == QLatin1String("type")) {
            element = platform->types.first();
        } else if (pick == QLatin1String("class diagram")) {
            // The loop runs to the end, so the last matching diagram of the package is taken.
            for (const auto& d : platform->diagrams) {
                if (d->diagramType == DiagramType::Class || d->diagramType == DiagramType::BlockDefinition)
                    element = d;
            }
        } else if (pick == QLatin1String("PIM folder")) {
            // The folder exists in the tree and not among the project's packages, so it is reached
            // as the parent row of a package it contains.
            element = treeModel(window)->elementForIndex(treeModel(window)->indexForElement(platform).parent());
            QVERIFY(std::dynamic_pointer_cast<VirtualFolder>(element));
        } else {
            element = window.currentProject();
        }
        QVERIFY(element);
        // Attribute rows lie below their block. Expanding it lets the view fetch those rows before
        // the attribute's index is asked for.
        if (pick == QLatin1String("attribute"))
            tree(window)->expand(treeModel(window)->indexForElement(vehicle));
        select(window, element);

        // The panel and the assistant follow every selection.
        QCOMPARE(panel(window)->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), element->name);
        QCOMPARE(dockContext(window), contextOf(element));
        const QList<BlockItem*> shown = blocks(window);
        if (diagram == QLatin1String("package blocks")) {
            QVERIFY(!shown.isEmpty());
            const auto sensors = std::dynamic_pointer_cast<RhapsodySubsystem>(element);
            QVERIFY(sensors->classes.contains(shown.first()->rhapsodyClass()));
        } else if (diagram == QLatin1String("single block")) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first()->rhapsodyClass(), vehicle);
        } else if (diagram == QLatin1String("diagram blocks")) {
            // The package's blocks as the selected class diagram places them.
            QCOMPARE(shown.size(), platformBlocks);
            for (BlockItem* b : shown)
                QVERIFY(platform->classes.contains(b->rhapsodyClass()));
        } else {
            // Checks for items of any kind, not just blocks, so leftover connectors or labels
            // would fail here as well.
            QVERIFY(scene(window)->items().isEmpty());
        }
    }

    void clickOnBlockSelectsItInTree()
    {
        MainWindow window;
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openProject(m_jsonProject);
        const auto platform = package(window, QStringLiteral("Vehicle_Platform"));
        select(window, platform);
        BlockItem* engine = nullptr;
        for (BlockItem* b : blocks(window)) {
            if (b->rhapsodyClass() && b->rhapsodyClass()->name == QLatin1String("Engine"))
                engine = b;
        }
        QVERIFY(engine);
        // The class is kept apart from its item, because the selection made below redraws the
        // scene, after which the item pointer must not be used.
        const RhapsodyClass::Ptr engineClass = engine->rhapsodyClass();
        // Click the block's title bar, which nothing overlaps.
        const QPoint at = view(window)->mapFromScene(engine->mapToScene(engine->boundingRect().topLeft() + QPointF(8, 8)));

        // The Move tool only moves: selection and panel stay.
        toolbarAction(window, QStringLiteral("Move"))->trigger();
        QTest::mouseClick(view(window)->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(platform));
        QCOMPARE(panel(window)->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), platform->name);

        // The same point is clicked again with the other tool, so the different outcome is due to
        // the tool alone.
        toolbarAction(window, QStringLiteral("Select"))->trigger();
        QTest::mouseClick(view(window)->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(engineClass));
        QCOMPARE(panel(window)->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Engine"));
        // The tree selection then shows the block alone.
        QCOMPARE(blocks(window).size(), 1);
        QCOMPARE(blocks(window).first()->rhapsodyClass(), engineClass);
    }

    void doubleClickOnDiagram()
    {
        MainWindow window;
        window.show();
        window.openProject(m_jsonProject);
        const auto platform = package(window, QStringLiteral("Vehicle_Platform"));
        const auto sensors = package(window, QStringLiteral("Sensors"));
        select(window, platform);
        // A package shown on the diagram (as the overviews draw them), double-clicked.
        emit scene(window)->elementDoubleClicked(sensors);
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(sensors));
        QVERIFY(tree(window)->isExpanded(tree(window)->currentIndex()));
        QVERIFY(!blocks(window).isEmpty());
        QVERIFY(sensors->classes.contains(blocks(window).first()->rhapsodyClass()));

        const auto vehicle = block(platform, QStringLiteral("Vehicle"));
        // The signal is emitted by the test, so this covers how the window reacts and not how the
        // scene recognizes a double-click.
        emit scene(window)->elementDoubleClicked(vehicle);
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(vehicle));
        QVERIFY(tree(window)->isExpanded(tree(window)->currentIndex()));
        QCOMPARE(blocks(window).size(), 1);

        // Null elements and elements the tree does not hold change nothing but the panel.
        emit scene(window)->elementClicked(nullptr);
        // A class built here belongs to no project, so the tree has no index for it. The tree
        // selection has to stay on the block while the panel still shows the name.
        auto stranger = std::make_shared<RhapsodyClass>();
        stranger->name = QStringLiteral("Stranger");
        stranger->guid = QStringLiteral("GUID not-in-tree");
        emit scene(window)->elementClicked(stranger);
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(vehicle));
        QCOMPARE(panel(window)->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Stranger"));
    }

    // Behaviour elements and their folders pick their display modes.
    void behaviourSelection_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::newRow("statechart") << "statechart";
        QTest::newRow("state diagram") << "state diagram";
        QTest::newRow("sequence diagram") << "sequence diagram";
        QTest::newRow("use case") << "use case";
        QTest::newRow("Use Cases folder") << "Use Cases folder";
        QTest::newRow("State Charts folder") << "State Charts folder";
    }

    void behaviourSelection()
    {
        QFETCH(QString, pick);
        MainWindow window;
        window.show();
        test::expectExampleProfileWarning();
        QVERIFY(window.loadProjectAsync(exampleProject));
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });

        // Returns a predicate that holds its own copy of the name. It is called during the search,
        // after the argument of this outer call may be gone.
        const auto folderNamed = [](const QString& name) {
            return [name](const RhapsodyElement::Ptr& e) {
                return std::dynamic_pointer_cast<VirtualFolder>(e) && e->name == name;
            };
        };
        const auto diagramOf = [](DiagramType type) {
            return [type](const RhapsodyElement::Ptr& e) {
                auto d = std::dynamic_pointer_cast<RhapsodyDiagram>(e);
                return d && d->diagramType == type;
            };
        };
        RhapsodyElement::Ptr element;
        if (pick == QLatin1String("statechart"))
            element = test::findInTree(window, [](const RhapsodyElement::Ptr& e) { return bool(std::dynamic_pointer_cast<RhapsodyStatechart>(e)); });
        else if (pick == QLatin1String("state diagram"))
            element = test::findInTree(window, diagramOf(DiagramType::State));
        else if (pick == QLatin1String("sequence diagram"))
            element = test::findInTree(window, diagramOf(DiagramType::Sequence));
        else if (pick == QLatin1String("use case"))
            element = test::findInTree(window, [](const RhapsodyElement::Ptr& e) { return bool(std::dynamic_pointer_cast<RhapsodyUseCase>(e)); });
        else if (pick == QLatin1String("Use Cases folder"))
            element = test::findInTree(window, folderNamed(QStringLiteral("Use Cases")));
        else
            element = test::findInTree(window, folderNamed(QStringLiteral("State Charts")));
        // Without this check a kind of element missing from the example would reach select as a
        // null pointer; the message names the row.
        QVERIFY2(element, qPrintable(pick));
        select(window, element);

        // The lower-case prefix covers both "statechart" and "state diagram". The folder's row
        // starts with a capital letter and needs a condition of its own.
        if (pick.startsWith(QLatin1String("state")) || pick == QLatin1String("State Charts folder"))
            QVERIFY(countItems<StateItem>(window) > 0);
        else if (pick == QLatin1String("sequence diagram"))
            QVERIFY(countItems<LifelineItem>(window) > 0);
        else
            QVERIFY(countItems<UseCaseItem>(window) > 0);
    }

    void domainViewDrawsPackages()
    {
        MainWindow window;
        window.show();
        window.openProject(m_jsonProject);
        // Nothing has been selected in the tree, so the packages drawn come from the command
        // itself.
        menuActions(window).value(QStringLiteral("&View/&Domain Dependencies"))->trigger();
        QVERIFY(countItems<PackageItem>(window) > 0);
    }

    void viewCommandsKeepZoom_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("status");
        QTest::newRow("dependencies") << "&View/&Domain Dependencies" << "Displaying domain dependency diagram";
        QTest::newRow("hierarchy") << "&View/&Type Hierarchy" << "Displaying type hierarchy diagram";
        QTest::newRow("build sets") << "&View/&Build Sets" << "Displaying build sets diagram";
    }

    void viewCommandsKeepZoom()
    {
        QFETCH(QString, entry);
        QFETCH(QString, status);
        MainWindow window;
        window.show();
        // Tried first on an empty window: without a project the command must report that instead
        // of drawing.
        menuActions(window).value(entry)->trigger();
        QCOMPARE(label(window, "statusLabel")->text(), QStringLiteral("No project loaded"));

        window.openProject(m_jsonProject);
        select(window, package(window, QStringLiteral("Vehicle_Platform")));
        menuActions(window).value(QStringLiteral("&View/Zoom &In"))->trigger();
        // Keeps the whole transform and not just the scale, so a command that fitted or reset the
        // view would be noticed.
        const QTransform zoomed = view(window)->transform();
        menuActions(window).value(entry)->trigger();
        QCOMPARE(label(window, "statusLabel")->text(), status);
        QCOMPARE(view(window)->transform(), zoomed);
    }

    void zoomAndLayoutCommands()
    {
        MainWindow window;
        window.show();
        const auto actions = menuActions(window);
        const qreal start = view(window)->transform().m11();
        actions.value(QStringLiteral("&View/Zoom &In"))->trigger();
        // One step is a factor of 1.25, so a scale of 1 becomes 1.25, and the step out divides by
        // the same factor and returns to 1. QCOMPARE allows small rounding differences for
        // floating-point values.
        QCOMPARE(view(window)->transform().m11(), start * 1.25);
        actions.value(QStringLiteral("&View/Zoom &Out"))->trigger();
        QCOMPARE(view(window)->transform().m11(), start);
        actions.value(QStringLiteral("&View/Zoom &In"))->trigger();
        // The view is zoomed in just before, so the reset has something to undo. The result has to
        // be the identity transform, whatever the scale was at the start.
        actions.value(QStringLiteral("&View/&Reset Zoom"))->trigger();
        QCOMPARE(view(window)->transform(), QTransform());

        QAction* autoLayout = actions.value(QStringLiteral("&View/&Auto Layout"));
        autoLayout->trigger();
        // The action starts checked, so the first trigger turns the layout off and the second
        // turns it on again; the scene's own flag must follow both.
        QVERIFY(!scene(window)->m_autoLayout);
        autoLayout->trigger();
        QVERIFY(scene(window)->m_autoLayout);
    }

    void assistantDock()
    {
        MainWindow window;
        window.show();
        auto* dock = window.findChild<AiChatDockWidget*>(QStringLiteral("aiChatDock"));
        const auto actions = menuActions(window);
        QAction* assistant = actions.value(QStringLiteral("&Tools/&AI Assistant"));
        window.openProject(m_jsonProject);
        // No current item: the dock is only shown.
        actions.value(QStringLiteral("&Tools/Ask AI About &Selection..."))->trigger();
        QVERIFY(dock->isVisible());
        QVERIFY(assistant->isChecked());
        QVERIFY(dockContext(window).endsWith(QStringLiteral("(project)")));
        // Closing the dock itself unchecks the action.
        dock->close();
        QVERIFY(!assistant->isChecked());
        // Shows the dock again just because the action was really unchecked. Had it stayed checked
        // after the dock was closed, this trigger would have hidden the dock instead.
        assistant->trigger();
        QVERIFY(dock->isVisible());
        assistant->trigger();
        QVERIFY(dock->isHidden());

        const auto sensors = package(window, QStringLiteral("Sensors"));
        select(window, sensors);
        actions.value(QStringLiteral("&Tools/Ask AI About &Selection..."))->trigger();
        QVERIFY(dock->isVisible());
        QCOMPARE(dockContext(window), contextOf(sensors));
    }

    void aiSettingsDialog()
    {
        MainWindow window;
        window.show();
        auto* dock = window.findChild<AiChatDockWidget*>(QStringLiteral("aiChatDock"));
        // Collects one class name for each dialog that appears, plus a marker if its parent is not
        // the window. The final comparison thus covers the number, type and parent in one step.
        QStringList seen;
        // Closes the settings dialog once it runs modally.
        QTimer poll;
        poll.setInterval(10);
        // A modal dialog runs its own event loop inside the triggering call, which does not return
        // until the dialog closes. The timer fires within that inner loop; without it the test
        // would hang. Ticks with no such dialog open do nothing.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<AiSettingsDialog*>(QApplication::activeModalWidget())) {
                seen << QString::fromLatin1(dialog->metaObject()->className());
                if (dialog->parentWidget() != &window)
                    seen << QStringLiteral("wrong parent");
                dialog->reject();
            }
        });
        const auto closeNextDialog = [&] { poll.start(); };
        closeNextDialog();
        menuActions(window).value(QStringLiteral("&Tools/AI Se&ttings..."))->trigger();
        closeNextDialog();
        // The dock's request must lead to the same dialog as the menu entry, which accounts for
        // the second name in the list.
        emit dock->settingsRequested();
        QCOMPARE(seen, (QStringList{"quillmar::AiSettingsDialog", "quillmar::AiSettingsDialog"}));
    }

    void agentPackagesJoinTheTree()
    {
        MainWindow window;
        window.show();
        window.openProject(m_jsonProject);
        auto* dock = window.findChild<AiChatDockWidget*>(QStringLiteral("aiChatDock"));
        // The package is built here and handed over by the dock's signal, as if the assistant had
        // made it. The window has to add it to the project, which is checked below, since the test
        // does not do so.
        auto created = std::make_shared<RhapsodySubsystem>();
        created->name = QStringLiteral("Weather");
        created->guid = QStringLiteral("GUID 11111111-2222-3333-4444-555555555555");
        auto station = std::make_shared<RhapsodyClass>();
        station->name = QStringLiteral("Station");
        station->guid = QStringLiteral("GUID 11111111-2222-3333-4444-666666666666");
        created->addClass(station);
        emit dock->domainSubsystemCreated(created);
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(created));
        // The new row can be seen just when the row above it is open, so the parent's state is
        // checked and not that of the package.
        QVERIFY(tree(window)->isExpanded(tree(window)->currentIndex().parent()));
        QCOMPARE(dockContext(window), contextOf(created));
        // One block for the one class, Station, that the package holds so far.
        QCOMPARE(blocks(window).size(), 1);
        QVERIFY(window.currentProject()->subsystems.contains(created));

        // Moves the selection away from the new package, so that an unwanted jump back to it would
        // be noticed after the next signal.
        select(window, window.currentProject()->subsystems.first());
        auto later = std::make_shared<RhapsodyClass>();
        later->name = QStringLiteral("Sensor");
        later->guid = QStringLiteral("GUID 11111111-2222-3333-4444-777777777777");
        created->addClass(later);
        // Announces a change to a package that is already in the tree. Unlike the signal for a new
        // package, this one has to update the rows and leave the user's selection where it is.
        emit dock->domainElementAdded(created);
        QVERIFY(treeModel(window)->indexForElement(later).isValid());
        QCOMPARE(currentTreeElement(window), RhapsodyElement::Ptr(window.currentProject()->subsystems.first()));
    }

    // The example with its largest package selected, saved for a person to look at (under
    // scripts/window-screenshot this runs in a real X server).
    void exampleScreenshot()
    {
        MainWindow window;
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::expectExampleProfileWarning();
        QVERIFY(window.loadProjectAsync(exampleProject));
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
        RhapsodySubsystem::Ptr largest;
        const auto size = [](const RhapsodySubsystem::Ptr& p) { return p->classes.size(); };
        for (const auto& package : window.currentProject()->subsystems) {
            // Strictly greater keeps the first of several equally large packages, so the picture
            // shows the same one each time.
            if (!largest || size(package) > size(largest))
                largest = package;
        }
        const QModelIndex index = treeModel(window)->indexForElement(largest);
        QVERIFY(index.isValid());
        tree(window)->setCurrentIndex(index);
        tree(window)->expand(index);
        QVERIFY(!scene(window)->items().isEmpty());
        // Lets the event loop run for a moment, so pending layout and paint work is done before
        // the picture is taken.
        QTest::qWait(200);

        QString out = qEnvironmentVariable("QUILLMAR_SCREENSHOT");
        if (out.isEmpty())
            out = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/window-example.png");
        // Saving a picture does not create missing directories, so the path is made first.
        QDir().mkpath(QFileInfo(out).absolutePath());
        QPixmap shot;
        // With xcb there is a real screen, and the picture is read from there, as the user sees
        // it. Elsewhere, or if that yields nothing, the window is asked to render itself.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shot = window.screen()->grabWindow(window.winId());
        if (shot.isNull())
            shot = window.grab();
        QVERIFY(shot.save(out));
        qInfo() << "Screenshot:" << out;
    }

    void destroyedDuringImport()
    {
        // The load cannot be interrupted: the window waits for it, and no progress report
        // reaches it afterwards.
        for (int i = 0; i < 3; ++i) {
            // The three rounds differ in what comes before the destruction: nothing, a close, or
            // about a millisecond of event handling in which the first reports may arrive.
            auto window = std::make_unique<MainWindow>();
            test::expectExampleProfileWarning();
            QVERIFY(window->loadProjectAsync(exampleProject));
            QThread* thread = window->findChild<QThread*>();
            // Makes sure that an import has really begun; otherwise the round would destroy an
            // idle window and test nothing.
            QVERIFY(thread);
            if (i == 1)
                window->close();
            if (i == 2)
                QTest::qWait(1);
            window.reset();
            // Runs events that were still queued when the window went, so one that reached the
            // destroyed window would show up here and not in a later test.
            QCoreApplication::processEvents();
        }
        // The next window still works.
        MainWindow window;
        test::expectExampleProfileWarning();
        QVERIFY(window.loadProjectAsync(exampleProject));
        waitForImport(window);
        test::waitUntil([&] { return bool(window.currentProject()); });
    }
};

// Each load of the example logs some hundred lines; past Qt Test's default limit of 2000
// messages every later one (a critical too) would go unprinted, so this program has none.
int main(int argc, char* argv[])
{
    // Qt Test's own setup for a main function, used in place of QTEST_MAIN because the arguments
    // have to be changed before the tests run. It creates the application object from argc and
    // argv.
    QTEST_MAIN_SETUP()
    TestMainWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    QStringList arguments = QCoreApplication::arguments();
    // Both insertions go to index 1, so the second pushes the first along and the list reads
    // program name, "-maxwarnings", "0", then the caller's arguments. The value has to be inserted
    // before its option for that reason, and 0 means no limit.
    arguments.insert(1, QStringLiteral("0"));
    arguments.insert(1, QStringLiteral("-maxwarnings"));
    return QTest::qExec(&tc, arguments);
}
#include "tst_mainwindow.moc"
