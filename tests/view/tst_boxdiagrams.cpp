// Block and use case diagrams at the file's sizes (fixtures/rhapsody/boxes): one block drawn
// three times with a line to each copy, a tall block with six associations along its side, a
// generalisation and a dependency with bends, a block whose name and attributes do not fit,
// and an actor with a line (that file written with CRLF line ends). Every expected place is
// worked out here from the transforms the fixture holds.

#include "GeometrySupport.h"
#include "TestSupport.h"
#include "view/ScenePicture.h"

#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/ProjectLoader.h"
#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/PackageItem.h"
#include "view/DiagramScene.h"
#include "view/UseCaseItem.h"

#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <tuple>

using namespace quillmar;
using test::box;
using test::Six;
using test::through;

namespace {

// Expected places below are worked out as x' = a·x + e and y' = d·y + f from a symbol's own
// outline, with the six numbers in the order a, b, c, d, e, f; b and c are 0 throughout, so
// nothing here is rotated or skewed.
const QString kProject = test::fixturePath(QStringLiteral("rhapsody/boxes/Boxes.rpyx"));

// Corners in the symbol's own units as left, top, right, bottom. The block tests take their
// attachment points from these: 1061 is the right edge, 2 the left, 890 half way between 329 and
// 1451, and 531.5 half way between 2 and 1061.
const QList<QPointF> kClass = box(2, 329, 1061, 1451);
const QList<QPointF> kActorOutline = box(176, 252, 1259, 1394);
const QList<QPointF> kUseCaseOutline = box(-2, -1, 1127, 1070);

// The three sensors share one scale and sit 200 apart. For the first, x runs from 0.113314·2 +
// 59.7734 = 60 to 180 and y from 0.0623886·329 + 59.4742 = 80 to 150, a block of 120 by 70.
const Six kSensor[3] = {{0.113314, 0, 0, 0.0623886, 59.7734, 59.4742},
                        {0.113314, 0, 0, 0.0623886, 59.7734, 259.474},
                        {0.113314, 0, 0, 0.0623886, 59.7734, 459.474}};
// The first copy comes out at (340,70), 130 by 90, with the others 200 and 400 lower. Its middle
// height is 0.0802139·890 + 43.6096 = 115, the same as the first sensor's, so the line joining the
// two is level.
const Six kGate[3] = {{0.122757, 0, 0, 0.0802139, 339.754, 43.6096},
                      {0.122757, 0, 0, 0.0802139, 339.754, 243.61},
                      {0.122757, 0, 0, 0.0802139, 339.754, 443.61}};
// The vertical scale is far larger than the other blocks': top 0.681818·329 − 164.318 = 60 and
// bottom 825, a height of 765, while x runs from 620 to 907.
const Six kBus{0.27101, 0, 0, 0.681818, 619.458, -164.318};
// Six blocks in a column with their left edge at x 1020, 135 apart. Their middle heights are 95,
// 230, 365, 500, 635 and 770.
const Six kNode[6] = {{0.122757, 0, 0, 0.0623886, 1019.75, 39.4742},  {0.122757, 0, 0, 0.0623886, 1019.75, 174.474},
                      {0.122757, 0, 0, 0.0623886, 1019.75, 309.474}, {0.122757, 0, 0, 0.0623886, 1019.75, 444.474},
                      {0.122757, 0, 0, 0.0623886, 1019.75, 579.474}, {0.122757, 0, 0, 0.0623886, 1019.75, 714.474}};
// Heights on the tall block's right edge in its own units, one for each node in the same order.
// The step of 198 becomes 198·0.681818 = 135 in the scene, so each association is level to within
// a fraction of a unit.
const double kBusPortY[6] = {380, 578, 776, 974, 1172, 1370};
const Six kDerived{0.122757, 0, 0, 0.0623886, 339.754, 679.474};
const Six kBase{0.122757, 0, 0, 0.0623886, 1019.75, 859.474};
const Six kController{0.113314, 0, 0, 0.0534759, 59.7734, 622.406};
const Six kActor{0.0489381, 0, 0, 0.124343, 71.3869, 68.6656};
const Six kUseCase{0.124004, 0, 0, 0.0606909, 300.248, 140.061};

// The graphic ids of the three copies of the gate, without their prefix.
const QString kGateCopies[3] = {QStringLiteral("5b0c0000-0000-4000-8000-000000000073"),
                                QStringLiteral("5b0c0000-0000-4000-8000-000000000075"),
                                QStringLiteral("5b0c0000-0000-4000-8000-000000000077")};

// The tolerance applies to each axis separately, so points differing by the full tolerance in both
// x and y still match.
bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Compares two opposite corners, which checks place and size together. The default of 1 leaves
// room for the rounding in the transforms' printed digits.
bool near(const QRectF &a, const QRectF &b, double tolerance = 1.0)
{
    return near(a.topLeft(), b.topLeft(), tolerance) && near(a.bottomRight(), b.bottomRight(), tolerance);
}

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Looks only at the project's top-level list and gives the first match, or null; callers check the
// result before using it.
RhapsodySubsystem::Ptr packageNamed(const RhapsodyProject::Ptr &project, const QString &name)
{
    for (const RhapsodySubsystem::Ptr &package : project->subsystems) {
        if (package && package->name == name)
            return package;
    }
    return nullptr;
}

// The package must not be null, since its list is read at once. Names are compared exactly and the
// first match wins.
RhapsodyDiagram::Ptr diagramNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram && diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// One model block may be drawn several times, so a name gives a list, ordered from the bottom of
// the stacking order to the top.
QList<BlockItem *> blocksNamed(const QGraphicsScene &scene, const QString &name)
{
    QList<BlockItem *> found;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *block = dynamic_cast<BlockItem *>(item); block && block->m_name == name)
            found.append(block);
    }
    return found;
}

// Tells copies of one block apart by place: the name must match and the drawn body must lie within
// 1 of the expected rectangle. Null means that no block of that name is there, even if one stands
// elsewhere.
BlockItem *blockAt(const QGraphicsScene &scene, const QString &name, const QRectF &fileRect)
{
    for (BlockItem *block : blocksNamed(scene, name)) {
        if (near(DiagramScene::drawnBody(block), fileRect))
            return block;
    }
    return nullptr;
}

// A route with bends is drawn as several line items, so each stretch is a separate entry, and the
// strokes of open arrowheads are in the list too. The coordinates are each item's own, not mapped
// to the scene; comparing them with scene points holds only while line items stay at the origin.
QList<QLineF> segments(const QGraphicsScene &scene)
{
    QList<QLineF> all;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item))
            all.append(line->line());
    }
    return all;
}

// Accepts the ends in either order, so a test need not know from which side a line was drawn. Both
// ends have to match: a route with a bend is checked stretch by stretch, not from its start to its
// final end.
bool hasSegment(const QGraphicsScene &scene, const QPointF &a, const QPointF &b, double tolerance = 0.5)
{
    for (const QLineF &l : segments(scene)) {
        if ((near(l.p1(), a, tolerance) && near(l.p2(), b, tolerance))
            || (near(l.p1(), b, tolerance) && near(l.p2(), a, tolerance)))
            return true;
    }
    return false;
}

// Segments that start at the point and are at most `longest` long: the strokes of an open
// arrowhead drawn there.
int strokesFrom(const QGraphicsScene &scene, const QPointF &tip, double longest)
{
    // Only segments whose first point is the tip count, so a short stretch of the line that
    // arrives there with its second point is left out. Those of length 1 or less are ignored as
    // well.
    int strokes = 0;
    for (const QLineF &l : segments(scene)) {
        if (near(l.p1(), tip, 0.5) && l.length() <= longest && l.length() > 1)
            ++strokes;
    }
    return strokes;
}

// Whether the segment runs through the inside of the rectangle (its outline excluded).
bool crosses(const QLineF &line, const QRectF &rect)
{
    // A line that ends on an edge must not count as crossing, hence the inset of 1.5 on each side.
    const QRectF inside = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    // Samples 201 points, both ends included. On the longest stretch checked by its ends here,
    // from x 405 to 1020, the samples lie about 3 units apart, much finer than a block's width.
    for (int i = 0; i <= 200; ++i) {
        if (inside.contains(line.pointAt(i / 200.0)))
            return true;
    }
    return false;
}

} // namespace

// Each test builds its own scene, mostly from the "Gate Blocks" diagram that init() has loaded,
// then reads the graphics items back and compares them with places computed from the constants
// above. The scene's and items' own members are read directly, so renaming those breaks these
// tests.
class TestBoxDiagrams : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, while init() runs before each test function and again for each
    // data row.
    void initTestCase();
    void init();

    void blocksAtTheFileSizes_data();
    void blocksAtTheFileSizes();
    void eachCopyHasItsOwnLine();
    void associationsSpreadAlongTheTallBlock();
    void linesPassNoOtherBlock();
    void endLabelsStandApart();
    void arrowheadsStayAtTheLineEnd();
    void copiesKeepTheirOwnPlaces();
    void textWrapsAndIsCutInsideTheBox();
    void notesKeepTheFileSize();
    void actorFigureFillsItsRectangle();
    void packageTabStaysInItsBox();
    void diamondFromTheLineRecord_data();
    void diamondFromTheLineRecord();
    void jsonKeepsTheDrawing();

private:
    // A member rather than a local, so that the temporary directory exists until the test object
    // is destroyed.
    QTemporaryDir m_home;
    ProjectLoader m_loader;
    RhapsodyProject::Ptr m_project;
    RhapsodySubsystem::Ptr m_blocks;
    RhapsodyDiagram::Ptr m_diagram;
};

void TestBoxDiagrams::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Loads the project afresh for each test, so changes one test makes to the model do not reach the
// next. The process state is reset before loading, and a failed check here keeps the test function
// from running.
void TestBoxDiagrams::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
    QVERIFY(m_loader.loadProject(kProject));
    m_project = m_loader.project();
    QVERIFY(m_project);
    m_blocks = packageNamed(m_project, QStringLiteral("Blocks"));
    QVERIFY(m_blocks);
    m_diagram = diagramNamed(m_blocks, QStringLiteral("Gate Blocks"));
    QVERIFY(m_diagram);
}

// Both ways of opening the diagram have to give the same blocks at the same places, so the test
// body has one expected list for the two rows.
void TestBoxDiagrams::blocksAtTheFileSizes_data()
{
    QTest::addColumn<bool>("chosenDiagram");
    QTest::newRow("package's diagram") << false;
    QTest::newRow("diagram chosen in the tree") << true;
}

void TestBoxDiagrams::blocksAtTheFileSizes()
{
    QFETCH(bool, chosenDiagram);
    DiagramScene scene;
    scene.setProject(m_project);
    if (chosenDiagram)
        scene.displayPackage(m_blocks, m_diagram, true);
    else
        scene.displayPackage(m_blocks);

    // Pairs of name and rectangle: three gates, three sensors, the tall block, six nodes and three
    // more, 16 in all. "Gate" appears three times with different rectangles, which is why the list
    // is not a map.
    QList<std::pair<QString, QRectF>> expected;
    for (int i = 0; i < 3; ++i) {
        expected.append({QStringLiteral("Gate"), through(kClass, {kGate[i]})});
        expected.append({QStringLiteral("%1 Sensor").arg(QStringList{"Left", "Right", "Rear"}.at(i)),
                         through(kClass, {kSensor[i]})});
    }
    expected.append({QStringLiteral("Bus"), through(kClass, {kBus})});
    // The letter is counted up from 'A', giving "Node A" to "Node F" in the order of the
    // transforms.
    for (int k = 0; k < 6; ++k)
        expected.append({QStringLiteral("Node %1").arg(QChar('A' + k)), through(kClass, {kNode[k]})});
    expected.append({QStringLiteral("Derived"), through(kClass, {kDerived})});
    expected.append({QStringLiteral("Base"), through(kClass, {kBase})});
    expected.append({QStringLiteral("Controller With A Rather Long Block Name"), through(kClass, {kController})});
    for (const auto &[name, rect] : expected)
        QVERIFY2(blockAt(scene, name, rect), qPrintable(name + describe(rect)));
    // The tall block is as tall as the file has it, not as its text.
    QVERIFY(through(kClass, {kBus}).height() > 760);

    QList<BlockItem *> all;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *block = dynamic_cast<BlockItem *>(item))
            all.append(block);
    }
    // The loop above shows that nothing is missing; the equal count shows that nothing extra is
    // drawn, such as a further copy or a block the diagram does not hold.
    QCOMPARE(all.size(), int(expected.size()));
    QCOMPARE(blocksNamed(scene, QStringLiteral("Gate")).size(), 3);
    for (int i = 0; i < all.size(); ++i) {
        // Compares each pair once by starting the inner loop after the outer index. A block that
        // grew to fit its text beyond the size in the file would show up here as an overlap with
        // its neighbour.
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(!DiagramScene::drawnBody(all.at(i)).intersects(DiagramScene::drawnBody(all.at(j))),
                     qPrintable(all.at(i)->m_name + QLatin1String(" / ") + all.at(j)->m_name));
    }
    // Saved for one row only, so the two rows do not write the same picture name.
    if (chosenDiagram)
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("boxes-block-diagram.png")));
}

void TestBoxDiagrams::eachCopyHasItsOwnLine()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    for (int i = 0; i < 3; ++i) {
        // From the middle of the sensor's right edge to the middle of the gate's left edge: for
        // the first pair (180,115) to (340,115), with the others 200 and 400 lower.
        const QPointF from = through(QPointF(1061, 890), {kSensor[i]});
        const QPointF to = through(QPointF(2, 890), {kGate[i]});
        QVERIFY2(hasSegment(scene, from, to), qPrintable(QString::number(i)));
        // It ends on the left edge of its own copy.
        BlockItem *copy = blockAt(scene, QStringLiteral("Gate"), through(kClass, {kGate[i]}));
        QVERIFY(copy);
        // Ties the id in the file to the place: the item registered under this copy's id has to be
        // the one standing at this copy's rectangle, not another copy of the same block. The cast
        // gives both sides of the comparison the same type.
        QCOMPARE(scene.m_graphicItems.value(kGateCopies[i]), static_cast<QGraphicsItem *>(copy));
        QVERIFY(std::abs(to.x() - DiagramScene::drawnBody(copy).left()) < 1);
    }
    // No line runs from a sensor to a copy the file does not join it to.
    const QPointF firstSensor = through(QPointF(1061, 890), {kSensor[0]});
    // Looks at the lines that touch the first sensor's end at (180,115), whichever way round they
    // were drawn, and requires their other end to be the first gate's at (340,115). A second line
    // fanning out to another copy fails here.
    for (const QLineF &l : segments(scene)) {
        if (near(l.p1(), firstSensor, 0.5) || near(l.p2(), firstSensor, 0.5)) {
            const QPointF other = near(l.p1(), firstSensor, 0.5) ? l.p2() : l.p1();
            QVERIFY(near(other, through(QPointF(2, 890), {kGate[0]}), 0.5));
        }
    }
}

void TestBoxDiagrams::associationsSpreadAlongTheTallBlock()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    const QRectF bus = through(kClass, {kBus});
    // Collects the attachment heights from the top down, for the spacing check after the loop.
    QList<double> heights;
    for (int k = 0; k < 6; ++k) {
        const QPointF from = through(QPointF(1061, kBusPortY[k]), {kBus});
        const QPointF to = through(QPointF(2, 890), {kNode[k]});
        QVERIFY2(hasSegment(scene, from, to), qPrintable(QString::number(k)));
        QVERIFY(std::abs(from.x() - bus.right()) < 1);
        // Strictly between top and bottom: an end on a corner of the tall block would not pass.
        QVERIFY(from.y() > bus.top() && from.y() < bus.bottom());
        heights.append(from.y());
    }
    for (int k = 1; k < 6; ++k)
        QVERIFY(heights.at(k) - heights.at(k - 1) > 100);
}

void TestBoxDiagrams::linesPassNoOtherBlock()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    QList<QRectF> bodies;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *block = dynamic_cast<BlockItem *>(item))
            bodies.append(DiagramScene::drawnBody(block));
    }
    const QList<QLineF> all = segments(scene);
    // Nine associations run in a single stretch, three from sensors and six to nodes, and the bent
    // lines add more. Without this minimum the loops below would pass on a scene with no lines.
    QVERIFY(all.size() >= 9 + 3);
    for (const QLineF &l : all) {
        for (const QRectF &body : std::as_const(bodies))
            QVERIFY2(!crosses(l, body), qPrintable(QStringLiteral("(%1,%2)-(%3,%4) through %5")
                                                        .arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2())
                                                        .arg(describe(body))));
    }
    // Every triangle and diamond has its tip at the end of a line.
    for (QGraphicsItem *item : scene.items()) {
        auto *polygon = dynamic_cast<QGraphicsPolygonItem *>(item);
        if (!polygon)
            continue;
        // The first point of the polygon is taken as its tip, so the drawing code has to build
        // triangles and diamonds starting there.
        const QPointF tip = polygon->polygon().first();
        bool atEnd = false;
        // The length limit leaves out the short strokes of open arrowheads: a tip has to touch a
        // real stretch of line. The tolerance is 0.01 because the tip should be the very end
        // point, not merely close to it.
        for (const QLineF &l : all)
            atEnd = atEnd || (l.length() > 11 && (near(l.p1(), tip, 0.01) || near(l.p2(), tip, 0.01)));
        QVERIFY2(atEnd, qPrintable(QStringLiteral("%1,%2").arg(tip.x()).arg(tip.y())));
    }
    // The generalisation through its bend, the triangle's tip on the base's edge.
    const QPointF start = through(QPointF(531.5, 1451), {kDerived});
    const QPointF end = through(QPointF(2, 890), {kBase});
    QVERIFY(hasSegment(scene, start, QPointF(405, 915)));
    QVERIFY(hasSegment(scene, QPointF(405, 915), end));
    bool triangle = false;
    for (QGraphicsItem *item : scene.items()) {
        // Matches the triangle by the computed end point among its corners. This comparison has no
        // tolerance of its own beyond the one in Qt's point equality.
        if (auto *polygon = dynamic_cast<QGraphicsPolygonItem *>(item))
            triangle = triangle || polygon->polygon().contains(end);
    }
    QVERIFY(triangle);
}

// The six short lines to the tall block carry a multiplicity and a role at each end: none of
// those labels may cover another.
void TestBoxDiagrams::endLabelsStandApart()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    QList<QPair<QString, QRectF>> labels;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        // The labels at line ends are plain text items of this class, but so is any other simple
        // text in the scene; all of them take part in the comparison.
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            labels.append({text->text(), text->sceneBoundingRect()});
    }
    // Six lines with four labels each make 24. The minimum keeps the pairwise check from passing
    // because labels were not drawn at all.
    QVERIFY(labels.size() >= 6 * 4);
    for (int i = 0; i < labels.size(); ++i) {
        for (int j = i + 1; j < labels.size(); ++j) {
            const QRectF overlap = labels.at(i).second.intersected(labels.at(j).second);
            // Rectangles that merely touch, or share a sliver under half a unit in one direction,
            // are accepted; both the width and the height must reach 0.5 to count as covering.
            QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                     qPrintable(labels.at(i).first + QStringLiteral(" covers ") + labels.at(j).first));
        }
    }
}

void TestBoxDiagrams::arrowheadsStayAtTheLineEnd()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    scene.setTool(DiagramScene::Move);
    // The dependency leaves the top of the controller at (120,640), bends at (120,600) and
    // (405,600), and ends at (405,560), the middle of the third copy's lower edge.
    const QPointF tip = through(QPointF(531.5, 1451), {kGate[2]});
    const QPointF source = through(QPointF(531.5, 329), {kController});
    QVERIFY(hasSegment(scene, source, QPointF(120, 600)));
    QVERIFY(hasSegment(scene, QPointF(405, 600), tip));
    // The open head: two strokes from the line's end, on the copy's bottom edge.
    QCOMPARE(strokesFrom(scene, tip, 11), 2);
    BlockItem *third = blockAt(scene, QStringLiteral("Gate"), through(kClass, {kGate[2]}));
    QVERIFY(third);
    QVERIFY(std::abs(tip.y() - DiagramScene::drawnBody(third).bottom()) < 1);

    // Moving the item directly stands in for a drag. The line and its head have to follow from the
    // position change alone, as the test calls nothing else to redraw them.
    third->setPos(third->pos() + QPointF(40, 30));
    const QRectF moved = DiagramScene::drawnBody(third);
    // The end keeps its place along the edge and moves with the block: from (405,560) to
    // (445,590).
    const QPointF movedTip(tip.x() + 40, moved.bottom());
    QCOMPARE(strokesFrom(scene, movedTip, 11), 2);
    // No stroke may remain at the old tip, so the head is moved or replaced, not drawn a second
    // time.
    QCOMPARE(strokesFrom(scene, tip, 11), 0);
    bool lineEndsThere = false;
    for (const QLineF &l : segments(scene)) {
        // The last stretch comes up to the edge upright, as in the file; the strokes slant.
        if (std::abs(l.dx()) < 0.01 && l.length() > 1 && (near(l.p1(), movedTip, 0.5) || near(l.p2(), movedTip, 0.5)))
            lineEndsThere = true;
    }
    QVERIFY(lineEndsThere);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("boxes-block-diagram-copy-moved.png")));
}

void TestBoxDiagrams::copiesKeepTheirOwnPlaces()
{
    // The cache is shared by the whole process, so the position has to be stored before the scene
    // is filled: displayPackage() is expected to pick it up while placing the blocks.
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    const QString gate = QStringLiteral("GUID 5b0c0000-0000-4000-8000-000000000010");
    // The key joins the diagram and the model block and does not name a copy, so on its own it
    // cannot tell the three gates apart.
    const QString key = m_diagram->guid + QLatin1Char(':') + gate;
    // A place stored before copies were told apart is the first copy's.
    cache.setPosition(key, QPointF(300, 20));

    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    scene.setTool(DiagramScene::Move);
    QList<BlockItem *> copies;
    for (const QString &id : kGateCopies)
        copies.append(dynamic_cast<BlockItem *>(scene.m_graphicItems.value(id)));
    // The cast gives null both for an unknown id and for an item of another kind; checking here
    // protects the accesses that follow.
    QVERIFY(copies.at(0) && copies.at(1) && copies.at(2));
    QCOMPARE(copies.at(0)->pos(), QPointF(300, 20));
    // The stored place must not spill over: the second and third copies still stand at their file
    // rectangles, (340,270) and (340,470).
    QVERIFY(near(DiagramScene::drawnBody(copies.at(1)), through(kClass, {kGate[1]})));
    QVERIFY(near(DiagramScene::drawnBody(copies.at(2)), through(kClass, {kGate[2]})));

    // Dragging the second copy moves it alone and stores it under its own key.
    copies.at(1)->setPos(copies.at(1)->pos() + QPointF(0, 25));
    QCOMPARE(cache.position(key), QPointF(300, 20));
    // Copies after the first add '#' and their graphic id to the common key, while the first goes
    // on using the plain key, so positions stored under it still apply.
    const QString secondKey = key + QLatin1Char('#') + kGateCopies[1];
    QVERIFY(cache.hasPosition(secondKey));
    QCOMPARE(cache.position(secondKey), copies.at(1)->pos());
    QCOMPARE(copies.at(0)->pos(), QPointF(300, 20));
    QVERIFY(near(DiagramScene::drawnBody(copies.at(2)), through(kClass, {kGate[2]})));
    // Its line followed it; the other copies keep theirs.
    const QPointF moved = through(QPointF(2, 890), {kGate[1]}) + QPointF(0, 25);
    bool followed = false;
    for (const QLineF &l : segments(scene))
        followed = followed || near(l.p1(), moved, 0.5) || near(l.p2(), moved, 0.5);
    QVERIFY(followed);
    QVERIFY(hasSegment(scene, through(QPointF(1061, 890), {kSensor[2]}), through(QPointF(2, 890), {kGate[2]})));

    // Shown again, each copy comes back where it was left.
    DiagramScene again;
    again.setProject(m_project);
    again.displayPackage(m_blocks, m_diagram, true);
    QCOMPARE(again.m_graphicItems.value(kGateCopies[0])->pos(), QPointF(300, 20));
    QCOMPARE(again.m_graphicItems.value(kGateCopies[1])->pos(), copies.at(1)->pos());
    QVERIFY(near(DiagramScene::drawnBody(again.m_graphicItems.value(kGateCopies[2])), through(kClass, {kGate[2]})));
}

void TestBoxDiagrams::textWrapsAndIsCutInsideTheBox()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayPackage(m_blocks, m_diagram, true);
    const QString name = QStringLiteral("Controller With A Rather Long Block Name");
    BlockItem *block = blockAt(scene, name, through(kClass, {kController}));
    QVERIFY(block);
    const QRectF body = DiagramScene::drawnBody(block);
    // A precondition of the test: in one line the name must be wider than the 120 units of the
    // box, otherwise the wrapping checks below would prove nothing. It depends on the font in use.
    QVERIFY(QFontMetricsF(block->m_nameFont).horizontalAdvance(name) > body.width());
    // Wrapped onto more than one line, each inside the box.
    QVERIFY(block->m_shownName.size() > 1);
    const QFontMetricsF nameMetrics(block->m_nameFont);
    for (const QString &line : std::as_const(block->m_shownName))
        QVERIFY2(nameMetrics.horizontalAdvance(line) <= body.width(), qPrintable(line));
    // What does not fit is left out or cut with an ellipsis; the tooltip has all of it.
    const QStringList shown = block->m_shownName + block->m_shownAttributes;
    // Either sign of cutting is enough, an ellipsis somewhere or fewer than two attribute lines,
    // since which one occurs depends on the font's measures.
    const bool cut = shown.join(QString()).contains(QChar(0x2026)) || block->m_shownAttributes.size() < 2;
    QVERIFY(cut);
    QVERIFY(block->toolTip().contains(name));
    QVERIFY(block->toolTip().contains(QStringLiteral("maximumAllowedSpeedInMetresPerSecond")));
    // The compartments together have to stay within the box, 60 high here; the 0.01 only absorbs
    // rounding.
    QVERIFY(block->m_headerHeight + block->m_attributesHeight <= body.height() + 0.01);

    // A block no file sizes keeps the size its text needs.
    BlockItem plain(block->rhapsodyClass());
    QVERIFY(!plain.hasFileSize());
    QVERIFY(plain.m_rect.width() >= nameMetrics.horizontalAdvance(name));
    QCOMPARE(plain.m_shownName, QStringList{name});
}

void TestBoxDiagrams::notesKeepTheFileSize()
{
    // Made by hand instead of loaded, so the scene needs no project and holds just this note.
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Notes");
    DiagramItem note;
    note.id = QStringLiteral("GUID note");
    note.kind = 3;
    note.text = QStringLiteral("A note whose text is much longer than the small box the file gives it, so that it "
                               "has to wrap over several lines and is cut at the bottom");
    note.rect = QRectF(40, 30, 120, 50);
    diagram->addItem(note);
    DiagramScene scene;
    scene.drawDiagramAnnotations(diagram);
    QGraphicsRectItem *frame = nullptr;
    QGraphicsTextItem *text = nullptr;
    // Keeps the last match of each kind, which is enough because the diagram has a single item.
    for (QGraphicsItem *item : scene.items()) {
        if (auto *r = dynamic_cast<QGraphicsRectItem *>(item))
            frame = r;
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
            text = t;
    }
    QVERIFY(frame && text);
    QCOMPARE(frame->rect(), note.rect);
    QVERIFY(text->toPlainText().endsWith(QChar(0x2026)));
    // Line breaks made by a text item's own automatic wrapping do not appear in toPlainText(), so
    // this requires the breaks to be part of the text that was set.
    QVERIFY(text->toPlainText().contains(QLatin1Char('\n')));
    QCOMPARE(frame->toolTip(), note.text);
    // A text document has a blank margin around its content, 4 units by default. Taking that off
    // leaves the area of the letters, and only this has to lie inside the note.
    QVERIFY2(note.rect.contains(text->sceneBoundingRect().adjusted(4, 4, -4, -4)),
             qPrintable(describe(text->sceneBoundingRect())));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("boxes-note.png")));
}

void TestBoxDiagrams::actorFigureFillsItsRectangle()
{
    const RhapsodySubsystem::Ptr figures = packageNamed(m_project, QStringLiteral("Figures"));
    QVERIFY(figures);
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayUseCaseDiagram(figures, diagramNamed(figures, QStringLiteral("Operation")));
    ActorItem *actor = nullptr;
    UseCaseItem *useCase = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        // Keeps the first item of each kind and goes on through the rest without replacing it.
        actor = actor ? actor : dynamic_cast<ActorItem *>(item);
        useCase = useCase ? useCase : dynamic_cast<UseCaseItem *>(item);
    }
    QVERIFY(actor && useCase);
    // Comes out at (80,100), 53 wide and 142 high. The line ends on its right edge at (133,171),
    // which is level with the left end of the use case's outline at (300,171).
    const QRectF rect = through(kActorOutline, {kActor});
    QVERIFY(near(DiagramScene::drawnBody(actor), rect));
    QVERIFY(near(DiagramScene::drawnBody(useCase), through(kUseCaseOutline, {kUseCase})));
    const QPointF end = through(QPointF(1259, 823), {kActor});
    QVERIFY(hasSegment(scene, end, through(QPointF(-2, 510), {kUseCase})));

    // The figure, painted alone: from the top of its rectangle down past the line's end, its
    // arms reaching the edge the line ends at.
    QImage image(rect.size().toSize() + QSize(1, 1), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // Called directly, paint() draws in the item's own coordinates and the scene position plays no
    // part; the rectangle's corner is therefore expected at pixel (0,0).
    actor->paint(&painter, &option, nullptr);
    painter.end();
    // Starting values that no painted pixel gives: if nothing dark is drawn, top stays at the
    // image height and the first check below fails.
    int top = image.height();
    int bottom = -1;
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Counts pixels darker than mid grey, so faint edges from smoothing do not stretch the
            // measured figure.
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(top <= 3, qPrintable(QString::number(top)));
    // For this rectangle the lowest dark pixel must be at row 122 or below, and the rightmost at
    // column 50 or beyond.
    QVERIFY2(bottom >= rect.height() - 20, qPrintable(QString::number(bottom)));
    QVERIFY2(right >= rect.width() - 3, qPrintable(QString::number(right)));
    // The line's end measured from the top of the figure, 171 − 100 = 71, has to lie between the
    // highest and lowest dark rows.
    const double endInFigure = end.y() - rect.top();
    QVERIFY(endInFigure > top && endInFigure < bottom);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("boxes-actor.png")));
}

void TestBoxDiagrams::packageTabStaysInItsBox()
{
    const QString name = QStringLiteral("Vehicle Dynamics And Chassis Control Functions");
    PackageItem symbol(name);
    // A precondition: the name alone must ask for a tab wider than the 90 given next, or the limit
    // would not be tested.
    QVERIFY(symbol.m_tabWidth > 90);
    symbol.setFileSize(QSizeF(90, 60));
    // The tab no wider than the box the file gives; the name cut in it, whole in the tooltip.
    QCOMPARE(symbol.m_tabWidth, 90.0);
    // The bounding rectangle is 2 wider than the box, and it has to follow the file's size rather
    // than the tab the full name would need.
    QCOMPARE(symbol.boundingRect().width(), 90.0 + 2);
    QCOMPARE(symbol.toolTip(), name);
    // A box wide enough keeps the tab the name needs.
    PackageItem wide(QStringLiteral("Body"));
    wide.setFileSize(QSizeF(300, 100));
    // The box is much wider than the tab, so the tab does not stretch to 300. With nothing cut
    // off, no tooltip is set.
    QCOMPARE(wide.m_tabWidth, 80.0);
    QVERIFY(wide.toolTip().isEmpty());
}

// The rows differ only in the record's number; the model, the connection's type and the route are
// the same in all three, so a difference in the drawing can come from that number alone.
void TestBoxDiagrams::diamondFromTheLineRecord_data()
{
    QTest::addColumn<int>("graphicType");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("filled");
    QTest::newRow("36: composition or part") << 36 << true << true;
    QTest::newRow("93: aggregation") << 93 << true << false;
    QTest::newRow("94: plain association") << 94 << false << false;
}

void TestBoxDiagrams::diamondFromTheLineRecord()
{
    // The line's record names a part, not an end of the model's association between the two
    // blocks: the association is found by the pair, the diamond by the record's kind.
    QFETCH(int, graphicType);
    QFETCH(bool, drawn);
    QFETCH(bool, filled);
    auto project = std::make_shared<RhapsodyProject>();
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = QStringLiteral("Whole");
    package->guid = QStringLiteral("GUID pkg");
    auto whole = std::make_shared<RhapsodyClass>();
    whole->name = QStringLiteral("Pump");
    whole->guid = QStringLiteral("GUID pump");
    auto part = std::make_shared<RhapsodyClass>();
    part->name = QStringLiteral("Valve");
    part->guid = QStringLiteral("GUID valve");
    // Only the first block holds an end, which points at the second by guid. The scene has to find
    // the association from this one side.
    RhapsodyClass::AssociationInfo end;
    end.guid = QStringLiteral("GUID end");
    end.targetGuid = part->guid;
    end.role = QStringLiteral("itsValve");
    whole->addAssociation(end);
    package->addClass(whole);
    package->addClass(part);
    project->addSubsystem(package);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Parts");
    diagram->guid = QStringLiteral("GUID parts");
    diagram->diagramType = DiagramType::BlockDefinition;
    DiagramItem pump;
    pump.id = QStringLiteral("GUID g1");
    pump.modelGuid = whole->guid;
    pump.rect = QRectF(40, 40, 120, 80);
    DiagramItem valve;
    valve.id = QStringLiteral("GUID g2");
    valve.modelGuid = part->guid;
    valve.rect = QRectF(300, 40, 120, 80);
    diagram->addItem(pump);
    diagram->addItem(valve);
    DiagramConnection line;
    line.id = QStringLiteral("GUID l1");
    line.type = QStringLiteral("CGIAssociationEnd");
    line.graphicType = graphicType;
    line.sourceId = pump.id;
    line.targetId = valve.id;
    // Matches no guid in the project built above, so looking the line up by it finds nothing and
    // the pair of blocks has to decide.
    line.modelGuid = QStringLiteral("GUID a-part");
    // From the middle of the first block's right edge, x 40 + 120 = 160 and y 40 + 80/2 = 80, to
    // the middle of the second's left edge at x 300.
    line.route = {QPointF(160, 80), QPointF(300, 80)};
    diagram->connections.append(line);
    package->addDiagram(diagram);

    DiagramScene scene;
    scene.setProject(project);
    scene.displayPackage(package, diagram, true);
    QVERIFY(hasSegment(scene, QPointF(160, 80), QPointF(300, 80)));
    QList<QGraphicsPolygonItem *> diamonds;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *polygon = dynamic_cast<QGraphicsPolygonItem *>(item))
            diamonds.append(polygon);
    }
    // The scene has no other polygons, so the count is that of the diamonds; the plain association
    // must give none.
    QCOMPARE(diamonds.size(), drawn ? 1 : 0);
    if (drawn) {
        // The tip sits at the source end, on the block that owns the association end, not at the
        // part.
        QCOMPARE(diamonds.first()->polygon().first(), QPointF(160, 80));
        // A hollow diamond is expected to be filled with white, not left without a fill colour.
        QCOMPARE(diamonds.first()->brush().color(), filled ? QColor(Qt::black) : QColor(Qt::white));
    }
    // The model's end still names the line's far end.
    bool role = false;
    for (QGraphicsItem *item : scene.items()) {
        // The label is the role with a plus sign in front, and it has to appear in all three rows,
        // with or without a diamond.
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            role = role || text->text() == QLatin1String("+itsValve");
    }
    QVERIFY(role);
}

void TestBoxDiagrams::jsonKeepsTheDrawing()
{
    // Drawn from the loaded project first, then compared with the same diagram drawn from the
    // project read back from JSON.
    DiagramScene before;
    before.setProject(m_project);
    before.displayPackage(m_blocks, m_diagram, true);

    QTemporaryDir out;
    JsonExporter writer;
    QVERIFY(writer.exportProject(m_project, QDir(out.path())));
    JsonImporter reader;
    const RhapsodyProject::Ptr reopened = reader.importProject(QDir(out.path()).filePath(QStringLiteral("project.json")));
    QVERIFY(reopened);
    const RhapsodySubsystem::Ptr blocks = packageNamed(reopened, QStringLiteral("Blocks"));
    QVERIFY(blocks);
    DiagramScene after;
    after.setProject(reopened);
    after.displayPackage(blocks, diagramNamed(blocks, QStringLiteral("Gate Blocks")), true);

    // Sorted from top to bottom and then left to right, so the order in which the scene was filled
    // does not matter. Blocks of this diagram do not overlap, so no two share a corner and the
    // order is unambiguous.
    auto bodies = [](const QGraphicsScene &scene) {
        QList<QRectF> all;
        for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
            if (auto *block = dynamic_cast<BlockItem *>(item))
                all.append(DiagramScene::drawnBody(block));
        }
        std::sort(all.begin(), all.end(), [](const QRectF &a, const QRectF &b) {
            return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
        });
        return all;
    };
    // Sorted by the four coordinates in turn. The ends are not swapped, so a line drawn the other
    // way round after the import counts as a difference.
    auto lines = [](const QGraphicsScene &scene) {
        QList<QLineF> all = segments(scene);
        std::sort(all.begin(), all.end(), [](const QLineF &a, const QLineF &b) {
            const auto key = [](const QLineF &l) { return std::make_tuple(l.x1(), l.y1(), l.x2(), l.y2()); };
            return key(a) < key(b);
        });
        return all;
    };
    // Equal lists also mean equal counts, so a block or line lost on the way through JSON fails
    // here as well as a shifted one.
    QCOMPARE(bodies(after), bodies(before));
    QCOMPARE(lines(after), lines(before));
}

// Creates the application object the fonts and graphics items need and runs the slots. The moc
// output has to be included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestBoxDiagrams)
#include "tst_boxdiagrams.moc"
