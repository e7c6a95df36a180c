/*
 * Projects a label's centre onto the nearest segment of a polyline and later rebuilds the centre
 * from that record on a changed polyline. take() stores the foot point twice, as a segment with a
 * fraction and as a share of the total length, and place() picks the record that suits the new
 * path. The remaining offset is kept in the segment's own frame, so it turns with the line.
 */
#include "view/LabelAnchor.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

double pathLength(const QList<QPointF> &path)
{
    double length = 0;
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        length += QLineF(path.at(i), path.at(i + 1)).length();
    return length;
}

QPointF unit(const QPointF &from, const QPointF &to, const QPointF &fallback)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    return length > 1e-9 ? d / length : fallback;
}

} // namespace

LabelAnchor LabelAnchor::take(const QList<QPointF> &path, const QPointF &centre)
{
    LabelAnchor anchor;
    if (path.size() < 2)
        return anchor;
    double best = 1e300;
    double before = 0;
    double bestBefore = 0;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QPointF a = path.at(i);
        const QPointF d = path.at(i + 1) - a;
        const double length2 = QPointF::dotProduct(d, d);
        // Clamping keeps the foot on the segment, and what reaches past an end goes into `along`.
        // For the path (0,0) to (100,0) and the centre (120,-10), t is 1, `along` 20 and `across`
        // -10.
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(centre - a, d) / length2, 0.0, 1.0) : 0.0;
        const double distance = QLineF(centre, a + t * d).length();
        // The first of equally near segments: the same choice on every run.
        if (distance < best - 1e-9) {
            best = distance;
            anchor.segment = int(i);
            anchor.at = t;
            bestBefore = before + t * std::sqrt(length2);
        }
        before += std::sqrt(length2);
    }
    anchor.segments = int(path.size() - 1);
    anchor.alongPath = before > 0 ? bestBefore / before : 0.5;
    const QPointF a = path.at(anchor.segment);
    const QPointF b = path.at(anchor.segment + 1);
    anchor.direction = unit(a, b, unit(path.first(), path.last(), QPointF(1, 0)));
    const QPointF u = anchor.direction;
    const QPointF n(-u.y(), u.x());
    const QPointF offset = centre - (a + anchor.at * (b - a));
    anchor.along = QPointF::dotProduct(offset, u);
    anchor.across = QPointF::dotProduct(offset, n);
    return anchor;
}

QPointF LabelAnchor::place(const QList<QPointF> &path, const QPointF &centre) const
{
    if (!isValid() || path.size() < 2)
        return centre;
    int index = segment;
    double t = at;
    if (path.size() - 1 != segments) {
        // A path that gained or lost elbows: the same share of its length.
        const double total = pathLength(path);
        double left = alongPath * total;
        index = 0;
        // The loop stops at the last segment at the latest, so a rounding remainder cannot run off
        // the path. With segments of 30 and 70 and a share of 0.5, 50 less 30 leaves 20: index 1,
        // t = 20/70.
        for (; index + 2 < path.size(); ++index) {
            const double length = QLineF(path.at(index), path.at(index + 1)).length();
            if (left <= length)
                break;
            left -= length;
        }
        const double length = QLineF(path.at(index), path.at(index + 1)).length();
        t = length > 0 ? std::clamp(left / length, 0.0, 1.0) : 0.0;
    }
    const QPointF a = path.at(index);
    const QPointF b = path.at(index + 1);
    const QPointF u = unit(a, b, direction);
    const QPointF n(-u.y(), u.x());
    return a + t * (b - a) + along * u + across * n;
}

} // namespace quillmar
