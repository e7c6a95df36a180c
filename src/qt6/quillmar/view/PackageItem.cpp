#include "view/PackageItem.h"

#include "model/RhapsodyDiagram.h"
#include "view/DiagramFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace quillmar {

namespace {

// Half the widest pen (the selected outline), so the outline stays inside the bounds.
const double kPenMargin = 1.0;

} // namespace

PackageItem::PackageItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    m_font.setWeight(QFont::Bold);
    updateTabWidth();
}

PackageItem::~PackageItem() = default;

void PackageItem::updateTabWidth()
{
    // The tab may be wider than the body, and the bounds cover it.
    prepareGeometryChange();
    m_tabWidth = std::max(80.0, QFontMetricsF(m_font).horizontalAdvance(m_name) + 24);
}

void PackageItem::setSize(const QSizeF &size)
{
    prepareGeometryChange();
    m_rect = QRectF(0, 0, size.width(), size.height());
}

void PackageItem::setFileSize(const QSizeF &size)
{
    setSize(size);
    // The tab stays within the box the file gives; a longer name is cut in it.
    updateTabWidth();
    if (m_tabWidth > size.width() && size.width() > 0) {
        m_tabWidth = size.width();
        setToolTip(m_name);
    }
}

void PackageItem::setFileFonts(const DiagramItem &graphic)
{
    m_font = diagramFont(graphic.nameFont(), m_font);
    // The tab follows the name's new width, still within the file's box.
    setFileSize(m_rect.size());
    update();
}

QRectF PackageItem::boundingRect() const
{
    const QRectF tab(0, -m_tabHeight, m_tabWidth, m_tabHeight);
    return tab.united(m_rect.normalized()).adjusted(-kPenMargin, -kPenMargin, kPenMargin, kPenMargin);
}

void PackageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    painter->setPen(selected ? QPen(Qt::blue, 2.0) : QPen(Qt::black, 1.0));
    painter->setBrush(QColor(255, 255, 220));
    painter->drawRect(QRectF(0, -m_tabHeight, m_tabWidth, m_tabHeight));
    painter->drawRect(m_rect);

    const QFontMetricsF fm(m_font);
    painter->setFont(m_font);
    painter->setPen(Qt::black);
    const QString shown = fm.elidedText(m_name, Qt::ElideRight, std::max(0.0, m_tabWidth - 8));
    const double x = (m_tabWidth - fm.horizontalAdvance(shown)) / 2;
    const double baseline = (fm.ascent() + m_tabHeight) / 2 - m_tabHeight;
    painter->drawText(QPointF(x, baseline), shown);
}

} // namespace quillmar
