#pragma once

#include "model/FormatFonts.h"
#include "model/RhapsodyElement.h"

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>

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

// The effective font of one drawn text, as the file's Format settings give it (each property
// taken from the first level that sets it, the built-in default where none does). An empty
// family means the text's place does not come from a file: the view uses its own font.
struct DiagramFont
{
    QString family;
    int pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool isSet() const { return !family.isEmpty(); }
    bool operator==(const DiagramFont &other) const
    {
        return family == other.family && pointSize == other.pointSize && bold == other.bold
            && italic == other.italic && underline == other.underline;
    }
    bool operator!=(const DiagramFont &other) const { return !(*this == other); }
};

// One graphic node of a diagram.
struct DiagramItem
{
    QString id;
    QString modelGuid;
    QString label;
    QString type;
    // 0 block, 1 lifeline, 2 actor lifeline, 3 note, 4 free text, 5 box, 6 state,
    // 7 a graphic no view draws as a shape of its own (port, part, operation box, frame, ...)
    int kind = 0;
    QRectF rect;
    QPointF position;
    QList<QPointF> points;
    QColor fillColor;
    QColor lineColor;
    QString text;
    // The name's font (fontSize in points); an empty family: the view's own font.
    QString fontFamily;
    int fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Other texts of the box: compartments, entry/exit and internal-transition lines.
    DiagramFont textFont;
    // The «stereotype» line.
    DiagramFont stereotypeFont;

    DiagramFont nameFont() const { return {fontFamily, fontSize, bold, italic, underline}; }
    void setNameFont(const DiagramFont &font)
    {
        fontFamily = font.family;
        fontSize = font.pointSize;
        bold = font.bold;
        italic = font.italic;
        underline = font.underline;
    }
    bool isInitial = false;
    bool isFinal = false;
    // The graphic's own Format font settings, present on a graphic read from a file: its
    // fonts are worked out from them once the levels above it are read (DiagramFonts).
    std::optional<FormatFonts> formatFonts;

    // What the file says of the graphic's place (DiagramGeometry turns it into rect):
    // the graphic it is drawn in (m_pParent), empty for top-level lines and the root.
    QString parentId;
    // The record's m_type (e.g. 125 use case, 123 boundary box, 9 AND-region); 0 when unknown.
    int graphicType = 0;
    // Own m_transform, in the parent's frame; identity when the file gives none.
    QTransform transform;
    // Outline in local units: m_polygon, else m_position, else m_points.
    QList<QPointF> outline;
    // The chart's root: a frame for the other items, nothing to draw.
    bool isFrame = false;
    // An AND state's separators between its regions (andLinePoly), in local units.
    QList<QLineF> andLines;

    // Filled by DiagramGeometry::layout: local to diagram coordinates, parents included.
    QTransform sceneTransform;
};

// One graphic edge of a diagram.
struct DiagramConnection
{
    QString id;
    // The record's tag ("CGITrans", "CGIInheritance", "CGIObjectLink", ...); empty when unknown.
    QString type;
    QString sourceId;
    QString targetId;
    QString modelGuid;
    QString lineStyle;
    QList<QPointF> points;
    QString arrowHead;
    QString label;
    // The file hides the line's stereotype: no label is taken from the model element.
    bool stereotypeHidden = false;

    // What the file says of the line's course (DiagramGeometry turns it into route):
    // the record's m_type (e.g. 128 dependency, 103 generalisation); 0 when unknown.
    int graphicType = 0;
    // m_SourcePort / m_TargetPort, in the end item's local frame; for an end that is
    // another line, x is the percentage along that line.
    std::optional<QPointF> sourcePort;
    std::optional<QPointF> targetPort;
    // m_arrow: the bend points, already in diagram coordinates, source to target.
    QList<QPointF> bends;
    // Where the file places the line's label (m_rpn's rectangle, already in diagram
    // coordinates); null when the label stands at the default place.
    QRectF labelRect;
    // Fonts of the line's texts: its label (name, transition or message text), its
    // «stereotype», and the roles and multiplicities at its ends.
    DiagramFont labelFont;
    DiagramFont stereotypeFont;
    DiagramFont sourceRoleFont;
    DiagramFont targetRoleFont;
    DiagramFont sourceMultiplicityFont;
    DiagramFont targetMultiplicityFont;
    // The line's own Format font settings, present on a line read from a file.
    std::optional<FormatFonts> formatFonts;

    // Filled by DiagramGeometry::layout: source end, bends, target end in diagram
    // coordinates; empty when an end cannot be placed.
    QList<QPointF> route;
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
    // The diagram record's Format font settings, for the graphics it draws.
    FormatFonts formatFonts;
    QList<DiagramItem> items;
    QList<DiagramConnection> connections;
};

} // namespace quillmar
