/*
 * Draws a class as a box with a centred header above compartments for attributes, parts and extra
 * lines. A change of text, fonts, flags or size has to be followed by updateGeometry, which either
 * grows the box to its text or, when a file size is set, wraps and cuts the text to that size.
 * Both ways store the lines to show and the height of each section. Painting reads these stored
 * results, so measuring and drawing must use the same paddings and gaps.
 */
#include "view/BlockItem.h"

#include "model/RhapsodyDiagram.h"
#include "view/DiagramFonts.h"
#include "view/FittedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace quillmar {

namespace {

const double kMinimumWidth = 120.0;
const double kPadding = 8.0;     // left text inset, top of the header and of compartments
const double kLineGap = 4.0;     // between text lines
const double kSideMargin = 16.0; // added to a text's advance for the block width
const double kFitPadding = 4.0;  // insets of a block drawn at the file's size

// Height of one compartment of text lines; 0 when it has none.
double compartmentHeight(const QStringList &lines, const QFontMetricsF &fm, double &width)
{
    if (lines.isEmpty())
        return 0.0;
    double height = kPadding;
    for (const QString &line : lines) {
        // width is carried from one compartment to the next and only grows, so the widest line of
        // them all counts for the block.
        width = std::max(width, fm.horizontalAdvance(line) + kSideMargin);
        height += fm.height() + kLineGap;
    }
    // Three lines of height 12 give 8 + 3 * 16 + 4 = 60.
    return height + kLineGap;
}

void drawLines(QPainter *painter, const QStringList &lines, const QFont &font, double top, double padding,
               double gap)
{
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QFontMetricsF fm(font);
    double y = top + padding;
    for (const QString &line : lines) {
        // drawText takes the baseline here, so the ascent is added to the line's top.
        painter->drawText(QPointF(padding, y + fm.ascent()), line);
        y += fm.height() + gap;
    }
}

} // namespace

BlockItem::BlockItem(const RhapsodyClass::Ptr &cls, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_class(cls)
{
    // A null class leaves the name and lines empty; the block is still styled and measured.
    if (cls) {
        m_name = cls->name;
        m_guid = cls->guid;
        m_stereotypes = cls->stereotypes;
        for (const RhapsodyAttribute::Ptr &attribute : cls->attributes) {
            if (!attribute)
                continue;
            const QString line = attribute->signature();
            // Attributes whose type is itself a class go to the parts compartment. The order
            // within each list is kept.
            if (attribute->type.metaclass == QLatin1String("IClass"))
                m_partLines.append(line);
            else
                m_attributeLines.append(line);
        }
    }
    // Fonts must be set before measuring, and the name and stereotypes before applyStyle, which
    // picks the colours from them.
    initItem(true);
    applyStyle();
    updateGeometry();
}

BlockItem::BlockItem(const QString &name, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name)
{
    // applyStyle is not called here, so the block starts with the default colours of its fields.
    initItem(false);
    updateGeometry();
}

BlockItem::~BlockItem() = default;

void BlockItem::initItem(bool monospaceAttributes)
{
    setFlag(ItemIsSelectable);
    // Without this flag itemChange gets no position changes and the callback stays silent.
    setFlag(ItemSendsGeometryChanges);
    m_nameFont.setWeight(QFont::Bold);
    m_nameFont.setPointSizeF(10);
    m_stereotypeFont.setItalic(true);
    m_stereotypeFont.setPointSizeF(8);
    if (monospaceAttributes)
        m_attributeFont.setFamily(QStringLiteral("monospace"));
    m_attributeFont.setPointSizeF(9);
}

void BlockItem::applyStyle()
{
    auto hasStereotype = [this](const char *name) {
        // Compares whole list entries without regard to case, while the name tests below respect
        // case.
        return m_stereotypes.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    const bool enumLike = m_name.startsWith(QLatin1String("<<enum>>"))
                          || m_name.startsWith(QLatin1String("<<enumeration>>"))
                          || m_name.startsWith(QLatin1String("<<type>>"))
                          || m_name.endsWith(QLatin1String("Type")) || hasStereotype("Type")
                          || hasStereotype("enum") || hasStereotype("enumeration");
    const bool interfaceLike = hasStereotype("Interface") || m_name.endsWith(QLatin1String("_CP"));
    // A name ending in _CPR does not end in _CP, so it needs its own test to share the red style.
    const bool counterpartRequest = m_name.endsWith(QLatin1String("_CPR"));
    const bool specification = m_name.contains(QLatin1String("Specification"))
                               || m_name.contains(QLatin1String("Definition"));

    // The first match wins: a name such as SpecificationType passes both the enum and the
    // specification test and takes the orange colours.
    if (enumLike) {
        m_headerColor = QColor(255, 220, 180);
        m_bodyColor = QColor(255, 245, 230);
        m_borderColor = QColor(255, 128, 0);
        m_borderWidth = 1.0;
    } else if (counterpartRequest || interfaceLike) {
        m_headerColor = QColor(255, 200, 200);
        m_bodyColor = QColor(255, 240, 240);
        m_borderColor = QColor(255, 0, 0);
        m_borderWidth = 4.0;
    } else if (specification) {
        m_headerColor = QColor(200, 235, 200);
        m_bodyColor = QColor(240, 255, 240);
        m_borderColor = QColor(0, 128, 0);
        m_borderWidth = 1.0;
    } else {
        m_headerColor = QColor(200, 200, 255);
        m_bodyColor = QColor(Qt::white);
        m_borderColor = QColor(0, 0, 255);
        m_borderWidth = 1.0;
    }
}

QString BlockItem::stereotypeText() const
{
    return QStringLiteral("<<") + m_stereotypes.join(QStringLiteral(", ")) + QStringLiteral(">>");
}

bool BlockItem::showsStereotypeLine() const
{
    return m_showStereotypes && !m_stereotypes.isEmpty();
}

bool BlockItem::showsFromLine() const
{
    return m_isExternal && !m_externalPackage.isEmpty();
}

void BlockItem::setSize(const QSizeF &size)
{
    // A zero or negative side stores an invalid size, which hasFileSize reads as none.
    m_fileSize = size.width() > 0 && size.height() > 0 ? size : QSizeF();
    updateGeometry();
    update();
}

bool BlockItem::hasFileSize() const
{
    return !m_fileSize.isEmpty();
}

void BlockItem::setFileFonts(const DiagramItem &graphic)
{
    m_nameFont = diagramFont(graphic.nameFont(), m_nameFont);
    m_stereotypeFont = diagramFont(graphic.stereotypeFont, m_stereotypeFont);
    m_attributeFont = diagramFont(graphic.textFont, m_attributeFont);
    // The new fonts change widths and line heights, so the layout has to be redone before the
    // repaint.
    updateGeometry();
    update();
}

QString BlockItem::wholeText() const
{
    QStringList parts;
    // Follows the conditions and order of the drawing but takes the uncut lists, so compartments
    // switched off are left out here too.
    if (showsStereotypeLine())
        parts << stereotypeText();
    if (showsFromLine())
        parts << QStringLiteral("from ") + m_externalPackage;
    parts << m_name;
    if (m_showAttributes)
        parts << m_attributeLines << m_partLines;
    if (m_showExtraLines)
        parts << m_extraLines;
    return parts.join(QLatin1Char('\n'));
}

void BlockItem::fitToFileSize()
{
    const double w = m_fileSize.width();
    const double h = m_fileSize.height();
    // At least 1, so that a box narrower than both insets still gives the fitting a positive
    // width.
    const double textWidth = std::max(1.0, w - 2 * kFitPadding);
    const double nameLine = QFontMetricsF(m_nameFont).height();
    const double smallLine = QFontMetricsF(m_stereotypeFont).height();
    const double attributeLine = QFontMetricsF(m_attributeFont).height();
    double y = kFitPadding;
    // y is captured by reference, so room() shrinks as lines are placed.
    const auto room = [&] { return h - kFitPadding - y; };

    // The name comes first: the stereotype and "from" lines only take room the name leaves.
    m_shownStereotype.clear();
    m_shownFrom.clear();
    // Take h 40, small lines of 11 and name lines of 14: room() is 32 and 25 are needed, so the
    // stereotype is placed and y becomes 15. room() is then 21, so a "from" line is dropped and
    // the name gets those 21.
    if (showsStereotypeLine() && room() >= smallLine + nameLine) {
        m_shownStereotype = FittedText::fit(stereotypeText(), m_stereotypeFont, textWidth, smallLine).lines;
        y += smallLine * m_shownStereotype.size();
    }
    if (showsFromLine() && room() >= smallLine + nameLine) {
        m_shownFrom = FittedText::fit(QStringLiteral("from ") + m_externalPackage, m_stereotypeFont, textWidth,
                                      smallLine).lines;
        y += smallLine * m_shownFrom.size();
    }
    // The name is granted one line's height even in a box too low for it; the header is then
    // capped at h and paint clips the rest.
    m_shownName = FittedText::fit(m_name, m_nameFont, textWidth, std::max(nameLine, room())).lines;
    y += nameLine * m_shownName.size();
    m_headerHeight = std::min(h, y + kFitPadding);

    double top = m_headerHeight;
    const auto compartment = [&](const QStringList &lines, QStringList &shown) {
        shown.clear();
        // A compartment needs both insets and one full line, otherwise it is dropped with height
        // 0.
        if (lines.isEmpty() || h - top < 2 * kFitPadding + attributeLine)
            return 0.0;
        shown = FittedText::fit(lines.join(QLatin1Char('\n')), m_attributeFont, textWidth,
                                h - top - 2 * kFitPadding).lines;
        const double height = std::min(h - top, 2 * kFitPadding + attributeLine * shown.size());
        // top moves down by the height used, so the calls below must follow the order in which
        // paint stacks the compartments. With h 100, a header of 30 and lines of 12, three
        // attributes take 44 and leave 26, room for one line of parts.
        top += height;
        return height;
    };
    // Cleared first because a compartment switched off is not laid out below and would keep its
    // former lines and height.
    m_attributesHeight = m_partsHeight = m_extraHeight = 0.0;
    m_shownAttributes.clear();
    m_shownParts.clear();
    m_shownExtra.clear();
    if (m_showAttributes) {
        m_attributesHeight = compartment(m_attributeLines, m_shownAttributes);
        m_partsHeight = compartment(m_partLines, m_shownParts);
    }
    if (m_showExtraLines)
        m_extraHeight = compartment(m_extraLines, m_shownExtra);
    m_rect = QRectF(QPointF(0, 0), m_fileSize);
    setToolTip(wholeText());
}

void BlockItem::updateGeometry()
{
    // Must come before m_rect changes in either branch, as Qt needs the old bounds to keep its
    // scene index right.
    prepareGeometryChange();
    if (hasFileSize()) {
        fitToFileSize();
        return;
    }
    m_shownStereotype = showsStereotypeLine() ? QStringList{stereotypeText()} : QStringList();
    m_shownFrom = showsFromLine() ? QStringList{QStringLiteral("from ") + m_externalPackage} : QStringList();
    m_shownName = QStringList{m_name};
    m_shownAttributes = m_showAttributes ? m_attributeLines : QStringList();
    m_shownParts = m_showAttributes ? m_partLines : QStringList();
    m_shownExtra = m_showExtraLines ? m_extraLines : QStringList();
    const QFontMetricsF nameFm(m_nameFont);
    const QFontMetricsF stereoFm(m_stereotypeFont);
    const QFontMetricsF attrFm(m_attributeFont);

    double width = kMinimumWidth;
    m_headerHeight = kPadding;
    if (showsStereotypeLine()) {
        width = std::max(width, stereoFm.horizontalAdvance(stereotypeText()) + kSideMargin);
        m_headerHeight += stereoFm.height() + kLineGap;
    }
    if (showsFromLine()) {
        width = std::max(width, stereoFm.horizontalAdvance(QStringLiteral("from ") + m_externalPackage)
                                    + kSideMargin);
        m_headerHeight += stereoFm.height() + kLineGap;
    }
    width = std::max(width, nameFm.horizontalAdvance(m_name) + kSideMargin);
    m_headerHeight += nameFm.height() + kPadding;
    double total = m_headerHeight;

    m_attributesHeight = m_partsHeight = m_extraHeight = 0.0;
    if (m_showAttributes) {
        m_attributesHeight = compartmentHeight(m_attributeLines, attrFm, width);
        m_partsHeight = compartmentHeight(m_partLines, attrFm, width);
    }
    if (m_showExtraLines)
        m_extraHeight = compartmentHeight(m_extraLines, attrFm, width);
    total += m_attributesHeight + m_partsHeight + m_extraHeight;
    m_rect = QRectF(0, 0, width, total);
}

void BlockItem::setExternal(bool external, const QString &packageName)
{
    m_isExternal = external;
    m_externalPackage = packageName;
    // Call this after applyStyle, which would overwrite these colours; the border width stays as
    // it was. Hiding the attributes also hides the parts, since both hang on one flag.
    if (external) {
        m_headerColor = QColor(255, 245, 220);
        m_bodyColor = QColor(255, 250, 240);
        m_borderColor = QColor(180, 140, 100);
        m_showAttributes = false;
    }
    updateGeometry();
    update();
}

RhapsodyClass::Ptr BlockItem::rhapsodyClass() const
{
    return m_class;
}

void BlockItem::setBadges(const QStringList &badges)
{
    m_badges = badges;
    // Badges are painted over the box and take no part in the layout, so a repaint is enough.
    update();
}

void BlockItem::addConnection(QGraphicsItem *item, bool flag)
{
    // Duplicates are not filtered: an item added twice is held twice. The pointers are kept
    // without ownership.
    m_connections.append(qMakePair(item, flag));
}

void BlockItem::removeConnection(QGraphicsItem *item)
{
    // Searches from the end and stops at the first hit, so one call drops the latest entry for the
    // item, whatever its flag.
    for (qsizetype i = m_connections.size() - 1; i >= 0; --i) {
        if (m_connections.at(i).first == item) {
            m_connections.removeAt(i);
            return;
        }
    }
}

void BlockItem::clearConnections()
{
    m_connections.clear();
}

QRectF BlockItem::boundingRect() const
{
    // Half the pen lies outside the rectangle and selection widens it by 1: a border of 4 reaches
    // 2.5 when selected, within the 6 added here.
    const double grow = m_borderWidth + 2.0;
    return m_rect.adjusted(-grow, -grow, grow, grow);
}

void BlockItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const double width = m_rect.width();
    const bool selected = option && (option->state & QStyle::State_Selected);
    QPen outline(selected ? QColor(Qt::blue) : m_borderColor, selected ? m_borderWidth + 1 : m_borderWidth,
                 Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(outline);
    painter->setBrush(m_headerColor);
    painter->drawRect(QRectF(0, 0, width, m_headerHeight));
    const double bodyHeight = m_rect.height() - m_headerHeight;
    // A rest of 10 or less gets no body rectangle; in a block sized by its text the rest is 0 when
    // there are no compartments.
    if (bodyHeight > 10) {
        painter->setBrush(m_bodyColor);
        painter->drawRect(QRectF(0, m_headerHeight, width, bodyHeight));
    }

    // Texts stay inside a box of the file's size.
    const bool fitted = hasFileSize();
    if (fitted) {
        painter->save();
        // Set after the rectangles are drawn, so it cuts the texts and badges but not the outline;
        // the save is paired with the restore at the end.
        painter->setClipRect(m_rect.adjusted(-m_borderWidth, -m_borderWidth, m_borderWidth, m_borderWidth));
    }
    const double padding = fitted ? kFitPadding : kPadding;
    // These must match the layout: fitToFileSize counts insets of 4 and no gaps, updateGeometry 8
    // and 4. Otherwise the lines would drift from the measured heights.
    const double gap = fitted ? 0.0 : kLineGap;

    // Header texts, centred.
    double y = padding;
    // y runs on between the calls, so their order is the order of the lines from top to bottom.
    auto centred = [&](const QStringList &lines, const QFont &font, const QColor &colour) {
        const QFontMetricsF fm(font);
        painter->setFont(font);
        painter->setPen(colour);
        for (const QString &text : lines) {
            painter->drawText(QPointF((width - fm.horizontalAdvance(text)) / 2, y + fm.ascent()), text);
            y += fm.height() + gap;
        }
    };
    centred(m_shownStereotype, m_stereotypeFont, QColor(Qt::darkGray));
    centred(m_shownFrom, m_stereotypeFont, QColor(100, 100, 180));
    centred(m_shownName, m_nameFont, QColor(Qt::black));

    const QPen separator(m_borderColor, 1);
    auto compartment = [&](const QStringList &lines, double top, double height) {
        if (lines.isEmpty() || height <= 0)
            return;
        // The pen is set on each call because drawLines leaves it black.
        painter->setPen(separator);
        painter->drawLine(QPointF(0, top), QPointF(width, top));
        drawLines(painter, lines, m_attributeFont, top, padding, gap);
    };
    if (m_showAttributes) {
        // The line under the header stands also when only parts follow.
        if (!m_shownAttributes.isEmpty() || !m_shownParts.isEmpty()) {
            painter->setPen(separator);
            painter->drawLine(QPointF(0, m_headerHeight), QPointF(width, m_headerHeight));
        }
        compartment(m_shownAttributes, m_headerHeight, m_attributesHeight);
        // Each top is the sum of the heights before it, so a dropped compartment with height 0
        // leaves no hole.
        compartment(m_shownParts, m_headerHeight + m_attributesHeight, m_partsHeight);
    }
    if (m_showExtraLines)
        compartment(m_shownExtra, m_headerHeight + m_attributesHeight + m_partsHeight, m_extraHeight);

    if (!m_badges.isEmpty()) {
        QFont badgeFont(QStringLiteral("Sans"), 6);
        badgeFont.setWeight(QFont::Bold);
        const QFontMetricsF fm(badgeFont);
        painter->setFont(badgeFont);
        const double right = width - kPadding;
        double badgeY = 4.0;
        for (const QString &badge : m_badges) {
            const double w = fm.horizontalAdvance(badge) + 6;
            const double h = fm.height() + 2;
            QColor fill(100, 100, 200);
            // The tests run in order, so a badge holding both SPEC and CP is green.
            if (badge.contains(QLatin1String("SPEC"), Qt::CaseInsensitive))
                fill = QColor(0, 128, 0);
            else if (badge.contains(QLatin1String("CP"), Qt::CaseInsensitive))
                fill = QColor(255, 128, 0);
            else if (badge.contains(QLatin1String("GEN"), Qt::CaseInsensitive))
                fill = QColor(128, 0, 128);
            const QRectF box(right - w, badgeY, w, h);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(box, 3.0, 3.0);
            painter->setPen(Qt::white);
            painter->drawText(box, Qt::AlignCenter, badge);
            // With a font height of 8 the first box is 10 high and the next badge starts at 16.
            badgeY += h + 2;
        }
    }
    if (fitted)
        painter->restore();
}

QVariant BlockItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // value holds the new position in the parent's coordinates, and the item has already moved
    // when the callback runs.
    if (change == ItemPositionHasChanged && m_positionChangedCallback)
        m_positionChangedCallback(this, value.toPointF());
    return QGraphicsItem::itemChange(change, value);
}

} // namespace quillmar
