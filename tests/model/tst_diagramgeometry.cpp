// The geometry step on the shapes real files write: the worked examples of the field guide
// (boundary box with a use case, composite state, AND-state, rotated port, moved free text,
// lifelines of different scale), each expected number computed here from the transforms.
#include "model/DiagramGeometry.h"
#include "model/JsonDiagrams.h"

#include "TestSupport.h"
#include "GeometrySupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace quillmar;
using test::box;
using test::Six;
using test::through;

namespace {

// The transform comes as a pointer so that nullptr can stand for "none given", which regions need:
// their outline is then read in the parent's frame. The outline is in the item's own coordinates.
DiagramItem item(const QString &id, const QString &parent, const Six *own, const QList<QPointF> &outline,
                 int kind = 0)
{
    DiagramItem i;
    i.id = id;
    i.parentId = parent;
    if (own)
        i.transform = own->matrix();
    i.outline = outline;
    i.kind = kind;
    return i;
}

// The diagram's frame: four equal points as outline and no transform, so it has no extent and its
// children are placed directly in diagram coordinates.
DiagramItem root(const QString &id)
{
    DiagramItem r;
    r.id = id;
    r.isFrame = true;
    r.outline = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    return r;
}

// A port is a point in the frame of the item at that end. When the end is another line, its x is
// instead the place along that line in percent. Bends are already in diagram coordinates.
DiagramConnection line(const QString &id, const QString &from, QPointF sourcePort, const QString &to,
                       QPointF targetPort, const QList<QPointF> &bends = {})
{
    DiagramConnection c;
    c.id = id;
    c.sourceId = from;
    c.targetId = to;
    c.sourcePort = sourcePort;
    c.targetPort = targetPort;
    c.bends = bends;
    return c;
}


// Compares the four edges, not position and size, with an absolute tolerance in diagram units. A
// NaN fails the check, as no comparison with it is true.
bool near(const QRectF &a, const QRectF &b, double tolerance = 1e-6)
{
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance
           && std::abs(a.right() - b.right()) < tolerance && std::abs(a.bottom() - b.bottom()) < tolerance;
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}

// Returns a reference into the diagram's own list, valid until that list is changed. An unknown id
// gives a shared default item, so a test reads empty values instead of going out of range.
const DiagramItem &byId(const RhapsodyDiagram &d, const QString &id)
{
    for (const DiagramItem &i : d.items) {
        if (i.id == id)
            return i;
    }
    static DiagramItem none;
    return none;
}

// Same contract as byId(), for connections; an unknown id gives an empty route.
const DiagramConnection &lineById(const RhapsodyDiagram &d, const QString &id)
{
    for (const DiagramConnection &c : d.connections) {
        if (c.id == id)
            return c;
    }
    static DiagramConnection none;
    return none;
}

// Example 1 and 4 of the guide: boundary box, use case inside it (written before the box),
// actor, association, block with a port turned a quarter on its right edge.
const Six kBox{0.25, 0, 0, 0.4, 200, 60};
// Six numbers as in a 2D matrix: x scale, two mixed terms, y scale, then the offset. They act in
// the parent's frame, so the left edge -2 goes to 0.531444 * -2 + 241.063 = 240 in the box and to
// 0.25 * 240 + 200 = 260 in the diagram.
const Six kUseCase{0.531444, 0, 0, 0.163399, 241.063, 150.163};
const Six kActor{0.0461681, 0, 0, 0.105079, 51.8744, 123.52};
const Six kBlock{0.188857, 0, 0, 0.106952, 299.622, 364.813};
// Both scales are zero and the mixed terms carry the size, which makes it a quarter turn: x
// depends on the old y and y on the old x. The large factors cancel the small scales of the block.
const Six kPort{0, 9.34999, -5.29501, 0, 1254.27, 572.098};
const QList<QPointF> kBoxOutline = box(0, 0, 1228, 1240);
const QList<QPointF> kUseCaseOutline = box(-2, -1, 1127, 1070);
const QList<QPointF> kActorOutline = box(176, 252, 1259, 1394);
const QList<QPointF> kBlockOutline = box(2, 329, 1061, 1451);
const QList<QPointF> kPortOutline = box(0, 0, 68, 73);

// The use case comes before its box, so a layout that relied on parents being listed first would
// go wrong here.
void fillUseCaseDiagram(RhapsodyDiagram &d)
{
    d.items << root("r") << item("uc", "box", &kUseCase, kUseCaseOutline) << item("box", "r", &kBox, kBoxOutline, 5)
            << item("actor", "r", &kActor, kActorOutline) << item("block", "r", &kBlock, kBlockOutline)
            << item("port", "block", &kPort, kPortOutline);
    d.connections << line("assoc", "actor", {1259, 823}, "uc", {-2, 535})
                  << line("toPort", "actor", {1259, 823}, "port", {32, 33});
}

// Examples 2 and 3: composite with a nested state and a connector, a transition with bends,
// a default transition from the root, an AND-state whose regions carry no transform.
const Six kComposite{0.364964, 0, 0, 0.283019, 100, 80};
// Given in the composite's frame. Its left edge 109.6 becomes 0.364964 * 109.6 + 100 = 140 in the
// diagram.
const Six kNested{0.3, 0, 0, 0.166667, 109.6, 212};
const Six kConnector{2.74, 0, 0, 3.53333, 732.949, 256.167};
const Six kAnd{0.273723, 0, 0, 0.283019, 600, 80};
// Relative to the AND-state although the item names a region as its parent, because the region
// adds no transform.
const Six kInRegion{0.333333, 0, 0, 0.166667, 657.599, 247.333};
const QList<QPointF> kStateOutline = box(0, 0, 1096, 1060);

// The state inside the region is listed before both the region and the AND-state, so its whole
// parent chain is still to come when it is reached.
void fillStateDiagram(RhapsodyDiagram &d)
{
    d.items << root("root") << item("composite", "root", &kComposite, kStateOutline, 6)
            << item("idle", "composite", &kNested, kStateOutline, 6)
            << item("cond", "composite", &kConnector, box(0, 0, 25, 25), 6)
            << item("stateInRegion", "region2", &kInRegion, kStateOutline, 6)
            << item("and", "root", &kAnd, kStateOutline, 6)
            << item("region1", "and", nullptr, {{548, 0}, {548, 1060}, {0, 1060}, {0, 0}}, 6)
            << item("region2", "and", nullptr, {{548, 0}, {548, 1060}, {1096, 1060}, {1096, 0}}, 6);
    // The ports are local to their states while the bends are diagram points, so the two must be
    // treated differently within one route.
    d.connections << line("t", "idle", {548, 1060}, "cond", {12, 25}, {{200, 230}, {380, 230}})
                  << line("default", "root", {60, 120}, "composite", {0, 300});
}

} // namespace

// Each test fills a diagram, runs DiagramGeometry::layout() on it and compares the rectangles,
// positions and routes it writes with values computed separately by through(), which applies the
// listed transforms from the inside out.
class TestDiagramGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nestedItemsComposeWithTheirParents();
    void portTurnedAQuarter();
    void statesInCompositeAndRegions();
    void linesRunThroughPortsAndBends();
    void movedFreeText();
    void lifelinesOfDifferentScale();
    void topLevelOutlineAtOriginKeepsTheOldRule_data();
    void topLevelOutlineAtOriginKeepsTheOldRule();
    void frameAndItemsWithoutOutline();
    void parentLoopAndMissingParent();
    void longParentChain();
    void lineEndingOnALine();
    void flowAlongItsLink();
    void layoutTwiceIsTheSame();
    void jsonKeepsTheRecords();
    void oldJsonKeepsItsRectangles();

private:
    QTemporaryDir m_home;
};

void TestDiagramGeometry::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestDiagramGeometry::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestDiagramGeometry::nestedItemsComposeWithTheirParents()
{
    RhapsodyDiagram d;
    fillUseCaseDiagram(d);
    // The return value counts lines that could not be resolved because they end on each other; a
    // diagram without such a loop gives 0.
    QCOMPARE(DiagramGeometry::layout(d), 0);
    const QRectF boxRect = through(kBoxOutline, {kBox});
    QVERIFY(near(byId(d, "box").rect, boxRect));
    // The use case's transform is in the box's frame: the box's scale multiplies its own.
    const QRectF useCase = through(kUseCaseOutline, {kUseCase, kBox});
    QVERIFY2(near(byId(d, "uc").rect, useCase), qPrintable(QDebug::toString(byId(d, "uc").rect)));
    // A second check that does not rest on the arithmetic: the box spans (200,60)-(507,556), and a
    // use case drawn inside it has to stay inside.
    QVERIFY(boxRect.contains(useCase));
    // The guide's numbers: (260,120)-(410,190), against (240,150)-(840,325) uncomposed.
    QVERIFY(near(useCase, QRectF(QPointF(260, 120), QPointF(410, 190)), 0.5));
    // Guards against a layout that ignores the parent: using the item's own transform alone must
    // not give the same place.
    QVERIFY(!near(byId(d, "uc").rect, through(kUseCaseOutline, {kUseCase}), 1));
    // The position is where the item's own origin lands, about (260.27,120.07), which is not quite
    // the rectangle's corner, since the outline starts at (-2,-1).
    QVERIFY(near(byId(d, "uc").position, through(QPointF(0, 0), {kUseCase, kBox})));
    QVERIFY(near(byId(d, "actor").rect, through(kActorOutline, {kActor})));
    QVERIFY(near(byId(d, "actor").rect, QRectF(QPointF(60, 150), QPointF(110, 270)), 0.5));
    for (const DiagramItem &i : std::as_const(d.items)) {
        // The frame is left out because it has no extent.
        if (!i.isFrame)
            QVERIFY2(i.rect.topLeft() != QPointF(0, 0) && i.rect.width() > 0, qPrintable(i.id));
    }
}

void TestDiagramGeometry::portTurnedAQuarter()
{
    RhapsodyDiagram d;
    fillUseCaseDiagram(d);
    DiagramGeometry::layout(d);
    const QRectF block = through(kBlockOutline, {kBlock});
    // Innermost transform first: the port's own, then that of the block it sits on.
    const QRectF port = through(kPortOutline, {kPort, kBlock});
    QVERIFY(near(byId(d, "block").rect, block));
    QVERIFY(near(byId(d, "port").rect, port));
    // A quarter turn at unit scale: 73 wide, 68 high, centred on the block's right edge.
    QVERIFY(std::abs(port.width() - 73) < 0.5 && std::abs(port.height() - 68) < 0.5);
    // The block's right edge is at 0.188857 * 1061 + 299.622 = 500, so the port straddles the
    // border.
    QVERIFY(std::abs(port.center().x() - block.right()) < 1);
    QVERIFY(near(lineById(d, "toPort").route.last(), through(QPointF(32, 33), {kPort, kBlock})));
    // By hand for the port point (32,33): x is 1254.27 - 5.29501 * 33 = 1079.53 in the block, then
    // 0.188857 * 1079.53 + 299.622 = 503.5 in the diagram.
    QVERIFY(near(lineById(d, "toPort").route.last(), QPointF(503.5, 458), 0.5));
}

void TestDiagramGeometry::statesInCompositeAndRegions()
{
    RhapsodyDiagram d;
    fillStateDiagram(d);
    DiagramGeometry::layout(d);
    const QRectF composite = through(kStateOutline, {kComposite});
    QVERIFY(near(byId(d, "composite").rect, composite));
    QVERIFY(near(byId(d, "idle").rect, through(kStateOutline, {kNested, kComposite})));
    // The composite covers (100,80)-(500,380) and the nested state (140,140)-(260,190).
    QVERIFY(composite.contains(byId(d, "idle").rect));
    QVERIFY(near(byId(d, "cond").rect, through(box(0, 0, 25, 25), {kConnector, kComposite})));
    QVERIFY(composite.contains(byId(d, "cond").rect));
    // Regions have no transform: their outline is in the AND-state's frame.
    const QRectF andState = through(kStateOutline, {kAnd});
    // The region's outline starts at x = 548 in the AND-state, which is 0.273723 * 548 + 600 = 750
    // in the diagram.
    QVERIFY(near(byId(d, "region2").rect, through(box(548, 0, 1096, 1060), {kAnd})));
    QVERIFY(near(byId(d, "region1").rect, through(box(0, 0, 548, 1060), {kAnd})));
    // Together the two regions fill the AND-state exactly, with no gap at the shared edge.
    QVERIFY(near(byId(d, "region1").rect.united(byId(d, "region2").rect), andState));
    // A state in a region composes with the AND-state directly (written before its region).
    const QRectF inRegion = through(kStateOutline, {kInRegion, kAnd});
    QVERIFY(near(byId(d, "stateInRegion").rect, inRegion));
    // Composing with the AND-state directly must still put the state within the region it names as
    // parent.
    QVERIFY(byId(d, "region2").rect.contains(inRegion));
    QVERIFY(near(inRegion, QRectF(QPointF(780, 150), QPointF(880, 200)), 0.5));
}

void TestDiagramGeometry::linesRunThroughPortsAndBends()
{
    RhapsodyDiagram d;
    fillStateDiagram(d);
    DiagramGeometry::layout(d);
    const QList<QPointF> route = lineById(d, "t").route;
    // Source port, two bends, target port.
    QCOMPARE(route.size(), 4);
    QVERIFY(near(route.at(0), through(QPointF(548, 1060), {kNested, kComposite})));
    // Bends are expected unchanged: they take part in no item's transform.
    QCOMPARE(route.at(1), QPointF(200, 230));
    QCOMPARE(route.at(2), QPointF(380, 230));
    QVERIFY(near(route.at(3), through(QPointF(12, 25), {kConnector, kComposite})));
    // Rectilinear as drawn: the first bend lies straight below the source port.
    QVERIFY(std::abs(route.at(0).x() - route.at(1).x()) < 0.5);
    // A default transition starts at its point in the root's frame, which is the diagram's.
    const QList<QPointF> entry = lineById(d, "default").route;
    QCOMPARE(entry.size(), 2);
    // The root has no transform, so the point comes through as it was written.
    QCOMPARE(entry.first(), QPointF(60, 120));
    QVERIFY(near(entry.last(), through(QPointF(0, 300), {kComposite})));

    RhapsodyDiagram u;
    fillUseCaseDiagram(u);
    DiagramGeometry::layout(u);
    const QList<QPointF> assoc = lineById(u, "assoc").route;
    QCOMPARE(assoc.size(), 2);
    QVERIFY(near(assoc.first(), through(QPointF(1259, 823), {kActor})));
    QVERIFY(near(assoc.last(), through(QPointF(-2, 535), {kUseCase, kBox})));
    // On the actor's right edge and the use case's left edge.
    QVERIFY(std::abs(assoc.first().x() - byId(u, "actor").rect.right()) < 0.01);
    QVERIFY(std::abs(assoc.last().x() - byId(u, "uc").rect.left()) < 0.01);
}

// Two texts share the same points and differ only in their transform, as a text and its moved copy
// do. If the transform were ignored, both would lie on top of each other.
void TestDiagramGeometry::movedFreeText()
{
    RhapsodyDiagram d;
    const Six moved{1, 0, 0, 1, 25, -10};
    const Six scaled{2, 0, 0, 0.5, 300, 40};
    const QList<QPointF> points{{40, 400}, {160, 400}, {160, 430}, {40, 430}};
    d.items << root("r") << item("copy1", "r", &moved, points, 4) << item("copy2", "r", &scaled, points, 4);
    DiagramGeometry::layout(d);
    QVERIFY(near(byId(d, "copy1").rect, through(points, {moved})));
    // The offset (25,-10) moves the corner (40,400) to (65,390).
    QVERIFY(near(byId(d, "copy1").rect, QRectF(QPointF(65, 390), QPointF(185, 420))));
    QVERIFY(near(byId(d, "copy2").rect, through(points, {scaled})));
    // The second copy is at (380,240)-(620,255), well away from the first.
    QVERIFY(!byId(d, "copy1").rect.intersects(byId(d, "copy2").rect));
    // For this kind of item the points themselves are also carried over to diagram coordinates, in
    // their original order.
    QCOMPARE(byId(d, "copy1").points.size(), 4);
    QVERIFY(near(byId(d, "copy1").points.first(), moved(points.first())));
    // The position is the corner of the rectangle here, not the image of the local origin, which
    // would be (25,-10).
    QCOMPARE(byId(d, "copy1").position, byId(d, "copy1").rect.topLeft());
}

void TestDiagramGeometry::lifelinesOfDifferentScale()
{
    RhapsodyDiagram d;
    // The vertical scales are very small because the local height is 50000 units; the first
    // lifeline is 500 high in the diagram and the second 400.
    const Six first{1, 0, 0, 0.01, 150, 50};
    const Six second{1.25, 0, 0, 0.008, 350, 50};
    const QList<QPointF> outline = box(0, 0, 96, 50000);
    d.items << root("r") << item("l1", "r", &first, outline) << item("l2", "r", &second, outline);
    d.connections << line("m", "l1", {48, 12000}, "l2", {48, 15000});
    DiagramGeometry::layout(d);
    QVERIFY(near(byId(d, "l1").rect, through(outline, {first})));
    QVERIFY(near(byId(d, "l2").rect, through(outline, {second})));
    const QList<QPointF> route = lineById(d, "m").route;
    QCOMPARE(route.size(), 2);
    QVERIFY(near(route.first(), first(QPointF(48, 12000))));
    QVERIFY(near(route.last(), second(QPointF(48, 15000))));
    // Level although the local heights differ.
    QVERIFY(std::abs(route.first().y() - route.last().y()) < 1e-6);
}

// Top-level items whose outline starts at (0,0) are the case in which a plain scale and offset
// give the same result as the full geometry. The first row gives a rectangle at (100,200)
// measuring 147.29 by 146.9.
void TestDiagramGeometry::topLevelOutlineAtOriginKeepsTheOldRule_data()
{
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::newRow("guide's package") << 0.13 << 0.13 << 100.0 << 200.0 << 1133.0 << 1130.0;
    QTest::newRow("boundary box") << 0.25 << 0.4 << 200.0 << 60.0 << 1228.0 << 1240.0;
    QTest::newRow("negative place") << 0.1 << 0.07 << -40.0 << -15.5 << 1084.0 << 1099.0;
}

void TestDiagramGeometry::topLevelOutlineAtOriginKeepsTheOldRule()
{
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, w);
    QFETCH(double, h);
    RhapsodyDiagram d;
    const Six own{sx, 0, 0, sy, dx, dy};
    d.items << root("r") << item("i", "r", &own, box(0, 0, w, h));
    DiagramGeometry::layout(d);
    // Width times the first number, height times the fourth, the offset as the corner.
    QVERIFY(near(byId(d, "i").rect, QRectF(dx, dy, w * sx, h * sy), 1e-9));
    // With the outline starting at the origin, the position and the corner coincide.
    QCOMPARE(byId(d, "i").position, QPointF(dx, dy));
}

void TestDiagramGeometry::frameAndItemsWithoutOutline()
{
    RhapsodyDiagram d;
    const Six own{0.5, 0, 0, 0.5, 10, 20};
    // Neither of these two items has an outline to compute from: one has nothing at all and must
    // stay empty, the other brings a finished rectangle that must not be overwritten.
    DiagramItem lifeline; // a lifeline read from the model: no outline, no place
    lifeline.id = "role";
    lifeline.kind = 1;
    DiagramItem old; // an item of an old JSON file: its rectangle only
    old.id = "old";
    old.rect = QRectF(5, 6, 70, 80);
    old.position = QPointF(5, 6);
    d.items << root("r") << item("child", "r", &own, box(0, 0, 100, 100)) << lifeline << old;
    DiagramGeometry::layout(d);
    QVERIFY(byId(d, "r").rect.isNull());
    // The frame adds nothing to its children, so the child below is placed by its own transform
    // alone.
    QVERIFY(byId(d, "r").sceneTransform.isIdentity());
    QVERIFY(near(byId(d, "child").rect, QRectF(10, 20, 50, 50)));
    QVERIFY(byId(d, "role").rect.isNull());
    QCOMPARE(byId(d, "old").rect, QRectF(5, 6, 70, 80));
    QCOMPARE(byId(d, "old").position, QPointF(5, 6));
}

// Broken parent links must neither hang the layout nor spoil the result. Two items name each other
// as parent, one names itself and one names an id that does not exist.
void TestDiagramGeometry::parentLoopAndMissingParent()
{
    RhapsodyDiagram d;
    const Six a{2, 0, 0, 2, 10, 0};
    const Six b{1, 0, 0, 1, 0, 30};
    d.items << item("a", "b", &a, box(0, 0, 10, 10)) << item("b", "a", &b, box(0, 0, 10, 10))
            << item("orphan", "nowhere", &b, box(0, 0, 10, 10)) << item("self", "self", &a, box(0, 0, 10, 10));
    DiagramGeometry::layout(d);
    for (const DiagramItem &i : std::as_const(d.items)) {
        // Only a finite, positive size is asked for, as two items in a loop have no well-defined
        // place.
        QVERIFY2(std::isfinite(i.rect.width()) && i.rect.width() > 0, qPrintable(i.id));
    }
    // A missing parent is the diagram's frame.
    QVERIFY(near(byId(d, "orphan").rect, through(box(0, 0, 10, 10), {b})));
    // An item that is its own parent gets its transform once, giving (10,0) with size 20 by 20,
    // not again and again.
    QVERIFY(near(byId(d, "self").rect, through(box(0, 0, 10, 10), {a})));
}

// With 50000 levels, a layout that called itself once per parent would need as many stack frames.
void TestDiagramGeometry::longParentChain()
{
    // Each level moves by one unit: the deepest item ends where the sum of the chain puts it.
    RhapsodyDiagram d;
    const Six step{1, 0, 0, 1, 1, 0};
    const int depth = 50000;
    // The deepest item is written first, so none of the parents has been met when its turn comes.
    // Item 0 has an empty parent id and ends the chain.
    for (int i = depth - 1; i >= 0; --i)
        d.items << item(QString::number(i), i == 0 ? QString() : QString::number(i - 1), &step, box(0, 0, 10, 10));
    DiagramGeometry::layout(d);
    // The list starts with the deepest item, moved 50000 times by one; the last entry is the top
    // of the chain, moved once.
    QVERIFY(near(d.items.first().rect, QRectF(depth, 0, 10, 10)));
    QVERIFY(near(d.items.last().rect, QRectF(1, 0, 10, 10)));
}

void TestDiagramGeometry::lineEndingOnALine()
{
    RhapsodyDiagram d;
    fillUseCaseDiagram(d);
    // A note anchored at 25 % of the association, and a line whose host does not exist.
    const Six noteAt{0.1, 0, 0, 0.05, 400, 300};
    d.items << item("note", "r", &noteAt, box(0, 3, 1084, 1095), 3);
    // The 25 is read as a percentage along the association, not as a coordinate.
    d.connections << line("anchor", "note", {0, 500}, "assoc", {25, 0})
                  << line("lost", "note", {0, 500}, "missingLine", {50, 0});
    d.connections << line("lost2", "note", {0, 500}, "uc", {0, 0});
    // Without a port there is no point to end at, even though the item itself exists.
    d.connections.last().targetPort.reset();
    QCOMPARE(DiagramGeometry::layout(d), 0); // a missing end is no line: not counted

    // Each of these ends on the other, so neither route can be computed first. Both are counted in
    // the result.
    d.connections << line("onLoop1", "note", {0, 0}, "onLoop2", {50, 0})
                  << line("onLoop2", "note", {0, 0}, "onLoop1", {50, 0});
    QCOMPARE(DiagramGeometry::layout(d), 2);
    const QList<QPointF> host = lineById(d, "assoc").route;
    const QList<QPointF> anchor = lineById(d, "anchor").route;
    QCOMPARE(anchor.size(), 2);
    // A quarter of the way from (110,210) to about (260,155) is close to (147.5,196.3).
    QVERIFY(near(anchor.last(), host.first() + 0.25 * (host.last() - host.first())));
    // A line that cannot be placed gets an empty route, not a partial one from the end that is
    // known.
    QVERIFY(lineById(d, "lost").route.isEmpty());
    QVERIFY(lineById(d, "lost2").route.isEmpty());
}

// A flow has both ends on the same line. It takes over that line's whole route, and the order of
// the two percentages gives only its direction: 40 to 41 runs along the line, 41 to 40 against it.
void TestDiagramGeometry::flowAlongItsLink()
{
    RhapsodyDiagram d;
    fillUseCaseDiagram(d);
    d.connections << line("forward", "assoc", {40, 0}, "assoc", {41, 0})
                  << line("backward", "assoc", {41, 0}, "assoc", {40, 0});
    // Both ends on one host is not a loop, so nothing is counted.
    QCOMPARE(DiagramGeometry::layout(d), 0);
    const QList<QPointF> host = lineById(d, "assoc").route;
    QCOMPARE(lineById(d, "forward").route, host);
    QList<QPointF> reversed(host.rbegin(), host.rend());
    QCOMPARE(lineById(d, "backward").route, reversed);
    QVERIFY(DiagramGeometry::ridesOnLine(d, lineById(d, "forward")));
    // The association joins two items, so it does not ride on a line.
    QVERIFY(!DiagramGeometry::ridesOnLine(d, lineById(d, "assoc")));
}

// The results must be computed from the outlines and transforms each time. If a second run started
// from its own earlier output, scales and offsets would be applied twice.
void TestDiagramGeometry::layoutTwiceIsTheSame()
{
    RhapsodyDiagram d;
    fillStateDiagram(d);
    DiagramGeometry::layout(d);
    // These copies keep the first results: Qt lists share their data until one of them is written
    // to.
    const QList<DiagramItem> items = d.items;
    const QList<DiagramConnection> connections = d.connections;
    DiagramGeometry::layout(d);
    for (qsizetype i = 0; i < d.items.size(); ++i) {
        QCOMPARE(d.items.at(i).rect, items.at(i).rect);
        QCOMPARE(d.items.at(i).position, items.at(i).position);
    }
    for (qsizetype i = 0; i < d.connections.size(); ++i)
        QCOMPARE(d.connections.at(i).route, connections.at(i).route);
}

// Writes a laid-out diagram to JSON and reads it back. The raw records, meaning transforms,
// outlines, ports and bends, must survive along with the rectangles, so that the geometry can
// still be worked out after loading.
void TestDiagramGeometry::jsonKeepsTheRecords()
{
    RhapsodyDiagram d;
    fillUseCaseDiagram(d);
    d.name = "UC";
    d.diagramType = DiagramType::UseCase;
    d.connections.first().graphicType = 94;
    // Set before the layout, so that the bend becomes part of the route.
    d.connections.first().bends = {{150, 200}};
    d.items[1].graphicType = 125;
    DiagramGeometry::layout(d);
    QStringList problems;
    const RhapsodyDiagram::Ptr back = JsonDiagrams::fromJson(JsonDiagrams::toJson(d, true, true), problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    QVERIFY(back);
    QCOMPARE(back->items.size(), d.items.size());
    for (qsizetype i = 0; i < d.items.size(); ++i) {
        const DiagramItem &a = d.items.at(i);
        const DiagramItem &b = back->items.at(i);
        QCOMPARE(b.parentId, a.parentId);
        QCOMPARE(b.graphicType, a.graphicType);
        QCOMPARE(b.transform, a.transform);
        QCOMPARE(b.outline, a.outline);
        QCOMPARE(b.isFrame, a.isFrame);
        // Rectangles are compared with a tolerance, as computed values, while the records above
        // are compared directly.
        QVERIFY(near(b.rect, a.rect));
    }
    const DiagramConnection &c = back->connections.first();
    QCOMPARE(c.graphicType, 94);
    QCOMPARE(c.sourcePort, d.connections.first().sourcePort);
    QCOMPARE(c.targetPort, d.connections.first().targetPort);
    QCOMPARE(c.bends, d.connections.first().bends);
    // Source port, the one bend and target port.
    QCOMPARE(c.route.size(), 3);
    QVERIFY(near(c.route.last(), d.connections.first().route.last()));
}

// Files that hold only finished rectangles, without transform, outline or ports, must still load
// and keep their values.
void TestDiagramGeometry::oldJsonKeepsItsRectangles()
{
    QJsonObject item{{"kind", "block"}, {"id", "b"}, {"modelGuid", "m"},
                     {"rect", QJsonObject{{"x", 10}, {"y", 20}, {"width", 30}, {"height", 40}}},
                     {"position", QJsonObject{{"x", 10}, {"y", 20}}}};
    QJsonObject connection{{"id", "c"}, {"sourceId", "b"}, {"targetId", "b"},
                           {"points", QJsonArray{QJsonObject{{"x", 1}, {"y", 2}}}}};
    QJsonObject diagram{{"name", "Old"}, {"diagramType", "Class Diagram"}, {"items", QJsonArray{item}},
                        {"connections", QJsonArray{connection}}};
    QStringList problems;
    const RhapsodyDiagram::Ptr back = JsonDiagrams::fromJson(diagram, problems);
    // The missing fields are normal for such a file and must not be reported.
    QVERIFY(problems.isEmpty());
    QCOMPARE(back->items.first().rect, QRectF(10, 20, 30, 40));
    QCOMPARE(back->connections.first().points, (QList<QPointF>{{1, 2}}));
    // The stored points stay in their own field; they are not taken for a computed route.
    QVERIFY(back->connections.first().route.isEmpty());

    // A transform that is not six numbers leaves the item out with a reason.
    item.insert("transform", QJsonArray{1, 0, 0});
    // The JSON value classes copy on insert, so the changed item has to be put into the diagram
    // again.
    diagram.insert("items", QJsonArray{item});
    problems.clear();
    const RhapsodyDiagram::Ptr bad = JsonDiagrams::fromJson(diagram, problems);
    // The diagram itself is still returned, without the faulty item, and the one message names the
    // field at fault.
    QCOMPARE(bad->items.size(), 0);
    QCOMPARE(problems.size(), 1);
    QVERIFY(problems.first().contains("transform"));
}

QTEST_GUILESS_MAIN(TestDiagramGeometry)
#include "tst_diagramgeometry.moc"
