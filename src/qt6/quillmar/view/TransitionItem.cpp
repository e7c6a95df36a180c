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
    // A state's texts drawn beside its symbol (a time event's name) are no part of its edge.
    const auto *state = dynamic_cast<const StateItem *>(item);
    const QRectF r = item->mapRectToScene(state ? state->shapeRect() : item->boundingRect());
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
    const QPointF cs = m_source->mapToScene(m_source->shapeRect().center());
    const QPointF ct = m_target->mapToScene(m_target->shapeRect().center());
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
    // The action always follows a slash: "/action" alone, "trigger / action" after the others.
    if (!m_action.isEmpty())
        text += (text.isEmpty() ? QStringLiteral("/") : QStringLiteral(" / ")) + m_action;
    return text;
}

QStringList TransitionItem::labelLines() const
{
    QString text = displayText();
    if (text.isEmpty())
        return {};
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

QRectF TransitionItem::labelRect() const
{
    const QStringList lines = labelLines();
    if (lines.isEmpty())
        return QRectF();
    const QFontMetricsF metrics(m_font);
    const QPointF baseline = labelBaseline();
    QRectF rect;
    for (qsizetype i = 0; i < lines.size(); ++i)
        rect |= metrics.boundingRect(lines.at(i)).translated(baseline + QPointF(0, i * metrics.lineSpacing()));
    return rect;
}

QPointF TransitionItem::labelBaseline() const
{
    const QPointF u = unitVector(m_line.p1(), m_line.p2());
    const QPointF normal(-u.y(), u.x());
    QPointF baseline = m_line.center() + 10 * normal;
    // The label lies wholly on the normal's side of its line, so two transitions drawn apart
    // between the same states keep their labels apart too. This is the first line's baseline;
    // a label of several lines grows away from the line.
    const QFontMetricsF metrics(m_font);
    const QStringList lines = labelLines();
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const double below = std::max<qsizetype>(lines.size() - 1, 0) * metrics.lineSpacing();
    if (normal.x() < -0.3)
        baseline.rx() -= width;
    else if (normal.x() <= 0.3)
        baseline.rx() -= width / 2;
    if (normal.y() > 0.3)
        baseline.ry() += metrics.ascent();
    else if (normal.y() >= -0.3)
        baseline.ry() += (metrics.ascent() - metrics.descent()) / 2 - below / 2;
    else
        baseline.ry() -= below;
    return baseline;
}

QRectF TransitionItem::boundingRect() const
{
    QRectF bounds = QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-30, -30, 30, 30);
    // A long label reaches beyond the margin around the line.
    const QRectF label = labelRect();
    if (!label.isNull())
        bounds |= label.adjusted(-1, -1, 1, 1);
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
    const QStringList lines = labelLines();
    if (lines.isEmpty())
        return;
    painter->setFont(m_font);
    // A light backing keeps the label readable where it crosses a line or a state.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 200));
    painter->drawRect(labelRect());
    painter->setPen(Qt::black);
    // One line per line of the action: drawText would run them together.
    const QPointF baseline = labelBaseline();
    const double step = QFontMetricsF(m_font).lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter->drawText(baseline + QPointF(0, i * step), lines.at(i));
}

} // namespace quillmar
