#pragma once

#include "view/FittedText.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>

namespace quillmar {

struct DiagramItem;

// An actor: a stick figure with its name below. Reports its moves to
// m_movedCallback when one is set.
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

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

public:
    // The stick figure's outline in item coordinates, the name below it left out: around the
    // head, out to the hands, down to the feet, as far as the strokes are painted.
    QPolygonF figureOutline() const;

    QString m_name;
    QString m_guid;
    // Called after each change of position (the drawn diagram redraws its lines).
    std::function<void(QGraphicsItem *)> m_movedCallback;
    QRectF m_rect;
    QColor m_lineColor = QColor(Qt::black);
    QFont m_font;

private:
    QSizeF nameBox() const;
    mutable FittedTextCache m_fittedName;
};

} // namespace quillmar
