// Statecharts drawn as the file draws them: boxes at the file's sizes with their texts fitted
// in, lines along the file's ports and bends, labels at their stored places or clear of the
// boxes, loops, internal transitions inside their state, and line ends on the edges after a
// drag. Fixture: tests/fixtures/rhapsody/statechart-places (a lamp's chart, written by hand in
// the real shapes, CRLF).

#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/GuidIndex.h"
#include "parser/ProjectLoader.h"
#include "view/FittedText.h"
#include "view/ScenePicture.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"

#include <QGraphicsRectItem>
#include <QTemporaryDir>
#include "GeometrySupport.h"

#include <QtTest>

using namespace quillmar;
using quillmar::test::distanceToPath;

namespace {

// The fixture's transforms, as written: top-level states in the chart's frame, Dim and Bright
// in Lit's. The default outline of a state is 1096 x 1060.
const QRectF kOutline(0, 0, 1096, 1060);
// The scales turn the 1096 x 1060 outline into pixels: 0.0875912 * 1096 = 96 and 0.0566038 * 1060
// = 60, so this box covers (60, 80) to (156, 140). The last two arguments are the top-left corner.
const QTransform kOff(0.0875912, 0, 0, 0.0566038, 60, 80);
const QTransform kTall(0.0894161, 0, 0, 0.308491, 560, 60);
// Lit comes out as 400 x 220 at (60, 460). Dim and Bright are scaled by this transform too, so a
// change here moves their expected boxes as well.
const QTransform kLit(0.364964, 0, 0, 0.207547, 60, 460);
// Given in Lit's outline units, not in pixels. Through kLit the corner becomes 60 + 109.6 *
// 0.364964 = 100 and 460 + 385.455 * 0.207547 = 540, and the box again measures 96 x 60.
const QTransform kDimOwn(0.24, 0, 0, 0.272727, 109.6, 385.455);
const QTransform kBrightOwn(0.24, 0, 0, 0.272727, 657.599, 385.455);

// Boxes of 96 x 60 stacked 90 apart, which leaves gaps of 30. The middle of the right side is at y
// = 90 + 90 * i, the height at which the line into Dispatch is expected to arrive.
QTransform feed(int i)
{
    return QTransform(0.0875912, 0, 0, 0.0566038, 360, 60 + 90 * i);
}

// Where the file draws each state.
QMap<QString, QRectF> expectedBoxes()
{
    QMap<QString, QRectF> boxes;
    boxes.insert(QStringLiteral("WaitingForTheDriverToReleaseTheParkingBrake"), kOff.mapRect(kOutline));
    boxes.insert(QStringLiteral("Dispatch"), kTall.mapRect(kOutline));
    boxes.insert(QStringLiteral("Lit"), kLit.mapRect(kOutline));
    // QTransform products apply the left factor first: the state's own transform takes the outline
    // into Lit's frame, then kLit takes it into the chart's. Swapping the factors gives a
    // different box.
    boxes.insert(QStringLiteral("Dim"), (kDimOwn * kLit).mapRect(kOutline));
    boxes.insert(QStringLiteral("Bright"), (kBrightOwn * kLit).mapRect(kOutline));
    for (int i = 0; i < 4; ++i)
        boxes.insert(QStringLiteral("Feed%1").arg(i + 1), feed(i).mapRect(kOutline));
    return boxes;
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 1.0)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Two opposite corners fix an upright rectangle, so position and size are both covered.
bool nearRect(const QRectF &a, const QRectF &b)
{
    return near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight());
}

QString describe(const QList<QPointF> &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts.append(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()));
    return parts.join(QStringLiteral(" "));
}

// The sizes are compared first because the loop indexes both lists by the length of the first. A
// route with an extra or a missing bend therefore fails, even if it looks the same when drawn.
bool samePath(const QList<QPointF> &actual, const QList<QPointF> &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (!near(actual.at(i), expected.at(i)))
            return false;
    }
    return true;
}

// Goes through the items from the bottom of the stack up and keeps those that are StateItems,
// pseudo-states included. The pointers still belong to the scene and are not to be deleted here.
QList<StateItem *> statesOf(const QGraphicsScene &scene)
{
    QList<StateItem *> states;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *state = dynamic_cast<StateItem *>(item))
            states.append(state);
    }
    return states;
}

// Returns the first state with this name, or null. Names are the only key, so a fixture state
// looked up this way needs a name of its own.
StateItem *stateNamed(const QGraphicsScene &scene, const QString &name)
{
    for (StateItem *state : statesOf(scene)) {
        if (state->m_name == name)
            return state;
    }
    return nullptr;
}

// The box in scene coordinates. m_rect is in the item's own coordinates, so it has to be mapped
// before it is compared with the file's rectangles or with a state that sits elsewhere.
QRectF body(const StateItem *state)
{
    return state->mapRectToScene(state->m_rect);
}

// Finds the first transition between two named states. One with a missing end is passed over, and
// the same name given twice finds a loop. Null means there is no such line, which one test relies
// on for Dim.
TransitionItem *line(const DiagramScene &scene, const QString &source, const QString &target)
{
    for (TransitionItem *transition : scene.m_transitionItems) {
        if (transition->m_source && transition->m_target && transition->m_source->m_name == source
            && transition->m_target->m_name == target)
            return transition;
    }
    return nullptr;
}

// On one of the rectangle's sides (within half a pixel), not inside it.
bool onEdge(const QRectF &r, const QPointF &p)
{
    // The range checks keep out points that lie on a side's extension but beyond its corners. With
    // the box (60, 80) to (156, 140), the point (156, 95) passes, while (156, 300) and the centre
    // (108, 110) fail.
    const bool betweenX = p.x() >= r.left() - 0.5 && p.x() <= r.right() + 0.5;
    const bool betweenY = p.y() >= r.top() - 0.5 && p.y() <= r.bottom() + 0.5;
    return (betweenY && (std::abs(p.x() - r.left()) <= 0.5 || std::abs(p.x() - r.right()) <= 0.5))
        || (betweenX && (std::abs(p.y() - r.top()) <= 0.5 || std::abs(p.y() - r.bottom()) <= 0.5));
}

RhapsodySubsystem::Ptr lighting(const RhapsodyProject::Ptr &project)
{
    // A null project gives an empty list, so a failed load ends as a null package here and as a
    // failed check in the caller, not as a crash.
    for (const RhapsodySubsystem::Ptr &package : project ? project->subsystems : QList<RhapsodySubsystem::Ptr>()) {
        if (package && package->name == QLatin1String("Lighting"))
            return package;
    }
    return nullptr;
}

// The two ways DiagramScene shows the same chart. The data table stores the value as an int, and
// the test casts it back with View(view).
enum class View { Statechart, StateDiagram };

// Shows the fixture's chart in the view; the project read from the file or saved to JSON and
// opened again.
bool show(DiagramScene &scene, const RhapsodyProject::Ptr &project, View view)
{
    const RhapsodySubsystem::Ptr package = lighting(project);
    // Exactly one chart is required, so first() below has an element to return and there is no
    // doubt about which chart is meant.
    if (!package || package->statecharts.size() != 1)
        return false;
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();
    const RhapsodyDiagram::Ptr diagram = DiagramScene::diagramOfStatechart(package, chart);
    if (!diagram)
        return false;
    // The scene gets the project before it is told to display anything; both views are set up in
    // this order.
    scene.setProject(project);
    if (view == View::Statechart)
        scene.displayStatechart(chart, diagram);
    else
        scene.displayStateDiagram(diagram);
    return true;
}

// The caller supplies the loader and so decides how long it lives. Null stands for a directory
// that did not load.
RhapsodyProject::Ptr loadFixture(ProjectLoader &loader)
{
    if (!loader.loadDirectory(test::fixturePath(QStringLiteral("rhapsody/statechart-places"))))
        return nullptr;
    return loader.project();
}

// The caller owns the temporary directory, so the written files outlast this function. Null input
// or a failed export returns null, which is why callers check the project again afterwards.
RhapsodyProject::Ptr throughJson(const RhapsodyProject::Ptr &imported, QTemporaryDir &out)
{
    JsonExporter exporter;
    if (!imported || !exporter.exportProject(imported, QDir(out.path())))
        return nullptr;
    // The same reset that init() makes, placed after the export and before the import, so that
    // opening the JSON begins as a new test would, not in the state the first load left.
    test::resetProcessState();
    JsonImporter importer;
    return importer.importProject(out.filePath(QStringLiteral("project.json")));
}

} // namespace

// QtTest runs the private slots as tests in the order declared. A slot ending in _data is called
// first and fills the table whose rows its namesake then runs through.
class TestStatechartPlaces : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void drawnAsTheFileDrawsIt_data();
    void drawnAsTheFileDrawsIt();
    void dragKeepsEndsOnEdges();
    void boxKindsAtFileSizes_data();
    void boxKindsAtFileSizes();
    void loopWithoutDrawing();
    void labelPlacesAndInternalTransitionsRead_data();
    void labelPlacesAndInternalTransitionsRead();
};

// QtTest calls this before each test function and before each row of a data table, so no row
// depends on the one before it.
void TestStatechartPlaces::init()
{
    test::resetProcessState();
}

void TestStatechartPlaces::drawnAsTheFileDrawsIt_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("picture");
    QTest::newRow("statechart") << int(View::Statechart) << false << QStringLiteral("statechart-places.png");
    QTest::newRow("state diagram") << int(View::StateDiagram) << false << QStringLiteral("state-diagram-places.png");
    // The JSON rows have to meet the same expectations as the rows read from the file. Their
    // picture name is empty, which makes the test skip saving a picture.
    QTest::newRow("statechart from JSON") << int(View::Statechart) << true << QString();
    QTest::newRow("state diagram from JSON") << int(View::StateDiagram) << true << QString();
}

void TestStatechartPlaces::drawnAsTheFileDrawsIt()
{
    QFETCH(int, view);
    QFETCH(bool, json);
    QFETCH(QString, picture);
    ProjectLoader loader;
    RhapsodyProject::Ptr project = loadFixture(loader);
    QVERIFY(project);
    QTemporaryDir out;
    if (json)
        project = throughJson(project, out);
    // Checked a second time because the trip through JSON can itself return null.
    QVERIFY(project);
    DiagramScene scene;
    QVERIFY(show(scene, project, View(view)));

    // Every box at the file's rectangle, whatever its text.
    const QMap<QString, QRectF> boxes = expectedBoxes();
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        const StateItem *state = stateNamed(scene, it.key());
        // The state must be known to exist before body() dereferences it. QVERIFY2 leaves the test
        // function on failure, and the message names the state.
        QVERIFY2(state, qPrintable(it.key()));
        QVERIFY2(nearRect(body(state), it.value()), qPrintable(it.key()));
    }
    // Boxes the file keeps apart stay apart; nested ones stay in their composite.
    const QList<StateItem *> states = statesOf(scene);
    StateItem *lit = stateNamed(scene, QStringLiteral("Lit"));
    for (const StateItem *a : states) {
        for (const StateItem *b : states) {
            // Lit is left out because it is meant to overlap Dim and Bright; their nesting is
            // checked separately below. Pseudo-states are left out too.
            if (a == b || a->isPseudoState() || b->isPseudoState() || a == lit || b == lit)
                continue;
            // One box is shrunk by a pixel on each side, so that neighbours meeting at an edge do
            // not count as overlapping through rounding.
            QVERIFY2(!body(a).adjusted(1, 1, -1, -1).intersects(body(b)), qPrintable(a->m_name + " / " + b->m_name));
        }
    }
    for (const char *inner : {"Dim", "Bright"})
        QVERIFY(body(lit).contains(body(stateNamed(scene, QLatin1String(inner)))));

    // A name wider than its box wraps and is cut inside it; the tooltip keeps it whole.
    StateItem *off = stateNamed(scene, QStringLiteral("WaitingForTheDriverToReleaseTheParkingBrake"));
    // Makes sure the case is a real one: 43 letters against a box 96 wide. With a font narrow
    // enough to fit the name, the checks for cutting below would test nothing.
    QVERIFY(QFontMetricsF(off->m_nameFont).horizontalAdvance(off->m_name) > off->m_rect.width());
    QVERIFY(off->m_rect.contains(off->nameArea()));
    // Fits the name again with the item's own font and name area, since the result of fitting is
    // what tells whether text was cut. A cut name ends in an ellipsis, U+2026.
    const FittedText name = FittedText::fit(off->m_name, off->m_nameFont, off->nameArea().width(),
                                            off->nameArea().height());
    QVERIFY(name.cut);
    QVERIFY(name.lines.last().endsWith(QChar(0x2026)));
    QVERIFY(off->toolTip().contains(off->m_name));
    QVERIFY(off->toolTip().contains(QStringLiteral("entry / resetTimer();")));

    // Ten lines: two default entries and eight transitions; the internal one is none of them.
    QCOMPARE(scene.m_transitionItems.size(), 10);
    StateItem *dim = stateNamed(scene, QStringLiteral("Dim"));
    // The internal transition starts and ends at Dim, so a line drawn for it would be found here
    // as a loop. Its text has to appear among the state's action lines and in the tooltip instead.
    QVERIFY(!line(scene, QStringLiteral("Dim"), QStringLiteral("Dim")));
    QVERIFY(dim->actionLines().contains(QStringLiteral("evBlink[armed]/flash();")));
    QVERIFY(dim->toolTip().contains(QStringLiteral("evBlink[armed]/flash();")));

    // Lines along the file's route: ports in their states' frames, bends as written.
    struct Route
    {
        const char *source;
        const char *target;
        QList<QPointF> path;
    };
    // Ports go through their state's transform, while bends are already in chart coordinates. The
    // first route works out as (108, 140), (108, 300), (260, 300), (260, 460): down from the
    // bottom middle of one box, across, and into the top middle of Lit.
    const QList<Route> routes = {
        {"WaitingForTheDriverToReleaseTheParkingBrake", "Lit",
         {kOff.map(QPointF(548, 1060)), QPointF(108, 300), QPointF(260, 300), kLit.map(QPointF(548, 0))}},
        {"Dispatch", "Lit", {kTall.map(QPointF(548, 1060)), QPointF(609, 570), kLit.map(QPointF(1096, 530))}},
        {"WaitingForTheDriverToReleaseTheParkingBrake", "WaitingForTheDriverToReleaseTheParkingBrake",
         {kOff.map(QPointF(1096, 265)), QPointF(186, 95), QPointF(186, 125), kOff.map(QPointF(1096, 795))}},
        {"Dim", "Bright", {(kDimOwn * kLit).map(QPointF(1096, 530)), (kBrightOwn * kLit).map(QPointF(0, 530))}},
    };
    for (const Route &route : routes) {
        const TransitionItem *t = line(scene, QLatin1String(route.source), QLatin1String(route.target));
        QVERIFY2(t, route.target);
        QVERIFY2(samePath(t->path(), route.path), qPrintable(describe(t->path())));
        // Each end and the arrowhead's point on the edge of its state.
        QVERIFY(onEdge(body(t->m_source), t->path().first()));
        QVERIFY(onEdge(body(t->m_target), t->path().last()));
        QCOMPARE(t->m_line.p2(), t->path().last());
    }
    // The loop is a loop, not a point.
    const TransitionItem *loop = line(scene, off->m_name, off->m_name);
    // The two outer corners are (186, 95) and (186, 125), so 30 apart; the limit of 29 leaves a
    // pixel for rounding.
    QVERIFY(QLineF(loop->path().at(1), loop->path().at(2)).length() >= 29);

    // The tall state's four lines meet its side where the file has them, one apart from another.
    StateItem *tall = stateNamed(scene, QStringLiteral("Dispatch"));
    // The ends are expected at x = 560 and y = 90, 180, 270 and 360, within the side that runs
    // from 60 to 387. Lines gathered at one shared point would fail for at least three of the
    // four.
    for (int i = 0; i < 4; ++i) {
        const TransitionItem *t = line(scene, QStringLiteral("Feed%1").arg(i + 1), tall->m_name);
        QVERIFY(t);
        const QPointF end = t->path().last();
        QVERIFY2(near(end, QPointF(body(tall).left(), 90 + 90 * i)), qPrintable(describe(t->path())));
        QVERIFY(onEdge(body(tall), end));
    }

    // Placed labels at the file's place; the others beside their line, on no state box.
    const TransitionItem *offLit = line(scene, off->m_name, QStringLiteral("Lit"));
    // The centre of the stored label rectangle (144, 282) to (224, 296), the same one the reading
    // test expects from the file.
    QVERIFY2(near(offLit->labelRect().center(), QPointF(184, 289)), qPrintable(describe({offLit->labelRect().center()})));
    QVERIFY(near(loop->labelRect().center(), QPointF(232, 110)));
    for (const TransitionItem *t : std::as_const(scene.m_transitionItems)) {
        const QRectF label = t->labelRect();
        // A null rectangle means there is no label to place. The two placed labels keep the file's
        // position, so the rules for free ones do not apply to them.
        if (label.isNull() || t == offLit || t == loop)
            continue;
        QVERIFY2(distanceToPath(label.center(), t->path()) < 30, qPrintable(t->displayText()));
        for (const StateItem *state : states) {
            // Composites and regions are passed over because a label may rightly lie inside them:
            // one on the line from Dim to Bright is within Lit.
            if (state->m_holdsStates || state->m_stateType == RhapsodyState::Region)
                continue;
            QVERIFY2(!body(state).intersects(label), qPrintable(t->displayText() + " on " + state->m_name));
        }
    }

    // The chart's note where the file puts it.
    bool note = false;
    // Any rectangle item whose corner is at the note's place will do. The rect is read in the
    // item's own coordinates, without mapping to the scene, so the place must be in the rect and
    // not in the item's position.
    for (QGraphicsItem *item : scene.items()) {
        if (auto *frame = dynamic_cast<QGraphicsRectItem *>(item))
            note = note || near(frame->rect().topLeft(), QPointF(500, 620));
    }
    QVERIFY(note);

    if (!picture.isEmpty())
        QVERIFY(test::saveScenePicture(scene, picture));
}

void TestStatechartPlaces::dragKeepsEndsOnEdges()
{
    ProjectLoader loader;
    const RhapsodyProject::Ptr project = loadFixture(loader);
    DiagramScene scene;
    QVERIFY(show(scene, project, View::Statechart));
    StateItem *off = stateNamed(scene, QStringLiteral("WaitingForTheDriverToReleaseTheParkingBrake"));
    StateItem *tall = stateNamed(scene, QStringLiteral("Dispatch"));
    StateItem *lit = stateNamed(scene, QStringLiteral("Lit"));
    TransitionItem *loop = line(scene, off->m_name, off->m_name);
    TransitionItem *offLit = line(scene, off->m_name, lit->m_name);
    // Route and label are copied before anything moves. The drags below add up in one scene, so
    // each comparison has to use values taken before its own move.
    const QList<QPointF> loopBefore = loop->path();
    const QPointF loopLabel = loop->labelRect().center();

    // The tall state moves right and down: each line keeps the same side, the level segment
    // follows the end.
    QList<QPointF> feedEnds;
    for (int i = 0; i < 4; ++i)
        feedEnds.append(line(scene, QStringLiteral("Feed%1").arg(i + 1), tall->m_name)->path().last());
    // The first line's end goes from (560, 90) to (600, 120). It must keep its spot on the side,
    // not merely touch the edge somewhere, hence the exact offset below.
    tall->setPos(tall->pos() + QPointF(40, 30));
    for (int i = 0; i < 4; ++i) {
        const TransitionItem *t = line(scene, QStringLiteral("Feed%1").arg(i + 1), tall->m_name);
        const QList<QPointF> path = t->path();
        QVERIFY(onEdge(body(tall), path.last()));
        QVERIFY(near(path.last(), feedEnds.at(i) + QPointF(40, 30), 0.01));
        // Each segment has to stay level or upright. Moving only the end point would leave a
        // slanted last segment, and that fails here.
        for (qsizetype k = 0; k + 1 < path.size(); ++k) {
            const QLineF segment(path.at(k), path.at(k + 1));
            QVERIFY2(std::abs(segment.dx()) < 0.01 || std::abs(segment.dy()) < 0.01, qPrintable(describe(path)));
        }
    }

    // The composite moves down, carrying what it holds: the line into it ends on its top edge,
    // the bend above slides; the lines inside move along.
    StateItem *dim = stateNamed(scene, QStringLiteral("Dim"));
    const TransitionItem *inside = line(scene, QStringLiteral("Dim"), QStringLiteral("Bright"));
    // The position of an item parented to Lit would not change when Lit moves. The check below
    // expects it to change by the same 40, so the held states have to be moved themselves.
    const QPointF dimBefore = dim->pos();
    const QList<QPointF> insideBefore = inside->path();
    lit->setPos(lit->pos() + QPointF(0, 40));
    QCOMPARE(dim->pos(), dimBefore + QPointF(0, 40));
    QVERIFY(body(lit).contains(body(stateNamed(scene, QStringLiteral("Bright")))));
    for (qsizetype i = 0; i < insideBefore.size(); ++i)
        QVERIFY(near(inside->path().at(i), insideBefore.at(i) + QPointF(0, 40), 0.01));
    const QList<QPointF> into = offLit->path();
    QVERIFY2(onEdge(body(lit), into.last()), qPrintable(describe(into)));
    QCOMPARE(into.last().y(), body(lit).top());
    // The last bend has the same x as the end, so the line still enters the top edge, now at y =
    // 500, straight from above.
    QCOMPARE(into.at(into.size() - 2).x(), into.last().x());
    // Both ends of this line have moved by now, and by different amounts: Dispatch by (40, 30) and
    // Lit by (0, 40). Each end still has to be on its own state's edge.
    const TransitionItem *fromTall = line(scene, tall->m_name, lit->m_name);
    QVERIFY2(onEdge(body(lit), fromTall->path().last()), qPrintable(describe(fromTall->path())));
    QVERIFY(onEdge(body(tall), fromTall->path().first()));

    // The loop and its label move with their state.
    const QPointF shift(-20, 15);
    // Both ends of the loop are on this state, so the whole route shifts as one piece: the label's
    // centre goes from (232, 110) to (212, 125). The line to Lit has only its first end here, so
    // just that end is checked.
    off->setPos(off->pos() + shift);
    QCOMPARE(loop->path().size(), loopBefore.size());
    for (qsizetype i = 0; i < loopBefore.size(); ++i)
        QVERIFY(near(loop->path().at(i), loopBefore.at(i) + shift, 0.01));
    QVERIFY(near(loop->labelRect().center(), loopLabel + shift, 0.01));
    QVERIFY(onEdge(body(off), offLit->path().first()));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("statechart-places-dragged.png")));
}

void TestStatechartPlaces::boxKindsAtFileSizes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("package");
    QTest::newRow("kinds: AND state, send and accept actions") << QStringLiteral("rhapsody/statechart-kinds")
                                                            << QStringLiteral("Heating");
    QTest::newRow("composite and connectors") << QStringLiteral("rhapsody/statechart") << QStringLiteral("Control");
}

void TestStatechartPlaces::boxKindsAtFileSizes()
{
    QFETCH(QString, fixture);
    QFETCH(QString, package);
    ProjectLoader loader;
    QVERIFY(loader.loadDirectory(test::fixturePath(fixture)));
    RhapsodySubsystem::Ptr shown;
    // The loop runs to the end, so with two packages of this name the later one would be used. If
    // there is none, shown stays null and the check after the loop fails.
    for (const RhapsodySubsystem::Ptr &each : loader.project()->subsystems) {
        if (each && each->name == package)
            shown = each;
    }
    QVERIFY(shown && shown->statecharts.size() == 1);
    const RhapsodyStatechart::Ptr chart = shown->statecharts.first();
    const RhapsodyDiagram::Ptr diagram = DiagramScene::diagramOfStatechart(shown, chart);
    QVERIFY(diagram);
    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displayStatechart(chart, diagram);
    // Every box the file places is drawn at the file's rectangle: plain, composite, AND
    // state, region, send and accept action alike.
    QHash<QString, QRectF> rects;
    // Rectangles are filed under the normalized GUID, and the states are looked up through the
    // same function, so differences in how a GUID is written do not matter. Items without a model
    // GUID would share one key and are skipped.
    for (const DiagramItem &node : diagram->items) {
        if (!node.modelGuid.isEmpty())
            rects.insert(normalizeGuid(node.modelGuid), node.rect);
    }
    int boxes = 0;
    for (const StateItem *state : statesOf(scene)) {
        if (state->isPseudoState() || state->m_stateType == RhapsodyState::TimeEvent)
            continue;
        // A state the diagram does not place gets an empty rectangle from value(), so the next
        // check fails with the state's name.
        const QRectF file = rects.value(normalizeGuid(state->m_guid));
        QVERIFY2(!file.isEmpty(), qPrintable(state->m_name));
        QVERIFY2(nearRect(body(state), file), qPrintable(state->m_name));
        ++boxes;
    }
    // Guards against a hollow pass: if no states were drawn, the loop above would have checked
    // nothing.
    QVERIFY(boxes >= 4);
    // No label the file leaves unplaced lies on a state box.
    for (const TransitionItem *t : std::as_const(scene.m_transitionItems)) {
        const QRectF label = t->labelRect();
        for (const StateItem *state : statesOf(scene)) {
            if (!label.isNull() && !state->m_holdsStates && state->m_stateType != RhapsodyState::Region)
                QVERIFY2(!body(state).intersects(label), qPrintable(t->displayText() + " on " + state->m_name));
        }
    }
}

void TestStatechartPlaces::loopWithoutDrawing()
{
    // A chart no file draws: a transition to its own state is still a loop, its label clear
    // of the state.
    auto chart = std::make_shared<RhapsodyStatechart>();
    // The chart is built in memory and shown without a project or a diagram, so there are no
    // stored places, ports or bends, and the scene has to work out box, loop and label itself.
    // Transitions refer to their state by its GUID.
    auto state = std::make_shared<RhapsodyState>();
    state->guid = QStringLiteral("GUID s1");
    state->name = QStringLiteral("Waiting");
    chart->states.append(state);
    auto self = std::make_shared<RhapsodyTransition>();
    self->sourceState = state->guid;
    self->targetState = state->guid;
    self->trigger = QStringLiteral("evTick");
    chart->transitions.append(self);
    auto reaction = std::make_shared<RhapsodyTransition>();
    reaction->sourceState = state->guid;
    reaction->targetState = state->guid;
    reaction->trigger = QStringLiteral("evPoll");
    reaction->action = QStringLiteral("poll();");
    // The only thing that sets this transition's kind apart from the first one, which has the same
    // source and target. With the flag it becomes an action line in the box; without it there
    // would be two loops and the count below would be 2.
    reaction->staticReaction = true;
    chart->transitions.append(reaction);
    DiagramScene scene;
    scene.displayStatechart(chart);
    QCOMPARE(scene.m_transitionItems.size(), 1);
    const TransitionItem *loop = scene.m_transitionItems.first();
    const StateItem *waiting = stateNamed(scene, QStringLiteral("Waiting"));
    // A loop needs at least four points: the way out, two corners away from the box, and the way
    // back in.
    QVERIFY(loop->path().size() >= 4);
    QVERIFY(onEdge(body(waiting), loop->path().first()));
    QVERIFY(onEdge(body(waiting), loop->path().last()));
    QVERIFY(loop->path().first() != loop->path().last());
    QVERIFY(!loop->labelRect().isNull());
    QVERIFY(!body(waiting).intersects(loop->labelRect()));
    QCOMPARE(waiting->actionLines(), QStringList{QStringLiteral("evPoll/poll();")});
}

void TestStatechartPlaces::labelPlacesAndInternalTransitionsRead_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("file") << false;
    QTest::newRow("JSON save and open") << true;
}

void TestStatechartPlaces::labelPlacesAndInternalTransitionsRead()
{
    QFETCH(bool, json);
    ProjectLoader loader;
    RhapsodyProject::Ptr project = loadFixture(loader);
    QTemporaryDir out;
    if (json)
        project = throughJson(project, out);
    // If the trip through JSON failed, the null project gives a null package and the next check
    // reports it.
    const RhapsodySubsystem::Ptr package = lighting(project);
    QVERIFY(package && package->statecharts.size() == 1);
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();
    const RhapsodyDiagram::Ptr diagram = DiagramScene::diagramOfStatechart(package, chart);
    QVERIFY(diagram);
    // The placed label's four corners around (0, 0), moved by the text's own transform alone;
    // "1 0 0" places nothing.
    QMap<QString, QRectF> places;
    // Keyed by label text, so connections with equal labels, empty ones included, leave only the
    // last. That is why the count below is taken from the connections and not from this map.
    for (const DiagramConnection &connection : diagram->connections)
        places.insert(connection.label, connection.labelRect);
    // The rectangle is 80 x 14 around the centre (184, 289). These are the stored values, checked
    // before any scene is involved, so a failure here points to reading or saving, not to drawing.
    QCOMPARE(places.value(QStringLiteral("evOn/light();")), QRectF(QPointF(144, 282), QPointF(224, 296)));
    QCOMPARE(places.value(QStringLiteral("evTick/count++;")), QRectF(QPointF(196, 103), QPointF(268, 117)));
    QVERIFY(places.value(QStringLiteral("evStep")).isNull());
    QCOMPARE(diagram->connections.size(), 10);
    // The one internal transition is marked so, and has no line.
    int reactions = 0;
    for (const RhapsodyTransition::Ptr &transition : chart->transitions) {
        if (transition->staticReaction) {
            ++reactions;
            QCOMPARE(transition->label(), QStringLiteral("evBlink[armed]/flash();"));
            QCOMPARE(transition->sourceState, transition->targetState);
        }
    }
    // Exactly one also proves that the checks inside the loop ran.
    QCOMPARE(reactions, 1);
}

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// after it; without that the program does not link.
QTEST_MAIN(TestStatechartPlaces)
#include "tst_statechartplaces.moc"
