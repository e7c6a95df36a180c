/*
 * Draws a stick figure with its name wrapped below and gives out the figure's outline. The
 * constructor sizes m_rect from the name and setSize may replace it; painting, bounds and outline
 * all derive from m_rect. The name is fitted first and the figure takes the height that is left,
 * so paint and figureOutline must keep the same arithmetic.
 */
#include "view/ActorItem.h"

#include "model/RhapsodyDiagram.h"
#include "view/DiagramFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace quillmar {

ActorItem::ActorItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name)
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    setFlag(ItemSendsGeometryChanges);
    m_font.setPointSize(9);
    const QFontMetricsF fm(m_font);
    const double advance = fm.horizontalAdvance(m_name);
    // Short names share one width and longer ones get 10 pixels extra: an advance of 40 gives 58,
    // one of 60 gives 70.
    const double width = advance <= 48 ? 58.0 : advance + 10;
    m_rect = QRectF(0, 0, width, fm.height() + 84);
}

ActorItem::~ActorItem() = default;

QVariant ActorItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Qt sends this change only because the constructor sets ItemSendsGeometryChanges. The
    // callback is tested first since calling an empty std::function throws.
    if (change == ItemPositionHasChanged && m_movedCallback)
        m_movedCallback(this);
    return QGraphicsItem::itemChange(change, value);
}

void ActorItem::setSize(const QRectF &rect)
{
    // Written as a negated test so that NaN is refused along with zero and negative sizes; the old
    // rectangle then stays.
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    prepareGeometryChange();
    m_rect = QRectF(0, 0, rect.width(), rect.height());
    // The name may be cut at the new size, so the tooltip holds it whole.
    setToolTip(m_name);
}

namespace {

// A name may stand wider than a narrow figure, centred under it.
double nameWidth(const QRectF &rect)
{
    return std::max(rect.width(), 90.0);
}

} // namespace

void ActorItem::setFileFonts(const DiagramItem &graphic)
{
    m_font = diagramFont(graphic.nameFont(), m_font);
    // A repaint is enough: the bounds depend on m_rect alone, not on the font.
    update();
}

QSizeF ActorItem::nameBox() const
{
    // The name gets the height of two lines, but no more than a third of the item: with 14-pixel
    // lines, a height of 90 allows 28 and a height of 60 allows 20.
    return QSizeF(nameWidth(m_rect), std::min(2 * QFontMetricsF(m_font).height(), m_rect.height() / 3));
}

QStringList ActorItem::shownName() const
{
    return m_fittedName.fit(m_name, m_font, nameBox()).lines;
}

QRectF ActorItem::boundingRect() const
{
    // A rectangle 40 wide has a name box 90 wide, so the bounds reach 25 further on each side,
    // plus 2 for the strokes.
    const double over = (nameWidth(m_rect) - m_rect.width()) / 2;
    return m_rect.adjusted(-2 - over, -2, 2 + over, 2);
}

void ActorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option && (option->state & QStyle::State_Selected);
    const QFontMetricsF fm(m_font);
    const double w = m_rect.width();
    // The name under the figure, wrapped and cut to the rectangle; the figure fills the rest,
    // so lines that end on the rectangle meet it.
    const double textWidth = nameWidth(m_rect);
    const FittedText &name = m_fittedName.fit(m_name, m_font, nameBox());
    const double textHeight = fm.height() * name.lines.size();
    // With a height of 100 and one 14-pixel line, figure is 84; at width 58 the head is then 21,
    // the shoulders lie at 31.08 and the hip at 49.35.
    const double figure = std::max(1.0, m_rect.height() - textHeight - 2);
    const double cx = w / 2;
    const double head = std::min(0.25 * figure, 0.6 * w);
    const double neck = head;
    const double shoulders = neck + 0.12 * figure;
    const double hip = neck + 0.45 * (figure - neck);
    const double reach = std::max(1.0, w / 2 - 1);
    painter->setPen(QPen(selected ? QColor(Qt::blue) : m_lineColor, 2.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(cx - head / 2, 1, head, head - 1));
    painter->drawLine(QPointF(cx, neck), QPointF(cx, hip));
    painter->drawLine(QPointF(cx - reach, shoulders), QPointF(cx + reach, shoulders));
    painter->drawLine(QPointF(cx, hip), QPointF(cx - reach, figure));
    painter->drawLine(QPointF(cx, hip), QPointF(cx + reach, figure));

    painter->setPen(Qt::black);
    painter->setFont(m_font);
    double y = figure + 2;
    for (const QString &line : name.lines) {
        painter->drawText(QRectF(cx - textWidth / 2, y, textWidth, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                          line);
        y += fm.height();
    }
}

QPolygonF ActorItem::figureOutline() const
{
    // The same measures as paint() draws the figure with.
    const QFontMetricsF fm(m_font);
    const double figure = std::max(1.0, m_rect.height() - fm.height() * shownName().size() - 2);
    const double w = m_rect.width();
    const double cx = w / 2;
    const double head = std::min(0.25 * figure, 0.6 * w);
    const double shoulders = head + 0.12 * figure;
    // Where the 2 px strokes end: a pixel beyond the lines' own points.
    const double reach = std::max(1.0, w / 2 - 1) + 1;
    // Over the head's top half, then straight to the hands and down to the feet.
    QPolygonF outline;
    const QPointF centre(cx, 1 + (head - 1) / 2);
    const double rx = head / 2 + 1;
    const double ry = (head - 1) / 2 + 1;
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; ++i) {
        // Angles run from pi to two pi; as y grows downwards, this goes from the left side over
        // the top to the right, where the right hand follows.
        const double angle = M_PI + M_PI * i / kSteps;
        outline.append(QPointF(centre.x() + rx * std::cos(angle), centre.y() + ry * std::sin(angle)));
    }
    outline.append(QPointF(cx + reach, shoulders));
    outline.append(QPointF(cx + reach, figure));
    outline.append(QPointF(cx - reach, figure));
    outline.append(QPointF(cx - reach, shoulders));
    outline.append(outline.first());
    return outline;
}

} // namespace quillmar
