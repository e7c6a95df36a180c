#pragma once

#include <QGraphicsItem>
#include <QLineF>
#include <QString>

namespace quillmar {

// A connector between any two items: a straight line clipped at both items' scene bounds,
// a decoration and a label at each end. Whoever moves the connected items re-routes it.
class AssociationItem : public QGraphicsItem
{
public:
    AssociationItem(QGraphicsItem *source, QGraphicsItem *target, QGraphicsItem *parent = nullptr);
    ~AssociationItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updatePosition();
    QPointF edgePoint(QGraphicsItem *item, const QPointF &towards) const;
    void drawEndDecoration(QPainter *painter, const QPointF &point, const QPointF &direction, int kind) const;

    QGraphicsItem *m_source = nullptr;
    QGraphicsItem *m_target = nullptr;
    QLineF m_line;
    // 0 none, 1 open arrow, 2 hollow triangle, 3 hollow diamond, 4 filled diamond
    int m_sourceDecoration = 0;
    int m_targetDecoration = 1;
    QString m_sourceName;
    QString m_targetName;
    QString m_sourceLabel;
    QString m_targetLabel;

private:
    QPointF direction() const;
    QPointF labelOffset() const;
};

} // namespace quillmar
