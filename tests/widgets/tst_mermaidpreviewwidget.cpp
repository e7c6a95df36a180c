/*
 * Drives a MermaidPreviewWidget through page loads in its web view, with the Mermaid module served
 * from a local server and save dialogs answered from a script. One server lasts for the whole run,
 * while init points the module address at it, installs fresh dialogs and then builds a widget for
 * each test. Tests start a load or an export, wait on the widget's signals, and then compare
 * labels, recorded boxes and files on disk. The export checks for a drawn diagram share one load
 * and one dialogs object, so they run in a fixed order and later ones clear the recorded boxes
 * first.
 */
#include "TestSupport.h"
#include "fakes/MermaidServer.h"
#include "widgets/MermaidPreviewWidget.h"
#include "widgets/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <atomic>

using namespace quillmar;

namespace {

// pdfExports looks for the words "Running" and "start" in the printed text, so a change to these
// labels must be made there too.
const QString kDiagram = QStringLiteral("stateDiagram-v2\n    [*] --> Idle\n    Idle --> Running : start\n");
// In flowchart syntax the word "end" closes a subgraph. Used as a node name it makes the parser
// reject the text, which the failure tests depend on.
const QString kBroken = QStringLiteral("flowchart LR\n    end --> x\n");

// Answers the file dialogs from a list and records every box.
class ScriptedDialogs : public UserDialogs
{
public:
    // A save request is noted in dialogs and takes the next scripted path; all other requests are
    // noted in messages and answered with Ok. A PDF request without a directory is recorded as
    // "Export to PDF||PDF Files (*.pdf)".
    DialogAnswer ask(QWidget *, const DialogRequest &request) override
    {
        DialogAnswer answer;
        if (request.kind == DialogRequest::SaveFile) {
            dialogs << request.title + QLatin1Char('|') + request.directory + QLatin1Char('|')
                    + request.text;
            // When the script has run out, the path keeps its default value, which the tests use
            // as a cancelled dialog.
            if (!answers.isEmpty())
                answer.path = answers.takeFirst();
            return answer;
        }
        // Kinds other than Warning and Critical are recorded with the Information icon.
        const QMessageBox::Icon icon = request.kind == DialogRequest::Warning ? QMessageBox::Warning
            : request.kind == DialogRequest::Critical                       ? QMessageBox::Critical
                                                                             : QMessageBox::Information;
        // Title and text go into a single arg call, so a "%3" inside the title would not be
        // mistaken for the place of the text.
        messages << QStringLiteral("%1|%2|%3").arg(int(icon)).arg(request.title, request.text);
        answer.button = QMessageBox::Ok;
        return answer;
    }
    QStringList messages;
    QStringList dialogs;
    // Taken from the front, one for each save dialog, so paths must be added in the order in which
    // the dialogs will open.
    QStringList answers;
};

// Builds the entry that ScriptedDialogs::ask records for a finished export; the "icon|title|text"
// layout has to stay the same in both places.
QString info(const QString &path)
{
    return QStringLiteral("%1|Export Complete|Diagram exported to:\n%2")
        .arg(int(QMessageBox::Information))
        .arg(path);
}

// Blocks without a time limit and returns standard output only. A program that cannot be started
// gives an empty string, so the caller's check on the text fails and not this function.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Counts the page's console errors while it lives and passes every message on, so a test can
// wait until the browser has said all it was expected to say.
class ConsoleErrorCount
{
public:
    ConsoleErrorCount()
    {
        // The count is cleared before the handler goes in, so messages from an earlier instance
        // are not included.
        s_count = 0;
        s_previous = qInstallMessageHandler(&ConsoleErrorCount::count);
    }
    // Puts the earlier handler back. A handler installed later must already be gone by then, or
    // this would remove it as well.
    ~ConsoleErrorCount() { qInstallMessageHandler(s_previous); }
    // A copy would restore the handler a second time when it is destroyed.
    ConsoleErrorCount(const ConsoleErrorCount &) = delete;
    ConsoleErrorCount &operator=(const ConsoleErrorCount &) = delete;

    int size() const { return s_count; }

private:
    static void count(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Qt WebEngine logs console errors of a page under the category "js" at critical level.
        // qstrcmp also accepts a null category.
        if (type == QtCriticalMsg && qstrcmp(context.category, "js") == 0)
            ++s_count;
        // Passing the message on lets Qt Test match it against the expected messages; swallowed
        // here, those expectations would stay open and fail the test.
        if (s_previous)
            s_previous(type, context, message);
    }
    // Static because a message handler is a plain function with no object, which allows one live
    // instance at a time. Atomic because messages may be logged from other threads.
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// Qt Test runs the private slots, each between init and cleanup. The plain private functions are
// helpers or parts that a slot has to call.
class TestMermaidPreviewWidget : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<test::MermaidServer> m_server;
    // Owned by this class: UserDialogs gets the pointer in init, and cleanup withdraws it before
    // the delete.
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<MermaidPreviewWidget> m_widget;

    QString status() const
    {
        return m_widget->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
    }
    QString zoomText() const
    {
        return m_widget->findChild<QLabel *>(QStringLiteral("zoomLabel"))->text();
    }
    bool busy() const
    {
        // isVisibleTo tells whether the bar would show if the widget itself were shown, so the
        // answer does not depend on the window being on screen.
        return m_widget->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isVisibleTo(m_widget.get());
    }
    QWebEngineView *view() const { return m_widget->findChild<QWebEngineView *>(QStringLiteral("webView")); }

    // Loads and waits for the widget's verdict; true when it reported the diagram drawn.
    bool load(const QString &code, const QString &title = QStringLiteral("T"))
    {
        // Both spies exist before the call, so a signal sent from inside loadDiagram is counted
        // too.
        QSignalSpy loaded(m_widget.get(), &MermaidPreviewWidget::diagramLoaded);
        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        m_widget->loadDiagram(code, title);
        test::waitUntil([&] { return loaded.size() + failed.size() > 0; });
        // A load that reports twice, or reports both success and failure by this point, counts as
        // failed.
        return loaded.size() == 1 && failed.isEmpty();
    }

    // An unreadable file and an empty one both give an empty array, so the result alone does not
    // prove that the file exists.
    static QByteArray fileContent(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Makes the asynchronous runJavaScript look like a plain call. The callback writes to local
    // variables by reference, so the function must not return before the callback has run.
    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool answered = false;
        view()->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            answered = true;
        });
        test::waitUntil([&] { return answered; });
        return result;
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        const QString dist = QStringLiteral(QUILLMAR_MERMAID_DIST);
        // Checked before the server starts, so a missing installation stops the run with this text
        // instead of failing each load on its own.
        QVERIFY2(QFile::exists(dist + QStringLiteral("/mermaid.esm.min.mjs")),
                 "Mermaid is not installed: run bash scripts/setup");
        m_server = std::make_unique<test::MermaidServer>(dist);
        QVERIFY(m_server->isListening());
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        // Set again for each test because one row of loadsAndReportsOnlyARealDiagram points it at
        // a module that is not there.
        qputenv("QUILLMAR_MERMAID_URL", m_server->moduleUrl().toUtf8());
        m_dialogs = new ScriptedDialogs;
        UserDialogs::setInstance(m_dialogs);
        m_widget = std::make_unique<MermaidPreviewWidget>();
        m_widget->resize(900, 700);
        m_widget->show();
    }

    void cleanup()
    {
        // The widget goes first, while the dialogs it may call still exist. The instance is then
        // unset before the delete, so UserDialogs is not left with a dangling pointer.
        m_widget.reset();
        UserDialogs::setInstance(nullptr);
        delete m_dialogs;
    }

    void startsEmpty()
    {
        QCOMPARE(status(), QStringLiteral("Ready"));
        QCOMPARE(zoomText(), QStringLiteral("100%"));
        QVERIFY(!busy());
        auto *toolbar = m_widget->findChild<QToolBar *>(QStringLiteral("toolbar"));
        QCOMPARE(toolbar->windowTitle(), QStringLiteral("Mermaid Preview"));
        // The toolbar is flattened to one string per entry, so order, separators, texts and tool
        // tips are checked in a single comparison.
        QStringList items;
        for (QAction *action : toolbar->actions()) {
            if (action->isSeparator())
                items << QStringLiteral("|");
            else if (toolbar->widgetForAction(action) == m_widget->findChild<QLabel *>(QStringLiteral("zoomLabel")))
                items << QStringLiteral("label");
            else
                items << action->text() + QLatin1Char('/') + action->toolTip();
        }
        // The zoom-out text is the minus sign U+2212 and not the hyphen on the keyboard; the two
        // look alike but do not compare equal.
        QCOMPARE(items, QStringList({QStringLiteral("Export PDF/Export diagram to PDF file"),
                                     QStringLiteral("Export HTML/Export diagram to standalone HTML file"),
                                     QStringLiteral("Export PNG/Export diagram to PNG image"),
                                     QStringLiteral("|"), QStringLiteral("\u2212/Zoom out"),
                                     QStringLiteral("label"), QStringLiteral("+/Zoom in"),
                                     QStringLiteral("Reset/Reset zoom to 100%"), QStringLiteral("|"),
                                     QStringLiteral("Refresh/Reload the diagram")}));
    }

    void zoomLimitsAndLabels()
    {
        QSignalSpy zoomed(m_widget.get(), &MermaidPreviewWidget::zoomChanged);
        // With steps of 10 points, seven calls lead from 100% to 30%, and the eighth stops at the
        // limit of 25% instead of going to 20%.
        for (int i = 0; i < 8; ++i)
            m_widget->zoomOut();
        QCOMPARE(zoomText(), QStringLiteral("25%"));
        QCOMPARE(zoomed.last().first().toDouble(), 0.25);
        m_widget->zoomOut();
        QCOMPARE(zoomText(), QStringLiteral("25%"));
        // Eight steps and one more at the limit: zoomChanged is sent even when the value stays the
        // same.
        QCOMPARE(zoomed.size(), 9);
        m_widget->resetZoom();
        QCOMPARE(zoomText(), QStringLiteral("100%"));
        for (int i = 0; i < 20; ++i)
            m_widget->zoomIn();
        QCOMPARE(zoomText(), QStringLiteral("300%"));
        // QCOMPARE compares doubles with a tolerance, so rounding built up over twenty steps does
        // no harm.
        QCOMPARE(zoomed.last().first().toDouble(), 3.0);
        QCOMPARE(view()->zoomFactor(), 3.0);
        // 9 signals from zooming out, 1 from the reset and 20 from zooming in make 30; the reset
        // below is number 31.
        QCOMPARE(zoomed.size(), 30);
        m_widget->resetZoom();
        QCOMPARE(zoomText(), QStringLiteral("100%"));
        QCOMPARE(zoomed.size(), 31);
    }

    // An export with nothing loaded is refused with a warning box, even though a path was given.
    // It writes no file, opens no dialog, sends no errorOccurred and leaves the status as it was.
    // HTML has its own text because it needs the diagram code and not a drawing.
    void guardsBeforeAnyDiagram()
    {
        QTemporaryDir dir;
        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        m_widget->exportToPdf(dir.filePath(QStringLiteral("a.pdf")));
        m_widget->exportToPng(dir.filePath(QStringLiteral("a.png")));
        m_widget->exportToHtml(dir.filePath(QStringLiteral("a.html")));
        const QString warning = QString::number(int(QMessageBox::Warning)) + QStringLiteral("|Export Error|");
        QCOMPARE(m_dialogs->messages,
                 QStringList({warning + QStringLiteral("No diagram loaded to export."),
                              warning + QStringLiteral("No diagram loaded to export."),
                              warning + QStringLiteral("No diagram code to export.")}));
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(failed.isEmpty());
        QVERIFY(m_dialogs->dialogs.isEmpty());
        QCOMPARE(status(), QStringLiteral("Ready"));
    }

    // An empty moduleUrl keeps the working address from init; a filled one is a path on the same
    // server.
    void loadsAndReportsOnlyARealDiagram_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("moduleUrl");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("diagram") << kDiagram << QString() << true;
        QTest::newRow("syntax error") << kBroken << QString() << false;
        QTest::newRow("empty state block") << QStringLiteral("stateDiagram-v2\n    state X {\n    }\n")
                                           << QString() << false;
        // The diagram is a good one here, so the failure can come only from the module that cannot
        // be fetched.
        QTest::newRow("module missing") << kDiagram << QStringLiteral("/dist/missing.mjs") << false;
    }
    void loadsAndReportsOnlyARealDiagram()
    {
        QFETCH(QString, code);
        QFETCH(QString, moduleUrl);
        QFETCH(bool, drawn);
        if (!moduleUrl.isEmpty()) {
            // init has already built the widget, so this row works only as long as the widget
            // reads the variable when it loads and not in its constructor.
            qputenv("QUILLMAR_MERMAID_URL",
                     QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(moduleUrl).toUtf8());
        }
        QSignalSpy loaded(m_widget.get(), &MermaidPreviewWidget::diagramLoaded);
        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        // Must be registered before the load. Qt Test also fails the test if the expected warning
        // never comes.
        if (!drawn)
            QTest::ignoreMessage(QtWarningMsg, "Failed to render Mermaid diagram");
        m_widget->loadDiagram(code, QStringLiteral("Title"));
        // No events have run since the call, so the loading state has to be set within loadDiagram
        // itself.
        QCOMPARE(status(), QStringLiteral("Loading diagram..."));
        QVERIFY(busy());
        test::waitUntil([&] { return loaded.size() + failed.size() > 0; });
        // The page answers in order: a check still on its way would report before this.
        evaluate(QStringLiteral("document.title"));
        QVERIFY(!busy());
        if (drawn) {
            QCOMPARE(loaded.size(), 1);
            QVERIFY(failed.isEmpty());
            QCOMPARE(status(), QStringLiteral("Diagram loaded"));
        } else {
            QVERIFY(loaded.isEmpty());
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().first().toString(), QStringLiteral("Failed to render Mermaid diagram"));
            QCOMPARE(status(), QStringLiteral("Error loading diagram"));
            // Nothing to export after a failed load.
            QTemporaryDir dir;
            m_widget->exportToPng(dir.filePath(QStringLiteral("x.png")));
            // The single box comes from the export attempt, which shows that the failed load
            // opened none of its own.
            QCOMPARE(m_dialogs->messages.size(), 1);
            QVERIFY(m_dialogs->messages.first().endsWith(QStringLiteral("No diagram loaded to export.")));
            QVERIFY(QDir(dir.path()).isEmpty());
        }
    }

    void refresh()
    {
        QSignalSpy loaded(m_widget.get(), &MermaidPreviewWidget::diagramLoaded);
        // With nothing loaded yet, refresh does nothing: the status stays at "Ready" and the total
        // of two loads below does not include this call.
        m_widget->refresh();
        QCOMPARE(status(), QStringLiteral("Ready"));
        QVERIFY(!busy());
        QVERIFY(load(kDiagram, QStringLiteral("States")));
        m_widget->zoomIn();
        m_widget->refresh();
        QCOMPARE(status(), QStringLiteral("Loading diagram..."));
        test::waitUntil([&] { return loaded.size() == 2; });
        QCOMPARE(status(), QStringLiteral("Diagram loaded"));
        // A load keeps the zoom.
        QCOMPARE(zoomText(), QStringLiteral("110%"));
        // The title comes back with the diagram, so refresh repeats both arguments of the last
        // load.
        QVERIFY(evaluate(QStringLiteral("document.title")).toString() == QStringLiteral("States"));
    }

    void newerLoadWins()
    {
        QSignalSpy loaded(m_widget.get(), &MermaidPreviewWidget::diagramLoaded);
        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        // The older load is the broken one, so a late result from it would show up as a failure
        // and could not pass for the newer load's success.
        m_widget->loadDiagram(kBroken, QStringLiteral("Old"));
        m_widget->loadDiagram(kDiagram, QStringLiteral("New"));
        test::waitUntil([&] { return loaded.size() + failed.size() > 0; });
        // The page answers in order: a check still on its way would report before this.
        evaluate(QStringLiteral("document.title"));
        QCOMPARE(loaded.size(), 1);
        QVERIFY(failed.isEmpty());
        QCOMPARE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("New"));
    }

    void htmlExport()
    {
        QTemporaryDir dir;
        QSignalSpy completed(m_widget.get(), &MermaidPreviewWidget::exportCompleted);
        m_widget->loadDiagram(kDiagram, QStringLiteral("Page"));
        // Allowed while the page still loads: it needs the text only.
        const QString path = dir.filePath(QStringLiteral("page"));
        m_widget->exportToHtml(path);
        // HTML export is finished when the call returns, so the signal is checked without waiting.
        // The path had no suffix and gained ".html".
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.first().first().toString(), path + QStringLiteral(".html"));
        QFile file(path + QStringLiteral(".html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), m_widget->generateHtml(kDiagram, QStringLiteral("Page")));
        QCOMPARE(status(), QStringLiteral("HTML exported successfully"));
        QCOMPARE(m_dialogs->messages, QStringList{info(path + QStringLiteral(".html"))});

        // A suffix in capitals stays; the dialog asks when no path is given.
        m_dialogs->answers << dir.filePath(QStringLiteral("Upper.HTML"));
        // Called without a path, the export asks for one. The empty piece between the two bars
        // below means that no start directory was proposed.
        m_widget->exportToHtml();
        QCOMPARE(m_dialogs->dialogs, QStringList{QStringLiteral("Export to HTML||HTML Files (*.html)")});
        QCOMPARE(completed.last().first().toString(), dir.filePath(QStringLiteral("Upper.HTML")));
    }

    void htmlWriteFailure()
    {
        QTemporaryDir dir;
        // A regular file stands where the path below needs a folder, so opening "file/page.html"
        // fails whatever rights the user has.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        QSignalSpy completed(m_widget.get(), &MermaidPreviewWidget::exportCompleted);
        m_widget->loadDiagram(kDiagram, QStringLiteral("Page"));
        const QString before = status();
        const QString path = dir.filePath(QStringLiteral("file/page.html"));
        m_widget->exportToHtml(path);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Cannot write to file: ") + path);
        QVERIFY(completed.isEmpty());
        // A failed HTML export leaves the status text alone, unlike PNG and PDF, which switch it
        // to "export failed".
        QCOMPARE(status(), before);
        QCOMPARE(m_dialogs->messages,
                 QStringList{QStringLiteral("%1|Export Error|Cannot write to file: %2")
                                 .arg(int(QMessageBox::Critical))
                                 .arg(path)});
    }

    // Everything that needs a drawn diagram, on one load.
    void exportsOfADrawnDiagram()
    {
        QVERIFY(load(kDiagram));
        // These parts are not slots, so Qt Test does not run them by itself. The cancelled dialogs
        // come first because that part expects no recorded boxes and the status left by the load.
        for (void (TestMermaidPreviewWidget::*part)() :
             {&TestMermaidPreviewWidget::cancelledDialogDoesNothing,
              &TestMermaidPreviewWidget::pngExport, &TestMermaidPreviewWidget::pdfExports,
              &TestMermaidPreviewWidget::pageReachesOnlyTheModule}) {
            (this->*part)();
            // A failed check returns only from the part it stands in, so without this test the
            // next part would still run.
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    // No answers are scripted, so all three dialogs count as cancelled, and the status from the
    // load has to survive.
    void cancelledDialogDoesNothing()
    {
        m_widget->exportToPdf();
        m_widget->exportToPng();
        m_widget->exportToHtml();
        QCOMPARE(m_dialogs->dialogs, QStringList({QStringLiteral("Export to PDF||PDF Files (*.pdf)"),
                                                  QStringLiteral("Export to PNG||PNG Images (*.png)"),
                                                  QStringLiteral("Export to HTML||HTML Files (*.html)")}));
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(status(), QStringLiteral("Diagram loaded"));
        QVERIFY(!busy());
    }

    void pngExport()
    {
        m_dialogs->messages.clear();
        // The colour count below needs painted pixels, so the view gets half a second of events
        // before the picture is taken.
        test::runEventsFor(500);
        QTemporaryDir dir;
        QSignalSpy completed(m_widget.get(), &MermaidPreviewWidget::exportCompleted);
        const QString path = dir.filePath(QStringLiteral("shot.PNG"));
        m_widget->exportToPng(path);
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.first().first().toString(), path);
        QCOMPARE(status(), QStringLiteral("PNG exported successfully"));
        QImage image(path);
        QVERIFY(!image.isNull());
        // Looks at every fourth pixel in both directions, which is enough to tell a drawing from a
        // plain background and far cheaper than reading them all.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        }
        QVERIFY2(colours.size() > 3, "the picture is blank");
        QDir().mkpath(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs"));
        // QFile::copy does not replace an existing file, so the picture of an earlier run has to
        // go first. The copy outlives the temporary folder and can be looked at afterwards.
        QFile::remove(QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/mermaid-preview.png"));
        QFile::copy(path, QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs/mermaid-preview.png"));

        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        const QString bad = dir.filePath(QStringLiteral("missing/shot.png"));
        // The inner quotes belong to the message: QDebug prints a QString with quotes around it.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("\"Failed to export PNG to: %1\"").arg(bad)));
        m_widget->exportToPng(bad);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Failed to export PNG to: ") + bad);
        QCOMPARE(status(), QStringLiteral("PNG export failed"));

        // A write that fails on the way (a full disk) keeps the previous picture whole.
        const QByteArray previous = fileContent(path);
        {
            // The picture must be larger than these 1024 bytes for the write to break off midway.
            // The block ends the limit before the files are read back.
            test::FileSizeLimit limit(1024);
            if (!limit.isActive())
                QSKIP("cannot limit the file size here");
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("\"Failed to export PNG to: %1\"").arg(path)));
            m_widget->exportToPng(path);
        }
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.last().first().toString(), QStringLiteral("Failed to export PNG to: ") + path);
        QCOMPARE(fileContent(path), previous);
        // Hidden files are listed too, so a partly written temporary file left behind would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shot.PNG")});
    }

    void pdfExports()
    {
        m_dialogs->messages.clear();
        QTemporaryDir dir;
        QSignalSpy completed(m_widget.get(), &MermaidPreviewWidget::exportCompleted);
        QSignalSpy failed(m_widget.get(), &MermaidPreviewWidget::errorOccurred);
        // A second export while the first prints: both are written and reported.
        const QString first = dir.filePath(QStringLiteral("first"));
        const QString second = dir.filePath(QStringLiteral("Second.PDF"));
        m_widget->exportToPdf(first);
        // Printing goes on after the call returns. The busy state is checked before events run,
        // while the first export is still under way.
        QCOMPARE(status(), QStringLiteral("Exporting to PDF..."));
        QVERIFY(busy());
        m_widget->exportToPdf(second);
        // Failures count as well, so a broken export ends the wait and shows in the next check
        // instead of in a timeout.
        test::waitUntil([&] { return completed.size() + failed.size() >= 2; });
        QVERIFY(failed.isEmpty());
        QCOMPARE(completed.size(), 2);
        QCOMPARE(completed.at(0).first().toString(), first + QStringLiteral(".pdf"));
        QCOMPARE(completed.at(1).first().toString(), second);
        QCOMPARE(status(), QStringLiteral("PDF exported successfully"));
        QVERIFY(!busy());
        QCOMPARE(m_dialogs->messages, QStringList({info(first + QStringLiteral(".pdf")), info(second)}));

        const QString pdfInfo = run(QStringLiteral("pdfinfo"), {second});
        // A4 measures about 595.28 by 841.89 points; the pattern leaves room for rounding by
        // accepting a width of 594 or 595 and any decimals.
        QVERIFY2(pdfInfo.contains(QRegularExpression(QStringLiteral("Page size:\\s+59[45]\\.\\d+ x 841\\.\\d+ pts \\(A4\\)"))),
                 qPrintable(pdfInfo));
        // The "-" makes pdftotext write to standard output, which run() returns. Finding the
        // labels proves that the diagram is printed as text and not as an image.
        const QString text = run(QStringLiteral("pdftotext"), {first + QStringLiteral(".pdf"), QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Running")) && text.contains(QStringLiteral("start")),
                 qPrintable(text));

        // Failure: reported once, with its path.
        const QString bad = dir.filePath(QStringLiteral("missing/x.pdf"));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("\"Failed to export PDF to: %1\"").arg(bad)));
        m_widget->exportToPdf(bad);
        test::waitUntil([&] { return !failed.isEmpty(); });
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Failed to export PDF to: ") + bad);
        QCOMPARE(status(), QStringLiteral("PDF export failed"));
        // Exports are printed and reported in turn: a second report of the failed one would
        // come before the next one's.
        const QString after = dir.filePath(QStringLiteral("after.pdf"));
        m_widget->exportToPdf(after);
        test::waitUntil([&] { return completed.size() == 3; });
        QCOMPARE(completed.at(2).first().toString(), after);
        QCOMPARE(failed.size(), 1);

        // A write that fails on the way (a full disk) keeps the previous document whole.
        const QByteArray previous = fileContent(second);
        {
            test::FileSizeLimit limit(1024);
            if (!limit.isActive())
                QSKIP("cannot limit the file size here");
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("\"Failed to export PDF to: %1\"").arg(second)));
            m_widget->exportToPdf(second);
            // The wait stays inside the block because printing is asynchronous; with the limit
            // lifted too early, the write could succeed.
            test::waitUntil([&] { return failed.size() == 2; });
        }
        QCOMPARE(failed.last().first().toString(), QStringLiteral("Failed to export PDF to: ") + second);
        QCOMPARE(fileContent(second), previous);
        QCOMPARE(completed.size(), 3);
    }

    // The page reaches the Mermaid module and nothing else: no other path of the server, no
    // local file.
    void pageReachesOnlyTheModule()
    {
        QTemporaryDir dir;
        QFile secret(dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        // Same host and port as the module, so only the path separates this request from one that
        // is permitted.
        const QString other = QStringLiteral("http://127.0.0.1:%1/other").arg(m_server->serverPort());
        const QString file = QUrl::fromLocalFile(secret.fileName()).toString();
        // The browser refuses each request on its console twice: the rule and the refusal.
        for (const QString &url : {other, file}) {
            // The address is escaped because its dots would otherwise match any character.
            const QString refused = QStringLiteral("\\ARefused to connect to '%1' because it violates ")
                                        .arg(QRegularExpression::escape(url));
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
                refused + QStringLiteral("the following Content Security Policy directive: \"default-src 'none'\"")));
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
                refused + QStringLiteral("the document's Content Security Policy\\.\\s*\\z")));
        }
        ConsoleErrorCount consoleErrors;
        // runJavaScript does not wait for promises, so the outcomes are gathered in window.results
        // and read later. The second function given to then catches a refused fetch.
        evaluate(QStringLiteral("window.results = [];"
                                "for (const url of ['%1', '%2']) {"
                                "  fetch(url).then(r => r.text()).then(t => window.results.push('read ' + t),"
                                "                                   () => window.results.push('blocked'));"
                                "}")
                     .arg(other, file));
        test::waitUntil([&] { return evaluate(QStringLiteral("window.results.length")).toInt() == 2; });
        // Console messages can arrive after the results. Two addresses with two messages each make
        // four, and ending sooner would leave expected messages unmet.
        test::waitUntil([&] { return consoleErrors.size() >= 4; });
        QCOMPARE(evaluate(QStringLiteral("window.results.join(',')")).toString(),
                 QStringLiteral("blocked,blocked"));
        for (const QString &request : m_server->requests)
            QVERIFY2(request.startsWith(QStringLiteral("/dist/")), qPrintable(request));
    }

private slots:
    // A page over the browser's in-memory limit is shown from a temporary file.
    void largePage()
    {
        QString code = kDiagram;
        const QString filler = QStringLiteral("    %% ") + QString(20000, QLatin1Char('x')) + QLatin1Char('\n');
        // Lines starting with %% are Mermaid comments, so the text grows while the diagram stays
        // the same. Each adds 20,008 characters; 35 of them after the 62 of kDiagram give 700,342.
        while (code.size() < 700 * 1000)
            code += filler;
        QVERIFY(load(code, QStringLiteral("Large")));
        QVERIFY(view()->url().isLocalFile());
        QCOMPARE(status(), QStringLiteral("Diagram loaded"));
        // A small page after the large one has to leave the temporary file again and be shown from
        // memory.
        QVERIFY(load(kDiagram, QStringLiteral("Small")));
        QVERIFY(!view()->url().isLocalFile());
    }
};

QTEST_MAIN(TestMermaidPreviewWidget)
#include "tst_mermaidpreviewwidget.moc"
