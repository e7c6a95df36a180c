// Project file reader: one .rpyx file read into a project, then pre-scanned.

#include "fuzz/FuzzInput.h"
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

using namespace quillmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("project.rpyx"));
    GuidIndex::instance().clear();
    RhapsodyXmlParser parser;
    RhapsodyProject::Ptr project;
    parser.parseProjectFile(path, project);
    parser.scanForGuids(path);
    GuidIndex::instance().clear();
    return 0;
}
