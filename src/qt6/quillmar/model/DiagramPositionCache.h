#pragma once

#include <QHash>
#include <QPointF>
#include <QString>

namespace quillmar {

// Process-wide store of the diagram positions the user gave to blocks and states.
// Keys: "<package guid>:<block guid>" for blocks, "state:<state guid>" for states.
// GUI thread only; no lock.
class DiagramPositionCache
{
public:
    static DiagramPositionCache &instance();

    void setPosition(const QString &key, const QPointF &position);
    bool hasPosition(const QString &key) const;
    QPointF position(const QString &key) const;
    QHash<QString, QPointF> positions() const;
    bool hasPositions() const;
    void clear();

private:
    DiagramPositionCache() = default;
    DiagramPositionCache(const DiagramPositionCache &) = delete;
    DiagramPositionCache &operator=(const DiagramPositionCache &) = delete;

    QHash<QString, QPointF> m_positions;
};

} // namespace quillmar
