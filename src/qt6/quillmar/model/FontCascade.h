#pragma once

#include "model/RhapsodyDiagram.h"

#include <QList>

#include <functional>

namespace quillmar {

class FormatFonts;
class RhapsodyProject;

// The effective font of every text a file draws: each property of a text taken from the first
// level that sets it, looking at the graphic's own Format settings, its diagram's, its
// packages' (innermost first) and the project's, for the graphic's metaclass (a block then as
// a class); where no level sets it, the tool's default, Tahoma 8 regular, bold for the names
// of blocks, classes, parts, use cases, actors and packages.
namespace FontCascade {

// Whether the class a class graphic draws is a block, by the class's id without "GUID ".
using BlockTest = std::function<bool(const QString &classId)>;

// The family and size where no level sets them.
QString defaultFamily();
int defaultPointSize();

// The metaclass whose settings apply: the graphic's own when it sets one, else its kind's;
// empty for a kind no level sets fonts for.
QString metaclassOf(const DiagramItem &item, const BlockTest &isBlock);
QString metaclassOf(const DiagramConnection &connection);

// Gives every graphic of the diagram read from a file (one with formatFonts) its fonts.
// `outer` holds the settings above the diagram: its packages, innermost first, then the
// project's.
void apply(RhapsodyDiagram &diagram, const QList<const FormatFonts *> &outer, const BlockTest &isBlock);

// The same for every diagram of the project, once all its files are read.
void applyToProject(RhapsodyProject &project);

} // namespace FontCascade
} // namespace quillmar
