#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <Qt>

class QPainter;

namespace quillmar {

// Text laid into a box whose size the file gives: the box never grows to the text. A text that
// fits stays on one line; a longer one wraps at spaces, else after "_", "-", ".", ":" or "/",
// else where lower case turns upper or letters meet digits, and only where none of these fits
// inside a word. Lines that do not fit the height are dropped and the last kept line ends in
// "…".
struct FittedText
{
    QStringList lines;
    bool cut = false; // something of the text is not shown

    static FittedText fit(const QString &text, const QFont &font, double width, double height);

    // The same inside an ellipse: each line as wide as the ellipse's chord at the line's top
    // or bottom, whichever is narrower, less `margin` on each side; the lines centred in
    // `area` (the part of the ellipse's box the text may take). As few lines as hold the text.
    static FittedText fitInEllipse(const QString &text, const QFont &font, const QRectF &ellipse, const QRectF &area,
                                   double margin);

    // Where `lines` stand when centred in an ellipse as fitInEllipse lays them: each line's
    // text rectangle, centred on the ellipse's axis.
    static QList<QRectF> ellipseLineRects(const QStringList &lines, const QFont &font, const QRectF &ellipse,
                                          const QRectF &area);

    // Draws `text` fitted into `box`, each line aligned by `alignment` (horizontal part), the
    // block of lines centred vertically unless Qt::AlignTop is given. Returns what was drawn.
    static FittedText draw(QPainter *painter, const QRectF &box, const QString &text,
                           Qt::Alignment alignment = Qt::AlignHCenter);
    // Draws lines fitted before, the same way.
    static void drawLines(QPainter *painter, const QRectF &box, const QStringList &lines,
                          Qt::Alignment alignment = Qt::AlignHCenter);
};

// The lines of one text fitted to a box, kept while text, font and box stay the same: items
// repaint far more often than their texts or sizes change.
class FittedTextCache
{
public:
    const FittedText &fit(const QString &text, const QFont &font, const QSizeF &box);

private:
    QString m_text;
    QFont m_font;
    QSizeF m_box;
    bool m_valid = false;
    FittedText m_fitted;
};

} // namespace quillmar
