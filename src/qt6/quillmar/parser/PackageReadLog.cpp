/*
 * Stands in for the GUID index while one file is parsed: registrations, name look-ups and debug
 * lines go into lists, and the index is only read. Afterwards answersHold repeats the look-ups
 * against the index, and replay then writes the lists out. The check has to come first, because
 * replay adds this file's own entries to the index.
 */
#include "parser/PackageReadLog.h"

namespace quillmar {

void PackageReadLog::registerElement(const QString &guid, const RhapsodyElement::Ptr &element)
{
    // Kept under the same conditions as GuidIndex::registerElement acts.
    if (guid.isEmpty() || !element)
        return;
    GuidRegistration registration;
    registration.key = normalizeGuid(guid);
    registration.elementType = elementTypeToString(element->elementType);
    registration.name = element->name;
    registration.element = element;
    // The size is taken before the append, so it is the position this registration is about to
    // get.
    if (!m_firstRegistration.contains(registration.key))
        m_firstRegistration.insert(registration.key, m_registrations.size());
    m_registrations.append(registration);
}

QString PackageReadLog::elementName(const QString &guid)
{
    QString name;
    if (!GuidIndex::instance().findName(guid, &name)) {
        const auto own = m_firstRegistration.constFind(normalizeGuid(guid));
        if (own != m_firstRegistration.constEnd())
            name = m_registrations.at(*own).name;
    }
    // With two registrations kept so far this stores 2, so positions 0 and 1 count as made before
    // the look-up.
    m_lookups.append({m_registrations.size(), guid, name});
    return name;
}

QDebug PackageReadLog::debug(const char *file, int line, const char *function)
{
    m_lines.append({file, line, function, QString()});
    // The stream writes into the list's last item, so it must be finished before another debug
    // call, whose append may move the items.
    return QDebug(&m_lines.last().text);
}

bool PackageReadLog::answersHold(const GuidIndex &index) const
{
    for (const Lookup &lookup : m_lookups) {
        QString expected;
        if (!index.findName(lookup.guid, &expected)) {
            // Absent before this file: the file's first registration of the GUID made the
            // entry, if it came before the look-up.
            const auto own = m_firstRegistration.constFind(normalizeGuid(lookup.guid));
            if (own != m_firstRegistration.constEnd() && *own < lookup.registrationsBefore)
                expected = m_registrations.at(*own).name;
        }
        // An absent entry and a nameless one both compare as empty.
        if (expected != lookup.answer)
            return false;
    }
    return true;
}

void PackageReadLog::replay(GuidIndex &index) const
{
    for (const Line &line : m_lines) {
        QString text = line.text;
        if (text.endsWith(QLatin1Char(' ')))
            text.chop(1); // the log drops the separator after the last item too
        QMessageLogger(line.file, line.line, line.function).debug().noquote() << text;
    }
    index.registerElements(m_registrations);
}

} // namespace quillmar
