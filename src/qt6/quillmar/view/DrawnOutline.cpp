/*
 * Approximates item shapes by polygons and finds points on them with segment geometry.
 * DrawnOutline::of picks the polygon by the item's dynamic type and maps it to scene coordinates;
 * endOn, nearestOn and distance then work on that polygon, so the points given to them must be in
 * the same coordinates. The searches walk pairs of neighbouring points and do not join the last to
 * the first, so an outline has to repeat its first point at the end.
 */
#include "view/DrawnOutline.h"

#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/PackageItem.h"
#include "view/StateItem.h"
#include "view/UseCaseItem.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

QPolygonF closed(QPolygonF polygon)
{
    if (!polygon.isEmpty() && polygon.first() != polygon.last())
        polygon.append(polygon.first());
    return polygon;
}

// The point of segment a-b nearest to p.
QPointF nearestOnSegment(const QPointF &a, const QPointF &b, const QPointF &p)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    // The clamp keeps the result between the ends: for a (0,0), b (10,0) and p (13,4), 130 / 100 =
    // 1.3 becomes 1, which gives b. A segment of no length gives a.
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    return a + t * d;
}

double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

} // namespace

QPolygonF DrawnOutline::ellipse(const QRectF &rect)
{
    // 128 chords stay within 0.0003 of the radius of the curve.
    constexpr int kSteps = 128;
    QPolygonF polygon;
    polygon.reserve(kSteps + 1);
    const QPointF c = rect.center();
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    // Runs to kSteps inclusive, so the last point lands on the first again, up to rounding, and
    // closes the curve.
    for (int i = 0; i <= kSteps; ++i) {
        const double angle = 2 * M_PI * i / kSteps;
        polygon.append(QPointF(c.x() + a * std::cos(angle), c.y() + b * std::sin(angle)));
    }
    return polygon;
}

QPolygonF DrawnOutline::roundedRect(const QRectF &rect, double radius)
{
    const QRectF r = rect.normalized();
    // Each axis is limited by itself: a 10 by 40 box with radius 8 gets rx 5 and ry 8.
    const double rx = std::min(radius, r.width() / 2);
    const double ry = std::min(radius, r.height() / 2);
    if (rx <= 0 || ry <= 0)
        return closed(QPolygonF(r));
    constexpr int kSteps = 12;
    QPolygonF polygon;
    // Corner centres, clockwise from the top right, each with the quarter it draws.
    const QPointF centres[4] = {QPointF(r.right() - rx, r.top() + ry), QPointF(r.right() - rx, r.bottom() - ry),
                                QPointF(r.left() + rx, r.bottom() - ry), QPointF(r.left() + rx, r.top() + ry)};
    // With y growing downwards, -pi/2 points up and the angles run clockwise. Each arc ends where
    // the next straight side begins, so the sides need no points of their own.
    const double starts[4] = {-M_PI / 2, 0, M_PI / 2, M_PI};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= kSteps; ++i) {
            const double angle = starts[corner] + (M_PI / 2) * i / kSteps;
            polygon.append(QPointF(centres[corner].x() + rx * std::cos(angle), centres[corner].y() + ry * std::sin(angle)));
        }
    }
    return closed(polygon);
}

QPolygonF DrawnOutline::of(const QGraphicsItem *item)
{
    if (!item)
        return {};
    QPolygonF local;
    if (const auto *useCase = dynamic_cast<const UseCaseItem *>(item))
        local = ellipse(useCase->m_rect);
    else if (const auto *actor = dynamic_cast<const ActorItem *>(item))
        local = actor->figureOutline();
    else if (const auto *state = dynamic_cast<const StateItem *>(item))
        local = state->drawnOutline();
    else if (const auto *block = dynamic_cast<const BlockItem *>(item))
        local = closed(QPolygonF(block->m_rect));
    else if (const auto *package = dynamic_cast<const PackageItem *>(item))
        local = closed(QPolygonF(package->m_rect.normalized().adjusted(0, -package->m_tabHeight, 0, 0)));
    else if (const auto *note = dynamic_cast<const QGraphicsRectItem *>(item))
        local = closed(QPolygonF(note->rect()));
    else
        return closed(QPolygonF(item->sceneBoundingRect()));
    // Applies the item's position and transforms, its parents' included. The bounding box fallback
    // returns earlier because it is in scene coordinates already.
    return item->sceneTransform().map(local);
}

QPointF DrawnOutline::nearestOn(const QPolygonF &outline, const QPointF &point)
{
    if (outline.isEmpty())
        return point;
    QPointF best = outline.first();
    double bestDistance = 1e300;
    for (qsizetype i = 0; i + 1 < outline.size(); ++i) {
        const QPointF q = nearestOnSegment(outline.at(i), outline.at(i + 1), point);
        const double d = QLineF(q, point).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}

double DrawnOutline::distance(const QPolygonF &outline, const QPointF &point)
{
    return QLineF(nearestOn(outline, point), point).length();
}

QPointF DrawnOutline::endOn(const QPolygonF &outline, const QPointF &from, const QPointF &end)
{
    if (outline.size() < 2)
        return end;
    // An end on the outline stays where it is, on the side the file has it.
    if (distance(outline, end) < 0.5)
        return end;
    const QPointF d = end - from;
    const double length = std::hypot(d.x(), d.y());
    // Two ends in one point (items on top of each other) have no direction to follow.
    if (length < 1e-9)
        return end;
    // Far enough past the end to cross the whole shape.
    const QRectF bounds = outline.boundingRect();
    // A factor on d, not a length: from (0,0) to (10,0) with a 30 by 40 outline, (10 + 50 + 1) /
    // 10 = 6.1, so the ray is (61,0).
    const double reach = (length + std::hypot(bounds.width(), bounds.height()) + 1) / length;
    const QPointF ray = d * reach;
    double first = 1e300;
    for (qsizetype i = 0; i + 1 < outline.size(); ++i) {
        const QPointF a = outline.at(i);
        const QPointF e = outline.at(i + 1) - a;
        const double denominator = cross(ray, e);
        if (std::abs(denominator) < 1e-12)
            continue;
        const QPointF w = a - from;
        // Solves from + t * ray = a + s * e, with t the share of the ray and s the share of the
        // edge. The slack on s keeps a ray through a corner from slipping between two edges; t *
        // reach measures the crossing in lengths of the original segment.
        const double t = cross(w, e) / denominator;
        const double s = cross(w, ray) / denominator;
        // Crossings at the start itself (a line leaving the outline's own point) do not count.
        if (s >= -1e-9 && s <= 1 + 1e-9 && t * reach > 1e-6 && t < first)
            first = t;
    }
    // Still 1e300 when no edge was crossed. Otherwise, in the example above, an edge at x = 20
    // gives t = 20 / 61 and the line ends at (20,0).
    if (first > 1)
        return nearestOn(outline, end);
    return from + first * ray;
}

} // namespace quillmar
