#pragma once

#include "view/FittedText.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>

namespace quillmar {

class TransitionItem;
struct DiagramItem;

// One state of a state machine: a dot (initial), a bullseye (final), a diamond (choice or
// condition connector), a small dot (junction), a circled H (history) or H* (deep history), an X
// (termination), a named circle (diagram connector), a rounded box with the name and its entry,
// do and exit lines (an AND state adds its dashed region separators), a pentagon pointing right
// with the send text (send action), a pentagon notched on the left with its event (accept
// event) or an hourglass with its name and delay below (accept time event). A region draws
// nothing of its own: its AND state frames it. A moved state re-routes its registered
// transitions, then reports the move through the callback.
class StateItem : public QGraphicsItem
{
public:
    StateItem(const QString &name, int stateType, QGraphicsItem *parent = nullptr);
    // Leaves no transition pointing at a deleted state.
    ~StateItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updateGeometry();
    void addTransition(TransitionItem *t);
    void removeTransition(TransitionItem *t);
    void clearTransitions();
    // "entry / ...", "do / ...", "exit / ..." for the texts that are set, in that order, then
    // the internal transitions; a text of several lines gives several lines, the later ones
    // indented.
    QStringList actionLines() const;
    // Drawn as one of the small symbols, not as a box.
    bool isPseudoState() const;
    // The lines under the name of a send-action, accept-event or time-event state: its send
    // text, its event or its delay; empty for the other kinds.
    QStringList kindLines() const;
    // Where transitions end: the symbol or box, without the texts drawn beside it.
    QRectF shapeRect() const;
    // The outline paint() draws, in item coordinates: the rounded box, the ellipse of a round
    // symbol, a condition's diamond, a signal's pointed box.
    QPolygonF drawnOutline() const;
    // Where the name and the lines under it are drawn, in item coordinates; text that does
    // not fit a box the file sizes wraps there and is cut with an ellipsis.
    QRectF nameArea() const;
    QRectF linesArea() const;
    // The name and every line of the state: its tooltip, whatever the box shows.
    QString fullText() const;
    // The name's lines as a box the file sizes shows them.
    QStringList shownName() const;
    // The texts in the fonts the diagram's graphic gives them: the name, and the entry, exit
    // and internal-transition lines; a text it sets no font for keeps the state's own.
    void setFileFonts(const DiagramItem &graphic);

    QString m_name;
    QString m_guid;
    int m_stateType = 0;
    QString m_entryAction;
    QString m_exitAction;
    QString m_doActivity;
    QRectF m_rect;
    // The least size of a state box: a composite state keeps the outline of the file, which
    // holds its sub-states.
    QSizeF m_outlineSize;
    // The event an accept-event state waits for, the delay of a time-event state.
    QString m_acceptedEvent;
    QString m_duration;
    // An AND state's separators between its regions, in item coordinates.
    QList<QLineF> m_separators;
    // The size the file draws a state box at: the box keeps it and its texts fit inside.
    // Empty where no file places the state (sizes then come from the texts).
    QSizeF m_fileSize;
    // The box holds other states: its name stays in the band at its top, and a move carries
    // the states (and entry dots) inside it along.
    bool m_holdsStates = false;
    // Internal transitions (trigger[guard]/action), listed under the entry, do and exit lines.
    QStringList m_internalTransitions;
    double m_nameHeight = 0.0;
    double m_actionsHeight = 0.0;
    QColor m_fillColor = QColor(255, 255, 230);
    QColor m_lineColor = QColor(Qt::black);
    QFont m_nameFont;
    QFont m_actionFont;
    QList<TransitionItem *> m_transitions;
    std::function<void(StateItem *, const QPointF &)> m_positionChangedCallback;

    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class TransitionItem;
    // Every transition that ends here, registered or not: told when this state goes.
    QList<TransitionItem *> m_endOf;
    // During one move of a composite: what lies inside it, and where it stood.
    QList<StateItem *> m_carried;
    QPointF m_carriedFrom;
    // The fitted texts of a box the file sizes, kept between paints.
    mutable FittedTextCache m_fittedName;
    mutable FittedTextCache m_fittedLines;
};

} // namespace quillmar
