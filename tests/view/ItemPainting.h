#pragma once

// Paints single graphics items into images for the view tests (whole scenes: ScenePicture.h).

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace quillmar::test {

// One item painted alone in item coordinates; `origin` is where item point (0, 0) lands.
struct ItemPicture
{
    QImage image;
    QPointF origin;

    // Alpha of the pixel that holds the item point p.
    int alphaAt(const QPointF &p) const
    {
        const QPointF q = p + origin;
        const QPoint px(int(std::floor(q.x())), int(std::floor(q.y())));
        if (!image.rect().contains(px))
            return 0;
        return qAlpha(image.pixel(px));
    }
    QColor colorAt(const QPointF &p) const
    {
        const QPointF q = p + origin;
        return QColor::fromRgba(image.pixel(int(std::floor(q.x())), int(std::floor(q.y()))));
    }
};

inline ItemPicture paintItem(QGraphicsItem *item, bool selected = false, double margin = 60)
{
    const QRectF bounds = item->boundingRect();
    ItemPicture picture;
    picture.origin = QPointF(margin, margin) - bounds.topLeft();
    picture.image = QImage(int(std::ceil(bounds.width() + 2 * margin)), int(std::ceil(bounds.height() + 2 * margin)),
                           QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    QPainter painter(&picture.image);
    painter.translate(picture.origin);
    QStyleOptionGraphicsItem option;
    if (selected)
        option.state |= QStyle::State_Selected;
    item->paint(&painter, &option, nullptr);
    return picture;
}

// Number of painted pixels that lie wholly outside the item's bounding rectangle.
inline int pixelsOutsideBounds(QGraphicsItem *item, bool selected = false)
{
    const ItemPicture picture = paintItem(item, selected);
    const QRectF bounds = item->boundingRect().translated(picture.origin);
    int outside = 0;
    for (int y = 0; y < picture.image.height(); ++y) {
        for (int x = 0; x < picture.image.width(); ++x) {
            if (qAlpha(picture.image.pixel(x, y)) == 0)
                continue;
            if (x + 1 <= bounds.left() || x >= bounds.right() || y + 1 <= bounds.top() || y >= bounds.bottom())
                ++outside;
        }
    }
    return outside;
}

} // namespace quillmar::test
