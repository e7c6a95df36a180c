// Use case diagram: actors and use cases placed from the package's use case diagram or a
// fixed layout, joined by the diagram's connections or by the model's associations and
// include, extend and flow dependencies.

#include "view/DiagramScene.h"

#include "view/ActorItem.h"
#include "view/DiagramSceneLookup.h"
#include "view/UseCaseItem.h"

#include <QDebug>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// The trailing space is part of the prefix: `drawUseCaseDependencies` cuts off exactly this length
// to get a bare GUID and puts it in front to build the prefixed form.
const QString kGuidPrefix = QStringLiteral("GUID ");

// Square caps carry each segment half the pen width, 0.75, past its ends, so the separate segments
// of a bent route meet in a filled corner. The lines are individual scene items, so no join does
// this for them.
QPen linePen(const QColor &color, Qt::PenStyle style)
{
    return QPen(color, 1.5, style, Qt::SquareCap, Qt::BevelJoin);
}

// The z value of -1 puts the line below items left at Qt's default of 0. Callers rely on this when
// they end a line at an item's centre instead of its outline.
void addLowLine(QGraphicsScene *scene, const QPointF &a, const QPointF &b, const QPen &pen)
{
    scene->addLine(QLineF(a, b), pen)->setZValue(-1);
}

// Across, down and across again through the middle column between a and b.
void addRoute(QGraphicsScene *scene, const QPointF &a, const QPointF &b, const QPen &pen)
{
    // From (0, 0) to (100, 40) the bend column is x = 50, giving (0, 0), (50, 0), (50, 40), (100,
    // 40). Ends at the same height leave a middle segment of no length.
    const double mx = (a.x() + b.x()) / 2;
    addLowLine(scene, a, QPointF(mx, a.y()), pen);
    addLowLine(scene, QPointF(mx, a.y()), QPointF(mx, b.y()), pen);
    addLowLine(scene, QPointF(mx, b.y()), b, pen);
}

// For a line the file gives no route (an older save): the point of r that a port point
// chooses, the middle of a side near the port, else the centre.
QPointF portPoint(const QRectF &r, const QPointF &port)
{
    // The port is measured from the top left corner of r, since it is compared with fractions of
    // the width and height alone. For a 100 by 50 rectangle, port (10, 25) gives the left side as
    // 10 < 20, and (50, 5) the top as 5 < 10. Left and right are tested first, so a port in a
    // corner goes to one of them.
    const double w = r.width();
    const double h = r.height();
    if (port.x() < 0.2 * w)
        return QPointF(r.left(), r.center().y());
    if (port.x() > 0.8 * w)
        return QPointF(r.right(), r.center().y());
    if (port.y() < 0.2 * h)
        return QPointF(r.center().x(), r.top());
    if (port.y() > 0.8 * h)
        return QPointF(r.center().x(), r.bottom());
    return r.center();
}

// Item under the GUID, else under the GUID without its prefix, with the view's log lines.
template <typename Item>
Item *findLogged(const QHash<QString, Item *> &map, const QString &guid, const char *notFound)
{
    // `value` gives a null pointer for a missing key, so an unknown GUID falls through to the bare
    // form.
    if (Item *item = map.value(guid))
        return item;
    qDebug() << notFound << guid;
    const QString bare = DiagramScene::unprefixedGuid(guid);
    if (bare.isEmpty())
        return nullptr;
    Item *item = map.value(bare);
    if (item)
        qDebug() << "    -> Found with bare guid";
    return item;
}

// Where a line from the actor towards a point leaves the actor: the side of its figure facing
// the point, at the figure's middle height (the line is not drawn across the figure).
QPointF actorSide(QGraphicsItem *actor, const QPointF &towards)
{
    const QRectF r = DiagramScene::drawnBody(actor);
    // A point straight above or below the actor's centre counts as facing right.
    return QPointF(towards.x() >= r.center().x() ? r.right() : r.left(), r.center().y());
}

// The order of the two GUIDs matters in the key, so a test for an existing line has to go through
// `associationDrawn`, which tries both orders.
QString associationKey(const QString &actor, const QString &useCase)
{
    return actor + QLatin1Char('-') + useCase;
}

bool associationDrawn(const QSet<QString> &drawnKeys, const QString &actor, const QString &useCase)
{
    return drawnKeys.contains(associationKey(actor, useCase)) || drawnKeys.contains(associationKey(useCase, actor));
}

} // namespace

// Works in a fixed order: choose a place for each element from the diagrams, create the items,
// position those without a place, then draw lines. Lines come last because they find their ends
// through the item maps and take their end points from the items' final positions. A null
// subsystem leaves an empty scene.
void DiagramScene::displayUseCases(const RhapsodySubsystem::Ptr &subsystem)
{
    clearScene();
    m_currentSubsystem = subsystem;
    if (!subsystem)
        return;
    qDebug() << "Displaying use cases for:" << subsystem->name << "with" << subsystem->useCases.size()
             << "use cases," << subsystem->actors.size() << "actors";

    // GUIDs of the elements to show, in both spellings, because a diagram's graphic may refer to
    // its element in either form.
    QSet<QString> wanted;
    for (const RhapsodyActor::Ptr &actor : subsystem->actors) {
        if (actor)
            wanted << actor->guid << unprefixedGuid(actor->guid);
    }
    for (const RhapsodyUseCase::Ptr &useCase : subsystem->useCases) {
        if (useCase)
            wanted << useCase->guid << unprefixedGuid(useCase->guid);
    }
    // An element without a GUID, or one whose bare form is empty, would otherwise put an empty
    // string among the wanted keys.
    wanted.remove(QString());

    // Each element takes its place from the first use case diagram of the package that draws
    // it. Places of different diagrams are in different drawings: each diagram's group keeps
    // its own arrangement and is moved clear of the groups placed before it.
    QHash<QString, QRectF> layout;
    // Remembers which diagram's coordinates each element follows; `drawPlacedConnections` uses it
    // to decide whether a route's bends still fit.
    QHash<QString, const RhapsodyDiagram *> placedBy;
    // The graphic that places each element: its texts are drawn in that graphic's fonts.
    QHash<QString, const DiagramItem *> placingGraphic;
    QList<RhapsodyDiagram::Ptr> placing;
    QList<QRectF> placedRects;
    QRectF taken;
    bool hasGeometry = false;
    for (const RhapsodyDiagram::Ptr &candidate : subsystem->diagrams) {
        if (!candidate || candidate->diagramType != DiagramType::UseCase)
            continue;
        QHash<QString, QRectF> group;
        QHash<QString, const DiagramItem *> groupGraphics;
        QRectF groupBounds;
        for (const DiagramItem &item : candidate->items) {
            if (item.modelGuid.isEmpty() || !(item.rect.width() > 0 && item.rect.height() > 0))
                continue;
            // Set for a sized graphic of any model element, even one that is not wanted here. From
            // then on the fixed layout is not used, and elements without a place go to the row
            // below.
            hasGeometry = true;
            // The bare GUID is the key wherever one exists, so both spellings of an element share
            // one entry. `graphicOf` has to build its key the same way.
            const QString key = unprefixedGuid(item.modelGuid).isEmpty() ? item.modelGuid
                                                                         : unprefixedGuid(item.modelGuid);
            // The first graphic wins: `layout` covers earlier diagrams and `group` covers repeats
            // within this one.
            if (!(wanted.contains(item.modelGuid) || wanted.contains(key)) || layout.contains(key)
                || group.contains(key))
                continue;
            group.insert(key, item.rect);
            // This points into the diagram's own item list, so that list must stay unchanged until
            // the fonts have been applied.
            groupGraphics.insert(key, &item);
            groupBounds = groupBounds.united(item.rect);
        }
        // A diagram that places nothing new is also left out of `placing`, so its connections are
        // not drawn.
        if (group.isEmpty())
            continue;
        // Compares single rectangles, not whole groups, so a group may settle into a gap of
        // earlier ones. The margin of 20 counts near misses as overlaps: a left edge at 115 beside
        // a right edge at 100 is grown to 95 and collides.
        const auto overlaps = [&] {
            for (const QRectF &mine : std::as_const(group)) {
                for (const QRectF &placed : std::as_const(placedRects)) {
                    if (mine.adjusted(-20, -20, 20, 20).intersects(placed))
                        return true;
                }
            }
            return false;
        };
        QPointF shift;
        // Moves the group to the right of everything placed so far. With `taken` ending at 300 and
        // the group starting at 50, the shift is 330 and the group starts at 380. The height is
        // kept. The first group has nothing to collide with and stays where its diagram has it.
        if (overlaps())
            shift = QPointF(taken.right() + 80 - groupBounds.left(), 0);
        for (auto it = group.cbegin(); it != group.cend(); ++it) {
            layout.insert(it.key(), it.value().translated(shift));
            placedBy.insert(it.key(), candidate.get());
            placingGraphic.insert(it.key(), groupGraphics.value(it.key()));
            placedRects.append(it.value().translated(shift));
        }
        taken = taken.united(groupBounds.translated(shift));
        placing.append(candidate);
    }
    // Fills `rect` for the caller and tells whether it can be used; a rectangle without positive
    // width and height counts as no place.
    auto placement = [&](const QString &guid, QRectF &rect) {
        rect = lookupLayoutRect(layout, guid);
        return hasGeometry && rect.width() > 0 && rect.height() > 0;
    };
    auto graphicOf = [&](const QString &guid) {
        return placingGraphic.value(unprefixedGuid(guid).isEmpty() ? guid : unprefixedGuid(guid));
    };

    QList<ActorItem *> actors;
    QList<QGraphicsItem *> unplaced;
    for (const RhapsodyActor::Ptr &actor : subsystem->actors) {
        if (!actor)
            continue;
        QRectF rect;
        const bool placed = placement(actor->guid, rect);
        // An element without a place waits at the origin until the fixed layout or the row below
        // moves it.
        ActorItem *item = createActorItem(actor, placed ? rect.topLeft() : QPointF(0, 0));
        if (placed)
            item->setSize(rect);
        else
            unplaced.append(item);
        if (const DiagramItem *graphic = placed ? graphicOf(actor->guid) : nullptr)
            item->setFileFonts(*graphic);
        actors.append(item);
    }
    QList<UseCaseItem *> useCases;
    for (const RhapsodyUseCase::Ptr &useCase : subsystem->useCases) {
        if (!useCase)
            continue;
        QRectF rect;
        const bool placed = placement(useCase->guid, rect);
        UseCaseItem *item = createUseCaseItem(useCase, placed ? rect.topLeft() : QPointF(0, 0));
        // At the size the diagram draws it, so ellipses drawn side by side stay apart.
        if (placed)
            item->setSize(rect);
        else
            unplaced.append(item);
        if (const DiagramItem *graphic = placed ? graphicOf(useCase->guid) : nullptr)
            item->setFileFonts(*graphic);
        useCases.append(item);
    }

    if (!hasGeometry) {
        if (!actors.isEmpty() || !useCases.isEmpty())
            layoutUseCaseItems(actors, useCases);
    } else {
        // Elements no diagram draws go in a row below the drawn ones, where they cover nothing.
        double x = taken.left();
        // If diagrams have geometry but none of them draws a wanted element, `taken` is still
        // empty and the row starts at (0, 60).
        const double y = taken.bottom() + 60;
        for (QGraphicsItem *item : std::as_const(unplaced)) {
            item->setPos(x, y);
            x += item->boundingRect().width() + 40;
        }
        // Covers the elements with a margin of 30; it is computed before the connecting lines are
        // added.
        setSceneRect(itemsBoundingRect().adjusted(-30, -30, 30, 30));
    }

    bool drewLines = false;
    QSet<QString> drawnLines;
    // The call stands left of `||` so that it runs for each diagram. The other way round, the
    // first diagram that drew a line would keep the later ones from being drawn.
    for (const RhapsodyDiagram::Ptr &diagram : std::as_const(placing))
        drewLines = drawPlacedConnections(diagram, placedBy, drawnLines) || drewLines;
    // The model's associations are a fallback for the whole scene: a single line drawn from a
    // diagram is enough to leave them out.
    if (!drewLines)
        drawUseCaseAssociations(subsystem);
}

// Returns null for a null use case. Otherwise `addItem` hands the new item to the scene, and the
// returned pointer is for positioning and sizing.
UseCaseItem *DiagramScene::createUseCaseItem(const RhapsodyUseCase::Ptr &useCase, const QPointF &pos)
{
    if (!useCase)
        return nullptr;
    auto *item = new UseCaseItem(useCase->name);
    item->m_guid = useCase->guid;
    item->setPos(pos);
    if (!useCase->extensionPoints.isEmpty()) {
        item->m_extensionPoints = useCase->extensionPoints;
        item->update();
    }
    addItem(item);
    // Connections, associations and dependencies look their ends up in this map, so an item
    // missing from it gets no lines.
    scenelookup::mapUnderBothKeys(m_useCaseItems, useCase->guid, item);
    return item;
}

// The actor counterpart of `createUseCaseItem`, registered in its own map so that line drawing can
// tell actors from use cases.
ActorItem *DiagramScene::createActorItem(const RhapsodyActor::Ptr &actor, const QPointF &pos)
{
    if (!actor)
        return nullptr;
    auto *item = new ActorItem(actor->name);
    item->m_guid = actor->guid;
    item->setPos(pos);
    addItem(item);
    scenelookup::mapUnderBothKeys(m_actorItems, actor->guid, item);
    return item;
}

// Puts the actors in one column at x = 50 and the use cases in a grid starting at x = 250.
// Positions depend on the items' bounding rectangles, so sizes must be settled before the call.
void DiagramScene::layoutUseCaseItems(const QList<ActorItem *> &actors, const QList<UseCaseItem *> &useCases)
{
    double y = 50;
    for (ActorItem *actor : actors) {
        actor->setPos(50, y);
        y += actor->boundingRect().height() + 80;
    }

    const int n = int(useCases.size());
    // Aims at about twice as many rows as columns: 8 use cases give sqrt(4) = 2 columns, 9 give
    // sqrt(4.5), rounded up to 3. The lower bound of 1 covers an empty list.
    const int columns = std::max(1, int(std::ceil(std::sqrt(n * 0.5))));
    double x = 250;
    y = 50;
    double rowHeight = 0;
    int column = 0;
    for (UseCaseItem *useCase : useCases) {
        ++column;
        useCase->setPos(x, y);
        const QRectF r = useCase->boundingRect();
        // The tallest ellipse sets the step to the next row, so a tall one does not run into the
        // row below.
        rowHeight = std::max(rowHeight, r.height());
        if (column >= columns) {
            y += 40 + rowHeight;
            x = 250;
            rowHeight = 0;
            column = 0;
        } else {
            x += r.width() + 80;
        }
    }
    setSceneRect(itemsBoundingRect().adjusted(-30, -30, 30, 30));
}

// The empty map makes each shown node count as placed by this diagram, so bends are kept, and the
// fresh set means lines drawn by other calls are not taken into account.
void DiagramScene::drawDiagramConnections(const RhapsodyDiagram::Ptr &diagram)
{
    QSet<QString> drawnLines;
    drawPlacedConnections(diagram, {}, drawnLines);
}

// Draws the connections whose two ends are both shown, and returns whether at least one was drawn.
// `drawnLines` is shared between calls, so the order of the diagrams decides which one supplies a
// line that several contain.
bool DiagramScene::drawPlacedConnections(const RhapsodyDiagram::Ptr &diagram,
                                         const QHash<QString, const RhapsodyDiagram *> &placedBy,
                                         QSet<QString> &drawnLines)
{
    if (!diagram)
        return false;
    QHash<QString, QGraphicsItem *> nodes;
    QHash<QString, QRectF> fileRects;
    QHash<QString, bool> placedHere;
    for (const DiagramItem &node : diagram->items) {
        QGraphicsItem *shown = m_actorItems.value(node.modelGuid);
        if (!shown)
            shown = m_useCaseItems.value(node.modelGuid);
        // Graphics of other elements get no entry in `nodes`, which drops the connections attached
        // to them.
        if (!shown)
            continue;
        nodes.insert(node.id, shown);
        // This is the rectangle in the file's coordinates; the item itself may have been shifted
        // or placed by another diagram, so `followedRoute` is given both.
        fileRects.insert(node.id, node.rect);
        const QString key = unprefixedGuid(node.modelGuid).isEmpty() ? node.modelGuid : unprefixedGuid(node.modelGuid);
        placedHere.insert(node.id, placedBy.isEmpty() || placedBy.value(key) == diagram.get());
    }
    const QPen pen = linePen(Qt::black, Qt::SolidLine);
    bool drew = false;
    for (const DiagramConnection &connection : diagram->connections) {
        if (!drawsLineKind(connection))
            continue;
        QGraphicsItem *s = nodes.value(connection.sourceId);
        QGraphicsItem *t = nodes.value(connection.targetId);
        if (!s || !t)
            continue;
        // A line two diagrams draw is shown once.
        if (!connection.modelGuid.isEmpty() && drawnLines.contains(connection.modelGuid))
            continue;
        // Connections without a GUID all insert the same empty string, but the test above ignores
        // empty GUIDs, so they do not suppress each other.
        drawnLines.insert(connection.modelGuid);
        drew = true;
        QList<QPointF> route = followedRoute(connection, fileRects.value(connection.sourceId), s,
                                             fileRects.value(connection.targetId), t);
        // Bends are in the drawing of the diagram that placed both ends; else only the ends.
        if (route.size() > 2 && !(placedHere.value(connection.sourceId) && placedHere.value(connection.targetId)))
            route = {route.first(), route.last()};
        route = endsOnOutlines(route, s, t);
        // Generalisations, include and extend dependencies keep their own look.
        if (!connection.arrowHead.isEmpty()) {
            drawKindLine(connection, s, t, true, route);
            continue;
        }
        // A route of fewer than two points falls through to the port points below.
        if (route.size() >= 2) {
            for (qsizetype i = 0; i + 1 < route.size(); ++i)
                addLowLine(this, route.at(i), route.at(i + 1), pen);
            continue;
        }
        const QRectF r1 = s->sceneBoundingRect();
        const QRectF r2 = t->sceneBoundingRect();
        QPointF start = r1.center();
        QPointF end = r2.center();
        // The first two points are read as the ports on the source and on the target; with fewer,
        // the line joins the centres.
        if (connection.points.size() >= 2) {
            start = portPoint(r1, connection.points.at(0));
            end = portPoint(r2, connection.points.at(1));
        }
        if (connection.lineStyle == QLatin1String("rectilinear_arrows"))
            addRoute(this, start, end, pen);
        else
            addLowLine(this, start, end, pen);
    }
    return drew;
}

// Collects associations from three places: the actors' use case lists, then each use case's
// primary actor, then its supporting actors. `drawnKeys` keeps a pair from being drawn twice, so a
// pair that is both primary and supporting gets the solid line, because that one comes first.
void DiagramScene::drawUseCaseAssociations(const RhapsodySubsystem::Ptr &subsystem)
{
    if (!subsystem)
        return;
    qDebug() << "drawUseCaseAssociations: subsystem" << subsystem->name << "has" << subsystem->actors.size()
             << "actors and" << subsystem->useCases.size() << "use cases";
    qDebug() << "  m_actorItems count:" << m_actorItems.size() << "m_useCaseItems count:" << m_useCaseItems.size();

    QSet<QString> drawnKeys;
    const QPen solid = linePen(Qt::black, Qt::SolidLine);
    const QPen supporting = linePen(Qt::darkGray, Qt::DashLine);

    for (const RhapsodyActor::Ptr &actor : subsystem->actors) {
        if (!actor)
            continue;
        qDebug() << "  Actor:" << actor->name << "guid:" << actor->guid << "useCaseGuids:" << actor->useCases.size();
        ActorItem *actorItem = findLogged(m_actorItems, actor->guid, "    -> Actor item NOT FOUND for guid:");
        if (!actorItem)
            continue;
        for (const QString &u : actor->useCases) {
            if (associationDrawn(drawnKeys, actor->guid, u))
                continue;
            if (UseCaseItem *useCaseItem = m_useCaseItems.value(u)) {
                // The line runs to the centre of the use case and relies on its low z value to
                // pass beneath the ellipse.
                const QPointF b = useCaseItem->sceneBoundingRect().center();
                addRoute(this, actorSide(actorItem, b), b, solid);
                // Recorded once the line exists, so a lookup that fails here leaves the pair open
                // for the use case's own lists.
                drawnKeys.insert(associationKey(actor->guid, u));
            }
        }
    }

    for (const RhapsodyUseCase::Ptr &useCase : subsystem->useCases) {
        if (!useCase)
            continue;
        qDebug() << "  UseCase:" << useCase->name << "guid:" << useCase->guid
                 << "primaryActorGuid:" << useCase->primaryActor
                 << "supportingActorGuids:" << useCase->supportingActors.size();
        UseCaseItem *useCaseItem = findLogged(m_useCaseItems, useCase->guid, "    -> UseCase item NOT FOUND for guid:");
        if (!useCaseItem)
            continue;
        const QPointF m = useCaseItem->sceneBoundingRect().center();

        const QString &p = useCase->primaryActor;
        if (!p.isEmpty() && !associationDrawn(drawnKeys, p, useCase->guid)) {
            ActorItem *actorItem = m_actorItems.value(p);
            // The primary actor is also tried under its bare GUID.
            if (!actorItem && !unprefixedGuid(p).isEmpty())
                actorItem = m_actorItems.value(unprefixedGuid(p));
            if (!actorItem) {
                qDebug() << "    -> Primary actor item NOT FOUND:" << p;
            } else {
                qDebug() << "    -> Drawing line from actor to use case:" << useCase->name;
                addRoute(this, actorSide(actorItem, m), m, solid);
                drawnKeys.insert(associationKey(p, useCase->guid));
            }
        }

        for (const QString &s : useCase->supportingActors) {
            if (associationDrawn(drawnKeys, s, useCase->guid))
                continue;
            if (ActorItem *actorItem = m_actorItems.value(s)) {
                addRoute(this, actorSide(actorItem, m), m, supporting);
                drawnKeys.insert(associationKey(s, useCase->guid));
            }
        }
    }

    drawUseCaseDependencies(subsystem, drawnKeys);
}

// Draws dependencies between two use cases; one with an end that is not a shown use case is
// skipped. The stereotype is matched without regard to case, while the label keeps its original
// spelling.
void DiagramScene::drawUseCaseDependencies(const RhapsodySubsystem::Ptr &subsystem, QSet<QString> &drawnKeys)
{
    if (!subsystem)
        return;
    const QPen head = linePen(Qt::black, Qt::SolidLine);
    QFont labelFont(QStringLiteral("Sans"), 9);
    labelFont.setStyle(QFont::StyleItalic);
    int drawn = 0;
    for (const RhapsodySubsystem::DependencyInfo &dependency : subsystem->dependencies) {
        const QString st = dependency.stereotype.toLower();
        if (st != QLatin1String("include") && st != QLatin1String("extend") && st != QLatin1String("flow"))
            continue;
        // Returns the item and also hands back the bare GUID, so that prefixed and bare references
        // to the same use case lead to the same key.
        auto endItem = [&](const QString &guid, QString &bare) {
            bare = guid.startsWith(kGuidPrefix) ? guid.mid(kGuidPrefix.size()) : guid;
            UseCaseItem *item = m_useCaseItems.value(bare);
            return item ? item : m_useCaseItems.value(kGuidPrefix + guid);
        };
        QString src;
        QString tgt;
        UseCaseItem *source = endItem(dependency.sourceGuid, src);
        UseCaseItem *target = endItem(dependency.targetGuid, tgt);
        if (!source || !target)
            continue;
        // Direction and stereotype are part of the key: A to B and B to A are separate lines, as
        // are an include and an extend between the same pair.
        const QString key = src + QLatin1Char('-') + tgt + QLatin1Char('-') + st;
        if (drawnKeys.contains(key))
            continue;
        drawnKeys.insert(key);

        // From edge to edge: the head sits at the line's end on the target's ellipse.
        const QPointF a = DiagramScene::borderPoint(source, target->sceneBoundingRect().center());
        const QPointF b = DiagramScene::borderPoint(target, source->sceneBoundingRect().center());
        addLowLine(this, a, b, linePen(Qt::black, st == QLatin1String("flow") ? Qt::DotLine : Qt::DashLine));
        // Scene y grows downwards, so the difference is negated to get the usual counterclockwise
        // angle. The head's tips add the sine back for the same reason.
        const double theta = std::atan2(-(b.y() - a.y()), b.x() - a.x());
        // Two strokes of length 10, each 30 degrees off the line. For a line running right, theta
        // is 0 and the tips lie about 8.7 left of b, 5 above and 5 below. The solid pen keeps such
        // short strokes from being broken up by a dash pattern.
        for (const double side : {theta - M_PI / 6, theta + M_PI / 6})
            addLowLine(this, b, QPointF(b.x() - 10 * std::cos(side), b.y() + 10 * std::sin(side)), head);

        if (st != QLatin1String("flow")) {
            QGraphicsTextItem *label = addText(QStringLiteral("«%1»").arg(dependency.stereotype), labelFont);
            label->setDefaultTextColor(Qt::black);
            const QRectF r = label->boundingRect();
            const QPointF mid = (a + b) / 2;
            // Centres the text on the line's midpoint and raises it by 5. A label of 60 by 20 at
            // midpoint (200, 100) goes to (170, 85).
            label->setPos(mid.x() - r.width() / 2, mid.y() - r.height() / 2 - 5);
            label->setZValue(0);
        }
        ++drawn;
    }
    if (drawn != 0)
        qDebug() << "Drew" << drawn << "use case dependency lines (include/extend/flow)";
}

} // namespace quillmar
