#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace quillmar {

// What one record's Format properties say of one text's font: each property only where
// given, so that a level above can give the others.
struct FontSetting
{
    // Empty: not given.
    QString family;
    // 0: not given.
    int pointSize = 0;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
};

// The Format font properties one record of a file sets: a graphic, a diagram, a package or
// the project. Kept as read until every level above a graphic is known, since those levels
// may come after it or stand in other files.
class FormatFonts
{
public:
    // One property of subject Format: `name` as written ("Font.Size",
    // "Font.Weight@Child.NameCompartment@Name", "Font.Font@Label.Name"), `value` as written
    // with a family already cut and decoded. Other than Font.Font, Font.Size, Font.Weight,
    // Font.Italic and Font.Underline it is ignored, as is a value that is no such setting.
    void add(const QString &metaclass, const QString &name, const QString &value);
    // A metaclass the record sets properties for; the first one names a graphic's kind.
    void noteMetaclass(const QString &metaclass);
    // The setting of a metaclass for one text: "" the main text, else the name's suffix
    // ("@Child.NameCompartment@Name", "@Label.Name", ...); null when the record sets none.
    const FontSetting *find(const QString &metaclass, const QString &text) const;
    QString firstMetaclass() const { return m_firstMetaclass; }
    bool isEmpty() const { return m_settings.isEmpty(); }

private:
    QHash<QString, QHash<QString, FontSetting>> m_settings;
    QString m_firstMetaclass;
};

} // namespace quillmar
