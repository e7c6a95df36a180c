/*
 * Converts type kinds to and from text, and keeps a type's kind, its enumeration literals and its
 * display text. Literals live in an ordered list with a hash set beside it for quick lookups.
 * Before the set is used, indexLiterals compares the list's data pointer and size with those it
 * was built for, and rebuilds it if they differ.
 */
#include "model/RhapsodyType.h"

namespace quillmar {

QString typeKindToString(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Typedef:
        return QStringLiteral("Typedef");
    case TypeKind::Enumeration:
        return QStringLiteral("Enumeration");
    case TypeKind::Structure:
        return QStringLiteral("Structure");
    case TypeKind::Union:
        return QStringLiteral("Union");
    case TypeKind::Language:
        return QStringLiteral("Language");
    case TypeKind::Unspecified:
        break;
    }
    // The switch has no default, so Unspecified and a number outside the enumerators both end
    // here.
    return QStringLiteral("Unspecified");
}

TypeKind stringToTypeKind(const QString &text)
{
    // Case is ignored and "struct" is accepted as a second spelling: "STRUCT" gives Structure,
    // which typeKindToString writes back as "Structure".
    const QString t = text.toLower();
    if (t == QLatin1String("typedef"))
        return TypeKind::Typedef;
    if (t == QLatin1String("enumeration"))
        return TypeKind::Enumeration;
    if (t == QLatin1String("structure") || t == QLatin1String("struct"))
        return TypeKind::Structure;
    if (t == QLatin1String("union"))
        return TypeKind::Union;
    if (t == QLatin1String("language"))
        return TypeKind::Language;
    return TypeKind::Unspecified;
}

RhapsodyType::RhapsodyType()
    : RhapsodyElement(ElementType::Type)
{
}

void RhapsodyType::setKind(TypeKind newKind)
{
    kind = newKind;
    // There is no branch back: Enumeration followed by Structure leaves kind at Structure, and so
    // the "structure" icon, while elementType stays Enumeration.
    if (newKind == TypeKind::Enumeration)
        elementType = ElementType::Enumeration;
}

bool RhapsodyType::addLiteral(const QString &literal)
{
    // hasLiteral also refreshes the index, so the insert below goes into a set that matches the
    // list.
    if (literal.isEmpty() || hasLiteral(literal))
        return false;
    literals.append(literal);
    m_literalIndex.insert(literal);
    // Taken after the append, which may move the list's storage. With the old pointer the next
    // lookup would rebuild the whole set, and adding many literals would take quadratic time.
    m_indexedData = literals.constData();
    m_indexedSize = literals.size();
    return true;
}

bool RhapsodyType::hasLiteral(const QString &literal) const
{
    indexLiterals();
    return m_literalIndex.contains(literal);
}

void RhapsodyType::indexLiterals() const
{
    // This check costs the same for a list of any length, so repeated lookups in an unchanged list
    // do not walk it.
    if (m_indexedData == literals.constData() && m_indexedSize == literals.size())
        return;
    m_literalIndex = QSet<QString>(literals.cbegin(), literals.cend());
    m_indexedData = literals.constData();
    m_indexedSize = literals.size();
}

QString RhapsodyType::iconName() const
{
    switch (kind) {
    case TypeKind::Enumeration:
        return QStringLiteral("enumeration");
    case TypeKind::Structure:
        return QStringLiteral("structure");
    case TypeKind::Typedef:
        return QStringLiteral("typedef");
    default:
        return QStringLiteral("type");
    }
}

QString RhapsodyType::toString() const
{
    // Both values go into one arg call, so a "%2" within a name is not taken for a placeholder.
    QString text = QStringLiteral("[%1] %2").arg(typeKindToString(kind), name);
    // Three literals in Color give "[Enumeration] Color (3 literals)"; a typedef Speed of double
    // gives "[Typedef] Speed = double".
    if (kind == TypeKind::Enumeration && !literals.isEmpty())
        text += QStringLiteral(" (%1 literals)").arg(literals.size());
    else if (kind == TypeKind::Typedef && !baseType.isEmpty())
        text += QStringLiteral(" = ") + baseType;
    return text;
}

RhapsodyEnumLiteral::RhapsodyEnumLiteral()
    : RhapsodyElement(ElementType::Literal)
{
}

QString RhapsodyEnumLiteral::iconName() const
{
    return QStringLiteral("literal");
}

} // namespace quillmar
