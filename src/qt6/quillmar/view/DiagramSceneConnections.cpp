// Class diagram connections and annotations of the package diagram. Until the routing of
// lines between blocks is in place the package diagram shows its blocks alone.

#include "view/DiagramScene.h"

namespace quillmar {

void DiagramScene::drawAssociationLines(const RhapsodySubsystem::Ptr &)
{
}

void DiagramScene::drawGeneralizationLines(const RhapsodySubsystem::Ptr &)
{
}

void DiagramScene::refreshConnections(BlockItem *)
{
}

void DiagramScene::drawDiagramAnnotations(const RhapsodyDiagram::Ptr &)
{
}

} // namespace quillmar
