/*
 * Sorts a free-form diagram type text into an enum value and derives the display text and the icon
 * name from that value. setDiagramTypeFromString picks the value by keyword; iconName and toString
 * then depend on it. Items and connections are appended in the order given with no test for
 * duplicate ids, and findItem returns the first item whose id matches.
 */
#include "model/RhapsodyDiagram.h"

namespace quillmar {

QString diagramTypeToString(DiagramType type)
{
    switch (type) {
    case DiagramType::Class:
        return QStringLiteral("Class Diagram");
    case DiagramType::BlockDefinition:
        return QStringLiteral("Block Definition Diagram");
    case DiagramType::UseCase:
        return QStringLiteral("Use Case Diagram");
    case DiagramType::Sequence:
        return QStringLiteral("Sequence Diagram");
    case DiagramType::State:
        return QStringLiteral("State Diagram");
    case DiagramType::Activity:
        return QStringLiteral("Activity Diagram");
    case DiagramType::InternalBlock:
        return QStringLiteral("Internal Block Diagram");
    case DiagramType::Other:
        break;
    }
    return QStringLiteral("Diagram");
}

RhapsodyDiagram::RhapsodyDiagram()
    : RhapsodyElement(ElementType::Diagram)
{
}

void RhapsodyDiagram::setDiagramTypeFromString(const QString &text)
{
    const QString t = text.toLower();
    const bool internal = t.contains(QLatin1String("internal"));
    // The keywords overlap, so the order of the tests matters. "InternalBlockDiagram" contains
    // "block", but internal is true, so it passes by the second test and ends as InternalBlock;
    // without the flag it would become BlockDefinition. Text without a known keyword, empty text
    // included, gives Other.
    if (t.contains(QLatin1String("class")) || t.contains(QLatin1String("objectmodel")))
        diagramType = DiagramType::Class;
    else if (t.contains(QLatin1String("block")) && !internal)
        diagramType = DiagramType::BlockDefinition;
    else if (t.contains(QLatin1String("usecase")))
        diagramType = DiagramType::UseCase;
    else if (t.contains(QLatin1String("sequence")))
        diagramType = DiagramType::Sequence;
    else if (t.contains(QLatin1String("state")))
        diagramType = DiagramType::State;
    else if (t.contains(QLatin1String("activity")))
        diagramType = DiagramType::Activity;
    else if (t.contains(QLatin1String("structure")) || internal)
        diagramType = DiagramType::InternalBlock;
    else
        diagramType = DiagramType::Other;
}

DiagramItem *RhapsodyDiagram::findItem(const QString &id)
{
    for (DiagramItem &item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

void RhapsodyDiagram::addItem(const DiagramItem &item)
{
    items.append(item);
}

void RhapsodyDiagram::addConnection(const DiagramConnection &connection)
{
    connections.append(connection);
}

QString RhapsodyDiagram::iconName() const
{
    switch (diagramType) {
    case DiagramType::Class:
        return QStringLiteral("diagram-class");
    case DiagramType::BlockDefinition:
        return QStringLiteral("diagram-block");
    case DiagramType::UseCase:
        return QStringLiteral("diagram-usecase");
    case DiagramType::Sequence:
        return QStringLiteral("diagram-sequence");
    case DiagramType::State:
        return QStringLiteral("diagram-state");
    // Activity, InternalBlock and Other share the generic icon.
    default:
        return QStringLiteral("diagram");
    }
}

QString RhapsodyDiagram::toString() const
{
    // One arg call with four values fills the markers in a single pass, so a diagram name that
    // itself contains "%3" is kept as text.
    return QStringLiteral("[%1] %2 (%3 items, %4 connections)")
        .arg(diagramTypeToString(diagramType), name, QString::number(items.size()),
             QString::number(connections.size()));
}

} // namespace quillmar
