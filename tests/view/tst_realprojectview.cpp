// The diagrams of a project in Rhapsody's own file layout (CRLF, typed elements, siblings
// tied by aggregates lists): blocks where the file puts them, the diagram that was chosen,
// named lifelines, statecharts with their default entry, notes that hold their text.

#include "TestSupport.h"
#include "ScenePicture.h"

#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/LdmPatternDetector.h"
#include "model/RhapsodyAttribute.h"
#include "parser/ProjectLoader.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "view/LifelineItem.h"
#include "view/MessageItem.h"
#include "view/RhapsodyTreeModel.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

// Searches depth first: a package is compared before its nested ones, and each branch is finished
// before its next sibling. With equal names the first one met in that order wins, and nullptr
// comes back when the whole tree has no match.
RhapsodySubsystem::Ptr packageNamed(const QList<RhapsodySubsystem::Ptr> &packages, const QString &name)
{
    for (const RhapsodySubsystem::Ptr &package : packages) {
        if (package->name == name)
            return package;
        if (auto nested = packageNamed(package->subsystems, name))
            return nested;
    }
    return nullptr;
}

// Looks only at the diagrams the package itself holds, not at those of nested packages. The match
// is exact, spaces and case included, and a miss gives nullptr, so a diagram renamed in the
// fixture reaches the callers as a null pointer.
RhapsodyDiagram::Ptr diagramNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// Same lookup for statecharts. A chart and a diagram may share a name in this fixture, as
// "PumpLife" does, which is why the two lists have separate helpers.
RhapsodyStatechart::Ptr chartNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    for (const RhapsodyStatechart::Ptr &chart : package->statecharts) {
        if (chart->name == name)
            return chart;
    }
    return nullptr;
}

// The scene keeps ownership of the returned items. The tests build a new map after each display
// call instead of keeping pointers taken from an earlier one.
QHash<QString, BlockItem *> blocksByName(const DiagramScene &scene)
{
    QHash<QString, BlockItem *> blocks;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *block = dynamic_cast<BlockItem *>(item))
            blocks.insert(block->m_name, block);
    }
    return blocks;
}

QHash<QString, StateItem *> statesByName(const DiagramScene &scene)
{
    QHash<QString, StateItem *> states;
    for (QGraphicsItem *item : scene.items()) {
        // States without a name are left out: they would all share the empty key. This also keeps
        // a nameless initial dot out of the counts that the statechart tests make on this map.
        if (auto *state = dynamic_cast<StateItem *>(item); state && !state->m_name.isEmpty())
            states.insert(state->m_name, state);
    }
    return states;
}

// Picks the dots by state type, since statesByName() drops whatever has no name. Together the two
// helpers cover named states and start markers of one scene.
QList<StateItem *> initialDots(const DiagramScene &scene)
{
    QList<StateItem *> dots;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *state = dynamic_cast<StateItem *>(item); state && state->m_stateType == RhapsodyState::Initial)
            dots.append(state);
    }
    return dots;
}

} // namespace

// Qt Test runs init() before each test function and again before each data row, so each of them
// gets a freshly loaded model. Tests may therefore change that model, as the ones that add a class
// or clear a state's name do, without affecting the next.
class TestRealProjectView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void outlineMappedThroughTransform_data();
    void outlineMappedThroughTransform();
    void chosenClassDiagramPlacesItsBlocks_data();
    void chosenClassDiagramPlacesItsBlocks();
    void blocksOfNestedPackagesShownExternal();
    void autoLayoutOffGivesGrid();
    void layoutPositionsAreNotStored();
    void positionsStayInTheirOwnFile();
    void lifelinesNamedByClassifier();
    void stateDiagramShowsItsOwnStatechart_data();
    void stateDiagramShowsItsOwnStatechart();
    void defaultTransitionFromInitialDot();
    void oppositeTransitionsApartAndAboveStates();
    void noteKeepsItsSizeAndCutsItsText();
    void buildSetCountsItsDomains();
    void treeNamesUnnamedStatesOnce();
    void predefinedTypesShowPlain();

private:
    // Has to be a member, not a local of initTestCase(): the directory is deleted with the object,
    // and the isolated environment is needed until the last test has run.
    QTemporaryDir m_home;
    // Replaced by init() for each test or row; nothing should hold on to the elements of an
    // earlier load.
    RhapsodyProject::Ptr m_project;
    RhapsodySubsystem::Ptr m_plant;
    ProjectLoader m_loader;
};

// A failed check here makes Qt Test skip all the tests, so none of them runs against the real user
// environment.
void TestRealProjectView::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Loads the fixture anew and finds the package most tests work on. A failure in this function
// skips the test it was called for, which is why the tests use m_project and m_plant without
// checking them again.
void TestRealProjectView::init()
{
    test::failOnUnexpectedWarnings();
    // Comes before the load because the position cache is a single instance for the process: a
    // position left by an earlier test would override the file's own in the next one.
    test::resetProcessState();
    QVERIFY(m_loader.loadProject(test::fixturePath(QStringLiteral("window/realview/Plant.rpyx"))));
    m_project = m_loader.project();
    QVERIFY(m_project);
    m_plant = packageNamed(m_project->subsystems, QStringLiteral("Plant"));
    QVERIFY(m_plant);
}

void TestRealProjectView::outlineMappedThroughTransform_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QRectF>("rect");
    // Outline «4 20 300 20 1300 1220 1300 1220 300» under «0.1 0 0 0.1 x y»: the origin
    // (20, 300) scales to (2, 30) and is kept.
    QTest::newRow("Pump") << "Plant Overview" << "Pump" << QRectF(102, 230, 120, 100);
    QTest::newRow("Tank") << "Plant Overview" << "Tank" << QRectF(102, 530, 120, 100);
    QTest::newRow("Impeller") << "Plant Parts View" << "Impeller" << QRectF(102, 430, 120, 100);
    // States: «4 10 10 10 60 110 60 110 10» under «1 0 0 1 300 100».
    QTest::newRow("state Off") << "PumpLife" << "Off" << QRectF(310, 110, 100, 50);
}

// Checks the rectangles as the loader read them, without a scene, so a failure here points at the
// parsing of outline and transform and not at the drawing.
void TestRealProjectView::outlineMappedThroughTransform()
{
    QFETCH(QString, diagram);
    QFETCH(QString, modelName);
    QFETCH(QRectF, rect);
    const RhapsodyDiagram::Ptr shown = diagramNamed(m_plant, diagram);
    QVERIFY(shown);
    // Without this flag the test would pass for a label that no item carries, since the loop would
    // then compare nothing.
    bool found = false;
    for (const DiagramItem &item : shown->items) {
        if (item.label == modelName) {
            QCOMPARE(item.rect, rect);
            found = true;
        }
    }
    QVERIFY(found);
}

// Pump stands on both diagrams at different places and Valve only on the first. A scene that
// ignored the chosen diagram and used the first one would fail the second row on both counts.
void TestRealProjectView::chosenClassDiagramPlacesItsBlocks_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QPointF>("pump");
    QTest::addColumn<bool>("valveShown");
    QTest::newRow("first diagram") << "Plant Overview" << QPointF(102, 230) << true;
    QTest::newRow("second diagram") << "Plant Parts View" << QPointF(702, 80) << false;
}

void TestRealProjectView::chosenClassDiagramPlacesItsBlocks()
{
    QFETCH(QString, diagram);
    QFETCH(QPointF, pump);
    QFETCH(bool, valveShown);
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_plant, diagramNamed(m_plant, diagram), true);
    const auto blocks = blocksByName(scene);
    // Guards the next line: value() returns a null pointer for a name the map does not hold.
    QVERIFY(blocks.contains(QStringLiteral("Pump")));
    QCOMPARE(blocks.value(QStringLiteral("Pump"))->pos(), pump);
    QCOMPARE(blocks.contains(QStringLiteral("Valve")), valveShown);
}

// The second diagram belongs to Plant but shows blocks of the nested package Plant_Parts. They
// must appear at the file's positions and carry the name of the package they come from.
void TestRealProjectView::blocksOfNestedPackagesShownExternal()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_plant, diagramNamed(m_plant, QStringLiteral("Plant Parts View")), true);
    const auto blocks = blocksByName(scene);
    // Pump and the four parts listed below; a block missing from the scene or added to it changes
    // the count.
    QCOMPARE(blocks.size(), 5);
    const QStringList parts{QStringLiteral("Impeller"), QStringLiteral("Seal"), QStringLiteral("Motor"),
                            QStringLiteral("Casing")};
    for (int i = 0; i < parts.size(); ++i) {
        BlockItem *block = blocks.value(parts.at(i));
        QVERIFY2(block, qPrintable(parts.at(i)));
        // The parts stand in one row, 200 apart, in the order of the list: x is 102, 302, 502 and
        // 702, with y at 430 throughout.
        QCOMPARE(block->pos(), QPointF(102 + 200 * i, 430));
        QCOMPARE(block->m_externalPackage, QStringLiteral("Plant_Parts"));
    }
    // A block of the displayed package itself has no external package name, so an empty string is
    // what tells the two kinds apart.
    QVERIFY(blocks.value(QStringLiteral("Pump"))->m_externalPackage.isEmpty());
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("real-layout-class-diagram.png")));
}

void TestRealProjectView::autoLayoutOffGivesGrid()
{
    // Supply has no class diagram: with Auto Layout off its blocks still get the grid.
    const RhapsodySubsystem::Ptr supply = packageNamed(m_project->subsystems, QStringLiteral("Supply"));
    QVERIFY(supply);
    // A second class makes the grid visible: with Feed alone, a layout that put every block at
    // (50, 50) would pass.
    auto extra = std::make_shared<RhapsodyClass>();
    extra->name = QStringLiteral("Hose");
    extra->guid = QStringLiteral("GUID hose");
    supply->addClass(extra);
    DiagramScene scene;
    scene.setProject(m_project);
    // Set before displayPackage(), because the positions checked below are the ones that call
    // gives the blocks.
    scene.m_autoLayout = false;
    scene.displayPackage(supply);
    const auto blocks = blocksByName(scene);
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks.value(QStringLiteral("Feed"))->pos(), QPointF(50, 50));
    // Only the direction is checked, so the column width of the grid can change without breaking
    // the test; what matters is that Hose does not cover Feed.
    QVERIFY(blocks.value(QStringLiteral("Hose"))->pos().x() > 50);
}

// Three displays, of a package without a class diagram, a class diagram and a statechart, must
// leave the cache empty. Positions that come from a layout or from the file are not the user's,
// and a cache filled with them would freeze the layout.
void TestRealProjectView::layoutPositionsAreNotStored()
{
    const RhapsodySubsystem::Ptr supply = packageNamed(m_project->subsystems, QStringLiteral("Supply"));
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(supply);
    scene.displayPackage(m_plant, diagramNamed(m_plant, QStringLiteral("Plant Overview")), true);
    scene.displayStatechart(chartNamed(m_plant, QStringLiteral("PumpLife")));
    QVERIFY(!DiagramPositionCache::instance().hasPositions());

    // A drag is the user's own: it is kept, for the diagram it was made on.
    scene.displayPackage(m_plant, diagramNamed(m_plant, QStringLiteral("Plant Overview")), true);
    // The tool is chosen before setPos(), which stands in for the mouse drag, so the change of
    // position is made in the mode in which the user moves blocks.
    scene.setTool(DiagramScene::Move);
    BlockItem *pump = blocksByName(scene).value(QStringLiteral("Pump"));
    pump->setPos(900, 900);
    // One entry, for the block that was moved; the other blocks of the diagram keep coming from
    // the file.
    QCOMPARE(DiagramPositionCache::instance().positions().size(), 1);
    scene.displayPackage(m_plant, diagramNamed(m_plant, QStringLiteral("Plant Overview")), true);
    // On a new display the stored position wins over the file's (102, 230).
    QCOMPARE(blocksByName(scene).value(QStringLiteral("Pump"))->pos(), QPointF(900, 900));
    scene.displayPackage(m_plant, diagramNamed(m_plant, QStringLiteral("Plant Parts View")), true);
    // The other diagram still shows Pump where the file has it, so an entry must be tied to the
    // diagram and not to the block alone.
    QCOMPARE(blocksByName(scene).value(QStringLiteral("Pump"))->pos(), QPointF(702, 80));
}

// The cache is shared by the whole process and may hold entries of several projects. The export
// has to pick those of the project it writes, so the test stores one entry that belongs and two
// that do not, then reads back the keys from all the JSON files.
void TestRealProjectView::positionsStayInTheirOwnFile()
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    const RhapsodyClass::Ptr pump = m_plant->findClass(QStringLiteral("Pump"));
    // A block's key is the package's guid and the class's guid joined by a colon; the key built
    // for the check at the end must have the same form.
    cache.setPosition(m_plant->guid + QLatin1Char(':') + pump->guid, QPointF(1, 2));
    // Left in the cache by a project opened before this one.
    cache.setPosition(QStringLiteral("GUID elsewhere:GUID block"), QPointF(3, 4));
    // State positions use another key form, with the prefix "state:", so the filter is tried on
    // both forms.
    cache.setPosition(QStringLiteral("state:GUID elsewhere-state"), QPointF(5, 6));

    QTemporaryDir out;
    JsonExporter writer;
    QVERIFY(writer.exportProject(m_project, QDir(out.path())));
    QStringList written;
    for (const QString &name : QDir(out.path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(QDir(out.path()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A file without "diagramPositions" adds nothing: a missing value converts to an empty
        // array. Each key found is kept with the root name of its file, which lets the check tell
        // where it was written.
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue &entry : root.value(QStringLiteral("diagramPositions")).toArray())
            written.append(root.value(QStringLiteral("name")).toString() + QLatin1Char('|')
                           + entry.toObject().value(QStringLiteral("key")).toString());
    }
    QVERIFY(written.contains(QStringLiteral("Plant|") + m_plant->guid + QLatin1Char(':') + pump->guid));
    // Both foreign keys contain "elsewhere", so one search over the joined list covers them,
    // whichever file they might have ended up in.
    QVERIFY2(!written.join(QLatin1Char(',')).contains(QLatin1String("elsewhere")), qPrintable(written.join(',')));
}

// Goes from the parsed diagram to the drawn one: first the items as loaded, then the lifelines and
// messages that the scene makes from them.
void TestRealProjectView::lifelinesNamedByClassifier()
{
    RhapsodyDiagram::Ptr sequence;
    for (const RhapsodyDiagram::Ptr &diagram : m_plant->diagrams) {
        if (diagram->diagramType == DiagramType::Sequence)
            sequence = diagram;
    }
    QVERIFY(sequence);
    QCOMPARE(sequence->items.size(), 3);
    QCOMPARE(sequence->items.at(0).kind, 2);

    DiagramScene scene;
    scene.setProject(m_project);
    scene.displaySequenceDiagram(sequence);
    QStringList names;
    QList<MessageItem *> messages;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *lifeline = dynamic_cast<LifelineItem *>(item))
            names.append(lifeline->m_name);
        if (auto *message = dynamic_cast<MessageItem *>(item))
            messages.append(message);
    }
    // Sorted because the stacking order of the items says nothing about the names; the expected
    // list is in alphabetical order for the same reason.
    names.sort();
    // Unnamed roles read ":Classifier", as the tool draws them.
    QCOMPARE(names, (QStringList{QStringLiteral(":Operator"), QStringLiteral(":Pump"), QStringLiteral(":Valve")}));
    QCOMPARE(messages.size(), 3);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("real-layout-sequence-diagram.png")));
}

// Two charts in one package, each with its own diagram. Picking the first chart for whichever
// diagram is shown would pass the first row and fail the second.
void TestRealProjectView::stateDiagramShowsItsOwnStatechart_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QString>("chart");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("first chart") << "PumpLife" << "PumpLife" << "Off" << QPointF(310, 110);
    QTest::newRow("second chart") << "ValveLife" << "ValveLife" << "Opened" << QPointF(510, 110);
}

void TestRealProjectView::stateDiagramShowsItsOwnStatechart()
{
    QFETCH(QString, diagram);
    QFETCH(QString, chart);
    QFETCH(QString, state);
    QFETCH(QPointF, position);
    const RhapsodyDiagram::Ptr shown = diagramNamed(m_plant, diagram);
    QVERIFY(shown);
    QCOMPARE(shown->diagramType, DiagramType::State);
    // The chart is found from the diagram, as opposed to by name, and this result is then what the
    // scene displays.
    const RhapsodyStatechart::Ptr owner = DiagramScene::statechartOfDiagram(m_plant, shown);
    QVERIFY(owner);
    QCOMPARE(owner->name, chart);

    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayStatechart(owner, shown);
    const auto states = statesByName(scene);
    QCOMPARE(states.size(), 2);
    // ROOT exists in the model, and the tree lists it by name, but the diagram must not draw it as
    // a box.
    QVERIFY(!states.contains(QStringLiteral("ROOT")));
    QCOMPARE(states.value(state)->pos(), position);
}

void TestRealProjectView::defaultTransitionFromInitialDot()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayStatechart(chartNamed(m_plant, QStringLiteral("PumpLife")),
                            diagramNamed(m_plant, QStringLiteral("PumpLife")));
    const QList<StateItem *> dots = initialDots(scene);
    // Has to precede the loop: dots.first() is valid only on a list that is not empty, and a
    // failed comparison leaves the function here.
    QCOMPARE(dots.size(), 1);
    StateItem *off = statesByName(scene).value(QStringLiteral("Off"));
    bool fromDot = false;
    for (TransitionItem *transition : std::as_const(scene.m_transitionItems))
        fromDot = fromDot || (transition->m_source == dots.first() && transition->m_target == off);
    QVERIFY(fromDot);
    // The default transition from the dot plus evStart and evStop between the two states.
    QCOMPARE(scene.m_transitionItems.size(), 3);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("real-layout-statechart.png")));
}

// Two states joined in both directions would have their lines drawn on top of each other, so the
// scene has to shift them apart, and the lines have to lie above the boxes to stay visible.
void TestRealProjectView::oppositeTransitionsApartAndAboveStates()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayStatechart(chartNamed(m_plant, QStringLiteral("PumpLife")),
                            diagramNamed(m_plant, QStringLiteral("PumpLife")));
    const auto states = statesByName(scene);
    TransitionItem *start = nullptr;
    TransitionItem *stop = nullptr;
    for (TransitionItem *transition : std::as_const(scene.m_transitionItems)) {
        if (transition->displayText() == QLatin1String("evStart"))
            start = transition;
        if (transition->displayText() == QLatin1String("evStop"))
            stop = transition;
    }
    QVERIFY(start && stop);
    // Off lies straight above On: the two vertical lines must not coincide.
    QVERIFY(std::abs(start->m_line.center().x() - stop->m_line.center().x()) >= 16);
    for (StateItem *state : states)
        QVERIFY(start->zValue() > state->zValue());
}

void TestRealProjectView::noteKeepsItsSizeAndCutsItsText()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_plant, diagramNamed(m_plant, QStringLiteral("Plant Overview")), true);
    QGraphicsTextItem *text = nullptr;
    QGraphicsRectItem *frame = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        // Found by its beginning, because the end of the text is expected to be cut off. The frame
        // is found by its corner, since it carries no name.
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->toPlainText().startsWith(QLatin1String("The pump")))
            text = t;
        if (auto *r = dynamic_cast<QGraphicsRectItem *>(item); r && r->rect().topLeft() == QPointF(600, 200))
            frame = r;
    }
    QVERIFY(text && frame);
    // Far more than one line of 110 px: the note keeps the file's 40 px and cuts the text with
    // an ellipsis; the whole text stays in the tooltip.
    QVERIFY(QFontMetricsF(text->font()).horizontalAdvance(frame->toolTip()) > 3 * 110);
    QVERIFY(frame->toolTip().startsWith(QLatin1String("The pump")));
    QVERIFY(text->toPlainText().endsWith(QChar(0x2026)));
    QCOMPARE(frame->rect().size(), QSizeF(120, 40));
    // The text's rectangle is in scene coordinates and the frame's rect() in its own. They can be
    // compared because the frame holds its place in its rectangle, with (600, 200) as corner, and
    // not in its item position.
    QVERIFY(frame->rect().contains(text->sceneBoundingRect()));

    // A free text wraps at the width its points give it (600 .. 760).
    QGraphicsTextItem *free = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->toPlainText().startsWith(QLatin1String("Flow limits")))
            free = t;
    }
    QVERIFY(free);
    // The free text is wider than 760 - 600 = 160 px when set on one line, so the right edge
    // checked below can hold only if the text was wrapped.
    QVERIFY(QFontMetricsF(free->font()).horizontalAdvance(free->toPlainText()) > 160);
    QCOMPARE(free->pos(), QPointF(600, 400));
    QVERIFY(free->sceneBoundingRect().right() <= 760 + 1e-6);
}

// The same count is checked twice, from the function that computes it and in the text drawn for
// the build set, with the detector's list of packages in between.
void TestRealProjectView::buildSetCountsItsDomains()
{
    const RhapsodySubsystem::Ptr control = packageNamed(m_project->subsystems, QStringLiteral("Control"));
    QVERIFY(control);
    QCOMPARE(DiagramScene::buildSetDomainCount(control), 3);
    LdmPatternDetector detector;
    // The analysis has to run before the list is read or the detector is given to the scene. Being
    // declared before the scene, the detector is also destroyed after it.
    detector.analyzeProject(m_project);
    QVERIFY(detector.buildSetPackages.contains(control));
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayBuildSets(&detector);
    QStringList texts;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
            texts.append(t->toPlainText());
    }
    QVERIFY2(texts.contains(QStringLiteral("3 domains, 0 counterparts")), qPrintable(texts.join('|')));
}

void TestRealProjectView::treeNamesUnnamedStatesOnce()
{
    // The ROOT state has a name in this file; a nameless state shows its kind instead.
    const RhapsodyStatechart::Ptr chart = chartNamed(m_plant, QStringLiteral("ValveLife"));
    // The name is cleared before the model gets the project, so the tree meets a nameless state
    // from the start.
    for (const RhapsodyState::Ptr &state : chart->states) {
        if (state->name == QLatin1String("Opened"))
            state->name.clear();
    }
    RhapsodyTreeModel model;
    model.setProject(m_project);
    QStringList names;
    // Visits the tree depth first. It is a std::function because the lambda has to call itself by
    // name, and it captures by reference so that the calls share one list.
    std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
        // Rows are loaded on demand, so everything must be fetched before rowCount() is asked;
        // otherwise the children not yet loaded would go unnoticed.
        while (model.canFetchMore(parent))
            model.fetchMore(parent);
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (std::dynamic_pointer_cast<RhapsodyState>(model.elementForIndex(index)))
                names.append(index.data(Qt::DisplayRole).toString());
            visit(index);
        }
    };
    visit(QModelIndex());
    names.sort();
    // Two ROOT entries, one for each chart, then Off and On from PumpLife and Closed from
    // ValveLife. The cleared state appears once as "State"; a second "State" would mean it was
    // listed twice.
    QCOMPARE(names, (QStringList{QStringLiteral("Closed"), QStringLiteral("Off"), QStringLiteral("On"),
                                 QStringLiteral("ROOT"), QStringLiteral("ROOT"), QStringLiteral("State")}));
}

void TestRealProjectView::predefinedTypesShowPlain()
{
    const RhapsodyClass::Ptr pump = m_plant->findClass(QStringLiteral("Pump"));
    QVERIFY(pump);
    QCOMPARE(pump->attributes.size(), 2);
    // The model keeps the package of a predefined type; it is left out only where the type is
    // turned into text. The block, built here without a scene, has to use that shortened form in
    // its attribute lines.
    QCOMPARE(pump->attributes.at(0)->type.subsystem, QStringLiteral("PredefinedTypesCpp"));
    QCOMPARE(pump->attributes.at(0)->type.displayString(), QStringLiteral("int"));
    BlockItem block(pump);
    QVERIFY(block.m_attributeLines.join(QLatin1Char('\n')).contains(QLatin1String("flow: int")));
    QVERIFY(!block.m_attributeLines.join(QLatin1Char('\n')).contains(QLatin1String("PredefinedTypes")));
}

// Creates the application object before the tests run, which fonts and graphics items need. The
// include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRealProjectView)
#include "tst_realprojectview.moc"
