#pragma once

#include "model/RhapsodyElement.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

namespace quillmar {

enum class DiagramType : qint32 {
    Other = 0,
    Class = 1,
    BlockDefinition = 2,
    UseCase = 3,
    Sequence = 4,
    State = 5,
    Activity = 6,
    InternalBlock = 7
};

QString diagramTypeToString(DiagramType type);

// One graphic node of a diagram.
struct DiagramItem
{
    QString id;
    QString modelGuid;
    QString label;
    QString type;
    // 0 block, 1 lifeline, 2 actor lifeline, 3 note, 4 free text, 5 box, 6 state
    int kind = 0;
    QRectF rect;
    QPointF position;
    QList<QPointF> points;
    QColor fillColor;
    QColor lineColor;
    QString text;
    QString fontFamily;
    int fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool isInitial = false;
    bool isFinal = false;
};

// One graphic edge of a diagram.
struct DiagramConnection
{
    QString id;
    QString sourceId;
    QString targetId;
    QString modelGuid;
    QString lineStyle;
    QList<QPointF> points;
    QString arrowHead;
    QString label;
    // The file hides the line's stereotype: no label is taken from the model element.
    bool stereotypeHidden = false;
};

class RhapsodyDiagram : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyDiagram>;

    RhapsodyDiagram();

    void setDiagramTypeFromString(const QString &text);
    // Points into items; valid until items is next changed.
    DiagramItem *findItem(const QString &id);
    void addItem(const DiagramItem &item);
    void addConnection(const DiagramConnection &connection);

    QString iconName() const override;
    QString toString() const override;

    DiagramType diagramType = DiagramType::Other;
    QList<DiagramItem> items;
    QList<DiagramConnection> connections;
};

} // namespace quillmar
