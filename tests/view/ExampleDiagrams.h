#pragma once

// The shipped example project's diagrams for the view tests that save pictures of them.

#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"

namespace quillmar::test {

inline void collectPackages(const QList<RhapsodySubsystem::Ptr> &from, QList<RhapsodySubsystem::Ptr> &into)
{
    for (const RhapsodySubsystem::Ptr &pkg : from) {
        into.append(pkg);
        collectPackages(pkg->subsystems, into);
    }
}

inline QString exampleProjectPath()
{
    return QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
}

// The first diagram of the type with items, in package order, nested packages after their
// parent; null when there is none.
inline RhapsodyDiagram::Ptr firstDiagram(const RhapsodyProject::Ptr &project, DiagramType type)
{
    QList<RhapsodySubsystem::Ptr> packages;
    collectPackages(project->subsystems, packages);
    for (const RhapsodySubsystem::Ptr &pkg : std::as_const(packages)) {
        for (const RhapsodyDiagram::Ptr &diagram : pkg->diagrams) {
            if (diagram && diagram->diagramType == type && !diagram->items.isEmpty())
                return diagram;
        }
    }
    return nullptr;
}

} // namespace quillmar::test
