#include "view/StateItem.h"

#include "view/TransitionItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace quillmar {

StateItem::StateItem(const QString &name, int stateType, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name), m_stateType(stateType)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    setFlag(ItemSendsGeometryChanges);
    m_nameFont.setPointSize(10);
    m_nameFont.setWeight(QFont::Bold);
    m_actionFont.setPointSize(8);
    updateGeometry();
}

StateItem::~StateItem()
{
    const QList<TransitionItem *> ending = m_endOf;
    m_endOf.clear();
    m_transitions.clear();
    for (TransitionItem *t : ending)
        t->detachState(this);
}

QStringList StateItem::actionLines() const
{
    QStringList lines;
    if (!m_entryAction.isEmpty())
        lines.append(QStringLiteral("entry / ") + m_entryAction);
    if (!m_doActivity.isEmpty())
        lines.append(QStringLiteral("do / ") + m_doActivity);
    if (!m_exitAction.isEmpty())
        lines.append(QStringLiteral("exit / ") + m_exitAction);
    return lines;
}

void StateItem::updateGeometry()
{
    prepareGeometryChange();
    switch (m_stateType) {
    case 1:
        m_rect = QRectF(0, 0, 16, 16);
        return;
    case 2:
        m_rect = QRectF(0, 0, 24, 24);
        return;
    case 3:
        m_rect = QRectF(0, 0, 30, 30);
        return;
    default:
        break;
    }
    const QFontMetricsF nameMetrics(m_nameFont);
    double width = nameMetrics.horizontalAdvance(m_name) + 16;
    m_nameHeight = nameMetrics.height() + 8;
    const QStringList lines = actionLines();
    if (lines.isEmpty()) {
        m_actionsHeight = 0;
    } else {
        const QFontMetricsF actionMetrics(m_actionFont);
        m_actionsHeight = lines.size() * (actionMetrics.height() + 2) + 8;
        for (const QString &line : lines)
            width = std::max(width, actionMetrics.horizontalAdvance(line) + 16);
    }
    m_rect = QRectF(0, 0, std::max(100.0, width), std::max(40.0, m_nameHeight + m_actionsHeight));
}

void StateItem::addTransition(TransitionItem *t)
{
    if (t && !m_transitions.contains(t))
        m_transitions.append(t);
}

void StateItem::removeTransition(TransitionItem *t)
{
    m_transitions.removeAll(t);
}

void StateItem::clearTransitions()
{
    m_transitions.clear();
}

QRectF StateItem::boundingRect() const
{
    return m_rect.adjusted(-2, -2, 2, 2);
}

QVariant StateItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged) {
        // A copy: a transition may go while the others are re-routed.
        const QList<TransitionItem *> attached = m_transitions;
        for (TransitionItem *t : attached)
            t->updatePosition();
        if (m_positionChangedCallback)
            m_positionChangedCallback(this, value.toPointF());
    }
    return QGraphicsItem::itemChange(change, value);
}

void StateItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    const QPen outline = selected ? QPen(Qt::blue, 2.0) : QPen(m_lineColor, 1.5);
    painter->setPen(outline);
    switch (m_stateType) {
    case 1:
        painter->setBrush(Qt::black);
        painter->drawEllipse(m_rect);
        return;
    case 2:
        painter->setBrush(Qt::white);
        painter->drawEllipse(m_rect);
        painter->setBrush(Qt::black);
        painter->drawEllipse(m_rect.adjusted(5, 5, -5, -5));
        return;
    case 3: {
        painter->setBrush(m_fillColor);
        const QPolygonF diamond({QPointF(m_rect.center().x(), m_rect.top()),
                                 QPointF(m_rect.right(), m_rect.center().y()),
                                 QPointF(m_rect.center().x(), m_rect.bottom()),
                                 QPointF(m_rect.left(), m_rect.center().y())});
        painter->drawPolygon(diamond, Qt::OddEvenFill);
        return;
    }
    default:
        break;
    }
    painter->setBrush(m_fillColor);
    painter->drawRoundedRect(m_rect, 15, 15);
    painter->setPen(Qt::black);
    painter->setFont(m_nameFont);
    painter->drawText(QRectF(8, 4, m_rect.width() - 16, m_nameHeight), Qt::AlignCenter, m_name);
    if (m_actionsHeight <= 10)
        return;
    painter->setPen(QPen(m_lineColor, 1.0));
    painter->drawLine(QPointF(0, m_nameHeight), QPointF(m_rect.width(), m_nameHeight));
    painter->setPen(Qt::black);
    painter->setFont(m_actionFont);
    const QFontMetricsF fm(m_actionFont);
    double y = m_nameHeight + 4;
    for (const QString &line : actionLines()) {
        painter->drawText(QPointF(8, y + fm.ascent()), line);
        y += fm.height() + 2;
    }
}

} // namespace quillmar
