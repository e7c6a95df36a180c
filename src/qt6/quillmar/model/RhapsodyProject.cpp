/*
 * Keeps the project's top-level packages, stereotype definitions and diagrams, and answers
 * lookups, totals and path questions about them. addSubsystem is the guarded way in: it brings the
 * name and GUID index up to date, refuses a clash, then appends the package, indexes it and makes
 * it a child of the project. The package list is public, so the index is only a cache, checked
 * against the list before it is used. The find methods scan the lists directly.
 */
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
    // A different length or storage address shows that the list was changed from outside. If 3
    // packages were indexed and a fourth was appended directly, 3 != 4 forces a rebuild.
    if (m_indexedCount != subsystems.size() || m_indexedData != subsystems.constData())
        rebuildPackageIndex();
    if (clashesWithIndexed(*subsystem))
        return;
    const qsizetype position = subsystems.size();
    subsystems.append(subsystem);
    m_packageByName.insert(subsystem->name, position);
    if (!subsystem->guid.isEmpty())
        m_packageByGuid.insert(subsystem->guid, position);
    m_indexedCount = subsystems.size();
    m_indexedData = subsystems.constData();
    // Sets the package's parent as well, so the project itself must already be held by a shared
    // pointer.
    addChild(subsystem);
}

void RhapsodyProject::packageRenamed()
{
    // No list has the length -1, so the next addSubsystem must rebuild. Otherwise a package
    // renamed from A to B would stay indexed under A, and adding another B would find no clash.
    m_indexedCount = -1;
}

// A package found through the index must still carry the name or GUID it was found by: one
// that no longer does was renamed, and the index is made again before it is believed.
bool RhapsodyProject::clashesWithIndexed(const RhapsodySubsystem &subsystem)
{
    // Two rounds suffice, since a rebuild leaves no stale entries. Say package 0 was renamed from
    // A to B and a new A arrives: the index leads to package 0, whose name is now B, so the index
    // is rebuilt, and the second round finds no A and reports no clash.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool stale = false;
        const auto holds = [&](const QHash<QString, qsizetype> &index, const QString &key,
                               QString RhapsodySubsystem::*field) {
            const auto found = index.constFind(key);
            if (found == index.constEnd())
                return false;
            const qsizetype at = found.value();
            if (at < subsystems.size() && subsystems.at(at) && (*subsystems.at(at)).*field == key)
                return true;
            stale = true;
            return false;
        };
        if (holds(m_packageByName, subsystem.name, &RhapsodySubsystem::name))
            return true;
        if (!subsystem.guid.isEmpty() && holds(m_packageByGuid, subsystem.guid, &RhapsodySubsystem::guid))
            return true;
        if (!stale)
            return false;
        rebuildPackageIndex();
    }
    return false;
}

void RhapsodyProject::rebuildPackageIndex()
{
    m_packageByName.clear();
    m_packageByGuid.clear();
    for (qsizetype i = 0; i < subsystems.size(); ++i) {
        const RhapsodySubsystem::Ptr &existing = subsystems.at(i);
        // Null entries are skipped, but positions still count them, so the index stays aligned
        // with the list.
        if (!existing)
            continue;
        m_packageByName.insert(existing->name, i);
        if (!existing->guid.isEmpty())
            m_packageByGuid.insert(existing->guid, i);
    }
    m_indexedCount = subsystems.size();
    m_indexedData = subsystems.constData();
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
    // The children must be dropped while the list still tells which ones are packages; other
    // children of the project stay.
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems)
        removeChild(subsystem);
    subsystems.clear();
    m_packageByName.clear();
    m_packageByGuid.clear();
    m_indexedCount = -1;
}

RhapsodySubsystem::Ptr RhapsodyProject::findSubsystem(const QString &name) const
{
    // Scans the list rather than the index, so renames and direct changes are seen at once. Nested
    // packages are not searched.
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

// Counts the classes held directly by top-level packages, not those of nested ones.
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
    // Counts two levels: 2 top-level packages with 3 and 1 nested ones give 2 + 4 = 6. Anything
    // deeper is left out.
    int count = subsystems.size();
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem)
            count += subsystem->subsystems.size();
    }
    return count;
}

QString RhapsodyProject::resolvePath(const QString &path) const
{
    // Without a project directory the path is returned unchanged, with no check that the file
    // exists.
    if (projectDir.isEmpty())
        return path;
    QString normalized = path;
    // Backslashes are separators only on Windows, so they are converted for the path to resolve
    // elsewhere too.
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
