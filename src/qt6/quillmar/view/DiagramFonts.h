#pragma once

#include "model/RhapsodyDiagram.h"

#include <QFont>
#include <QString>

namespace quillmar {

// The font a text is drawn in where a file sets it: the declared family as an installed one
// (Tahoma and Arial as Liberation Sans, which has their metrics; another family where the
// machine has it, else Liberation Sans), the size in pixels (pt x 96 / 72, rounded) so text
// and boxes keep their proportion on any screen, kerning off as the file's widths were taken.
// An unset font gives `own`, the view's own font for that text, unchanged.
QFont diagramFont(const DiagramFont &font, const QFont &own);

// The installed family that draws a declared one.
QString drawnFamily(const QString &declared);

// Pixel size of a point size as the file's tool draws it.
int diagramPixelSize(int pointSize);

} // namespace quillmar
