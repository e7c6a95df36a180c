/*
 * Checks the HTML pages, the multi-section documents and the files that MermaidExporter writes, by
 * searching the resulting text without a browser. Tests build small models in memory, pass them to
 * the exporter and cut out the part of interest with one shared search helper. The module address
 * comes from an environment variable, so the per-test setup clears it before each test and data
 * row. One test starts this same executable again with a special argument, and main then prints
 * the example project's document instead of running tests. The export tests work in temporary
 * folders and look at what is left there afterwards.
 */
#include "TestSupport.h"
#include "model/MermaidExporter.h"
#include "parser/ProjectLoader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace quillmar;

namespace {

// The guid is derived from the name, so two blocks with the same name also share a guid. Give
// blocks distinct names where a test relies on telling them apart.
RhapsodyClass::Ptr block(const QString &name)
{
    auto c = std::make_shared<RhapsodyClass>();
    c->name = name;
    c->guid = QStringLiteral("GUID ") + name;
    return c;
}

RhapsodySubsystem::Ptr package(const QString &name)
{
    auto p = std::make_shared<RhapsodySubsystem>();
    p->name = name;
    return p;
}

// Takes the first occurrence of the start marker and the first end marker after it. For
// "<h1>T</h1>" the start is 0 and the end is 5, so mid(4, 1) gives "T". A missing marker also
// gives an empty string, so an empty result alone does not prove that the element is there.
QString between(const QString &text, const QString &from, const QString &to)
{
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(to, start + from.size());
    return end < 0 ? QString() : text.mid(start + from.size(), end - start - from.size());
}

// Run with this argument, the program prints the example project's PSM document instead of
// running its tests.
const char printExampleDocument[] = "--print-example-document";

// Returns the exit code for main instead of ending the process itself. It is 0 only when the
// project loads and every byte reaches stdout, which is what the parent process in
// sameDocumentInEveryProcess tests before it uses the output.
int printExampleDocumentAndExit()
{
    ProjectLoader loader;
    if (!loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")))
        return 1;
    const RhapsodyProject::Ptr project = loader.project();
    QList<RhapsodySubsystem::Ptr> packages;
    // Only direct children that are subsystems are collected, in the project's own order; the
    // order must stay untouched because the output of two processes is compared byte by byte.
    for (const RhapsodyElement::Ptr &child : project->children) {
        if (auto p = std::dynamic_pointer_cast<RhapsodySubsystem>(child))
            packages.append(p);
    }
    const QByteArray document = MermaidExporter().generatePsmDocument(packages, project->name).toUtf8();
    return std::fwrite(document.constData(), 1, size_t(document.size()), stdout) == size_t(document.size())
        ? 0 : 1;
}

// A file that cannot be opened reads as an empty string. Callers therefore compare with text that
// is not empty, so that a missing file fails the comparison.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestMermaidHtml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        // An override set by an earlier row, or inherited from the shell, would change the module
        // address that the default rows expect. Doing this here also covers a test that returned
        // early on a failed check before its own cleanup.
        qunsetenv("QUILLMAR_MERMAID_URL");
    }

    void pageTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "Mermaid Diagram";
        QTest::newRow("plain") << "Sensors" << "Sensors";
        QTest::newRow("markup") << "<script>alert(1)</script> & co"
                                << "&lt;script&gt;alert(1)&lt;/script&gt; &amp; co";
        // Text such as %1 is a placeholder for QString::arg. If the page were filled by chained
        // arg calls, a later value would land inside the title, so this row expects the title back
        // unchanged.
        QTest::newRow("placeholders stay") << "%1 and %2 %3" << "%1 and %2 %3";
    }
    void pageTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        const QString page = MermaidExporter().wrapInHtml(QStringLiteral("graph TB\n    A"), title);
        QCOMPARE(between(page, QStringLiteral("<title>"), QStringLiteral("</title>")), shown);
        QCOMPARE(between(page, QStringLiteral("<h1>"), QStringLiteral("</h1>")), shown);
        QCOMPARE(between(page, QStringLiteral("<div class=\"mermaid\">\n"),
                         QStringLiteral("\n    </div>")),
                 QStringLiteral("graph TB\n    A"));
        // The page has a script element of its own, written with a type attribute, so the check
        // looks for the injected text and not for script tags in general.
        QVERIFY(!page.contains(QStringLiteral("<script>alert")));
    }

    void pageDiagramText()
    {
        MermaidExporter exporter;
        auto p = package(QStringLiteral("P"));
        auto c = block(QStringLiteral("C"));
        c->addStereotype(QStringLiteral("Topic"));
        p->addClass(c);
        // The added line is a Mermaid comment that holds an ampersand and a placeholder, so that
        // both escaping and placeholder handling are tested on the diagram text and not only on
        // the title.
        const QString code = exporter.generateClassDiagram(p) + QStringLiteral("    %% a & b %1\n");
        const QString page = exporter.wrapInHtml(code, QStringLiteral("T"));
        const QString inPage = between(page, QStringLiteral("<div class=\"mermaid\">\n"),
                                       QStringLiteral("\n    </div>"));
        // The directive stays on a single page; markup characters become entities.
        QVERIFY(inPage.startsWith(QStringLiteral("%%{init: {&quot;theme&quot;:&quot;base&quot;")));
        QVERIFY(inPage.contains(QStringLiteral("        &lt;&lt;Topic&gt;&gt;\n")));
        // The code's own final newline is still there, because the end marker starts with a
        // further newline that the page adds. A document section differs here: documentSections
        // expects surrounding blanks to be trimmed.
        QVERIFY(inPage.endsWith(QStringLiteral("    %% a &amp; b %1\n")));
        QVERIFY(!inPage.contains(QLatin1Char('<')));
    }

    void pageScript_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("url");
        QTest::newRow("default")
            << "" << "https://cdn.jsdelivr.net/npm/mermaid@10.9.8/dist/mermaid.esm.min.mjs";
        QTest::newRow("local") << "http://127.0.0.1:8123/dist/mermaid.esm.min.mjs"
                               << "http://127.0.0.1:8123/dist/mermaid.esm.min.mjs";
        // The address is placed in a single-quoted JavaScript string, where a plain quote would
        // end the string and let the rest run as code. Written as %27 it stays part of the
        // address.
        QTest::newRow("quote cannot leave the string") << "http://127.0.0.1/a'b.mjs"
                                                       << "http://127.0.0.1/a%27b.mjs";
    }
    void pageScript()
    {
        QFETCH(QString, override);
        QFETCH(QString, url);
        // An empty override leaves the variable unset, as init left it, so the default row tests
        // the built-in address and not an empty setting.
        if (!override.isEmpty())
            qputenv("QUILLMAR_MERMAID_URL", override.toUtf8());
        MermaidExporter exporter;
        const QString page = exporter.wrapInHtml(QStringLiteral("graph TB"), QString());
        // No packages and no name still have to give a complete document with its script, so the
        // same checks apply to both kinds of page.
        const QString document = exporter.generatePsmDocument({}, QString());
        for (const QString &text : {page, document}) {
            QVERIFY(text.contains(QStringLiteral("import mermaid from '") + url + QStringLiteral("';")));
            QVERIFY(text.contains(QStringLiteral("securityLevel: 'strict'")));
            QVERIFY(!text.contains(QStringLiteral("loose")));
            QVERIFY(text.contains(QStringLiteral("startOnLoad: true")));
        }
        // From here the two outputs are checked apart: the single page must offer both PNG and PDF
        // export, while for the document only the PDF button and its handler are required.
        QVERIFY(page.contains(QStringLiteral("window.exportPng = async function()")));
        QVERIFY(page.contains(QStringLiteral("link.download = 'diagram.png';")));
        QVERIFY(page.contains(QStringLiteral("<button id=\"exportPngButton\">Export PNG</button>")));
        QVERIFY(page.contains(QStringLiteral(
            "document.getElementById('exportPngButton').addEventListener('click', () => window.exportPng());")));
        QVERIFY(page.contains(QStringLiteral(
            "document.getElementById('exportPdfButton').addEventListener('click', () => window.exportPdf());")));
        QVERIFY(document.contains(
            QStringLiteral("<button id=\"exportPdfButton\">Export to PDF (Print)</button>")));
        QVERIFY(document.contains(QStringLiteral(
            "document.getElementById('exportPdfButton').addEventListener('click', () => window.exportPdf());")));
    }

    // The pages run their own script and Mermaid's, fetch nothing else, and number Mermaid's
    // ids so that no two diagrams share one.
    void contentSecurityPolicy_data()
    {
        // The source column is what script-src must allow beside the hash: the module's folder,
        // without file name or query. For the local row, "mermaid.esm.min.mjs?v=1" is cut off and
        // "/dist/" stays. In a policy, a path that ends in a slash matches everything below it,
        // which lets the module import its neighbours.
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("source");
        QTest::newRow("default") << "" << "https://cdn.jsdelivr.net/npm/mermaid@10.9.8/dist/";
        QTest::newRow("local") << "http://127.0.0.1:8123/dist/mermaid.esm.min.mjs?v=1"
                               << "http://127.0.0.1:8123/dist/";
        // A semicolon ends a directive and a comma separates whole policies, so either one in the
        // address would cut the policy short. They must appear as %3B and %2C.
        QTest::newRow("policy separators") << "http://127.0.0.1/a;b,c/mermaid.mjs"
                                           << "http://127.0.0.1/a%3Bb%2Cc/";
        // For a module on disk the expected source is the bare scheme, with no folder.
        QTest::newRow("local file") << "file:///opt/mermaid/dist/mermaid.esm.min.mjs" << "file:";
    }
    void contentSecurityPolicy()
    {
        QFETCH(QString, override);
        QFETCH(QString, source);
        if (!override.isEmpty())
            qputenv("QUILLMAR_MERMAID_URL", override.toUtf8());
        MermaidExporter exporter;
        const QString page = exporter.wrapInHtml(QStringLiteral("graph TB\n    A --> B"), QStringLiteral("T"));
        const QString document = exporter.generateHtmlDocument(
            {{QStringLiteral("One"), QStringLiteral("graph TB\n    A --> B")}}, QStringLiteral("D"));
        for (const QString &text : {page, document}) {
            // The hash covers the exact text between the tags, line breaks and indentation
            // included. A single changed space gives another hash, and the browser would then
            // refuse the script.
            const QString script = between(text, QStringLiteral("<script type=\"module\">"), QStringLiteral("</script>"));
            QVERIFY(!script.isEmpty());
            // Only the first script is cut out and hashed above, so a second one would go
            // unchecked and the policy would not cover it.
            QCOMPARE(text.count(QStringLiteral("<script")), 1);
            const QString hash = QString::fromLatin1(
                QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256).toBase64());
            // The arg call with two values fills both markers in one pass, so percent signs in the
            // source, as in %2C, are not taken for markers.
            const QString policy = QStringLiteral(
                "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-%1' %2; "
                "style-src 'unsafe-inline'; img-src data: blob:; font-src data:; base-uri 'none'; form-action 'none'\">")
                                       .arg(hash, source);
            QVERIFY2(text.contains(policy), qPrintable(between(text, QStringLiteral("<head>"), QStringLiteral("<title>"))));
            // A policy in a meta element governs only what follows it, so it has to come before
            // the script.
            QVERIFY(text.indexOf(policy) < text.indexOf(QStringLiteral("<script")));
            // The hash allows the script element but no inline event attributes; a button with
            // onclick would do nothing under this policy. That is why the handlers are attached
            // inside the script.
            QVERIFY(!text.contains(QStringLiteral("onclick")));
            QVERIFY(script.contains(QStringLiteral("deterministicIds: true,")));
        }
        qunsetenv("QUILLMAR_MERMAID_URL");
    }

    void maxTextSizeFollowsTheText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("maxTextSize");
        QTest::newRow("small") << 20 << 100000;
        QTest::newRow("large") << 250000 << 250000;
    }
    void maxTextSizeFollowsTheText()
    {
        QFETCH(int, length);
        QFETCH(int, maxTextSize);
        // "graph TB\n" has 9 characters, so the text comes to exactly the wanted length: 250000 -
        // 9 = 249991 letters for the large row and 11 for the small one.
        const QString code = QStringLiteral("graph TB\n") + QString(length - 9, QLatin1Char('A'));
        // The newline after the number is part of the check. Without it, "maxTextSize: 100000"
        // would also match a page that says 1000000.
        const QString expected = QStringLiteral("maxTextSize: %1\n").arg(maxTextSize);
        MermaidExporter exporter;
        QVERIFY(exporter.wrapInHtml(code, QString()).contains(expected));
        QVERIFY(exporter.generateHtmlDocument({{QStringLiteral("S"), code}}, QString())
                    .contains(expected));
    }

    void documentSections()
    {
        MermaidExporter exporter;
        // Only the first section starts with the directive, and the last checks of this test
        // expect it to be gone from the document. pageDiagramText shows the opposite for a single
        // page, which keeps it.
        const QString directive = exporter.themeDirective();
        const QList<MermaidExporter::Section> sections = {
            {QStringLiteral("First Part"), directive + QStringLiteral("graph TB\n    A --> B\n")},
            {QStringLiteral("a < b & \"c\""), QStringLiteral("  classDiagram\n    class X\n\n")},
        };
        const QString document = exporter.generateHtmlDocument(sections, QStringLiteral("Doc %2"));
        QCOMPARE(between(document, QStringLiteral("<title>"), QStringLiteral("</title>")),
                 QStringLiteral("Doc %2"));
        // The link targets must equal the section ids below. The expected values fit spaces turned
        // into underscores with the punctuation dropped: a < b & "c" gives a__b__c, with two
        // underscores from the two spaces around each sign.
        QCOMPARE(between(document, QStringLiteral("<ul>\n"), QStringLiteral("</ul>")),
                 QStringLiteral("            <li><a href=\"#First_Part\">1. First Part</a></li>\n"
                                "            <li><a href=\"#a__b__c\">2. a &lt; b &amp; &quot;c&quot;</a></li>\n"
                                "        "));
        QVERIFY(document.contains(
            QStringLiteral("    <section class=\"diagram-section\" id=\"First_Part\">\n"
                           "        <h2>1. First Part</h2>\n"
                           "        <div class=\"mermaid\">\n"
                           "graph TB\n    A --&gt; B\n"
                           "        </div>\n"
                           "    </section>\n\n")));
        // The same title is written in two ways: the list has entities for the angle bracket and
        // the quotes, while the heading has look-alike characters in their place. The diagram text
        // has also lost its leading spaces and trailing blank lines.
        QVERIFY(document.contains(
            QStringLiteral("    <section class=\"diagram-section\" id=\"a__b__c\">\n"
                           "        <h2>2. a \u2039 b &amp; 'c'</h2>\n"
                           "        <div class=\"mermaid\">\n"
                           "classDiagram\n    class X\n"
                           "        </div>\n")));
        QVERIFY(!document.contains(QStringLiteral("%%{init:")));
        QVERIFY(document.contains(QStringLiteral(
            "<div class=\"subtitle\">Platform Specific Model - Module Diagrams</div>")));
    }

    // The tree is A with the classes One and Two, B below A with only a type, and C below A with
    // nothing of its own but the package D. A and B get a section, C gets none, and D is still
    // listed with its full path A / C / D.
    void psmDocumentOfNestedPackages()
    {
        auto a = package(QStringLiteral("A"));
        a->addClass(block(QStringLiteral("One")));
        a->addClass(block(QStringLiteral("Two")));
        auto b = package(QStringLiteral("B"));
        auto type = std::make_shared<RhapsodyType>();
        type->name = QStringLiteral("T");
        type->setKind(TypeKind::Structure);
        b->addType(type);
        auto c = package(QStringLiteral("C"));
        auto d = package(QStringLiteral("D"));
        d->addClass(block(QStringLiteral("Deep")));
        c->addSubsystem(d);
        a->addSubsystem(b);
        a->addSubsystem(c);

        MermaidExporter exporter;
        const QString document = exporter.generatePsmDocument({a}, QStringLiteral("Demo"));
        QCOMPARE(between(document, QStringLiteral("<title>"), QStringLiteral("</title>")),
                 QStringLiteral("Demo - PSM Model"));
        QCOMPARE(between(document, QStringLiteral("<h1>"), QStringLiteral("</h1>")),
                 QStringLiteral("Demo - PSM Model"));
        // Captures the id and the heading together, so the comparison below fixes the sections'
        // order, their numbers and the match between both texts. The overview comes first, then
        // each package before its nested ones.
        static const QRegularExpression sectionStart(
            QStringLiteral("<section class=\"diagram-section\" id=\"([^\"]*)\">\n        <h2>([^<]*)</h2>"));
        QStringList found;
        for (auto it = sectionStart.globalMatch(document); it.hasNext();) {
            const auto m = it.next();
            found << m.captured(1) + QLatin1Char('|') + m.captured(2);
        }
        QCOMPARE(found, QStringList({QStringLiteral("Domain_Dependencies_Overview|1. Domain Dependencies Overview"),
                                     QStringLiteral("A|2. A"), QStringLiteral("A__B|3. A / B"),
                                     QStringLiteral("A__C__D|4. A / C / D")}));
        QVERIFY(document.contains(QStringLiteral("<li><a href=\"#A__C__D\">4. A / C / D</a></li>")));
        // The class diagram of A shows A's own classes only.
        const QString sectionA = between(document, QStringLiteral("id=\"A\">"), QStringLiteral("</section>"));
        QVERIFY(sectionA.contains(QStringLiteral("class One {")));
        QVERIFY(!sectionA.contains(QStringLiteral("class T {")));
    }

    void psmDocumentTitlesAndEmptyList()
    {
        MermaidExporter exporter;
        const QString document = exporter.generatePsmDocument({}, QString());
        QCOMPARE(between(document, QStringLiteral("<title>"), QStringLiteral("</title>")),
                 QStringLiteral("PSM Model Documentation"));
        // The eight spaces are the indentation before the closing tag, so the list is there but
        // holds no entry, not even for the overview.
        QCOMPARE(between(document, QStringLiteral("<ul>\n"), QStringLiteral("</ul>")),
                 QStringLiteral("        "));
        QVERIFY(!document.contains(QStringLiteral("<section")));
        // A name that could carry markup is escaped in the title.
        const QString named = exporter.generatePsmDocument({}, QStringLiteral("<b>x</b>"));
        QCOMPARE(between(named, QStringLiteral("<h1>"), QStringLiteral("</h1>")),
                 QStringLiteral("&lt;b&gt;x&lt;/b&gt; - PSM Model"));
    }

    // Two processes hash differently (the second with Qt's fixed seed), so an order taken from
    // a hash anywhere between the loaded model and the page shows up as a difference.
    void sameDocumentInEveryProcess()
    {
        // Runs this program again in its print mode and returns the raw bytes of its output. A
        // crash or an exit code other than 0 gives an empty array.
        const auto documentOfProcess = [](bool fixedHashSeed) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // A seed inherited from the surrounding environment would give both children the same
            // hash order and hide the difference that the test looks for.
            environment.remove(QStringLiteral("QT_HASH_SEED"));
            if (fixedHashSeed)
                environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
            QProcess child;
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(printExampleDocument)});
            const bool ended = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
                               && child.exitCode() == 0;
            return ended ? child.readAllStandardOutput() : QByteArray();
        };
        const QByteArray first = documentOfProcess(false);
        // This must come before the comparison: two failed children would both return nothing and
        // compare as equal.
        QVERIFY(first.contains("<section class=\"diagram-section\" id=\"Vehicle_Platform\">"));
        QCOMPARE(documentOfProcess(true), first);
    }

    void exportToFileWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        {
            // The old text is longer than the new one, so a write that does not replace the whole
            // file would leave a tail behind. The inner block closes the file before the export
            // starts.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older and much longer content that must disappear completely");
        }
        MermaidExporter exporter;
        // Characters outside ASCII show that the file is written as UTF-8, since readFile decodes
        // it that way.
        const QString content = QStringLiteral("<p>Größe ‹x›</p>\n");
        QVERIFY(exporter.exportToFile(content, path));
        QCOMPARE(readFile(path), content);
        // The folder may hold nothing but the page, so a temporary file left behind by the export
        // fails the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.html")});
    }

    // A write that fails on the way (a full disk) is reported, and the old file stays.
    void exportToFileFullDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        MermaidExporter exporter;
        QVERIFY(exporter.exportToFile(QStringLiteral("old page"), path));
        {
            // The first export has to happen before this limit exists, as it creates the old file.
            // The second one needs 100000 bytes, far above 4096, so it can be opened but not
            // completed. The block bounds the limit's lifetime, and the checks after it run
            // without it.
            test::FileSizeLimit limit(4096);
            if (!limit.isActive())
                QSKIP("cannot limit the file size here");
            QVERIFY(!exporter.exportToFile(QString(100000, QLatin1Char('x')), path));
        }
        // The message names the write. A target that cannot be opened at all is reported with
        // other words, as exportToFileFails expects.
        QCOMPARE(exporter.lastError, QStringLiteral("Cannot write file: ") + path);
        QCOMPARE(readFile(path), QStringLiteral("old page"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.html")});
    }

    void exportToFileFails_data()
    {
        QTest::addColumn<QString>("relative");
        // The folder "missing" is never created, so this row also fixes that the export does not
        // create parent folders.
        QTest::newRow("missing folder") << "missing/page.html";
        QTest::newRow("folder in the way") << "folder";
        QTest::newRow("file as parent folder") << "file/page.html";
    }
    void exportToFileFails()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = dir.filePath(relative);
        MermaidExporter exporter;
        QVERIFY(!exporter.exportToFile(QStringLiteral("x"), path));
        QCOMPARE(exporter.lastError, QStringLiteral("Cannot open file for writing: ") + path);
        // A failed export must not remove or replace a folder that stands where the page should
        // go.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // This has to be decided before qExec, which would read the argument as a test option. With
    // any further argument the program runs as a normal test.
    if (argc == 2 && qstrcmp(argv[1], printExampleDocument) == 0)
        return printExampleDocumentAndExit();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMermaidHtml test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mermaidhtml.moc"
