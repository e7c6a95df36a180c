// Lines that follow a drag: each label keeps its distance to its own line (placed by the file
// or by default), also when stored positions bring the states back; every line end and its head
// sits on the outline the item draws: a use case's ellipse where the file's port lies inside it,
// an actor's figure, a state's rounded box, before and after a drag. Fixtures:
// tests/fixtures/rhapsody/statechart-places (a chart with stored label rectangles) and
// tests/fixtures/rhapsody/outline-ends (a use case diagram whose include line's port lies inside
// the target's ellipse, lines to and from actors).

#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/ProjectLoader.h"
#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/ScenePicture.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"
#include "view/UseCaseItem.h"

#include <QGraphicsLineItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include "GeometrySupport.h"

#include <QtTest>

#include <cmath>

using namespace quillmar;
using quillmar::test::distanceToPath;

namespace {

// How far p lies from the ellipse inscribed in r, measured along the ray from its centre.
double offEllipse(const QRectF &r, const QPointF &p)
{
    const QPointF c = r.center();
    const double a = r.width() / 2;
    const double b = r.height() / 2;
    const double k = std::sqrt(std::pow((p.x() - c.x()) / a, 2) + std::pow((p.y() - c.y()) / b, 2));
    if (k <= 0)
        return std::min(a, b);
    return QLineF(p, c + (p - c) / k).length();
}

// Inside the ellipse inscribed in r.
bool insideEllipse(const QRectF &r, const QPointF &p)
{
    const QPointF c = r.center();
    return std::pow((p.x() - c.x()) / (r.width() / 2), 2) + std::pow((p.y() - c.y()) / (r.height() / 2), 2) < 1;
}

// How far p lies from the outline of the rectangle r with corners rounded by the radius.
double offRoundedBox(const QRectF &r, double radius, const QPointF &p)
{
    const double rx = std::min(radius, r.width() / 2);
    const double ry = std::min(radius, r.height() / 2);
    const double cx = std::clamp(p.x(), r.left() + rx, r.right() - rx);
    const double cy = std::clamp(p.y(), r.top() + ry, r.bottom() - ry);
    const bool corner = (p.x() < r.left() + rx || p.x() > r.right() - rx) && (p.y() < r.top() + ry || p.y() > r.bottom() - ry);
    if (corner)
        return std::abs(QLineF(p, QPointF(cx, cy)).length() - rx);
    return std::min({std::abs(p.x() - r.left()), std::abs(p.x() - r.right()), std::abs(p.y() - r.top()),
                     std::abs(p.y() - r.bottom())});
}

QRectF bodyOf(const QGraphicsItem *item)
{
    if (const auto *state = dynamic_cast<const StateItem *>(item))
        return state->mapRectToScene(state->m_rect);
    if (const auto *useCase = dynamic_cast<const UseCaseItem *>(item))
        return useCase->mapRectToScene(useCase->m_rect);
    if (const auto *actor = dynamic_cast<const ActorItem *>(item))
        return actor->mapRectToScene(actor->m_rect);
    return item->sceneBoundingRect();
}

StateItem *stateNamed(const QGraphicsScene &scene, const QString &name)
{
    for (QGraphicsItem *item : scene.items()) {
        if (auto *state = dynamic_cast<StateItem *>(item); state && state->m_name == name)
            return state;
    }
    return nullptr;
}

template <typename Item>
Item *named(const QGraphicsScene &scene, const QString &name)
{
    for (QGraphicsItem *item : scene.items()) {
        if (auto *found = dynamic_cast<Item *>(item); found && found->m_name == name)
            return found;
    }
    return nullptr;
}

RhapsodySubsystem::Ptr packageNamed(const RhapsodyProject::Ptr &project, const QString &name)
{
    for (const RhapsodySubsystem::Ptr &package : project ? project->subsystems : QList<RhapsodySubsystem::Ptr>()) {
        if (package && package->name == name)
            return package;
    }
    return nullptr;
}

RhapsodyProject::Ptr throughJson(const RhapsodyProject::Ptr &imported, QTemporaryDir &out)
{
    JsonExporter exporter;
    if (!imported || !exporter.exportProject(imported, QDir(out.path())))
        return nullptr;
    test::resetProcessState();
    JsonImporter importer;
    return importer.importProject(out.filePath(QStringLiteral("project.json")));
}

// The lamp's chart in the statechart view, from the file or through a JSON save and open.
bool showLamp(DiagramScene &scene, const RhapsodyProject::Ptr &project)
{
    const RhapsodySubsystem::Ptr package = packageNamed(project, QStringLiteral("Lighting"));
    if (!package || package->statecharts.size() != 1)
        return false;
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();
    const RhapsodyDiagram::Ptr diagram = DiagramScene::diagramOfStatechart(package, chart);
    if (!diagram)
        return false;
    scene.setProject(project);
    scene.displayStatechart(chart, diagram);
    return true;
}

// Each labelled line's label, in the order the lines were drawn: its centre's distance to the
// line.
QList<double> labelDistances(const DiagramScene &scene)
{
    QList<double> distances;
    for (const TransitionItem *transition : scene.m_transitionItems) {
        const QRectF label = transition->labelRect();
        if (label.isNull() || transition->path().size() < 2)
            continue;
        distances.append(distanceToPath(label.center(), transition->path()));
    }
    return distances;
}

// The line whose label stands centred at the point.
TransitionItem *labelledAt(const DiagramScene &scene, const QPointF &centre)
{
    for (TransitionItem *transition : scene.m_transitionItems) {
        if (!transition->labelRect().isNull() && QLineF(transition->labelRect().center(), centre).length() < 0.5)
            return transition;
    }
    return nullptr;
}

// The dashed segments of dependency lines drawn on the scene.
QList<QLineF> dashedSegments(const QGraphicsScene &scene)
{
    QList<QLineF> lines;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item); line && line->pen().style() == Qt::DashLine)
            lines.append(line->line());
    }
    return lines;
}

// The end of the dashed line that runs from `from` to `to`, nearest to `to`'s body: where its
// head is drawn.
QPointF headTip(const QGraphicsScene &scene, const QGraphicsItem *from, const QGraphicsItem *to, bool *found)
{
    *found = false;
    const QRectF source = bodyOf(from).adjusted(-3, -3, 3, 3);
    const QRectF target = bodyOf(to).adjusted(-3, -3, 3, 3);
    for (const QLineF &line : dashedSegments(scene)) {
        if (source.contains(line.p1()) && target.contains(line.p2())) {
            *found = true;
            return line.p2();
        }
    }
    return QPointF();
}

// The line items that meet at the tip other than the line itself: the head's two sides.
QList<QLineF> headSides(const QGraphicsScene &scene, const QPointF &tip)
{
    QList<QLineF> sides;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        auto *line = dynamic_cast<QGraphicsLineItem *>(item);
        if (line && line->pen().style() == Qt::SolidLine && QLineF(line->line().p1(), tip).length() < 0.01)
            sides.append(line->line());
    }
    return sides;
}

// Whether the item, painted alone, puts a dark pixel within `radius` of the scene point.
bool touchesPainting(QGraphicsItem *item, const QPointF &point, double radius)
{
    const QRectF bounds = item->sceneBoundingRect().adjusted(-4, -4, 4, 4);
    QImage image(bounds.size().toSize() + QSize(1, 1), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-bounds.topLeft());
    painter.setTransform(item->sceneTransform(), true);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    painter.end();
    const QPointF at = point - bounds.topLeft();
    for (int y = int(std::floor(at.y() - radius)); y <= int(std::ceil(at.y() + radius)); ++y) {
        for (int x = int(std::floor(at.x() - radius)); x <= int(std::ceil(at.x() + radius)); ++x) {
            if (image.valid(x, y) && QLineF(QPointF(x + 0.5, y + 0.5), at).length() <= radius + 0.71
                && qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// Each connection label of a class diagram (at the label layer), by its text: its centre's
// distance to the nearest drawn line.
QMap<QString, double> connectionLabelDistances(const QGraphicsScene &scene)
{
    QList<QLineF> lines;
    QList<std::pair<QString, QPointF>> labels;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item); line && item->zValue() == -2)
            lines.append(line->line());
        if (item->zValue() != 100)
            continue;
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            labels.append({text->text(), item->sceneBoundingRect().center()});
        else if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item))
            labels.append({rich->toPlainText(), item->sceneBoundingRect().center()});
    }
    QMap<QString, double> distances;
    for (const auto &[text, centre] : labels) {
        double best = 1e300;
        for (const QLineF &line : std::as_const(lines))
            best = std::min(best, distanceToPath(centre, {line.p1(), line.p2()}));
        distances.insert(text, best);
    }
    return distances;
}

} // namespace

class TestLinesFollow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void labelsKeepTheirDistance_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("file") << false;
        QTest::newRow("JSON save and open") << true;
    }

    void labelsKeepTheirDistance()
    {
        QFETCH(bool, json);
        ProjectLoader loader;
        QVERIFY(loader.loadDirectory(test::fixturePath(QStringLiteral("rhapsody/statechart-places"))));
        RhapsodyProject::Ptr project = loader.project();
        QTemporaryDir out;
        if (json) {
            project = throughJson(project, out);
            QVERIFY(project);
        }
        DiagramScene scene;
        QVERIFY(showLamp(scene, project));
        // The file's label rectangles, in diagram coordinates as written.
        const QRectF lightPlace(QPointF(144, 282), QPointF(224, 296));
        const QRectF tickPlace(QPointF(196, 103), QPointF(268, 117));
        TransitionItem *light = labelledAt(scene, lightPlace.center());
        TransitionItem *tick = labelledAt(scene, tickPlace.center());
        QVERIFY(light && tick && light != tick);
        const QList<double> before = labelDistances(scene);
        // The two placed labels and the lines' default ones.
        QVERIFY(before.size() >= 6);
        if (!json)
            QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-labels-before.png")));

        // Each state at each end of a labelled line moves, one after the other: the source of
        // the placed label's line, the composite it leads into (carrying its states), the
        // state with the placed loop, and a state whose line is straight.
        StateItem *off = stateNamed(scene, QStringLiteral("WaitingForTheDriverToReleaseTheParkingBrake"));
        StateItem *lit = stateNamed(scene, QStringLiteral("Lit"));
        StateItem *tall = stateNamed(scene, QStringLiteral("Dispatch"));
        StateItem *bright = stateNamed(scene, QStringLiteral("Bright"));
        QVERIFY(off && lit && tall && bright);
        const QPointF lightLabelBefore = light->labelRect().center();
        const QList<std::pair<StateItem *, QPointF>> drags = {
            {off, QPointF(70, 45)}, {lit, QPointF(-30, 60)}, {tall, QPointF(40, 30)}, {bright, QPointF(25, -35)}};
        for (const auto &[state, by] : drags) {
            state->setPos(state->pos() + by);
            const QList<double> after = labelDistances(scene);
            QCOMPARE(after.size(), before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                QVERIFY2(std::abs(after.at(i) - before.at(i)) < 0.5,
                         qPrintable(QStringLiteral("label %1 after moving %2: %3, was %4")
                                        .arg(i)
                                        .arg(state->m_name)
                                        .arg(after.at(i))
                                        .arg(before.at(i))));
        }
        // The placed label went with its line, not left behind at the file's place.
        QVERIFY(QLineF(light->labelRect().center(), lightLabelBefore).length() > 20);
        if (!json)
            QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-labels-dragged.png")));

        // The moves are stored; shown again, the states come back with their lines and the
        // placed labels beside them as after the drag.
        const QList<QPointF> placed = {light->labelRect().center(), tick->labelRect().center()};
        const QList<double> placedDistances = {distanceToPath(placed.at(0), light->path()),
                                               distanceToPath(placed.at(1), tick->path())};
        QVERIFY(DiagramPositionCache::instance().hasPosition(QStringLiteral("state:") + off->m_guid));
        DiagramScene again;
        QVERIFY(showLamp(again, project));
        QCOMPARE(stateNamed(again, off->m_name)->pos(), off->pos());
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const TransitionItem *shown = labelledAt(again, placed.at(i));
            QVERIFY(shown);
            QVERIFY(std::abs(distanceToPath(shown->labelRect().center(), shown->path()) - placedDistances.at(i)) < 0.5);
        }
    }

    void headsOnTheOutlines()
    {
        ProjectLoader loader;
        QVERIFY(loader.loadDirectory(test::fixturePath(QStringLiteral("rhapsody/outline-ends"))));
        const RhapsodySubsystem::Ptr gate = packageNamed(loader.project(), QStringLiteral("Gate"));
        QVERIFY(gate && gate->diagrams.size() == 1);
        const RhapsodyDiagram::Ptr diagram = gate->diagrams.first();
        DiagramScene scene;
        scene.setProject(loader.project());
        scene.displayUseCaseDiagram(gate, diagram);
        auto *enter = named<UseCaseItem>(scene, QStringLiteral("Enter Site"));
        auto *check = named<UseCaseItem>(scene, QStringLiteral("Check Badge"));
        auto *guard = named<ActorItem>(scene, QStringLiteral("Guard"));
        auto *supervisor = named<ActorItem>(scene, QStringLiteral("Supervisor"));
        QVERIFY(enter && check && guard && supervisor);
        // Where the file's port of the line to the supervisor lies now, moved with the actor.
        const QPointF supervisorAt = supervisor->pos();
        const auto supervisorPort = [&] {
            for (const DiagramConnection &connection : diagram->connections) {
                if (connection.label.isEmpty() && connection.type == QLatin1String("CGIInheritance"))
                    return connection.route.last() + supervisor->pos() - supervisorAt;
            }
            return QPointF();
        };

        // The file's port of the include line lies well inside the target's ellipse.
        const DiagramConnection *include = nullptr;
        for (const DiagramConnection &connection : diagram->connections) {
            if (connection.label == QStringLiteral("«include»"))
                include = &connection;
        }
        QVERIFY(include && include->route.size() >= 2);
        QVERIFY(insideEllipse(bodyOf(check), include->route.last()));
        QVERIFY(offEllipse(bodyOf(check), include->route.last()) > 10);

        const auto verifyEnds = [&](const char *when) {
            bool found = false;
            // The include head's tip on the ellipse, its sides outside it where they show.
            const QPointF tip = headTip(scene, enter, check, &found);
            QVERIFY2(found, when);
            QVERIFY2(offEllipse(bodyOf(check), tip) < 1, when);
            const QList<QLineF> sides = headSides(scene, tip);
            QCOMPARE(sides.size(), 2);
            for (const QLineF &side : sides)
                QVERIFY2(!insideEllipse(bodyOf(check), side.p2()), when);
            // The line starts on the source's ellipse.
            const QList<QLineF> dashed = dashedSegments(scene);
            bool startsOnEllipse = false;
            for (const QLineF &line : dashed)
                startsOnEllipse = startsOnEllipse || offEllipse(bodyOf(enter), line.p1()) < 1;
            QVERIFY2(startsOnEllipse, when);
            // The head at an actor touches its figure as painted, although the file's port lies
            // on the side of its box beside the head, where the figure draws nothing.
            const QPointF actorTip = headTip(scene, check, supervisor, &found);
            QVERIFY2(found, when);
            QVERIFY2(!touchesPainting(supervisor, supervisorPort(), 2), when);
            QVERIFY2(touchesPainting(supervisor, actorTip, 1.5), when);
            QCOMPARE(headSides(scene, actorTip).size(), 2);
            // The association starts on the figure of the actor it leaves.
            bool leavesFigure = false;
            for (QGraphicsItem *item : scene.items()) {
                auto *line = dynamic_cast<QGraphicsLineItem *>(item);
                if (line && line->pen().style() == Qt::SolidLine
                    && std::abs(line->line().p1().x() - bodyOf(guard).right()) < 0.5
                    && offEllipse(bodyOf(enter), line->line().p2()) < 1)
                    leavesFigure = true;
            }
            QVERIFY2(leavesFigure, when);
        };
        verifyEnds("as drawn");
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-heads-before.png")));

        // Dragged, the use cases and an actor take their lines along, heads on the outlines.
        check->setPos(check->pos() + QPointF(60, 40));
        verifyEnds("after moving the include's target");
        enter->setPos(enter->pos() + QPointF(-20, 70));
        verifyEnds("after moving its source");
        supervisor->setPos(supervisor->pos() + QPointF(30, 90));
        verifyEnds("after moving the actor");
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-heads-dragged.png")));
    }

    void classDiagramLabelsKeepTheirDistance()
    {
        // Blocks where a class diagram puts them, an association with roles and
        // multiplicities at both ends, and a dependency line the diagram draws with its label.
        auto project = std::make_shared<RhapsodyProject>();
        auto package = std::make_shared<RhapsodySubsystem>();
        package->guid = QStringLiteral("GUID P");
        package->name = QStringLiteral("Plant");
        auto diagram = std::make_shared<RhapsodyDiagram>();
        diagram->name = QStringLiteral("Overview");
        diagram->diagramType = DiagramType::Class;
        package->addDiagram(diagram);
        project->addSubsystem(package);
        QHash<QString, RhapsodyClass::Ptr> classes;
        for (const auto &[name, at] : {std::pair{QStringLiteral("Pump"), QPointF(0, 0)},
                                       std::pair{QStringLiteral("Tank"), QPointF(400, 0)},
                                       std::pair{QStringLiteral("Valve"), QPointF(0, 300)}}) {
            auto cls = std::make_shared<RhapsodyClass>();
            cls->guid = QStringLiteral("GUID ") + name;
            cls->name = name;
            package->addClass(cls);
            classes.insert(name, cls);
            DiagramItem item;
            item.id = name.toLower();
            item.modelGuid = name;
            item.label = name;
            item.type = QStringLiteral("CGIClass");
            item.rect = QRectF(at, QSizeF(120, 60));
            item.position = at;
            diagram->addItem(item);
        }
        RhapsodyClass::AssociationInfo fills;
        fills.targetGuid = QStringLiteral("GUID Tank");
        fills.role = QStringLiteral("target");
        fills.multiplicity = QStringLiteral("0..1");
        fills.sourceRole = QStringLiteral("feeder");
        fills.sourceMultiplicity = QStringLiteral("*");
        classes.value(QStringLiteral("Pump"))->addAssociation(fills);
        DiagramConnection uses;
        uses.id = QStringLiteral("uses");
        uses.type = QStringLiteral("CGIInheritance");
        uses.sourceId = QStringLiteral("pump");
        uses.targetId = QStringLiteral("valve");
        uses.arrowHead = QStringLiteral("dependency");
        uses.label = QStringLiteral("«Usage»");
        uses.lineStyle = QStringLiteral("straight_arrows");
        uses.route = {QPointF(60, 60), QPointF(60, 300)};
        diagram->addConnection(uses);

        DiagramScene scene;
        scene.setProject(project);
        scene.displayPackage(package);
        const QMap<QString, double> before = connectionLabelDistances(scene);
        QCOMPARE(before.keys(), QStringList({QStringLiteral("*"), QStringLiteral("+feeder"), QStringLiteral("+target"),
                                             QStringLiteral("0..1"), QStringLiteral("«Usage»")}));
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-class-labels-before.png")));
        BlockItem *pump = scene.m_blockItems.value(QStringLiteral("GUID Pump"));
        QVERIFY(pump);
        for (int step = 1; step <= 4; ++step) {
            pump->setPos(pump->pos() + QPointF(5, 10));
            const QMap<QString, double> after = connectionLabelDistances(scene);
            QCOMPARE(after.keys(), before.keys());
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QVERIFY2(std::abs(after.value(it.key()) - it.value()) < 0.5,
                         qPrintable(QStringLiteral("%1: %2, was %3").arg(it.key()).arg(after.value(it.key())).arg(it.value())));
        }
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-class-labels-dragged.png")));
    }

    void endsOnRoundedStates()
    {
        DiagramScene scene;
        auto *from = new StateItem(QStringLiteral("Idle"), RhapsodyState::Normal);
        auto *to = new StateItem(QStringLiteral("Running"), RhapsodyState::Normal);
        auto *other = new StateItem(QStringLiteral("Stopped"), RhapsodyState::Normal);
        for (StateItem *state : {from, to, other})
            scene.addItem(state);
        // As the scene joins them: each state re-routes its lines when it moves.
        const auto join = [](TransitionItem *line) {
            line->m_source->addTransition(line);
            line->m_target->addTransition(line);
        };
        from->setPos(0, 150);
        to->setPos(260, 0);
        other->setPos(300, 220);
        const QRectF target = bodyOf(to);
        QVERIFY(target.height() >= 30);
        // A file route whose port lies inside the target's box, in its rounded corner.
        auto *placed = new TransitionItem(from, to);
        scene.addItem(placed);
        join(placed);
        placed->setFileRoute({bodyOf(from).center() + QPointF(bodyOf(from).width() / 2, 0),
                              target.topLeft() + QPointF(3, 4)},
                             false);
        // A line of the view's own, straight between the states.
        auto *straight = new TransitionItem(to, other);
        scene.addItem(straight);
        join(straight);
        straight->updatePosition();
        const auto verify = [&](const char *when) {
            const QPointF tip = placed->path().last();
            QVERIFY2(offRoundedBox(bodyOf(to), 15, tip) < 0.5, when);
            // In the corner's curve, not on the box's straight sides.
            QVERIFY2(tip.x() < bodyOf(to).left() + 15 && tip.y() < bodyOf(to).top() + 15, when);
            QVERIFY2(offRoundedBox(bodyOf(from), 15, placed->path().first()) < 0.5, when);
            QVERIFY2(offRoundedBox(bodyOf(to), 15, straight->m_line.p1()) < 0.5, when);
            QVERIFY2(offRoundedBox(bodyOf(other), 15, straight->m_line.p2()) < 0.5, when);
        };
        verify("as placed");
        to->setPos(to->pos() + QPointF(-30, 25));
        verify("after a drag");
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("lines-follow-rounded-ends.png")));
    }
};

QTEST_MAIN(TestLinesFollow)
#include "tst_linesfollow.moc"
