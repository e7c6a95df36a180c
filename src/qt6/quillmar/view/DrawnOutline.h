#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

class QGraphicsItem;

namespace quillmar {

// The outline a diagram item draws, as a closed polygon in scene coordinates, and where a
// line's end meets it: a line ends, and its head or diamond sits, on the drawn ellipse of a
// use case, the figure of an actor, the rounded box of a state, not on their bounding boxes.
class DrawnOutline
{
public:
    // The item's drawn outline; the bounding box for an item without a shape of its own, an
    // empty polygon without an item.
    static QPolygonF of(const QGraphicsItem *item);

    // Outlines in the item's own coordinates, fine enough to lie within a tenth of a pixel of
    // what the painter draws.
    static QPolygonF ellipse(const QRectF &rect);
    // As QPainter::drawRoundedRect with absolute radii (each no more than half the side).
    static QPolygonF roundedRect(const QRectF &rect, double radius);

    // Where the line's last segment, from `from` to `end`, meets the outline: `end` itself
    // where it lies on the outline already (within half a pixel), else the first crossing of
    // the ray from `from` through `end` (an end inside the shape moves out onto it, one short
    // of it on to it, a line leaving a box from inside ends where it leaves). Where the ray
    // misses the outline, its point nearest to `end`; `end` itself for an empty outline or a
    // segment of no length.
    static QPointF endOn(const QPolygonF &outline, const QPointF &from, const QPointF &end);
    // The point of the outline nearest to `point`.
    static QPointF nearestOn(const QPolygonF &outline, const QPointF &point);
    // How far `point` lies from the outline.
    static double distance(const QPolygonF &outline, const QPointF &point);
};

} // namespace quillmar
