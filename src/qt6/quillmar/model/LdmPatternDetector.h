/*
 * Interface of a detector that searches a project, or one subsystem, for modelling patterns and
 * keeps what it finds. Results live in one list of LdmPatternInstance records beside hashes keyed
 * by GUID. The analyze and detect methods work on the model, while the const query methods return
 * their answers by value, so a caller's list stays unchanged when a later analysis runs.
 */
#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace quillmar {

// Kinds of LDM modelling pattern; the values are stable and shown to users by name.
enum LdmPatternType : int {
    // Each number is written out, so a new kind placed between two others does not shift the
    // values after it.
    SpecificationPattern = 0,
    CounterpartRelationship = 1,
    GenericSpecific = 2,
    CompatibilityPattern = 3,
    CompositionPattern = 4,
    DataDrivenDomain = 5,
    InterfaceClass = 6
};

// One pattern found in a project. Holds only strings, so it outlives the model it came from.
struct LdmPatternInstance
{
    // A default-constructed instance already reads as a SpecificationPattern, so code that builds
    // another kind has to set this field.
    LdmPatternType type = SpecificationPattern;
    QString name;
    QString description;
    QStringList elementGuids;
    QStringList elementNames;   // parallel to elementGuids
    QString primaryGuid;
    QString secondaryGuid;
    QString domainGuid;
    QString domainName;
    QHash<QString, QString> properties;
};

// Finds the LDM modelling patterns of a project. Every analysis replaces the previous results.
class LdmPatternDetector
{
public:
    LdmPatternDetector();
    ~LdmPatternDetector();

    void clear();

    void analyzeProject(const RhapsodyProject::Ptr& project);
    void analyzeSubsystem(const RhapsodySubsystem::Ptr& subsystem);

    void detectSpecificationPatterns(const RhapsodySubsystem::Ptr& subsystem);
    void detectGeneralizationPatterns(const RhapsodySubsystem::Ptr& subsystem);
    void detectCompatibilityClasses(const RhapsodySubsystem::Ptr& subsystem);
    void detectCompositionPatterns(const RhapsodySubsystem::Ptr& subsystem);
    void detectInterfaceClasses(const RhapsodySubsystem::Ptr& subsystem);
    void detectDataDrivenDomains(const RhapsodySubsystem::Ptr& subsystem);
    void detectBuildSets(const RhapsodySubsystem::Ptr& subsystem);
    void detectCounterpartClasses(const RhapsodyProject::Ptr& project);

    QList<LdmPatternInstance> patternsForElement(const QString& guid) const;
    QList<LdmPatternInstance> patternsOfType(LdmPatternType type) const;
    QString specificationFor(const QString& actualGuid) const;
    QString actualFor(const QString& specGuid) const;
    QStringList counterpartsOf(const QString& classGuid) const;
    bool isDataDrivenDomain(const RhapsodySubsystem::Ptr& subsystem) const;

    // Static, so a pattern kind can be turned into text without a detector at hand.
    static QString patternTypeName(LdmPatternType type);
    static QString patternTypeDescription(LdmPatternType type);

    bool isSpecificationNameOf(const QString& actualName, const QString& candidateName) const;
    bool isCounterpartName(const QString& name) const;
    bool isSpecificationClass(const RhapsodyClass::Ptr& cls) const;
    bool isCounterpartClass(const RhapsodyClass::Ptr& cls) const;
    bool hasCapabilityAttributes(const RhapsodyClass::Ptr& cls) const;
    bool isBuildSetPackage(const RhapsodySubsystem::Ptr& subsystem) const;

    QList<LdmPatternInstance> patterns;
    // These two hashes map in opposite directions, so an entry changed in one needs its partner
    // changed in the other.
    QHash<QString, QString> actualToSpec;
    QHash<QString, QString> specToActual;
    // The value is a list, since one class can have several counterparts.
    QHash<QString, QStringList> counterparts;
    // Holds model handles, unlike the string-only instances in the pattern list.
    QHash<QString, RhapsodyClass::Ptr> classesByGuid;
    QList<RhapsodySubsystem::Ptr> buildSetPackages;
};

} // namespace quillmar

// Lets a QVariant carry a detector pointer. The macro has to stand outside the namespace and name
// the type in full.
Q_DECLARE_METATYPE(quillmar::LdmPatternDetector*)
