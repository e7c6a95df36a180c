/*
 * Turns a detected pattern into a single line of text, so that tests can compare whole records as
 * strings and see every differing field at once.
 */
#pragma once

// Pattern records as one comparable line each, shared by the detector's tests.

#include "model/LdmPatternDetector.h"

#include <QStringList>

#include <algorithm>

namespace quillmar::test {

// Short fixed tag for the first field of render().
inline QString typeTag(LdmPatternType type)
{
    switch (type) {
    case SpecificationPattern: return QStringLiteral("SPEC");
    case CounterpartRelationship: return QStringLiteral("CPR");
    case GenericSpecific: return QStringLiteral("GEN");
    case CompatibilityPattern: return QStringLiteral("COMPAT");
    case CompositionPattern: return QStringLiteral("COMP");
    case DataDrivenDomain: return QStringLiteral("DDD");
    case InterfaceClass: return QStringLiteral("IFACE");
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case; a
    // value outside the enum ends here.
    return QStringLiteral("?");
}

// Every field, properties sorted by key.
inline QString render(const LdmPatternInstance& r)
{
    QStringList keys = r.properties.keys();
    // Makes the text independent of the order in which the container yields its keys.
    std::sort(keys.begin(), keys.end());
    QStringList props;
    for (const QString& key : keys)
        props << key + QLatin1Char('=') + r.properties.value(key);
    // Empty fields keep their place between the separators, so a value in the wrong field shows
    // up. Properties b=2 and a=1 end the line as "a=1;b=2".
    return QStringList{typeTag(r.type), r.name, r.description, r.elementGuids.join(QLatin1Char(',')),
                       r.elementNames.join(QLatin1Char(',')), r.primaryGuid, r.secondaryGuid, r.domainGuid,
                       r.domainName, props.join(QLatin1Char(';'))}
        .join(QLatin1String(" | "));
}

} // namespace quillmar::test
