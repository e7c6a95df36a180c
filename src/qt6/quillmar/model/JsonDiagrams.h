#pragma once

#include "model/RhapsodyDiagram.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace quillmar {

// The diagrams of a package in the native JSON files: kind, name, items with their geometry,
// colours and fonts, connections with their points and labels. Kept apart from the rest of
// the format because a diagram is read strictly: a value of the wrong type or out of range
// drops that item (or connection, or diagram) with a warning instead of reading as empty,
// since a guessed rectangle would draw a wrong picture.
namespace JsonDiagrams {

// Display text of the kind ("Class Diagram", ...), which the reader maps back exactly.
QString diagramTypeText(DiagramType type);
bool diagramTypeFromText(const QString &text, DiagramType &type);

// The object of one diagram; guid and description follow the writer's options.
QJsonObject toJson(const RhapsodyDiagram &diagram, bool includeGuids, bool includeDescriptions);

// Reads one diagram. Returns null when the entry itself cannot be a diagram; every
// problem, also of a single item or connection that was left out, is appended to `problems`
// as one text.
RhapsodyDiagram::Ptr fromJson(const QJsonValue &value, QStringList &problems);

} // namespace JsonDiagrams
} // namespace quillmar
