// Markdown of assistant replies and the highlighting of code blocks.

#include "TestSupport.h"
#include "widgets/AiChatDockWidget.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace quillmar;

// Feeds fixed strings to the static functions markdownToHtml() and highlightCode() and compares
// the HTML exactly, so a change in tag order, spacing or attributes fails a row. Each _data() slot
// fills the table that Qt Test passes row by row to the slot of the same name without the suffix.
// The slots without a table check properties of the result instead, and wellFormed() backs the
// highlighting tests with an XML parse.
class TestMarkdown : public QObject
{
    Q_OBJECT

    // Well-formed when every tag closes in order (<br> and <hr> stand alone).
    static bool wellFormed(const QString &html)
    {
        // XML has no void elements, so these two tags are closed here before parsing.
        QString xml = html;
        xml.replace(QLatin1String("<br>"), QLatin1String("<br/>"));
        xml.replace(QLatin1String("<hr>"), QLatin1String("<hr/>"));
        // A single root is needed because the fragment may be plain text or several sibling
        // elements, neither of which is a document by itself.
        QXmlStreamReader reader(QStringLiteral("<root>") + xml + QStringLiteral("</root>"));
        // atEnd() also turns true after a parse error, so the loop ends on broken markup and
        // hasError() tells the two cases apart.
        while (!reader.atEnd())
            reader.readNext();
        return !reader.hasError();
    }

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init() { test::failOnUnexpectedWarnings(); }

    void markdownRules_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");

        QTest::newRow("escapes") << "a < b && c > d \"q\" 'a'"
                                 << "a &lt; b &amp;&amp; c &gt; d \"q\" 'a'";
        QTest::newRow("trimmed") << "\n\n  text  \n\n" << "text";
        QTest::newRow("inline code") << "use `x<y` here" << "use <code>x&lt;y</code> here";
        QTest::newRow("inline code over lines") << "`a\nb`" << "<code>a<br>b</code>";
        QTest::newRow("heading 1") << "# Title" << "<p class=\"heading\"><b>Title</b></p>";
        QTest::newRow("heading 2") << "## Title" << "<p class=\"heading\"><b>Title</b></p>";
        // The heading swallows the newline on both sides; otherwise a <br> would stand next to the
        // paragraph.
        QTest::newRow("heading 3 between lines") << "a\n### Title\nb"
                                                 << "a<p class=\"heading\"><b>Title</b></p>b";
        QTest::newRow("four hashes stay") << "#### Title" << "#### Title";
        QTest::newRow("bold and italic") << "**bold** and *it*" << "<strong>bold</strong> and <em>it</em>";
        QTest::newRow("bullets") << "- one\n* two" << "  \u2022 one<br>  \u2022 two";
        QTest::newRow("second-level bullet") << "a\n  - sub" << "a<br>    \u25E6 sub";
        // Italics win over bullets: "* a*" is taken as an emphasised pair, leaving no asterisk at
        // the line start for the bullet rule.
        QTest::newRow("bullet with asterisk taken as italic") << "* a*b" << "<em> a</em>b";
        QTest::newRow("numbered") << "1. first\n12. twelfth" << "<b>1.</b> first<br><b>12.</b> twelfth";
        QTest::newRow("quotes") << "> one\n> two" << "<blockquote>one</blockquote><br><blockquote>two</blockquote>";
        QTest::newRow("rule") << "a\n---\nb" << "a<br><hr><br>b";
        QTest::newRow("blank lines shrink") << "a\n\n\n\nb" << "a<br>b";
        QTest::newRow("http link") << "[site](https://example.org/a)"
                                   << "<a href=\"https://example.org/a\" style=\"color: #4a9eff;\">site</a>";
        QTest::newRow("mailto link") << "[me](mailto:a@b.c)"
                                     << "<a href=\"mailto:a@b.c\" style=\"color: #4a9eff;\">me</a>";
        // The target ends at the first ")", so "alert(1" goes into the href and the last ")" stays
        // behind the link. Quotes become %22 because a literal one would close the attribute and
        // let onmouseover become a real one.
        QTest::newRow("quote in target encoded")
            << "[x](http://a\" onmouseover=\"alert(1))"
            << "<a href=\"http://a%22 onmouseover=%22alert(1\" style=\"color: #4a9eff;\">x</a>)";
        QTest::newRow("javascript target stays text") << "[x](javascript:alert(1))" << "[x](javascript:alert(1))";
        QTest::newRow("relative target stays text") << "[x](file.html)" << "[x](file.html)";

        // Rows before the separator become th and rows after it td; the separator itself is
        // dropped, as are the newlines behind the table.
        QTest::newRow("table with separator")
            << "| A | B |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\nafter"
            << "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr>"
               "<tr><td>3</td><td>4</td></tr></table>after";
        // With no separator every row is a header row. The trailing "x" matters: a table line
        // counts only when a newline follows it.
        QTest::newRow("table without separator") << "| A | B |\n| 1 | 2 |\nx"
                                                 << "<table><tr><th>A</th><th>B</th></tr><tr><th>1</th><th>2</th></tr></table>x";
        QTest::newRow("table at the end loses its last row")
            << "| A |\n|---|\n| 1 |" << "<table><tr><th>A</th></tr></table>| 1 |";
        // One table line is not enough for a table, so it stays text and its newline turns into
        // <br>.
        QTest::newRow("single table line") << "| A |\nx" << "| A |<br>x";
        // An empty cell ("||") is skipped, which leaves two cells in the first row, while a cell
        // of blanks is kept as an empty th.
        QTest::newRow("empty and blank cells") << "| A || B |\n|  | C |\nx"
                                               << "<table><tr><th>A</th><th>B</th></tr><tr><th></th><th>C</th></tr></table>x";
        QTest::newRow("cell with dashes is a separator") << "| A |\n| a---b |\n| 1 |\nx"
                                                         << "<table><tr><th>A</th></tr><tr><td>1</td></tr></table>x";
        // A table line must begin with its bar in the first column. The indented line therefore
        // fails, and "| B |" is left alone, too few for a table.
        QTest::newRow("indented row is no table line") << "x\n | A |\n| B |\ny" << "x<br> | A |<br>| B |<br>y";
        QTest::newRow("space after the last bar") << "| A | \n| B |\ny" << "| A | <br>| B |<br>y";

        QTest::newRow("fenced plain code") << "```\nint x = 1;\n```"
                                           << "<pre><code><span class=\"ty\">int</span> x = <span class=\"num\">1</span>;\n</code></pre>";
        // The fence is not recognised, so the inline code rule pairs the third opening backtick
        // with the first closing one, and two backticks remain on each side.
        QTest::newRow("fence label with plus not taken") << "```c++\nx\n```" << "``<code>c++<br>x<br></code>``";
        // Code keeps its newlines instead of getting <br>, yet the heading rule still applies
        // inside it and absorbs the newlines around "# note", blank line included.
        QTest::newRow("heading and blank line inside code")
            << "```\nx\n# note\n\ny\n```"
            << "<pre><code>x<p class=\"heading\"><b>note</b></p>y\n</code></pre>";
        QTest::newRow("text around a code block") << "before\n\n```idl\nmodule M {};\n```\n\nafter"
                                                  << "before<pre><code><span class=\"kw\">module</span> M {};\n</code></pre>after";
    }

    void markdownRules()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(AiChatDockWidget::markdownToHtml(markdown), html);
    }

    void highlighting_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("html");

        // "string" is both a keyword and a type in IDL, so it gets two spans, with kw outside ty;
        // the exact comparison fixes this nesting.
        QTest::newRow("idl keywords") << "struct S { string s; };" << "idl"
                                      << "<span class=\"kw\">struct</span> S { <span class=\"kw\"><span class=\"ty\">string</span></span> s; };";
        QTest::newRow("c-like list for other labels") << "class C : public B {};" << "cpp"
                                                      << "<span class=\"kw\">class</span> C : <span class=\"kw\">public</span> B {};";
        QTest::newRow("idl list only for idl") << "module" << "" << "module";
        QTest::newRow("idl comment and string")
            << "// key x\nconst string s = \"v\";" << "idl"
            << "<span class=\"cmt\">// key x</span>\n<span class=\"kw\">const</span> "
               "<span class=\"kw\"><span class=\"ty\">string</span></span> s = <span class=\"str\">\"v\"</span>;";
        // Comments and strings are not shielded from the word and number rules; their spans nest
        // inside the outer one.
        QTest::newRow("class word in a comment") << "/* class 42 */" << ""
                                                 << "<span class=\"cmt\">/* <span class=\"kw\">class</span> "
                                                    "<span class=\"num\">42</span> */</span>";
        QTest::newRow("annotations") << "@key long id;\n#pragma keylist T id" << "idl"
                                     << "<span class=\"attr\">@key</span> <span class=\"ty\">long</span> id;\n"
                                        "<span class=\"attr\">#pragma keylist</span> T id";
        QTest::newRow("numbers") << "x = 0x1F + 2.5f;" << ""
                                 << "x = <span class=\"num\">0x1F</span> + <span class=\"num\">2.5f</span>;";
        QTest::newRow("number in a string") << "\"a 7\"" << ""
                                            << "<span class=\"str\">\"a <span class=\"num\">7</span>\"</span>";
    }

    void highlighting()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, html);
        const QString result = AiChatDockWidget::highlightCode(code, language);
        QCOMPARE(result, html);
        QVERIFY2(wellFormed(result), qPrintable(result));
    }

    void idlLabelInCapitals()
    {
        // "module" is a keyword only in the IDL list, so the span appears only if the label is
        // matched regardless of case.
        const QString html = AiChatDockWidget::markdownToHtml(QStringLiteral("```IDL\nmodule M {};\n```"));
        QVERIFY(html.contains(QLatin1String("<span class=\"kw\">module</span>")));
    }

    // Tags inserted by one pass are never taken apart by a later one, whatever the code holds.
    void highlightedCodeIsWellFormed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("string after comment") << "// \"a\" class\n\"b // c\" struct";
        QTest::newRow("comment inside string") << "\"/* x */\" int y; /* \"z\" */";
        // These words also occur in the inserted tags, so a pass that matched inside <span
        // class="..."> would break the markup.
        QTest::newRow("words of the markup") << "span class cmt str kw ty num attr \"span class\"";
        QTest::newRow("unterminated") << "/* open \" quote // 12 @attr";
    }

    void highlightedCodeIsWellFormed()
    {
        QFETCH(QString, code);
        // Each text runs through both keyword lists, since different words get wrapped.
        for (const QString &language : {QStringLiteral("idl"), QStringLiteral("cpp")}) {
            const QString html = AiChatDockWidget::highlightCode(code.toHtmlEscaped(), language);
            QVERIFY2(wellFormed(html), qPrintable(html));
            QString plain = html;
            plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            // With the tags stripped, the escaped input must come back unchanged: highlighting may
            // add tags but not lose, alter or reorder text.
            QCOMPARE(plain, code.toHtmlEscaped());
        }
    }

    void outputNeverStartsWithBreakOrRepeatsOne()
    {
        // Blank lines surround each kind of block here, because that is where a block's own
        // newline handling could leave a second <br>.
        const QString html = AiChatDockWidget::markdownToHtml(
            QStringLiteral("\n\n# Head\n\n\ntext\n\n\n- a\n\n\n\n```\nx\n\n\ny\n```\n\n| a |\n| b |\n\nz"));
        QVERIFY(!html.startsWith(QLatin1String("<br>")));
        QVERIFY(!html.contains(QLatin1String("<br><br>")));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after the full
// definition.
QTEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"
