#pragma once

// Expected places worked out in a test from the numbers a diagram file holds.

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <algorithm>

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

// The shortest distance from a point to a polyline; 1e300 for fewer than two points.
inline double distanceToPath(const QPointF &p, const QList<QPointF> &path)
{
    double best = 1e300;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QPointF a = path.at(i);
        const QPointF d = path.at(i + 1) - a;
        const double length2 = QPointF::dotProduct(d, d);
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
        best = std::min(best, QLineF(p, a + t * d).length());
    }
    return best;
}

} // namespace test
} // namespace quillmar
