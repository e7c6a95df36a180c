#pragma once

#include "IdlParser.h"

#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "model/TypeReference.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <initializer_list>

namespace quillmar {
namespace idl2quillmar {

// Turns the parsed modules of one run into a project: one package per module, one type per
// typedef and enum, one class per struct, one attribute per member, all with name-based
// (version 5) GUIDs, then resolves types and infers dependencies and relationships.
class ModelBuilder
{
public:
    struct Statistics
    {
        int subsystems = 0;
        int types = 0;
        int classes = 0;
        int attributes = 0;
        int dependencies = 0;
        int compositions = 0;
        int aggregations = 0;
        int generalizations = 0;
        int referentialAssociations = 0;
        int commandDependencies = 0;
    };

    explicit ModelBuilder(const QUuid &uuidNamespace);

    RhapsodyProject::Ptr build(const QList<ParsedModule> &modules, const QString &projectName);
    Statistics statistics() const;
    // What the last build could not keep (declarations left out, values the model cannot
    // hold): always reported.
    QStringList warnings() const;
    // Remarks on the last build that lose nothing (modules merged into one package), for
    // verbose reports.
    QStringList notes() const;

    QString generateGuid(const QString &seed) const;

private:
    // generateGuid of the parts joined, without joining them.
    QString guidOf(std::initializer_list<QStringView> parts) const;
    RhapsodySubsystem::Ptr buildSubsystem(const ParsedModule &module);
    void addModuleContent(const RhapsodySubsystem::Ptr &subsystem, const ParsedModule &module);
    RhapsodyType::Ptr newType(const QString &name, const QString &comment, const QString &moduleName,
                              TypeKind kind) const;
    RhapsodyType::Ptr buildTypedef(const ParsedTypedef &typedefDecl, const QString &moduleName);
    RhapsodyType::Ptr buildEnum(const ParsedEnum &enumDecl, const QString &moduleName);
    RhapsodyType::Ptr buildStructure(const ParsedStruct &structDecl, const QString &moduleName);
    RhapsodyType::Ptr buildUnion(const ParsedUnion &unionDecl, const QString &moduleName);
    RhapsodyClass::Ptr buildClass(const ParsedStruct &structDecl, const QString &moduleName);
    RhapsodyAttribute::Ptr buildAttribute(const ParsedAttribute &member, const QString &moduleName,
                                          const QString &structName);
    bool claimPath(const QString &moduleName, const QString &name, const QString &kind,
                   const QString &filePath);
    void registerType(const QString &moduleName, const QString &name, const QString &guid,
                      const QString &path = QString());
    void checkIdentifier(const QString &name);

    void buildIncludeMap(const QList<ParsedModule> &modules);
    QString moduleNameForInclude(const QString &fileName) const;
    QStringList modulesForInclude(const QString &fileName) const;
    QString findTypeGuid(const QString &typeName, const QString &moduleName) const;
    TypeReference makeTypeRef(const QString &typeName, const QString &typeModule,
                              const QString &currentModule) const;
    void resolve(TypeReference &ref) const;
    void resolveSequence(TypeReference &ref) const;
    void resolveMap(TypeReference &ref, const QString &owner, const QString &member);
    // True for a name that leads to a declaration the model does not carry.
    bool isUncarried(const QString &moduleName, const QString &name) const;
    void resolveTypedefBases(const ParsedModule &module, const RhapsodySubsystem::Ptr &subsystem);
    // A resolved type as a typedef of moduleName names it: qualified with the module that
    // holds it when that is another one.
    QString namedFrom(const TypeReference &target, const QString &moduleName) const;
    // A typedef's type text with every type it names, inside templates and before array
    // dimensions too, named as namedFrom names it; names that resolve to nothing stay.
    QString resolvedTypeText(const QString &text, const QString &moduleName) const;
    // Clears the type of a member that names a declaration the model does not carry.
    void dropUnkeptType(TypeReference &ref, const QString &owner, const QString &member);
    // The member types of the module's classes (the first module of a name resolves them all)
    // and the bases of its typedefs.
    void resolveTypeReferences(const ParsedModule &module, const RhapsodySubsystem::Ptr &subsystem,
                               QSet<QString> &done);
    // Collects the bodies passed over and the typedefs that alias them.
    void findUncarriedTypes(const QList<ParsedModule> &modules);

    // Reserves the lookup tables for the declarations to come, so that none is rehashed as it
    // grows.
    void reserveTables(const QList<ParsedModule> &modules);
    void addIncludeDependencies(const ParsedModule &module, const RhapsodySubsystem::Ptr &source,
                                QSet<QString> &added);
    void inferRelationships(const ParsedModule &module, QSet<QString> &done);
    void inferCompositionsAndAggregations(const ParsedStruct &structDecl, const QString &moduleName,
                                          RhapsodyClass::Ptr cls);
    void inferGeneralizations(const ParsedStruct &structDecl, const QString &moduleName,
                              RhapsodyClass::Ptr cls);
    void inferReferentialAssociations(const ParsedStruct &structDecl, const QString &moduleName,
                                      RhapsodyClass::Ptr cls);
    void inferCommandDependencies(const ParsedStruct &structDecl, const QString &moduleName,
                                  RhapsodyClass::Ptr cls);

    QUuid uuidNamespace;
    QHash<QString, QString> guidByPath;
    QHash<QString, RhapsodyClass::Ptr> classByGuid;
    QHash<QString, QString> structPathByName;
    QHash<QString, RhapsodySubsystem::Ptr> subsystemByModule;
    QHash<QString, QString> moduleByIncludeFile;
    // Every module of each file, in file order: a file may hold several.
    QHash<QString, QStringList> modulesByIncludeFile;
    Statistics stats;

    // GUID of the first typedef, enum or class of each name, in build order: the answer for
    // a type name that its own module does not define.
    QHash<QString, QString> guidByTypeName;
    // Module of every typedef, enum and class GUID, to qualify a reference into another one.
    QHash<QString, QString> moduleByGuid;
    // Bitmasks, bitsets and other bodies passed over, by path and by name.
    QSet<QString> skippedTypePaths;
    QSet<QString> skippedTypeNames;
    // Typedefs left out because their type is not carried, by path: the type they name.
    QHash<QString, QString> uncarriedBaseByTypedef;
    QStringList m_warnings;
    QStringList m_notes;
    QSet<QString> m_reportedIdentifiers;
};

} // namespace idl2quillmar
} // namespace quillmar
