#pragma once

#include "view/FittedText.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>

namespace quillmar {

struct DiagramItem;

// An actor: a stick figure with its name below. Reports no moves.
class ActorItem : public QGraphicsItem
{
public:
    explicit ActorItem(const QString &name, QGraphicsItem *parent = nullptr);
    ~ActorItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setSize(const QRectF &rect);
    // The name in the font the diagram's graphic gives it (unset: the item's own).
    void setFileFonts(const DiagramItem &graphic);
    // The name's lines as drawn under the figure.
    QStringList shownName() const;

    QString m_name;
    QString m_guid;
    QRectF m_rect;
    QColor m_lineColor = QColor(Qt::black);
    QFont m_font;

private:
    QSizeF nameBox() const;
    mutable FittedTextCache m_fittedName;
};

} // namespace quillmar
