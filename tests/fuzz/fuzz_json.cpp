// JSON reader: the input read as a domain file and as a project manifest. The manifest may
// list itself as a domain file, which reads the same bytes a second way.

#include "fuzz/FuzzInput.h"
#include "model/DiagramPositionCache.h"
#include "model/JsonImporter.h"

using namespace quillmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("project.json"));
    {
        JsonImporter reader;
        reader.importDomain(path);
        reader.importProject(path);
    }
    DiagramPositionCache::instance().clear();
    return 0;
}
