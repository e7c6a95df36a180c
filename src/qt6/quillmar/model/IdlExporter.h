#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "model/TypeReference.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class QDir;

namespace quillmar {

// Writes packages as OMG IDL 4.2 files with DDS-XTypes 1.3 annotations: one file and one
// module per package, with its types, one topic struct per concrete class and one command
// struct per operation.
class IdlExporter
{
public:
    IdlExporter();
    ~IdlExporter();

    // Driver
    int exportAll(const QList<RhapsodySubsystem::Ptr> &subsystems, const QDir &outputDir);
    bool exportSubsystem(const RhapsodySubsystem::Ptr &subsystem, const QDir &outputDir);
    bool shouldExportPackage(const QString &name) const;
    QString generateGuardBegin(const QString &name) const;
    QString generateGuardEnd() const;

    // Names, comments and type mapping
    QString indent(int level) const;
    QString ensurePsmSuffix(const QString &name) const;
    QString guardMacroName(const QString &name) const;
    QString attributeName(const QString &name) const;
    QString typeName(const QString &name) const;
    QString className(const QString &name) const;
    QString packageName(const QString &name) const;
    QString literalName(const QString &enumName, const QString &literal) const;
    QString cleanDescription(const QString &description) const;
    QString formatComment(const QString &description, int level, bool blockForm = true) const;
    bool isCollectionMultiplicity(const QString &multiplicity) const;
    void initTypeMappings();
    QString mapType(const QString &typeName) const;
    QString attributeTypeString(const QString &typeName, const QString &multiplicity) const;
    QString resolveTypeReference(const TypeReference &ref, const QString &currentModule) const;

    // Includes
    QSet<QString> collectIncludes(const RhapsodySubsystem::Ptr &subsystem) const;
    QString generateIncludes(const RhapsodySubsystem::Ptr &subsystem) const;

    // Declarations
    QString generateEnum(const RhapsodyType::Ptr &type, int level) const;
    QString generateTypedef(const RhapsodyType::Ptr &type, int level) const;
    QString generateDeclarationStruct(const RhapsodyType::Ptr &type, int level) const;
    QString generateUnion(const RhapsodyType::Ptr &type, const QString &moduleName,
                          int level) const;
    QString generateTopicNameConstant(const QString &moduleName, const QString &className) const;
    QString generateOperationTopicNameConstant(const QString &moduleName,
                                               const QString &className,
                                               const QString &operationName) const;
    QString generateClassStruct(const RhapsodyClass::Ptr &cls, const QString &moduleName,
                                int level) const;
    QString generateOperationStruct(const RhapsodyClass::Ptr &cls,
                                    const RhapsodyClass::OperationInfo &operation,
                                    const QString &moduleName, int level) const;

    bool includeComments = true;
    bool generateKeys = true;
    bool useXTypesAnnotations = true;
    bool generateTopicNames = true;
    bool includeGuards = true;
    QString packagePrefix = QStringLiteral("P_");
    QString typePrefix = QStringLiteral("T_");
    QString classPrefix = QStringLiteral("C_");
    QString literalPrefix = QStringLiteral("L_");
    QString attributePrefix = QStringLiteral("A_");
    QString lastError;
    // Files that the last exportAll could not write, in list order, with the system's reason.
    struct FileFailure
    {
        QString path;
        QString reason;
    };
    QList<FileFailure> failedFiles;
    // Packages that the last exportAll wrote no file for, in list order, with the reason.
    struct PassedOver
    {
        QString package;
        QString reason;
    };
    QList<PassedOver> passedOver;
    // The shared base files (GVA_Common_PSM.idl, LDM_Common_PSM.idl, LDM_Primitive_PSM.idl)
    // that files of the last exportAll include but that it did not write, sorted.
    QStringList unwrittenBaseIncludes;
    int exportedFileCount = 0;
    int exportedClassCount = 0;
    int exportedTypeCount = 0;
    int exportedEnumCount = 0;
    int exportedOperationCount = 0;
    QMap<QString, QString> typeMap;

private:
    struct Counts
    {
        int classes = 0;
        int types = 0;
        int enums = 0;
        int operations = 0;
    };

    // The names one package is written under: file (without ".idl"), module, and the
    // name its include guard is made from.
    struct PackageNames
    {
        QString stem;
        QString module;
        QString guardName;
    };
    PackageNames namesFor(const QString &packageName) const;
    PackageNames namesOf(const RhapsodySubsystem *subsystem) const;
    void planNames(const QList<RhapsodySubsystem::Ptr> &subsystems, long longestName);
    bool tooLongForFile(const QString &name, long longestName) const;
    QString tooLongPath(const QString &name, const QDir &outputDir) const;
    QString overlongName(const RhapsodySubsystem::Ptr &subsystem, long longestName) const;
    RhapsodySubsystem::Ptr owningPackage(const QString &guid) const;
    void warnMissingTypes(const QString &path, const QString &text) const;
    void warnInvalidIdentifiers(const RhapsodySubsystem::Ptr &subsystem) const;
    QString generateModuleBody(const RhapsodySubsystem::Ptr &subsystem, Counts &counts,
                               bool &hasDeclarations) const;
    QSet<QString> collectIncludes(const RhapsodySubsystem::Ptr &subsystem,
                                  const QString &moduleBody) const;
    QString formatIncludes(const RhapsodySubsystem::Ptr &subsystem,
                           const QSet<QString> &modules) const;
    QString composeFile(const RhapsodySubsystem::Ptr &subsystem, Counts &counts,
                        bool &hasDeclarations) const;
    bool writeFile(const RhapsodySubsystem::Ptr &subsystem, const QString &path,
                   const QString &text, const Counts &counts);
    QString unionMemberType(const TypeReference &ref, const QString &moduleName) const;
    bool isSimpleTypedef(const RhapsodyType::Ptr &type) const;

    // Names of the packages of the running exportAll, after case collisions were resolved.
    QHash<const RhapsodySubsystem *, PackageNames> m_planned;
    // The file stems and module names of m_planned, made once per run.
    QSet<QString> m_plannedStems;
    QSet<QString> m_plannedModules;
    // The classes and types of the planned packages, to size the indexes of a run.
    qsizetype m_plannedElements = 0;
    // Module name -> file stem of every package the texts of this run refer to.
    mutable QHash<QString, QString> m_moduleFiles;
    QString m_lastReason;  // the system's words for the last failed write
    // The longest file name of the output folder: no identifier longer is written.
    long m_longestName = 255;
    mutable QStringList m_lastIncludedFiles;  // the files the last composed file includes
    // The packages of the running exportAll by name, for argument types named as text.
    QHash<QString, const RhapsodySubsystem *> m_packagesByName;
    QString argumentType(const QString &text, const QString &moduleName) const;
    // packageName, made once per name while exportAll runs (its prefix cannot change then).
    QString runPackageName(const QString &name) const;
    bool m_inRun = false;
    mutable QHash<QString, QString> m_runPackageNames;

    // The classes and types of each package the running exportAll writes, by name (classes
    // first), with the packages in list order: for types named only by text.
    struct NamedElements
    {
        const RhapsodySubsystem *package = nullptr;
        QString module;
        QHash<QString, RhapsodyElement::Ptr> byName;
    };
    QList<NamedElements> m_written;
    // Positions in m_written: the first entry of each package name, of each module, and the
    // first entry that holds each element name.
    QHash<QString, qsizetype> m_writtenByPackage;
    QHash<QString, qsizetype> m_writtenByModule;
    QHash<QString, qsizetype> m_writtenByElement;
    qsizetype firstWritten(const QHash<QString, qsizetype> &index, const QString &key) const;
    void indexWrittenPackages(const QList<RhapsodySubsystem::Ptr> &subsystems);
    // The class or type a name ("StationData", "Sensors::StationData") stands for: in the
    // package it names, else in the package of currentModule, else (when anyPackage) in the
    // first written package that has it.
    TypeReference modelElement(const QString &text, const QString &currentModule,
                               bool anyPackage) const;
    // The module whose body is being generated, for typedef bases named by text.
    mutable QString m_writingModule;
    // A typedef's template base ("sequence<Point>", "sequence<sequence<Geo::Point, 2> >")
    // with each type it names, at any depth, written as a member of that type would be
    // where the running export holds it.
    QString templateBaseText(const QString &text) const;

    // C++ standard library types ("std::vector<T>"): IDL text, the missing-type marker for one
    // that IDL has no form for, empty for a text that names none.
    QString standardLibraryText(const TypeReference &ref) const;
    QString standardLibraryType(const QString &text, const QString &currentModule) const;
    QString standardTypeArgument(const QString &text, const QString &currentModule) const;

    // IDL has no void type: a type declared as void is not written and its uses are marked.
    bool isVoidType(const RhapsodyType &type) const;
    QString voidText(const QString &text) const;
    bool namesVoidType(const TypeReference &ref, const QString &currentModule) const;
    void warnVoidTypes(const RhapsodySubsystem::Ptr &subsystem) const;
};

} // namespace quillmar
