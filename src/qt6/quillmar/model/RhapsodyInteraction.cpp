/*
 * Gives sequence-diagram elements their icons and display texts and looks up a lifeline within its
 * interaction. The three constructors pass the value 0 as element kind, which the base class shows
 * as "Unknown", so each class overrides iconName and toString.
 */
#include "model/RhapsodyInteraction.h"

namespace quillmar {

// Interactions, lifelines and messages have no element kind of their own.
static const ElementType noElementType = static_cast<ElementType>(0);

RhapsodyLifeline::RhapsodyLifeline()
    : RhapsodyElement(noElementType)
{
}

QString RhapsodyLifeline::iconName() const
{
    return QStringLiteral("lifeline");
}

QString RhapsodyLifeline::toString() const
{
    // With instance name "a" and represented "Pump" the text is "a:Pump"; without an instance name
    // it is just "Pump".
    if (instanceName.isEmpty())
        return represents;
    return instanceName + QLatin1Char(':') + represents;
}

RhapsodyMessage::RhapsodyMessage()
    : RhapsodyElement(noElementType)
{
}

QString RhapsodyMessage::iconName() const
{
    return QStringLiteral("arrow-right");
}

QString RhapsodyMessage::toString() const
{
    return message;
}

RhapsodyInteraction::RhapsodyInteraction()
    : RhapsodyElement(noElementType)
{
}

RhapsodyLifeline::Ptr RhapsodyInteraction::findLifeline(const QString &name) const
{
    for (const RhapsodyLifeline::Ptr &lifeline : lifelines) {
        // Both tests run in one pass, so the list order decides between several matches.
        if (lifeline && (lifeline->name == name || lifeline->represents == name))
            return lifeline;
    }
    return nullptr;
}

QString RhapsodyInteraction::iconName() const
{
    return QStringLiteral("diagram-sequence");
}

QString RhapsodyInteraction::toString() const
{
    return name;
}

} // namespace quillmar
