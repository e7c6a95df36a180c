#pragma once

// Item maps of the behaviour views: keys under both GUID forms, and the lookups of diagram
// connection ends shared by the state diagram and sequence diagram views.

#include <QGraphicsScene>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace quillmar::scenelookup {

// A GUID without its "GUID " prefix, so both forms find the same entry.
inline QString withoutGuidPrefix(const QString &guid)
{
    return guid.startsWith(QLatin1String("GUID ")) ? guid.mid(5) : guid;
}

// Maps the item under the GUID and, for a GUID with the "GUID " prefix, under the rest too.
template <typename Item>
void mapUnderBothKeys(QHash<QString, Item *> &map, const QString &guid, Item *item)
{
    map.insert(guid, item);
    if (guid.startsWith(QLatin1String("GUID ")))
        map.insert(guid.mid(5), item);
}

// The map's keys in the order their items were added to the scene, keys of one item sorted:
// a fixed order for the containment match, never the hash's.
template <typename Item>
QStringList keysInSceneOrder(const QGraphicsScene &scene, const QHash<QString, Item *> &map)
{
    QHash<const QGraphicsItem *, int> rank;
    int i = 0;
    const QList<QGraphicsItem *> all = scene.items(Qt::AscendingOrder);
    for (const QGraphicsItem *item : all)
        rank.insert(item, i++);
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
        const int ra = rank.value(map.value(a), -1);
        const int rb = rank.value(map.value(b), -1);
        return ra != rb ? ra < rb : a < b;
    });
    return keys;
}

// The item of the first key, in the given order, that contains the id or is contained in it.
// An empty id, or an empty key, would match anything: neither takes part.
template <typename Item>
Item *findByContainment(const QHash<QString, Item *> &map, const QStringList &orderedKeys, const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    for (const QString &key : orderedKeys) {
        if (!key.isEmpty() && (key.contains(id) || id.contains(key)))
            return map.value(key);
    }
    return nullptr;
}

} // namespace quillmar::scenelookup
