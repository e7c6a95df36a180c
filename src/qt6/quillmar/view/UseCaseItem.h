#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillmar {

struct DiagramItem;

// A use case: an ellipse sized from its name, with an optional list of extension points
// below a dashed separator. Reports its moves to
// m_movedCallback when one is set.
class UseCaseItem : public QGraphicsItem
{
public:
    explicit UseCaseItem(const QString &name, QGraphicsItem *parent = nullptr);
    ~UseCaseItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setSize(const QRectF &rect);
    // The name in the font the diagram's graphic gives it (unset: the item's own).
    void setFileFonts(const DiagramItem &graphic);
    // The name as drawn: its lines and where each line's text stands, in item coordinates.
    // In an ellipse the diagram sizes, each line keeps within the ellipse's chord at its
    // height, and only where the lines run out of the ellipse is the last one cut with "…".
    QStringList shownName() const;
    QList<QRectF> nameLineRects() const;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

public:

    QString m_name;
    QString m_guid;
    // Called after each change of position (the drawn diagram redraws its lines).
    std::function<void(QGraphicsItem *)> m_movedCallback;
    QRectF m_rect;
    QStringList m_extensionPoints;
    // Sized by a diagram rather than by its name: the name then wraps inside the ellipse.
    bool m_fileSized = false;
    QColor m_fillColor = QColor(255, 255, 230);
    QColor m_borderColor = QColor(Qt::black);
    QFont m_nameFont;
    QFont m_extensionFont;

private:
    // The name's lines, fitted again only when what they depend on changes.
    void fitName() const;
    QRectF nameArea() const;
    mutable QStringList m_nameLines;
    mutable QList<QRectF> m_nameRects;
    mutable QString m_fittedName;
    mutable QFont m_fittedFont;
    mutable QRectF m_fittedRect;
    mutable qsizetype m_fittedPoints = -1;
    mutable bool m_fittedFileSized = false;
};

} // namespace quillmar
