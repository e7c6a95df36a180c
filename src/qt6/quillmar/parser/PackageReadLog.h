#pragma once

#include "parser/GuidIndex.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QString>

namespace quillmar {

// What reading one package file on a worker thread would have done to process-wide state:
// its GUID index registrations and look-ups and its debug log lines. The loading thread
// replays them in file order, so a parallel load leaves the index and the log exactly as a
// serial one. A worker never writes the shared index.
class PackageReadLog
{
public:
    void registerElement(const QString &guid, const RhapsodyElement::Ptr &element);
    // Answers from the shared index (the pre-scan and the files replayed so far) and this
    // file's own registrations, and keeps the answer to be checked at replay.
    QString elementName(const QString &guid);
    // A debug line, written at replay with its original place in the code.
    QDebug debug(const char *file, int line, const char *function);

    // True when every look-up got what a serial load would have got: the answer of the index
    // as it stands now, before this file is replayed, with this file's registrations made
    // before the look-up. False means the file must be read again in order.
    bool answersHold(const GuidIndex &index) const;
    // Writes the debug lines, then applies the registrations in their order.
    void replay(GuidIndex &index) const;

private:
    struct Lookup
    {
        qsizetype registrationsBefore = 0;
        QString guid;
        QString answer;
    };
    struct Line
    {
        const char *file = nullptr;
        int line = 0;
        const char *function = nullptr;
        QString text;
    };

    QList<GuidRegistration> m_registrations;
    // First registration of each key; a later one leaves the entry's name as it is.
    QHash<QString, qsizetype> m_firstRegistration;
    QList<Lookup> m_lookups;
    QList<Line> m_lines;
};

} // namespace quillmar
