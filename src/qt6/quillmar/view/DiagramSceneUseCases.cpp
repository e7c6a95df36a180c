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

const QString kGuidPrefix = QStringLiteral("GUID ");

QPen linePen(const QColor &color, Qt::PenStyle style)
{
    return QPen(color, 1.5, style, Qt::SquareCap, Qt::BevelJoin);
}

void addLowLine(QGraphicsScene *scene, const QPointF &a, const QPointF &b, const QPen &pen)
{
    scene->addLine(QLineF(a, b), pen)->setZValue(-1);
}

// Across, down and across again through the middle column between a and b.
void addRoute(QGraphicsScene *scene, const QPointF &a, const QPointF &b, const QPen &pen)
{
    const double mx = (a.x() + b.x()) / 2;
    addLowLine(scene, a, QPointF(mx, a.y()), pen);
    addLowLine(scene, QPointF(mx, a.y()), QPointF(mx, b.y()), pen);
    addLowLine(scene, QPointF(mx, b.y()), b, pen);
}

// The point of r that a port point (in the node's own coordinates) chooses: the middle of a
// side near the port, else the centre.
QPointF portPoint(const QRectF &r, const QPointF &port)
{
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

QString associationKey(const QString &actor, const QString &useCase)
{
    return actor + QLatin1Char('-') + useCase;
}

bool associationDrawn(const QSet<QString> &drawnKeys, const QString &actor, const QString &useCase)
{
    return drawnKeys.contains(associationKey(actor, useCase)) || drawnKeys.contains(associationKey(useCase, actor));
}

} // namespace

void DiagramScene::displayUseCases(const RhapsodySubsystem::Ptr &subsystem)
{
    clearScene();
    m_currentSubsystem = subsystem;
    if (!subsystem)
        return;
    qDebug() << "Displaying use cases for:" << subsystem->name << "with" << subsystem->useCases.size()
             << "use cases," << subsystem->actors.size() << "actors";

    RhapsodyDiagram::Ptr diagram;
    for (const RhapsodyDiagram::Ptr &candidate : subsystem->diagrams) {
        if (candidate && candidate->diagramType == DiagramType::UseCase && !candidate->items.isEmpty()) {
            diagram = candidate;
            break;
        }
    }
    QHash<QString, QRectF> layout;
    if (diagram) {
        for (const DiagramItem &item : diagram->items) {
            if (item.modelGuid.isEmpty() || !(item.rect.width() > 0 && item.rect.height() > 0))
                continue;
            layout.insert(item.modelGuid, item.rect);
            const QString bare = unprefixedGuid(item.modelGuid);
            if (!bare.isEmpty())
                layout.insert(bare, item.rect);
        }
    }
    const bool hasGeometry = !layout.isEmpty();

    auto placement = [&](const QString &guid, QRectF &rect) {
        rect = lookupLayoutRect(layout, guid);
        return hasGeometry && rect.width() > 0 && rect.height() > 0;
    };

    QList<ActorItem *> actors;
    for (const RhapsodyActor::Ptr &actor : subsystem->actors) {
        if (!actor)
            continue;
        QRectF rect;
        const bool placed = placement(actor->guid, rect);
        ActorItem *item = createActorItem(actor, placed ? rect.topLeft() : QPointF(0, 0));
        if (placed)
            item->setSize(rect);
        actors.append(item);
    }
    QList<UseCaseItem *> useCases;
    for (const RhapsodyUseCase::Ptr &useCase : subsystem->useCases) {
        if (!useCase)
            continue;
        QRectF rect;
        const bool placed = placement(useCase->guid, rect);
        useCases.append(createUseCaseItem(useCase, placed ? rect.topLeft() : QPointF(0, 0)));
    }

    if (!hasGeometry) {
        if (!actors.isEmpty() || !useCases.isEmpty())
            layoutUseCaseItems(actors, useCases);
    } else {
        setSceneRect(itemsBoundingRect().adjusted(-30, -30, 30, 30));
    }

    if (diagram && !diagram->connections.isEmpty())
        drawDiagramConnections(diagram);
    else
        drawUseCaseAssociations(subsystem);
}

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
    scenelookup::mapUnderBothKeys(m_useCaseItems, useCase->guid, item);
    return item;
}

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

void DiagramScene::layoutUseCaseItems(const QList<ActorItem *> &actors, const QList<UseCaseItem *> &useCases)
{
    double y = 50;
    for (ActorItem *actor : actors) {
        actor->setPos(50, y);
        y += actor->boundingRect().height() + 80;
    }

    const int n = int(useCases.size());
    const int columns = std::max(1, int(std::ceil(std::sqrt(n * 0.5))));
    double x = 250;
    y = 50;
    double rowHeight = 0;
    int column = 0;
    for (UseCaseItem *useCase : useCases) {
        ++column;
        useCase->setPos(x, y);
        const QRectF r = useCase->boundingRect();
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

void DiagramScene::drawDiagramConnections(const RhapsodyDiagram::Ptr &diagram)
{
    if (!diagram)
        return;
    QHash<QString, QGraphicsItem *> nodes;
    for (const DiagramItem &node : diagram->items) {
        if (ActorItem *actor = m_actorItems.value(node.modelGuid))
            nodes.insert(node.id, actor);
        else if (UseCaseItem *useCase = m_useCaseItems.value(node.modelGuid))
            nodes.insert(node.id, useCase);
    }
    const QPen pen = linePen(Qt::black, Qt::SolidLine);
    for (const DiagramConnection &connection : diagram->connections) {
        QGraphicsItem *s = nodes.value(connection.sourceId);
        QGraphicsItem *t = nodes.value(connection.targetId);
        if (!s || !t)
            continue;
        // Generalisations, include and extend dependencies keep their own look.
        if (!connection.arrowHead.isEmpty()) {
            drawKindLine(connection, s, t, true);
            continue;
        }
        const QRectF r1 = s->sceneBoundingRect();
        const QRectF r2 = t->sceneBoundingRect();
        QPointF start = r1.center();
        QPointF end = r2.center();
        if (connection.points.size() >= 2) {
            start = portPoint(r1, connection.points.at(0));
            end = portPoint(r2, connection.points.at(1));
        }
        if (connection.lineStyle == QLatin1String("rectilinear_arrows"))
            addRoute(this, start, end, pen);
        else
            addLowLine(this, start, end, pen);
    }
}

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
        const QPointF a = actorItem->sceneBoundingRect().center();
        for (const QString &u : actor->useCases) {
            if (associationDrawn(drawnKeys, actor->guid, u))
                continue;
            if (UseCaseItem *useCaseItem = m_useCaseItems.value(u)) {
                addRoute(this, a, useCaseItem->sceneBoundingRect().center(), solid);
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
            if (!actorItem && !unprefixedGuid(p).isEmpty())
                actorItem = m_actorItems.value(unprefixedGuid(p));
            if (!actorItem) {
                qDebug() << "    -> Primary actor item NOT FOUND:" << p;
            } else {
                qDebug() << "    -> Drawing line from actor to use case:" << useCase->name;
                addRoute(this, actorItem->sceneBoundingRect().center(), m, solid);
                drawnKeys.insert(associationKey(p, useCase->guid));
            }
        }

        for (const QString &s : useCase->supportingActors) {
            if (associationDrawn(drawnKeys, s, useCase->guid))
                continue;
            if (ActorItem *actorItem = m_actorItems.value(s)) {
                addRoute(this, actorItem->sceneBoundingRect().center(), m, supporting);
                drawnKeys.insert(associationKey(s, useCase->guid));
            }
        }
    }

    drawUseCaseDependencies(subsystem, drawnKeys);
}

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
        const QString key = src + QLatin1Char('-') + tgt + QLatin1Char('-') + st;
        if (drawnKeys.contains(key))
            continue;
        drawnKeys.insert(key);

        const QPointF a = source->sceneBoundingRect().center();
        const QPointF b = target->sceneBoundingRect().center();
        addLowLine(this, a, b, linePen(Qt::black, st == QLatin1String("flow") ? Qt::DotLine : Qt::DashLine));
        const double theta = std::atan2(-(b.y() - a.y()), b.x() - a.x());
        for (const double side : {theta - M_PI / 6, theta + M_PI / 6})
            addLowLine(this, b, QPointF(b.x() - 10 * std::cos(side), b.y() + 10 * std::sin(side)), head);

        if (st != QLatin1String("flow")) {
            QGraphicsTextItem *label = addText(QStringLiteral("«%1»").arg(dependency.stereotype), labelFont);
            label->setDefaultTextColor(Qt::black);
            const QRectF r = label->boundingRect();
            const QPointF mid = (a + b) / 2;
            label->setPos(mid.x() - r.width() / 2, mid.y() - r.height() / 2 - 5);
            label->setZValue(0);
        }
        ++drawn;
    }
    if (drawn != 0)
        qDebug() << "Drew" << drawn << "use case dependency lines (include/extend/flow)";
}

} // namespace quillmar
