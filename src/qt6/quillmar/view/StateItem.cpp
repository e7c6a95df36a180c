/*
 * Draws one node of a state chart as a graphics item and keeps the transitions attached to it in
 * step when it moves. updateGeometry() turns the kind, texts, fonts and file sizes into m_rect and
 * the heights of the name band and the lines below it; nameArea(), linesArea(), paint() and
 * drawnOutline() then work from those values. A change to the texts, fonts or sizes therefore
 * needs updateGeometry() before the next painting. When a state that holds others is moved,
 * itemChange() collects the held states before the move and shifts them afterwards, then re-routes
 * the transitions.
 */
#include "view/StateItem.h"

#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyState.h"
#include "view/DiagramFonts.h"
#include "view/DrawnOutline.h"
#include "view/FittedText.h"
#include "view/TransitionItem.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace quillmar {

StateItem::StateItem(const QString &name, int stateType, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_name(name), m_stateType(stateType)
{
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange(), so
    // held states would stay behind and transitions would keep their old routes.
    setFlag(ItemIsSelectable);
    setFlag(ItemIsMovable);
    setFlag(ItemSendsGeometryChanges);
    m_nameFont.setPointSize(10);
    m_nameFont.setWeight(QFont::Bold);
    m_actionFont.setPointSize(8);
    if (m_stateType == RhapsodyState::Region) {
        // Part of its AND state: clicks and drags go to what lies in it or under it.
        setFlag(ItemIsSelectable, false);
        // ItemIsMovable stays set, but an item that accepts no mouse button never receives the
        // press that starts a drag.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    // Comes after the fonts are set, because the sizes are measured with them.
    updateGeometry();
}

// Tells the transitions listed in m_endOf that this state is going. The loop runs over a local
// copy and both member lists are already empty, so a call back into this object during
// detachState() cannot disturb it.
StateItem::~StateItem()
{
    const QList<TransitionItem *> ending = m_endOf;
    m_endOf.clear();
    m_transitions.clear();
    for (TransitionItem *t : ending)
        t->detachState(this);
}

// Builds the lines shown below the name, in the order entry, do, exit, internal reactions. Empty
// texts add nothing. For example, an entry action of "a();", a line break and a tab before "b();"
// gives "entry / a();" and then "b();" indented by eight spaces: four from the tab and four as a
// continuation line.
QStringList StateItem::actionLines() const
{
    QStringList lines;
    auto add = [&lines](const QString &prefix, const QString &text) {
        if (text.isEmpty())
            return;
        // A text on one line is taken as it is, without trimming.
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
            // Only the first line that is not blank carries the prefix and loses its own
            // indentation; later ones are set in by four more spaces.
            lines.append(first ? prefix + line.trimmed() : QStringLiteral("    ") + line);
            first = false;
        }
        // A text of several lines that are all blank still shows its bare prefix, such as "entry
        // /". An internal reaction has no prefix and leaves no line.
        if (first && !prefix.isEmpty())
            lines.append(prefix.trimmed());
    };
    add(QStringLiteral("entry / "), m_entryAction);
    add(QStringLiteral("do / "), m_doActivity);
    add(QStringLiteral("exit / "), m_exitAction);
    for (const QString &reaction : m_internalTransitions)
        add(QString(), reaction);
    return lines;
}

// Region, TimeEvent, SendAction and AcceptEvent do not count as pseudo states; they fall to the
// default together with ordinary states.
bool StateItem::isPseudoState() const
{
    switch (m_stateType) {
    case RhapsodyState::Initial:
    case RhapsodyState::Final:
    case RhapsodyState::Choice:
    case RhapsodyState::Junction:
    case RhapsodyState::History:
    case RhapsodyState::DeepHistory:
    case RhapsodyState::Termination:
    case RhapsodyState::DiagramConnector:
        return true;
    default:
        return false;
    }
}

// Gives the text that belongs to the kind itself: what is sent, what is accepted or the delay.
// Lines are trimmed on both sides, so indentation is lost here, unlike in actionLines(). For other
// kinds the text stays empty, and the single empty piece that split() returns is dropped, which
// leaves an empty list.
QStringList StateItem::kindLines() const
{
    QString text;
    if (m_stateType == RhapsodyState::SendAction)
        text = m_entryAction;
    else if (m_stateType == RhapsodyState::AcceptEvent)
        text = m_acceptedEvent;
    else if (m_stateType == RhapsodyState::TimeEvent)
        text = m_duration;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

// The box with room for the pen. For a time event this leaves out the text under the hourglass,
// which boundingRect() includes.
QRectF StateItem::shapeRect() const
{
    return m_rect.adjusted(-2, -2, 2, 2);
}

namespace {

bool isSignal(int stateType)
{
    return stateType == RhapsodyState::SendAction || stateType == RhapsodyState::AcceptEvent;
}

} // namespace

// Where the name stands, in item coordinates, with 8 units free on either side and 14 more on the
// side of a notch or point. In a box 120 wide, an accept-event name runs from 22 to 112 and a
// send-action name from 8 to 98. Clamping to zero keeps a very small box from giving a negative
// size.
QRectF StateItem::nameArea() const
{
    const bool signal = isSignal(m_stateType);
    // The notch or the point takes its side of the texts.
    const double left = (m_stateType == RhapsodyState::AcceptEvent ? 14 : 0) + 8;
    const double width = std::max(0.0, m_rect.width() - (signal ? 14 : 0) - 16);
    if (m_fileSize.isEmpty())
        return QRectF(left, 4, width, std::max(0.0, m_nameHeight - 4));
    const bool lines = !(signal ? kindLines() : actionLines()).isEmpty();
    // A plain box the file sizes gives its whole height to a long name.
    if (!lines && !m_holdsStates)
        return QRectF(left, 2, width, std::max(0.0, m_rect.height() - 4));
    // With lines or held states below, the name has to stay within its band, whose height
    // updateGeometry() has worked out.
    return QRectF(left, 2, width, std::max(0.0, std::min(m_nameHeight, m_rect.height()) - 4));
}

// The room below the name band, 4 units under it and 2 above the lower edge. It uses the same side
// margins as nameArea() and shrinks to zero height when the band fills the box.
QRectF StateItem::linesArea() const
{
    const double left = (m_stateType == RhapsodyState::AcceptEvent ? 14 : 0) + 8;
    const double width = std::max(0.0, m_rect.width() - (isSignal(m_stateType) ? 14 : 0) - 16);
    const double top = m_nameHeight + 4;
    return QRectF(left, top, width, std::max(0.0, m_rect.height() - top - 2));
}

// The uncut text for the tooltip: the name first, then the same lines the kind shows, one below
// the other.
QString StateItem::fullText() const
{
    QStringList lines;
    if (!m_name.isEmpty())
        lines.append(m_name);
    lines += isSignal(m_stateType) || m_stateType == RhapsodyState::TimeEvent ? kindLines() : actionLines();
    return lines.join(QLatin1Char('\n'));
}

// Fits the name with the same font and area as paint() does for a box sized by the file. A box
// without a file size is painted with the name on one line instead.
QStringList StateItem::shownName() const
{
    return m_fittedName.fit(m_name, m_nameFont, nameArea().size()).lines;
}

// The current fonts go in with those of the file, and the sizes are measured again afterwards,
// since text widths and line heights depend on both fonts.
void StateItem::setFileFonts(const DiagramItem &graphic)
{
    m_nameFont = diagramFont(graphic.nameFont(), m_nameFont);
    m_actionFont = diagramFont(graphic.textFont, m_actionFont);
    updateGeometry();
    update();
}

namespace {

// The outline of a send-action (pointing right) or accept-event state (notched on the left).
QPolygonF signalShape(const QRectF &r, bool send)
{
    // The tip is 14 deep but at most half the height, so its slopes never get flatter than 45
    // degrees: a box 40 high gets 14, one 20 high gets 10. The text areas set aside 14 in either
    // case.
    const double tip = std::min(14.0, r.height() / 2);
    if (send) {
        return QPolygonF({r.topLeft(), QPointF(r.right() - tip, r.top()), QPointF(r.right(), r.center().y()),
                          QPointF(r.right() - tip, r.bottom()), r.bottomLeft()});
    }
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(),
                      QPointF(r.left() + tip, r.center().y())});
}

// Where a time event's name and delay stand: centred under its hourglass.
QRectF timeTextRect(const StateItem &item)
{
    // Measures the same lines with the same step, font height plus 2, as the time event branch of
    // paint(). boundingRect() relies on this rectangle, so a change to the line layout has to be
    // made in both places or text is drawn outside the item's bounds.
    const QFontMetricsF metrics(item.m_actionFont);
    QStringList lines = item.kindLines();
    lines.prepend(item.m_name);
    double width = 0;
    for (const QString &line : std::as_const(lines))
        width = std::max(width, metrics.horizontalAdvance(line));
    const double height = lines.size() * (metrics.height() + 2);
    return QRectF(item.m_rect.center().x() - width / 2, item.m_rect.bottom() + 3, width, height);
}

} // namespace

// Works out m_rect in one of three ways: a size that belongs to the kind, the size given by the
// file with the texts fitted into it, or a size grown from the texts.
void StateItem::updateGeometry()
{
    // The scene has to hear of the change before m_rect is altered, because boundingRect() is
    // built from it and the scene's index would otherwise keep the old area.
    prepareGeometryChange();
    if (!m_name.isEmpty())
        setToolTip(fullText());
    // The kinds handled in this switch return without touching m_nameHeight and m_actionsHeight.
    // paint() draws them without using either.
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
    case RhapsodyState::DeepHistory:
        m_rect = QRectF(0, 0, 24, 24);
        return;
    case RhapsodyState::TimeEvent:
        m_rect = QRectF(0, 0, 20, 30);
        return;
    case RhapsodyState::Region:
        // The part of its AND state the file gives it.
        m_rect = QRectF(QPointF(0, 0), m_outlineSize.isEmpty() ? QSizeF(100, 40) : m_outlineSize);
        return;
    case RhapsodyState::Termination:
        m_rect = QRectF(0, 0, 20, 20);
        return;
    // A name 40 wide gives an ellipse of 52 by 24; a short one stays a circle of 24.
    case RhapsodyState::DiagramConnector:
        // Connectors of one name join: the name is the point of it.
        m_rect = QRectF(0, 0, std::max(24.0, QFontMetricsF(m_actionFont).horizontalAdvance(m_name) + 12), 24);
        return;
    default:
        break;
    }
    const QFontMetricsF nameMetrics(m_nameFont);
    const bool signal = m_stateType == RhapsodyState::SendAction || m_stateType == RhapsodyState::AcceptEvent;
    if (!m_fileSize.isEmpty()) {
        // The file's size: the texts adapt to the box, never the box to the texts.
        m_rect = QRectF(QPointF(0, 0), m_fileSize);
        const QStringList lines = signal ? kindLines() : actionLines();
        m_nameHeight = nameMetrics.height() + 8;
        // A box that holds states keeps a name band of one line, so the name does not spread over
        // what lies inside. Without lines below, nameArea() already gives the name of a plain box
        // the full height.
        if (!lines.isEmpty() && !m_holdsStates && !m_name.isEmpty()) {
            // A long name takes the lines it needs of what the box leaves beside the lines below
            // it, one at least.
            const double width = std::max(0.0, m_rect.width() - (signal ? 14 : 0) - 16);
            const qsizetype rest =
                FittedText::fit(lines.join(QLatin1Char('\n')), m_actionFont, width, m_rect.height()).lines.size();
            // Example: a box 100 high with two lines of 13 leaves 100 - 26 - 6 = 68 for the name.
            // With a name font 16 high the band starts at 24; a name that needs three lines raises
            // it to 3 * 16 + 8 = 56, and one that needs five would want 88 and is held at 68.
            const double room = m_rect.height() - rest * QFontMetricsF(m_actionFont).height() - 6;
            if (room > m_nameHeight) {
                const qsizetype needed = FittedText::fit(m_name, m_nameFont, width, room - 4).lines.size();
                m_nameHeight = std::max(m_nameHeight, std::min(needed * nameMetrics.height() + 8, room));
            }
        }
        // A box lower than one name line gives the name its whole height and leaves nothing for
        // the lines: at a height of 20, a band of 24 becomes 20 and m_actionsHeight becomes 0.
        m_nameHeight = std::min(m_nameHeight, m_rect.height());
        m_actionsHeight = lines.isEmpty() ? 0 : std::max(0.0, m_rect.height() - m_nameHeight);
        return;
    }
    // The pointed or notched side takes room beside the texts.
    double width = nameMetrics.horizontalAdvance(m_name) + 16 + (signal ? 14 : 0);
    m_nameHeight = nameMetrics.height() + 8;
    const QStringList lines = signal ? kindLines() : actionLines();
    if (lines.isEmpty()) {
        m_actionsHeight = 0;
    } else {
        const QFontMetricsF actionMetrics(m_actionFont);
        // Each line takes its font height plus 2, and 8 more are split above and below the block.
        // paint() starts 4 under the band and moves on by the same step, so the two must agree.
        // Three lines of 13 make 3 * 15 + 8 = 53.
        m_actionsHeight = lines.size() * (actionMetrics.height() + 2) + 8;
        for (const QString &line : lines)
            width = std::max(width, actionMetrics.horizontalAdvance(line) + 16 + (signal ? 14 : 0));
    }
    // The box is at least 100 by 40, and m_outlineSize can only enlarge it, never cut the texts.
    m_rect = QRectF(0, 0, std::max({100.0, width, m_outlineSize.width()}),
                    std::max({40.0, m_nameHeight + m_actionsHeight, m_outlineSize.height()}));
}

// Ignores null and repeats, so a move updates each attached transition once.
void StateItem::addTransition(TransitionItem *t)
{
    if (t && !m_transitions.contains(t))
        m_transitions.append(t);
}

void StateItem::removeTransition(TransitionItem *t)
{
    m_transitions.removeAll(t);
}

// Leaves m_endOf alone, so the destructor still notifies the transitions listed there.
void StateItem::clearTransitions()
{
    m_transitions.clear();
}

// For a time event the name and delay under the hourglass belong to the item's area too; without
// them the scene would not repaint that text properly. The margin of 2 covers the half of the pen
// that lies outside the shape.
QRectF StateItem::boundingRect() const
{
    if (m_stateType == RhapsodyState::TimeEvent)
        return (m_rect | timeTextRect(*this)).adjusted(-2, -2, 2, 2);
    return m_rect.adjusted(-2, -2, 2, 2);
}

namespace {

// Set while a composite moves what it holds: the held composites do not carry again.
bool g_carrying = false;

} // namespace

// Carries held states along in two steps. Before the move, while pos() is still the old place, it
// notes which states lie wholly inside the box; after the move it shifts them by the difference.
// Moving from (100, 100) to (130, 110) shifts each by (30, 10). Outside a scene nothing can be
// looked up, so nothing is carried.
QVariant StateItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The search also finds states nested deeper, inside held composites. If those composites
    // carried their own contents as well, the deeper states would be moved twice, hence the
    // g_carrying test.
    if (change == ItemPositionChange && m_holdsStates && !g_carrying && scene()) {
        m_carried.clear();
        const QList<QGraphicsItem *> inside = scene()->items(mapRectToScene(m_rect), Qt::ContainsItemBoundingRect);
        for (QGraphicsItem *item : inside) {
            auto *state = dynamic_cast<StateItem *>(item);
            // A selected state is moved by the drag itself.
            if (state && state != this && !state->isSelected())
                m_carried.append(state);
        }
        m_carriedFrom = pos();
    }
    if (change == ItemPositionHasChanged && !m_carried.isEmpty()) {
        const QList<StateItem *> carried = m_carried;
        // Emptied before the moves, so that a later position change that collects nothing does not
        // shift a stale list.
        m_carried.clear();
        const QPointF delta = pos() - m_carriedFrom;
        g_carrying = true;
        for (StateItem *state : carried)
            state->moveBy(delta.x(), delta.y());
        g_carrying = false;
    }
    // Runs after the held states have moved, so a transition between this state and one inside it
    // is routed with both ends in place. The callback comes last and gets the new position.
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

// Kinds with a shape of their own are drawn completely in the switch and return; the rest share
// the box or signal shape with a name and lines below it. The fitted and the grown layout then
// part ways on m_fileSize, as they do in updateGeometry().
void StateItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Without an option the state is drawn as unselected.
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
        // Filled with the pen's colour, so a selected junction turns blue as a whole.
        painter->setBrush(outline.color());
        painter->drawEllipse(m_rect);
        return;
    case RhapsodyState::History:
    case RhapsodyState::DeepHistory: {
        painter->setBrush(Qt::white);
        painter->drawEllipse(m_rect);
        QFont font = m_actionFont;
        font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->drawText(m_rect, Qt::AlignCenter,
                          m_stateType == RhapsodyState::DeepHistory ? QStringLiteral("H*") : QStringLiteral("H"));
        return;
    }
    case RhapsodyState::Region:
        // Placed by the file, its AND state draws the frame and the separators around it;
        // laid out on its own (no drawing), a dashed frame with its name shows it.
        if (m_outlineSize.isEmpty()) {
            // m_outlineSize is what tells the two cases apart: when it is empty, updateGeometry()
            // has used the stand-by size of 100 by 40.
            painter->setPen(QPen(m_lineColor, 1.0, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(m_rect, 6, 6);
            painter->setFont(m_actionFont);
            painter->drawText(m_rect, Qt::AlignCenter, m_name);
        }
        return;
    case RhapsodyState::TimeEvent: {
        // An hourglass: two triangles meeting at the centre.
        painter->setBrush(m_fillColor);
        const QRectF &r = m_rect;
        painter->drawPolygon(QPolygonF({r.topLeft(), r.topRight(), r.center()}), Qt::OddEvenFill);
        painter->drawPolygon(QPolygonF({r.center(), r.bottomRight(), r.bottomLeft()}), Qt::OddEvenFill);
        painter->setPen(Qt::black);
        painter->setFont(m_actionFont);
        const QFontMetricsF fm(m_actionFont);
        const QRectF text = timeTextRect(*this);
        QStringList lines = kindLines();
        lines.prepend(m_name);
        double y = text.top();
        for (const QString &line : std::as_const(lines)) {
            painter->drawText(QRectF(text.left(), y, text.width(), fm.height()), Qt::AlignHCenter, line);
            y += fm.height() + 2;
        }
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
    const bool signal = m_stateType == RhapsodyState::SendAction || m_stateType == RhapsodyState::AcceptEvent;
    painter->setBrush(m_fillColor);
    // The corner radius of 15 and the signal shape are repeated in drawnOutline() and have to stay
    // the same there.
    if (signal)
        painter->drawPolygon(signalShape(m_rect, m_stateType == RhapsodyState::SendAction), Qt::OddEvenFill);
    else
        painter->drawRoundedRect(m_rect, 15, 15);
    if (!m_separators.isEmpty()) {
        // The regions of an AND state, apart as the file draws them.
        painter->setPen(QPen(m_lineColor, 1.0, Qt::DashLine));
        for (const QLineF &line : std::as_const(m_separators))
            painter->drawLine(line);
    }
    // The notch or the point takes its side of the texts.
    const double left = m_stateType == RhapsodyState::AcceptEvent ? 14 : 0;
    painter->setPen(Qt::black);
    painter->setFont(m_nameFont);
    if (!m_fileSize.isEmpty()) {
        // Wrapped into the file's box and cut with an ellipsis; the tooltip has it all.
        const QRectF area = nameArea();
        FittedText::drawLines(painter, area, m_fittedName.fit(m_name, m_nameFont, area.size()).lines);
        const QStringList lines = signal ? kindLines() : actionLines();
        // linesArea() keeps 4 units above and 2 below the lines, so with less than 6 left under
        // the band there is no height to draw in, and the dividing line is left out too.
        if (lines.isEmpty() || m_rect.height() - m_nameHeight < 6)
            return;
        if (!signal) {
            painter->setPen(QPen(m_lineColor, 1.0));
            painter->drawLine(QPointF(0, m_nameHeight), QPointF(m_rect.width(), m_nameHeight));
        }
        painter->setPen(Qt::black);
        painter->setFont(m_actionFont);
        const QRectF linesBox = linesArea();
        FittedText::drawLines(painter, linesBox,
                              m_fittedLines.fit(lines.join(QLatin1Char('\n')), m_actionFont, linesBox.size()).lines,
                              Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    const double inner = m_rect.width() - (signal ? 14 : 0);
    painter->drawText(QRectF(left + 8, 4, inner - 16, m_nameHeight), Qt::AlignCenter, m_name);
    // Without lines m_actionsHeight is 0, while a single line already gives its font height plus
    // 10, so this test separates the two.
    if (m_actionsHeight <= 10)
        return;
    if (!signal) {
        painter->setPen(QPen(m_lineColor, 1.0));
        painter->drawLine(QPointF(0, m_nameHeight), QPointF(m_rect.width(), m_nameHeight));
    }
    painter->setPen(Qt::black);
    painter->setFont(m_actionFont);
    const QFontMetricsF fm(m_actionFont);
    double y = m_nameHeight + 4;
    for (const QString &line : signal ? kindLines() : actionLines()) {
        // drawText() with a point places the baseline there, so the ascent is added to make y the
        // top of the line.
        painter->drawText(QPointF(left + 8, y + fm.ascent()), line);
        y += fm.height() + 2;
    }
}

// The outline that paint() draws, as a polygon in item coordinates. The diamond and the signal
// shapes repeat their first point to close the line, which drawPolygon() does by itself when
// painting. In a 30 by 30 box the diamond runs (15, 0), (30, 15), (15, 30), (0, 15) and back to
// (15, 0).
QPolygonF StateItem::drawnOutline() const
{
    switch (m_stateType) {
    case RhapsodyState::Initial:
    case RhapsodyState::Final:
    case RhapsodyState::Junction:
    case RhapsodyState::History:
    case RhapsodyState::DeepHistory:
    case RhapsodyState::DiagramConnector:
        return DrawnOutline::ellipse(m_rect);
    case RhapsodyState::Choice:
        return QPolygonF({QPointF(m_rect.center().x(), m_rect.top()), QPointF(m_rect.right(), m_rect.center().y()),
                          QPointF(m_rect.center().x(), m_rect.bottom()), QPointF(m_rect.left(), m_rect.center().y()),
                          QPointF(m_rect.center().x(), m_rect.top())});
    // These kinds use their plain rectangle; for a time event that is the hourglass without the
    // text under it.
    case RhapsodyState::Region:
    case RhapsodyState::TimeEvent:
    case RhapsodyState::Termination:
        return QPolygonF(m_rect);
    case RhapsodyState::SendAction:
    case RhapsodyState::AcceptEvent: {
        QPolygonF shape = signalShape(m_rect, m_stateType == RhapsodyState::SendAction);
        shape.append(shape.first());
        return shape;
    }
    default:
        return DrawnOutline::roundedRect(m_rect, 15);
    }
}

} // namespace quillmar
