/*
 * Keeps one process-wide table from normalized GUID to entry, where each entry holds descriptive
 * texts and a weak pointer to the element. Entries can be added before an element exists and
 * outlive it, so a known GUID is not necessarily a loaded one. Look-ups by GUID pass through
 * normalizeGuid first, so different spellings of one GUID meet in the same slot. One mutex guards
 * both the table and the set of shared type texts; GUID normalization and result sorting are done
 * outside it.
 */
#include "parser/GuidIndex.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace quillmar {

namespace {

// Hash order is not stable between runs; callers get entries sorted by GUID.
QList<GuidEntry> sortedByGuid(QList<GuidEntry> entries)
{
    // GUIDs are unique here because each stored entry carries its own table key, so the unstable
    // sort still gives one fixed order.
    std::sort(entries.begin(), entries.end(),
              [](const GuidEntry &a, const GuidEntry &b) { return a.guid < b.guid; });
    return entries;
}

} // namespace

// Builds the table key. The order matters: the prefix must go before the braces can be seen at the
// start. For example, " GUID {12AB-CD} " becomes "GUID {12AB-CD}", then "{12AB-CD}", then
// "12AB-CD", then "12ab-cd". The shape is not checked, so other text is only trimmed and
// lowercased.
QString normalizeGuid(const QString &guid)
{
    QString t = guid.trimmed();
    if (t.startsWith(QLatin1String("GUID "), Qt::CaseInsensitive))
        t = t.mid(5);
    // Braces are removed only as a pair; a single one stays part of the key.
    if (t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}')))
        t = t.mid(1, t.size() - 2);
    return t.toLower();
}

bool isGuid(const QString &text)
{
    // The pattern is built once, on the first call. It wants hex groups of 8-4-4-4-12 digits, with
    // the prefix and each brace optional.
    static const QRegularExpression guidPattern(QStringLiteral(
        "^(?:GUID\\s+)?[\\{]?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
        "[0-9a-fA-F]{12}[\\}]?$"));
    return guidPattern.match(text.trimmed()).hasMatch();
}

GuidIndex &GuidIndex::instance()
{
    // Leaked on purpose: readers on other threads may still call it during shutdown.
    static GuidIndex *const index = new GuidIndex;
    return *index;
}

void GuidIndex::clear()
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_entries.clear();
    m_typeTexts.clear();
}

// Returns the stored copy of an equal text, so that entries of one type share its string data. The
// caller must already hold m_mutex: this changes m_typeTexts and takes no lock itself.
QString GuidIndex::sharedType(const QString &elementType)
{
    if (elementType.isEmpty())
        return elementType;
    const auto found = m_typeTexts.constFind(elementType);
    if (found != m_typeTexts.constEnd())
        return *found;
    m_typeTexts.insert(elementType);
    return elementType;
}

void GuidIndex::reserve(int entries)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    if (entries > m_entries.capacity())
        m_entries.reserve(entries);
}

int GuidIndex::entryCount() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_entries.size();
}

// Walks the whole table, because elements expire without the index being told and no running count
// could be kept.
int GuidIndex::loadedCount() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    int count = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it.value().element.expired())
            ++count;
    }
    return count;
}

QStringList GuidIndex::allGuids() const
{
    QStringList guids;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        guids = m_entries.keys();
    }
    guids.sort();
    return guids;
}

bool GuidIndex::contains(const QString &guid) const
{
    const QString key = normalizeGuid(guid);
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_entries.contains(key);
}

// An unknown GUID gives a default-constructed entry; use contains or findName to tell it from a
// known one.
GuidEntry GuidIndex::entry(const QString &guid) const
{
    const QString key = normalizeGuid(guid);
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_entries.value(key);
}

QString GuidIndex::filePath(const QString &guid) const
{
    return entry(guid).filePath;
}

QString GuidIndex::elementName(const QString &guid) const
{
    return entry(guid).name;
}

// Tells an unknown GUID from an entry with an empty name. On false, the target of name is left
// untouched; on true it is written, so name must not be null.
bool GuidIndex::findName(const QString &guid, QString *name) const
{
    const QString key = normalizeGuid(guid);
    const std::lock_guard<std::mutex> locker(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return false;
    *name = it.value().name;
    return true;
}

RhapsodyElement::Ptr GuidIndex::element(const QString &guid) const
{
    const QString key = normalizeGuid(guid);
    const std::lock_guard<std::mutex> locker(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return nullptr;
    // Null here means the entry is known but its element is not loaded. Otherwise the returned
    // pointer shares ownership and keeps the element alive after the lock is released.
    return it.value().element.lock();
}

void GuidIndex::addEntry(const GuidEntry &entry)
{
    if (entry.guid.isEmpty())
        return;
    const QString key = normalizeGuid(entry.guid);
    const std::lock_guard<std::mutex> locker(m_mutex);
    // One look-up: a new slot holds no element, as an entry whose element is gone.
    GuidEntry &slot = m_entries[key];
    if (!slot.element.expired())
        return;
    // Replaces the whole entry, element pointer included, then puts back the normalized key, since
    // the caller's GUID may be in another spelling.
    slot = entry;
    slot.guid = key;
    slot.elementType = sharedType(entry.elementType);
}

void GuidIndex::addEntry(const QString &guid, const QString &elementType, const QString &name,
                         const QString &filePath)
{
    GuidEntry entry;
    entry.guid = guid;
    entry.elementType = elementType;
    entry.name = name;
    entry.filePath = filePath;
    addEntry(entry);
}

void GuidIndex::registerElement(const QString &guid, const RhapsodyElement::Ptr &element)
{
    if (guid.isEmpty() || !element)
        return;
    const QString key = normalizeGuid(guid);
    // Read outside the lock: the element belongs to the calling thread.
    const QString typeText = elementTypeToString(element->elementType);
    const QString name = element->name;
    const std::lock_guard<std::mutex> locker(m_mutex);
    // The size grows only if operator[] inserts, which tells a new slot from an existing one with
    // a single look-up. An existing entry keeps its texts even if its element is gone; only the
    // pointer changes.
    const qsizetype before = m_entries.size();
    GuidEntry &slot = m_entries[key];
    if (m_entries.size() != before) {
        slot.guid = key;
        slot.elementType = sharedType(typeText);
        slot.name = name;
    }
    slot.element = element;
}

void GuidIndex::addRegisteredEntry(const QString &guid, const QString &elementType, const QString &name,
                                   const QString &filePath, const RhapsodyElement::Ptr &element)
{
    if (guid.isEmpty())
        return;
    if (!element) {
        // Must run before the lock below is taken: addEntry locks the same non-recursive mutex.
        addEntry(guid, elementType, name, filePath);
        return;
    }
    const QString key = normalizeGuid(guid);
    const std::lock_guard<std::mutex> locker(m_mutex);
    GuidEntry &slot = m_entries[key];
    // A live entry keeps its fields; the element it points to is the new one. A new slot holds
    // no element, as an entry whose element is gone.
    if (slot.element.expired()) {
        slot.guid = key;
        slot.elementType = sharedType(elementType);
        slot.name = name;
        slot.filePath = filePath;
    }
    slot.element = element;
}

// Takes the lock once for the whole batch. Keys are used as given, so they must already be
// normalized or later look-ups will miss them. If a key occurs twice, the first registration sets
// the texts of a new entry and the last one sets the element.
void GuidIndex::registerElements(const QList<GuidRegistration> &registrations)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    for (const GuidRegistration &r : registrations) {
        const qsizetype before = m_entries.size();
        GuidEntry &slot = m_entries[r.key];
        if (m_entries.size() != before) {
            slot.guid = r.key;
            slot.elementType = sharedType(r.elementType);
            slot.name = r.name;
        }
        slot.element = r.element;
    }
}

// The type text must match exactly, including case. Matches are copied under the lock and sorted
// after it is released.
QList<GuidEntry> GuidIndex::findByType(const QString &elementType) const
{
    QList<GuidEntry> found;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (it.value().elementType == elementType)
                found.append(it.value());
        }
    }
    return sortedByGuid(found);
}

QList<GuidEntry> GuidIndex::findByName(const QString &name) const
{
    QList<GuidEntry> found;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (it.value().name == name)
                found.append(it.value());
        }
    }
    return sortedByGuid(found);
}

void GuidIndex::dumpStats() const
{
    // The walk is only for these lines: with debug output off it is not made.
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled())
        return;
    // Held through the logging below, so a message handler must not call back into the index.
    const std::lock_guard<std::mutex> locker(m_mutex);
    // Sorted by type text so the log reads the same on every run.
    QMap<QString, int> perType;
    int loaded = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        ++perType[it.value().elementType];
        if (!it.value().element.expired())
            ++loaded;
    }
    qDebug() << "=== GUID Index Statistics ===";
    qDebug() << "Total entries:" << m_entries.size();
    qDebug() << "Loaded:" << loaded;
    qDebug() << "By type:";
    for (auto it = perType.cbegin(); it != perType.cend(); ++it)
        qDebug() << "  " << it.key() << ":" << it.value();
}

} // namespace quillmar
