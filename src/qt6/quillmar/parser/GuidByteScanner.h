#pragma once

#include "parser/RhapsodyXmlParser.h"

#include <QByteArray>
#include <QString>

namespace quillmar {

// The GUID pre-scan of one file read from its bytes, without the XML token reader. It
// follows the tag structure and enters exactly what the token scan enters, in the same
// order. It reads UTF-8 files as Rhapsody writes them on any system: LF, CRLF or CR line
// ends (dropped as the text-mode read of the token reader drops them), a byte-order mark,
// comments, the standard entities and character references; also a file declared in a
// Windows or ISO code page that holds only ASCII. Whenever a file holds anything else
// (another encoding, a DOCTYPE, CDATA, a processing instruction after the declaration,
// markup inside a value, an unknown entity, a prefixed name, a mismatched tag, any malformed
// markup) it gives up and the file is scanned by tokens.
class GuidByteScanner
{
public:
    // False when the file has to be scanned by tokens; scan then holds only the reason in
    // byteScanFallback.
    static bool scan(QByteArray data, const QString &path, GuidScan &scan);
};

} // namespace quillmar
