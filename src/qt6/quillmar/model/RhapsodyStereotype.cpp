/*
 * Creates stereotype elements, collects their tag definitions in call order and renders a one-line
 * summary.
 */
#include "model/RhapsodyStereotype.h"

namespace quillmar {

RhapsodyStereotype::RhapsodyStereotype()
    : RhapsodyElement(ElementType::Stereotype)
{
}

void RhapsodyStereotype::addTagDefinition(const TagDefinition &definition)
{
    tagDefinitions.append(definition);
}

QString RhapsodyStereotype::iconName() const
{
    return QStringLiteral("stereotype");
}

QString RhapsodyStereotype::toString() const
{
    // The name Topic with metaclass Class and two tags gives "[Stereotype] <<Topic>> extends Class
    // (2 tags)"; empty parts are left out.
    QString text = QStringLiteral("[Stereotype] <<%1>>").arg(name);
    if (!metaclass.isEmpty())
        text += QStringLiteral(" extends ") + metaclass;
    if (!tagDefinitions.isEmpty())
        text += QStringLiteral(" (%1 tags)").arg(tagDefinitions.size());
    return text;
}

} // namespace quillmar
