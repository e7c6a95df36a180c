#include "parser/GuidByteScanner.h"

#include <QRegularExpression>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmar {

namespace {

// What the token scan does with an element, given what holds it.
enum class Role {
    Container, // entered: its children are looked at for model elements
    Element,   // a model element ("I..." tag) whose `_id` and `_name` are indexed
    Stub,      // an ISubsystem inside a package, looked at for a stub only
    Value,     // a text child that is kept
    Skip       // read over
};

enum class Field { None, Id, Name, FileName };

// One open element. Plain data, so that the many elements read over cost no heap work; what
// a model element or stub collects lives in a Record of its own.
struct Frame
{
    const char *tag = nullptr;
    int tagSize = 0;
    Role role = Role::Skip;
    Field field = Field::None;
    bool package = false;
    int level = 0;
};

// The texts of an open model element or stub. Elements and stubs nest, so the records form a
// stack of their own: the innermost open one is the last.
struct Record
{
    QString id;
    QString name;
    QString fileName;
    QString location;
};

// Byte classes, looked up instead of compared one by one in the loops every byte goes through.
enum : unsigned char {
    SpaceClass = 1,     // white space between markup: space, tab, line feed
    NameStartClass = 2, // may start a name
    NameClass = 4,      // may continue a name
    TextClass = 8,      // passes as is in character data
    ValueClass = 16     // passes as is in an attribute value of either quote
};

struct ByteClasses
{
    unsigned char of[256] = {};

    constexpr ByteClasses()
    {
        for (int c = 0x20; c < 0x80; ++c) {
            if (c != '<' && c != '&' && c != ']')
                of[c] |= TextClass;
            if (c != '<' && c != '&' && c != '"' && c != '\'')
                of[c] |= ValueClass;
        }
        for (unsigned char c : {'\t', '\n'})
            of[c] |= TextClass | ValueClass | SpaceClass;
        of[int(' ')] |= SpaceClass;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] |= NameStartClass | NameClass;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] |= NameStartClass | NameClass;
        for (int c = '0'; c <= '9'; ++c)
            of[c] |= NameClass;
        of[int('_')] |= NameStartClass | NameClass;
        of[int('.')] |= NameClass;
        of[int('-')] |= NameClass;
    }
};

constexpr ByteClasses classes;

inline bool is(char c, unsigned char byteClass)
{
    return classes.of[static_cast<unsigned char>(c)] & byteClass;
}

inline bool isSpace(char c)
{
    return is(c, SpaceClass);
}

inline bool isNameStart(unsigned char c)
{
    return classes.of[c] & NameStartClass;
}

inline bool isNameChar(unsigned char c)
{
    return classes.of[c] & NameClass;
}

// The first byte from p on that character data cannot pass over as is: markup, a reference,
// ']', a control character other than tab and line feed, or a byte of a multi-byte character.
// Most of a file is text and white space between tags, so this goes 16 bytes at a time.
inline const char *textStop(const char *p, const char *end)
{
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i bracket = _mm_set1_epi8(']');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, amp)),
                                           _mm_cmpeq_epi8(v, bracket));
        // Signed: below 0x20, or 0x80 and up.
        const __m128i low = _mm_cmplt_epi8(v, space);
        const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lineFeed));
        const int mask = _mm_movemask_epi8(_mm_or_si128(marks, _mm_andnot_si128(allowed, low)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && is(*p, TextClass))
        ++p;
    return p;
}

// The first byte from p on that cannot continue a name.
inline const char *nameEnd(const char *p, const char *end)
{
#ifdef __SSE2__
    // Signed compares: bytes from 0x80 up are below every range.
    const auto within = [](__m128i v, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(char(high + 1))));
    };
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i letters = _mm_or_si128(within(v, 'a', 'z'), within(v, 'A', 'Z'));
        const __m128i others = _mm_or_si128(within(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        const __m128i ok = _mm_or_si128(_mm_or_si128(letters, others), within(v, '0', '9'));
        const int mask = ~_mm_movemask_epi8(ok) & 0xffff;
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && isNameChar(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Tags are short: words compared inline beat a call into the library.
inline bool sameBytes(const char *a, const char *b, int size)
{
    for (; size >= 8; size -= 8, a += 8, b += 8) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    if (size >= 4) {
        quint32 x;
        quint32 y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        if (x != y)
            return false;
        size -= 4;
        a += 4;
        b += 4;
    }
    for (int i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

template <int N>
bool tagIs(const Frame &frame, const char (&name)[N])
{
    return frame.tagSize == N - 1 && sameBytes(frame.tag, name, N - 1);
}

class Scanner
{
public:
    Scanner(const QByteArray &data, const QString &path, GuidScan &out)
        : m_begin(data.constData()), m_p(m_begin), m_end(m_begin + data.size()),
          m_lineStart(m_begin), m_counted(m_begin), m_path(path), m_out(out)
    {
        m_stack.reserve(64);
    }

    bool run()
    {
        if (!declaration())
            return false;
        bool rootSeen = false;
        while (m_p < m_end) {
            if (*m_p != '<') {
                if (!text())
                    return false;
                continue;
            }
            if (m_end - m_p < 2)
                return fail("a '<' at the end of the file");
            if (m_p[1] == '/') {
                if (!endTag())
                    return false;
                if (m_stack.empty())
                    break;
            } else if (isNameStart(static_cast<unsigned char>(m_p[1]))) {
                if (rootSeen && m_stack.empty())
                    return fail("a second root element");
                rootSeen = true;
                if (!startTag())
                    return false;
                if (m_stack.empty())
                    break;
            } else if (startsWith("<!--")) {
                if (!comment())
                    return false;
            } else {
                return unsupportedMarkup();
            }
        }
        if (!rootSeen)
            return fail("no root element");
        if (!m_stack.empty())
            return fail("the file ends inside an element");
        // After the root only white space and comments.
        while (m_p < m_end) {
            if (isSpace(*m_p))
                ++m_p;
            else if (startsWith("<!--") && comment())
                continue;
            else
                return m_reason.isEmpty() ? fail("text after the root element") : false;
        }
        m_out.result.references = std::move(m_references);
        return true;
    }

    const QString &reason() const { return m_reason; }

private:
    // Records why the file is left to the token reader, with the line it stopped at.
    bool fail(const char *why)
    {
        qint64 line = 1;
        for (const char *q = m_begin; q < m_p && q < m_end; ++q)
            line += *q == '\n';
        m_reason = QStringLiteral("%1 (line %2)").arg(QLatin1String(why)).arg(line);
        return false;
    }

    bool startsWith(const char *text) const
    {
        const qsizetype size = qsizetype(std::strlen(text));
        return m_end - m_p >= size && std::memcmp(m_p, text, size) == 0;
    }

    bool unsupportedMarkup()
    {
        if (startsWith("<![CDATA["))
            return fail("CDATA");
        if (startsWith("<!"))
            return fail("a DOCTYPE or other declaration");
        if (startsWith("<?"))
            return fail("a processing instruction");
        return fail("a '<' that starts no markup");
    }

    bool declaration()
    {
        static const char bom[] = "\xef\xbb\xbf";
        const bool bomSeen = m_end - m_p >= 3 && std::memcmp(m_p, bom, 3) == 0;
        if (bomSeen)
            m_p += 3; // a UTF-8 byte-order mark, as Windows editors write it
        static const char open[] = "<?xml";
        if (m_end - m_p < 6 || std::memcmp(m_p, open, 5) != 0 || !isSpace(m_p[5])) {
            // No declaration: UTF-8, nothing before the root.
            if (m_p < m_end && *m_p == '<')
                return true;
            return fail(m_p == m_end ? "an empty file" : "not XML, or not UTF-8");
        }
        const char *close = m_p + 5;
        while (close + 1 < m_end && !(close[0] == '?' && close[1] == '>'))
            ++close;
        if (close + 1 >= m_end)
            return fail("an unterminated XML declaration");
        // The token reader never sees a CR; a file that holds one is read again without them.
        if (std::memchr(m_p, '\r', size_t(close - m_p)))
            return fail("a carriage return");
        // XML separates the pseudo-attributes by space, tab and line feed only; the split
        // below would take form feeds and vertical tabs for white space too.
        const size_t declarationSize = size_t(close - m_p);
        if (std::memchr(m_p, '\f', declarationSize) || std::memchr(m_p, '\v', declarationSize))
            return fail("an XML declaration of another form");
        // Pseudo-attributes in their fixed order: version, encoding, standalone.
        const QByteArray body = QByteArray(m_p + 5, int(close - m_p - 5)).simplified();
        const QList<QByteArray> parts = body.split(' ');
        static const char *const keys[] = {"version", "encoding", "standalone"};
        int next = 0;
        bool versionSeen = false;
        for (const QByteArray &part : parts) {
            const int eq = int(part.indexOf('='));
            if (eq <= 0 || part.size() < eq + 3)
                return fail("an XML declaration of another form");
            const QByteArray key = part.left(eq);
            const char quote = part.at(eq + 1);
            if ((quote != '"' && quote != '\'') || part.back() != quote)
                return fail("an XML declaration of another form");
            const QByteArray value = part.mid(eq + 2, part.size() - eq - 3);
            while (next < 3 && key != keys[next])
                ++next;
            if (next == 3)
                return fail("an XML declaration of another form");
            if (next == 0) {
                if (value != "1.0")
                    return fail("an XML version other than 1.0");
                versionSeen = true;
            } else if (next == 1) {
                // A file in the archive's Windows or ISO code page that holds only ASCII (names
                // outside it are written as %XX escapes) reads as it would in UTF-8.
                if (value.toUpper() != "UTF-8"
                    && (bomSeen || !asciiCodePage(value) || !asciiOnly()))
                    return fail("an encoding other than UTF-8");
            } else if (value != "yes" && value != "no") {
                return fail("an XML declaration of another form");
            }
            ++next;
        }
        if (!versionSeen)
            return fail("an XML declaration without version");
        m_p = close + 2;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p < m_end && *m_p == '<')
            return true;
        return fail("text before the root element");
    }

    // Windows and ISO single-byte code pages, and ASCII: each reads ASCII bytes as ASCII.
    static bool asciiCodePage(const QByteArray &name)
    {
        static const QRegularExpression known(
            QStringLiteral("^(windows-125[0-8]|cp125[0-8]|iso-8859-([1-9]|1[0-5])|latin1|us-ascii)$"),
            QRegularExpression::CaseInsensitiveOption);
        return known.match(QString::fromLatin1(name)).hasMatch();
    }

    bool asciiOnly() const
    {
        for (const char *q = m_begin; q < m_end; ++q) {
            if (static_cast<unsigned char>(*q) >= 0x80)
                return false;
        }
        return true;
    }

    // A comment, wherever it stands: read over, also inside a kept value (the token reader
    // joins the text on both sides of it).
    bool comment()
    {
        const char *q = m_p + 4;
        while (q < m_end) {
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c == '-' && m_end - q >= 2 && q[1] == '-') {
                if (m_end - q >= 3 && q[2] == '>') {
                    m_p = q + 3;
                    return true;
                }
                return fail("'--' inside a comment");
            }
            if (!character(q))
                return false;
        }
        return fail("an unterminated comment");
    }

    // Character data up to the next '<': checked, and kept when a value is being read.
    bool text()
    {
        const char *start = m_p;
        const bool value = !m_stack.empty() && m_stack.back().role == Role::Value;
        const char *run = m_p;
        for (;;) {
            m_p = textStop(m_p, m_end);
            if (m_p >= m_end || *m_p == '<')
                break;
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == ']') {
                if (m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                    return fail("']]>' in text");
                ++m_p;
            } else if (c == '&') {
                QByteArray decoded;
                const char *after = reference(m_p, decoded);
                if (!after)
                    return false;
                if (value) {
                    m_text.append(run, size_t(m_p - run));
                    m_text.append(decoded.constData(), size_t(decoded.size()));
                }
                m_p = after;
                run = m_p;
            } else if (c >= 0x80) {
                if (!utf8(m_p))
                    return fail("bytes that are not UTF-8");
            } else {
                return fail("a control character");
            }
        }
        if (value) {
            m_text.append(run, size_t(m_p - run));
        } else if (m_stack.empty()) {
            for (const char *q = start; q < m_p; ++q) {
                if (!isSpace(*q)) {
                    m_p = q;
                    return fail(m_out.entries.isEmpty() && m_references.isEmpty()
                                    ? "text before the root element"
                                    : "text after the root element");
                }
            }
        }
        return true;
    }

    // A standard entity or a character reference, decoded as UTF-8; null (with the reason)
    // for anything else.
    const char *reference(const char *at, QByteArray &decoded)
    {
        if (m_end - at >= 3 && at[1] == '#')
            return characterReference(at, decoded);
        char c = 0;
        const char *after = entity(at, c);
        if (!after) {
            fail("an entity other than the five standard ones");
            return nullptr;
        }
        decoded = QByteArray(1, c);
        return after;
    }

    // "&#N;" or "&#xH;" naming a character XML allows.
    const char *characterReference(const char *at, QByteArray &decoded)
    {
        const char *q = at + 2;
        const bool hex = q < m_end && *q == 'x';
        q += hex ? 1 : 0;
        const char *digits = q;
        uint code = 0;
        while (q < m_end && q - digits < 8) {
            const char c = *q;
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            code = code * (hex ? 16 : 10) + uint(digit);
            ++q;
        }
        const bool allowed = code == 0x9 || code == 0xa || code == 0xd
            || (code >= 0x20 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0xfffd)
            || (code >= 0x10000 && code <= 0x10ffff);
        if (q == digits || q >= m_end || *q != ';' || !allowed) {
            fail("a character reference the reader refuses");
            return nullptr;
        }
        const char32_t character = code;
        decoded = QString::fromUcs4(&character, 1).toUtf8();
        return q + 1;
    }

    // One of the five standard entities; null for anything else.
    const char *entity(const char *at, char &decoded) const
    {
        struct Known
        {
            const char *text;
            int size;
            char value;
        };
        static const Known known[] = {{"&lt;", 4, '<'},   {"&gt;", 4, '>'},
                                      {"&amp;", 5, '&'},  {"&quot;", 6, '"'},
                                      {"&apos;", 6, '\''}};
        for (const Known &k : known) {
            if (m_end - at >= k.size && std::memcmp(at, k.text, k.size) == 0) {
                decoded = k.value;
                return at + k.size;
            }
        }
        return nullptr;
    }

    // One character of a comment or an attribute value: tab, line feed, printable ASCII or
    // well-formed UTF-8; advances past it.
    bool character(const char *&at)
    {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c >= 0x80) {
            if (!utf8(at))
                return fail("bytes that are not UTF-8");
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            return fail("a control character");
        } else {
            ++at;
        }
        return true;
    }

    // A well-formed UTF-8 sequence of a character XML allows; advances past it.
    bool utf8(const char *&at) const
    {
        const unsigned char c = static_cast<unsigned char>(*at);
        int more = 0;
        uint code = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (m_end - at <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            const unsigned char d = static_cast<unsigned char>(at[i]);
            if ((d & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3f);
        }
        static const uint least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)
            || code == 0xfffe || code == 0xffff)
            return false;
        at += more + 1;
        return true;
    }

    bool name(const char *&at) const
    {
        if (at >= m_end || !isNameStart(static_cast<unsigned char>(*at)))
            return false;
        at = nameEnd(at + 1, m_end);
        // A prefixed or non-ASCII name is left to the token reader.
        return at < m_end && static_cast<unsigned char>(*at) < 0x80 && *at != ':';
    }

    bool badName(const char *at)
    {
        if (at < m_end && *at == ':')
            return fail("a prefixed name");
        if (at < m_end && static_cast<unsigned char>(*at) >= 0x80)
            return fail("a non-ASCII name");
        return fail("malformed markup");
    }

    bool startTag()
    {
        const char *tag = m_p + 1;
        const char *q = tag;
        if (!name(q))
            return badName(q);
        const int tagSize = int(q - tag);
        bool selfClosing = false;
        if (!attributes(q, selfClosing))
            return false;
        m_p = q;

        Frame frame;
        frame.tag = tag;
        frame.tagSize = tagSize;
        if (!assignRole(frame))
            return false;
        m_stack.push_back(frame);
        if (selfClosing)
            close();
        return true;
    }

    // The attributes of a start tag, up to and past its '>' or "/>": checked, not kept.
    bool attributes(const char *&q, bool &selfClosing)
    {
        const char *seen[16];
        int seenSizes[16];
        int count = 0;
        for (;;) {
            const char *before = q;
            while (q < m_end && isSpace(*q))
                ++q;
            if (q >= m_end)
                return fail("the file ends inside a tag");
            if (*q == '>') {
                ++q;
                return true;
            }
            if (*q == '/') {
                if (q + 1 >= m_end || q[1] != '>')
                    return fail("malformed markup");
                q += 2;
                selfClosing = true;
                return true;
            }
            if (q == before)
                return fail("malformed markup"); // attributes are separated by white space
            const char *attribute = q;
            if (!name(q))
                return badName(q);
            const int attributeSize = int(q - attribute);
            if (attributeSize == 5 && std::memcmp(attribute, "xmlns", 5) == 0)
                return fail("a namespace declaration");
            if (count == 16)
                return fail("more than 16 attributes on an element");
            for (int i = 0; i < count; ++i) {
                if (seenSizes[i] == attributeSize && std::memcmp(seen[i], attribute, attributeSize) == 0)
                    return fail("a repeated attribute");
            }
            seen[count] = attribute;
            seenSizes[count] = attributeSize;
            ++count;
            while (q < m_end && isSpace(*q))
                ++q;
            if (q >= m_end || *q != '=')
                return fail("malformed markup");
            ++q;
            while (q < m_end && isSpace(*q))
                ++q;
            if (!attributeValue(q))
                return false;
        }
    }

    // A quoted attribute value, from its opening quote to past its closing one.
    bool attributeValue(const char *&q)
    {
        if (q >= m_end || (*q != '"' && *q != '\''))
            return fail("malformed markup");
        const char quote = *q++;
        for (;;) {
            while (q < m_end && is(*q, ValueClass))
                ++q;
            if (q >= m_end || *q == quote)
                break;
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c == '"' || c == '\'') {
                ++q; // the other quote
            } else if (c == '<') {
                return fail("'<' in an attribute value");
            } else if (c == '&') {
                QByteArray decoded;
                q = reference(q, decoded);
                if (!q)
                    return false;
            } else if (!character(q)) {
                return false;
            }
        }
        if (q >= m_end)
            return fail("the file ends inside a tag");
        ++q;
        return true;
    }

    // What the scan does with the element just opened, from what holds it; false (with the
    // reason) for markup inside a kept value.
    bool assignRole(Frame &frame)
    {
        const Role parent = m_stack.empty() ? Role::Container : m_stack.back().role;
        switch (parent) {
        case Role::Container:
            if (frame.tagSize >= 2 && frame.tag[0] == 'I') {
                frame.role = Role::Element;
                frame.package = tagIs(frame, "ISubsystem");
                m_records.emplace_back();
                if (frame.package)
                    m_records.back().location = location();
            } else {
                frame.role = Role::Container;
            }
            return true;
        case Role::Element:
        case Role::Stub:
            assignFieldRole(frame, parent, m_stack.back());
            return true;
        case Role::Value:
            return fail("markup inside a value");
        case Role::Skip:
            frame.role = Role::Skip;
            return true;
        }
        return true;
    }

    // Inside a model element or a stub: its id and name are kept, and in a package or stub
    // also the file name and the nested package stubs, down to the deepest level read.
    void assignFieldRole(Frame &frame, Role parent, const Frame &owner)
    {
        const bool stubFields = parent == Role::Stub || owner.package;
        if (tagIs(frame, "_id")) {
            frame.role = Role::Value;
            frame.field = Field::Id;
            m_text.clear();
        } else if (tagIs(frame, "_name")) {
            frame.role = Role::Value;
            frame.field = Field::Name;
            m_text.clear();
        } else if (stubFields && tagIs(frame, "fileName")) {
            frame.role = Role::Value;
            frame.field = Field::FileName;
            m_text.clear();
        } else if (stubFields && tagIs(frame, "ISubsystem")
                   && (parent == Role::Element || owner.level < RhapsodyXmlParser::MaxPackageDepth)) {
            frame.role = Role::Stub;
            frame.level = parent == Role::Element ? 1 : owner.level + 1;
            m_records.emplace_back();
            m_records.back().location = location();
        } else {
            frame.role = Role::Skip;
        }
    }

    bool endTag()
    {
        const char *tag = m_p + 2;
        const char *q = tag;
        // Nearly always the end tag names the open element: compared as it stands, the name
        // need not be walked first. Whatever the fast way does not take, the full one judges.
        if (!m_stack.empty()) {
            const Frame &open = m_stack.back();
            if (m_end - tag > open.tagSize && sameBytes(open.tag, tag, open.tagSize)) {
                const unsigned char after = static_cast<unsigned char>(tag[open.tagSize]);
                if (!isNameChar(after) && after != ':' && after < 0x80)
                    q = tag + open.tagSize;
            }
        }
        if (q == tag) {
            if (!name(q))
                return badName(q);
            if (m_stack.empty())
                return fail("an end tag without start tag");
            const Frame &open = m_stack.back();
            if (open.tagSize != int(q - tag) || !sameBytes(open.tag, tag, open.tagSize))
                return fail("a mismatched end tag");
        }
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || *q != '>')
            return fail("malformed markup");
        m_p = q + 1;
        close();
        return true;
    }

    // The current element ends: what it held goes to its owner, or into the result.
    void close()
    {
        const Frame frame = m_stack.back();
        m_stack.pop_back();
        switch (frame.role) {
        case Role::Value: {
            Record &owner = m_records.back();
            QString text = m_text.empty() ? QString()
                                          : QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
            if (frame.field == Field::Id)
                owner.id = std::move(text);
            else if (frame.field == Field::Name)
                owner.name = std::move(text);
            else
                owner.fileName = std::move(text);
            break;
        }
        case Role::Stub:
        case Role::Element: {
            Record record = std::move(m_records.back());
            m_records.pop_back();
            // A stub names its package's file; its `_name` is there when the file is named
            // otherwise ("Sensors" in Sensors_1.sbsx).
            if ((frame.role == Role::Stub || frame.package) && !record.fileName.isEmpty()) {
                PackageReference stub;
                stub.fileName = record.fileName;
                stub.id = record.id;
                stub.location = std::move(record.location);
                m_references.append(stub);
            }
            if (frame.role == Role::Element && !record.id.isEmpty())
                m_out.entries.append(
                    {std::move(record.id), tagText(frame), std::move(record.name)});
            break;
        }
        case Role::Container:
        case Role::Skip:
            break;
        }
    }

    // The tag as text, made once per distinct tag and shared by every element that has it.
    QString tagText(const Frame &frame)
    {
        QString &text = m_tagTexts[std::string_view(frame.tag, size_t(frame.tagSize))];
        if (text.isNull())
            text = QString::fromLatin1(frame.tag, frame.tagSize);
        return text;
    }

    // "file:line:column" just after the tag read last, counted as the token reader counts:
    // lines from 1, columns in UTF-16 units.
    QString location()
    {
        for (; m_counted < m_p; ++m_counted) {
            if (*m_counted == '\n') {
                ++m_line;
                m_lineStart = m_counted + 1;
            }
        }
        qint64 column = 0;
        for (const char *q = m_lineStart; q < m_p; ++q) {
            const unsigned char c = static_cast<unsigned char>(*q);
            if ((c & 0xc0) != 0x80)
                ++column;
            if (c >= 0xf0)
                ++column; // a surrogate pair
        }
        return QStringLiteral("%1:%2:%3").arg(m_path).arg(m_line).arg(column);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    const char *m_lineStart;
    const char *m_counted;
    qint64 m_line = 1;
    const QString &m_path;
    GuidScan &m_out;
    std::vector<Frame> m_stack;
    std::vector<Record> m_records;
    std::string m_text; // the value being read
    std::unordered_map<std::string_view, QString> m_tagTexts;
    QList<PackageReference> m_references;
    QString m_reason;
};

// Removes every CR in place, moving the runs between them with memmove; false when there is
// none.
bool dropCarriageReturns(QByteArray &data)
{
    const qsizetype first = data.indexOf('\r');
    if (first < 0)
        return false;
    char *base = data.data(); // detaches only if shared
    char *out = base + first;
    const char *end = base + data.size();
    const char *run = out + 1;
    while (run < end) {
        const char *next = static_cast<const char *>(std::memchr(run, '\r', size_t(end - run)));
        const char *stop = next ? next : end;
        std::memmove(out, run, size_t(stop - run));
        out += stop - run;
        run = stop + 1;
    }
    data.truncate(out - base);
    return true;
}

} // namespace

bool GuidByteScanner::scan(QByteArray data, const QString &path, GuidScan &scan)
{
    // The token reader sees the file in text mode, which drops every CR (Windows line ends,
    // and a CR anywhere else). The scan accepts no CR, so a file it reads in full has none;
    // only a file it stopped in and that holds one is read again, with its CRs dropped in
    // place.
    QString reason;
    for (int pass = 0; pass < 2; ++pass) {
        scan = GuidScan();
        Scanner scanner(data, path, scan);
        if (scanner.run())
            return true;
        reason = scanner.reason();
        if (pass > 0 || !dropCarriageReturns(data))
            break;
    }
    scan = GuidScan();
    scan.byteScanFallback = reason;
    return false;
}

} // namespace quillmar
