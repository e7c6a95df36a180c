#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <Qt>

class QPainter;

namespace quillmar {

// Text laid into a box whose size the file gives: the box never grows to the text. Lines wrap
// at word boundaries (inside over-long words where nothing else fits); lines that do not fit the
// height are dropped and the last kept line ends in "…".
struct FittedText
{
    QStringList lines;
    bool cut = false; // something of the text is not shown

    static FittedText fit(const QString &text, const QFont &font, double width, double height);

    // Draws `text` fitted into `box`, each line aligned by `alignment` (horizontal part), the
    // block of lines centred vertically unless Qt::AlignTop is given. Returns what was drawn.
    static FittedText draw(QPainter *painter, const QRectF &box, const QString &text,
                           Qt::Alignment alignment = Qt::AlignHCenter);
};

} // namespace quillmar
