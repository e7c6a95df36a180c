/*
 * Keeps one map of diagram positions for the whole process, created on the first call of
 * instance(); setting a key again replaces its position.
 */
#include "model/DiagramPositionCache.h"

namespace quillmar {

DiagramPositionCache &DiagramPositionCache::instance()
{
    static DiagramPositionCache cache;
    return cache;
}

void DiagramPositionCache::setPosition(const QString &key, const QPointF &position)
{
    m_positions.insert(key, position);
}

bool DiagramPositionCache::hasPosition(const QString &key) const
{
    return m_positions.contains(key);
}

QPointF DiagramPositionCache::position(const QString &key) const
{
    // (0, 0) also stands for a missing key; hasPosition() tells the two apart.
    return m_positions.value(key, QPointF(0, 0));
}

QHash<QString, QPointF> DiagramPositionCache::positions() const
{
    return m_positions;
}

bool DiagramPositionCache::hasPositions() const
{
    return !m_positions.isEmpty();
}

void DiagramPositionCache::clear()
{
    m_positions.clear();
}

} // namespace quillmar
