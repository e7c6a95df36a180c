// The lines between elements as a project in Rhapsody's own file layout stores them
// (tests/fixtures/rhapsody/relations): dependencies dashed with an open head at the element
// depended on and the stereotype the file shows, generalisations solid with a hollow triangle,
// containment arrows with a circled plus at the container, and requirement boxes at the ends
// of lines, on use case, block and requirements diagrams and in the package's use case view.

#include "TestSupport.h"
#include "view/ScenePicture.h"

#include "parser/ProjectLoader.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "view/UseCaseItem.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QTransform>
#include "GeometrySupport.h"

#include <QtTest>

using namespace quillmar;

namespace {

// The texts of the lines, sorted: the free text items on the labels' layer, above the lines
// and boxes (they are drawn in the file's font, so their style does not tell them apart).
QStringList lineLabels(const QGraphicsScene &scene)
{
    QStringList shown;
    for (QGraphicsItem *item : scene.items()) {
        // A text with a parent belongs to a block or another item, and one below layer 100 is a
        // note or free text; neither is the label of a line.
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && !text->parentItem() && text->zValue() >= 100)
            shown.append(text->toPlainText());
    }
    // The callers compare with a fixed list, so their expected labels must be in this order too.
    // It goes by character code: "BaseUnit" comes before "«Usage»", and "«Usage»" before
    // "«allocate»".
    shown.sort();
    return shown;
}

// Initialised before main() runs, so the path has to be found without an application object.
const QString relationsProject = test::fixturePath(QStringLiteral("rhapsody/relations/Relations.rpyx"));

// Selects the display call that show() makes. Requirements diagrams have no value of their own:
// they are shown through ClassDiagram, like block diagrams.
enum class Shown { UseCaseDiagram, ClassDiagram, UseCasesView };

RhapsodyDiagram::Ptr diagramNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// Compares each axis by itself, limits included, so the allowed area is a square and not a circle.
// The default of 0.01 absorbs rounding without joining lines that are merely close.
bool near(const QPointF &a, const QPointF &b, double tolerance = 0.01)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// A use case or block by its name; else the note frame that holds the text (a requirement box).
QGraphicsItem *shownItem(const QGraphicsScene &scene, const QString &name)
{
    const QList<QGraphicsItem *> all = scene.items();
    // Use cases and blocks are tried first over the whole scene, so an element with a name of its
    // own wins over a note that happens to contain the same text.
    for (QGraphicsItem *item : all) {
        if (auto *useCase = dynamic_cast<UseCaseItem *>(item); useCase && useCase->m_name == name)
            return useCase;
        if (auto *block = dynamic_cast<BlockItem *>(item); block && block->m_name == name)
            return block;
    }
    for (QGraphicsItem *item : all) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        // The whole text has to match. For a requirement box this means the text drawn in it is
        // exactly the name being looked for.
        if (!text || text->toPlainText() != name)
            continue;
        for (QGraphicsItem *other : all) {
            auto *frame = dynamic_cast<QGraphicsRectItem *>(other);
            // The frame is recognised by where it is: a rectangle above layer 0 that contains the
            // top left corner of the text. Items come topmost first, so among overlapping frames
            // the upper one is returned.
            if (frame && frame->zValue() > 0 && frame->sceneBoundingRect().contains(text->sceneBoundingRect().topLeft()))
                return frame;
        }
    }
    return nullptr;
}

bool touches(const QPointF &point, const QGraphicsItem *item)
{
    // One pixel of slack on each side, as the end of a line lies on the edge of a box. A null item
    // touches nothing, so a failed shownItem() lookup ends as an empty route and not as a crash.
    return item && item->sceneBoundingRect().adjusted(-1, -1, 1, 1).contains(point);
}

// The routes drawn with one pen style: segments joined end to start, in drawing order.
QList<QList<QPointF>> routes(const QGraphicsScene &scene, Qt::PenStyle style)
{
    // Taken in drawing order and filtered by pen style, so dashed and solid lines are never joined
    // into one route even where they meet.
    QList<QLineF> segments;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        auto *line = dynamic_cast<QGraphicsLineItem *>(item);
        // Arrow barbs and the strokes of a circled plus are short and solid; routes are longer.
        if (line && line->pen().style() == style && line->line().length() > 10.5)
            segments.append(line->line());
    }
    QList<QList<QPointF>> found;
    QList<bool> used(segments.size(), false);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // A segment opens a route only if no other segment ends where it starts. With (0, 0)-(50,
        // 0) and (50, 0)-(50, 40), the second is skipped here, and the first grows into a route of
        // three points whichever was drawn first.
        bool continues = false;
        for (const QLineF &other : segments)
            continues = continues || near(other.p2(), segments.at(i).p1());
        if (continues)
            continue;
        QList<QPointF> route{segments.at(i).p1(), segments.at(i).p2()};
        // Needs no check for earlier use: a segment without a predecessor cannot have been taken
        // up by another route.
        used[i] = true;
        // Repeats until a full pass adds nothing, because the next segment may stand earlier in
        // the list than the one just added. Marking segments as used makes the loop end even where
        // they form a ring.
        for (bool extended = true; extended;) {
            extended = false;
            for (qsizetype j = 0; j < segments.size(); ++j) {
                // Joins by position alone. A line that starts exactly where another of the same
                // style ends would be read as its continuation, so the fixture's lines have to
                // keep their ends apart.
                if (!used[j] && near(segments.at(j).p1(), route.last())) {
                    route.append(segments.at(j).p2());
                    used[j] = true;
                    extended = true;
                }
            }
        }
        found.append(route);
    }
    return found;
}

// The one route of the style that runs from the source item to the target item.
QList<QPointF> routeBetween(const QGraphicsScene &scene, Qt::PenStyle style, const QGraphicsItem *source,
                            const QGraphicsItem *target)
{
    QList<QList<QPointF>> matching;
    for (const QList<QPointF> &route : routes(scene, style)) {
        // Direction matters: the first point must lie on the source and the last on the target, so
        // swapping the arguments asks for the reverse line.
        if (touches(route.first(), source) && touches(route.last(), target))
            matching.append(route);
    }
    // Several matches give an empty route just as none does. A test that asks for at least two
    // points therefore fails also when a line is drawn twice.
    return matching.size() == 1 ? matching.first() : QList<QPointF>();
}

// Solid strokes of the arrow head length that start at the point.
int barbsAt(const QGraphicsScene &scene, const QPointF &tip)
{
    int count = 0;
    for (QGraphicsItem *item : scene.items()) {
        // The pen must be solid although the line itself is dashed: a head is drawn with full
        // strokes. The length of 10 lies below the 10.5 that routes() asks for, so no stroke
        // counts both as barb and as route.
        auto *line = dynamic_cast<QGraphicsLineItem *>(item);
        if (line && line->pen().style() == Qt::SolidLine && std::abs(line->line().length() - 10) < 0.01
            && near(line->line().p1(), tip))
            ++count;
    }
    return count;
}

// Counts polygons of exactly three points. A triangle closed by repeating its first point would
// have four and would not be found.
QList<QGraphicsPolygonItem *> triangles(const QGraphicsScene &scene)
{
    QList<QGraphicsPolygonItem *> found;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *polygon = dynamic_cast<QGraphicsPolygonItem *>(item); polygon && polygon->polygon().size() == 3)
            found.append(polygon);
    }
    return found;
}

// Takes each ellipse item of the scene without looking at its size, so it serves only where a
// circled plus is the one thing drawn as an ellipse, as on the requirements diagram.
QList<QGraphicsEllipseItem *> circles(const QGraphicsScene &scene)
{
    QList<QGraphicsEllipseItem *> found;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *circle = dynamic_cast<QGraphicsEllipseItem *>(item))
            found.append(circle);
    }
    return found;
}

// Unlike lineLabels(), this also finds texts inside other items, so a count of one means that the
// words appear nowhere else in the scene.
QList<QGraphicsTextItem *> textsReading(const QGraphicsScene &scene, const QString &text)
{
    QList<QGraphicsTextItem *> found;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *each = dynamic_cast<QGraphicsTextItem *>(item); each && each->toPlainText() == text)
            found.append(each);
    }
    return found;
}

// Where the file puts a box: its outline mapped through its transform.
QRectF placed(const QString &transform, const QRectF &outline)
{
    // The six numbers are the two rows of the scale and shear part, then the translation. «0.12 0
    // 0 0.08 300 60» turns x 0..1084 into 300..430.08 and y 3..1097 into 60.24..147.76.
    const QStringList t = transform.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QTransform matrix(t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble(), t.at(3).toDouble(),
                            t.at(4).toDouble(), t.at(5).toDouble());
    return matrix.mapRect(outline);
}

// The default outline of a requirement box, x 0..1084, y 3..1097.
const QRectF noteOutline(QPointF(0, 3), QPointF(1084, 1097));

} // namespace

// Lets Shown be a column type in the data tables. It has to stand outside any namespace and before
// the first addColumn<Shown>().
Q_DECLARE_METATYPE(Shown)

class TestRelationLines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void linesAsTheFileHasThem_data();
    void linesAsTheFileHasThem();
    void dependencyLines_data();
    void dependencyLines();
    void kindsToldApartPerDiagram_data();
    void kindsToldApartPerDiagram();
    void modelStereotypeWhereTheLineNamesNone_data();
    void modelStereotypeWhereTheLineNamesNone();
    void dependenciesReadThroughShortHandles();
    void requirementBoxesAreLineEnds();
    void dragKeepsLinesOnRequirementBoxes();
    void picturesOfEachDiagram();

private:
    // Not a slot, so Qt Test does not take it for a test.
    void show(DiagramScene &scene, Shown mode, const QString &diagram);

    // A member so that the directory outlives all the tests; it is removed together with the test
    // object.
    QTemporaryDir m_home;
    RhapsodyProject::Ptr m_project;
    // The fixture's one package. It is replaced with the project before each test or row, so
    // changes a test makes to its diagrams end with that test.
    RhapsodySubsystem::Ptr m_access;
    ProjectLoader m_loader;
};

void TestRelationLines::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Reloads the project for each test function and each data row. The checks on the package count
// and name pin the fixture, so the tests can go on to use m_access directly.
void TestRelationLines::init()
{
    test::failOnUnexpectedWarnings();
    // Runs before the load and before any scene exists, so block positions kept by the process
    // from an earlier drag cannot move the boxes of the next test.
    test::resetProcessState();
    QVERIFY(m_loader.loadProject(relationsProject));
    m_project = m_loader.project();
    QVERIFY(m_project);
    QCOMPARE(m_project->subsystems.size(), 1);
    m_access = m_project->subsystems.first();
    QCOMPARE(m_access->name, QStringLiteral("Access"));
}

// Fills a scene in the way the mode asks for. A failed check returns from this helper only; the
// calling test runs on with a scene that shows nothing and then fails at its own checks.
void TestRelationLines::show(DiagramScene &scene, Shown mode, const QString &diagram)
{
    scene.setProject(m_project);
    // The package's use case view is made without a stored diagram, so the name is not used and
    // the data rows leave it empty.
    if (mode == Shown::UseCasesView) {
        scene.displayUseCases(m_access);
        return;
    }
    const RhapsodyDiagram::Ptr shown = diagramNamed(m_access, diagram);
    QVERIFY(shown);
    if (mode == Shown::UseCaseDiagram)
        scene.displayUseCaseDiagram(m_access, shown);
    else
        scene.displayPackage(m_access, shown, true);
}

// Each row holds the numbers as the file has them: a port in the coordinates of its item, the
// item's transform, and the bends. The test does the mapping itself and compares the result with
// the route the loader built.
void TestRelationLines::linesAsTheFileHasThem_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("arrowHead");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("sourceTransform");
    QTest::addColumn<QPointF>("sourcePort");
    QTest::addColumn<QList<QPointF>>("bends");
    QTest::addColumn<QString>("targetTransform");
    QTest::addColumn<QPointF>("targetPort");
    const QString openDoor = QStringLiteral("0.13 0 0 0.065 100.26 200.065");
    const QString checkBadge = QStringLiteral("0.13 0 0 0.065 400.26 200.065");
    const QString raiseAlarm = QStringLiteral("0.13 0 0 0.065 100.26 400.065");
    const QString controller = QStringLiteral("0.12 0 0 0.1 100 200");
    const QString sensor = QStringLiteral("0.12 0 0 0.1 400 200");
    const QString logger = QStringLiteral("0.12 0 0 0.1 100 420");
    const QString baseUnit = QStringLiteral("0.12 0 0 0.1 400 420");
    const QString power = QStringLiteral("0.12 0 0 0.08 300 60");
    const QString supply = QStringLiteral("0.12 0 0 0.08 160 260");
    const QString backup = QStringLiteral("0.12 0 0 0.08 440 260");
    // Controller stands on two diagrams, each with a transform of its own. The "satisfy" row needs
    // this one; the other would put its end 500 too far left and 160 too low.
    const QString controllerOnRequirements = QStringLiteral("0.12 0 0 0.1 600 40");
    // The source port maps to 0.13 * 1127 + 100.26 = 246.77 and 0.065 * 535 + 200.065 = 234.84.
    // The target port gives x = 400 at the same height, so the line is level and needs no bend.
    QTest::newRow("include") << "Door Use Cases" << "421" << "dependency" << "«include»" << openDoor
                             << QPointF(1127, 535) << QList<QPointF>{} << checkBadge << QPointF(-2, 535);
    // The line runs from the extending use case up to the extended one: from (173.32, 400) to
    // (173.32, 269.615).
    QTest::newRow("extend") << "Door Use Cases" << "422" << "dependency" << "«extend»" << raiseAlarm
                            << QPointF(562, -1) << QList<QPointF>{} << openDoor << QPointF(562, 1070);
    QTest::newRow("Usage") << "Controller Blocks" << "521" << "dependency" << "«Usage»" << controller
                           << QPointF(1061, 890) << QList<QPointF>{} << sensor << QPointF(2, 890);
    QTest::newRow("allocate") << "Controller Blocks" << "522" << "dependency" << "«allocate»" << controller
                              << QPointF(300, 1451) << QList<QPointF>{} << logger << QPointF(300, 329);
    QTest::newRow("name shown") << "Controller Blocks" << "523" << "dependency" << "BaseUnit" << logger
                                << QPointF(1061, 890) << QList<QPointF>{} << baseUnit << QPointF(2, 890);
    // Bends are in diagram coordinates already and are not transformed. The route is (196, 345.1),
    // (196, 380), (436, 380), (436, 452.9), with right angles at both bends, which would be lost
    // if the bends were mapped like ports.
    QTest::newRow("generalisation") << "Controller Blocks" << "524" << "inheritance" << "" << controller
                                    << QPointF(800, 1451) << QList<QPointF>{{196, 380}, {436, 380}} << baseUnit
                                    << QPointF(300, 329);
    // The source is the contained requirement and the target its container. The mapped ends are
    // (220, 260.24) and (360, 147.76), in line with the bends at x 220 and 360.
    QTest::newRow("containment") << "Door Requirements" << "621" << "containment" << "" << supply
                                 << QPointF(500, 3) << QList<QPointF>{{220, 230}, {360, 230}} << power
                                 << QPointF(500, 1097);
    // Only one bend: the line rises from (500, 260.24) to (500, 100), then runs left to Power's
    // right edge at 430.08.
    QTest::newRow("derive") << "Door Requirements" << "622" << "dependency" << "«derive»" << backup
                            << QPointF(500, 3) << QList<QPointF>{{500, 100}} << power << QPointF(1084, 500);
    QTest::newRow("satisfy") << "Door Requirements" << "623" << "dependency" << "«satisfy»"
                             << controllerOnRequirements << QPointF(2, 890) << QList<QPointF>{} << power
                             << QPointF(1084, 300);
}

void TestRelationLines::linesAsTheFileHasThem()
{
    QFETCH(QString, diagram);
    QFETCH(QString, line);
    QFETCH(QString, arrowHead);
    QFETCH(QString, label);
    QFETCH(QString, sourceTransform);
    QFETCH(QPointF, sourcePort);
    QFETCH(QList<QPointF>, bends);
    QFETCH(QString, targetTransform);
    QFETCH(QPointF, targetPort);
    const RhapsodyDiagram::Ptr shown = diagramNamed(m_access, diagram);
    QVERIFY(shown);
    // Nothing of the diagram sits at the origin.
    for (const DiagramItem &item : shown->items) {
        // Frames are exempt, as they may start at the origin. For other items an empty rectangle
        // or the corner (0, 0) means that outline or transform was not read.
        if (!item.isFrame)
            QVERIFY2(!item.rect.isEmpty() && item.rect.topLeft() != QPointF(0, 0), qPrintable(item.id));
    }
    const DiagramConnection *found = nullptr;
    for (const DiagramConnection &connection : shown->connections) {
        // The zeros before the number are part of the comparison, so "421" cannot match an id that
        // merely ends in these digits after others.
        if (connection.id.endsWith(QLatin1String("000000000") + line))
            found = &connection;
    }
    QVERIFY(found);
    QCOMPARE(found->arrowHead, arrowHead);
    QCOMPARE(found->label, label);
    // Ports through their items' transforms, the bends between them, as the file says; the
    // ends on the edges of the items' boxes.
    auto map = [](const QString &transform, const QPointF &port) {
        const QStringList t = transform.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QTransform(t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble(), t.at(3).toDouble(),
                          t.at(4).toDouble(), t.at(5).toDouble())
            .map(port);
    };
    const QList<QPointF> expected = QList<QPointF>{map(sourceTransform, sourcePort)} + bends
                                    + QList<QPointF>{map(targetTransform, targetPort)};
    // Checked before the loop so that both lists can be read by the same index. It also catches a
    // bend that was dropped or doubled.
    QCOMPARE(found->route.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(near(found->route.at(i), expected.at(i), 0.001), qPrintable(QString::number(i)));
    // A point is on the edge if it lies within 0.01 of the rectangle and within 0.01 of one of its
    // four sides. The first condition is needed because a side's coordinate alone would also match
    // points far beyond the corners.
    auto onEdge = [&](const QString &id, const QPointF &point) {
        const DiagramItem *item = shown->findItem(id);
        // An end whose id names no item of the diagram fails the test here, so the route's ends
        // are tied to the right elements as well as to the right places.
        if (!item)
            return false;
        const QRectF r = item->rect;
        const bool inside = r.adjusted(-0.01, -0.01, 0.01, 0.01).contains(point);
        return inside && (std::abs(point.x() - r.left()) < 0.01 || std::abs(point.x() - r.right()) < 0.01
                          || std::abs(point.y() - r.top()) < 0.01 || std::abs(point.y() - r.bottom()) < 0.01);
    };
    QVERIFY(onEdge(found->sourceId, found->route.first()));
    QVERIFY(onEdge(found->targetId, found->route.last()));
}

// The first two relations appear twice, once on the stored diagram and once in the package's view,
// where the scene has to find the lines in the model. Both must give the same direction and label.
void TestRelationLines::dependencyLines_data()
{
    QTest::addColumn<Shown>("mode");
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QString>("dependent");
    QTest::addColumn<QString>("dependsOn");
    QTest::addColumn<QString>("label");
    QTest::newRow("include") << Shown::UseCaseDiagram << "Door Use Cases" << "Open Door" << "Check Badge"
                             << "«include»";
    QTest::newRow("extend") << Shown::UseCaseDiagram << "Door Use Cases" << "Raise Alarm" << "Open Door"
                            << "«extend»";
    QTest::newRow("include in the package's use case view")
        << Shown::UseCasesView << "" << "Open Door" << "Check Badge" << "«include»";
    QTest::newRow("extend in the package's use case view")
        << Shown::UseCasesView << "" << "Raise Alarm" << "Open Door" << "«extend»";
    // The stereotype is a short handle into the same file; the line names it too.
    QTest::newRow("Usage") << Shown::ClassDiagram << "Controller Blocks" << "Controller" << "Sensor" << "«Usage»";
    QTest::newRow("allocate") << Shown::ClassDiagram << "Controller Blocks" << "Controller" << "Logger"
                              << "«allocate»";
    // The file hides this line's stereotype and shows its name.
    QTest::newRow("stereotype hidden, name shown")
        << Shown::ClassDiagram << "Controller Blocks" << "Logger" << "BaseUnit" << "BaseUnit";
    QTest::newRow("derive") << Shown::ClassDiagram << "Door Requirements" << "Battery Backup" << "Power"
                            << "«derive»";
    QTest::newRow("satisfy, block to requirement box")
        << Shown::ClassDiagram << "Door Requirements" << "Controller" << "Power" << "«satisfy»";
}

// Works on the drawn scene alone: finds the two boxes by name, follows the dashed line between
// them, then looks at the strokes at its ends and the text next to it.
void TestRelationLines::dependencyLines()
{
    QFETCH(Shown, mode);
    QFETCH(QString, diagram);
    QFETCH(QString, dependent);
    QFETCH(QString, dependsOn);
    QFETCH(QString, label);
    DiagramScene scene;
    show(scene, mode, diagram);
    QGraphicsItem *source = shownItem(scene, dependent);
    QGraphicsItem *target = shownItem(scene, dependsOn);
    QVERIFY(source && target);

    // Dashed, from the dependent to the element depended on, with an open head there.
    const QList<QPointF> route = routeBetween(scene, Qt::DashLine, source, target);
    QVERIFY2(route.size() >= 2, qPrintable(dependent + " -> " + dependsOn));
    // An open head is two strokes that start at the tip. The count of zero at the other end shows
    // that the arrow points one way only.
    QCOMPARE(barbsAt(scene, route.last()), 2);
    QCOMPARE(barbsAt(scene, route.first()), 0);
    // Rules out a second line drawn backwards and a solid one beside the dashed one, such as an
    // association made from the same relation.
    QVERIFY(routeBetween(scene, Qt::DashLine, target, source).isEmpty());
    QVERIFY(routeBetween(scene, Qt::SolidLine, source, target).isEmpty());

    // Named once, beside the line.
    const QList<QGraphicsTextItem *> labels = textsReading(scene, label);
    // The relation is known both to the diagram and to the model; two labels would mean that both
    // had been drawn.
    QCOMPARE(labels.size(), 1);
    QVERIFY(labels.first() != nullptr);
    const QRectF box = labels.first()->sceneBoundingRect();
    // The limit grows with the label: a box of 60 by 20 may have its centre up to 20 + 30 = 50
    // from the line. This leaves room for a text set beside a vertical line, where half its width
    // lies in between.
    QVERIFY2(test::distanceToPath(box.center(), route) < box.height() + box.width() / 2,
             qPrintable(label));
}

// Totals for each diagram, which catch lines that the tests of single relations would not ask
// about. The block diagram has three dependencies and one generalisation; on the requirements
// diagram the containment line is neither dashed nor ended by a triangle.
void TestRelationLines::kindsToldApartPerDiagram_data()
{
    QTest::addColumn<Shown>("mode");
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<int>("dashed");
    QTest::addColumn<int>("triangles");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("use case diagram") << Shown::UseCaseDiagram << "Door Use Cases" << 2 << 0
                                      << QStringList{"«extend»", "«include»"};
    QTest::newRow("use case view") << Shown::UseCasesView << "" << 2 << 0 << QStringList{"«extend»", "«include»"};
    QTest::newRow("block diagram") << Shown::ClassDiagram << "Controller Blocks" << 3 << 1
                                   << QStringList{"BaseUnit", "«Usage»", "«allocate»"};
    QTest::newRow("requirements diagram") << Shown::ClassDiagram << "Door Requirements" << 2 << 0
                                          << QStringList{"«derive»", "«satisfy»"};
}

void TestRelationLines::kindsToldApartPerDiagram()
{
    QFETCH(Shown, mode);
    QFETCH(QString, diagram);
    QFETCH(int, dashed);
    QFETCH(int, triangles);
    QFETCH(QStringList, labels);
    DiagramScene scene;
    show(scene, mode, diagram);
    QCOMPARE(routes(scene, Qt::DashLine).size(), dashed);
    // The leading colons reach the helper function, which the fetched variable of the same name
    // hides inside this test.
    QCOMPARE(::triangles(scene).size(), triangles);
    const QStringList shown = lineLabels(scene);
    QCOMPARE(shown, labels);

    // The generalisation: solid, its hollow triangle at the general block.
    if (triangles == 1) {
        QGraphicsItem *special = shownItem(scene, QStringLiteral("Controller"));
        QGraphicsItem *general = shownItem(scene, QStringLiteral("BaseUnit"));
        const QList<QPointF> route = routeBetween(scene, Qt::SolidLine, special, general);
        QVERIFY(route.size() >= 2);
        // The first point of the polygon is its tip, and it has to sit where the solid line ends,
        // at the general block.
        QVERIFY(near(::triangles(scene).first()->polygon().first(), route.last()));
        QVERIFY(routeBetween(scene, Qt::DashLine, special, general).isEmpty());
    }
}

void TestRelationLines::modelStereotypeWhereTheLineNamesNone_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QStringList>("labels");
    // The model's stereotype is named by a short handle into the same file.
    QTest::newRow("shown") << false << QStringList{"«Usage»", "«Usage»", "«allocate»"};
    QTest::newRow("hidden by the file") << true << QStringList{"«Usage»", "«allocate»"};
}

// Changes the loaded diagram before it is shown: the one line labelled with a name loses that
// label, so the scene has to fall back on the stereotype of the dependency in the model, unless
// the line is marked as hiding it.
void TestRelationLines::modelStereotypeWhereTheLineNamesNone()
{
    QFETCH(bool, hidden);
    QFETCH(QStringList, labels);
    const RhapsodyDiagram::Ptr blocks = diagramNamed(m_access, QStringLiteral("Controller Blocks"));
    QVERIFY(blocks);
    int changed = 0;
    // Iterates by reference, since the scene must see the changed connections.
    for (DiagramConnection &connection : blocks->connections) {
        if (connection.label == u"BaseUnit") {
            connection.label.clear();
            connection.stereotypeHidden = hidden;
            ++changed;
        }
    }
    // Shows that the line was there to be changed. Without it, a renamed label in the fixture
    // would leave the diagram as it was and make the label check misleading.
    QCOMPARE(changed, 1);
    DiagramScene scene;
    show(scene, Shown::ClassDiagram, blocks->name);
    QCOMPARE(lineLabels(scene), labels);
}

void TestRelationLines::dependenciesReadThroughShortHandles()
{
    // Stereotype and supplier named by id only: the names come from the elements of the file.
    QHash<QString, QString> read;
    // The last three digits of the guid serve as key, which is enough as long as they differ
    // within the package; equal ones would overwrite each other.
    for (const RhapsodySubsystem::DependencyInfo &dependency : m_access->dependencies)
        read.insert(dependency.guid.right(3), dependency.stereotype + QLatin1Char('>') + dependency.targetName);
    const QHash<QString, QString> expected{
        {QStringLiteral("111"), QStringLiteral("include>Check Badge")},
        {QStringLiteral("112"), QStringLiteral("extend>Open Door")},
        {QStringLiteral("212"), QStringLiteral("Usage>Sensor")},
        {QStringLiteral("213"), QStringLiteral("allocate>Logger")},
        {QStringLiteral("214"), QStringLiteral("Usage>BaseUnit")},
        {QStringLiteral("215"), QStringLiteral("satisfy>Power")},
        {QStringLiteral("311"), QStringLiteral("derive>Power")},
    };
    // The comparison ignores order but is exact in content: an additional dependency fails it as
    // surely as a missing one or a stereotype left unresolved.
    QCOMPARE(read, expected);
}

void TestRelationLines::requirementBoxesAreLineEnds()
{
    DiagramScene scene;
    show(scene, Shown::ClassDiagram, QStringLiteral("Door Requirements"));
    QGraphicsItem *power = shownItem(scene, QStringLiteral("Power"));
    QGraphicsItem *supply = shownItem(scene, QStringLiteral("Supply Voltage"));
    QGraphicsItem *backup = shownItem(scene, QStringLiteral("Battery Backup"));
    QVERIFY(power && supply && backup);
    // The boxes stand where the file puts them (outline through transform), none at the origin.
    auto frameOf = [](QGraphicsItem *item) { return dynamic_cast<QGraphicsRectItem *>(item)->rect(); };
    // Compared with the frame's own rectangle, which holds the position in the diagram. For Power
    // that is (300, 60.24) with a size of 130.08 by 87.52.
    QCOMPARE(frameOf(power), placed(QStringLiteral("0.12 0 0 0.08 300 60"), noteOutline));
    QCOMPARE(frameOf(supply), placed(QStringLiteral("0.12 0 0 0.08 160 260"), noteOutline));
    QCOMPARE(frameOf(backup), placed(QStringLiteral("0.12 0 0 0.08 440 260"), noteOutline));

    // The containment arrow: solid from the part to its container, one circled plus at the
    // container (the file's target), none at the part.
    const QList<QPointF> contained = routeBetween(scene, Qt::SolidLine, supply, power);
    QVERIFY(contained.size() >= 2);
    const QList<QGraphicsEllipseItem *> plus = circles(scene);
    QCOMPARE(plus.size(), 1);
    const QPointF centre = plus.first()->sceneBoundingRect().center();
    // The circle's centre may lie a few pixels from the end of the line, as the symbol is drawn
    // next to the container's edge. The distance to the other end makes sure it is not at the
    // part.
    QVERIFY(QLineF(centre, contained.last()).length() <= 7);
    QVERIFY(QLineF(centre, contained.first()).length() > 20);
    // A containment line carries the circled plus in place of an arrow head, so neither barbs nor
    // a triangle may be drawn with it.
    QCOMPARE(barbsAt(scene, contained.last()), 0);
    QVERIFY(triangles(scene).isEmpty());
    // Lines to and from the boxes.
    QVERIFY(routeBetween(scene, Qt::DashLine, backup, power).size() >= 2);
    QVERIFY(routeBetween(scene, Qt::DashLine, shownItem(scene, QStringLiteral("Controller")), power).size() >= 2);
}

// Moving a block makes the scene draw its lines anew. Lines that end on a requirement box must
// come through that, both the one tied to the moved block and those between boxes that stayed
// where they were.
void TestRelationLines::dragKeepsLinesOnRequirementBoxes()
{
    DiagramScene scene;
    show(scene, Shown::ClassDiagram, QStringLiteral("Door Requirements"));
    auto *controller = dynamic_cast<BlockItem *>(shownItem(scene, QStringLiteral("Controller")));
    QVERIFY(controller);
    scene.setTool(DiagramScene::Move);
    // The offset is large enough to take the block clear of its old place, so a line left behind
    // would no longer touch it.
    controller->setPos(controller->pos() + QPointF(150, 200));
    QGraphicsItem *power = shownItem(scene, QStringLiteral("Power"));
    // The block is the same item as before the move, while the line is searched for again, since
    // its segments may have been replaced.
    QVERIFY(routeBetween(scene, Qt::DashLine, controller, power).size() >= 2);
    QVERIFY(routeBetween(scene, Qt::SolidLine, shownItem(scene, QStringLiteral("Supply Voltage")), power).size() >= 2);
    // One label each and a single circle: a redraw that did not remove the old symbols would leave
    // two.
    QCOMPARE(textsReading(scene, QStringLiteral("«satisfy»")).size(), 1);
    QCOMPARE(textsReading(scene, QStringLiteral("«derive»")).size(), 1);
    QCOMPARE(circles(scene).size(), 1);
}

// Saves one picture for each way of showing the relations, with a new scene each time so that
// nothing of the previous diagram remains in it. The first picture that cannot be saved ends the
// test.
void TestRelationLines::picturesOfEachDiagram()
{
    const struct
    {
        Shown mode;
        const char *diagram;
        const char *file;
    } pictures[] = {
        {Shown::UseCaseDiagram, "Door Use Cases", "relations-use-case-diagram.png"},
        {Shown::UseCasesView, "", "relations-use-cases-view.png"},
        {Shown::ClassDiagram, "Controller Blocks", "relations-block-diagram.png"},
        {Shown::ClassDiagram, "Door Requirements", "relations-requirements-diagram.png"},
    };
    for (const auto &picture : pictures) {
        DiagramScene scene;
        show(scene, picture.mode, QLatin1String(picture.diagram));
        QVERIFY(test::saveScenePicture(scene, QLatin1String(picture.file)));
    }
}

// The application object made here must exist before the scenes and their texts. The include below
// is needed since the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestRelationLines)
#include "tst_relationlines.moc"
