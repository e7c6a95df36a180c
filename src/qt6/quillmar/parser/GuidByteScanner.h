#pragma once

#include "parser/RhapsodyXmlParser.h"

#include <QByteArray>
#include <QString>

namespace quillmar {

// The GUID pre-scan of one file read from its bytes, without the XML token reader. It
// follows the tag structure and enters exactly what the token scan enters, in the same
// order. It handles plain UTF-8 files only: whenever a file holds anything else (a byte-order
// mark, another encoding, a DOCTYPE, CDATA, a comment or processing instruction after the
// declaration, a CR, markup inside a value, an unknown or numeric entity, a prefixed name,
// a mismatched tag, any malformed markup) it gives up and the file is scanned by tokens.
class GuidByteScanner
{
public:
    // False when the file has to be scanned by tokens; scan is then left unspecified.
    static bool scan(const QByteArray &data, const QString &path, GuidScan &scan);
};

} // namespace quillmar
