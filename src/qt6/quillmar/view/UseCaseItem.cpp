#include "view/UseCaseItem.h"

#include "view/FittedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace quillmar {

UseCaseItem::UseCaseItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    setFlag(ItemSendsGeometryChanges);
    m_nameFont.setPointSize(10);
    m_extensionFont.setPointSize(8);
    m_extensionFont.setStyle(QFont::StyleItalic);
    const QFontMetricsF fm(m_nameFont);
    const double width = std::max(1.1 * fm.horizontalAdvance(m_name) + 12, 60.0);
    const double height = std::max(1.3 * fm.height() + 12, 30.0);
    m_rect = QRectF(0, 0, width, height);
}

UseCaseItem::~UseCaseItem() = default;

QVariant UseCaseItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && m_movedCallback)
        m_movedCallback(this);
    return QGraphicsItem::itemChange(change, value);
}

void UseCaseItem::setSize(const QRectF &rect)
{
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    prepareGeometryChange();
    m_rect = QRectF(0, 0, rect.width(), rect.height());
    m_fileSized = true;
    setToolTip(m_name);
}

QRectF UseCaseItem::boundingRect() const
{
    return m_rect.adjusted(-2, -2, 2, 2);
}

void UseCaseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    painter->setPen(selected ? QPen(Qt::blue, 2.0) : QPen(m_borderColor, 1.5));
    painter->setBrush(m_fillColor);
    painter->drawEllipse(m_rect);

    const QFontMetricsF efm(m_extensionFont);
    const double h = efm.height();
    const double e = m_extensionPoints.isEmpty() ? 0.0 : h * m_extensionPoints.size() + 10;
    painter->setPen(Qt::black);
    painter->setFont(m_nameFont);
    // An ellipse sized by its name holds it on one line; one the diagram sizes holds it in the
    // rectangle inside the ellipse, wrapped, then cut with "…".
    const double insetX = m_fileSized ? m_rect.width() * 0.146 + 2 : 6;
    const double insetY = m_fileSized ? m_rect.height() * 0.146 : 6;
    FittedText::draw(painter,
                     QRectF(m_rect.x() + insetX, m_rect.y() + insetY, m_rect.width() - 2 * insetX,
                            std::max(0.0, m_rect.height() - e - 2 * insetY)),
                     m_name);
    if (m_extensionPoints.isEmpty())
        return;

    const double s = m_rect.y() + m_rect.height() / 2 + 5;
    const double cx = m_rect.x() + m_rect.width() / 2;
    painter->setPen(QPen(m_borderColor, 0.5, Qt::DashLine));
    painter->drawLine(QPointF(cx - 0.3 * m_rect.width(), s), QPointF(cx + 0.3 * m_rect.width(), s));
    painter->setFont(m_extensionFont);
    painter->setPen(QColor(80, 80, 80));
    painter->drawText(QRectF(6, s + 2, m_rect.width() - 12, h), Qt::AlignHCenter,
                      QStringLiteral("extension points"));
    double y = s + h + 4;
    for (const QString &point : m_extensionPoints) {
        painter->drawText(QRectF(6, y, m_rect.width() - 12, h), Qt::AlignHCenter, point);
        y += h;
    }
}

} // namespace quillmar
