#include "parser/RhapsodyXmlParser.h"

#include "model/FontCascade.h"
#include "parser/GuidByteScanner.h"
#include "parser/GuidIndex.h"
#include "parser/PackageReadLog.h"
#include "parser/RhapsodyReaderFrame.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace quillmar {

namespace {

const QString GuidPrefix = QStringLiteral("GUID ");

// A package of the project file that holds elements, not only a reference to its file.
bool holdsContent(const RhapsodySubsystem &package)
{
    return !package.aggregates.isEmpty() || !package.classes.isEmpty() || !package.types.isEmpty()
        || !package.subsystems.isEmpty();
}

// Where the first byte that is not UTF-8 stands in a file read as UTF-8 (one that declares no
// other encoding): its line from 1 and its column from 1, in characters, as the text-mode read
// sees the line (without CRs), and its offset in bytes. False when there is none, or the file
// is in another encoding.
bool firstNonUtf8Byte(const QByteArray &data, int &line, int &column, qsizetype &offset)
{
    static const QRegularExpression declared(
        QStringLiteral("^(?:\\xEF\\xBB\\xBF)?<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(data.left(200)));
    if (match.hasMatch()
        && match.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return false;
    int currentLine = 1;
    int currentColumn = 1;
    const qsizetype n = data.size();
    // A byte-order mark takes no column.
    for (qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0; i < n;) {
        const uchar c = uchar(data.at(i));
        if (c < 0x80) {
            if (c == '\n') {
                ++currentLine;
                currentColumn = 1;
            } else if (c != '\r') {
                ++currentColumn;
            }
            ++i;
            continue;
        }
        int more = 0;
        uint code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            more = -1;
        }
        bool valid = more > 0;
        for (int k = 1; valid && k <= more; ++k) {
            if (i + k >= n) {
                valid = false;
                break;
            }
            const uchar d = uchar(data.at(i + k));
            valid = (d & 0xC0) == 0x80;
            code = (code << 6) | (d & 0x3F);
        }
        static const uint least[] = {0, 0x80, 0x800, 0x10000};
        if (valid && (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            line = currentLine;
            column = currentColumn;
            offset = i;
            return true;
        }
        currentColumn += more == 3 ? 2 : 1; // a character beyond the BMP takes two units
        i += more + 1;
    }
    return false;
}

// The first reference in a file's text to an entity that is neither one of the five standard
// ones nor one the file declares with its text: its name, line and column (counted as
// firstNonUtf8Byte counts them). Markup that holds no references (comments, CDATA,
// processing instructions, the DOCTYPE) is passed over. False when there is none.
bool firstOutsideEntityReference(const QByteArray &data, const QSet<QString> &declared,
                                 QString &name, int &line, int &column)
{
    static const QSet<QString> standard{QStringLiteral("lt"), QStringLiteral("gt"),
                                        QStringLiteral("amp"), QStringLiteral("apos"),
                                        QStringLiteral("quot")};
    int currentLine = 1;
    int currentColumn = 1;
    const qsizetype n = data.size();
    // Moves the place over the bytes up to `to`.
    qsizetype counted = 0;
    const auto advance = [&](qsizetype to) {
        for (; counted < to && counted < n; ++counted) {
            const uchar c = uchar(data.at(counted));
            if (c == '\n') {
                ++currentLine;
                currentColumn = 1;
            } else if (c != '\r' && (c & 0xC0) != 0x80) {
                currentColumn += c >= 0xF0 ? 2 : 1;
            }
        }
    };
    const auto skipPast = [&](qsizetype from, const char *end) {
        const qsizetype at = data.indexOf(end, from);
        return at < 0 ? n : at + qsizetype(qstrlen(end));
    };
    for (qsizetype i = 0; i < n;) {
        const char c = data.at(i);
        if (c == '<') {
            if (data.mid(i, 4) == "<!--") {
                i = skipPast(i + 4, "-->");
            } else if (data.mid(i, 9) == "<![CDATA[") {
                i = skipPast(i + 9, "]]>");
            } else if (data.mid(i, 2) == "<?") {
                i = skipPast(i + 2, "?>");
            } else if (data.mid(i, 9) == "<!DOCTYPE") {
                // Up to the '>' outside quotes and outside the internal subset.
                int brackets = 0;
                char quote = 0;
                for (++i; i < n; ++i) {
                    const char d = data.at(i);
                    if (quote) {
                        quote = d == quote ? 0 : quote;
                    } else if (d == '"' || d == '\'') {
                        quote = d;
                    } else if (d == '[') {
                        ++brackets;
                    } else if (d == ']') {
                        --brackets;
                    } else if (d == '>' && brackets <= 0) {
                        ++i;
                        break;
                    }
                }
            } else {
                ++i;
            }
            continue;
        }
        if (c != '&' || i + 1 >= n || data.at(i + 1) == '#') {
            ++i;
            continue;
        }
        const qsizetype end = data.indexOf(';', i + 1);
        const QString reference = QString::fromUtf8(data.mid(i + 1, end < 0 ? 0 : end - i - 1));
        if (end > i + 1 && !standard.contains(reference) && !declared.contains(reference)) {
            advance(i);
            name = reference;
            line = currentLine;
            column = currentColumn;
            return true;
        }
        ++i;
    }
    return false;
}

ParseResult openFailure(const QFile &file)
{
    ParseResult result;
    result.errorMessage = QStringLiteral("Cannot open file: %1").arg(file.errorString());
    return result;
}

} // namespace

RhapsodyXmlParser::RhapsodyXmlParser() = default;

// Most values are one run of characters: that one is copied at its own size, where appending
// to an empty string would reserve room to grow, and the model keeps every value it reads.
void RhapsodyXmlParser::appendText(QString &text, QStringView chunk)
{
    if (text.isEmpty()) {
        if (!chunk.isEmpty())
            text = chunk.toString();
    } else {
        text += chunk;
    }
}

// ---------------------------------------------------------------------------------------
// Small helpers shared by every reader

QString RhapsodyXmlParser::readText(QXmlStreamReader &xml)
{
    const QString text = readRawText(xml);
    if (!text.contains(QLatin1Char('%')) && !text.contains(QLatin1Char('\r')))
        return text;
    // The reader stands on the value's end tag: its name is the value's.
    const OwnTag ownTag(xml.name());
    // Names and behaviour texts are shown as they are; descriptions and declarations keep
    // their escapes for the readers of the model, which decode them as UTF-8.
    static const QStringView nameTags[] = {u"_name", u"_hname", u"_hsubsystem", u"m_str", u"m_szActualArgs"};
    // A free text's m_text breaks its lines the same way.
    static const QStringView behaviourTags[] = {u"_entryAction", u"_exitAction", u"_itsTrigger",
                                                u"_itsGuard",    u"_itsAction",  u"_body",
                                                u"_itsBody",     u"m_text"};
    static const QStringView escapedTags[] = {u"_text", u"_textRTF", u"_declaration"};
    const QStringView tag = ownTag.view();
    for (const QStringView name : nameTags) {
        if (tag == name)
            return decodeEscapes(xml, text, true);
    }
    for (const QStringView behaviour : behaviourTags) {
        if (tag == behaviour) {
            // Code: its line breaks ("%0D%0A") are line breaks.
            QString decoded = decodeEscapes(xml, text, true);
            decoded.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            decoded.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            return decoded;
        }
    }
    if (!m_decoderName.isEmpty()) {
        for (const QStringView escaped : escapedTags) {
            if (tag == escaped)
                return decodeEscapes(xml, text, false);
        }
    }
    return text;
}

QString RhapsodyXmlParser::readRawText(QXmlStreamReader &xml)
{
    // Real files write some fields (a state's entry action, for one) as a nested element
    // whose `_body` holds the text. Anything else nested is passed over, never fatal.
    const OwnTag ownTag(xml.name());
    QString text;
    QString body;
    bool hasBody = false;
    QString skipped;
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isCharacters()) {
            if (depth == 1)
                appendText(text, xml.text());
        } else if (xml.isStartElement()) {
            if (xml.name() == u"_body") {
                body = readRawText(xml);
                hasBody = true;
                continue;
            }
            if (depth == 1 && xml.name() == u"ISendAction") {
                body = readSendAction(xml);
                hasBody = true;
                continue;
            }
            if (depth == 1 && skipped.isEmpty()) {
                skipped = location(xml) + QStringLiteral(": Skipped element <%1> inside <%2>")
                                              .arg(xml.name().toString(), ownTag.toString());
            }
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (hasBody)
        return body;
    if (!skipped.isEmpty()) {
        m_fileWarnings.append(skipped);
        return text.trimmed();
    }
    return text;
}

QString RhapsodyXmlParser::readSendAction(QXmlStreamReader &xml)
{
    // "send evStart(counter) to itsController": the event and its target by their handles'
    // names, its argument values in order. The action's own body is generated code that may
    // be stale, so it serves only when the event cannot be named.
    QString body;
    QString target;
    QString event;
    QStringList arguments;
    auto handleName = [&](QString &field) {
        // A handle's id names the element as it is now; a name written in the handle may be
        // older, and one into another file carries "()" after an event's name.
        QString byId;
        QString written;
        walkSubtree(xml, [&](QStringView name) {
            if (name == u"_hname" || name == u"_name") {
                // Decoded with the whole action's text.
                const QString text = readRawText(xml).trimmed();
                if (written.isEmpty())
                    written = text;
                return true;
            }
            if (name == u"_hid") {
                const QString id = readText(xml).trimmed();
                if (byId.isEmpty() && !id.isEmpty())
                    byId = indexedName(id); // as written: decoded with the action's text
                return true;
            }
            return false;
        });
        if (written.endsWith(QLatin1String("()")))
            written.chop(2);
        if (field.isEmpty())
            field = byId.isEmpty() ? written : byId;
    };
    auto argumentValue = [&]() {
        walkSubtree(xml, [&](QStringView name) {
            if (name != u"_data")
                return false;
            arguments.append(readRawText(xml).trimmed());
            return true;
        });
    };
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"_body" || tag == u"_itsBody") {
            body = readRawText(xml);
        } else if (tag == u"_target" || tag == u"_targetPart" || tag == u"m_hTarget") {
            handleName(target);
        } else if (tag == u"_event" || tag == u"_itsEvent" || tag == u"m_hEvent") {
            handleName(event);
        } else if (tag == u"_targetName" && target.isEmpty()) {
            target = readRawText(xml).trimmed();
        } else if (tag == u"IHandleWithData") {
            // One argument value each, written loose in the action after its count.
            argumentValue();
        } else if (tag == u"_args" || tag == u"Args") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"_value" && name != u"value")
                    return false;
                const QString value = readRawText(xml).trimmed();
                if (!value.isEmpty())
                    arguments.append(value);
                return true;
            });
        } else {
            // The body may stand deeper, in a wrapper of the action.
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"_body")
                    return false;
                body = readRawText(xml);
                return true;
            });
        }
        return true;
    });
    if (event.isEmpty())
        return body.trimmed().isEmpty() ? QString() : body;
    QString text = QStringLiteral("send ") + event;
    if (!arguments.isEmpty())
        text += QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!target.isEmpty())
        text += QStringLiteral(" to ") + target;
    return text;
}

QString RhapsodyXmlParser::readTypeText(QXmlStreamReader &xml, QString *typeId, bool qualified)
{
    const OwnTag ownTag(xml.name());
    QString text;
    HandleTexts handle;
    bool found = false;
    while (running(xml)) {
        xml.readNext();
        if (xml.isCharacters()) {
            appendText(text, xml.text());
        } else if (xml.isStartElement()) {
            if (xml.name() == u"IHandle" || xml.name() == u"INObjectHandle") {
                parseHandle(xml, handle.metaclass, handle.name, handle.id, handle.packageName,
                            handle.fileName);
                found = true;
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == ownTag) {
            break;
        }
    }
    if (!found)
        return decodeEscapes(xml, text.trimmed(), true);
    if (typeId)
        *typeId = handle.id;
    // The index keeps names as the files write them.
    const QString name = handle.name.isEmpty() && !handle.id.isEmpty()
        ? decodeEscapes(xml, indexedName(handle.id), true)
        : handle.name;
    if (!qualified || handle.packageName.isEmpty() || name.isEmpty())
        return name;
    return handle.packageName + QStringLiteral("::") + name;
}

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The decoder name Qt knows for a Windows code page number, or the name as written.
QByteArray decoderNameFor(const QString &codePage)
{
    const QString page = codePage.trimmed();
    bool number = false;
    const int value = page.toInt(&number);
    if (!number)
        return page.toLatin1();
    switch (value) {
    case 65001:
        return QByteArrayLiteral("UTF-8");
    case 20127:
        return QByteArrayLiteral("US-ASCII");
    case 932:
        return QByteArrayLiteral("Shift_JIS");
    case 936:
        return QByteArrayLiteral("GBK");
    case 949:
        // Unified Hangul: EUC-KR lacks the characters whose second byte is below 0xA1.
        return QByteArrayLiteral("windows-949");
    case 950:
        return QByteArrayLiteral("Big5");
    case 1200:
        return QByteArrayLiteral("UTF-16LE");
    case 1201:
        return QByteArrayLiteral("UTF-16BE");
    default:
        break;
    }
    if (value >= 28591 && value <= 28606)
        return "ISO-8859-" + QByteArray::number(value - 28590);
    return "windows-" + QByteArray::number(value);
}

// Which bytes begin a two-byte character in the code page of a decoder; none for a code page
// of single bytes (and for UTF-8, whose bytes are all escaped).
RhapsodyXmlParser::LeadBytes leadBytesOf(const QByteArray &decoder)
{
    const QByteArray name = decoder.toLower();
    static const char *const shiftJis[] = {"shift_jis", "windows-31j", "cp932", "windows-932",
                                           "ms_kanji", "x-sjis"};
    static const char *const otherDoubleByte[] = {"gbk", "cp936", "windows-936", "gb2312",
                                                  "euc-kr", "cp949", "windows-949", "big5",
                                                  "cp950", "windows-950"};
    for (const char *each : shiftJis) {
        if (name == each)
            return RhapsodyXmlParser::LeadBytes::ShiftJis;
    }
    for (const char *each : otherDoubleByte) {
        if (name == each)
            return RhapsodyXmlParser::LeadBytes::From81ToFE;
    }
    return RhapsodyXmlParser::LeadBytes::None;
}

} // namespace

bool RhapsodyXmlParser::isLeadByte(LeadBytes leadBytes, uchar byte)
{
    switch (leadBytes) {
    case LeadBytes::None:
        return false;
    case LeadBytes::ShiftJis:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case LeadBytes::From81ToFE:
        return byte >= 0x81 && byte <= 0xFE;
    }
    return false;
}

void RhapsodyXmlParser::setCodePage(const QXmlStreamReader *xml, const QString &name)
{
    codePage = name.trimmed();
    m_decoderName.clear();
    m_leadBytes = LeadBytes::None;
    if (codePage.isEmpty())
        return;
    const QByteArray decoder = decoderNameFor(codePage);
    if (QStringDecoder(decoder.constData()).isValid()) {
        // UTF-8 needs no decoder of its own: the escapes are read as UTF-8 anyway.
        if (decoder.compare("UTF-8", Qt::CaseInsensitive) != 0) {
            m_decoderName = decoder;
            m_leadBytes = leadBytesOf(decoder);
        }
        return;
    }
    if (xml) {
        addFileWarning(*xml, QStringLiteral("Unknown code page %1; %XX escapes are read as "
                                            "UTF-8")
                                 .arg(codePage));
    }
}

QString RhapsodyXmlParser::decodeEscapes(const QXmlStreamReader &xml, const QString &text,
                                         bool full)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size());
    bool warned = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // A run of escapes is one byte sequence: a character may take several bytes.
        // Only bytes above 127 are escaped: in a double-byte code page the second byte of a
        // character may stand as written ("%83N" for 0x83 0x4E).
        QByteArray bytes;
        const qsizetype start = i;
        bool trailDue = false;
        while (i < n) {
            uchar byte = 0;
            const int high = i + 2 < n && text.at(i) == QLatin1Char('%') ? hexDigit(text.at(i + 1)) : -1;
            const int low = high >= 0 ? hexDigit(text.at(i + 2)) : -1;
            if (high >= 0 && low >= 0) {
                byte = uchar(high * 16 + low);
                i += 3;
            } else if (trailDue && text.at(i).unicode() >= 0x40 && text.at(i).unicode() <= 0x7E) {
                byte = uchar(text.at(i).unicode());
                ++i;
            } else {
                break;
            }
            bytes.append(char(byte));
            trailDue = !trailDue && isLeadByte(m_leadBytes, byte);
        }
        if (bytes.isEmpty()) {
            out.append(text.at(i));
            ++i;
            continue;
        }
        // Stateless: a character cut short at the end of the run is an error, not dropped.
        QStringDecoder decoder = m_decoderName.isEmpty()
            ? QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless)
            : QStringDecoder(m_decoderName.constData(), QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        if (decoder.hasError()) {
            out.append(QStringView(text).mid(start, i - start));
            if (!warned) {
                warned = true;
                addFileWarning(xml, QStringLiteral("Escapes not valid in code page %1 kept as "
                                                   "written: %2")
                                        .arg(codePage.isEmpty() ? QStringLiteral("UTF-8")
                                                                : codePage,
                                             text.left(80)));
            }
        } else if (full) {
            out.append(decoded);
        } else {
            for (const char byte : decoded.toUtf8())
                out.append(QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper());
        }
    }
    return out;
}

QString RhapsodyXmlParser::stripGuidPrefix(const QString &id)
{
    return id.startsWith(GuidPrefix) ? id.mid(GuidPrefix.size()) : id;
}

QString RhapsodyXmlParser::readDescription(QXmlStreamReader &xml)
{
    // The text may sit inside wrappers of any kind: they are entered.
    QString text;
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"_text")
            text = readText(xml);
        return true;
    });
    return text;
}

RhapsodyXmlParser::ElementFields RhapsodyXmlParser::allFieldsOf(RhapsodyElement &element)
{
    return {&element.guid, &element.name, &element.description, &element.stereotypes,
            &element.aggregates};
}

RhapsodyXmlParser::ElementFields RhapsodyXmlParser::strippedIdFields(QString *id, QString *name)
{
    ElementFields fields{id, name};
    fields.stripIdPrefix = true;
    return fields;
}

bool RhapsodyXmlParser::readElementField(QXmlStreamReader &xml, QStringView tag,
                                         const ElementFields &fields)
{
    if (tag == u"_id" && fields.id)
        *fields.id = fields.stripIdPrefix ? stripGuidPrefix(readText(xml)) : readText(xml);
    else if (tag == u"_name" && fields.name)
        *fields.name = readText(xml);
    else if (tag == u"_description" && fields.description)
        *fields.description = readDescription(xml);
    else if (tag == u"Stereotypes" && fields.stereotypes)
        *fields.stereotypes = parseStereotypeRefs(xml);
    else if (tag == u"AggregatesList" && fields.aggregates)
        *fields.aggregates = parseAggregatesList(xml);
    else
        return false;
    return true;
}

void RhapsodyXmlParser::registerInIndex(const QString &guid, const RhapsodyElement::Ptr &element)
{
    if (readLog)
        readLog->registerElement(guid, element);
    else
        GuidIndex::instance().registerElement(guid, element);
}

QString RhapsodyXmlParser::indexedName(const QString &guid)
{
    return readLog ? readLog->elementName(guid) : GuidIndex::instance().elementName(guid);
}

QDebug RhapsodyXmlParser::debugLine(const char *file, int line, const char *function)
{
    if (readLog)
        return readLog->debug(file, line, function);
    return QMessageLogger(file, line, function).debug();
}

QString RhapsodyXmlParser::location(const QXmlStreamReader &xml) const
{
    return QStringLiteral("%1:%2:%3").arg(m_currentPath).arg(xml.lineNumber()).arg(
        xml.columnNumber());
}

void RhapsodyXmlParser::addFileWarning(const QXmlStreamReader &xml, const QString &message)
{
    m_fileWarnings.append(location(xml) + QStringLiteral(": ") + message);
}

bool RhapsodyXmlParser::openModelFile(QFile &file, const QString &path, ParseResult &failure)
{
    // Opening a named pipe blocks until a writer comes, and a device never ends: only
    // regular files (after following links) are model files.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        failure = ParseResult();
        failure.errorMessage = QStringLiteral("Cannot open file: %1")
                                   .arg(info.isDir() ? QStringLiteral("Is a folder")
                                                     : QStringLiteral("Not a regular file"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        failure = openFailure(file);
        return false;
    }
    return true;
}

bool RhapsodyXmlParser::readHandleChild(QXmlStreamReader &xml, HandleTexts &texts)
{
    bool found = false;
    readChildren(xml, [&](QStringView tag) {
        if (tag != u"IHandle" && tag != u"INObjectHandle")
            return false;
        HandleTexts fresh;
        parseHandle(xml, fresh.metaclass, fresh.name, fresh.id, fresh.packageName,
                    fresh.fileName);
        texts = fresh;
        found = true;
        return true;
    });
    return found;
}

void RhapsodyXmlParser::beginFile(const QString &path)
{
    m_currentPath = path;
    m_fileWarnings.clear();
    m_fileErrors.clear();
    m_nestingTooDeep = false;
    m_nestedReferences.clear();
    m_unitStubs.clear();
    m_graphicPlaces.clear();
    m_graphicDamage.clear();
    // A file whose header names no code page is in the project's.
    setCodePage(nullptr, defaultCodePage);
}

ParseResult RhapsodyXmlParser::finishFile(const QXmlStreamReader &xml, const QString &context)
{
    ParseResult result;
    if (xml.hasError())
        result = makeXmlError(xml, context);
    else
        result.success = true;
    result.warnings = m_fileWarnings;
    result.errors = m_fileErrors;
    m_fileWarnings.clear();
    m_fileErrors.clear();
    m_graphicPlaces.clear();
    return result;
}

void RhapsodyXmlParser::refuseOutsideEntities(QXmlStreamReader &xml)
{
    // The reader drops a reference to an entity declared with an outside file (and hands out
    // one declared in an outside DTD as a token the readers pass over): "Cam&xxe;era" would
    // be read as "Camera" without a word. Such files are not read at all.
    bool outside = !xml.dtdSystemId().isEmpty() || !xml.dtdPublicId().isEmpty();
    QSet<QString> declared;
    const QXmlStreamEntityDeclarations declarations = xml.entityDeclarations();
    for (const QXmlStreamEntityDeclaration &entity : declarations) {
        if (entity.systemId().isEmpty() && entity.publicId().isEmpty())
            declared.insert(entity.name().toString());
        else
            outside = true;
    }
    if (!outside)
        return;
    QFile file(m_currentPath);
    QString name;
    int line = 0;
    int column = 0;
    if (!file.open(QIODevice::ReadOnly)
        || !firstOutsideEntityReference(file.readAll(), declared, name, line, column))
        return;
    m_entityFault.message = QStringLiteral("Entity \"%1\" is declared outside the file or with an "
                                           "outside file, which is not read")
                                .arg(name);
    m_entityFault.line = line;
    m_entityFault.column = column;
    xml.raiseError(m_entityFault.message);
}

void RhapsodyXmlParser::readToEnd(QXmlStreamReader &xml)
{
    while (running(xml))
        xml.readNext();
}

// ---------------------------------------------------------------------------------------
// Shared readers

void RhapsodyXmlParser::skipElement(QXmlStreamReader &xml)
{
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
    }
}

void RhapsodyXmlParser::parseHandle(QXmlStreamReader &xml, QString &metaclass, QString &name,
                                    QString &id, QString &packageName, QString &fileName)
{
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"_hm2Class")
            metaclass = readText(xml);
        else if (tag == u"_hname")
            name = readText(xml);
        else if (tag == u"_hid")
            id = readText(xml);
        else if (tag == u"_hsubsystem")
            packageName = readText(xml);
        else if (tag == u"_hfilename")
            fileName = readText(xml);
        else
            return false;
        return true;
    });
}

QStringList RhapsodyXmlParser::parseAggregatesList(QXmlStreamReader &xml)
{
    QStringList ids;
    readChildren(xml, [&](QStringView tag) {
        if (tag != u"value")
            return false;
        ids.append(readText(xml));
        return true;
    });
    return ids;
}

QStringList RhapsodyXmlParser::parseStereotypeRefs(QXmlStreamReader &xml)
{
    QStringList names;
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"IRPYRawContainer") {
            // Its content is read by this loop.
        } else if (tag == u"IHandle") {
            HandleTexts handle;
            parseHandle(xml, handle.metaclass, handle.name, handle.id, handle.packageName,
                        handle.fileName);
            // A short handle names a stereotype of the same file by its id only; the index
            // keeps names as the files write them.
            const QString name = handle.name.isEmpty() && !handle.id.isEmpty()
                ? decodeEscapes(xml, indexedName(handle.id), true)
                : handle.name;
            if (!name.isEmpty())
                names.append(name);
        } else if (tag == u"_hname") {
            names.append(readText(xml));
        } else {
            return false;
        }
        return true;
    });
    return names;
}

ParseResult RhapsodyXmlParser::makeXmlError(const QXmlStreamReader &xml,
                                            const QString &context) const
{
    ParseResult result;
    result.success = false;
    result.errorMessage =
        QStringLiteral("XML error while %1: %2").arg(context, xml.errorString());
    result.errorLine = int(xml.lineNumber());
    result.errorColumn = int(xml.columnNumber());
    if (!m_entityFault.message.isEmpty() && xml.errorString() == m_entityFault.message) {
        result.errorLine = m_entityFault.line;
        result.errorColumn = m_entityFault.column;
        return result;
    }
    // The reader decodes its input a block at a time and does not say where a bad byte
    // stands: it reports it where the block starts (often just after the declaration), or,
    // for a byte in its second block, as a premature end where the first block ends. A byte
    // that is not UTF-8 among those the reader has taken, before the place it reports, is
    // the real fault; the file says where it stands.
    const bool encoding = xml.errorString() == QLatin1String("Encountered incorrectly encoded content.");
    const bool prematureEnd = xml.errorString() == QLatin1String("Premature end of document.");
    QFile file(m_currentPath);
    int line = 0;
    int column = 0;
    qsizetype offset = 0;
    if (QFileInfo(m_currentPath).isFile() && file.open(QIODevice::ReadOnly)
        && firstNonUtf8Byte(file.readAll(), line, column, offset)) {
        const qint64 taken = xml.device() ? xml.device()->pos() : offset + 1;
        const bool before = line < result.errorLine
            || (line == result.errorLine && column <= result.errorColumn);
        if (offset < taken && (encoding || prematureEnd || before)) {
            result.errorMessage = QStringLiteral("XML error while %1: %2")
                                      .arg(context, QStringLiteral("Encountered incorrectly encoded content."));
            result.errorLine = line;
            result.errorColumn = column;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// Project file

namespace {

// The diagrams that the project's own aggregates list names: they stand beside the project
// in its file and belong to no package.
QList<RhapsodyDiagram::Ptr> takeProjectDiagrams(RhapsodyXmlParser::PackageFileContent &content,
                                                const QStringList &projectAggregates)
{
    const auto bare = [](const QString &id) {
        return id.startsWith(QLatin1String("GUID ")) ? id.mid(5) : id;
    };
    QSet<QString> named;
    for (const QString &id : projectAggregates)
        named.insert(bare(id));
    QList<RhapsodyDiagram::Ptr> diagrams;
    for (qsizetype i = 0; i < content.elements.size();) {
        auto diagram = std::dynamic_pointer_cast<RhapsodyDiagram>(content.elements.at(i).element);
        if (diagram && !diagram->guid.isEmpty() && named.contains(bare(diagram->guid))) {
            diagrams.append(diagram);
            content.elements.removeAt(i);
        } else {
            ++i;
        }
    }
    return diagrams;
}

} // namespace

ParseResult RhapsodyXmlParser::parseProjectFile(const QString &path,
                                                RhapsodyProject::Ptr &project)
{
    QFile file(path);
    ParseResult failure;
    if (!openModelFile(file, path, failure))
        return failure;

    beginFile(path);
    m_projectReferences.clear();
    m_projectPackages.clear();
    QXmlStreamReader xml(&file);
    project = std::make_shared<RhapsodyProject>();
    project->sourceFile = path;
    project->filePath = path;
    project->projectDir = QFileInfo(path).absolutePath();

    parseRhapsodyArchive(xml, project);
    readToEnd(xml);
    ParseResult result = finishFile(xml, QStringLiteral("parsing project file"));
    result.references = m_projectReferences;
    m_projectReferences.clear();
    return result;
}

void RhapsodyXmlParser::parseRhapsodyArchive(QXmlStreamReader &xml,
                                             const RhapsodyProject::Ptr &project)
{
    while (running(xml)) {
        xml.readNext();
        if (xml.isDTD())
            refuseOutsideEntities(xml);
        else if (xml.isStartElement() && xml.name() == u"RhapsodyArchive")
            break;
    }
    if (!running(xml))
        return;

    readChildren(xml, [&](QStringView tag) {
        if (tag == u"version")
            project->rhapsodyVersion = readText(xml);
        else if (tag == u"lang")
            project->language = readText(xml);
        else if (tag == u"BuildNo")
            project->buildNumber = readText(xml);
        else if (tag == u"CODE-PAGE")
            setCodePage(&xml, readText(xml));
        else if (tag == u"RHAPSODY-MODEL")
            parseProjectModel(xml, project);
        else
            return false;
        return true;
    });
}

void RhapsodyXmlParser::parseProjectModel(QXmlStreamReader &xml,
                                          const RhapsodyProject::Ptr &project)
{
    // The project file holds the project's package list (stubs), and may hold packages
    // with their content, written like a package file's.
    PackageFileContent content;
    content.path = m_currentPath;
    content.onePackage = false;
    const ElementFields projectFields{&project->guid, &project->name, nullptr, nullptr,
                                      &project->aggregates};
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"IProject") {
            readElement(xml, projectFields, [&](QStringView child) {
                if (child == u"_modifiedTime") {
                    project->modifiedTime = readText(xml);
                    return true;
                }
                if (child == u"_properties") {
                    readProperties(xml, &project->formatFonts, nullptr, nullptr);
                    return true;
                }
                // The package list may stand in a container of the project.
                walkSubtree(xml, [&](QStringView name) {
                    if (name != u"ISubsystem" && name != u"IProfile")
                        return false;
                    readProjectSubsystem(xml, content);
                    return true;
                });
                return true;
            });
        } else if (tag == u"ISubsystem" || tag == u"IProfile") {
            readProjectSubsystem(xml, content);
        } else if (tag == u"IStereotype") {
            if (auto stereotype = parseStereotype(xml)) {
                project->addStereotype(stereotype);
                ++elementCount;
            }
        } else {
            readModelElement(xml, content);
        }
        return true;
    });
    content.references += m_nestedReferences;
    m_nestedReferences.clear();
    if (!xml.hasError()) {
        // Units the project file names (a diagram of the project's own) are kept in
        // "<Project>_rpy", as its package files are, or beside the project file.
        const QFileInfo info(m_currentPath);
        QStringList folders;
        for (const QString &name : {info.completeBaseName(), project->name}) {
            const QString folder =
                info.absolutePath() + QLatin1Char('/') + name + QStringLiteral("_rpy");
            if (!name.isEmpty() && !name.contains(QLatin1Char('/'))
                && !name.contains(QLatin1Char('\\')) && !folders.contains(folder))
                folders.append(folder);
        }
        readUnitFiles(content, folders);
    }
    const QList<RhapsodyDiagram::Ptr> ownDiagrams = takeProjectDiagrams(content, project->aggregates);

    QStringList warnings;
    placePackageFileElements(content, warnings);
    m_fileWarnings += warnings;
    attachOperations(content);
    runPackagePasses(content);
    assembleDiagramList(ownDiagrams, project->name, content);
    for (const RhapsodyDiagram::Ptr &diagram : ownDiagrams) {
        FontCascade::apply(*diagram, {&project->formatFonts}, {});
        project->addDiagram(diagram);
        ++elementCount;
    }
    // A class that no package holds belongs to the project.
    for (const auto &element : std::as_const(content.unplaced)) {
        if (std::dynamic_pointer_cast<RhapsodyClass>(element)) {
            project->addChild(element);
            ++elementCount;
        }
    }

    // The package list in file order; packages that another one aggregates are nested.
    QList<PackageReference> list;
    for (qsizetype i = 0; i < m_projectReferences.size(); ++i) {
        const PackageReference &entry = m_projectReferences.at(i);
        const RhapsodySubsystem::Ptr &package = m_projectPackages.at(i);
        if (entry.package && !entry.package->parent.expired())
            continue;
        if (package) {
            // The project refuses a second package of a name or GUID; each still counts.
            project->addSubsystem(package);
            ++elementCount;
        }
        list.append(entry);
    }
    // The project's AggregatesList gives the order of its packages, wherever each stands.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < project->aggregates.size(); ++i)
        position.insert(stripGuidPrefix(project->aggregates.at(i)), i);
    std::stable_sort(list.begin(), list.end(),
                     [&](const PackageReference &a, const PackageReference &b) {
                         return position.value(stripGuidPrefix(a.id), position.size())
                             < position.value(stripGuidPrefix(b.id), position.size());
                     });
    m_projectReferences = list;
    m_projectPackages.clear();
    // Stubs inside packages of the project file name packages stored in their own files.
    for (const PackageReference &stub : std::as_const(content.references)) {
        if (stub.parent)
            m_projectReferences.append(stub);
    }
}

void RhapsodyXmlParser::readProjectSubsystem(QXmlStreamReader &xml, PackageFileContent &content)
{
    PackageReference entry;
    entry.location = location(xml);
    const bool profile = xml.name() == u"IProfile";
    QString stubFile;
    auto package = parseSubsystemAt(xml, 1, &stubFile);
    if (!package)
        return; // a stub that names no file, reported
    // A profile the project keeps in a file of its own is read like a package; one that
    // names no file and holds nothing is only a mark.
    if (profile && stubFile.isEmpty() && package->persistAs.isEmpty() && !holdsContent(*package))
        return;
    entry.id = package->guid;
    if (!stubFile.isEmpty()) {
        entry.fileName = stubFile;
        // The folder of a unit kept elsewhere (a profile of the tool's installation).
        entry.persistAs = package->persistAs;
    } else if (!package->persistAs.isEmpty() || !holdsContent(*package)) {
        entry.persistAs = package->persistAs;
        entry.name = package->name;
    } else {
        package->filePath = content.path;
        content.packages.append(package);
        entry.package = package;
        entry.name = package->name;
    }
    m_projectReferences.append(entry);
    m_projectPackages.append(stubFile.isEmpty() ? package : RhapsodySubsystem::Ptr());
}

// ---------------------------------------------------------------------------------------
// GUID pre-scan

bool sameGuidScan(const GuidScan &a, const GuidScan &b)
{
    if (a.result.success != b.result.success || !(a.entries == b.entries)
        || a.result.references.size() != b.result.references.size())
        return false;
    for (qsizetype i = 0; i < a.result.references.size(); ++i) {
        const PackageReference &x = a.result.references.at(i);
        const PackageReference &y = b.result.references.at(i);
        if (x.fileName != y.fileName || x.id != y.id || x.location != y.location)
            return false;
    }
    return true;
}

ParseResult RhapsodyXmlParser::scanForGuids(const QString &path)
{
    const GuidScan scan = collectGuids(path);
    GuidIndex &index = GuidIndex::instance();
    for (const GuidScanEntry &entry : scan.entries)
        index.addEntry(entry.id, entry.elementType, entry.name, path);
    if (scan.result.success)
        qDebug() << "Scanned" << scan.entries.size() << "GUIDs from" << path;
    return scan.result;
}

GuidScan RhapsodyXmlParser::collectGuids(const QString &path)
{
    if (byteScan) {
        QFile file(path);
        ParseResult failure;
        if (!openModelFile(file, path, failure)) {
            GuidScan failed;
            failed.result = failure;
            return failed;
        }
        // Read raw: the token reader sees the file through text mode, which drops CRs; the
        // byte scan drops them too, so both see the same text.
        file.close();
        if (file.open(QIODevice::ReadOnly)) {
            GuidScan scan;
            if (GuidByteScanner::scan(file.readAll(), path, scan)) {
                scan.byBytes = true;
                scan.result.success = true;
                return scan;
            }
            const QString reason = scan.byteScanFallback;
            scan = collectGuidsByTokens(path);
            scan.byteScanFallback = reason;
            return scan;
        }
    }
    return collectGuidsByTokens(path);
}

GuidScan RhapsodyXmlParser::collectGuidsByTokens(const QString &path)
{
    GuidScan scan;
    QFile file(path);
    if (!openModelFile(file, path, scan.result))
        return scan;

    beginFile(path);
    QList<PackageReference> references;
    QXmlStreamReader xml(&file);
    while (running(xml)) {
        xml.readNext();
        if (xml.isDTD())
            refuseOutsideEntities(xml);
        if (!xml.isStartElement())
            continue;
        if (xml.name().size() < 2 || xml.name().front() != u'I')
            continue; // containers are entered, not consumed

        const QString ownTag = xml.name().toString();
        const QString where = location(xml);
        const bool package = ownTag == u"ISubsystem";
        QString id;
        QString name;
        QString fileName;
        readChildren(xml, [&](QStringView child) {
            // Entered as written: the byte scan cannot decode, and both must agree.
            if (child == u"_id")
                id = readRawText(xml);
            else if (child == u"_name")
                name = readRawText(xml);
            else if (package && child == u"fileName")
                fileName = readRawText(xml);
            else if (package && child == u"ISubsystem")
                scanSubsystemStubs(xml, references, 1);
            else
                return false;
            return true;
        });
        // A stub is known by its file name; it has a `_name` too when the two differ.
        if (package && !fileName.isEmpty()) {
            PackageReference stub;
            stub.fileName = fileName;
            stub.id = id;
            stub.location = where;
            references.append(stub);
        }
        if (!id.isEmpty())
            scan.entries.append({id, ownTag, name});
    }
    m_fileWarnings.clear();

    if (xml.hasError()) {
        // The stubs read before the error still name files of the project.
        scan.result = makeXmlError(xml, QStringLiteral("scanning for GUIDs"));
        scan.result.references = references;
        return scan;
    }
    scan.result = ParseResult();
    scan.result.success = true;
    scan.result.references = references;
    return scan;
}

void RhapsodyXmlParser::scanSubsystemStubs(QXmlStreamReader &xml,
                                           QList<PackageReference> &references, int level)
{
    // Only the stubs of packages stored in their own files are of interest here; nested
    // packages themselves are indexed when their file is read.
    const QString where = location(xml);
    QString id;
    QString fileName;
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"_id")
            id = readRawText(xml);
        else if (tag == u"fileName")
            fileName = readRawText(xml);
        else if (tag == u"ISubsystem" && level < MaxPackageDepth)
            scanSubsystemStubs(xml, references, level + 1);
        else
            return false;
        return true;
    });
    if (!fileName.isEmpty()) {
        PackageReference stub;
        stub.fileName = fileName;
        stub.id = id;
        stub.location = where;
        references.append(stub);
    }
}

} // namespace quillmar
