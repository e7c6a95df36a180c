/*
 * Draws a message as a polyline between two lifelines, with a mark at its end and a label.
 * updatePosition() reads the lifelines' anchors into m_line, path() shapes that line by kind, and
 * both the bounds and the painting start from path() and labelBaseline(), so they agree. The end
 * points do not follow a lifeline by themselves: updatePosition() has to be called after a
 * lifeline moves or m_y, m_endY or the kind changes.
 */
#include "view/MessageItem.h"

#include "view/LifelineItem.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace quillmar {

MessageItem::MessageItem(LifelineItem *source, LifelineItem *target, double y, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_source(source), m_target(target), m_y(y)
{
    setFlag(ItemIsSelectable);
    m_font = QFont(QStringLiteral("Sans Serif"), 9);
    updatePosition();
}

MessageItem::~MessageItem() = default;

void MessageItem::updatePosition()
{
    if (!m_source || !m_target)
        return;
    prepareGeometryChange();
    // The anchors are scene points used as item coordinates, which match while this item stays at
    // the scene origin. The constructor runs this with kind 0, so a time interval needs another
    // call once its kind and m_endY are set.
    m_line = QLineF(m_source->anchorAt(m_y), m_target->anchorAt(isTimeInterval() ? m_endY : m_y));
}

QString MessageItem::displayText() const
{
    if (!m_sequenceNumber.isEmpty())
        return m_sequenceNumber + QStringLiteral(": ") + m_name;
    return m_name;
}

bool MessageItem::isSelfMessage() const
{
    return m_source && m_source == m_target;
}

bool MessageItem::isTimeInterval() const
{
    return m_messageKind == TimeIntervalKind;
}

QPolygonF MessageItem::path() const
{
    // Tested before the self-message case: an interval may have the same lifeline at both ends and
    // would otherwise be drawn as a loop.
    if (isTimeInterval()) {
        const QPointF aside(m_markOffset, 0);
        return QPolygonF({m_line.p1() + aside, m_line.p2() + aside});
    }
    if (!isSelfMessage())
        return QPolygonF({m_line.p1(), m_line.p2()});
    const QPointF p = m_line.p1();
    return QPolygonF({p, p + QPointF(SelfLoopWidth, 0), p + QPointF(SelfLoopWidth, SelfLoopHeight),
                      p + QPointF(0, SelfLoopHeight)});
}

QPointF MessageItem::labelBaseline(const QString &text) const
{
    // A time interval's name stands right of its mark, half way down.
    if (isTimeInterval()) {
        const QFontMetricsF metrics(m_font);
        const QPointF mid = m_line.center() + QPointF(m_markOffset, 0);
        // Half of ascent less descent puts the text's middle on the mark's middle. With ascent 12
        // and descent 4 the baseline lies 4 lower, and the text reaches from 8 above to 8 below.
        return QPointF(mid.x() + IntervalTick + 2, mid.y() + (metrics.ascent() - metrics.descent()) / 2);
    }
    // A self-message's label stands above the loop's upper side.
    if (isSelfMessage())
        return QPointF(m_line.p1().x() + 4, m_line.p1().y() - 5);
    const QPointF mid = m_line.center();
    const int halfAdvance = QFontMetrics(m_font).horizontalAdvance(text) / 2;
    return QPointF(mid.x() - halfAdvance, mid.y() - 5);
}

QRectF MessageItem::boundingRect() const
{
    QRectF bounds = path().boundingRect().normalized().adjusted(-20, -30, 20, 10);
    // A label wider than the line reaches beyond the side margins.
    const QString text = displayText();
    if (!text.isEmpty()) {
        const QRectF label = QFontMetricsF(m_font).boundingRect(text).translated(labelBaseline(text));
        bounds |= label.adjusted(-1, -1, 1, 1);
    }
    return bounds;
}

void MessageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!m_source || !m_target)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    QPen pen(selected ? QColor(Qt::blue) : QColor(Qt::black), selected ? 2.0 : 1.5);
    if (m_messageKind == 2 || m_messageKind == 3)
        pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    const QPolygonF line = path();
    painter->drawPolyline(line);

    if (isTimeInterval()) {
        // A tick across each end: the mark measures, it calls nothing.
        for (const QPointF &end : line)
            painter->drawLine(end - QPointF(IntervalTick, 0), end + QPointF(IntervalTick, 0));
        const QString text = displayText();
        if (!text.isEmpty()) {
            painter->setFont(m_font);
            painter->setPen(Qt::black);
            painter->drawText(labelBaseline(text), text);
        }
        return;
    }

    // The head sits on the last stretch of the line.
    const QPointF p2 = line.constLast();
    // The last two points give the direction for straight lines and loops alike; a loop's last
    // stretch runs left, so its head points back at the lifeline. With no length, u is zero and
    // the arrow head shrinks to a point.
    const QPointF d = p2 - line.at(line.size() - 2);
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = len > 0 ? d / len : QPointF(0, 0);
    const QPointF b = p2 - 10 * u;
    // A unit vector across the line. For a line running right to (100,50), b is (90,50) and the
    // wings are (90,46) and (90,54).
    const QPointF side(u.y(), -u.x());
    const QPointF w1 = b + 4 * side;
    const QPointF w2 = b - 4 * side;
    if (m_messageKind == 0) {
        painter->setBrush(Qt::black);
        painter->drawPolygon(QPolygonF({p2, w1, w2}), Qt::OddEvenFill);
    } else if (m_messageKind == 4) {
        painter->drawLine(QPointF(p2.x() - 8, p2.y() - 8), QPointF(p2.x() + 8, p2.y() + 8));
        painter->drawLine(QPointF(p2.x() - 8, p2.y() + 8), QPointF(p2.x() + 8, p2.y() - 8));
    } else {
        painter->drawLine(p2, w2);
        painter->drawLine(p2, w1);
    }

    const QString text = displayText();
    if (text.isEmpty())
        return;
    painter->setFont(m_font);
    painter->setPen(Qt::black);
    painter->drawText(labelBaseline(text), text);
}

} // namespace quillmar
