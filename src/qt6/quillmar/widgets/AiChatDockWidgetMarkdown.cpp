// Markdown of assistant replies to the chat view's rich text, with highlighted code blocks.

#include "widgets/AiChatDockWidget.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillmar {

namespace {

using Re = QRegularExpression;

// Runs `pass` on each stretch of text between tags, never on a tag: spans inserted by an
// earlier pass keep their names and attributes, so the markup stays well-formed.
template<typename Pass>
QString outsideTags(const QString &text, Pass pass)
{
    QString result;
    result.reserve(text.size() * 2);
    qsizetype from = 0;
    while (from < text.size()) {
        // For "a <b>x</b>" the pass sees "a " and "x", while both tags are copied unchanged.
        const qsizetype open = text.indexOf(QLatin1Char('<'), from);
        if (open < 0) {
            result += pass(text.mid(from));
            break;
        }
        result += pass(text.mid(from, open - from));
        // A tag that never closes reaches to the end of the text and is copied as it stands.
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        const qsizetype end = close < 0 ? text.size() : close + 1;
        result += QStringView(text).mid(open, end - open);
        from = end;
    }
    return result;
}

// The pattern must have a first group, since \1 puts the matched text back inside the span. Text
// within an existing span is still searched, so spans can nest: "string" in IDL code gets "ty"
// inside "kw".
QString wrapOutsideTags(const QString &text, const Re &pattern, const QString &spanClass)
{
    const QString replacement = QStringLiteral("<span class=\"%1\">\\1</span>").arg(spanClass);
    return outsideTags(text, [&](QString part) { return part.replace(pattern, replacement); });
}

// One alternation of whole words; the words of a list are distinct, so this marks the same
// words as one pass per word would.
Re wordListPattern(const QStringList &words)
{
    // Escaping makes each word match literally, whatever characters it contains.
    QStringList escaped;
    for (const QString &word : words)
        escaped << Re::escape(word);
    // The word boundaries keep "int" from matching inside "print" or "int32". They also make the
    // order of the words harmless: for "inout" the alternative "in" fails at the boundary and the
    // longer word is tried.
    return Re(QStringLiteral("\\b(%1)\\b").arg(escaped.join(QLatin1Char('|'))));
}

const QStringList &idlKeywords()
{
    static const QStringList words{
        "module", "struct", "enum", "typedef", "const", "interface", "union", "switch", "case", "default",
        "sequence", "string", "wstring", "fixed", "valuetype", "abstract", "local", "native", "readonly",
        "attribute", "exception", "raises", "in", "out", "inout", "oneway", "void", "TRUE", "FALSE"};
    return words;
}

const QStringList &cLikeKeywords()
{
    static const QStringList words{
        "class", "struct", "enum", "public", "private", "protected", "virtual", "override", "const", "static",
        "void", "return", "if", "else", "for", "while", "do", "switch", "case", "break", "continue", "default",
        "new", "delete", "nullptr", "null", "true", "false", "this", "namespace", "using", "template",
        "typename", "typedef", "auto", "explicit", "inline", "extern", "final", "abstract", "implements",
        "extends", "import", "package", "try", "catch", "throw", "throws"};
    return words;
}

const QStringList &typeNames()
{
    static const QStringList words{
        "int", "long", "short", "char", "float", "double", "boolean", "bool", "byte", "octet", "unsigned",
        "signed", "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32", "uint64", "size_t",
        "QString", "String", "string", "wchar", "wstring"};
    return words;
}

// Replaces every occurrence of each match's whole text, the matches taken on the text as it
// was before any replacement.
template<typename Build>
void replaceEachMatch(QString &text, const Re &pattern, Build build)
{
    // Collected before the first change, because the replacements below shift the positions in the
    // text.
    QList<QRegularExpressionMatch> matches;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    for (const QRegularExpressionMatch &match : matches) {
        const QString whole = match.captured(0);
        const QString replacement = build(match);
        // An unchanged result means the builder declined the match, as tableHtml does for a single
        // line. Of two equal matches the first replaces both, and the second then usually finds
        // nothing.
        if (replacement != whole)
            text.replace(whole, replacement);
    }
}

// The lines "| A | B |", "|---|---|" and "| 1 | 2 |" give a row of th cells A and B and a row of
// td cells 1 and 2. Without a separator line every row is made of th cells.
QString tableHtml(const QString &block)
{
    const QStringList lines = block.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line alone is no table; returning it unchanged tells replaceEachMatch to leave the text
    // as it is.
    if (lines.size() < 2)
        return block;
    QString html = QStringLiteral("<table>");
    bool separatorSeen = false;
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line.contains(QLatin1String("---"))) {
            separatorSeen = true;
            continue;
        }
        const QString tag = separatorSeen ? QStringLiteral("td") : QStringLiteral("th");
        html += QStringLiteral("<tr>");
        // Skipping empty parts drops the pieces outside the outer bars. A cell holding just a
        // blank is kept and becomes empty. Tag and cell go into one arg call, so a "%1" inside a
        // cell is not filled in.
        for (const QString &cell : line.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            html += QStringLiteral("<%1>%2</%1>").arg(tag, cell.trimmed());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Only web and mail targets become links; a quote cannot end the attribute early.
QString linkHtml(const QRegularExpressionMatch &match)
{
    const QString label = match.captured(1);
    QString target = match.captured(2);
    static const Re allowed(QStringLiteral("^(https?://|mailto:)"), Re::CaseInsensitiveOption);
    // A refused link keeps its Markdown form, so the reader still sees label and target.
    if (!allowed.match(target).hasMatch())
        return match.captured(0);
    target.replace(QLatin1Char('"'), QLatin1String("%22"));
    return QStringLiteral("<a href=\"%1\" style=\"color: #4a9eff;\">%2</a>").arg(target, label);
}

} // namespace

// Expects code that is already HTML-escaped, so that each "<" in it starts a tag added here. Every
// pass works on the result of the one before.
QString AiChatDockWidget::highlightCode(const QString &code, const QString &language)
{
    static const Re lineComment(QStringLiteral("(//[^\\n]*)"));
    static const Re blockComment(QStringLiteral("(/\\*[\\s\\S]*?\\*/)"));
    static const Re stringLiteral(QStringLiteral("(\"[^\"]*\")"));
    static const Re annotation(QStringLiteral("(@\\w+|#pragma\\s+\\w+)"));
    // The boundary at the end decides between the alternatives: in "0x1F" the decimal form stops
    // at "0" in the middle of a word and fails, so the hexadecimal form takes it all.
    static const Re number(QStringLiteral("\\b(\\d+\\.?\\d*[fFlLuU]?|0x[0-9a-fA-F]+)\\b"));
    static const Re idlWords = wordListPattern(idlKeywords());
    static const Re cLikeWords = wordListPattern(cLikeKeywords());
    static const Re types = wordListPattern(typeNames());

    QString text = wrapOutsideTags(code, lineComment, QStringLiteral("cmt"));
    text = wrapOutsideTags(text, blockComment, QStringLiteral("cmt"));
    // Tags have to be skipped from the second pass on: the quoted class names in the spans would
    // match as strings, and "class" is itself one of the C-like keywords.
    text = wrapOutsideTags(text, stringLiteral, QStringLiteral("str"));
    text = wrapOutsideTags(text, annotation, QStringLiteral("attr"));
    text = wrapOutsideTags(text, number, QStringLiteral("num"));
    // Only the label "idl", which the caller has put in lower case, selects the IDL words; every
    // other label, or none, gets the C-like ones.
    text = wrapOutsideTags(text, language == QLatin1String("idl") ? idlWords : cLikeWords, QStringLiteral("kw"));
    text = wrapOutsideTags(text, types, QStringLiteral("ty"));
    return text;
}

// Rewrites the text in passes, each relying on the form the earlier ones left. Patterns tied to
// line starts and ends need real line breaks, so those become <br> only after the block and inline
// passes.
QString AiChatDockWidget::markdownToHtml(const QString &markdown)
{
    const QString lf(QLatin1Char('\n'));
    // Needs the closing fence, so a block that is still streaming is not highlighted until its end
    // has arrived.
    static const Re fence(QStringLiteral("```(\\w*)\n([\\s\\S]*?)```"), Re::MultilineOption);
    static const Re inlineCode(QStringLiteral("`([^`]+)`"));
    static const Re table(QStringLiteral("((?:^\\|[^\n]+\\|\n)+)"), Re::MultilineOption);
    static const Re heading3(QStringLiteral("^### (.+)$"), Re::MultilineOption);
    static const Re heading2(QStringLiteral("^## (.+)$"), Re::MultilineOption);
    static const Re heading1(QStringLiteral("^# (.+)$"), Re::MultilineOption);
    static const Re bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    static const Re italic(QStringLiteral("\\*(.+?)\\*"));
    static const Re bullet(QStringLiteral("^[\\-\\*] (.+)$"), Re::MultilineOption);
    static const Re subBullet(QStringLiteral("^  [\\-\\*] (.+)$"), Re::MultilineOption);
    static const Re numbered(QStringLiteral("^(\\d+)\\. (.+)$"), Re::MultilineOption);
    static const Re quote(QStringLiteral("^&gt; (.+)$"), Re::MultilineOption);
    static const Re rule(QStringLiteral("^---+$"), Re::MultilineOption);
    static const Re link(QStringLiteral("\\[([^\\]]+)\\]\\(([^\\)]+)\\)"));
    static const Re breaksBeforeBlock(QStringLiteral("\n+(<(?:pre|table|p[ >]))"));
    static const Re breaksAfterBlock(QStringLiteral("(</(?:pre|table|p)>)\n+"));
    static const Re brBeforeBlock(QStringLiteral("(<br>)+(<(?:pre|table|p[ >]))"));
    static const Re brAfterBlock(QStringLiteral("(</(?:pre|table|p)>)(<br>)+"));
    static const Re repeatedBr(QStringLiteral("(<br>){2,}"));
    static const Re codeBlock(QStringLiteral("(<pre><code>)([\\s\\S]*?)(</code></pre>)"));

    QString text = markdown.trimmed();
    // The ampersand goes first; otherwise the "&" of a new "&lt;" would be escaped again. After
    // these three lines HTML in the reply shows as plain text, and each "<" found later comes from
    // a pass below.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));

    // Runs before the inline code pass, which would otherwise pair the inner backticks of two
    // fences and break up the block.
    replaceEachMatch(text, fence, [](const QRegularExpressionMatch &m) {
        return QStringLiteral("<pre><code>") + highlightCode(m.captured(2), m.captured(1).toLower())
               + QStringLiteral("</code></pre>");
    });
    text.replace(inlineCode, QStringLiteral("<code>\\1</code>"));
    replaceEachMatch(text, table, [](const QRegularExpressionMatch &m) { return tableHtml(m.captured(1)); });

    // All three heading levels get the same markup. Their order does not matter, since each
    // pattern wants a blank right after its own number of hashes.
    const QString headingHtml = QStringLiteral("<p class=\"heading\"><b>\\1</b></p>");
    text.replace(heading3, headingHtml);
    text.replace(heading2, headingHtml);
    text.replace(heading1, headingHtml);
    // Bold has to precede italic: the italic pattern would turn "**a**" into "<em>*a</em>*".
    text.replace(bold, QStringLiteral("<strong>\\1</strong>"));
    text.replace(italic, QStringLiteral("<em>\\1</em>"));
    text.replace(bullet, QStringLiteral("  \u2022 \\1"));
    // Lines changed by the pass above also begin with two blanks, but a bullet sign follows
    // instead of "-" or "*", so they are not matched again.
    text.replace(subBullet, QStringLiteral("    \u25E6 \\1"));
    text.replace(numbered, QStringLiteral("<b>\\1.</b> \\2"));
    // The pattern looks for "&gt;" because the quote mark was escaped at the start.
    text.replace(quote, QStringLiteral("<blockquote>\\1</blockquote>"));
    text.replace(rule, QStringLiteral("<hr>"));

    // Copies the text between the links and puts each result at its own position; done is the end
    // of the last link handled. Without links the copy after the loop takes the whole text.
    QString linked;
    qsizetype done = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        linked += QStringView(text).mid(done, m.capturedStart(0) - done);
        linked += linkHtml(m);
        done = m.capturedEnd(0);
    }
    linked += QStringView(text).mid(done);
    text = linked;

    // Code blocks, tables and headings already start and end their own lines, so line breaks next
    // to them would only add gaps.
    text.replace(breaksBeforeBlock, QStringLiteral("\\1"));
    text.replace(breaksAfterBlock, QStringLiteral("\\1"));
    text.replace(lf, QStringLiteral("<br>"));
    text.replace(brBeforeBlock, QStringLiteral("\\2"));
    text.replace(brAfterBlock, QStringLiteral("\\1"));
    // A blank line between paragraphs ends up as one break: "a", an empty line and "b" become
    // "a<br>b".
    text.replace(repeatedBr, QStringLiteral("<br>"));
    if (text.startsWith(QLatin1String("<br>")))
        text.remove(0, 4);

    // The conversion to <br> also reached the code blocks; here their breaks become line feeds
    // again, which <pre> shows as they are.
    replaceEachMatch(text, codeBlock, [](const QRegularExpressionMatch &m) {
        QString code = m.captured(2);
        code.replace(QLatin1String("<br>"), QLatin1String("\n"));
        return m.captured(1) + code + m.captured(3);
    });
    return text;
}

} // namespace quillmar
