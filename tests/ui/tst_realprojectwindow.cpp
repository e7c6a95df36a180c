// The window on a project in Rhapsody's own file layout: each selected diagram shows itself,
// and opening or closing a project leaves nothing of the one before on screen.

#include "TestSupport.h"
#include "ui/WindowFixtures.h"
#include "widgets/ScriptedDialogs.h"

#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyStatechart.h"
#include "ui/MainWindow.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "view/DiagramView.h"
#include "view/LifelineItem.h"
#include "view/RhapsodyTreeModel.h"
#include "view/StateItem.h"
#include "view/UseCaseItem.h"
#include "widgets/AiChatDockWidget.h"
#include "widgets/PropertiesWidget.h"

#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextEdit>
#include <QThread>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace quillmar;

namespace {

// Initialised at namespace scope, before QTEST_MAIN creates the application object, so nothing in
// this path may depend on one.
const QString plantProject = test::fixturePath(QStringLiteral("window/realview/Plant.rpyx"));

QTreeView *tree(MainWindow &window)
{
    return window.findChild<QTreeView *>(QStringLiteral("projectTree"));
}

// Needs the view to hold the RhapsodyTreeModel directly: with a proxy in between, the cast gives
// null and select() has nothing to map elements with.
RhapsodyTreeModel *treeModel(MainWindow &window)
{
    return qobject_cast<RhapsodyTreeModel *>(tree(window)->model());
}

DiagramScene *scene(MainWindow &window)
{
    return qobject_cast<DiagramScene *>(window.findChild<DiagramView *>(QStringLiteral("diagramView"))->scene());
}

QString labelText(MainWindow &window, const QString &name)
{
    return window.findChild<QLabel *>(name)->text();
}

// Searches inside the properties widget rather than the whole window, so a label called nameLabel
// elsewhere cannot be picked up instead.
QString panelName(MainWindow &window)
{
    return window.findChild<PropertiesWidget *>(QStringLiteral("propertiesWidget"))
        ->findChild<QLabel *>(QStringLiteral("nameLabel"))
        ->text();
}

using test::findInTree;

// Casts before comparing, so a statechart that shares its name with its diagram is not taken for
// it. ValveLife, for one, is looked up below both as a statechart and as a state diagram.
RhapsodyElement::Ptr diagramInTree(MainWindow &window, const QString &name, DiagramType type)
{
    return findInTree(window, [&](const RhapsodyElement::Ptr &e) {
        auto diagram = std::dynamic_pointer_cast<RhapsodyDiagram>(e);
        return diagram && diagram->name == name && diagram->diagramType == type;
    });
}

// Moves the view's current index, as a click would. Qt signals no change when the index is already
// current, so the element must differ from the one selected before. A failed QVERIFY returns from
// this helper only; the calling test runs on with the failure recorded.
void select(MainWindow &window, const RhapsodyElement::Ptr &element)
{
    const QModelIndex index = treeModel(window)->indexForElement(element);
    QVERIFY(index.isValid());
    tree(window)->setCurrentIndex(index);
}

// Collects the names of one kind of item, children included. Scene order follows stacking, so the
// names are sorted and expected lists must be in sorted order too. Unnamed items are skipped, so
// an empty result does not prove an empty scene.
template <typename Item>
QStringList namesOf(MainWindow &window)
{
    QStringList names;
    for (QGraphicsItem *item : scene(window)->items()) {
        if (auto *shown = dynamic_cast<Item *>(item); shown && !shown->m_name.isEmpty())
            names.append(shown->m_name);
    }
    names.sort();
    return names;
}

// The load runs in a thread owned by the window, so its end is seen when no QThread child remains.
// On a second import the former project could also meet the last check, which is why
// nothingOfThePreviousProjectStays compares the pointers.
void importInto(MainWindow &window, const QString &path)
{
    QVERIFY(window.loadProjectAsync(path));
    test::waitUntil([&] { return !window.findChild<QThread *>(); });
    QVERIFY(window.currentProject());
}

} // namespace

// Drives a real MainWindow through its tree and slots, then reads the result back from the scene,
// the properties panel and the labels. Each test builds its own window and imports the Plant
// fixture, so no widget is shared between tests. They do share the process and the home folder,
// which initTestCase() sets up once and init() follows with a reset before each test or data row.
class TestRealProjectWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void eachDiagramShowsItself_data();
    void eachDiagramShowsItself();
    void diagramWithoutViewClearsTheScene();
    void statechartTakesItsDiagramsPlaces();
    void nothingOfThePreviousProjectStays_data();
    void nothingOfThePreviousProjectStays();
    void saveAsJsonStartsInAnExistingFolder();

private:
    // A member because QTemporaryDir deletes its folder when destroyed, and the tests need it
    // until the last one ends.
    QTemporaryDir m_home;
};

// The warning check is switched on here too, since QtTest calls init() only after this function. A
// failure here keeps the tests from running.
void TestRealProjectWindow::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    test::isolateAssistantEnvironment();
}

void TestRealProjectWindow::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// Each row fills one list and leaves the other three empty, and the empty ones are checked as
// well: they show that no item of another kind is left. The type travels as int, which needs no
// metatype declaration.
void TestRealProjectWindow::eachDiagramShowsItself_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("lifelines");
    QTest::addColumn<QStringList>("useCases");
    const QStringList none;
    QTest::newRow("first class diagram") << "Plant Overview" << int(DiagramType::BlockDefinition)
                                         << QStringList{"Pump", "Tank", "Valve"} << none << none << none;
    // Pump appears in both class diagrams, so only the full list tells the two apart.
    QTest::newRow("second class diagram") << "Plant Parts View" << int(DiagramType::BlockDefinition)
                                          << QStringList{"Casing", "Impeller", "Motor", "Pump", "Seal"} << none << none
                                          << none;
    QTest::newRow("first statechart") << "PumpLife" << int(DiagramType::State) << none << QStringList{"Off", "On"}
                                      << none << none;
    QTest::newRow("second statechart") << "ValveLife" << int(DiagramType::State) << none
                                       << QStringList{"Closed", "Opened"} << none << none;
    QTest::newRow("sequence") << "Start Pump" << int(DiagramType::Sequence) << none << none
                              << QStringList{":Operator", ":Pump", ":Valve"} << none;
    QTest::newRow("use case diagram") << "Pump Use Cases" << int(DiagramType::UseCase) << none << none << none
                                      << QStringList{"Start Pumping"};
}

void TestRealProjectWindow::eachDiagramShowsItself()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QStringList, blocks);
    QFETCH(QStringList, states);
    QFETCH(QStringList, lifelines);
    QFETCH(QStringList, useCases);
    MainWindow window;
    window.show();
    importInto(window, plantProject);
    // Every row starts from another picture, which must not stay.
    const RhapsodyElement::Ptr other = name == QLatin1String("ValveLife")
        ? diagramInTree(window, QStringLiteral("PumpLife"), DiagramType::State)
        : diagramInTree(window, QStringLiteral("ValveLife"), DiagramType::State);
    select(window, other);
    // Without states on screen first, the empty states list of the class, sequence and use case
    // rows would prove nothing. For PumpLife the scene goes from Closed, Opened to Off, On.
    QVERIFY(!namesOf<StateItem>(window).isEmpty());

    const RhapsodyElement::Ptr element = diagramInTree(window, name, DiagramType(type));
    QVERIFY2(element, qPrintable(name));
    select(window, element);
    QCOMPARE(panelName(window), name);
    QCOMPARE(namesOf<BlockItem>(window), blocks);
    QCOMPARE(namesOf<StateItem>(window), states);
    QCOMPARE(namesOf<LifelineItem>(window), lifelines);
    QCOMPARE(namesOf<UseCaseItem>(window), useCases);
}

// An activity diagram has no view, yet selecting it must still take effect: the old picture goes,
// while the panel and the status bar name the new diagram.
void TestRealProjectWindow::diagramWithoutViewClearsTheScene()
{
    MainWindow window;
    window.show();
    importInto(window, plantProject);
    select(window, diagramInTree(window, QStringLiteral("Plant Overview"), DiagramType::BlockDefinition));
    QVERIFY(!scene(window)->items().isEmpty());
    select(window, diagramInTree(window, QStringLiteral("Fill Flow"), DiagramType::Activity));
    // Looks at the raw items, because namesOf() would pass over unnamed leftovers such as
    // connecting lines.
    QVERIFY(scene(window)->items().isEmpty());
    QCOMPARE(panelName(window), QStringLiteral("Fill Flow"));
    QCOMPARE(labelText(window, QStringLiteral("statusLabel")), QStringLiteral("No view for Activity Diagram \"Fill Flow\""));
}

// Selects the statechart element, not the diagram of the same name, and expects the states where
// the diagram puts them.
void TestRealProjectWindow::statechartTakesItsDiagramsPlaces()
{
    MainWindow window;
    window.show();
    importInto(window, plantProject);
    const RhapsodyElement::Ptr chart = findInTree(window, [](const RhapsodyElement::Ptr &e) {
        return std::dynamic_pointer_cast<RhapsodyStatechart>(e) && e->name == QLatin1String("ValveLife");
    });
    QVERIFY(chart);
    select(window, chart);
    QCOMPARE(namesOf<StateItem>(window), (QStringList{QStringLiteral("Closed"), QStringLiteral("Opened")}));
    // The loop checks nothing if Opened is absent; the comparison of names above rules that out.
    for (QGraphicsItem *item : scene(window)->items()) {
        if (auto *state = dynamic_cast<StateItem *>(item); state && state->m_name == QLatin1String("Opened"))
            QCOMPARE(state->pos(), QPointF(510, 110));
    }
}

// The test branches on these words, and whatever is neither import nor json closes the project, so
// a new row needs its own branch.
void TestRealProjectWindow::nothingOfThePreviousProjectStays_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("import another") << "import";
    QTest::newRow("open a JSON project") << "json";
    QTest::newRow("close") << "close";
}

void TestRealProjectWindow::nothingOfThePreviousProjectStays()
{
    QFETCH(QString, next);
    test::ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    importInto(window, plantProject);
    // Holding the old project keeps it alive, so the next one cannot get the same address and the
    // later comparison stays meaningful.
    const RhapsodyProject::Ptr first = window.currentProject();
    select(window, diagramInTree(window, QStringLiteral("Plant Overview"), DiagramType::BlockDefinition));
    QVERIFY(!namesOf<BlockItem>(window).isEmpty());
    QVERIFY(!labelText(window, QStringLiteral("loadTimeLabel")).isEmpty());
    auto *dock = window.findChild<AiChatDockWidget *>();
    QVERIFY(dock);
    dock->appendMessage(QStringLiteral("user"), QStringLiteral("What does the Pump do?"));
    QTextEdit *chat = nullptr;
    // The transcript is told from the input field by being read-only.
    for (QTextEdit *edit : dock->findChildren<QTextEdit *>()) {
        if (edit->isReadOnly())
            chat = edit;
    }
    QVERIFY(chat);
    QVERIFY(chat->toPlainText().contains(QLatin1String("Pump")));

    // What the window shows the moment the next project is published.
    QStringList seenAtPublish;
    // Runs during the reset itself, so it catches leftovers that are cleared only afterwards and
    // that the final checks would miss. A further reset overwrites what an earlier one saw.
    QObject::connect(treeModel(window), &QAbstractItemModel::modelReset, &window, [&] {
        seenAtPublish = namesOf<BlockItem>(window);
        seenAtPublish += panelName(window);
    });
    if (next == QLatin1String("import")) {
        // The example names a tool profile under $OMROOT, which the loader reports.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Package file not found: .*SysMLProfile")));
        // The expected warning has to be registered before the load starts. QtTest also fails the
        // test if the message never comes.
        importInto(window, QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx"));
    } else if (next == QLatin1String("json")) {
        // Deleted at the end of this branch, so the checks below run with the project's files
        // already gone.
        QTemporaryDir folder;
        QVERIFY(test::openThroughJson(window, test::makeProject(QStringLiteral("Other"), {QStringLiteral("Solo")}),
                                      folder.path()));
    } else {
        // Called by name through the meta-object, in the same thread, so the project is closed
        // when this returns. A missing slot gives false.
        QVERIFY(QMetaObject::invokeMethod(&window, "closeProject"));
    }
    QVERIFY(window.currentProject() != first);
    QVERIFY(namesOf<BlockItem>(window).isEmpty());
    QVERIFY(scene(window)->items().isEmpty());
    QCOMPARE(panelName(window), QString());
    QVERIFY(!chat->toPlainText().contains(QLatin1String("Pump")));
    // Joined because a clean panel still adds one empty string: the list then has one entry, but
    // its text is empty. A stale window would give Pump, Tank, Valve and Plant Overview.
    QVERIFY(seenAtPublish.join(QString()).isEmpty());
    // Only an import leaves a load time. The prefix is compared because the time itself varies.
    if (next == QLatin1String("import"))
        QVERIFY(labelText(window, QStringLiteral("loadTimeLabel")).startsWith(QLatin1String(" Loaded in")));
    else
        QCOMPARE(labelText(window, QStringLiteral("loadTimeLabel")), QString());
}

// Covers both starting folders of the dialog: some existing one while json-export is missing, and
// json-export itself once it is there.
void TestRealProjectWindow::saveAsJsonStartsInAnExistingFolder()
{
    test::ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    importInto(window, plantProject);
    QVERIFY(!QFileInfo::exists(QDir::homePath() + QStringLiteral("/json-export")));
    QVERIFY(QMetaObject::invokeMethod(&window, "saveAsJson"));
    // The count comes first because first() must not be called on an empty list.
    QCOMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests.first().kind, DialogRequest::ExistingDirectory);
    QVERIFY(QFileInfo(dialogs.requests.first().directory).isDir());

    // Nothing here removes the folder again, so a test that needs it absent has to run before this
    // one.
    QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/json-export")));
    QVERIFY(QMetaObject::invokeMethod(&window, "saveAsJson"));
    QCOMPARE(dialogs.requests.last().directory, QDir::homePath() + QStringLiteral("/json-export"));
}

QTEST_MAIN(TestRealProjectWindow)
#include "tst_realprojectwindow.moc"
