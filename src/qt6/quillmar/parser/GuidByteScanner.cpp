#include "parser/GuidByteScanner.h"

#include <cstring>
#include <vector>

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

struct Frame
{
    const char *tag = nullptr;
    int tagSize = 0;
    Role role = Role::Skip;
    Field field = Field::None;
    bool package = false;
    int level = 0;
    QString id;
    QString name;
    QString fileName;
    QString location;
    QByteArray text;
};

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

inline bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool tagIs(const Frame &frame, const char *name)
{
    const int size = int(std::strlen(name));
    return frame.tagSize == size && std::memcmp(frame.tag, name, size) == 0;
}

class Scanner
{
public:
    Scanner(const QByteArray &data, const QString &path, GuidScan &out)
        : m_begin(data.constData()), m_p(m_begin), m_end(m_begin + data.size()),
          m_lineStart(m_begin), m_counted(m_begin), m_path(path), m_out(out)
    {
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
                return false;
            if (m_p[1] == '/') {
                if (!endTag())
                    return false;
                if (m_stack.empty())
                    break;
            } else if (isNameStart(static_cast<unsigned char>(m_p[1]))) {
                if (rootSeen && m_stack.empty())
                    return false; // a second root
                rootSeen = true;
                if (!startTag())
                    return false;
                if (m_stack.empty())
                    break;
            } else {
                return false; // comment, CDATA, DOCTYPE, processing instruction, stray '<'
            }
        }
        if (!rootSeen || !m_stack.empty())
            return false;
        for (; m_p < m_end; ++m_p) {
            if (!isSpace(*m_p))
                return false;
        }
        m_out.result.references = m_references;
        return true;
    }

private:
    bool declaration()
    {
        static const char open[] = "<?xml";
        if (m_end - m_p < 6 || std::memcmp(m_p, open, 5) != 0 || !isSpace(m_p[5]))
            return m_p < m_end && *m_p == '<'; // no declaration: UTF-8, nothing before the root
        const char *close = m_p + 5;
        while (close + 1 < m_end && !(close[0] == '?' && close[1] == '>'))
            ++close;
        if (close + 1 >= m_end)
            return false;
        // Pseudo-attributes in their fixed order: version, encoding, standalone.
        const QByteArray body = QByteArray(m_p + 5, int(close - m_p - 5)).simplified();
        const QList<QByteArray> parts = body.split(' ');
        static const char *const keys[] = {"version", "encoding", "standalone"};
        int next = 0;
        bool versionSeen = false;
        for (const QByteArray &part : parts) {
            const int eq = int(part.indexOf('='));
            if (eq <= 0 || part.size() < eq + 3)
                return false;
            const QByteArray key = part.left(eq);
            const char quote = part.at(eq + 1);
            if ((quote != '"' && quote != '\'') || part.back() != quote)
                return false;
            const QByteArray value = part.mid(eq + 2, part.size() - eq - 3);
            while (next < 3 && key != keys[next])
                ++next;
            if (next == 3)
                return false;
            if (next == 0) {
                if (value != "1.0")
                    return false;
                versionSeen = true;
            } else if (next == 1) {
                if (value.toUpper() != "UTF-8")
                    return false;
            } else if (value != "yes" && value != "no") {
                return false;
            }
            ++next;
        }
        if (!versionSeen)
            return false;
        m_p = close + 2;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        return m_p < m_end && *m_p == '<';
    }

    // Character data up to the next '<': checked, and kept when a value is being read.
    bool text()
    {
        const char *start = m_p;
        Frame *value = (!m_stack.empty() && m_stack.back().role == Role::Value) ? &m_stack.back()
                                                                                  : nullptr;
        const char *run = m_p;
        while (m_p < m_end && *m_p != '<') {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c >= 0x20 && c < 0x80 && c != '&' && c != ']') {
                ++m_p;
                continue;
            }
            if (c == '\t' || c == '\n') {
                ++m_p;
            } else if (c == ']') {
                if (m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                    return false;
                ++m_p;
            } else if (c == '&') {
                char decoded = 0;
                const char *after = entity(m_p, decoded);
                if (!after)
                    return false;
                if (value) {
                    value->text.append(run, int(m_p - run));
                    value->text.append(decoded);
                }
                m_p = after;
                run = m_p;
            } else if (c >= 0x80) {
                if (!utf8(m_p))
                    return false;
            } else {
                return false; // a control character or a CR
            }
        }
        if (value) {
            value->text.append(run, int(m_p - run));
        } else if (m_stack.empty()) {
            for (const char *q = start; q < m_p; ++q) {
                if (!isSpace(*q))
                    return false;
            }
        }
        return true;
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
        ++at;
        while (at < m_end && isNameChar(static_cast<unsigned char>(*at)))
            ++at;
        // A prefixed or non-ASCII name is left to the token reader.
        return at < m_end && static_cast<unsigned char>(*at) < 0x80 && *at != ':';
    }

    bool startTag()
    {
        const char *tag = m_p + 1;
        const char *q = tag;
        if (!name(q))
            return false;
        const int tagSize = int(q - tag);
        // Attributes: checked, not kept.
        const char *attributes[16];
        int attributeSizes[16];
        int attributeCount = 0;
        bool selfClosing = false;
        for (;;) {
            const char *before = q;
            while (q < m_end && isSpace(*q))
                ++q;
            if (q >= m_end)
                return false;
            if (*q == '>') {
                ++q;
                break;
            }
            if (*q == '/') {
                if (q + 1 >= m_end || q[1] != '>')
                    return false;
                q += 2;
                selfClosing = true;
                break;
            }
            if (q == before)
                return false; // attributes are separated by white space
            const char *attribute = q;
            if (!name(q))
                return false;
            const int attributeSize = int(q - attribute);
            if ((attributeSize == 5 && std::memcmp(attribute, "xmlns", 5) == 0)
                || attributeCount == 16)
                return false;
            for (int i = 0; i < attributeCount; ++i) {
                if (attributeSizes[i] == attributeSize
                    && std::memcmp(attributes[i], attribute, attributeSize) == 0)
                    return false;
            }
            attributes[attributeCount] = attribute;
            attributeSizes[attributeCount] = attributeSize;
            ++attributeCount;
            while (q < m_end && isSpace(*q))
                ++q;
            if (q >= m_end || *q != '=')
                return false;
            ++q;
            while (q < m_end && isSpace(*q))
                ++q;
            if (q >= m_end || (*q != '"' && *q != '\''))
                return false;
            const char quote = *q++;
            while (q < m_end && *q != quote) {
                const unsigned char c = static_cast<unsigned char>(*q);
                if (c == '<')
                    return false;
                if (c == '&') {
                    char decoded = 0;
                    q = entity(q, decoded);
                    if (!q)
                        return false;
                } else if (c >= 0x80) {
                    if (!utf8(q))
                        return false;
                } else if (c < 0x20 && c != '\t' && c != '\n') {
                    return false;
                } else {
                    ++q;
                }
            }
            if (q >= m_end)
                return false;
            ++q;
        }
        m_p = q;

        Frame frame;
        frame.tag = tag;
        frame.tagSize = tagSize;
        const Role parent = m_stack.empty() ? Role::Container : m_stack.back().role;
        switch (parent) {
        case Role::Container:
            if (tagSize >= 2 && tag[0] == 'I') {
                frame.role = Role::Element;
                frame.package = tagIs(frame, "ISubsystem");
                if (frame.package)
                    frame.location = location();
            } else {
                frame.role = Role::Container;
            }
            break;
        case Role::Element:
        case Role::Stub: {
            const Frame &owner = m_stack.back();
            const bool stubFields = parent == Role::Stub || owner.package;
            if (tagIs(frame, "_id")) {
                frame.role = Role::Value;
                frame.field = Field::Id;
            } else if (tagIs(frame, "_name")) {
                frame.role = Role::Value;
                frame.field = Field::Name;
            } else if (stubFields && tagIs(frame, "fileName")) {
                frame.role = Role::Value;
                frame.field = Field::FileName;
            } else if (stubFields && tagIs(frame, "ISubsystem")
                       && (parent == Role::Element
                           || owner.level < RhapsodyXmlParser::MaxPackageDepth)) {
                frame.role = Role::Stub;
                frame.level = parent == Role::Element ? 1 : owner.level + 1;
                frame.location = location();
            } else {
                frame.role = Role::Skip;
            }
            break;
        }
        case Role::Value:
            return false; // markup inside a value
        case Role::Skip:
            frame.role = Role::Skip;
            break;
        }
        m_stack.push_back(std::move(frame));
        if (selfClosing)
            close();
        return true;
    }

    bool endTag()
    {
        const char *tag = m_p + 2;
        const char *q = tag;
        if (!name(q) || m_stack.empty())
            return false;
        const Frame &open = m_stack.back();
        if (open.tagSize != int(q - tag) || std::memcmp(open.tag, tag, open.tagSize) != 0)
            return false; // mismatched
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || *q != '>')
            return false;
        m_p = q + 1;
        close();
        return true;
    }

    // The current element ends: what it held goes to its owner, or into the result.
    void close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        switch (frame.role) {
        case Role::Value: {
            Frame &owner = m_stack.back();
            const QString text = QString::fromUtf8(frame.text);
            if (frame.field == Field::Id)
                owner.id = text;
            else if (frame.field == Field::Name)
                owner.name = text;
            else
                owner.fileName = text;
            break;
        }
        case Role::Stub:
        case Role::Element:
            if ((frame.role == Role::Stub || frame.package) && frame.name.isEmpty()
                && !frame.fileName.isEmpty()) {
                PackageReference stub;
                stub.fileName = frame.fileName;
                stub.id = frame.id;
                stub.location = frame.location;
                m_references.append(stub);
            }
            if (frame.role == Role::Element && !frame.id.isEmpty())
                m_out.entries.append(
                    {frame.id, QString::fromLatin1(frame.tag, frame.tagSize), frame.name});
            break;
        case Role::Container:
        case Role::Skip:
            break;
        }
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
    QList<PackageReference> m_references;
};

} // namespace

bool GuidByteScanner::scan(const QByteArray &data, const QString &path, GuidScan &scan)
{
    scan = GuidScan();
    Scanner scanner(data, path, scan);
    if (!scanner.run())
        return false;
    // Escaped names are decoded in the file's code page: the token reader's work.
    for (const GuidScanEntry &entry : std::as_const(scan.entries)) {
        if (entry.name.contains(QLatin1Char('%')))
            return false;
    }
    return true;
}

} // namespace quillmar
