/*
 * Appends JSON text straight to the byte array given to the constructor and keeps no document of
 * its own. Keys, values and opening brackets go through beforeValue(), which places separators and
 * indentation from two pieces of state: m_first, a stack with one flag per open container, and
 * m_afterKey, set between a key and its value. Text is copied as it is when plain ASCII and
 * otherwise goes through appendEscaped(). In an object each value must follow a key() call, begin
 * and end calls must pair up, and endDocument() comes last.
 */
#include "model/JsonTextWriter.h"

#include <QCborValue>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmar {

namespace {

// Room for `extra` more bytes without a reallocation per call: the buffer grows by doubling.
char *grow(QByteArray &out, qsizetype extra)
{
    const qsizetype at = out.size();
    const qsizetype need = at + extra;
    // Reserving at least twice the old capacity keeps the copying rare: a full buffer of 100 bytes
    // that needs one more goes to 200, one that needs 300 in total goes to 300.
    if (need > out.capacity())
        out.reserve(std::max(need, 2 * out.capacity()));
    // resize() leaves the new bytes unset, so the caller must fill them or shrink the array again;
    // the returned pointer holds only until the array next grows.
    out.resize(need);
    return out.data() + at;
}

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

} // namespace

JsonTextWriter::JsonTextWriter(QByteArray &out, bool indented)
    : m_out(out)
    , m_indented(indented)
{
}

void JsonTextWriter::indent(qsizetype depth)
{
    const qsizetype count = 4 * depth;
    if (count > 0)
        std::memset(grow(m_out, count), ' ', size_t(count));
}

// The separator and indentation before an element of the open container; nothing after a key.
void JsonTextWriter::beforeValue()
{
    // The key has already written the comma and indentation for the pair, so its value stays on
    // the same line and leaves m_first alone.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_first.isEmpty())
        return;
    if (m_first.last()) {
        m_first.last() = false;
    } else if (m_indented) {
        m_out.append(",\n", 2);
    } else {
        m_out.append(',');
    }
    if (m_indented)
        indent(m_first.size());
}

void JsonTextWriter::open(char bracket)
{
    beforeValue();
    m_out.append(bracket);
    if (m_indented)
        m_out.append('\n');
    // Pushed only after beforeValue(), which must still see the parent's flag and depth.
    m_first.append(true);
}

void JsonTextWriter::close(char bracket)
{
    const bool empty = m_first.last();
    // Popped before indenting, so that the bracket lines up with the container itself and not with
    // its elements.
    m_first.removeLast();
    if (m_indented) {
        // An empty container already has the line end from open(), so only one that holds elements
        // needs another before its bracket.
        if (!empty)
            m_out.append('\n');
        indent(m_first.size());
    }
    m_out.append(bracket);
}

void JsonTextWriter::beginObject() { open('{'); }
void JsonTextWriter::endObject() { close('}'); }
void JsonTextWriter::beginArray() { open('['); }
void JsonTextWriter::endArray() { close(']'); }

void JsonTextWriter::key(QLatin1StringView name)
{
    // Keys are plain ASCII names; anything else takes the escaping path.
    for (char ch : name) {
        const uchar u = uchar(ch);
        if (u < 0x20 || u >= 0x80 || ch == '"' || ch == '\\') {
            key(QStringView(QString(name)));
            return;
        }
    }
    beforeValue();
    // Room for two quotes, the colon and the space after it; the compact form has no space and
    // gives that byte back.
    char *at = grow(m_out, name.size() + 4);
    *at++ = '"';
    std::memcpy(at, name.data(), size_t(name.size()));
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    if (m_indented)
        *at++ = ' ';
    else
        m_out.chop(1);
    m_afterKey = true;
}

void JsonTextWriter::key(QStringView name)
{
    beforeValue();
    m_out.append('"');
    appendEscaped(m_out, name);
    m_out.append(m_indented ? "\": " : "\":");
    m_afterKey = true;
}

void JsonTextWriter::value(QStringView text)
{
    beforeValue();
    m_out.append('"');
    appendEscaped(m_out, text);
    m_out.append('"');
}

void JsonTextWriter::value(QLatin1StringView text)
{
    bool plain = true;
    for (char ch : text) {
        const uchar u = uchar(ch);
        if (u < 0x20 || u >= 0x80 || ch == '"' || ch == '\\') {
            plain = false;
            break;
        }
    }
    if (!plain) {
        value(QString(text));
        return;
    }
    beforeValue();
    char *at = grow(m_out, text.size() + 2);
    *at++ = '"';
    std::memcpy(at, text.data(), size_t(text.size()));
    at[text.size()] = '"';
}

void JsonTextWriter::value(bool flag)
{
    beforeValue();
    if (flag)
        m_out.append("true", 4);
    else
        m_out.append("false", 5);
}

void JsonTextWriter::value(qint64 number)
{
    beforeValue();
    char digits[24];
    // Digits come out lowest first, so the buffer is filled from its end backwards; the longest
    // number, -9223372036854775808, takes 20 of the 24 bytes.
    char *end = digits + sizeof digits;
    char *at = end;
    // Negated as unsigned, so the smallest qint64 has its digits too.
    quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
    // The body runs at least once, so that 0 still gives a digit.
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (number < 0)
        *--at = '-';
    m_out.append(at, end - at);
}

void JsonTextWriter::value(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        value(json.toBool());
        return;
    case QJsonValue::Double: {
        // An integer is kept as one, also past 2^53 where a double would round it.
        const QCborValue number = QCborValue::fromJsonValue(json);
        if (number.isInteger()) {
            value(number.toInteger());
        } else {
            beforeValue();
            const double d = number.toDouble();
            // JSON has no infinity or NaN, so these become null; a finite number gets the shortest
            // digits that read back as the same double.
            if (std::isfinite(d))
                m_out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
            else
                m_out.append("null", 4);
        }
        return;
    }
    case QJsonValue::String:
        value(json.toString());
        return;
    case QJsonValue::Array:
        value(json.toArray());
        return;
    case QJsonValue::Object:
        value(json.toObject());
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined both come out as null, so a key written just before still gets its value.
    beforeValue();
    m_out.append("null", 4);
}

void JsonTextWriter::value(const QJsonObject &object)
{
    beginObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        key(QStringView(it.key()));
        value(it.value());
    }
    endObject();
}

void JsonTextWriter::value(const QJsonArray &array)
{
    beginArray();
    for (const QJsonValue &element : array)
        value(element);
    endArray();
}

void JsonTextWriter::value(const QStringList &list)
{
    beginArray();
    for (const QString &entry : list)
        value(QStringView(entry));
    endArray();
}

void JsonTextWriter::endDocument()
{
    if (m_indented)
        m_out.append('\n');
}

// As the document writer escapes: quote, backslash and the short control escapes, other
// controls as \u00XX, everything else as UTF-8; a surrogate without its partner as \uXXXX.
void JsonTextWriter::appendEscaped(QByteArray &out, QStringView text)
{
    // At most six bytes per UTF-16 unit (\u00XX, or \uXXXX for a lone surrogate).
    char *at = grow(out, 6 * text.size());
    const char16_t *src = text.utf16();
    const char16_t *const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *at++ = char(u);
                continue;
            }
            *at++ = '\\';
            switch (u) {
            case '"': *at++ = '"'; break;
            case '\\': *at++ = '\\'; break;
            case '\b': *at++ = 'b'; break;
            case '\f': *at++ = 'f'; break;
            case '\n': *at++ = 'n'; break;
            case '\r': *at++ = 'r'; break;
            case '\t': *at++ = 't'; break;
            default:
                *at++ = 'u';
                *at++ = '0';
                *at++ = '0';
                *at++ = hexDigit(u >> 4);
                *at++ = hexDigit(u & 0xf);
            }
        } else if (u < 0x800) {
            *at++ = char(0xc0 | (u >> 6));
            *at++ = char(0x80 | (u & 0x3f));
        } else if (u < 0xd800 || u > 0xdfff) {
            *at++ = char(0xe0 | (u >> 12));
            *at++ = char(0x80 | ((u >> 6) & 0x3f));
            *at++ = char(0x80 | (u & 0x3f));
        } else if (u < 0xdc00 && src != end && *src >= 0xdc00 && *src <= 0xdfff) {
            // Each half of the pair carries ten bits: 0xd83d and 0xde00 give 0x10000 + 0xf400 +
            // 0x200 = 0x1f600, written as four bytes. The second half is consumed here, so the
            // loop does not meet it again as a lone surrogate.
            const char32_t code = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*src++) - 0xdc00);
            *at++ = char(0xf0 | (code >> 18));
            *at++ = char(0x80 | ((code >> 12) & 0x3f));
            *at++ = char(0x80 | ((code >> 6) & 0x3f));
            *at++ = char(0x80 | (code & 0x3f));
        } else {
            *at++ = '\\';
            *at++ = 'u';
            *at++ = hexDigit((u >> 12) & 0xf);
            *at++ = hexDigit((u >> 8) & 0xf);
            *at++ = hexDigit((u >> 4) & 0xf);
            *at++ = hexDigit(u & 0xf);
        }
    }
    // Gives back the unused part of the worst-case room: for "ab" 12 bytes were added and 2 are
    // kept.
    out.resize(at - out.constData());
}

} // namespace quillmar
