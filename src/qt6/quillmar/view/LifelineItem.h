#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

namespace quillmar {

// A lifeline of a sequence diagram: a head box with the name, centred on the item origin,
// and a dashed line below it, with optional activation bars.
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

    QString m_name;
    QString m_id;
    QRectF m_rect;
    double m_headHeight = 0.0;
    double m_headWidth = 0.0;
    double m_lineLength = 400.0;
    QList<QPair<double, double>> m_activations;
    QColor m_fillColor = QColor(255, 255, 230);
    QColor m_lineColor = QColor(Qt::black);
    QFont m_font;
};

} // namespace quillmar
