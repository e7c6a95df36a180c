#include "FittedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace quillmar {

FittedText FittedText::fit(const QString &text, const QFont &font, double width, double height)
{
    FittedText result;
    if (text.isEmpty() || width <= 0)
        return result;
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();
    // At least one line, even in a box lower than the font: a cut name beats no name.
    const int maxLines = std::max(1, int((height + 0.5) / lineHeight));

    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (result.lines.size() == maxLines - 1) {
                // Last line that fits: the rest of the text, cut where needed.
                QString rest = paragraph.mid(line.textStart());
                const bool more = p + 1 < paragraphs.size();
                if (more)
                    rest += QLatin1Char(' ') + paragraphs.mid(p + 1).join(QLatin1Char(' '));
                const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                result.cut = shown != rest;
                result.lines.append(shown);
                layout.endLayout();
                return result;
            }
            result.lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            result.lines.append(QString());
    }
    return result;
}

FittedText FittedText::draw(QPainter *painter, const QRectF &box, const QString &text,
                            Qt::Alignment alignment)
{
    const FittedText fitted = fit(text, painter->font(), box.width(), box.height());
    const QFontMetricsF metrics(painter->font());
    const double lineHeight = metrics.height();
    double y = box.top();
    if (!(alignment & Qt::AlignTop))
        y += std::max(0.0, (box.height() - lineHeight * fitted.lines.size()) / 2);
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask
        ? alignment & Qt::AlignHorizontal_Mask : Qt::AlignHCenter;
    for (const QString &line : fitted.lines) {
        painter->drawText(QRectF(box.left(), y, box.width(), lineHeight),
                          horizontal | Qt::AlignTop | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    return fitted;
}

} // namespace quillmar
