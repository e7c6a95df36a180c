// Package block diagram: blocks placed from stored positions, the class diagram or a layout.

#include "view/DiagramScene.h"

#include "model/DiagramPositionCache.h"
#include "view/BlockItem.h"
#include "view/DiagramSceneLookup.h"

#include <QDebug>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

const QString kTopLevel = QStringLiteral("TopLevel");

bool drawsBlock(const RhapsodyClass::Ptr &cls)
{
    return cls && cls->name != kTopLevel;
}

double length(const QPointF &p)
{
    return std::sqrt(p.x() * p.x() + p.y() * p.y());
}

} // namespace

void DiagramScene::displayPackage(const RhapsodySubsystem::Ptr &pkg)
{
    RhapsodyDiagram::Ptr classDiagram;
    if (pkg) {
        for (const RhapsodyDiagram::Ptr &diagram : pkg->diagrams) {
            if (diagram && !diagram->items.isEmpty()
                && (diagram->diagramType == DiagramType::Class
                    || diagram->diagramType == DiagramType::BlockDefinition)) {
                classDiagram = diagram;
                break;
            }
        }
    }
    displayPackage(pkg, classDiagram, false);
}

void DiagramScene::displayPackage(const RhapsodySubsystem::Ptr &pkg, const RhapsodyDiagram::Ptr &classDiagram,
                                  bool ownPositions)
{
    clearScene();
    m_currentSubsystem = pkg;
    if (!pkg)
        return;
    qDebug() << "Displaying package:" << pkg->name << "with" << pkg->classes.size() << "classes,"
             << pkg->types.size() << "types";
    // Positions the user gives on one of several diagrams of a package stay with that diagram.
    const QString keyOwner = ownPositions && classDiagram ? classDiagram->guid : pkg->guid;
    // Every graphic of the class diagram that has a place, by the element it draws, in file
    // order: the first is the element's block, each later one a copy of its own.
    QHash<QString, QList<const DiagramItem *>> graphics;
    if (classDiagram) {
        qDebug() << "  Found class diagram:" << classDiagram->name << "with" << classDiagram->items.size()
                 << "items";
        for (const DiagramItem &item : classDiagram->items) {
            if (item.modelGuid.isEmpty() || item.rect.width() <= 0 || item.rect.height() <= 0)
                continue;
            graphics[scenelookup::withoutGuidPrefix(item.modelGuid)].append(&item);
            qDebug() << "    Layout for" << item.label << ":" << item.rect;
        }
    }
    const bool noGeometry = graphics.isEmpty();

    DiagramPositionCache &cache = DiagramPositionCache::instance();
    QList<BlockItem *> blocks;
    QList<BlockItem *> unplaced;
    QSet<QString> shownGuids;
    bool anyLinks = false;
    // A block for each later graphic of an element, at its own place and size.
    const auto addCopies = [&](const RhapsodyClass::Ptr &cls, const QList<const DiagramItem *> &drawnAs,
                               const QString &externalPackage) {
        for (qsizetype i = 1; i < drawnAs.size(); ++i) {
            auto *copy = new BlockItem(cls);
            if (!externalPackage.isEmpty())
                copy->setExternal(true, externalPackage);
            copy->m_graphicId = scenelookup::withoutGuidPrefix(drawnAs.at(i)->id);
            copy->m_laterCopy = true;
            copy->setSize(drawnAs.at(i)->rect.size());
            copy->setFileFonts(*drawnAs.at(i));
            const QString key = positionKey(keyOwner, copy);
            copy->setPos(cache.hasPosition(key) ? cache.position(key) : drawnAs.at(i)->rect.topLeft());
            addItem(copy);
            m_graphicItems.insert(copy->m_graphicId, copy);
            blocks.append(copy);
        }
    };
    // The first graphic gives the block its size and names it for the diagram's lines.
    const auto drawnAsFirst = [&](BlockItem *block, const QList<const DiagramItem *> &drawnAs) {
        if (drawnAs.isEmpty())
            return;
        block->m_graphicId = scenelookup::withoutGuidPrefix(drawnAs.first()->id);
        block->setSize(drawnAs.first()->rect.size());
        block->setFileFonts(*drawnAs.first());
        m_graphicItems.insert(block->m_graphicId, block);
    };
    for (const RhapsodyClass::Ptr &cls : pkg->classes) {
        if (!drawsBlock(cls))
            continue;
        anyLinks = anyLinks || !cls->associations.isEmpty() || !cls->baseClassGuids.isEmpty();
        qDebug() << "  Class:" << cls->name << "has" << cls->attributes.size() << "attributes,"
                 << "baseClasses:" << cls->baseClassGuids.size() << "associations:"
                 << cls->associations.size() << "aggregates:" << cls->aggregates.size();
        const QString key = keyOwner + QLatin1Char(':') + cls->guid;
        const QList<const DiagramItem *> drawnAs = graphics.value(scenelookup::withoutGuidPrefix(cls->guid));
        QPointF position;
        bool placed = true;
        if (cache.hasPosition(key)) {
            position = cache.position(key);
            qDebug() << "    Using cached position:" << position;
        } else if (!drawnAs.isEmpty()) {
            position = drawnAs.first()->rect.topLeft();
            qDebug() << "    Using layout position:" << position;
        } else if (!noGeometry) {
            continue; // the class diagram does not draw this class
        } else {
            placed = false;
        }
        BlockItem *block = createBlockItem(cls, position);
        drawnAsFirst(block, drawnAs);
        blocks.append(block);
        shownGuids.insert(scenelookup::withoutGuidPrefix(cls->guid));
        if (!placed)
            unplaced.append(block);
        addCopies(cls, drawnAs, QString());
    }

    // Blocks of other packages (nested ones or elsewhere) that the diagram places.
    if (classDiagram) {
        for (const DiagramItem &item : classDiagram->items) {
            const QString element = scenelookup::withoutGuidPrefix(item.modelGuid);
            if (!graphics.contains(element) || shownGuids.contains(element))
                continue;
            QString packageName;
            const RhapsodyClass::Ptr cls = findClassAnywhere(item.modelGuid, &packageName);
            if (!cls || !drawsBlock(cls))
                continue;
            shownGuids.insert(element);
            shownGuids.insert(scenelookup::withoutGuidPrefix(cls->guid));
            BlockItem *block = createExternalBlockItem(cls, packageName);
            const QString key = keyOwner + QLatin1Char(':') + cls->guid;
            const QList<const DiagramItem *> drawnAs = graphics.value(element);
            drawnAsFirst(block, drawnAs);
            block->setPos(cache.hasPosition(key) ? cache.position(key) : drawnAs.first()->rect.topLeft());
            blocks.append(block);
            addCopies(cls, drawnAs, packageName);
        }
    }

    // Blocks without any stored place are laid out; with Auto Layout off they still get the
    // grid, never a stack at the origin.
    if (!unplaced.isEmpty()) {
        if (m_autoLayout && anyLinks && unplaced.size() > 2 && unplaced.size() == blocks.size())
            layoutForceDirected(unplaced);
        else
            layoutGrid(unplaced);
    }

    // Installed after the layout, so only the user's own moves are stored and redrawn.
    for (BlockItem *block : std::as_const(blocks)) {
        block->m_positionChangedCallback = [this, keyOwner](BlockItem *moved, const QPointF &pos) {
            DiagramPositionCache::instance().setPosition(positionKey(keyOwner, moved), pos);
            refreshConnections(moved);
        };
        block->setFlag(QGraphicsItem::ItemIsMovable, m_currentTool == Move);
    }

    // Actors and package symbols the diagram draws; its own lines join what the model's
    // passes leave out (ends outside the package, actors, packages).
    placeDiagramNodes(classDiagram, false, pkg->name);
    m_shownClassDiagram = classDiagram;
    // Notes first: requirement boxes are ends of the diagram's lines. The diagram's own lines
    // come before the model's, which add only the links the diagram does not draw.
    if (classDiagram)
        drawDiagramAnnotations(classDiagram);
    drawDiagramLines(classDiagram);
    drawAssociationLines(pkg);
    drawGeneralizationLines(pkg);
    if (!blocks.isEmpty())
        setSceneRect(itemsBoundingRect().adjusted(-50, -50, 50, 50));
}

QString DiagramScene::positionKey(const QString &owner, const BlockItem *block)
{
    QString key = owner + QLatin1Char(':') + block->m_guid;
    // The first graphic keeps the element's key: a place stored before copies were told
    // apart still applies to it.
    if (block->m_laterCopy && !block->m_graphicId.isEmpty())
        key += QLatin1Char('#') + block->m_graphicId;
    return key;
}

void DiagramScene::layoutGrid(const QList<BlockItem *> &blocks)
{
    const int n = int(blocks.size());
    if (n == 0)
        return;
    const int cols = std::clamp(int(std::ceil(std::sqrt(n * 1.5))), 2, 8);
    const int rows = (n + cols - 1) / cols;
    QList<double> widths(cols, 0.0);
    QList<double> heights(rows, 0.0);
    for (int i = 0; i < n; ++i) {
        const QRectF r = blocks.at(i)->boundingRect();
        widths[i % cols] = std::max(widths[i % cols], r.width());
        heights[i / cols] = std::max(heights[i / cols], r.height());
    }
    QList<double> xs(cols, 50.0);
    for (int c = 1; c < cols; ++c)
        xs[c] = xs[c - 1] + widths[c - 1] + 50;
    QList<double> ys(rows, 50.0);
    for (int r = 1; r < rows; ++r)
        ys[r] = ys[r - 1] + heights[r - 1] + 40;
    for (int i = 0; i < n; ++i)
        blocks.at(i)->setPos(xs[i % cols], ys[i / cols]);
    setSceneRect(itemsBoundingRect().adjusted(-30, -30, 30, 30));
}

void DiagramScene::layoutForceDirected(const QList<BlockItem *> &blocks)
{
    const int n = int(blocks.size());
    if (n == 0)
        return;
    if (n == 1) {
        blocks.first()->setPos(50, 50);
        return;
    }

    double largest = 0.0;
    for (const BlockItem *block : blocks) {
        const QRectF r = block->boundingRect();
        largest = std::max({largest, r.width(), r.height()});
    }
    const double cell = largest + 60;
    const int cols = int(std::ceil(std::sqrt(n * 1.2)));
    const double spacing = std::max(cell + 50, 250.0);
    for (int i = 0; i < n; ++i)
        blocks.at(i)->setPos((i % cols) * spacing + 50, (i / cols) * spacing + 50);

    // Neighbours by list index, each pair once, in the order the links are met: the force
    // sums then add up in the same order on every run.
    QHash<const QGraphicsItem *, int> indexOf;
    for (int i = 0; i < n; ++i)
        indexOf.insert(blocks.at(i), i);
    QList<QList<int>> neighbours(n);
    auto link = [&](int a, const BlockItem *target) {
        const int b = indexOf.value(target, -1);
        if (b < 0)
            return;
        if (!neighbours[a].contains(b))
            neighbours[a].append(b);
        if (!neighbours[b].contains(a))
            neighbours[b].append(a);
    };
    if (m_currentSubsystem) {
        for (const RhapsodyClass::Ptr &cls : m_currentSubsystem->classes) {
            if (!cls)
                continue;
            const int a = indexOf.value(m_blockItems.value(cls->guid), -1);
            if (a < 0)
                continue;
            for (const RhapsodyClass::AssociationInfo &assoc : cls->associations) {
                BlockItem *target = m_blockItems.value(assoc.targetGuid);
                if (!target && !assoc.targetGuid.startsWith(QLatin1String("GUID ")))
                    target = m_blockItems.value(QStringLiteral("GUID ") + assoc.targetGuid);
                link(a, target);
            }
            for (const QString &base : cls->baseClassGuids)
                link(a, m_blockItems.value(base));
        }
    }

    QList<QPointF> velocity(n, QPointF(0, 0));
    QList<QPointF> force(n);
    QList<QPointF> pos(n);
    for (int iteration = 0; iteration < 150; ++iteration) {
        for (int i = 0; i < n; ++i) {
            force[i] = QPointF(0, 0);
            pos[i] = blocks.at(i)->pos();
        }
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                const QPointF delta = pos[a] - pos[b];
                const double d = length(delta);
                const QPointF f = d < 1 ? delta * 100000.0 : (delta / d) * 100000.0 / (d * d);
                force[a] += f;
                force[b] -= f;
            }
        }
        for (int a = 0; a < n; ++a) {
            for (int b : std::as_const(neighbours[a])) {
                const QPointF delta = pos[b] - pos[a];
                const double d = length(delta);
                if (d > 250)
                    force[a] += (delta / d) * (d - 250) * 0.005;
            }
        }
        for (int i = 0; i < n; ++i) {
            velocity[i] = velocity[i] * 0.8 + force[i];
            const QPointF p = pos[i] + velocity[i];
            blocks.at(i)->setPos(std::max(p.x(), 50.0), std::max(p.y(), 50.0));
        }
    }

    // Push overlapping pairs apart; each pass sees the moves of the pairs before.
    for (int pass = 0; pass < 5; ++pass) {
        bool overlapped = false;
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                BlockItem *first = blocks.at(a);
                BlockItem *second = blocks.at(b);
                const QRectF ra = first->sceneBoundingRect().adjusted(-10, -10, 10, 10);
                const QRectF rb = second->sceneBoundingRect().adjusted(-10, -10, 10, 10);
                if (!ra.intersects(rb))
                    continue;
                overlapped = true;
                QPointF delta = first->pos() - second->pos();
                double d = length(delta);
                if (d < 1) {
                    delta = QPointF(cell, 0);
                    d = cell;
                }
                const double push = (cell - d + 20) * 0.5;
                const QPointF shift = (delta / d) * push;
                first->setPos(first->pos() + shift);
                second->setPos(second->pos() - shift);
            }
        }
        if (!overlapped)
            break;
    }
    setSceneRect(itemsBoundingRect().adjusted(-50, -50, 50, 50));
}

void DiagramScene::layoutAllBlocks()
{
    QList<BlockItem *> blocks;
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (auto *block = dynamic_cast<BlockItem *>(item))
            blocks.append(block);
    }
    if (!blocks.isEmpty())
        layoutGrid(blocks);
}

} // namespace quillmar
