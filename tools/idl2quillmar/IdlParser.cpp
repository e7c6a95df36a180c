#include "IdlParser.h"

#include "model/IdlBasicTypes.h"
#include "model/LogName.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringBuilder>
#include <QStringConverter>
#include <QVector>

#include <algorithm>
#include <utility>

namespace quillmar {
namespace idl2quillmar {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// True when line starts with the keyword followed by a non-word character or the end.
bool startsWithKeyword(QStringView line, QLatin1String keyword)
{
    if (!line.startsWith(keyword))
        return false;
    return line.size() == keyword.size() || !isWordChar(line.at(keyword.size()));
}

// True for the characters the regular expressions here take as \\w (ASCII only).
bool isAsciiWord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// A non-empty run of ASCII word characters.
bool isAsciiWordRun(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isAsciiWord(c))
            return false;
    }
    return true;
}

// Where "keyword name" at the start of the line has its name, as the search
// "keyword\\s+(\\w+)" finds it there (ASCII blanks and word characters); false when it
// does not match at the start, where the search itself has to look.
bool headerName(const QString &line, QLatin1String keyword, qsizetype &start, qsizetype &end)
{
    if (!line.startsWith(keyword))
        return false;
    const auto isAsciiSpace = [](QChar c) {
        const char16_t u = c.unicode();
        return u == ' ' || (u >= '\t' && u <= '\r');
    };
    qsizetype i = keyword.size();
    while (i < line.size() && isAsciiSpace(line.at(i)))
        ++i;
    if (i == keyword.size())
        return false;
    qsizetype j = i;
    while (j < line.size() && isAsciiWord(line.at(j)))
        ++j;
    if (j == i)
        return false;
    start = i;
    end = j;
    return true;
}

// The name a declaration's header line declares: read by hand in the usual layout, else by the
// declaration's pattern, whose first group is the name.
bool declaredName(const QString &header, QLatin1String keyword, const QRegularExpression &pattern,
                  qsizetype &start, qsizetype &end)
{
    if (headerName(header, keyword, start, end))
        return true;
    const QRegularExpressionMatch match = pattern.match(header);
    if (!match.hasMatch())
        return false;
    start = match.capturedStart(1);
    end = match.capturedEnd(1);
    return true;
}

// "A::B::C" names C in the innermost module B; a leading "::" (global scope) is dropped.
QString innermostQualified(const QString &text)
{
    // Most names hold at most one "::" and no blank at either end: they stay as they are.
    if (!text.isEmpty() && !text.front().isSpace() && !text.back().isSpace()
        && !text.startsWith(QLatin1String("::"))) {
        const qsizetype first = text.indexOf(QLatin1String("::"));
        if (first < 0 || text.indexOf(QLatin1String("::"), first + 2) < 0)
            return text;
    }
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("::")))
        t = t.mid(2);
    const QStringList parts = t.split(QLatin1String("::"));
    if (parts.size() <= 2)
        return t;
    return parts.at(parts.size() - 2) + QLatin1String("::") + parts.last();
}

// Type text with single blanks between words and none around "<", ">", "," and "::".
QString normalizeTypeText(const QString &text)
{
    // Without white space there is nothing to change and the text is shared, not copied.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
        return text;
    // Only single blanks are left: each one next to "<", ">", "," or "::" goes.
    const QString t = text.simplified();
    const qsizetype n = t.size();
    auto isPunct = [&](qsizetype i) {
        if (i >= n)
            return false;
        const QChar c = t.at(i);
        return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(',')
            || (c == QLatin1Char(':') && i + 1 < n && t.at(i + 1) == QLatin1Char(':'));
    };
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (t.at(i) == QLatin1Char(' ') && isPunct(i + 1))
            continue;
        if (isPunct(i)) {
            const qsizetype len = t.at(i) == QLatin1Char(':') ? 2 : 1;
            out += QStringView(t).mid(i, len);
            i += len - 1;
            if (i + 1 < n && t.at(i + 1) == QLatin1Char(' '))
                ++i;
            continue;
        }
        out += t.at(i);
    }
    return out;
}

// A member or typedef type this parser understands: a (qualified) name, a primitive of
// several words, or a template such as string<50> or a map of such names.
bool isReadableType(const QString &normalized)
{
    static const QRegularExpression typeRe(
        QStringLiteral("^(?:(?:\\w+::)*\\w+"
                       "|unsigned (?:short|long|long long)|long long|long double"
                       "|\\w+<[\\w,]*>"
                       "|map<%1,%1(?:,\\d+)?>)$")
            .arg(QStringLiteral("(?:(?:\\w+::)*\\w+|unsigned (?:short|long|long long)|long long)")));
    // A name, qualified or not, needs no regular expression.
    qsizetype start = 0;
    while (true) {
        const qsizetype sep = normalized.indexOf(QLatin1String("::"), start);
        const QStringView part = QStringView(normalized).mid(start, sep < 0 ? -1 : sep - start);
        if (!isAsciiWordRun(part))
            break;
        if (sep < 0)
            return true;
        start = sep + 2;
    }
    return typeRe.match(normalized).hasMatch();
}

// Index of the character after the ">" that closes the "<" at open, or -1.
int closingAngle(const QString &text, int open)
{
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('<'))
            ++depth;
        else if (text.at(i) == QLatin1Char('>') && --depth == 0)
            return i + 1;
    }
    return -1;
}

// True for a non-empty run of decimal digits.
bool isNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// A string bound that is a constant's name ("string<MAX_NAME>"): the constant is not carried,
// so the bound goes and the string is unbounded; bound receives the name.
QString withoutNamedStringBound(const QString &type, QString &bound)
{
    static const QRegularExpression namedRe(QStringLiteral("^(w?string)<(\\w+)>$"));
    if (!type.startsWith(QLatin1String("string<")) && !type.startsWith(QLatin1String("wstring<")))
        return type;
    const QRegularExpressionMatch m = namedRe.match(type);
    if (!m.hasMatch() || isNumber(m.captured(2)))
        return type;
    bound = m.captured(2);
    return m.captured(1);
}

// Array dimensions that are all numbers ("[2][3]", no blanks); a constant's name has no
// value in the model.
bool isFixedDimensions(const QString &dims)
{
    // "(?:\[\d+\])+", ASCII digits, read without a regular expression.
    const qsizetype n = dims.size();
    if (n == 0)
        return false;
    qsizetype i = 0;
    while (i < n) {
        if (dims.at(i) != QLatin1Char('['))
            return false;
        qsizetype j = i + 1;
        while (j < n && dims.at(j) >= QLatin1Char('0') && dims.at(j) <= QLatin1Char('9'))
            ++j;
        if (j == i + 1 || j >= n || dims.at(j) != QLatin1Char(']'))
            return false;
        i = j + 1;
    }
    return true;
}

// Element and bound text of a normalized "sequence<...>" whose element may itself be a
// template (string<64>, sequence<long>): the bound is what follows the last comma outside
// the element's own brackets. False when the text is no such sequence.
bool splitSequence(const QString &normalized, QString &element, QString &bound)
{
    const QLatin1String head("sequence<");
    if (!normalized.startsWith(head)
        || closingAngle(normalized, head.size() - 1) != normalized.size())
        return false;
    const QString inner = normalized.mid(head.size(), normalized.size() - head.size() - 1);
    int depth = 0;
    int comma = -1;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            comma = i;
    }
    element = comma < 0 ? inner : inner.left(comma);
    bound = comma < 0 ? QString() : inner.mid(comma + 1);
    return !element.isEmpty();
}

// A sequence, also of sequences, whose innermost element is a type this parser reads,
// qualified or not ("sequence<Geo::Point,2>"); written receives it without the bounds that
// are constants' names, which go to namedBounds (outermost first). A map of qualified types
// is read as a member's type only.
bool readSequenceBase(const QString &normalized, QString &written, QStringList &namedBounds)
{
    constexpr int kDeepest = 32;
    QStringList bounds;
    QString text = normalized;
    for (int depth = 0; depth < kDeepest; ++depth) {
        QString element;
        QString bound;
        if (!splitSequence(text, element, bound))
            return false;
        if (!bound.isEmpty() && !isNumber(bound)) {
            namedBounds << bound;
            bound.clear();
        }
        bounds.prepend(bound);
        if (element.startsWith(QLatin1String("sequence<"))) {
            text = element;
            continue;
        }
        if (!isReadableType(element)
            || (element.startsWith(QLatin1String("map<")) && element.contains(QLatin1String("::"))))
            return false;
        written = element;
        for (const QString &b : std::as_const(bounds))
            written = QLatin1String("sequence<") + written
                + (b.isEmpty() ? QString() : QLatin1Char(',') + b) + QLatin1Char('>');
        return true;
    }
    return false;
}

// Sequences that the plain sequence patterns cut short: a template element type or a bound
// that is a constant's name rather than a number.
bool needsNestedReading(const QString &element, const QString &bound)
{
    return element.contains(QLatin1Char('<')) || (!bound.isEmpty() && !isNumber(bound));
}

// Splits at commas outside "<...>" and "[...]".
QStringList splitTopLevel(const QString &text)
{
    QStringList parts;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char('>') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << text.mid(start).trimmed();
    return parts;
}

// True when the text holds white space only. Cheaper than trimming a long line, which
// copies it whenever it ends in a blank.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Where the annotation whose "@" stands at `at` ends: after its name and, when an opening
// parenthesis follows (past blanks, and past line breaks too where `acrossLines`), after the
// one that closes it; parentheses inside quotes do not count. `n` bounds the text.
qsizetype annotationEnd(const QString &text, qsizetype at, qsizetype n, bool acrossLines)
{
    qsizetype end = at + 1;
    while (end < n && (isWordChar(text.at(end)) || text.at(end) == QLatin1Char(':')))
        ++end;
    qsizetype k = end;
    while (k < n
           && (acrossLines ? text.at(k).isSpace()
                           : text.at(k) == QLatin1Char(' ') || text.at(k) == QLatin1Char('\t')))
        ++k;
    if (k >= n || text.at(k) != QLatin1Char('('))
        return end;
    int depth = 0;
    QChar quote;
    for (; k < n; ++k) {
        const QChar a = text.at(k);
        if (!quote.isNull()) {
            if (a == QLatin1Char('\\'))
                ++k;
            else if (a == quote)
                quote = QChar();
        } else if (a == QLatin1Char('"') || a == QLatin1Char('\'')) {
            quote = a;
        } else if (a == QLatin1Char('(')) {
            ++depth;
        } else if (a == QLatin1Char(')') && --depth == 0) {
            break;
        }
    }
    return qMin(k + 1, n);
}

// Takes the annotations out of a declaration's text: those written before its type and
// those before a template argument at any depth ("sequence<@try_construct(TRIM) Name, 2>"),
// with their parenthesised arguments. They are no part of a name. Each leaves a blank in its
// place; front receives those written before anything else, inner the others, each text
// once. A text without "@" is not copied.
void takeAnnotations(QString &text, QStringList &front, QStringList &inner)
{
    if (!text.contains(QLatin1Char('@')))
        return;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    bool atFront = true;
    QSet<QString> seen;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('@')) {
            atFront = atFront && c.isSpace();
            out += c;
            continue;
        }
        const qsizetype end = annotationEnd(text, i, n, true);
        const QString annotation = text.mid(i, end - i).simplified();
        if (!seen.contains(annotation)) {
            seen.insert(annotation);
            (atFront ? front : inner) << annotation;
        }
        out += QLatin1Char(' ');
        i = end - 1;
    }
    text = out;
}

// True when the annotation is "@key" in any of its forms; key tells whether it sets the key.
bool readKeyAnnotation(const QString &annotation, bool &key)
{
    static const QRegularExpression keyRe(
        QStringLiteral("^@key\\b(?:\\s*\\(\\s*(\\w*)\\s*\\))?"));
    // A bare "@key", the usual form, needs no regular expression.
    if (annotation == QLatin1String("@key")) {
        key = true;
        return true;
    }
    if (!annotation.startsWith(QLatin1String("@key")))
        return false;
    const QRegularExpressionMatch km = keyRe.match(annotation);
    if (!km.hasMatch())
        return false;
    const QString value = km.captured(1).toLower();
    key = value.isEmpty() || value == QLatin1String("true") || value == QLatin1String("1");
    return true;
}

// Characters on which the logical-line splitter decides something.
bool isSpecial(QChar c)
{
    switch (c.unicode()) {
    case '/': case '*': case '"': case '\'': case '@': case '{': case '}': case ';': case ',':
    case '#':
        return true;
    default:
        return c.isSpace();
    }
}

// A plain name: word characters only.
bool isIdentifier(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isWordChar(c))
            return false;
    }
    return true;
}

// A line quoted in a report, cut short so that a huge line does not flood the output.
QString shortText(const QString &text)
{
    const int limit = 80;
    return text.size() <= limit ? text : text.left(limit - 3) + QLatin1String("...");
}

// A brace alone on its logical line, or with the comment that followed it on its physical
// line ("module A { // ..."), which the line splitter appends.
bool isBraceLine(const QString &line, QChar brace)
{
    return line.size() >= 1 && line.at(0) == brace
        && (line.size() == 1 || line.mid(1).trimmed().startsWith(QLatin1String("//")));
}

// Package name for the declarations of a file that lie outside any module: the file's base
// name as an identifier, never empty (an empty name would make a hidden ".json" file).
QString fileScopeName(const QString &filePath)
{
    QString name = QFileInfo(filePath).completeBaseName();
    for (QChar &c : name) {
        if (!isWordChar(c))
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("Global") : name;
}

// Type text and declarators of a member declaration without its ";": a template type runs
// to its closing ">", any other type to the blank before the first declarator. Both stay
// empty when the declaration has no such split.
void splitDeclaration(const QString &decl, QString &typeText, QString &declarators)
{
    static const QRegularExpression lastDeclaratorRe(
        QStringLiteral("(?:^|[\\s>])(\\w+)\\s*((?:\\[\\s*\\w*\\s*\\]\\s*)*)$"));
    const int angle = int(decl.indexOf(QLatin1Char('<')));
    if (angle > 0) {
        const int close = closingAngle(decl, angle);
        if (close > 0) {
            typeText = decl.left(close);
            declarators = decl.mid(close);
        }
        return;
    }
    // The first declarator's part, as splitTopLevel would cut it.
    qsizetype end = decl.size();
    int depth = 0;
    for (qsizetype i = 0; i < decl.size(); ++i) {
        const QChar c = decl.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char('>') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            end = i;
            break;
        }
    }
    const QStringView firstView = QStringView(decl).left(end).trimmed();
    // "Type name": the name after the last blank, found without a regular expression.
    if (!firstView.contains(QLatin1Char('[')) && !firstView.contains(QLatin1Char('>'))) {
        qsizetype start = firstView.size();
        while (start > 0 && isAsciiWord(firstView.at(start - 1)))
            --start;
        if (start > 0 && start < firstView.size()
            && (firstView.at(start - 1) == QLatin1Char(' ')
                || firstView.at(start - 1) == QLatin1Char('\t'))) {
            // Cut where the regular expression below would: at the name's place in the
            // trimmed text.
            typeText = decl.left(start);
            declarators = decl.mid(start);
            // Normalized, the type loses its blank at the end anyway; cut without it, a
            // type without inner blanks is not copied again.
            while (!typeText.isEmpty() && typeText.back().isSpace())
                typeText.chop(1);
            return;
        }
    }
    const QString first = firstView.toString();
    const QRegularExpressionMatch lm = lastDeclaratorRe.match(first);
    if (lm.hasMatch() && lm.capturedStart(1) > 0) {
        typeText = decl.left(lm.capturedStart(1));
        declarators = decl.mid(lm.capturedStart(1));
    }
}

// Cuts IDL text into the logical lines the scanner reads: one declaration, member, brace,
// directive, annotation or comment each. A comment after a member or literal stays on its
// line behind "//" so that it documents what stands before it.
class LogicalLineSplitter
{
public:
    explicit LogicalLineSplitter(QString text)
        : m_text(std::move(text))
        , m_n(int(m_text.size()))
    {
    }

    QStringList split();

private:
    QChar at(int i) const { return i < m_n ? m_text.at(i) : QChar(); }
    int lineEnd(int from) const;
    void flush();
    int takeDirective(int i);
    int takeLineComment(int i);
    int takeBlockComment(int i);
    void attachTrailingComment(const QString &body);
    int takeQuoted(int i);
    int takeAnnotation(int i);
    void openBrace();
    int closeBrace(int i);
    int takePlainRun(int i);
    bool inEnumBody() const { return !m_enumBody.isEmpty() && m_enumBody.last(); }

    const QString m_text;
    const int m_n;
    QStringList m_out;
    QString m_cur;
    QString m_curComment;      // trailing "//" text that belongs to m_cur
    bool m_hasCurComment = false;
    bool m_lastCodeIsEnum = false;  // last code line written opens an enum, told at its "{"
    QVector<bool> m_enumBody;  // brace stack: true for the body of an enum
    int m_lastOnLine = -1;     // index in m_out of the last line taken from this physical line
    int m_lastCodeLine = -1;   // index in m_out of the last member or literal line
    bool m_lineStart = true;   // only white space so far on this physical line
};

QStringList LogicalLineSplitter::split()
{
    for (int i = 0; i < m_n; ++i) {
        const QChar c = m_text.at(i);
        if (c == QLatin1Char('\n')) {
            if (!m_cur.isEmpty())
                m_cur += QLatin1Char(' ');
            m_lastOnLine = -1;
            m_lineStart = true;
            continue;
        }
        if (c.isSpace()) {
            if (!m_cur.isEmpty())
                m_cur += QLatin1Char(' ');
            continue;
        }
        if (m_lineStart && c == QLatin1Char('#')) {
            i = takeDirective(i);
            continue;
        }
        m_lineStart = false;

        const QChar next = at(i + 1);
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            i = takeLineComment(i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i = takeBlockComment(i);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = takeQuoted(i);
        } else if (c == QLatin1Char('@') && isBlank(m_cur)) {
            i = takeAnnotation(i);
        } else if (c == QLatin1Char('{')) {
            openBrace();
        } else if (c == QLatin1Char('}')) {
            i = closeBrace(i);
        } else if (c == QLatin1Char(';') || (c == QLatin1Char(',') && inEnumBody())) {
            m_cur += c;
            flush();
        } else {
            i = takePlainRun(i);
        }
    }
    flush();
    return m_out;
}

// Index of the next line end at or after from, or the text's end.
int LogicalLineSplitter::lineEnd(int from) const
{
    const int end = int(m_text.indexOf(QLatin1Char('\n'), from));
    return end < 0 ? m_n : end;
}

void LogicalLineSplitter::flush()
{
    // A short line is copied out in one piece and the buffer kept for the next one. A long
    // one is trimmed in its own buffer, which then gives back the room it grew into: every
    // line of the file is held at once, and a line of megabytes is not copied.
    constexpr qsizetype kReused = 4096;
    if (m_cur.capacity() <= kReused) {
        const QStringView t = QStringView(m_cur).trimmed();
        if (!t.isEmpty()) {
            m_out << (m_hasCurComment ? t % QLatin1String(" //") % m_curComment : t.toString());
            m_lastOnLine = int(m_out.size()) - 1;
            m_lastCodeLine = m_lastOnLine;
            m_lastCodeIsEnum = startsWithKeyword(t, QLatin1String("enum"));
        }
        m_cur.truncate(0);
        m_curComment.clear();
        m_hasCurComment = false;
        return;
    }
    QString t = std::move(m_cur).trimmed();
    if (!t.isEmpty()) {
        t.squeeze();
        m_out << (m_hasCurComment ? t + QLatin1String(" //") + m_curComment : t);
        m_lastOnLine = int(m_out.size()) - 1;
        m_lastCodeLine = m_lastOnLine;
        m_lastCodeIsEnum = startsWithKeyword(t, QLatin1String("enum"));
    }
    m_cur.clear();
    m_curComment.clear();
    m_hasCurComment = false;
}

// A preprocessor line ("#include", "#pragma") is a logical line of its own, taken whole.
// Each take... below returns the index of the last character it took.
int LogicalLineSplitter::takeDirective(int i)
{
    flush();
    const int end = lineEnd(i);
    m_out << QStringView(m_text).mid(i, end - i).trimmed().toString();
    m_lastOnLine = -1;
    return end - 1;
}

int LogicalLineSplitter::takeLineComment(int i)
{
    const int end = lineEnd(i);
    QString raw = m_text.mid(i + 2, end - i - 2);
    // "///<" and "//!<" document what stands before them, like a plain "//".
    if (raw.startsWith(QLatin1String("/<")) || raw.startsWith(QLatin1String("!<")))
        raw = raw.mid(2);
    if (!isBlank(m_cur)) {
        m_curComment += m_hasCurComment ? QLatin1Char(' ') + raw.trimmed() : raw;
        m_hasCurComment = true;
    } else if (m_lastOnLine >= 0) {
        m_out[m_lastOnLine] += QLatin1String(" //") + raw;
        m_out[m_lastOnLine] = m_out[m_lastOnLine].trimmed();
    } else {
        m_out << (QLatin1String("//") + raw).trimmed();
    }
    return end - 1;
}

int LogicalLineSplitter::takeBlockComment(int i)
{
    const QChar third = at(i + 2);
    const QChar fourth = at(i + 3);
    // "/**<" and "/*!<" document the member or literal before them.
    const bool after = (third == QLatin1Char('*') || third == QLatin1Char('!'))
        && fourth == QLatin1Char('<');
    const bool doc = !after && third == QLatin1Char('*') && fourth != QLatin1Char('/');
    const int close = int(m_text.indexOf(QLatin1String("*/"), doc || after ? i + 3 : i + 2));
    const int end = close < 0 ? m_n : close + 2;
    if (after) {
        attachTrailingComment(m_text.mid(i + 4, (close < 0 ? m_n : close) - i - 4).simplified());
        return end - 1;
    }
    const QStringView block = QStringView(m_text).mid(i, end - i);
    if (doc) {
        // A documentation block keeps its lines for the declaration after it.
        flush();
        for (qsizetype from = 0; from <= block.size();) {
            qsizetype to = block.indexOf(QLatin1Char('\n'), from);
            if (to < 0)
                to = block.size();
            const QStringView t = block.mid(from, to - from).trimmed();
            if (!t.isEmpty())
                m_out << t.toString();
            from = to + 1;
        }
    } else if (!m_cur.isEmpty()) {
        m_cur += QLatin1Char(' ');
    }
    if (doc || block.contains(QLatin1Char('\n')))
        m_lastOnLine = -1;
    return end - 1;
}

// The text of a "/**<" comment goes to the member or literal it follows, even one on an
// earlier physical line.
void LogicalLineSplitter::attachTrailingComment(const QString &body)
{
    if (!isBlank(m_cur)) {
        m_curComment += m_hasCurComment ? QLatin1Char(' ') + body : body;
        m_hasCurComment = true;
    } else if (m_lastOnLine >= 0) {
        m_out[m_lastOnLine] += QLatin1String(" //") + body;
    } else if (m_lastCodeLine >= 0) {
        m_out[m_lastCodeLine] += QLatin1String(" //") + body;
    } else if (!body.isEmpty()) {
        m_out << QLatin1String("//") + body;
    }
}

// A string or character literal, up to its closing quote or the line end: what it holds
// decides nothing.
int LogicalLineSplitter::takeQuoted(int i)
{
    const QChar quote = m_text.at(i);
    int j = i + 1;
    while (j < m_n && m_text.at(j) != quote && m_text.at(j) != QLatin1Char('\n')) {
        if (m_text.at(j) == QLatin1Char('\\'))
            ++j;
        ++j;
    }
    const int end = qMin(j + 1, m_n);
    m_cur += m_text.mid(i, end - i);
    return end - 1;
}

// An annotation at the start of a declaration, with its parenthesised arguments (which may
// hold quoted parentheses), is a logical line of its own.
int LogicalLineSplitter::takeAnnotation(int i)
{
    const int j = int(annotationEnd(m_text, i, m_n, false));
    flush();
    m_out << m_text.mid(i, j - i).simplified();
    m_lastOnLine = int(m_out.size()) - 1;
    return j - 1;
}

void LogicalLineSplitter::openBrace()
{
    // The line just ended, or the last one before it when the brace stands alone.
    flush();
    m_enumBody.push_back(m_lastCodeIsEnum);
    m_out << QStringLiteral("{");
    m_lastOnLine = int(m_out.size()) - 1;
    m_lastCodeLine = -1;
}

// "}" or, with the ";" that follows it on the same line, "};".
int LogicalLineSplitter::closeBrace(int i)
{
    flush();
    if (!m_enumBody.isEmpty())
        m_enumBody.pop_back();
    int k = i + 1;
    while (k < m_n && (m_text.at(k) == QLatin1Char(' ') || m_text.at(k) == QLatin1Char('\t')))
        ++k;
    int last = i;
    if (k < m_n && m_text.at(k) == QLatin1Char(';')) {
        m_out << QStringLiteral("};");
        last = k;
    } else {
        m_out << QStringLiteral("}");
    }
    m_lastOnLine = int(m_out.size()) - 1;
    m_lastCodeLine = -1;
    return last;
}

// A run of plain characters is taken at once.
int LogicalLineSplitter::takePlainRun(int i)
{
    int j = i + 1;
    while (j < m_n && !isSpecial(m_text.at(j)))
        ++j;
    m_cur += QStringView(m_text).mid(i, j - i);
    return j - 1;
}

// Where a text that is cut off ends: inside a comment, a declaration without its ";", or a
// body without its "}". Strings and character literals end at their line's end, as the
// logical-line splitter reads them; a "}" without its ";" at the very end is let pass.
class EndCheck
{
public:
    explicit EndCheck(const QString &text)
        : m_text(text)
        , m_n(int(text.size()))
    {
    }

    // Empty when the text ends outside everything; otherwise what it ends inside and the
    // line that began it.
    QString unfinished(int &line);

private:
    struct Open
    {
        int start;
        int end;
        int line;
    };

    bool isLineEnd(int i) const
    {
        const QChar c = m_text.at(i);
        return c == QLatin1Char('\n')
            || (c == QLatin1Char('\r') && (i + 1 >= m_n || m_text.at(i + 1) != QLatin1Char('\n')));
    }
    // Index of the line end at or after i (or the text's end), counting nothing.
    int restOfLine(int i) const
    {
        while (i < m_n && !isLineEnd(i))
            ++i;
        return i;
    }
    QString named(const Open &open) const;

    const QString &m_text;
    const int m_n;
};

QString EndCheck::named(const Open &open) const
{
    static const QRegularExpression headerRe(QStringLiteral(
        "\\b(module|struct|union|enum|bitset|bitmask|interface|exception|valuetype|eventtype"
        "|annotation)\\s+(\\w+)"));
    const QString text = m_text.mid(open.start, qMin(open.end - open.start, 400)).simplified();
    const QRegularExpressionMatch m = headerRe.match(text);
    if (m.hasMatch())
        return m.captured(1) + QLatin1Char(' ') + m.captured(2);
    return QStringLiteral("the declaration \"%1\"").arg(shortText(text));
}

QString EndCheck::unfinished(int &line)
{
    QVector<Open> bodies;
    int statement = -1;  // start of the declaration being read, -1 between declarations
    int statementLine = 0;
    int current = 1;
    bool lineStart = true;
    for (int i = 0; i < m_n; ++i) {
        const QChar c = m_text.at(i);
        if (isLineEnd(i)) {
            ++current;
            lineStart = true;
            continue;
        }
        if (c.isSpace())
            continue;
        if (lineStart && c == QLatin1Char('#')) {
            i = restOfLine(i) - 1;
            continue;
        }
        lineStart = false;
        const QChar next = i + 1 < m_n ? m_text.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            i = restOfLine(i) - 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int begun = current;
            const int close = int(m_text.indexOf(QLatin1String("*/"), i + 2));
            const int end = close < 0 ? m_n : close + 2;
            for (int k = i; k < end; ++k) {
                if (isLineEnd(k))
                    ++current;
            }
            if (close < 0) {
                line = begun;
                return QStringLiteral("a comment");
            }
            i = end - 1;
        } else if (c == QLatin1Char('{')) {
            bodies.append({statement < 0 ? i : statement, i, statement < 0 ? current : statementLine});
            statement = -1;
        } else if (c == QLatin1Char('}')) {
            if (!bodies.isEmpty())
                bodies.removeLast();
            statement = -1;
        } else if (c == QLatin1Char(';')) {
            statement = -1;
        } else {
            if (statement < 0) {
                statement = i;
                statementLine = current;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                int j = i + 1;
                while (j < m_n && m_text.at(j) != c && !isLineEnd(j)) {
                    if (m_text.at(j) == QLatin1Char('\\') && j + 1 < m_n && !isLineEnd(j + 1))
                        ++j;
                    ++j;
                }
                i = j < m_n && m_text.at(j) == c ? j : j - 1;
            }
        }
    }
    if (statement >= 0) {
        line = statementLine;
        return named({statement, m_n, statementLine});
    }
    if (!bodies.isEmpty()) {
        line = bodies.last().line;
        return named(bodies.last());
    }
    return QString();
}

} // namespace

QString ParsedModule::scopedName() const
{
    if (!tree || node < 0)
        return QString();
    // Innermost first, then joined the other way round.
    QStringList names;
    for (int n = node; n >= 0; n = tree->nodes.at(n).outer)
        names << tree->nodes.at(n).name;
    std::reverse(names.begin(), names.end());
    return names.join(QLatin1String("::"));
}

bool ParsedModule::sameScopeAs(const ParsedModule &other) const
{
    const bool placed = tree && node >= 0;
    const bool otherPlaced = other.tree && other.node >= 0;
    if (!placed && !otherPlaced)
        return name == other.name;
    if (!placed || !otherPlaced) {
        const ParsedModule &inTree = placed ? *this : other;
        const ParsedModule &plain = placed ? other : *this;
        const ModuleTree::Node &n = inTree.tree->nodes.at(inTree.node);
        return n.outer < 0 && n.name == plain.name;
    }
    int a = node;
    int b = other.node;
    while (a >= 0 && b >= 0) {
        const ModuleTree::Node &na = tree->nodes.at(a);
        const ModuleTree::Node &nb = other.tree->nodes.at(b);
        if (na.name != nb.name)
            return false;
        a = na.outer;
        b = nb.outer;
    }
    return a < 0 && b < 0;
}

IdlParser::IdlParser() = default;

QString IdlParser::lastError() const
{
    return m_lastError;
}

bool IdlParser::lastFileCutOff() const
{
    return m_cutOff;
}

QStringList IdlParser::warnings() const
{
    return m_warnings;
}

QStringList IdlParser::notes() const
{
    return m_notes;
}

// A line names its declarations; one of a name of megabytes is cut to its start and end.
void IdlParser::addWarning(const QString &text)
{
    m_warnings << logName(text);
}

void IdlParser::addNote(const QString &text)
{
    m_notes << logName(text);
}

bool IdlParser::splitSequenceType(const QString &text, QString &element, QString &bound)
{
    return splitSequence(text, element, bound);
}

QString IdlParser::mapPrimitiveType(const QString &idlType)
{
    // A basic type keeps the form the exporter writes it in, so that a converted member
    // needs no declaration of its own (an LDM name such as T_Float would need one).
    const QString written = IdlBasicTypes::writtenForm(idlType);
    return written.isEmpty() ? idlType : written;
}

QStringList IdlParser::splitLogicalLines(const QString &input)
{
    QString text = input;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return LogicalLineSplitter(std::move(text)).split();
}

QList<ParsedModule> IdlParser::parseModules(const QString &filePath)
{
    m_lastError.clear();
    m_cutOff = false;
    m_warnings.clear();
    m_notes.clear();
    m_structIndex.clear();
    m_modules.clear();
    m_moduleIndex.clear();
    m_globalModule = -1;
    m_tree = std::make_shared<ModuleTree>();
    m_enclosing.clear();
    m_includes.clear();
    m_lastUnknown.clear();
    m_globalSkipped.clear();
    m_filePath = filePath;

    QString text;
    if (!readText(filePath, text))
        return {};

    // What a cut-off file holds is read as far as it goes, but the file is not complete.
    int line = 0;
    const QString unfinished = EndCheck(text).unfinished(line);
    if (!unfinished.isEmpty()) {
        m_cutOff = true;
        m_lastError = QStringLiteral("Not read to its end: the file ends inside %1, begun at line %2")
                          .arg(unfinished)
                          .arg(line);
    }

    ParserState state;
    state.lines = splitLogicalLines(text);
    // The lines hold the text from here on; a second copy would double the parse's peak.
    const bool blank = QStringView(text).trimmed().isEmpty();
    text = QString();
    while (state.currentLine < state.lines.size())
        parseLine(state);
    state.lines = QStringList();

    // A module that only encloses other modules is no package of its own.
    QList<ParsedModule> modules;
    for (int i = 0; i < m_modules.size(); ++i) {
        const ParsedModule &module = m_modules.at(i);
        const bool empty = module.typedefs.isEmpty() && module.enums.isEmpty()
            && module.structs.isEmpty() && module.unions.isEmpty();
        if (empty && m_enclosing.contains(i) && module.node >= 0)
            continue;
        modules << module;
        // Includes are a matter of the file; every module in it depends on them.
        modules.last().includes = m_includes;
    }
    // A body passed over at global scope is named by other files too. Without declarations
    // at global scope it goes with the first module, where the name, unless declared there,
    // means the same body.
    if (!m_globalSkipped.isEmpty() && !modules.isEmpty()) {
        int target = 0;
        for (int i = 0; i < modules.size(); ++i) {
            if (modules.at(i).node < 0)
                target = i;
        }
        modules[target].skippedTypes << m_globalSkipped;
    }
    // The caller owns the modules: the parser keeps no share of them, so they go as soon
    // as the caller lets them go.
    m_modules.clear();
    m_moduleIndex.clear();
    m_structIndex.clear();
    m_tree.reset();
    // Grown one declaration at a time, the lists hold up to twice the room they need until
    // the whole run ends.
    for (ParsedModule &module : modules) {
        module.typedefs.squeeze();
        module.enums.squeeze();
        module.structs.squeeze();
        module.unions.squeeze();
    }
    if (modules.isEmpty() && !blank)
        addWarning(QStringLiteral("no module or declaration found"));
    return modules;
}

ParsedModule IdlParser::parseFile(const QString &filePath)
{
    const QList<ParsedModule> modules = parseModules(filePath);
    if (!modules.isEmpty())
        return modules.first();
    ParsedModule module;
    module.filePath = filePath;
    return module;
}

bool IdlParser::readText(const QString &filePath, QString &text)
{
    // Only a regular file (after links) has an end: a named pipe would block the open and
    // a device such as /dev/zero would never stop.
    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile()) {
        m_lastError = QStringLiteral("Not a regular file: %1").arg(filePath);
        return false;
    }
    QFile file(filePath);
    if (!info.exists() || !file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("Cannot open file: %1").arg(filePath);
        return false;
    }
    // No more than the size the file had when it was looked at.
    const QByteArray bytes = file.read(qMax<qint64>(info.size(), 0));
    file.close();
    if (bytes.contains('\0')) {
        m_lastError = QStringLiteral("Not a text file (binary content): %1").arg(filePath);
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    text = decoder(bytes);
    if (decoder.hasError())
        addWarning(QStringLiteral("not valid UTF-8: bytes that are not were replaced"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (QStringView(text).trimmed().isEmpty())
        addWarning(QStringLiteral("file is empty"));
    return true;
}

void IdlParser::parseLine(ParserState &state)
{
    const QString line = state.lines.at(state.currentLine).trimmed();

    if (line.isEmpty()) {
        ++state.currentLine;
        return;
    }
    if (line.startsWith(QLatin1String("#include"))) {
        parseInclude(line, m_includes);
        state.pendingComment.clear();
        ++state.currentLine;
        return;
    }
    if (line.startsWith(QLatin1String("#pragma keylist"))) {
        parsePragmaKeylist(line);
        state.pendingComment.clear();
        ++state.currentLine;
        return;
    }
    if (line.startsWith(QLatin1Char('#'))) {
        // #ifndef, #define, #endif and the rest: the pending comment stays.
        ++state.currentLine;
        return;
    }
    if (startsWithKeyword(line, QLatin1String("@annotation"))) {
        // An annotation definition declares no data; its body holds no model element.
        ++state.currentLine;
        state.pendingComment.clear();
        const QString name = state.currentLine < state.lines.size()
            ? state.lines.at(state.currentLine).trimmed() : QString();
        skipBlock(state, QString());
        addNote(QStringLiteral("annotation definition %1 is not a model element").arg(shortText(name)));
        return;
    }
    if (line.startsWith(QLatin1Char('@'))) {
        parseAnnotation(line, state);
        ++state.currentLine;
        return;
    }
    if (line.startsWith(QLatin1String("/**"))) {
        state.pendingComment = extractBlockComment(state);
        return;
    }
    if (line.startsWith(QLatin1String("//"))) {
        const QString text = line.mid(2).trimmed();
        if (!state.pendingComment.isEmpty())
            state.pendingComment += QLatin1Char('\n');
        state.pendingComment += text;
        ++state.currentLine;
        return;
    }
    if (line.startsWith(QLatin1String("module "))) {
        parseModule(state);
        return;
    }
    if (isBraceLine(line, QLatin1Char('{'))) {
        openBrace(state);
        return;
    }
    if (line.startsWith(QLatin1String("};")) || isBraceLine(line, QLatin1Char('}'))) {
        closeBrace(state);
        return;
    }
    if (line.startsWith(QLatin1String("typedef "))) {
        parseTypedef(line, state.pendingComment, currentTarget(state));
        state.pendingComment.clear();
        ++state.currentLine;
        return;
    }
    if (line.startsWith(QLatin1String("enum "))) {
        parseEnum(state, state.pendingComment, currentTarget(state));
        state.pendingComment.clear();
        return;
    }
    if (line.startsWith(QLatin1String("struct "))) {
        parseStruct(state, state.pendingComment, currentTarget(state));
        state.pendingComment.clear();
        return;
    }
    if (startsWithKeyword(line, QLatin1String("union"))) {
        const QString comment = state.pendingComment;
        state.pendingComment.clear();
        if (line.endsWith(QLatin1Char(';'))) {
            ++state.currentLine;  // a forward declaration
            return;
        }
        parseUnion(state, comment, currentTarget(state));
        return;
    }
    if (startsWithKeyword(line, QLatin1String("const"))) {
        const QString code = line.left(line.indexOf(QLatin1String("//")));
        const int assign = code.indexOf(QLatin1Char('='));
        QString left = (assign < 0 ? code : code.left(assign)).trimmed();
        if (left.endsWith(QLatin1Char(';')))
            left = left.chopped(1).trimmed();
        const QString name = shortText(left.section(QLatin1Char(' '), -1));
        // The exporter writes a topic's name constant from its struct every time.
        if (name.startsWith(QLatin1String("KC_")) && name.endsWith(QLatin1String("_TopicName")))
            addNote(QStringLiteral("topic name constant %1 is written again from its struct").arg(name));
        else
            addWarning(QStringLiteral("constant %1 not carried").arg(name));
        ++state.currentLine;
        return;
    }
    m_lastUnknown = line;
    ++state.currentLine;
}

void IdlParser::skipBlock(ParserState &state, const QString &what)
{
    // Passes over a whole body with its nested braces, so that its lines and comments
    // reach no declaration.
    skipToBrace(state);
    int depth = 0;
    while (state.currentLine < state.lines.size()) {
        const QString line = state.lines.at(state.currentLine).trimmed();
        ++state.currentLine;
        if (line == QLatin1String("{")) {
            ++depth;
        } else if (line == QLatin1String("}") || line.startsWith(QLatin1String("};"))) {
            if (--depth <= 0) {
                if (line == QLatin1String("}") && state.currentLine < state.lines.size()
                    && state.lines.at(state.currentLine).trimmed().startsWith(QLatin1Char(';')))
                    ++state.currentLine;
                break;
            }
        }
    }
    state.pendingComment.clear();
    if (!what.isEmpty())
        addWarning(QStringLiteral("%1 not carried").arg(shortText(what)));
}

void IdlParser::parseModule(ParserState &state)
{
    const QString line = state.lines.at(state.currentLine).trimmed();
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    // Matched at the line's start only: no search further into it.
    if (headerName(line, QLatin1String("module"), nameStart, nameEnd)) {
        state.pendingModule = line.mid(nameStart, nameEnd - nameStart);
        state.pendingModuleComment = state.pendingComment;
        state.pendingComment.clear();
    }
    ++state.currentLine;
}

void IdlParser::openBrace(ParserState &state)
{
    if (state.pendingModule.isEmpty()) {
        // The body of something the model does not hold (interface, bitmask, exception ...).
        static const QRegularExpression typeHeaderRe(QStringLiteral(
            "^(?:(?:abstract|local|custom)\\s+)?(?:bitmask|bitset|exception|interface|valuetype"
            "|eventtype)\\s+(\\w+)"));
        const QRegularExpressionMatch m = typeHeaderRe.match(m_lastUnknown);
        if (m.hasMatch() && !state.scopes.isEmpty())
            m_modules[state.scopes.last()].skippedTypes << m.captured(1);
        else if (m.hasMatch())
            m_globalSkipped << m.captured(1);
        skipBlock(state, m_lastUnknown.isEmpty() ? QStringLiteral("block") : m_lastUnknown);
        m_lastUnknown.clear();
        return;
    }
    ++state.currentLine;
    const QString name = state.pendingModule;
    const int index = openModule(state.scopes.isEmpty() ? -1 : state.scopes.last(), name,
                                 state.pendingModuleComment);
    state.pendingModule.clear();
    state.pendingModuleComment.clear();
    state.scopes << index;
    state.inModule = true;
    state.currentModule = name;
    m_lastUnknown.clear();
}

int IdlParser::openModule(int outer, const QString &name, const QString &comment)
{
    // Found by the module around it and its own name: a scoped name would hold every name
    // above it, and nesting would cost the square of its depth.
    const QPair<int, QString> key(outer, name);
    const auto found = m_moduleIndex.constFind(key);
    if (found != m_moduleIndex.constEnd()) {
        if (m_modules.at(*found).comment.isEmpty())
            m_modules[*found].comment = comment;
        return *found;
    }
    ModuleTree::Node node;
    node.name = name;
    node.outer = outer < 0 ? -1 : m_modules.at(outer).node;
    m_tree->nodes << node;
    ParsedModule module;
    module.name = name;
    module.tree = m_tree;
    module.node = int(m_tree->nodes.size()) - 1;
    module.filePath = m_filePath;
    module.comment = comment;
    const int index = int(m_modules.size());
    m_modules << module;
    m_moduleIndex.insert(key, index);
    if (outer >= 0)
        m_enclosing.insert(outer);
    return index;
}

void IdlParser::closeBrace(ParserState &state)
{
    ++state.currentLine;
    if (!state.scopes.isEmpty())
        state.scopes.removeLast();
    state.inModule = !state.scopes.isEmpty();
    state.currentModule = state.inModule ? m_modules.at(state.scopes.last()).name : QString();
    state.pendingComment.clear();
    m_lastUnknown.clear();
}

ParsedModule &IdlParser::currentTarget(ParserState &state)
{
    if (!state.scopes.isEmpty())
        return m_modules[state.scopes.last()];
    // Declarations outside any module go to a package named after the file.
    if (m_globalModule < 0) {
        ParsedModule module;
        module.name = fileScopeName(m_filePath);
        module.filePath = m_filePath;
        m_globalModule = int(m_modules.size());
        m_modules << module;
        addWarning(QStringLiteral("declarations at global scope go to package %1").arg(module.name));
    }
    return m_modules[m_globalModule];
}

int IdlParser::moduleIndexOf(const ParsedModule &module) const
{
    // Every module handed to a declaration lives in m_modules.
    const qsizetype index = &module - m_modules.constData();
    Q_ASSERT(index >= 0 && index < m_modules.size());
    return int(index);
}

void IdlParser::parseInclude(const QString &line, QStringList &includes)
{
    static const QRegularExpression includeRe(QStringLiteral("#include\\s+\"([^\"]+)\""));
    // The usual '#include "File.idl"' is read by hand, the file name cut out once.
    const QLatin1String directive("#include");
    if (line.startsWith(directive)) {
        qsizetype i = directive.size();
        while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
            ++i;
        if (i > directive.size() && i < line.size() && line.at(i) == QLatin1Char('"')) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            if (close > i + 1) {
                const QStringView name = QStringView(line).mid(i + 1, close - i - 1);
                const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
                includes << name.mid(slash + 1).toString();
                return;
            }
        }
    }
    const QRegularExpressionMatch m = includeRe.match(line);
    if (!m.hasMatch())
        return;
    QString file = m.captured(1);
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        file = file.mid(slash + 1);
    includes << file;
}

void IdlParser::parsePragmaKeylist(const QString &line)
{
    static const QRegularExpression keylistRe(
        QStringLiteral("#pragma\\s+keylist\\s+(\\w+)\\s+(.+)"));
    static const QRegularExpression spaceRe(QStringLiteral("\\s+"));
    // A trailing comment is no key.
    QString text = line;
    const int comment = text.indexOf(QLatin1String("//"));
    if (comment >= 0)
        text.truncate(comment);
    const QRegularExpressionMatch m = keylistRe.match(text);
    if (!m.hasMatch())
        return;
    const auto found = m_structIndex.constFind(m.captured(1));
    if (found != m_structIndex.constEnd()) {
        ParsedStruct &parsed = m_modules[found->first].structs[found->second];
        parsed.hasKeylist = true;
        parsed.keyFields = m.captured(2).split(spaceRe, Qt::SkipEmptyParts);
        for (const QString &key : std::as_const(parsed.keyFields)) {
            const QString base = key.section(QLatin1Char('.'), 0, 0);
            for (ParsedAttribute &attr : parsed.attributes) {
                if (attr.name == base)
                    attr.isKey = true;
            }
        }
    }
}

void IdlParser::parseAnnotation(const QString &line, ParserState &state)
{
    if (line.startsWith(QLatin1String("@topic")))
        state.pendingComment += QLatin1String("\n@topic");
}

void IdlParser::parseTypedef(const QString &text, const QString &comment, ParsedModule &module)
{
    static const QRegularExpression seqBoundedRe(QStringLiteral(
        "typedef\\s+sequence\\s*<\\s*+([^,>]++)\\s*,\\s*(\\d+)\\s*>\\s+(\\w+)\\s*;"));
    static const QRegularExpression seqUnboundedRe(
        QStringLiteral("typedef\\s+sequence\\s*<\\s*+([^>]++)\\s*>\\s+(\\w+)\\s*;"));
    static const QRegularExpression simpleRe(QStringLiteral("typedef\\s+(\\S+)\\s+(\\w+)\\s*;"));
    // Base types of several words or with blanks inside "<...>", and array typedefs.
    static const QRegularExpression generalRe(QStringLiteral(
        "^typedef\\s+(.+?)\\s*\\b(\\w+)\\s*((?:\\[\\s*\\w*\\s*\\]\\s*)*);"));

    static const QRegularExpression nestedSeqRe(
        QStringLiteral("^typedef\\s+(sequence\\s*<.*>)\\s*(\\w+)\\s*;"));

    // Annotations on the aliased type, also inside its template arguments, are no part of it;
    // a typedef keeps none of them.
    QString line = text;
    QStringList notKept;
    const qsizetype slashes = text.indexOf(QLatin1String("//"));
    QString code = slashes < 0 ? text : text.left(slashes);
    if (code.contains(QLatin1Char('@'))) {
        takeAnnotations(code, notKept, notKept);
        line = slashes < 0 ? code : code + text.mid(slashes);
    }
    const qsizetype before = module.typedefs.size();
    const auto report = qScopeGuard([&] {
        if (module.typedefs.size() > before)
            reportAnnotations(notKept, QStringLiteral("typedef ") + module.typedefs.last().name,
                              QStringLiteral("its type"));
    });

    ParsedTypedef td;
    td.comment = comment;

    QRegularExpressionMatch m = nestedSeqRe.match(line);
    if (m.hasMatch()) {
        QString element;
        QString bound;
        if (splitSequence(normalizeTypeText(m.captured(1)), element, bound)
            && needsNestedReading(element, bound)) {
            td.name = m.captured(2);
            td.isSequence = true;
            if (isNumber(bound)) {
                td.isBounded = true;
                td.bound = bound;
            } else if (!bound.isEmpty()) {
                addWarning(QStringLiteral("typedef %1: bound %2 not kept").arg(td.name, bound));
            }
            if (element.contains(QLatin1Char('<'))) {
                td.elementType = element;
            } else {
                parseQualifiedType(innermostQualified(element), td.elementType, td.baseType);
            }
            module.typedefs << td;
            return;
        }
    }

    m = seqBoundedRe.match(line);
    if (m.hasMatch()) {
        td.elementType = m.captured(1).trimmed();
        td.bound = m.captured(2).trimmed();
        td.name = m.captured(3).trimmed();
        td.isSequence = true;
        td.isBounded = true;
    } else if ((m = seqUnboundedRe.match(line)).hasMatch()) {
        td.elementType = m.captured(1).trimmed();
        td.name = m.captured(2).trimmed();
        td.isSequence = true;
    }
    if (td.isSequence) {
        td.elementType = normalizeTypeText(td.elementType);
        if (td.elementType.contains(QLatin1String("::"))) {
            QString type;
            QString moduleName;
            parseQualifiedType(innermostQualified(td.elementType), type, moduleName);
            td.elementType = type;
            td.baseType = moduleName;
        }
        module.typedefs << td;
        return;
    }

    // A typedef keeps the IDL type it aliases: mapped to a model primitive name, typedef
    // int32 T_Int32 would alias itself.
    if ((m = simpleRe.match(line)).hasMatch()) {
        td.name = m.captured(2).trimmed();
        QString bound;
        td.baseType = withoutNamedStringBound(m.captured(1).trimmed(), bound);
        if (!bound.isEmpty())
            addWarning(QStringLiteral("typedef %1: bound %2 not kept").arg(td.name, bound));
        module.typedefs << td;
        return;
    }

    m = generalRe.match(line);
    if (m.hasMatch()) {
        const QString base = normalizeTypeText(m.captured(1));
        // A map is read with qualified arguments only as a member's type.
        const bool qualifiedMap = base.startsWith(QLatin1String("map<")) && base.contains(QLatin1String("::"));
        // An array of sequences ("typedef sequence<Geo::Point, 2> Rows[3];").
        QString sequenceBase;
        QStringList namedBounds;
        const bool sequence = base.startsWith(QLatin1String("sequence<"))
            && readSequenceBase(base, sequenceBase, namedBounds);
        if (sequence || (isReadableType(base) && !qualifiedMap)) {
            td.baseType = sequence ? sequenceBase : base;
            td.name = m.captured(2);
            for (const QString &bound : std::as_const(namedBounds))
                addWarning(QStringLiteral("typedef %1: bound %2 not kept").arg(td.name, bound));
            const QString dims = m.captured(3).remove(QLatin1Char(' '));
            if (isFixedDimensions(dims)) {
                td.arrayDims = dims;
            } else if (!dims.isEmpty()) {
                addWarning(QStringLiteral("typedef %1: array dimension %2 not kept")
                               .arg(td.name, dims));
            }
            module.typedefs << td;
            return;
        }
    }
    addWarning(QStringLiteral("typedef not read: %1").arg(shortText(line)));
}

void IdlParser::parseEnum(ParserState &state, const QString &comment, ParsedModule &module)
{
    static const QRegularExpression enumRe(QStringLiteral("enum\\s+(\\w+)"));
    static const QRegularExpression valueRe(QStringLiteral("^@value\\s*\\((.*)\\)$"));

    const QString header = state.lines.at(state.currentLine).trimmed();
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    if (!declaredName(header, QLatin1String("enum"), enumRe, nameStart, nameEnd)) {
        ++state.currentLine;
        return;
    }
    ++state.currentLine;
    // "enum E;" declares without a body.
    if (QStringView(header).mid(nameEnd).trimmed().startsWith(QLatin1Char(';')))
        return;

    ParsedEnum parsed;
    parsed.name = header.mid(nameStart, nameEnd - nameStart);
    parsed.comment = comment;
    state.inEnum = true;

    skipToBrace(state);
    if (state.currentLine >= state.lines.size()) {
        module.enums << parsed;
        return;
    }
    ++state.currentLine;

    QString pendingLiteralComment;
    QString pendingValue;
    while (state.currentLine < state.lines.size()) {
        const QString line = state.lines.at(state.currentLine).trimmed();
        if (closeBody(state)) {
            state.inEnum = false;
            break;
        }
        if (takeBodyComment(state, pendingLiteralComment))
            continue;
        if (line.isEmpty()) {
            ++state.currentLine;
            continue;
        }
        // "@value(n)" gives the next literal its value; other annotations name no literal.
        if (line.startsWith(QLatin1Char('@'))) {
            const QRegularExpressionMatch vm = valueRe.match(line);
            if (vm.hasMatch())
                pendingValue = vm.captured(1).trimmed();
            ++state.currentLine;
            continue;
        }
        QString text = line;
        QString trailing;
        const int slashes = text.indexOf(QLatin1String("//"));
        if (slashes >= 0) {
            trailing = text.mid(slashes + 2).trimmed();
            text.truncate(slashes);
        }
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(',')))
            text.chop(1);
        QString value;
        const int assign = text.indexOf(QLatin1Char('='));
        if (assign >= 0) {
            value = text.mid(assign + 1).trimmed();
            text = text.left(assign);
        }
        text = text.trimmed();
        if (isIdentifier(text)) {
            ParsedEnumLiteral literal;
            literal.name = text;
            literal.comment = trailing.isEmpty() ? pendingLiteralComment : trailing;
            literal.value = value.isEmpty() ? pendingValue : value;
            parsed.literals << literal;
            pendingLiteralComment.clear();
            pendingValue.clear();
        } else if (!text.isEmpty()) {
            addWarning(QStringLiteral("enum %1: line not read: %2").arg(parsed.name, shortText(line)));
        }
        ++state.currentLine;
    }
    module.enums << parsed;
}

void IdlParser::parseStruct(ParserState &state, const QString &comment, ParsedModule &module)
{
    static const QRegularExpression structRe(QStringLiteral("struct\\s+(\\w+)"));
    static const QRegularExpression baseRe(QStringLiteral("^\\s*:\\s*((?:\\w|::)+)"));

    const QString header = state.lines.at(state.currentLine).trimmed();
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    if (!declaredName(header, QLatin1String("struct"), structRe, nameStart, nameEnd)) {
        ++state.currentLine;
        return;
    }
    ++state.currentLine;
    const QString rest = header.mid(nameEnd);
    // A forward declaration "struct S;" has no body.
    if (rest.trimmed().startsWith(QLatin1Char(';')))
        return;

    ParsedStruct parsed;
    parsed.name = header.mid(nameStart, nameEnd - nameStart);
    parsed.comment = comment;
    state.inStruct = true;
    // A base struct follows a ":".
    if (rest.contains(QLatin1Char(':'))) {
        const QRegularExpressionMatch bm = baseRe.match(rest);
        if (bm.hasMatch()) {
            addWarning(QStringLiteral("struct %1: base struct %2 not kept (its members are not inherited)")
                           .arg(parsed.name, bm.captured(1)));
        }
    }

    skipToBrace(state);
    if (state.currentLine >= state.lines.size()) {
        addStruct(parsed, module);
        return;
    }
    ++state.currentLine;

    QString pendingMemberComment;
    QStringList pendingAnnotations;
    bool pendingKey = false;
    // Only a data struct is kept as text; a class would carry its texts for nothing, and
    // a file of a million structs holds them all until the model is built.
    const bool keepTexts = parsed.name.startsWith(QLatin1String("T_"));
    while (state.currentLine < state.lines.size()) {
        const QString line = state.lines.at(state.currentLine).trimmed();
        if (closeBody(state)) {
            state.inStruct = false;
            break;
        }
        if (takeBodyComment(state, pendingMemberComment))
            continue;
        if (line.isEmpty()) {
            ++state.currentLine;
            continue;
        }
        if (line.startsWith(QLatin1Char('@'))) {
            // A bare "@key", the usual form, needs no regular expression.
            readKeyAnnotation(line, pendingKey);
            pendingAnnotations << line;
            ++state.currentLine;
            continue;
        }
        const int before = int(parsed.attributes.size());
        const bool optional = pendingAnnotations.contains(QStringLiteral("@optional"));
        QStringList notKept;
        if (parseMemberLine(line, pendingMemberComment, pendingKey, parsed, notKept)) {
            pendingMemberComment.clear();
            // A data struct keeps its members' annotations in their text; a class keeps the
            // key and optional marks only.
            if (!keepTexts) {
                QStringList ownLines;
                for (const QString &annotation : std::as_const(pendingAnnotations)) {
                    bool key = false;
                    if (!readKeyAnnotation(annotation, key) && annotation != QLatin1String("@optional"))
                        ownLines << annotation;
                }
                notKept = ownLines + notKept;
            } else {
                notKept.clear();
            }
            for (int i = before; i < parsed.attributes.size(); ++i) {
                reportAnnotations(notKept, QStringLiteral("struct ") + parsed.name,
                                  QStringLiteral("member ") + parsed.attributes.at(i).name);
            }
            // One text per line: "long a, b" declares both members.
            if (parsed.attributes.size() > before && keepTexts) {
                QString decl = line;
                const int slashes = decl.indexOf(QLatin1String("//"));
                if (slashes >= 0)
                    decl.truncate(slashes);
                decl = decl.trimmed();
                if (decl.endsWith(QLatin1Char(';')))
                    decl.chop(1);
                pendingAnnotations << decl.trimmed();
                parsed.memberTexts << pendingAnnotations.join(QLatin1Char(' '));
            }
            for (int i = before; i < parsed.attributes.size(); ++i)
                parsed.attributes[i].isOptional = parsed.attributes.at(i).isOptional || optional;
        } else {
            addWarning(QStringLiteral("struct %1: line not read: %2").arg(parsed.name, shortText(line)));
        }
        pendingKey = false;
        pendingAnnotations.clear();
        ++state.currentLine;
    }
    dropExportHeader(parsed);
    addStruct(parsed, module);
}

void IdlParser::parseUnion(ParserState &state, const QString &comment, ParsedModule &module)
{
    static const QRegularExpression headerRe(
        QStringLiteral("^union\\s+(\\w+)\\s+switch\\s*\\(([^)]*)\\)"));
    const QString header = state.lines.at(state.currentLine).trimmed();
    // The model keeps no discriminator, nor the annotations on its type.
    QString plainHeader = header;
    QStringList notKept;
    takeAnnotations(plainHeader, notKept, notKept);
    const QRegularExpressionMatch hm = headerRe.match(plainHeader.trimmed());
    if (!hm.hasMatch()) {
        skipBlock(state, header);
        return;
    }
    ParsedUnion parsed;
    parsed.name = hm.captured(1);
    parsed.comment = comment;
    reportAnnotations(notKept, QStringLiteral("union ") + parsed.name, QStringLiteral("its discriminator"));
    parsed.discriminator = normalizeTypeText(hm.captured(2));
    ++state.currentLine;
    skipToBrace(state);
    if (state.currentLine < state.lines.size())
        ++state.currentLine;

    QString pendingComment;
    QStringList pendingLabels;
    while (state.currentLine < state.lines.size()) {
        const QString line = state.lines.at(state.currentLine).trimmed();
        if (closeBody(state))
            break;
        if (takeBodyComment(state, pendingComment))
            continue;
        ++state.currentLine;
        if (line.isEmpty() || line.startsWith(QLatin1Char('@')))
            continue;
        // Labels ("case X :", "default :") may share the line with the member.
        QString rest = line;
        while (true) {
            const bool isCase = startsWithKeyword(rest, QLatin1String("case"));
            if (!isCase && !startsWithKeyword(rest, QLatin1String("default")))
                break;
            int colon = -1;
            for (int i = 0; i < rest.size(); ++i) {
                if (rest.at(i) != QLatin1Char(':'))
                    continue;
                if (i + 1 < rest.size() && rest.at(i + 1) == QLatin1Char(':')) {
                    ++i;
                    continue;
                }
                colon = i;
                break;
            }
            if (colon < 0)
                break;
            pendingLabels << (isCase ? rest.mid(4, colon - 4).trimmed() : QStringLiteral("default"));
            rest = rest.mid(colon + 1).trimmed();
        }
        if (rest.isEmpty())
            continue;
        ParsedStruct members;
        members.name = parsed.name;
        const int before = int(m_warnings.size());
        // A case keeps none of the annotations before its type.
        QStringList notKept;
        if (!parseMemberLine(rest, pendingComment, false, members, notKept, false)) {
            addWarning(QStringLiteral("union %1: line not read: %2").arg(parsed.name, shortText(line)));
            continue;
        }
        const bool lossy = m_warnings.size() > before;
        for (const ParsedAttribute &member : std::as_const(members.attributes)) {
            reportAnnotations(notKept, QStringLiteral("union ") + parsed.name,
                              QStringLiteral("case ") + member.name);
            if (member.isSequence || !member.arrayDims.isEmpty() || lossy) {
                addWarning(QStringLiteral("union %1: case %2 not carried (a case holds one plain member)")
                               .arg(parsed.name, member.name));
                continue;
            }
            parsed.cases << member;
            parsed.labels << pendingLabels.value(0);
        }
        pendingLabels.clear();
        pendingComment.clear();
    }

    // The exporter writes a union after an enumeration E_<union> whose literals are its
    // labels L_<union>_<case>; that enumeration comes back with the union, so it is not
    // converted a second time.
    bool regenerated = false;
    for (int i = 0; i < module.enums.size() && !regenerated; ++i) {
        const ParsedEnum &e = module.enums.at(i);
        if (e.name != parsed.discriminator || e.literals.size() != parsed.cases.size())
            continue;
        regenerated = true;
        for (int c = 0; c < parsed.cases.size(); ++c) {
            QString caseName = parsed.cases.at(c).name;
            if (caseName.startsWith(QLatin1String("A_")))
                caseName = caseName.mid(2);
            const QString label = QStringLiteral("L_") + parsed.name + QLatin1Char('_') + caseName;
            regenerated = regenerated && e.literals.at(c).name == label
                && parsed.labels.at(c) == label;
        }
        if (regenerated) {
            module.enums.removeAt(i);
            addNote(QStringLiteral("enum %1 is the discriminator of union %2 and is written again with it")
                        .arg(parsed.discriminator, parsed.name));
        }
    }
    if (!regenerated) {
        addWarning(QStringLiteral("union %1: discriminator %2 and case labels not kept "
                                  "(a re-export writes its own enumeration E_%1)")
                       .arg(parsed.name, shortText(parsed.discriminator)));
    }
    module.unions << parsed;
}

void IdlParser::reportAnnotations(const QStringList &annotations, const QString &owner,
                                  const QString &what)
{
    for (const QString &annotation : annotations)
        addWarning(QStringLiteral("%1: annotation %2 of %3 not kept").arg(owner, shortText(annotation), what));
}

void IdlParser::dropExportHeader(ParsedStruct &parsed)
{
    // The exporter opens every class struct with these two members and writes them again
    // on every export; kept as members they would be declared twice.
    const QList<ParsedAttribute> &a = parsed.attributes;
    if (a.size() < 2 || a.at(0).name != QLatin1String("A_sourceID")
        || a.at(0).typeName != QLatin1String("T_IdentifierType")
        || a.at(1).name != QLatin1String("A_metadata")
        || a.at(1).typeName != QLatin1String("T_MetadataType"))
        return;
    parsed.attributes.remove(0, 2);
    if (parsed.memberTexts.size() >= 2)
        parsed.memberTexts.remove(0, 2);
    parsed.keyFields.removeAll(QStringLiteral("A_sourceID"));
    addNote(QStringLiteral("struct %1: header members A_sourceID and A_metadata are written again by an export")
                .arg(parsed.name));
}

bool IdlParser::closeBody(ParserState &state) const
{
    const QString line = state.lines.at(state.currentLine).trimmed();
    if (line.startsWith(QLatin1String("};"))) {
        ++state.currentLine;
        return true;
    }
    if (line != QLatin1String("}"))
        return false;
    ++state.currentLine;
    // "}" with its ";" on the next line.
    if (state.currentLine < state.lines.size()
        && state.lines.at(state.currentLine).trimmed().startsWith(QLatin1Char(';')))
        ++state.currentLine;
    return true;
}

bool IdlParser::takeBodyComment(ParserState &state, QString &pending) const
{
    const QString line = state.lines.at(state.currentLine).trimmed();
    if (line.startsWith(QLatin1String("//"))) {
        if (!pending.isEmpty())
            pending += QLatin1Char('\n');
        pending += line.mid(2).trimmed();
        ++state.currentLine;
        return true;
    }
    if (line.startsWith(QLatin1String("/**"))) {
        pending = extractBlockComment(state);
        return true;
    }
    return false;
}

void IdlParser::skipToBrace(ParserState &state) const
{
    // A documentation block between header and brace may itself hold a brace.
    while (state.currentLine < state.lines.size()) {
        const QString line = state.lines.at(state.currentLine);
        if (line.startsWith(QLatin1String("/**")))
            extractBlockComment(state);
        else if (line.contains(QLatin1Char('{')))
            return;
        else
            ++state.currentLine;
    }
}

void IdlParser::addStruct(const ParsedStruct &parsed, ParsedModule &module)
{
    // A keylist pragma names the first struct of its name.
    if (!m_structIndex.contains(parsed.name))
        m_structIndex.insert(parsed.name, {moduleIndexOf(module), int(module.structs.size())});
    module.structs << parsed;
}

bool IdlParser::parseMemberLine(const QString &line, const QString &pendingComment,
                                bool keyAnnotation, ParsedStruct &parsed, QStringList &notKept,
                                bool structMember)
{
    bool optional = false;
    auto finish = [&](ParsedAttribute attr, const QString &trailing) {
        attr.trailingComment = trailing;
        attr.comment = trailing.isEmpty() ? pendingComment : trailing;
        attr.isOptional = attr.isOptional || optional;
        if (keyAnnotation) {
            attr.isKey = true;
            parsed.hasKeylist = true;
            if (!parsed.keyFields.contains(attr.name))
                parsed.keyFields << attr.name;
        }
        parsed.attributes << std::move(attr);
    };

    // Declaration and trailing comment.
    QString decl = line;
    QString trailing;
    const int slashes = int(line.indexOf(QLatin1String("//")));
    if (slashes >= 0) {
        decl = line.left(slashes).trimmed();
        trailing = line.mid(slashes + 2).trimmed();
    }
    // Annotations before the type, also inside its template arguments, are no part of it.
    // Before everything else, a struct member's key and optional marks mean what they mean
    // on a line of their own.
    QStringList front;
    QStringList inner;
    takeAnnotations(decl, front, inner);
    const bool annotated = !front.isEmpty() || !inner.isEmpty();
    for (const QString &annotation : std::as_const(front)) {
        bool key = false;
        if (structMember && readKeyAnnotation(annotation, key))
            keyAnnotation = key;
        else if (structMember && annotation == QLatin1String("@optional"))
            optional = true;
        else
            notKept << annotation;
    }
    notKept << inner;
    if (annotated)
        decl = decl.trimmed();
    // What the simple layout's searches read: the line without its annotations.
    const QString plainLine = annotated ? decl + QLatin1String(" //") + trailing : line;
    if (decl.endsWith(QLatin1Char(';'))) {
        decl.chop(1);
        QList<ParsedAttribute> members;
        if (readDeclaration(decl.trimmed(), parsed.name, members)) {
            for (ParsedAttribute &attr : members)
                finish(std::move(attr), trailing);
            return true;
        }
    }

    // Whatever the structured reading does not take, the line searches of the simple
    // one-member layout may still find.
    ParsedAttribute attr;
    if (!readSimpleMember(plainLine, attr, trailing))
        return false;
    finish(std::move(attr), trailing);
    return true;
}

bool IdlParser::readDeclaration(const QString &decl, const QString &structName,
                                QList<ParsedAttribute> &members)
{
    static const QRegularExpression declaratorRe(
        QStringLiteral("^(\\w+)\\s*((?:\\[\\s*\\w*\\s*\\]\\s*)*)$"));

    QString typeText;
    QString declarators;
    splitDeclaration(decl, typeText, declarators);
    typeText = normalizeTypeText(typeText);
    // A plain name (the common declarator) needs no regular expression.
    const QStringList names = declarators.contains(QLatin1Char(','))
        ? splitTopLevel(declarators) : QStringList{declarators.trimmed()};
    bool namesOk = !names.isEmpty();
    for (const QString &name : names)
        namesOk = namesOk && (isAsciiWordRun(name) || declaratorRe.match(name).hasMatch());
    if (!namesOk || typeText.isEmpty())
        return false;

    ParsedAttribute proto;
    QString namedBound;
    if (!readMemberType(typeText, proto, namedBound))
        return false;
    for (const QString &declarator : names) {
        ParsedAttribute attr = proto;
        QString dims;
        if (isAsciiWordRun(declarator)) {
            attr.name = declarator;
        } else {
            const QRegularExpressionMatch dm = declaratorRe.match(declarator);
            attr.name = dm.captured(1);
            dims = dm.captured(2).remove(QLatin1Char(' '));
        }
        if (isFixedDimensions(dims)) {
            attr.arrayDims = dims;
        } else if (!dims.isEmpty()) {
            addWarning(QStringLiteral("struct %1: array dimension %2 of member %3 not kept")
                           .arg(structName, dims, attr.name));
        }
        if (!namedBound.isEmpty()) {
            addWarning(QStringLiteral("struct %1: bound %2 of member %3 not kept")
                           .arg(structName, namedBound, attr.name));
        }
        members << std::move(attr);
    }
    return true;
}

bool IdlParser::readMemberType(QString typeText, ParsedAttribute &proto, QString &namedBound) const
{
    if (typeText.startsWith(QLatin1String("sequence<"))) {
        QString element;
        QString bound;
        if (splitSequence(typeText, element, bound) && needsNestedReading(element, bound)) {
            proto.isSequence = true;
            proto.elementType = element;
            if (isNumber(bound)) {
                proto.isBounded = true;
                proto.bound = bound;
            } else {
                namedBound = bound;
            }
        } else {
            parseSequenceType(typeText, proto);
        }
        if (!proto.isSequence)
            return false;
        proto.typeName = QStringLiteral("sequence");
        // A template element keeps its text whole; a name loses its qualifier.
        if (!proto.elementType.contains(QLatin1Char('<'))) {
            QString plain;
            parseQualifiedType(innermostQualified(proto.elementType), plain, proto.elementModule);
            proto.elementType = plain;
        }
        return true;
    }
    if (!isReadableType(typeText))
        return false;
    QString type;
    typeText = withoutNamedStringBound(typeText, namedBound);
    // A map's arguments keep their qualifiers; the model builder resolves each one.
    if (typeText.startsWith(QLatin1String("map<")))
        type = typeText;
    else
        parseQualifiedType(innermostQualified(typeText), type, proto.typeModule);
    proto.typeName = mapPrimitiveType(type);
    return true;
}

bool IdlParser::readSimpleMember(const QString &line, ParsedAttribute &attr, QString &trailing) const
{
    static const QRegularExpression seqBoundedAttrRe(QStringLiteral(
        "sequence\\s*<\\s*+([^,>]++)\\s*,\\s*(\\d+)\\s*>\\s+(A_\\w+|\\w+)\\s*;\\s*(?://(.*))?"));
    static const QRegularExpression seqUnboundedAttrRe(QStringLiteral(
        "sequence\\s*<\\s*+([^>]++)\\s*>\\s+(A_\\w+|\\w+)\\s*;\\s*(?://(.*))?"));
    // The look-behind lets a search fail at once inside a word, so a long line costs
    // linear time instead of one scan per character.
    static const QRegularExpression attrRe(
        QStringLiteral("(?<!\\w)((?:\\w+::)?\\w+)\\s+(A_\\w+|\\w+)\\s*;\\s*(?://(.*))?"));

    QRegularExpressionMatch m = seqBoundedAttrRe.match(line);
    if (m.hasMatch()) {
        attr.name = m.captured(3).trimmed();
        attr.isSequence = true;
        attr.isBounded = true;
        attr.bound = m.captured(2).trimmed();
        parseQualifiedType(m.captured(1).trimmed(), attr.elementType, attr.elementModule);
        attr.typeName = QStringLiteral("sequence");
        trailing = m.captured(4).trimmed();
        return true;
    }
    if ((m = seqUnboundedAttrRe.match(line)).hasMatch()) {
        attr.name = m.captured(2).trimmed();
        attr.isSequence = true;
        parseQualifiedType(m.captured(1).trimmed(), attr.elementType, attr.elementModule);
        attr.typeName = QStringLiteral("sequence");
        trailing = m.captured(3).trimmed();
        return true;
    }
    if ((m = attrRe.match(line)).hasMatch()) {
        attr.name = m.captured(2).trimmed();
        parseQualifiedType(m.captured(1).trimmed(), attr.typeName, attr.typeModule);
        attr.typeName = mapPrimitiveType(attr.typeName);
        trailing = m.captured(3).trimmed();
        return true;
    }
    return false;
}

QString IdlParser::extractBlockComment(ParserState &state) const
{
    const QString first = state.lines.at(state.currentLine).trimmed();
    ++state.currentLine;
    if (first.endsWith(QLatin1String("*/")) && first.size() >= 5) {
        return first.mid(3).chopped(2).trimmed();
    }
    QString result = first.mid(3).trimmed();
    while (state.currentLine < state.lines.size()) {
        QString line = state.lines.at(state.currentLine).trimmed();
        ++state.currentLine;
        if (line.endsWith(QLatin1String("*/"))) {
            line.chop(2);
            line = line.trimmed();
            if (line.startsWith(QLatin1Char('*')))
                line = line.mid(1).trimmed();
            if (!line.isEmpty()) {
                if (!result.isEmpty())
                    result += QLatin1Char('\n');
                result += line;
            }
            break;
        }
        if (line.startsWith(QLatin1Char('*')))
            line = line.mid(1).trimmed();
        if (!line.isEmpty()) {
            if (!result.isEmpty())
                result += QLatin1Char('\n');
            result += line;
        }
    }
    return result;
}

void IdlParser::parseQualifiedType(const QString &qualified, QString &typeName,
                                   QString &moduleName) const
{
    const int sep = qualified.indexOf(QLatin1String("::"));
    if (sep < 0) {
        typeName = qualified;
        moduleName.clear();
        return;
    }
    moduleName = qualified.left(sep);
    typeName = qualified.mid(sep + 2);
}

QString IdlParser::extractSingleLineComment(const QString &line) const
{
    const int pos = line.indexOf(QLatin1String("//"));
    if (pos < 0)
        return QString();
    return line.mid(pos + 2).trimmed();
}

QString IdlParser::accumulateComments(ParserState &state)
{
    QString result;
    while (state.currentLine < state.lines.size()) {
        const QString line = state.lines.at(state.currentLine).trimmed();
        if (line.startsWith(QLatin1String("/**"))) {
            result = extractBlockComment(state);
        } else if (line.startsWith(QLatin1String("//"))) {
            if (!result.isEmpty())
                result += QLatin1Char('\n');
            result += extractSingleLineComment(line);
            ++state.currentLine;
        } else {
            break;
        }
    }
    return result;
}

namespace {

// Attributes and typedefs carry the same sequence fields.
template <typename Record>
void readSequence(const QString &text, Record &record)
{
    static const QRegularExpression boundedRe(
        QStringLiteral("sequence\\s*<\\s*+([^,>]++)\\s*,\\s*(\\d+)\\s*>"));
    static const QRegularExpression unboundedRe(QStringLiteral("sequence\\s*<\\s*+([^>]++)\\s*>"));
    QRegularExpressionMatch m = boundedRe.match(text);
    if (m.hasMatch()) {
        record.isSequence = true;
        record.isBounded = true;
        record.elementType = m.captured(1).trimmed();
        record.bound = m.captured(2).trimmed();
        return;
    }
    m = unboundedRe.match(text);
    if (m.hasMatch()) {
        record.isSequence = true;
        record.elementType = m.captured(1).trimmed();
    }
}

} // namespace

void IdlParser::parseSequenceType(const QString &text, ParsedAttribute &attr) const
{
    readSequence(text, attr);
}

void IdlParser::parseSequenceTypedef(const QString &text, ParsedTypedef &td) const
{
    readSequence(text, td);
}

} // namespace idl2quillmar
} // namespace quillmar
