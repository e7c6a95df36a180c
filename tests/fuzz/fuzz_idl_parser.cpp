// IDL parser of the converter: one .idl file. The fuzzer's input cap stays far below the
// long lines that once took minutes; those live on as regression inputs.

#include "IdlParser.h"
#include "fuzz/FuzzInput.h"

using namespace quillmar::idl2quillmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quillmar::fuzz::silenceLog();
    const QString path = quillmar::fuzz::writeInput(data, size, QStringLiteral("input.idl"));
    IdlParser parser;
    parser.parseModules(path);
    return 0;
}
