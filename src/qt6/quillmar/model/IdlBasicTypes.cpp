/*
 * One fixed list of spelling pairs serves both as an ordered table and, through a hash built from
 * it, as a lookup by spelling. Both are made on first use and shared by later callers.
 */
#include "model/IdlBasicTypes.h"

#include <QHash>

namespace quillmar {

const QList<QPair<QString, QString>> &IdlBasicTypes::table()
{
    // The sized names also stand as spellings of themselves, so converting twice is harmless:
    // "unsigned long" gives "uint32", and "uint32" gives "uint32" again.
    static const QList<QPair<QString, QString>> pairs = [] {
        const struct
        {
            const char *spelling;
            const char *written;
        } rows[] = {
            {"boolean", "boolean"},
            {"char", "char"},
            {"wchar", "wchar"},
            {"octet", "octet"},
            {"short", "int16"},
            {"unsigned short", "uint16"},
            {"long", "int32"},
            {"unsigned long", "uint32"},
            {"long long", "int64"},
            {"unsigned long long", "uint64"},
            {"int8", "int8"},
            {"uint8", "uint8"},
            {"int16", "int16"},
            {"uint16", "uint16"},
            {"int32", "int32"},
            {"uint32", "uint32"},
            {"int64", "int64"},
            {"uint64", "uint64"},
            {"float", "float"},
            {"double", "double"},
            {"long double", "long double"},
            {"string", "string"},
            {"wstring", "wstring"},
        };
        QList<QPair<QString, QString>> out;
        for (const auto &row : rows)
            out.append({QString::fromLatin1(row.spelling), QString::fromLatin1(row.written)});
        return out;
    }();
    return pairs;
}

QString IdlBasicTypes::writtenForm(const QString &spelling)
{
    static const QHash<QString, QString> bySpelling = [] {
        QHash<QString, QString> h;
        for (const auto &pair : table())
            h.insert(pair.first, pair.second);
        return h;
    }();
    // The match is exact, including case and single spaces; "Long" yields an empty string, as any
    // unknown key does.
    return bySpelling.value(spelling);
}

} // namespace quillmar
