/*
 * Checks how DiagramScene::displayUseCases turns a package into graphics items: where actors and
 * use cases land, which lines join them and how dependencies are drawn and labelled. Each test
 * builds its package in memory with the helpers below, shows it in a scene of its own and reads
 * the result back from the scene's item maps and item list. Without usable diagram geometry a
 * fixed grid is expected, otherwise the rectangles of the diagram's nodes decide. Several tests
 * address lines by index, so they depend on the order in which the scene adds them. Model ids
 * appear both bare and with a "GUID " prefix, because lookups have to cope with both.
 */
#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "view/ActorItem.h"
#include "view/UseCaseItem.h"

#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quillmar;

namespace {

// The guid is stored exactly as given. Tests pass "GUID a1" as well as "a2" on purpose, so adding
// or stripping the prefix here would defeat the lookup checks.
RhapsodyActor::Ptr makeActor(const QString &guid, const QString &name)
{
    auto actor = std::make_shared<RhapsodyActor>();
    actor->guid = guid;
    actor->name = name;
    return actor;
}

RhapsodyUseCase::Ptr makeUseCase(const QString &guid, const QString &name)
{
    auto useCase = std::make_shared<RhapsodyUseCase>();
    useCase->guid = guid;
    useCase->name = name;
    return useCase;
}

RhapsodySubsystem::Ptr makePackage()
{
    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->guid = QStringLiteral("GUID pkg");
    pkg->name = QStringLiteral("Vehicle_Platform");
    return pkg;
}

// The diagram joins the package while still empty. Callers fill it afterwards through the returned
// shared pointer, which has to happen before the package is displayed.
RhapsodyDiagram::Ptr addUseCaseDiagram(const RhapsodySubsystem::Ptr &pkg)
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Operations");
    diagram->diagramType = DiagramType::UseCase;
    pkg->addDiagram(diagram);
    return diagram;
}

// The id is what a connection names as its source or target, while model is the guid of the
// element the node shows. Actor and use case nodes get the same type here, so only the model guid
// tells them apart.
void addNode(const RhapsodyDiagram::Ptr &diagram, const QString &id, const QString &model, const QRectF &rect)
{
    DiagramItem item;
    item.id = id;
    item.modelGuid = model;
    item.rect = rect;
    item.position = rect.topLeft();
    item.type = QStringLiteral("CGIClass");
    diagram->addItem(item);
}

// Both ends and the stereotype are stored unchanged, so a test can enter the same dependency in
// different spellings and see whether the scene treats them as one.
void addDependency(const RhapsodySubsystem::Ptr &pkg, const QString &source, const QString &target,
                   const QString &stereotype)
{
    RhapsodySubsystem::DependencyInfo dependency;
    dependency.sourceGuid = source;
    dependency.targetGuid = target;
    dependency.stereotype = stereotype;
    pkg->addDependency(dependency);
}

// Ascending order lists the lowest item first, and items with the same parent and z value in the
// order they were added. Tests rely on this when they take at(0) as the first segment of a route
// or the shaft of an arrow. The scene owns the lines, so the list is fetched again after each
// display.
QList<QGraphicsLineItem *> linesOf(const QGraphicsScene &scene)
{
    QList<QGraphicsLineItem *> lines;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item))
            lines.append(line);
    }
    return lines;
}

// Same order as linesOf, so labels can be compared as a list in the order they were drawn.
QStringList labelsOf(const QGraphicsScene &scene)
{
    QStringList labels;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            labels.append(text->toPlainText());
    }
    return labels;
}

int countLines(const QGraphicsScene &scene, Qt::PenStyle style, const QColor &color)
{
    int n = 0;
    // Style and colour must both match before a line counts: a dashed black line adds nothing to
    // the dashed dark gray total. A route of three segments counts as 3, not 1.
    for (QGraphicsLineItem *line : linesOf(scene))
        n += line->pen().style() == style && line->pen().color() == color ? 1 : 0;
    return n;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, while initTestCase runs once before all tests and init before every test and
// every data row. Renaming one half of such a pair separates the test from its rows.
class TestUseCaseDiagram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nullAndEmptyPackages();
    void fixedLayout_data();
    void fixedLayout();
    void geometryMode();
    void diagramConnections_data();
    void diagramConnections();
    void modelLines();
    void actorListAndPrimaryActorGiveOneLine();
    void dependencies();
    void dependencyKeysAndLabels();
    void prefixedUseCaseGuids();
    void itemsReportNoMoves();

private:
    // A member rather than a local in initTestCase, because QTemporaryDir deletes its directory
    // when destroyed and the isolated environment has to last for all tests.
    QTemporaryDir m_home;
};

// If the environment cannot be isolated, the failed check here keeps Qt Test from running any of
// the tests.
void TestUseCaseDiagram::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Runs again for each data row, so rows of the same test do not see each other's process state.
void TestUseCaseDiagram::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// One scene goes through three displays in turn: null leaves no current subsystem, an empty
// package is remembered but gives an empty scene rectangle, and a diagram whose only node points
// at an unknown model still draws nothing.
void TestUseCaseDiagram::nullAndEmptyPackages()
{
    DiagramScene scene;
    scene.displayUseCases(nullptr);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(!scene.m_currentSubsystem);

    auto pkg = makePackage();
    scene.displayUseCases(pkg);
    QVERIFY(scene.items().isEmpty());
    QCOMPARE(scene.m_currentSubsystem, pkg);
    QVERIFY(scene.sceneRect().isEmpty());

    // A use case diagram with geometry but nothing to show: the empty items rectangle grown by 30.
    addNode(addUseCaseDiagram(pkg), QStringLiteral("n1"), QStringLiteral("gone"), QRectF(10, 10, 50, 50));
    scene.displayUseCases(pkg);
    QVERIFY(scene.items().isEmpty());
    // An empty rectangle at the origin grown by 30 on each side starts at -30 and is 60 wide and
    // high. This tells the case apart from the one above, where the scene rectangle stays empty.
    QCOMPARE(scene.sceneRect(), QRectF(-30, -30, 60, 60));
}

// The expected column count is the whole part of the square root of the number of use cases: 2
// gives 1, 5 gives 2 and 9 gives 3.
void TestUseCaseDiagram::fixedLayout_data()
{
    QTest::addColumn<int>("useCaseCount");
    QTest::addColumn<int>("columns");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two") << 2 << 1;
    QTest::newRow("five") << 5 << 2;
    QTest::newRow("nine") << 9 << 3;
}

void TestUseCaseDiagram::fixedLayout()
{
    QFETCH(int, useCaseCount);
    QFETCH(int, columns);
    auto pkg = makePackage();
    pkg->addActor(makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver")));
    pkg->addActor(makeActor(QStringLiteral("GUID a2"), QStringLiteral("Maintenance Engineer")));
    for (int i = 0; i < useCaseCount; ++i)
        pkg->addUseCase(makeUseCase(QStringLiteral("GUID u%1").arg(i), QStringLiteral("Use case number %1").arg(i)));
    // A use case diagram without geometry does not count.
    addNode(addUseCaseDiagram(pkg), QStringLiteral("n1"), QString(), QRectF(10, 10, 50, 50));

    DiagramScene scene;
    scene.displayUseCases(pkg);
    ActorItem *first = scene.m_actorItems.value(QStringLiteral("GUID a1"));
    // Looked up by the bare id although the actor was added as "GUID a2", so the item has to be
    // found under both forms.
    ActorItem *second = scene.m_actorItems.value(QStringLiteral("a2"));
    QVERIFY(first && second);
    QCOMPARE(first->pos(), QPointF(50, 50));
    // Actors stand in one column at x 50, each 80 below the bottom of the one before. The offset
    // uses the measured height, because the item sizes itself in this mode.
    QCOMPARE(second->pos(), QPointF(50, 50 + first->boundingRect().height() + 80));

    // Replays the expected grid beside the scene. With five use cases in two columns, items 0 and
    // 1 share the first row, 2 and 3 the second, and 4 starts the third.
    double x = 250;
    double y = 50;
    double rowHeight = 0;
    for (int i = 0; i < useCaseCount; ++i) {
        UseCaseItem *item = scene.m_useCaseItems.value(QStringLiteral("GUID u%1").arg(i));
        QVERIFY(item);
        QCOMPARE(item->pos(), QPointF(x, y));
        // The tallest item of a row sets the distance to the next one, so the height is gathered
        // across the row and reset only after the wrap.
        rowHeight = std::max(rowHeight, item->boundingRect().height());
        if ((i + 1) % columns == 0) {
            y += 40 + rowHeight;
            x = 250;
            rowHeight = 0;
        } else {
            // Columns are not aligned: the next item starts 80 after the actual width of this one,
            // whatever stands above it.
            x += item->boundingRect().width() + 80;
        }
    }
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-30, -30, 30, 30));
}

// Every drawn element has a node whose rectangle gives both its place and its size. The place goes
// into pos() and the size into a local rectangle starting at 0, 0. The use case without a node
// still gets an item, so nothing in the package disappears.
void TestUseCaseDiagram::geometryMode()
{
    auto pkg = makePackage();
    auto driver = makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver"));
    auto engineer = makeActor(QStringLiteral("a2"), QStringLiteral("Engineer"));
    auto start = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Start"));
    auto missing = makeUseCase(QStringLiteral("GUID u2"), QStringLiteral("Not drawn"));
    start->extensionPoints = QStringList{QStringLiteral("cold start")};
    pkg->addActor(driver);
    pkg->addActor(engineer);
    pkg->addUseCase(start);
    pkg->addUseCase(missing);
    auto diagram = addUseCaseDiagram(pkg);
    addNode(diagram, QStringLiteral("n1"), QStringLiteral("a1"), QRectF(20, 30, 70, 120));
    // A prefixed model id reaches a bare GUID.
    addNode(diagram, QStringLiteral("n2"), QStringLiteral("GUID a2"), QRectF(20, 300, 40, 90));
    addNode(diagram, QStringLiteral("n3"), QStringLiteral("u1"), QRectF(300, 60, 250, 90));

    DiagramScene scene;
    scene.displayUseCases(pkg);
    ActorItem *driverItem = scene.m_actorItems.value(driver->guid);
    QCOMPARE(driverItem->pos(), QPointF(20, 30));
    QCOMPARE(driverItem->m_rect, QRectF(0, 0, 70, 120));
    QCOMPARE(scene.m_actorItems.value(engineer->guid)->pos(), QPointF(20, 300));
    UseCaseItem *startItem = scene.m_useCaseItems.value(QStringLiteral("u1"));
    QCOMPARE(startItem->pos(), QPointF(300, 60));
    QCOMPARE(startItem->m_rect, QRectF(0, 0, 250, 90)); // the size the diagram draws it at
    QCOMPARE(startItem->m_extensionPoints, start->extensionPoints);
    QCOMPARE(startItem->m_guid, start->guid);
    // Drawn nowhere: below the drawn ones (lowest bottom 390, left 20), never at the origin.
    QCOMPARE(scene.m_useCaseItems.value(missing->guid)->pos(), QPointF(20, 390 + 60));
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-30, -30, 30, 30));
}

// The ports are relative to the corner of their own node, the first on the actor (70 x 120) and
// the second on the use case (250 x 90). So 30, 5 lies near the actor's top and 30, 118 near its
// bottom, while 2, 40 lies near the use case's left edge and 240, 40 near its right. A port near
// an edge attaches the line to the middle of that side, and with fewer than two ports both ends go
// to the centres.
void TestUseCaseDiagram::diagramConnections_data()
{
    QTest::addColumn<QString>("lineStyle");
    QTest::addColumn<QList<QPointF>>("ports");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QString>("startSide"); // of the actor
    QTest::addColumn<QString>("endSide");   // of the use case

    QTest::newRow("rectilinear, top to left") << "rectilinear_arrows" << QList<QPointF>{{30, 5}, {2, 40}} << 3
                                              << "top" << "left";
    QTest::newRow("straight, bottom to right") << "straight_arrows" << QList<QPointF>{{30, 118}, {240, 40}} << 1
                                               << "bottom" << "right";
    QTest::newRow("straight, no ports") << "straight_arrows" << QList<QPointF>{} << 1 << "centre" << "centre";
    QTest::newRow("one port is not enough") << "straight_arrows" << QList<QPointF>{{30, 5}} << 1 << "centre"
                                            << "centre";
    // The use case is drawn at the diagram's size (250 x 90): its middle band and height.
    QTest::newRow("middle band, middle height") << "Rectilinear_Arrows" << QList<QPointF>{{35, 60}, {125, 45}} << 1
                                                << "centre" << "centre";
}

// Two things must leave no extra lines: the actor's own use case list, once the diagram supplies
// connections, and the connection to the node that shows nothing. The line count therefore has to
// equal the segments of the single valid route.
void TestUseCaseDiagram::diagramConnections()
{
    QFETCH(QString, lineStyle);
    QFETCH(QList<QPointF>, ports);
    QFETCH(int, segments);
    QFETCH(QString, startSide);
    QFETCH(QString, endSide);

    auto pkg = makePackage();
    auto actor = makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver"));
    auto useCase = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Start"));
    actor->useCases = QStringList{useCase->guid}; // not drawn: the diagram's lines win
    pkg->addActor(actor);
    pkg->addUseCase(useCase);
    auto diagram = addUseCaseDiagram(pkg);
    addNode(diagram, QStringLiteral("na"), QStringLiteral("a1"), QRectF(20, 30, 70, 120));
    addNode(diagram, QStringLiteral("nu"), QStringLiteral("u1"), QRectF(300, 60, 250, 90));
    // A node that shows nothing of the package: its connection is skipped.
    addNode(diagram, QStringLiteral("nx"), QStringLiteral("nothing"), QRectF(600, 60, 50, 50));
    DiagramConnection connection;
    connection.sourceId = QStringLiteral("na");
    connection.targetId = QStringLiteral("nu");
    connection.lineStyle = lineStyle;
    connection.points = ports;
    diagram->addConnection(connection);
    // Copies the valid connection and changes only its target, so the unresolved target is the one
    // reason for it to be skipped.
    DiagramConnection dangling = connection;
    dangling.targetId = QStringLiteral("nx");
    diagram->addConnection(dangling);

    DiagramScene scene;
    scene.displayUseCases(pkg);
    const QList<QGraphicsLineItem *> lines = linesOf(scene);
    // Has to come before first() and last() below, which must not be called on an empty list.
    QCOMPARE(lines.size(), segments);
    const QRectF r1 = scene.m_actorItems.value(actor->guid)->sceneBoundingRect();
    const QRectF r2 = scene.m_useCaseItems.value(useCase->guid)->sceneBoundingRect();
    // Gives the middle of the named side, or the centre for any other word, using the item's
    // rectangle in scene coordinates.
    auto side = [](const QRectF &r, const QString &which) {
        if (which == QLatin1String("top"))
            return QPointF(r.center().x(), r.top());
        if (which == QLatin1String("bottom"))
            return QPointF(r.center().x(), r.bottom());
        if (which == QLatin1String("left"))
            return QPointF(r.left(), r.center().y());
        if (which == QLatin1String("right"))
            return QPointF(r.right(), r.center().y());
        return r.center();
    };
    const QPointF start = side(r1, startSide);
    const QPointF end = side(r2, endSide);
    QCOMPARE(lines.first()->line().p1(), start);
    QCOMPARE(lines.last()->line().p2(), end);
    // A rectilinear route runs level from the start to the halfway x, then up or down to the
    // height of the end, then level again. With a start at 50, 30 and an end at 300, 100 the
    // vertical part would stand at x 175.
    if (segments == 3) {
        const double mx = (start.x() + end.x()) / 2;
        QCOMPARE(lines.at(0)->line().p2(), QPointF(mx, start.y()));
        QCOMPARE(lines.at(1)->line(), QLineF(mx, start.y(), mx, end.y()));
    }
    for (QGraphicsLineItem *line : lines) {
        // Below the default z value of 0, so the lines pass behind figures and ellipses where they
        // run to a centre.
        QCOMPARE(line->zValue(), -1.0);
        QCOMPARE(line->pen().color(), QColor(Qt::black));
        QCOMPARE(line->pen().style(), Qt::SolidLine);
        QCOMPARE(line->pen().widthF(), 1.5);
    }
}

// No diagram here, so the lines come from the references stored in the use cases. A primary actor
// gives a solid black route and a supporting actor a dashed dark gray one, each of three segments.
// The two references to "GUID unknown" draw nothing, which is why the total is 6 and not 12.
void TestUseCaseDiagram::modelLines()
{
    auto pkg = makePackage();
    auto driver = makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver"));
    auto engineer = makeActor(QStringLiteral("GUID a2"), QStringLiteral("Engineer"));
    auto start = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Start"));
    auto service = makeUseCase(QStringLiteral("GUID u2"), QStringLiteral("Service"));
    start->primaryActor = QStringLiteral("a1"); // bare reference to a prefixed actor
    service->supportingActors = QStringList{engineer->guid, QStringLiteral("GUID unknown")};
    service->primaryActor = QStringLiteral("GUID unknown");
    for (const auto &a : {driver, engineer})
        pkg->addActor(a);
    for (const auto &u : {start, service})
        pkg->addUseCase(u);

    DiagramScene scene;
    scene.displayUseCases(pkg);
    QCOMPARE(countLines(scene, Qt::SolidLine, Qt::black), 3);
    QCOMPARE(countLines(scene, Qt::DashLine, Qt::darkGray), 3);
    QCOMPARE(linesOf(scene).size(), 6);
    // From the side of the figure facing the use case, not across the figure.
    const QRectF figure = DiagramScene::drawnBody(scene.m_actorItems.value(driver->guid));
    const QPointF a(figure.right(), figure.center().y());
    const QPointF m = scene.m_useCaseItems.value(start->guid)->sceneBoundingRect().center();
    const QList<QGraphicsLineItem *> lines = linesOf(scene);
    // Index 0 opens the first route and index 2 closes it, so this pair covers driver to start. It
    // starts at the figure's right side, since the use cases stand to the right of the actors, and
    // ends at the use case's centre.
    QCOMPARE(lines.at(0)->line().p1(), a);
    QCOMPARE(lines.at(2)->line().p2(), m);
}

// The same pair is named in three places: the actor's list, the primary actor and the supporting
// actors. Only one route may result, and it takes the solid black style of the stronger relations.
void TestUseCaseDiagram::actorListAndPrimaryActorGiveOneLine()
{
    auto pkg = makePackage();
    auto driver = makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver"));
    auto start = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Start"));
    driver->useCases = QStringList{start->guid};
    start->primaryActor = driver->guid;
    start->supportingActors = QStringList{driver->guid};
    pkg->addActor(driver);
    pkg->addUseCase(start);

    DiagramScene scene;
    scene.displayUseCases(pkg);
    QCOMPARE(linesOf(scene).size(), 3);
    QCOMPARE(countLines(scene, Qt::SolidLine, Qt::black), 3);

    // Named only as a supporting actor: one dark gray dashed route.
    driver->useCases.clear();
    start->primaryActor.clear();
    // Shows the same package again in the same scene. The count stays at 3 only if the earlier
    // route was removed first and the edited model read anew.
    scene.displayUseCases(pkg);
    QCOMPARE(linesOf(scene).size(), 3);
    QCOMPARE(countLines(scene, Qt::DashLine, Qt::darkGray), 3);
}

void TestUseCaseDiagram::dependencies()
{
    auto pkg = makePackage();
    auto a = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Drive"));
    auto b = makeUseCase(QStringLiteral("u2"), QStringLiteral("Refuel"));
    pkg->addUseCase(a);
    pkg->addUseCase(b);
    // Six entries, three of them drawn. The first two match once prefix and letter case are
    // ignored, "Usage" is left out, and the last names a target that is not in the package. That
    // leaves Include, flow and Extend.
    addDependency(pkg, QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("Include"));
    addDependency(pkg, QStringLiteral("GUID u1"), QStringLiteral("GUID u2"), QStringLiteral("include")); // same key
    addDependency(pkg, a->guid, b->guid, QStringLiteral("flow"));
    addDependency(pkg, b->guid, a->guid, QStringLiteral("Extend"));
    addDependency(pkg, a->guid, b->guid, QStringLiteral("Usage")); // not drawn
    addDependency(pkg, a->guid, QStringLiteral("GUID gone"), QStringLiteral("include"));

    DiagramScene scene;
    scene.displayUseCases(pkg);
    // Three dependencies, each a line and a two-barbed head.
    QCOMPARE(linesOf(scene).size(), 9);
    QCOMPARE(countLines(scene, Qt::DotLine, Qt::black), 1);
    QCOMPARE(countLines(scene, Qt::DashLine, Qt::black), 2);
    QCOMPARE(countLines(scene, Qt::SolidLine, Qt::black), 6);
    // The merged entry keeps the spelling of the one added first, "Include" rather than "include".
    // The flow dependency has no label.
    QCOMPARE(labelsOf(scene), (QStringList{QStringLiteral("«Include»"), QStringLiteral("«Extend»")}));

    // The head's tip is the line's end on the target's ellipse, on the way from centre to
    // centre; barbs are 10 long at 30 degrees.
    const QRectF target = DiagramScene::drawnBody(scene.m_useCaseItems.value(b->guid));
    const QPointF from = scene.m_useCaseItems.value(a->guid)->sceneBoundingRect().center();
    const QList<QGraphicsLineItem *> lines = linesOf(scene);
    const QPointF tip = lines.at(0)->line().p2();
    // Offsets from the centre divided by the half axes: a point on the ellipse gives squares that
    // add up to 1. A tip at the corner of the bounding rectangle would give 2, so this tells the
    // ellipse from its rectangle.
    const double ex = (tip.x() - target.center().x()) / (target.width() / 2);
    const double ey = (tip.y() - target.center().y()) / (target.height() / 2);
    QVERIFY2(std::abs(ex * ex + ey * ey - 1) < 1e-6, qPrintable(QString::number(ex * ex + ey * ey)));
    const QLineF centres(from, target.center());
    // angleTo answers from 0 up to 360, so a rounding error to one side shows up as almost 360
    // instead of slightly below 0. Both ends of the range mean the same direction.
    QVERIFY(std::abs(QLineF(from, tip).angleTo(centres)) < 1e-6 || std::abs(QLineF(from, tip).angleTo(centres) - 360) < 1e-6);
    for (int i : {1, 2}) {
        QCOMPARE(lines.at(i)->line().p1(), tip);
        QVERIFY(std::abs(lines.at(i)->line().length() - 10) < 1e-9);
        // Runs from the tip back along the shaft, because the barbs point backwards as well. A
        // barb on one side reads as 30 degrees and one on the other side as 330.
        const QLineF back(tip, lines.at(0)->line().p1());
        const double angle = back.angleTo(lines.at(i)->line());
        QVERIFY2(std::abs(angle - 30) < 1e-6 || std::abs(angle - 330) < 1e-6, qPrintable(QString::number(angle)));
    }
}

// A single dependency gives a single text item, so the loop below can take whichever text it
// finds. The test then fixes the label's font, layer and place.
void TestUseCaseDiagram::dependencyKeysAndLabels()
{
    auto pkg = makePackage();
    auto a = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Drive"));
    auto b = makeUseCase(QStringLiteral("GUID u2"), QStringLiteral("Refuel"));
    pkg->addUseCase(a);
    pkg->addUseCase(b);
    addDependency(pkg, a->guid, b->guid, QStringLiteral("Include"));

    DiagramScene scene;
    scene.displayUseCases(pkg);
    QGraphicsTextItem *label = nullptr;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            label = text;
    }
    QVERIFY(label);
    QCOMPARE(label->font().family(), QStringLiteral("Sans"));
    QCOMPARE(label->font().pointSize(), 9);
    QVERIFY(label->font().italic());
    QCOMPARE(label->zValue(), 0.0);
    const QPointF mid = (scene.m_useCaseItems.value(a->guid)->sceneBoundingRect().center()
                         + scene.m_useCaseItems.value(b->guid)->sceneBoundingRect().center())
        / 2;
    const QRectF r = label->boundingRect();
    // pos() is the label's top left corner, so half its size is taken off to centre it on the
    // midpoint, and 5 more lifts it. A label 40 x 20 at a midpoint of 300, 100 lands at 280, 85.
    QCOMPARE(label->pos(), QPointF(mid.x() - r.width() / 2, mid.y() - r.height() / 2 - 5));
}

// A prefixed guid is entered under two keys, with and without the prefix, but a bare guid only as
// it stands. The reference "u1" therefore finds its use case, while "GUID u2" does not find "u2".
// Node ids in a diagram are more lenient, as geometryMode shows.
void TestUseCaseDiagram::prefixedUseCaseGuids()
{
    auto pkg = makePackage();
    auto driver = makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver"));
    auto prefixed = makeUseCase(QStringLiteral("GUID u1"), QStringLiteral("Drive"));
    auto bare = makeUseCase(QStringLiteral("u2"), QStringLiteral("Refuel"));
    driver->useCases = QStringList{QStringLiteral("u1"), QStringLiteral("GUID u2")};
    pkg->addActor(driver);
    pkg->addUseCase(prefixed);
    pkg->addUseCase(bare);

    DiagramScene scene;
    scene.displayUseCases(pkg);
    QCOMPARE(scene.m_useCaseItems.size(), 3); // "GUID u1", "u1", "u2"
    // Only the bare reference to the prefixed use case is drawn.
    const QList<QGraphicsLineItem *> lines = linesOf(scene);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.last()->line().p2(), scene.m_useCaseItems.value(QStringLiteral("u1"))->sceneBoundingRect().center());
}

// Moving an actor of a use case view must not store a position. The cache is reached through
// instance() and not through the scene, so the check also needs it to hold nothing from before.
void TestUseCaseDiagram::itemsReportNoMoves()
{
    auto pkg = makePackage();
    pkg->addActor(makeActor(QStringLiteral("GUID a1"), QStringLiteral("Driver")));
    DiagramScene scene;
    scene.setTool(DiagramScene::Move);
    scene.displayUseCases(pkg);
    ActorItem *actor = scene.m_actorItems.value(QStringLiteral("a1"));
    QVERIFY(actor->flags() & QGraphicsItem::ItemIsMovable);
    scene.setTool(DiagramScene::Select);
    QVERIFY(actor->flags() & QGraphicsItem::ItemIsMovable); // its own flag, not the tool's
    actor->setPos(400, 400);
    QVERIFY(!DiagramPositionCache::instance().hasPositions());
}

// Supplies main() with the application object that fonts and text items need. The moc include has
// to follow the class, because a Q_OBJECT class declared in a source file gets its meta object
// code from there.
QTEST_MAIN(TestUseCaseDiagram)
#include "tst_usecasediagram.moc"
