#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace quillmar {

struct DiagramItem;

// A package drawn as a folder: a name tab above the body rectangle; the tab lies above the
// item origin. Reports no moves.
class PackageItem : public QGraphicsItem
{
public:
    explicit PackageItem(const QString &name, QGraphicsItem *parent = nullptr);
    ~PackageItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updateTabWidth();
    void setSize(const QSizeF &size);
    // The body at the size a diagram gives it, the name tab no wider.
    void setFileSize(const QSizeF &size);
    // The name in the font the diagram's graphic gives it (unset: the item's own); call
    // after setFileSize.
    void setFileFonts(const DiagramItem &graphic);

    QString m_name;
    QString m_guid;
    QRectF m_rect = QRectF(0, 0, 200, 150);
    double m_tabWidth = 80.0;
    double m_tabHeight = 20.0;
    QFont m_font;
};

} // namespace quillmar
