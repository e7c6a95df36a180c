#pragma once

// A domain module written out as one compact line per record, for tests that compare whole
// modules: every field appears, in declaration order, so a lost or swapped field shows.

#include "agent/DomainModule.h"

#include <QStringList>

namespace quillmar::test {

inline QString flags(bool a, bool b)
{
    return QStringLiteral("%1%2").arg(a ? 1 : 0).arg(b ? 1 : 0);
}

inline QStringList moduleLines(const DomainModule &m)
{
    QStringList lines;
    lines << QStringLiteral("module|%1|%2|deps=%3").arg(m.name, m.description, m.dependencies.join(QLatin1Char(',')));
    for (const auto &t : m.typedefs)
        lines << QStringLiteral("typedef|%1|%2|%3").arg(t.name, t.baseType, t.description);
    for (const auto &e : m.enumerations) {
        lines << QStringLiteral("enum|%1|%2").arg(e.name, e.description);
        for (const auto &v : e.values)
            lines << QStringLiteral("  value|%1|%2").arg(v.name, v.description);
    }
    for (const auto &s : m.structures) {
        lines << QStringLiteral("struct|%1|%2|%3|abstract=%4").arg(s.name, s.description, s.baseType).arg(s.isAbstract ? 1 : 0);
        for (const auto &a : s.attributes)
            lines << QStringLiteral("  attr|%1|%2|%3|optkey=%4").arg(a.name, a.type, a.description, flags(a.optional, a.key));
    }
    for (const auto &t : m.topics)
        lines << QStringLiteral("topic|%1|%2|%3|%4").arg(t.name, t.structType, t.description, t.pattern);
    for (const auto &u : m.useCases)
        lines << QStringLiteral("usecase|%1|%2|actors=%3|steps=%4|pre=%5|post=%6")
                     .arg(u.name, u.description, u.actors.join(QLatin1Char(',')), u.steps.join(QLatin1Char(',')),
                          u.preconditions.join(QLatin1Char(',')), u.postconditions.join(QLatin1Char(',')));
    for (const auto &i : m.interactions) {
        lines << QStringLiteral("interaction|%1|%2").arg(i.name, i.description);
        for (const auto &msg : i.messages)
            lines << QStringLiteral("  message|%1|%2|%3|%4").arg(msg.from, msg.to, msg.message, msg.topic);
    }
    for (const auto &r : m.relationships)
        lines << QStringLiteral("rel|%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(r.source, r.target, r.sourceRole, r.targetRole, r.sourceMultiplicity, r.targetMultiplicity, r.type,
                          r.description);
    return lines;
}

} // namespace quillmar::test
