/*
 * Turns visibility words and symbols into the enum and back, and renders an attribute as a
 * one-line signature, a multiplicity verdict and an icon name. The signature is assembled on each
 * call from the public fields, so a changed field shows at the next call, and toString only puts a
 * tag before it. The key stereotype affects both the signature, as a suffix, and the icon, where
 * it outranks visibility.
 */
#include "model/RhapsodyAttribute.h"

namespace quillmar {

namespace {

const QString keyStereotype = QStringLiteral("key");

// True for a decimal number that fits in 32 bits and is greater than 1.
bool isCountAboveOne(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value > 1;
}

} // namespace

QString visibilityToString(Visibility visibility)
{
    switch (visibility) {
    case Visibility::Protected:
        return QStringLiteral("protected");
    case Visibility::Private:
        return QStringLiteral("private");
    case Visibility::Package:
        return QStringLiteral("package");
    case Visibility::Public:
        break;
    }
    // Public leaves the switch by break and shares this return with values outside the enum, so
    // the result is never empty.
    return QStringLiteral("public");
}

// Accepts three spellings for each restricted level, ignoring case: "IPrivate", "private" and "-"
// all give Private. Other text, including an empty string, falls through to Public, so a misspelt
// word raises no error.
Visibility stringToVisibility(const QString &text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("iprotected") || t == QLatin1String("protected") || t == QLatin1String("#"))
        return Visibility::Protected;
    if (t == QLatin1String("iprivate") || t == QLatin1String("private") || t == QLatin1String("-"))
        return Visibility::Private;
    if (t == QLatin1String("ipackage") || t == QLatin1String("package") || t == QLatin1String("~"))
        return Visibility::Package;
    return Visibility::Public;
}

RhapsodyAttribute::RhapsodyAttribute()
    : RhapsodyElement(ElementType::Attribute)
{
}

bool RhapsodyAttribute::isCollection() const
{
    // An empty multiplicity counts as a single value, just like "1".
    if (multiplicity.isEmpty() || multiplicity == QLatin1String("1"))
        return false;
    if (multiplicity.contains(QLatin1Char('*')) || multiplicity.contains(QLatin1String(".."))) {
        if (multiplicity == QLatin1String("*") || multiplicity == QLatin1String("0..*")
            || multiplicity == QLatin1String("1..*"))
            return true;
        // The upper bound alone decides for a range: "1..5" gives the upper part "5" and true,
        // "0..1" gives "1" and false. The index must be above 0, so text that starts with ".."
        // goes on to the plain number test, where it fails to parse and yields false.
        const int range = multiplicity.indexOf(QLatin1String(".."));
        if (range > 0) {
            const QString upper = multiplicity.mid(range + 2);
            if (upper == QLatin1String("*"))
                return true;
            return isCountAboveOne(upper);
        }
    }
    return isCountAboveOne(multiplicity);
}

QString RhapsodyAttribute::signature() const
{
    QString text;
    switch (visibility) {
    case Visibility::Public:
        text = QStringLiteral("+");
        break;
    case Visibility::Protected:
        text = QStringLiteral("#");
        break;
    case Visibility::Private:
        text = QStringLiteral("-");
        break;
    case Visibility::Package:
        text = QStringLiteral("~");
        break;
    }
    text += name;
    // A type reference that has only a guid still gets its type part; the part is left out when
    // both name and guid are empty.
    if (!type.name.isEmpty() || !type.guid.isEmpty())
        text += QStringLiteral(": ") + type.displayString();
    // Empty and "1" are left out as the ordinary case. A private attribute speed whose type
    // displays as int, with multiplicity "0..*" and default "0", reads "-speed: int [0..*] = 0".
    if (!multiplicity.isEmpty() && multiplicity != QLatin1String("1"))
        text += QStringLiteral(" [") + multiplicity + QStringLiteral("]");
    if (!defaultValue.isEmpty())
        text += QStringLiteral(" = ") + defaultValue;
    if (hasStereotype(keyStereotype))
        text += QStringLiteral(" {key}");
    return text;
}

QString RhapsodyAttribute::iconName() const
{
    // Tested before the switch, so a private key attribute gets the key icon and not the private
    // one.
    if (hasStereotype(keyStereotype))
        return QStringLiteral("attribute-key");
    switch (visibility) {
    case Visibility::Public:
        return QStringLiteral("attribute-public");
    case Visibility::Protected:
        return QStringLiteral("attribute-protected");
    case Visibility::Private:
        return QStringLiteral("attribute-private");
    case Visibility::Package:
        break;
    }
    return QStringLiteral("attribute");
}

QString RhapsodyAttribute::toString() const
{
    return QStringLiteral("[Attribute] %1").arg(signature());
}

} // namespace quillmar
