#pragma once

#include "model/RhapsodyClass.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>

namespace quillmar {

struct DiagramItem;

// One class (SysML block) on a diagram: header with stereotype, optional "from" line and
// name, then compartments of attribute lines. Keeps the base item type: tell blocks apart
// with dynamic_cast.
class BlockItem : public QGraphicsItem
{
public:
    explicit BlockItem(const RhapsodyClass::Ptr &cls, QGraphicsItem *parent = nullptr);
    explicit BlockItem(const QString &name, QGraphicsItem *parent = nullptr);
    ~BlockItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void applyStyle();
    void updateGeometry();
    // Draws the block at the size its diagram gives it: the texts wrap inside the box and are
    // cut with "…" where they do not fit; the tooltip keeps the whole text. An empty size goes
    // back to the size the text needs.
    void setSize(const QSizeF &size);
    bool hasFileSize() const;
    // Draws the texts in the fonts the diagram's graphic gives them: the name, the
    // «stereotype» and "from" lines, the compartments; a text the graphic sets no font for
    // keeps the block's own.
    void setFileFonts(const DiagramItem &graphic);
    // The whole text of the block, as the tooltip shows it.
    QString wholeText() const;
    void setExternal(bool external, const QString &packageName);
    RhapsodyClass::Ptr rhapsodyClass() const;
    void setBadges(const QStringList &badges);
    void addConnection(QGraphicsItem *item, bool flag);
    void removeConnection(QGraphicsItem *item);
    void clearConnections();

    QString m_name;
    QString m_guid;
    QStringList m_stereotypes;
    QStringList m_attributeLines;
    QStringList m_partLines;
    QStringList m_extraLines;
    QStringList m_badges;
    RhapsodyClass::Ptr m_class;
    QRectF m_rect;
    double m_headerHeight = 0.0;
    double m_attributesHeight = 0.0;
    double m_partsHeight = 0.0;
    double m_extraHeight = 0.0;
    QColor m_headerColor = QColor(200, 220, 255);
    QColor m_bodyColor = QColor(Qt::white);
    QColor m_borderColor = QColor(Qt::black);
    double m_borderWidth = 1.0;
    QFont m_nameFont;
    QFont m_stereotypeFont;
    QFont m_attributeFont;
    bool m_showAttributes = true;
    bool m_showExtraLines = false;
    bool m_showStereotypes = true;
    bool m_isExternal = false;
    QString m_externalPackage;
    QList<QPair<QGraphicsItem *, bool>> m_connections;
    // The diagram graphic this block draws (empty when none), and whether an earlier graphic of
    // the same diagram draws the element too: each copy keeps its own stored place.
    QString m_graphicId;
    bool m_laterCopy = false;
    // The size the diagram gives; empty when the block takes the size of its text.
    QSizeF m_fileSize;
    // The texts as drawn: on a block of the file's size wrapped and cut to fit, else one line
    // each.
    QStringList m_shownStereotype;
    QStringList m_shownFrom;
    QStringList m_shownName;
    QStringList m_shownAttributes;
    QStringList m_shownParts;
    QStringList m_shownExtra;
    // Called after every change of position, by drags and by setPos alike.
    std::function<void(BlockItem *, const QPointF &)> m_positionChangedCallback;

    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void initItem(bool monospaceAttributes);
    QString stereotypeText() const;
    bool showsStereotypeLine() const;
    bool showsFromLine() const;
    void fitToFileSize();
};

} // namespace quillmar
