#pragma once

#include "agent/DomainModule.h"
#include "model/RhapsodyActor.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "model/RhapsodyUseCase.h"

#include <QDir>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillmar {

// Builds the packages the assistant authors in Agent mode: one package at a time step by step
// (recorded in parallel as a DomainModule), or a whole module at once; writes module folders
// (PSM IDL file and README) and fetches web pages as plain text. The author never adds a
// package to a project; packages reach the project through subsystemCreated.
class DomainAuthor : public QObject
{
    Q_OBJECT
    friend class TestDomainAuthor;
    friend class TestWebPageFetch;

public:
    explicit DomainAuthor(QObject *parent = nullptr);
    ~DomainAuthor() override;

    // The project that new packages are meant for, read only: a package whose name the project
    // already holds would be refused there, so it is refused here instead of announced.
    void setProject(const RhapsodyProject::Ptr &project);

    // Asked before a module is written into a folder that already exists; false keeps the
    // folder as it is and fails the write. Without one the folder's files are replaced.
    void setOverwriteConfirmation(std::function<bool(const QString &modulePath)> confirm);

    // Why a name cannot be a module's name (it names the folder, the IDL file and module);
    // empty when it can.
    static QString moduleNameProblem(const QString &name);
    static constexpr int maxModuleNameLength = 128;

    // Starts an authoring run, or resumes it when the active package has this name. Null when
    // the name is refused (see lastError).
    RhapsodySubsystem::Ptr createSkeletonSubsystem(const QString &name, const QString &description, bool isPim);
    bool addEnumeration(const DomainModule::Enumeration &enumeration);
    bool addStructure(const DomainModule::Structure &structure);
    bool addTopic(const DomainModule::Topic &topic);
    bool addUseCase(const DomainModule::UseCase &useCase);
    bool addInteraction(const DomainModule::Interaction &interaction);
    bool addRelationship(const DomainModule::Relationship &relationship);
    bool finalizeSubsystem(const QDir &outputDir);
    RhapsodySubsystem::Ptr createSubsystemFromModule(const DomainModule &module);

    RhapsodySubsystem::Ptr activeSubsystem() const { return m_activeSubsystem; }
    const DomainModule &currentModule() const { return m_currentModule; }
    QString lastError() const { return m_lastError; }

    // Module folder: <outputDir>/<name>/IDL/<name>_PSM.idl and <outputDir>/<name>/README.md.
    bool writeModuleFiles(const DomainModule &module, const QDir &outputDir);
    QString generatePsmIdl(const DomainModule &module) const;
    static QString formatDocComment(const QString &text, int indent);

    // Web pages (http and https only) for the conversation; the outcome arrives as
    // fetchComplete or errorOccurred. A new fetch replaces one in progress.
    void fetchUrl(const QString &url);
    static QString htmlToText(const QString &html);

    static QString generateGuid();
    RhapsodyType::Ptr createEnumerationType(const DomainModule::Enumeration &enumeration);
    RhapsodyType::Ptr createTypedefType(const DomainModule::Typedef &typedefRecord);
    RhapsodyClass::Ptr createStructureClass(const DomainModule::Structure &structure);
    RhapsodyUseCase::Ptr createUseCase(const DomainModule::UseCase &useCase);
    RhapsodyActor::Ptr createActor(const QString &name);

    static QString toLiteralName(QString name);
    static QString toEnumTypeName(QString name);

    // Fetched bodies above this size are refused, and a stalled transfer ends after the time-out.
    static constexpr qint64 maxFetchBytes = 2 * 1024 * 1024;
    static constexpr int fetchTimeoutMs = 30000;

signals:
    void fetchComplete(QString content);
    void subsystemCreated(RhapsodySubsystem::Ptr subsystem);
    void moduleSaved(QString path);
    void elementAdded(RhapsodySubsystem::Ptr subsystem, QString elementType, QString elementName);
    void errorOccurred(QString error);

private slots:
    void onFetchFinished();

private:
    bool fail(const QString &error);
    // The shared guard of the add operations: an active package and no problem with the record.
    bool canAdd(const QString &problem);

    QNetworkAccessManager *networkManager = nullptr;
    QNetworkReply *currentReply = nullptr;
    QString fetchedContent;
    QString m_lastError;
    RhapsodySubsystem::Ptr m_activeSubsystem;
    DomainModule m_currentModule;
    RhapsodyProject::Ptr project;
    std::function<bool(const QString &)> confirmOverwrite;
};

} // namespace quillmar
