/*
 * Finds modelling patterns in a project from class names, stereotypes, associations and base
 * classes, and answers queries about them. analyzeProject() drops earlier results, indexes the
 * classes by GUID, runs the per-domain detectors on each subsystem and last compares class names
 * across the subsystems. Most detectors append records to the shared list patterns, and some fill
 * lookup tables for specifications, counterparts and build sets. The query methods only read
 * these, so they answer for the last project analysed. Base classes and composed children are
 * resolved through the GUID index, which must therefore be complete before the detectors run.
 */
#include "model/LdmPatternDetector.h"

#include "model/LogName.h"
#include "model/RhapsodyAttribute.h"

#include <QDebug>
#include <QPair>

namespace quillmar {

namespace {

// The trailing space belongs to the prefix: taking its five characters off "GUID 12" leaves "12".
const QString kGuidPrefix = QStringLiteral("GUID ");

// An association target and a class GUID may differ only by the "GUID " prefix.
// An empty GUID refers to nothing, so it never matches.
bool guidsMatch(const QString& target, const QString& classGuid)
{
    if (target.isEmpty() || classGuid.isEmpty())
        return false;
    // Either side may carry the prefix that the other lacks, so "GUID 12" and "12" match in both
    // directions.
    return target == classGuid || target == kGuidPrefix + classGuid || kGuidPrefix + target == classGuid;
}

bool isCapabilityAttributeName(const QString& name)
{
    // Only the ending counts, and case matters: "trackingSupported" passes, "supportedModes" does
    // not.
    return name.endsWith(QLatin1String("Supported")) || name.endsWith(QLatin1String("Capable"));
}

bool hasSpecificationEnding(const QString& name)
{
    return name.endsWith(QLatin1String("_Specification")) || name.endsWith(QLatin1String("Specification"))
        || name.endsWith(QLatin1String("_Definition")) || name.endsWith(QLatin1String("Definition"));
}

// Fills in what the per-domain records have in common; names and GUIDs of the elements are left to
// the caller, which must also have ruled out a null subsystem.
LdmPatternInstance makeRecord(LdmPatternType type, const RhapsodySubsystem::Ptr& subsystem)
{
    LdmPatternInstance record;
    record.type = type;
    record.domainGuid = subsystem->guid;
    record.domainName = subsystem->name;
    return record;
}

// For patterns that concern a single class: the %1 in the description is replaced by the class
// name, and secondaryGuid is left unset.
LdmPatternInstance makeSingleClassRecord(LdmPatternType type, const RhapsodySubsystem::Ptr& subsystem,
                                         const RhapsodyClass::Ptr& cls, const QString& description)
{
    LdmPatternInstance record = makeRecord(type, subsystem);
    record.name = cls->name;
    record.description = description.arg(cls->name);
    record.primaryGuid = cls->guid;
    record.elementGuids << cls->guid;
    record.elementNames << cls->name;
    return record;
}

} // namespace

LdmPatternDetector::LdmPatternDetector()
{
    // The property panel receives the detector through a slot.
    static const int registered = qRegisterMetaType<LdmPatternDetector*>();
    // The static variable exists only for its initialiser, which registers the type once however
    // many detectors are built.
    Q_UNUSED(registered);
}

LdmPatternDetector::~LdmPatternDetector() = default;

void LdmPatternDetector::clear()
{
    // The lookup tables go together with the records, since they refer to the same analysis and
    // would otherwise answer for the previous project.
    patterns.clear();
    actualToSpec.clear();
    specToActual.clear();
    counterparts.clear();
    classesByGuid.clear();
    buildSetPackages.clear();
}

void LdmPatternDetector::analyzeProject(const RhapsodyProject::Ptr& project)
{
    clear();
    // A null project leaves the detector empty, as the old results are already gone by now.
    if (!project)
        return;

    qDebug() << "LdmPatternDetector: Analyzing project" << logName(project->name);

    // The index is finished before the first detector runs, because a class may derive from or
    // contain one that sits in a later subsystem.
    for (const RhapsodySubsystem::Ptr& subsystem : project->subsystems) {
        if (!subsystem)
            continue;
        for (const RhapsodyClass::Ptr& cls : subsystem->classes) {
            if (!cls)
                continue;
            classesByGuid.insert(cls->guid, cls);
            // A class with the GUID "GUID 12" is also entered under "12", so that a reference
            // without the prefix finds it directly. Where two classes share a key, the later one
            // replaces the earlier.
            if (cls->guid.startsWith(kGuidPrefix))
                classesByGuid.insert(cls->guid.mid(kGuidPrefix.size()), cls);
        }
    }

    for (const RhapsodySubsystem::Ptr& subsystem : project->subsystems)
        analyzeSubsystem(subsystem);

    // Runs once, outside the loop, because it needs the classes of the different domains side by
    // side.
    detectCounterpartClasses(project);

    qDebug() << "LdmPatternDetector: Found" << patterns.size() << "pattern instances";
}

// Appends to the results without clearing them, so a second run on the same subsystem would double
// its records. The order of the calls decides the order of the records in patterns.
void LdmPatternDetector::analyzeSubsystem(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;
    detectSpecificationPatterns(subsystem);
    detectGeneralizationPatterns(subsystem);
    detectCompatibilityClasses(subsystem);
    detectCompositionPatterns(subsystem);
    detectInterfaceClasses(subsystem);
    detectDataDrivenDomains(subsystem);
    detectBuildSets(subsystem);
}

// Pairs a class with one of the same subsystem that has its name plus "_Specification" or
// "Specification". The name alone is not enough: the two must also be associated in either
// direction, or the specification class must have a capability attribute. "Radar" and
// "Radar_Specification" thus form a pair without any association if the latter has an attribute
// such as "trackingSupported".
void LdmPatternDetector::detectSpecificationPatterns(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    QHash<QString, RhapsodyClass::Ptr> byName;
    for (const RhapsodyClass::Ptr& cls : subsystem->classes) {
        // Where class names repeat, the last class in the list is the one found.
        if (cls)
            byName.insert(cls->name, cls);
    }

    for (const RhapsodyClass::Ptr& actual : subsystem->classes) {
        // A class that is itself named as a specification or definition cannot be the actual side
        // of a pair.
        if (!actual || hasSpecificationEnding(actual->name))
            continue;

        RhapsodyClass::Ptr spec = byName.value(actual->name + QLatin1String("_Specification"));
        // The spelling without underscore is tried second, so the other one wins when both classes
        // exist.
        if (!spec)
            spec = byName.value(actual->name + QLatin1String("Specification"));
        if (!spec)
            continue;

        bool linked = false;
        for (const RhapsodyClass::AssociationInfo& assoc : actual->associations) {
            if (guidsMatch(assoc.targetGuid, spec->guid)) {
                linked = true;
                break;
            }
        }
        // The association may be modelled from the specification's side instead, so its list is
        // searched too.
        if (!linked) {
            for (const RhapsodyClass::AssociationInfo& assoc : spec->associations) {
                if (guidsMatch(assoc.targetGuid, actual->guid)) {
                    linked = true;
                    break;
                }
            }
        }
        const bool capable = hasCapabilityAttributes(spec);
        if (!linked && !capable)
            continue;

        LdmPatternInstance record = makeRecord(SpecificationPattern, subsystem);
        record.name = actual->name + QLatin1String(" + ") + spec->name;
        record.description = QStringLiteral("Actual class '%1' is linked to specification class '%2'")
                                 .arg(actual->name, spec->name);
        record.primaryGuid = actual->guid;
        record.secondaryGuid = spec->guid;
        record.elementGuids << actual->guid << spec->guid;
        record.elementNames << actual->name << spec->name;
        // A specification without capability attributes gets no such property at all, rather than
        // an empty one.
        if (capable) {
            QStringList supported;
            for (const RhapsodyAttribute::Ptr& attribute : spec->attributes) {
                if (attribute && isCapabilityAttributeName(attribute->name))
                    supported << attribute->name;
            }
            record.properties.insert(QStringLiteral("supportedAttributes"), supported.join(QLatin1String(", ")));
        }

        patterns.append(record);
        // Kept in both directions for specificationFor() and actualFor(). Each GUID holds one
        // partner, so a later pair with the same GUID replaces the earlier.
        actualToSpec.insert(actual->guid, spec->guid);
        specToActual.insert(spec->guid, actual->guid);

        qDebug() << "  Detected Specification Pattern:" << logName(record.name);
    }
}

// Makes one record per base class that can be resolved, so a class with two known bases gives two.
// The base may live in another subsystem; the record is filed under the domain of the derived
// class.
void LdmPatternDetector::detectGeneralizationPatterns(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    for (const RhapsodyClass::Ptr& specific : subsystem->classes) {
        if (!specific)
            continue;
        for (const QString& baseGuid : specific->baseClassGuids) {
            // An empty base GUID names no class (it would hit a class that has no GUID).
            if (baseGuid.isEmpty())
                continue;
            RhapsodyClass::Ptr generic = classesByGuid.value(baseGuid);
            if (!generic)
                generic = classesByGuid.value(kGuidPrefix + baseGuid);
            // The index adds a bare key for a prefixed GUID but no prefixed key for a bare one. A
            // base given as "GUID 12" therefore reaches a class whose GUID is "12" only after the
            // prefix is taken off here.
            if (!generic && baseGuid.startsWith(kGuidPrefix))
                generic = classesByGuid.value(baseGuid.mid(kGuidPrefix.size()));
            // A base that is not in the index gives no record, as its name is needed below.
            if (!generic)
                continue;

            LdmPatternInstance record = makeRecord(GenericSpecific, subsystem);
            record.name = specific->name + QLatin1String(" extends ") + generic->name;
            record.description = QStringLiteral("Specific class '%1' specializes generic class '%2'")
                                     .arg(specific->name, generic->name);
            record.primaryGuid = specific->guid;
            record.secondaryGuid = generic->guid;
            record.elementGuids << specific->guid << generic->guid;
            record.elementNames << specific->name << generic->name;
            patterns.append(record);
        }
    }
}

void LdmPatternDetector::detectCompatibilityClasses(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    for (const RhapsodyClass::Ptr& cls : subsystem->classes) {
        if (!cls)
            continue;
        // "Compatible_" must start the name, while "Compatibility" may stand anywhere in it:
        // "Compatible_Mount" and "MountCompatibility" count, "Non_Compatible_Mount" does not.
        if (!cls->name.startsWith(QLatin1String("Compatible_")) && !cls->name.contains(QLatin1String("Compatibility")))
            continue;
        patterns.append(makeSingleClassRecord(
            CompatibilityPattern, subsystem, cls,
            QStringLiteral("Compatibility class '%1' defines compatible equipment relationships")));
    }
}

// Makes one record per composition association, also when its target cannot be resolved, unlike
// detectGeneralizationPatterns(), which drops unknown bases.
void LdmPatternDetector::detectCompositionPatterns(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    for (const RhapsodyClass::Ptr& parent : subsystem->classes) {
        if (!parent)
            continue;
        for (const RhapsodyClass::AssociationInfo& assoc : parent->associations) {
            if (!assoc.isComposition)
                continue;

            const QString& target = assoc.targetGuid;
            RhapsodyClass::Ptr child;
            // An empty target is unresolved; it must not pick up a class that has no GUID.
            if (!target.isEmpty()) {
                child = classesByGuid.value(target);
                if (!child)
                    child = classesByGuid.value(kGuidPrefix + target);
            }
            // For an unresolved child the role name of the association stands in for the class
            // name.
            const QString childName = child ? child->name : assoc.role;

            LdmPatternInstance record = makeRecord(CompositionPattern, subsystem);
            record.name = parent->name + QLatin1String(" composes ") + childName;
            record.description = QStringLiteral("Parent class '%1' composes child class '%2'")
                                     .arg(parent->name, childName);
            record.primaryGuid = parent->guid;
            // Stored as the association gives it, so an unresolved child keeps its reference.
            record.secondaryGuid = target;
            record.elementGuids << parent->guid << target;
            record.elementNames << parent->name << childName;
            patterns.append(record);
        }
    }
}

void LdmPatternDetector::detectInterfaceClasses(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    for (const RhapsodyClass::Ptr& cls : subsystem->classes) {
        if (!cls || !cls->hasStereotype(QStringLiteral("interface")))
            continue;
        LdmPatternInstance record = makeSingleClassRecord(
            InterfaceClass, subsystem, cls, QStringLiteral("Interface class '%1' defines required operations"));
        // An interface without operations is still recorded, with a count of "0".
        record.properties.insert(QStringLiteral("operationCount"), QString::number(cls->operations.size()));
        patterns.append(record);
    }
}

// Marks a whole subsystem when it has at least two specification classes and, among them, at least
// two indicator attributes. These may all sit in one class: "Radar_Specification" with
// "sensorTypeName" and "pollingInterval", next to a "Radio_Definition" without attributes, gives
// the counts 2 and 2 and so a record.
void LdmPatternDetector::detectDataDrivenDomains(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    int specificationCount = 0;
    int indicatorCount = 0;
    for (const RhapsodyClass::Ptr& cls : subsystem->classes) {
        if (!cls)
            continue;
        // The underscore is required here, so "RadarSpecification" is not counted although
        // hasSpecificationEnding() accepts it.
        if (!cls->name.endsWith(QLatin1String("_Specification")) && !cls->name.endsWith(QLatin1String("_Definition")))
            continue;
        ++specificationCount;
        for (const RhapsodyAttribute::Ptr& attribute : cls->attributes) {
            if (!attribute)
                continue;
            const QString& name = attribute->name;
            // An attribute counts once, however many of these words its name holds.
            if (name.contains(QLatin1String("TypeName")) || name.contains(QLatin1String("typeName"))
                || name.contains(QLatin1String("pollingInterval")) || name.contains(QLatin1String("historySize")))
                ++indicatorCount;
        }
    }

    if (specificationCount <= 1 || indicatorCount <= 1)
        return;

    // The record names no class, so isDataDrivenDomain() looks it up by domainGuid.
    LdmPatternInstance record = makeRecord(DataDrivenDomain, subsystem);
    record.name = subsystem->name + QLatin1String(" (Data-Driven)");
    record.description = QStringLiteral("Domain '%1' uses metaclasses for data-driven configuration. "
                                        "Can be configured via domain dataset XML files.")
                             .arg(subsystem->name);
    record.properties.insert(QStringLiteral("specificationCount"), QString::number(specificationCount));
    record.properties.insert(QStringLiteral("metaclassIndicators"), QString::number(indicatorCount));
    patterns.append(record);

    qDebug() << "  Detected Data-Driven Domain:" << logName(subsystem->name);
}

// Descends into nested packages, which the other detectors do not, and goes on below a package
// that is itself a build set. Its finds go to buildSetPackages instead of patterns.
void LdmPatternDetector::detectBuildSets(const RhapsodySubsystem::Ptr& subsystem)
{
    if (!subsystem)
        return;

    if (isBuildSetPackage(subsystem)) {
        buildSetPackages.append(subsystem);
        qDebug() << "  Detected Build Set package:" << logName(subsystem->name);
    }
    for (const RhapsodySubsystem::Ptr& nested : subsystem->subsystems)
        detectBuildSets(nested);
}

// Groups the classes of the subsystems by base name, which is the class name without a trailing
// "_CP", and records each group that spans at least two domains. "Sensor" in one domain and
// "Sensor_CP" in another share the base name "Sensor" and form a group; so do two classes both
// called "Sensor" in different domains.
void LdmPatternDetector::detectCounterpartClasses(const RhapsodyProject::Ptr& project)
{
    if (!project)
        return;

    using Member = QPair<QString, RhapsodyClass::Ptr>;   // domain name, class
    struct Group
    {
        QString baseName;
        QList<Member> members;
    };

    // Groups are kept in order of creation so that records come out the same on every run.
    QList<Group> groups;
    // Maps a base name to its position in groups. A position stays right when the list grows and
    // moves its entries, where a pointer to a group would not.
    QHash<QString, qsizetype> groupIndex;

    for (const RhapsodySubsystem::Ptr& subsystem : project->subsystems) {
        if (!subsystem)
            continue;
        const QString& domain = subsystem->name;
        for (const RhapsodyClass::Ptr& cls : subsystem->classes) {
            if (!cls || cls->name == QLatin1String("TopLevel"))
                continue;
            QString baseName;
            // Tested before the specification ending, so "Radar_Specification_CP" is grouped under
            // "Radar_Specification" and not skipped.
            if (isCounterpartName(cls->name))
                baseName = cls->name.chopped(3);
            else if (cls->name.endsWith(QLatin1String("Specification")))   // also covers "_Specification"
                continue;
            else
                baseName = cls->name;

            auto it = groupIndex.constFind(baseName);
            if (it == groupIndex.constEnd()) {
                // The size is read before the append, which makes it the position the new group is
                // about to take.
                it = groupIndex.insert(baseName, groups.size());
                groups.append(Group{baseName, {}});
            }
            groups[*it].members.append(Member(domain, cls));
        }
    }

    for (const Group& group : groups) {
        if (group.members.size() < 2)
            continue;

        QStringList domains;
        for (const Member& member : group.members)
            domains << member.first;
        // Compares how often the first domain name occurs with the number of members: A, A gives 2
        // of 2 and is dropped, while A, A, B gives 2 of 3 and is kept.
        if (domains.count(domains.first()) == domains.size())
            continue;   // all in one domain

        const QString domainList = domains.join(QLatin1String(", "));

        // Built without makeRecord(), as the group belongs to no single domain; the domain names
        // go into the "domains" property instead.
        LdmPatternInstance record;
        record.type = CounterpartRelationship;
        record.name = group.baseName + QLatin1String(" (CPR)");
        record.description = QStringLiteral("Entity '%1' appears in domains: %2").arg(group.baseName, domainList);
        for (const Member& member : group.members) {
            record.elementGuids << member.second->guid;
            record.elementNames << member.second->name;
        }
        record.primaryGuid = group.members.first().second->guid;
        record.properties.insert(QStringLiteral("domains"), domainList);

        // Links each member with the others: in a group of three GUIDs 1, 2 and 3, the entry for 1
        // becomes 2, 3. The comparison keeps a class from being listed as its own counterpart.
        for (const Member& member : group.members) {
            const QString& guid = member.second->guid;
            for (const Member& other : group.members) {
                if (other.second->guid != guid)
                    counterparts[guid].append(other.second->guid);
            }
        }

        patterns.append(record);

        qDebug() << "  Detected Counterpart Relationship:" << logName(record.name) << "in" << group.members.size()
                 << "domains";
    }
}

QList<LdmPatternInstance> LdmPatternDetector::patternsForElement(const QString& guid) const
{
    QList<LdmPatternInstance> result;
    // No element has an empty GUID worth asking about; records with empty fields would all match.
    if (guid.isEmpty())
        return result;
    // A record is returned once even when the GUID matches in several fields. The comparison is
    // exact, so the caller passes the GUID spelled as the records hold it.
    for (const LdmPatternInstance& record : patterns) {
        if (record.elementGuids.contains(guid) || record.primaryGuid == guid || record.secondaryGuid == guid)
            result.append(record);
    }
    return result;
}

QList<LdmPatternInstance> LdmPatternDetector::patternsOfType(LdmPatternType type) const
{
    QList<LdmPatternInstance> result;
    for (const LdmPatternInstance& record : patterns) {
        if (record.type == type)
            result.append(record);
    }
    return result;
}

QString LdmPatternDetector::specificationFor(const QString& actualGuid) const
{
    // value() gives an empty string for an unknown GUID and adds no entry to the table.
    return actualToSpec.value(actualGuid);
}

QString LdmPatternDetector::actualFor(const QString& specGuid) const
{
    return specToActual.value(specGuid);
}

QStringList LdmPatternDetector::counterpartsOf(const QString& classGuid) const
{
    // A class without counterparts gives an empty list.
    return counterparts.value(classGuid);
}

bool LdmPatternDetector::isDataDrivenDomain(const RhapsodySubsystem::Ptr& subsystem) const
{
    if (!subsystem)
        return false;
    // Answers from the records of the last analysis, so a subsystem changed since then keeps its
    // old answer until analyzeProject() runs again.
    for (const LdmPatternInstance& record : patterns) {
        if (record.type == DataDrivenDomain && record.domainGuid == subsystem->guid)
            return true;
    }
    return false;
}

QString LdmPatternDetector::patternTypeName(LdmPatternType type)
{
    // With no default label, a compiler can warn when a new enumerator has no case; a value
    // outside the enumeration falls through to the text below.
    switch (type) {
    case SpecificationPattern:
        return QStringLiteral("Specification Pattern");
    case CounterpartRelationship:
        return QStringLiteral("Counterpart Relationship");
    case GenericSpecific:
        return QStringLiteral("Generic-Specific Pattern");
    case CompatibilityPattern:
        return QStringLiteral("Compatibility Pattern");
    case CompositionPattern:
        return QStringLiteral("Composition Pattern");
    case DataDrivenDomain:
        return QStringLiteral("Data-Driven Domain");
    case InterfaceClass:
        return QStringLiteral("Interface Class");
    }
    return QStringLiteral("Unknown");
}

QString LdmPatternDetector::patternTypeDescription(LdmPatternType type)
{
    switch (type) {
    case SpecificationPattern:
        return QStringLiteral("An Actual class linked to a Specification class in a 1:1 relationship. "
                              "The Specification contains equipment capabilities and supported features.");
    case CounterpartRelationship:
        return QStringLiteral("Classes representing the same real-world entity across different domains. "
                              "Linked by counterpart associations in a Build Set.");
    case GenericSpecific:
        return QStringLiteral("A generic domain class specialized by specific domain classes within a composite "
                              "domain (e.g., Tactical_Sensor specialized by Laser_Range_Finder).");
    case CompatibilityPattern:
        return QStringLiteral("Classes representing compatible equipment relationships.");
    case CompositionPattern:
        return QStringLiteral("A composition relationship combining child class(es) into a parent class for more "
                              "efficient storage and messaging.");
    case DataDrivenDomain:
        return QStringLiteral("A domain using metaclasses that can be configured with domain dataset XML files "
                              "rather than requiring code changes.");
    case InterfaceClass:
        return QStringLiteral("A class with \u00ABinterface\u00BB stereotype defining required operations.");
    }
    // A value without a case gives an empty text here, where patternTypeName() gives "Unknown".
    return QString();
}

// The candidate must be the actual name with exactly one of the suffixes added: for "Radar",
// "Radar_Definition" fits and "RadarUnit_Definition" does not.
bool LdmPatternDetector::isSpecificationNameOf(const QString& actualName, const QString& candidateName) const
{
    static const char* const suffixes[] = {"_Specification", "Specification", "_Definition", "Definition"};
    for (const char* suffix : suffixes) {
        if (candidateName == actualName + QLatin1String(suffix))
            return true;
    }
    return false;
}

bool LdmPatternDetector::isCounterpartName(const QString& name) const
{
    return name.endsWith(QLatin1String("_CP"));
}

bool LdmPatternDetector::isSpecificationClass(const RhapsodyClass::Ptr& cls) const
{
    // The pointer is tested first, so a null class answers false.
    return cls && hasSpecificationEnding(cls->name);
}

bool LdmPatternDetector::isCounterpartClass(const RhapsodyClass::Ptr& cls) const
{
    return cls && isCounterpartName(cls->name);
}

bool LdmPatternDetector::hasCapabilityAttributes(const RhapsodyClass::Ptr& cls) const
{
    if (!cls)
        return false;
    // One matching attribute is enough, and null entries are passed over.
    for (const RhapsodyAttribute::Ptr& attribute : cls->attributes) {
        if (attribute && isCapabilityAttributeName(attribute->name))
            return true;
    }
    return false;
}

bool LdmPatternDetector::isBuildSetPackage(const RhapsodySubsystem::Ptr& subsystem) const
{
    if (!subsystem)
        return false;
    for (const QString& stereotype : subsystem->stereotypes) {
        // Lower case makes the spelling of the stereotype irrelevant: "LDM_Build_Set" becomes
        // "ldm_build_set" and matches.
        const QString lower = stereotype.toLower();
        if (lower.contains(QLatin1String("build_set")) || lower.contains(QLatin1String("buildset")))
            return true;
    }
    // Without a fitting stereotype the package name decides, and here case matters:
    // "Tank_BuildSet" counts, "tank_buildset" does not.
    return subsystem->name.contains(QLatin1String("BuildSet")) || subsystem->name.contains(QLatin1String("Build_Set"));
}

} // namespace quillmar
