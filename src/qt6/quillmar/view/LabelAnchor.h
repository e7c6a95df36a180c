#pragma once

#include <QList>
#include <QPointF>

namespace quillmar {

// Where a line's label stands relative to its own line: the point of the line nearest to the
// label's centre (a segment and how far along it) and the centre's offset from that point,
// along and across the segment. Placed on the line's later course (its ends moved with the
// items they are on) the label keeps its offset from that point, so it stays as far from its
// line as it was.
struct LabelAnchor
{
    // The segment of the path the anchor was taken on, -1 when none; and how many there were.
    int segment = -1;
    int segments = 0;
    // How far along the segment (0 to 1), and along the whole path by length.
    double at = 0;
    double alongPath = 0;
    // The centre's offset in the segment's frame: along it and to its left-hand side.
    double along = 0;
    double across = 0;
    // The segment's direction, for a later segment of no length.
    QPointF direction{1, 0};

    bool isValid() const { return segment >= 0; }

    // The anchor of a label centred at `centre` beside the polyline; invalid for a path of
    // fewer than two points.
    static LabelAnchor take(const QList<QPointF> &path, const QPointF &centre);
    // The label's centre beside the path: on the same segment where the path has as many as
    // before (bends kept, ends moved), else at the same share of the path's length. `centre`
    // itself is returned for an invalid anchor or a path of fewer than two points.
    QPointF place(const QList<QPointF> &path, const QPointF &centre = QPointF()) const;
};

} // namespace quillmar
