/*
 * Makes the grouping folders of the project tree. Each create function passes a fixed name and
 * description to makeFolder, which builds a new folder on every call; the constructor derives the
 * folder's GUID from its name. The folders start without children, so the caller has to fill and
 * place them.
 */
#include "model/VirtualFolder.h"

namespace quillmar {

namespace {

VirtualFolder::Ptr makeFolder(const QString &name, const QString &description)
{
    auto folder = std::make_shared<VirtualFolder>(name);
    // The constructor takes only the name, so the description is set here.
    folder->description = description;
    return folder;
}

} // namespace

VirtualFolder::VirtualFolder(const QString &folderName)
    : RhapsodyElement(ElementType::Folder)
{
    name = folderName;
    // Built from the name alone: two folders named "Use Cases" both get "virtual:Use Cases", so
    // the GUID does not tell them apart. A later change of name leaves it as it was.
    guid = QStringLiteral("virtual:") + folderName;
}

QString VirtualFolder::iconName() const
{
    return QStringLiteral("folder");
}

QString VirtualFolder::toString() const
{
    // Just the name, without the bracketed kind that packages and types put before theirs.
    return name;
}

VirtualFolder::Ptr VirtualFolder::createSystemFolder()
{
    // The name begins with escaped UTF-8 bytes, so it goes through fromUtf8 instead of
    // QStringLiteral.
    return makeFolder(QString::fromUtf8("\xF0\x9F\x8C\x90 System (All Models)"), QString());
}

VirtualFolder::Ptr VirtualFolder::createPimFolder()
{
    return makeFolder(QStringLiteral("PIM (Platform Independent)"),
                      QStringLiteral("Platform Independent Model - Logical data model without "
                                     "implementation details"));
}

VirtualFolder::Ptr VirtualFolder::createPsmFolder()
{
    return makeFolder(QStringLiteral("PSM (Platform Specific)"),
                      QStringLiteral("Platform Specific Model - Implementation-ready data "
                                     "structures for DDS"));
}

VirtualFolder::Ptr VirtualFolder::createUseCasesFolder()
{
    return makeFolder(QStringLiteral("Use Cases"),
                      QStringLiteral("Use Cases and Actors for this subsystem"));
}

VirtualFolder::Ptr VirtualFolder::createStatechartsFolder()
{
    return makeFolder(QStringLiteral("State Charts"),
                      QStringLiteral("State machine definitions for this subsystem"));
}

VirtualFolder::Ptr VirtualFolder::createStateDiagramsFolder()
{
    return makeFolder(QStringLiteral("State Diagrams"),
                      QStringLiteral("State machine diagrams showing states and transitions"));
}

VirtualFolder::Ptr VirtualFolder::createInteractionModelsFolder()
{
    return makeFolder(QStringLiteral("Interaction Models"),
                      QStringLiteral("Sequence diagrams showing message exchange between LDM "
                                     "components during use case scenarios"));
}

} // namespace quillmar
