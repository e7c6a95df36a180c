// Package file reader: the GUID pre-scan (from bytes, checked against the token scan) and
// the full read of one .sbsx file, straight into the GUID index and through the log a worker
// of a parallel load keeps (replayed, it must leave the same index).

#include "fuzz/FuzzInput.h"
#include "parser/GuidIndex.h"
#include "parser/PackageReadLog.h"
#include "parser/RhapsodyXmlParser.h"

#include <cstdlib>

using namespace quillmar;

namespace {

QStringList dumpIndex()
{
    const GuidIndex &index = GuidIndex::instance();
    QStringList lines;
    for (const QString &guid : index.allGuids()) {
        const GuidEntry e = index.entry(guid);
        const auto live = index.element(guid);
        lines << guid + u'|' + e.elementType + u'|' + e.name + u'|' + (live ? live->name : QStringLiteral("-"));
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("package.sbsx"));
    GuidIndex::instance().clear();
    RhapsodyXmlParser parser;
    // Whatever the byte scan accepts, it must read exactly as the token scan does.
    const GuidScan fast = parser.collectGuids(path);
    if (fast.byBytes && !sameGuidScan(fast, parser.collectGuidsByTokens(path)))
        std::abort();
    parser.scanForGuids(path);
    RhapsodySubsystem::Ptr package;
    const ParseResult direct = parser.parsePackageFile(path, package);
    const QStringList directIndex = dumpIndex();

    GuidIndex::instance().clear();
    parser.scanForGuids(path);
    PackageReadLog log;
    parser.readLog = &log;
    RhapsodySubsystem::Ptr logged;
    const ParseResult kept = parser.parsePackageFile(path, logged);
    parser.readLog = nullptr;
    // With no other file, every look-up answer stands, and the replay gives the same index.
    if (!log.answersHold(GuidIndex::instance()))
        std::abort();
    log.replay(GuidIndex::instance());
    if (dumpIndex() != directIndex || kept.warnings != direct.warnings
        || kept.success != direct.success || bool(logged) != bool(package))
        std::abort();
    GuidIndex::instance().clear();
    return 0;
}
