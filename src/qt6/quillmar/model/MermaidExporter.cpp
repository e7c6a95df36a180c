/*
 * Turns model packages, classes, types and statecharts into Mermaid text, and wraps that text in
 * HTML pages that load Mermaid as a module. The generate methods build text line by line. Names
 * pass through the id functions, and free text through escapeLabel or typeText, so that model
 * content cannot break the syntax. For a page, the script is filled in first, then hashed into the
 * page's security policy, and only then are both put into the template. generatePsmDocument joins
 * these steps for a whole package tree, and exportToFile writes any finished text to disk.
 */
#include "model/MermaidExporter.h"

#include "model/FileReplacer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QMap>
#include <QSet>
#include <QUrl>

namespace quillmar {

// The address pins an exact Mermaid release. The reserved words below and the SVG checks in
// renderStatusScript depend on how Mermaid behaves, so check both again when moving to another
// release.
const char *const MermaidExporter::DefaultMermaidModuleUrl =
    "https://cdn.jsdelivr.net/npm/mermaid@10.9.8/dist/mermaid.esm.min.mjs";

namespace {

// This is JSON, placed unchanged between the braces of the init directive by themeDirective. It
// has to stay valid JSON, and the sequence of a closing brace and two percent signs must not occur
// inside it, because stripThemeDirective takes the first such sequence as the end of the
// directive.
const QString kTheme = QStringLiteral(
    "{\"theme\":\"base\",\"themeVariables\":{\"primaryColor\":\"#012141\","
    "\"primaryTextColor\":\"#00FFFF\",\"primaryBorderColor\":\"#0072FF\","
    "\"lineColor\":\"#0072FF\",\"secondaryColor\":\"#0a3a5c\",\"tertiaryColor\":\"#012141\","
    "\"textColor\":\"#00FFFF\",\"clusterBkg\":\"#0a3a5c\",\"clusterBorder\":\"#0072FF\"}}");

// Mermaid reads these words as statements where a node id stands (checked with
// Mermaid 10 against flowcharts, class and state diagrams).
const QSet<QString> &reservedIds()
{
    // Built on first use and shared afterwards. The lookup is case-sensitive, so "end" is reserved
    // here and "End" is not.
    static const QSet<QString> words = {
        QStringLiteral("as"),        QStringLiteral("call"),        QStringLiteral("callback"),
        QStringLiteral("class"),     QStringLiteral("classDef"),    QStringLiteral("click"),
        QStringLiteral("cssClass"),  QStringLiteral("default"),     QStringLiteral("end"),
        QStringLiteral("flowchart"), QStringLiteral("graph"),       QStringLiteral("href"),
        QStringLiteral("interpolate"), QStringLiteral("link"),      QStringLiteral("linkStyle"),
        QStringLiteral("namespace"), QStringLiteral("note"),        QStringLiteral("o"),
        QStringLiteral("scale"),     QStringLiteral("state"),       QStringLiteral("style"),
        QStringLiteral("subgraph")};
    return words;
}

// The state diagram reads some of them in any letter case.
const QSet<QString> &reservedStateIds()
{
    // The entries are all in lower case because stateId lowers an id before looking it up. An
    // entry with a capital letter would never match.
    static const QSet<QString> words = {
        QStringLiteral("as"),      QStringLiteral("class"), QStringLiteral("classdef"),
        QStringLiteral("default"), QStringLiteral("note"),  QStringLiteral("scale"),
        QStringLiteral("state")};
    return words;
}

// Pseudo-states of these kinds get no node of their own.
bool hasNoNode(int stateType)
{
    return stateType == RhapsodyState::Initial || stateType == 4 || stateType == 5
        || stateType == 6;
}

// Picks the states out of the mixed children of a state, in their stored order. The cast gives
// null both for a null child and for a child of another kind, so the result holds no null
// pointers.
QList<RhapsodyState::Ptr> subStates(const RhapsodyState::Ptr &state)
{
    QList<RhapsodyState::Ptr> result;
    for (const RhapsodyElement::Ptr &child : state->children) {
        if (auto sub = std::dynamic_pointer_cast<RhapsodyState>(child))
            result.append(sub);
    }
    return result;
}

// The parent is a weak pointer. If it has expired, or if the parent is something other than a
// state, such as the statechart itself, the cast gives null and the state counts as top-level.
bool isSubState(const RhapsodyState::Ptr &state)
{
    return std::dynamic_pointer_cast<RhapsodyState>(state->parent.lock()) != nullptr;
}

// Fills %1..%9 in one pass, so a value that itself holds "%1" stays as it is.
QString fillTemplate(const QString &text, const QStringList &values)
{
    // A placeholder counts only if its number lies between 1 and the number of values; any other
    // percent sign is copied as it is. That is why "max-width: 100%;" survives in the style
    // sheets: the semicolon minus '0' gives 11, which is more than the values passed. Inserted
    // values are not scanned again, so a "%27" in the module URL stays whole.
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size()) {
            const int n = text.at(i + 1).unicode() - '0';
            if (n >= 1 && n <= values.size()) {
                result += values.at(n - 1);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// Mermaid refuses a diagram text longer than maxTextSize, so the setting follows the
// longest text on the page.
QString maxTextSize(qsizetype longest)
{
    // The lengths are counted in UTF-16 units, the same way JavaScript counts a string. A text of
    // 2500 units keeps the floor of 100000, while one of 250000 raises the limit to 250000.
    return QString::number(qMax<qsizetype>(100000, longest));
}

// Gives the module URL in a form that can stand between the quotes of the import line in
// kScriptHead.
QString moduleUrlForScript()
{
    // Inside a single-quoted JavaScript string.
    QString url = QUrl(MermaidExporter::mermaidModuleUrl()).toString(QUrl::FullyEncoded);
    // A bare quote would end the JavaScript string and a backslash would start an escape sequence.
    // Percent codes keep both as part of the URL.
    return url.replace(QLatin1Char('\''), QLatin1String("%27"))
        .replace(QLatin1Char('\\'), QLatin1String("%5C"));
}

// %1 title, %2 diagram text, %3 the page's script, %4 its Content-Security-Policy.
const char kPageTemplate[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
    <meta charset="UTF-8">
    <meta http-equiv="Content-Security-Policy" content="%4">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <title>%1</title>
    <style>
        body {
            font-family: 'Segoe UI', Tahoma, Geneva, Verdana, sans-serif;
            background-color: #012141;
            color: #00FFFF;
            margin: 0;
            padding: 20px;
            display: flex;
            flex-direction: column;
            align-items: center;
            min-height: 100vh;
        }
        h1 {
            color: #00FFFF;
            margin-bottom: 20px;
        }
        .mermaid {
            background: #ffffff;
            padding: 20px;
            border-radius: 8px;
            max-width: 100%;
            overflow: auto;
        }
        .controls {
            margin-top: 20px;
            display: flex;
            gap: 10px;
        }
        button {
            background: #0072FF;
            color: white;
            border: none;
            padding: 10px 20px;
            border-radius: 6px;
            cursor: pointer;
            font-size: 14px;
        }
        button:hover {
            background: #0056CC;
        }
        @media print {
            body { background: white; }
            .controls { display: none; }
            .mermaid { box-shadow: none; }
        }
    </style>
    <script type="module">%3</script>
</head>
<body>
    <h1>%1</h1>
    <div class="mermaid">
%2
    </div>
    <div class="controls">
        <button id="exportPdfButton">Export PDF</button>
        <button id="exportPngButton">Export PNG</button>
    </div>
</body>
</html>
)HTML";

// %1 title, %2 sections, %3 table of contents, %4 the page's script, %5 its
// Content-Security-Policy.
const char kDocumentTemplate[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
    <meta charset="UTF-8">
    <meta http-equiv="Content-Security-Policy" content="%5">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <title>%1</title>
    <style>
        * {
            box-sizing: border-box;
        }
        body {
            font-family: 'Segoe UI', Tahoma, Geneva, Verdana, sans-serif;
            background-color: #012141;
            color: #00FFFF;
            margin: 0;
            padding: 20px;
        }
        .header {
            text-align: center;
            padding: 20px;
            border-bottom: 2px solid #0072FF;
            margin-bottom: 30px;
        }
        h1 {
            color: #00FFFF;
            margin: 0 0 10px 0;
            font-size: 2.5em;
        }
        .subtitle {
            color: #0072FF;
            font-size: 1.2em;
        }
        .toc {
            background: #0a3a5c;
            padding: 20px;
            border-radius: 8px;
            margin-bottom: 30px;
            border: 1px solid #0072FF;
        }
        .toc h3 {
            margin-top: 0;
            color: #00FFFF;
        }
        .toc ul {
            list-style: none;
            padding-left: 0;
        }
        .toc li {
            margin: 8px 0;
        }
        .toc a {
            color: #0072FF;
            text-decoration: none;
        }
        .toc a:hover {
            color: #00FFFF;
            text-decoration: underline;
        }
        .diagram-section {
            background: #0a3a5c;
            padding: 20px;
            border-radius: 8px;
            margin-bottom: 30px;
            border: 1px solid #0072FF;
            page-break-inside: avoid;
        }
        h2 {
            color: #00FFFF;
            border-bottom: 1px solid #0072FF;
            padding-bottom: 10px;
            margin-top: 0;
        }
        .mermaid {
            background: #ffffff;
            padding: 20px;
            border-radius: 8px;
            overflow: auto;
            text-align: center;
        }
        .controls {
            text-align: center;
            margin-top: 30px;
            padding: 20px;
        }
        button {
            background: #0072FF;
            color: white;
            border: none;
            padding: 12px 24px;
            border-radius: 6px;
            cursor: pointer;
            font-size: 16px;
            margin: 0 10px;
        }
        button:hover {
            background: #0056CC;
        }
        @media print {
            body { background: white; color: black; }
            .controls { display: none; }
            .diagram-section {
                page-break-inside: avoid;
                break-inside: avoid;
                background: white;
                border: 1px solid #ccc;
            }
            h1, h2, h3 { color: black; }
            .toc { background: #f5f5f5; border: 1px solid #ccc; }
            .toc a { color: #0072FF; }
            .header { border-bottom-color: #ccc; }
        }
        @page {
            size: A4 landscape;
            margin: 1cm;
        }
    </style>
    <script type="module">%4</script>
</head>
<body>
    <div class="header">
        <h1>%1</h1>
        <div class="subtitle">Platform Specific Model - Module Diagrams</div>
    </div>
    <nav class="toc">
        <h3>Table of Contents</h3>
        <ul>
%3        </ul>
    </nav>

%2    <div class="controls">
        <button id="exportPdfButton">Export to PDF (Print)</button>
    </div>
</body>
</html>
)HTML";

// The module scripts of the two pages: %1 Mermaid module URL, %2 maxTextSize. Both start
// the same way; the single page adds its PNG export.
const char kScriptHead[] = R"JS(
        import mermaid from '%1';
        mermaid.initialize({
            startOnLoad: true,
            theme: 'default',
            securityLevel: 'strict',
            // Numbered ids: each diagram of the page draws into its own element.
            deterministicIds: true,
            deterministicIDSeed: 'quillmar',
            maxTextSize: %2
        });
        // Counts the diagrams that Mermaid could not draw, for whoever checks the page.
        window.mermaidFailures = 0;
        mermaid.parseError = function() {
            window.mermaidFailures += 1;
        };
        window.exportPdf = function() {
            window.print();
        };
)JS";
// Follows kScriptHead on the single page. The PNG export takes the first drawn diagram, loads its
// SVG as an image and paints it at twice its size, so 400 by 300 becomes 800 by 600. The white
// fill comes first because a new canvas is transparent. The object URL is released only after the
// image has been painted. A module script runs after the document is parsed, so the buttons exist
// by the time the last lines look them up, although the script stands in the head.
const char kPageScript[] = R"JS(        window.exportPng = async function() {
            const svg = document.querySelector('.mermaid svg');
            if (!svg) return;
            const svgData = new XMLSerializer().serializeToString(svg);
            const blob = new Blob([svgData], { type: 'image/svg+xml;charset=utf-8' });
            const url = URL.createObjectURL(blob);
            const img = new Image();
            img.onload = function() {
                const canvas = document.createElement('canvas');
                canvas.width = img.width * 2;
                canvas.height = img.height * 2;
                const ctx = canvas.getContext('2d');
                ctx.fillStyle = 'white';
                ctx.fillRect(0, 0, canvas.width, canvas.height);
                ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
                const link = document.createElement('a');
                link.download = 'diagram.png';
                link.href = canvas.toDataURL('image/png');
                link.click();
                URL.revokeObjectURL(url);
            };
            img.src = url;
        };
        // No inline handlers: the page's policy allows this script alone.
        document.getElementById('exportPdfButton').addEventListener('click', () => window.exportPdf());
        document.getElementById('exportPngButton').addEventListener('click', () => window.exportPng());
    )JS";

// Follows kScriptHead on the page with several diagrams. That page has no PNG button, so looking
// one up would give null and the addEventListener call would throw. The ids used here must match
// those in kDocumentTemplate.
const char kDocumentScript[] = R"JS(        // No inline handlers: the page's policy allows this script alone.
        document.getElementById('exportPdfButton').addEventListener('click', () => window.exportPdf());
    )JS";

// Where the Mermaid module and the files it imports live: its folder, as a CSP source.
QString mermaidSource()
{
    // Only web addresses are narrowed to a folder. Any other scheme is allowed as a whole, so a
    // file URL gives "file:", and a URL without a scheme adds no source.
    const QUrl url(MermaidExporter::mermaidModuleUrl());
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return url.scheme().isEmpty() ? QStringLiteral("'none'") : url.scheme() + QLatin1Char(':');
    // Removing the file name leaves a path that ends in a slash, and a policy source with such a
    // path matches everything below it. The module's own imports from the same folder therefore
    // load too; a source naming just the one file would block them.
    QUrl folder = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveFilename
                               | QUrl::RemoveUserInfo);
    // A policy token holds no blank, semicolon, comma or quote.
    return folder.toString(QUrl::FullyEncoded)
        .replace(QLatin1Char(';'), QLatin1String("%3B"))
        .replace(QLatin1Char(','), QLatin1String("%2C"))
        .replace(QLatin1Char('\''), QLatin1String("%27"));
}

// Scripts only from the Mermaid source and the page's own script (by its hash), styles inline
// (Mermaid writes its own), pictures only from memory; nothing else is fetched.
QString contentSecurityPolicy(const QString &script)
{
    // The browser hashes the exact text between the script tags, so this must be the finished
    // script, with its placeholders filled in. Even one blank added to it afterwards would change
    // the hash, and the browser would refuse to run the script. The bytes are UTF-8, matching the
    // charset that the pages declare and the encoding that exportToFile writes.
    const QByteArray hash = QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256).toBase64();
    // Both values go in with one arg call, which replaces the markers in a single pass, so percent
    // codes in the source URL are not taken for markers.
    return QStringLiteral("default-src 'none'; script-src 'sha256-%1' %2; style-src 'unsafe-inline'; "
                          "img-src data: blob:; font-src data:; base-uri 'none'; form-action 'none'")
        .arg(QString::fromLatin1(hash), mermaidSource());
}

// A diagram text never carries a directive (%%{...}%%) or a comment of its own: model texts
// must not change how Mermaid reads the page.
QString withoutDirectives(QString text)
{
    // One pass is not enough for longer runs: "%%%" becomes "%%" after the first replacement and
    // "%" after the second. A single percent sign is left alone.
    while (text.contains(QLatin1String("%%")))
        text.replace(QLatin1String("%%"), QLatin1String("%"));
    return text;
}

} // namespace

QString MermaidExporter::mermaidModuleUrl()
{
    // Read again on each call, and an empty variable counts as unset. The import line and the
    // policy both get their address from here; if the two differed, the policy would block the
    // import.
    const QString fromEnvironment = qEnvironmentVariable("QUILLMAR_MERMAID_URL");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(DefaultMermaidModuleUrl)
                                     : fromEnvironment;
}

// Gives a script that a browser evaluates to learn how far a page has got. It answers 'nomodule'
// until the module script has run, which also covers a failed import, then 'pending' while
// diagrams are outstanding, and at last one word for each diagram in page order. With three
// diagrams of which the second failed, two are drawn and one is counted as a failure, so nothing
// is outstanding and the answer is "ok,error,ok".
QString MermaidExporter::renderStatusScript()
{
    // A drawn diagram's SVG becomes a direct child of its element; Mermaid leaves error
    // diagrams and broken drawings inside a wrapper and counts them through parseError.
    return QStringLiteral(R"JS(
(() => {
    if (typeof window.exportPdf !== 'function') return 'nomodule';
    const elements = Array.from(document.querySelectorAll('.mermaid'));
    const drawn = elements.map(e => {
        const svg = e.querySelector(':scope > svg');
        const kind = svg && svg.getAttribute('aria-roledescription');
        return !!kind && kind !== 'error';
    });
    const done = drawn.filter(d => d).length + (window.mermaidFailures || 0);
    if (done < elements.length) return 'pending';
    return drawn.map(d => d ? 'ok' : 'error').join(',');
})()
)JS");
}

MermaidExporter::MermaidExporter()
    : themeConfig(kTheme)
{
}

QString MermaidExporter::visibilitySymbol(Visibility visibility) const
{
    switch (visibility) {
    case Visibility::Public:
        return QStringLiteral("+");
    case Visibility::Protected:
        return QStringLiteral("#");
    case Visibility::Private:
        return QStringLiteral("-");
    case Visibility::Package:
        break;
    }
    return QStringLiteral("~");
}

// The same mapping for visibility held as text. The comparison is exact, so "Public", an empty
// text and any unknown word all give the package sign.
QString MermaidExporter::visibilitySymbol(const QString &visibility) const
{
    if (visibility == u"public")
        return QStringLiteral("+");
    if (visibility == u"private")
        return QStringLiteral("-");
    if (visibility == u"protected")
        return QStringLiteral("#");
    return QStringLiteral("~");
}

QString MermaidExporter::themeDirective() const
{
    // The directive has to come before the diagram keyword, so the generators start their text
    // with this result. It ends its own line, and when the theme is off nothing is added, not even
    // a blank line.
    if (!useTheme || themeConfig.isEmpty())
        return {};
    return QStringLiteral("%%{init: ") + themeConfig + QStringLiteral("}%%\n");
}

// Makes free text fit for a label by swapping characters that Mermaid reads as syntax for harmless
// lookalikes or dropping them. For example, "list[3]; #1" becomes "list(3), 1". The result is for
// display only and is not unique: "a[1]" and "a(1)" give the same label.
QString MermaidExporter::escapeLabel(const QString &text) const
{
    QString s = text;
    // Some labels are written inside double quotes, which a quote in the text would close early.
    s.replace(QLatin1Char('"'), QLatin1Char('\''));
    s.replace(QLatin1Char('<'), QChar(0x2039));
    s.replace(QLatin1Char('>'), QChar(0x203A));
    s.replace(QLatin1Char('{'), QLatin1Char('('));
    s.replace(QLatin1Char('}'), QLatin1Char(')'));
    s.replace(QLatin1Char('['), QLatin1Char('('));
    s.replace(QLatin1Char(']'), QLatin1Char(')'));
    s.replace(QLatin1Char('|'), QLatin1Char('/'));
    // Mermaid starts its character codes with this sign and ends them with a semicolon.
    s.remove(QLatin1Char('#'));
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // A colon ends the label of a relation or transition early; the ratio sign looks alike.
    s.replace(QLatin1Char(':'), QChar(0x2236));
    // Runs last, so blanks left by replaced line breaks and tabs are merged and trimmed. A text of
    // nothing but blanks and removed characters ends up empty.
    return withoutDirectives(s).simplified();
}

// Mermaid's class diagrams write generics between tildes, so "vector<int>" becomes "vector~int~".
// Other characters pass through unchanged; typeText deals with braces and parentheses afterwards.
QString MermaidExporter::escapeGenerics(const QString &text) const
{
    QString s = text;
    s.replace(QLatin1Char('<'), QLatin1Char('~'));
    s.replace(QLatin1Char('>'), QLatin1Char('~'));
    return s;
}

// Reduces a name to letters, digits and underscores. Blanks and hyphens become underscores, and
// other punctuation is dropped: "3D-View v2" first gives "3D_View_v2" and then, since it starts
// with a digit, "_3D_View_v2". The result is never empty, which callers that read its first
// character rely on. Reserved words are not handled here; nodeId and stateId add that step.
QString MermaidExporter::sanitizeId(const QString &name) const
{
    QString id;
    id.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '_') {
            // The text is walked by UTF-16 unit. The halves of a surrogate pair are neither
            // letters nor numbers, so characters outside the basic plane are dropped.
            id += c;
        } else if (u == ' ' || u == '-') {
            id += QLatin1Char('_');
        } else if (u > 0x7F && c.isLetter()) {
            id += c;
        } else if (u > 0x7F && c.isNumber() && c.digitValue() >= 0) {
            // Mermaid takes only ASCII digits in an id: the digit's value stands in.
            id += QLatin1Char(char('0' + c.digitValue()));
        }
    }
    // Reached for an empty name and for one made only of dropped characters, such as "++".
    if (id.isEmpty())
        return QStringLiteral("Unknown");
    // Tested on the finished id rather than on the name, because dropped characters or a converted
    // digit can bring a digit to the front.
    const QChar first = id.at(0);
    if (first.unicode() >= '0' && first.unicode() <= '9')
        id.prepend(QLatin1Char('_'));
    return id;
}

// Gives the id under which a class, type or package is declared and linked. Declarations and edges
// must both use it, or Mermaid would draw an edge to a second, empty node.
QString MermaidExporter::nodeId(const QString &name) const
{
    QString id = sanitizeId(name);
    // The check comes after sanitizing, since dropped characters can leave a reserved word:
    // "e.n.d" turns into "end" and then "end_".
    if (reservedIds().contains(id))
        id += QLatin1Char('_');
    return id;
}

// Type names come from model files; a line break would end the member line early.
QString MermaidExporter::typeText(const QString &typeName) const
{
    // Braces would open or close a class body, and a parenthesis makes a member line read as
    // an operation: superscript parentheses look alike and mean nothing to Mermaid.
    QString text = escapeGenerics(typeName);
    // "void (*)(int)" becomes "void ⁽*⁾⁽int⁾", which Mermaid reads as an ordinary member text.
    // Tildes from escapeGenerics are not touched.
    text.replace(QLatin1Char('{'), QChar(0x207D)).replace(QLatin1Char('}'), QChar(0x207E));
    text.replace(QLatin1Char('('), QChar(0x207D)).replace(QLatin1Char(')'), QChar(0x207E));
    return withoutDirectives(text).simplified();
}

QString MermaidExporter::associationArrow(const RhapsodyClass::AssociationInfo &association) const
{
    // Composition is tested first, so an association with both flags set is drawn as a
    // composition.
    if (association.isComposition)
        return QStringLiteral("*--");
    if (association.isAggregation)
        return QStringLiteral("o--");
    return QStringLiteral("-->");
}

// Writes one class block, with its members filtered by the show flags. Without members the block
// is still written, so the class appears as an empty box. A null class gives an empty text, which
// lets callers append the result without a check.
QString MermaidExporter::generateClassNode(const RhapsodyClass::Ptr &cls) const
{
    if (!cls)
        return {};
    QString text = QStringLiteral("    class ") + nodeId(cls->name) + QStringLiteral(" {\n");
    if (showStereotypes && !cls->stereotypes.isEmpty()) {
        // Only the first stereotype is shown.
        text += QStringLiteral("        <<") + escapeLabel(cls->stereotypes.first())
            + QStringLiteral(">>\n");
    }
    if (showAttributes) {
        for (const RhapsodyAttribute::Ptr &attribute : cls->attributes) {
            if (!attribute)
                continue;
            // The type stands before the name, so a private int named count gives "-int count".
            text += QStringLiteral("        ") + visibilitySymbol(attribute->visibility)
                + typeText(attribute->type.name) + QLatin1Char(' ')
                + sanitizeId(attribute->name) + QLatin1Char('\n');
        }
    }
    if (showOperations) {
        for (const RhapsodyClass::OperationInfo &operation : cls->operations) {
            // Operations are written with a plus sign and empty parentheses, without their
            // parameters. One named start that returns bool gives "+start() bool".
            text += QStringLiteral("        +") + sanitizeId(operation.name) + QStringLiteral("()");
            const QString returnType = typeText(operation.returnType);
            // The comparison uses the converted text, so a return type of " void " is recognised
            // as well. For void and for an empty type nothing follows the parentheses.
            if (!returnType.isEmpty() && returnType != u"void")
                text += QLatin1Char(' ') + returnType;
            text += QLatin1Char('\n');
        }
    }
    text += QStringLiteral("    }\n");
    return text;
}

// Writes a type as a class block marked with its kind: an enumeration lists its literals, a
// typedef shows its base type, and a structure shows only the marker. An empty result means that
// the type gets no block.
QString MermaidExporter::generateTypeNode(const RhapsodyType::Ptr &type) const
{
    if (!type)
        return {};
    const QString head = QStringLiteral("    class ") + nodeId(type->name)
        + QStringLiteral(" {\n");
    const QString tail = QStringLiteral("    }\n");
    switch (type->kind) {
    case TypeKind::Enumeration: {
        QString text = head + QStringLiteral("        <<enumeration>>\n");
        for (const QString &literal : type->literals)
            text += QStringLiteral("        ") + sanitizeId(literal) + QLatin1Char('\n');
        return text + tail;
    }
    case TypeKind::Structure:
        return head + QStringLiteral("        <<struct>>\n") + tail;
    case TypeKind::Typedef: {
        QString text = head + QStringLiteral("        <<typedef>>\n");
        const QString base = typeText(type->baseType);
        if (!base.isEmpty())
            text += QStringLiteral("        ") + base + QLatin1Char('\n');
        return text + tail;
    }
    // The remaining kinds are listed instead of using a default label, so compilers that check
    // switches over enums can report a kind added later.
    case TypeKind::Unspecified:
    case TypeKind::Union:
    case TypeKind::Language:
        break;
    }
    return {};
}

// Draws the classes and types held directly by one package; nested packages are left out and get
// their own sections in collectSections. All blocks are written before the relations that link
// them.
QString MermaidExporter::generateClassDiagram(const RhapsodySubsystem::Ptr &package) const
{
    QString text = themeDirective() + QStringLiteral("classDiagram\n");
    if (!package)
        return text;

    // Maps GUIDs to node ids for everything in this package. Inheritance and association lines are
    // written only if the other end is found here, so classes of other packages do not appear as
    // empty boxes.
    QMap<QString, QString> ids;
    for (const RhapsodyClass::Ptr &cls : package->classes) {
        if (cls)
            ids.insert(cls->guid, nodeId(cls->name));
    }
    for (const RhapsodyType::Ptr &type : package->types) {
        if (type)
            ids.insert(type->guid, nodeId(type->name));
    }

    // Collected apart from the header, so that the emptiness check at the end sees only
    // statements.
    QString body;
    for (const RhapsodyClass::Ptr &cls : package->classes)
        body += generateClassNode(cls);
    for (const RhapsodyType::Ptr &type : package->types)
        body += generateTypeNode(type);

    if (showRelationships) {
        for (const RhapsodyClass::Ptr &cls : package->classes) {
            if (!cls)
                continue;
            const QString cid = nodeId(cls->name);
            for (const QString &baseGuid : cls->baseClassGuids) {
                // The triangle of "<|--" points to the left, so the base class has to come first:
                // "Device <|-- Pump" makes Pump the derived class.
                if (ids.contains(baseGuid))
                    body += QStringLiteral("    ") + ids.value(baseGuid) + QStringLiteral(" <|-- ")
                        + cid + QLatin1Char('\n');
            }
            for (const RhapsodyClass::AssociationInfo &association : cls->associations) {
                if (!ids.contains(association.targetGuid))
                    continue;
                body += QStringLiteral("    ") + cid + QLatin1Char(' ')
                    + associationArrow(association) + QLatin1Char(' ')
                    + ids.value(association.targetGuid);
                // Without a role the line ends after the target, since a colon with nothing behind
                // it is not a valid label.
                if (!association.role.isEmpty())
                    body += QStringLiteral(" : ") + escapeLabel(association.role);
                body += QLatin1Char('\n');
            }
            for (const RhapsodyAttribute::Ptr &attribute : cls->attributes) {
                if (!attribute)
                    continue;
                // An attribute's type is matched by name, not by GUID, and both names go through
                // nodeId. A Pump attribute of type "Motor*" loses its star and so gives "Pump ..>
                // Motor : uses" if the package has a class named Motor.
                const QString tid = nodeId(attribute->type.name);
                for (const RhapsodyClass::Ptr &other : package->classes) {
                    // The class itself is passed over, so an attribute of its own type draws no
                    // loop. The search stops at the first match, giving at most one line for an
                    // attribute, while two attributes of the same type give two lines.
                    if (other && other != cls && nodeId(other->name) == tid) {
                        body += QStringLiteral("    ") + cid + QStringLiteral(" ..> ") + tid
                            + QStringLiteral(" : uses\n");
                        break;
                    }
                }
            }
        }
    }

    // Mermaid rejects a class diagram without any statement.
    if (body.isEmpty())
        body = QStringLiteral("    direction TB\n");
    return text + body;
}

// Draws one class and, on request, its named associations. No package is passed in that could
// resolve a target's GUID, so the neighbours are named after their roles.
QString MermaidExporter::generateClassContextDiagram(const RhapsodyClass::Ptr &cls,
                                                     bool includeAssociations) const
{
    QString text = themeDirective() + QStringLiteral("classDiagram\n");
    if (!cls)
        return text + QStringLiteral("    direction TB\n");
    text += generateClassNode(cls);
    if (includeAssociations) {
        const QString cid = nodeId(cls->name);
        for (const RhapsodyClass::AssociationInfo &association : cls->associations) {
            // The role is the only source for the neighbour's name here, so an association without
            // one cannot be drawn.
            if (association.role.isEmpty())
                continue;
            QString target = sanitizeId(association.role);
            // The role "motor" of a class Pump gives "Pump --> Motor : motor". Reading the first
            // character is valid because sanitizeId never returns an empty text. The capital also
            // keeps the id clear of the reserved words, which all begin with a small letter, so
            // nodeId is not needed.
            target[0] = target.at(0).toUpper();
            text += QStringLiteral("    ") + cid + QLatin1Char(' ') + associationArrow(association)
                + QLatin1Char(' ') + target + QStringLiteral(" : ")
                + escapeLabel(association.role) + QLatin1Char('\n');
        }
    }
    return text;
}

// Adds the words that state diagrams reserve in any letter case to those handled by nodeId.
// "State" passes nodeId unchanged and becomes "State_" here. "state" already comes back as
// "state_", which matches nothing in the second set, so it does not get a second underscore.
QString MermaidExporter::stateId(const QString &name) const
{
    QString id = nodeId(name);
    if (reservedStateIds().contains(id.toLower()))
        id += QLatin1Char('_');
    return id;
}

// Writes a composite state as a block, calling itself for nested composites, with depth setting
// the indentation at four blanks a level. An empty result means that there is no block to draw,
// either because the state is simple or because none of its sub-states can be listed. The caller
// decides what to do with such a state.
QString MermaidExporter::generateStateNode(const RhapsodyState::Ptr &state, int depth) const
{
    if (!state || hasNoNode(state->stateType))
        return {};
    const QList<RhapsodyState::Ptr> subs = subStates(state);
    if (subs.isEmpty())
        return {};
    const QString indent(4 * depth, QLatin1Char(' '));
    // Simple sub-states are listed too: Mermaid rejects an empty block, and they belong
    // inside it rather than beside it.
    QString inner;
    for (const RhapsodyState::Ptr &sub : subs) {
        const QString nested = generateStateNode(sub, depth + 1);
        if (!nested.isEmpty())
            inner += nested;
        else if (!hasNoNode(sub->stateType) && sub->stateType != RhapsodyState::Final)
            inner += QString(4 * (depth + 1), QLatin1Char(' ')) + stateId(sub->name)
                + QLatin1Char('\n');
    }
    // Happens when all sub-states are final or of the kinds without a node. The state is then
    // treated like a simple one, and an enclosing block lists it by name.
    if (inner.isEmpty())
        return {};
    return indent + QStringLiteral("state ") + stateId(state->name) + QStringLiteral(" {\n")
        + inner + indent + QStringLiteral("}\n");
}

// Writes the composite blocks first and then one line for each transition. A simple top-level
// state adds nothing in the first step; Mermaid creates it from the transition lines that mention
// it.
QString MermaidExporter::generateStateDiagram(const RhapsodyStatechart::Ptr &statechart) const
{
    QString text = themeDirective() + QStringLiteral("stateDiagram-v2\n");
    if (!statechart)
        return text;

    // Transitions name their ends by GUID, so the states are indexed before any line is written.
    QMap<QString, RhapsodyState::Ptr> states;
    for (const RhapsodyState::Ptr &state : statechart->states) {
        if (state)
            states.insert(state->guid, state);
    }
    for (const RhapsodyState::Ptr &state : statechart->states) {
        // A sub-state is drawn inside the block of its composite.
        if (state && !hasNoNode(state->stateType) && !isSubState(state))
            text += generateStateNode(state, 0);
    }
    for (const RhapsodyTransition::Ptr &transition : statechart->transitions) {
        if (!transition)
            continue;
        // A transition needs a known target and is dropped without one. A missing source is
        // tolerated and handled next.
        const RhapsodyState::Ptr target = states.value(transition->targetState);
        if (!target)
            continue;
        const RhapsodyState::Ptr source = states.value(transition->sourceState);
        // "[*]" before the arrow is Mermaid's start marker. It stands for an initial pseudo-state
        // and also for a source that is not in the chart, as with a default transition that has no
        // source.
        const QString from = (!source || source->stateType == RhapsodyState::Initial)
            ? QStringLiteral("[*]")
            : stateId(source->name);
        // After the arrow the same marker means the end state, so the name of a final state is not
        // shown.
        const QString to = target->stateType == RhapsodyState::Final
            ? QStringLiteral("[*]")
            : stateId(target->name);
        QString label;
        if (!transition->trigger.isEmpty())
            label = escapeLabel(transition->trigger);
        // The guard is escaped before its brackets are added, otherwise escapeLabel would turn
        // those into parentheses. Trigger "evGo" with guard "a[1] > 0" gives "evGo[a(1) › 0]", and
        // a guard without a trigger gives just the bracketed part.
        if (!transition->guard.isEmpty())
            label += QLatin1Char('[') + escapeLabel(transition->guard) + QLatin1Char(']');
        text += QStringLiteral("    ") + from + QStringLiteral(" --> ") + to;
        if (!label.isEmpty())
            text += QStringLiteral(" : ") + label;
        text += QLatin1Char('\n');
    }
    return text;
}

// Draws each listed package as a subgraph holding its direct classes, then the dependencies
// between packages. Nested packages are not visited, so a caller that wants them drawn has to put
// them in the list.
QString MermaidExporter::generatePackageDiagram(const QList<RhapsodySubsystem::Ptr> &packages) const
{
    QString text = themeDirective() + QStringLiteral("graph TB\n");
    for (const RhapsodySubsystem::Ptr &package : packages) {
        if (!package)
            continue;
        const QString pid = nodeId(package->name);
        text += QStringLiteral("    subgraph ") + pid + QStringLiteral("[\"")
            + escapeLabel(package->name) + QStringLiteral("\"]\n");
        for (const RhapsodyClass::Ptr &cls : package->classes) {
            if (!cls)
                continue;
            // The package id in front keeps classes of the same name in two packages apart, for
            // example "Core_Motor" and "Test_Motor". It also means that a class called "end"
            // cannot yield a reserved word, so sanitizeId is enough here.
            text += QStringLiteral("        ") + pid + QLatin1Char('_') + sanitizeId(cls->name)
                + QStringLiteral("[\"") + escapeLabel(cls->name) + QStringLiteral("\"]\n");
        }
        text += QStringLiteral("    end\n");
    }
    // The edges wait until all subgraphs are closed. Mermaid puts a node first mentioned inside a
    // subgraph into that subgraph, so an edge written there could pull its target into the wrong
    // box.
    for (const RhapsodySubsystem::Ptr &package : packages) {
        if (!package)
            continue;
        const QString pid = nodeId(package->name);
        // The target is found by name through nodeId, the same way its subgraph was declared. A
        // target outside the list has no subgraph, and Mermaid draws it as a plain node.
        for (const RhapsodySubsystem::DependencyInfo &dependency : package->dependencies)
            text += QStringLiteral("    ") + pid + QStringLiteral(" --> ")
                + nodeId(dependency.targetName) + QLatin1Char('\n');
    }
    return text;
}

// Draws the packages that carry the "domain" stereotype, with their dependencies, from left to
// right. Only the packages in the list itself are tested, not those nested in them.
QString MermaidExporter::generateDomainDependencyDiagram(
    const QList<RhapsodySubsystem::Ptr> &packages) const
{
    static const char *const palette[] = {"#0072FF", "#00ff88", "#ffaa00",
                                          "#ff3366", "#00FFFF", "#9b59b6"};
    QList<RhapsodySubsystem::Ptr> domains;
    for (const RhapsodySubsystem::Ptr &package : packages) {
        if (package && package->hasStereotype(QStringLiteral("domain")))
            domains.append(package);
    }

    QString text = themeDirective() + QStringLiteral("flowchart LR\n");
    for (const RhapsodySubsystem::Ptr &domain : domains)
        text += QStringLiteral("    ") + nodeId(domain->name) + QStringLiteral("[\"")
            + escapeLabel(domain->name) + QStringLiteral("\"]\n");
    text += QLatin1Char('\n');
    for (const RhapsodySubsystem::Ptr &domain : domains) {
        const QString id = nodeId(domain->name);
        // Dependencies are not filtered by stereotype. A target that is no domain still appears,
        // labelled with its id and without a style line of its own.
        for (const RhapsodySubsystem::DependencyInfo &dependency : domain->dependencies)
            text += QStringLiteral("    ") + id + QStringLiteral(" --> ")
                + nodeId(dependency.targetName) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    int n = 0;
    for (const RhapsodySubsystem::Ptr &domain : domains) {
        // The divisor has to match the number of palette entries. Colours repeat in list order, so
        // the seventh domain, with n at 6, gets the first colour again.
        const QString colour = QLatin1String(palette[n % 6]);
        text += QStringLiteral("    style ") + nodeId(domain->name)
            + QStringLiteral(" fill:#012141,stroke:") + colour + QStringLiteral(",color:") + colour
            + QLatin1Char('\n');
        ++n;
    }
    return text;
}

// Builds a complete page around one diagram. A theme directive in the text is kept, unlike in
// generateHtmlDocument.
QString MermaidExporter::wrapInHtml(const QString &mermaidCode, const QString &title) const
{
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Mermaid Diagram") : title;
    // The script must be finished before the page is filled, because the policy contains its hash
    // and both have to come from the same text. The size limit uses the unescaped length, since
    // the browser turns the entities back into characters before Mermaid reads them.
    const QString script = fillTemplate(QString::fromUtf8(kScriptHead) + QString::fromUtf8(kPageScript),
                                        {moduleUrlForScript(), maxTextSize(mermaidCode.size())});
    // Escaping stops arrows such as "<|--" from being read as HTML tags. The script goes in
    // unescaped, because browsers do not decode entities inside a script element and the hash
    // would no longer fit.
    return fillTemplate(QString::fromUtf8(kPageTemplate),
                        {shownTitle.toHtmlEscaped(), mermaidCode.toHtmlEscaped(), script,
                         contentSecurityPolicy(script)});
}

// Removes an init directive at the start of a text, such as the one written by themeDirective, and
// trims the rest. A directive further down is left alone, and one that is never closed stays in
// place, because cutting without a known end could remove the diagram itself.
QString MermaidExporter::stripThemeDirective(const QString &mermaidCode) const
{
    QString code = mermaidCode;
    static const QString open = QStringLiteral("%%{init:");
    static const QString close = QStringLiteral("}%%");
    const QString trimmedStart = code.trimmed();
    if (trimmedStart.startsWith(open)) {
        const qsizetype end = trimmedStart.indexOf(close, open.size());
        if (end >= 0)
            return trimmedStart.mid(end + close.size()).trimmed();
    }
    return code.trimmed();
}

// Builds one page from several titled diagrams, gathering the table of contents and the sections
// in the same loop so that their numbers and link targets agree.
QString MermaidExporter::generateHtmlDocument(const QList<Section> &sections,
                                              const QString &title) const
{
    QString toc;
    QString body;
    qsizetype longest = 0;
    int n = 0;
    for (const Section &section : sections) {
        ++n;
        // The link and the section must share this id. The path "A / B" gives "A__B": the slash is
        // dropped and both blanks become underscores.
        const QString id = sanitizeId(section.first);
        const QString number = QString::number(n);
        toc += QStringLiteral("            <li><a href=\"#") + id + QStringLiteral("\">") + number
            + QStringLiteral(". ") + section.first.toHtmlEscaped() + QStringLiteral("</a></li>\n");
        // With the directives gone, the diagrams here take their theme from the page's initialize
        // call.
        const QString code = stripThemeDirective(section.second);
        // One limit serves the whole page, so it has to fit the longest diagram. It is measured
        // after stripping, on the text that Mermaid receives.
        longest = qMax(longest, code.size());
        body += QStringLiteral("    <section class=\"diagram-section\" id=\"") + id
            + QStringLiteral("\">\n");
        body += QStringLiteral("        <h2>") + number + QStringLiteral(". ")
            + escapeLabel(section.first).toHtmlEscaped() + QStringLiteral("</h2>\n");
        body += QStringLiteral("        <div class=\"mermaid\">\n") + code.toHtmlEscaped()
            + QLatin1Char('\n');
        body += QStringLiteral("        </div>\n    </section>\n\n");
    }
    const QString script = fillTemplate(QString::fromUtf8(kScriptHead) + QString::fromUtf8(kDocumentScript),
                                        {moduleUrlForScript(), maxTextSize(longest)});
    // The order of the values follows the numbering in kDocumentTemplate, where the sections are
    // %2 and the table of contents is %3. It differs from that of kPageTemplate.
    return fillTemplate(QString::fromUtf8(kDocumentTemplate),
                        {title.toHtmlEscaped(), body, toc, script, contentSecurityPolicy(script)});
}

// Walks a package tree from the top down and appends one class diagram for each package that has
// classes or types of its own. A package with neither gets no section but still adds its name to
// the path, so a class package B inside an otherwise empty A is titled "A / B".
void MermaidExporter::collectSections(const RhapsodySubsystem::Ptr &package,
                                      const QString &parentPath, QList<Section> &sections) const
{
    if (!package)
        return;
    const QString path = parentPath.isEmpty() ? package->name
                                              : parentPath + QStringLiteral(" / ") + package->name;
    if (!package->classes.isEmpty() || !package->types.isEmpty())
        sections.append({path, generateClassDiagram(package)});
    // Nested packages follow their parent directly, which gives the table of contents the order of
    // the tree.
    for (const RhapsodySubsystem::Ptr &nested : package->subsystems)
        collectSections(nested, path, sections);
}

QString MermaidExporter::generatePsmDocument(const QList<RhapsodySubsystem::Ptr> &packages,
                                             const QString &projectName) const
{
    QList<Section> sections;
    for (const RhapsodySubsystem::Ptr &package : packages)
        collectSections(package, QString(), sections);
    // The overview goes in front after the sections have been collected, so it becomes number 1.
    // Without packages there is nothing to show, and the document has an empty table of contents.
    if (!packages.isEmpty()) {
        sections.prepend({QStringLiteral("Domain Dependencies Overview"),
                          generateDomainDependencyDiagram(packages)});
    }
    const QString title = projectName.isEmpty() ? QStringLiteral("PSM Model Documentation")
                                                : projectName + QStringLiteral(" - PSM Model");
    return generateHtmlDocument(sections, title);
}

// Writes the text as UTF-8, the charset declared by the HTML pages. On failure it returns false
// and puts a message with the path in lastError. Success does not clear an earlier message, so
// lastError tells something only after a false result.
bool MermaidExporter::exportToFile(const QString &content, const QString &filePath)
{
    // Replaced as a whole, so a failed write leaves the old file.
    switch (FileReplacer::write(filePath, content.toUtf8())) {
    case FileReplacer::Result::Written:
        qInfo() << "Exported Mermaid diagram to:" << filePath;
        return true;
    case FileReplacer::Result::OpenFailed:
        lastError = QStringLiteral("Cannot open file for writing: %1").arg(filePath);
        return false;
    case FileReplacer::Result::WriteFailed:
        // Leaves the switch for the shared ending below, so a result not named here would also be
        // reported as a failed write.
        break;
    }
    lastError = QStringLiteral("Cannot write file: %1").arg(filePath);
    return false;
}

} // namespace quillmar
