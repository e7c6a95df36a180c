/*
 * Draws a use case as a selectable, movable ellipse with its fitted name and, below the middle,
 * its extension points. The name sets the size until setSize() gives one from a diagram; from then
 * on the name is fitted to the ellipse's curve rather than to a plain box. Painting and the two
 * name queries share one cached fitting, which fitName() renews when something in its key has
 * changed.
 */
#include "view/UseCaseItem.h"

#include "model/RhapsodyDiagram.h"
#include "view/DiagramFonts.h"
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
    // Without this flag Qt does not report position changes to itemChange(), and m_movedCallback
    // would stay silent.
    setFlag(ItemSendsGeometryChanges);
    m_nameFont.setPointSize(10);
    m_extensionFont.setPointSize(8);
    m_extensionFont.setStyle(QFont::StyleItalic);
    const QFontMetricsF fm(m_nameFont);
    // A name 100 wide gives 1.1 * 100 + 12 = 122; nameArea() takes 12 off again and leaves 110,
    // enough to keep the name on one line.
    const double width = std::max(1.1 * fm.horizontalAdvance(m_name) + 12, 60.0);
    const double height = std::max(1.3 * fm.height() + 12, 30.0);
    m_rect = QRectF(0, 0, width, height);
}

UseCaseItem::~UseCaseItem() = default;

QVariant UseCaseItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Waits for the change already made, not the one proposed, so that the callback reads the new
    // pos().
    if (change == ItemPositionHasChanged && m_movedCallback)
        m_movedCallback(this);
    return QGraphicsItem::itemChange(change, value);
}

void UseCaseItem::setSize(const QRectF &rect)
{
    // Negated so that a NaN size is turned down as well as a zero or negative one; the old size
    // then stays.
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    // Has to come before m_rect changes, while boundingRect() still gives the area the scene has
    // indexed.
    prepareGeometryChange();
    m_rect = QRectF(0, 0, rect.width(), rect.height());
    m_fileSized = true;
    setToolTip(m_name);
}

void UseCaseItem::setFileFonts(const DiagramItem &graphic)
{
    m_nameFont = diagramFont(graphic.nameFont(), m_nameFont);
    update();
}

namespace {

// Room kept between a line's ends and the ellipse.
const double kChordMargin = 3.0;

} // namespace

QRectF UseCaseItem::nameArea() const
{
    const QFontMetricsF efm(m_extensionFont);
    const double e = m_extensionPoints.isEmpty() ? 0.0 : efm.height() * m_extensionPoints.size() + 10;
    if (m_fileSized)
        return QRectF(m_rect.x(), m_rect.y() + 2, m_rect.width(), std::max(0.0, m_rect.height() - e - 4));
    // Sized by its name: the name stands on one line in the ellipse's middle.
    return QRectF(m_rect.x() + 6, m_rect.y() + 6, m_rect.width() - 12, std::max(0.0, m_rect.height() - e - 12));
}

void UseCaseItem::fitName() const
{
    // m_fittedPoints starts at -1, which no list size equals, so the first call always fits.
    if (m_fittedName == m_name && m_fittedFont == m_nameFont && m_fittedRect == m_rect
        && m_fittedPoints == m_extensionPoints.size() && m_fittedFileSized == m_fileSized)
        return;
    m_fittedName = m_name;
    m_fittedFont = m_nameFont;
    m_fittedRect = m_rect;
    m_fittedPoints = m_extensionPoints.size();
    m_fittedFileSized = m_fileSized;
    const QRectF area = nameArea();
    if (m_fileSized) {
        m_nameLines = FittedText::fitInEllipse(m_name, m_nameFont, m_rect, area, kChordMargin).lines;
        m_nameRects = FittedText::ellipseLineRects(m_nameLines, m_nameFont, m_rect, area);
        return;
    }
    m_nameLines = FittedText::fit(m_name, m_nameFont, area.width(), area.height()).lines;
    const QFontMetricsF fm(m_nameFont);
    // Two lines of 12 in an area 40 high start (40 - 24) / 2 = 8 below its top; lines taller than
    // the area start at its top.
    const double top = area.top() + std::max(0.0, (area.height() - fm.height() * m_nameLines.size()) / 2);
    m_nameRects.clear();
    for (qsizetype i = 0; i < m_nameLines.size(); ++i) {
        const double width = fm.horizontalAdvance(m_nameLines.at(i));
        m_nameRects.append(QRectF(area.center().x() - width / 2, top + i * fm.height(), width, fm.height()));
    }
}

QStringList UseCaseItem::shownName() const
{
    fitName();
    return m_nameLines;
}

QList<QRectF> UseCaseItem::nameLineRects() const
{
    fitName();
    return m_nameRects;
}

QRectF UseCaseItem::boundingRect() const
{
    // The selected outline is 2 wide and reaches 1 beyond the ellipse; the margin of 2 also covers
    // its antialiased edge.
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
    painter->setPen(Qt::black);
    painter->setFont(m_nameFont);
    // Each line centred on the ellipse's axis, at the place the fitting gave it.
    fitName();
    for (qsizetype i = 0; i < m_nameLines.size(); ++i) {
        const QRectF &line = m_nameRects.at(i);
        painter->drawText(QRectF(m_rect.left(), line.top(), m_rect.width(), line.height()),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_nameLines.at(i));
    }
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
