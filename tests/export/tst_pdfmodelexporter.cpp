// The PDF domain model document: the domain list, the pages as poppler reads them back, the
// failures, and the AI summaries against a local Messages API server.
#include "TestSupport.h"
#include "agent/AiTestSupport.h"
#include "export/PdfText.h"
#include "fakes/FakeMessagesServer.h"

#include "agent/AiSettings.h"
#include "agent/ModelContextBuilder.h"
#include "export/PdfModelExporter.h"
#include "model/RhapsodyActor.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "parser/ProjectLoader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

using namespace quillmar;
using test::FakeMessagesServer;

namespace {

// Counts over all kinds and is never reset, so guids stay unique for the whole run of the program,
// even when one test builds several projects.
int g_serial = 0;

// Counts up before use: a first call for "package" gives GUID-package-1, and a following call for
// "class" gives GUID-class-2, not 1.
QString nextGuid(const QString& kind)
{
    return QStringLiteral("GUID-%1-%2").arg(kind).arg(++g_serial);
}

// A package holding what the letters say: b a block, t a data type, s a statechart with
// states, e a statechart without states, u a use case with its actor.
RhapsodySubsystem::Ptr makePackage(const QString& name, const QString& contents)
{
    // Letters are taken in order and may repeat, and unknown ones are passed over. Empty contents
    // give a package with nothing but a name and a guid, which the domain list tests use as a
    // package that holds nothing.
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = name;
    package->guid = nextGuid(QStringLiteral("package"));
    // Only blocks are numbered: "Alpha" with "bb" gives AlphaBlock1 and AlphaBlock2. The other
    // elements take fixed names, so a letter given twice makes two elements with one name and
    // different guids.
    int blocks = 0;
    for (const QChar letter : contents) {
        if (letter == QLatin1Char('b')) {
            auto block = std::make_shared<RhapsodyClass>();
            block->name = QStringLiteral("%1Block%2").arg(name).arg(++blocks);
            block->guid = nextGuid(QStringLiteral("class"));
            package->addClass(block);
        } else if (letter == QLatin1Char('t')) {
            auto type = std::make_shared<RhapsodyType>();
            type->name = name + QStringLiteral("Kind");
            type->guid = nextGuid(QStringLiteral("type"));
            type->setKind(TypeKind::Enumeration);
            type->addLiteral(QStringLiteral("On"));
            package->addType(type);
        } else if (letter == QLatin1Char('s') || letter == QLatin1Char('e')) {
            auto chart = std::make_shared<RhapsodyStatechart>();
            chart->name = letter == QLatin1Char('s') ? QStringLiteral("Modes") : QStringLiteral("Blank");
            chart->guid = nextGuid(QStringLiteral("chart"));
            if (letter == QLatin1Char('s')) {
                // The unnamed state comes first and becomes the initial one. The order counts,
                // because the transition below picks its ends by index.
                for (const QString& stateName : {QString(), QStringLiteral("Idle"), QStringLiteral("Running")}) {
                    auto state = std::make_shared<RhapsodyState>();
                    state->name = stateName;
                    state->guid = nextGuid(QStringLiteral("state"));
                    state->stateType = stateName.isEmpty() ? RhapsodyState::Initial : RhapsodyState::Normal;
                    chart->states.append(state);
                }
                auto transition = std::make_shared<RhapsodyTransition>();
                // Index 1 is Idle and index 2 is Running. The transition holds guids, not
                // pointers, so the states must have theirs before this point. Nothing leads out of
                // the initial state.
                transition->sourceState = chart->states.at(1)->guid;
                transition->targetState = chart->states.at(2)->guid;
                transition->trigger = QStringLiteral("start");
                chart->transitions.append(transition);
            }
            package->addStatechart(chart);
        } else if (letter == QLatin1Char('u')) {
            auto actor = std::make_shared<RhapsodyActor>();
            actor->name = QStringLiteral("Crew");
            actor->guid = nextGuid(QStringLiteral("actor"));
            auto useCase = std::make_shared<RhapsodyUseCase>();
            useCase->name = QStringLiteral("Monitor %1").arg(name);
            useCase->guid = nextGuid(QStringLiteral("usecase"));
            // The link is stored on both sides by guid: the use case names its primary actor, and
            // the actor lists the use case. Keep the two together when changing either.
            useCase->primaryActor = actor->guid;
            actor->useCases.append(useCase->guid);
            package->addActor(actor);
            package->addUseCase(useCase);
        }
    }
    return package;
}

// "Parent/Child:letters" per entry; parents come before their children.
RhapsodyProject::Ptr makeProject(const QString& name, const QStringList& packages)
{
    auto project = std::make_shared<RhapsodyProject>();
    project->name = name;
    project->guid = nextGuid(QStringLiteral("project"));
    // Keyed by the full path and not by the name, so that packages of the same name under
    // different parents stay apart.
    QHash<QString, RhapsodySubsystem::Ptr> byPath;
    for (const QString& entry : packages) {
        // "GVA_Common/Inner:b" gives the path GVA_Common/Inner, the name Inner, the letters b and
        // the parent GVA_Common. "Empty:" gives empty letters.
        const QString path = entry.section(QLatin1Char(':'), 0, 0);
        auto package = makePackage(path.section(QLatin1Char('/'), -1), entry.section(QLatin1Char(':'), 1));
        // A path without a slash has no section before the last, so the parent is empty and the
        // package goes straight under the project. For a nested path, value() gives a null pointer
        // if the parent was not listed earlier, which is why the order of the entries matters.
        const QString parent = path.section(QLatin1Char('/'), 0, -2);
        if (parent.isEmpty())
            project->addSubsystem(package);
        else
            byPath.value(parent)->addSubsystem(package);
        byPath.insert(path, package);
    }
    return project;
}

// Looks through the project's own list and does not descend into nested packages. Gives null when
// nothing matches; the callers use the result without a check, so they must ask for a name their
// project holds.
RhapsodySubsystem::Ptr packageNamed(const RhapsodyProject::Ptr& project, const QString& name)
{
    for (const RhapsodySubsystem::Ptr& package : project->subsystems) {
        if (package->name == name)
            return package;
    }
    return nullptr;
}

// Options without summaries; the tests of the summaries switch them on.
PdfModelExporter::Options plainOptions()
{
    PdfModelExporter::Options options;
    options.includeAiSummaries = false;
    return options;
}

// A file that can't be opened gives a marker and not an empty array, so a comparison tells a
// missing file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces what the file held. A short write counts as failure, and the file is closed on return,
// so an export started next finds the whole content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every progress report of an exporter as "percent|status".
class ProgressLog : public QObject
{
public:
    // Make the log before the export starts, or the first reports are lost. Reports are appended
    // while the exporter is still emitting, so a slot connected later, such as one that cancels,
    // runs after the line is recorded.
    explicit ProgressLog(PdfModelExporter& exporter)
    {
        connect(&exporter, &PdfModelExporter::progressChanged, this,
                [this](int percent, const QString& status) { lines << QStringLiteral("%1|%2").arg(percent).arg(status); });
    }
    QStringList lines;
};

// Compared whole with the system field of each summary request, so a change of the exporter's
// wording has to be made here too, together with the length checked in summaries().
const QString systemPromptText = QStringLiteral(
    "You are an expert in UK MoD Def Stan 23-009 Generic Vehicle Architecture (GVA) and SysML modelling. "
    "Provide clear, professional technical summaries suitable for inclusion in an engineering document. "
    "Do not use markdown formatting.");

// The fixed start of the user message; the description of the domain follows straight after the
// blank line at its end. The comparison is exact, so that line end is part of the expected text.
const QString promptHead = QStringLiteral(
    "You are a defence systems engineer. Summarise the following SysML domain module in 2-3 concise "
    "paragraphs. Explain what the module represents, its key data types and structures, and how it would "
    "typically be used in a Generic Vehicle Architecture (GVA) military vehicle system. Base your summary on "
    "the model structure and any comments/descriptions provided.\n\n");

} // namespace

// Qt Test calls each private slot as a test, once for each row of the slot of the same name ending
// in _data. Tests share the temporary folder, so each writes under file names of its own; rows of
// one test write over each other's file. The server and the request times start afresh for every
// row.
class TestPdfModelExporter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Lives from init() to cleanup(), so replies left in the queue and recorded requests can't
    // reach the next test.
    std::unique_ptr<FakeMessagesServer> m_server;
    // Arrival times in milliseconds on m_clock, one per request and in the order of the server's
    // request list. summaries() measures the pause between requests with them.
    QList<qint64> m_requestTimes;
    QElapsedTimer m_clock;

    QString outPath(const QString& name) const { return m_tmp.filePath(name); }

    // Runs the export to its end; the completion reports are left in the spy. After a summary
    // chain a second completion would come from the exporter's pause timer; a timer of the
    // same length started now fires after every one the exporter started before.
    static void runExport(PdfModelExporter& exporter, const QString& path, QSignalSpy& done,
                          bool summarised = false)
    {
        // The spy must exist and be empty before this call, since an export can report its end
        // before the call returns. In that case the wait below ends at once.
        exporter.exportToFile(path);
        test::waitUntil([&] { return done.count() > 0; });
        if (summarised) {
            bool paused = false;
            QTimer::singleShot(PdfModelExporter::summaryPauseMs, [&paused] { paused = true; });
            test::waitUntil([&] { return paused; });
        } else {
            // Without a summary chain there is no pause to sit out; one round of the event loop
            // delivers what is already queued, so a second completion would be counted.
            QCoreApplication::processEvents();
        }
        // Exactly one completion per export. A test that exports twice with one spy has to clear
        // it in between, or this would find 2.
        QCOMPARE(done.count(), 1);
    }

    // The three-domain project of the document tests: sorted Alpha, beta, Gamma, and two
    // prefixed packages that never appear.
    static RhapsodyProject::Ptr threeDomainProject()
    {
        // Listed out of order, so the tests see the exporter's sorting. Alpha has two blocks, a
        // type and both kinds of statechart, beta only a type, Gamma a block and a use case. That
        // covers a domain with several diagrams and one with none.
        RhapsodyProject::Ptr project =
            makeProject(QStringLiteral("Fleet Model"),
                        {QStringLiteral("Gamma:bu"), QStringLiteral("GVA_Common:bt"), QStringLiteral("Alpha:bbtse"),
                         QStringLiteral("LDM_Core:b"), QStringLiteral("beta:t")});
        RhapsodySubsystem::Ptr alpha = packageNamed(project, QStringLiteral("Alpha"));
        alpha->addStereotype(QStringLiteral("Subsystem"));
        alpha->description = QStringLiteral("Alpha keeps the platform state.");
        // Put in with c2 before c1, while summaries() expects the first note before the second:
        // the prompt must not follow the order of insertion.
        alpha->comments.insert(QStringLiteral("c2"), QStringLiteral("Second note"));
        alpha->comments.insert(QStringLiteral("c1"), QStringLiteral("First note"));
        return project;
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
    }

    // Runs before each data row as well as before each plain test, so no row sees the settings or
    // replies of the one before it.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        test::resetAiSettings();
        m_server = std::make_unique<FakeMessagesServer>();
        QVERIFY(m_server->listen());
        m_requestTimes.clear();
        // Started before the connection is made, so the first request already gets a valid time.
        // The connection goes away with the server, and the next init() therefore doesn't record a
        // request twice.
        m_clock.start();
        connect(m_server.get(), &FakeMessagesServer::requestReceived, this,
                [this] { m_requestTimes.append(m_clock.elapsed()); });
    }

    // Runs after the test function has returned, so a test's exporter, being a local, is gone
    // before the server it talks to.
    void cleanup() { m_server.reset(); }

    // --- The domain list -------------------------------------------------------------

    void collectDomains_data()
    {
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<QStringList>("expected");

        // The prefixes count only at the start of a name and in capitals, so gva_lower and
        // XLDM_Name stay. Inner and Deep have no prefix themselves but drop out with their
        // parents.
        QTest::newRow("prefixed subtrees skipped")
            << QStringList{"GVA_Common:b", "GVA_Common/Inner:b", "LDM_Core:t", "LDM_Core/Deep:b", "gva_lower:b",
                           "Plain:b", "XLDM_Name:t"}
            << QStringList{"gva_lower", "Plain", "XLDM_Name"};
        // Holder has nothing but a nested package and is left out, yet Inner below it is listed.
        // One type, one use case or a statechart without states is enough content. Types and its
        // child Nested both count, each in its own right.
        QTest::newRow("content rule")
            << QStringList{"Holder:", "Holder/Inner:b", "Types:t", "Charts:e", "Cases:u", "Empty:",
                           "Types/Nested:t"}
            << QStringList{"Cases", "Charts", "Inner", "Nested", "Types"};
        QTest::newRow("order by lower-case name")
            << QStringList{"beta:b", "Alpha:b", "gamma:b"} << QStringList{"Alpha", "beta", "gamma"};
        // Needs a stable sort: same, Same and SAME are equal in lower case and keep the order of
        // the project. Sorting by character code would put SAME, Same and Zed before same. Inner
        // is sorted by its own name, not placed behind its parent.
        QTest::newRow("case ties keep model order")
            << QStringList{"same:b", "Zed:b", "Same:b", "SAME:t", "SAME/Inner:b"}
            << QStringList{"Inner", "same", "Same", "SAME", "Zed"};
    }

    void collectDomains()
    {
        QFETCH(QStringList, packages);
        QFETCH(QStringList, expected);
        PdfModelExporter exporter;
        // An exporter without a project gives an empty list and doesn't fail.
        QVERIFY(exporter.collectDomains().isEmpty());
        exporter.setProject(makeProject(QStringLiteral("P"), packages));
        QStringList names;
        for (const RhapsodySubsystem::Ptr& domain : exporter.collectDomains())
            names << domain->name;
        QCOMPARE(names, expected);
    }

    // --- The document ----------------------------------------------------------------

    void threeDomainDocument_data()
    {
        // The overview takes one page, so it moves every later page and the numbers in the
        // contents by one. Both rows run through the same checks with "first" as the offset.
        QTest::addColumn<bool>("overview");
        QTest::newRow("with overview") << true;
        QTest::newRow("without overview") << false;
    }

    void threeDomainDocument()
    {
        QFETCH(bool, overview);
        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        // With summaries off the export makes no requests, and the progress goes from 5 straight
        // to 50.
        PdfModelExporter::Options options = plainOptions();
        options.includeDependencyOverview = overview;
        exporter.setOptions(options);
        ProgressLog progress(exporter);
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("three.pdf"));
        // Taken on both sides of the export, so a run across midnight still finds its date on the
        // cover.
        const QDate before = QDate::currentDate();
        runExport(exporter, path, done);
        const QDate after = QDate::currentDate();
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(done.at(0).at(1).toString(), path);
        QVERIFY(exporter.lastError().isEmpty());

        // The whole list is compared, so a report too many, too few or out of order fails. Three
        // domains step from 55 by 13: 55, 68, 81.
        QCOMPARE(progress.lines,
                 (QStringList{"5|Collected 3 domain modules", "50|Writing cover page...",
                              "55|Rendering domain 1/3: Alpha", "68|Rendering domain 2/3: beta",
                              "81|Rendering domain 3/3: Gamma", "100|Export complete"}));

        // Cover, contents, [overview], Alpha: section, class, one state diagram (the empty
        // statechart gives none); beta: section only; Gamma: section, class, use cases.
        const int first = overview ? 4 : 3;
        // Three pages for Alpha, one for beta and three for Gamma make 7. With the overview that
        // is 4 - 1 + 7 = 10 pages, without it 9.
        const int pageCount = first - 1 + 7;
        const QMap<QString, QString> info = test::pdfInfo(path);
        QCOMPARE(info.value(QStringLiteral("Pages")).toInt(), pageCount);
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Fleet Model - Domain Model Document"));
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Quillmar SysML Viewer"));
        // A4 on its side, 297 by 210 mm, given in points of 1/72 inch.
        QCOMPARE(info.value(QStringLiteral("Page size")), QStringLiteral("842 x 595 pts (A4)"));

        const QList<QStringList> pages = test::pdfPages(path);
        QCOMPARE(pages.size(), pageCount);
        for (int i = 0; i < pageCount; ++i) {
            const QStringList& page = pages.at(i);
            // The total has to be right on the first page already, although it depends on
            // everything that follows. The next check allows no second "Page " on the page, so a
            // footer drawn twice is caught.
            QCOMPARE(test::countOn(page, QStringLiteral("Page %1 of %2").arg(i + 1).arg(pageCount)), 1);
            QCOMPARE(test::countOn(page, QStringLiteral("Page ")), 1);
            QVERIFY2(test::countOn(page, QStringLiteral("OFFICIAL")) >= 1, qPrintable(page.join('\n')));
            QVERIFY(test::countOn(page, QStringLiteral("Fleet Model")) >= 1);
        }

        // The cover: the marking above and below (and in the footer), the titles, the date.
        const QStringList& cover = pages.at(0);
        QCOMPARE(test::countOn(cover, QStringLiteral("OFFICIAL")), 3);
        QCOMPARE(cover.first(), QStringLiteral("OFFICIAL"));
        QVERIFY(cover.contains(QStringLiteral("Fleet Model")));
        QVERIFY(cover.contains(QStringLiteral("Domain Model Document")));
        QVERIFY(cover.contains(QStringLiteral("Generated by Quillmar SysML Viewer")));
        // The month is expected in English whatever the language of the system the test runs on.
        const QLocale english(QLocale::English);
        const QString format = QStringLiteral("dd MMMM yyyy");
        QVERIFY2(cover.contains(english.toString(before, format)) || cover.contains(english.toString(after, format)),
                 qPrintable(cover.join('\n')));

        // The contents: one row per domain with the page its section starts on.
        const QStringList& contents = pages.at(1);
        QCOMPARE(contents.first(), QStringLiteral("Table of Contents"));
        // Only the title and the footer are taken out. Anything else on the page ends up in the
        // rows, so stray text there fails the comparison as well.
        QStringList rows;
        for (const QString& line : contents) {
            if (line != contents.first() && !line.contains(QStringLiteral("Page ")))
                rows << line;
        }
        QStringList expectedRows;
        if (overview)
            expectedRows << QStringLiteral("Domain Dependencies Overview 3");
        // Each domain gives two lines of text, its name with the page and then its counts. With
        // the overview Alpha starts on page 4, beta on 4 + 3 = 7 after Alpha's three pages, and
        // Gamma on 8.
        expectedRows << QStringLiteral("Alpha <<Subsystem>> %1").arg(first) << QStringLiteral("(2 blocks, 1 types)")
                     << QStringLiteral("beta %1").arg(first + 3) << QStringLiteral("(0 blocks, 1 types)")
                     << QStringLiteral("Gamma %1").arg(first + 4) << QStringLiteral("(1 blocks, 0 types)");
        QCOMPARE(rows, expectedRows);
        // The exporter's own entries hold the domains alone: there are three of them with the
        // overview too, although its row is printed in the contents.
        QCOMPARE(exporter.tocEntries().size(), 3);
        QCOMPARE(exporter.tocEntries().at(2).pageNumber, first + 4);

        if (overview)
            QCOMPARE(pages.at(2).first(), QStringLiteral("Domain Dependencies Overview"));
        // The whole line has to match, so the row in the contents, which ends in a page number, is
        // not taken for the heading.
        QVERIFY(test::pageWithLine(pages, QStringLiteral("Domain Dependencies Overview")) == (overview ? 3 : 0));

        // Headings, description, statistics and the diagram page titles, page by page.
        const QStringList& alpha = pages.at(first - 1);
        // "first" counts pages from 1 and the list from 0, hence first - 1 for Alpha's section.
        // The titles below start one page later, at index first.
        QCOMPARE(alpha.first(), QStringLiteral("1. Alpha <<Subsystem>>"));
        QVERIFY(alpha.contains(QStringLiteral("Alpha keeps the platform state.")));
        // The statistics count the statechart without states too, although it gets no page.
        QVERIFY(alpha.contains(QStringLiteral("Blocks: 2 | Types: 1 | Use Cases: 0 | Statecharts: 2")));
        QVERIFY(!alpha.contains(QStringLiteral("Summary")));
        const QStringList titles{QStringLiteral("Alpha \u2014 Class Diagram"),
                                 QStringLiteral("Alpha \u2014 Modes State Diagram"), QStringLiteral("2. beta"),
                                 QStringLiteral("3. Gamma"), QStringLiteral("Gamma \u2014 Class Diagram"),
                                 QStringLiteral("Gamma \u2014 Use Case Diagram")};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(pages.at(first + i).first(), titles.at(i));
        QVERIFY(pages.at(first + 2).contains(QStringLiteral("Blocks: 0 | Types: 1 | Use Cases: 0 | Statecharts: 0")));
        QCOMPARE(test::pageWithLine(pages, QStringLiteral("Alpha \u2014 Blank State Diagram")), 0);
    }

    // Indexing the project for the scene costs as much as the project is large; done for each
    // page it made the export grow faster than the project. Once per export, however many
    // domains and diagrams the document draws, and again for the next export.
    void projectIndexedOncePerExport()
    {
        // A message handler is a plain function pointer, so the lambda can't capture the local
        // list and reaches it through this static pointer.
        static QStringList *indexLines = nullptr;
        QStringList lines;
        indexLines = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                // Other messages are dropped and not passed on to the earlier handler, so this one
                // should stay installed no longer than the two exports.
                if (message.startsWith(QLatin1String("Built global class index")))
                    indexLines->append(message);
            });
        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        exporter.setOptions(plainOptions());
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        runExport(exporter, outPath(QStringLiteral("indexed-once.pdf")), done);
        const int first = int(lines.size());
        // runExport() expects one completion in the spy, so the first export's report has to go.
        done.clear();
        runExport(exporter, outPath(QStringLiteral("indexed-once-again.pdf")), done);
        // Put back before the checks of this test: a failing check returns at once and would leave
        // a handler that writes to a list no longer there.
        qInstallMessageHandler(previous);
        indexLines = nullptr;
        QCOMPARE(done.at(0).at(0).toBool(), true);
        // Five pages draw a scene in each of the two passes.
        QVERIFY(test::pdfPages(outPath(QStringLiteral("indexed-once.pdf"))).size() >= 9);
        // Indexing for each drawn page would give ten lines here, five pages times two passes. The
        // total of 2 below shows that the next export doesn't reuse the old index, which could be
        // out of date by then.
        QCOMPARE(first, 1);
        QCOMPARE(lines.size(), 2);
    }

    void diagramOptionsLeavePagesOut()
    {
        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        PdfModelExporter::Options options = plainOptions();
        options.includeClassDiagrams = false;
        options.includeStateDiagrams = false;
        options.includeUseCaseDiagrams = false;
        options.classificationMarking = QStringLiteral("SECRET SAMPLE");
        exporter.setOptions(options);
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("sections-only.pdf"));
        runExport(exporter, path, done);
        const QList<QStringList> pages = test::pdfPages(path);
        // Cover, contents, overview and one section for each of the three domains: switching the
        // diagrams off removes their pages, not the sections.
        QCOMPARE(pages.size(), 6);
        QCOMPARE(pages.at(5).first(), QStringLiteral("3. Gamma"));
        // Three markings on the cover, one on every other page. Pages are compared by their text,
        // which works because the number in the footer makes each one different.
        for (const QStringList& page : pages)
            QCOMPARE(test::countOn(page, QStringLiteral("SECRET SAMPLE")), page == pages.first() ? 3 : 1);
    }

    // The scene is drawn at the scale of its own geometry: a block's text stays inside the
    // page, although the block is enlarged to fill it.
    void diagramTextKeepsItsScale()
    {
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Scale"), {QStringLiteral("Wide:b")});
        auto attribute = std::make_shared<RhapsodyAttribute>();
        // Has no blanks, so poppler gives it back as one word with one box, and its right end can
        // be measured.
        attribute->name = QStringLiteral("aVeryLongAttributeNameThatMakesTheBlockMuchWiderThanItIsTall");
        attribute->guid = nextGuid(QStringLiteral("attribute"));
        attribute->type.name = QStringLiteral("T_Int32");
        packageNamed(project, QStringLiteral("Wide"))->classes.first()->addAttribute(attribute);
        PdfModelExporter exporter;
        exporter.setProject(project);
        exporter.setOptions(plainOptions());
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("scale.pdf"));
        runExport(exporter, path, done);

        // Page 5: the class diagram; its paintable area ends 15 mm before the right edge.
        const qreal right = 841.89 - 15 / 25.4 * 72;
        bool found = false;
        for (const auto& [text, box] : test::pdfWords(path, 5)) {
            QVERIFY2(box.right() <= right + 1, qPrintable(QStringLiteral("%1 ends at %2").arg(text).arg(box.right())));
            // Looks for the name inside the word, since the characters printed right next to it
            // belong to the same word.
            found = found || text.contains(attribute->name);
        }
        // Without this the test would pass on a page where no words were found at all.
        QVERIFY(found);
    }

    // Real projects have dozens of domains: the contents run over several pages and every
    // number in them and in the footers counts those pages.
    void longTableOfContents()
    {
        // Listed from 20 down to 1, so the document has to sort them. The names are padded to two
        // digits, Domain01 to Domain20, which makes the order by text the same as the order by
        // number.
        QStringList packages;
        for (int i = 20; i >= 1; --i)
            packages << QStringLiteral("Domain%1:b").arg(i, 2, 10, QLatin1Char('0'));
        PdfModelExporter exporter;
        exporter.setProject(makeProject(QStringLiteral("Big"), packages));
        exporter.setOptions(plainOptions());
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("twenty.pdf"));
        runExport(exporter, path, done);
        QVERIFY(done.at(0).at(0).toBool());

        const QList<QStringList> pages = test::pdfPages(path);
        const int pageCount = test::pdfInfo(path).value(QStringLiteral("Pages")).toInt();
        QCOMPARE(pages.size(), pageCount);
        // The overview follows the contents directly, so its page tells how long they are: a
        // number above 3 leaves at least pages 2 and 3 for them.
        const int overviewPage = test::pageWithLine(pages, QStringLiteral("Domain Dependencies Overview"));
        QVERIFY2(overviewPage > 3, "the contents should need more than one page");
        // Each domain has one block and so takes two pages, the section and the class diagram. An
        // overview on page 4 would make 44 pages in all.
        QCOMPARE(pageCount, overviewPage + 2 * 20);
        for (int i = 0; i < pageCount; ++i)
            QCOMPARE(test::countOn(pages.at(i), QStringLiteral("Page %1 of %2").arg(i + 1).arg(pageCount)), 1);

        // Rows: every contents page, in order, names the pages the sections really start on.
        QStringList rows;
        // Tied to both ends of the line, so the title, the lines with the counts and the footers
        // don't match.
        static const QRegularExpression row(QStringLiteral("^(Domain\\d\\d|Domain Dependencies Overview) (\\d+)$"));
        // Index 1 is page 2, the first page of the contents, and index overviewPage - 2 is the
        // last one before the overview.
        for (int i = 1; i < overviewPage - 1; ++i) {
            // Later pages of the contents start with a row: no repeated title, and no line of
            // counts cut off from the name it belongs to.
            if (i > 1)
                QCOMPARE(pages.at(i).first().startsWith(QStringLiteral("Domain")), true);
            for (const QString& line : pages.at(i)) {
                const QRegularExpressionMatch match = row.match(line);
                if (!match.hasMatch())
                    continue;
                // Added before the number is checked, because the check uses the size of the list.
                // The overview is row one, so at Domain01 the size is 2 and the expected heading
                // is "1. Domain01".
                rows << match.captured(1);
                const int number = match.captured(2).toInt();
                if (match.captured(1).startsWith(QStringLiteral("Domain Dependencies")))
                    QCOMPARE(number, overviewPage);
                else
                    QCOMPARE(pages.at(number - 1).first(),
                             QStringLiteral("%1. %2").arg(rows.size() - 1).arg(match.captured(1)));
            }
        }
        // The overview and twenty domains. This also catches the case where no line matched and
        // the loop checked nothing.
        QCOMPARE(rows.size(), 21);
        QCOMPARE(rows.at(1), QStringLiteral("Domain01"));
        QCOMPARE(rows.last(), QStringLiteral("Domain20"));
    }

    // --- Failures --------------------------------------------------------------------

    void failures_data()
    {
        // The %1 in an error is replaced by the path of the row, which is known only when the test
        // runs.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("no project") << "no project" << "No project loaded";
        QTest::newRow("no domains") << "no domains" << "No domain modules found (after filtering GVA_/LDM_ prefixes)";
        QTest::newRow("folder in the file's place") << "folder" << "Failed to open PDF file for writing: %1";
        QTest::newRow("missing folder") << "missing folder" << "Failed to open PDF file for writing: %1";
        QTest::newRow("disk full") << "disk full" << "Failed to write final PDF: %1";
    }

    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QString path = outPath(QStringLiteral("failures/document.pdf"));
        // The rows share this folder, so what an earlier one left, such as folder.pdf, has to go
        // before the files are listed at the end.
        QDir(outPath(QStringLiteral("failures"))).removeRecursively();
        QVERIFY(QDir().mkpath(outPath(QStringLiteral("failures"))));
        const QByteArray old("the user's earlier document");
        QVERIFY(writeFile(path, old));

        PdfModelExporter exporter;
        exporter.setOptions(plainOptions());
        // Each package drops out for a reason of its own: a prefix, no content, a prefix without
        // content, and content below a prefixed parent.
        if (setup == QLatin1String("no domains"))
            exporter.setProject(makeProject(QStringLiteral("P"), {"GVA_Common:b", "Empty:", "LDM_X:", "LDM_X/Inner:t"}));
        else if (setup != QLatin1String("no project"))
            exporter.setProject(threeDomainProject());
        // This row and the next send the export to another path. document.pdf then only stands
        // beside the target and must come through unchanged as well.
        if (setup == QLatin1String("folder")) {
            path = outPath(QStringLiteral("failures/folder.pdf"));
            QVERIFY(QDir().mkpath(path));
        } else if (setup == QLatin1String("missing folder")) {
            path = outPath(QStringLiteral("failures/missing/document.pdf"));
        }
        if (error.contains(QLatin1String("%1")))
            error = error.arg(path);

        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        {
            // Held by a pointer so that only the disk full row sets a limit, and in a block of its
            // own so that the limit object is gone before the checks run.
            std::unique_ptr<test::FileSizeLimit> limit;
            if (setup == QLatin1String("disk full")) {
                // 4096 bytes, less than the document needs, so the file can be opened but writing
                // it fails. That is why this row expects another message than the two where
                // opening fails.
                limit = std::make_unique<test::FileSizeLimit>(4096);
                QVERIFY(limit->isActive());
            }
            exporter.exportToFile(path);
        }
        // These failures have to be reported during the call or in the next round of events;
        // unlike runExport(), nothing here waits for them.
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(done.at(0).at(1).toString(), path);
        QCOMPARE(exporter.lastError(), error);
        // The earlier file is untouched and no temporary file is left beside it.
        QCOMPARE(readFile(outPath(QStringLiteral("failures/document.pdf"))), old);
        // Hidden files are listed too, since a temporary file may have a name that starts with a
        // dot. Folders are not, so the folder.pdf made by one row doesn't count.
        QStringList left = QDir(outPath(QStringLiteral("failures"))).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("document.pdf")});
    }

    void replacesAnEarlierFileOnSuccess()
    {
        const QString path = outPath(QStringLiteral("replace.pdf"));
        QVERIFY(writeFile(path, "old"));
        PdfModelExporter exporter;
        exporter.setProject(makeProject(QStringLiteral("P"), {"One:t"}));
        exporter.setOptions(plainOptions());
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        runExport(exporter, path, done);
        QVERIFY(done.at(0).at(0).toBool());
        // A PDF file begins with these bytes, so the earlier content is gone and not merely added
        // to.
        QVERIFY(readFile(path).startsWith("%PDF-"));
    }

    // --- AI summaries ----------------------------------------------------------------

    void summaries()
    {
        test::useLocalService(m_server->endpoint());
        // Queued in document order, one reply for each domain. Each text is cut after six
        // characters, "Alpha " and "keeps state." for the first, so the exporter has to join the
        // parts of a stream.
        for (const QString& text : {QStringLiteral("Alpha keeps state."), QStringLiteral("Beta counts kinds."),
                                    QStringLiteral("Gamma watches crews.")})
            m_server->enqueue(FakeMessagesServer::streamReply({text.left(6), text.mid(6)}, 100, 20));
        RhapsodyProject::Ptr project = threeDomainProject();
        PdfModelExporter exporter;
        exporter.setProject(project);
        // The default options ask for summaries and for the overview, so the sections start on
        // page 4.
        exporter.setOptions(PdfModelExporter::Options());
        ProgressLog progress(exporter);
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("summaries.pdf"));
        runExport(exporter, path, done, true);
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(exporter.lastError()));

        // The summaries step from 10 by 13, giving 10, 23 and 36, and the rendering then goes on
        // from 50 as it does without them.
        QCOMPARE(progress.lines,
                 (QStringList{"5|Collected 3 domain modules", "10|Generating AI summaries...",
                              "10|AI summary 1/3: Alpha", "23|AI summary 2/3: beta", "36|AI summary 3/3: Gamma",
                              "50|Writing cover page...", "55|Rendering domain 1/3: Alpha",
                              "68|Rendering domain 2/3: beta", "81|Rendering domain 3/3: Gamma",
                              "100|Export complete"}));

        // One request per domain, in document order, each after the previous one has ended
        // and the pause has passed.
        const QList<FakeMessagesServer::Request> requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(m_requestTimes.size(), 3);
        // Times are taken when a request arrives, so each gap holds the previous reply as well as
        // the pause and can only be longer than the pause alone.
        for (int i = 1; i < 3; ++i)
            QVERIFY2(m_requestTimes.at(i) - m_requestTimes.at(i - 1) >= PdfModelExporter::summaryPauseMs,
                     qPrintable(QStringLiteral("%1 ms").arg(m_requestTimes.at(i) - m_requestTimes.at(i - 1))));
        // The expected context comes from the builder itself, so this test covers how the exporter
        // puts the message together, not how the builder describes a package.
        ModelContextBuilder builder;
        const QStringList names{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma")};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject body = QJsonDocument::fromJson(requests.at(i).body).object();
            QCOMPARE(body.value(QStringLiteral("system")).toString(), systemPromptText);
            QCOMPARE(systemPromptText.size(), 230);
            QString context = builder.buildDomainContext(packageNamed(project, names.at(i)));
            // Only Alpha has comments in this project. For the other two the message ends with the
            // context, without an empty heading.
            if (i == 0)
                context += QStringLiteral("\n## Comments\n\n- First note\n- Second note\n");
            const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).toObject().value(QStringLiteral("content")).toString(), promptHead + context);
        }
        // The start of the prompt is thus 360 characters long. Like the 230 above, this number has
        // to change with the text.
        QCOMPARE(promptHead.size() + 2, 362);

        const QList<QStringList> pages = test::pdfPages(path);
        const QStringList& alpha = pages.at(3);
        const int summaryAt = alpha.indexOf(QStringLiteral("Summary"));
        QVERIFY2(summaryAt > 0, qPrintable(alpha.join('\n')));
        QCOMPARE(alpha.at(summaryAt + 1), QStringLiteral("Alpha keeps state."));
        QVERIFY(pages.at(6).contains(QStringLiteral("Beta counts kinds.")));
        QVERIFY(pages.at(7).contains(QStringLiteral("Gamma watches crews.")));

        // A second export of the same exporter starts without the earlier summaries.
        for (int i = 0; i < 3; ++i)
            m_server->enqueue(FakeMessagesServer::errorReply(529, "Overloaded", "overloaded_error", "Busy"));
        // One call covers one message, so three failures need three calls. Each message must also
        // arrive, or the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("AI summary failed for.*Busy")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("AI summary failed for.*Busy")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("AI summary failed for.*Busy")));
        done.clear();
        runExport(exporter, path, done, true);
        QVERIFY(done.at(0).at(0).toBool());
        // Three requests of the first export and three of this one: a refused request is not sent
        // again.
        QCOMPARE(m_server->requests().size(), 6);
        // The contents of the earlier summaries would show up under this heading if the exporter
        // had kept them.
        for (const QStringList& page : test::pdfPages(path))
            QVERIFY(!page.contains(QStringLiteral("Summary")));
    }

    // A failed request or one that never ends costs its domain the summary, nothing else.
    void summaryFailures_data()
    {
        // The warnings have the blanks and quotes that Qt's debug stream puts around its values,
        // and they are compared as a whole.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("warning");
        QTest::newRow("service error") << "error" << "AI summary failed for \"beta\" : \"Overloaded now\"";
        QTest::newRow("stalled reply") << "stall" << "AI summary timed out for \"beta\"";
    }

    void summaryFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, warning);
        test::useLocalService(m_server->endpoint());
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("About Alpha.")}, 10, 5));
        if (failure == QLatin1String("error")) {
            m_server->enqueue(FakeMessagesServer::errorReply(529, "Overloaded", "overloaded_error", "Overloaded now"));
        } else {
            FakeMessagesServer::Reply stalled;
            // Sends the start of a message and then keeps the connection open without an end. Only
            // the exporter's own timeout can finish this request.
            stalled.parts = {{FakeMessagesServer::messageStart(10), 0}};
            stalled.close = false;
            m_server->enqueue(stalled);
        }
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("About Gamma.")}, 10, 5));

        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        exporter.setOptions(PdfModelExporter::Options());
        // Short, so that the stalled row ends soon. The expected warning names the same 300 ms, so
        // the two have to change together.
        exporter.setSummaryTimeout(300);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("PdfModelExporter: ") + warning
                                                      + (failure == QLatin1String("stall") ? " after 300 ms" : "")));
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("summary-failure.pdf"));
        runExport(exporter, path, done, true);
        QVERIFY(done.at(0).at(0).toBool());
        // The domain after the failed one is still asked for, and the failed one is not asked for
        // twice.
        QCOMPARE(m_server->requests().size(), 3);

        const QList<QStringList> pages = test::pdfPages(path);
        QVERIFY(pages.at(3).contains(QStringLiteral("About Alpha.")));
        QCOMPARE(pages.at(6).first(), QStringLiteral("2. beta"));
        QVERIFY(!pages.at(6).contains(QStringLiteral("Summary")));
        QVERIFY(pages.at(7).contains(QStringLiteral("About Gamma.")));
        // The stalled connection is never closed by the server, so this wait ends only once the
        // exporter has let go of it.
        test::waitUntil([&] { return m_server->openConnections() == 0; });
    }

    void summariesWithoutKey()
    {
        // Sets only the address and no key. The requests would reach the test server if any were
        // sent, so the empty list below means something.
        AiSettings::instance().setEndpoint(m_server->endpoint());
        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        exporter.setOptions(PdfModelExporter::Options());
        ProgressLog progress(exporter);
        // Compared character for character, including the long dash. The message has to arrive,
        // which shows that the summaries were skipped for the missing key.
        QTest::ignoreMessage(QtDebugMsg,
                             "PdfModelExporter: AI summaries requested but no Anthropic API key configured – skipping");
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        runExport(exporter, outPath(QStringLiteral("no-key.pdf")), done);
        QVERIFY(done.at(0).at(0).toBool());
        QVERIFY(m_server->requests().isEmpty());
        QStringList percents;
        for (const QString& line : std::as_const(progress.lines))
            percents << line.section(QLatin1Char('|'), 0, 0);
        // Nothing between 5 and 50: the step for the summaries is left out, not run through empty.
        QCOMPARE(percents, (QStringList{"5", "50", "55", "68", "81", "100"}));
    }

    // Cancel while the service holds a reply: the request is aborted and the export ends at
    // once as cancelled, leaving the user's file as it was.
    void cancelDuringSummaryRequest()
    {
        test::useLocalService(m_server->endpoint());
        FakeMessagesServer::Reply stalled;
        // The connection stays open, so the request can't finish by itself before the cancel takes
        // effect.
        stalled.close = false;
        m_server->enqueue(stalled);
        const QString path = outPath(QStringLiteral("cancelled.pdf"));
        QVERIFY(writeFile(path, "earlier"));

        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        exporter.setOptions(PdfModelExporter::Options());
        ProgressLog progress(exporter);
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        // Cancels as soon as the server has the request, which is while the exporter waits for the
        // reply.
        connect(m_server.get(), &FakeMessagesServer::requestReceived, &exporter, &PdfModelExporter::cancel);
        // Waits out the length of the pause although no summary was finished, so a timer that goes
        // on after the cancel would show up as a second completion.
        runExport(exporter, path, done, true);

        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(exporter.lastError(), QStringLiteral("Export cancelled"));
        // Alpha's report is the last one: neither the next summary nor the rendering has started.
        QCOMPARE(progress.lines.last(), QStringLiteral("10|AI summary 1/3: Alpha"));
        QCOMPARE(readFile(path), QByteArray("earlier"));
        test::waitUntil([&] { return m_server->openConnections() == 0; });
    }

    // Cancel from a progress report of the rendering: the domains after it are not drawn and
    // no file is written.
    void cancelDuringRendering()
    {
        PdfModelExporter exporter;
        exporter.setProject(threeDomainProject());
        exporter.setOptions(plainOptions());
        // Connected before the slot that cancels. Slots run in the order they were connected, so
        // the line for beta is recorded before the cancel.
        ProgressLog progress(exporter);
        connect(&exporter, &PdfModelExporter::progressChanged, &exporter, [&](int, const QString& status) {
            if (status.startsWith(QStringLiteral("Rendering domain 2/")))
                exporter.cancel();
        });
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("cancelled-render.pdf"));
        // Makes sure that a file found after the export could only come from it.
        QFile::remove(path);
        runExport(exporter, path, done);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(exporter.lastError(), QStringLiteral("Export cancelled"));
        QCOMPARE(progress.lines.last(), QStringLiteral("68|Rendering domain 2/3: beta"));
        QVERIFY(!QFileInfo::exists(path));
        // The wildcard also finds a temporary file whose name starts with that of the document.
        QCOMPARE(QDir(m_tmp.path()).entryList({QStringLiteral("cancelled-render*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // --- For a person to look at ----------------------------------------------------

    // A long summary in markdown: laid out at its real height over two pages, shown as plain
    // text, and nothing drawn across it.
    void summaryLaidOutWhole()
    {
        test::useLocalService(m_server->endpoint());
        QString sentence = QStringLiteral("The module keeps the state of the platform and reports it to the crew station. ");
        // The sentence has 79 characters, so a paragraph has 2370 and the three together about
        // 7100, more than one page of the section holds.
        const QString paragraph = sentence.repeated(30);
        // Each paragraph ends in a marker of its own, so a text cut off at the end of a page loses
        // a word the test looks for. The rest is one example each of heading, bold, table,
        // emphasis, code and list.
        const QString markdown = QStringLiteral("# Overview\n\n**Alpha** holds %1FIRSTEND\n\n"
                                                "| Type | Purpose |\n|------|---------|\n| *T_Speed* | `speed` |\n\n"
                                                "- %2SECONDEND\n- one more point\n\n%3THIRDEND")
                                     .arg(paragraph, paragraph, paragraph);
        // The cut at 500 falls inside the first paragraph, so the long text arrives in two pieces.
        m_server->enqueue(FakeMessagesServer::streamReply({markdown.left(500), markdown.mid(500)}, 100, 900));
        m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("Beta is short.")}, 10, 5));
        RhapsodyProject::Ptr project =
            makeProject(QStringLiteral("Summary Model"), {QStringLiteral("Alpha:bb"), QStringLiteral("Beta:t")});
        PdfModelExporter exporter;
        exporter.setProject(project);
        PdfModelExporter::Options options;
        // Without the overview the first section is page 3, index 2 in the list.
        options.includeDependencyOverview = false;
        exporter.setOptions(options);
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("long-summary.pdf"));
        runExport(exporter, path, done, true);
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(exporter.lastError()));

        // Cover, contents, Alpha over two pages and its class diagram, Beta.
        const QList<QStringList> pages = test::pdfPages(path);
        QCOMPARE(pages.size(), 6);
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(test::countOn(pages.at(i), QStringLiteral("Page %1 of 6").arg(i + 1)), 1);
        QCOMPARE(pages.at(2).first(), QStringLiteral("1. Alpha"));
        QCOMPARE(pages.at(4).first(), QStringLiteral("Alpha \u2014 Class Diagram"));
        QCOMPARE(pages.at(5).first(), QStringLiteral("2. Beta"));
        // The number counts the second page that Alpha's summary needs. Had the contents reckoned
        // with one page for each section, this would be 5.
        QVERIFY(pages.at(1).contains(QStringLiteral("Beta 6")));

        // The section's text without its statistics line, which has bars of its own.
        QStringList alphaLines = pages.at(2) + pages.at(3);
        QCOMPARE(alphaLines.filter(QRegularExpression(QStringLiteral("^Blocks: 2 \\| Types: 0 \\|"))).size(), 1);
        alphaLines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("Blocks: ")); });
        const QString alpha = alphaLines.join(QLatin1Char('\n'));
        for (const QString& end : {QStringLiteral("FIRSTEND"), QStringLiteral("SECONDEND"), QStringLiteral("THIRDEND")})
            QVERIFY2(alpha.contains(end), qPrintable(end));
        // Shows that the text really runs over to the second page, so the checks for overlap below
        // cover a page break.
        QVERIFY(pages.at(3).join(QLatin1Char('\n')).contains(QStringLiteral("THIRDEND")));
        QVERIFY(pages.at(2).contains(QStringLiteral("Overview")));
        QVERIFY(alpha.contains(QStringLiteral("Alpha holds")));
        // A row of the table becomes its cells joined by a dash, and a list item gets a bullet.
        QVERIFY(alpha.contains(QStringLiteral("T_Speed \u2013 speed")));
        QVERIFY(alpha.contains(QStringLiteral("\u2022 one more point")));
        // "---" would come from the line below the table's head and "*T_" from the emphasis in its
        // first cell.
        for (const QString& markup : {QStringLiteral("**"), QStringLiteral("|"), QStringLiteral("#"), QStringLiteral("`"),
                                      QStringLiteral("---"), QStringLiteral("*T_")})
            QVERIFY2(!alpha.contains(markup), qPrintable(markup));

        // The statistics come after the last line of the summary, and no two words share a
        // place on either page.
        for (int page : {3, 4}) {
            const QList<QPair<QString, QRectF>> words = test::pdfWords(path, page);
            // Guards the loops below, which would pass on an empty list.
            QVERIFY(words.size() > 20);
            for (int i = 0; i < words.size(); ++i) {
                // Starts behind i, so each pair is looked at once and no word is compared with
                // itself.
                for (int j = i + 1; j < words.size(); ++j) {
                    const QRectF overlap = words.at(i).second.intersected(words.at(j).second);
                    // Boxes of neighbours may touch or overlap by a hair. Only an overlap of at
                    // least half a point in both directions counts as two words in one place.
                    QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                             qPrintable(QStringLiteral("page %1: %2 over %3").arg(page).arg(words.at(i).first, words.at(j).first)));
                }
            }
        }
        // -1 stands for not found. Positions grow downwards from the top of the page, so the
        // statistics come after the summary when their top is greater than its bottom. If they
        // were missing, -1 would fail that check too.
        qreal lastSummary = -1;
        qreal statistics = -1;
        // Page 4 counted from 1, the second page of Alpha, where the last paragraph ends.
        for (const auto& [text, box] : test::pdfWords(path, 4)) {
            if (text.contains(QLatin1String("THIRDEND")))
                lastSummary = box.bottom();
            if (text == QLatin1String("Blocks:"))
                statistics = box.top();
        }
        QVERIFY(lastSummary > 0);
        QVERIFY2(statistics > lastSummary, qPrintable(QStringLiteral("%1 %2").arg(statistics).arg(lastSummary)));
        QVERIFY(test::savePdfPagePicture(path, 3, QStringLiteral("pdf-summary.png")));
    }

    // A project without domain packages: the overview page says why it shows nothing.
    void overviewWithoutDomainPackages_data()
    {
        QTest::addColumn<bool>("domains");
        QTest::newRow("no domain package") << false;
        QTest::newRow("a domain package") << true;
    }
    void overviewWithoutDomainPackages()
    {
        QFETCH(bool, domains);
        RhapsodyProject::Ptr project =
            makeProject(QStringLiteral("Plain"), {QStringLiteral("Engine:b"), QStringLiteral("Body:bt")});
        // The stereotype alone makes the difference. Both packages are listed as domains of the
        // document in either row, because that depends on their content.
        if (domains)
            packageNamed(project, QStringLiteral("Body"))->addStereotype(QStringLiteral("Domain"));
        PdfModelExporter exporter;
        exporter.setProject(project);
        exporter.setOptions(plainOptions());
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        const QString path = outPath(QStringLiteral("plain-overview.pdf"));
        runExport(exporter, path, done);
        QVERIFY(done.at(0).at(0).toBool());
        const QStringList overview = test::pdfPages(path).at(2);
        QCOMPARE(overview.first(), QStringLiteral("Domain Dependencies Overview"));
        // The note may be broken over several lines, so the lines are joined with blanks before
        // the sentence is looked for.
        const QString text = overview.join(QLatin1Char(' '));
        QCOMPARE(text.contains(QStringLiteral("No domain dependencies to show: no package of this project is marked as a "
                                              "domain package.")),
                 !domains);
        if (!domains)
            QVERIFY(test::savePdfPagePicture(path, 3, QStringLiteral("pdf-overview-empty.png")));
    }

    void exampleProjectPicture()
    {
        ProjectLoader loader;
        // Has to come before the loading, which is what gives the warning.
        test::expectExampleProfileWarning();
        QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
        PdfModelExporter exporter;
        exporter.setProject(loader.project());
        exporter.setOptions(plainOptions());
        QSignalSpy done(&exporter, &PdfModelExporter::exportComplete);
        // Written to the build folder and not to the temporary one, so the document is still there
        // after the run.
        const QString path = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/example-domain-model.pdf");
        // The exporter doesn't create a missing folder but fails, as the failure rows show, so the
        // folder has to be made first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        runExport(exporter, path, done);
        QVERIFY2(done.at(0).at(0).toBool(), qPrintable(exporter.lastError()));
        const QList<QStringList> pages = test::pdfPages(path);
        int classPage = 0;
        // Stops at the first class diagram, whichever domain it belongs to, so the picture doesn't
        // depend on the names in the example. classPage counts from 1, and 0 means none was found.
        for (int i = 0; i < pages.size() && !classPage; ++i) {
            if (pages.at(i).first().endsWith(QStringLiteral(" \u2014 Class Diagram")))
                classPage = i + 1;
        }
        QVERIFY(classPage > 0);
        QVERIFY(test::savePdfPagePicture(path, classPage, QStringLiteral("pdf-page.png")));
        QVERIFY(test::savePdfPagePicture(path, 2, QStringLiteral("pdf-contents.png")));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the output of moc
// has to be included at its end, or the program won't link.
QTEST_MAIN(TestPdfModelExporter)
#include "tst_pdfmodelexporter.moc"
