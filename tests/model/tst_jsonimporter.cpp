/*
 * Runs the JSON importer on small files written on the spot and on stored fixtures, and compares
 * the returned package tree, the error texts, the counters and two process-wide stores, GuidIndex
 * and DiagramPositionCache. Helpers build domain and manifest text; a test then calls
 * importProject() on a manifest or importDomain() on one domain file. Warnings are part of what is
 * tested: an expected one is announced with QTest::ignoreMessage() before the import, and QtTest
 * fails the test if it does not come. Since both stores outlive a single test, init() resets
 * process state before each one.
 */
#include "model/DiagramPositionCache.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyEnumLiteral.h"
#include "model/RhapsodyProject.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

// Returns true only when the file opened and write() took the whole of data, so a QVERIFY around
// the call stops a test before it imports a half-made file. Empty data counts as success, as 0
// bytes written equals size 0; the "empty" row of damagedDomainFiles() needs that.
bool writeFile(const QString &path, const QByteArray &data)
{
    // QFile does not create folders, so the parents are made first; "models/sub/Deep.json" in
    // domainPathForms() could not be opened for writing otherwise.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

// Builds a domain whose classes and types are empty objects, enough for counters and list sizes: 2
// classes and 1 type give "classes": [{},{}] and "types": [{}]. No GUID is written, so packages
// made here differ by name alone. The name goes in unescaped and must hold no quote or backslash.
QByteArray domainJson(const QString &name, int classes = 0, int types = 0)
{
    QByteArray text = "{\"$schema\": \"quillmar-domain-v1\", \"name\": \"" + name.toUtf8() + "\", \"classes\": [";
    for (int i = 0; i < classes; ++i)
        text += (i ? ",{}" : "{}");
    text += "], \"types\": [";
    for (int i = 0; i < types; ++i)
        text += (i ? ",{}" : "{}");
    text += "]}";
    return text;
}

// Keeps the entries in the order given, which decides the order of reading and of the packages.
// Entries are not escaped, so a path must use forward slashes.
QByteArray manifestJson(const QStringList &domains)
{
    QByteArray text = "{\"$schema\": \"quillmar-project-v1\", \"name\": \"P\", \"domains\": [";
    for (int i = 0; i < domains.size(); ++i) {
        // The comma goes before each entry but the first, so no trailing comma is left for the
        // parser to reject.
        if (i)
            text += ",";
        text += "\"" + domains.at(i).toUtf8() + "\"";
    }
    return text + "]}";
}

} // namespace

// QtTest calls the private slots in the order they are declared here. A slot with the _data suffix
// is not a test itself: it fills a table for the slot of the same name without the suffix, which
// then runs once per row. A renamed test must therefore take its data slot along.
class TestJsonImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void manifestErrors_data();
    void manifestErrors();
    void parseErrorText();
    void acceptedSchemas_data();
    void acceptedSchemas();
    void importDomainErrors_data();
    void importDomainErrors();
    void projectFields();
    void emptyDomainList_data();
    void emptyDomainList();
    void skippedDomainFile();
    void domainPathForms();
    void damagedDomainFiles_data();
    void damagedDomainFiles();
    void refusedManifests_data();
    void refusedManifests();
    void duplicatePackageNames();
    void nestedPackagesStayNested();
    void openFillsAClearedIndex();
    void guidSharedByTwoDomainFiles();
    void domainSchemaNotTestedThroughManifest();
    void countersResetPerCall();

    void lenientReading();
    void typeKinds_data();
    void typeKinds();
    void writerKeys();
    void alternativeKeysStillRead();

    void positionsMergedIntoCache();
    void lastDomainFileWins();
    void badDiagramValuesLeftOutWithWarnings();
    void statechartValuesWarnedWithPlaces();
    void composedPlaceBeyondLimitLeftOut();

private:
    // Kept as a member so that the folder handed to isolateEnvironment() lasts until the test
    // object goes; QTemporaryDir removes its folder in its destructor.
    QTemporaryDir m_env;
};

// Runs once, before the first test function. If the QVERIFY fails, QtTest runs none of the tests.
void TestJsonImporter::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_env));
}

// Runs before each test function and, for those with data, before each row. Exact counts, such as
// the four positions at the end of lenientReading(), hold only when the shared stores start from a
// known state.
void TestJsonImporter::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// Rows for manifests that open but are refused for their root or their schema. An absent "$schema"
// and a number in its place give the same text, with nothing after "schema: ", because a value
// that is not a string reads as empty. "<path>" is a marker for the test to replace, as the
// temporary folder is not known here.
void TestJsonImporter::manifestErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("array root") << QByteArray("[1, 2]") << QStringLiteral("<path>: JSON root is not an object");
    QTest::newRow("no schema") << QByteArray("{\"name\": \"P\"}")
                               << QStringLiteral("Not a valid Quillmar project file (schema: )");
    QTest::newRow("schema not a string") << QByteArray("{\"$schema\": 1}")
                                         << QStringLiteral("Not a valid Quillmar project file (schema: )");
    // The schema is compared with regard to case, so one capital letter is enough for a refusal,
    // and the error repeats the schema as it was written.
    QTest::newRow("upper-case Q") << QByteArray("{\"$schema\": \"Quillmar-project-v1\"}")
                                  << QStringLiteral("Not a valid Quillmar project file (schema: Quillmar-project-v1)");
    QTest::newRow("domain file") << QByteArray("{\"$schema\": \"quillmar-domain-v1\"}")
                                 << QStringLiteral("Not a valid Quillmar project file (schema: quillmar-domain-v1)");
}

// A refusal shows in two ways that must agree: the returned pointer is null and lastError() holds
// the reason.
void TestJsonImporter::manifestErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedError);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, content));
    JsonImporter importer;
    QVERIFY(!importer.importProject(path));
    // Compared in full, so extra text in the message fails the row. replace() works in place,
    // hence the copy of the fetched string.
    QCOMPARE(importer.lastError(), QString(expectedError).replace(QStringLiteral("<path>"), path));
}

// Uses one importer for three kinds of unreadable manifest, so the checks on lastError() also show
// that a new failure replaces the text of the one before.
void TestJsonImporter::parseErrorText()
{
    QTemporaryDir dir;
    JsonImporter importer;

    const QString missing = dir.filePath(QStringLiteral("nowhere/project.json"));
    QVERIFY(!importer.importProject(missing));
    // For a path that does not exist the message ends with the path; the folder below gets a
    // reason added.
    QCOMPARE(importer.lastError(), QStringLiteral("Failed to open file: ") + missing);

    // A folder where the manifest should be cannot be opened either, and says why.
    QVERIFY(!importer.importProject(dir.path()));
    QCOMPARE(importer.lastError(), QStringLiteral("Failed to open file: ") + dir.path() + QStringLiteral(": Is a folder"));

    const QString truncated = dir.filePath(QStringLiteral("truncated.json"));
    QVERIFY(writeFile(truncated, "{\"$schema\": \"quillmar-project-v1\", \"domains\": ["));
    QVERIFY(!importer.importProject(truncated));
    // Named with the file and the line and column of the offset.
    const QRegularExpression pattern(QStringLiteral("^%1:1:(\\d+): JSON parse error at offset (\\d+): (.+)$")
                                         .arg(QRegularExpression::escape(truncated)));
    // Group 1 is the column, group 2 the offset, and group 3 the parser's wording, which must be
    // there but is not compared. The path is escaped in the pattern, since its dots would
    // otherwise match other characters too.
    const QRegularExpressionMatch match = pattern.match(importer.lastError());
    QVERIFY2(match.hasMatch(), qPrintable(importer.lastError()));
    // The text is 47 bytes long and breaks off at its end, so the error must lie past offset 40;
    // the exact value is left open.
    QVERIFY(match.captured(2).toInt() > 40);
    // Offsets count from 0 and columns from 1. The text is a single line, so offset 47, for
    // example, would be column 48.
    QCOMPARE(match.captured(1).toInt(), match.captured(2).toInt() + 1);
}

// Acceptance goes by the start of the text: what follows "quillmar-project" may be nothing, "-v1"
// or "-v2-draft". A later format with the same prefix is therefore read, not refused.
void TestJsonImporter::acceptedSchemas_data()
{
    QTest::addColumn<QString>("schema");
    QTest::newRow("v1") << QStringLiteral("quillmar-project-v1");
    QTest::newRow("any suffix") << QStringLiteral("quillmar-project-v2-draft");
    QTest::newRow("bare prefix") << QStringLiteral("quillmar-project");
}

// The manifest has neither a name nor "domains", so the schema is the one thing that decides the
// result.
void TestJsonImporter::acceptedSchemas()
{
    QFETCH(QString, schema);
    QTemporaryDir dir;
    // The manifest may bear any file name.
    const QString path = dir.filePath(QStringLiteral("model.manifest"));
    QVERIFY(writeFile(path, "{\"$schema\": \"" + schema.toUtf8() + "\"}"));
    JsonImporter importer;
    QVERIFY(importer.importProject(path));
}

// Rows for a domain file opened by itself. importDomain() does check the schema, unlike the
// reading of files listed in a manifest, which domainSchemaNotTestedThroughManifest() covers.
void TestJsonImporter::importDomainErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("manifest") << QByteArray("{\"$schema\": \"quillmar-project-v1\", \"domains\": []}")
                              << QStringLiteral("Not a valid Quillmar domain file (schema: quillmar-project-v1)");
    QTest::newRow("no schema") << QByteArray("{\"name\": \"D\"}")
                               << QStringLiteral("Not a valid Quillmar domain file (schema: )");
    QTest::newRow("array root") << QByteArray("[]") << QStringLiteral("<path>: JSON root is not an object");
}

void TestJsonImporter::importDomainErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedError);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("domain.json"));
    QVERIFY(writeFile(path, content));
    JsonImporter importer;
    QVERIFY(!importer.importDomain(path));
    QCOMPARE(importer.lastError(), QString(expectedError).replace(QStringLiteral("<path>"), path));
}

// Name, GUID, description and source file stand at the top level of the manifest; the Rhapsody
// version, build number and language are taken from the nested "version" object.
void TestJsonImporter::projectFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, "{\"$schema\": \"quillmar-project-v1\", \"name\": \"Demo\", \"guid\": \"GUID p\","
                            " \"description\": \"About\", \"sourceFile\": \"/m/demo.rpyx\","
                            " \"version\": {\"rhapsodyVersion\": \"8.4\", \"buildNumber\": 12, \"language\": \"C++\"}}"));
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    QCOMPARE(project->name, QStringLiteral("Demo"));
    QCOMPARE(project->guid, QStringLiteral("GUID p"));
    QCOMPARE(project->description, QStringLiteral("About"));
    QCOMPARE(project->sourceFile, QStringLiteral("/m/demo.rpyx"));
    QCOMPARE(project->rhapsodyVersion, QStringLiteral("8.4"));
    // The manifest gives 12 as a JSON number. It is not converted to text, so the field stays
    // empty instead of becoming "12".
    QCOMPARE(project->buildNumber, QString());
    QCOMPARE(project->language, QStringLiteral("C++"));
    // projectDir is not filled from the manifest's location; it stays empty after an import.
    QCOMPARE(project->projectDir, QString());
}

// An absent "domains" and an empty array both mean a valid project without packages. A list whose
// files all fail, or a "domains" that is not an array, is an error instead;
// refusedManifests_data() has both.
void TestJsonImporter::emptyDomainList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray("{\"$schema\": \"quillmar-project-v1\"}");
    QTest::newRow("empty") << QByteArray("{\"$schema\": \"quillmar-project-v1\", \"domains\": []}");
}

void TestJsonImporter::emptyDomainList()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, content));
    JsonImporter importer;
    // The summary is written for an empty project too. The announced text must equal it, so a
    // change to its wording or to the order of its counts needs a change here.
    QTest::ignoreMessage(QtDebugMsg, "JsonImporter: Imported 0 domains, 0 classes, 0 types, "
                                     "0 use cases, 0 actors, 0 interactions");
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    QVERIFY(project->subsystems.isEmpty());
}

// Of four entries the second does not exist and the third is cut short. The import carries on past
// both, returns A and C in the manifest's order and keeps the two failures for the caller.
void TestJsonImporter::skippedDomainFile()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("A.json")), domainJson(QStringLiteral("A"), 2)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Broken.json")), "{\"name\": "));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("C.json")), domainJson(QStringLiteral("C"), 1)));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("A.json"), QStringLiteral("Missing.json"),
                                          QStringLiteral("Broken.json"), QStringLiteral("C.json")})));

    const QString missing = QDir(dir.path()).absoluteFilePath(QStringLiteral("Missing.json"));
    // One arg() call fills both places of %1: the warning names the file and then quotes the
    // error, which names it again.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("JsonImporter: Failed to load domain file: \"%1\" "
                                                   "\"Failed to open file: %1\"").arg(missing)));
    // The broken text is 9 bytes long, so the parser fails at offset 9, its end, which is column
    // 10. The parser's wording is left to .+ in the pattern.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^JsonImporter: Failed to load domain file: \".*/Broken\\.json\" "
                                                           "\".*/Broken\\.json:1:10: JSON parse error at offset 9: .+\"$")));
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    QCOMPARE(project->subsystems.size(), 2);
    QCOMPARE(project->subsystems.at(0)->name, QStringLiteral("A"));
    QCOMPARE(project->subsystems.at(1)->name, QStringLiteral("C"));
    // Counts the files that were read, 2 of the 4 listed. The classes are summed over those files:
    // 2 from A and 1 from C.
    QCOMPARE(importer.importedDomainCount(), 2);
    QCOMPARE(importer.importedClassCount(), 3);
    // The last failure stays readable after a successful import.
    const QString broken = QDir(dir.path()).absoluteFilePath(QStringLiteral("Broken.json"));
    QVERIFY(importer.lastError().startsWith(broken + QStringLiteral(":1:10: JSON parse error at offset 9: ")));
    // Each file that could not be read is named for the caller, in the manifest's order.
    QCOMPARE(importer.domainErrors().size(), 2);
    QCOMPARE(importer.domainErrors().at(0), QStringLiteral("Failed to open file: ") + missing);
    QCOMPARE(importer.domainErrors().at(1), importer.lastError());
}

// Four ways to write an entry: a plain name, a subfolder, a path with ".." and an absolute path.
// The last two files exist and would parse, so it is their place outside "models" that keeps them
// out.
void TestJsonImporter::domainPathForms()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("models/Plain.json")), domainJson(QStringLiteral("Plain"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("models/sub/Deep.json")), domainJson(QStringLiteral("Deep"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Up.json")), domainJson(QStringLiteral("Up"))));
    const QString absolute = elsewhere.filePath(QStringLiteral("Absolute.json"));
    QVERIFY(writeFile(absolute, domainJson(QStringLiteral("Absolute"))));
    const QString path = dir.filePath(QStringLiteral("models/project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("Plain.json"), QStringLiteral("sub/Deep.json"),
                                          QStringLiteral("../Up.json"), absolute})));

    // Relative entries are found from the manifest's folder, not the current one.
    const QString previous = QDir::currentPath();
    // Neither Plain.json nor sub/Deep.json exists below this folder, so a lookup from the current
    // folder could not open them.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // Entries that lead out of the project's folder are refused, each with a warning.
    QTest::ignoreMessage(QtWarningMsg, "JsonImporter: Refusing domain file outside the project folder: \"../Up.json\"");
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("JsonImporter: Refusing domain file outside the project folder: \"%1\"")
                                        .arg(absolute)));
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    // Put back before the checks, because a failed QVERIFY or QCOMPARE returns at once and would
    // leave later tests in a temporary folder that has been deleted.
    QDir::setCurrent(previous);

    QVERIFY(project);
    QStringList names;
    for (const RhapsodySubsystem::Ptr &package : project->subsystems)
        names.append(package->name);
    // The outer parentheses are needed: without them the preprocessor takes the comma inside the
    // braces as one between macro arguments.
    QCOMPARE(names, (QStringList{QStringLiteral("Plain"), QStringLiteral("Deep")}));
    // Refused entries leave their packages out: the caller reports them as errors.
    QCOMPARE(importer.domainErrors(),
             (QStringList{QStringLiteral("Domain file outside the project folder: ../Up.json"),
                          QStringLiteral("Domain file outside the project folder: ") + absolute}));
}

// Rows for one domain file, damaged in a different way each time. Together they fix how a byte
// offset, counted from 0, becomes a line and a column, both counted from 1.
void TestJsonImporter::damagedDomainFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // The error's text after "<path>:"; empty for a folder in the file's place.
    QTest::addColumn<QString>("error");

    // The whole text is 76 bytes. Without the last 8 it has 68 and breaks off inside the key
    // "types", so the next row expects column 69 and offset 69. Column 69 is already the place
    // just after the last byte, which is why it is not one more than the offset here.
    const QByteArray good = domainJson(QStringLiteral("B"), 1);
    // Cut inside a key: the parser reports the place just past the end.
    QTest::newRow("cut") << good.left(good.size() - 8)
                         << QStringLiteral("1:%1: JSON parse error at offset %1: ").arg(good.size() - 7);
    QTest::newRow("empty") << QByteArray() << QStringLiteral("1:1: JSON parse error at offset 0: ");
    // The byte 0xFF cannot occur in UTF-8. The first two lines take 2 + 35 = 37 bytes and 12 more
    // come before it on the third, which gives offset 49 and column 13, the place of that byte
    // itself.
    QTest::newRow("not UTF-8") << QByteArray("{\n  \"$schema\": \"quillmar-domain-v1\",\n  \"name\": \"B\xff\"\n}")
                               << QStringLiteral("3:13: JSON parse error at offset 49: ");
    QTest::newRow("number out of range") << QByteArray("{\"name\": \"B\",\n\"x\": 1e400}")
                                         << QStringLiteral("2:11: JSON parse error at offset 24: ");
    // Six bytes come before the first bracket, so offset 1030 lies 1024 brackets in. The parser
    // stops there with an error instead of following all 100000 levels.
    QTest::newRow("nesting 100000 deep") << QByteArray("{\"a\": ") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
                                         << QStringLiteral("1:1031: JSON parse error at offset 1030: ");
    // An empty error text tells damagedDomainFiles() to make a folder called B.json, so a row for
    // a real file must not leave it empty.
    QTest::newRow("a folder") << QByteArray() << QString();
}

// Puts a good file, A, beside the damaged B. The damage must cost B alone: A's package loads and B
// is named in domainErrors().
void TestJsonImporter::damagedDomainFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("A.json")), domainJson(QStringLiteral("A"), 2)));
    const QString damaged = QDir(dir.path()).absoluteFilePath(QStringLiteral("B.json"));
    if (error.isEmpty())
        QVERIFY(QDir().mkpath(damaged));
    else
        QVERIFY(writeFile(damaged, content));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("A.json"), QStringLiteral("B.json")})));

    // This is the start of the message and not all of it: a reason follows the folder's path, and
    // the parser's wording follows the offset. The checks therefore use startsWith() and a pattern
    // without an end anchor.
    const QString expected = error.isEmpty() ? QStringLiteral("Failed to open file: ") + damaged
                                             : damaged + QLatin1Char(':') + error;
    // Both texts go in through one arg() call, so a "%2" that happens to stand in a path is not
    // filled in afterwards.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("\\AJsonImporter: Failed to load domain file: \"%1\" \"%2")
                                                .arg(QRegularExpression::escape(damaged), QRegularExpression::escape(expected))));
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    // What could be read loads; the file that could not is named, with its place.
    QVERIFY(project);
    QCOMPARE(project->subsystems.size(), 1);
    QCOMPARE(project->subsystems.first()->name, QStringLiteral("A"));
    QCOMPARE(importer.importedDomainCount(), 1);
    QCOMPARE(importer.domainErrors().size(), 1);
    QVERIFY2(importer.domainErrors().first().startsWith(expected), qPrintable(importer.domainErrors().first()));

    // A successful import after it reports nothing left over.
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("A.json")})));
    // The importer is the one that has just failed on B. With a new one the error list would be
    // empty anyway and the check would show nothing.
    QVERIFY(importer.importProject(path));
    QVERIFY(importer.domainErrors().isEmpty());
}

// Rows for manifests that pass the schema check and are refused all the same, because "domains"
// has the wrong type or because none of the listed files gave a package.
void TestJsonImporter::refusedManifests_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("error");
    // One warning per refused entry, "<dir>" standing for the project's folder.
    QTest::addColumn<QStringList>("warnings");

    const auto unreadable = [](const QString &file) {
        return QStringLiteral("JsonImporter: Failed to load domain file: \"<dir>/%1\" \"Failed to open file: <dir>/%1\"")
            .arg(file);
    };
    // This warning quotes the entry as it stands in the manifest, while the one above gives the
    // resolved path.
    const auto outside = [](const QString &entry) {
        return QStringLiteral("JsonImporter: Refusing domain file outside the project folder: \"%1\"").arg(entry);
    };
    // A.json exists in the folder, so the row shows that a plain string is not taken as a list of
    // one entry.
    QTest::newRow("domains not an array")
        << QByteArray("{\"$schema\": \"quillmar-project-v1\", \"domains\": \"A.json\"}")
        << QStringLiteral("Not a valid Quillmar project file (\"domains\" is not an array)") << QStringList();
    // Both entries are tried and warned about before the import gives up. The error text stops
    // short of the path, which depends on the temporary folder.
    QTest::newRow("every domain missing")
        << manifestJson({QStringLiteral("Missing.json"), QStringLiteral("Gone.json")})
        << QStringLiteral("None of the 2 domain files could be read: Failed to open file: ")
        << QStringList{unreadable(QStringLiteral("Missing.json")), unreadable(QStringLiteral("Gone.json"))};
    // The final error quotes the last failure, /tmp/A.json, and not the first. The refusal goes by
    // where a path leads, so it does not matter whether such files exist on the machine.
    QTest::newRow("every domain outside")
        << manifestJson({QStringLiteral("../A.json"), QStringLiteral("/tmp/A.json")})
        << QStringLiteral("None of the 2 domain files could be read: Domain file outside the project folder: /tmp/A.json")
        << QStringList{outside(QStringLiteral("../A.json")), outside(QStringLiteral("/tmp/A.json"))};
    QTest::newRow("only domain is a folder")
        << manifestJson({QStringLiteral("Folder.json")})
        << QStringLiteral("None of the 1 domain files could be read: Failed to open file: ")
        << QStringList{QStringLiteral("JsonImporter: Failed to load domain file: \"<dir>/Folder.json\" \"Failed to open "
                                      "file: <dir>/Folder.json: Is a folder\"")};
}

// Lays out a folder called Folder.json and a readable A.json for all rows, whether or not the row
// at hand names them.
void TestJsonImporter::refusedManifests()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, error);
    QFETCH(QStringList, warnings);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Folder.json")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("A.json")), domainJson(QStringLiteral("A"), 1)));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifest));
    // The index of the project opened before stays when the read fails.
    GuidIndex::instance().addEntry(QStringLiteral("GUID kept"), QStringLiteral("IClass"),
                                   QStringLiteral("Kept"), QString());

    // The loop variable is a copy because replace() changes the string in place; as_const() keeps
    // the loop from detaching the shared list.
    for (QString warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning.replace(QStringLiteral("<dir>"), dir.path())));
    JsonImporter importer;
    QVERIFY(!importer.importProject(path));
    QVERIFY2(importer.lastError().startsWith(error), qPrintable(importer.lastError()));
    // A failed import must leave the index alone. openFillsAClearedIndex() has the other side,
    // where a successful one removes the older entries.
    QCOMPARE(GuidIndex::instance().elementName(QStringLiteral("GUID kept")), QStringLiteral("Kept"));
}

// Neither file gives a GUID, so the equal name alone makes the second package a repeat. The first
// one listed stays, with its single class.
void TestJsonImporter::duplicatePackageNames()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("One.json")), domainJson(QStringLiteral("Same"), 1, 1)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Two.json")), domainJson(QStringLiteral("Same"), 2, 3)));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("One.json"), QStringLiteral("Two.json")})));

    // The second package of the name is left out, and said so.
    QTest::ignoreMessage(QtWarningMsg,
                         "JsonImporter: Package \"Same\" in \"Two.json\" repeats the name or GUID of a top-level package; left out");
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    QCOMPARE(project->subsystems.size(), 1);
    QCOMPARE(project->subsystems.first()->classes.size(), 1);
    // The counters go by the files read and not by the packages kept, so the one left out is
    // included: 1 + 2 = 3 classes and 1 + 3 = 4 types.
    QCOMPARE(importer.importedDomainCount(), 2);
    QCOMPARE(importer.importedClassCount(), 3);
    QCOMPARE(importer.importedTypeCount(), 4);
}

// A domain with nested packages, given as file names.
QByteArray parentJson(const QString &name, const QStringList &nestedFiles)
{
    // The nested entries carry the name "x", which no package in these tests has. A package found
    // below its parent was therefore placed by "file" and named from its own file.
    QByteArray text = "{\"$schema\": \"quillmar-domain-v1\", \"name\": \"" + name.toUtf8()
        + "\", \"classes\": [{}], \"nestedSubsystems\": [";
    // Wrapping the separator in a QByteArray gives the first + an object to work on, as C++ cannot
    // add two bare string literals.
    for (int i = 0; i < nestedFiles.size(); ++i)
        text += QByteArray(i ? "," : "") + "{\"file\": \"" + nestedFiles.at(i).toUtf8() + "\", \"name\": \"x\"}";
    return text + "]}";
}

// A file is placed once, so of the six read P and S end up at the top, Q and R below P, T below S,
// and U nowhere. The spelling "./R.json" still finds the manifest's "R.json".
void TestJsonImporter::nestedPackagesStayNested()
{
    QTemporaryDir dir;
    // P holds Q, Q holds R (named as "./R.json"), R names P (a cycle), S holds T, T names
    // Q (taken already) and a file the manifest does not list; U repeats the name S.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("P.json")), parentJson(QStringLiteral("P"), {QStringLiteral("Q.json")})));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Q.json")), parentJson(QStringLiteral("Types"), {QStringLiteral("./R.json")})));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("R.json")), parentJson(QStringLiteral("R"), {QStringLiteral("P.json")})));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("S.json")), parentJson(QStringLiteral("S"), {QStringLiteral("T.json")})));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("T.json")), parentJson(QStringLiteral("Types"), {QStringLiteral("Q.json"), QStringLiteral("Unlisted.json")})));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("U.json")), domainJson(QStringLiteral("S"), 1)));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("P.json"), QStringLiteral("Q.json"), QStringLiteral("R.json"),
                                          QStringLiteral("S.json"), QStringLiteral("T.json"), QStringLiteral("U.json")})));

    // R naming its own ancestor P, T naming Q again and a second top-level S are warned
    // about; nothing disappears silently.
    QTest::ignoreMessage(QtWarningMsg, "JsonImporter: Package \"P\" in \"P.json\" is already placed; not nested again below \"R\"");
    // Two packages are called "Types" here: the one in Q.json, already below P, and T, which asks
    // for it again.
    QTest::ignoreMessage(QtWarningMsg, "JsonImporter: Package \"Types\" in \"Q.json\" is already placed; not nested again below \"Types\"");
    // Repeated names matter among top-level packages; the two nested ones called "Types" draw no
    // such warning.
    QTest::ignoreMessage(QtWarningMsg, "JsonImporter: Package \"S\" in \"U.json\" repeats the name or GUID of a top-level package; left out");
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    // All six files count as read, though five packages reach the tree.
    QCOMPARE(importer.importedDomainCount(), 6);
    QCOMPARE(project->subsystems.size(), 2);
    const RhapsodySubsystem::Ptr p = project->subsystems.at(0);
    QCOMPARE(p->name, QStringLiteral("P"));
    QCOMPARE(p->subsystems.size(), 1);
    QCOMPARE(p->subsystems.at(0)->name, QStringLiteral("Types"));
    QCOMPARE(p->subsystems.at(0)->subsystems.at(0)->name, QStringLiteral("R"));
    // The branch ends at R. If the cycle from R back to P were kept, a walk down the tree would
    // not end, and the shared pointers would keep each other alive.
    QVERIFY(p->subsystems.at(0)->subsystems.at(0)->subsystems.isEmpty());
    // Two nested packages of one name in different parents are both kept.
    const RhapsodySubsystem::Ptr s = project->subsystems.at(1);
    QCOMPARE(s->name, QStringLiteral("S"));
    QCOMPARE(s->subsystems.size(), 1);
    QCOMPARE(s->subsystems.at(0)->name, QStringLiteral("Types"));
    // T gets no child from Q.json, which P has taken, nor from Unlisted.json, which the manifest
    // does not name.
    QVERIFY(s->subsystems.at(0)->subsystems.isEmpty());
}

// Opening a project replaces the contents of GuidIndex: the entry added beforehand goes, and
// elements at several depths, from the package down to an enumeration literal, can be looked up
// afterwards.
void TestJsonImporter::openFillsAClearedIndex()
{
    QTemporaryDir dir;
    // Two entries come in two forms each. The attribute gives its type as a plain string, the
    // union case as an object with name, GUID and metaclass; "On" is a literal with its own data,
    // "Off" a bare name.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("D.json")), R"({"$schema": "quillmar-domain-v1", "name": "D", "guid": "GUID d",
        "types": [{"name": "Kind", "guid": "GUID kind", "kind": "Enumeration",
                   "literals": [{"name": "On", "guid": "GUID on", "description": "Running.", "value": 3}, "Off"]},
                  {"name": "Choice", "guid": "GUID choice", "kind": "Union", "aggregates": ["GUID case"],
                   "cases": [{"name": "c", "guid": "GUID case", "type": {"name": "Block", "guid": "GUID block", "metaclass": "IClass"}}]}],
        "classes": [{"name": "Block", "guid": "GUID block", "attributes": [{"name": "a", "guid": "GUID a", "type": "Kind"}]}]})"));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("D.json")})));
    GuidIndex::instance().addEntry(QStringLiteral("GUID stale"), QStringLiteral("IClass"), QStringLiteral("Stale"), QString());

    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    GuidIndex &index = GuidIndex::instance();
    QVERIFY(!index.contains(QStringLiteral("GUID stale")));
    const RhapsodySubsystem::Ptr d = project->subsystems.first();
    // The conversion gives both sides of QCOMPARE the same type. Pointers are compared, so the
    // index must hand out the very object that is in the tree and not an equal copy.
    QCOMPARE(index.element(QStringLiteral("GUID d")), RhapsodyElement::Ptr(d));
    QCOMPARE(index.element(QStringLiteral("GUID block")), RhapsodyElement::Ptr(d->classes.first()));
    QCOMPARE(index.entry(QStringLiteral("GUID block")).elementType, QStringLiteral("IClass"));
    // The recorded path is absolute, although the manifest lists just "D.json".
    QCOMPARE(index.entry(QStringLiteral("GUID block")).filePath, QDir(dir.path()).absoluteFilePath(QStringLiteral("D.json")));
    QCOMPARE(index.entry(QStringLiteral("GUID kind")).elementType, QStringLiteral("IType"));
    QCOMPARE(index.elementName(QStringLiteral("GUID a")), QStringLiteral("a"));
    QCOMPARE(index.entry(QStringLiteral("GUID on")).elementType, QStringLiteral("IEnumerationLiteral"));

    // The new keys: literal elements with description and value, union cases.
    const RhapsodyType::Ptr kind = d->types.at(0);
    QCOMPARE(kind->literals, (QStringList{QStringLiteral("On"), QStringLiteral("Off")}));
    // Both names are in literals, but "On" alone came as an object and became a child element.
    // Code that needs every literal must read the names, not the children.
    QCOMPARE(kind->children.size(), 1);
    // Children are held as base-class pointers. The cast gives null for another type, so the
    // QVERIFY below guards the reads that follow.
    const auto on = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(kind->children.first());
    QVERIFY(on);
    QCOMPARE(on->description, QStringLiteral("Running."));
    QVERIFY(on->hasValue);
    QCOMPARE(on->value, 3);
    const RhapsodyType::Ptr choice = d->types.at(1);
    QCOMPARE(choice->aggregates, QStringList{QStringLiteral("GUID case")});
    // value(0) gives a null pointer for an empty list, where first() must not be called, so a lost
    // case ends as a failed QVERIFY and not as a crash.
    const auto c = std::dynamic_pointer_cast<RhapsodyAttribute>(choice->children.value(0));
    QVERIFY(c);
    QCOMPARE(c->type.metaclass, QStringLiteral("IClass"));
    QCOMPARE(index.element(QStringLiteral("GUID case")), RhapsodyElement::Ptr(c));
}

// The index is filled file by file as the files are read: a GUID that two files give keeps the
// texts of the first and points at the element of the last, as when it was filled afterwards;
// a file that fails first does not keep the old project's entries.
void TestJsonImporter::guidSharedByTwoDomainFiles()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("A.json")), R"({"$schema": "quillmar-domain-v1", "name": "A", "guid": "GUID a",
        "classes": [{"name": "Pump", "guid": "GUID same"}]})"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("B.json")), R"({"$schema": "quillmar-domain-v1", "name": "B", "guid": "GUID b",
        "types": [{"name": "Flow", "guid": "GUID same", "kind": "Typedef"}]})"));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("Missing.json"), QStringLiteral("A.json"), QStringLiteral("B.json")})));
    GuidIndex::instance().addEntry(QStringLiteral("GUID stale"), QStringLiteral("IClass"), QStringLiteral("Stale"), QString());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^JsonImporter: Failed to load domain file: .*Missing\\.json")));
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    QCOMPARE(importer.domainErrors().size(), 1);
    QCOMPARE(project->subsystems.size(), 2);
    GuidIndex &index = GuidIndex::instance();
    QVERIFY(!index.contains(QStringLiteral("GUID stale")));
    // After both files the record is a mix: type, name and path describe the class Pump from
    // A.json, while the element is the type Flow from B.json. For a shared GUID, elementType and
    // the element's real type can thus differ.
    const GuidEntry same = index.entry(QStringLiteral("GUID same"));
    QCOMPARE(same.elementType, QStringLiteral("IClass"));
    QCOMPARE(same.name, QStringLiteral("Pump"));
    QCOMPARE(same.filePath, QDir(dir.path()).absoluteFilePath(QStringLiteral("A.json")));
    QCOMPARE(index.element(QStringLiteral("GUID same")), RhapsodyElement::Ptr(project->subsystems.at(1)->types.first()));
    QCOMPARE(index.element(QStringLiteral("GUID a")), RhapsodyElement::Ptr(project->subsystems.at(0)));
    QCOMPARE(index.entry(QStringLiteral("GUID b")).filePath, QDir(dir.path()).absoluteFilePath(QStringLiteral("B.json")));
    // The three are GUID a, GUID b and the shared one: a repeated GUID adds no second entry.
    QCOMPARE(index.entryCount(), 3);
}

// Files listed in a manifest are read as domains whatever their "$schema" says: one of these has
// none and the other calls itself a project, yet both load. importDomain() would refuse either.
void TestJsonImporter::domainSchemaNotTestedThroughManifest()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("NoSchema.json")), "{\"name\": \"NoSchema\"}"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Other.json")),
                      "{\"$schema\": \"quillmar-project-v1\", \"name\": \"Other\"}"));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("NoSchema.json"), QStringLiteral("Other.json")})));
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(path);
    QVERIFY(project);
    QCOMPARE(project->subsystems.size(), 2);
}

// The counters describe the latest call and are no running total. A call that fails leaves them at
// 0, not at the values of the call before.
void TestJsonImporter::countersResetPerCall()
{
    QTemporaryDir dir;
    const QString domain = dir.filePath(QStringLiteral("D.json"));
    QVERIFY(writeFile(domain, domainJson(QStringLiteral("D"), 3, 2)));
    JsonImporter importer;
    QVERIFY(importer.importDomain(domain));
    QCOMPARE(importer.importedClassCount(), 3);
    QCOMPARE(importer.importedTypeCount(), 2);
    // importDomain() does not raise the domain count, even on success; the count belongs to
    // importProject().
    QCOMPARE(importer.importedDomainCount(), 0);

    QVERIFY(!importer.importDomain(dir.filePath(QStringLiteral("missing.json"))));
    QCOMPARE(importer.importedClassCount(), 0);
    QCOMPARE(importer.importedTypeCount(), 0);
}

// Reads a fixture full of odd values and still expects a package: a value of an unexpected type
// becomes an empty or default one. The warnings expected are about statechart records; the odd
// types and blocks are taken without one.
void TestJsonImporter::lenientReading()
{
    // Set before the import to show that reading a domain file leaves alone the positions it does
    // not mention.
    DiagramPositionCache::instance().setPosition(QStringLiteral("untouched"), QPointF(5, 6));
    // The statechart records name their values of the wrong type.
    const QString prefix = QStringLiteral("JsonImporter: %1: package \"\": ")
                               .arg(test::fixturePath(QStringLiteral("json/reader/lenient.json")));
    // The package name in the prefix is empty because the name reads as empty, as the check on
    // package->name below confirms.
    for (const QString &problem :
         {QStringLiteral("statechart \"SC\": \"transitions\" is not a list; read as empty"),
          QStringLiteral("state \"S2\": \"position\" is not a point of two numbers; read as (0, 0) where no number is given"),
          QStringLiteral("transition \"t\": \"targetState\" is not a string; read as empty")})
        QTest::ignoreMessage(QtWarningMsg, qPrintable(prefix + problem));

    JsonImporter importer;
    const RhapsodySubsystem::Ptr package =
        importer.importDomain(test::fixturePath(QStringLiteral("json/reader/lenient.json")));
    QVERIFY2(package, qPrintable(importer.lastError()));
    // A package read directly has no project above it, so its weak parent pointer refers to
    // nothing.
    QVERIFY(package->parent.expired());

    QCOMPARE(package->name, QString());
    QCOMPARE(package->guid, QStringLiteral("GUID pkg-lenient"));
    QCOMPARE(package->description, QString());
    // Stereotypes that differ in case alone are both kept here; writerKeys() shows that "isKey"
    // does look past case.
    QCOMPARE(package->stereotypes, (QStringList{QStringLiteral("domain"), QStringLiteral("Domain")}));

    // Types: non-object entries still give (empty) types, and count.
    QCOMPARE(importer.importedTypeCount(), 5);
    QCOMPARE(package->types.size(), 5);
    QCOMPARE(package->types.at(0)->literals, (QStringList{QStringLiteral("Red"), QStringLiteral("Green")}));
    QCOMPARE(package->types.at(0)->elementType, ElementType::Enumeration);
    QCOMPARE(package->types.at(1)->kind, TypeKind::Structure);
    QCOMPARE(package->types.at(1)->baseType, QString());
    QCOMPARE(package->types.at(2)->kind, TypeKind::Unspecified);
    QCOMPARE(package->types.at(4)->name, QString());
    // The parent link is weak: it leads from the type to the package without keeping it alive, so
    // package must stay in scope while links are checked.
    QCOMPARE(package->types.at(4)->parent.lock(), RhapsodyElement::Ptr(package));

    // Blocks: a number in "classes" is a block with empty texts.
    QCOMPARE(importer.importedClassCount(), 2);
    QCOMPARE(package->classes.at(0)->name, QString());
    QCOMPARE(package->classes.at(0)->guid, QString());
    const RhapsodyClass::Ptr block = package->classes.at(1);
    QCOMPARE(block->modifier, ClassModifier::None);
    QCOMPARE(block->baseClassGuids, QStringList{QStringLiteral("GUID b1")});
    QCOMPARE(block->attributes.size(), 4);
    QCOMPARE(block->attributes.at(0)->type.name, QStringLiteral("Speed_T"));
    QCOMPARE(block->attributes.at(0)->type.guid, QString());
    QCOMPARE(block->attributes.at(0)->multiplicity, QString());
    QCOMPARE(block->attributes.at(1)->stereotypes, (QStringList{QStringLiteral("key"), QStringLiteral("optional")}));
    QCOMPARE(block->attributes.at(1)->multiplicity, QStringLiteral("1"));
    QCOMPARE(block->attributes.at(2)->type.name, QString());
    QCOMPARE(block->attributes.at(2)->multiplicity, QString());
    QCOMPARE(block->attributes.at(3)->name, QString());
    QCOMPARE(block->attributes.at(3)->parent.lock(), RhapsodyElement::Ptr(block));
    // Operations, arguments and associations are records held by value, hence the dots; attributes
    // are shared pointers with a parent link.
    QCOMPARE(block->operations.size(), 1);
    QCOMPARE(block->operations.at(0).arguments.size(), 2);
    QCOMPARE(block->operations.at(0).arguments.at(0).type, QStringLiteral("int"));
    QCOMPARE(block->operations.at(0).arguments.at(0).direction, QString());
    QCOMPARE(block->operations.at(0).arguments.at(1).name, QString());
    QCOMPARE(block->associations.size(), 1);
    QCOMPARE(block->associations.at(0).role, QStringLiteral("peer"));
    QCOMPARE(block->associations.at(0).targetGuid, QStringLiteral("GUID t1"));
    QCOMPARE(block->associations.at(0).isComposition, false);

    // Use-case lists keep every entry as it stands.
    QCOMPARE(package->useCases.size(), 1);
    QCOMPARE(package->useCases.at(0)->supportingActors,
             (QStringList{QStringLiteral("A"), QString(), QStringLiteral("A"), QString()}));
    QCOMPARE(package->useCases.at(0)->primaryActor, QString());
    // Naming actors in a use case does not create them: the list above has four entries, while the
    // package has no actor of its own.
    QCOMPARE(importer.importedActorCount(), 0);
    QVERIFY(package->actors.isEmpty());

    QCOMPARE(importer.importedInteractionCount(), 1);
    const RhapsodyInteraction::Ptr interaction = package->interactions.at(0);
    QCOMPARE(interaction->lifelines.size(), 2);
    QCOMPARE(interaction->messages.size(), 3);
    QCOMPARE(interaction->messages.at(0)->sequenceNumber, 0);
    QCOMPARE(interaction->messages.at(0)->type, QStringLiteral("async"));
    QCOMPARE(interaction->messages.at(1)->sequenceNumber, 0);
    QCOMPARE(interaction->messages.at(1)->type, QStringLiteral("sync"));
    // Sequence numbers are not made up from the place in the list: two messages share 0, and the
    // third has 4 where its index is 2.
    QCOMPARE(interaction->messages.at(2)->sequenceNumber, 4);

    QCOMPARE(package->states.size(), 3);
    QCOMPARE(package->states.at(0)->stateType, 0);
    QCOMPARE(package->states.at(1)->stateType, 2);
    QCOMPARE(package->states.at(2)->stateType, 3);
    QCOMPARE(package->transitions.size(), 1);
    QCOMPARE(package->transitions.at(0)->targetState, QString());
    QCOMPARE(package->statecharts.size(), 1);
    QCOMPARE(package->statecharts.at(0)->states.size(), 1);
    QCOMPARE(package->statecharts.at(0)->states.at(0)->stateType, 7);
    QVERIFY(package->statecharts.at(0)->transitions.isEmpty());
    // Chart states are not the package's own.
    QCOMPARE(package->statecharts.at(0)->states.at(0)->parent.lock(), RhapsodyElement::Ptr());

    const DiagramPositionCache &cache = DiagramPositionCache::instance();
    QCOMPARE(cache.position(QStringLiteral("state:GUID s1")), QPointF(10, 20));
    // Asked first, so that the (0, 0) in the next check is known to be a stored position.
    QVERIFY(cache.hasPosition(QStringLiteral("state:GUID s2")));
    QCOMPARE(cache.position(QStringLiteral("state:GUID s2")), QPointF(0, 0));
    // "diagramPositions" is read after the states and wins.
    QCOMPARE(cache.position(QStringLiteral("state:GUID s3")), QPointF(30, 0));
    QVERIFY(!cache.hasPosition(QString()));
    QCOMPARE(cache.position(QStringLiteral("untouched")), QPointF(5, 6));
    // The four are "untouched" and the states s1, s2 and s3, so nothing else in the fixture put a
    // position into the cache.
    QCOMPARE(cache.positions().size(), 4);
}

// The kind column holds a raw piece of JSON, quotes included, so that the last row can put a bare
// number where a word is expected. The expected kind travels as int, a type that QtTest can
// compare and print by itself.
void TestJsonImporter::typeKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");

    QTest::newRow("Enumeration") << QStringLiteral("\"Enumeration\"") << int(TypeKind::Enumeration);
    QTest::newRow("enumeration") << QStringLiteral("\"enumeration\"") << int(TypeKind::Enumeration);
    QTest::newRow("ENUMERATION") << QStringLiteral("\"ENUMERATION\"") << int(TypeKind::Enumeration);
    // Case does not matter, as the three rows above show, and the short form "struct" is known.
    // "enum" is not, and ends as Unspecified below.
    QTest::newRow("struct") << QStringLiteral("\"struct\"") << int(TypeKind::Structure);
    QTest::newRow("Typedef") << QStringLiteral("\"Typedef\"") << int(TypeKind::Typedef);
    QTest::newRow("Union") << QStringLiteral("\"Union\"") << int(TypeKind::Union);
    QTest::newRow("Language") << QStringLiteral("\"Language\"") << int(TypeKind::Language);
    QTest::newRow("unknown word") << QStringLiteral("\"enum\"") << int(TypeKind::Unspecified);
    QTest::newRow("number") << QStringLiteral("2") << int(TypeKind::Unspecified);
}

void TestJsonImporter::typeKinds()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.json"));
    QVERIFY(writeFile(path, "{\"$schema\": \"quillmar-domain-v1\", \"types\": [{\"name\": \"T\", \"kind\": "
                                + kind.toUtf8() + "}]}"));
    JsonImporter importer;
    const RhapsodySubsystem::Ptr package = importer.importDomain(path);
    QVERIFY(package);
    QCOMPARE(int(package->types.at(0)->kind), expected);
    // elementType must follow kind both ways: Enumeration for the enumeration rows, something else
    // for the others.
    QCOMPARE(package->types.at(0)->elementType == ElementType::Enumeration,
             expected == int(TypeKind::Enumeration));
}

// Reads a fixture with the writer's own key names and checks that the values reach their fields;
// alternativeKeysStillRead() covers other spellings.
void TestJsonImporter::writerKeys()
{
    JsonImporter importer;
    const RhapsodySubsystem::Ptr package =
        importer.importDomain(test::fixturePath(QStringLiteral("json/reader/writer-keys.json")));
    QVERIFY2(package, qPrintable(importer.lastError()));

    QCOMPARE(package->dependencies.size(), 2);
    QCOMPARE(package->dependencies.at(0).guid, QStringLiteral("GUID dep-1"));
    QCOMPARE(package->dependencies.at(0).stereotype, QStringLiteral("Usage"));
    QCOMPARE(package->dependencies.at(0).targetGuid, QStringLiteral("GUID pkg-2"));
    QCOMPARE(package->dependencies.at(0).targetName, QStringLiteral("Other"));
    QCOMPARE(package->dependencies.at(1).targetName, QStringLiteral("Third"));

    const RhapsodyType::Ptr type = package->types.at(0);
    QCOMPARE(type->kind, TypeKind::Language);
    QCOMPARE(type->declaration, QStringLiteral("typedef void* %s;"));
    QCOMPARE(type->multiplicity, QStringLiteral("0..1"));

    const RhapsodyClass::Ptr block = package->classes.at(0);
    QCOMPARE(block->interfaceGuids, (QStringList{QStringLiteral("GUID if-1"), QStringLiteral("GUID if-2")}));

    const RhapsodyAttribute::Ptr a = block->attributes.at(0);
    QCOMPARE(a->visibility, Visibility::Private);
    QVERIFY(a->isStatic);
    QVERIFY(a->isReadOnly);
    QVERIFY(a->isDerived);
    QCOMPARE(block->attributes.at(1)->visibility, Visibility::Package);
    // Checked on a second attribute, so a flag carried over from the first would show.
    QVERIFY(!block->attributes.at(1)->isStatic);
    // "isKey" beside a "KEY" stereotype does not add a second spelling.
    QCOMPARE(block->attributes.at(2)->stereotypes, QStringList{QStringLiteral("KEY")});

    const RhapsodyClass::OperationInfo &operation = block->operations.at(0);
    QCOMPARE(operation.arguments.size(), 1);
    QCOMPARE(operation.arguments.at(0).name, QStringLiteral("mode"));
    QCOMPARE(operation.arguments.at(0).type, QStringLiteral("int"));
    QCOMPARE(operation.arguments.at(0).direction, QStringLiteral("in"));
    QCOMPARE(operation.stereotypes, QStringList{QStringLiteral("command")});

    const RhapsodyClass::AssociationInfo &association = block->associations.at(0);
    QCOMPARE(association.guid, QStringLiteral("GUID as-1"));
    QCOMPARE(association.role, QStringLiteral("engine"));
    QCOMPARE(association.targetGuid, QStringLiteral("GUID eng"));
    QCOMPARE(association.multiplicity, QStringLiteral("1"));
    QVERIFY(association.isNavigable);
    // Aggregation and composition are separate flags, and setting the one must not set the other.
    QVERIFY(association.isAggregation);
    QVERIFY(!association.isComposition);
    QCOMPARE(association.sourceRole, QStringLiteral("car"));
    QCOMPARE(association.sourceMultiplicity, QStringLiteral("0..1"));
    QCOMPARE(association.inverseGuid, QString());
}

// Other key names lead to the same fields: "parameters" fills the arguments, "name" an
// association's role and "targetClass" its target GUID. The second association gives both
// spellings with different values, so the result tells which one was taken.
void TestJsonImporter::alternativeKeysStillRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.json"));
    QVERIFY(writeFile(path, "{\"$schema\": \"quillmar-domain-v1\", \"classes\": [{"
                            "\"attributes\": [{\"name\": \"x\", \"stereotypes\": [\"key\"], \"isKey\": true}],"
                            "\"operations\": [{\"name\": \"op\", \"parameters\": [{\"name\": \"p\", \"direction\": \"out\"}]}],"
                            "\"associations\": [{\"name\": \"r\", \"targetClass\": \"GUID t\"},"
                            "  {\"role\": \"writer\", \"name\": \"other\", \"targetGuid\": \"GUID w\", \"targetClass\": \"GUID o\"}]"
                            "}]}"));
    JsonImporter importer;
    const RhapsodySubsystem::Ptr package = importer.importDomain(path);
    QVERIFY(package);
    const RhapsodyClass::Ptr block = package->classes.at(0);
    // The attribute has the stereotype "key" and "isKey" as well. Both say the same and must leave
    // one entry, not two.
    QCOMPARE(block->attributes.at(0)->stereotypes, QStringList{QStringLiteral("key")});
    // The text gives no visibility, and Public is the value an attribute gets then.
    QCOMPARE(block->attributes.at(0)->visibility, Visibility::Public);
    QCOMPARE(block->operations.at(0).arguments.size(), 1);
    QCOMPARE(block->operations.at(0).arguments.at(0).direction, QStringLiteral("out"));
    QCOMPARE(block->associations.at(0).role, QStringLiteral("r"));
    QCOMPARE(block->associations.at(0).targetGuid, QStringLiteral("GUID t"));
    // Where both spellings are present, the writer's wins.
    QCOMPARE(block->associations.at(1).role, QStringLiteral("writer"));
    QCOMPARE(block->associations.at(1).targetGuid, QStringLiteral("GUID w"));
}

// Two sources feed the cache: a state's own "position", stored under "state:" plus its GUID, and
// "diagramPositions", stored under the key as written. GUID G thus becomes "state:G", while "P:C"
// is used unchanged.
void TestJsonImporter::positionsMergedIntoCache()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("A.json")),
                      "{\"name\": \"A\", \"states\": [{\"guid\": \"G\", \"position\": {\"x\": 10, \"y\": 20}}],"
                      " \"diagramPositions\": [{\"key\": \"P:C\", \"x\": 1.5, \"y\": -2}]}"));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("A.json")})));
    // This entry must survive the import: opening a project adds to the position cache, whereas it
    // replaces the contents of GuidIndex.
    DiagramPositionCache::instance().setPosition(QStringLiteral("kept"), QPointF(7, 7));

    JsonImporter importer;
    QVERIFY(importer.importProject(path));
    const DiagramPositionCache &cache = DiagramPositionCache::instance();
    QCOMPARE(cache.position(QStringLiteral("state:G")), QPointF(10, 20));
    QCOMPARE(cache.position(QStringLiteral("P:C")), QPointF(1.5, -2));
    QCOMPARE(cache.position(QStringLiteral("kept")), QPointF(7, 7));
}

// Both files use the key "k". They are read in the manifest's order and the later value replaces
// the earlier, so (1, 1) from A gives way to (2, 2) from B. Texts in GuidIndex go the other way
// and stay with the first file.
void TestJsonImporter::lastDomainFileWins()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("A.json")),
                      "{\"name\": \"A\", \"diagramPositions\": [{\"key\": \"k\", \"x\": 1, \"y\": 1}]}"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("B.json")),
                      "{\"name\": \"B\", \"diagramPositions\": [{\"key\": \"k\", \"x\": 2, \"y\": 2}]}"));
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QVERIFY(writeFile(path, manifestJson({QStringLiteral("A.json"), QStringLiteral("B.json")})));
    JsonImporter importer;
    QVERIFY(importer.importProject(path));
    QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("k")), QPointF(2, 2));
}

// A value a diagram cannot take leaves out that item, connection or diagram, each with a
// warning naming the file, the package and what was wrong; the rest of the file is read.
void TestJsonImporter::badDiagramValuesLeftOutWithWarnings()
{
    const QString manifest = test::fixturePath(QStringLiteral("json/reader/bad-diagrams/project.json"));
    // Warnings name the domain file by its absolute path, so the prefix is built from the
    // manifest's folder.
    const QString prefix = QStringLiteral("JsonImporter: %1: package \"Bad\": ")
                               .arg(QFileInfo(manifest).absoluteDir().absoluteFilePath(QStringLiteral("Bad.json")));
    // Items and connections are numbered from 1 by their place in the file's list, refused ones
    // included. Items 3 to 10 and 12 are refused, which leaves 1, 2 and 11 for the size check of 3
    // below.
    const QStringList problems = {
        QStringLiteral("diagram \"Plant Blocks\": item 3 left out: \"rect\" is not a rectangle of finite numbers"),
        QStringLiteral("diagram \"Plant Blocks\": item 4 left out: \"kind\" is missing"),
        QStringLiteral("diagram \"Plant Blocks\": item 5 left out: \"kind\" is not a known item kind"),
        QStringLiteral("diagram \"Plant Blocks\": item 6 left out: \"rect\" is not a rectangle of finite numbers"),
        QStringLiteral("diagram \"Plant Blocks\": item 7 left out: \"points\" is not a list of points of finite numbers"),
        QStringLiteral("diagram \"Plant Blocks\": item 8 left out: \"fontSize\" is not a whole number"),
        QStringLiteral("diagram \"Plant Blocks\": item 9 left out: \"lineColor\" is not a colour (#rrggbb or #aarrggbb)"),
        QStringLiteral("diagram \"Plant Blocks\": item 10 left out: \"bold\" is not true or false"),
        QStringLiteral("diagram \"Plant Blocks\": item 12 left out: not an object"),
        QStringLiteral("diagram \"Plant Blocks\": connection 2 left out: \"points\" is not a list of points of finite numbers"),
        QStringLiteral("diagram \"Plant Blocks\": connection 3 left out: not an object"),
        QStringLiteral("diagram \"Unknown kind\": \"diagramType\" \"Hexagon Diagram\" is not known; left out"),
        QStringLiteral("diagram \"No kind\": \"diagramType\" is missing; left out"),
        QStringLiteral("diagram \"\": \"name\" is not a string; left out"),
        QStringLiteral("a diagram entry is not an object; left out"),
        QStringLiteral("diagram \"Items not a list\": \"items\" is not a list; no items read"),
        QStringLiteral("comment \"GUID n2\" is not a string; left out"),
    };
    for (const QString &problem : problems)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(prefix + problem));

    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(manifest);
    QVERIFY2(project, qPrintable(importer.lastError()));
    QCOMPARE(project->subsystems.size(), 1);
    const RhapsodySubsystem::Ptr package = project->subsystems.first();
    QCOMPARE(package->classes.size(), 1);
    // Diagrams left out are not counted. "Plant Blocks" and "Items not a list" remain: a bad
    // "items" costs a diagram its items, while a bad name or type costs the whole diagram.
    QCOMPARE(importer.importedDiagramCount(), 2);
    QCOMPARE(package->diagrams.size(), 2);

    const RhapsodyDiagram::Ptr blocks = package->diagrams.at(0);
    QCOMPARE(blocks->name, QStringLiteral("Plant Blocks"));
    QCOMPARE(blocks->diagramType, DiagramType::BlockDefinition);
    QCOMPARE(blocks->items.size(), 3);
    QCOMPARE(blocks->items.at(0).rect, QRectF(40, 80, 120, 60));
    QCOMPARE(blocks->items.at(0).fontSize, 10);
    const DiagramItem &note = blocks->items.at(1);
    QCOMPARE(note.kind, 3);
    QCOMPARE(note.fillColor, QColor(255, 255, 192));
    // An invalid QColor means that no line colour is set; black would be a valid one.
    QVERIFY(!note.lineColor.isValid());
    QCOMPARE(note.fontSize, 9);
    QVERIFY(note.italic);
    QVERIFY(!note.bold);
    // The eleventh entry of the file's list sits at index 2 now, so an index in items does not
    // match the number in a warning.
    const DiagramItem &freeText = blocks->items.at(2);
    QCOMPARE(freeText.id, QStringLiteral("i11"));
    QCOMPARE(freeText.kind, 4);
    // QColor takes alpha last, while the text form #aarrggbb has it first, so this colour is
    // written #80102030.
    QCOMPARE(freeText.lineColor, QColor(0x10, 0x20, 0x30, 0x80));
    QCOMPARE(freeText.points, (QList<QPointF>{QPointF(40, 10), QPointF(360, 40)}));
    QCOMPARE(blocks->connections.size(), 1);
    QCOMPARE(blocks->connections.at(0).points, (QList<QPointF>{QPointF(10, 20), QPointF(30.5, 40)}));
    QCOMPARE(blocks->connections.at(0).lineStyle, QStringLiteral("rectilinear_arrows"));

    QCOMPARE(package->diagrams.at(1)->diagramType, DiagramType::State);
    QVERIFY(package->diagrams.at(1)->items.isEmpty());
    QCOMPARE(package->comments.size(), 1);
    // Comments are a map from GUID to text. The entry for GUID n2 was not a string and is absent
    // from it.
    QCOMPARE(package->comments.value(QStringLiteral("GUID n1")), QStringLiteral("Pumps stop when the tank runs dry."));
    // Diagrams are found by GUID like every other element of an opened project.
    QCOMPARE(GuidIndex::instance().element(QStringLiteral("GUID d1")), RhapsodyElement::Ptr(blocks));
}

// A statechart record's value of the wrong type is named, as a diagram record's is, and read
// as the empty value; a transition or internal transition whose named state is none of its
// chart's (or package's) is named with its place.
void TestJsonImporter::statechartValuesWarnedWithPlaces()
{
    const QString path = test::fixturePath(QStringLiteral("json/reader/statechart-warnings.json"));
    const QString prefix = QStringLiteral("JsonImporter: %1: package \"Valves\": ").arg(path);
    // The first four places name the chart before the record. The last belongs to the package's
    // own transitions, so no chart stands in its place.
    const QStringList problems = {
        QStringLiteral("statechart \"Valve\": state \"Open\": \"entryAction\" is not a string; read as empty"),
        QStringLiteral("statechart \"Valve\": transition \"log\": \"staticReaction\" is not true or false; read as false"),
        QStringLiteral("statechart \"Valve\": transition \"lock\": target state \"GUID st-locked\" is missing"),
        QStringLiteral("statechart \"Valve\": internal transition \"tick\": source state \"GUID st-gone\" is missing"),
        QStringLiteral("transition \"wake\": target state \"GUID st-missing\" is missing"),
    };
    for (const QString &problem : problems)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(prefix + problem));

    JsonImporter importer;
    const RhapsodySubsystem::Ptr package = importer.importDomain(path);
    QVERIFY2(package, qPrintable(importer.lastError()));
    QCOMPARE(package->statecharts.size(), 1);
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();
    QCOMPARE(chart->states.size(), 2);
    QCOMPARE(chart->states.at(1)->entryAction, QString());
    QCOMPARE(chart->transitions.size(), 4);
    // This true value shows that the flag is really read; the false one after it could also come
    // from a default.
    QVERIFY(chart->transitions.at(2)->staticReaction);
    QVERIFY(!chart->transitions.at(3)->staticReaction);
    QCOMPARE(package->transitions.size(), 2);
}

// Every number within the limit, but the place composed from them is not (a note its box
// scales out of reach): the item is left out as the Rhapsody reader leaves it out, named by its
// place in the list; the box and the other note stay.
void TestJsonImporter::composedPlaceBeyondLimitLeftOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Yard.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The last two numbers of "transform" are an offset, the first and fourth a scale. The right
    // edge of "near" is 100 * 0.00001 + 0.0001 = 0.0011 inside the box, which becomes 0.0011 *
    // 100000 + 300 = 410. "far" starts at 20000 inside the box and lands at 20000 * 100000 + 300,
    // about 2e9 and so beyond 1e9.
    file.write(R"({"$schema": "quillmar-domain-v1", "name": "Yard", "diagrams": [{
        "name": "Overview", "diagramType": "Block Definition Diagram", "items": [
        {"kind": "box", "id": "box", "transform": [100000, 0, 0, 100000, 300, 30],
         "outline": [{"x": 0, "y": 0}, {"x": 0.002, "y": 0.002}]},
        {"kind": "note", "id": "near", "parentId": "box", "transform": [0.00001, 0, 0, 0.00001, 0.0001, 0.0001],
         "outline": [{"x": 0, "y": 0}, {"x": 100, "y": 50}]},
        {"kind": "note", "id": "far", "parentId": "box", "transform": [1, 0, 0, 1, 20000, 0],
         "outline": [{"x": 0, "y": 0}, {"x": 100, "y": 50}]}]}]})");
    // Closed by hand because the file object is still in scope during the import, and buffered
    // text might not have reached the disk by then.
    file.close();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("JsonImporter: %1: package \"Yard\": diagram \"Overview\": item 3 "
                                                   "left out: \"rect\" lies beyond 1e+09")
                                        .arg(path)));
    JsonImporter importer;
    const RhapsodySubsystem::Ptr package = importer.importDomain(path);
    QVERIFY2(package, qPrintable(importer.lastError()));
    QCOMPARE(package->diagrams.size(), 1);
    QStringList ids;
    for (const DiagramItem &item : package->diagrams.first()->items)
        ids << item.id;
    QCOMPARE(ids, (QStringList{QStringLiteral("box"), QStringLiteral("near")}));
    // The edge comes to 410, so the wide bound leaves room for rounding. Without the note's own
    // small scale it would be far above 1000.
    QVERIFY(package->diagrams.first()->items.at(1).rect.right() < 1000);
}

// GUILESS creates a QCoreApplication, so the tests run without a display. The .moc file is
// included below because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestJsonImporter)
#include "tst_jsonimporter.moc"
