/*
 * Draws a named head box, a dashed line and activation bars in coordinates where x = 0 is the
 * line's axis and y = 0 the top of the head. updateGeometry() turns name, font, file width and
 * line length into the sizes that bounds and painting use, so it has to run again after one of
 * these public fields is changed.
 */
#include "view/LifelineItem.h"

#include "model/RhapsodyDiagram.h"
#include "view/DiagramFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace quillmar {

LifelineItem::LifelineItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    m_font = QFont(QStringLiteral("Sans Serif"), 10, QFont::Bold);
    updateGeometry();
}

LifelineItem::~LifelineItem() = default;

void LifelineItem::updateGeometry()
{
    prepareGeometryChange();
    const QFontMetricsF fm(m_font);
    // A file width wins over the name. Otherwise a name 60 wide gives the minimum of 100, and one
    // 130 wide gives 150.
    m_headWidth = m_fileWidth > 0 ? m_fileWidth : std::max(100.0, fm.horizontalAdvance(m_name) + 20);
    m_headHeight = fm.height() + 20;
    m_rect = QRectF(-m_headWidth / 2, 0, m_headWidth, m_headHeight + m_lineLength);
    // A cut name is read in full here.
    setToolTip(m_name);
}

QRectF LifelineItem::nameBox() const
{
    return QRectF(-m_headWidth / 2, 0, m_headWidth, m_headHeight).adjusted(4, 2, -4, -2);
}

void LifelineItem::setFileFonts(const DiagramItem &graphic)
{
    m_font = diagramFont(graphic.nameFont(), m_font);
    m_fileFonts = graphic.nameFont().isSet();
    // The font has to be set before this call, since the head's height, and its width when no file
    // width is given, come from the font's metrics.
    updateGeometry();
    update();
}

QStringList LifelineItem::shownName() const
{
    return m_fittedName.fit(m_name, m_font, nameBox().size()).lines;
}

QPointF LifelineItem::anchorAt(double y) const
{
    // The result holds for the item's position at the time of the call; after a move it has to be
    // asked for again.
    return mapToScene(QPointF(0, y));
}

QPointF LifelineItem::topAnchor() const
{
    return mapToScene(QPointF(0, 0));
}

void LifelineItem::addActivation(double start, double end)
{
    m_activations.append(qMakePair(start, end));
    update();
}

QRectF LifelineItem::boundingRect() const
{
    return m_rect.adjusted(-2, -2, 2, 2);
}

void LifelineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    painter->setPen(selected ? QPen(Qt::blue, 2.0) : QPen(m_lineColor, 1.5));
    painter->setBrush(m_fillColor);
    const QRectF head(-m_headWidth / 2, 0, m_headWidth, m_headHeight);
    painter->drawRect(head);
    painter->setFont(m_font);
    FittedText::drawLines(painter, nameBox(), shownName());

    painter->setPen(QPen(m_lineColor, 1.5, Qt::DashLine));
    painter->drawLine(QPointF(0, m_headHeight), QPointF(0, m_headHeight + m_lineLength));

    painter->setPen(QPen(m_lineColor, 1.0));
    painter->setBrush(Qt::white);
    for (const auto &activation : m_activations)
        painter->drawRect(QRectF(-6, activation.first, 12, activation.second - activation.first));
}

} // namespace quillmar
