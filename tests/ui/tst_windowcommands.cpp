// The window's file commands: JSON save, IDL export and Build IDL, with the generator and
// the terminal replaced by the stand-ins in tests/fakes/bin.
#include "TestSupport.h"
#include "ui/WindowFixtures.h"
#include "widgets/ScriptedDialogs.h"

#include "model/JsonExporter.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "ui/MainWindow.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QLabel>
#include <QProgressDialog>
#include <QtTest>

#include <csignal>

using namespace quillmar;
using test::makeProject;
using test::readFile;

namespace {

const QString fakesBin = QStringLiteral(QUILLMAR_FAKES_BIN);
const QString goldenDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/tests/fixtures/commands");

bool writeFile(const QString& path, const QByteArray& bytes = QByteArray("module M {};\n"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestWindowCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_home;
    QByteArray m_path;
    test::UrlRecorder m_urls;
    int m_serial = 0;

    QString idlFolder() const { return m_home + QStringLiteral("/idl-export/v10.0.0/IDL"); }
    QString cxxFolder() const { return m_home + QStringLiteral("/idl-export/v10.0.0/cxx"); }
    QString log(const char* name) const { return m_tmp.filePath(QString::fromLatin1(name)); }

    // Makes the project the window's current one through the JSON open road.
    void open(MainWindow& window, const RhapsodyProject::Ptr& project, const QString& folder = QString())
    {
        const QString dir = folder.isEmpty() ? m_tmp.filePath(QStringLiteral("models/%1").arg(++m_serial)) : folder;
        QVERIFY(test::openThroughJson(window, project, dir));
    }

    QString status(MainWindow& window) const
    {
        return window.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_tmp));
        m_home = QDir::homePath();
        m_path = fakesBin.toLocal8Bit() + ':' + qgetenv("PATH");
        qputenv("PATH", m_path);
        qputenv("FAKE_ORLITH_LOG", log("generator.log").toLocal8Bit());
        qputenv("FAKE_TERMINAL_LOG", log("terminal.log").toLocal8Bit());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        test::resetProcessState();
        QDir(m_home + QStringLiteral("/idl-export")).removeRecursively();
        QDir(m_home + QStringLiteral("/json-out")).removeRecursively();
        QFile::remove(log("generator.log"));
        QFile::remove(log("terminal.log"));
        qputenv("PATH", m_path);
        qunsetenv("FAKE_ORLITH_SLEEP");
        m_urls.urls.clear();
    }

    // --- JSON save ---------------------------------------------------------------------

    void saveJson_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subfolder");
        QTest::newRow("plain") << "Vehicle" << "Vehicle";
        QTest::newRow("reserved characters") << "My Model: A/B" << "My Model_ A_B";
        QTest::newRow("all reserved") << "<>:\"/\\|?*" << "_________";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("dot dot") << ".." << "__";
        QTest::newRow("climbing") << "../../evil" << ".._.._evil";
        // The path shown in the completion box keeps its percent signs.
        QTest::newRow("percent") << "Plant %2 %6" << "Plant %2 %6";
    }

    void saveJson()
    {
        QFETCH(QString, name);
        QFETCH(QString, subfolder);
        MainWindow window;
        open(window, makeProject(name, {QStringLiteral("Engine"), QStringLiteral("Engine/Pump")}));
        test::ScriptedDialogs dialogs;
        const QString chosen = m_home + QStringLiteral("/json-out");
        QDir().mkpath(chosen);
        dialogs.paths.enqueue(chosen);
        window.saveAsJson();

        QCOMPARE(dialogs.requests.size(), 2);
        QCOMPARE(dialogs.requests.at(0).kind, DialogRequest::ExistingDirectory);
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Select Output Directory for JSON Export"));
        QCOMPARE(dialogs.requests.at(0).directory, m_home + QStringLiteral("/json-export"));
        const QString target = QDir(chosen).filePath(subfolder);
        QVERIFY2(QFileInfo::exists(target + QStringLiteral("/project.json")), qPrintable(filesUnder(chosen).join(',')));
        QCOMPARE(filesUnder(chosen).size(), 3);
        QCOMPARE(status(window), QStringLiteral("Saved 3 JSON file(s)"));
        const DialogRequest done = dialogs.requests.at(1);
        QCOMPARE(done.kind, DialogRequest::Information);
        QCOMPARE(done.title, QStringLiteral("Save"));
        QCOMPARE(done.textFormat, Qt::RichText);
        QCOMPARE(done.text,
                 QStringLiteral("<h3>Export Complete</h3><p>Successfully saved model to JSON files:</p><p><i>%1</i></p>"
                                "<h4>Files Created:</h4><ul><li><b>project.json</b> - Project manifest</li>"
                                "<li><b>2</b> domain file(s)</li></ul><h4>Statistics:</h4><ul><li>Classes: 2</li>"
                                "<li>Types: 0</li><li>Use Cases: 0</li><li>Diagrams: 0</li></ul>")
                     .arg(target.toHtmlEscaped()));
        QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(target)});
    }

    void saveJsonOverwriteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(QMessageBox::No);
        QTest::newRow("yes") << int(QMessageBox::Yes);
    }

    void saveJsonOverwriteQuestion()
    {
        QFETCH(int, answer);
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        const QString chosen = m_home + QStringLiteral("/json-out");
        const QString target = chosen + QStringLiteral("/Vehicle");
        QVERIFY(writeFile(target + QStringLiteral("/old.JSON"), "{}"));
        const QString before = status(window);
        test::ScriptedDialogs dialogs;
        dialogs.paths.enqueue(chosen);
        dialogs.buttons.enqueue(QMessageBox::StandardButton(answer));
        window.saveAsJson();

        const DialogRequest question = dialogs.requests.at(1);
        QCOMPARE(question.title, QStringLiteral("Save - Directory Has Existing Files"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QVERIFY(question.text.contains(QStringLiteral("contains <b>1</b> existing JSON file(s)")));
        QVERIFY(question.text.contains(QStringLiteral("<p><i>%1</i></p>").arg(target)));
        if (answer == QMessageBox::No) {
            QCOMPARE(dialogs.requests.size(), 2);
            QCOMPARE(filesUnder(chosen), QStringList{QStringLiteral("Vehicle/old.JSON")});
            QCOMPARE(status(window), before);
            QVERIFY(m_urls.urls.isEmpty());
        } else {
            QVERIFY(QFileInfo::exists(target + QStringLiteral("/project.json")));
            QCOMPARE(m_urls.urls.size(), 1);
        }
    }

    void saveJsonCancelledAndNoProject()
    {
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.saveAsJson();
        window.exportIdl();
        QCOMPARE(dialogs.shown(),
                 (QStringList{QStringLiteral("Save|No project is currently loaded.\nPlease open a Rhapsody project first."),
                              QStringLiteral("Export IDL|No project is currently loaded.\nPlease open a Rhapsody "
                                             "project first.")}));
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        const QString before = status(window);
        window.saveAsJson();  // no path queued: the dialog is cancelled
        QCOMPARE(dialogs.requests.size(), 3);
        QCOMPARE(status(window), before);
    }

    void saveJsonFailureNamesTheFile()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        const QString chosen = m_home + QStringLiteral("/json-out");
        // A folder where the manifest goes makes its write fail.
        QVERIFY(QDir().mkpath(chosen + QStringLiteral("/Vehicle/project.json")));
        test::ScriptedDialogs dialogs;
        dialogs.paths.enqueue(chosen);
        window.saveAsJson();
        QCOMPARE(status(window), QStringLiteral("JSON export failed"));
        const DialogRequest box = dialogs.requests.last();
        QCOMPARE(box.kind, DialogRequest::Warning);
        QCOMPARE(box.title, QStringLiteral("Save"));
        QVERIFY(box.text.startsWith(QStringLiteral("<h3>Export Failed</h3><p>Failed to save model to JSON:</p>")));
        QVERIFY2(box.text.contains(QStringLiteral("Files not written: <b>project.json</b>")), qPrintable(box.text));
        QVERIFY(m_urls.urls.isEmpty());
    }

    // --- IDL export --------------------------------------------------------------------

    void idlVersionFolder_data()
    {
        QTest::addColumn<QString>("sourceFile");
        QTest::addColumn<QString>("rhapsodyVersion");
        QTest::addColumn<QString>("folder");
        QTest::newRow("version folder") << "/models/ldm/v10.0.0/Vehicle.rpyx" << "8.1.5" << "v10.0.0";
        QTest::newRow("first match wins") << "/work/dev2/v3.1/Vehicle.rpyx" << "" << "v2";
        QTest::newRow("rhapsody major") << "/models/Vehicle.rpyx" << "8.1.5" << "v8";
        QTest::newRow("nothing") << "" << "" << "v1";
    }

    void idlVersionFolder()
    {
        QFETCH(QString, sourceFile);
        QFETCH(QString, rhapsodyVersion);
        QFETCH(QString, folder);
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}, sourceFile, rhapsodyVersion));
        test::ScriptedDialogs dialogs;
        window.exportIdl();
        const QString target = m_home + QStringLiteral("/idl-export/%1/IDL").arg(folder);
        QCOMPARE(filesUnder(target).size(), 1);
        QCOMPARE(status(window), QStringLiteral("Exported 1 IDL file(s)"));
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Export IDL"));
        QCOMPARE(dialogs.requests.at(0).text,
                 QStringLiteral("<h3>Export Complete</h3><p>Successfully exported <b>1</b> IDL file(s) to:</p>"
                                "<p><i>%1</i></p><h4>Statistics:</h4><ul><li>Classes: 1</li><li>Types: 0</li>"
                                "<li>Enums: 0</li><li>Operations: 0</li></ul>")
                     .arg(target));
    }

    void idlReplaceOnlyAfterYesAndSuccess_data()
    {
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("replaced");
        const QStringList nested{QStringLiteral("Engine"), QStringLiteral("Engine/Pump"), QStringLiteral("Body")};
        QTest::newRow("no keeps old") << nested << int(QMessageBox::No) << QString() << false;
        QTest::newRow("yes replaces") << nested << int(QMessageBox::Yes) << "Export IDL|" << true;
        QTest::newRow("nothing written keeps old")
            << QStringList{QStringLiteral("Empty!empty")} << int(QMessageBox::Yes)
            << "Export IDL|Export failed. No files were created.\nCheck that the output directory is writable." << false;
        QTest::newRow("no packages keeps old")
            << QStringList{} << int(QMessageBox::Yes)
            << "Export IDL|No subsystems found in the project.\nThere is nothing to export." << false;
    }

    void idlReplaceOnlyAfterYesAndSuccess()
    {
        QFETCH(QStringList, packages);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(bool, replaced);
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), packages));
        const QString target = m_home + QStringLiteral("/idl-export/v1/IDL");
        QVERIFY(writeFile(target + QStringLiteral("/Old.idl")));
        QVERIFY(writeFile(target + QStringLiteral("/sub/Older.IDL")));
        QVERIFY(writeFile(target + QStringLiteral("/notes.txt")));
        test::ScriptedDialogs dialogs;
        dialogs.buttons.enqueue(QMessageBox::StandardButton(answer));
        window.exportIdl();

        const DialogRequest question = dialogs.requests.at(0);
        QCOMPARE(question.title, QStringLiteral("Export IDL - Directory Exists"));
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QVERIFY(question.text.contains(QStringLiteral("<p><i>%1</i></p>").arg(target)));
        if (box.isEmpty())
            QCOMPARE(dialogs.requests.size(), 1);
        else
            QVERIFY2(dialogs.shown().at(1).startsWith(box), qPrintable(dialogs.shown().at(1)));

        const QStringList files = filesUnder(target);
        if (replaced) {
            QCOMPARE(files.size(), 4);  // three packages, notes.txt
            QVERIFY(files.contains(QStringLiteral("notes.txt")));
            QVERIFY(!files.contains(QStringLiteral("Old.idl")));
            QVERIFY(!files.contains(QStringLiteral("sub/Older.IDL")));
            QVERIFY(!files.filter(QStringLiteral("Pump")).isEmpty());  // the nested package
        } else {
            QCOMPARE(files, (QStringList{QStringLiteral("Old.idl"), QStringLiteral("notes.txt"),
                                         QStringLiteral("sub/Older.IDL")}));
        }
        // No staging folder stays behind.
        QCOMPARE(QDir(m_home + QStringLiteral("/idl-export/v1")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("IDL")});
    }

    void idlCannotCreateFolder()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        QVERIFY(writeFile(m_home + QStringLiteral("/idl-export/v1"), "not a folder"));
        test::ScriptedDialogs dialogs;
        window.exportIdl();
        QCOMPARE(dialogs.shown(), QStringList{QStringLiteral("Export IDL|Failed to create export directory:\n%1")
                                                  .arg(m_home + QStringLiteral("/idl-export/v1/IDL"))});
        QCOMPARE(dialogs.requests.at(0).kind, DialogRequest::Critical);
    }

    // --- Build IDL ---------------------------------------------------------------------

    void buildNotOnPath()
    {
        qputenv("PATH", "/nonexistent");
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        qputenv("PATH", m_path);
        QCOMPARE(dialogs.shown(),
                 QStringList{QStringLiteral("orlithdds-idl Not Found|Cannot build IDL because 'orlithdds-idl' was not "
                                            "found on PATH.\n\nInstall it, or add it to PATH, then restart Quillmar.")});
        QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/idl-export")));
    }

    void buildNoIdlFiles()
    {
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        QCOMPARE(dialogs.shown(),
                 QStringList{QStringLiteral("No IDL Files|No .idl files were found in the authoritative IDL folder for "
                                            "version 10.0.0.\n\nCreated:\n%1\n\nPopulate it with .idl files, then run "
                                            "Build IDL again.\n\nC++ output will be generated under:\n%2")
                                 .arg(idlFolder(), cxxFolder())});
        QVERIFY(QFileInfo(idlFolder()).isDir());
        QVERIFY(QFileInfo(cxxFolder()).isDir());
    }

    void buildGenerates_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("target");
        QTest::newRow("top") << "Engine.idl" << "Engine" << "idl___Engine";
        QTest::newRow("sub") << "sub/Engine.idl" << "sub/Engine" << "idl_sub_Engine";
        QTest::newRow("deeper") << "sub/x/Engine.idl" << "sub/x/Engine" << "idl_sub_x_Engine";
        QTest::newRow("two dots") << "a.b.idl" << "a.b" << "idl___a_b";
        QTest::newRow("upper suffix") << "Body.IDL" << "Body" << "idl___Body";
    }

    void buildGenerates()
    {
        QFETCH(QString, relative);
        QFETCH(QString, module);
        QFETCH(QString, target);
        const QString file = idlFolder() + QLatin1Char('/') + relative;
        QVERIFY(writeFile(file));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();

        const QString output = cxxFolder() + QLatin1Char('/') + module;
        QCOMPARE(QString::fromUtf8(readFile(log("generator.log"))).trimmed(),
                 QStringLiteral("%1|-l cpp -o %2 -I %3 %4").arg(QFileInfo(file).absolutePath(), output, idlFolder(), file));
        QString golden = QString::fromUtf8(readFile(goldenDir + QStringLiteral("/module-CMakeLists.txt")));
        golden.replace(QStringLiteral("idl___Engine"), target);
        QCOMPARE(QString::fromUtf8(readFile(output + QStringLiteral("/CMakeLists.txt"))), golden);
        QString top = QString::fromUtf8(readFile(goldenDir + QStringLiteral("/top-CMakeLists.txt")));
        top.replace(QStringLiteral("add_subdirectory(\"Engine\")"), QStringLiteral("add_subdirectory(\"%1\")").arg(module));
        QCOMPARE(QString::fromUtf8(readFile(cxxFolder() + QStringLiteral("/CMakeLists.txt"))), top);
        QCOMPARE(dialogs.requests.size(), 1);
        const DialogRequest done = dialogs.requests.at(0);
        QCOMPARE(done.kind, DialogRequest::Information);
        QCOMPARE(done.title, QStringLiteral("Code Generation Complete"));
        QCOMPARE(done.text, QStringLiteral("Generated C++ code for 1 IDL files."));
        QCOMPARE(done.informativeText,
                 QStringLiteral("Output: %1\n\nWould you like to build the generated code?").arg(cxxFolder()));
        QCOMPARE(done.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(done.defaultButton, QMessageBox::Yes);
        QVERIFY(!QFileInfo::exists(log("terminal.log")));
        QVERIFY(!QFileInfo::exists(cxxFolder() + QStringLiteral("/build.sh")));
    }

    void buildSecondRunKeepsModuleFiles()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/sub/Body.idl")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        const QString moduleFile = cxxFolder() + QStringLiteral("/Engine/CMakeLists.txt");
        QVERIFY(writeFile(moduleFile, "# edited by hand\n"));
        const QString topFile = cxxFolder() + QStringLiteral("/CMakeLists.txt");
        const QByteArray top = readFile(topFile);
        QVERIFY(top.endsWith("add_subdirectory(\"Engine\")\nadd_subdirectory(\"sub/Body\")\n"));
        QVERIFY(writeFile(topFile, "# stale\n"));
        window.buildIdlCpp();
        QCOMPARE(readFile(moduleFile), QByteArray("# edited by hand\n"));
        QCOMPARE(readFile(topFile), top);
        QCOMPARE(readFile(log("generator.log")).count('\n'), 4);
    }

    void buildGuardsCMakeText()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/a-b.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/a_b.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/x\")\nmessage(FATAL_ERROR boom)#.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/with space.idl")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();

        QVERIFY(readFile(cxxFolder() + QStringLiteral("/a-b/CMakeLists.txt")).contains("project(idl___a_b LANGUAGES CXX)"));
        QVERIFY(readFile(cxxFolder() + QStringLiteral("/a_b/CMakeLists.txt")).contains("project(idl___a_b_2 LANGUAGES CXX)"));
        const QByteArray top = readFile(cxxFolder() + QStringLiteral("/CMakeLists.txt"));
        QVERIFY2(top.endsWith("# Generated by Quillmar (Build IDL)\nadd_subdirectory(\"a-b\")\nadd_subdirectory(\"a_b\")\n"),
                 top.constData());
        const DialogRequest done = dialogs.requests.at(0);
        QCOMPARE(done.text, QStringLiteral("Generated C++ code for 2 IDL files."));
        QVERIFY2(done.informativeText.endsWith(
                     QStringLiteral("\n\nSkipped (name not usable in CMake):\nwith space.idl\nx\")\nmessage(FATAL_ERROR boom)#.idl")),
                 qPrintable(done.informativeText));
        QCOMPARE(readFile(log("generator.log")).count('\n'), 2);
    }

    void buildReportsUnwritableTopLevel()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        QVERIFY(QDir().mkpath(cxxFolder() + QStringLiteral("/CMakeLists.txt")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        QVERIFY2(dialogs.requests.at(0).informativeText.contains(
                     QStringLiteral("\n\nCould not write:\n%1/CMakeLists.txt (").arg(cxxFolder())),
                 qPrintable(dialogs.requests.at(0).informativeText));
    }

    void buildFailure()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/A.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/B_fail.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/C.idl")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        const QString file = idlFolder() + QStringLiteral("/B_fail.idl");
        QCOMPARE(dialogs.shown(), QStringList{QStringLiteral("Build Failed|orlithdds-idl failed for:\n%1\n\n(exit code 2)"
                                                             "\n\nOutput:\nerror: cannot parse B_fail.idl\n")
                                                  .arg(file)});
        QCOMPARE(dialogs.requests.at(0).kind, DialogRequest::Critical);
        QCOMPARE(readFile(log("generator.log")).count('\n'), 2);  // stopped at the failing file
        QVERIFY(QFileInfo::exists(cxxFolder() + QStringLiteral("/A/CMakeLists.txt")));
        QVERIFY(!QFileInfo::exists(cxxFolder() + QStringLiteral("/CMakeLists.txt")));
    }

    void buildCancelKillsGenerator()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        const QString pidFile = log("generator.pid");
        QFile::remove(pidFile);
        qputenv("FAKE_ORLITH_SLEEP", "600");
        qputenv("FAKE_ORLITH_PIDFILE", pidFile.toLocal8Bit());
        MainWindow window;
        test::ScriptedDialogs dialogs;
        // Press Cancel once the generator has really started.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &window, [&]() {
            if (!QFileInfo::exists(pidFile) || readFile(pidFile).trimmed().isEmpty())
                return;
            if (auto* progress = window.findChild<QProgressDialog*>()) {
                poll.stop();
                progress->cancel();
            }
        });
        poll.start(20);
        window.buildIdlCpp();
        qunsetenv("FAKE_ORLITH_SLEEP");
        qunsetenv("FAKE_ORLITH_PIDFILE");

        QCOMPARE(dialogs.shown(), QStringList{QStringLiteral("Build Canceled|IDL build was canceled.")});
        const pid_t pid = readFile(pidFile).trimmed().toInt();
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid, 0) != 0);  // gone and reaped
        QVERIFY(!QFileInfo::exists(cxxFolder() + QStringLiteral("/CMakeLists.txt")));
    }

    void buildFillsFromProject()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine"), QStringLiteral("Engine/Pump")}));
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        QCOMPARE(filesUnder(idlFolder()).size(), 2);
        QCOMPARE(dialogs.requests.at(0).text, QStringLiteral("Generated C++ code for 2 IDL files."));
    }

    void buildFillsFromModelSourceTree_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("depth");
        QTest::newRow("more files win") << 3 << 7 << "B" << 3;
        QTest::newRow("tie: first visited") << 5 << 5 << "A" << 3;
        QTest::newRow("14 folders up") << 1 << 0 << "A" << 14;
        QTest::newRow("15 folders up: not found") << 1 << 0 << "" << 15;
    }

    void buildFillsFromModelSourceTree()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, chosen);
        QFETCH(int, depth);
        QTemporaryDir tree;
        const QString source = tree.filePath(QStringLiteral("ldm/UK/GVA/v10.0.0"));
        for (int i = 0; i < first; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/A/IDL/sub/A%1.idl").arg(i)));
        for (int i = 0; i < second; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/B/IDL/B%1.idl").arg(i)));
        QVERIFY(writeFile(source + QStringLiteral("/C/Other/ignored.idl")));
        QString models = tree.path();
        for (int i = 0; i < depth; ++i)
            models += QStringLiteral("/d%1").arg(i);
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {}), models);
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        const QStringList files = filesUnder(idlFolder());
        if (chosen.isEmpty()) {
            QVERIFY(files.isEmpty());
            QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("No IDL Files"));
        } else {
            QCOMPARE(files.size(), chosen == QLatin1String("A") ? first : second);
            QVERIFY(files.first().startsWith(chosen == QLatin1String("A") ? QStringLiteral("sub/A") : QStringLiteral("B")));
        }
    }

    void buildScriptAndTerminal()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.buildIdlCpp();
        const QString script = cxxFolder() + QStringLiteral("/build.sh");
        QString golden = QString::fromUtf8(readFile(goldenDir + QStringLiteral("/build.sh")));
        golden.replace(QStringLiteral("@CXX@"), cxxFolder());
        QCOMPARE(QString::fromUtf8(readFile(script)), golden);
        QVERIFY(QFile::permissions(script) & QFileDevice::ExeUser);
        QVERIFY(QFileInfo(cxxFolder() + QStringLiteral("/build")).isDir());
        test::waitUntil([&] { return bool(QFileInfo::exists(log("terminal.log"))); });
        QCOMPARE(readFile(log("terminal.log")), QStringLiteral("-e\n%1\n").arg(script).toUtf8());
    }

    void buildScriptUnwritable()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        QVERIFY(QDir().mkpath(cxxFolder() + QStringLiteral("/build.sh")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.buildIdlCpp();
        QCOMPARE(dialogs.requests.size(), 2);
        QCOMPARE(dialogs.requests.at(1).title, QStringLiteral("Build IDL"));
        QVERIFY(dialogs.requests.at(1).text.startsWith(QStringLiteral("Cannot write the build script:\n")));
        // Give a wrongly started terminal time to write its record.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(log("terminal.log")));
    }
};

QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
