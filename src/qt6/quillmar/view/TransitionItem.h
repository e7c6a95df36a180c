#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QLineF>
#include <QString>
#include <QStringList>

namespace quillmar {

class StateItem;

// A transition between two states: a line from edge to edge with a filled head at the target
// and a label made of trigger, guard and action. Lives at the scene origin without a parent,
// so its line is in scene coordinates.
class TransitionItem : public QGraphicsItem
{
public:
    TransitionItem(StateItem *source, StateItem *target, QGraphicsItem *parent = nullptr);
    // Unregisters itself from its states.
    ~TransitionItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updatePosition();
    QPointF edgePoint(QGraphicsItem *item, const QPointF &towards) const;
    // trigger[guard] / action; "/action" when only an action is set.
    QString displayText() const;
    // The label's lines: an action of several lines gives several.
    QStringList labelLines() const;
    // Where the label stands, in scene coordinates; null without a label.
    QRectF labelRect() const;
    // Called by a state that goes away before its transition.
    void detachState(StateItem *state);

    StateItem *m_source = nullptr;
    StateItem *m_target = nullptr;
    QLineF m_line;
    QString m_label;
    QString m_trigger;
    QString m_guard;
    QString m_action;
    QFont m_font;
    // Sideways shift of the line, along its left-hand normal; keeps transitions between the
    // same two states apart.
    double m_offset = 0;

private:
    QPointF labelBaseline() const;
};

} // namespace quillmar
