#include "view/TransitionItem.h"

#include "view/StateItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// Unit vector from a to b; the zero vector when they coincide.
QPointF unitVector(const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    return len > 0 ? d / len : QPointF(0, 0);
}

} // namespace

TransitionItem::TransitionItem(StateItem *source, StateItem *target, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_source(source), m_target(target)
{
    m_font.setPointSize(8);
    if (m_source)
        m_source->m_endOf.append(this);
    if (m_target && m_target != m_source)
        m_target->m_endOf.append(this);
    updatePosition();
}

TransitionItem::~TransitionItem()
{
    for (StateItem *state : {m_source, m_target}) {
        if (state) {
            state->removeTransition(this);
            state->m_endOf.removeAll(this);
        }
    }
}

void TransitionItem::detachState(StateItem *state)
{
    if (m_source == state)
        m_source = nullptr;
    if (m_target == state)
        m_target = nullptr;
}

QPointF TransitionItem::edgePoint(QGraphicsItem *item, const QPointF &towards) const
{
    if (!item)
        return QPointF(0, 0);
    const QRectF r = item->mapRectToScene(item->boundingRect());
    const QPointF p0 = r.center();
    const QPointF d = towards - p0;
    const double len = std::hypot(d.x(), d.y());
    if (len < 1)
        return p0;
    const QPointF u = d / len;
    const double tx = (r.width() / 2) / std::abs(u.x() + 0.001);
    const double ty = (r.height() / 2) / std::abs(u.y() + 0.001);
    return p0 + u * std::min(tx, ty) * 0.9;
}

void TransitionItem::updatePosition()
{
    if (!m_source || !m_target)
        return;
    prepareGeometryChange();
    const QPointF cs = m_source->mapToScene(m_source->boundingRect().center());
    const QPointF ct = m_target->mapToScene(m_target->boundingRect().center());
    m_line = QLineF(edgePoint(m_source, ct), edgePoint(m_target, cs));
    if (m_offset != 0) {
        const QPointF u = unitVector(m_line.p1(), m_line.p2());
        m_line.translate(m_offset * QPointF(-u.y(), u.x()));
    }
}

QString TransitionItem::displayText() const
{
    if (!m_label.isEmpty())
        return m_label;
    QString text = m_trigger;
    if (!m_guard.isEmpty())
        text += QLatin1Char('[') + m_guard + QLatin1Char(']');
    if (!m_action.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(" / ");
        text += m_action;
    }
    return text;
}

QPointF TransitionItem::labelBaseline() const
{
    const QPointF u = unitVector(m_line.p1(), m_line.p2());
    const QPointF normal(-u.y(), u.x());
    QPointF baseline = m_line.center() + 10 * normal;
    // The label lies wholly on the normal's side of its line, so two transitions drawn apart
    // between the same states keep their labels apart too.
    const QFontMetricsF metrics(m_font);
    const double width = metrics.horizontalAdvance(displayText());
    if (normal.x() < -0.3)
        baseline.rx() -= width;
    else if (normal.x() <= 0.3)
        baseline.rx() -= width / 2;
    if (normal.y() > 0.3)
        baseline.ry() += metrics.ascent();
    else if (normal.y() >= -0.3)
        baseline.ry() += (metrics.ascent() - metrics.descent()) / 2;
    return baseline;
}

QRectF TransitionItem::boundingRect() const
{
    QRectF bounds = QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-30, -30, 30, 30);
    // A long label reaches beyond the margin around the line.
    const QString text = displayText();
    if (!text.isEmpty())
        bounds |= QFontMetricsF(m_font).boundingRect(text).translated(labelBaseline()).adjusted(-1, -1, 1, 1);
    return bounds;
}

void TransitionItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_source || !m_target)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1.5));
    painter->drawLine(m_line);
    const QPointF p2 = m_line.p2();
    const QPointF u = unitVector(m_line.p1(), p2);
    const QPointF b = p2 - 10 * u;
    const QPointF side(u.y(), -u.x());
    painter->setBrush(Qt::black);
    painter->drawPolygon(QPolygonF({p2, b + 5 * side, b - 5 * side}), Qt::OddEvenFill);
    const QString text = displayText();
    if (text.isEmpty())
        return;
    painter->setFont(m_font);
    // A light backing keeps the label readable where it crosses a line or a state.
    const QRectF textBox = QFontMetricsF(m_font).boundingRect(text).translated(labelBaseline());
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 200));
    painter->drawRect(textBox);
    painter->setPen(Qt::black);
    painter->drawText(labelBaseline(), text);
}

} // namespace quillmar
