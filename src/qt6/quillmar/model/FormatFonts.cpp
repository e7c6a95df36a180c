/*
 * Turns Format properties given as text into FontSetting records, filed by metaclass and then by
 * the text they apply to. add() validates and merges one property at a time, and find() hands out
 * what was collected, without filling gaps from other texts or metaclasses.
 */
#include "model/FormatFonts.h"

namespace quillmar {

namespace {

// Numbers as the files write them; nullopt for anything else.
std::optional<int> wholeNumber(const QString &text)
{
    // The whole trimmed text must be a decimal number: " 12 " gives 12, while "12.5", "0x10" and
    // an empty text give nullopt.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> onOff(const QString &text)
{
    const std::optional<int> value = wholeNumber(text);
    if (!value || (*value != 0 && *value != 1))
        return std::nullopt;
    return *value == 1;
}

} // namespace

void FormatFonts::add(const QString &metaclass, const QString &name, const QString &value)
{
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    const QStringView property = at < 0 ? QStringView(name) : QStringView(name).left(at);
    const QString text = at < 0 ? QString() : name.mid(at);
    FontSetting given;
    bool any = false;
    if (property == u"Font.Font") {
        given.family = value.trimmed();
        any = !given.family.isEmpty();
    } else if (property == u"Font.Size") {
        // Sizes in real files run from 6 to 20 points; a size no screen could show is no
        // setting.
        const std::optional<int> size = wholeNumber(value);
        if (size && *size > 0 && *size <= 400) {
            given.pointSize = *size;
            any = true;
        }
    } else if (property == u"Font.Weight") {
        // 400 regular, 700 bold, as the platform's font weights.
        const std::optional<int> weight = wholeNumber(value);
        if (weight && *weight > 0 && *weight <= 1000) {
            // The line is drawn at 600, so 500 still counts as regular.
            given.bold = *weight >= 600;
            any = true;
        }
    } else if (property == u"Font.Italic") {
        given.italic = onOff(value);
        any = given.italic.has_value();
    } else if (property == u"Font.Underline") {
        given.underline = onOff(value);
        any = given.underline.has_value();
    }
    // Leaves before the tables are touched: a rejected property neither notes its metaclass nor
    // makes isEmpty() false.
    if (!any)
        return;
    noteMetaclass(metaclass);
    // Creates the entry on first use; later properties merge into it, so a size followed by a
    // weight ends up in one setting.
    FontSetting &setting = m_settings[metaclass][text];
    // Of a property written twice, the later one counts, as for colours.
    if (!given.family.isEmpty())
        setting.family = given.family;
    if (given.pointSize > 0)
        setting.pointSize = given.pointSize;
    if (given.bold)
        setting.bold = given.bold;
    if (given.italic)
        setting.italic = given.italic;
    if (given.underline)
        setting.underline = given.underline;
}

void FormatFonts::noteMetaclass(const QString &metaclass)
{
    // An empty name does not take the place, so a later real one can still become the first.
    if (m_firstMetaclass.isEmpty())
        m_firstMetaclass = metaclass;
}

// The pointer leads into m_settings, and a later add() may move the entries; use it only while
// nothing is being added.
const FontSetting *FormatFonts::find(const QString &metaclass, const QString &text) const
{
    const auto ofMetaclass = m_settings.constFind(metaclass);
    if (ofMetaclass == m_settings.constEnd())
        return nullptr;
    const auto setting = ofMetaclass->constFind(text);
    return setting == ofMetaclass->constEnd() ? nullptr : &*setting;
}

} // namespace quillmar
