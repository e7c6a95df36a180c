// Renders generated pages with Mermaid 10 in the embedded browser engine: a page that loads
// but shows Mermaid's error diagram is a failed export.

#include "TestSupport.h"
#include "fakes/MermaidServer.h"
#include "model/MermaidExporter.h"
#include "model/MermaidModelParts.h"
#include "parser/ProjectLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest>

using namespace quillmar;
using namespace quillmar::test;
using mermaid::state;
using mermaid::transition;
using mermaid::everyTextHolds;

namespace {

// Lets the page reach only 127.0.0.1 and local files; records anything else.
class LocalOnly : public QWebEngineUrlRequestInterceptor
{
public:
    // Returning without a call to block lets the request through. The host is compared as text, so
    // a page that asked for "localhost" would be stopped and recorded as well.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (url.isLocalFile() || url.scheme() == u"data" || url.host() == u"127.0.0.1")
            return;
        blocked << url.toString();
        info.block(true);
    }
    // Collected over the whole run. A single entry makes cleanupTestCase fail, even when the
    // diagrams themselves were drawn.
    QStringList blocked;
};

class RecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList console;

protected:
    // Qt calls this for each console message of the page. The level and the source are dropped, so
    // errors and plain log lines end up in the same list.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message,
                                  int line, const QString &) override
    {
        // The message is filled in last, so a percent sign in it cannot be taken for a marker.
        console << QStringLiteral("%1: %2").arg(line).arg(message);
    }
};



struct Rendered
{
    // One state per diagram in page order, such as "ok" or "error". When the page could not be
    // written or loaded, the list holds a single text with the reason, so a comparison with the
    // expected states fails and shows it.
    QStringList states;
    QStringList console;
};

RhapsodyClass::Ptr stereotyped(const QString &name, const QString &stereotype = {})
{
    auto c = mermaid::block(name, QStringLiteral("GUID ") + name);
    if (!stereotype.isEmpty())
        c->addStereotype(stereotype);
    return c;
}

} // namespace

class TestMermaidRender : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<test::MermaidServer> m_server;
    LocalOnly m_interceptor;
    // Owned by the test object through its parent. Each page that render creates uses it, and a
    // page must be gone before its profile is.
    QWebEngineProfile *m_profile = nullptr;

    // Loads the page from a file, as a user opens an exported document, waits until Mermaid
    // has drawn every diagram and saves a picture of the page for a person to look at.
    // With a probe, the script's JSON answer is polled until it holds no "pending" and left
    // in the array.
    Rendered render(const QString &html, const QString &name, bool picture = true, const QString &probeScript = {},
                    QJsonArray *probe = nullptr)
    {
        Rendered result;
        const QString folder = QStringLiteral(QUILLMAR_BINARY_DIR "/test-html");
        QDir().mkpath(folder);
        // The name is used for both the page and its picture, so a test that reuses another test's
        // name overwrites its files.
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".html");
        MermaidExporter writer;
        if (!writer.exportToFile(html, path)) {
            result.states << writer.lastError;
            return result;
        }

        QWebEngineView view;
        // The view is the page's parent, so the page goes away with the local view when render
        // returns, well before the profile.
        auto *page = new RecordingPage(m_profile, &view);
        view.setPage(page);
        // The page is opened from a file but imports Mermaid from a server on 127.0.0.1. The
        // engine denies local pages such access unless this attribute is set, and then no diagram
        // would be drawn.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view.resize(1280, 900);
        view.show();
        // Created before the load starts, so that the signal cannot be missed.
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.load(QUrl::fromLocalFile(path));
        test::waitUntil([&] { return !loaded.isEmpty(); });
        if (!loaded.first().first().toBool()) {
            result.states << QStringLiteral("page did not load");
            return result;
        }
        // Starting with "pending" makes the loop ask at least once. An answer such as
        // "ok,pending,ok" keeps it going, while "ok,ok,error" ends it, since a failed diagram is a
        // final state too.
        QString status = QStringLiteral("pending");
        while (status.contains(QLatin1String("pending"))) {
            bool answered = false;
            // The answer arrives later through the event loop, and the callback writes to local
            // variables by reference. The wait below must therefore see it before this round ends.
            page->runJavaScript(MermaidExporter::renderStatusScript(), [&](const QVariant &value) {
                status = value.toString();
                answered = true;
            });
            test::waitUntil([&] { return answered; });
            // Gives the page time to draw between two questions instead of asking without a pause.
            if (status.contains(QLatin1String("pending")))
                test::runEventsFor(100);
        }
        result.states = status.split(QLatin1Char(','));
        if (probe) {
            // Works like the loop above, but starts only after all diagrams are settled, so a
            // probe can rely on the finished SVGs. The script is run again on every round and must
            // cope with that. An answer that is not a JSON array leaves the probe empty.
            QString answer = QStringLiteral("pending");
            while (answer.contains(QLatin1String("pending"))) {
                bool answered = false;
                page->runJavaScript(probeScript, [&](const QVariant &value) {
                    answer = value.toString();
                    answered = true;
                });
                test::waitUntil([&] { return answered; });
                if (answer.contains(QLatin1String("pending")))
                    test::runEventsFor(100);
            }
            *probe = QJsonDocument::fromJson(answer.toUtf8()).array();
        }
        // Copied after the probe has run, so messages that the probe itself causes are included.
        // modelTextCannotSteerThePage counts on this when it filters them.
        result.console = page->console;
        if (!picture)
            return result;

        // The whole page in one picture, up to a sane height.
        bool measured = false;
        int height = 900;
        page->runJavaScript(QStringLiteral("document.documentElement.scrollHeight"),
                            [&](const QVariant &value) {
                                // The height is kept between 900 and 6000: a page of 400 gives
                                // 900, one of 2500 stays as it is, and one of 9000 is cut to 6000.
                                height = qBound(900, value.toInt(), 6000);
                                measured = true;
                            });
        test::waitUntil([&] { return measured; });
        // grab takes only what the view shows, so the view is made as tall as the page first. The
        // page then needs some time to lay out and paint again.
        view.resize(1280, height);
        test::runEventsFor(1500);
        QDir().mkpath(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs"));
        view.grab().save(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/") + name
                         + QStringLiteral(".png"));
        return result;
    }

    static QString describe(const Rendered &rendered)
    {
        return rendered.states.join(QLatin1Char(',')) + QStringLiteral("\n")
            + rendered.console.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        const QString dist = QStringLiteral(QUILLMAR_MERMAID_DIST);
        if (!QFile::exists(dist + QStringLiteral("/mermaid.esm.min.mjs")))
            QFAIL(qPrintable(QStringLiteral("Mermaid is not installed in %1: run bash scripts/setup")
                                 .arg(dist)));
        // The installed package is the version that the pages name by default.
        QFile manifest(dist + QStringLiteral("/../package.json"));
        // The manifest lies one level above the served folder. Its version must occur in the
        // default address, so updating only the package or only the address fails here, before any
        // page is rendered.
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QString version =
            QJsonDocument::fromJson(manifest.readAll()).object().value(QStringLiteral("version")).toString();
        QVERIFY(version.startsWith(QStringLiteral("10.")));
        QVERIFY2(QString::fromLatin1(MermaidExporter::DefaultMermaidModuleUrl)
                     .contains(QStringLiteral("mermaid@") + version + QStringLiteral("/dist/mermaid.esm.min.mjs")),
                 qPrintable(version));

        // The order matters: the server has to listen before its address is known, and the
        // variable must be set before the exporter builds a page, because the address is written
        // into the page's text.
        m_server = std::make_unique<test::MermaidServer>(dist);
        QVERIFY(m_server->isListening());
        qputenv("QUILLMAR_MERMAID_URL", m_server->moduleUrl().toUtf8());
        // Without a storage name the profile keeps its data off the disk, so no cached copy of
        // Mermaid from an earlier run can answer for the server.
        m_profile = new QWebEngineProfile(this);
        m_profile->setUrlRequestInterceptor(&m_interceptor);
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void cleanupTestCase()
    {
        // Runs once after the last test, so the list covers the pages of all tests. The message
        // shows the addresses but not the test that caused them.
        QVERIFY2(m_interceptor.blocked.isEmpty(), qPrintable(m_interceptor.blocked.join(u' ')));
    }

    void examplePsmDocument()
    {
        ProjectLoader loader;
        // The expected warning has to be announced before the load that causes it, as unexpected
        // warnings fail the test.
        test::expectExampleProfileWarning();
        QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR
                                                  "/examples/VehicleLDM/VehicleLDM.rpyx")));
        MermaidExporter exporter;
        const QString html =
            exporter.generatePsmDocument(loader.project()->subsystems, loader.project()->name);
        const int sections = html.count(QStringLiteral("<section class=\"diagram-section\""));
        // A lower bound guards against a document that is nearly empty and would pass the other
        // checks with little to draw. It also tells a real result from the single-entry list that
        // render returns on failure.
        QVERIFY(sections >= 5);
        const Rendered rendered = render(html, QStringLiteral("mermaid-example-psm"));
        QCOMPARE(rendered.states.size(), sections);
        QVERIFY2(!rendered.states.contains(QStringLiteral("error"))
                     && !rendered.states.contains(QStringLiteral("pending"))
                     && !rendered.states.contains(QStringLiteral("nomodule")),
                 qPrintable(describe(rendered)));
    }

    // Every diagram kind, with the names and shapes that used to break Mermaid.
    void everyDiagramKind()
    {
        MermaidExporter exporter;
        QList<MermaidExporter::Section> sections;

        auto chart = std::make_shared<RhapsodyStatechart>();
        // The helper is given a name, an id and, where needed, a kind. The transitions below refer
        // to the ids, so "a" to "b" means Idle to Active.
        auto init = state(QString(), QStringLiteral("i"), RhapsodyState::Initial);
        auto idle = state(QStringLiteral("Idle"), QStringLiteral("a"));
        auto active = state(QStringLiteral("Active"), QStringLiteral("b"), RhapsodyState::Composite);
        auto warm = state(QStringLiteral("Warm-Up"), QStringLiteral("c"));
        auto run = state(QStringLiteral("Running"), QStringLiteral("d"));
        // The two inner states are children of the composite and also appear in the chart's flat
        // list. They must still give one valid diagram.
        active->addChild(warm);
        active->addChild(run);
        // As a plain word, "end" closes a block in Mermaid, and "Note" resembles the keyword for
        // notes. Both are ordinary names in a model.
        auto end = state(QStringLiteral("end"), QStringLiteral("e"));
        auto note = state(QStringLiteral("Note"), QStringLiteral("n"));
        auto done = state(QStringLiteral("Done"), QStringLiteral("f"), RhapsodyState::Final);
        chart->states = {init, idle, active, warm, run, end, note, done};
        chart->transitions = {transition(QStringLiteral("i"), QStringLiteral("a")),
                              transition(QStringLiteral("a"), QStringLiteral("b"),
                                         QStringLiteral("go <now>"), QStringLiteral("x > 1 && y")),
                              transition(QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("stop")),
                              transition(QStringLiteral("e"), QStringLiteral("n")),
                              transition(QStringLiteral("n"), QStringLiteral("f"))};
        sections.append({QStringLiteral("State diagram"), exporter.generateStateDiagram(chart)});

        auto package = std::make_shared<RhapsodySubsystem>();
        package->name = QStringLiteral("end");
        // The space in the name, the angle brackets in the attribute type and the quotes in the
        // role below each have a meaning or are not allowed as they stand in class diagram syntax.
        auto topic = stereotyped(QStringLiteral("Sensor Reading"), QStringLiteral("Topic"));
        auto attribute = std::make_shared<RhapsodyAttribute>();
        attribute->name = QStringLiteral("values");
        attribute->type.name = QStringLiteral("List<Int>");
        topic->addAttribute(attribute);
        auto keyword = stereotyped(QStringLiteral("class"), QStringLiteral("Key<<Word>>"));
        // The base class and the composition both point to the same guid, so two different
        // relations run between one pair of classes.
        keyword->addBaseClassGuid(topic->guid);
        RhapsodyClass::AssociationInfo link;
        link.targetGuid = topic->guid;
        link.role = QStringLiteral("reading \"current\"");
        link.isComposition = true;
        keyword->addAssociation(link);
        package->addClass(topic);
        package->addClass(keyword);
        package->addClass(stereotyped(QStringLiteral("Датчик")));
        auto enumeration = std::make_shared<RhapsodyType>();
        enumeration->name = QStringLiteral("style");
        enumeration->setKind(TypeKind::Enumeration);
        enumeration->addLiteral(QStringLiteral("end"));
        package->addType(enumeration);
        package->addStereotype(QStringLiteral("domain"));
        // The dependency knows its target only by name and no package of that name is in the
        // model. The name is also the flowchart keyword that opens a group.
        RhapsodySubsystem::DependencyInfo dependency;
        dependency.targetName = QStringLiteral("subgraph");
        package->dependencies.append(dependency);
        sections.append({QStringLiteral("Class diagram <with> \"markup\""),
                         exporter.generateClassDiagram(package)});

        // With no classes, types or stereotypes, this package makes each generator that receives
        // it produce a diagram with little or no content, which Mermaid still has to accept.
        auto empty = std::make_shared<RhapsodySubsystem>();
        empty->name = QStringLiteral("Empty");
        sections.append({QStringLiteral("Empty class diagram"), exporter.generateClassDiagram(empty)});
        sections.append({QStringLiteral("Context"), exporter.generateClassContextDiagram(keyword, true)});
        sections.append({QStringLiteral("Packages"), exporter.generatePackageDiagram({package, empty})});
        sections.append({QStringLiteral("Domains"), exporter.generateDomainDependencyDiagram({package})});
        sections.append({QStringLiteral("No domains"), exporter.generateDomainDependencyDiagram({empty})});

        const Rendered document =
            render(exporter.generateHtmlDocument(sections, QStringLiteral("Kinds")),
                   QStringLiteral("mermaid-diagram-kinds"));
        // Compares the whole list, so a missing state fails as well as a wrong one.
        QCOMPARE(document.states, QStringList(sections.size(), QStringLiteral("ok")));

        // A single page keeps the theme directive; it must render too.
        const Rendered page = render(exporter.wrapInHtml(sections.first().second, QStringLiteral("States")),
                                     QStringLiteral("mermaid-state-page"), false);
        QCOMPARE(page.states, QStringList{QStringLiteral("ok")});
    }

    // Every section of the document draws its own diagram into its own element: one SVG per
    // section, ids that no two share, and the section's own names in it.
    void eachSectionHoldsItsOwnSvg()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Package file not found: .*SysMLProfile_rpy")));
        ProjectLoader loader;
        QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
        MermaidExporter exporter;
        // The names each package section must show, in the document's order.
        QStringList expected{QString()};
        // Follows the order that the exporter gives its sections: a package before its nested
        // ones, and no entry for a package without classes and types. The list starts with an
        // empty string for the overview, which comes first. A class name is preferred, and a type
        // stands in when there is no class. If the exporter's order changes, this walk has to
        // change too.
        const std::function<void(const RhapsodySubsystem::Ptr &)> walk = [&](const RhapsodySubsystem::Ptr &package) {
            if (!package->classes.isEmpty())
                expected << package->classes.first()->name;
            else if (!package->types.isEmpty())
                expected << package->types.first()->name;
            for (const RhapsodySubsystem::Ptr &nested : package->subsystems)
                walk(nested);
        };
        for (const RhapsodySubsystem::Ptr &package : loader.project()->subsystems)
            walk(package);
        const QString html = exporter.generatePsmDocument(loader.project()->subsystems, loader.project()->name);
        QJsonArray sections;
        // For each section the script reports how many Mermaid SVGs lie anywhere inside it, and
        // the id and text of the one directly below the diagram element. Two drawings in one
        // section give a count of 2, and a drawing in the wrong place gives an empty id.
        const Rendered rendered = render(html, QStringLiteral("mermaid-sections"), false, QStringLiteral(R"JS(
JSON.stringify(Array.from(document.querySelectorAll('section.diagram-section')).map(s => {
    const svgs = s.querySelectorAll('svg[id^="mermaid-"]');
    const own = s.querySelector('.mermaid > svg');
    return { count: svgs.length, id: own ? own.id : '', text: own ? own.textContent : '' };
}))
)JS"), &sections);
        QVERIFY2(!rendered.states.contains(QStringLiteral("error")), qPrintable(describe(rendered)));
        QCOMPARE(sections.size(), expected.size());
        QSet<QString> ids;
        for (int i = 0; i < sections.size(); ++i) {
            const QJsonObject section = sections.at(i).toObject();
            QCOMPARE(section.value(QStringLiteral("count")).toInt(), 1);
            const QString id = section.value(QStringLiteral("id")).toString();
            // Mermaid ties the styles inside an SVG to its id, so two diagrams with one id would
            // affect each other's look.
            QVERIFY2(!id.isEmpty() && !ids.contains(id), qPrintable(id));
            ids.insert(id);
            // The overview section has no single expected name, so only its count and id are
            // checked.
            if (i > 0)
                QVERIFY2(section.value(QStringLiteral("text")).toString().contains(expected.at(i)),
                         qPrintable(expected.at(i)));
        }
    }

    // Names that hold Mermaid's own syntax, or directives that would reconfigure the page,
    // draw as plain names in every diagram kind.
    void modelTextCannotSteerThePage()
    {
        const QStringList breakers{
            QStringLiteral("%%{init: {\"securityLevel\": \"loose\", \"startOnLoad\": false}}%%"),
            QStringLiteral("%%{init: {\"theme\": \"dark\"}}%%x"), QStringLiteral("a %% b"),
            QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("Map{K}"), QStringLiteral("a}b{c"),
            QStringLiteral(":"), QStringLiteral("x:y"), QStringLiteral("std::vector"), QStringLiteral("a : b"),
            QStringLiteral("\u2460x"), QStringLiteral("\u00B2x"), QStringLiteral("\u0663x"), QStringLiteral("\u216Bx"),
            QStringLiteral("\uFF11x"), QStringLiteral("x\u2460"), QStringLiteral("\u00BDx"), QStringLiteral("a;b"), QStringLiteral("#x"),
            QStringLiteral("`x`"), QStringLiteral("\"q\""), QStringLiteral("<b>x</b>"), QStringLiteral("a|b"),
            QStringLiteral("(x)"), QStringLiteral("[x]"), QStringLiteral("x--y"), QStringLiteral("a->b"),
            QStringLiteral("&amp;"), QStringLiteral("~x~"), QStringLiteral("end"), QStringLiteral("click")};
        MermaidExporter exporter;
        QList<MermaidExporter::Section> sections;
        for (const QString &breaker : breakers) {
            // The title joins the kind of diagram and the text under test, so a failure message
            // names both.
            for (const MermaidExporter::Section &section : everyTextHolds(exporter, breaker))
                sections.append({section.first + QLatin1Char(' ') + breaker, section.second});
        }
        // Earlier tests used the same server, so only requests from this position on belong to
        // this page.
        const int before = int(m_server->requests.size());
        QJsonArray probe;
        // The probe fetches the module's own address with "?probe" added. That address is allowed
        // for scripts but not for fetch, which falls back to default-src 'none'. The first call
        // starts the fetch and stores "pending" on the window; later calls only read the result,
        // so polling does not start a second fetch.
        const Rendered rendered =
            render(exporter.generateHtmlDocument(sections, QStringLiteral("Breakers")), QStringLiteral("mermaid-breakers"),
                   true, QStringLiteral(R"JS(
(() => {
    if (window.probe === undefined) {
        window.probe = 'pending';
        fetch(document.querySelector('script').textContent.match(/from '([^']+)'/)[1] + '?probe')
            .then(() => { window.probe = 'fetched'; }, () => { window.probe = 'refused'; });
    }
    return JSON.stringify([window.probe]);
})()
)JS"), &probe);
        QStringList failed;
        for (int i = 0; i < rendered.states.size(); ++i) {
            // value is used instead of at because the page could report more states than there are
            // sections; it then gives an empty title instead of an access past the end.
            if (rendered.states.at(i) != QLatin1String("ok"))
                failed << sections.value(i).first + QStringLiteral(": ") + rendered.states.at(i);
        }
        QVERIFY2(rendered.states.size() == sections.size() && failed.isEmpty(),
                 qPrintable(failed.join(QLatin1Char('\n')) + QLatin1Char('\n') + rendered.console.join(QLatin1Char('\n'))));
        // The page's policy refuses a fetch of its own; only Mermaid's files were asked for.
        QCOMPARE(probe, QJsonArray{QStringLiteral("refused")});
        // A second look from the server's side: the refusal has to happen in the browser, before a
        // request is sent.
        for (const QString &request : m_server->requests.mid(before))
            QVERIFY2(!request.contains(QLatin1String("probe")), qPrintable(request));
        // The refused probe itself logs a policy message that contains its address. Any other
        // policy message means that a diagram tried something the page forbids.
        for (const QString &line : rendered.console)
            QVERIFY2(!line.contains(QLatin1String("Content Security Policy")) || line.contains(QLatin1String("probe")),
                     qPrintable(line));
    }

    // The check itself must see an error diagram.
    void errorDiagramIsSeen()
    {
        // Here "end" is written by hand as a node id, which the parser rejects. If the status
        // script reported "ok" for this page, the "ok" results of the other tests would prove
        // nothing.
        const Rendered rendered = render(MermaidExporter().wrapInHtml(
                                             QStringLiteral("flowchart LR\n    end --> x\n"), QString()),
                                         QStringLiteral("mermaid-error"), false);
        QCOMPARE(rendered.states, QStringList{QStringLiteral("error")});
    }
};

// The web view is a widget and needs a QApplication, which this macro creates in a program built
// with Qt Widgets.
QTEST_MAIN(TestMermaidRender)
#include "tst_mermaidrender.moc"
