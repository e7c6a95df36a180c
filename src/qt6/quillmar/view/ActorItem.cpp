#include "view/ActorItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace quillmar {

ActorItem::ActorItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    m_font.setPointSize(9);
    const QFontMetricsF fm(m_font);
    const double advance = fm.horizontalAdvance(m_name);
    const double width = advance <= 48 ? 58.0 : advance + 10;
    m_rect = QRectF(0, 0, width, fm.height() + 84);
}

ActorItem::~ActorItem() = default;

void ActorItem::setSize(const QRectF &rect)
{
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    prepareGeometryChange();
    m_rect = QRectF(0, 0, rect.width(), rect.height());
}

QRectF ActorItem::boundingRect() const
{
    return m_rect.adjusted(-2, -2, 2, 2);
}

void ActorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    painter->setPen(QPen(selected ? QColor(Qt::blue) : m_lineColor, 2.0));
    painter->setBrush(Qt::NoBrush);
    const double cx = m_rect.width() / 2;
    const double leg = 24 * 0.7;
    painter->drawEllipse(QRectF(cx - 12, 0, 24, 24));
    painter->drawLine(QPointF(cx, 24), QPointF(cx, 54));
    painter->drawLine(QPointF(cx - 24, 34), QPointF(cx + 24, 34));
    painter->drawLine(QPointF(cx, 54), QPointF(cx - leg, 79));
    painter->drawLine(QPointF(cx, 54), QPointF(cx + leg, 79));

    const QFontMetricsF fm(m_font);
    painter->setPen(Qt::black);
    painter->setFont(m_font);
    painter->drawText(QPointF(cx - fm.horizontalAdvance(m_name) / 2, fm.ascent() + 82), m_name);
}

} // namespace quillmar
