#include "agent/DomainAuthor.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace quillmar {

DomainAuthor::DomainAuthor(QObject *parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
{
}

DomainAuthor::~DomainAuthor() = default;

void DomainAuthor::setProject(const RhapsodyProject::Ptr &newProject)
{
    project = newProject;
}

RhapsodySubsystem::Ptr DomainAuthor::createSkeletonSubsystem(const QString &, const QString &, bool)
{
    return nullptr;
}

bool DomainAuthor::addEnumeration(const DomainModule::Enumeration &) { return false; }
bool DomainAuthor::addStructure(const DomainModule::Structure &) { return false; }
bool DomainAuthor::addTopic(const DomainModule::Topic &) { return false; }
bool DomainAuthor::addUseCase(const DomainModule::UseCase &) { return false; }
bool DomainAuthor::addInteraction(const DomainModule::Interaction &) { return false; }
bool DomainAuthor::addRelationship(const DomainModule::Relationship &) { return false; }
bool DomainAuthor::finalizeSubsystem(const QDir &) { return false; }
RhapsodySubsystem::Ptr DomainAuthor::createSubsystemFromModule(const DomainModule &) { return nullptr; }
bool DomainAuthor::writeModuleFiles(const DomainModule &, const QDir &) { return false; }
QString DomainAuthor::generatePsmIdl(const DomainModule &) const { return QString(); }
QString DomainAuthor::formatDocComment(const QString &, int) { return QString(); }
void DomainAuthor::fetchUrl(const QString &) {}
QString DomainAuthor::htmlToText(const QString &html) { return html; }
QString DomainAuthor::generateGuid() { return QString(); }
RhapsodyType::Ptr DomainAuthor::createEnumerationType(const DomainModule::Enumeration &) { return nullptr; }
RhapsodyType::Ptr DomainAuthor::createTypedefType(const DomainModule::Typedef &) { return nullptr; }
RhapsodyClass::Ptr DomainAuthor::createStructureClass(const DomainModule::Structure &) { return nullptr; }
RhapsodyUseCase::Ptr DomainAuthor::createUseCase(const DomainModule::UseCase &) { return nullptr; }
RhapsodyActor::Ptr DomainAuthor::createActor(const QString &) { return nullptr; }
QString DomainAuthor::toLiteralName(QString name) { return name; }
QString DomainAuthor::toEnumTypeName(QString name) { return name; }
void DomainAuthor::onFetchFinished() {}

bool DomainAuthor::fail(const QString &error)
{
    m_lastError = error;
    emit errorOccurred(m_lastError);
    return false;
}

} // namespace quillmar
