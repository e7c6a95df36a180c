// Package file reader: the GUID pre-scan (from bytes, checked against the token scan) and
// the full read of one .sbsx file.

#include "fuzz/FuzzInput.h"
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

#include <cstdlib>

using namespace quillmar;

namespace {

bool sameScan(const GuidScan &a, const GuidScan &b)
{
    if (a.result.success != b.result.success || !(a.entries == b.entries)
        || a.result.references.size() != b.result.references.size())
        return false;
    for (qsizetype i = 0; i < a.result.references.size(); ++i) {
        const PackageReference &x = a.result.references.at(i);
        const PackageReference &y = b.result.references.at(i);
        if (x.fileName != y.fileName || x.id != y.id || x.location != y.location)
            return false;
    }
    return true;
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
    if (fast.byBytes && !sameScan(fast, parser.collectGuidsByTokens(path)))
        std::abort();
    parser.scanForGuids(path);
    RhapsodySubsystem::Ptr package;
    parser.parsePackageFile(path, package);
    GuidIndex::instance().clear();
    return 0;
}
