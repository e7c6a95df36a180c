#include "model/IdlExporter.h"

#include "model/FileReplacer.h"
#include "model/IdlBasicTypes.h"
#include "model/LogName.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyEnumLiteral.h"
#include "parser/GuidIndex.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include <unistd.h>

namespace quillmar {

namespace {

const QString kMissingType = QStringLiteral("/* MISSING TYPE */");

// IDL has no void data type (the type map keeps the word for the language's own).
QString noVoid(const QString &idl)
{
    return idl == QLatin1String("void") ? kMissingType : idl;
}

bool isIdentifierChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
        || u == '_';
}

// An ASCII form of a letter or digit outside ASCII: its base letter (é -> e), Cyrillic
// written in Latin letters, any other as U and its code; distinct names stay distinct.
QString asciiFormOf(QChar c)
{
    const QString decomposed = c.decomposition();
    if (!decomposed.isEmpty() && isIdentifierChar(decomposed.at(0)))
        return decomposed.left(1);
    static const char *const cyrillic[] = {
        "A", "B", "V", "G", "D", "E", "Zh", "Z", "I", "Y", "K", "L", "M", "N", "O", "P",
        "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "", "Y", "", "E", "Yu", "Ya"};
    const ushort u = c.unicode();
    if (u == 0x00DF)
        return QStringLiteral("ss");
    if (u >= 0x0410 && u <= 0x042F)
        return QString::fromLatin1(cyrillic[u - 0x0410]);
    if (u >= 0x0430 && u <= 0x044F)
        return QString::fromLatin1(cyrillic[u - 0x0430]).toLower();
    if (u == 0x0401 || u == 0x0451)
        return u == 0x0401 ? QStringLiteral("Yo") : QStringLiteral("yo");
    return QStringLiteral("U%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
}

// IDL identifiers are plain ASCII words; anything else would not compile.
void appendSanitized(QString &out, QStringView name)
{
    for (const QChar c : name) {
        if (isIdentifierChar(c))
            out += c;
        else if (c.unicode() > 127 && c.isLetterOrNumber())
            out += asciiFormOf(c);
        else
            out += QLatin1Char('_');
    }
}

bool isPlainIdentifierText(QStringView name)
{
    for (const QChar c : name) {
        if (!isIdentifierChar(c))
            return false;
    }
    return true;
}

QString sanitizeIdentifier(const QString &name)
{
    // Most names are identifiers already: shared, not copied.
    if (isPlainIdentifierText(name))
        return name;
    QString out;
    out.reserve(name.size());
    appendSanitized(out, name);
    return out;
}

// sanitizeIdentifier(prefix + name) made in one allocation.
QString sanitizedJoin(QStringView prefix, QStringView name, QStringView suffix = {})
{
    QString out;
    out.reserve(prefix.size() + name.size() + suffix.size());
    appendSanitized(out, prefix);
    appendSanitized(out, name);
    appendSanitized(out, suffix);
    return out;
}

// Rhapsody's predefined-types packages ("PredefinedTypesCpp", "PredefinedTypes") belong to
// no project: their types are the language's own and no IDL module holds them.
bool isPredefinedTypesPackage(QString module)
{
    if (module.startsWith(QLatin1String("P_")))
        module = module.mid(2);
    return module.startsWith(QLatin1String("PredefinedTypes"));
}

// The C++ standard library's namespace, when a profile holds it as a package: its types are
// the language's own, written as IDL types where they are used.
bool isStandardLibraryPackage(const QString &name)
{
    return name == QLatin1String("std");
}

// A type text without its qualifiers and pointer or reference marks ("const std::string &").
QString withoutQualifiers(const QString &text)
{
    static const QRegularExpression qualifier(QStringLiteral("\\b(?:const|volatile)\\b"));
    QString base = text;
    if (base.contains(QLatin1String("const")) || base.contains(QLatin1String("volatile")))
        base.remove(qualifier);
    base = std::move(base).simplified();
    while (base.endsWith(QLatin1Char('*')) || base.endsWith(QLatin1Char('&'))) {
        base.chop(1);
        base = base.trimmed();
    }
    return base;
}

// IDL text of a predefined C++ type: the IDL type of the same size and kind, else the type
// map's where it has the name; empty for a name that has none.
QString predefinedTypeText(const QString &name, const QMap<QString, QString> &typeMap)
{
    static const QHash<QString, QString> cpp{
        {QStringLiteral("int"), QStringLiteral("int32")},
        {QStringLiteral("signed int"), QStringLiteral("int32")},
        {QStringLiteral("unsigned int"), QStringLiteral("uint32")},
        {QStringLiteral("unsigned"), QStringLiteral("uint32")},
        {QStringLiteral("short int"), QStringLiteral("int16")},
        {QStringLiteral("unsigned short int"), QStringLiteral("uint16")},
        {QStringLiteral("long int"), QStringLiteral("int32")},
        {QStringLiteral("unsigned long int"), QStringLiteral("uint32")},
        {QStringLiteral("bool"), QStringLiteral("boolean")},
        {QStringLiteral("long double"), QStringLiteral("double")},
        {QStringLiteral("RhpBoolean"), QStringLiteral("boolean")},
        {QStringLiteral("RhpInteger"), QStringLiteral("int32")},
        {QStringLiteral("RhpPositive"), QStringLiteral("uint32")},
        {QStringLiteral("RhpUnlimitedNatural"), QStringLiteral("uint32")},
        {QStringLiteral("RhpReal"), QStringLiteral("double")},
        {QStringLiteral("RhpCharacter"), QStringLiteral("char")},
        {QStringLiteral("RhpString"), QStringLiteral("string")},
        {QStringLiteral("OMString"), QStringLiteral("string")},
        {QStringLiteral("CString"), QStringLiteral("string")},
        {QStringLiteral("std::string"), QStringLiteral("string")},
        {QStringLiteral("std::wstring"), QStringLiteral("wstring")}};
    const auto known = cpp.constFind(name);
    if (known != cpp.constEnd())
        return known.value();
    const auto mapped = typeMap.constFind(name);
    if (mapped != typeMap.constEnd())
        return mapped.value();

    // A pointer or reference ("const char*", "double &") means what it points to; a
    // character pointer is a C string.
    static const QRegularExpression qualifier(QStringLiteral("\\b(?:const|volatile)\\b"));
    QString base = name;
    base.remove(qualifier);
    base = base.simplified();
    if (base == name.simplified() && !base.endsWith(QLatin1Char('*'))
        && !base.endsWith(QLatin1Char('&')))
        return {};
    int pointers = 0;
    while (base.endsWith(QLatin1Char('*')) || base.endsWith(QLatin1Char('&'))) {
        if (base.endsWith(QLatin1Char('*')))
            ++pointers;
        base.chop(1);
        base = base.trimmed();
    }
    if (base.isEmpty())
        return {};
    if (pointers > 0 && (base == QLatin1String("char") || base == QLatin1String("wchar_t")))
        return base == QLatin1String("char") ? QStringLiteral("string") : QStringLiteral("wstring");
    return predefinedTypeText(base, typeMap);
}

// "sequence<X>", with "> >" where X ends in a bracket: not every IDL compiler reads ">>" as
// two closing brackets.
QString sequenceOf(const QString &element)
{
    return QStringLiteral("sequence<") + element
        + (element.endsWith(QLatin1Char('>')) ? QStringLiteral(" >") : QStringLiteral(">"));
}

// The fixed array dimensions at the end of a type text ("int32[2][3]"), taken off it; an
// IDL array's dimensions follow the declared name.
QString takeArrayDimensions(QString &type)
{
    static const QRegularExpression dimsRe(QStringLiteral("\\s*((?:\\[\\s*\\d+\\s*\\])+)$"));
    // Most type texts have no dimensions at all: no match is made for them.
    if (!type.contains(QLatin1Char(']')))
        return QString();
    const QRegularExpressionMatch m = dimsRe.match(type);
    if (!m.hasMatch() || m.capturedStart() == 0)
        return QString();
    type.truncate(m.capturedStart());
    return m.captured(1).remove(QLatin1Char(' '));
}

bool isNumberText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Splits at commas outside "<...>".
QStringList splitArguments(const QString &text)
{
    QStringList parts;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << text.mid(start).trimmed();
    return parts;
}

// An IDL template type (string<20>, sequence<short, 5>, map<K, V>) written as one, its type
// arguments through mapArgument; empty for any other text. Bounds are numbers: a constant's
// name has no declaration in the written files.
QString templateTypeText(const QString &text,
                         const std::function<QString(const QString &, bool)> &mapArgument)
{
    static const QRegularExpression templateRe(
        QStringLiteral("^(sequence|string|wstring|map)\\s*<(.*)>$"));
    const QStringView trimmed = QStringView(text).trimmed();
    if (!trimmed.contains(QLatin1Char('<'))
        || !(trimmed.startsWith(QLatin1String("sequence")) || trimmed.startsWith(QLatin1String("string"))
             || trimmed.startsWith(QLatin1String("wstring")) || trimmed.startsWith(QLatin1String("map"))))
        return {};
    const QRegularExpressionMatch m = templateRe.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QString head = m.captured(1);
    const QStringList args = splitArguments(m.captured(2));
    if (head == QLatin1String("string") || head == QLatin1String("wstring")) {
        if (args.size() != 1 || !isNumberText(args.at(0)))
            return {};
        return head + QLatin1Char('<') + args.at(0) + QLatin1Char('>');
    }
    const int types = head == QLatin1String("map") ? 2 : 1;
    if (args.size() < types || args.size() > types + 1
        || (args.size() == types + 1 && !isNumberText(args.last())))
        return {};
    QStringList written;
    for (int i = 0; i < args.size(); ++i) {
        if (i < types && args.at(i).isEmpty())
            return {};
        written << (i < types ? mapArgument(args.at(i), types == 1) : args.at(i));
    }
    // "> >": not every IDL compiler reads ">>" as two closing brackets.
    const QString close = written.last().endsWith(QLatin1Char('>')) ? QStringLiteral(" >")
                                                                     : QStringLiteral(">");
    return head + QLatin1Char('<') + written.join(QStringLiteral(", ")) + close;
}

// A Language type's declaration that names a type ("unsigned long long", "T_Range"), as
// opposed to C/C++ text ("#define ...", "struct { ... }").
bool isTypeExpression(const QString &declaration)
{
    static const QRegularExpression words(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*( [A-Za-z_][A-Za-z0-9_]*)*$"));
    return words.match(declaration).hasMatch();
}

// The whole text read as a decimal integer that fits 32 bits; 0 when it is none.
int wholeInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// IDL compares identifiers without regard to case, so a name is free only when no
// case variant of it is taken.
QString uniqueName(const QString &base, QSet<QString> &taken)
{
    QString candidate = base;
    QString lower = candidate.toLower();
    for (int n = 2; taken.contains(lower); ++n) {
        candidate = base + QLatin1Char('_') + QString::number(n);
        lower = candidate.toLower();
    }
    taken.insert(lower);
    return candidate;
}

// A trailing backslash would splice the next line into a line comment.
QString withoutTrailingBackslash(QString text)
{
    while (text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text.trimmed();
}

QString stripPrefix(const QString &text, const QString &prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// Appends each piece to out in turn, with no text made in between.
template<typename... Pieces>
void appendAll(QString &out, const Pieces &...pieces)
{
    (out.append(pieces), ...);
}

// The text with comments and string literals blanked out (line breaks kept), so that
// identifiers can be found at the same positions as in the original.
QString codeMask(const QString &text)
{
    QString out = text;
    enum class State { Code, LineComment, BlockComment, String } state = State::Code;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = State::LineComment;
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = State::BlockComment;
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
            } else if (c == QLatin1Char('"')) {
                state = State::String;
                out[i] = QLatin1Char(' ');
            }
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n'))
                state = State::Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case State::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = State::Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case State::String:
            if (c == QLatin1Char('\n')) {
                state = State::Code;
            } else if (c == QLatin1Char('\\') && i + 1 < n && next != QLatin1Char('\n')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
            } else {
                if (c == QLatin1Char('"'))
                    state = State::Code;
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return out;
}

struct Token
{
    int pos = 0;
    int len = 0;
};

// Calls f(token) for each identifier of the masked text, in order; identifiers start with
// a letter or an underscore.
template<typename F>
void forEachIdentifier(QStringView masked, F &&f)
{
    const int n = int(masked.size());
    int i = 0;
    while (i < n) {
        if (isIdentifierChar(masked.at(i))) {
            const int start = i;
            while (i < n && isIdentifierChar(masked.at(i)))
                ++i;
            if (!masked.at(start).isDigit())
                f(Token{start, i - start});
        } else {
            ++i;
        }
    }
}

QList<Token> identifierTokens(const QString &masked)
{
    QList<Token> tokens;
    forEachIdentifier(masked, [&tokens](const Token &t) { tokens.append(t); });
    return tokens;
}

bool followedByScope(QStringView masked, const Token &t)
{
    const int end = t.pos + t.len;
    return end + 1 < masked.size() && masked.at(end) == QLatin1Char(':')
        && masked.at(end + 1) == QLatin1Char(':');
}

bool precededByScope(QStringView masked, const Token &t)
{
    return t.pos >= 2 && masked.at(t.pos - 1) == QLatin1Char(':')
        && masked.at(t.pos - 2) == QLatin1Char(':');
}

// A name one generated declaration block introduces into the module scope, with the
// keyword that can declare it ahead ("struct", "union"; empty for any other).
struct DeclaredName
{
    QStringView name;
    QLatin1String forwardKeyword;
};

// The line scanners below read what the patterns "\s" and "\w" of the block's declarations
// read: ASCII white space and identifier characters.
bool isPatternSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

qsizetype skipSpaces(QStringView t, qsizetype i)
{
    while (i < t.size() && isPatternSpace(t.at(i)))
        ++i;
    return i;
}

qsizetype wordEnd(QStringView t, qsizetype i)
{
    while (i < t.size() && isIdentifierChar(t.at(i)))
        ++i;
    return i;
}

// "<keyword> <word>...": the word, and in *end where it ends; else an empty view.
QStringView wordAfterKeyword(QStringView t, QLatin1String keyword, qsizetype *end)
{
    if (!t.startsWith(keyword))
        return {};
    const qsizetype start = skipSpaces(t, keyword.size());
    if (start == keyword.size())
        return {};
    *end = wordEnd(t, start);
    return t.mid(start, *end - start);
}

// The word of "<keyword> <word>" that is the whole line, else an empty view.
QStringView keywordAndName(QStringView t, QLatin1String keyword)
{
    qsizetype end = 0;
    const QStringView word = wordAfterKeyword(t, keyword, &end);
    return !word.isEmpty() && end == t.size() ? word : QStringView();
}

// "union <word> switch..." -> the word.
QStringView unionName(QStringView t)
{
    qsizetype end = 0;
    const QStringView word = wordAfterKeyword(t, QLatin1String("union"), &end);
    if (word.isEmpty())
        return {};
    const qsizetype next = skipSpaces(t, end);
    if (next == end || !t.mid(next).startsWith(QLatin1String("switch")))
        return {};
    const qsizetype after = next + 6;
    if (after < t.size() && isIdentifierChar(t.at(after)))
        return {};
    return word;
}

// "typedef ... <word>[dims];" -> the last word before the array dimensions and the semicolon.
QStringView typedefName(QStringView t)
{
    const QLatin1String keyword("typedef");
    if (!t.startsWith(keyword) || (t.size() > keyword.size() && isIdentifierChar(t.at(keyword.size())))
        || !t.endsWith(QLatin1Char(';')))
        return {};
    const auto spacesBack = [&t](qsizetype e) {
        while (e > 0 && isPatternSpace(t.at(e - 1)))
            --e;
        return e;
    };
    qsizetype e = spacesBack(t.size() - 1);
    while (e > 0 && t.at(e - 1) == QLatin1Char(']')) {
        qsizetype p = spacesBack(e - 1);
        const qsizetype digitsEnd = p;
        while (p > 0 && t.at(p - 1).unicode() >= '0' && t.at(p - 1).unicode() <= '9')
            --p;
        if (p == digitsEnd)
            return {};
        p = spacesBack(p);
        if (p == 0 || t.at(p - 1) != QLatin1Char('['))
            return {};
        e = spacesBack(p - 1);
    }
    qsizetype start = e;
    while (start > 0 && isIdentifierChar(t.at(start - 1)))
        --start;
    if (start == e || start <= keyword.size())
        return {};
    return t.mid(start, e - start);
}

// "const <type> <word> =..." -> the word.
QStringView constName(QStringView t)
{
    const QLatin1String keyword("const");
    if (!t.startsWith(keyword))
        return {};
    const qsizetype typeStart = skipSpaces(t, keyword.size());
    const qsizetype typeEnd = wordEnd(t, typeStart);
    const qsizetype start = skipSpaces(t, typeEnd);
    const qsizetype end = wordEnd(t, start);
    if (typeStart == keyword.size() || typeEnd == typeStart || start == typeEnd || end == start)
        return {};
    const qsizetype next = skipSpaces(t, end);
    return next < t.size() && t.at(next) == QLatin1Char('=') ? t.mid(start, end - start) : QStringView();
}

// "<word>" or "<word>," as the whole line -> the word.
QStringView enumeratorName(QStringView t)
{
    const qsizetype end = wordEnd(t, 0);
    if (end == 0)
        return {};
    qsizetype next = skipSpaces(t, end);
    if (next < t.size() && t.at(next) == QLatin1Char(','))
        ++next;
    return next == t.size() ? t.left(end) : QStringView();
}

// Module-scope names one generated declaration block introduces: its type names, the
// enumerators of its enumerations and its constants. Struct and union members are not.
// Calls f(DeclaredName) for each, with views into masked.
template<typename F>
void forEachDeclaredName(QStringView masked, F &&f)
{
    int depth = 0;
    bool enumPending = false;
    bool inEnum = false;
    qsizetype lineStart = 0;
    while (lineStart <= masked.size()) {
        qsizetype lineEnd = masked.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = masked.size();
        const QStringView t = masked.mid(lineStart, lineEnd - lineStart).trimmed();
        lineStart = lineEnd + 1;
        if (t.isEmpty())
            continue;
        if (depth == 0) {
            QStringView name;
            if (!(name = keywordAndName(t, QLatin1String("enum"))).isEmpty()) {
                f(DeclaredName{name, QLatin1String()});
                enumPending = true;
            } else if (!(name = keywordAndName(t, QLatin1String("struct"))).isEmpty()) {
                f(DeclaredName{name, QLatin1String("struct")});
            } else if (!(name = unionName(t)).isEmpty()) {
                f(DeclaredName{name, QLatin1String("union")});
            } else if (!(name = typedefName(t)).isEmpty() || !(name = constName(t)).isEmpty()) {
                f(DeclaredName{name, QLatin1String()});
            }
        } else if (depth == 1 && inEnum) {
            const QStringView name = enumeratorName(t);
            if (!name.isEmpty())
                f(DeclaredName{name, QLatin1String()});
        }
        const int opens = int(t.count(QLatin1Char('{')));
        const int closes = int(t.count(QLatin1Char('}')));
        if (opens > 0 && depth == 0) {
            inEnum = enumPending;
            enumPending = false;
        }
        depth = std::max(0, depth + opens - closes);
        if (depth == 0)
            inEnum = false;
    }
}

// Replaces every code occurrence of the identifier `from` by `to` (comments and strings
// keep their text).
QString renameIdentifier(const QString &text, const QString &from, const QString &to)
{
    const QString masked = codeMask(text);
    const QList<Token> tokens = identifierTokens(masked);
    QString out = text;
    for (auto it = tokens.crbegin(); it != tokens.crend(); ++it) {
        if (it->len == from.size() && QStringView(masked).mid(it->pos, it->len) == from)
            out.replace(it->pos, it->len, to);
    }
    return out;
}

// A key for looking a view up in a hash of strings, made without copying the characters;
// valid while the viewed text is.
QString lookupKey(QStringView view)
{
    return QString::fromRawData(view.data(), view.size());
}

struct Block
{
    QString text;
    QStringList declared;
    // The declared struct and union names with their keywords, for declarations ahead.
    QList<QPair<QString, QLatin1String>> forwardKeyword;
    // The names of the module this block uses that another block of the module declares.
    QSet<QString> used;
    bool followsPrevious = false;  // a command struct stays right after its topic struct

    QLatin1String forwardKeywordOf(const QString &name) const
    {
        for (const auto &entry : forwardKeyword) {
            if (entry.first == name)
                return entry.second;
        }
        return QLatin1String();
    }
};

// Names that collide in the module scope get a suffix in the later block; each block notes
// the names it declares and the names it uses from the module. True when any block declares.
bool resolveBlockNames(QList<Block> &blocks, const QString &module)
{
    QSet<QString> taken;
    QHash<QString, qsizetype> declaredInModule;  // name -> the block that declares it
    QStringList masks;
    masks.reserve(blocks.size());
    bool hasDeclarations = false;
    QList<QPair<QString, QLatin1String>> declared;
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        Block &block = blocks[b];
        QString masked = codeMask(block.text);
        declared.clear();
        forEachDeclaredName(masked, [&declared](const DeclaredName &d) {
            declared.append({d.name.toString(), d.forwardKeyword});
        });
        bool renamed = false;
        for (const auto &d : std::as_const(declared)) {
            QString name = d.first;
            QString lower = name.toLower();
            if (taken.contains(lower)) {
                name = uniqueName(d.first, taken);
                block.text = renameIdentifier(block.text, d.first, name);
                renamed = true;
            } else {
                taken.insert(lower);
            }
            block.declared.append(name);
            declaredInModule.insert(name, b);
            if (d.second.size() > 0)
                block.forwardKeyword.append({name, d.second});
        }
        if (!block.declared.isEmpty())
            hasDeclarations = true;
        masks.append(renamed ? codeMask(block.text) : masked);
    }

    // Only names another block declares order the blocks, so only those are noted.
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        Block &block = blocks[b];
        const QStringView masked = masks.at(b);
        Token previous;
        bool first = true;
        forEachIdentifier(masked, [&](const Token &t) {
            const bool isFirst = first;
            const Token before = previous;
            first = false;
            previous = t;
            if (followedByScope(masked, t))
                return;
            if (precededByScope(masked, t)) {
                // Only a name qualified with this very module refers into it.
                if (isFirst || masked.mid(before.pos, before.len) != module)
                    return;
            }
            const auto found = declaredInModule.constFind(lookupKey(masked.mid(t.pos, t.len)));
            if (found != declaredInModule.constEnd() && found.value() != b)
                block.used.insert(found.key());
        });
    }
    return hasDeclarations;
}

// Blocks that must follow the one before them joined to it, so ordering keeps them together.
QList<Block> joinFollowers(QList<Block> &&blocks)
{
    QList<Block> units;
    units.reserve(blocks.size());
    for (Block &block : blocks) {
        if (block.followsPrevious && !units.isEmpty()) {
            Block &unit = units.last();
            unit.text += block.text;
            unit.declared += block.declared;
            unit.forwardKeyword += block.forwardKeyword;
            unit.used.unite(block.used);
        } else {
            units.append(std::move(block));
        }
    }
    return units;
}

// Strongly connected components of the dependency graph (iterative Tarjan): the component
// number of each block; blocks of one cycle share one.
QList<int> dependencyComponents(const QList<QList<int>> &deps)
{
    const int n = int(deps.size());
    QList<int> component(n, -1);
    QList<int> index(n, -1);
    QList<int> low(n, 0);
    QList<bool> onStack(n, false);
    QList<int> stack;
    int counter = 0;
    int components = 0;
    struct Frame
    {
        int node;
        int next;
    };
    for (int root = 0; root < n; ++root) {
        if (index.at(root) >= 0)
            continue;
        QList<Frame> frames{{root, 0}};
        index[root] = low[root] = counter++;
        stack.append(root);
        onStack[root] = true;
        while (!frames.isEmpty()) {
            Frame &f = frames.last();
            if (f.next < deps.at(f.node).size()) {
                const int w = deps.at(f.node).at(f.next++);
                if (index.at(w) < 0) {
                    index[w] = low[w] = counter++;
                    stack.append(w);
                    onStack[w] = true;
                    frames.append({w, 0});
                } else if (onStack.at(w)) {
                    low[f.node] = std::min(low.at(f.node), index.at(w));
                }
                continue;
            }
            const int v = f.node;
            frames.removeLast();
            if (!frames.isEmpty())
                low[frames.last().node] = std::min(low.at(frames.last().node), low.at(v));
            if (low.at(v) == index.at(v)) {
                int w;
                do {
                    w = stack.takeLast();
                    onStack[w] = false;
                    component[w] = components;
                } while (w != v);
                ++components;
            }
        }
    }
    return component;
}

// One block in the written order, with the structs and unions that must be declared ahead
// of it ("struct C_X;"): those of its cycle it uses before they are written.
struct OrderedBlock
{
    int index = 0;
    QList<QPair<QLatin1String, QString>> forwards;  // keyword, name
};

// Orders blocks so that each comes after the blocks declaring what it uses; among the
// blocks free to go, the earliest in the original order goes first. Where blocks use each
// other, the earliest of them whose uses lie within that cycle goes first (one whose
// unwritten uses can all be declared ahead preferred), with forward declarations of the
// structs and unions it uses; a cycle of other kinds, which no order satisfies, keeps the
// original order.
QList<OrderedBlock> dependencyOrder(const QList<Block> &blocks)
{
    const int n = int(blocks.size());
    QHash<QString, int> declaredBy;
    for (int i = 0; i < n; ++i) {
        for (const QString &name : blocks.at(i).declared) {
            if (!declaredBy.contains(name))
                declaredBy.insert(name, i);
        }
    }
    QList<QList<int>> dependents(n);
    QList<QList<int>> dependencies(n);
    QList<int> pending(n, 0);
    for (int i = 0; i < n; ++i) {
        QSet<int> deps;
        for (const QString &name : blocks.at(i).used) {
            const auto it = declaredBy.constFind(name);
            if (it != declaredBy.constEnd() && it.value() != i)
                deps.insert(it.value());
        }
        QList<int> sortedDeps(deps.cbegin(), deps.cend());
        std::sort(sortedDeps.begin(), sortedDeps.end());
        for (int d : sortedDeps)
            dependents[d].append(i);
        pending[i] = int(sortedDeps.size());
        dependencies[i] = sortedDeps;
    }
    std::set<int> ready;
    std::set<int> remaining;
    for (int i = 0; i < n; ++i) {
        remaining.insert(i);
        if (pending.at(i) == 0)
            ready.insert(i);
    }
    QList<int> component;  // computed at the first cycle only

    // The names a block uses that unwritten blocks declare, by declaring block then name.
    auto unwrittenUses = [&](int i) {
        QList<QPair<int, QString>> uses;
        for (const QString &name : blocks.at(i).used) {
            const auto it = declaredBy.constFind(name);
            if (it != declaredBy.constEnd() && it.value() != i && remaining.count(it.value()))
                uses.append({it.value(), name});
        }
        std::sort(uses.begin(), uses.end());
        return uses;
    };

    QList<OrderedBlock> order;
    order.reserve(n);
    while (!remaining.empty()) {
        OrderedBlock next;
        if (!ready.empty()) {
            next.index = *ready.begin();
            ready.erase(ready.begin());
        } else {
            if (component.isEmpty())
                component = dependencyComponents(dependencies);
            int chosen = -1;
            int fallback = -1;
            for (int i : remaining) {
                bool withinCycle = true;
                bool declarable = true;
                for (const auto &use : unwrittenUses(i)) {
                    withinCycle = withinCycle && component.at(use.first) == component.at(i);
                    declarable = declarable && blocks.at(use.first).forwardKeywordOf(use.second).size() > 0;
                }
                if (!withinCycle)
                    continue;
                if (declarable) {
                    chosen = i;
                    break;
                }
                if (fallback < 0)
                    fallback = i;
            }
            next.index = chosen >= 0 ? chosen : fallback >= 0 ? fallback : *remaining.begin();
            for (const auto &use : unwrittenUses(next.index)) {
                const QLatin1String keyword = blocks.at(use.first).forwardKeywordOf(use.second);
                if (keyword.size() > 0)
                    next.forwards.append({keyword, use.second});
            }
        }
        remaining.erase(next.index);
        ready.erase(next.index);
        for (int d : dependents.at(next.index)) {
            if (remaining.count(d) && --pending[d] == 0)
                ready.insert(d);
        }
        order.append(next);
    }
    return order;
}

const QStringList &sharedBasePackages()
{
    static const QStringList names{
        QStringLiteral("LDM_Primitive"), QStringLiteral("LDM_Primitive_PSM"),
        QStringLiteral("LDM_Common"),    QStringLiteral("LDM_Common_PSM"),
        QStringLiteral("GVA_Common"),    QStringLiteral("GVA_Common_PSM")};
    return names;
}

// The longest file name the output folder's file system takes, in bytes.
long longestFileName(const QDir &dir)
{
    return FileReplacer::longestFileName(dir.absolutePath());
}

QString baseNameWithoutPsm(const QString &filePath)
{
    QString base = QFileInfo(filePath).completeBaseName();
    if (base.endsWith(QLatin1String("_PSM")))
        base.chop(4);
    return base;
}

} // namespace

IdlExporter::IdlExporter()
{
    initTypeMappings();
}

IdlExporter::~IdlExporter() = default;

// ---------------------------------------------------------------------------------------
// Driver

bool IdlExporter::shouldExportPackage(const QString &name) const
{
    static const QSet<QString> refused = [] {
        const QStringList base{QStringLiteral("Default"),
                               QStringLiteral("All_Model_Views"),
                               QStringLiteral("TopLevel"),
                               QStringLiteral("DDS_QoS_Schema"),
                               QStringLiteral("GVA_Domain_Schema"),
                               QStringLiteral("GVA_Mission_System_Schema"),
                               QStringLiteral("GVA_Platform_Metamodel"),
                               QStringLiteral("LDM_Repository_Metamodel"),
                               QStringLiteral("Operator_Role"),
                               QStringLiteral("GVA_Build_Set")};
        QSet<QString> set;
        for (const QString &n : base) {
            set.insert(n);
            set.insert(n + QStringLiteral("_PSM"));
        }
        return set;
    }();
    if (name.isEmpty() || name.startsWith(QLatin1Char('_')))
        return false;
    return !refused.contains(name);
}

QString IdlExporter::generateGuardBegin(const QString &name) const
{
    const QString macro = guardMacroName(name);
    QString out;
    out.reserve(2 * macro.size() + 20);
    appendAll(out, QLatin1String("#ifndef "), macro, QLatin1String("\n#define "), macro, QLatin1String("\n\n"));
    return out;
}

QString IdlExporter::generateGuardEnd() const
{
    return QStringLiteral("\n#endif\n");
}

IdlExporter::PackageNames IdlExporter::namesFor(const QString &packageName) const
{
    // The file name doubles as the include name, so it follows the module's identifier.
    const QString psmName = ensurePsmSuffix(packageName);
    return PackageNames{sanitizeIdentifier(psmName), this->packageName(packageName), psmName};
}

IdlExporter::PackageNames IdlExporter::namesOf(const RhapsodySubsystem *subsystem) const
{
    const auto planned = m_planned.constFind(subsystem);
    const PackageNames names =
        planned != m_planned.constEnd() ? planned.value() : namesFor(subsystem->name);
    m_moduleFiles.insert(names.module, names.stem);
    return names;
}

// IDL compares identifiers without regard to case and so do some file systems: a package
// whose file, module or guard differs from an earlier one's only by case (or by characters
// that an identifier cannot hold) is written under its name with a number added.
void IdlExporter::planNames(const QList<RhapsodySubsystem::Ptr> &subsystems, long longestName)
{
    m_planned.clear();
    m_plannedStems.clear();
    m_plannedModules.clear();
    m_moduleFiles.clear();
    QHash<QString, QString> takenBy;  // key -> package that holds it
    QHash<QString, int> nextNumber;   // base -> the number to try first
    // Sized for every package up front: a table that grows rehashes each key it holds.
    takenBy.reserve(3 * subsystems.size());
    m_planned.reserve(subsystems.size());
    m_plannedStems.reserve(subsystems.size());
    m_plannedModules.reserve(subsystems.size());
    m_moduleFiles.reserve(subsystems.size());
    m_plannedElements = 0;
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (!subsystem || m_planned.contains(subsystem.get()) || !shouldExportPackage(subsystem->name)
            || isStandardLibraryPackage(subsystem->name)
            || (subsystem->classes.isEmpty() && subsystem->types.isEmpty())
            || tooLongForFile(subsystem->name, longestName))
            continue;
        QString base = subsystem->name;
        if (base.endsWith(QLatin1String("_PSM")))
            base.chop(4);
        PackageNames names = namesFor(subsystem->name);
        const auto keysOf = [this](const PackageNames &n) {
            const auto key = [](QLatin1String kind, const QString &name, bool lower) {
                QString out;
                out.reserve(kind.size() + name.size());
                out += kind;
                out += name;
                if (lower) {
                    for (qsizetype i = kind.size(); i < out.size(); ++i)
                        out[i] = out.at(i).toLower();
                }
                return out;
            };
            return QStringList{key(QLatin1String("file:"), n.stem, true),
                               key(QLatin1String("module:"), n.module, true),
                               key(QLatin1String("guard:"), guardMacroName(n.guardName), false)};
        };
        const auto clash = [&takenBy](const QStringList &keys) {
            for (const QString &key : keys) {
                if (takenBy.contains(key))
                    return takenBy.value(key);
            }
            return QString();
        };
        QStringList keys = keysOf(names);
        const QString other = clash(keys);
        if (!other.isNull()) {
            // Every number below the one a base went on from last time is still taken.
            int n = nextNumber.value(base, 2);
            for (;; ++n) {
                names = namesFor(base + QLatin1Char('_') + QString::number(n) + QStringLiteral("_PSM"));
                keys = keysOf(names);
                if (clash(keys).isNull())
                    break;
            }
            nextNumber.insert(base, n + 1);
            qWarning() << "IdlExporter: Package" << logName(subsystem->name)
                       << "would share its file, module or include guard with package" << logName(other)
                       << "- writing it as" << names.stem + QStringLiteral(".idl");
        }
        for (const QString &key : std::as_const(keys))
            takenBy.insert(key, subsystem->name);
        m_planned.insert(subsystem.get(), names);
        m_plannedElements += subsystem->classes.size() + subsystem->types.size();
        m_plannedStems.insert(names.stem);
        m_plannedModules.insert(names.module);
        m_moduleFiles.insert(names.module, names.stem);
    }
}

// Whether the file of a package of that name would be longer than the file system takes. The
// file name has at least one character per character of the name, so a name that long is
// refused without building anything from it.
bool IdlExporter::tooLongForFile(const QString &name, long longestName) const
{
    if (name.size() > longestName)
        return true;
    return FileReplacer::nameTooLong(namesFor(name).stem + QStringLiteral(".idl"), longestName);
}

// A class, type or operation whose name is longer than a file name allows makes identifiers
// (and the generator's file names) that long, written several times over: the package is
// refused before any text is made from it. The reason names the first such element.
QString IdlExporter::overlongName(const RhapsodySubsystem::Ptr &subsystem, long longestName) const
{
    const auto tooLong = [longestName](const QString &name) { return FileReplacer::nameTooLong(name, longestName); };
    const auto reason = [](const char *kind, const QString &name) {
        return QStringLiteral("%1 %2: name longer than a file name allows")
            .arg(QLatin1String(kind), logName(name));
    };
    for (const RhapsodyType::Ptr &type : subsystem->types) {
        if (type && tooLong(type->name))
            return reason("type", type->name);
    }
    for (const RhapsodyClass::Ptr &cls : subsystem->classes) {
        if (!cls)
            continue;
        if (tooLong(cls->name))
            return reason("class", cls->name);
        for (const RhapsodyClass::OperationInfo &operation : cls->operations) {
            if (tooLong(operation.name))
                return reason("operation", operation.name);
        }
    }
    return QString();
}

// The path of a file whose name is too long, as messages give it: the whole path for a name
// of ordinary length, the start and end of the file name for one of megabytes.
QString IdlExporter::tooLongPath(const QString &name, const QDir &outputDir) const
{
    if (name.size() <= kLongLogName)
        return outputDir.filePath(namesFor(name).stem + QStringLiteral(".idl"));
    return outputDir.filePath(sanitizeIdentifier(name.left(200)) + QStringLiteral("...")
                              + sanitizeIdentifier(ensurePsmSuffix(name.right(40))) + QStringLiteral(".idl"));
}

RhapsodySubsystem::Ptr IdlExporter::owningPackage(const QString &guid) const
{
    for (RhapsodyElement::Ptr e = GuidIndex::instance().element(guid); e; e = e->parent.lock()) {
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(e))
            return package;
    }
    return nullptr;
}

int IdlExporter::exportAll(const QList<RhapsodySubsystem::Ptr> &subsystems,
                           const QDir &outputDir)
{
    exportedFileCount = 0;
    exportedClassCount = 0;
    exportedTypeCount = 0;
    exportedEnumCount = 0;
    exportedOperationCount = 0;
    failedFiles.clear();
    passedOver.clear();
    unwrittenBaseIncludes.clear();

    if (!outputDir.exists() && !outputDir.mkpath(QStringLiteral("."))) {
        lastError = QStringLiteral("Cannot create output directory: %1")
                        .arg(outputDir.absolutePath());
        return 0;
    }

    const long longestName = longestFileName(outputDir);
    m_longestName = longestName;
    m_runPackageNames.clear();
    m_inRun = true;
    planNames(subsystems, longestName);
    m_packagesByName.clear();
    m_packagesByName.reserve(subsystems.size());
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (subsystem && !m_packagesByName.contains(subsystem->name))
            m_packagesByName.insert(subsystem->name, subsystem.get());
    }
    indexWrittenPackages(subsystems);
    int written = 0;
    QSet<QString> writtenFiles;
    QSet<QString> includedFiles;
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        if (!subsystem)
            continue;
        if (!shouldExportPackage(subsystem->name)) {
            passedOver.append({subsystem->name, QStringLiteral("not exported by name")});
            continue;
        }
        if (isStandardLibraryPackage(subsystem->name)) {
            passedOver.append({subsystem->name, QStringLiteral("C++ standard library")});
            continue;
        }
        if (subsystem->classes.isEmpty() && subsystem->types.isEmpty()) {
            passedOver.append({subsystem->name, QStringLiteral("no classes or types")});
            continue;
        }

        if (tooLongForFile(subsystem->name, longestName)) {
            // Said before any text is made from the name.
            const QString path = tooLongPath(subsystem->name, outputDir);
            lastError = QStringLiteral("Cannot write file: %1").arg(path);
            m_lastReason = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
            failedFiles.append(FileFailure{path, m_lastReason});
            qWarning() << "IdlExporter: Failed to export" << logName(subsystem->name) << "-"
                       << lastError << "-" << m_lastReason;
            continue;
        }
        const QString path = outputDir.filePath(namesOf(subsystem.get()).stem + QStringLiteral(".idl"));
        const QString overlong = overlongName(subsystem, longestName);
        if (!overlong.isEmpty()) {
            lastError = QStringLiteral("Cannot write file: %1").arg(path);
            m_lastReason = overlong;
            failedFiles.append(FileFailure{path, m_lastReason});
            qWarning() << "IdlExporter: Failed to export" << logName(subsystem->name) << "-"
                       << lastError << "-" << m_lastReason;
            continue;
        }

        warnInvalidIdentifiers(subsystem);
        warnVoidTypes(subsystem);
        Counts counts;
        bool hasDeclarations = false;
        const QString text = composeFile(subsystem, counts, hasDeclarations);
        if (!hasDeclarations) {
            passedOver.append({subsystem->name, QStringLiteral("nothing to declare")});
            continue;  // an empty module is not valid IDL
        }

        if (writeFile(subsystem, path, text, counts)) {
            ++written;
            writtenFiles.insert(namesOf(subsystem.get()).stem);
            for (const QString &file : std::as_const(m_lastIncludedFiles))
                includedFiles.insert(file);
        } else {
            failedFiles.append(FileFailure{path, m_lastReason});
            qWarning() << "IdlExporter: Failed to export" << logName(subsystem->name) << "-"
                       << logName(lastError) << "-" << m_lastReason;
        }
    }
    // Every file includes the shared base modules, which a project without those packages
    // never writes: they come with the LDM base model.
    for (const QString &base : {QStringLiteral("GVA_Common_PSM"), QStringLiteral("LDM_Common_PSM"),
                                QStringLiteral("LDM_Primitive_PSM")}) {
        if (includedFiles.contains(base) && !writtenFiles.contains(base))
            unwrittenBaseIncludes.append(base + QStringLiteral(".idl"));
    }
    m_inRun = false;
    m_runPackageNames.clear();
    m_planned.clear();
    m_plannedStems.clear();
    m_plannedModules.clear();
    m_packagesByName.clear();
    m_written.clear();
    m_writtenByPackage.clear();
    m_writtenByModule.clear();
    m_writtenByElement.clear();
    return written;
}

bool IdlExporter::exportSubsystem(const RhapsodySubsystem::Ptr &subsystem, const QDir &outputDir)
{
    if (!subsystem) {
        lastError = QStringLiteral("Null subsystem provided");
        return false;
    }
    if (!shouldExportPackage(subsystem->name) || isStandardLibraryPackage(subsystem->name)) {
        qDebug() << "IdlExporter: Skipping package" << logName(subsystem->name);
        return false;
    }
    m_longestName = longestFileName(outputDir);
    if (tooLongForFile(subsystem->name, m_longestName)) {
        lastError = QStringLiteral("Cannot write file: %1").arg(tooLongPath(subsystem->name, outputDir));
        m_lastReason = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        return false;
    }
    const QString fileName = namesOf(subsystem.get()).stem + QStringLiteral(".idl");
    const QString overlong = overlongName(subsystem, m_longestName);
    if (!overlong.isEmpty()) {
        lastError = QStringLiteral("Cannot write file: %1").arg(outputDir.filePath(fileName));
        m_lastReason = overlong;
        return false;
    }
    Counts counts;
    bool hasDeclarations = false;
    const QString text = composeFile(subsystem, counts, hasDeclarations);
    if (!hasDeclarations) {
        qDebug() << "IdlExporter: Skipping package" << logName(subsystem->name);
        return false;
    }
    return writeFile(subsystem, outputDir.filePath(fileName), text, counts);
}

bool IdlExporter::writeFile(const RhapsodySubsystem::Ptr &subsystem, const QString &path,
                            const QString &text, const Counts &counts)
{
    qDebug() << "IdlExporter: Exporting" << logName(subsystem->name) << "to" << path;
    switch (FileReplacer::write(path, text.toUtf8(), &m_lastReason)) {
    case FileReplacer::Result::Written:
        break;
    case FileReplacer::Result::OpenFailed:
        lastError = QStringLiteral("Cannot open file for writing: %1").arg(path);
        return false;
    case FileReplacer::Result::WriteFailed:
        lastError = QStringLiteral("Cannot write file: %1").arg(path);
        return false;
    }

    exportedClassCount += counts.classes;
    exportedTypeCount += counts.types;
    exportedEnumCount += counts.enums;
    exportedOperationCount += counts.operations;
    ++exportedFileCount;
    // This file's own counts, so the line can be checked against the file.
    qDebug() << "IdlExporter: Exported" << counts.classes << "classes," << counts.types
             << "types to" << path;
    warnMissingTypes(path, text);
    return true;
}

// Names read from a model in another code page (Cyrillic, spaces) are written in an ASCII
// form; the log names each element whose name is not an identifier as it stands.
void IdlExporter::warnInvalidIdentifiers(const RhapsodySubsystem::Ptr &subsystem) const
{
    // The texts of a warning are made only for a name that needs one.
    auto check = [&subsystem](auto &&kind, const QString &name, auto &&written) {
        if (name.isEmpty() || isPlainIdentifierText(name))
            return;
        const QString kindText = kind();
        const QString where = kindText == u"Package"
            ? QString()
            : QStringLiteral(" in package \"%1\"").arg(logName(subsystem->name));
        qWarning().noquote() << QStringLiteral("IdlExporter: %1 \"%2\"%3 is not an IDL identifier; "
                                               "written as %4")
                                    .arg(logName(kindText), logName(name), where, logName(written()));
    };
    check([] { return QStringLiteral("Package"); }, subsystem->name,
          [&] { return packageName(subsystem->name); });
    for (const RhapsodyType::Ptr &type : subsystem->types) {
        if (!type)
            continue;
        check([] { return QStringLiteral("Type"); }, type->name, [&] { return typeName(type->name); });
        for (const QString &literal : type->literals)
            check([&] { return QStringLiteral("Literal of %1").arg(type->name); }, literal,
                  [&] { return literalName(typeName(type->name), literal); });
        for (const RhapsodyElement::Ptr &child : type->children) {
            if (std::dynamic_pointer_cast<RhapsodyAttribute>(child))
                check([&] { return QStringLiteral("Member of %1").arg(type->name); }, child->name,
                      [&] { return attributeName(child->name); });
        }
    }
    for (const RhapsodyClass::Ptr &cls : subsystem->classes) {
        if (!cls)
            continue;
        check([] { return QStringLiteral("Class"); }, cls->name, [&] { return className(cls->name); });
        for (const RhapsodyAttribute::Ptr &attribute : cls->attributes) {
            if (attribute)
                check([&] { return QStringLiteral("Attribute of %1").arg(cls->name); }, attribute->name,
                      [&] { return attributeName(attribute->name); });
        }
        for (const RhapsodyClass::OperationInfo &operation : cls->operations) {
            check([&] { return QStringLiteral("Operation of %1").arg(cls->name); }, operation.name,
                  [&] { return className(cls->name + QLatin1Char('_') + operation.name); });
            for (const RhapsodyClass::OperationInfo::Argument &argument : operation.arguments)
                check([&] { return QStringLiteral("Argument of %1::%2").arg(cls->name, operation.name); },
                      argument.name, [&] { return attributeName(argument.name); });
        }
    }
}

// An argument names its type as text, qualified with its package by the import
// ("Sensors::Radar"): a class or type of that name in an exported package of that name is
// written as a reference to it would be (a class as its struct, in the module that holds it).
QString IdlExporter::argumentType(const QString &text, const QString &moduleName) const
{
    const QString standard = standardLibraryType(text, moduleName);
    if (!standard.isEmpty())
        return standard;
    const qsizetype scope = text.lastIndexOf(QLatin1String("::"));
    const RhapsodySubsystem *package =
        scope > 0 ? m_packagesByName.value(text.left(scope)) : nullptr;
    if (!package)
        return mapType(text);
    TypeReference ref;
    ref.name = text.mid(scope + 2);
    ref.subsystem = package->name;
    for (const RhapsodyClass::Ptr &cls : package->classes) {
        if (cls && cls->name == ref.name) {
            ref.guid = cls->guid;
            ref.metaclass = QStringLiteral("IClass");
            break;
        }
    }
    for (const RhapsodyType::Ptr &type : package->types) {
        if (ref.metaclass.isEmpty() && type && type->name == ref.name) {
            ref.guid = type->guid;
            ref.metaclass = QStringLiteral("IType");
            break;
        }
    }
    return ref.metaclass.isEmpty() ? mapType(text) : resolveTypeReference(ref, moduleName);
}

void IdlExporter::indexWrittenPackages(const QList<RhapsodySubsystem::Ptr> &subsystems)
{
    m_written.clear();
    m_writtenByPackage.clear();
    m_writtenByModule.clear();
    m_writtenByElement.clear();
    QSet<const RhapsodySubsystem *> seen;
    seen.reserve(m_planned.size());
    m_written.reserve(m_planned.size());
    m_writtenByPackage.reserve(m_planned.size());
    m_writtenByModule.reserve(m_planned.size());
    m_writtenByElement.reserve(m_plannedElements);
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        const auto planned = subsystem ? m_planned.constFind(subsystem.get()) : m_planned.constEnd();
        if (planned == m_planned.constEnd() || seen.contains(subsystem.get()))
            continue;
        seen.insert(subsystem.get());
        NamedElements named{subsystem.get(), planned.value().module, {}};
        for (const RhapsodyClass::Ptr &cls : subsystem->classes) {
            if (cls && !named.byName.contains(cls->name))
                named.byName.insert(cls->name, cls);
        }
        for (const RhapsodyType::Ptr &type : subsystem->types) {
            if (type && !named.byName.contains(type->name))
                named.byName.insert(type->name, type);
        }
        const qsizetype at = m_written.size();
        if (!m_writtenByPackage.contains(named.package->name))
            m_writtenByPackage.insert(named.package->name, at);
        if (!m_writtenByModule.contains(named.module))
            m_writtenByModule.insert(named.module, at);
        for (auto it = named.byName.cbegin(); it != named.byName.cend(); ++it) {
            if (!m_writtenByElement.contains(it.key()))
                m_writtenByElement.insert(it.key(), at);
        }
        m_written.append(named);
    }
}

// The position of the first entry under key, or -1.
qsizetype IdlExporter::firstWritten(const QHash<QString, qsizetype> &index, const QString &key) const
{
    return index.value(key, -1);
}

TypeReference IdlExporter::modelElement(const QString &text, const QString &currentModule,
                                        bool anyPackage) const
{
    const auto find = [](const NamedElements &in, const QString &name) {
        RhapsodyElement::Ptr found = in.byName.value(name);
        // A name written with its IDL prefix ("C_Track", "T_Range") names the model's Track.
        if (!found && (name.startsWith(QLatin1String("T_")) || name.startsWith(QLatin1String("C_"))
                       || name.startsWith(QLatin1String("E_"))))
            found = in.byName.value(name.mid(2));
        return found;
    };
    const auto reference = [](const NamedElements &in, const RhapsodyElement::Ptr &element) {
        TypeReference ref(element->name, element->guid);
        ref.subsystem = in.package->name;
        ref.metaclass = std::dynamic_pointer_cast<RhapsodyClass>(element) ? QStringLiteral("IClass")
                                                                          : QStringLiteral("IType");
        return ref;
    };

    const QString name = text.trimmed();
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    if (scope >= 0) {
        const QString package = name.left(scope);
        const QString module = packageName(package);
        // The first package of that name or module decides.
        const qsizetype byPackage = firstWritten(m_writtenByPackage, package);
        const qsizetype byModule = firstWritten(m_writtenByModule, module);
        const qsizetype at = byPackage < 0 ? byModule : byModule < 0 ? byPackage : std::min(byPackage, byModule);
        if (at < 0)
            return {};
        const NamedElements &in = m_written.at(at);
        if (const RhapsodyElement::Ptr element = find(in, name.mid(scope + 2)))
            return reference(in, element);
        return {};
    }
    const qsizetype own = firstWritten(m_writtenByModule, currentModule);
    if (own >= 0) {
        const NamedElements &in = m_written.at(own);
        if (const RhapsodyElement::Ptr element = find(in, name))
            return reference(in, element);
    }
    if (!anyPackage)
        return {};
    // The first package that holds the name, or the name without its IDL prefix.
    qsizetype first = firstWritten(m_writtenByElement, name);
    if (name.startsWith(QLatin1String("T_")) || name.startsWith(QLatin1String("C_"))
        || name.startsWith(QLatin1String("E_"))) {
        const qsizetype bare = firstWritten(m_writtenByElement, name.mid(2));
        if (bare >= 0 && (first < 0 || bare < first))
            first = bare;
    }
    if (first >= 0) {
        const NamedElements &in = m_written.at(first);
        if (const RhapsodyElement::Ptr element = find(in, name))
            return reference(in, element);
    }
    return {};
}

// The text of a reference to a standard library type ("std::vector<T>"): written so in place,
// or named by a handle into a package "std" (a profile's, or one this model does not hold).
QString IdlExporter::standardLibraryText(const TypeReference &ref) const
{
    const QString named = withoutQualifiers(ref.name);
    if (named.startsWith(QLatin1String("std::")) || named.startsWith(QLatin1String("::std::")))
        return ref.name;
    QString name = ref.name;
    bool inStd = isStandardLibraryPackage(ref.subsystem);
    if (!ref.guid.isEmpty()) {
        // As for other references, the package that holds the type decides.
        const RhapsodySubsystem::Ptr holder = owningPackage(ref.guid);
        if (holder)
            inStd = isStandardLibraryPackage(holder->name);
        if (holder ? (inStd && name.isEmpty()) : (inStd || ref.subsystem.isEmpty())) {
            const GuidEntry entry = GuidIndex::instance().entry(ref.guid);
            if (name.isEmpty())
                name = entry.name;
            if (!holder && !entry.filePath.isEmpty())
                inStd = isStandardLibraryPackage(baseNameWithoutPsm(entry.filePath));
        }
    }
    if (!inStd || name.isEmpty())
        return {};
    const QString standard = QStringLiteral("std::") + name;
    // A type of the package whose name is no library type may declare one ("std::string").
    if (standardLibraryType(standard, QString()) == kMissingType) {
        const auto type = std::dynamic_pointer_cast<RhapsodyType>(GuidIndex::instance().element(ref.guid));
        if (type && !type->declaration.trimmed().isEmpty()) {
            QString declared = decodePercentEscapes(type->declaration);
            declared.remove(QLatin1String("%s"));
            if (standardLibraryType(declared, QString()) != kMissingType)
                return declared.simplified();
        }
    }
    return standard;
}

// IDL text of a standard library type: the strings as IDL strings, the sequence containers
// as sequences, a map as an IDL map, a fixed array as array dimensions after the element
// ("int32[4]"); the marker for any other; empty when the text names no library type.
QString IdlExporter::standardLibraryType(const QString &text, const QString &currentModule) const
{
    QString t = withoutQualifiers(text);
    if (t.startsWith(QLatin1String("::")))
        t = t.mid(2);
    if (!t.startsWith(QLatin1String("std::")))
        return {};
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*(?:<(.*)>)?$"));
    const QRegularExpressionMatch m = shape.match(t.mid(5).trimmed());
    if (!m.hasMatch())
        return kMissingType;
    const QString head = m.captured(1);
    if (!m.hasCaptured(2)) {
        if (head == QLatin1String("string") || head == QLatin1String("wstring"))
            return head;
        return kMissingType;
    }
    const QStringList args = splitArguments(m.captured(2));
    // An element in a template is a named type: no array, no marker inside.
    auto element = [&](const QString &arg, QString *dims = nullptr) {
        QString e = standardTypeArgument(arg, currentModule);
        const QString found = takeArrayDimensions(e);
        if (e == kMissingType || (!found.isEmpty() && !dims))
            return kMissingType;
        if (dims)
            *dims = found;
        return e;
    };
    if ((head == QLatin1String("vector") || head == QLatin1String("list")
         || head == QLatin1String("deque")) && args.size() == 1) {
        const QString e = element(args.at(0));
        return e == kMissingType ? kMissingType : sequenceOf(e);
    }
    if (head == QLatin1String("map") && args.size() == 2) {
        const QString key = element(args.at(0));
        const QString value = element(args.at(1));
        if (key == kMissingType || value == kMissingType)
            return kMissingType;
        return QStringLiteral("map<") + key + QStringLiteral(", ") + value
            + (value.endsWith(QLatin1Char('>')) ? QStringLiteral(" >") : QStringLiteral(">"));
    }
    if (head == QLatin1String("array") && args.size() == 2 && isNumberText(args.at(1))
        && args.at(1).toInt() > 0) {
        // array<array<T, 3>, 2> is two arrays of three: T x[2][3].
        QString inner;
        const QString e = element(args.at(0), &inner);
        if (e == kMissingType)
            return kMissingType;
        return e + QLatin1Char('[') + QString::number(args.at(1).toInt()) + QLatin1Char(']') + inner;
    }
    return kMissingType;
}

// A type inside a library template, as C++ names it: a library type, a type of the language,
// or a class or type of the model (the one of the package being written first), written as a
// member of that type would be; the marker for a name that none of them has.
QString IdlExporter::standardTypeArgument(const QString &text, const QString &currentModule) const
{
    const QString arg = text.trimmed();
    if (arg.isEmpty())
        return kMissingType;
    const QString standard = standardLibraryType(arg, currentModule);
    if (!standard.isEmpty())
        return standard;
    const QString predefined = predefinedTypeText(arg, typeMap);
    if (!predefined.isEmpty())
        return predefined == QLatin1String("void") ? kMissingType : predefined;
    const TypeReference ref = modelElement(arg, currentModule, true);
    if (ref.name.isEmpty())
        return kMissingType;
    return resolveTypeReference(ref, currentModule);
}

bool IdlExporter::isVoidType(const RhapsodyType &type) const
{
    if (type.kind != TypeKind::Typedef && type.kind != TypeKind::Language)
        return false;
    QString text = type.baseType;
    if (text.isEmpty() && type.kind == TypeKind::Language) {
        text = decodePercentEscapes(type.declaration);
        text.remove(QLatin1String("%s"));
    }
    return !voidText(text).isEmpty();
}

// A type text as void is written: "void", or a pointer to it ("void *", "const void*"), which
// IDL has no type for either; the simplified text without a package, else empty.
QString IdlExporter::voidText(const QString &text) const
{
    QString t = text.simplified();
    // "void" is a keyword: no model type has the name, whatever package a handle names.
    const qsizetype scope = t.lastIndexOf(QLatin1String("::"));
    if (scope >= 0)
        t = t.mid(scope + 2).trimmed();
    return withoutQualifiers(t) == QLatin1String("void") ? t : QString();
}

bool IdlExporter::namesVoidType(const TypeReference &ref, const QString &currentModule) const
{
    if (!ref.guid.isEmpty()) {
        if (const RhapsodyElement::Ptr element = GuidIndex::instance().element(ref.guid)) {
            const auto type = std::dynamic_pointer_cast<RhapsodyType>(element);
            return type && isVoidType(*type);
        }
    }
    if (ref.name.isEmpty())
        return false;
    const TypeReference found = modelElement(
        ref.subsystem.isEmpty() ? ref.name : ref.subsystem + QStringLiteral("::") + ref.name,
        currentModule, false);
    if (found.name.isEmpty())
        return false;
    const qsizetype at = firstWritten(m_writtenByPackage, found.subsystem);
    if (at < 0)
        return false;
    const auto type = std::dynamic_pointer_cast<RhapsodyType>(m_written.at(at).byName.value(found.name));
    return type && isVoidType(*type);
}

void IdlExporter::warnVoidTypes(const RhapsodySubsystem::Ptr &subsystem) const
{
    for (const RhapsodyType::Ptr &type : subsystem->types) {
        if (type && isVoidType(*type)) {
            QString declared = type->baseType;
            if (declared.isEmpty())
                declared = decodePercentEscapes(type->declaration).remove(QLatin1String("%s"));
            qWarning().noquote() << QStringLiteral("IdlExporter: Type \"%1\" in package \"%2\" is declared as "
                                                   "%3, which IDL has no type for: not written; members "
                                                   "of that type are marked /* MISSING TYPE */")
                                        .arg(logName(type->name), logName(subsystem->name),
                                             logName(voidText(declared)));
        }
    }
}

// A CI log shows the marker only if someone opens the file; say so where it is written.
void IdlExporter::warnMissingTypes(const QString &path, const QString &text) const
{
    static const QRegularExpression memberName(QStringLiteral("(\\w+)\\s*;"));
    if (!text.contains(kMissingType))
        return;
    int count = 0;
    QStringList names;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(kMissingType);
        if (at < 0)
            continue;
        ++count;
        const QRegularExpressionMatch m = memberName.match(line.mid(at + kMissingType.size()));
        if (names.size() < 3 && m.hasMatch())
            names.append(logName(m.captured(1)));
    }
    if (count == 0)
        return;
    qWarning().noquote() << QStringLiteral("IdlExporter: %1 with %2 unresolved type%3 (/* MISSING TYPE */), first: %4")
                                .arg(path)
                                .arg(count)
                                .arg(count == 1 ? QString() : QStringLiteral("s"))
                                .arg(names.join(QStringLiteral(", ")));
}

QString IdlExporter::composeFile(const RhapsodySubsystem::Ptr &subsystem, Counts &counts,
                                 bool &hasDeclarations) const
{
    const QString body = generateModuleBody(subsystem, counts, hasDeclarations);
    const PackageNames names = namesOf(subsystem.get());

    const QString includes = formatIncludes(subsystem, collectIncludes(subsystem, body));
    const QString comment = formatComment(subsystem->description, 0, true);
    QString out;
    out.reserve(body.size() + includes.size() + comment.size() + 2 * names.guardName.size()
                + names.module.size() + 160);
    if (includeGuards)
        out += generateGuardBegin(names.guardName);
    appendAll(out, includes, QLatin1String("/**\n * IDL, Version 4.2\n * DDS-XTypes, Version 1.3\n */\n\n"),
              comment, QLatin1String("module "), names.module, QLatin1String("\n{\n"), body,
              QLatin1String("};\n"));
    if (includeGuards)
        out += generateGuardEnd();
    return out;
}

bool IdlExporter::isSimpleTypedef(const RhapsodyType::Ptr &type) const
{
    const QString &m = type->multiplicity;
    if (m != QLatin1String("1") && wholeInt(m) > 0)
        return true;
    const QString &b = type->baseType;
    static const QSet<QString> simpleBases{
        QStringLiteral("Char"),    QStringLiteral("char"),    QStringLiteral("String"),
        QStringLiteral("string"),  QStringLiteral("Double"),  QStringLiteral("double"),
        QStringLiteral("Boolean"), QStringLiteral("boolean")};
    return b.contains(QLatin1String("::")) || simpleBases.contains(b)
        || b.contains(QLatin1String("Int")) || b.contains(QLatin1String("int"));
}

QString IdlExporter::generateModuleBody(const RhapsodySubsystem::Ptr &subsystem, Counts &counts,
                                        bool &hasDeclarations) const
{
    const QString module = namesOf(subsystem.get()).module;
    m_writingModule = module;
    QList<Block> blocks;
    auto add = [&blocks](const QString &text, bool followsPrevious = false) {
        blocks.append(Block{text, {}, {}, {}, followsPrevious});
    };

    auto typesOfKind = [this, &subsystem](TypeKind kind) {
        QList<RhapsodyType::Ptr> out;
        for (const RhapsodyType::Ptr &t : subsystem->types) {
            if (t && t->kind == kind && !isVoidType(*t))
                out.append(t);
        }
        return out;
    };

    for (const RhapsodyType::Ptr &t : typesOfKind(TypeKind::Enumeration)) {
        add(generateEnum(t, 1));
        ++counts.types;
        ++counts.enums;
    }
    for (const RhapsodyType::Ptr &t : typesOfKind(TypeKind::Structure)) {
        add(generateDeclarationStruct(t, 1));
        ++counts.types;
    }
    for (const RhapsodyType::Ptr &t : typesOfKind(TypeKind::Language)) {
        add(generateTypedef(t, 1));
        ++counts.types;
    }
    const QList<RhapsodyType::Ptr> typedefs = typesOfKind(TypeKind::Typedef);
    for (const RhapsodyType::Ptr &t : typedefs) {
        if (isSimpleTypedef(t)) {
            add(generateTypedef(t, 1));
            ++counts.types;
        }
    }
    for (const RhapsodyType::Ptr &t : typedefs) {
        if (!isSimpleTypedef(t)) {
            add(generateTypedef(t, 1));
            ++counts.types;
        }
    }
    for (const RhapsodyType::Ptr &t : typesOfKind(TypeKind::Union)) {
        add(generateUnion(t, module, 1));
        ++counts.types;
    }

    const bool sharedBase = sharedBasePackages().contains(subsystem->name);
    for (const RhapsodyClass::Ptr &cls : subsystem->classes) {
        if (!cls || cls->modifier == ClassModifier::Abstract)
            continue;
        if (sharedBase && cls->name == QLatin1String("TopLevel"))
            continue;
        add(generateClassStruct(cls, module, 1));
        ++counts.classes;
        // Overloaded operations would give one struct name twice.
        QSet<QString> operationNames;
        for (RhapsodyClass::OperationInfo operation : cls->operations) {
            const QString base = sanitizeIdentifier(operation.name);
            const QString unique = uniqueName(base, operationNames);
            if (unique != base)
                operation.name = unique;
            add(generateOperationStruct(cls, operation, module, 1), true);
            ++counts.operations;
        }
    }

    m_writingModule.clear();
    hasDeclarations = resolveBlockNames(blocks, module);
    const QList<Block> units = joinFollowers(std::move(blocks));

    // Blocks that use no other's names keep their order: no need to work one out.
    if (std::all_of(units.cbegin(), units.cend(), [](const Block &unit) { return unit.used.isEmpty(); })) {
        if (units.size() == 1)
            return units.first().text;
        QString body;
        qsizetype size = 0;
        for (const Block &unit : units)
            size += unit.text.size();
        body.reserve(size);
        for (const Block &unit : units)
            body += unit.text;
        return body;
    }
    QString body;
    qsizetype size = 0;
    for (const Block &unit : units)
        size += unit.text.size();
    body.reserve(size);
    QSet<QString> declaredAhead;
    for (const OrderedBlock &block : dependencyOrder(units)) {
        for (const auto &forward : block.forwards) {
            if (!declaredAhead.contains(forward.second)) {
                declaredAhead.insert(forward.second);
                appendAll(body, indent(1), forward.first, QLatin1Char(' '), forward.second,
                          QLatin1String(";\n\n"));
            }
        }
        body += units.at(block.index).text;
    }
    return body;
}

// ---------------------------------------------------------------------------------------
// Names, comments and type mapping

QString IdlExporter::indent(int level) const
{
    return QString(std::max(0, level) * 3, QLatin1Char(' '));
}

QString IdlExporter::ensurePsmSuffix(const QString &name) const
{
    return name.endsWith(QLatin1String("_PSM")) ? name : name + QStringLiteral("_PSM");
}

QString IdlExporter::guardMacroName(const QString &name) const
{
    QString upper = name.toUpper();
    upper.replace(QLatin1Char('-'), QLatin1Char('_'));
    return sanitizeIdentifier(upper) + QStringLiteral("__IDL");
}

QString IdlExporter::attributeName(const QString &name) const
{
    return name.startsWith(attributePrefix) ? sanitizeIdentifier(name) : sanitizedJoin(attributePrefix, name);
}

QString IdlExporter::typeName(const QString &name) const
{
    return name.startsWith(typePrefix) ? sanitizeIdentifier(name) : sanitizedJoin(typePrefix, name);
}

QString IdlExporter::className(const QString &name) const
{
    return name.startsWith(classPrefix) ? sanitizeIdentifier(name) : sanitizedJoin(classPrefix, name);
}

QString IdlExporter::packageName(const QString &name) const
{
    const bool suffixed = name.endsWith(QLatin1String("_PSM"));
    const QStringView suffix = suffixed ? QStringView() : QStringView(u"_PSM");
    // Whether name + suffix starts with the prefix, without making that text.
    const bool prefixed = packagePrefix.size() <= name.size()
        ? name.startsWith(packagePrefix)
        : !suffixed && packagePrefix.size() <= name.size() + suffix.size()
            && QStringView(packagePrefix).startsWith(name)
            && QStringView(packagePrefix).mid(name.size()) == suffix.left(packagePrefix.size() - name.size());
    if (prefixed)
        return suffixed ? sanitizeIdentifier(name) : sanitizedJoin({}, name, suffix);
    return sanitizedJoin(packagePrefix, name, suffix);
}

QString IdlExporter::runPackageName(const QString &name) const
{
    if (!m_inRun)
        return packageName(name);
    auto found = m_runPackageNames.constFind(name);
    if (found == m_runPackageNames.constEnd())
        found = m_runPackageNames.insert(name, packageName(name));
    return found.value();
}

QString IdlExporter::literalName(const QString &enumName, const QString &literal) const
{
    if (literal.startsWith(literalPrefix))
        return sanitizeIdentifier(literal);
    QStringView base = enumName;
    if (base.startsWith(QLatin1String("T_")))
        base = base.mid(2);
    QString out;
    out.reserve(literalPrefix.size() + base.size() + 2 + literal.size());
    appendSanitized(out, literalPrefix);
    appendSanitized(out, base);
    out += QLatin1String("__");
    appendSanitized(out, literal);
    return out;
}

QString IdlExporter::cleanDescription(const QString &description) const
{
    if (description.isEmpty())
        return {};
    QString text = decodePercentEscapes(description);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

QString IdlExporter::formatComment(const QString &description, int level, bool blockForm) const
{
    if (!includeComments || description.isEmpty())
        return {};
    const QString cleaned = cleanDescription(description);
    if (cleaned.isEmpty())
        return {};
    const QStringList lines = cleaned.split(QLatin1Char('\n'));
    const QString in = indent(level);
    QString out;
    if (blockForm) {
        out += in + QStringLiteral("/**\n");
        for (const QString &line : lines) {
            QString t = line.trimmed();
            t.replace(QLatin1String("*/"), QLatin1String("* /"));  // would end the comment
            out += in + QStringLiteral(" * ") + t + QLatin1Char('\n');
        }
        out += in + QStringLiteral(" */\n");
    } else {
        for (const QString &line : lines)
            out += in + QStringLiteral("// ") + withoutTrailingBackslash(line.trimmed())
                + QLatin1Char('\n');
    }
    return out;
}

bool IdlExporter::isCollectionMultiplicity(const QString &multiplicity) const
{
    if (multiplicity.isEmpty() || multiplicity == QLatin1String("1")
        || multiplicity == QLatin1String("0..1"))
        return false;
    if (multiplicity.contains(QLatin1Char('*')) || multiplicity.contains(QLatin1String("..")))
        return true;
    return wholeInt(multiplicity) > 1;
}

void IdlExporter::initTypeMappings()
{
    typeMap.clear();
    const struct
    {
        const char *key;
        const char *value;
    } pairs[] = {
        {"boolean", "boolean"},
        {"Boolean", "boolean"},
        {"char", "char"},
        {"Char", "char"},
        {"int8", "int8"},
        {"signed char", "int8"},
        {"int16", "int16"},
        {"short", "int16"},
        {"int32", "int32"},
        {"long", "int32"},
        {"int64", "int64"},
        {"long long", "int64"},
        {"uint8", "uint8"},
        {"unsigned char", "uint8"},
        {"uint16", "uint16"},
        {"unsigned short", "uint16"},
        {"uint32", "uint32"},
        {"unsigned long", "uint32"},
        {"uint64", "uint64"},
        {"unsigned long long", "uint64"},
        {"float", "float"},
        {"Float", "float"},
        {"double", "double"},
        {"Double", "double"},
        {"string", "string"},
        {"String", "string"},
        {"wstring", "wstring"},
        {"octet", "octet"},
        {"byte", "octet"},
        {"void", "void"},
        {"T_Boolean", "P_LDM_Primitive_PSM::T_Boolean"},
        {"T_Int8", "P_LDM_Primitive_PSM::T_Int8"},
        {"Int8", "P_LDM_Primitive_PSM::T_Int8"},
        {"T_Int16", "P_LDM_Primitive_PSM::T_Int16"},
        {"Int16", "P_LDM_Primitive_PSM::T_Int16"},
        {"T_Int32", "P_LDM_Primitive_PSM::T_Int32"},
        {"Int32", "P_LDM_Primitive_PSM::T_Int32"},
        {"T_Int64", "P_LDM_Primitive_PSM::T_Int64"},
        {"Int64", "P_LDM_Primitive_PSM::T_Int64"},
        {"T_UInt8", "P_LDM_Primitive_PSM::T_UInt8"},
        {"UInt8", "P_LDM_Primitive_PSM::T_UInt8"},
        {"T_UInt16", "P_LDM_Primitive_PSM::T_UInt16"},
        {"UInt16", "P_LDM_Primitive_PSM::T_UInt16"},
        {"T_UInt32", "P_LDM_Primitive_PSM::T_UInt32"},
        {"UInt32", "P_LDM_Primitive_PSM::T_UInt32"},
        {"T_UInt64", "P_LDM_Primitive_PSM::T_UInt64"},
        {"UInt64", "P_LDM_Primitive_PSM::T_UInt64"},
        {"T_Float32", "P_LDM_Primitive_PSM::T_Float32"},
        {"Float32", "P_LDM_Primitive_PSM::T_Float32"},
        {"T_Float64", "P_LDM_Primitive_PSM::T_Float64"},
        {"Float64", "P_LDM_Primitive_PSM::T_Float64"},
        {"T_Double", "P_LDM_Primitive_PSM::T_Double"},
        {"T_ShortString", "P_LDM_Primitive_PSM::T_ShortString"},
        {"ShortString", "P_LDM_Primitive_PSM::T_ShortString"},
        {"T_MediumString", "P_LDM_Primitive_PSM::T_MediumString"},
        {"MediumString", "P_LDM_Primitive_PSM::T_MediumString"},
        {"T_LongString", "P_LDM_Primitive_PSM::T_LongString"},
        {"LongString", "P_LDM_Primitive_PSM::T_LongString"},
        {"T_IdentifierType", "P_LDM_Common_PSM::T_IdentifierType"},
        {"IdentifierType", "P_LDM_Common_PSM::T_IdentifierType"},
        {"T_DateTimeType", "P_LDM_Common_PSM::T_DateTimeType"},
        {"DateTimeType", "P_LDM_Common_PSM::T_DateTimeType"},
        {"T_DurationType", "P_LDM_Common_PSM::T_DurationType"},
        {"DurationType", "P_LDM_Common_PSM::T_DurationType"},
        {"T_DescriptorType", "P_LDM_Common_PSM::T_DescriptorType"},
        {"DescriptorType", "P_LDM_Common_PSM::T_DescriptorType"},
        {"T_HealthType", "P_LDM_Common_PSM::T_HealthType"},
        {"T_MetadataType", "P_GVA_Common_PSM::T_MetadataType"},
        {"MetadataType", "P_GVA_Common_PSM::T_MetadataType"},
        {"T_CommandResponseType", "P_GVA_Common_PSM::T_CommandResponseType"},
    };
    for (const auto &p : pairs)
        typeMap.insert(QString::fromLatin1(p.key), QString::fromLatin1(p.value));
    // Every IDL basic type in the form the IDL converter keeps it (wchar, long double, ...).
    for (const auto &basic : IdlBasicTypes::table())
        typeMap.insert(basic.first, basic.second);
}

QString IdlExporter::mapType(const QString &t) const
{
    if (t.isEmpty())
        return kMissingType;
    const auto mapped = typeMap.constFind(t);
    if (mapped != typeMap.constEnd())
        return noVoid(mapped.value());
    const QString standard = standardLibraryType(t, QString());
    if (!standard.isEmpty())
        return standard;
    const QString templated =
        templateTypeText(t, [this](const QString &argument, bool) { return mapType(argument); });
    if (!templated.isEmpty())
        return templated;
    // A pointer or reference is never an identifier; it means what it points to.
    if (t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('&'))) {
        const QString pointee = predefinedTypeText(t, typeMap);
        if (!pointee.isEmpty())
            return noVoid(pointee);
    }

    const int scope = t.lastIndexOf(QLatin1String("::"));
    if (scope >= 0) {
        const QString m = t.left(scope);
        const QString n = t.mid(scope + 2);
        if (isPredefinedTypesPackage(m)) {
            const QString predefined = predefinedTypeText(n, typeMap);
            return predefined.isEmpty() ? mapType(n) : noVoid(predefined);
        }
        QString moduleText;
        if (m.startsWith(QLatin1String("P_"))) {
            moduleText = m;
        } else {
            moduleText = QStringLiteral("P_") + m;
            if (!moduleText.endsWith(QLatin1String("_PSM")))
                moduleText += QStringLiteral("_PSM");
        }
        QString nameText;
        if (m.contains(QLatin1String("LDM_Primitive"))) {
            nameText = n.startsWith(QLatin1String("T_")) ? n : QStringLiteral("T_") + n;
        } else {
            nameText = n.startsWith(QLatin1String("T_")) || n.startsWith(QLatin1String("C_"))
                    || n.startsWith(QLatin1String("E_"))
                ? n
                : QStringLiteral("T_") + n;
        }
        if (moduleText.size() > m_longestName || nameText.size() > m_longestName)
            return kMissingType;  // its package is refused for its name, see overlongName
        return sanitizeIdentifier(moduleText) + QStringLiteral("::") + sanitizeIdentifier(nameText);
    }

    if (t.startsWith(QLatin1String("T_"))) {
        if (t.contains(QLatin1String("Identifier")) || t.contains(QLatin1String("DateTime"))
            || t.contains(QLatin1String("Duration")) || t.contains(QLatin1String("Descriptor")))
            return QStringLiteral("P_LDM_Common_PSM::") + sanitizeIdentifier(t);
        if (t.contains(QLatin1String("Metadata")) || t.contains(QLatin1String("CommandResponse")))
            return QStringLiteral("P_GVA_Common_PSM::") + sanitizeIdentifier(t);
        return sanitizeIdentifier(t);
    }

    static const QSet<QString> primitives{
        QStringLiteral("boolean"), QStringLiteral("char"),  QStringLiteral("string"),
        QStringLiteral("wstring"), QStringLiteral("octet"), QStringLiteral("float"),
        QStringLiteral("double")};
    if (primitives.contains(t))
        return t;

    static const QRegularExpression sizedInt(QStringLiteral("^(u?int)(8|16|32|64)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString lower = t.toLower();
    if (sizedInt.match(lower).hasMatch())
        return lower;

    if (t.startsWith(QLatin1String("C_")) || t.startsWith(QLatin1String("E_")))
        return sanitizeIdentifier(t);
    return sanitizeIdentifier(QStringLiteral("T_") + t);
}

QString IdlExporter::attributeTypeString(const QString &typeName,
                                         const QString &multiplicity) const
{
    const QString mapped = mapType(typeName);
    return isCollectionMultiplicity(multiplicity) ? sequenceOf(mapped) : mapped;
}

QString IdlExporter::resolveTypeReference(const TypeReference &ref,
                                          const QString &currentModule) const
{
    QString element = ref.name;
    const QString dims = takeArrayDimensions(element);
    if (!dims.isEmpty()) {
        TypeReference elementRef = ref;
        elementRef.name = element;
        QString resolved = resolveTypeReference(elementRef, currentModule);
        // An element that is an array itself: its dimensions follow these.
        const QString inner = takeArrayDimensions(resolved);
        return resolved + dims + inner;
    }
    const QString standard = standardLibraryText(ref);
    if (!standard.isEmpty())
        return standardLibraryType(standard, currentModule);
    // A template's type arguments resolve as the reference itself would; the reference's
    // GUID names the element of a sequence, never the key or value of a map.
    const QString templated = templateTypeText(
        ref.name, [&](const QString &argument, bool single) {
            TypeReference element = ref;
            element.name = argument;
            if (!single) {
                element.guid.clear();
                element.metaclass.clear();
                // A key or value that another package holds is named with it
                // ("Places::Room"): written in the module that package is exported as.
                const qsizetype scope = argument.lastIndexOf(QLatin1String("::"));
                if (scope > 0 && !argument.contains(QLatin1Char('<'))
                    && standardLibraryType(argument, currentModule).isEmpty()) {
                    const TypeReference held = modelElement(argument, currentModule, false);
                    element.name = argument.mid(scope + 2);
                    element.subsystem = argument.left(scope);
                    element.guid = held.guid;
                    element.metaclass = held.metaclass;
                }
            }
            return resolveTypeReference(element, currentModule);
        });
    if (!templated.isEmpty())
        return templated;

    QString n = ref.name;
    QString m = ref.subsystem;
    QString k;
    QString q;  // module of the package that holds the type in the loaded model
    if (!ref.guid.isEmpty()) {
        const GuidEntry entry = GuidIndex::instance().entry(ref.guid);
        if (n.isEmpty())
            n = entry.name;
        k = entry.elementType;
        if (std::dynamic_pointer_cast<RhapsodyClass>(entry.element.lock()))
            k = QStringLiteral("IClass");
        // The package that holds the type decides, not the name of the file it came
        // from: packages are renamed, and one file may hold several.
        if (const RhapsodySubsystem::Ptr holder = owningPackage(ref.guid)) {
            if (holder->name.size() > m_longestName)
                return kMissingType;  // refused for its name: no text is made from it
            q = namesOf(holder.get()).module;
        }
        else if (!entry.filePath.isEmpty())
            m = baseNameWithoutPsm(entry.filePath);
    }
    // Without an index entry (a JSON project) the reference's own metaclass still tells
    // a class from a type.
    if (k.isEmpty())
        k = ref.metaclass;
    if (n.isEmpty() || namesVoidType(ref, currentModule))
        return kMissingType;
    // A type of the language itself: from a predefined-types package, or written in place.
    if (q.isEmpty() && (m.isEmpty() || isPredefinedTypesPackage(m))) {
        const QString predefined = predefinedTypeText(n, typeMap);
        if (!predefined.isEmpty())
            return noVoid(predefined);
        m.clear();
    }
    const auto mapped = typeMap.constFind(n);
    if (mapped != typeMap.constEnd())
        return noVoid(mapped.value());

    QString t;
    if (n.startsWith(QLatin1String("T_")) || n.startsWith(QLatin1String("E_"))
        || n.startsWith(QLatin1String("C_")))
        t = sanitizeIdentifier(n);
    else if (k == QLatin1String("IClass"))
        t = sanitizedJoin(u"C_", n);
    else
        t = sanitizedJoin(u"T_", n);

    if (q.isEmpty()) {
        if (m.isEmpty())
            return t;
        // The module the package is really exported as (a package already named P_X keeps
        // its single prefix).
        q = runPackageName(m);
    }
    // A type of a package refused for an over-long name is not written, and its name is
    // not copied into every file that uses it.
    if (q.size() > m_longestName || t.size() > m_longestName)
        return kMissingType;
    return q == currentModule ? t : q + QStringLiteral("::") + t;
}

QString IdlExporter::unionMemberType(const TypeReference &ref, const QString &moduleName) const
{
    if (ref.name.isEmpty() && ref.guid.isEmpty())
        return QStringLiteral("int32");
    const QString resolved = resolveTypeReference(ref, moduleName);
    // A case whose type has no name is a placeholder; one of a type IDL cannot write is marked.
    if (resolved == kMissingType && ref.name.isEmpty()
        && GuidIndex::instance().elementName(ref.guid).isEmpty())
        return QStringLiteral("int32");
    return resolved;
}

// ---------------------------------------------------------------------------------------
// Includes

QSet<QString> IdlExporter::collectIncludes(const RhapsodySubsystem::Ptr &subsystem) const
{
    if (!subsystem)
        return {};
    Counts counts;
    bool hasDeclarations = false;
    return collectIncludes(subsystem, generateModuleBody(subsystem, counts, hasDeclarations));
}

QSet<QString> IdlExporter::collectIncludes(const RhapsodySubsystem::Ptr &subsystem,
                                           const QString &moduleBody) const
{
    QSet<QString> modules;
    if (!subsystem)
        return modules;
    const QString &n = subsystem->name;
    // A converted project names its packages after their modules (P_LDM_Primitive_PSM).
    const QString ownModule = namesOf(subsystem.get()).module;

    if (n == QLatin1String("LDM_Primitive") || n == QLatin1String("LDM_Primitive_PSM")
        || ownModule == QLatin1String("P_LDM_Primitive_PSM")) {
        // the root of every dependency
    } else if (n == QLatin1String("LDM_Common") || n == QLatin1String("LDM_Common_PSM")
               || ownModule == QLatin1String("P_LDM_Common_PSM")) {
        modules.insert(QStringLiteral("LDM_Primitive_PSM"));
    } else {
        modules.insert(QStringLiteral("LDM_Primitive_PSM"));
        modules.insert(QStringLiteral("LDM_Common_PSM"));
    }

    // A module that only a word in a type name points to is included when the running
    // export writes it: a file never includes one that was not written.
    auto keywordModule = [&](const QString &module) {
        if (m_planned.isEmpty() || m_plannedStems.contains(module)
            || m_plannedModules.contains(runPackageName(module)))
            modules.insert(module);
    };
    for (const RhapsodyClass::Ptr &cls : subsystem->classes) {
        if (!cls)
            continue;
        for (const RhapsodyAttribute::Ptr &attr : cls->attributes) {
            if (!attr)
                continue;
            QString y = attr->type.name;
            if (y.isEmpty() && !attr->type.guid.isEmpty())
                y = GuidIndex::instance().elementName(attr->type.guid);
            const RhapsodySubsystem::Ptr holder =
                attr->type.guid.isEmpty() ? nullptr : owningPackage(attr->type.guid);
            const QString &pkg = attr->type.subsystem;
            if (holder) {
                if (holder != subsystem && !isStandardLibraryPackage(holder->name)
                    && holder->name.size() <= m_longestName)  // else refused, not included
                    modules.insert(namesOf(holder.get()).stem);
            } else if (!pkg.isEmpty() && pkg != n && !isPredefinedTypesPackage(pkg)
                       && !isStandardLibraryPackage(pkg)) {
                modules.insert(ensurePsmSuffix(pkg));
            }
            if (y.contains(QLatin1String("Metadata")) || y.contains(QLatin1String("CommandResponse")))
                keywordModule(QStringLiteral("GVA_Common_PSM"));
            if (y.contains(QLatin1String("Geometry")) || y.contains(QLatin1String("Position"))
                || y.contains(QLatin1String("Coordinate")))
                keywordModule(QStringLiteral("LDM_Geometry_PSM"));
            if (y.contains(QLatin1String("Confidentiality")) || y.contains(QLatin1String("Label")))
                keywordModule(QStringLiteral("LDM_Confidentiality_Label_PSM"));
        }
    }

    for (const RhapsodyType::Ptr &type : subsystem->types) {
        // The modules a template base names inside are those its written text qualifies
        // with, which the scan of the body below includes.
        if (!type || type->kind != TypeKind::Typedef || type->baseType.contains(QLatin1Char('<')))
            continue;
        const int scope = type->baseType.indexOf(QLatin1String("::"));
        if (scope < 0)
            continue;
        QString module = type->baseType.left(scope);
        if (module.isEmpty() || isPredefinedTypesPackage(module) || isStandardLibraryPackage(module)
            || isVoidType(*type))
            continue;
        if (module.startsWith(QLatin1String("P_")))
            module = module.mid(2);
        modules.insert(module);
    }

    // Every module the text names in a qualified type must be included, whatever the
    // reference came from (header members, arguments, union members, mapped primitives).
    const QString own = namesOf(subsystem.get()).module;
    QSet<QString> covered;
    for (const QString &module : std::as_const(modules))
        covered.insert(runPackageName(module));
    const QString maskedText = codeMask(moduleBody);
    const QStringView masked = maskedText;
    forEachIdentifier(masked, [&](const Token &t) {
        if (!followedByScope(masked, t) || precededByScope(masked, t))
            return;
        const QStringView qualifier = masked.mid(t.pos, t.len);
        if (!qualifier.startsWith(packagePrefix) || qualifier == own
            || covered.contains(lookupKey(qualifier)))
            return;
        const QString name = qualifier.toString();
        covered.insert(name);
        // A module of the loaded model is included by the file it is written to.
        const auto file = m_moduleFiles.constFind(name);
        modules.insert(file != m_moduleFiles.constEnd() ? file.value() : stripPrefix(name, packagePrefix));
    });
    return modules;
}

QString IdlExporter::generateIncludes(const RhapsodySubsystem::Ptr &subsystem) const
{
    if (!subsystem)
        return {};
    return formatIncludes(subsystem, collectIncludes(subsystem));
}

QString IdlExporter::formatIncludes(const RhapsodySubsystem::Ptr &subsystem,
                                    const QSet<QString> &modules) const
{
    const QString own = namesOf(subsystem.get()).stem;
    // In a run over the project a file includes what the run writes and the base files,
    // never the file of a package that is not written (one that could not be read, say).
    static const QSet<QString> baseFiles{QStringLiteral("LDM_Primitive_PSM"),
                                         QStringLiteral("LDM_Common_PSM"),
                                         QStringLiteral("GVA_Common_PSM")};
    QSet<QString> files;
    for (const QString &module : modules) {
        // A package of this run is included by the file it is written to.
        const auto planned = m_moduleFiles.constFind(runPackageName(module));
        const QString file = planned != m_moduleFiles.constEnd()
            ? planned.value() : sanitizeIdentifier(ensurePsmSuffix(module));
        if (!m_planned.isEmpty() && !m_plannedStems.contains(file) && !baseFiles.contains(file))
            continue;
        if (file != own)
            files.insert(file);
    }
    QStringList sorted(files.cbegin(), files.cend());
    std::sort(sorted.begin(), sorted.end());
    m_lastIncludedFiles = sorted;
    QString out;
    qsizetype size = 1;
    for (const QString &file : std::as_const(sorted))
        size += file.size() + 16;
    out.reserve(size);
    for (const QString &file : std::as_const(sorted))
        appendAll(out, QLatin1String("#include \""), file, QLatin1String(".idl\"\n"));
    if (!sorted.isEmpty())
        out += QLatin1Char('\n');
    return out;
}

// ---------------------------------------------------------------------------------------
// Enumerations, typedefs and declaration structs

QString IdlExporter::generateEnum(const RhapsodyType::Ptr &type, int level) const
{
    if (!type)
        return {};
    const QString &name = type->name;
    const QString in = indent(level);
    const QString in3 = in + QStringLiteral("   ");

    // Only literals with a description add to the text: without any, no table is needed.
    QHash<QString, RhapsodyEnumLiteral::Ptr> literalElements;
    const bool described = std::any_of(type->children.cbegin(), type->children.cend(),
                                       [](const RhapsodyElement::Ptr &child) {
                                           return child && !child->description.isEmpty()
                                               && std::dynamic_pointer_cast<RhapsodyEnumLiteral>(child);
                                       });
    for (const RhapsodyElement::Ptr &child : described ? type->children : QList<RhapsodyElement::Ptr>()) {
        auto literal = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(child);
        if (literal && !literalElements.contains(literal->name))
            literalElements.insert(literal->name, literal);
    }

    const QString sentinel = literalName(name, QStringLiteral("Invalid"));
    QSet<QString> taken{sentinel.toLower()};
    QString entries;
    entries.reserve((sentinel.size() + in3.size() + 2) * (type->literals.size() + 1) + 16);
    entries += in3;
    entries += sentinel;
    for (const QString &literal : type->literals) {
        const QString idlName = literalName(name, literal);
        if (idlName == sentinel)
            continue;  // the model's own invalid literal is the sentinel
        entries += QLatin1String(",\n");
        const RhapsodyEnumLiteral::Ptr element = literalElements.value(literal);
        if (element && !element->description.isEmpty())
            entries += formatComment(element->description, level + 1, true);
        appendAll(entries, in3, uniqueName(idlName, taken));
    }

    QString out = formatComment(type->description, level, true);
    const QString idlName = typeName(name);
    out.reserve(out.size() + entries.size() + idlName.size() + 4 * in.size() + 40);
    if (useXTypesAnnotations)
        appendAll(out, in, QLatin1String("@appendable\n"));
    appendAll(out, in, QLatin1String("enum "), idlName, QLatin1Char('\n'), in, QLatin1String("{\n"), entries,
              QLatin1Char('\n'), in, QLatin1String("};\n\n"));
    return out;
}

QString IdlExporter::generateTypedef(const RhapsodyType::Ptr &type, int level) const
{
    // IDL has no void type to alias.
    if (!type || isVoidType(*type))
        return {};
    const QString in = indent(level);
    const QString t = typeName(type->name);
    QString b = type->baseType;
    const QString &d = type->declaration;
    const QString &m = type->multiplicity;
    const QString warning = in + QStringLiteral("// WARNING: Skipped typedef ") + t
        + QStringLiteral(" - no base type specified in model\n");
    const bool sequence = d.contains(QLatin1String("sequence")) || d.contains(QLatin1String("[]"));

    QString languageType;
    QString special;  // a standard library type, or the marker for a base declared as void
    if (b.isEmpty()) {
        if (d.isEmpty())
            return warning;
        if (type->kind == TypeKind::Language) {
            // C/C++ text ("#define ...") names no type: no identifier is made from it.
            b = decodePercentEscapes(d).simplified();
            languageType = predefinedTypeText(b, typeMap);
            if (languageType.isEmpty())
                special = standardLibraryType(b, m_writingModule);
            if (languageType.isEmpty() && special.isEmpty() && !isTypeExpression(b))
                return warning;
        } else if (!sequence) {
            return warning;
        }
    }
    if (languageType.isEmpty() && special.isEmpty() && !b.isEmpty()) {
        special = standardLibraryType(b, m_writingModule);
        if (special.isEmpty() && namesVoidType(TypeReference(b, QString()), m_writingModule))
            special = kMissingType;
    }
    if (!special.isEmpty()) {
        // Written as a member of that type would be (an array's dimensions after the name).
        QString out = formatComment(type->description, level, true);
        const QString dims = takeArrayDimensions(special);
        out += in + QStringLiteral("typedef ") + special + QLatin1Char(' ') + t + dims
            + QStringLiteral(";\n\n");
        return out;
    }

    static const QRegularExpression boundedSequence(
        QStringLiteral("^\\s*sequence\\s*<.*,\\s*(\\d+)\\s*>\\s*$"));
    QString out = formatComment(type->description, level, true);
    const QString x = !languageType.isEmpty() ? languageType
        : b.contains(QLatin1Char('<'))       ? templateBaseText(b)
                                             : mapType(b);
    const int bound = wholeInt(m);
    QString arrayBase = d;
    const QString dims = takeArrayDimensions(arrayBase);
    // A bounded sequence declared as one stays a sequence, whatever its element's name
    // (sequence<C_Charge, 4> is no string).
    const bool boundedString = bound > 1 && !(sequence && boundedSequence.match(d).hasMatch())
        && (x == QLatin1String("char") || b.contains(QLatin1String("Char")));
    if (!dims.isEmpty() && arrayBase == b)
        out += in + QStringLiteral("typedef ") + x + QLatin1Char(' ') + t + dims + QStringLiteral(";\n");
    else if (boundedString)
        out += in + QStringLiteral("typedef string<%1> ").arg(bound) + t + QStringLiteral(";\n");
    else if (sequence && boundedSequence.match(d).hasMatch())
        out += in + QStringLiteral("typedef sequence<%1, %2> ").arg(x, boundedSequence.match(d).captured(1)) + t
            + QStringLiteral(";\n");
    else if (sequence)
        out += in + QStringLiteral("typedef ") + sequenceOf(x) + QLatin1Char(' ') + t + QStringLiteral(";\n");
    else
        out += in + QStringLiteral("typedef ") + x + QLatin1Char(' ') + t + QStringLiteral(";\n");
    out += QLatin1Char('\n');
    return out;
}

QString IdlExporter::templateBaseText(const QString &text) const
{
    const QString templated = templateTypeText(
        text, [this](const QString &argument, bool) { return templateBaseText(argument); });
    if (!templated.isEmpty())
        return templated;
    const QString name = text.trimmed();
    // Names of the type map and of IDL itself are never looked up in the model.
    if (!m_writingModule.isEmpty() && !name.contains(QLatin1Char('<')) && !typeMap.contains(name)
        && predefinedTypeText(name, typeMap).isEmpty()) {
        const TypeReference ref = modelElement(name, m_writingModule, false);
        if (!ref.name.isEmpty())
            return resolveTypeReference(ref, m_writingModule);
    }
    return mapType(text);
}

QString IdlExporter::generateDeclarationStruct(const RhapsodyType::Ptr &type, int level) const
{
    if (!type)
        return {};
    const QString in = indent(level);
    const QString in3 = in + QStringLiteral("   ");
    QString out = formatComment(type->description, level, true);
    if (useXTypesAnnotations)
        out += in + QStringLiteral("@autoid @mutable\n");
    out += in + QStringLiteral("struct ") + typeName(type->name) + QLatin1Char('\n');
    out += in + QStringLiteral("{\n");
    const QStringList parts = type->declaration.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString member = part.trimmed();
        if (!member.isEmpty())
            out += in3 + member + QStringLiteral(";\n");
    }
    out += in + QStringLiteral("};\n\n");
    return out;
}

// ---------------------------------------------------------------------------------------
// Unions

QString IdlExporter::generateUnion(const RhapsodyType::Ptr &type, const QString &moduleName,
                                   int level) const
{
    if (!type)
        return {};
    struct UnionCase
    {
        QString description;
        QString memberName;
        QString memberType;
        QString label;
    };

    const QString &name = type->name;
    const QString in = indent(level);
    const QString in3 = in + QStringLiteral("   ");
    const QString discriminator = sanitizeIdentifier(QStringLiteral("E_") + name);

    QHash<QString, RhapsodyAttribute::Ptr> byGuid;
    for (const RhapsodyElement::Ptr &child : type->children) {
        if (auto attr = std::dynamic_pointer_cast<RhapsodyAttribute>(child))
            byGuid.insert(attr->guid, attr);
    }

    QList<UnionCase> cases;
    QSet<QString> labels;
    QSet<QString> members;
    for (const QString &g : type->aggregates) {
        RhapsodyAttribute::Ptr attr = byGuid.value(g);
        if (!attr)
            attr = std::dynamic_pointer_cast<RhapsodyAttribute>(GuidIndex::instance().element(g));
        UnionCase c;
        QString caseName;
        if (attr) {
            caseName = attr->name;
            c.memberType = unionMemberType(attr->type, moduleName);
            c.description = attr->description;
        } else {
            caseName = GuidIndex::instance().elementName(g);
            if (caseName.isEmpty())
                continue;
            c.memberType = QStringLiteral("int32");
        }
        c.label = uniqueName(
            sanitizeIdentifier(QStringLiteral("L_") + name + QLatin1Char('_') + caseName), labels);
        c.memberName = uniqueName(sanitizeIdentifier(QStringLiteral("A_") + caseName), members);
        cases.append(c);
    }

    QString out = formatComment(type->description, level, true);
    out += in + QStringLiteral("enum ") + discriminator + QLatin1Char('\n');
    out += in + QStringLiteral("{\n");
    if (cases.isEmpty()) {
        // An enumeration needs at least one enumerator.
        out += in3 + sanitizeIdentifier(QStringLiteral("L_") + name + QStringLiteral("__Placeholder"))
            + QLatin1Char('\n');
    }
    for (int i = 0; i < cases.size(); ++i) {
        out += in3 + cases.at(i).label;
        if (i + 1 < cases.size())
            out += QLatin1Char(',');
        out += QLatin1Char('\n');
    }
    out += in + QStringLiteral("};\n");
    out += in + QStringLiteral("union ") + typeName(name) + QStringLiteral(" switch (")
        + discriminator + QStringLiteral(")\n");
    out += in + QStringLiteral("{\n");
    for (const UnionCase &c : std::as_const(cases)) {
        out += in3 + QStringLiteral("case ") + c.label + QStringLiteral(" :\n");
        if (!c.description.isEmpty())
            out += formatComment(c.description, level + 2, true);
        QString memberType = c.memberType;
        const QString dims = takeArrayDimensions(memberType);
        out += in + QStringLiteral("      ") + memberType + QLatin1Char(' ') + c.memberName + dims
            + QStringLiteral(";\n");
    }
    if (cases.isEmpty()) {
        out += in3 + QStringLiteral("// TODO: Union cases not resolved from model\n");
        out += in3 + QStringLiteral("default: int32 placeholder;\n");
    }
    out += in + QStringLiteral("};\n\n");
    return out;
}

// ---------------------------------------------------------------------------------------
// Topic and command structs

QString IdlExporter::generateTopicNameConstant(const QString &moduleName,
                                               const QString &className) const
{
    const auto stripped = [](const QString &text, const QString &prefix) {
        return !prefix.isEmpty() && text.startsWith(prefix) ? QStringView(text).mid(prefix.size())
                                                            : QStringView(text);
    };
    const QStringView pm = stripped(moduleName, packagePrefix);
    const QStringView cn = stripped(className, classPrefix);
    QString out;
    out.reserve(2 * cn.size() + pm.size() + 40);
    out += QLatin1String("   const string KC_");
    appendSanitized(out, cn);
    out += QLatin1String("_TopicName = \"");
    appendSanitized(out, pm);
    out += QLatin1String("__");
    appendSanitized(out, cn);
    out += QLatin1String("\";\n");
    return out;
}

QString IdlExporter::generateOperationTopicNameConstant(const QString &moduleName,
                                                        const QString &className,
                                                        const QString &operationName) const
{
    const QString pm = sanitizeIdentifier(stripPrefix(moduleName, packagePrefix));
    const QString cn = sanitizeIdentifier(stripPrefix(className, classPrefix));
    const QString op = sanitizeIdentifier(operationName);
    return QStringLiteral("   const string KC_%1_%2_TopicName = \"%3__%1__%2\";\n")
        .arg(cn, op, pm);
}

QString IdlExporter::generateClassStruct(const RhapsodyClass::Ptr &cls, const QString &moduleName,
                                         int level) const
{
    if (!cls)
        return {};
    const QString in = indent(level);
    const bool keys = useXTypesAnnotations && generateKeys;
    const QString structName = className(cls->name);

    QString out;
    out.reserve(400 + 3 * structName.size() + 120 * (cls->attributes.size() + cls->associations.size()));
    if (generateTopicNames)
        out += generateTopicNameConstant(moduleName, structName);
    out += formatComment(cls->description, level, true);
    if (useXTypesAnnotations)
        appendAll(out, in, QLatin1String("@autoid @mutable\n"));
    appendAll(out, in, QLatin1String("struct "), structName, QLatin1Char('\n'), in, QLatin1String("{\n"));

    QSet<QString> taken;
    const QString sourceId = uniqueName(attributeName(QStringLiteral("sourceID")), taken);
    const QString metadata = uniqueName(attributeName(QStringLiteral("metadata")), taken);
    appendAll(out, in, keys ? QLatin1String("   @key ") : QLatin1String("   "),
              QLatin1String("P_GVA_Common_PSM::T_IdentifierType "), sourceId, QLatin1String(";\n"));
    appendAll(out, in, QLatin1String("   P_GVA_Common_PSM::T_MetadataType "), metadata, QLatin1String(";\n"));

    static const QSet<QString> headerNames{QStringLiteral("sourceid"), QStringLiteral("metadata"),
                                           QStringLiteral("timeofdatageneration")};
    for (const RhapsodyAttribute::Ptr &attr : cls->attributes) {
        if (!attr || headerNames.contains(attr->name.toLower()))
            continue;
        const QString memberName = uniqueName(attributeName(attr->name), taken);
        QString memberType = resolveTypeReference(attr->type, moduleName);
        // A sequence named by its type already carries the multiplicity.
        if (isCollectionMultiplicity(attr->multiplicity)
            && !attr->type.name.startsWith(QLatin1String("sequence<")))
            memberType = sequenceOf(memberType);
        QLatin1String prefix("   ");
        if (useXTypesAnnotations && attr->multiplicity == QLatin1String("0..1"))
            prefix = QLatin1String("   @optional ");
        else if (attr->hasStereotype(QStringLiteral("key")) && keys)
            prefix = QLatin1String("   @key ");
        const QString dims = takeArrayDimensions(memberType);
        appendAll(out, in, prefix, memberType, QLatin1Char(' '), memberName, dims, QLatin1Char(';'));
        if (includeComments && !attr->description.isEmpty()) {
            QString comment = cleanDescription(attr->description);
            if (comment.size() > 100)
                comment = comment.left(97) + QStringLiteral("...");
            comment.replace(QLatin1Char('\n'), QLatin1Char(' '));
            comment = withoutTrailingBackslash(comment);
            if (!comment.isEmpty())
                appendAll(out, QLatin1String(" // "), comment);
        }
        out += QLatin1Char('\n');
    }

    for (const RhapsodyClass::AssociationInfo &assoc : cls->associations) {
        const QString memberName =
            uniqueName(attributeName(assoc.role + QStringLiteral("_sourceID")), taken);
        if (isCollectionMultiplicity(assoc.multiplicity))
            appendAll(out, in, QLatin1String("   sequence<P_GVA_Common_PSM::T_IdentifierType> "));
        else
            appendAll(out, in, QLatin1String("   P_GVA_Common_PSM::T_IdentifierType "));
        appendAll(out, memberName, QLatin1String(";\n"));
    }
    appendAll(out, in, QLatin1String("};\n\n"));
    return out;
}

QString IdlExporter::generateOperationStruct(const RhapsodyClass::Ptr &cls,
                                             const RhapsodyClass::OperationInfo &operation,
                                             const QString &moduleName, int level) const
{
    if (!cls)
        return {};
    const QString in = indent(level);
    const bool keys = useXTypesAnnotations && generateKeys;

    QString out;
    if (generateTopicNames)
        out += generateOperationTopicNameConstant(moduleName, className(cls->name), operation.name);
    out += formatComment(operation.description, level, true);
    if (useXTypesAnnotations)
        out += in + QStringLiteral("@autoid @mutable\n");
    out += in + QStringLiteral("struct ")
        + className(cls->name + QLatin1Char('_') + operation.name) + QLatin1Char('\n');
    out += in + QStringLiteral("{\n");

    QSet<QString> taken;
    const QString keyPrefix = keys ? QStringLiteral("   @key ") : QStringLiteral("   ");
    out += in + keyPrefix + QStringLiteral("P_GVA_Common_PSM::T_IdentifierType ")
        + uniqueName(attributeName(QStringLiteral("recipientID")), taken) + QStringLiteral(";\n");
    out += in + keyPrefix + QStringLiteral("P_GVA_Common_PSM::T_IdentifierType ")
        + uniqueName(attributeName(QStringLiteral("sourceID")), taken) + QStringLiteral(";\n");
    out += in + QStringLiteral("   P_LDM_Primitive_PSM::T_Int64 ")
        + uniqueName(attributeName(QStringLiteral("referenceNum")), taken) + QStringLiteral(";\n");
    out += in + QStringLiteral("   P_GVA_Common_PSM::T_MetadataType ")
        + uniqueName(attributeName(QStringLiteral("metadata")), taken) + QStringLiteral(";\n");
    out += in + QStringLiteral("   P_LDM_Primitive_PSM::T_Boolean ")
        + uniqueName(attributeName(QStringLiteral("responseRequired")), taken)
        + QStringLiteral(";\n");

    for (const RhapsodyClass::OperationInfo::Argument &arg : operation.arguments) {
        QString type = argumentType(arg.type, moduleName);
        const QString dims = takeArrayDimensions(type);
        out += in + QStringLiteral("   ") + type + QLatin1Char(' ')
            + uniqueName(attributeName(arg.name), taken) + dims + QStringLiteral(";\n");
    }
    out += in + QStringLiteral("};\n\n");
    return out;
}

} // namespace quillmar
