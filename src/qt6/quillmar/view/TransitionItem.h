#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "view/LabelAnchor.h"

namespace quillmar {

class StateItem;

// A transition between two states: a line from outline to outline with a filled head at the
// target and a label made of trigger, guard and action. Where the file draws the line it
// follows the file's route instead (source port, bends, target port), its ends moved with
// their states, and its label stands at the file's place or, unplaced, beside the line clear
// of the state boxes; as the states move the label keeps its offset from its line. A
// transition from a state to itself is a loop. Lives at the scene origin without a
// parent, so its line is in scene coordinates.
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
    // The file's course of the line in diagram coordinates, source to target: from now on the
    // line follows it (axis-parallel segments stay so when rectilinear) and moves its ends
    // with the states. sourceBody and targetBody are the states' shapes where the file draws
    // them (null: where they stand now); labelPlace is where the file puts the label, null
    // for the default place.
    void setFileRoute(const QList<QPointF> &route, bool rectilinear, const QRectF &labelPlace = QRectF(),
                      const QRectF &sourceBody = QRectF(), const QRectF &targetBody = QRectF());
    // The drawn course, source end to target end (the arrowhead's point), in scene
    // coordinates: the route, or the loop of a transition to its own state; empty for a
    // straight line (m_line).
    QList<QPointF> path() const { return m_path; }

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
    // The label's rectangle beside the path: at the file's place (moved with the line), else
    // beside its longest segment where no state box lies under it.
    QRectF placeLabel() const;

    QList<QPointF> m_path;
    QList<QPointF> m_fileRoute;
    bool m_rectilinear = false;
    QRectF m_fileLabelPlace;
    // Where the end states stood when the route was given (their shapes, scene coordinates).
    QRectF m_fileSourceRect;
    QRectF m_fileTargetRect;
    // The label's rectangle on a path; null on a straight line or without a label.
    QRectF m_labelBox;
    // Where the label stands beside its own line, kept while the states move: taken on the
    // file's course for a label the file places, else where the label was first put clear of
    // the boxes.
    LabelAnchor m_labelAnchor;
};

} // namespace quillmar
