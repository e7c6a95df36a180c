#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>

namespace quillmar {

// An actor: a stick figure with its name below. Reports no moves.
class ActorItem : public QGraphicsItem
{
public:
    explicit ActorItem(const QString &name, QGraphicsItem *parent = nullptr);
    ~ActorItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setSize(const QRectF &rect);

    QString m_name;
    QString m_guid;
    QRectF m_rect;
    QColor m_lineColor = QColor(Qt::black);
    QFont m_font;
};

} // namespace quillmar
