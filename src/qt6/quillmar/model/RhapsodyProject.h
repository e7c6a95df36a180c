#pragma once

#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyElement.h"
#include "model/RhapsodyStereotype.h"
#include "model/RhapsodySubsystem.h"

#include <QHash>

namespace quillmar {

class RhapsodyProject : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyProject>;

    RhapsodyProject();

    // Refused when a top-level package has the same name or the same non-empty GUID.
    void addSubsystem(const RhapsodySubsystem::Ptr &subsystem);
    // To be called after a top-level package was renamed: the next addSubsystem then compares
    // with the new name. (Additions and removals through the list itself are noticed.)
    void packageRenamed();
    // Stereotype definitions; the element's own stereotype names stay reachable too.
    using RhapsodyElement::addStereotype;
    void addStereotype(const RhapsodyStereotype::Ptr &stereotype);
    void clearSubsystems();
    // A diagram the project file keeps beside the project rather than in a package.
    void addDiagram(const RhapsodyDiagram::Ptr &diagram);

    RhapsodySubsystem::Ptr findSubsystem(const QString &name) const;
    RhapsodySubsystem::Ptr findSubsystemByGuid(const QString &guid) const;
    RhapsodyStereotype::Ptr findStereotype(const QString &name) const;

    int totalClassCount() const;
    int totalTypeCount() const;
    int totalSubsystemCount() const;

    // Canonical path of an existing file relative to projectDir; empty when missing.
    QString resolvePath(const QString &path) const;

    QString iconName() const override;
    QString toString() const override;

    QString sourceFile;
    QString projectDir;
    QString rhapsodyVersion;
    QString buildNumber;
    QString language;
    QList<RhapsodySubsystem::Ptr> subsystems;
    QList<RhapsodyStereotype::Ptr> stereotypeDefinitions;
    QList<RhapsodyDiagram::Ptr> diagrams;
    // The project's Format font settings, for the graphics of every diagram.
    FormatFonts formatFonts;

private:
    // The positions in subsystems of the top-level packages by name and by non-empty GUID, so
    // that adding a package costs the same however many the project holds. Kept by
    // addSubsystem and clearSubsystems; rebuilt when the list no longer is the one indexed.
    bool clashesWithIndexed(const RhapsodySubsystem &subsystem);
    void rebuildPackageIndex();
    QHash<QString, qsizetype> m_packageByName;
    QHash<QString, qsizetype> m_packageByGuid;
    const RhapsodySubsystem::Ptr *m_indexedData = nullptr;
    qsizetype m_indexedCount = -1;
};

} // namespace quillmar
