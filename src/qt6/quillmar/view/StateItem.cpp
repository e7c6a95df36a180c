#include "view/StateItem.h"

#include "model/RhapsodyState.h"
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
    auto add = [&lines](const QString &prefix, const QString &text) {
        if (text.isEmpty())
            return;
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
            lines.append(prefix + text);
            return;
        }
        // Code of several lines keeps its lines and their indentation; blank ones are left out.
        QString normalised = text;
        normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        normalised.replace(QLatin1Char('\t'), QLatin1String("    "));
        bool first = true;
        for (QString line : normalised.split(QLatin1Char('\n'))) {
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            lines.append(first ? prefix + line.trimmed() : QStringLiteral("    ") + line);
            first = false;
        }
        if (first)
            lines.append(prefix.trimmed());
    };
    add(QStringLiteral("entry / "), m_entryAction);
    add(QStringLiteral("do / "), m_doActivity);
    add(QStringLiteral("exit / "), m_exitAction);
    return lines;
}

bool StateItem::isPseudoState() const
{
    switch (m_stateType) {
    case RhapsodyState::Initial:
    case RhapsodyState::Final:
    case RhapsodyState::Choice:
    case RhapsodyState::Junction:
    case RhapsodyState::History:
    case RhapsodyState::Termination:
    case RhapsodyState::DiagramConnector:
        return true;
    default:
        return false;
    }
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
    case RhapsodyState::Junction:
        m_rect = QRectF(0, 0, 10, 10);
        return;
    case RhapsodyState::History:
        m_rect = QRectF(0, 0, 24, 24);
        return;
    case RhapsodyState::Termination:
        m_rect = QRectF(0, 0, 20, 20);
        return;
    case RhapsodyState::DiagramConnector:
        // Connectors of one name join: the name is the point of it.
        m_rect = QRectF(0, 0, std::max(24.0, QFontMetricsF(m_actionFont).horizontalAdvance(m_name) + 12), 24);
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
    m_rect = QRectF(0, 0, std::max({100.0, width, m_outlineSize.width()}),
                    std::max({40.0, m_nameHeight + m_actionsHeight, m_outlineSize.height()}));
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
    case RhapsodyState::Junction:
        painter->setBrush(outline.color());
        painter->drawEllipse(m_rect);
        return;
    case RhapsodyState::History: {
        painter->setBrush(Qt::white);
        painter->drawEllipse(m_rect);
        QFont font = m_actionFont;
        font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->drawText(m_rect, Qt::AlignCenter, QStringLiteral("H"));
        return;
    }
    case RhapsodyState::Termination: {
        QPen cross = outline;
        cross.setWidthF(outline.widthF() + 0.5);
        painter->setPen(cross);
        painter->drawLine(m_rect.topLeft(), m_rect.bottomRight());
        painter->drawLine(m_rect.topRight(), m_rect.bottomLeft());
        return;
    }
    case RhapsodyState::DiagramConnector:
        painter->setBrush(Qt::white);
        painter->drawEllipse(m_rect);
        painter->setFont(m_actionFont);
        painter->drawText(m_rect, Qt::AlignCenter, m_name);
        return;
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
