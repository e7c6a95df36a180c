#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace quillmar {

class TransitionItem;

// One state of a state machine: a dot (initial), a bullseye (final), a diamond (choice or
// condition connector), a small dot (junction), a circled H (history), an X (termination), a
// named circle (diagram connector) or a rounded box with the name and its entry, do and exit
// lines. A moved state re-routes its
// registered transitions, then reports the move through the callback.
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
    // "entry / ...", "do / ...", "exit / ..." for the texts that are set, in that order; a
    // text of several lines gives several lines, the later ones indented.
    QStringList actionLines() const;
    // Drawn as one of the small symbols, not as a box.
    bool isPseudoState() const;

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
};

} // namespace quillmar
