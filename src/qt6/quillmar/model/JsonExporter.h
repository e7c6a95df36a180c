#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QDir;

namespace quillmar {

// Writes a project as the native JSON files: "project.json" plus one domain file per package.
class JsonExporter
{
public:
    struct Options
    {
        bool indented = true;
        bool includeGuids = true;
        bool includeDescriptions = true;
        bool includeStereotypes = true;
        bool includeStatistics = true;
        // A domain file that cannot be written is left out of the manifest, which is still
        // written (the converter, which has no earlier project to keep). Off, the previous
        // manifest stays until every domain file is written.
        bool manifestAfterFailures = false;
    };

    // A domain file (or the manifest) the last export could not write, with the package it
    // holds (empty for the manifest) and the system's reason.
    struct FileFailure
    {
        QString file;
        QString package;
        QString reason;
    };

    JsonExporter();

    void setOptions(const Options &options);
    Options options() const;

    bool exportProject(const RhapsodyProject::Ptr &project, const QDir &dir);
    bool exportSubsystem(const RhapsodySubsystem::Ptr &subsystem, const QDir &dir);

    QString lastError() const;
    // File names (without folder) that the last export could not write; the manifest is
    // among them only when every domain file was written and the manifest was not.
    QStringList failedFiles() const;
    QList<FileFailure> fileFailures() const;

    int exportedFileCount() const;
    int exportedDomainCount() const;
    int exportedClassCount() const;
    int exportedTypeCount() const;
    int exportedUseCaseCount() const;
    int exportedActorCount() const;
    int exportedInteractionCount() const;
    int exportedDiagramCount() const;

private:
    QJsonObject serializeProject(const RhapsodyProject::Ptr &project,
                                 const QList<QString> &domainFiles);
    // `streamed`: the "types" and "classes" arrays are left as markers for writeDomainFile.
    QJsonObject serializeSubsystem(const RhapsodySubsystem::Ptr &subsystem, bool streamed = false);
    QJsonArray serializeDiagramPositions(const RhapsodySubsystem::Ptr &subsystem) const;
    QJsonObject serializeClass(const RhapsodyClass::Ptr &cls);
    QJsonObject serializeAttribute(const RhapsodyAttribute::Ptr &attribute);
    QJsonObject serializeOperation(const RhapsodyClass::OperationInfo &operation);
    QJsonObject serializeAssociation(const RhapsodyClass::AssociationInfo &association);
    QJsonObject serializeDependency(const RhapsodySubsystem::DependencyInfo &dependency);
    QJsonObject serializeType(const RhapsodyType::Ptr &type);
    QJsonArray serializeLiterals(const RhapsodyType::Ptr &type);
    QJsonObject serializeUseCase(const RhapsodyUseCase::Ptr &useCase);
    QJsonObject serializeActor(const RhapsodyActor::Ptr &actor);
    QJsonObject serializeInteraction(const RhapsodyInteraction::Ptr &interaction);
    QJsonObject serializeLifeline(const RhapsodyLifeline::Ptr &lifeline);
    QJsonObject serializeMessage(const RhapsodyMessage::Ptr &message);
    QJsonObject serializeStatechart(const RhapsodyStatechart::Ptr &statechart);
    QJsonObject serializeState(const RhapsodyState::Ptr &state);
    QJsonObject serializeTransition(const RhapsodyTransition::Ptr &transition);
    QJsonObject serializeDiagram(const RhapsodyDiagram::Ptr &diagram);
    QJsonArray serializeStereotypes(const RhapsodyElement::Ptr &element);

    QString safeFilename(const QString &name) const;
    void collectSubsystems(const RhapsodySubsystem::Ptr &subsystem,
                           QList<RhapsodySubsystem::Ptr> &list);
    bool writeJsonFile(const QJsonObject &object, const QString &filePath);
    // A domain file, its types and classes made and written one by one: on a large package
    // the whole JSON tree and its text would weigh many times the model.
    bool writeDomainFile(const RhapsodySubsystem::Ptr &subsystem, const QString &filePath);

    void resetCounters();
    // Gives every collected package a file name of its own; see the .cpp for the rule.
    void assignFileNames(const QList<RhapsodySubsystem::Ptr> &subsystems);
    QString fileNameFor(const RhapsodySubsystem::Ptr &subsystem) const;
    void addGuid(QJsonObject &object, const QString &guid) const;
    void addGuidIfNotEmpty(QJsonObject &object, const QString &guid) const;
    void addDescription(QJsonObject &object, const QString &description) const;
    void addStereotypes(QJsonObject &object, const RhapsodyElement::Ptr &element);

    Options m_options;
    QString m_lastError;
    int m_fileCount = 0;
    int m_domainCount = 0;
    int m_classCount = 0;
    int m_typeCount = 0;
    int m_useCaseCount = 0;
    int m_actorCount = 0;
    int m_interactionCount = 0;
    int m_diagramCount = 0;
    QStringList m_failedFiles;
    QList<FileFailure> m_fileFailures;
    QString m_lastReason;  // the system's words for the last failed write

    // File names chosen for the packages of the current export, by package.
    QHash<const RhapsodySubsystem *, QString> m_fileNames;
    // Packages already collected, so a package listed twice is written once.
    QSet<const RhapsodySubsystem *> m_collected;
};

} // namespace quillmar
