// The window's document exports: the PSM HTML document and the PDF domain model document,
// driven through the scripted dialogs, with the assistant on a local Messages API server.
#include "TestSupport.h"
#include "agent/AiTestSupport.h"
#include "export/PdfText.h"
#include "fakes/FakeMessagesServer.h"
#include "ui/WindowFixtures.h"
#include "widgets/ScriptedDialogs.h"

#include "agent/AiSettings.h"
#include "export/PdfModelExporter.h"
#include "model/JsonExporter.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "ui/MainWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

using namespace quillmar;
using test::FakeMessagesServer;
using test::makeProject;
using test::readFile;

namespace {

// withoutProject() puts a command's title and "|" in front of this text to build the line that
// dialogs.shown() must return for both exports.
const QString noProject = QStringLiteral("No project is currently loaded.\nPlease open a Rhapsody project first.");

} // namespace

// Each test queues the user's answers in a ScriptedDialogs, calls an export on a real MainWindow
// and then checks the recorded dialog requests, the status label, the opened URLs and the written
// file. The answers must be queued before the call, because the save dialog runs inside it. m_tmp
// and m_serial last for the whole run, so tests that write files need distinct file names.
class TestDocumentCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Read after the environment is isolated, so it matches the home directory from which the
    // window builds its default save paths.
    QString m_home;
    // Takes the file URLs the window asks the desktop to open, so a test can compare them and no
    // viewer starts.
    test::UrlRecorder m_urls;
    // Not reset between tests: the first project opened goes to models/1, the next to models/2, so
    // no two share a folder.
    int m_serial = 0;
    // Made anew in init(), so replies queued and requests recorded by one test or data row do not
    // reach the next.
    std::unique_ptr<FakeMessagesServer> m_server;

    // Makes the project the window's current one through the JSON open road.
    void open(MainWindow& window, const RhapsodyProject::Ptr& project)
    {
        // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its
        // remaining lines still run.
        QVERIFY(test::openThroughJson(window, project, m_tmp.filePath(QStringLiteral("models/%1").arg(++m_serial))));
    }

    static QString status(MainWindow& window)
    {
        // The label is found by its object name, so renaming it in the window breaks every status
        // check here.
        return window.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        test::isolateAssistantEnvironment();
        m_home = QDir::homePath();
        // Qt calls the handler by its method name, given as a string, so "open" must stay an
        // invokable method of the recorder.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }

    // The registration is process-wide and points at m_urls, so it is taken back while that member
    // still exists.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        test::resetAiSettings();
        m_urls.urls.clear();
        m_server = std::make_unique<FakeMessagesServer>();
        QVERIFY(m_server->listen());
        // Set after resetAiSettings(), so the reset cannot undo it, and after listen(), so the
        // address belongs to a running server.
        AiSettings::instance().setEndpoint(m_server->endpoint());
    }

    void cleanup() { m_server.reset(); }

    void withoutProject_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("psm") << "Export PSM Document";
        QTest::newRow("pdf") << "Export PDF Document";
    }

    void withoutProject()
    {
        QFETCH(QString, command);
        MainWindow window;
        test::ScriptedDialogs dialogs;
        // The title decides the call: "Export PSM Document" contains "PSM" and runs the HTML
        // export, while the other row runs the PDF export.
        if (command.contains(QLatin1String("PSM")))
            window.exportPsmDocument();
        else
            window.exportPdfDocument();
        // Comparing the whole list also proves that the warning came alone, with no save dialog
        // before it.
        QCOMPARE(dialogs.shown(), QStringList{command + QLatin1Char('|') + noProject});
        QCOMPARE(dialogs.requests.at(0).kind, DialogRequest::Warning);
    }

    // --- PSM document ----------------------------------------------------------------

    void psmDocument_data()
    {
        // The button's name serves twice: it picks the queued button and names the row's file, as
        // in psm-Yes.html.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("open it") << QByteArray("Yes") << true;
        QTest::newRow("leave it") << QByteArray("No") << false;
    }

    void psmDocument()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, opened);
        MainWindow window;
        open(window, makeProject(QStringLiteral("My Model: A/B"),
                                 {QStringLiteral("Engine"), QStringLiteral("Engine/Pump"), QStringLiteral("Body")}));
        test::ScriptedDialogs dialogs;
        // The answer in the name keeps the two rows apart, as m_tmp is shared by the whole run.
        const QString path = m_tmp.filePath(QStringLiteral("psm-%1.html").arg(QString::fromLatin1(answer)));
        dialogs.paths.enqueue(path);
        dialogs.buttons.enqueue(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
        window.exportPsmDocument();

        // No waiting is needed here: the PSM export asks for the path, writes and reports before
        // it returns.
        QCOMPARE(dialogs.requests.size(), 2);
        const DialogRequest& save = dialogs.requests.at(0);
        QCOMPARE(save.kind, DialogRequest::SaveFile);
        QCOMPARE(save.title, QStringLiteral("Export PSM Document"));
        QCOMPARE(save.text, QStringLiteral("HTML Files (*.html);;All Files (*)"));
        QCOMPARE(save.directory, m_home + QStringLiteral("/My_Model:_A/B_PSM_Modules.html"));
        const DialogRequest& done = dialogs.requests.at(1);
        QCOMPARE(done.kind, DialogRequest::Information);
        QCOMPARE(done.title, QStringLiteral("Export Complete"));
        QCOMPARE(done.text, QStringLiteral("Exported PSM document with all module diagrams to:\n%1\n\n"
                                           "Open in browser to view and print to PDF?")
                                .arg(path));
        QCOMPARE(done.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(done.defaultButton, QMessageBox::Yes);
        QCOMPARE(status(window), QStringLiteral("Exported PSM document to: %1").arg(path));
        // Yes must give exactly one URL, the written file's; No must give none.
        QCOMPARE(m_urls.urls, opened ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>());

        // The generator's document for the top-level packages, under the project's own name.
        MermaidExporter mermaid;
        // The expected text is built from the window's own project, not from the one made above,
        // because the window holds what was read back from JSON.
        const RhapsodyProject::Ptr project = window.currentProject();
        QCOMPARE(QString::fromUtf8(readFile(path)), mermaid.generatePsmDocument(project->subsystems, project->name));
    }

    void psmDocumentRefusals_data()
    {
        // Each line is a dialog's title and text joined by "|", in the order shown; for a save
        // dialog the text is the filter list. "%1" marks where the path goes, which is known only
        // at run time.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("shown");
        // A project without packages is refused before a path is asked for, hence a single line.
        QTest::newRow("no packages") << "no packages"
                                     << QStringList{"Export PSM Document|No subsystems found in the project."};
        QTest::newRow("dialog cancelled")
            << "cancel" << QStringList{"Export PSM Document|HTML Files (*.html);;All Files (*)"};
        QTest::newRow("cannot write") << "folder"
                                      << QStringList{"Export PSM Document|HTML Files (*.html);;All Files (*)",
                                                     "Export Failed|Failed to write PSM document to:\n%1"};
    }

    void psmDocumentRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, shown);
        MainWindow window;
        open(window, makeProject(QStringLiteral("Plant"),
                                 setup == QLatin1String("no packages") ? QStringList() : QStringList{"Engine"}));
        const QString before = status(window);
        test::ScriptedDialogs dialogs;
        const QString path = m_tmp.filePath(QStringLiteral("psm-folder.html"));
        if (setup == QLatin1String("folder")) {
            // A directory already at the chosen path cannot be opened as a file, so the write
            // fails without any change of permissions.
            QVERIFY(QDir().mkpath(path));
            dialogs.paths.enqueue(path);
        }
        window.exportPsmDocument();
        // Lines without "%1" are skipped because QString::arg() prints a warning when there is no
        // marker to replace.
        for (QString& line : shown) {
            if (line.contains(QLatin1String("%1")))
                line = line.arg(path);
        }
        QCOMPARE(dialogs.shown(), shown);
        // The rows that stop before writing must leave the status text as it was; the "folder" row
        // makes no claim about it.
        if (setup != QLatin1String("folder"))
            QCOMPARE(status(window), before);
        QVERIFY(m_urls.urls.isEmpty());
    }

    // --- PDF document ----------------------------------------------------------------

    // Without a key the document is written at once, without summaries.
    void pdfDocumentWithoutKey()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Fleet Model"), {QStringLiteral("Engine"), QStringLiteral("Body")}));
        test::ScriptedDialogs dialogs;
        const QString path = m_tmp.filePath(QStringLiteral("window.pdf"));
        dialogs.paths.enqueue(path);
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.exportPdfDocument();

        QCOMPARE(dialogs.requests.size(), 2);
        const DialogRequest& save = dialogs.requests.at(0);
        QCOMPARE(save.title, QStringLiteral("Export PDF Document"));
        QCOMPARE(save.text, QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
        // The space turns into an underscore and a suffix is added: "Fleet Model" becomes
        // Fleet_Model_Domain_Model.pdf.
        QCOMPARE(save.directory, m_home + QStringLiteral("/Fleet_Model_Domain_Model.pdf"));
        const DialogRequest& done = dialogs.requests.at(1);
        QCOMPARE(done.kind, DialogRequest::Information);
        QCOMPARE(done.title, QStringLiteral("Export Complete"));
        QCOMPARE(done.text, QStringLiteral("Exported domain model document to:\n%1\n\nOpen the PDF?").arg(path));
        QCOMPARE(done.defaultButton, QMessageBox::Yes);
        QCOMPARE(status(window), QStringLiteral("Exported PDF document to: %1").arg(path));
        QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        // init() has pointed the assistant at this server, so an empty list shows that no summary
        // was even tried.
        QVERIFY(m_server->requests().isEmpty());

        const QList<QStringList> pages = test::pdfPages(path);
        // Body opens the page at index 3 although Engine was given first, so the domains are in
        // name order. The count fits three leading pages and two for each domain: 3 + 2 × 2 = 7.
        QCOMPARE(pages.size(), 7);
        QCOMPARE(pages.at(0).first(), QStringLiteral("OFFICIAL"));
        QCOMPARE(pages.at(3).first(), QStringLiteral("1. Body"));

        // The exporter and its dialog go once the events have run.
        test::waitUntil([&] {
            return !window.findChild<PdfModelExporter*>() && !window.findChild<QProgressDialog*>();
        });
    }

    // With a key every domain is summarised; the progress dialog follows the export and its
    // Cancel button ends it while a request is held by the service.
    void pdfDocumentWithKey_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("completes") << false;
        QTest::newRow("cancelled during a summary") << true;
    }

    void pdfDocumentWithKey()
    {
        QFETCH(bool, cancel);
        // The endpoint from init() does not start summaries by itself, as pdfDocumentWithoutKey()
        // shows; this call turns them on.
        test::useLocalService(m_server->endpoint());
        if (cancel) {
            FakeMessagesServer::Reply stalled;
            // The reply stays unfinished, so the first summary is still pending when Cancel is
            // clicked, however fast the machine is.
            stalled.close = false;
            m_server->enqueue(stalled);
        } else {
            // Replies are queued in the order of the domains in the document, Body before Engine,
            // not in the order given to makeProject().
            m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("Body summary.")}, 10, 5));
            m_server->enqueue(FakeMessagesServer::streamReply({QStringLiteral("Engine summary.")}, 10, 5));
        }
        MainWindow window;
        open(window, makeProject(QStringLiteral("Fleet"), {QStringLiteral("Engine"), QStringLiteral("Body")}));
        test::ScriptedDialogs dialogs;
        // The flag goes in as a number: window-key-0.pdf for the completed run, window-key-1.pdf
        // for the cancelled one.
        const QString path = m_tmp.filePath(QStringLiteral("window-key-%1.pdf").arg(cancel));
        // Clears the way for the check after a cancel that no file exists, which an older file
        // would spoil.
        QFile::remove(path);
        dialogs.paths.enqueue(path);
        dialogs.buttons.enqueue(QMessageBox::No);
        window.exportPdfDocument();

        // The summaries run from the event loop under the dialog.
        auto* progress = window.findChild<QProgressDialog*>();
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QStringLiteral("Export PDF Document"));
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->findChild<QPushButton*>()->text(), QStringLiteral("Cancel"));
        // The label and value are read once the first request has arrived, when the export is
        // known to be at the first of its two domains.
        test::waitUntil([&] { return !m_server->requests().isEmpty(); });
        QCOMPARE(progress->labelText(), QStringLiteral("AI summary 1/2: Body"));
        QCOMPARE(progress->value(), 10);
        if (cancel)
            progress->findChild<QPushButton*>()->click();

        // Both rows end with two requests, the save dialog and the final message; the second comes
        // from the event loop, so it has to be waited for.
        test::waitUntil([&] { return dialogs.requests.size() == 2; });
        if (cancel) {
            QCOMPARE(dialogs.shown().last(),
                     QStringLiteral("Export Failed|Failed to export PDF document:\nExport cancelled"));
            QCOMPARE(dialogs.requests.last().kind, DialogRequest::Critical);
            QVERIFY(!QFileInfo::exists(path));
            // One request means that the cancel also kept the export from going on to Engine.
            QCOMPARE(m_server->requests().size(), 1);
            // The server was told not to close this connection, so a count of zero shows that the
            // cancel dropped it from the client's side.
            test::waitUntil([&] { return m_server->openConnections() == 0; });
        } else {
            QCOMPARE(dialogs.requests.last().title, QStringLiteral("Export Complete"));
            QCOMPARE(m_server->requests().size(), 2);
            const QList<QStringList> pages = test::pdfPages(path);
            QVERIFY(pages.at(3).contains(QStringLiteral("Body summary.")));
            QVERIFY(pages.at(5).contains(QStringLiteral("Engine summary.")));
        }
        // Holds in both rows: the completed export was answered with No, and the cancelled one
        // ends in an error message.
        QVERIFY(m_urls.urls.isEmpty());
        test::waitUntil([&] {
            return !window.findChild<PdfModelExporter*>() && !window.findChild<QProgressDialog*>();
        });
    }

    void pdfDocumentFailure()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Fleet"), {QStringLiteral("Engine")}));
        test::ScriptedDialogs dialogs;
        const QString path = m_tmp.filePath(QStringLiteral("pdf-folder.pdf"));
        QVERIFY(QDir().mkpath(path));
        dialogs.paths.enqueue(path);
        window.exportPdfDocument();
        // The wait lets the failure arrive either during the call or later from the event loop.
        test::waitUntil([&] { return dialogs.requests.size() == 2; });
        QCOMPARE(dialogs.shown().last(),
                 QStringLiteral("Export Failed|Failed to export PDF document:\nFailed to open PDF file for writing: %1")
                     .arg(path));
    }

    void pdfDialogCancelled()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Fleet"), {QStringLiteral("Engine")}));
        const QString before = status(window);
        test::ScriptedDialogs dialogs;
        // No path is queued, so the save dialog counts as cancelled. The checks follow without a
        // wait: neither exporter nor progress dialog may exist when the call returns.
        window.exportPdfDocument();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(status(window), before);
        QVERIFY(!window.findChild<PdfModelExporter*>());
        QVERIFY(!window.findChild<QProgressDialog*>());
    }
};

// Makes the application object and runs the slots. The .moc include below is needed because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDocumentCommands)
#include "tst_documentcommands.moc"
