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
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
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

namespace {

// Lets the page reach only 127.0.0.1 and local files; records anything else.
class LocalOnly : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        if (url.isLocalFile() || url.scheme() == u"data" || url.host() == u"127.0.0.1")
            return;
        blocked << url.toString();
        info.block(true);
    }
    QStringList blocked;
};

class RecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList console;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message,
                                  int line, const QString &) override
    {
        console << QStringLiteral("%1: %2").arg(line).arg(message);
    }
};



struct Rendered
{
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
    QWebEngineProfile *m_profile = nullptr;

    // Loads the page from a file, as a user opens an exported document, waits until Mermaid
    // has drawn every diagram and saves a picture of the page for a person to look at.
    Rendered render(const QString &html, const QString &name, bool picture = true)
    {
        Rendered result;
        const QString folder = QStringLiteral(QUILLMAR_BINARY_DIR "/test-html");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".html");
        MermaidExporter writer;
        if (!writer.exportToFile(html, path)) {
            result.states << writer.lastError;
            return result;
        }

        QWebEngineView view;
        auto *page = new RecordingPage(m_profile, &view);
        view.setPage(page);
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view.resize(1280, 900);
        view.show();
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.load(QUrl::fromLocalFile(path));
        test::waitUntil([&] { return !loaded.isEmpty(); });
        if (!loaded.first().first().toBool()) {
            result.states << QStringLiteral("page did not load");
            return result;
        }
        QString status = QStringLiteral("pending");
        while (status.contains(QLatin1String("pending"))) {
            bool answered = false;
            page->runJavaScript(MermaidExporter::renderStatusScript(), [&](const QVariant &value) {
                status = value.toString();
                answered = true;
            });
            test::waitUntil([&] { return answered; });
            if (status.contains(QLatin1String("pending")))
                test::runEventsFor(100);
        }
        result.states = status.split(QLatin1Char(','));
        result.console = page->console;
        if (!picture)
            return result;

        // The whole page in one picture, up to a sane height.
        bool measured = false;
        int height = 900;
        page->runJavaScript(QStringLiteral("document.documentElement.scrollHeight"),
                            [&](const QVariant &value) {
                                height = qBound(900, value.toInt(), 6000);
                                measured = true;
                            });
        test::waitUntil([&] { return measured; });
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
        QVERIFY(test::isolateEnvironment(m_home));
        const QString dist = QStringLiteral(QUILLMAR_MERMAID_DIST);
        if (!QFile::exists(dist + QStringLiteral("/mermaid.esm.min.mjs")))
            QFAIL(qPrintable(QStringLiteral("Mermaid is not installed in %1: run bash scripts/setup")
                                 .arg(dist)));
        // The installed package is the version that the pages name by default.
        QFile manifest(dist + QStringLiteral("/../package.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QString version =
            QJsonDocument::fromJson(manifest.readAll()).object().value(QStringLiteral("version")).toString();
        QVERIFY(version.startsWith(QStringLiteral("10.")));
        QVERIFY2(QString::fromLatin1(MermaidExporter::DefaultMermaidModuleUrl)
                     .contains(QStringLiteral("mermaid@") + version + QStringLiteral("/dist/mermaid.esm.min.mjs")),
                 qPrintable(version));

        m_server = std::make_unique<test::MermaidServer>(dist);
        QVERIFY(m_server->isListening());
        qputenv("QUILLMAR_MERMAID_URL", m_server->moduleUrl().toUtf8());
        m_profile = new QWebEngineProfile(this);
        m_profile->setUrlRequestInterceptor(&m_interceptor);
    }

    void init() { test::resetProcessState(); }

    void cleanupTestCase()
    {
        QVERIFY2(m_interceptor.blocked.isEmpty(), qPrintable(m_interceptor.blocked.join(u' ')));
    }

    void examplePsmDocument()
    {
        ProjectLoader loader;
        QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR
                                                  "/examples/VehicleLDM/VehicleLDM.rpyx")));
        MermaidExporter exporter;
        const QString html =
            exporter.generatePsmDocument(loader.project()->subsystems, loader.project()->name);
        const int sections = html.count(QStringLiteral("<section class=\"diagram-section\""));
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
        auto init = state(QString(), QStringLiteral("i"), RhapsodyState::Initial);
        auto idle = state(QStringLiteral("Idle"), QStringLiteral("a"));
        auto active = state(QStringLiteral("Active"), QStringLiteral("b"), RhapsodyState::Composite);
        auto warm = state(QStringLiteral("Warm-Up"), QStringLiteral("c"));
        auto run = state(QStringLiteral("Running"), QStringLiteral("d"));
        active->addChild(warm);
        active->addChild(run);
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
        auto topic = stereotyped(QStringLiteral("Sensor Reading"), QStringLiteral("Topic"));
        auto attribute = std::make_shared<RhapsodyAttribute>();
        attribute->name = QStringLiteral("values");
        attribute->type.name = QStringLiteral("List<Int>");
        topic->addAttribute(attribute);
        auto keyword = stereotyped(QStringLiteral("class"), QStringLiteral("Key<<Word>>"));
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
        RhapsodySubsystem::DependencyInfo dependency;
        dependency.targetName = QStringLiteral("subgraph");
        package->dependencies.append(dependency);
        sections.append({QStringLiteral("Class diagram <with> \"markup\""),
                         exporter.generateClassDiagram(package)});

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
        QCOMPARE(document.states, QStringList(sections.size(), QStringLiteral("ok")));

        // A single page keeps the theme directive; it must render too.
        const Rendered page = render(exporter.wrapInHtml(sections.first().second, QStringLiteral("States")),
                                     QStringLiteral("mermaid-state-page"), false);
        QCOMPARE(page.states, QStringList{QStringLiteral("ok")});
    }

    // The check itself must see an error diagram.
    void errorDiagramIsSeen()
    {
        const Rendered rendered = render(MermaidExporter().wrapInHtml(
                                             QStringLiteral("flowchart LR\n    end --> x\n"), QString()),
                                         QStringLiteral("mermaid-error"), false);
        QCOMPARE(rendered.states, QStringList{QStringLiteral("error")});
    }
};

QTEST_MAIN(TestMermaidRender)
#include "tst_mermaidrender.moc"
