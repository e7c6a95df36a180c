#pragma once

// Reads written PDF files back with poppler-utils: document facts, the text of each page, and
// a page saved as a PNG under build/test-pngs for a person to look at.

#include <QDir>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace quillmar::test {

inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdfinfo's "Key: value" lines, e.g. "Pages" -> "9".
inline QMap<QString, QString> pdfInfo(const QString& path)
{
    QMap<QString, QString> fields;
    const QStringList lines = runTool(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// The text of every page in its physical layout, each line trimmed and its runs of blanks
// made one, empty lines dropped.
inline QList<QStringList> pdfPages(const QString& path)
{
    QList<QStringList> pages;
    QStringList texts = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty())
        texts.removeLast();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& text : std::as_const(texts)) {
        QStringList lines;
        for (QString line : text.split(QLatin1Char('\n'))) {
            line = line.replace(blanks, QStringLiteral(" ")).trimmed();
            if (!line.isEmpty())
                lines.append(line);
        }
        pages.append(lines);
    }
    return pages;
}

// How often the page's text holds the needle.
inline int countOn(const QStringList& page, const QString& needle)
{
    return int(page.join(QLatin1Char('\n')).count(needle));
}

// Index (1-based) of the first page with a line equal to the text; 0 when none.
inline int pageWithLine(const QList<QStringList>& pages, const QString& line)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i).contains(line))
            return i + 1;
    }
    return 0;
}

// The words of one page (1-based) with their boxes in points, from the top left of the page.
inline QList<QPair<QString, QRectF>> pdfWords(const QString& path, int page)
{
    QList<QPair<QString, QRectF>> words;
    const QString html = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                  QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (QRegularExpressionMatchIterator it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QRectF box(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                         QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
        words.append({match.captured(5), box});
    }
    return words;
}

inline bool savePdfPagePicture(const QString& pdf, int page, const QString& fileName)
{
    const QString dir = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs");
    if (!QDir().mkpath(dir))
        return false;
    QString base = dir + QLatin1Char('/') + fileName;
    base.chop(4); // pdftoppm adds ".png"
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                                               QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                               QString::number(page), QStringLiteral("-singlefile"), pdf, base});
    return process.waitForFinished(-1) && process.exitCode() == 0 && QFile::exists(base + QStringLiteral(".png"));
}

} // namespace quillmar::test
