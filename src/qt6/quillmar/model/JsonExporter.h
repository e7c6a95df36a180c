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

#include <optional>

class QDir;
class QIODevice;

namespace quillmar {

class JsonTextWriter;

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
    // The manifest and the domain files are written as text straight from the model, into one
    // reused buffer: a QJsonObject tree per element cost hundreds of allocations per package.
    void writeProject(JsonTextWriter &writer, const RhapsodyProject::Ptr &project,
                      const QList<QString> &domainFiles);
    // Hands the text made so far to `out` once it is large; false when that write failed.
    bool writeSubsystem(JsonTextWriter &writer, const RhapsodySubsystem::Ptr &subsystem, QIODevice &out);
    void writeClass(JsonTextWriter &writer, const RhapsodyClass::Ptr &cls);
    void writeAttribute(JsonTextWriter &writer, const RhapsodyAttribute::Ptr &attribute);
    void writeOperation(JsonTextWriter &writer, const RhapsodyClass::OperationInfo &operation);
    void writeAssociation(JsonTextWriter &writer, const RhapsodyClass::AssociationInfo &association);
    void writeDependency(JsonTextWriter &writer, const RhapsodySubsystem::DependencyInfo &dependency);
    void writeType(JsonTextWriter &writer, const RhapsodyType::Ptr &type);
    void writeLiterals(JsonTextWriter &writer, const RhapsodyType::Ptr &type);
    void writeStereotypes(JsonTextWriter &writer, const QStringList &stereotypes);
    QJsonArray serializeDiagramPositions(const RhapsodySubsystem::Ptr &subsystem);
    QJsonObject serializeUseCase(const RhapsodyUseCase::Ptr &useCase);
    QJsonObject serializeActor(const RhapsodyActor::Ptr &actor);
    QJsonObject serializeInteraction(const RhapsodyInteraction::Ptr &interaction);
    QJsonObject serializeLifeline(const RhapsodyLifeline::Ptr &lifeline);
    QJsonObject serializeMessage(const RhapsodyMessage::Ptr &message);
    QJsonObject serializeStatechart(const RhapsodyStatechart::Ptr &statechart);
    QJsonObject serializeState(const RhapsodyState::Ptr &state);
    QJsonObject serializeTransition(const RhapsodyTransition::Ptr &transition);
    QJsonObject serializeDiagram(const RhapsodyDiagram::Ptr &diagram);

    QString safeFilename(const QString &name) const;
    void collectSubsystems(const RhapsodySubsystem::Ptr &subsystem,
                           QList<RhapsodySubsystem::Ptr> &list);
    bool writeManifest(const RhapsodyProject::Ptr &project, const QList<QString> &domainFiles,
                       const QString &filePath);
    // A domain file, written as it is made, a large package a piece at a time.
    bool writeDomainFile(const RhapsodySubsystem::Ptr &subsystem, const QString &filePath);

    void resetCounters();
    // The local time now, as "exportedAt" holds it.
    const QString &timestamp();
    void countElements(const RhapsodySubsystem::Ptr &subsystem);
    // Gives every collected package a file name of its own; see the .cpp for the rule.
    void assignFileNames(const QList<RhapsodySubsystem::Ptr> &subsystems);
    QString fileNameFor(const RhapsodySubsystem::Ptr &subsystem) const;
    void addGuid(QJsonObject &object, const QString &guid) const;
    void addDescription(QJsonObject &object, const QString &description) const;
    void addStereotypes(QJsonObject &object, const RhapsodyElement::Ptr &element);
    // The same for text written straight: nothing when left out or empty.
    void writeGuid(JsonTextWriter &writer, const QString &guid) const;
    void writeGuidIfNotEmpty(JsonTextWriter &writer, const QString &guid) const;
    void writeDescription(JsonTextWriter &writer, const QString &description) const;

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

    QString m_timestamp;  // the text of the second below
    qint64 m_timestampSecond = 0;
    // The text being made, kept from file to file so its memory is reused.
    QByteArray m_text;
    // The stored positions that go with every file of the current export, made once.
    std::optional<QJsonArray> m_positions;

    // File names chosen for the packages of the current export, by package.
    QHash<const RhapsodySubsystem *, QString> m_fileNames;
    // Packages already collected, so a package listed twice is written once.
    QSet<const RhapsodySubsystem *> m_collected;
};

} // namespace quillmar
