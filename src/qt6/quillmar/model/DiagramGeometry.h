#pragma once

#include "model/RhapsodyDiagram.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace quillmar {

// Where a diagram's graphics are drawn, worked out from what the file says. An item's own
// transform is in its parent's frame, so it is composed up the parentId chain; its outline
// mapped through the result gives the drawn shape. A line runs from its source port (in the
// source item's frame) through its bends (already absolute) to its target port. Every view
// takes its places from here instead of reading the raw numbers itself: the package-file
// reader and the JSON reader run layout() on each diagram they fill, so a view reads rect and
// route; a point the file gives in an item's own frame (a default transition's dot, a
// message's port, an AND-state's separator) is item.sceneTransform.map(point). A reader that
// adds records to a diagram later runs layout() again.
class DiagramGeometry
{
public:
    // Far beyond any drawn diagram, and small enough that the scene's sums and zoom stay
    // finite. Both readers leave out an item or line with a number beyond it, read or composed,
    // so that what one reader keeps the other reads back.
    static constexpr double CoordinateLimit = 1e9;
    static bool withinLimit(double value);

    // An item or line leaveOutBeyondLimit() took out: its index in the diagram's list as it
    // was before, and the field that lies beyond the limit ("rect", "bends", ...).
    struct LeftOut
    {
        bool line = false;
        qsizetype index = 0;
        QString id;
        QString type;
        const char *field = "";
    };
    // Takes out every item and line that holds a number beyond the limit, in what the file
    // gives (transform, outline, ports, bends, ...) or in the place composed from it (rect,
    // route, ...); run after layout(), which it runs again when it took anything out (an
    // item's children then stand in the diagram's frame). Returns what it took out, items
    // first, each list in diagram order.
    static QList<LeftOut> leaveOutBeyondLimit(RhapsodyDiagram &diagram);

    // Places every item and routes every line of the diagram, in diagram coordinates.
    // Fills, per item: sceneTransform, rect (the mapped outline's bounding box), position
    // (the composed offset) and, for free texts, points; per line: route. Run it after the
    // whole file is read (children may come before their parents); running it again gives
    // the same result. Frames (isFrame) place their children but get no rect; an item without
    // an outline (an old JSON file, a lifeline) keeps the rect it has. Returns how many lines
    // that end on another line could not be routed.
    static int layout(RhapsodyDiagram &diagram);

    // The bounding box of the points mapped through the transform; a null rectangle when
    // there is no point.
    static QRectF mappedRect(const QTransform &transform, const QList<QPointF> &outline);

    // The point at `percent` (0 to 100, clamped) of the polyline's length; how the file
    // places the end of a line that ends on another line.
    static QPointF pointAlong(const QList<QPointF> &path, double percent);

    // True when the line runs along the path of another: both of its ends are that line.
    static bool ridesOnLine(const RhapsodyDiagram &diagram, const DiagramConnection &connection);
};

} // namespace quillmar
