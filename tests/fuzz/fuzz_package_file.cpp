// Package file reader: the GUID pre-scan (from bytes, checked against the token scan) and
// the full read of one .sbsx file.

#include "fuzz/FuzzInput.h"
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

#include <cstdlib>

using namespace quillmar;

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
    parser.parsePackageFile(path, package);
    GuidIndex::instance().clear();
    return 0;
}
