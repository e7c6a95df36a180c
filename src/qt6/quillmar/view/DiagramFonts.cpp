#include "view/DiagramFonts.h"

#include <QFontDatabase>
#include <QHash>

#include <algorithm>

namespace quillmar {

namespace {

const QString kMetricFamily = QStringLiteral("Liberation Sans");
// What the file's tool draws where no level sets a size.
constexpr int kDefaultPointSize = 8;
// Real files use 6 to 20 pt; a size far beyond would only make glyphs the size of the screen.
constexpr int kLargestPointSize = 300;

} // namespace

QString drawnFamily(const QString &declared)
{
    const QString family = declared.trimmed();
    if (family.isEmpty() || family.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0
        || family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return kMetricFamily;
    // Asking the font database is slow next to drawing a name; the answers do not change
    // while the program runs (GUI thread only).
    static QHash<QString, bool> installed;
    auto found = installed.constFind(family);
    if (found == installed.cend())
        found = installed.insert(family, QFontDatabase::hasFamily(family));
    return *found ? family : kMetricFamily;
}

int diagramPixelSize(int pointSize)
{
    return qRound(std::min(pointSize > 0 ? pointSize : kDefaultPointSize, kLargestPointSize) * 96.0 / 72.0);
}

QFont diagramFont(const DiagramFont &font, const QFont &own)
{
    if (!font.isSet())
        return own;
    QFont drawn(drawnFamily(font.family));
    drawn.setPixelSize(diagramPixelSize(font.pointSize));
    drawn.setWeight(font.bold ? QFont::Bold : QFont::Normal);
    drawn.setItalic(font.italic);
    drawn.setUnderline(font.underline);
    drawn.setKerning(false);
    return drawn;
}

} // namespace quillmar
