#include "FittedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace quillmar {

namespace {

// Where a line may end, best first: at spaces, after a joining mark, at a change of case or
// between letters and digits, anywhere inside a word.
enum BreakClass { AtSpace, AfterJoiner, AtCaseOrDigit, InsideWord, BreakClassCount };

// The line ends before `end`; the next one begins at `next` (after the spaces broken at).
struct Break
{
    qsizetype end;
    qsizetype next;
};

bool isJoiner(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(':')
        || c == QLatin1Char('/');
}

// The ways one paragraph can be broken, each list in text order, and every position a line
// may end at (for measuring).
struct Breaks
{
    std::array<QList<Break>, BreakClassCount> byClass;
    QList<qsizetype> positions;

    explicit Breaks(const QString &text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 1; i < n; ++i) {
            const QChar before = text.at(i - 1);
            const QChar c = text.at(i);
            // Never inside a surrogate pair or before a combining mark.
            if (c.isLowSurrogate() || c.isMark())
                continue;
            positions.append(i);
            if (c.isSpace()) {
                if (!before.isSpace()) {
                    qsizetype next = i;
                    while (next < n && text.at(next).isSpace())
                        ++next;
                    if (next < n)
                        byClass[AtSpace].append({i, next});
                }
                continue;
            }
            if (before.isSpace())
                continue;
            if (isJoiner(before) && !isJoiner(c))
                byClass[AfterJoiner].append({i, i});
            else if ((before.isLower() && c.isUpper()) || (before.isLetter() && c.isDigit())
                     || (before.isDigit() && c.isLetter()))
                byClass[AtCaseOrDigit].append({i, i});
            byClass[InsideWord].append({i, i});
        }
        positions.append(n);
    }
};

// The last position after `start` up to which the text is at most `width` wide; `start` when
// not even one character is. Galloping, then halving: a handful of measurements of about a
// line's length each, however long the text.
qsizetype farthestFitting(const QString &text, const QList<qsizetype> &positions, qsizetype start, double width,
                          const QFontMetricsF &metrics)
{
    const auto fits = [&](qsizetype at) { return metrics.horizontalAdvance(text.mid(start, at - start)) <= width; };
    const qsizetype first = std::upper_bound(positions.cbegin(), positions.cend(), start) - positions.cbegin();
    const qsizetype count = positions.size();
    if (first >= count || !fits(positions.at(first)))
        return start;
    qsizetype good = first;
    qsizetype bad = count;
    for (qsizetype step = 1; good + step < count; step *= 2) {
        if (!fits(positions.at(good + step))) {
            bad = good + step;
            break;
        }
        good += step;
    }
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        if (fits(positions.at(middle)))
            good = middle;
        else
            bad = middle;
    }
    return positions.at(good);
}

// Lays `text` into at most `maxLines` lines, line i at most widthAt(i) wide; the last line
// allowed takes the rest, cut with "…" where it does not fit.
FittedText layLines(const QString &text, const QFontMetricsF &metrics, const std::function<double(int)> &widthAt,
                    int maxLines)
{
    FittedText result;
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString &paragraph : paragraphs)
        paragraph = paragraph.trimmed();
    qsizetype p = 0;
    qsizetype start = 0;
    qsizetype breaksOf = -1;
    std::optional<Breaks> breaks;
    while (p < paragraphs.size()) {
        const QString &paragraph = paragraphs.at(p);
        const double width = widthAt(int(result.lines.size()));
        if (result.lines.size() >= maxLines - 1) {
            QString rest = paragraph.mid(start);
            const bool more = p + 1 < paragraphs.size();
            if (more)
                rest += QLatin1Char(' ') + paragraphs.mid(p + 1).join(QLatin1Char(' '));
            if (!more && metrics.horizontalAdvance(rest) <= width) {
                result.lines.append(rest);
                return result;
            }
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            result.cut = shown != rest;
            result.lines.append(shown);
            return result;
        }
        if (paragraph.isEmpty()) {
            result.lines.append(QString());
            ++p;
            start = 0;
            continue;
        }
        if (breaksOf != p) {
            breaks.emplace(paragraph);
            breaksOf = p;
        }
        const qsizetype farthest = farthestFitting(paragraph, breaks->positions, start, width, metrics);
        if (farthest >= paragraph.size()) {
            result.lines.append(paragraph.mid(start));
            ++p;
            start = 0;
            continue;
        }
        // The best kind of break that ends the line where it still fits; else one character,
        // so that every line shows something.
        std::optional<Break> chosen;
        for (const QList<Break> &kind : breaks->byClass) {
            const auto after = std::upper_bound(kind.cbegin(), kind.cend(), farthest,
                                                [](qsizetype at, const Break &b) { return at < b.end; });
            if (after != kind.cbegin() && std::prev(after)->end > start) {
                chosen = *std::prev(after);
                break;
            }
        }
        if (!chosen) {
            const auto next = std::upper_bound(breaks->positions.cbegin(), breaks->positions.cend(), start);
            const qsizetype end = next == breaks->positions.cend() ? paragraph.size() : *next;
            chosen = Break{end, end};
        }
        result.lines.append(paragraph.mid(start, chosen->end - start).trimmed());
        start = chosen->next;
        if (start >= paragraph.size()) {
            ++p;
            start = 0;
        }
    }
    return result;
}

// Width of the ellipse's chord across the band from y0 to y1: where the band is narrower.
double chordWidth(const QRectF &ellipse, double y0, double y1)
{
    const double a = ellipse.width() / 2;
    const double b = ellipse.height() / 2;
    const double cy = ellipse.center().y();
    const double far = std::max(std::abs(y0 - cy), std::abs(y1 - cy));
    if (b <= 0 || far >= b)
        return 0;
    return 2 * a * std::sqrt(1 - (far / b) * (far / b));
}

} // namespace

FittedText FittedText::fit(const QString &text, const QFont &font, double width, double height)
{
    if (text.isEmpty() || width <= 0)
        return FittedText();
    const QFontMetricsF metrics(font);
    // At least one line, even in a box lower than the font: a cut name beats no name.
    const double room = (height + 0.5) / metrics.height();
    const int maxLines = room >= 1 ? int(std::min(room, 1e6)) : 1;
    return layLines(text, metrics, [width](int) { return width; }, maxLines);
}

FittedText FittedText::fitInEllipse(const QString &text, const QFont &font, const QRectF &ellipse,
                                    const QRectF &area, double margin)
{
    if (text.isEmpty() || ellipse.width() <= 0 || ellipse.height() <= 0)
        return FittedText();
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();
    FittedText best;
    // One line more each time, until the text fits or the lines leave the ellipse.
    const double room = (area.height() + 1) / lineHeight;
    const int mostLines = room >= 1 ? int(std::min(room, 1e4)) : 1;
    for (int lines = 1;; ++lines) {
        if (lines > mostLines)
            return best;
        const double top = area.center().y() - lines * lineHeight / 2;
        QList<double> widths;
        for (int i = 0; i < lines; ++i) {
            const double y = top + i * lineHeight;
            widths.append(chordWidth(ellipse, y, y + lineHeight) - 2 * margin);
        }
        const bool tooMany = lines > 1
            && (top < area.top() - 0.5 || *std::min_element(widths.cbegin(), widths.cend()) < lineHeight);
        if (tooMany)
            return best;
        FittedText attempt = layLines(
            text, metrics, [&widths](int i) { return std::max(1.0, widths.value(i, widths.constLast())); }, lines);
        if (!attempt.cut)
            return attempt;
        best = attempt;
    }
}

QList<QRectF> FittedText::ellipseLineRects(const QStringList &lines, const QFont &font, const QRectF &ellipse,
                                           const QRectF &area)
{
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.height();
    const double top = area.center().y() - lines.size() * lineHeight / 2;
    QList<QRectF> rects;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double width = metrics.horizontalAdvance(lines.at(i));
        rects.append(QRectF(ellipse.center().x() - width / 2, top + i * lineHeight, width, lineHeight));
    }
    return rects;
}

FittedText FittedText::draw(QPainter *painter, const QRectF &box, const QString &text, Qt::Alignment alignment)
{
    const FittedText fitted = fit(text, painter->font(), box.width(), box.height());
    drawLines(painter, box, fitted.lines, alignment);
    return fitted;
}

void FittedText::drawLines(QPainter *painter, const QRectF &box, const QStringList &lines, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(painter->font());
    const double lineHeight = metrics.height();
    double y = box.top();
    if (!(alignment & Qt::AlignTop))
        y += std::max(0.0, (box.height() - lineHeight * lines.size()) / 2);
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask
        ? alignment & Qt::AlignHorizontal_Mask : Qt::AlignHCenter;
    for (const QString &line : lines) {
        painter->drawText(QRectF(box.left(), y, box.width(), lineHeight),
                          horizontal | Qt::AlignTop | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

const FittedText &FittedTextCache::fit(const QString &text, const QFont &font, const QSizeF &box)
{
    if (!m_valid || box != m_box || text != m_text || font != m_font) {
        m_fitted = FittedText::fit(text, font, box.width(), box.height());
        m_text = text;
        m_font = font;
        m_box = box;
        m_valid = true;
    }
    return m_fitted;
}

} // namespace quillmar
