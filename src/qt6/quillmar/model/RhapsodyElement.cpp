/*
 * Implements what model elements have in common: names and icons by kind, stereotypes, tagged
 * values, the child tree and readable descriptions. Kind names and default icons come from one
 * table, which infoFor reads with a range check. addChild keeps both directions of the tree, a
 * strong reference down and a weak one up. plainDescription strips RTF markup first and then
 * passes the text through decodePercentEscapes.
 */
#include "model/RhapsodyElement.h"

#include <QByteArray>
#include <QRegularExpression>

namespace quillmar {

namespace {

struct ElementTypeInfo
{
    const char *display;
    const char *icon;
};

// Indexed by the numeric value of ElementType.
const ElementTypeInfo elementTypeInfos[] = {
    {"Unknown", "element"},
    {"Project", "project"},
    {"Package", "package"},
    {"Block", "block"},
    {"Attribute", "attribute"},
    {"Operation", "operation"},
    {"Type", "type"},
    {"Enumeration", "enumeration"},
    {"Literal", "literal"},
    {"Stereotype", "stereotype"},
    {"Profile", "element"},
    {"Dependency", "element"},
    {"Association", "element"},
    {"AssociationEnd", "element"},
    {"Diagram", "diagram"},
    {"Constraint", "element"},
    {"Tag", "element"},
    {"Use Case", "usecase"},
    {"Actor", "actor"},
    {"State", "state"},
    {"Transition", "transition"},
    {"Statechart", "statechart"},
    {"Folder", "folder"},
};

// Zero, negative and too large numbers fall back to entry 0, "Unknown". The table has 23 entries
// for the values 0 to 22, so a new element kind needs its row at the matching position.
const ElementTypeInfo &infoFor(ElementType type)
{
    const int value = static_cast<int>(type);
    const int count = int(sizeof(elementTypeInfos) / sizeof(elementTypeInfos[0]));
    return (value > 0 && value < count) ? elementTypeInfos[value] : elementTypeInfos[0];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString elementTypeToString(ElementType type)
{
    return QString::fromLatin1(infoFor(type).display);
}

QString decodePercentEscapes(const QString &text)
{
    // QUrl::fromPercentEncoding would drop a lone "%".
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        // Both digits must lie inside the text, so a "%" among the last two bytes is copied as it
        // is. "%41" gives 4 * 16 + 1 = 65, the letter A, while the "%" in "100% sure" is followed
        // by a space and stays.
        if (in.at(i) == '%' && i + 2 < in.size()) {
            const int high = hexValue(in.at(i + 1));
            const int low = hexValue(in.at(i + 2));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(in.at(i));
    }
    // The bytes are converted together at the end because one character may span several escapes:
    // "%C3%A9" is a single é.
    return QString::fromUtf8(out);
}

RhapsodyElement::RhapsodyElement(ElementType type)
    : elementType(type)
{
}

RhapsodyElement::~RhapsodyElement() = default;

QString RhapsodyElement::iconName() const
{
    return QString::fromLatin1(infoFor(elementType).icon);
}

QString RhapsodyElement::toString() const
{
    return QStringLiteral("[%1] %2 (%3)")
        .arg(elementTypeToString(elementType), name, guid.left(8) + QStringLiteral("..."));
}

bool RhapsodyElement::hasStereotype(const QString &name) const
{
    return stereotypes.contains(name, Qt::CaseInsensitive);
}

void RhapsodyElement::addStereotype(const QString &name)
{
    // This test is case-sensitive, unlike hasStereotype, so spellings that differ only in case are
    // stored side by side.
    if (name.isEmpty() || stereotypes.contains(name))
        return;
    stereotypes.append(name);
}

QVariant RhapsodyElement::taggedValue(const QString &tagName) const
{
    return taggedValues.value(tagName);
}

void RhapsodyElement::setTaggedValue(const QString &tagName, const QVariant &value)
{
    taggedValues.insert(tagName, value);
}

void RhapsodyElement::addAggregate(const QString &id)
{
    if (id.isEmpty() || aggregates.contains(id))
        return;
    aggregates.append(id);
}

void RhapsodyElement::addChild(const Ptr &child)
{
    if (!child)
        return;
    // An element that never had an owner cannot be listed yet; skipping the scan keeps
    // filling large packages linear.
    const std::weak_ptr<RhapsodyElement> none;
    // Testing expired() would not be enough: an element added here and later to another owner that
    // was destroyed has an expired parent, yet it is still in this list and must be scanned for.
    const bool neverOwned = !child->parent.owner_before(none) && !none.owner_before(child->parent);
    if (!neverOwned && children.contains(child))
        return;
    children.append(child);
    // The link upwards is weak because the parent already holds the child strongly; two strong
    // links would keep both alive forever.
    child->parent = shared_from_this();
}

void RhapsodyElement::removeChild(const Ptr &child)
{
    children.removeOne(child);
}

RhapsodyElement::Ptr RhapsodyElement::findChild(const QString &guid) const
{
    for (const Ptr &child : children) {
        if (child && child->guid == guid)
            return child;
    }
    return nullptr;
}

QString RhapsodyElement::plainDescription() const
{
    QString text = description;
    if (text.startsWith(QLatin1String("{\\rtf"))) {
        static const QRegularExpression rtfControl(
            QStringLiteral("\\{\\\\[^}]*\\}|\\\\[a-z]+\\d*\\s?|[{}]"));
        text.remove(rtfControl);
    }
    // Decoding comes after the RTF removal, so braces and backslashes written as escapes survive
    // as text. It comes before the line-end handling, so "%0D%0A" also ends up as one newline.
    text = decodePercentEscapes(text);
    // The pair must go first; replacing the single carriage return first would turn each "\r\n"
    // into two newlines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

} // namespace quillmar
