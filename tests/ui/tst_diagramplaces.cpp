// Diagrams drawn where the file puts them: a project written in the shapes real files use
// (fixtures/rhapsody/geometry) with a use case in a scaled boundary box written before the
// box, a package symbol nested in another, a rectilinear line (style 6) with bends, a line
// with bends and ports between scaled blocks, a free text and a moved copy, use cases spread
// over three use case diagrams, a port and an operation box no view draws. Every expected
// place is worked out here from the transforms the fixture holds.

#include "GeometrySupport.h"
#include "TestSupport.h"
#include "view/ScenePicture.h"

#include "model/DiagramGeometry.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/ProjectLoader.h"
#include "ui/MainWindow.h"
#include "ui/WindowFixtures.h"
#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "view/DiagramView.h"
#include "view/PackageItem.h"
#include "view/RhapsodyTreeModel.h"
#include "view/UseCaseItem.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QThread>
#include <QTreeView>
#include <QtTest>

using namespace quillmar;
using test::box;
using test::Six;
using test::through;

namespace {

// The fixture path is built once during static initialisation, before QTEST_MAIN sets up the
// application. Both init() and the window test load this same file.
const QString kProject = test::fixturePath(QStringLiteral("rhapsody/geometry/Geometry.rpyx"));

// Compares the four edges instead of position and size, so an error in width shows up at the right
// edge. The comparison is strict, and the default 0.01 absorbs the rounding left by the six-digit
// scale factors: 0.531444 * 1127 + 241.063 gives 840.0004 where 840 is meant.
bool near(const QRectF &a, const QRectF &b, double tolerance = 0.01)
{
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance
           && std::abs(a.right() - b.right()) < tolerance && std::abs(a.bottom() - b.bottom()) < tolerance;
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 0.01)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}

// Outlines in each symbol's own coordinates, before a transform is applied, given as left, top,
// right, bottom. The ports used below lie on these edges: x = -2 is the left edge of a use case, x
// = 1259 the right edge of the actor, and y = 1451 the bottom of a class.
const QList<QPointF> kUseCase = box(-2, -1, 1127, 1070);
const QList<QPointF> kActorOutline = box(176, 252, 1259, 1394);
const QList<QPointF> kBoundary = box(0, 0, 1228, 1240);
const QList<QPointF> kPackage = box(0, 0, 1216, 1151);
const QList<QPointF> kClass = box(2, 329, 1061, 1451);
const QList<QPointF> kFreePoints = {{40, 400}, {160, 400}, {160, 430}, {40, 430}};

// Six holds an affine map in QTransform's order: x' = a*x + c*y + e and y' = b*x + d*y + f. With b
// and c zero, each map here only scales and shifts. A nested symbol needs its own map first and
// then its container's, so the lists passed to through() run from the inside out.
const Six kBox{0.25, 0, 0, 0.4, 200, 60};
// Worked through for kUseCase: x from -2 to 1127 becomes 240 to 840 and y from -1 to 1070 becomes
// 150 to 325. kBox then turns that into 260 to 410 across and 120 to 190 down.
const Six kPay{0.531444, 0, 0, 0.163399, 241.063, 150.163};
const Six kRefund{0.531444, 0, 0, 0.163399, 241.063, 550};
const Six kActor{0.0461681, 0, 0, 0.105079, 51.8744, 123.52};
// The second places of Refund Ticket and Pay Ticket, on diagrams after Booking. They have no
// container map and lie far to the right (x near 900), so a view that picked the wrong diagram
// would miss the expected place by hundreds of units.
const Six kRefundAgain{0.124, 0, 0, 0.0607, 900, 500};
const Six kService{0.124, 0, 0, 0.0607, 600, 100};
const Six kPayAgain{0.124, 0, 0, 0.0607, 900, 100};
const Six kReport{0.124, 0, 0, 0.0607, 600, 400};
const Six kOuter{0.3, 0, 0, 0.3, 600, 60};
const Six kInner{0.3, 0, 0, 0.25, 150, 400};
const Six kAgitator{0.188857, 0, 0, 0.106952, 299.622, 364.813};
const Six kMotor{0.15, 0, 0, 0.08, 40, 100};
// Pure shifts with scale 1. The free text's corner (40, 400) goes to (65, 390) and (65, 460), and
// its height of 30 leaves a gap of 40 between the copies.
const Six kFirstCopy{1, 0, 0, 1, 25, -10};
const Six kSecondCopy{1, 0, 0, 1, 25, 60};

// Depth-first search that tests a package's own name before going into its children, so the first
// match in file order wins. Returns null when neither the list nor its nested packages hold the
// name; an empty list ends the recursion.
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

// Looks only at the diagrams the package holds directly, not at those of nested packages. The
// package must not be null; an unknown name gives null.
RhapsodyDiagram::Ptr diagramNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// The result points into diagram.items, so it holds only while the diagram lives and its list is
// left unchanged. With several items of one label the first is returned.
const DiagramItem *itemLabelled(const RhapsodyDiagram &diagram, const QString &label)
{
    for (const DiagramItem &item : diagram.items) {
        if (item.label == label)
            return &item;
    }
    return nullptr;
}

// Finds an item by its C++ type and its m_name member. scene.items() lists the topmost item first,
// so of two items with the same name the upper one is returned, and null if there is none.
template <typename Item>
Item *shown(const QGraphicsScene &scene, const QString &name)
{
    for (QGraphicsItem *item : scene.items()) {
        if (auto *each = dynamic_cast<Item *>(item); each && each->m_name == name)
            return each;
    }
    return nullptr;
}

// Matches on the name of the class behind the block, not on the text the block carries. Blocks
// without a class are passed over, which keeps the null check ahead of the name lookup.
BlockItem *blockNamed(const QGraphicsScene &scene, const QString &name)
{
    for (QGraphicsItem *item : scene.items()) {
        if (auto *block = dynamic_cast<BlockItem *>(item); block && block->rhapsodyClass()
            && block->rhapsodyClass()->name == name)
            return block;
    }
    return nullptr;
}

// A drawn segment from a to b (either way round).
bool hasSegment(const QGraphicsScene &scene, const QPointF &a, const QPointF &b, double tolerance = 0.05)
{
    // line() is in the item's own coordinates, so these comparisons hold for lines that keep their
    // item position at the scene origin and carry the scene points in the line itself. Only single
    // straight segments match: a bent route has to be checked leg by leg.
    for (QGraphicsItem *item : scene.items()) {
        auto *line = dynamic_cast<QGraphicsLineItem *>(item);
        if (!line)
            continue;
        const QLineF l = line->line();
        if ((near(l.p1(), a, tolerance) && near(l.p2(), b, tolerance))
            || (near(l.p1(), b, tolerance) && near(l.p2(), a, tolerance)))
            return true;
    }
    return false;
}

// Weaker than hasSegment: one end at the point is enough, wherever the other end lies. It tells
// whether something is attached there, not where it leads.
bool lineEndsAt(const QGraphicsScene &scene, const QPointF &point, double tolerance = 0.05)
{
    for (QGraphicsItem *item : scene.items()) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item);
            line && (near(line->line().p1(), point, tolerance) || near(line->line().p2(), point, tolerance)))
            return true;
    }
    return false;
}

// Collects every match, since copies of one text read the same. The list follows the scene's
// stacking order, not the file's order, so callers must sort before they tell the copies apart.
QList<QGraphicsTextItem *> textsReading(const QGraphicsScene &scene, const QString &text)
{
    QList<QGraphicsTextItem *> found;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *each = dynamic_cast<QGraphicsTextItem *>(item); each && each->toPlainText() == text)
            found.append(each);
    }
    return found;
}

// A missing item gives an empty rectangle at the origin. The expected places have a real size, so
// a lookup that found nothing fails the comparison in near() instead of crashing.
QRectF shownRect(QGraphicsItem *item)
{
    return item ? DiagramScene::drawnBody(item) : QRectF();
}

} // namespace

// Qt Test runs initTestCase once and init before each test function. The project is therefore
// loaded afresh for each test, and m_project and m_places never carry over what an earlier test
// did. m_home is a member so that the directory behind the isolated environment exists until the
// last test is done.
class TestDiagramPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordsComposeWhenTheFileIsRead();
    void linesRunThroughPortsAndBends();
    void useCaseDiagramAtComposedPlaces();
    void structureDiagramAtComposedPlaces();
    void routesFollowADraggedBlock();
    void useCasesViewTakesEachFromFirstDiagramThatDrawsIt();
    void laterDiagramsGroupMovesClear();
    void jsonSaveKeepsThePlaces();
    void windowNamesWhatItLeavesOut();

private:
    QTemporaryDir m_home;
    ProjectLoader m_loader;
    RhapsodyProject::Ptr m_project;
    RhapsodySubsystem::Ptr m_places;
};

void TestDiagramPlaces::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    test::isolateAssistantEnvironment();
}

// Runs before each test; if one of these checks fails, Qt Test skips the test function itself. The
// tests can therefore use m_project and m_places without checking them for null.
void TestDiagramPlaces::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
    QVERIFY(m_loader.loadProject(kProject));
    m_project = m_loader.project();
    QVERIFY(m_project);
    m_places = packageNamed(m_project->subsystems, QStringLiteral("Places"));
    QVERIFY(m_places);
}

void TestDiagramPlaces::recordsComposeWhenTheFileIsRead()
{
    const RhapsodyDiagram::Ptr booking = diagramNamed(m_places, QStringLiteral("Booking"));
    QVERIFY(booking);
    const DiagramItem *boundary = itemLabelled(*booking, QStringLiteral("Ticket Machine"));
    const DiagramItem *pay = itemLabelled(*booking, QStringLiteral("Pay Ticket"));
    const DiagramItem *refund = itemLabelled(*booking, QStringLiteral("Refund Ticket"));
    const DiagramItem *actor = itemLabelled(*booking, QStringLiteral("Traveller"));
    QVERIFY(boundary && pay && refund && actor);
    // The box ends up at 200 to 507 across and 60 to 556 down, which is what the two contains()
    // checks below rely on: Refund Ticket, the lower of the two use cases, reaches down to about
    // 350.
    QVERIFY(near(boundary->rect, through(kBoundary, {kBox})));
    // Written before its box, still composed with it: 150 x 70 inside the box.
    QVERIFY2(near(pay->rect, through(kUseCase, {kPay, kBox})), qPrintable(QDebug::toString(pay->rect)));
    QVERIFY(boundary->rect.contains(pay->rect));
    QVERIFY(near(refund->rect, through(kUseCase, {kRefund, kBox})));
    QVERIFY(boundary->rect.contains(refund->rect));
    QVERIFY(near(actor->rect, through(kActorOutline, {kActor})));
    // The frame comes first in the item list and has no rectangle of its own. That is why the
    // closing loop of this test, which demands a size for each item, has to skip frames.
    QCOMPARE(booking->items.first().isFrame, true);
    QVERIFY(booking->items.first().rect.isNull());

    // Copies of one free text, moved apart by their transforms, with their text.
    QList<QRectF> texts;
    // The items are taken in list order, so the first text found is compared with the first
    // transform and the second with the second. The scene test cannot count on this order and
    // sorts by height.
    for (const DiagramItem &item : booking->items) {
        if (item.kind == 4) {
            QCOMPARE(item.text, QStringLiteral("Draft layout\nsecond line"));
            texts.append(item.rect);
        }
    }
    QCOMPARE(texts.size(), 2);
    QVERIFY(near(texts.at(0), through(kFreePoints, {kFirstCopy})));
    QVERIFY(near(texts.at(1), through(kFreePoints, {kSecondCopy})));
    QVERIFY(!texts.at(0).intersects(texts.at(1)));

    const RhapsodyDiagram::Ptr structure = diagramNamed(m_places, QStringLiteral("Structure"));
    QVERIFY(structure);
    const DiagramItem *outer = itemLabelled(*structure, QStringLiteral("Outer"));
    const DiagramItem *inner = itemLabelled(*structure, QStringLiteral("Inner"));
    QVERIFY(outer && inner);
    QVERIFY(near(outer->rect, through(kPackage, {kOuter})));
    // Inner gets kInner and then kOuter: its left edge is 0.3 * 150 + 600 = 645 and its top 0.3 *
    // 400 + 60 = 180. With kInner alone it would stand at (150, 400), outside Outer, which starts
    // at x = 600.
    QVERIFY(near(inner->rect, through(kPackage, {kInner, kOuter})));
    QVERIFY(outer->rect.contains(inner->rect));
    QVERIFY(near(itemLabelled(*structure, QStringLiteral("Motor"))->rect, through(kClass, {kMotor})));

    // Nothing the file places lands at the origin or without a size.
    for (const RhapsodyDiagram::Ptr &diagram : m_places->diagrams) {
        for (const DiagramItem &item : diagram->items) {
            if (item.isFrame)
                continue;
            QVERIFY2(item.rect.width() > 0 && item.rect.height() > 0, qPrintable(item.label));
            QVERIFY2(item.rect.topLeft() != QPointF(0, 0), qPrintable(item.label));
        }
    }
}

void TestDiagramPlaces::linesRunThroughPortsAndBends()
{
    const RhapsodyDiagram::Ptr booking = diagramNamed(m_places, QStringLiteral("Booking"));
    QCOMPARE(booking->connections.size(), 2);
    // Style 6 is drawn axis-parallel, as 2 is.
    const DiagramConnection &toRefund = booking->connections.at(1);
    QCOMPARE(toRefund.lineStyle, QStringLiteral("rectilinear_arrows"));
    const QList<QPointF> route = toRefund.route;
    QCOMPARE(route.size(), 4);
    // The ends come from ports and the middle points are the file's own bends. Actor port (1259,
    // 823) maps to (110, 210), level with the first bend at (185, 210); use case port (-2, 535)
    // maps to about (260, 314.967), level with the second at (185, 314.968).
    QVERIFY(near(route.at(0), through(QPointF(1259, 823), {kActor})));
    QCOMPARE(route.at(1), QPointF(185, 210));
    QCOMPARE(route.at(2), QPointF(185, 314.968));
    QVERIFY(near(route.at(3), through(QPointF(-2, 535), {kRefund, kBox})));
    // Each leg may change in x or in y but not in both. The 0.05 allows for the ends being
    // computed: the last leg is about 0.0006 off level. Printing the index tells which leg failed.
    for (qsizetype i = 0; i + 1 < route.size(); ++i) {
        const QPointF d = route.at(i + 1) - route.at(i);
        QVERIFY2(std::abs(d.x()) < 0.05 || std::abs(d.y()) < 0.05, qPrintable(QString::number(i)));
    }

    const RhapsodyDiagram::Ptr structure = diagramNamed(m_places, QStringLiteral("Structure"));
    const DiagramConnection *generalisation = nullptr;
    for (const DiagramConnection &c : structure->connections)
        generalisation = c.type == QLatin1String("CGIInheritance") ? &c : generalisation;
    QVERIFY(generalisation);
    // Down from Motor's bottom edge at (119.5, 216.08) to the bend at (119.5, 300), across to
    // (400, 300), then down to Agitator's top edge at (400, 400). QPointF's own comparison is
    // approximate, so the computed ends need no separate tolerance.
    QCOMPARE(generalisation->route,
             (QList<QPointF>{through(QPointF(530, 1451), {kMotor}), {119.5, 300}, {400, 300},
                             through(QPointF(531.5, 329), {kAgitator})}));
}

void TestDiagramPlaces::useCaseDiagramAtComposedPlaces()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayUseCaseDiagram(m_places, diagramNamed(m_places, QStringLiteral("Booking")));
    UseCaseItem *pay = shown<UseCaseItem>(scene, QStringLiteral("Pay Ticket"));
    UseCaseItem *refund = shown<UseCaseItem>(scene, QStringLiteral("Refund Ticket"));
    ActorItem *traveller = shown<ActorItem>(scene, QStringLiteral("Traveller"));
    QVERIFY(pay && refund && traveller);
    // The same expected values as in the test of the parsed records, now measured on the drawn
    // items. If that test passes and this one fails, the place was lost between the record and the
    // scene.
    QVERIFY(near(shownRect(pay), through(kUseCase, {kPay, kBox})));
    QVERIFY(near(shownRect(refund), through(kUseCase, {kRefund, kBox})));
    QVERIFY(near(shownRect(traveller), through(kActorOutline, {kActor})));

    // The boundary box at its own size, holding both ellipses.
    const QRectF boundary = through(kBoundary, {kBox});
    bool boxDrawn = false;
    for (QGraphicsItem *item : scene.items()) {
        // The boundary is looked for by its rectangle, not by a name. rect() is in item
        // coordinates, so this matches a box that carries its scene place in the rectangle and
        // stays at position (0, 0).
        if (auto *rect = dynamic_cast<QGraphicsRectItem *>(item); rect && near(rect->rect(), boundary))
            boxDrawn = true;
    }
    QVERIFY(boxDrawn);
    QVERIFY(boundary.contains(shownRect(pay)) && boundary.contains(shownRect(refund)));

    // Lines from port to port through the bends the modeller drew.
    const QPointF actorPort = through(QPointF(1259, 823), {kActor});
    // This line has no bends, so it is a single slanted segment from (110, 210) to about (260,
    // 155.03). The route to Refund Ticket starts at the same actor port and is checked in its
    // three legs.
    QVERIFY(hasSegment(scene, actorPort, through(QPointF(-2, 535), {kPay, kBox})));
    QVERIFY(hasSegment(scene, actorPort, QPointF(185, 210)));
    QVERIFY(hasSegment(scene, QPointF(185, 210), QPointF(185, 314.968)));
    QVERIFY(hasSegment(scene, QPointF(185, 314.968), through(QPointF(-2, 535), {kRefund, kBox})));

    // Both copies of the free text, each where its transform puts it.
    const QList<QGraphicsTextItem *> texts = textsReading(scene, QStringLiteral("Draft layout\nsecond line"));
    QCOMPARE(texts.size(), 2);
    QList<QPointF> corners{texts.at(0)->pos(), texts.at(1)->pos()};
    // Sorting by y puts the copy at 390 before the one at 460, whatever order the scene returned
    // them in.
    std::sort(corners.begin(), corners.end(), [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    QVERIFY(near(corners.at(0), through(kFreePoints, {kFirstCopy}).topLeft()));
    QVERIFY(near(corners.at(1), through(kFreePoints, {kSecondCopy}).topLeft()));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("places-use-case-diagram.png")));
}

void TestDiagramPlaces::structureDiagramAtComposedPlaces()
{
    const RhapsodyDiagram::Ptr structure = diagramNamed(m_places, QStringLiteral("Structure"));
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_places, structure, true);
    PackageItem *outer = shown<PackageItem>(scene, QStringLiteral("Outer"));
    PackageItem *inner = shown<PackageItem>(scene, QStringLiteral("Inner"));
    QVERIFY(outer && inner);
    QVERIFY(near(shownRect(outer), through(kPackage, {kOuter})));
    QVERIFY(near(shownRect(inner), through(kPackage, {kInner, kOuter})));
    QVERIFY(shownRect(outer).contains(shownRect(inner)));

    // Blocks stand at the file's boxes, at their sizes.
    BlockItem *motor = blockNamed(scene, QStringLiteral("Motor"));
    BlockItem *agitator = blockNamed(scene, QStringLiteral("Agitator"));
    QVERIFY(motor && agitator);
    // Motor's outline starts at (2, 329), not at (0, 0), so its drawn corner is (40.3, 126.32),
    // not the transform's shift of (40, 100).
    QVERIFY(near(shownRect(motor), through(kClass, {kMotor})));
    QVERIFY(near(shownRect(agitator), through(kClass, {kAgitator})));
    // The generalisation keeps the modeller's bends.
    QVERIFY(hasSegment(scene, QPointF(119.5, 300), QPointF(400, 300)));

    // The plain drawing of the diagram: its blocks where the file's boxes begin, no root.
    DiagramScene plain;
    plain.displayDiagram(structure);
    QStringList names;
    for (QGraphicsItem *item : plain.items()) {
        if (auto *block = dynamic_cast<BlockItem *>(item)) {
            names << block->m_name;
            QVERIFY(block->pos() != QPointF(0, 0));
            if (block->m_name == QLatin1String("Motor"))
                QVERIFY(near(shownRect(block), through(kClass, {kMotor})));
        }
    }
    // Sorted because scene order depends on stacking. Comparing the whole list also catches a
    // block that is drawn twice or does not belong, which looking up two names would miss.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Agitator"), QStringLiteral("Motor")}));
    // The text is worked out from the diagram record alone, without a scene. Booking has nothing
    // to report and gives an empty string, not a sentence with a count of zero.
    QCOMPARE(DiagramScene::undrawnGraphicsText(*structure),
             QStringLiteral("Not drawn in this view: 1 operation box, 1 port"));
    QCOMPARE(DiagramScene::undrawnGraphicsText(*diagramNamed(m_places, QStringLiteral("Booking"))), QString());
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("places-structure-diagram.png")));
}

void TestDiagramPlaces::routesFollowADraggedBlock()
{
    const RhapsodyDiagram::Ptr structure = diagramNamed(m_places, QStringLiteral("Structure"));
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_places, structure, true);
    scene.setTool(DiagramScene::Move);
    BlockItem *motor = blockNamed(scene, QStringLiteral("Motor"));
    QVERIFY(motor);
    const QRectF file = through(kClass, {kMotor});
    // The line leaves the block's bottom where the file has it, moved with the block.
    const QPointF port = through(QPointF(530, 1451), {kMotor});
    // Computed anew on each call from the block's current position, so the same expression serves
    // before and after the move. The x keeps the port's distance from the block's left edge: 119.5
    // at first, 149.5 after a shift of 30. The y is read from the drawn bottom edge.
    auto sourceEnd = [&] {
        const QRectF body = DiagramScene::drawnBody(motor);
        return QPointF(port.x() + motor->pos().x() - file.left(), body.bottom());
    };
    QVERIFY(lineEndsAt(scene, sourceEnd()));
    QVERIFY(hasSegment(scene, sourceEnd(), QPointF(119.5, 300)));
    // The shift of 260 is chosen to carry the block past the bend level: its bottom goes from
    // about 216 to 476, below y = 300. The line must now leave upwards, and the old bend at x =
    // 119.5 no longer lies under the port.
    motor->setPos(motor->pos() + QPointF(30, 260));
    QVERIFY(lineEndsAt(scene, sourceEnd()));
    // Still axis-parallel: up from the moved end to the modeller's level, along it to the
    // bend above the other block.
    QVERIFY(hasSegment(scene, sourceEnd(), QPointF(sourceEnd().x(), 300)));
    QVERIFY(hasSegment(scene, QPointF(sourceEnd().x(), 300), QPointF(400, 300)));
}

void TestDiagramPlaces::useCasesViewTakesEachFromFirstDiagramThatDrawsIt()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayUseCases(m_places);
    const QHash<QString, QRectF> expected = {
        {QStringLiteral("Pay Ticket"), through(kUseCase, {kPay, kBox})},          // Booking, not Service
        {QStringLiteral("Refund Ticket"), through(kUseCase, {kRefund, kBox})},    // Booking, not Refunds
        {QStringLiteral("Service Machine"), through(kUseCase, {kService})},       // Refunds only
        {QStringLiteral("Report Fault"), through(kUseCase, {kReport})},           // Service only
    };
    // Hash order is arbitrary, but each entry is checked by itself, and the failure message names
    // the use case. One that was not drawn gives an empty rectangle and fails here too.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(near(shownRect(shown<UseCaseItem>(scene, it.key())), it.value()), qPrintable(it.key()));
    // Guards the test itself: if the fixture's first and later places of a use case were the same,
    // the loop above would pass whichever diagram was taken. The tolerance of 1 demands a clear
    // difference.
    QVERIFY(!near(through(kUseCase, {kPayAgain}), through(kUseCase, {kPay, kBox}), 1));
    QVERIFY(!near(through(kUseCase, {kRefundAgain}), through(kUseCase, {kRefund, kBox}), 1));
    QVERIFY(near(shownRect(shown<ActorItem>(scene, QStringLiteral("Traveller"))), through(kActorOutline, {kActor})));

    // Drawn on no diagram: placed, not at the origin, covering nothing.
    UseCaseItem *clean = shown<UseCaseItem>(scene, QStringLiteral("Clean Machine"));
    QVERIFY(clean);
    QVERIFY(clean->pos() != QPointF(0, 0));
    QList<QGraphicsItem *> nodes;
    for (QGraphicsItem *item : scene.items()) {
        if (dynamic_cast<UseCaseItem *>(item) || dynamic_cast<ActorItem *>(item))
            nodes.append(item);
    }
    // Five use cases and one actor. Pay Ticket and Refund Ticket appear on two diagrams each, so a
    // view that drew every appearance would exceed six.
    QCOMPARE(nodes.size(), 6);
    // Starting j at i + 1 checks each pair once and never an item against itself. The full
    // bounding rectangles are used here, not the drawn bodies, and rectangles that merely touch do
    // not count as intersecting.
    for (int i = 0; i < nodes.size(); ++i) {
        for (int j = i + 1; j < nodes.size(); ++j)
            QVERIFY(!nodes.at(i)->sceneBoundingRect().intersects(nodes.at(j)->sceneBoundingRect()));
    }
    // The association the first diagram draws runs from port to port.
    QVERIFY(hasSegment(scene, through(QPointF(1259, 823), {kActor}), through(QPointF(-2, 535), {kPay, kBox})));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("places-use-cases-view.png")));
}

// Built in memory without a file, since the overlap needs exact control. A covers about 99.75 to
// 239.75 across and 99.94 to 164.95 down; B starts at (119.75, 109.94), inside A. C lies well
// below and would be free where it is, so it moves only if the group moves together.
void TestDiagramPlaces::laterDiagramsGroupMovesClear()
{
    // Two diagrams whose drawings overlap: the second one's use cases keep their arrangement
    // and move clear of the first one's.
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = QStringLiteral("Overlap");
    QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (const QString &name : names) {
        auto useCase = std::make_shared<RhapsodyUseCase>();
        // The guid is the link to the diagrams: the items made below carry the same "uc-" plus
        // name as their modelGuid.
        useCase->guid = QStringLiteral("uc-") + name;
        useCase->name = name;
        package->addUseCase(useCase);
    }
    const Six first{0.124, 0, 0, 0.0607, 100, 100};
    const Six second{0.124, 0, 0, 0.0607, 120, 110};
    const Six third{0.124, 0, 0, 0.0607, 120, 300};
    // Builds one use case diagram from names and places and adds it to the package. The order of
    // the calls sets the order of the diagrams, and so which one counts as first.
    auto diagram = [&](const QString &name, const QList<std::pair<QString, Six>> &drawn) {
        auto d = std::make_shared<RhapsodyDiagram>();
        d->name = name;
        d->diagramType = DiagramType::UseCase;
        for (const auto &[useCase, place] : drawn) {
            DiagramItem item;
            item.id = name + useCase;
            item.modelGuid = QStringLiteral("uc-") + useCase;
            // Only the transform and the outline are given, as no rectangle is set by hand.
            // layout() therefore has to run after the last item is added and before the scene
            // reads the diagram.
            item.transform = QTransform(place.a, place.b, place.c, place.d, place.e, place.f);
            item.outline = kUseCase;
            d->addItem(item);
        }
        DiagramGeometry::layout(*d);
        package->addDiagram(d);
    };
    diagram(QStringLiteral("one"), {{QStringLiteral("A"), first}});
    diagram(QStringLiteral("two"), {{QStringLiteral("B"), second}, {QStringLiteral("C"), third}});
    DiagramScene scene;
    scene.displayUseCases(package);
    const QRectF a = shownRect(shown<UseCaseItem>(scene, QStringLiteral("A")));
    const QRectF b = shownRect(shown<UseCaseItem>(scene, QStringLiteral("B")));
    const QRectF c = shownRect(shown<UseCaseItem>(scene, QStringLiteral("C")));
    // The first diagram's use case must not give way: only the later group moves.
    QVERIFY(near(a, through(kUseCase, {first})));
    QVERIFY(!a.intersects(b) && !a.intersects(c));
    // Moved as one: B and C keep their offset and their sizes.
    QVERIFY(near(c.topLeft() - b.topLeft(), through(kUseCase, {third}).topLeft() - through(kUseCase, {second}).topLeft()));
    // Width and height are packed into points so that near() can compare them. This rules out
    // making room by shrinking the symbols.
    QVERIFY(near(QPointF(b.width(), b.height()),
                 QPointF(through(kUseCase, {second}).width(), through(kUseCase, {second}).height())));
    // The group goes to the right: B must start beyond A's right edge at about 239.75, although
    // moving down would also have ended the overlap.
    QVERIFY(b.left() > a.right());
}

void TestDiagramPlaces::jsonSaveKeepsThePlaces()
{
    QTemporaryDir out;
    JsonExporter writer;
    QVERIFY(writer.exportProject(m_project, QDir(out.path())));
    JsonImporter reader;
    const RhapsodyProject::Ptr reopened = reader.importProject(QDir(out.path()).filePath(QStringLiteral("project.json")));
    QVERIFY(reopened);
    const RhapsodySubsystem::Ptr places = packageNamed(reopened->subsystems, QStringLiteral("Places"));
    QVERIFY(places);
    // The list sizes are compared before the loops index into both lists. A failed QCOMPARE leaves
    // the test, so at() stays in range even if the reopened project has fewer entries.
    QCOMPARE(places->diagrams.size(), m_places->diagrams.size());
    for (qsizetype d = 0; d < places->diagrams.size(); ++d) {
        const RhapsodyDiagram &before = *m_places->diagrams.at(d);
        const RhapsodyDiagram &after = *places->diagrams.at(d);
        QCOMPARE(after.items.size(), before.items.size());
        QCOMPARE(after.connections.size(), before.connections.size());
        for (qsizetype i = 0; i < before.items.size(); ++i) {
            // Compared with Qt's own equality, not with near() and its 0.01: saving must not round
            // the places. Going by index also requires that items keep their order in the file.
            QCOMPARE(after.items.at(i).rect, before.items.at(i).rect);
            QCOMPARE(after.items.at(i).sceneTransform, before.items.at(i).sceneTransform);
            QCOMPARE(after.items.at(i).isFrame, before.items.at(i).isFrame);
            QCOMPARE(after.items.at(i).text, before.items.at(i).text);
        }
        for (qsizetype i = 0; i < before.connections.size(); ++i) {
            QCOMPARE(after.connections.at(i).route, before.connections.at(i).route);
            QCOMPARE(after.connections.at(i).type, before.connections.at(i).type);
        }
    }
    // The reopened project draws the boxed use case where the file does.
    DiagramScene scene;
    scene.setProject(reopened);
    scene.displayUseCaseDiagram(places, diagramNamed(places, QStringLiteral("Booking")));
    QVERIFY(near(shownRect(shown<UseCaseItem>(scene, QStringLiteral("Pay Ticket"))), through(kUseCase, {kPay, kBox})));
}

void TestDiagramPlaces::windowNamesWhatItLeavesOut()
{
    MainWindow window;
    window.show();
    QVERIFY(window.loadProjectAsync(kProject));
    // Loading goes on in a thread that is a child of the window, so the load is over once no
    // QThread child is left. currentProject() can be checked only after that.
    test::waitUntil([&] { return !window.findChild<QThread *>(); });
    QVERIFY(window.currentProject());
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("projectTree"));
    auto *model = qobject_cast<RhapsodyTreeModel *>(tree->model());
    auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
    QVERIFY(tree && model && status);
    // The cast keeps the search to diagrams, so another kind of element with the same name is not
    // picked. Setting the current index goes through the tree as a user's selection would, and the
    // status text is expected to follow from it.
    auto select = [&](const QString &name) {
        const RhapsodyElement::Ptr diagram = test::findInTree(window, [&](const RhapsodyElement::Ptr &e) {
            return std::dynamic_pointer_cast<RhapsodyDiagram>(e) && e->name == name;
        });
        QVERIFY(diagram);
        tree->setCurrentIndex(model->indexForElement(diagram));
    };
    select(QStringLiteral("Structure"));
    QCOMPARE(status->text(), QStringLiteral("Not drawn in this view: 1 operation box, 1 port"));
    select(QStringLiteral("Flow"));
    // A different message from the one for left-out symbols: here the whole diagram type has no
    // view, so the text names the type and the diagram.
    QCOMPARE(status->text(), QStringLiteral("No view for Activity Diagram \"Flow\""));
    // Another diagram takes the note away; one that leaves nothing out says nothing.
    select(QStringLiteral("Booking"));
    QCOMPARE(status->text(), QString());
    // Going to Flow first puts another message in the label, so the last comparison shows that
    // Structure's note is written again on a second visit and was not left over.
    select(QStringLiteral("Flow"));
    select(QStringLiteral("Structure"));
    QCOMPARE(status->text(), QStringLiteral("Not drawn in this view: 1 operation box, 1 port"));
}

// The test class is declared in this source file, so the moc output is included after it to supply
// the code behind Q_OBJECT. The macro creates the application object that the scenes and the
// window need before the tests run.
QTEST_MAIN(TestDiagramPlaces)
#include "tst_diagramplaces.moc"
