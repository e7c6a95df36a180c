/*
 * Fills and queries a class element: its attributes, operations, associations and the guids of its
 * bases and interfaces. Bases and interfaces are held as guid strings, so nothing here needs the
 * classes they point to. The add methods differ in what they refuse: null attributes and empty or
 * repeated guids are dropped silently, while operations and associations are taken as they come.
 * Attributes carrying the key stereotype can be queried separately.
 */
#include "model/RhapsodyClass.h"

namespace quillmar {

namespace {
const QString keyStereotype = QStringLiteral("key");
}

QString classModifierToString(ClassModifier modifier)
{
    switch (modifier) {
    case ClassModifier::Abstract:
        return QStringLiteral("Abstract");
    case ClassModifier::Final:
        return QStringLiteral("Final");
    case ClassModifier::Static:
        return QStringLiteral("Static");
    case ClassModifier::None:
        break;
    }
    // None, the ordinary case, gives an empty string, which setModifierFromString maps back to
    // None.
    return QString();
}

RhapsodyClass::RhapsodyClass()
    : RhapsodyElement(ElementType::Block)
{
}

// Matches without regard to case. Unknown or empty text resets the modifier to None and does not
// keep the earlier value.
void RhapsodyClass::setModifierFromString(const QString &text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("abstract"))
        modifier = ClassModifier::Abstract;
    else if (t == QLatin1String("final"))
        modifier = ClassModifier::Final;
    else if (t == QLatin1String("static"))
        modifier = ClassModifier::Static;
    else
        modifier = ClassModifier::None;
}

void RhapsodyClass::addAttribute(const RhapsodyAttribute::Ptr &attribute)
{
    if (!attribute)
        return;
    // The attribute is recorded twice, in the typed list that the searches below read and as a
    // child of this element. Appending to the list directly would skip the child step.
    attributes.append(attribute);
    addChild(attribute);
}

void RhapsodyClass::addBaseClassGuid(const QString &guid)
{
    // Keeps the list free of empty entries and duplicates, in order of first arrival, so adding
    // the same base again changes nothing.
    if (guid.isEmpty() || baseClassGuids.contains(guid))
        return;
    baseClassGuids.append(guid);
}

void RhapsodyClass::addInterfaceGuid(const QString &guid)
{
    if (guid.isEmpty() || interfaceGuids.contains(guid))
        return;
    interfaceGuids.append(guid);
}

void RhapsodyClass::addOperation(const OperationInfo &operation)
{
    // No duplicate check here: adding an equal operation twice leaves two entries.
    operations.append(operation);
}

void RhapsodyClass::addAssociation(const AssociationInfo &association)
{
    associations.append(association);
}

// Compares names exactly, including case, and returns the first match in insertion order. The
// result is null when nothing matches, so callers must test it.
RhapsodyAttribute::Ptr RhapsodyClass::findAttribute(const QString &name) const
{
    for (const RhapsodyAttribute::Ptr &attribute : attributes) {
        if (attribute && attribute->name == name)
            return attribute;
    }
    return nullptr;
}

bool RhapsodyClass::hasKeyAttributes() const
{
    for (const RhapsodyAttribute::Ptr &attribute : attributes) {
        if (attribute && attribute->hasStereotype(keyStereotype))
            return true;
    }
    return false;
}

// The result keeps the order of the attribute list and shares its objects, so changing a returned
// attribute changes the one in this class.
QList<RhapsodyAttribute::Ptr> RhapsodyClass::keyAttributes() const
{
    QList<RhapsodyAttribute::Ptr> keys;
    for (const RhapsodyAttribute::Ptr &attribute : attributes) {
        if (attribute && attribute->hasStereotype(keyStereotype))
            keys.append(attribute);
    }
    return keys;
}

QString RhapsodyClass::iconName() const
{
    // The order of the tests is the priority: domain, psm, pim, then the abstract modifier. An
    // abstract class with the psm stereotype therefore gets "block-psm".
    if (hasStereotype(QStringLiteral("domain")))
        return QStringLiteral("block-domain");
    if (hasStereotype(QStringLiteral("psm")))
        return QStringLiteral("block-psm");
    if (hasStereotype(QStringLiteral("pim")))
        return QStringLiteral("block-pim");
    if (modifier == ClassModifier::Abstract)
        return QStringLiteral("block-abstract");
    return QStringLiteral("block");
}

QString RhapsodyClass::toString() const
{
    QString text = QStringLiteral("[Block] %1").arg(name);
    // Stereotypes and the attribute count appear only when there are some, for example "[Block]
    // Motor <<psm>> (2 attributes)" against plain "[Block] Motor".
    if (!stereotypes.isEmpty())
        text += QStringLiteral(" <<") + stereotypes.join(QStringLiteral(", ")) + QStringLiteral(">>");
    if (!attributes.isEmpty())
        text += QStringLiteral(" (%1 attributes)").arg(attributes.size());
    return text;
}

} // namespace quillmar
