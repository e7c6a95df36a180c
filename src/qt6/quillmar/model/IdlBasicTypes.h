#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace quillmar {

// The IDL basic types, each spelling with the text an IDL file is written with. The IDL
// converter keeps a member's basic type in this form and the IDL exporter's type map writes
// it back unchanged, so the two programs agree on every basic type.
class IdlBasicTypes
{
public:
    // Every spelling ("unsigned long", "int32", ...) with its written form ("uint32").
    static const QList<QPair<QString, QString>> &table();
    // The written form of a basic type spelled as in IDL; empty for any other text.
    static QString writtenForm(const QString &spelling);
};

} // namespace quillmar
