// The window's file commands: JSON save, IDL export and Build IDL, with the generator and
// the terminal replaced by the stand-ins in tests/fakes/bin.
#include "TestSupport.h"
#include "ui/WindowFixtures.h"
#include "widgets/ScriptedDialogs.h"

#include "model/JsonExporter.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyType.h"
#include "parser/ProjectLoader.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "ui/MainWindow.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QLabel>
#include <QProgressDialog>
#include <QThread>
#include <QtTest>

#include <csignal>

#include "main/QuillmarRun.h"

using namespace quillmar;
using test::makeProject;
using test::readFile;

namespace {

const QString fakesBin = QStringLiteral(QUILLMAR_FAKES_BIN);
const QString goldenDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/tests/fixtures/commands");

// Creates the parent folders, then replaces the file's content, and returns true only when the
// file opened and took all the bytes. A parent that cannot be made shows up as a failed open, so
// the result of mkpath is not looked at. The default content is an empty IDL module, enough where
// a test needs just some .idl file.
bool writeFile(const QString& path, const QByteArray& bytes = QByteArray("module M {};\n"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file and folder below the folder with its content ("/" for a folder): one export set.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // The map is sorted by relative path, so two snapshots can be compared with == whatever order
    // the disk lists its entries in. A folder that does not exist gives an empty map, which
    // differs from that of a folder with files.
    QMap<QString, QByteArray> entries;
    // Hidden entries are asked for, so a stray dot file inside an export set makes the comparison
    // fail instead of going unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Folders get an entry as well, so an empty folder that appears or disappears changes the
        // snapshot. Keys are relative to the folder, which lets sets from different places be
        // compared, such as the headless output with the window's.
        entries.insert(QDir(folder).relativeFilePath(path), info.isDir() ? QByteArray("/") : readFile(path));
    }
    return entries;
}

// Traces a trivial program. The result is 0 only when strace was found, could start and was
// allowed to trace; a missing program or a refused trace gives another value, so one comparison
// covers every reason to skip.
bool straceWorks()
{
    return QProcess::execute(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")})
        == 0;
}

// The child side of the kill test: opens the JSON project named by the environment, exports
// IDL answering Yes, and ends with 0 when the window reported the export as done.
const char* const childProjectVariable = "QUILLMAR_TEST_EXPORT_IDL_OF";

// Runs in a fresh process, started by runChild through main, so that it can be killed without
// ending the test run. The exit code 3 is none of the codes the kill loop accepts, so an export
// that fails without being killed stops that test.
int exportIdlInChild()
{
    test::ScriptedDialogs dialogs;
    MainWindow window;
    window.openProject(qEnvironmentVariable(childProjectVariable));
    // Queued after the project has been opened, so that the answer is there for the question about
    // an existing export folder. The old set is in place before each child starts, so that
    // question is expected.
    dialogs.buttons.enqueue(QMessageBox::Yes);
    window.exportIdl();
    return window.findChild<QLabel*>(QStringLiteral("statusLabel"))->text().startsWith(QLatin1String("Exported ")) ? 0 : 3;
}

// Lists files only, so empty folders do not count here; snapshot is the one to use when they
// matter. The sort is case-sensitive and puts capitals first, so expected lists must be written in
// that order: Old.idl, notes.txt, sub/Older.IDL.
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

// The cases share one home folder, one environment and one URL recorder. init wipes the output
// folders, the logs and the recorded URLs before each case, so a case may count files and log
// lines from zero. A case that changes HOME or PATH puts it back before its first check, since a
// failing check returns from the function at once.
class TestWindowCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Home folder of the isolated environment. idlCompleteBoxKeepsPercentInPath moves HOME for a
    // moment and uses this value to return to it.
    QString m_home;
    QByteArray m_path;
    test::UrlRecorder m_urls;
    // Numbers the model folders: the first project opened goes to models/1, the next to models/2.
    // It is not reset between cases, so a project never lands on the JSON files of an earlier one.
    int m_serial = 0;

    // Build IDL works in the folder of version 10.0.0 whatever project is open, while the IDL
    // export picks its version folder from the project. The build cases therefore use this path
    // and the export cases spell out their own, mostly v1.
    QString idlFolder() const { return m_home + QStringLiteral("/idl-export/v10.0.0/IDL"); }
    QString cxxFolder() const { return m_home + QStringLiteral("/idl-export/v10.0.0/cxx"); }
    QString log(const char* name) const { return m_tmp.filePath(QString::fromLatin1(name)); }

    // Makes the project the window's current one through the JSON open road.
    void open(MainWindow& window, const RhapsodyProject::Ptr& project, const QString& folder = QString())
    {
        const QString dir = folder.isEmpty() ? m_tmp.filePath(QStringLiteral("models/%1").arg(++m_serial)) : folder;
        // A failing QVERIFY leaves only this helper. The failure is recorded, but the calling test
        // runs on with a window that may have no project.
        QVERIFY(test::openThroughJson(window, project, dir));
    }

    QString status(MainWindow& window) const
    {
        return window.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        // Must follow isolateEnvironment: homePath reads HOME when it is called, and before that
        // call it would give the real home folder, in which init later deletes folders.
        m_home = QDir::homePath();
        m_path = fakesBin.toLocal8Bit() + ':' + qgetenv("PATH");
        qputenv("PATH", m_path);
        qputenv("FAKE_ORLITH_LOG", log("generator.log").toLocal8Bit());
        qputenv("FAKE_TERMINAL_LOG", log("terminal.log").toLocal8Bit());
        // Opening a file URL would start the desktop's file manager. With this handler the URL
        // goes to the recorder, where the save cases compare it with the target folder.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }

    // The handler points at a member of this object, so it is taken off while that member still
    // exists.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Runs before each data row, not just once per test function, so the rows of one table cannot
    // see each other's files either.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        QDir(m_home + QStringLiteral("/idl-export")).removeRecursively();
        QDir(m_home + QStringLiteral("/json-out")).removeRecursively();
        // The logs are counted by line or checked for being absent, so a line left from an earlier
        // case would give a wrong count.
        QFile::remove(log("generator.log"));
        QFile::remove(log("terminal.log"));
        // Repeats what the cases do themselves, because a case that failed halfway may not have
        // reached its own restore.
        qputenv("PATH", m_path);
        qunsetenv("FAKE_ORLITH_SLEEP");
        m_urls.urls.clear();
    }

    // --- JSON save ---------------------------------------------------------------------

    void saveJson_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subfolder");
        // Each reserved character turns into one underscore and the rest of the name stays. "My
        // Model: A/B" loses the colon and the slash and becomes "My Model_ A_B"; the name of nine
        // reserved characters becomes nine underscores.
        QTest::newRow("plain") << "Vehicle" << "Vehicle";
        QTest::newRow("reserved characters") << "My Model: A/B" << "My Model_ A_B";
        QTest::newRow("all reserved") << "<>:\"/\\|?*" << "_________";
        // Names made of dots alone mean the folder itself or its parent, so their dots are
        // replaced too. In "../../evil" just the slashes are: ".._.._evil" is one ordinary folder
        // name, and the save stays below the chosen folder.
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
        // Two packages with one class each, one nested in the other. That gives the numbers
        // checked below: two domain files and the manifest make three files, and the statistics
        // show two classes.
        open(window, makeProject(name, {QStringLiteral("Engine"), QStringLiteral("Engine/Pump")}));
        // Created after the project is open, so that the requests hold nothing but the dialogs of
        // the save.
        test::ScriptedDialogs dialogs;
        const QString chosen = m_home + QStringLiteral("/json-out");
        QDir().mkpath(chosen);
        dialogs.paths.enqueue(chosen);
        window.saveAsJson();

        // The folder choice and the completion box. No overwrite question comes between them,
        // because the subfolder for the model does not exist yet.
        QCOMPARE(dialogs.requests.size(), 2);
        QCOMPARE(dialogs.requests.at(0).kind, DialogRequest::ExistingDirectory);
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Select Output Directory for JSON Export"));
        // The proposed folder does not exist yet: the dialog starts in the home folder.
        QCOMPARE(dialogs.requests.at(0).directory, m_home);
        const QString target = QDir(chosen).filePath(subfolder);
        QVERIFY2(QFileInfo::exists(target + QStringLiteral("/project.json")), qPrintable(filesUnder(chosen).join(',')));
        QCOMPARE(filesUnder(chosen).size(), 3);
        QCOMPARE(status(window), QStringLiteral("Saved 3 JSON file(s)"));
        const DialogRequest done = dialogs.requests.at(1);
        QCOMPARE(done.kind, DialogRequest::Information);
        QCOMPARE(done.title, QStringLiteral("Save"));
        QCOMPARE(done.textFormat, Qt::RichText);
        // The expected text takes the path through a single arg call, so a name like "Plant %2 %6"
        // stays as it is. If the path were filled in before the counts, its %2 and %6 would be
        // taken for places to put them.
        QCOMPARE(done.text,
                 QStringLiteral("<h3>Export Complete</h3><p>Successfully saved model to JSON files:</p><p><i>%1</i></p>"
                                "<h4>Files Created:</h4><ul><li><b>project.json</b> - Project manifest</li>"
                                "<li><b>2</b> domain file(s)</li></ul><h4>Statistics:</h4><ul><li>Classes: 2</li>"
                                "<li>Types: 0</li><li>Use Cases: 0</li><li>Diagrams: 0</li></ul>")
                     .arg(target.toHtmlEscaped()));
        // The saved folder is opened once, and it is the model's own subfolder, not the folder
        // that was picked in the dialog.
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
        // The suffix is in capitals on purpose: the question must count this file as an existing
        // JSON file. It lies in the model's subfolder, since that is where the check looks, not in
        // the chosen folder.
        QVERIFY(writeFile(target + QStringLiteral("/old.JSON"), "{}"));
        const QString before = status(window);
        test::ScriptedDialogs dialogs;
        dialogs.paths.enqueue(chosen);
        // The path answers the folder dialog and the button answers the question after it. The
        // question is therefore request 1, and request 0 is the folder choice.
        dialogs.buttons.enqueue(QMessageBox::StandardButton(answer));
        window.saveAsJson();

        const DialogRequest question = dialogs.requests.at(1);
        QCOMPARE(question.title, QStringLiteral("Save - Directory Has Existing Files"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QVERIFY(question.text.contains(QStringLiteral("contains <b>1</b> existing JSON file(s)")));
        QVERIFY(question.text.contains(QStringLiteral("<p><i>%1</i></p>").arg(target)));
        // No must end the command without a trace: the old file stays alone, the status line keeps
        // its text from before and no folder is opened. The manifest is not written either, which
        // the exact file list shows.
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
        // Without a project both commands show their box and stop before a folder is asked for.
        // The shown list gives each box as its title, a bar and its text.
        window.saveAsJson();
        window.exportIdl();
        QCOMPARE(dialogs.shown(),
                 (QStringList{QStringLiteral("Save|No project is currently loaded.\nPlease open a Rhapsody project first."),
                              QStringLiteral("Export IDL|No project is currently loaded.\nPlease open a Rhapsody "
                                             "project first.")}));
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        const QString before = status(window);
        window.saveAsJson();  // no path queued: the dialog is cancelled
        // The two boxes from before the project was opened and the folder dialog. A cancelled
        // dialog brings no further box, and the status line stays as it was.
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
        // Looks at the last box, so the check does not depend on how many dialogs came before it.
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
        // A version found in the path of the source file comes before the Rhapsody version:
        // v10.0.0 is used although the project says 8.1.5.
        QTest::newRow("version folder") << "/models/ldm/v10.0.0/Vehicle.rpyx" << "8.1.5" << "v10.0.0";
        // The search goes from left to right and does not need a folder name to begin with the
        // version, so the end of "dev2" already gives v2 and v3.1 is not reached.
        QTest::newRow("first match wins") << "/work/dev2/v3.1/Vehicle.rpyx" << "" << "v2";
        // With no version in the path, the first number of the Rhapsody version is used, so 8.1.5
        // gives v8. If that is missing too, the folder is v1, which is why most cases below, whose
        // projects carry neither, look in idl-export/v1.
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
        // The completion box alone. The target folder is new for each row, so there is nothing to
        // ask about replacing.
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Export IDL"));
        QCOMPARE(dialogs.requests.at(0).text,
                 QStringLiteral("<h3>Export Complete</h3><p>Successfully exported <b>1</b> IDL file(s) to:</p>"
                                "<p><i>%1</i></p><h4>Statistics:</h4><ul><li>Classes: 1</li><li>Types: 0</li>"
                                "<li>Enums: 0</li><li>Operations: 0</li></ul>")
                     .arg(target));
    }

    // Placeholders in the home folder's path are shown as they are, not filled with numbers.
    void idlCompleteBoxKeepsPercentInPath()
    {
        const QString home = m_tmp.filePath(QStringLiteral("home %3 %5"));
        QVERIFY(QDir().mkpath(home));
        // The window finds its export folder through HOME at the time of the export, so changing
        // the variable here is enough to get percent signs into the path.
        qputenv("HOME", home.toLocal8Bit());
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}, QString(), QString()));
        test::ScriptedDialogs dialogs;
        window.exportIdl();
        // Put back before the first check, because a failing check returns at once and would leave
        // the other cases with the wrong home.
        qputenv("HOME", m_home.toLocal8Bit());
        QCOMPARE(dialogs.requests.size(), 1);
        QVERIFY2(dialogs.requests.at(0).text.contains(home + QStringLiteral("/idl-export/v1/IDL</i>")),
                 qPrintable(dialogs.requests.at(0).text));
        QVERIFY(dialogs.requests.at(0).text.contains(QStringLiteral("<li>Classes: 1</li>")));
    }

    void idlReplaceOnlyAfterYesAndSuccess_data()
    {
        QTest::addColumn<QStringList>("packages");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("replaced");
        // Three packages, one of them nested. The box column holds the beginning of the second box
        // as "title|text", and an empty string means that no second box may appear. The last two
        // rows answer Yes and still expect the old files, because an export without any file must
        // not replace anything.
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
        // The old set mixes suffixes in both cases, a subfolder and a file that is not IDL. A
        // replacement has to drop both IDL files and keep notes.txt.
        QVERIFY(writeFile(target + QStringLiteral("/sub/Older.IDL")));
        QVERIFY(writeFile(target + QStringLiteral("/notes.txt")));
        // Sets a known access that lets group and others read. A replacement folder that was
        // created private to its owner and then put in place would show up as a difference.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        // Read back instead of reusing the flags above, because the value that Qt reports also
        // holds the bits for the current user.
        const QFileDevice::Permissions access = QFileInfo(target).permissions();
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
        // The folder keeps the access it had, whether replaced or not.
        QCOMPARE(QFileInfo(target).permissions(), access);
        if (replaced) {
            // The old .idl files are gone in either case of the suffix and the other file has been
            // carried over, so the count is 3 + 1 = 4.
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

    // A file that cannot be written leaves the previous export exactly as it was, and the box
    // names the file and the reason.
    void idlFailureKeepsPrevious_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        // The reasons are the system's own texts for the two errors. One row fails on a single
        // file name, the other on the space of the whole disk.
        QTest::newRow("name too long") << "long" << "File name too long";
        QTest::newRow("small tmpfs") << "tmpfs" << "No space left on device";
    }

    void idlFailureKeepsPrevious()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        const QString versionFolder = m_home + QStringLiteral("/idl-export/v1");
        QVERIFY(QDir().mkpath(versionFolder));
        // Unmounts on every way out of the function, failing checks included. Otherwise the next
        // init would meet a mounted folder when it removes the export tree. It is declared before
        // the window and so destroyed after it, and dir stays empty until the mount has worked.
        struct Unmount {
            QString dir;
            ~Unmount()
            {
                if (!dir.isEmpty())
                    QProcess::execute(QStringLiteral("umount"), {dir});
            }
        } unmount;
        QStringList packages{QStringLiteral("Engine"), QStringLiteral("Engine/Pump"), QStringLiteral("Body")};
        QString failed;
        if (how == QLatin1String("long")) {
            // 300 characters are more than the 255 bytes that common Linux file systems allow for
            // one name, so this file can never be created. From here on failed holds the file
            // name; the package name is got back further down by cutting off the 8 characters of
            // "_PSM.idl".
            failed = QString(300, QLatin1Char('N'));
            // In second place among the names and second among the top-level packages, as
            // Engine/Pump goes inside Engine. The rename below relies on this when it takes
            // subsystem 1. Packages before and after it can be written, so the failure comes in
            // the middle of a set.
            packages.insert(1, failed);
            failed += QStringLiteral("_PSM.idl");
        } else {
            // Room for the old set and about one file more; every package brings a few pages.
            if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                             QStringLiteral("size=16k"), QStringLiteral("tmpfs"), versionFolder})
                != 0)
                QSKIP("cannot mount a tmpfs here");
            unmount.dir = versionFolder;
            // Adds Wide00 to Wide11, twelve packages that together need far more than the 16k of
            // the mount.
            for (int i = 0; i < 12; ++i)
                packages << QStringLiteral("Wide%1").arg(i, 2, 10, QLatin1Char('0'));
        }
        const QString target = versionFolder + QStringLiteral("/IDL");
        QVERIFY(writeFile(target + QStringLiteral("/Old.idl")));
        QVERIFY(writeFile(target + QStringLiteral("/notes.txt"), "kept\n"));
        // Taken after the old set is complete and before the export, and compared in full
        // afterwards: names, folders and contents.
        const QMap<QString, QByteArray> before = snapshot(target);

        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Vehicle"), packages);
        QString models;
        if (!failed.isEmpty()) {
            // The JSON save needs a file name of its own: the long name goes into the file's
            // text only, where the reader takes it from.
            project->subsystems.at(1)->name = QStringLiteral("Longname");
            models = m_tmp.filePath(QStringLiteral("models/long"));
            JsonExporter writer;
            QVERIFY(writer.exportProject(project, QDir(models)));
            const QString domain = models + QStringLiteral("/Longname.json");
            QByteArray text = readFile(domain);
            // Makes sure there is something to replace. Without it, a changed JSON layout would
            // leave the short name in place, the export would succeed and the cause would be hard
            // to find.
            QVERIFY(text.contains("\"Longname\""));
            text.replace("\"Longname\"", "\"" + failed.chopped(8).toUtf8() + "\"");
            QVERIFY(writeFile(domain, text));
        }
        if (how == QLatin1String("tmpfs")) {
            // Big enough that each file needs a page of its own and more.
            for (const RhapsodySubsystem::Ptr& package : project->subsystems) {
                // The name test sits in the loop condition, so packages other than the Wide ones
                // get no attributes and keep their small files.
                for (int a = 0; a < 120 && package->name.startsWith(QLatin1String("Wide")); ++a) {
                    auto attribute = std::make_shared<RhapsodyAttribute>();
                    attribute->name = QStringLiteral("measurementValueNumber%1").arg(a);
                    // Built from the package's own GUID, so attributes of the same number in
                    // different packages do not share one.
                    attribute->guid = package->guid + QStringLiteral("-a%1").arg(a);
                    attribute->type.name = QStringLiteral("int");
                    package->classes.first()->addAttribute(attribute);
                }
            }
        }
        MainWindow window;
        if (models.isEmpty())
            open(window, project);
        else
            window.openProject(models + QStringLiteral("/project.json"));
        // Stops here if opening failed. Otherwise the export would merely report a missing project
        // and the checks below would fail for the wrong reason.
        QVERIFY(window.currentProject());
        test::ScriptedDialogs dialogs;
        dialogs.buttons.enqueue(QMessageBox::Yes);
        // The exporter warns once per file it could not write; how many depends on the disk.
        static QStringList warnings;
        // The list is static because a message handler is a plain function pointer, and a lambda
        // that captures cannot be one. Being static, it still holds the lines of the previous data
        // row and has to be emptied.
        warnings.clear();
        // Stands in for the test framework's own handler during the export, so the expected
        // warnings are collected and do not reach the framework. It is taken off again before the
        // first check, which might return early.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings << text;
        });
        window.exportIdl();
        qInstallMessageHandler(previous);

        QCOMPARE(snapshot(target), before);
        QCOMPARE(QDir(versionFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("IDL")});
        QCOMPARE(status(window), QStringLiteral("IDL export failed"));
        // The question about the existing folder and the failure box.
        QCOMPARE(dialogs.requests.size(), 2);
        const DialogRequest box = dialogs.requests.at(1);
        QCOMPARE(box.kind, DialogRequest::Warning);
        QCOMPARE(box.title, QStringLiteral("Export IDL"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Export failed: ")), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("The previous export was left as it was:\n%1\n\n").arg(target)),
                 qPrintable(box.text));
        // With the long name it is known which file fails, so its name and reason are checked
        // together. On the full disk it is not known which files fail first, so only the reason
        // next to some file name is checked.
        if (!failed.isEmpty())
            QVERIFY2(box.text.contains(QStringLiteral("\n%1: %2").arg(failed, reason)), qPrintable(box.text));
        else
            QVERIFY2(box.text.contains(QStringLiteral("_PSM.idl: %1").arg(reason)), qPrintable(box.text));
        // One line per failed file, each also warned about in the log.
        const int named = int(box.text.count(QStringLiteral("_PSM.idl: ")));
        QVERIFY(named >= 1);
        QVERIFY2(box.text.startsWith(QStringLiteral("Export failed: %1 of ").arg(named)), qPrintable(box.text));
        QCOMPARE(warnings.size(), named);
        for (const QString& warning : std::as_const(warnings))
            QVERIFY2(warning.startsWith(QStringLiteral("IdlExporter: Failed to export")), qPrintable(warning));
    }

    // A folder of the old export where a new file goes: the other files could not be kept
    // beside the new set, so nothing changes and the box says why.
    void idlFolderWhereNewFileGoes()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine"), QStringLiteral("Body")}));
        const QString target = m_home + QStringLiteral("/idl-export/v1/IDL");
        // The export writes a file named Engine_PSM.idl, but the old set has a folder of that name
        // holding a file that is not IDL and so has to be kept. Both cannot exist in one set.
        QVERIFY(writeFile(target + QStringLiteral("/Engine_PSM.idl/keep.txt"), "kept\n"));
        QVERIFY(writeFile(target + QStringLiteral("/Old.idl")));
        const QMap<QString, QByteArray> before = snapshot(target);
        test::ScriptedDialogs dialogs;
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.exportIdl();
        QCOMPARE(snapshot(target), before);
        QCOMPARE(QDir(m_home + QStringLiteral("/idl-export/v1")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("IDL")});
        QCOMPARE(status(window), QStringLiteral("IDL export failed"));
        // Uses value(1), which gives an empty string when there is no second box, so the
        // comparison fails with a message instead of reading past the end of the list.
        QCOMPARE(dialogs.shown().value(1),
                 QStringLiteral("Export IDL|Export failed: the other files in\n%1\ncould not be kept (Engine_PSM.idl: cannot "
                                "create the folder). The previous export was left as it was.")
                     .arg(target));
    }

    void idlFileInFolderPlace()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        const QString target = m_home + QStringLiteral("/idl-export/v1/IDL");
        // A plain file stands where the IDL folder should be. The single box expected below shows
        // that no question about replacing comes first, and the file has to survive with its
        // content.
        QVERIFY(writeFile(target, "not a folder"));
        test::ScriptedDialogs dialogs;
        window.exportIdl();
        QCOMPARE(dialogs.shown(), QStringList{QStringLiteral("Export IDL|Failed to create export directory:\n%1").arg(target)});
        QCOMPARE(readFile(target), QByteArray("not a folder"));
        QCOMPARE(QDir(m_home + QStringLiteral("/idl-export/v1")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("IDL")});
    }

    // Temporary folders of runs that were stopped go; an old set moved aside comes back when
    // no export took its place.
    void idlEarlierRunsTidied()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        const QString version = m_home + QStringLiteral("/idl-export/v1");
        // There is no IDL folder here, only a set that was moved aside and two unfinished new
        // ones, one of them a plain file. The old set has to become IDL again, with its subfolder,
        // and the unfinished ones have to go.
        QVERIFY(writeFile(version + QStringLiteral("/.IDL-old-a1b2c3/Old.idl")));
        QVERIFY(writeFile(version + QStringLiteral("/.IDL-old-a1b2c3/sub/notes.txt"), "kept\n"));
        QVERIFY(writeFile(version + QStringLiteral("/.IDL-new-d4e5f6/Half.idl")));
        QVERIFY(writeFile(version + QStringLiteral("/.IDL-new-g7h8i9"), "a file"));
        test::ScriptedDialogs dialogs;
        // The question appears at all because the old set was put back first. Answering No then
        // shows that the tidying does not depend on the export being carried out.
        dialogs.buttons.enqueue(QMessageBox::No);
        window.exportIdl();
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Export IDL - Directory Exists"));
        QCOMPARE(filesUnder(version), (QStringList{QStringLiteral("IDL/Old.idl"), QStringLiteral("IDL/sub/notes.txt")}));

        // Now the restored set is replaced like any other: Old.idl goes, Engine_PSM.idl comes and
        // notes.txt is carried over unchanged.
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.exportIdl();
        QCOMPARE(status(window), QStringLiteral("Exported 1 IDL file(s)"));
        QCOMPARE(filesUnder(version), (QStringList{QStringLiteral("IDL/Engine_PSM.idl"), QStringLiteral("IDL/sub/notes.txt")}));
        QCOMPARE(readFile(version + QStringLiteral("/IDL/sub/notes.txt")), QByteArray("kept\n"));
    }

    // A run killed at any step of the switch leaves the complete old set or the complete new
    // one; whatever a killed run left beside it is gone after the next run.
    void idlKilledAtAnyStep()
    {
        if (!straceWorks())
            QSKIP("strace cannot trace here");
        const QString models = m_tmp.filePath(QStringLiteral("models/killed"));
        JsonExporter writer;
        QVERIFY(writer.exportProject(makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine"), QStringLiteral("Engine/Pump"),
                                                                              QStringLiteral("Body")}),
                                     QDir(models)));
        const QString version = m_home + QStringLiteral("/idl-export/v1");
        const QString target = version + QStringLiteral("/IDL");
        // Rebuilds IDL alone and leaves alone what a killed run has put beside it, so the next
        // child has to cope with the leftovers. The old Engine_PSM.idl has the name of a new file
        // but other content, so a mixture of the two sets cannot pass for either of them.
        const auto writeOldSet = [&] {
            QDir(target).removeRecursively();
            return writeFile(target + QStringLiteral("/Old.idl")) && writeFile(target + QStringLiteral("/Engine_PSM.idl"), "old\n")
                && writeFile(target + QStringLiteral("/sub/Older.IDL")) && writeFile(target + QStringLiteral("/sub/notes.txt"), "kept\n");
        };
        // Starts this same test program again with the environment variable set, which makes main
        // run the export and not the tests. With killAt above 0 it runs under strace and dies at
        // that call of the given kind; with 0 it runs undisturbed.
        const auto runChild = [&](const QString& call, int killAt) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(childProjectVariable), models + QStringLiteral("/project.json"));
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
            // LeakSanitizer cannot work under a tracer; a sanitizer build's child would fail at exit.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QString self = QCoreApplication::applicationFilePath();
            // The inject option sends SIGKILL at the chosen call, and -f extends the tracing to
            // threads and child processes. The trace itself is of no interest and goes to
            // /dev/null.
            if (killAt > 0)
                child.start(QStringLiteral("strace"),
                            {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                             QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(killAt),
                             self});
            else
                child.start(self, QStringList());
            child.waitForFinished(-1);
            // A process ended by a signal has no exit code of its own, so it is reported as -1,
            // which is also apart from the child's codes 0 and 3.
            return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        };

        QVERIFY(writeOldSet());
        const QMap<QString, QByteArray> oldSet = snapshot(target);
        QCOMPARE(runChild(QString(), 0), 0);
        const QMap<QString, QByteArray> newSet = snapshot(target);
        // The two reference sets must differ. If they were equal, the check in the loop would
        // accept every state and prove nothing.
        QVERIFY(newSet != oldSet);
        QVERIFY(newSet.contains(QStringLiteral("Engine_PSM.idl")) && newSet.contains(QStringLiteral("sub/notes.txt")));
        QVERIFY(!newSet.contains(QStringLiteral("Old.idl")));

        // strace counts the calls of each kind apart: the n-th call of every kind that
        // changes the folders, until a run gets past the last one.
        bool leftBehind = false;
        int killedAfterSwitch = 0;
        int runs = 0;
        for (const QString &call : {QStringLiteral("mkdir"), QStringLiteral("mkdirat"), QStringLiteral("rename"),
                                   QStringLiteral("renameat"), QStringLiteral("renameat2"), QStringLiteral("link"),
                                   QStringLiteral("linkat"), QStringLiteral("symlink"), QStringLiteral("symlinkat"),
                                   QStringLiteral("unlink"), QStringLiteral("unlinkat"), QStringLiteral("rmdir")}) {
            bool finished = false;
            // A run that ends with 0 was never killed, so n has passed the last call of this kind.
            // With three rename calls, for example, runs 1 to 3 are killed and run 4 finishes. A
            // kind that is not used finishes at n = 1, and the limit of 200 keeps a faulty child
            // from looping on.
            for (int n = 1; n <= 200 && !finished; ++n) {
                QVERIFY(writeOldSet());
                const int code = runChild(call, n);
                ++runs;
                // Killed shows either as -1 or as 137, which is 128 plus the 9 of SIGKILL. Another
                // code, such as the child's 3, means the export itself failed.
                QVERIFY2(code == 0 || code == -1 || code == 137, qPrintable(QString::number(code)));
                finished = code == 0;
                const QMap<QString, QByteArray> now = snapshot(target);
                // A missing or empty IDL folder matches neither set, so there must be no moment at
                // which the old set is gone and the new one is not yet in place.
                QVERIFY2(now == oldSet || now == newSet,
                         qPrintable(QStringLiteral("killed at %1 %2: %3").arg(call).arg(n).arg(QStringList(now.keys()).join(u' '))));
                // Counts the kills that came after the switch, while the run was still clearing
                // up. The check after the loops needs at least one, so that this stage is known to
                // have been hit.
                killedAfterSwitch += !finished && now == newSet;
                const QStringList beside = QDir(version).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
                leftBehind = leftBehind || beside.size() > 1;
            }
            QVERIFY2(finished, qPrintable(QStringLiteral("the export never got past its %1 calls").arg(call)));
        }
        // Each of the 12 kinds of call adds one finishing run, so more than 20 runs mean that at
        // least 9 were killed. Together with the next two checks this keeps the test from passing
        // without having tested anything.
        QVERIFY(runs > 20);
        QVERIFY(leftBehind);
        QVERIFY(killedAfterSwitch > 0);
        // Starts from the old set once more and without strace, so the result comes from an
        // ordinary run.
        QVERIFY(writeOldSet());
        QCOMPARE(runChild(QString(), 0), 0);
        // The run that finished tidied up after all the killed ones.
        QCOMPARE(QDir(version).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("IDL")});
        QCOMPARE(snapshot(target), newSet);
    }

    // The window's export of a JSON project is the headless road's, byte for byte: the window
    // keeps the GUID index the JSON reader filled, so types resolve to the packages that hold
    // them, not to the path text a reference carries.
    void idlOfJsonEqualsHeadless_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("nested");
        QTest::newRow("example") << "example"
                                 << QStringList{QStringLiteral("Navigation_Aids_PSM.idl"), QStringLiteral("Sensor_Calibration_PSM.idl"),
                                                QStringLiteral("Sensor_Fusion_PSM.idl")};
        QTest::newRow("reference into a nested package")
            << "nested" << QStringList{QStringLiteral("CommonDefinitionsPkg_PSM.idl")};
    }

    void idlOfJsonEqualsHeadless()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, nested);
        const QString models = m_tmp.filePath(QStringLiteral("models/headless-") + source);
        const QString example = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
        // The example names a profile under $OMROOT that is deliberately not shipped.
        const QRegularExpression profile(QStringLiteral("Package file not found: .*SysMLProfile_rpy"));
        JsonExporter writer;
        if (source == QLatin1String("example")) {
            // Has to be set before the load, and it covers a single message. The second load of
            // the example further down therefore sets it again.
            QTest::ignoreMessage(QtWarningMsg, profile);
            ProjectLoader loader;
            QVERIFY(loader.loadProject(example));
            QVERIFY(writer.exportProject(loader.project(), QDir(models)));
        } else {
            // A class refers to a type of a nested package by GUID, its path text naming the
            // package the way Rhapsody writes it.
            RhapsodyProject::Ptr project = makeProject(
                QStringLiteral("Fleet"), {QStringLiteral("SystemModel"), QStringLiteral("SystemModel/CommonDefinitionsPkg"),
                                          QStringLiteral("Vehicle")});
            auto speed = std::make_shared<RhapsodyType>();
            speed->name = QStringLiteral("T_Speed");
            speed->guid = QStringLiteral("GUID-type-speed");
            speed->setKind(TypeKind::Typedef);
            speed->baseType = QStringLiteral("double");
            // The type goes into the package nested in SystemModel, while the attribute that uses
            // it goes into Vehicle, the second top-level package. The reference carries both the
            // type's GUID and a path text, and the output shows which of the two was followed.
            project->subsystems.at(0)->subsystems.at(0)->addType(speed);
            auto attribute = std::make_shared<RhapsodyAttribute>();
            attribute->name = QStringLiteral("speed");
            attribute->guid = QStringLiteral("GUID-attribute-speed");
            attribute->type.name = QStringLiteral("T_Speed");
            attribute->type.guid = speed->guid;
            attribute->type.metaclass = QStringLiteral("Type");
            attribute->type.subsystem = QStringLiteral("SystemModel::CommonDefinitionsPkg");
            project->subsystems.at(1)->classes.first()->addAttribute(attribute);
            QVERIFY(writer.exportProject(project, QDir(models)));
        }
        const QString json = models + QStringLiteral("/project.json");
        const QString headless = m_tmp.filePath(QStringLiteral("headless-idl-") + source);
        // Clears what an earlier run may have left, because everything found in this folder is
        // taken as the expected set.
        QDir(headless).removeRecursively();
        const test::Run run = test::runQuillmar({QStringLiteral("-e"), headless, json});
        QCOMPARE(run.exitCode, 0);
        const QMap<QString, QByteArray> expected = snapshot(headless);
        QVERIFY(!expected.isEmpty());

        test::resetProcessState();
        MainWindow window;
        window.openProject(json);
        QVERIFY(window.currentProject());
        test::ScriptedDialogs dialogs;
        window.exportIdl();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.at(0).kind, DialogRequest::Information);
        const QStringList folders = QDir(m_home + QStringLiteral("/idl-export")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The name of the version folder depends on the project, so it is read from the disk.
        // Exactly one must exist, or first() could pick the wrong one.
        QCOMPARE(folders.size(), 1);
        const QString written = m_home + QStringLiteral("/idl-export/") + folders.first() + QStringLiteral("/IDL");
        const QMap<QString, QByteArray> actual = snapshot(written);
        // Both roads write the same packages, the nested ones included, and the same files.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(actual.value(it.key()) == it.value(),
                     qPrintable(it.key() + QLatin1Char('\n') + QString::fromUtf8(actual.value(it.key()))));
        // The loop above finds files that are missing or different, this one finds files that only
        // the window wrote. Together they compare the sets completely and still name the file at
        // fault, which comparing the two maps would not do.
        QStringList extra;
        for (const QString& name : actual.keys()) {
            if (!expected.contains(name))
                extra << name;
        }
        QCOMPARE(extra, QStringList());
        for (const QString& name : std::as_const(nested))
            QVERIFY2(expected.contains(name), qPrintable(name));
        if (source != QLatin1String("example")) {
            const QByteArray vehicle = actual.value(QStringLiteral("Vehicle_PSM.idl"));
            // The include and the scope must name the nested package that holds the type.
            // Following the path text would lead to SystemModel::CommonDefinitionsPkg instead.
            QVERIFY2(vehicle.contains("#include \"CommonDefinitionsPkg_PSM.idl\""), vehicle.constData());
            QVERIFY2(vehicle.contains("P_CommonDefinitionsPkg_PSM::T_Speed"), vehicle.constData());
            // The rest compares with a Rhapsody project, which exists for the example only.
            return;
        }

        // And the nested files are those of the window's export of the Rhapsody project.
        QTest::ignoreMessage(QtWarningMsg, profile);
        // Removes the first export, so that the second one meets no question and the listing below
        // again finds a single version folder.
        QVERIFY(QDir(m_home + QStringLiteral("/idl-export")).removeRecursively());
        test::resetProcessState();
        MainWindow imported;
        QVERIFY(imported.loadProjectAsync(example));
        // Loading goes on in a thread after the call returns. Both conditions are needed: the
        // thread has to be gone and its project has to be the window's current one before the
        // export can use it.
        test::waitUntil([&] { return !imported.findChild<QThread*>() && imported.currentProject(); });
        imported.exportIdl();
        const QStringList importedFolders = QDir(m_home + QStringLiteral("/idl-export")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(importedFolders.size(), 1);
        QCOMPARE(snapshot(m_home + QStringLiteral("/idl-export/") + importedFolders.first() + QStringLiteral("/IDL")), actual);
    }

    void idlCannotCreateFolder()
    {
        MainWindow window;
        open(window, makeProject(QStringLiteral("Vehicle"), {QStringLiteral("Engine")}));
        // Here the file stands one level higher, in place of the version folder, so the path to
        // IDL cannot be created at all. The message still names the full IDL path.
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
        // Restored before the checks, for the same reason as HOME above.
        qputenv("PATH", m_path);
        QCOMPARE(dialogs.shown(),
                 QStringList{QStringLiteral("orlithdds-idl Not Found|Cannot build IDL because 'orlithdds-idl' was not "
                                            "found on PATH.\n\nInstall it, or add it to PATH, then restart Quillmar.")});
        // The generator is looked for before any folder is made, so a build that cannot run leaves
        // no empty export tree.
        QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/idl-export")));
    }

    void buildNoIdlFiles()
    {
        MainWindow window;
        test::ScriptedDialogs dialogs;
        // No project is open, so there is nothing to fill the folder from. The command still
        // creates both folders, as its message says, and does not start the generator.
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
        // The target name is built from the subfolder and the file name. A file at the top gets
        // three underscores after idl, and sub/x/Engine.idl gives idl_sub_x_Engine. Dots turn into
        // underscores in the target, but the module folder keeps them, as a.b shows. The last row
        // has the suffix in capitals, which must be found as well.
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
        // The log line holds the folder of the IDL file, a bar and then the arguments. The include
        // path is the IDL root and not the file's own folder, even for a file in a subfolder.
        QCOMPARE(QString::fromUtf8(readFile(log("generator.log"))).trimmed(),
                 QStringLiteral("%1|-l cpp -o %2 -I %3 %4").arg(QFileInfo(file).absolutePath(), output, idlFolder(), file));
        QString golden = QString::fromUtf8(readFile(goldenDir + QStringLiteral("/module-CMakeLists.txt")));
        // The stored file is written for Engine at the top, so only the target name has to be
        // exchanged for the other rows. The top-level file needs the same for its add_subdirectory
        // line.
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
        // No button was queued for the question, and without a Yes neither the build script nor
        // the terminal may appear.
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
        // A module file that exists belongs to the user and must survive the second run. The
        // top-level file lists the modules and is written anew each time, so the stale text put
        // there below has to disappear.
        QVERIFY(writeFile(moduleFile, "# edited by hand\n"));
        const QString topFile = cxxFolder() + QStringLiteral("/CMakeLists.txt");
        const QByteArray top = readFile(topFile);
        QVERIFY(top.endsWith("add_subdirectory(\"Engine\")\nadd_subdirectory(\"sub/Body\")\n"));
        QVERIFY(writeFile(topFile, "# stale\n"));
        window.buildIdlCpp();
        QCOMPARE(readFile(moduleFile), QByteArray("# edited by hand\n"));
        QCOMPARE(readFile(topFile), top);
        // Two IDL files in two runs: the generator runs again for a file whose module folder
        // already exists.
        QCOMPARE(readFile(log("generator.log")).count('\n'), 4);
    }

    void buildGuardsCMakeText()
    {
        // a-b and a_b both turn into the target idl___a_b, and CMake does not allow two targets of
        // one name. The second one therefore gets the ending _2.
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/a-b.idl")));
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/a_b.idl")));
        // The quote and the line break in this name would end the quoted folder name in
        // add_subdirectory and add a command of their own. Such files are skipped and listed in
        // the box, and so is the name with a space.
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
        // The skipped files are not given to the generator either, so only two lines are logged.
        QCOMPARE(readFile(log("generator.log")).count('\n'), 2);
    }

    void buildReportsUnwritableTopLevel()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        // A folder where the top-level file goes makes its write fail. The completion box is still
        // the one shown, with the file that could not be written added to it.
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
        // The files are taken in order of name, so A is done before B_fail stops the run and C is
        // never started.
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
        // What was finished before the failure stays, but the top-level file is not written,
        // because it would describe an incomplete set.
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
        // The timer fires inside buildIdlCpp, which has to keep the event loop going while the
        // generator runs. The pid file may exist before its content does, so an empty one counts
        // as not started.
        connect(&poll, &QTimer::timeout, &window, [&]() {
            if (!QFileInfo::exists(pidFile) || readFile(pidFile).trimmed().isEmpty())
                return;
            if (auto* progress = window.findChild<QProgressDialog*>()) {
                // Stopped first, so that a later tick cannot press Cancel a second time.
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
        // Needed before the next check: text that is not a number gives 0, and kill with pid 0
        // addresses the test's own process group.
        QVERIFY(pid > 0);
        // Signal 0 sends nothing and just asks whether the process exists. A child that has ended
        // but was not waited for would still be found.
        QVERIFY(::kill(pid, 0) != 0);  // gone and reaped
        QVERIFY(!QFileInfo::exists(cxxFolder() + QStringLiteral("/CMakeLists.txt")));
    }

    void buildFillsFromProject()
    {
        MainWindow window;
        // The IDL folder is empty, so the build first fills it with the export of the open
        // project, one file for each of the two packages, and then generates from those.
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
        // The columns are the number of .idl files in A and in B, the folder that must win, and
        // how many folders the model lies below the root of the tree. With 3 against 7 files B
        // wins; with 5 each it is A.
        QTest::newRow("more files win") << 3 << 7 << "B" << 3;
        QTest::newRow("tie: first visited") << 5 << 5 << "A" << 3;
        // The search climbs from the model's folder towards the root. At depth 14 the fourteenth
        // step up reaches the folder that holds ldm; at depth 15 it stops one short and finds
        // nothing.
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
        // Lies beside A and B but in no folder named IDL, so it must not be counted or copied.
        QVERIFY(writeFile(source + QStringLiteral("/C/Other/ignored.idl")));
        QString models = tree.path();
        for (int i = 0; i < depth; ++i)
            models += QStringLiteral("/d%1").arg(i);
        MainWindow window;
        // The project has no packages, so it cannot fill the IDL folder itself and the search in
        // the tree has to do it. Saving the JSON into models sets the place where that search
        // begins.
        open(window, makeProject(QStringLiteral("Vehicle"), {}), models);
        test::ScriptedDialogs dialogs;
        window.buildIdlCpp();
        const QStringList files = filesUnder(idlFolder());
        if (chosen.isEmpty()) {
            QVERIFY(files.isEmpty());
            QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("No IDL Files"));
        } else {
            QCOMPARE(files.size(), chosen == QLatin1String("A") ? first : second);
            // The files keep their path below the IDL folder they came from: A's arrive as
            // sub/A0.idl and so on, B's directly at the top.
            QVERIFY(files.first().startsWith(chosen == QLatin1String("A") ? QStringLiteral("sub/A") : QStringLiteral("B")));
        }
    }

    void buildScriptAndTerminal()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        // Answers the question in the completion box whether the generated code should be built.
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.buildIdlCpp();
        const QString script = cxxFolder() + QStringLiteral("/build.sh");
        QString golden = QString::fromUtf8(readFile(goldenDir + QStringLiteral("/build.sh")));
        golden.replace(QStringLiteral("@CXX@"), cxxFolder());
        QCOMPARE(QString::fromUtf8(readFile(script)), golden);
        QVERIFY(QFile::permissions(script) & QFileDevice::ExeUser);
        QVERIFY(QFileInfo(cxxFolder() + QStringLiteral("/build")).isDir());
        // The terminal runs on its own and the command does not wait for it, so its log may appear
        // some time after buildIdlCpp has returned.
        test::waitUntil([&] { return bool(QFileInfo::exists(log("terminal.log"))); });
        QCOMPARE(readFile(log("terminal.log")), QStringLiteral("-e\n%1\n").arg(script).toUtf8());
    }

    void buildScriptUnwritable()
    {
        QVERIFY(writeFile(idlFolder() + QStringLiteral("/Engine.idl")));
        // A folder in place of the script makes the write fail after the code has been generated.
        // That gives two boxes: the completion box with its Yes and then the error.
        QVERIFY(QDir().mkpath(cxxFolder() + QStringLiteral("/build.sh")));
        MainWindow window;
        test::ScriptedDialogs dialogs;
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.buildIdlCpp();
        QCOMPARE(dialogs.requests.size(), 2);
        QCOMPARE(dialogs.requests.at(1).title, QStringLiteral("Build IDL"));
        QVERIFY(dialogs.requests.at(1).text.startsWith(QStringLiteral("Cannot write the build script:\n")));

        // Once the way is clear, a second run starts its terminal, which records elsewhere. A
        // terminal wrongly started by the first run was started before it and has recorded by
        // the time the second one has.
        QVERIFY(QDir(cxxFolder() + QStringLiteral("/build.sh")).removeRecursively());
        // The variable is read by the terminal that is started next, so it is changed before the
        // second run and set back afterwards.
        qputenv("FAKE_TERMINAL_LOG", log("terminal-second.log").toLocal8Bit());
        dialogs.buttons.enqueue(QMessageBox::Yes);
        window.buildIdlCpp();
        qputenv("FAKE_TERMINAL_LOG", log("terminal.log").toLocal8Bit());
        test::waitUntil([&] { return bool(QFileInfo::exists(log("terminal-second.log"))); });
        QVERIFY(!QFileInfo::exists(log("terminal.log")));
        QFile::remove(log("terminal-second.log"));
    }
};

int main(int argc, char* argv[])
{
    // Sets up the application object. The child needs it as well, since it creates a window, so
    // the test for the variable comes after this line.
    QTEST_MAIN_SETUP()
    if (qEnvironmentVariableIsSet(childProjectVariable))
        return exportIdlInChild();
    TestWindowCommands tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_windowcommands.moc"
