/*
 * Turns what a diagram file gives in nested frames into absolute diagram coordinates, and drops
 * records whose numbers are too large. layout() first composes each item's transform up its parent
 * chain and derives its rectangle, then routes the lines, because a line's ends are ports mapped
 * through those transforms or points on other lines. leaveOutBeyondLimit() works on the result and
 * calls layout() again after each round of removals, since the remaining places may depend on what
 * was removed. Ids are compared without their "GUID " prefix, and where an id occurs twice the
 * first record wins the lookup.
 */
#include "model/DiagramGeometry.h"

#include <QHash>
#include <QLineF>
#include <QPolygonF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

constexpr int kFreeTextKind = 4;

QString bare(const QString &id)
{
    return id.startsWith(QLatin1String("GUID ")) ? id.mid(5) : id;
}

// First index of each item id, with and without "GUID ", as findItem would answer.
QHash<QString, qsizetype> itemIndex(const RhapsodyDiagram &diagram)
{
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < diagram.items.size(); ++i) {
        const QString key = bare(diagram.items.at(i).id);
        // An empty key is left out, so an item without a parentId finds no parent.
        if (!key.isEmpty() && !index.contains(key))
            index.insert(key, i);
    }
    return index;
}

// Composes each item's transform with its parents', once per item. Iterative, so a long
// parent chain in a damaged file cannot exhaust the stack; an item met again on its own
// chain ends the chain there as if it were a root.
class Composer
{
public:
    // Keeps references only: diagram and index must outlive it, and the item list must keep its
    // size and order meanwhile.
    Composer(const RhapsodyDiagram &diagram, const QHash<QString, qsizetype> &index)
        : m_diagram(diagram), m_index(index), m_done(diagram.items.size(), false),
          m_result(diagram.items.size())
    {
    }

    // Walks outwards from start until a frame, an unknown parent, a loop or an already composed
    // parent, then composes back inwards and stores the result of every item passed.
    QTransform of(qsizetype start)
    {
        if (m_done.at(start))
            return m_result.at(start);
        QList<qsizetype> chain;
        QSet<qsizetype> onChain;
        QTransform base; // the frame the outermost unresolved item sits in
        qsizetype at = start;
        while (true) {
            chain.append(at);
            onChain.insert(at);
            const DiagramItem &item = m_diagram.items.at(at);
            if (item.isFrame)
                break;
            const qsizetype parent = m_index.value(bare(item.parentId), -1);
            // If A names B as parent and B names A, asking for A gives the chain A, B; B then
            // counts as the root and A is placed inside it.
            if (parent < 0 || onChain.contains(parent))
                break;
            if (m_done.at(parent)) {
                base = m_result.at(parent);
                break;
            }
            at = parent;
        }
        for (qsizetype i = chain.size() - 1; i >= 0; --i) {
            const DiagramItem &item = m_diagram.items.at(chain.at(i));
            // A frame is the identity for everything inside it.
            const QTransform own = item.isFrame ? QTransform() : item.transform;
            // QTransform applies the left factor first, so the order matters: with an own shift of
            // (10, 0) in a base that doubles, the point (1, 0) goes to (11, 0) and then (22, 0).
            // The other order would give (12, 0).
            base = own * base;
            m_result[chain.at(i)] = base;
            m_done[chain.at(i)] = true;
        }
        return m_result.at(start);
    }

private:
    const RhapsodyDiagram &m_diagram;
    const QHash<QString, qsizetype> &m_index;
    QList<bool> m_done;
    QList<QTransform> m_result;
};

bool sameId(const QString &a, const QString &b)
{
    // An empty id matches nothing, so a line without ends is not taken for one with both ends on
    // the same thing.
    return !a.isEmpty() && bare(a) == bare(b);
}

// Routes lines, a line ending on another line after that one; a loop of such lines, or a
// chain deeper than any drawing has, is left unrouted.
class Router
{
public:
    Router(RhapsodyDiagram &diagram, const QHash<QString, qsizetype> &items)
        : m_diagram(diagram), m_items(items), m_state(diagram.connections.size(), 0)
    {
        for (qsizetype i = 0; i < diagram.connections.size(); ++i) {
            const QString key = bare(diagram.connections.at(i).id);
            if (!key.isEmpty() && !m_lines.contains(key))
                m_lines.insert(key, i);
        }
    }

    int routeAll()
    {
        int unrouted = 0;
        // A line already routed as another's host returns at once. Only lines with an end on a
        // line are counted; one between items that lacks a port stays empty and uncounted.
        for (qsizetype i = 0; i < m_diagram.connections.size(); ++i) {
            route(i);
            const DiagramConnection &c = m_diagram.connections.at(i);
            const bool onLine = m_lines.contains(bare(c.sourceId)) || m_lines.contains(bare(c.targetId));
            if (onLine && c.route.isEmpty())
                ++unrouted;
        }
        return unrouted;
    }

private:
    static constexpr int kDeepestChain = 64;

    // 0 not yet, 1 being routed, 2 done.
    const QList<QPointF> &route(qsizetype i, int depth = 0)
    {
        DiagramConnection &c = m_diagram.connections[i];
        // State 1 means the line was met again while being routed: its route is still empty, which
        // breaks the loop. A line past the depth limit keeps state 0, so routeAll() can still
        // route it on its own turn.
        if (m_state.at(i) != 0 || depth > kDeepestChain)
            return m_state.at(i) != 0 ? c.route : m_none;
        m_state[i] = 1;
        c.route.clear();
        const qsizetype hostOfBoth = sameId(c.sourceId, c.targetId) ? m_lines.value(bare(c.sourceId), -1) : -1;
        if (hostOfBoth >= 0 && hostOfBoth != i) {
            // A flow carried by a link: drawn along it, in the flow's direction.
            QList<QPointF> along = route(hostOfBoth, depth + 1);
            // For ports on a line x is a percentage of its length: source 80 and target 20 means
            // against the host's direction. The whole host path is used, not just the part between
            // them.
            const bool backwards = c.sourcePort && c.targetPort && c.sourcePort->x() > c.targetPort->x();
            if (backwards)
                std::reverse(along.begin(), along.end());
            c.route = along;
        } else {
            QPointF from;
            QPointF to;
            if (end(c.sourceId, c.sourcePort, i, depth, from) && end(c.targetId, c.targetPort, i, depth, to)) {
                c.route.append(from);
                c.route.append(c.bends);
                c.route.append(to);
            }
        }
        m_state[i] = 2;
        return c.route;
    }

    bool end(const QString &id, const std::optional<QPointF> &port, qsizetype self, int depth, QPointF &point)
    {
        if (!port)
            return false;
        // Items are looked up before lines. An item's port is a point in the item's frame; a
        // line's port is a percentage in x, and its y is unused.
        const qsizetype item = m_items.value(bare(id), -1);
        if (item >= 0) {
            point = m_diagram.items.at(item).sceneTransform.map(*port);
            return true;
        }
        const qsizetype line = m_lines.value(bare(id), -1);
        if (line < 0 || line == self)
            return false;
        const QList<QPointF> &host = route(line, depth + 1);
        // Too short when the host could not be routed, is part of a loop or lies too deep.
        if (host.size() < 2)
            return false;
        point = DiagramGeometry::pointAlong(host, port->x());
        return true;
    }

    RhapsodyDiagram &m_diagram;
    const QHash<QString, qsizetype> &m_items;
    QHash<QString, qsizetype> m_lines;
    QList<int> m_state;
    const QList<QPointF> m_none;
};

bool pointWithin(const QPointF &p)
{
    return DiagramGeometry::withinLimit(p.x()) && DiagramGeometry::withinLimit(p.y());
}

bool pointsWithin(const QList<QPointF> &points)
{
    return std::all_of(points.cbegin(), points.cend(), pointWithin);
}

// As the JSON files write a rectangle: corner, width and height.
bool rectWithin(const QRectF &r)
{
    return DiagramGeometry::withinLimit(r.x()) && DiagramGeometry::withinLimit(r.y())
        && DiagramGeometry::withinLimit(r.width()) && DiagramGeometry::withinLimit(r.height());
}

// The first field of the item that holds a number beyond the limit; null when none does.
const char *itemBeyondLimit(const DiagramItem &item)
{
    const QTransform &m = item.transform;
    for (const double value : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()}) {
        if (!DiagramGeometry::withinLimit(value))
            return "transform";
    }
    if (!pointsWithin(item.outline))
        return "outline";
    for (const QLineF &line : item.andLines) {
        if (!pointWithin(line.p1()) || !pointWithin(line.p2()))
            return "andLines";
    }
    if (!rectWithin(item.rect))
        return "rect";
    if (!pointWithin(item.position))
        return "position";
    if (!pointsWithin(item.points))
        return "points";
    return nullptr;
}

const char *lineBeyondLimit(const DiagramConnection &line)
{
    if (line.sourcePort && !pointWithin(*line.sourcePort))
        return "sourcePort";
    if (line.targetPort && !pointWithin(*line.targetPort))
        return "targetPort";
    if (!pointsWithin(line.bends))
        return "bends";
    if (!rectWithin(line.labelRect))
        return "labelRect";
    if (!pointsWithin(line.points))
        return "points";
    if (!pointsWithin(line.route))
        return "route";
    return nullptr;
}

} // namespace

bool DiagramGeometry::withinLimit(double value)
{
    // NaN and infinities fail; exactly 1e9 passes.
    return std::isfinite(value) && std::fabs(value) <= CoordinateLimit;
}

QList<DiagramGeometry::LeftOut> DiagramGeometry::leaveOutBeyondLimit(RhapsodyDiagram &diagram)
{
    QList<LeftOut> items;
    QList<LeftOut> lines;
    // Where each record stood before anything was taken out.
    QList<qsizetype> itemAt;
    QList<qsizetype> lineAt;
    // Repeats until a pass finds nothing, because layout() can move a child of a removed item
    // beyond the limit. It ends, as each further pass follows the removal of at least one record.
    while (true) {
        QList<bool> dropItem(diagram.items.size(), false);
        QList<bool> dropLine(diagram.connections.size(), false);
        bool any = false;
        for (qsizetype i = 0; i < diagram.items.size(); ++i) {
            if (const char *field = itemBeyondLimit(diagram.items.at(i))) {
                const DiagramItem &item = diagram.items.at(i);
                items.append({false, itemAt.isEmpty() ? i : itemAt.at(i), item.id, item.type, field});
                dropItem[i] = any = true;
            }
        }
        for (qsizetype i = 0; i < diagram.connections.size(); ++i) {
            if (const char *field = lineBeyondLimit(diagram.connections.at(i))) {
                const DiagramConnection &line = diagram.connections.at(i);
                lines.append({true, lineAt.isEmpty() ? i : lineAt.at(i), line.id, line.type, field});
                dropLine[i] = any = true;
            }
        }
        if (!any)
            break;
        // From here on these lists map current indexes to the original ones: with item 1 of four
        // removed, itemAt is 0, 2, 3, and a later hit at index 1 is reported as 2.
        if (itemAt.isEmpty()) {
            for (qsizetype i = 0; i < diagram.items.size(); ++i)
                itemAt.append(i);
            for (qsizetype i = 0; i < diagram.connections.size(); ++i)
                lineAt.append(i);
        }
        QList<DiagramItem> keptItems;
        QList<qsizetype> keptItemAt;
        for (qsizetype i = 0; i < diagram.items.size(); ++i) {
            if (!dropItem.at(i)) {
                keptItems.append(diagram.items.at(i));
                keptItemAt.append(itemAt.at(i));
            }
        }
        QList<DiagramConnection> keptLines;
        QList<qsizetype> keptLineAt;
        for (qsizetype i = 0; i < diagram.connections.size(); ++i) {
            if (!dropLine.at(i)) {
                keptLines.append(diagram.connections.at(i));
                keptLineAt.append(lineAt.at(i));
            }
        }
        diagram.items = keptItems;
        diagram.connections = keptLines;
        itemAt = keptItemAt;
        lineAt = keptLineAt;
        layout(diagram);
    }
    const auto byIndex = [](const LeftOut &a, const LeftOut &b) { return a.index < b.index; };
    // A later pass can add a lower original index than an earlier one, so the order is restored
    // here.
    std::sort(items.begin(), items.end(), byIndex);
    std::sort(lines.begin(), lines.end(), byIndex);
    return items + lines;
}

QRectF DiagramGeometry::mappedRect(const QTransform &transform, const QList<QPointF> &outline)
{
    if (outline.isEmpty())
        return QRectF();
    return transform.map(QPolygonF(outline)).boundingRect();
}

QPointF DiagramGeometry::pointAlong(const QList<QPointF> &path, double percent)
{
    if (path.isEmpty())
        return QPointF();
    double total = 0;
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        total += QLineF(path.at(i), path.at(i + 1)).length();
    // A single point or coinciding points have no length to divide, and a percent that is not a
    // number would survive the clamp.
    if (!(total > 0) || !std::isfinite(percent))
        return path.first();
    // For (0, 0), (10, 0), (10, 30) and 50 percent the total is 40 and remaining 20; the first
    // segment takes 10, and 10 of 30 along the second gives (10, 10).
    double remaining = total * std::clamp(percent, 0.0, 100.0) / 100.0;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QLineF segment(path.at(i), path.at(i + 1));
        const double length = segment.length();
        if (remaining <= length && length > 0)
            return segment.pointAt(remaining / length);
        remaining -= length;
    }
    // Reached when rounding leaves a remainder after the last segment.
    return path.last();
}

bool DiagramGeometry::ridesOnLine(const RhapsodyDiagram &diagram, const DiagramConnection &connection)
{
    // Two equal ends may also be an item; only a line with that id makes the answer true.
    if (!sameId(connection.sourceId, connection.targetId))
        return false;
    for (const DiagramConnection &other : diagram.connections) {
        if (sameId(other.id, connection.sourceId))
            return true;
    }
    return false;
}

int DiagramGeometry::layout(RhapsodyDiagram &diagram)
{
    const QHash<QString, qsizetype> index = itemIndex(diagram);
    Composer composer(diagram, index);
    for (qsizetype i = 0; i < diagram.items.size(); ++i) {
        DiagramItem &item = diagram.items[i];
        item.sceneTransform = composer.of(i);
        if (item.isFrame) {
            item.rect = QRectF();
            continue;
        }
        if (item.outline.isEmpty())
            continue;
        const QPolygonF drawn = item.sceneTransform.map(QPolygonF(item.outline));
        item.rect = drawn.boundingRect();
        // A free text's position is its box corner. For other items it is where their own origin
        // lands, and with an identity transform the position they already have stays.
        if (item.kind == kFreeTextKind) {
            item.points = QList<QPointF>(drawn.begin(), drawn.end());
            item.position = item.rect.topLeft();
        } else if (!item.sceneTransform.isIdentity()) {
            item.position = item.sceneTransform.map(QPointF(0, 0));
        }
    }
    // Last, because end() reads the scene transforms set above.
    return Router(diagram, index).routeAll();
}

} // namespace quillmar
