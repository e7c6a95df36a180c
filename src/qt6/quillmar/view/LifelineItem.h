#pragma once

#include "view/FittedText.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

namespace quillmar {

struct DiagramItem;

// A lifeline of a sequence diagram: a head box with the name, centred on the item origin,
// and a dashed line below it, with optional activation bars. Where the file gives the
// column's width the head takes it, and the name wraps inside, then is cut with "…".
class LifelineItem : public QGraphicsItem
{
public:
    explicit LifelineItem(const QString &name, QGraphicsItem *parent = nullptr);
    ~LifelineItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updateGeometry();
    QPointF anchorAt(double y) const;
    QPointF topAnchor() const;
    void addActivation(double start, double end);
    // Where the name is written: the head box less a small margin.
    QRectF nameBox() const;
    // The name in the font the diagram's graphic gives it (unset: the item's own).
    void setFileFonts(const DiagramItem &graphic);
    // The name's lines as drawn in the head.
    QStringList shownName() const;

    QString m_name;
    QString m_id;
    QRectF m_rect;
    double m_headHeight = 0.0;
    double m_headWidth = 0.0;
    double m_lineLength = 400.0;
    // The head's width as the file draws it; 0 when the name sizes the head.
    double m_fileWidth = 0.0;
    QList<QPair<double, double>> m_activations;
    QColor m_fillColor = QColor(255, 255, 230);
    QColor m_lineColor = QColor(Qt::black);
    QFont m_font;
    // Drawn in the file's fonts (placed by the file, not by a layout): its messages are too.
    bool m_fileFonts = false;

private:
    mutable FittedTextCache m_fittedName;
};

} // namespace quillmar
