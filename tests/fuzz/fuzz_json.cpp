// JSON reader: the input read as a domain file and as a project manifest. The manifest may
// list itself as a domain file, which reads the same bytes a second way. A domain file that
// reads is written again, so the writer meets whatever the reader let through (diagram
// geometry, colours and kinds included).

#include "fuzz/FuzzInput.h"
#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"

#include <QFileInfo>

using namespace quillmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("project.json"));
    {
        JsonImporter reader;
        if (const RhapsodySubsystem::Ptr package = reader.importDomain(path)) {
            JsonExporter writer;
            writer.exportSubsystem(package, QDir(QFileInfo(path).absolutePath() + QStringLiteral("/written")));
        }
        reader.importProject(path);
    }
    DiagramPositionCache::instance().clear();
    return 0;
}
