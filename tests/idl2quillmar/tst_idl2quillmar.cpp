// The idl2quillmar program end to end: command line, reports, exit codes, written files.

#include "TestSupport.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// What one run of the program left behind. An exitCode of -1 means that it did not start or
// finish, -2 that it crashed; neither can be taken for the 0 or 1 the tests expect.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The input most tests share: its output is the two domains P_Alarms_PSM and P_Common_PSM.
// quietReport() and writtenProject() spell out its counts and GUIDs, so a change to these files
// means new numbers there.
QString relationsFolder()
{
    return quillmar::test::fixturePath(QStringLiteral("idl2quillmar/relations"));
}

// Creates the missing parent folders first, so a test can name a file such as "sub/c.idl" straight
// away. write() returns the number of bytes taken or -1, hence the comparison with the size; empty
// content succeeds with 0 == 0.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// A file that cannot be opened reads as empty, just like an empty file. Callers compare the
// content with something that is not empty, so a missing file shows up as a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A missing file, broken JSON or a document that is no object gives an empty object. Look-ups in
// it return empty strings and arrays, which then fail the caller's comparison.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// File contents by name, with the run's time stamps masked.
QMap<QString, QByteArray> maskedFiles(const QString &dir)
{
    // Group 1 holds the key, the colon and the opening quote, and the replacement puts it back:
    // "buildNumber": "17" becomes "buildNumber": "<masked>". The \s* allows for the space of the
    // indented form and for its absence in the compact one.
    static const QRegularExpression stamps(
        QStringLiteral("(\"(?:exportedAt|buildNumber)\":\\s*\")[^\"]*\""));
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a stray dot file in the output folder would change the keys
    // that the tests compare.
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        QString text = QString::fromUtf8(readFile(QDir(dir).filePath(name)));
        text.replace(stamps, QStringLiteral("\\1<masked>\""));
        files.insert(name, text.toUtf8());
    }
    return files;
}

// Links linkPath to a regular file that cannot be opened for reading. Root may read any
// file, so a write-only kernel attribute serves; other users get a file without permissions.
bool makeUnreadable(const QString &linkPath)
{
    for (const char *candidate : {"/sys/bus/pci/rescan", "/sys/bus/pci/drivers_probe",
                                  "/sys/class/zram-control/hot_remove"}) {
        const QString target = QString::fromLatin1(candidate);
        QFile probe(target);
        // Opening the file is the real test, since permission bits do not stop root. Candidates
        // that do not exist here or that can be read are passed over.
        if (QFileInfo(target).isFile() && !probe.open(QIODevice::ReadOnly))
            return QFile::link(target, linkPath);
    }
    if (!writeFile(linkPath, "module M { };\n"))
        return false;
    // Taking the permissions away does not stop root, so the file is probed once more. A false
    // result tells the caller to skip its test instead of failing it.
    QFile::setPermissions(linkPath, QFileDevice::Permissions());
    QFile probe(linkPath);
    return !probe.open(QIODevice::ReadOnly);
}

// The example project: the .rpyx nearest to the top of examples/ (a backup copy in a
// subfolder lies deeper).
QString exampleProject()
{
    QStringList found;
    QDirIterator it(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples"), {QStringLiteral("*.rpyx")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    // Directory iteration has no fixed order, so the paths are sorted by depth and then by name.
    // They share the examples/ prefix, so counting slashes compares depth: examples/a/m.rpyx comes
    // before examples/a/old/b.rpyx, whatever the file names are.
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        const int da = int(a.count(QLatin1Char('/')));
        const int db = int(b.count(QLatin1Char('/')));
        return da != db ? da < db : a < b;
    });
    // value(0) gives an empty string when nothing was found, and the caller skips its test on
    // that.
    return found.value(0);
}

// Runs quillmar -e on a project; true when it exits 0.
bool exportIdl(const QString &project, const QString &outputDir, QString *errors = nullptr)
{
    QProcess quillmar;
    // The program has a window and needs a Qt platform even for a command line export; the
    // offscreen one works without a display. The rest of the environment is passed on unchanged,
    // including what the test set up for itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quillmar.setProcessEnvironment(env);
    quillmar.start(QStringLiteral(QUILLMAR_PROGRAM), {QStringLiteral("-e"), outputDir, project});
    // -1 waits without a time limit in place of the 30 seconds QProcess uses by default. A program
    // that cannot be started returns false.
    const bool finished = quillmar.waitForFinished(-1);
    // The error text is handed over whatever the outcome, so a caller can look at the warnings of
    // an export that succeeded.
    if (errors)
        *errors = QString::fromUtf8(quillmar.readAllStandardError());
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    return finished && quillmar.exitStatus() == QProcess::NormalExit && quillmar.exitCode() == 0;
}

// The names an IDL folder declares, by kind.
struct IdlNames
{
    // Names are pooled over the files of a folder, without the struct or file they come from. A
    // name that moved to another struct still counts as present.
    QSet<QString> structs;
    QSet<QString> members;
    // Members marked @key; these names are in members as well.
    QSet<QString> keys;
    QSet<QString> enumerators;
};

IdlNames namesIn(const QString &dir)
{
    // Comments go first, because a brace or semicolon inside one would cut a body in the wrong
    // place. The option lets a block comment run over several lines, while [^\n]* still ends a
    // line comment at the end of its line.
    static const QRegularExpression comments(QStringLiteral("//[^\n]*|/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // A body runs to the first closing brace. Group 1 is the name and group 2 the text between the
    // braces, which is then split into members or enumerators.
    static const QRegularExpression structRe(QStringLiteral("\\bstruct\\s+(\\w+)\\s*\\{([^}]*)\\}"));
    static const QRegularExpression enumRe(QStringLiteral("\\benum\\s+(\\w+)\\s*\\{([^}]*)\\}"));
    // The member name is the last word before any array dimensions: "string<20> A_cells[4][2]"
    // gives A_cells.
    static const QRegularExpression lastWord(QStringLiteral("(\\w+)\\s*(?:\\[[^\\]]*\\]\\s*)*$"));
    // An enumerator is the first word after any annotations: "@value(3) L_Ok" gives L_Ok, and
    // "L_Ok = 3" does too.
    static const QRegularExpression firstWord(QStringLiteral("^\\s*(?:@\\w+(?:\\([^)]*\\))?\\s*)*(\\w+)"));
    IdlNames names;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QString text = QString::fromUtf8(readFile(QDir(dir).filePath(file)));
        text.remove(comments);
        for (auto it = structRe.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            names.structs.insert(m.captured(1));
            const QStringList parts = m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                const QRegularExpressionMatch w = lastWord.match(part.trimmed());
                // The text after the last semicolon of a body is white space; it has no word and
                // is passed over.
                if (!w.hasMatch())
                    continue;
                names.members.insert(w.captured(1));
                // An annotation stands in front of its member, after the previous semicolon, so it
                // lies in the same part as the name it marks.
                if (part.contains(QLatin1String("@key")))
                    names.keys.insert(w.captured(1));
            }
        }
        for (auto it = enumRe.globalMatch(text); it.hasNext();) {
            const QStringList parts = it.next().captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                const QRegularExpressionMatch w = firstWord.match(part);
                if (w.hasMatch())
                    names.enumerators.insert(w.captured(1));
            }
        }
    }
    return names;
}

// The names of first that second lacks, as one text for a failure message.
QString missing(const QSet<QString> &first, const QSet<QString> &second)
{
    // The comparison goes one way: names that second has in addition are not reported, since an
    // export may declare more than was read. An empty result means that nothing was lost.
    QStringList lost = QStringList(first.begin(), first.end());
    lost.erase(std::remove_if(lost.begin(), lost.end(),
                              [&](const QString &n) { return second.contains(n); }),
               lost.end());
    // A QSet has no fixed order; sorting keeps the failure message the same from run to run.
    std::sort(lost.begin(), lost.end());
    return lost.join(QLatin1Char(' '));
}

// Empty when idlc is not on the PATH. The tests that compile ask this after their other checks,
// because QSKIP leaves the test function at once and what follows would not run.
QString idlcPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("idlc"));
}

// Result of one idlc call. As in Run, -1 stands for a compiler that did not start or finish and -2
// for a crash, so a test that asks for 0 fails in both cases.
struct Compiled
{
    int exitCode = -1;
    QString output;
};

// Compiles one IDL file with idlc, the output folder of an export on the include path.
Compiled compileIdl(const QString &file, const QString &includeDir, const QString &scratch,
                    const QStringList &options = {})
{
    QProcess idlc;
    // Both output streams go into one text, so a single readAll() gives the messages, whichever
    // stream they were written to.
    idlc.setProcessChannelMode(QProcess::MergedChannels);
    // Extra options come before the fixed ones. The generated C files go to the scratch folder,
    // which keeps the exported folder as it was for the next file; -I lets one exported file
    // include another.
    idlc.start(idlcPath(), options + QStringList{QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"),
                                                 scratch, QStringLiteral("-I"), includeDir, file});
    Compiled result;
    if (!idlc.waitForFinished(-1))
        return result;
    result.exitCode = idlc.exitStatus() == QProcess::NormalExit ? idlc.exitCode() : -2;
    result.output = QString::fromLocal8Bit(idlc.readAll());
    return result;
}

} // namespace

// Runs the built program as a child process and looks at what a user would see: exit code, the two
// output streams and the written files. The later tests go all the way round: IDL to JSON with
// run(), JSON back to IDL through quillmar, then idlc over the result. They take their folders
// from newDir(), so no test depends on the output of another.
class TestIdl2Quillmar : public QObject
{
    Q_OBJECT

private:
    // Holds the folders the tests make and is also given to isolateEnvironment(). It is deleted
    // with the test object, together with its content.
    QTemporaryDir m_tmp;
    // Goes up with each newDir() and is not reset between tests, so no folder name comes twice.
    int m_counter = 0;

    // A new, empty folder: d1, d2 and so on inside m_tmp.
    QString newDir()
    {
        const QString path = m_tmp.filePath(QStringLiteral("d%1").arg(++m_counter));
        QDir().mkpath(path);
        return path;
    }

    // Runs idl2quillmar to its end and collects both streams. Without a working folder the child
    // inherits the test's own; tests of relative paths pass one. There is no time limit here, so a
    // hang ends with the test's own time-out.
    Run run(const QStringList &args, const QString &workingDir = QString())
    {
        QProcess process;
        process.setProgram(QStringLiteral(IDL2QUILLMAR_PROGRAM));
        process.setArguments(args);
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
        process.start();
        Run result;
        // With no time limit, false means that the program did not start or could not be waited
        // for. The result keeps its -1 and empty texts, and the caller's check of the exit code
        // fails.
        if (!process.waitForFinished(-1)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // A crash is turned into -2, because QProcess gives no valid exit code for it and the
        // tests expect 1 for a reported error.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Three files in an order that tells case-sensitive sorting, plus entries to ignore.
    QString orderFolder()
    {
        // Needs a file system that tells upper from lower case. Sorted by character code the order
        // is A.idl, a.IDL, b.idl, and the suffix .IDL counts as .idl.
        const QString dir = newDir();
        writeFile(dir + QStringLiteral("/A.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n");
        // The enumeration and the typedef make two types, the member of type C_A in another module
        // makes a composition, and the dimension N, declared nowhere, brings the warning about the
        // array.
        writeFile(dir + QStringLiteral("/a.IDL"),
                  "module P_B_PSM {\n enum T_E { L_X };\n typedef long T_L;\n"
                  " struct C_B { C_A A_a; double A_arr[N]; };\n};\n");
        // Declares P_A_PSM a second time, so its struct must join the package that A.idl started.
        writeFile(dir + QStringLiteral("/b.idl"), "module P_A_PSM { struct C_C { long A_c; }; };\n");
        // From here on come the entries that must not be read: a hidden file, a file in a
        // subfolder, another suffix and a folder named like an IDL file. The report would count
        // more than 3 files if one of them got through.
        writeFile(dir + QStringLiteral("/.hidden.idl"), "module P_Hidden { struct C_H { long x; }; };\n");
        writeFile(dir + QStringLiteral("/sub/c.idl"), "module P_Sub { struct C_S { long x; }; };\n");
        writeFile(dir + QStringLiteral("/notes.txt"), "module P_Txt { };\n");
        QDir().mkpath(dir + QStringLiteral("/x.idl"));
        return dir;
    }

private slots:
    void initTestCase()
    {
        quillmar::test::failOnUnexpectedWarnings();
        QVERIFY(quillmar::test::isolateEnvironment(m_tmp));
    }

    void init() { quillmar::test::failOnUnexpectedWarnings(); }

    void help()
    {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QLatin1String("Convert OMG IDL files into Quillmar-compatible JSON.")));
        // Looked up piece by piece, so the text around the options may change freely. The last one
        // is the default output folder, which defaultOutputDirectory() checks in practice.
        for (const char *option : {"--input-dir <directory>", "-i,", "--output-dir <directory>",
                                   "--project-name <name>", "--uuid-namespace <uuid>",
                                   "--compact", "--verbose", "./quillmar-export"})
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
    }

    void version()
    {
        const Run r = run({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        // Compared as a whole, so a new version number has to be entered here as well.
        QCOMPARE(r.out.trimmed(), QStringLiteral("idl2quillmar 1.0.0"));
    }

    void commandLineErrors()
    {
        Run r = run({});
        QCOMPARE(r.exitCode, 1);
        // The message comes first and the usage text follows it on the error stream; standard
        // output stays empty for whoever reads it from a script.
        QVERIFY(r.err.startsWith(QLatin1String("Error: --input-dir is required.\n\nUsage:")));
        QVERIFY(r.out.isEmpty());

        r = run({QStringLiteral("-i"), QStringLiteral("no/such/dir")});
        QCOMPARE(r.exitCode, 1);
        // The path is repeated as it was typed, relative, and the message is the whole error text:
        // no usage follows here.
        QCOMPARE(r.err, QStringLiteral("Error: Input directory does not exist: no/such/dir\n"));

        const QString fixtures = relationsFolder();
        const QString out = newDir();
        // Both values must be refused with the same message, which repeats the value as given.
        for (const QString &value : {QStringLiteral("nonsense"),
                                     QStringLiteral("00000000-0000-0000-0000-000000000000")}) {
            r = run({QStringLiteral("-i"), fixtures, QStringLiteral("-o"), out,
                     QStringLiteral("--uuid-namespace"), value});
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.err, QStringLiteral("Error: Invalid UUID namespace: ") + value
                                + QLatin1Char('\n'));
        }
        // The namespace is checked before anything is written, so the folder that both runs were
        // given is still empty.
        QVERIFY(QDir(out).isEmpty());

        const QString empty = newDir();
        // A folder with the right suffix and a hidden file are not input, so for the program this
        // folder holds no IDL at all.
        QDir().mkpath(empty + QStringLiteral("/x.idl"));
        writeFile(empty + QStringLiteral("/.hidden.idl"), "module M {};\n");
        r = run({QStringLiteral("--input-dir"), empty});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: No .idl files found in ") + empty + QLatin1Char('\n'));

        r = run({QStringLiteral("-i"), fixtures, QStringLiteral("--no-such-option")});
        QCOMPARE(r.exitCode, 1);
        // An option that lacks its value is an error as well, not a run with an empty folder name.
        r = run({QStringLiteral("-i")});
        QCOMPARE(r.exitCode, 1);
    }

    void unreadableFile()
    {
        const QString dir = newDir();
        const QString bad = dir + QStringLiteral("/z.idl");
        if (!makeUnreadable(bad))
            QSKIP("no unreadable file can be made here");
        // %1 stands twice in the text, and one arg() call fills both places with the same path.
        const QString failure =
            QStringLiteral("Error parsing %1: Cannot open file: %1\n").arg(bad);
        const QString out = newDir();

        // Alone: nothing to convert.
        Run r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        // The whole error text is compared: one line for the file, then the line that ends the
        // run. The output folder must stay empty, without even a manifest.
        QCOMPARE(r.err, failure + QStringLiteral("Error: No IDL files could be parsed successfully.\n"));
        QVERIFY(r.out.isEmpty());
        QVERIFY(QDir(out).isEmpty());

        // Beside a good file: reported, skipped, and the run succeeds.
        QVERIFY(writeFile(dir + QStringLiteral("/a.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n"));
        r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        // One good file is enough for success. This differs from a file that was opened but ends
        // too early: cutOffFileIsReported() expects exit code 1 for that.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.startsWith(failure + QStringLiteral("Warning: 1 file(s) had parse errors.\n")),
                 qPrintable(r.err));
        // Files counts the files that were found, the unreadable one included: a.idl and z.idl
        // make 2.
        QVERIFY(r.out.startsWith(QLatin1String("\nExport complete:\n  Files:          2\n")));

        // In verbose mode the failure moves to the file's own "Parsing:" line on standard output,
        // and the error stream keeps just the summary. The last two checks make sure that it is
        // not reported twice.
        r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out, QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("  Parsing: a.idl ... OK (0 typedefs, 0 enums, 1 structs)\n"
                                               "  Parsing: z.idl ... ERROR: Cannot open file: %1\n"
                                               "\nBuilding Quillmar model")
                                    .arg(bad)),
                 qPrintable(r.out));
        QVERIFY(r.err.startsWith(QLatin1String("Warning: 1 file(s) had parse errors.\n")));
        QVERIFY(!r.err.contains(QLatin1String("Error parsing")));
    }

    void verboseReport()
    {
        const QString in = orderFolder();
        // Neither this folder nor its parent exists yet, so the program has to create both.
        const QString out = m_tmp.filePath(QStringLiteral("verbose/out"));
        const Run r = run({QStringLiteral("-i"), in, QStringLiteral("-o"), out,
                           QStringLiteral("-p"), QStringLiteral("Demo"),
                           QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 0);
        // The whole report is compared, blank lines and column widths included. For orderFolder()
        // the counts are: types T_E and T_L; classes C_A, C_B and C_C; attributes A_x, A_a, A_arr
        // and A_c; one composition, from C_B to C_A. Three files give two subsystems because b.idl
        // joins the package of A.idl.
        const QString expected = QStringLiteral(
            "Found 3 IDL files in %1\n"
            "  Parsing: A.idl ... OK (0 typedefs, 0 enums, 1 structs)\n"
            "  Parsing: a.IDL ... OK (1 typedefs, 1 enums, 1 structs)\n"
            "    Warning: struct C_B: array dimension [N] of member A_arr not kept\n"
            "  Parsing: b.idl ... OK (0 typedefs, 0 enums, 1 structs)\n"
            "\nBuilding Quillmar model \"Demo\" ...\n"
            "    Note: module P_A_PSM of b.idl merged into the package of an earlier file\n"
            "  Subsystems:     2\n"
            "  Types:          2\n"
            "  Classes:        3\n"
            "  Attributes:     4\n"
            "  Dependencies:   0\n"
            "  Compositions:   1\n"
            "  Aggregations:   0\n"
            "  Generalizations:0\n"
            "  Ref. Assocs:    0\n"
            "  Command Deps:   0\n"
            "\nExporting JSON to %2 ...\n"
            "\nExport complete:\n"
            "  Files:          3\n"
            "  Domains:        2\n"
            "  Classes:        3\n"
            "  Types:          2\n"
            "  Compositions:   1\n"
            "  Aggregations:   0\n"
            "  Generalizations:0\n"
            "  Ref. Assocs:    0\n"
            "  Command Deps:   0\n"
            "  Output:         %2\n")
                                     .arg(in, out);
        QCOMPARE(r.out, expected);
        QVERIFY(!r.err.contains(QLatin1String("Error")));

        // The output folder was created with its parents; the two modules are two domains.
        const QJsonObject manifest = readJson(out + QStringLiteral("/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("$schema")).toString(),
                 QStringLiteral("quillmar-project-v1"));
        // The list names the written domain files, without project.json itself.
        QCOMPARE(manifest.value(QStringLiteral("domains")).toArray(),
                 QJsonArray({QStringLiteral("P_A_PSM.json"), QStringLiteral("P_B_PSM.json")}));
        const QJsonObject merged = readJson(out + QStringLiteral("/P_A_PSM.json"));
        // C_A from A.idl and C_C from b.idl, now in one domain file.
        QCOMPARE(merged.value(QStringLiteral("classes")).toArray().size(), 2);
    }

    void quietReport()
    {
        const QString out = newDir() + QStringLiteral("/out");
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 0);
        // The report starts right at the summary: the lines about finding, parsing and building
        // belong to verbose mode. Between them these counts cover each kind of relation, so a kind
        // that is no longer recognised changes a number here.
        QVERIFY(r.out.startsWith(QLatin1String("\nExport complete:\n  Files:          3\n"
                                               "  Domains:        2\n  Classes:        8\n"
                                               "  Types:          4\n  Compositions:   2\n"
                                               "  Aggregations:   2\n  Generalizations:2\n"
                                               "  Ref. Assocs:    2\n  Command Deps:   1\n")));
        // The block above and this line are checked from the two ends of the text. The output path
        // is printed as it was given.
        QVERIFY(r.out.endsWith(QStringLiteral("  Output:         ") + out + QLatin1Char('\n')));
        QVERIFY(!r.err.contains(QLatin1String("Error")));
        QVERIFY(!r.err.contains(QLatin1String("Warning")));
        // Notes about merged modules, as verboseReport() expects them, are left to verbose mode.
        QVERIFY(!r.out.contains(QLatin1String("Note:")));
    }

    void writtenProject()
    {
        const QString out = newDir();
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out,
                           QStringLiteral("-p"), QStringLiteral("Demo")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject manifest = readJson(out + QStringLiteral("/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("name")).toString(), QStringLiteral("Demo"));
        // Computed independently with Python's uuid.uuid5 in the default namespace.
        QCOMPARE(manifest.value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID 453E6E65-6EF3-5A2C-9313-989B808E0932"));
        const QJsonObject version = manifest.value(QStringLiteral("version")).toObject();
        QCOMPARE(version.value(QStringLiteral("rhapsodyVersion")).toString(),
                 QStringLiteral("idl2quillmar"));
        QCOMPARE(version.value(QStringLiteral("language")).toString(), QStringLiteral("IDL"));

        const QJsonObject alarms = readJson(out + QStringLiteral("/P_Alarms_PSM.json"));
        QCOMPARE(alarms.value(QStringLiteral("$schema")).toString(),
                 QStringLiteral("quillmar-domain-v1"));
        // Name-based GUIDs come out the same on each run, so they are fixed here as text. A change
        // in how the name for a GUID is put together would give existing projects new identities,
        // and this comparison shows it.
        QCOMPARE(alarms.value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID 1F358F0B-111A-5221-BDF8-439B5F5B3EC2"));
        QVERIFY(alarms.value(QStringLiteral("isPsm")).toBool());
        QVERIFY(!alarms.contains(QStringLiteral("diagramPositions")));
        QCOMPARE(alarms.value(QStringLiteral("dependencies")).toArray().size(), 2);
        // The class is searched by name, since its place in the list does not matter. Without the
        // flag a missing class would let the loop end without having checked anything.
        bool found = false;
        for (const QJsonValue &c : alarms.value(QStringLiteral("classes")).toArray()) {
            const QJsonObject cls = c.toObject();
            if (cls.value(QStringLiteral("name")).toString() != QLatin1String("C_Alarm"))
                continue;
            found = true;
            QCOMPARE(cls.value(QStringLiteral("guid")).toString(),
                     QStringLiteral("GUID 1895D61C-D72D-504E-A3E8-22FC43CB3C12"));
            // The key mark must be on the first attribute, which also ties this check to the order
            // of the members in the IDL file.
            const QJsonObject first = cls.value(QStringLiteral("attributes")).toArray().first().toObject();
            QVERIFY(first.value(QStringLiteral("isKey")).toBool());
            QCOMPARE(cls.value(QStringLiteral("associations")).toArray().size(), 6);
        }
        QVERIFY(found);
    }

    void projectName_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("name");
        // With no name given, the last three parts of the input folder's path make the name.
        QTest::newRow("derived from the last three parts") << QStringList() << "a/b/c";
        // A name given as empty must be told apart from no name at all; taking empty for "not
        // given" would derive a/b/c here too.
        QTest::newRow("given empty stays empty") << QStringList{"-p", ""} << "";
        QTest::newRow("given") << QStringList{"--project-name", "My Model"} << "My Model";
    }

    void projectName()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, name);
        // The folder lies deeper than three parts, so the row for the derived name also shows that
        // the parts above a/b/c are cut off. The input is passed as ".", which means the name has
        // to come from the resolved path and not from the argument.
        const QString work = newDir() + QStringLiteral("/a/b/c");
        QDir().mkpath(work);
        QFile::copy(relationsFolder() + QStringLiteral("/P_Common_PSM.idl"),
                    work + QStringLiteral("/P_Common_PSM.idl"));
        const Run r = run(QStringList{QStringLiteral("-i"), QStringLiteral("."),
                                      QStringLiteral("-o"), QStringLiteral("out")}
                              + extra,
                          work);
        QCOMPARE(r.exitCode, 0);
        // Relative output paths are relative to the working directory.
        const QJsonObject manifest = readJson(work + QStringLiteral("/out/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("name")).toString(), name);
        // Recomputed here from the default namespace and the name in UTF-8, in the form the files
        // use: "GUID " and then upper case without braces. This holds for the empty name too.
        QCOMPARE(manifest.value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID ")
                     + QUuid::createUuidV5(QUuid(QStringLiteral("f47ac10b-58cc-4372-a567-0e02b2c3d479")),
                                           name.toUtf8())
                           .toString(QUuid::WithoutBraces)
                           .toUpper());
    }

    void defaultOutputDirectory()
    {
        const QString work = newDir();
        // No -o is given: the folder must appear in the working directory, not beside the input.
        const Run r = run({QStringLiteral("-i"), relationsFolder()}, work);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(work + QStringLiteral("/quillmar-export/project.json")));
    }

    void uuidNamespace()
    {
        const QString out = newDir();
        // Braces are accepted; the GUID was computed with Python's uuid5 in this namespace.
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out,
                           QStringLiteral("--uuid-namespace"),
                           QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")});
        QCOMPARE(r.exitCode, 0);
        // The same module has the GUID 1F358F0B-111A-5221-BDF8-439B5F5B3EC2 in writtenProject(),
        // so the comparison shows that the option reaches the GUIDs inside the domain files.
        QCOMPARE(readJson(out + QStringLiteral("/P_Alarms_PSM.json")).value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID 726230AB-87D9-50AA-AF58-095499E52147"));
    }

    void compactAndDeterministic()
    {
        const QString first = newDir();
        const QString second = newDir();
        const QString compact = newDir();
        // Ends with -o, so each run below adds its own folder as the next argument; for the third
        // run --compact follows that.
        const QStringList base{QStringLiteral("-i"), relationsFolder(), QStringLiteral("-p"),
                               QStringLiteral("Demo"), QStringLiteral("-o")};
        QCOMPARE(run(base + QStringList{first}).exitCode, 0);
        QCOMPARE(run(base + QStringList{second}).exitCode, 0);
        QCOMPARE(run(base + QStringList{compact, QStringLiteral("--compact")}).exitCode, 0);

        const QMap<QString, QByteArray> a = maskedFiles(first);
        QCOMPARE(a.keys(), QStringList({"P_Alarms_PSM.json", "P_Common_PSM.json", "project.json"}));
        // With the time stamps masked, a second run must give the same bytes. Anything that
        // depends on hash order or on a random GUID would differ here.
        QCOMPARE(maskedFiles(second), a);

        // Compact files hold the same content on one line.
        const QMap<QString, QByteArray> c = maskedFiles(compact);
        QCOMPARE(c.keys(), a.keys());
        // The compact form is compared as parsed JSON, as its bytes differ by design. More than
        // three line feeds show that the other form really is indented; otherwise two compact
        // files would pass as well.
        for (const QString &name : a.keys()) {
            QVERIFY(!c.value(name).contains('\n'));
            QVERIFY(a.value(name).count('\n') > 3);
            QCOMPARE(QJsonDocument::fromJson(c.value(name)), QJsonDocument::fromJson(a.value(name)));
        }
    }

    void unwritableDomainFileFails()
    {
        // A folder in the file's place makes the write fail for root too, which removed
        // permissions would not.
        const QString out = newDir();
        // A folder where a domain file should go.
        QDir().mkpath(out + QStringLiteral("/P_Common_PSM.json"));
        // One failed domain gives exit code 1, yet the export goes on: the summary is printed and
        // the other domain is written.
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        // That module fails the run on a line of its own; the rest is written.
        QVERIFY2(r.err.contains(QStringLiteral("\nError: module P_Common_PSM not written: ")), qPrintable(r.err));
        QVERIFY(r.out.contains(QLatin1String("Export complete")));
        QVERIFY(QFileInfo(out + QStringLiteral("/P_Common_PSM.json")).isDir());
        const QJsonObject manifest = QJsonDocument::fromJson(readFile(out + QStringLiteral("/project.json"))).object();
        // The manifest lists what was written, so a reader is not sent to a domain file that does
        // not exist.
        QCOMPARE(manifest.value(QStringLiteral("domains")).toArray().size(), 1);
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/P_Alarms_PSM.json")));
    }

    // A legal module name of 301 characters makes a file name no file system takes: that
    // module is an error of its own, named briefly on one line, and project.json and the
    // other modules are written.
    void longModuleNameIsAnErrorOfItsOwn()
    {
        const QString out = newDir();
        const Run r = run({QStringLiteral("-i"), quillmar::test::fixturePath(QStringLiteral("idl2quillmar/longmodule")),
                           QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        // 2 + 74 * 4 + 3 = 301 characters: "P_", "Long" 74 times and "Net".
        const QString name = QStringLiteral("P_") + QStringLiteral("Long").repeated(74) + QStringLiteral("Net");
        const QStringList lines = r.err.split(QLatin1Char('\n')).filter(QStringLiteral("Error:"));
        QCOMPARE(lines.size(), 1);
        const QString line = lines.first();
        // The name alone has 301 characters, so a line below 250 proves that it was shortened.
        // What is left shows its start, its end and its full length.
        QVERIFY2(line.size() < 250, qPrintable(line));
        QVERIFY2(line.startsWith(QStringLiteral("Error: module P_LongLong")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("LongNet (301 characters) not written: ")), qPrintable(line));
        // The reason is taken from the C library for the same error number, so the test does not
        // depend on how that library words it.
        QVERIFY2(line.endsWith(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))), qPrintable(line));
        // The full name must not turn up anywhere in the error output, not even in a line without
        // "Error:".
        QVERIFY(!r.err.contains(name));

        QVERIFY(r.out.contains(QLatin1String("Export complete")));
        QVERIFY(r.out.contains(QLatin1String("  Domains:        2\n")));
        const QJsonObject manifest = QJsonDocument::fromJson(readFile(out + QStringLiteral("/project.json"))).object();
        QCOMPARE(manifest.value(QStringLiteral("domains")).toArray(),
                 QJsonArray({QStringLiteral("P_Alarms_PSM.json"), QStringLiteral("P_Tracks_PSM.json")}));
        // Hidden files are included, so a temporary file left over from the failed write would be
        // noticed.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("P_Alarms_PSM.json"), QStringLiteral("P_Tracks_PSM.json"),
                              QStringLiteral("project.json")}));
    }

    // A module name of megabytes is held a few times, not once for every string the parser,
    // the builder and the writer make from it: the peak grows like the name. What a copy
    // costs differs from build to build (a sanitizer keeps what is freed for a while), so the
    // growth over a run with a short name is compared at two sizes in the same run, with the
    // margin of the other scaling tests, and not with a fixed number of bytes.
    void megabyteModuleNameCostsFewCopies()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 not found (it reads the peak memory of the run)");
        // Runs the program as its only child and prints that child's peak resident set (kB).
        const QString peakOf = QStringLiteral(
            "import resource, subprocess, sys\n"
            "subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
            "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n");
        QMap<int, qint64> peakKb;
        // 0 is the baseline: qMax() turns it into a single character, and the module is called
        // P_N. The other two names have 1 and 8 million characters after the prefix.
        for (const int megabytes : {0, 1, 8}) {
            const QString dir = newDir();
            const QByteArray name = "P_" + QByteArray(qMax(megabytes * 1000 * 1000, 1), 'N');
            QVERIFY(writeFile(dir + QStringLiteral("/Long.idl"),
                              "module " + name + " {\n  struct C_A {\n    long A_x;\n    long A_y;\n  };\n};\n"));
            QProcess process;
            // A new Python process for each size, because the peak it reads covers the children it
            // has waited for; one process for all sizes could not show a smaller peak after a
            // larger one. On Linux the figure is in kB.
            process.start(python, {QStringLiteral("-c"), peakOf, QStringLiteral(IDL2QUILLMAR_PROGRAM),
                                   QStringLiteral("-i"), dir, QStringLiteral("-o"), newDir()});
            QVERIFY(process.waitForFinished(-1));
            bool ok = false;
            peakKb.insert(megabytes, process.readAllStandardOutput().trimmed().toLongLong(&ok));
            // Output that is not a number means that Python failed, and would otherwise count as a
            // peak of 0.
            QVERIFY(ok);
        }
        // Taking the baseline away leaves what the name costs and drops what the program and its
        // libraries need in any case. The script ignores the program's exit code, so the lower
        // limit on this growth also guards against a run that ended before it read the name.
        const qint64 smallKb = peakKb.value(1) - peakKb.value(0);
        const qint64 largeKb = peakKb.value(8) - peakKb.value(0);
        qInfo() << "peak memory, kB:" << peakKb.value(0) << "with a short name," << peakKb.value(1)
                << "at 1 MB," << peakKb.value(8) << "at 8 MB";
        // Each copy of the name in UTF-16 costs twice its bytes, so 1 MB more of it costs some
        // megabytes; eight times the name costs about eight times as much, not sixty-four.
        QVERIFY2(smallKb > 1000, qPrintable(QStringLiteral("%1 kB more for a name of 1 MB").arg(smallKb)));
        // Eight times the name may cost up to 24 times the growth, three times the linear share.
        // With 20000 kB at 1 MB, 160000 kB at 8 MB is linear and passes, while quadratic growth
        // would give 1280000 kB, far above the limit of 480000.
        QVERIFY2(largeKb < 24 * smallKb,
                 qPrintable(QStringLiteral("%1 kB more for a name of 1 MB, %2 kB for one of 8 MB")
                                .arg(smallKb).arg(largeKb)));
    }

    void unwritableOutputFails()
    {
        const QString dir = newDir();
        // An ordinary file takes the name of the output folder, so the folder cannot be created.
        // Nothing can be exported, and the message is the whole error text.
        const QString out = dir + QStringLiteral("/taken");
        QVERIFY(writeFile(out, "a file"));
        Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: JSON export failed: Failed to create output directory: ")
                            + out + QLatin1Char('\n'));

        // The manifest's place is taken by a folder.
        const QString out2 = newDir();
        // Here the folder is fine and the domain files have room; the manifest alone cannot be
        // written. Without it the project cannot be opened, so this counts as a failed export,
        // unlike one lost domain file.
        QDir().mkpath(out2 + QStringLiteral("/project.json"));
        r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out2});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("Error: JSON export failed: Failed to open file for writing: ")
                               + out2 + QStringLiteral("/project.json\n")));
    }

    void quillmarOpensTheResult()
    {
        const QString json = newDir();
        QCOMPARE(run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), json}).exitCode, 0);
        const QString idl = newDir();
        QProcess quillmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quillmar.setProcessEnvironment(env);
        quillmar.start(QStringLiteral(QUILLMAR_PROGRAM),
                       {QStringLiteral("-e"), idl, json + QStringLiteral("/project.json")});
        QVERIFY(quillmar.waitForFinished(-1));
        QCOMPARE(quillmar.exitCode(), 0);
        QString text;
        // The texts of the exported files are joined, subfolders included, since this test asks
        // whether a name survived and not in which file it stands.
        QDirIterator it(idl, {QStringLiteral("*.idl")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            text += QString::fromUtf8(readFile(it.next()));
        // Looked for as parts of words: Alarms_PSM is found inside P_Alarms_PSM as well. The list
        // takes in modules, structs, a type, an enumerator and members.
        for (const char *name : {"Alarms_PSM", "Common_PSM", "C_Alarm", "C_Condition", "C_Item",
                                 "T_Status", "L_Ok", "A_level", "A_count"})
            QVERIFY2(text.contains(QLatin1String(name)), name);
    }

    void exampleNameRoundTrip()
    {
        // The example's own export, converted and exported again, still declares every
        // struct, member, key and enumerator name of the first export.
        const QString project = exampleProject();
        // An empty path means that there is no example to work on, which is no failure of the
        // program.
        if (project.isEmpty())
            QSKIP("no example project under examples/");
        const QString first = newDir();
        QVERIFY(exportIdl(project, first));
        // quillmar writes one IDL file per package, and a file must come back as one domain. This
        // number is therefore compared three times below: in the report, in the manifest and in
        // the second export.
        const int files = int(QDir(first).entryList({QStringLiteral("*.idl")}, QDir::Files).size());
        QVERIFY(files > 0);

        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), first, QStringLiteral("-o"), json});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.err.contains(QLatin1String("Error")), qPrintable(r.err));
        // "not read" is how the converter words a line or file it gave up on. The exit code can be
        // 0 all the same, so the text has to be searched.
        QVERIFY2(!r.err.contains(QLatin1String("not read")), qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("\n  Domains:        %1\n").arg(files)));
        QCOMPARE(readJson(json + QStringLiteral("/project.json")).value(QStringLiteral("domains")).toArray().size(),
                 files);

        const QString second = newDir();
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), second));
        const IdlNames a = namesIn(first);
        const IdlNames b = namesIn(second);
        // Empty sets lose nothing, so the comparisons below would pass without checking anything
        // if the patterns of namesIn() no longer matched the exporter's style.
        QVERIFY(!a.structs.isEmpty() && !a.members.isEmpty() && !a.keys.isEmpty()
                && !a.enumerators.isEmpty());
        // The result is empty when no name was lost, and otherwise serves as the failure message
        // that lists the lost names.
        QVERIFY2(missing(a.structs, b.structs).isEmpty(), qPrintable(missing(a.structs, b.structs)));
        QVERIFY2(missing(a.members, b.members).isEmpty(), qPrintable(missing(a.members, b.members)));
        QVERIFY2(missing(a.keys, b.keys).isEmpty(), qPrintable(missing(a.keys, b.keys)));
        QVERIFY2(missing(a.enumerators, b.enumerators).isEmpty(),
                 qPrintable(missing(a.enumerators, b.enumerators)));

        // The second export compiles as the first does.
        if (idlcPath().isEmpty())
            QSKIP("idlc not found (Debian package cyclonedds-tools)");
        // Takes the generated C code and goes away at the end of the test.
        QTemporaryDir scratch;
        const QStringList names = QDir(second).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        QCOMPARE(names.size(), files);
        for (const QString &name : names) {
            // The exported folder is its own include path, since the files include one another by
            // bare name.
            const Compiled c = compileIdl(QDir(second).filePath(name), second, scratch.path());
            QVERIFY2(c.exitCode == 0, qPrintable(name + QLatin1Char(' ') + c.output));
        }
    }

    void convertedFolderCompiles()
    {
        // A folder of IDL with every construct the converter reads, converted and exported
        // again: types are written as IDL writes them, elements as their declarations are
        // named, and every file compiles except for the members whose types the converter
        // reported as not carried.
        const QString input = quillmar::test::fixturePath(QStringLiteral("idl2quillmar/roundtrip"));
        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), input, QStringLiteral("-o"), json});
        QCOMPARE(r.exitCode, 0);
        // The bitset and the bitmask have no counterpart in the model. Their members are kept
        // without a type, and the warning tells the reader what an export will put in its place.
        for (const char *member : {"flags has no type: Flags", "packed has no type: Packed"}) {
            const QString line = QStringLiteral("Warning: struct WithBits: member %1 is not carried "
                                                "(an export writes /* MISSING TYPE */)\n")
                                     .arg(QLatin1String(member));
            QVERIFY2(r.err.contains(line), qPrintable(r.err));
        }
        // The bound is a constant, and constants are not carried over, so the member becomes a
        // plain string; the table below expects "string A_limited;".
        QVERIFY2(r.err.contains(QStringLiteral("Strings.idl: struct Texts: bound MAX_TEXT of member limited not kept\n")),
                 qPrintable(r.err));
        // Maps whose key and value lie in two modules convert without a warning.
        QVERIFY2(!r.err.contains(QLatin1String("zone_room")), qPrintable(r.err));
        // Typedefs of the helper bitset and bitmask, also through other typedefs, are left
        // out, and so are the types of the members they type.
        for (const char *line : {"typedef T_inner_bitset_helper_alias of Helpers.idl not carried: "
                                 "its type T_InnerBitsetHelper is not carried",
                                 "typedef tda3 of Helpers.idl not carried: its type "
                                 "T_inner_bitmask_helper_alias is not carried",
                                 "typedef tda4 of Helpers.idl not carried: its type tda3 is not carried",
                                 "typedef T_inner_flags_seq of Helpers.idl not carried: its type tda3 "
                                 "is not carried",
                                 "struct Panel: member cells has no type: tda4 is not carried"}) {
            QVERIFY2(r.err.contains(QStringLiteral("Warning: ") + QLatin1String(line)), line);
        }
        const QString idl = newDir();
        QString exportErrors;
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), idl, &exportErrors));
        // The same two members seen from the other side: the exporter counts them per file and
        // names them with the prefix that members get.
        QVERIFY2(exportErrors.contains(QStringLiteral("Bits_PSM.idl with 2 unresolved types (/* MISSING TYPE */), "
                                                      "first: A_flags, A_packed")),
                 qPrintable(exportErrors));

        const QStringList names = QDir(idl).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 25);
        QString all;
        for (const QString &name : names)
            all += QString::fromUtf8(readFile(QDir(idl).filePath(name)));
        // Names the converter may give to built-in and template types inside the model. In
        // exported IDL they would refer to declarations that do not exist, so none may appear in
        // any file.
        static const QRegularExpression made(QStringLiteral(
            "\\bT_(?:string|wstring|sequence|map|long|unsigned|wchar|Float|Char|Octet|String|Double)\\w*"));
        QVERIFY2(!made.match(all).hasMatch(), qPrintable(made.match(all).captured()));

        // Expected lines with their file. The names show the prefixes of an export: P_ for
        // modules, C_ for structs, T_ for other types and A_ for members. Integer types appear in
        // their sized form, so an unsigned long long is written as uint64 and a short as int16.
        const struct
        {
            const char *file;
            const char *line;
        } expected[] = {
            {"Primitives_PSM.idl", "      uint64 A_an_unsigned_long_long;"},
            {"Primitives_PSM.idl", "      int16 A_a_short;"},
            {"Primitives_PSM.idl", "      float A_a_float;"},
            {"Primitives_PSM.idl", "      int8 A_an_int8;"},
            {"Primitives_PSM.idl", "      string A_a_string;"},
            {"Primitives_PSM.idl", "   typedef uint64 T_Big;"},
            {"Strings_PSM.idl", "      string<20> A_bounded;"},
            {"Strings_PSM.idl", "      sequence<string<8> > A_short_texts;"},
            {"Strings_PSM.idl", "   typedef string<16> T_Name;"},
            {"Strings_PSM.idl", "      string A_limited;"},
            {"Sequences_PSM.idl", "      sequence<int16> A_shorts;"},
            {"Sequences_PSM.idl", "      sequence<int16, 5> A_bounded_shorts;"},
            {"Sequences_PSM.idl", "      sequence<C_Element, 3> A_bounded_elements;"},
            {"Sequences_PSM.idl", "      sequence<T_Color> A_colors;"},
            {"Sequences_PSM.idl", "      sequence<sequence<int32> > A_nested;"},
            {"Sequences_PSM.idl", "      sequence<uint64> A_bigs;"},
            {"Sequences_PSM.idl", "   typedef sequence<C_Element, 4> T_Elements;"},
            {"Idl4Types_PSM.idl", "      wchar A_a_wchar;"},
            {"Idl4Types_PSM.idl", "      wstring A_a_wstring;"},
            {"Idl4Types_PSM.idl", "      wstring<10> A_a_bounded_wstring;"},
            {"Idl4Types_PSM.idl", "      long double A_a_long_double;"},
            {"Idl4Types_PSM.idl", "      map<int16, int16> A_a_map;"},
            {"Idl4Types_PSM.idl", "      map<string, int32, 4> A_a_bounded_map;"},
            {"Early_PSM.idl", "      P_Late_PSM::C_Target A_target;"},
            {"Early_PSM.idl", "      sequence<P_Late_PSM::C_Target> A_targets;"},
            {"Early_PSM.idl", "      sequence<C_ModuledForwardStruct> A_forwards;"},
            {"Early_PSM.idl", "#include \"Late_PSM.idl\""},
            {"Across_PSM.idl", "      sequence<P_Zone_PSM::C_Area, 2> A_areas;"},
            {"Across_PSM.idl", "      P_Zone_PSM::T_Level A_level;"},
            {"Outer_PSM.idl", "      sequence<P_Inner_PSM::C_Deep, 2> A_deeps;"},
            {"Aliases_PSM.idl", "   typedef P_Sequences_PSM::C_Element T_ElementAlias;"},
            {"Aliases_PSM.idl", "   typedef P_Sequences_PSM::T_Color T_ColorAlias;"},
            {"Keys_PSM.idl", "      @key string<32> A_name;"},
            {"Optional_PSM.idl", "      @optional string<12> A_label;"},
            {"Bits_PSM.idl", "      /* MISSING TYPE */ A_flags;"},
            {"Arrays_PSM.idl", "      int32 A_cells[4];"},
            {"Arrays_PSM.idl", "      C_Cell A_rows[2];"},
            {"Arrays_PSM.idl", "   typedef int32 T_Matrix[3][3];"},
            {"Helpers_PSM.idl", "   typedef string<8> T_Inner_alias_bounded_string_helper;"},
            {"Users_PSM.idl", "      P_Helpers_PSM::T_Inner_alias_bounded_string_helper A_name;"},
            {"Users_PSM.idl", "      map<int16, P_Helpers_PSM::T_Inner_alias_bounded_string_helper> A_names;"},
            {"Users_PSM.idl", "      map<P_Places_PSM::T_Level, P_Places_PSM::C_Room> A_rooms;"},
            {"Users_PSM.idl", "      map<int32, C_Guest, 8> A_guests;"},
            // Key and value of two other modules, each written in its own.
            {"Users_PSM.idl", "      map<P_Zone_PSM::T_Level, P_Places_PSM::C_Room> A_zone_rooms;"},
            {"Users_PSM.idl", "      sequence<map<P_Zone_PSM::T_Level, P_Places_PSM::C_Room> > A_zone_room_lists;"},
            {"Users_PSM.idl", "#include \"Helpers_PSM.idl\""},
            {"Users_PSM.idl", "#include \"Places_PSM.idl\""},
            {"Users_PSM.idl", "#include \"Zone_PSM.idl\""},
            {"Flagged_PSM.idl", "      /* MISSING TYPE */ A_cells;"},
        };
        for (const auto &e : expected) {
            const QString text = QString::fromUtf8(readFile(QDir(idl).filePath(QLatin1String(e.file))));
            // The line feed is added to the text searched for, so nothing may follow the expected
            // line, such as a lost dimension or a comment. The leading spaces are part of the
            // entry too.
            QVERIFY2(text.contains(QLatin1String(e.line) + QLatin1Char('\n')),
                     qPrintable(QLatin1String(e.file) + QStringLiteral(": ") + QLatin1String(e.line)));
        }

        if (idlcPath().isEmpty())
            QSKIP("idlc not found (Debian package cyclonedds-tools)");
        QTemporaryDir scratch;
        // Lines that Cyclone's idlc 0.10 cannot read (wchar, wstring, long double and map),
        // checked above as written, by file: the rest of the file must compile.
        const QHash<QString, int> unreadLines{{QStringLiteral("Idl4Types_PSM.idl"), 6},
                                              {QStringLiteral("Users_PSM.idl"), 5}};
        for (const QString &name : names) {
            const QString path = QDir(idl).filePath(name);
            QString file = path;
            // The expected numbers are those of the table above: Idl4Types_PSM.idl has two wstring
            // members, two maps, a wchar and a long double, which makes 6; Users_PSM.idl has four
            // maps and a sequence of maps, which makes 5.
            if (unreadLines.contains(name)) {
                // Matches whole lines by the type they start with. The multiline option lets ^
                // match at the start of each line and not just at the start of the text.
                static const QRegularExpression unread(
                    QStringLiteral("^\\s*(?:wchar|wstring|long double|(?:sequence<)?map<)[^\\n]*\\n"),
                    QRegularExpression::MultilineOption);
                QString text = QString::fromUtf8(readFile(path));
                // Counted before anything is removed: a pattern that matched too much would cut
                // out lines the compiler should see, and the test would pass without having
                // compiled them.
                QCOMPARE(int(text.count(unread)), unreadLines.value(name));
                text.remove(unread);
                // The shortened text goes to a copy in the scratch folder. The exported file stays
                // as it is, because other files may include it.
                file = scratch.filePath(name);
                QVERIFY(writeFile(file, text.toUtf8()));
            }
            const Compiled c = compileIdl(file, idl, scratch.path());
            // These two files hold a member without a type, so they cannot compile. Any other file
            // has to.
            if (name != QLatin1String("Bits_PSM.idl") && name != QLatin1String("Flagged_PSM.idl")) {
                QVERIFY2(c.exitCode == 0, qPrintable(name + QLatin1Char(' ') + c.output));
                continue;
            }
            // Only the members the converter reported fail.
            QVERIFY(c.exitCode != 0);
            // The exported file is split into lines, so that an error position from the compiler
            // can be traced back to its text.
            const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
            // Finds positions such as "Bits_PSM.idl:12:" and captures the 12. The name is escaped
            // because its dot would match any character.
            const QRegularExpression where(QRegularExpression::escape(name) + QStringLiteral(":(\\d+):"));
            int errors = 0;
            for (auto it = where.globalMatch(c.output); it.hasNext(); ++errors) {
                const QString line = lines.value(it.next().captured(1).toInt() - 1);
                QVERIFY2(line.contains(QLatin1String("/* MISSING TYPE */")), qPrintable(c.output));
            }
            // Without a position in the output the loop checks nothing. This rules out a compiler
            // that failed for another reason, for example because it could not be started.
            QVERIFY2(errors > 0, qPrintable(c.output));
        }
    }

    void convertedDeclarationOrderCompiles()
    {
        // Declarations that use the one before them (array typedefs of array typedefs), and a
        // union and a struct that use each other, converted and exported again: each
        // declaration follows what it uses, the struct is declared ahead of the union, and
        // the files compile.
        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), quillmar::test::fixturePath(QStringLiteral("idl2quillmar/ordering")),
                           QStringLiteral("-o"), json});
        QCOMPARE(r.exitCode, 0);
        const QString idl = newDir();
        QString exportErrors;
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), idl, &exportErrors));
        // The exporter's log marks warnings with "WARN"; a type it could not resolve would be
        // reported that way.
        QVERIFY2(!exportErrors.contains(QLatin1String("WARN")), qPrintable(exportErrors));
        const QString m = QString::fromUtf8(readFile(idl + QStringLiteral("/M_PSM.idl")));
        const QString cycle = QString::fromUtf8(readFile(idl + QStringLiteral("/Cycle_PSM.idl")));
        // The first item of each list is the text to search, the others are lines in the order
        // they must have. "struct C_container;" with the semicolon is the declaration ahead of the
        // union, and the same line without it starts the definition after the union.
        const QStringList inOrder[] = {
            {m, "   typedef int32 T_A3[3];\n", "   typedef T_A3 T_A4[6];\n", "   typedef sequence<T_A4, 2> T_S;\n",
             "   struct C_T\n"},
            {cycle, "   struct C_container;\n", "   union T_Choice switch (E_Choice)\n",
             "         C_container A_inner;\n", "   struct C_container\n", "      T_Choice A_choice;\n"}};
        // Each search starts behind the previous match, so a line is found only if it comes later
        // in the file. T_A4, for example, must follow T_A3, because it is an array of it and IDL
        // wants a name declared before it is used.
        for (const QStringList &expected : inOrder) {
            qsizetype at = 0;
            for (int i = 1; i < expected.size(); ++i) {
                const qsizetype found = expected.first().indexOf(expected.at(i), at);
                QVERIFY2(found >= 0, qPrintable(expected.at(i) + QStringLiteral(" in order in\n") + expected.first()));
                at = found + expected.at(i).size();
            }
        }

        if (idlcPath().isEmpty())
            QSKIP("idlc not found (Debian package cyclonedds-tools)");
        QTemporaryDir scratch;
        const QStringList names = QDir(idl).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        // Besides the two modules of the input the export holds three common files. They are part
        // of the comparison and are compiled along with the others.
        QCOMPARE(names, (QStringList{"Cycle_PSM.idl", "GVA_Common_PSM.idl", "LDM_Common_PSM.idl",
                                     "LDM_Primitive_PSM.idl", "M_PSM.idl"}));
        for (const QString &name : names) {
            // Cyclone's idlc 0.10 builds no type information for types that use each other
            // (not even for the hand-written input): -t leaves it out.
            const QStringList options = name == QLatin1String("Cycle_PSM.idl") ? QStringList{QStringLiteral("-t")}
                                                                                : QStringList();
            // The option is passed for the one file that needs it, so the others are still checked
            // with their type information.
            const Compiled c = compileIdl(QDir(idl).filePath(name), idl, scratch.path(), options);
            QVERIFY2(c.exitCode == 0, qPrintable(name + QLatin1Char(' ') + c.output));
        }
    }

    void typesInsideTemplatesRoundTrip()
    {
        // Structs, enumerations and unions of this module and of another, named inside
        // sequences, sequences of sequences and arrays of sequences, converted and exported:
        // each is written with the name and module it is declared with, after its
        // declaration, the second export is the same, and the files compile.
        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), quillmar::test::fixturePath(QStringLiteral("idl2quillmar/nested")),
                           QStringLiteral("-o"), json});
        QCOMPARE(r.exitCode, 0);
        // Every declaration is read; only the union's own labels give way to its enumeration.
        const QStringList warnings = r.err.split(QLatin1Char('\n')).filter(QStringLiteral("Warning:"));
        // Exactly one warning: anything more would be a declaration or a bound that was lost on
        // the way.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith(QLatin1String("M.idl: union U: discriminator long and case labels not "
                                                         "kept (a re-export writes its own enumeration E_U)")),
                 qPrintable(r.err));
        const QString idl = newDir();
        QString exportErrors;
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), idl, &exportErrors));
        QVERIFY2(!exportErrors.contains(QLatin1String("WARN")), qPrintable(exportErrors));
        const QString m = QString::fromUtf8(readFile(idl + QStringLiteral("/M_PSM.idl")));
        const QString tree = QString::fromUtf8(readFile(idl + QStringLiteral("/Tree_PSM.idl")));

        // Each declaration, then a line that uses it.
        const struct
        {
            // Refers to m or tree, which live until the end of the test; nothing is copied.
            const QString &text;
            const char *declaration;
            const char *use;
        } uses[] = {
            {m, "   struct C_A\n", "   typedef sequence<C_A> T_ASeq;\n"},
            {m, "   struct C_A\n", "   typedef sequence<C_A> T_ASeqArr[3];\n"},
            {m, "   struct C_A\n", "   typedef sequence<C_A, 2> T_ABSeqArr[3];\n"},
            {m, "   struct C_A\n", "   typedef sequence<sequence<C_A> > T_ASeqSeq;\n"},
            {m, "   struct C_A\n", "   typedef sequence<sequence<C_A, 2>, 4> T_ABSeqBSeq;\n"},
            {m, "   struct C_A\n", "   typedef C_A T_AArr[2];\n"},
            {m, "   enum T_E\n", "   typedef sequence<T_E> T_ESeqArr[2];\n"},
            {m, "   enum T_E\n", "   typedef T_E T_EArr[2];\n"},
            {m, "   union T_U switch (E_U)\n", "   typedef sequence<T_U> T_USeqArr[2];\n"},
            {m, "   union T_U switch (E_U)\n", "   typedef T_U T_UArr[2];\n"},
            {m, "#include \"Other_PSM.idl\"\n", "   typedef sequence<P_Other_PSM::C_B> T_BSeqArr[2];\n"},
            {m, "#include \"Other_PSM.idl\"\n", "   typedef sequence<sequence<P_Other_PSM::T_K>, 3> T_KSeqSeq;\n"},
            {m, "   typedef sequence<C_A> T_ASeqArr[3];\n", "      T_ASeqArr A_arrays;\n"},
            {m, "   typedef sequence<sequence<C_A> > T_ASeqSeq;\n", "      T_ASeqSeq A_nested;\n"},
            {m, "   struct C_A\n", "      sequence<sequence<C_A> > A_inPlace;\n"},
            {m, "#include \"Other_PSM.idl\"\n", "      sequence<sequence<P_Other_PSM::C_B>, 2> A_others;\n"},
            {m, "   typedef sequence<P_Other_PSM::C_B> T_BSeqArr[2];\n", "      T_BSeqArr A_otherArrays;\n"},
            // A struct that holds a sequence of itself is declared ahead of the sequence.
            {tree, "   struct C_Node;\n", "   typedef sequence<C_Node> T_Nodes;\n"},
            {tree, "   typedef sequence<C_Node> T_Nodes;\n", "   struct C_Node\n"},
            {tree, "   struct C_Node\n", "   typedef sequence<C_Node> T_NodeArr[2];\n"},
        };
        // Both texts are searched from the start of the file, so the first use is compared with
        // the first declaration. A position of -1 for a missing use fails as well, since it is not
        // behind the declaration. For a type of another module the include line counts as its
        // declaration.
        for (const auto &u : uses) {
            const qsizetype declared = u.text.indexOf(QLatin1String(u.declaration));
            const qsizetype used = u.text.indexOf(QLatin1String(u.use));
            QVERIFY2(declared >= 0 && used > declared,
                     qPrintable(QStringLiteral("%1 before %2 in\n%3").arg(QLatin1String(u.declaration),
                                                                          QLatin1String(u.use), u.text)));
        }
        // A and B are structs and are declared as C_A and C_B. T_A or T_B would mean that a
        // reference inside a template took the prefix of a typedef. The word boundaries leave
        // T_ASeq and T_BSeqArr alone.
        static const QRegularExpression undeclared(QStringLiteral("\\bT_(?:A|B)\\b"));
        QVERIFY2(!undeclared.match(m).hasMatch(), qPrintable(m));

        // Exported again from the same project: the same bytes.
        const QString again = newDir();
        // The second export reads the same JSON in a new process, so an order that came from
        // hashing could differ between the two.
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), again));
        const QStringList names = QDir(idl).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        QCOMPARE(names, (QStringList{"GVA_Common_PSM.idl", "LDM_Common_PSM.idl", "LDM_Primitive_PSM.idl",
                                     "M_PSM.idl", "Other_PSM.idl", "Tree_PSM.idl"}));
        // The names are compared first. Without this, a file that only the second export writes
        // would go unnoticed by the loop over names.
        QCOMPARE(QDir(again).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name), names);
        for (const QString &name : names)
            QVERIFY2(readFile(QDir(idl).filePath(name)) == readFile(QDir(again).filePath(name)), qPrintable(name));

        if (idlcPath().isEmpty())
            QSKIP("idlc not found (Debian package cyclonedds-tools)");
        QTemporaryDir scratch;
        for (const QString &name : names) {
            // Cyclone's idlc 0.10 builds no type information for a struct that holds a
            // sequence of itself (not for the hand-written input either): -t leaves it out.
            const QStringList options = name == QLatin1String("Tree_PSM.idl") ? QStringList{QStringLiteral("-t")}
                                                                               : QStringList();
            const Compiled c = compileIdl(QDir(idl).filePath(name), idl, scratch.path(), options);
            QVERIFY2(c.exitCode == 0, qPrintable(name + QLatin1Char(' ') + c.output));
        }
    }

    void annotatedTypesRoundTrip()
    {
        // Element types annotated inside sequences (bounded and unbounded, nested, of an
        // enumeration, of structs of this module and another and of a typedef of a string),
        // typedef targets, struct members and union cases: converted and exported, every type
        // is named by its declared name, the second export is the same and the files compile.
        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), quillmar::test::fixturePath(QStringLiteral("idl2quillmar/annotated")),
                           QStringLiteral("-o"), json});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.err.contains(QLatin1String("not read")), qPrintable(r.err));
        // The model has no place for these annotations. Losing one is accepted as long as it is
        // reported with the declaration and the member it stood on.
        for (const char *line : {"typedef KindList: annotation @try_construct(USE_DEFAULT) of its type not kept",
                                 "typedef ItemAlias: annotation @try_construct(DISCARD) of its type not kept",
                                 "struct Holder: annotation @try_construct(TRIM) of member names not kept",
                                 "struct Holder: annotation @try_construct(DISCARD) of member kind not kept",
                                 "union Choice: annotation @key of its discriminator not kept",
                                 "union Choice: annotation @try_construct(DISCARD) of case item not kept"}) {
            QVERIFY2(r.err.contains(QStringLiteral("Annotated.idl: ") + QLatin1String(line) + QLatin1Char('\n')),
                     qPrintable(r.err));
        }
        const QString idl = newDir();
        QString exportErrors;
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), idl, &exportErrors));
        QVERIFY2(!exportErrors.contains(QLatin1String("WARN")), qPrintable(exportErrors));
        const QString text = QString::fromUtf8(readFile(idl + QStringLiteral("/Annotated_PSM.idl")));
        // Neither annotation may reach the export, least of all as part of a type name.
        QVERIFY2(!text.contains(QLatin1String("try_construct")) && !text.contains(QLatin1String("external")),
                 qPrintable(text));
        // The names of the input take their prefixes: KindList becomes T_KindList and the struct
        // Item becomes C_Item. Three spaces indent a declaration of the module, six a struct
        // member and nine a union case, so the list covers each place where a type was annotated.
        for (const char *line : {"   typedef sequence<T_Kind, 3> T_KindList;",
                                 "   typedef sequence<T_Name> T_NameList;",
                                 "   typedef sequence<sequence<T_Name, 2> > T_NameTable;",
                                 "   typedef sequence<P_Shared_PSM::C_Point> T_PointList;",
                                 "   typedef C_Item T_ItemAlias;",
                                 "      sequence<T_Kind, 3> A_kinds;",
                                 "      sequence<C_Item> A_items;",
                                 "      sequence<sequence<T_Name, 2> > A_names;",
                                 "      sequence<P_Shared_PSM::C_Point, 4> A_points;",
                                 "      T_Kind A_kind;",
                                 "      T_ItemAlias A_alias;",
                                 "         T_Kind A_kind;",
                                 "         C_Item A_item;",
                                 "         T_Name A_name;"}) {
            QVERIFY2(text.contains(QLatin1String(line) + QLatin1Char('\n')), line);
        }

        const QString again = newDir();
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), again));
        const QStringList names = QDir(idl).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        QCOMPARE(names, (QStringList{"Annotated_PSM.idl", "GVA_Common_PSM.idl", "LDM_Common_PSM.idl",
                                     "LDM_Primitive_PSM.idl", "Shared_PSM.idl"}));
        QCOMPARE(QDir(again).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name), names);
        // The bytes are compared without masking: the export may not write anything that changes
        // from run to run, such as a time.
        for (const QString &name : names)
            QVERIFY2(readFile(QDir(idl).filePath(name)) == readFile(QDir(again).filePath(name)), qPrintable(name));

        if (idlcPath().isEmpty())
            QSKIP("idlc not found (Debian package cyclonedds-tools)");
        QTemporaryDir scratch;
        for (const QString &name : names) {
            const Compiled c = compileIdl(QDir(idl).filePath(name), idl, scratch.path());
            QVERIFY2(c.exitCode == 0, qPrintable(name + QLatin1Char(' ') + c.output));
        }
    }

    void reexportDeclaresWhatItRefersTo()
    {
        // Types whose IDL names a re-export declares with another prefix (an enumeration
        // E_Kind, a struct Point) are referred to by the declared name, so the files compile.
        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), quillmar::test::fixturePath(QStringLiteral("idl2quillmar/names")),
                           QStringLiteral("-o"), json});
        QCOMPARE(r.exitCode, 0);
        const QString idl = newDir();
        QVERIFY(exportIdl(json + QStringLiteral("/project.json"), idl));
        const QString kinds = QString::fromUtf8(readFile(idl + QStringLiteral("/Kinds_PSM.idl")));
        // A prefix is put in front of the whole name: the enumeration E_Kind becomes T_E_Kind, and
        // its member must use that name too. The declaration and the use are both in the list, as
        // a mismatch between them is what would stop the compiler.
        for (const char *line : {"enum T_E_Kind", "struct C_Point", "T_E_Kind A_kind;",
                                 "C_X A_x;", "C_Point A_point;", "typedef int32 T_Int32;"}) {
            // The two files are searched as one text, because the typedef may stand in the common
            // file and not in the module's own.
            const QString all = kinds + QString::fromUtf8(readFile(idl + QStringLiteral("/LDM_Primitive_PSM.idl")));
            QVERIFY2(all.contains(QLatin1String(line)), line);
        }
        if (idlcPath().isEmpty())
            QSKIP("idlc not found (Debian package cyclonedds-tools)");
        QTemporaryDir scratch;
        const QStringList names = QDir(idl).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 4);
        for (const QString &name : names) {
            QProcess idlc;
            idlc.setProcessChannelMode(QProcess::MergedChannels);
            // Called directly and not through compileIdl(), with the same arguments. If idlc
            // cannot be started, the wait below returns false and the test fails there.
            idlc.start(idlcPath(), {QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"),
                                    scratch.path(), QStringLiteral("-I"), idl, QDir(idl).filePath(name)});
            QVERIFY(idlc.waitForFinished(-1));
            QVERIFY2(idlc.exitCode() == 0, qPrintable(name + QLatin1Char(' ') + QString::fromLocal8Bit(idlc.readAll())));
        }
    }

    void specialInputFiles()
    {
        // Only regular files (after links) are read; anything else is reported at once.
        const QString dir = newDir();
        QVERIFY(writeFile(dir + QStringLiteral("/a.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n"));
        // Opening a pipe for reading waits until somebody writes to it, which nobody does here: a
        // program that just opened the file would hang. mkfifo() returns 0 on success.
        QVERIFY(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.idl")).constData(), 0600) == 0);
        QVERIFY(QFile::link(dir + QStringLiteral("/pipe.idl"), dir + QStringLiteral("/to_pipe.idl")));
        // /dev/zero has no end, so reading it to the end would use up memory until something gives
        // way. The suffix sits on the link and the device is its target, so the type has to be
        // checked after following links.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/zero.idl")));
        // A link whose target does not exist. It is not one of the special files: it fails as a
        // file that cannot be opened.
        QVERIFY(QFile::link(dir + QStringLiteral("/gone"), dir + QStringLiteral("/dangling.idl")));
        const QString out = newDir();
        const Run r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        // Four unusable files beside a good one still make a successful run, as in
        // unreadableFile().
        QCOMPARE(r.exitCode, 0);
        for (const char *name : {"pipe.idl", "to_pipe.idl", "zero.idl"}) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(name);
            QVERIFY2(r.err.contains(QStringLiteral("Error parsing %1: Not a regular file: %1\n").arg(path)),
                     qPrintable(r.err));
        }
        QVERIFY(r.err.contains(QStringLiteral("Error parsing %1: Cannot open file: %1\n")
                                   .arg(dir + QStringLiteral("/dangling.idl"))));
        QVERIFY(r.err.contains(QLatin1String("Warning: 4 file(s) had parse errors.\n")));
        QVERIFY(QFile::exists(out + QStringLiteral("/P_A_PSM.json")));
    }

    void cutOffFileIsReported_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("inside");
        // The line is where the unfinished declaration begins, not where the file ends. The
        // innermost open item is named: the struct, not the module around it.
        QTest::newRow("declaration") << QByteArray("module m { struct S { long a; long b;")
                                     << "struct S, begun at line 1";
        QTest::newRow("comment") << QByteArray("module m {\r\n struct S { long a; };\r\n};\r\n/* more")
                                 << "a comment, begun at line 4";
        // The file ends inside a comment that itself lies inside a struct; the comment is what
        // gets reported, with its own line.
        QTest::newRow("comment after a member") << QByteArray("module m {\n struct S { long a; /**< the a")
                                                << "a comment, begun at line 2";
    }

    void cutOffFileIsReported()
    {
        // A file that ends inside a module, a declaration or a comment is left out as a file
        // that cannot be read, and the exit status says the conversion is not complete.
        QFETCH(QByteArray, text);
        QFETCH(QString, inside);
        const QString dir = newDir();
        const QString cut = dir + QStringLiteral("/cut.idl");
        QVERIFY(writeFile(cut, text));
        // The message is compared to its last character. The path is filled in for %1 and the
        // expected place for %2.
        const QString failure = QStringLiteral("Error parsing %1: Not read to its end: the file ends inside %2\n")
                                    .arg(cut, inside);
        const QString out = newDir();
        Run r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, failure + QStringLiteral("Error: No IDL files could be parsed successfully.\n"));

        QVERIFY(writeFile(dir + QStringLiteral("/a.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n"));
        r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        // Still 1 although a good file was converted. The folder now gives an incomplete project,
        // and a script that looks only at the exit code has to learn of it.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(failure + QStringLiteral("Warning: 1 file(s) had parse errors.\n")),
                 qPrintable(r.err));
        // The error comes last, after whatever the run reported, so it is the line a user sees at
        // the end.
        QVERIFY2(r.err.endsWith(QStringLiteral("Error: 1 file(s) not read to their end were left out.\n")),
                 qPrintable(r.err));
        QVERIFY(r.out.startsWith(QLatin1String("\nExport complete:\n  Files:          2\n")));
        // The good module is written all the same, and nothing is left of the file that was cut
        // off.
        QCOMPARE(QDir(out).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name),
                 QStringList({"P_A_PSM.json", "project.json"}));

        r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out, QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("  Parsing: cut.idl ... ERROR: Not read to its end: the file ends inside %1\n")
                                    .arg(inside)),
                 qPrintable(r.out));
    }

    void doubtfulFilesAreReported()
    {
        const QString dir = newDir();
        QVERIFY(writeFile(dir + QStringLiteral("/a.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n"));
        QVERIFY(writeFile(dir + QStringLiteral("/empty.idl"), ""));
        // The length is given because the text would otherwise end at its first zero byte. 17
        // counts the 16 characters and the zero that closes the literal.
        QVERIFY(writeFile(dir + QStringLiteral("/binary.idl"), QByteArray("module M {\0\1\2 };", 17)));
        QVERIFY(writeFile(dir + QStringLiteral("/latin1.idl"),
                          "// Gr\xfc\xdf" "e\nmodule P_L_PSM { struct C_L { long A_x; }; };\n"));
        QVERIFY(writeFile(dir + QStringLiteral("/nothing.idl"), "// only a comment\n"));
        const QString out = newDir();
        const Run r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        // Doubts do not fail the run. Only the binary file counts as a parse error; the empty
        // file, the file without declarations and the one that is not UTF-8 bring a warning each.
        QCOMPARE(r.exitCode, 0);
        const QString expected[] = {
            QStringLiteral("Error parsing %1/binary.idl: Not a text file (binary content): %1/binary.idl\n"),
            QStringLiteral("Warning: %1/empty.idl: file is empty\n"),
            QStringLiteral("Warning: %1/latin1.idl: not valid UTF-8: bytes that are not were replaced\n"),
            QStringLiteral("Warning: %1/nothing.idl: no module or declaration found\n"),
            QStringLiteral("Warning: 1 file(s) had parse errors.\n")};
        for (const QString &line : expected) {
            // The last line has no %1, and calling arg() on it would make Qt print a warning of
            // its own.
            const QString text = line.contains(QLatin1String("%1")) ? line.arg(dir) : line;
            QVERIFY2(r.err.contains(text), qPrintable(r.err));
        }
        // The file that is not UTF-8 is still converted.
        QVERIFY(QFile::exists(out + QStringLiteral("/P_L_PSM.json")));
    }

    void lossesReportedWithoutVerbose()
    {
        // What the model does not carry is reported in the normal output; declarations at
        // global scope go to a package named after the file, and no file is hidden.
        const QString dir = newDir();
        // One construct per kind of loss: a constant, a struct outside any module, a bitmask, an
        // interface, an array bound, a struct declared twice, names with letters outside ASCII,
        // union labels and a computed enumerator value. The literals are split after the escaped
        // bytes so that the e is not taken for a hex digit.
        QVERIFY(writeFile(dir + QStringLiteral("/loose.idl"),
                          "const long MAX_N = 4;\n"
                          "struct C_Free { long A_x; };\n"
                          "module P_M_PSM {\n"
                          "  bitmask T_Flags { F_A, F_B };\n"
                          "  interface I_Service { void ping(); };\n"
                          "  struct C_Arr { long A_v[MAX_N]; };\n"
                          "  struct C_Arr { long A_w; };\n"
                          "  struct C_Size { long A_gr\xc3\xb6\xc3\x9f" "e; };\n"
                          "  enum T_F { L_Gr\xc3\xbc\xc3\x9f" "e };\n"
                          "  union T_U switch (long) { case 1: long A_a; };\n"
                          "  enum T_E { L_A = 1 + 1 };\n"
                          "};\n"));
        const QString out = newDir();
        const Run r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QLatin1String("\nExport complete:\n")));
        const QString file = dir + QStringLiteral("/loose.idl: ");
        // Warnings that come from reading a file start with its path; those from building the
        // model do not, though some name the file further on. Of the two structs C_Arr the first
        // is kept. The odd enumerator is carried over and written as L_Gr__e, one underscore for
        // each of the two letters, while the member with such a name is not read.
        const QStringList expected = {
            QStringLiteral("Warning: ") + file + QStringLiteral("constant MAX_N not carried\n"),
            QStringLiteral("Warning: ") + file + QStringLiteral("declarations at global scope go to package loose\n"),
            QStringLiteral("Warning: ") + file + QStringLiteral("bitmask T_Flags not carried\n"),
            QStringLiteral("Warning: ") + file + QStringLiteral("interface I_Service not carried\n"),
            QStringLiteral("Warning: ") + file + QStringLiteral("struct C_Arr: array dimension [MAX_N] of member A_v not kept\n"),
            QStringLiteral("Warning: ") + file + QStringLiteral("union T_U: discriminator long and case labels not kept (a re-export writes its own enumeration E_T_U)\n"),
            QStringLiteral("Warning: struct C_Arr of loose.idl left out: module P_M_PSM already declares C_Arr\n"),
            QStringLiteral("Warning: enum T_E: value 1 + 1 of literal L_A not kept\n"),
            QStringLiteral("Warning: ") + file
                + QString::fromUtf8("struct C_Size: line not read: long A_gr\xc3\xb6\xc3\x9f" "e;\n"),
            QString::fromUtf8("Warning: identifier L_Gr\xc3\xbc\xc3\x9f" "e is not an IDL identifier: an export writes L_Gr__e\n")};
        // Each line is looked for on its own, so the order of the warnings is free. The message
        // shows the missing line together with the full output.
        for (const QString &line : expected)
            QVERIFY2(r.err.contains(line), qPrintable(line + QStringLiteral("\nin:\n") + r.err));
        const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // loose.json holds the struct from global scope and takes its name from loose.idl. Capital
        // letters sort before small ones, which puts P_M_PSM.json first.
        QCOMPARE(written, QStringList({"P_M_PSM.json", "loose.json", "project.json"}));
    }
};

// The tests open no window themselves, so an application object without GUI is enough; the
// quillmar program they start gets its platform through the environment.
QTEST_GUILESS_MAIN(TestIdl2Quillmar)
#include "tst_idl2quillmar.moc"
