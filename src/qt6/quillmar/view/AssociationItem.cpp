/*
 * Joins two items with a straight line from edge to edge, with a decoration and a label at either
 * end. updatePosition computes the line from both items' scene bounds and must run again after
 * either one moves; painting and bounds only read the stored line. That line holds scene
 * coordinates but is painted as local ones, so the item has to stay at the scene origin.
 */
#include "view/AssociationItem.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

QFont labelFont()
{
    QFont font;
    font.setPointSize(8);
    return font;
}

} // namespace

AssociationItem::AssociationItem(QGraphicsItem *source, QGraphicsItem *target, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_source(source), m_target(target)
{
    // Below the default level 0, so sibling items at that level cover the line.
    setZValue(-1);
    updatePosition();
}

AssociationItem::~AssociationItem() = default;

void AssociationItem::updatePosition()
{
    if (!m_source || !m_target)
        return;
    prepareGeometryChange();
    // Each end aims at the other item's centre, so both clipped points lie on the line through the
    // two centres.
    const QPointF cs = m_source->sceneBoundingRect().center();
    const QPointF ct = m_target->sceneBoundingRect().center();
    m_line = QLineF(edgePoint(m_source, ct), edgePoint(m_target, cs));
}

QPointF AssociationItem::edgePoint(QGraphicsItem *item, const QPointF &towards) const
{
    if (!item)
        return QPointF(0, 0);
    const QRectF r = item->sceneBoundingRect();
    const QPointF p0 = r.center();
    const QPointF d = towards - p0;
    if (std::abs(d.x()) < 0.001 && std::abs(d.y()) < 0.001)
        return p0;
    // tx and ty are the shares of d that reach a vertical and a horizontal side; the smaller one
    // is met first. For a 100 by 50 rectangle and d (200, 50) they are 0.25 and 0.5, giving an
    // offset of (50, 12.5). The 1000 stands in for an axis without movement and avoids a division
    // by zero.
    const double tx = d.x() == 0 ? 1000.0 : (r.width() / 2) / std::abs(d.x());
    const double ty = d.y() == 0 ? 1000.0 : (r.height() / 2) / std::abs(d.y());
    return p0 + std::min(tx, ty) * d;
}

QPointF AssociationItem::direction() const
{
    const QPointF d = m_line.p2() - m_line.p1();
    const double len = std::hypot(d.x(), d.y());
    return len > 0 ? d / len : QPointF(0, 0);
}

QPointF AssociationItem::labelOffset() const
{
    const QPointF u = direction();
    // Picks the side so that labels of a horizontal line lie above it either way: (1, 0) and (-1,
    // 0) both give (0, -8). A line going straight down gives (-8, 0).
    const double k = u.x() > 0 ? -8.0 : 8.0;
    return k * QPointF(-u.y(), u.x());
}

void AssociationItem::drawEndDecoration(QPainter *painter, const QPointF &point, const QPointF &direction,
                                        int kind) const
{
    // direction is a unit vector leading from the end into the line: for point (0, 0) and
    // direction (1, 0) the wings are (10, 5) and (10, -5) and the far tip is (20, 0).
    const QPointF normal(-direction.y(), direction.x());
    const QPointF b = point + 10 * direction;
    const QPointF w1 = b + 5 * normal;
    const QPointF w2 = b - 5 * normal;
    const QPointF f = point + 20 * direction;
    switch (kind) {
    case 1:
        painter->drawLine(point, w1);
        painter->drawLine(point, w2);
        break;
    case 2:
        painter->setBrush(Qt::white);
        painter->drawPolygon(QPolygonF({point, w1, w2}), Qt::OddEvenFill);
        break;
    case 3:
        painter->setBrush(Qt::white);
        painter->drawPolygon(QPolygonF({point, w1, f, w2}), Qt::OddEvenFill);
        break;
    case 4:
        painter->setBrush(Qt::black);
        painter->drawPolygon(QPolygonF({point, w1, f, w2}), Qt::OddEvenFill);
        break;
    default:
        break;
    }
}

QRectF AssociationItem::boundingRect() const
{
    QRectF bounds = QRectF(m_line.p1(), m_line.p2()).normalized();
    // Labels count also on a line of length 0: paint draws them there too.
    const QFontMetricsF fm(labelFont());
    const QPointF u = direction();
    const QPointF n = labelOffset();
    auto addLabel = [&](const QString &label, const QPointF &at) {
        if (label.isEmpty())
            return;
        // The text's top is measured from the baseline, which is what paint puts at this point, so
        // it is added to y.
        const QRectF text = fm.boundingRect(label);
        bounds |= QRectF(at.x(), at.y() + text.top(), text.width(), text.height());
    };
    addLabel(m_sourceLabel, m_line.p1() + 12 * u + n);
    addLabel(m_targetLabel, m_line.p2() - 12 * u + n);
    return bounds.adjusted(-15, -15, 15, 15);
}

void AssociationItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_source || !m_target)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1.0));
    // The line goes first so that the filled decorations cover it.
    painter->drawLine(m_line);
    const QPointF u = direction();
    drawEndDecoration(painter, m_line.p1(), u, m_sourceDecoration);
    drawEndDecoration(painter, m_line.p2(), -u, m_targetDecoration);
    painter->setFont(labelFont());
    painter->setPen(Qt::black);
    const QPointF n = labelOffset();
    if (!m_sourceLabel.isEmpty())
        painter->drawText(m_line.p1() + 12 * u + n, m_sourceLabel);
    if (!m_targetLabel.isEmpty())
        painter->drawText(m_line.p2() - 12 * u + n, m_targetLabel);
}

} // namespace quillmar
