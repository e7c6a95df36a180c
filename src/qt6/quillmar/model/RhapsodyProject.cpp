#include "model/RhapsodyProject.h"

#include <QDir>
#include <QFileInfo>

namespace quillmar {

RhapsodyProject::RhapsodyProject()
    : RhapsodyElement(ElementType::Project)
{
}

void RhapsodyProject::addSubsystem(const RhapsodySubsystem::Ptr &subsystem)
{
    if (!subsystem)
        return;
    for (const RhapsodySubsystem::Ptr &existing : subsystems) {
        if (!existing)
            continue;
        if (existing->name == subsystem->name)
            return;
        if (!subsystem->guid.isEmpty() && existing->guid == subsystem->guid)
            return;
    }
    subsystems.append(subsystem);
    addChild(subsystem);
}

void RhapsodyProject::addDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    if (diagram)
        diagrams.append(diagram);
}

void RhapsodyProject::addStereotype(const RhapsodyStereotype::Ptr &stereotype)
{
    if (stereotype)
        stereotypeDefinitions.append(stereotype);
}

void RhapsodyProject::clearSubsystems()
{
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems)
        removeChild(subsystem);
    subsystems.clear();
}

RhapsodySubsystem::Ptr RhapsodyProject::findSubsystem(const QString &name) const
{
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem && subsystem->name == name)
            return subsystem;
    }
    return nullptr;
}

RhapsodySubsystem::Ptr RhapsodyProject::findSubsystemByGuid(const QString &guid) const
{
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem && subsystem->guid == guid)
            return subsystem;
    }
    return nullptr;
}

RhapsodyStereotype::Ptr RhapsodyProject::findStereotype(const QString &name) const
{
    for (const RhapsodyStereotype::Ptr &stereotype : stereotypeDefinitions) {
        if (stereotype && stereotype->name == name)
            return stereotype;
    }
    return nullptr;
}

int RhapsodyProject::totalClassCount() const
{
    int count = 0;
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem)
            count += subsystem->classes.size();
    }
    return count;
}

int RhapsodyProject::totalTypeCount() const
{
    int count = 0;
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem)
            count += subsystem->types.size();
    }
    return count;
}

int RhapsodyProject::totalSubsystemCount() const
{
    int count = subsystems.size();
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem)
            count += subsystem->subsystems.size();
    }
    return count;
}

QString RhapsodyProject::resolvePath(const QString &path) const
{
    if (projectDir.isEmpty())
        return path;
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString absolute = QDir(projectDir).absoluteFilePath(normalized);
    return QFileInfo(absolute).canonicalFilePath();
}

QString RhapsodyProject::iconName() const
{
    return QStringLiteral("project");
}

QString RhapsodyProject::toString() const
{
    return QStringLiteral("[Project] %1 (v%2, %3 packages, %4 classes)")
        .arg(name, rhapsodyVersion, QString::number(totalSubsystemCount()),
             QString::number(totalClassCount()));
}

} // namespace quillmar
