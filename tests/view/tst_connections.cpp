// Orthogonal routing, class diagram connections and diagram annotations of the package diagram.

#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "view/ScenePicture.h"
#include "model/DiagramPositionCache.h"
#include "model/RhapsodyAttribute.h"
#include "view/BlockItem.h"

#include <QDir>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

using Route = QList<QPointF>;

namespace {

// The GUID is stored as given. Tests pass the prefixed form "GUID X" here, while diagram items and
// some link targets use the bare "X", so the two spellings must not be mixed up when a test looks
// up a block.
RhapsodyClass::Ptr makeClass(const QString &guid, const QString &name)
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->guid = guid;
    cls->name = name;
    return cls;
}

// Fills just the target end. Composition and aggregation flags and the source multiplicity keep
// their defaults, so a caller that wants a diamond or a label at the owner's end sets those fields
// on the returned value before adding it to a class.
RhapsodyClass::AssociationInfo association(const QString &target, const QString &role = QString(),
                                           const QString &multiplicity = QString())
{
    RhapsodyClass::AssociationInfo a;
    a.targetGuid = target;
    a.role = role;
    a.multiplicity = multiplicity;
    return a;
}

// The default multiplicity "1" matters: attributeLinks_data expects a dashed line without a
// diamond for it, and a solid line with a diamond for "0..1" and "*". A test that leaves the
// argument out therefore asks for the dashed form.
RhapsodyAttribute::Ptr attribute(const QString &name, const QString &typeName, const QString &typeGuid,
                                 const QString &multiplicity = QStringLiteral("1"))
{
    auto t = std::make_shared<RhapsodyAttribute>();
    t->name = name;
    t->type.name = typeName;
    t->type.guid = typeGuid;
    t->multiplicity = multiplicity;
    return t;
}

// Builds one annotation as drawDiagramAnnotations reads it. In these tests kind 3 is a note, 4 a
// free text and 5 a box. A box carries its title in label, the others their words in text, so
// setting the wrong field would give an annotation with nothing to show. The size 10 gives a valid
// font unless a test overrides it.
DiagramItem annotationItem(int kind, const QRectF &rect, const QString &text)
{
    DiagramItem item;
    item.kind = kind;
    item.rect = rect;
    item.position = rect.topLeft();
    if (kind == 5)
        item.label = text;
    else
        item.text = text;
    item.fontSize = 10;
    return item;
}

// A project with the shown package "Pkg" whose classes stand where its class diagram puts
// them, and a package "Other" with classes X and Y.
struct Fixture
{
    RhapsodyProject::Ptr project = std::make_shared<RhapsodyProject>();
    RhapsodySubsystem::Ptr pkg = std::make_shared<RhapsodySubsystem>();
    RhapsodySubsystem::Ptr other = std::make_shared<RhapsodySubsystem>();
    RhapsodyDiagram::Ptr diagram = std::make_shared<RhapsodyDiagram>();

    // The package GUID "GUID P" is part of the position cache key that the drag test reads, "GUID
    // P:GUID A". X and Y go into the second package, so a link to them from Pkg leaves the shown
    // package. They get no diagram item here.
    Fixture()
    {
        pkg->guid = QStringLiteral("GUID P");
        pkg->name = QStringLiteral("Pkg");
        other->guid = QStringLiteral("GUID O");
        other->name = QStringLiteral("Other");
        other->addClass(makeClass(QStringLiteral("GUID X"), QStringLiteral("X")));
        other->addClass(makeClass(QStringLiteral("GUID Y"), QStringLiteral("Y")));
        diagram->name = QStringLiteral("Overview");
        diagram->diagramType = DiagramType::Class;
        pkg->addDiagram(diagram);
        project->addSubsystem(pkg);
        project->addSubsystem(other);
    }

    // Adds the class to the package and a 120 x 60 item for it to the diagram. The class gets
    // "GUID " plus the name, the item only the bare name, so a block lands at the given point only
    // if the scene matches both forms. Returns the class so that the caller can attach links
    // before displayPackage runs.
    RhapsodyClass::Ptr add(const QString &name, const QPointF &at)
    {
        auto cls = makeClass(QStringLiteral("GUID ") + name, name);
        pkg->addClass(cls);
        DiagramItem item;
        item.modelGuid = name; // diagram items carry bare ids
        item.label = name;
        item.type = QStringLiteral("CGIClass");
        item.rect = QRectF(at, QSizeF(120, 60));
        item.position = at;
        diagram->addItem(item);
        return cls;
    }
};

// Finds items by C++ type and drawing layer together. The layers are small whole numbers, which a
// double holds exactly, so == is reliable here. Ascending order is the stacking order, and
// siblings of equal z keep their insertion order, which routeOf needs to read segments from start
// to end.
template <typename T>
QList<T *> itemsOf(const QGraphicsScene &scene, double z)
{
    QList<T *> found;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *t = dynamic_cast<T *>(item); t && item->zValue() == z)
            found.append(t);
    }
    return found;
}

// Returns the lowest match in stacking order, or null if no z-100 text reads exactly like this.
// Two labels with the same words cannot be told apart, so tests use distinct texts where they
// check a position.
QGraphicsSimpleTextItem *label(const QGraphicsScene &scene, const QString &text)
{
    for (QGraphicsSimpleTextItem *item : itemsOf<QGraphicsSimpleTextItem>(scene, 100)) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

// The plate under a label: the z-99 rectangle framing the label's bounding rectangle.
QGraphicsRectItem *plateOf(const QGraphicsScene &scene, const QGraphicsSimpleTextItem *text)
{
    const QRectF expected = text->mapRectToScene(text->boundingRect()).adjusted(-2, -1, 2, 1);
    for (QGraphicsRectItem *rect : itemsOf<QGraphicsRectItem>(scene, 99)) {
        if (rect->rect() == expected)
            return rect;
    }
    return nullptr;
}

// Unlike itemsOf this ignores the layer, since notes, free texts and box titles sit at different z
// values. Class labels are QGraphicsSimpleTextItem, a separate type, and so are not included.
QList<QGraphicsTextItem *> textItems(const QGraphicsScene &scene)
{
    QList<QGraphicsTextItem *> found;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
            found.append(t);
    }
    return found;
}

// The route of a single connection, rebuilt from its three segments at z -2.
Route routeOf(const QGraphicsScene &scene)
{
    // Takes the start of the first line and then the end of each line, so three segments give four
    // points. With two connections in the scene their points would run together, and with none the
    // route is empty and first() or last() must not be called on it.
    const QList<QGraphicsLineItem *> lines = itemsOf<QGraphicsLineItem>(scene, -2);
    Route route;
    for (QGraphicsLineItem *line : lines) {
        if (route.isEmpty())
            route.append(line->line().p1());
        route.append(line->line().p2());
    }
    return route;
}

// One text per item, in stacking order, to compare two drawings.
QStringList describe(const QGraphicsScene &scene)
{
    // Records type, z, scene rectangle and text, but no pointers, which differ between two scenes
    // even when the drawings are equal. Because the list follows the stacking order, two drawings
    // with the same items inserted in another order also compare as different.
    QStringList out;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        const QRectF r = item->sceneBoundingRect();
        QString text;
        if (auto *s = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = s->text();
        else if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
            text = t->toPlainText();
        else if (auto *b = dynamic_cast<BlockItem *>(item))
            text = b->m_name;
        out.append(QStringLiteral("%1 z%2 %3,%4,%5,%6 %7")
                       .arg(item->type()).arg(item->zValue()).arg(r.x()).arg(r.y()).arg(r.width())
                       .arg(r.height()).arg(text));
    }
    return out;
}

// Counts by layer alone: -2 to -1 holds lines, diamonds and arrowheads, 99 and up holds plates and
// labels. A box title also lies at z -2 and is counted, while its frame at -3, free texts at 1 and
// notes at 5 and 6 are not. Tests with a titled box must allow for that one extra item.
int connectionItemCount(const QGraphicsScene &scene)
{
    int n = 0;
    for (QGraphicsItem *item : scene.items()) {
        const double z = item->zValue();
        if ((z >= -2 && z <= -1) || z >= 99)
            ++n;
    }
    return n;
}

} // namespace

// Qt Test calls the private slots in order of declaration and runs a slot once per row of the slot
// with the same name plus _data. Most tests build a small model, let a DiagramScene draw it and
// then search the scene by item type and z. From back to front the expected layers are: box frames
// -3, lines, diamonds and box titles -2, inheritance arrowheads -1, free texts 1, notes 5 and 6,
// label plates 99, labels 100.
class TestConnections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Routing.
    void route_data();
    void route();
    void selfLoopAndSpreadPorts();
    void portSlots_data();
    void portSlots();
    void scenesKeepTheirOwnPorts();
    void sideMidpoints();

    // Connections.
    void associationEnds_data();
    void associationEnds();
    void labelOffsets_data();
    void labelOffsets();
    void attributeLinks_data();
    void attributeLinks();
    void onePerPair_data();
    void onePerPair();
    void emptyTargetsNeverAttach_data();
    void emptyTargetsNeverAttach();
    void externalBlocks();
    void noExternalBlocks_data();
    void noExternalBlocks();
    void inheritance();
    void selfAssociation();
    void dragRebuildsConnectionsAndKeepsAnnotations();
    void sameDrawingEveryRun();

    // Annotations.
    void notes_data();
    void notes();
    void noteColoursAndFonts_data();
    void noteColoursAndFonts();
    void freeTexts_data();
    void freeTexts();
    void boxes_data();
    void boxes();
    void skippedItems_data();
    void skippedItems();

    void picture();

private:
    // A member rather than a local, because the directory is deleted with its QTemporaryDir object
    // and must last until the last test has run.
    QTemporaryDir m_home;
};

// A failed QVERIFY here makes Qt Test skip the test functions, so nothing runs against an
// environment that could not be set up.
void TestConnections::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Qt Test runs this before each test function and again before each data row, whereas initTestCase
// runs once. Setup that has to hold for single rows belongs here.
void TestConnections::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// --- Routing -----------------------------------------------------------------------------

void TestConnections::route_data()
{
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<Route>("expected");

    // The line leaves at x 100 and arrives at x 300, so the bend is at 200. Both centres are at
    // height 25, so there is no shift and the middle segment has zero length, but the route still
    // has four points.
    QTest::newRow("right of, same row: straight, bend halfway")
        << QRectF(0, 0, 100, 50) << QRectF(300, 0, 100, 50)
        << Route{{100, 25}, {200, 25}, {200, 25}, {300, 25}};
    QTest::newRow("left of: left to right")
        << QRectF(300, 0, 100, 50) << QRectF(0, 0, 100, 50)
        << Route{{300, 25}, {200, 25}, {200, 25}, {100, 25}};
    QTest::newRow("below, 100 apart: bottom to top")
        << QRectF(0, 0, 100, 50) << QRectF(0, 150, 100, 50)
        << Route{{50, 50}, {50, 100}, {50, 100}, {50, 150}};
    QTest::newRow("above: top to bottom")
        << QRectF(0, 150, 100, 50) << QRectF(0, 0, 100, 50)
        << Route{{50, 150}, {50, 100}, {50, 100}, {50, 50}};
    // |dx| = 210 = 0.7 x 300: the horizontal test is strict. Shift 0.1 x (50 - 260) = -21.
    QTest::newRow("ratio exactly 0.7: vertical")
        << QRectF(0, 0, 100, 100) << QRectF(210, 300, 100, 100)
        << Route{{50, 100}, {50, 179}, {260, 179}, {260, 300}};
    // The free space from x 100 to x 140 is exactly 40, which does not yet count as clear. Both
    // ends therefore use the right side, and the bend stands at 240 + 30 = 270. Changing the limit
    // from "more than" to "at least" would break this row.
    QTest::newRow("gap of exactly 40 is not clear: same side")
        << QRectF(0, 0, 100, 50) << QRectF(140, 0, 100, 50)
        << Route{{100, 25}, {270, 25}, {270, 25}, {240, 25}};
    // The centres (50, 50) and (100, 60) are 50 apart across and 10 down, so the horizontal case
    // applies. The right sides are at 100 and 150, which puts the bend at 150 + 30 = 180.
    QTest::newRow("overlapping, wider than tall: both right")
        << QRectF(0, 0, 100, 100) << QRectF(50, 10, 100, 100)
        << Route{{100, 50}, {180, 50}, {180, 60}, {150, 60}};
    // Here the centres differ by 10 across and 50 down. As 10 is less than 0.7 x 50 = 35, the
    // vertical case applies, and the bend lies 30 below the lower bottom edge, 150 + 30 = 180.
    QTest::newRow("overlapping, taller than wide: both bottom")
        << QRectF(0, 0, 100, 100) << QRectF(10, 50, 100, 100)
        << Route{{50, 100}, {50, 180}, {60, 180}, {60, 150}};
    // The mirror of the row before: the target's centre is higher, so both ends use the top side
    // and the bend lies 30 above the higher edge, 0 - 30 = -30.
    QTest::newRow("overlapping, up and left: both top")
        << QRectF(10, 50, 100, 100) << QRectF(0, 0, 100, 100)
        << Route{{60, 50}, {60, -30}, {50, -30}, {50, 0}};
    // The centre heights are 300 and 100, so the shift is 0.1 x (300 - 100) = 20. The middle
    // between x 100 and x 300 is 200, which gives a bend at 220.
    QTest::newRow("bend shift +20")
        << QRectF(0, 290, 100, 20) << QRectF(300, 90, 100, 20)
        << Route{{100, 300}, {220, 300}, {220, 100}, {300, 100}};
    // The shift would be 0.1 x (800 - 100) = 70 and is cut to 30. The middle between 100 and 2000
    // is 1050, so the bend lies at 1080.
    QTest::newRow("bend shift clamped to +30")
        << QRectF(0, 790, 100, 20) << QRectF(2000, 90, 100, 20)
        << Route{{100, 800}, {1080, 800}, {1080, 100}, {2000, 100}};
}

void TestConnections::route()
{
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    QFETCH(Route, expected);

    // A new scene per row keeps the port table empty. A port left over from another row would move
    // the line off the middle of the side and spoil the expected numbers.
    DiagramScene scene;
    // Without a pen the scene rectangle of a rectangle item is the rectangle itself.
    QGraphicsRectItem *from = scene.addRect(a, Qt::NoPen);
    QGraphicsRectItem *to = scene.addRect(b, Qt::NoPen);
    QCOMPARE(scene.computeOrthogonalRoute(from, to), expected);
    // A missing block at either end must give an empty route rather than a crash, and callers can
    // test for that with isEmpty().
    QVERIFY(scene.computeOrthogonalRoute(nullptr, to).isEmpty());
    QVERIFY(scene.computeOrthogonalRoute(from, nullptr).isEmpty());
}

void TestConnections::selfLoopAndSpreadPorts()
{
    DiagramScene scene;
    QGraphicsRectItem *block = scene.addRect(0, 0, 100, 50, Qt::NoPen);
    // Both ends of a self loop take a port on the top side: the first gets the middle, 50, the
    // second the next slot, 50 + 18 = 68. The loop rises 30 above the block. The extra parentheses
    // keep the macro from splitting the braces at their commas.
    QCOMPARE(scene.computeOrthogonalRoute(block, block), (Route{{50, 0}, {50, -30}, {68, -30}, {68, 0}}));

    // Three lines leaving the right side towards centres at the block's own height.
    scene.m_portSlots.clear();
    QGraphicsRectItem *a = scene.addRect(0, 0, 100, 100, Qt::NoPen);
    QList<double> ports;
    // Each target is a new item whose left side is still free, so only the right side of the
    // common block fills up. The ports alternate around the middle: 50, then 50 + 18, then 50 -
    // 18.
    for (int i = 0; i < 3; ++i) {
        QGraphicsRectItem *b = scene.addRect(300, 0, 100, 100, Qt::NoPen);
        ports.append(scene.computeOrthogonalRoute(a, b).first().y());
    }
    QCOMPARE(ports, (QList<double>{50, 68, 32}));
}

void TestConnections::portSlots_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QList<double>>("expected");

    // The slots are tried at the centre and then in steps of 18, plus before minus: 50, 50 + 18,
    // 50 - 18, 50 + 36, 50 - 36. All five lie between 10 and 90.
    QTest::newRow("spread") << 10.0 << 90.0 << 5 << QList<double>{50, 68, 32, 86, 14};
    // The third slot would be 32, which is below the minimum of 40, and the next, 86, is above 70.
    // With no free place left on the side, the third line is expected to share the centre.
    QTest::newRow("clamped to the side") << 40.0 << 70.0 << 3 << QList<double>{50, 68, 50};
    // The range is inverted, with min above max, as happens when the margins at both ends are
    // together longer than the side. No slot can fit, so each call must still return the centre,
    // not loop or fail.
    QTest::newRow("side only 15 px long") << 60.0 << 55.0 << 3 << QList<double>{50, 50, 50};
    // Twenty candidates reach 50 + 180 and 50 - 162; the 21st line shares the centre.
    QTest::newRow("crowded") << -1000.0 << 1000.0 << 21
                             << QList<double>{50, 68, 32, 86, 14, 104, -4, 122, -22, 140, -40, 158, -58, 176,
                                              -76, 194, -94, 212, -112, 230, 50};
}

void TestConnections::portSlots()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, calls);
    QFETCH(QList<double>, expected);

    DiagramScene scene;
    QList<double> got;
    for (int i = 0; i < calls; ++i)
        got.append(scene.allocatePortSlot(QStringLiteral("7"), QStringLiteral("left"), 50, min, max));
    QCOMPARE(got, expected);
    // The table keeps one list per block and side, under the block id, an underscore and the side.
    // It lists the ports in the order of the calls and includes a repeated centre, so its length
    // equals the number of lines on that side.
    QCOMPARE(scene.m_portSlots.value(QStringLiteral("7_left")), expected);
    // Another side of the same block starts free.
    QCOMPARE(scene.allocatePortSlot(QStringLiteral("7"), QStringLiteral("top"), 50, min, max), 50.0);
}

void TestConnections::scenesKeepTheirOwnPorts()
{
    // The window's scene has one line out of the right side of a block.
    DiagramScene window;
    QGraphicsRectItem *a = window.addRect(0, 0, 100, 100, Qt::NoPen);
    QCOMPARE(window.computeOrthogonalRoute(a, window.addRect(300, 0, 100, 100, Qt::NoPen)).first().y(), 50.0);

    // Meanwhile another scene (the PDF document's) draws a package with its connections.
    Fixture f;
    auto one = f.add(QStringLiteral("One"), QPointF(0, 0));
    f.add(QStringLiteral("Two"), QPointF(300, 0));
    one->addAssociation(association(QStringLiteral("GUID Two"), QStringLiteral("two")));
    // This scene draws between the two window calls on purpose. If the port table were shared,
    // this drawing could add to it or empty it, and the window's second line would not get the 68
    // expected below.
    DiagramScene offscreen;
    offscreen.setProject(f.project);
    offscreen.displayPackage(f.pkg);
    QCOMPARE(itemsOf<QGraphicsLineItem>(offscreen, -2).size(), 3);
    QVERIFY(!offscreen.m_portSlots.isEmpty());

    // The window's next line out of that side still gets a port of its own, and neither
    // scene holds the other's ports.
    QCOMPARE(window.computeOrthogonalRoute(a, window.addRect(300, 0, 100, 100, Qt::NoPen)).first().y(), 68.0);
    // Three lists: the right side of the common block with two ports, and the left side of each of
    // the two targets with one port.
    QCOMPARE(window.m_portSlots.size(), 3);
    for (auto it = window.m_portSlots.cbegin(); it != window.m_portSlots.cend(); ++it)
        QVERIFY(!offscreen.m_portSlots.contains(it.key()));
}

// For a rectangle at (10, 20) of 100 x 50 the centre is (60, 45), so the four points mix those
// values with the edges at 10, 110, 20 and 70. A null item must give points at the origin instead
// of being read.
void TestConnections::sideMidpoints()
{
    DiagramScene scene;
    QGraphicsRectItem *item = scene.addRect(10, 20, 100, 50, Qt::NoPen);
    const SidePoints p = scene.sideMidpoints(item);
    QCOMPARE(p.top, QPointF(60, 20));
    QCOMPARE(p.bottom, QPointF(60, 70));
    QCOMPARE(p.left, QPointF(10, 45));
    QCOMPARE(p.right, QPointF(110, 45));
    const SidePoints none = scene.sideMidpoints(nullptr);
    QCOMPARE(none.top, QPointF(0, 0));
    QCOMPARE(none.right, QPointF(0, 0));
}

// --- Connections ---------------------------------------------------------------------------

void TestConnections::associationEnds_data()
{
    QTest::addColumn<bool>("composition");
    QTest::addColumn<bool>("aggregation");
    QTest::addColumn<QColor>("diamond"); // invalid: no diamond

    // An invalid QColor in the last column stands for "no diamond", so one column holds both
    // whether a diamond is drawn and how it is filled.
    QTest::newRow("composition") << true << false << QColor(Qt::black);
    QTest::newRow("aggregation") << false << true << QColor(Qt::white);
    QTest::newRow("plain association") << false << false << QColor();
}

// The two blocks stand side by side with the owner on the left, so the line runs to the right.
// That is why the diamond can be checked with a pure x offset and the labels by their horizontal
// distance alone.
void TestConnections::associationEnds()
{
    QFETCH(bool, composition);
    QFETCH(bool, aggregation);
    QFETCH(QColor, diamond);

    Fixture f;
    auto owner = f.add(QStringLiteral("Owner"), QPointF(0, 0));
    f.add(QStringLiteral("Part"), QPointF(400, 0));
    RhapsodyClass::AssociationInfo a = association(QStringLiteral("GUID Part"), QStringLiteral("parts"),
                                                   QStringLiteral("0..*"));
    a.sourceMultiplicity = QStringLiteral("1");
    a.isComposition = composition;
    a.isAggregation = aggregation;
    owner->addAssociation(a);

    DiagramScene scene;
    scene.setProject(f.project);
    scene.displayPackage(f.pkg);

    const QList<QGraphicsLineItem *> lines = itemsOf<QGraphicsLineItem>(scene, -2);
    // Three segments are drawn even for this straight line, where the middle one has zero length.
    // routeOf depends on that.
    QCOMPARE(lines.size(), 3);
    for (QGraphicsLineItem *line : lines) {
        QCOMPARE(line->pen().color(), QColor(Qt::darkGray));
        QCOMPARE(line->pen().widthF(), 1.5);
        QCOMPARE(line->pen().style(), Qt::SolidLine);
        QCOMPARE(line->pen().capStyle(), Qt::SquareCap);
        QCOMPARE(line->pen().joinStyle(), Qt::BevelJoin);
    }
    const Route route = routeOf(scene);
    const QList<QGraphicsPolygonItem *> diamonds = itemsOf<QGraphicsPolygonItem>(scene, -2);
    if (diamond.isValid()) {
        QCOMPARE(diamonds.size(), 1);
        const QPolygonF shape = diamonds.first()->polygon();
        QCOMPARE(shape.size(), 4);
        QCOMPARE(shape.first(), route.first()); // at the owner's end, pointing along the line
        // The polygon starts at the owner's end and its third corner is the opposite tip, 14 px
        // further along the line. The two corners between them give the width and are not checked.
        QCOMPARE(shape.at(2), route.first() + QPointF(14, 0));
        QCOMPARE(diamonds.first()->brush().color(), diamond);
        QCOMPARE(diamonds.first()->pen().color(), QColor(Qt::darkGray));
    } else {
        QVERIFY(diamonds.isEmpty());
    }
    QVERIFY(itemsOf<QGraphicsPolygonItem>(scene, -1).isEmpty()); // no arrowhead either

    // "1" near the owner, "0..*" and "+parts" near the part, each on its plate.
    const BlockItem *ownerBlock = scene.m_blockItems.value(QStringLiteral("GUID Owner"));
    const BlockItem *partBlock = scene.m_blockItems.value(QStringLiteral("GUID Part"));
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("0..*"), QStringLiteral("+parts")}) {
        QGraphicsSimpleTextItem *item = label(scene, text);
        QVERIFY2(item, qPrintable(text));
        const BlockItem *near = text == QLatin1String("1") ? ownerBlock : partBlock;
        const QPointF centre = item->sceneBoundingRect().center();
        // Compares horizontal distances to the two block centres instead of an exact position. The
        // precise offsets are covered by labelOffsets.
        QVERIFY(std::abs(centre.x() - near->sceneBoundingRect().center().x())
                < std::abs(centre.x() - (near == ownerBlock ? partBlock : ownerBlock)->sceneBoundingRect().center().x()));
        QGraphicsRectItem *plate = plateOf(scene, item);
        QVERIFY2(plate, qPrintable(text));
        QCOMPARE(plate->pen().style(), Qt::NoPen);
        // A role is drawn with a leading "+", and that sign selects the expected opacity: 180 for
        // a role plate and 200 for a multiplicity plate.
        QCOMPARE(plate->brush().color(), QColor(255, 255, 255, text.startsWith(QLatin1Char('+')) ? 180 : 200));
    }
    QCOMPARE(label(scene, QStringLiteral("+parts"))->brush().color(), QColor(0, 100, 0));
    QVERIFY(label(scene, QStringLiteral("+parts"))->font().italic());
    QVERIFY(label(scene, QStringLiteral("0..*"))->font().bold());
}

// Each row puts the owner on another side of the target, so that all four placement rules for the
// target's labels are reached.
void TestConnections::labelOffsets_data()
{
    QTest::addColumn<QPointF>("ownerAt");
    QTest::addColumn<QPointF>("targetAt");
    QTest::addColumn<QString>("side"); // side of the target the line ends on

    QTest::newRow("coming from the left") << QPointF(0, 0) << QPointF(400, 0) << "left";
    QTest::newRow("coming from the right") << QPointF(400, 0) << QPointF(0, 0) << "right";
    QTest::newRow("coming from above") << QPointF(0, 0) << QPointF(0, 300) << "top";
    QTest::newRow("coming from below") << QPointF(0, 300) << QPointF(0, 0) << "bottom";
}

// No project is set here: a link between two classes that both have a block is drawn without one.
// The checks use the size of the label as measured, so they do not depend on the font installed.
void TestConnections::labelOffsets()
{
    QFETCH(QPointF, ownerAt);
    QFETCH(QPointF, targetAt);
    QFETCH(QString, side);

    Fixture f;
    auto owner = f.add(QStringLiteral("Owner"), ownerAt);
    f.add(QStringLiteral("Target"), targetAt);
    owner->addAssociation(association(QStringLiteral("GUID Target"), QStringLiteral("role"), QStringLiteral("0..1")));
    DiagramScene scene;
    scene.displayPackage(f.pkg);

    // Lines end on the block's outline, not on the margin around it.
    const QRectF t = DiagramScene::drawnBody(scene.m_blockItems.value(QStringLiteral("GUID Target")));
    const Route route = routeOf(scene);
    QCOMPARE(route.size(), 4);
    // The end of the route is on the target, because the route runs from the class that holds the
    // association to its target. The label positions are all measured from this point.
    const QPointF end = route.last();
    QGraphicsSimpleTextItem *multiplicity = label(scene, QStringLiteral("0..1"));
    QGraphicsSimpleTextItem *role = label(scene, QStringLiteral("+role"));
    QVERIFY(multiplicity && role);
    const QRectF m = multiplicity->boundingRect();
    const QRectF r = role->boundingRect();
    QFontMetricsF roleMetrics(role->font());
    // The labels to the left of a line are placed by subtracting their width. If the bounding
    // width differed from the advance of the text, their right edges would not line up at the
    // wanted distance.
    QCOMPARE(r.width(), roleMetrics.horizontalAdvance(QStringLiteral("+role")));

    if (side == QLatin1String("left")) {
        QCOMPARE(end, QPointF(t.left(), t.center().y()));
        // Above and below the line, right edges 25 px left of the block.
        QCOMPARE(multiplicity->pos(), QPointF(end.x() - 25 - m.width(), end.y() - m.height() - 8));
        // For example, with the line ending at x 400 and a label 30 px wide, the label starts at
        // 400 - 25 - 30 = 345 and its right edge is at 375. The role hangs 8 px below the line,
        // the multiplicity ends 8 px above it.
        QCOMPARE(role->pos(), QPointF(end.x() - 25 - r.width(), end.y() + 8));
    } else if (side == QLatin1String("right")) {
        QCOMPARE(end, QPointF(t.right(), t.center().y()));
        QCOMPARE(multiplicity->pos(), QPointF(end.x() + 25, end.y() - m.height() - 8));
        QCOMPARE(role->pos(), QPointF(end.x() + 25, end.y() + 8));
    } else {
        // On a vertical line the 25 px run along y, away from the block: upwards from the top
        // side, downwards from the bottom side. The 8 px gap then separates the labels from the
        // line sideways.
        const double anchorY = side == QLatin1String("top") ? end.y() - 25 : end.y() + 25;
        QCOMPARE(end, QPointF(t.center().x(), side == QLatin1String("top") ? t.top() : t.bottom()));
        // Multiplicity right of the line, role left of it, both centred 25 px off the block.
        QCOMPARE(multiplicity->pos(), QPointF(end.x() + 8, anchorY - m.height() / 2));
        QCOMPARE(role->pos(), QPointF(end.x() - r.width() - 8, anchorY - r.height() / 2));
    }
    QCOMPARE(multiplicity->zValue(), 100.0);
    QVERIFY(plateOf(scene, multiplicity));
    QVERIFY(plateOf(scene, role));
}

// An attribute is drawn as a link if its type can be found as a class. The rows give the number of
// segments, three for one connection or none, and the style for the drawn ones; where nothing is
// drawn the style column is only a filler.
void TestConnections::attributeLinks_data()
{
    QTest::addColumn<RhapsodyAttribute::Ptr>("attr");
    QTest::addColumn<int>("lines");
    QTest::addColumn<Qt::PenStyle>("style");
    QTest::addColumn<bool>("diamond");

    QTest::newRow("multiplicity 1: dashed") << attribute("speed", "Target", "GUID Target") << 3 << Qt::DashLine << false;
    QTest::newRow("0..1: solid with diamond")
        << attribute("speed", "Target", "GUID Target", "0..1") << 3 << Qt::SolidLine << true;
    QTest::newRow("*: solid with diamond") << attribute("speed", "Target", "GUID Target", "*") << 3 << Qt::SolidLine << true;
    // Has multiplicity "1", which alone would give a dashed line. The stereotype is written with a
    // capital P and must still turn it into the solid form with a diamond.
    auto part = attribute("speed", "Target", "GUID Target");
    part->addStereotype(QStringLiteral("Part"));
    QTest::newRow("part stereotype, any case: solid") << part << 3 << Qt::SolidLine << true;
    QTest::newRow("bare target GUID") << attribute("speed", "Target", "Target") << 3 << Qt::DashLine << false;
    // The GUID does lead to the Target block, so this row shows that a primitive type name stops
    // the link before the GUID counts.
    QTest::newRow("primitive name") << attribute("speed", "Int32", "GUID Target") << 0 << Qt::NoPen << false;
    // Type name and GUID both fit the Target class here; only the package that the type comes from
    // rules the link out. The next row does the same with another package name.
    auto predefined = attribute("speed", "Target", "GUID Target");
    predefined->type.subsystem = QStringLiteral("PredefinedTypes");
    QTest::newRow("PredefinedTypes") << predefined << 0 << Qt::NoPen << false;
    auto primitive = attribute("speed", "Target", "GUID Target");
    primitive->type.subsystem = QStringLiteral("LDM_Primitive_PSM");
    QTest::newRow("LDM_Primitive_PSM") << primitive << 0 << Qt::NoPen << false;
    // The name alone would match the Target class, but links are made by GUID and never by name,
    // so nothing may be drawn.
    QTest::newRow("name without GUID") << attribute("speed", "Target", "") << 0 << Qt::NoPen << false;
}

void TestConnections::attributeLinks()
{
    QFETCH(RhapsodyAttribute::Ptr, attr);
    QFETCH(int, lines);
    QFETCH(Qt::PenStyle, style);
    QFETCH(bool, diamond);

    Fixture f;
    auto owner = f.add(QStringLiteral("Owner"), QPointF(0, 0));
    f.add(QStringLiteral("Target"), QPointF(400, 0));
    owner->addAttribute(attr);
    DiagramScene scene;
    scene.setProject(f.project);
    scene.displayPackage(f.pkg);

    const QList<QGraphicsLineItem *> segments = itemsOf<QGraphicsLineItem>(scene, -2);
    QCOMPARE(segments.size(), lines);
    // Returns before the checks below, since first() on an empty list is not allowed. The count by
    // layer also proves that no label or plate was left behind without its line.
    if (lines == 0) {
        QCOMPARE(connectionItemCount(scene), 0);
        return;
    }
    QCOMPARE(segments.first()->pen().style(), style);
    // Attribute links are 1 px wide and thus thinner than the 1.5 px of associations and
    // inheritance lines.
    QCOMPARE(segments.first()->pen().widthF(), 1.0);
    const QList<QGraphicsPolygonItem *> diamonds = itemsOf<QGraphicsPolygonItem>(scene, -2);
    QCOMPARE(diamonds.size(), diamond ? 1 : 0);
    if (diamond) {
        QCOMPARE(diamonds.first()->polygon().first(), routeOf(scene).first());
        QCOMPARE(diamonds.first()->brush().color(), QColor(Qt::black));
    }
    // Both labels at the target's end.
    const double targetX = DiagramScene::drawnBody(scene.m_blockItems.value(QStringLiteral("GUID Target"))).left();
    for (const QString &text : {QStringLiteral("+speed"), attr->multiplicity}) {
        QGraphicsSimpleTextItem *item = label(scene, text);
        QVERIFY2(item, qPrintable(text));
        // The line comes in from the left, so both labels end 25 px before the target's outline,
        // the same rule that labelOffsets checks for associations.
        QCOMPARE(item->sceneBoundingRect().right(), targetX - 25);
    }
}

void TestConnections::onePerPair_data()
{
    QTest::addColumn<bool>("backAssociation");
    QTest::addColumn<bool>("ownerAttribute");
    QTest::addColumn<bool>("targetAttribute");
    QTest::addColumn<QString>("drawnLabel");

    // In each row the association from A to B is the one line to be drawn, with its role as the
    // single label. The flags add a further link that must not produce a second line.
    QTest::newRow("associations both ways") << true << false << false << "+forth";
    QTest::newRow("association and own attributes") << false << true << false << "+forth";
    QTest::newRow("association and the other's attribute") << false << false << true << "+forth";
}

void TestConnections::onePerPair()
{
    QFETCH(bool, backAssociation);
    QFETCH(bool, ownerAttribute);
    QFETCH(bool, targetAttribute);
    QFETCH(QString, drawnLabel);

    Fixture f;
    auto a = f.add(QStringLiteral("A"), QPointF(0, 0));
    auto b = f.add(QStringLiteral("B"), QPointF(400, 0));
    auto c = f.add(QStringLiteral("C"), QPointF(0, 300));
    a->addAssociation(association(QStringLiteral("GUID B"), QStringLiteral("forth")));
    if (backAssociation)
        b->addAssociation(association(QStringLiteral("A"), QStringLiteral("back"))); // bare form, same pair
    // The attribute leads to C, which no association reaches. Still no line to C is expected: a
    // class that draws an association does not also draw links for its own attributes.
    if (ownerAttribute)
        a->addAttribute(attribute(QStringLiteral("other"), QStringLiteral("C"), QStringLiteral("GUID C")));
    // B has no association of its own, so its attribute would be drawn if the pair of A and B were
    // not already joined. The pair counts in both directions.
    if (targetAttribute)
        b->addAttribute(attribute(QStringLiteral("owner"), QStringLiteral("A"), QStringLiteral("GUID A")));
    Q_UNUSED(c);

    DiagramScene scene;
    // The message is part of the check: Qt Test fails the function if an announced message does
    // not arrive, so the count in it must be exactly 1.
    QTest::ignoreMessage(QtDebugMsg, "  Drew 1 association lines, 0 external classes in \"Pkg\"");
    scene.displayPackage(f.pkg);
    QCOMPARE(itemsOf<QGraphicsLineItem>(scene, -2).size(), 3);
    QVERIFY(label(scene, drawnLabel));
    // The association has no multiplicity, so the role is the only label. A second text here would
    // mean that part of a suppressed link was drawn.
    QCOMPARE(itemsOf<QGraphicsSimpleTextItem>(scene, 100).size(), 1);
}

// The test tells null from empty. A null column leaves that kind of link out altogether, any other
// value is added to the class, so each row tries exactly one kind of link.
void TestConnections::emptyTargetsNeverAttach_data()
{
    QTest::addColumn<QString>("associationTarget"); // null: no association
    QTest::addColumn<QString>("attributeTarget");   // null: no attribute
    QTest::addColumn<QString>("baseGuid");          // null: no base

    QTest::newRow("association, empty") << "" << QString() << QString();
    QTest::newRow("association, bare prefix") << "GUID " << QString() << QString();
    QTest::newRow("attribute, bare prefix") << QString() << "GUID " << QString();
    QTest::newRow("base, empty") << QString() << QString() << "";
}

void TestConnections::emptyTargetsNeverAttach()
{
    QFETCH(QString, associationTarget);
    QFETCH(QString, attributeTarget);
    QFETCH(QString, baseGuid);

    // A class stored without a GUID has its block under the empty key.
    auto project = std::make_shared<RhapsodyProject>();
    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->guid = QStringLiteral("GUID P");
    pkg->name = QStringLiteral("Pkg");
    auto a = makeClass(QStringLiteral("GUID A"), QStringLiteral("A"));
    // This class is the trap: its block is stored under the empty key, so a look-up with a target
    // that becomes empty once the prefix is removed would find it and draw a line to the wrong
    // class.
    auto nameless = makeClass(QString(), QStringLiteral("Nameless"));
    pkg->addClass(a);
    pkg->addClass(nameless);
    project->addSubsystem(pkg);
    if (!associationTarget.isNull())
        a->addAssociation(association(associationTarget, QStringLiteral("lost")));
    if (!attributeTarget.isNull())
        a->addAttribute(attribute(QStringLiteral("lost"), QStringLiteral("Nameless"), attributeTarget));
    if (!baseGuid.isNull())
        a->addBaseClassGuid(baseGuid);

    DiagramScene scene;
    scene.setProject(project);
    // The message is announced only for the row whose association target is itself empty.
    // Announcing it for the others would fail them, because an announced message has to arrive.
    if (associationTarget.isEmpty() && !associationTarget.isNull())
        QTest::ignoreMessage(QtDebugMsg, "      Skipping empty target GUID for \"lost\"");
    scene.displayPackage(pkg);
    // Confirms that the trap is set. Without a block under that key the zero count below would
    // prove nothing.
    QVERIFY(scene.m_blockItems.contains(QString()));
    QCOMPARE(connectionItemCount(scene), 0);
}

// Two targets outside the shown package are reached by four links, from associations and
// attributes and in both GUID forms. One block per outside class is expected, placed to the right
// of the shown classes, and the lines may be routed only once those blocks have their places.
void TestConnections::externalBlocks()
{
    Fixture f;
    auto a = f.add(QStringLiteral("A"), QPointF(0, 0));
    auto b = f.add(QStringLiteral("B"), QPointF(0, 200));
    auto c = f.add(QStringLiteral("C"), QPointF(300, 100));
    a->addAssociation(association(QStringLiteral("GUID X"), QStringLiteral("x")));
    b->addAssociation(association(QStringLiteral("X"))); // bare form: the same external block
    c->addAttribute(attribute(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("GUID X")));
    c->addAttribute(attribute(QStringLiteral("y"), QStringLiteral("Y"), QStringLiteral("Y")));

    DiagramScene scene;
    scene.setProject(f.project);
    QTest::ignoreMessage(QtDebugMsg, "  Drew 4 association lines, 2 external classes in \"Pkg\"");
    scene.displayPackage(f.pkg);

    // The union of the three shown blocks is what the external column is aligned to: x is its
    // right edge plus 100, y its top edge.
    QRectF others;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        others |= scene.m_blockItems.value(QStringLiteral("GUID ") + name)->sceneBoundingRect();
    BlockItem *x = scene.m_blockItems.value(QStringLiteral("GUID X"));
    BlockItem *y = scene.m_blockItems.value(QStringLiteral("GUID Y"));
    QVERIFY(x && y);
    QVERIFY(x->m_isExternal && y->m_isExternal);
    QCOMPARE(x->m_externalPackage, QStringLiteral("Other"));
    // An external block is registered under the bare id as well as the prefixed GUID, so the
    // second link finds the first block instead of creating another.
    QCOMPARE(scene.m_blockItems.value(QStringLiteral("X")), x);
    QCOMPARE(x->pos().x(), others.right() + 100);
    QCOMPARE(x->pos().y(), others.top());
    // External blocks are stacked in one column, each starting 20 px below the bottom of the one
    // before.
    QCOMPARE(y->pos(), QPointF(x->pos().x(), x->pos().y() + x->boundingRect().height() + 20));
    // Counts the items in the scene and not the entries of m_blockItems, where one external block
    // appears under two keys.
    int external = 0;
    for (QGraphicsItem *item : scene.items())
        external += dynamic_cast<BlockItem *>(item) && static_cast<BlockItem *>(item)->m_isExternal;
    QCOMPARE(external, 2);

    // Every line to X ends on X where it stands (postponed until placed).
    int endsAtX = 0;
    const QRectF xr = DiagramScene::drawnBody(x);
    for (QGraphicsLineItem *line : itemsOf<QGraphicsLineItem>(scene, -2)) {
        const QPointF p = line->line().p2();
        // Accepts either vertical edge of X and any height within it, because the three lines
        // spread over different ports. Three of the four links go to X, the remaining one to Y.
        endsAtX += (p.x() == xr.left() || p.x() == xr.right()) && p.y() >= xr.top() && p.y() <= xr.bottom();
    }
    QCOMPARE(endsAtX, 3);
    // The scene rectangle must take in the external blocks, so it has to be set after they are
    // placed. It leaves a margin of 50 on all sides.
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-50, -50, 50, 50));
}

void TestConnections::noExternalBlocks_data()
{
    QTest::addColumn<bool>("withProject");
    QTest::addColumn<QString>("target");

    // Three reasons for no external block: no project to search, a target that belongs to the
    // shown package itself, and a GUID that no package knows.
    QTest::newRow("no project") << false << "GUID X";
    QTest::newRow("class of the shown package without a block") << true << "GUID Hidden";
    QTest::newRow("unknown class") << true << "GUID Nowhere";
}

void TestConnections::noExternalBlocks()
{
    QFETCH(bool, withProject);
    QFETCH(QString, target);

    Fixture f;
    auto a = f.add(QStringLiteral("A"), QPointF(0, 0));
    f.pkg->addClass(makeClass(QStringLiteral("GUID Hidden"), QStringLiteral("Hidden"))); // not on the diagram
    a->addAssociation(association(target));
    DiagramScene scene;
    if (withProject)
        scene.setProject(f.project);
    scene.displayPackage(f.pkg);
    // The block of A is the only item, so neither a line nor a label was drawn towards the missing
    // target. The next check makes sure that no empty entry was left in the block map.
    QCOMPARE(scene.items().size(), 1);
    QCOMPARE(scene.m_blockItems.size(), 1);
}

// Derived stands below Base, so the line must arrive at the bottom side of Base. The extra entries
// show what adds no further line: the bare GUID form, a base outside the package, and an interface
// that names the same class.
void TestConnections::inheritance()
{
    Fixture f;
    auto base = f.add(QStringLiteral("Base"), QPointF(0, 0));
    auto derived = f.add(QStringLiteral("Derived"), QPointF(0, 300));
    auto orphan = f.add(QStringLiteral("Orphan"), QPointF(300, 300));
    derived->addBaseClassGuid(QStringLiteral("GUID Base"));
    derived->addBaseClassGuid(QStringLiteral("Base")); // bare form: no block under it, no line
    orphan->addBaseClassGuid(QStringLiteral("GUID X")); // in another package: no line, still counted
    derived->addInterfaceGuid(QStringLiteral("GUID Base"));
    Q_UNUSED(base);

    DiagramScene scene;
    scene.setProject(f.project);
    // The two numbers count different things: lines drawn, and classes that name at least one
    // base. Derived and Orphan both name one, but only Derived gets a line.
    QTest::ignoreMessage(QtDebugMsg, "  Drew 1 inheritance lines for 2 classes with base classes in \"Pkg\"");
    scene.displayPackage(f.pkg);

    const QList<QGraphicsLineItem *> lines = itemsOf<QGraphicsLineItem>(scene, -2);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first()->pen().color(), QColor(Qt::black));
    QCOMPARE(lines.first()->pen().widthF(), 1.5);
    // The arrowhead lies at z -1, one layer above its line at -2, so its white fill hides the end
    // of the line beneath it.
    const QList<QGraphicsPolygonItem *> triangles = itemsOf<QGraphicsPolygonItem>(scene, -1);
    QCOMPARE(triangles.size(), 1);
    const QPolygonF shape = triangles.first()->polygon();
    QCOMPARE(shape.size(), 3);
    const QRectF b = DiagramScene::drawnBody(scene.m_blockItems.value(QStringLiteral("GUID Base")));
    QCOMPARE(shape.first(), QPointF(b.center().x(), b.bottom())); // tip on the base class's outline
    QCOMPARE(triangles.first()->brush().color(), QColor(Qt::white));
    QCOMPARE(triangles.first()->pen().widthF(), 1.5);
    QVERIFY(!scene.m_blockItems.contains(QStringLiteral("GUID X"))); // no external block for a base
}

void TestConnections::selfAssociation()
{
    Fixture f;
    auto a = f.add(QStringLiteral("A"), QPointF(0, 0));
    RhapsodyClass::AssociationInfo self = association(QStringLiteral("GUID A"), QStringLiteral("next"), QStringLiteral("0..1"));
    self.sourceMultiplicity = QStringLiteral("1");
    a->addAssociation(self);
    DiagramScene scene;
    scene.displayPackage(f.pkg);

    const QRectF r = DiagramScene::drawnBody(scene.m_blockItems.value(QStringLiteral("GUID A")));
    const Route route = routeOf(scene);
    // The same loop as in selfLoopAndSpreadPorts, now measured from the drawn outline of a real
    // block: up 30 from the middle of the top side, 18 to the right, and back down to the same
    // side.
    QCOMPARE(route, (Route{{r.center().x(), r.top()}, {r.center().x(), r.top() - 30},
                           {r.center().x() + 18, r.top() - 30}, {r.center().x() + 18, r.top()}}));
    QVERIFY(label(scene, QStringLiteral("1")));
    QVERIFY(label(scene, QStringLiteral("0..1")));
    QVERIFY(label(scene, QStringLiteral("+next")));
}

// Each drag step removes the connections and draws them again. The test compares counts and
// positions before and after, so anything left behind, drawn twice or removed by mistake shows up,
// including annotations that share a layer with the connections.
void TestConnections::dragRebuildsConnectionsAndKeepsAnnotations()
{
    Fixture f;
    auto a = f.add(QStringLiteral("A"), QPointF(0, 0));
    auto b = f.add(QStringLiteral("B"), QPointF(400, 0));
    auto c = f.add(QStringLiteral("C"), QPointF(0, 300));
    RhapsodyClass::AssociationInfo owns = association(QStringLiteral("GUID B"), QStringLiteral("b"), QStringLiteral("*"));
    owns.isComposition = true;
    a->addAssociation(owns);
    // The link to X brings an external block into the scene, which a redraw must keep and not
    // create a second time.
    a->addAssociation(association(QStringLiteral("GUID X"), QStringLiteral("x")));
    c->addBaseClassGuid(QStringLiteral("GUID A"));
    Q_UNUSED(b);
    // One annotation of each kind. Only the box title shares a layer with the connections, which
    // makes it the one that a removal by z alone would take away.
    f.diagram->addItem(annotationItem(3, QRectF(600, 300, 150, 60), QStringLiteral("A note")));
    f.diagram->addItem(annotationItem(4, QRectF(600, 400, 150, 20), QStringLiteral("Free text")));
    f.diagram->addItem(annotationItem(5, QRectF(-40, -40, 700, 500), QStringLiteral("Group")));

    DiagramScene scene;
    scene.setProject(f.project);
    scene.displayPackage(f.pkg);
    scene.setTool(DiagramScene::Move);
    // These values are taken before the first move and serve as the reference for all later
    // counts. The connection count includes the box title.
    const int connections = connectionItemCount(scene);
    const int all = scene.items().size();
    const int texts = textItems(scene).size();
    QCOMPARE(texts, 3);
    BlockItem *x = scene.m_blockItems.value(QStringLiteral("GUID X"));
    const QPointF xAt = x->pos();
    const QRectF sceneRect = scene.sceneRect();

    BlockItem *moved = scene.m_blockItems.value(QStringLiteral("GUID A"));
    // Five steps of (7, 40) from (0, 0) end at (35, 200). Moving in steps rebuilds the connections
    // five times, so a leak of even one item per step would change the totals.
    for (int step = 1; step <= 5; ++step)
        moved->setPos(moved->pos() + QPointF(7, 40));
    // The cache key joins the GUID of the shown package and that of the class with a colon, so the
    // same class can have another place in another package.
    QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("GUID P:GUID A")), QPointF(35, 200));

    QCOMPARE(connectionItemCount(scene), connections);
    QCOMPARE(scene.items().size(), all);
    QCOMPARE(textItems(scene).size(), texts);
    QCOMPARE(itemsOf<QGraphicsRectItem>(scene, -3).size(), 1); // the box frame
    QCOMPARE(itemsOf<QGraphicsTextItem>(scene, -2).size(), 1); // its title
    // The external block keeps its place although the column is aligned to the shown blocks, and
    // the scene rectangle stays the same. Otherwise the view could jump during a drag.
    QCOMPARE(x->pos(), xAt);
    QCOMPARE(scene.sceneRect(), sceneRect);
    // The composition diamond follows A.
    const QRectF ar = moved->sceneBoundingRect();
    // The small tolerance covers rounding, since the tip of the diamond may lie right on the edge.
    // A diamond left at the old place near (0, 0) would fall outside, as A now starts at y 200.
    bool diamondOnA = false;
    for (QGraphicsPolygonItem *diamond : itemsOf<QGraphicsPolygonItem>(scene, -2))
        diamondOnA = diamondOnA || ar.adjusted(-0.01, -0.01, 0.01, 0.01).contains(diamond->polygon().first());
    QVERIFY(diamondOnA);

    // The member form does the same for the shown package.
    scene.handleBlockMoved(moved, QPointF(1, 2));
    // The cache must now hold the position passed in the call, (1, 2), in place of the (35, 200)
    // from the drag.
    QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("GUID P:GUID A")), QPointF(1, 2));
    QCOMPARE(connectionItemCount(scene), connections);
    // Null arguments must leave the drawing as it is; the unchanged count after both calls shows
    // that nothing was removed.
    scene.handleBlockMoved(nullptr, QPointF());
    scene.refreshConnections(nullptr);
    QCOMPARE(connectionItemCount(scene), connections);

    // Removal takes everything else in the bands.
    scene.removeConnectionItems();
    // The title lies at z -2 like the lines, so removal has to tell it from connection items by
    // something other than its layer. The next two checks confirm that title and frame are the
    // items left.
    QCOMPARE(connectionItemCount(scene), 1); // only the box title is left in the bands
    QCOMPARE(itemsOf<QGraphicsTextItem>(scene, -2).size(), 1);
    QCOMPARE(itemsOf<QGraphicsRectItem>(scene, -3).size(), 1);
}

// Draws the same crowded model twice in new scenes and compares the full descriptions. Ports are
// handed out in drawing order, so an order that depended on, say, item addresses would shift lines
// and labels between runs.
void TestConnections::sameDrawingEveryRun()
{
    Fixture f;
    QList<RhapsodyClass::Ptr> classes;
    // Four columns 250 apart and three rows 200 apart. C5, for example, stands at (250, 200): 5 %
    // 4 = 1 and 5 / 4 = 1.
    for (int i = 0; i < 12; ++i)
        classes.append(f.add(QStringLiteral("C%1").arg(i), QPointF((i % 4) * 250, (i / 4) * 200)));
    for (int i = 0; i < 12; ++i) {
        // Because 5 and 12 share no factor, each class is the target exactly once, for example 0
        // to 3, 1 to 8 and 2 to 1. No class points at itself and no two point at each other, so no
        // link is dropped as a duplicate pair.
        RhapsodyClass::AssociationInfo a = association(classes.at((i * 5 + 3) % 12)->guid, QStringLiteral("r%1").arg(i),
                                                       QStringLiteral("0..*"));
        a.isAggregation = i % 2;
        classes.at(i)->addAssociation(a);
        classes.at(i)->addAssociation(association(i % 3 ? QStringLiteral("GUID X") : QStringLiteral("GUID Y")));
        // Each class except the first of a row inherits from its left neighbour, which adds
        // inheritance lines that compete for the same ports.
        if (i % 4)
            classes.at(i)->addBaseClassGuid(classes.at(i - 1)->guid);
    }
    f.diagram->addItem(annotationItem(3, QRectF(0, 700, 100, 50), QStringLiteral("Note")));

    QStringList first;
    for (int run = 0; run < 2; ++run) {
        DiagramScene scene;
        scene.setProject(f.project);
        scene.displayPackage(f.pkg);
        // The move forces a redraw after the first drawing, so the order has to be the same in the
        // rebuild as well.
        scene.m_blockItems.value(QStringLiteral("GUID C5"))->setPos(333, 444);
        const QStringList drawing = describe(scene);
        if (run == 0)
            first = drawing;
        else
            QCOMPARE(drawing, first);
        // The cache belongs to the process and not to the scene. A position left for C5 could
        // change where the second run starts and make the drawings differ for the wrong reason.
        DiagramPositionCache::instance().clear(); // the drag stored a position
    }
}

// --- Annotations ---------------------------------------------------------------------------

void TestConnections::notes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("modelGuid");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("lookedUp"); // null: no look-up

    // A text that starts with "comment_" or "constraint_" is a placeholder for a body stored in
    // the package under the note's model id. The rows cover a hit, a missing body, a missing id, a
    // different case and ordinary text. A null last column means that no look-up message may be
    // expected.
    QTest::newRow("comment resolved") << "comment_1" << "c-1" << "Speed is in m/s" << "Speed is in m/s";
    QTest::newRow("constraint resolved") << "constraint_9" << "c-2" << "x > 0" << "x > 0";
    QTest::newRow("no body: placeholder kept") << "comment_7" << "c-none" << "comment_7" << "";
    QTest::newRow("no model id: no look-up") << "comment_7" << "" << "comment_7" << QString();
    QTest::newRow("prefix is case-sensitive") << "Comment_1" << "c-1" << "Comment_1" << QString();
    QTest::newRow("plain note") << "Just a note" << "c-1" << "Just a note" << QString();
}

void TestConnections::notes()
{
    QFETCH(QString, text);
    QFETCH(QString, modelGuid);
    QFETCH(QString, shown);
    QFETCH(QString, lookedUp);

    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->name = QStringLiteral("Pkg");
    pkg->comments.insert(QStringLiteral("c-1"), QStringLiteral("Speed is in m/s"));
    pkg->comments.insert(QStringLiteral("c-2"), QStringLiteral("x > 0"));
    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramItem note = annotationItem(3, QRectF(10, 20, 110, 60), text);
    note.modelGuid = modelGuid;
    diagram->addItem(note);

    DiagramScene scene;
    // Sets the package directly instead of calling displayPackage, so the scene holds nothing but
    // the annotation, while the look-up still finds the comments.
    scene.m_currentSubsystem = pkg;
    if (!lookedUp.isNull())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("      Looked up comment text: \"%1\"").arg(lookedUp)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("  Drew annotation: \"%1\" at QRectF(10,20 110x60)").arg(shown)));
    scene.drawDiagramAnnotations(diagram);

    const QList<QGraphicsTextItem *> texts = textItems(scene);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first()->toPlainText(), shown);
    // The text is set in by 5 px on each side: it starts at (10 + 5, 20 + 5) and wraps at 110 - 2
    // x 5 = 100. Its layer 6 is just above the note's rectangle at 5.
    QCOMPARE(texts.first()->pos(), QPointF(15, 25));
    QCOMPARE(texts.first()->textWidth(), 100.0);
    QCOMPARE(texts.first()->zValue(), 6.0);
    const QList<QGraphicsRectItem *> rects = itemsOf<QGraphicsRectItem>(scene, 5);
    QCOMPARE(rects.size(), 1);
    QCOMPARE(rects.first()->rect(), QRectF(10, 20, 110, 60));
}

void TestConnections::noteColoursAndFonts_data()
{
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("line");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QColor>("expectedFill");
    QTest::addColumn<QColor>("expectedLine");
    QTest::addColumn<int>("expectedSize");

    // Invalid colours and size 0 stand for values that the file does not give. The drawing must
    // replace them with its yellow defaults and size 10.
    QTest::newRow("defaults, size 0") << QColor() << QColor() << 0 << QColor(255, 255, 180) << QColor(180, 180, 0) << 10;
    QTest::newRow("own colours") << QColor(200, 230, 255) << QColor(Qt::red) << 12 << QColor(200, 230, 255)
                                 << QColor(Qt::red) << 12;
}

void TestConnections::noteColoursAndFonts()
{
    QFETCH(QColor, fill);
    QFETCH(QColor, line);
    QFETCH(int, fontSize);
    QFETCH(QColor, expectedFill);
    QFETCH(QColor, expectedLine);
    QFETCH(int, expectedSize);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramItem note = annotationItem(3, QRectF(0, 0, 100, 40), QStringLiteral("Check"));
    note.fillColor = fill;
    note.lineColor = line;
    note.fontSize = fontSize;
    note.bold = true;
    note.italic = true;
    diagram->addItem(note);

    // Qt warns when a font gets a point size of 0 or less, so passing the missing size on to QFont
    // would fail the test even if the text looked right. The pattern matches every warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    DiagramScene scene;
    scene.drawDiagramAnnotations(diagram);
    QGraphicsRectItem *rect = itemsOf<QGraphicsRectItem>(scene, 5).value(0);
    QVERIFY(rect);
    QCOMPARE(rect->brush().color(), expectedFill);
    QCOMPARE(rect->pen().color(), expectedLine);
    QCOMPARE(rect->pen().widthF(), 1.0);
    QGraphicsTextItem *text = textItems(scene).value(0);
    QVERIFY(text);
    QCOMPARE(text->defaultTextColor(), QColor(Qt::black)); // the outline colour is not the text's
    // A note without a font family falls back to Arial and keeps its size in points. Free texts
    // with a family of their own are checked in pixels instead, see freeTexts.
    QCOMPARE(text->font().pointSize(), expectedSize);
    QCOMPARE(text->font().family(), QStringLiteral("Arial"));
    QCOMPARE(text->font().weight(), QFont::Bold);
    QVERIFY(text->font().italic());
}

void TestConnections::freeTexts_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QColor>("line");
    QTest::addColumn<int>("expectedSize"); // pixels: a font the file sets is drawn at pt x 96 / 72

    // 14 x 96 / 72 = 18.67, rounded to 19 pixels.
    QTest::newRow("size passed on, own colour") << 14 << QColor(Qt::blue) << 19;
    // The missing size becomes 10 points, and 10 x 96 / 72 = 13.33, rounded to 13 pixels.
    QTest::newRow("size 0 drawn at 10, no warning") << 0 << QColor() << 13;
}

void TestConnections::freeTexts()
{
    QFETCH(int, fontSize);
    QFETCH(QColor, line);
    QFETCH(int, expectedSize);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramItem item = annotationItem(4, QRectF(30, 40, 200, 20), QStringLiteral("Sensor chain"));
    item.fontSize = fontSize;
    item.lineColor = line;
    item.fontFamily = QStringLiteral("DejaVu Sans");
    diagram->addItem(item);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    DiagramScene scene;
    // Read from a new item because the default text colour comes from the palette and can differ
    // between systems. A text without a colour of its own must keep this default.
    const QColor itemDefault = QGraphicsTextItem().defaultTextColor();
    scene.drawDiagramAnnotations(diagram);
    // A free text has no frame, so the text is the only item, and it stands exactly at the corner
    // of its rectangle without the 5 px inset of a note.
    QCOMPARE(scene.items().size(), 1);
    QGraphicsTextItem *text = textItems(scene).value(0);
    QVERIFY(text);
    QCOMPARE(text->toPlainText(), QStringLiteral("Sensor chain"));
    QCOMPARE(text->pos(), QPointF(30, 40));
    QCOMPARE(text->zValue(), 1.0);
    QCOMPARE(text->font().pixelSize(), expectedSize);
    QCOMPARE(text->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(text->font().weight(), QFont::Normal);
    QCOMPARE(text->defaultTextColor(), line.isValid() ? line : itemDefault);
}

void TestConnections::boxes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("line");

    QTest::newRow("titled, default colour") << "Sensors" << QColor();
    QTest::newRow("untitled, own colour") << "" << QColor(Qt::darkGreen);
}

void TestConnections::boxes()
{
    QFETCH(QString, title);
    QFETCH(QColor, line);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramItem box = annotationItem(5, QRectF(100, 200, 300, 150), title);
    box.lineColor = line;
    diagram->addItem(box);
    DiagramScene scene;
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("  Drew box: \"%1\" at QRectF(100,200 300x150)").arg(title)));
    scene.drawDiagramAnnotations(diagram);

    const QList<QGraphicsRectItem *> frames = itemsOf<QGraphicsRectItem>(scene, -3);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first()->rect(), QRectF(100, 200, 300, 150));
    QCOMPARE(frames.first()->pen().style(), Qt::DashLine);
    QCOMPARE(frames.first()->pen().widthF(), 2.0);
    QCOMPARE(frames.first()->pen().color(), line.isValid() ? line : QColor(100, 100, 100));
    // Without a fill the frame does not cover anything. It lies at z -3, behind the connection
    // lines.
    QCOMPARE(frames.first()->brush().style(), Qt::NoBrush);
    const QList<QGraphicsTextItem *> texts = textItems(scene);
    QCOMPARE(texts.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(texts.first()->toPlainText(), title);
        // The title stands above the frame: 5 px in from the left edge at 100, and 15 px above the
        // top edge at 200.
        QCOMPARE(texts.first()->pos(), QPointF(105, 185));
        QCOMPARE(texts.first()->zValue(), -2.0);
        QCOMPARE(texts.first()->font(), QFont(QStringLiteral("Arial"), 10, QFont::Bold));
    }
}

// Each row lacks one thing that a drawn annotation needs: visible text, a width, a height, or one
// of the kinds 3 to 5. The last two rows have a good size and text, so their kind alone keeps them
// out.
void TestConnections::skippedItems_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QString>("text");

    QTest::newRow("blank note") << 3 << QRectF(0, 0, 100, 50) << " \n \t";
    QTest::newRow("note without width") << 3 << QRectF(0, 0, 0, 50) << "Note";
    QTest::newRow("free text without height") << 4 << QRectF(0, 0, 100, 0) << "Free";
    QTest::newRow("empty free text") << 4 << QRectF(0, 0, 100, 20) << "";
    QTest::newRow("box without width") << 5 << QRectF(0, 0, 0, 50) << "Box";
    QTest::newRow("state") << 6 << QRectF(0, 0, 100, 50) << "Idle";
    QTest::newRow("class") << 0 << QRectF(0, 0, 100, 50) << "Block";
}

void TestConnections::skippedItems()
{
    QFETCH(int, kind);
    QFETCH(QRectF, rect);
    QFETCH(QString, text);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramItem item = annotationItem(kind, rect, text);
    // annotationItem fills label only for a box. Setting it here for all kinds makes sure that a
    // state or class item is not skipped merely because its label is missing.
    item.label = text;
    diagram->addItem(item);
    DiagramScene scene;
    // Trimming treats the text of spaces, line break and tab as empty. This branch is reached only
    // by the blank note, the one row for which the message is announced.
    if (kind == 3 && text.trimmed().isEmpty())
        QTest::ignoreMessage(QtDebugMsg, "      Skipping - empty text");
    scene.drawDiagramAnnotations(diagram);
    QVERIFY(scene.items().isEmpty());
    // A null diagram must be accepted and draw nothing.
    scene.drawDiagramAnnotations(nullptr);
    QVERIFY(scene.items().isEmpty());
}

// --- Picture -------------------------------------------------------------------------------

void TestConnections::picture()
{
    Fixture f;
    auto vehicle = f.add(QStringLiteral("Vehicle"), QPointF(0, 0));
    auto engine = f.add(QStringLiteral("Engine"), QPointF(400, 0));
    auto wheel = f.add(QStringLiteral("Wheel"), QPointF(0, 300));
    auto truck = f.add(QStringLiteral("Truck"), QPointF(400, 300));
    auto sensor = f.add(QStringLiteral("Sensor"), QPointF(200, 520));
    RhapsodyClass::AssociationInfo owns = association(QStringLiteral("GUID Engine"), QStringLiteral("engine"),
                                                      QStringLiteral("1"));
    owns.isComposition = true;
    owns.sourceMultiplicity = QStringLiteral("1");
    vehicle->addAssociation(owns);
    RhapsodyClass::AssociationInfo wheels = association(QStringLiteral("GUID Wheel"), QStringLiteral("wheels"),
                                                        QStringLiteral("4..*"));
    wheels.isAggregation = true;
    vehicle->addAssociation(wheels);
    vehicle->addAssociation(association(QStringLiteral("GUID X"), QStringLiteral("fleet"), QStringLiteral("0..1")));
    truck->addBaseClassGuid(vehicle->guid);
    sensor->addAttribute(attribute(QStringLiteral("mount"), QStringLiteral("Wheel"), QStringLiteral("GUID Wheel")));
    // With "0..*" this attribute gives a solid line with a diamond, in contrast to "mount" above
    // with the default "1". Sensor has no association, so both of its attributes are drawn.
    sensor->addAttribute(attribute(QStringLiteral("owner"), QStringLiteral("Y"), QStringLiteral("GUID Y"), QStringLiteral("0..*")));
    Q_UNUSED(engine);
    f.pkg->comments.insert(QStringLiteral("note-1"), QStringLiteral("Every vehicle owns exactly one engine."));
    DiagramItem note = annotationItem(3, QRectF(620, 520, 180, 70), QStringLiteral("comment_1"));
    note.modelGuid = QStringLiteral("note-1");
    f.diagram->addItem(note);
    f.diagram->addItem(annotationItem(4, QRectF(0, -90, 300, 24), QStringLiteral("Vehicle platform")));
    f.diagram->addItem(annotationItem(5, QRectF(-30, 250, 620, 200), QStringLiteral("Running gear")));

    DiagramScene scene;
    scene.setProject(f.project);
    scene.displayPackage(f.pkg);
    // Moves Truck from (400, 300), so that the picture shows connections that were rebuilt by a
    // move and not just the first drawing.
    scene.m_blockItems.value(QStringLiteral("GUID Truck"))->setPos(430, 320); // one drag step

    QVERIFY(test::saveScenePicture(scene, QStringLiteral("package-connections.png")));
}

// Creates the application object that fonts and graphics items need before running the slots. The
// moc file has to follow because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(TestConnections)
#include "tst_connections.moc"
