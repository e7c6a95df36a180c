#pragma once

#include "model/RhapsodyElement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

namespace quillmar {

// Trimmed, without a "GUID " prefix and surrounding braces, lower case.
QString normalizeGuid(const QString &guid);
bool isGuid(const QString &text);

struct GuidEntry
{
    QString guid;
    QString elementType;
    QString name;
    QString filePath;
    std::weak_ptr<RhapsodyElement> element;
};

// One registerElement call kept for later: the key is already normalised, and the element's
// type text and name are those it had when the call was made. The reference is weak, as the
// index's own: an element dropped meanwhile is entered as it would have been, no longer live.
struct GuidRegistration
{
    QString key;
    QString elementType;
    QString name;
    std::weak_ptr<RhapsodyElement> element;
};

// Process-wide registry of the GUIDs the last Rhapsody import found. Every operation locks;
// results are copies. It never owns elements.
class GuidIndex
{
public:
    static GuidIndex &instance();

    void clear();
    // Room for this many entries in all, so that a load of a known size does not grow the
    // table step by step.
    void reserve(int entries);
    int entryCount() const;
    int loadedCount() const;
    QStringList allGuids() const;
    bool contains(const QString &guid) const;
    GuidEntry entry(const QString &guid) const;
    QString filePath(const QString &guid) const;
    QString elementName(const QString &guid) const;
    // The entry's name in *name; false when the GUID has no entry (elementName cannot tell
    // an absent entry from a nameless one).
    bool findName(const QString &guid, QString *name) const;
    RhapsodyElement::Ptr element(const QString &guid) const;

    void addEntry(const GuidEntry &entry);
    void addEntry(const QString &guid, const QString &elementType, const QString &name,
                  const QString &filePath);
    void registerElement(const QString &guid, const RhapsodyElement::Ptr &element);
    // addEntry followed by registerElement for the same GUID, with one look-up.
    void addRegisteredEntry(const QString &guid, const QString &elementType, const QString &name,
                            const QString &filePath, const RhapsodyElement::Ptr &element);
    // Applies kept registrations in their order under one lock, each as registerElement does.
    void registerElements(const QList<GuidRegistration> &registrations);

    QList<GuidEntry> findByType(const QString &elementType) const;
    QList<GuidEntry> findByName(const QString &name) const;

    void dumpStats() const;

private:
    GuidIndex() = default;
    GuidIndex(const GuidIndex &) = delete;
    GuidIndex &operator=(const GuidIndex &) = delete;

    // The one shared copy of a type text: entries of one type share it, so a walk that counts
    // them by type reads a few texts, not one per entry. Call with the lock held.
    QString sharedType(const QString &elementType);

    mutable std::mutex m_mutex;
    QHash<QString, GuidEntry> m_entries;
    QSet<QString> m_typeTexts;
};

} // namespace quillmar
