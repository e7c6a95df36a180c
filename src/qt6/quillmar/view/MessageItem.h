#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QLineF>
#include <QPolygonF>
#include <QString>

namespace quillmar {

class LifelineItem;

// A message between two lifelines at a fixed height: a line whose style and head follow the
// message kind, labelled above its middle. Keeps the end points it was made with.
class MessageItem : public QGraphicsItem
{
public:
    MessageItem(LifelineItem *source, LifelineItem *target, double y, QGraphicsItem *parent = nullptr);
    ~MessageItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updatePosition();
    QString displayText() const;
    // A message from a lifeline to itself, drawn as a loop out to the right and back.
    bool isSelfMessage() const;
    // A time interval: the time between two heights of one lifeline, not a call.
    bool isTimeInterval() const;
    // The drawn line: the two ends, the loop of a self-message, or the upright stroke of a
    // time interval beside its lifeline.
    QPolygonF path() const;

    static constexpr double SelfLoopWidth = 40.0;
    static constexpr double SelfLoopHeight = 20.0;
    // The kind of a time interval: an upright mark with a tick at each end, no arrow head.
    static constexpr int TimeIntervalKind = 5;
    static constexpr double IntervalTick = 6.0;

    LifelineItem *m_source = nullptr;
    LifelineItem *m_target = nullptr;
    QLineF m_line;
    double m_y = 0.0;
    QString m_name;
    QString m_sequenceNumber;
    int m_messageKind = 0;
    QFont m_font;
    // A time interval's end, in the lifeline's coordinates as m_y, and how far right of the
    // lifeline its mark stands.
    double m_endY = 0.0;
    double m_markOffset = 30.0;

private:
    QPointF labelBaseline(const QString &text) const;
};

} // namespace quillmar
