// Orthogonal routes between two blocks: out of one side, along one bend segment, into one
// side of the other, with the ports of one side spread at least 18 px apart.

#include "view/DiagramScene.h"

#include <QGraphicsItem>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// Picks the pair of sides from the gaps between the two drawn bodies, reserves a port on each
// side, then builds four points whose middle two form the bend. Reserved ports stay in m_portSlots
// under block and side, so earlier routes push later ones off centre and the order of calls shapes
// the result.
const QString kTop = QStringLiteral("top");
const QString kBottom = QStringLiteral("bottom");
const QString kLeft = QStringLiteral("left");
const QString kRight = QStringLiteral("right");

constexpr double kPortSpacing = 18.0;
constexpr double kClearGap = 40.0;

// Tells live items apart; the address is only a name here, never dereferenced.
QString itemKey(const QGraphicsItem *item)
{
    return QString::number(reinterpret_cast<quintptr>(item));
}

} // namespace

double DiagramScene::allocatePortSlot(const QString &itemKey, const QString &side, double preferred,
                                      double min, double max)
{
    // The first use of a key creates an empty list. Asking again for the same route takes further
    // slots unless the list was emptied in between.
    QList<double> &taken = m_portSlots[itemKey + QLatin1Char('_') + side];
    double candidate = preferred;
    for (int k = 0; k < 20; ++k) {
        const bool clashes = std::any_of(taken.cbegin(), taken.cend(), [candidate](double v) {
            return std::abs(candidate - v) < kPortSpacing;
        });
        if (!clashes && candidate >= min && candidate <= max) {
            taken.append(candidate);
            return candidate;
        }
        // Integer division yields offsets +18, -18, +36, -36 and so on. A 60 px side from 0 gives
        // 30, 48, 12, then 30 again, as nothing else fits between 10 and 50.
        const double step = kPortSpacing * ((k + 2) / 2);
        candidate = (k % 2 == 0) ? preferred + step : preferred - step;
    }
    // A crowded or very short side: the lines share the preferred port.
    taken.append(preferred);
    return preferred;
}

SidePoints DiagramScene::sideMidpoints(QGraphicsItem *item) const
{
    if (!item)
        return SidePoints();
    const QRectF r = item->sceneBoundingRect();
    // The values are positional: top, bottom, left, right.
    return SidePoints{QPointF(r.x() + r.width() / 2, r.y()), QPointF(r.x() + r.width() / 2, r.y() + r.height()),
                      QPointF(r.x(), r.y() + r.height() / 2), QPointF(r.x() + r.width(), r.y() + r.height() / 2)};
}

QList<QPointF> DiagramScene::computeOrthogonalRoute(QGraphicsItem *from, QGraphicsItem *to)
{
    if (!from || !to)
        return {};
    // Ends on the outline as drawn, not on the margin around it.
    const QRectF a = drawnBody(from);
    const QRectF b = drawnBody(to);
    const double cxA = a.x() + a.width() / 2;
    const double cyA = a.y() + a.height() / 2;
    const double cxB = b.x() + b.width() / 2;
    const double cyB = b.y() + b.height() / 2;
    const double dx = cxB - cxA;
    const double dy = cyB - cyA;
    // Distance between facing edges, negative when the blocks overlap on this axis.
    const double gapX = dx >= 0 ? b.x() - (a.x() + a.width()) : a.x() - (b.x() + b.width());
    const double gapY = dy >= 0 ? b.y() - (a.y() + a.height()) : a.y() - (b.y() + b.height());
    const bool clearX = gapX > kClearGap;
    const bool clearY = gapY > kClearGap;

    bool horizontal;
    bool opposite;
    if (clearY && !clearX) {
        horizontal = false;
        opposite = true;
    } else if (clearX && !clearY) {
        horizontal = true;
        opposite = true;
    } else {
        // Both axes are clear or neither is. With dx 100 and dy 120, 100 > 84 picks the horizontal
        // route. With neither clear, both ends use the same side and the line goes round.
        horizontal = std::abs(dx) > 0.7 * std::abs(dy);
        opposite = horizontal ? clearX : clearY;
    }

    const QString keyA = itemKey(from);
    const QString keyB = itemKey(to);
    if (horizontal) {
        const QString &sideA = dx > 0 ? kRight : kLeft;
        const QString &sideB = opposite ? (dx > 0 ? kLeft : kRight) : sideA;
        const double pa = allocatePortSlot(keyA, sideA, cyA, a.y() + 10, a.y() + a.height() - 10);
        const double pb = allocatePortSlot(keyB, sideB, cyB, b.y() + 10, b.y() + b.height() - 10);
        const QPointF p0(sideA == kRight ? a.x() + a.width() : a.x(), pa);
        const QPointF p3(sideB == kRight ? b.x() + b.width() : b.x(), pb);
        // Between facing sides the bend lies halfway, shifted by a tenth of the source port's
        // offset from the target's centre: ends at 100 and 200 with offset 50 give 155. Otherwise
        // it lies 30 beyond the outermost edge.
        double m;
        if (opposite)
            m = (p0.x() + p3.x()) / 2 + std::clamp(0.1 * (pa - cyB), -30.0, 30.0);
        else
            m = dx > 0 ? std::max(a.x() + a.width(), b.x() + b.width()) + 30 : std::min(a.x(), b.x()) - 30;
        return {p0, QPointF(m, pa), QPointF(m, pb), p3};
    }
    // A block joined to itself has dy 0 and lands here with both ends on top; the second port
    // moves 18 aside if the block is at least 56 wide.
    const QString &sideA = dy > 0 ? kBottom : kTop;
    const QString &sideB = opposite ? (dy > 0 ? kTop : kBottom) : sideA;
    const double pa = allocatePortSlot(keyA, sideA, cxA, a.x() + 10, a.x() + a.width() - 10);
    const double pb = allocatePortSlot(keyB, sideB, cxB, b.x() + 10, b.x() + b.width() - 10);
    const QPointF p0(pa, sideA == kBottom ? a.y() + a.height() : a.y());
    const QPointF p3(pb, sideB == kBottom ? b.y() + b.height() : b.y());
    double m;
    if (opposite)
        m = (p0.y() + p3.y()) / 2 + std::clamp(0.1 * (pa - cxB), -30.0, 30.0);
    else
        m = dy > 0 ? std::max(a.y() + a.height(), b.y() + b.height()) + 30 : std::min(a.y(), b.y()) - 30;
    // Both middle points share m, which keeps the outer segments vertical.
    return {p0, QPointF(pa, m), QPointF(pb, m), p3};
}

} // namespace quillmar
