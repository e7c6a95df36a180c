#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QDir;

namespace quillmar {

// Reads a native JSON project (manifest plus domain files) back into a model. Lenient: once a
// file parses, keys of the wrong type read as empty values instead of failing the import. A
// manifest whose "domains" is not an array, or none of whose domain files can be read, is a
// failed read; one some of whose domain files cannot be read gives the others, and names the
// rest in domainErrors. Opening a project fills the GUID index with its elements, as an
// import does.
class JsonImporter
{
public:
    JsonImporter();

    RhapsodyProject::Ptr importProject(const QString &manifestPath);
    RhapsodySubsystem::Ptr importDomain(const QString &domainPath);

    QString lastError() const;
    // The domain files the last importProject could not read (cut, empty, not UTF-8, no
    // regular file ...), one text each naming the file. The project it returned holds the
    // others; a caller reports these as errors.
    QStringList domainErrors() const;

    int importedDomainCount() const;
    int importedClassCount() const;
    int importedTypeCount() const;
    int importedUseCaseCount() const;
    int importedActorCount() const;
    int importedInteractionCount() const;
    int importedDiagramCount() const;

private:
    bool readJsonFile(const QString &filePath, QJsonObject &root);
    RhapsodyProject::Ptr deserializeProject(const QJsonObject &object, const QDir &manifestDir);
    RhapsodySubsystem::Ptr deserializeSubsystem(const QJsonObject &object);
    void deserializeStereotypes(const QJsonArray &array, const RhapsodyElement::Ptr &element);
    RhapsodyType::Ptr deserializeType(const QJsonObject &object);
    RhapsodyClass::Ptr deserializeClass(const QJsonObject &object);
    void deserializeAttribute(const QJsonObject &object, const RhapsodyClass::Ptr &cls);
    RhapsodyAttribute::Ptr readAttribute(const QJsonObject &object);
    void deserializeOperation(const QJsonObject &object, const RhapsodyClass::Ptr &cls);
    void deserializeAssociation(const QJsonObject &object, const RhapsodyClass::Ptr &cls);
    RhapsodyUseCase::Ptr deserializeUseCase(const QJsonObject &object);
    RhapsodyActor::Ptr deserializeActor(const QJsonObject &object);
    RhapsodyInteraction::Ptr deserializeInteraction(const QJsonObject &object);
    RhapsodyLifeline::Ptr deserializeLifeline(const QJsonObject &object);
    RhapsodyMessage::Ptr deserializeMessage(const QJsonObject &object);
    RhapsodyStatechart::Ptr deserializeStatechart(const QJsonObject &object);
    RhapsodyState::Ptr deserializeState(const QJsonObject &object);
    RhapsodyTransition::Ptr deserializeTransition(const QJsonObject &object);
    // Warns of each transition whose named source or target is none of the states.
    void warnMissingStates(const QList<RhapsodyTransition::Ptr> &transitions,
                           const QList<RhapsodyState::Ptr> &states) const;
    void readDiagrams(const QJsonObject &object, const RhapsodySubsystem::Ptr &subsystem);

    void resetCounters();
    static QString domainKey(const QString &entry);
    // "<manifest>:<line>:<column>" of entry `index` of the manifest's "domains" list; the
    // manifest's path alone when the place cannot be found.
    QString domainEntryPlace(int index) const;
    void registerElements(const RhapsodySubsystem::Ptr &package, const QString &filePath);

    QString m_lastError;
    QStringList m_domainErrors;
    int m_domainCount = 0;
    int m_classCount = 0;
    int m_typeCount = 0;
    int m_useCaseCount = 0;
    int m_actorCount = 0;
    int m_interactionCount = 0;
    int m_diagramCount = 0;
    QString m_currentFile;  // the domain file being read, for warnings
    QString m_recordPlace;  // the owner of the statechart records being read, for warnings
    QString m_manifestPath; // the manifest being read, for messages
};

} // namespace quillmar
