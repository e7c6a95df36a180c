/*
 * Compares type references and turns them into text, asking the shared GuidIndex for the name when
 * a reference carries only a GUID.
 */
#include "model/TypeReference.h"

#include "parser/GuidIndex.h"

namespace quillmar {

TypeReference::TypeReference(const QString &name, const QString &guid)
    : name(name)
    , guid(guid)
{
}

bool TypeReference::operator==(const TypeReference &other) const
{
    // GUIDs decide only if both sides have one, whatever the names say. Otherwise name and
    // subsystem must both match.
    if (!guid.isEmpty() && !other.guid.isEmpty())
        return guid == other.guid;
    return name == other.name && subsystem == other.subsystem;
}

QString TypeReference::qualifiedName() const
{
    QString text = name;
    // The looked-up name is not stored in the reference, so each call asks the index again.
    if (text.isEmpty() && !guid.isEmpty())
        text = GuidIndex::instance().elementName(guid);
    if (!subsystem.isEmpty())
        return subsystem + QStringLiteral("::") + text;
    return text;
}

QString TypeReference::displayString() const
{
    QString text = name;
    if (text.isEmpty()) {
        if (guid.isEmpty())
            return QStringLiteral("<unresolved>");
        text = GuidIndex::instance().elementName(guid);
        // A GUID without a known name is cut to eight characters: "0123456789ab" shows as
        // "01234567...".
        if (text.isEmpty())
            return guid.left(8) + QStringLiteral("...");
    }
    // Rhapsody's predefined types (PredefinedTypesCpp, PredefinedTypes, ...) are the
    // language's own: "int", never "PredefinedTypesCpp::int".
    if (subsystem.isEmpty() || subsystem == text || subsystem.startsWith(QLatin1String("PredefinedTypes")))
        return text;
    return subsystem + QStringLiteral("::") + text;
}

} // namespace quillmar
