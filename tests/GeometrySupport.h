#pragma once

// Expected places worked out in a test from the numbers a diagram file holds.

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

namespace quillmar {
namespace test {

// The file's six numbers as the file means them: x' = a x + c y + e, y' = b x + d y + f.
struct Six
{
    double a, b, c, d, e, f;
    QPointF operator()(const QPointF &p) const { return {a * p.x() + c * p.y() + e, b * p.x() + d * p.y() + f}; }
    QTransform matrix() const { return QTransform(a, b, c, d, e, f); }
};

// Corners in the order items write them: top-left, bottom-left, bottom-right, top-right.
inline QList<QPointF> box(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// A point mapped through a chain of transforms, innermost first.
inline QPointF through(QPointF p, const QList<Six> &chain)
{
    for (const Six &m : chain)
        p = m(p);
    return p;
}

// Bounding box of an outline mapped through a chain of transforms, innermost first.
inline QRectF through(const QList<QPointF> &outline, const QList<Six> &chain)
{
    QPolygonF mapped;
    for (const QPointF &p : outline)
        mapped << through(p, chain);
    return mapped.boundingRect();
}

} // namespace test
} // namespace quillmar
