// Domain module folders: the PSM IDL text and README against golden files, the folder layout,
// failures, and the generated IDL through a real IDL compiler.
#include "TestSupport.h"

#include "agent/DomainAuthor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace quillmar {

namespace {

// A small module touching every part of the IDL text and the README.
DomainModule goldenModule()
{
    // Several tests write this module, and goldenFiles compares the result byte for byte, so a
    // change here needs the same change in the golden IDL and README files.
    DomainModule module;
    module.name = QStringLiteral("Alarms");
    // Two lines, the second with blanks at both ends, give the comment formatting something to
    // split and trim.
    module.description = QStringLiteral("Alarm handling for the crew station.\n  Raised alarms stay until acknowledged.  ");
    // Both names are also fixed includes of every generated IDL file. A dependency that repeats
    // one is written out again, as the dependency row of idlText_data shows.
    module.dependencies = {QStringLiteral("LDM_Common"), QStringLiteral("LDM_Primitive")};
    // The records here are filled by position. Neighbouring fields often share a type, so
    // reordering a record's fields would still compile but put texts into the wrong places.
    module.typedefs = {{QStringLiteral("T_AlarmCount"), QStringLiteral("P_LDM_Primitive_PSM::T_UInt32"), QStringLiteral("Number of alarms")}};

    // The values cover a plain description, none at all, and one with an empty line in the middle.
    // The second enumeration has a single value, which must be written without a comma.
    module.enumerations = {{QStringLiteral("T_SeverityType"), QStringLiteral("How urgent an alarm is"),
                            {{QStringLiteral("L_Advisory"), QStringLiteral("No action needed")},
                             {QStringLiteral("L_Caution"), QString()},
                             {QStringLiteral("L_Warning"), QStringLiteral("Act now\n\nwithout delay")}}},
                           {QStringLiteral("T_StateType"), QString(), {{QStringLiteral("L_Raised"), QString()}}}};

    // The base stands before C_Alarm in the list, so the generated declarations need no reordering
    // here; keywordNamesAndForwardUsesCompile covers the opposite case.
    DomainModule::Structure base;
    base.name = QStringLiteral("C_Alarm_Base");
    base.description = QStringLiteral("Common part of every alarm");
    base.isAbstract = true;
    base.attributes = {{QStringLiteral("alarmId"), QStringLiteral("P_LDM_Common_PSM::T_IdentifierType"), QStringLiteral("Identity"), false, true}};
    DomainModule::Structure alarm;
    alarm.name = QStringLiteral("C_Alarm");
    alarm.description = QStringLiteral("One alarm as the crew sees it");
    alarm.baseType = QStringLiteral("C_Alarm_Base");
    // The description of text contains a comment end, which would close the IDL comment early if
    // it were written unchanged.
    alarm.attributes = {{QStringLiteral("severity"), QStringLiteral("T_SeverityType"), QString(), false, false},
                        {QStringLiteral("text"), QStringLiteral("P_LDM_Primitive_PSM::T_MediumString"),
                         QStringLiteral("Shown */ to the crew"), true, false},
                        {QStringLiteral("raisedAt"), QStringLiteral("P_LDM_Common_PSM::T_DateTimeType"), QString(), false, false}};
    // Has a name and nothing else: no description, base type or attributes.
    DomainModule::Structure heartbeat;
    heartbeat.name = QStringLiteral("C_Heartbeat");
    module.structures = {base, alarm, heartbeat};

    // One topic with a description and one without, each with a different pattern.
    module.topics = {{QStringLiteral("KC_Alarm"), QStringLiteral("C_Alarm"), QStringLiteral("Alarm states"), QStringLiteral("Status")},
                     {QStringLiteral("KC_Heartbeat"), QStringLiteral("C_Heartbeat"), QString(), QStringLiteral("Command")}};

    DomainModule::UseCase acknowledge;
    acknowledge.name = QStringLiteral("Acknowledge alarm");
    acknowledge.description = QStringLiteral("The crew confirms an alarm.");
    acknowledge.actors = {QStringLiteral("Crew"), QStringLiteral("Alarm Service")};
    acknowledge.preconditions = {QStringLiteral("An alarm is raised")};
    acknowledge.steps = {QStringLiteral("Select the alarm"), QStringLiteral("Press acknowledge")};
    acknowledge.postconditions = {QStringLiteral("not in the README")};
    // A use case with empty lists and no description, next to the filled one above.
    DomainModule::UseCase review;
    review.name = QStringLiteral("Review");
    module.useCases = {acknowledge, review};

    module.interactions = {{QStringLiteral("Flow"), QString(), {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("m"), QString()}}}};
    // The type stays empty here, because the association default is applied when JSON is read and
    // not by the record.
    DomainModule::Relationship relationship;
    relationship.source = QStringLiteral("C_Alarm");
    relationship.target = QStringLiteral("C_Heartbeat");
    module.relationships = {relationship};
    return module;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing output shows up in the callers as
    // text that differs.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The README without its time stamp line, which is checked for its form instead.
QByteArray withoutTimeStamp(const QByteArray &readme)
{
    // Splitting and joining on the same character keeps the number of lines and a final line feed
    // as they were.
    QList<QByteArray> lines = readme.split('\n');
    // Anchored at the start but not at the end: whatever follows the seconds is replaced along
    // with the rest of the line. A stamp of another form does not match, stays in the text and
    // makes the golden comparison fail.
    const QRegularExpression stamp(QStringLiteral("^Generated: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
    for (QByteArray &line : lines) {
        // The replacement has to be the same text as the line in the golden README.
        if (stamp.match(QString::fromUtf8(line)).hasMatch())
            line = "Generated: <time stamp>";
    }
    return lines.join('\n');
}

void writeRegularFile(const QString &path)
{
    QFile file(path);
    // QVERIFY returns from the function it stands in, so a failure here leaves this helper and not
    // the calling test, though it is still recorded against that test. It also requires the helper
    // to return void.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("in the way\n");
}

// Runs idlc on the module's IDL file with the shared modules' stand-ins beside it; the
// compiler's output when it fails.
QString compileWithIdlc(const QString &idlFolder, const QString &file)
{
    // An empty result means success; every other outcome, a missing compiler included, is returned
    // as text that the caller can show.
    const QString idlc = QStandardPaths::findExecutable(QStringLiteral("idlc"));
    if (idlc.isEmpty())
        return QStringLiteral("idlc not found (Debian package cyclonedds-tools)");
    // QFile::copy does not overwrite, so a file of the same name already in the folder counts as a
    // failure.
    for (const QString &name : {QStringLiteral("LDM_Primitive_PSM.idl"), QStringLiteral("LDM_Common_PSM.idl")}) {
        if (!QFile::copy(test::fixturePath(QStringLiteral("authoring/") + name), idlFolder + QLatin1Char('/') + name))
            return QStringLiteral("cannot copy ") + name;
    }
    // The generated C code is not looked at; its folder is removed when the function returns.
    QTemporaryDir generated;
    QProcess process;
    // Errors and normal output arrive in one stream, so the single readAll below gets both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The include folder is the one holding the copies made above, which lets the generated file's
    // includes resolve. Arguments are passed as a list without a shell, so a path with blanks
    // stays one argument.
    process.start(idlc, {QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"), generated.path(), QStringLiteral("-I"),
                         idlFolder, idlFolder + QLatin1Char('/') + file});
    // -1 waits without a time limit, so a slow compiler is not mistaken for a failed one.
    if (!process.waitForFinished(-1))
        return QStringLiteral("idlc did not run");
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The exit code has meaning only after a normal exit, so the status is tested too. A failure
    // without output still needs some text, because an empty string would be taken for success.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("idlc failed") : output;
    return QString();
}

// IDL 4.2 keywords, some in other letter cases: as names they must be written escaped.
const QStringList idlKeywords{
    "abstract", "any", "alias", "attribute", "bitfield", "bitmask", "bitset", "boolean", "case", "char", "component",
    "connector", "const", "consumes", "context", "custom", "default", "double", "exception", "emits", "enum",
    "eventtype", "factory", "FALSE", "finder", "fixed", "float", "getraises", "getter", "home", "import", "in",
    "inout", "interface", "local", "long", "manages", "Map", "mirrorport", "module", "multiple", "native", "Object",
    "octet", "oneway", "out", "primarykey", "private", "port", "porttype", "provides", "public", "publishes",
    "raises", "readonly", "setraises", "setter", "sequence", "short", "string", "struct", "supports", "switch",
    "TRUE", "truncatable", "typedef", "typeid", "typename", "typeprefix", "unsigned", "union", "uses", "ValueBase",
    "valuetype", "void", "wchar", "wstring", "int8", "uint8", "int16", "int32", "int64", "uint16", "uint32",
    "uint64", "True", "Default", "SEQUENCE"};

} // namespace

// Drives DomainAuthor from a module record to the files on disk. Rules about the text are tested
// on the strings from generatePsmIdl and formatDocComment; the rest goes through writeModuleFiles,
// whose return value, lastError, signals and files are checked together. Between them the tests
// fix an order: names, links and consent are settled before anything is written, then come the IDL
// file, the package announcement, the README and finally moduleSaved. Each test uses its own
// DomainAuthor and temporary folders, so tests do not depend on one another's output.
class TestDomainModuleFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void goldenFiles();
    void idlText_data();
    void idlText();
    void docComment_data();
    void docComment();
    void folderLayoutAndRewrite();
    void packageAnnouncedBetweenTheFiles();
    void failures_data();
    void failures();
    void readmeFailureIsReported();
    void generatedIdlCompiles();
    void keywordNamesAndForwardUsesCompile();
    void refusedModules_data();
    void refusedModules();
    void linksNotFollowed_data();
    void linksNotFollowed();
    void existingFolderNeedsConsent_data();
    void existingFolderNeedsConsent();

private:
    // A member and not a local, because the environment set up in initTestCase has to last for the
    // whole run. The folder is removed with the test object.
    QTemporaryDir m_tmp;
};

void TestDomainModuleFiles::initTestCase()
{
    test::failOnUnexpectedWarnings();
    // When a check in initTestCase fails, Qt Test runs none of the test functions, so no test
    // works in an environment that was not isolated.
    QVERIFY(test::isolateEnvironment(m_tmp));
}

// Runs before each test function and before each data row, so one row does not start with what the
// row before it left behind.
void TestDomainModuleFiles::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestDomainModuleFiles::goldenFiles()
{
    QTemporaryDir out;
    DomainAuthor author;
    QVERIFY(author.writeModuleFiles(goldenModule(), QDir(out.path())));

    // The module name appears twice in the path, as the folder and as the start of the file name:
    // Alarms gives Alarms/IDL/Alarms_PSM.idl.
    const QByteArray idl = readFile(out.filePath(QStringLiteral("Alarms/IDL/Alarms_PSM.idl")));
    const QByteArray readme = readFile(out.filePath(QStringLiteral("Alarms/README.md")));
    QCOMPARE(idl, readFile(test::fixturePath(QStringLiteral("authoring/Alarms_PSM.idl"))));
    // Tested on the unmasked text: the stamp line has to follow an empty line.
    QVERIFY2(readme.contains("\n\nGenerated: "), readme.constData());
    QCOMPARE(withoutTimeStamp(readme), readFile(test::fixturePath(QStringLiteral("authoring/Alarms_README.md"))));
    // These bytes are the UTF-8 byte order mark. Testing for them separately means that a golden
    // file saved with the mark could not make it acceptable in the output.
    QVERIFY(!idl.startsWith("\xEF\xBB\xBF"));
}

void TestDomainModuleFiles::idlText_data()
{
    // The first column selects the module that idlText builds. The second is a piece of text that
    // must occur somewhere in the result, except in the bare row, where it is the entire result.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // Each annotation has its own line, key before optional, and an empty line closes the member.
    QTest::newRow("key optional member") << "keyOptional"
                                         << "      @key\n      @optional\n      long id;\n\n";
    // The braces are written even with nothing between them.
    QTest::newRow("structure without attributes") << "emptyStruct" << "   struct C_Empty\n   {\n   };\n\n";
    // Commas stand between values, so a single value, being the last, has none.
    QTest::newRow("single value has no comma") << "singleValue" << "   {\n      L_Only\n   };\n";
    // The two fixed includes come first and the dependency follows as a third line, although it
    // names a file already included.
    QTest::newRow("dependency repeating a fixed include")
        << "dependency"
        << "#include \"LDM_Primitive_PSM.idl\"\n#include \"LDM_Common_PSM.idl\"\n#include \"LDM_Common_PSM.idl\"\n\n";
    // The constant's value is the module name, a slash and the structure name, here Alarms and
    // C_Alarm.
    QTest::newRow("topic constant") << "topic" << "   const string KC_Alarm = \"Alarms/C_Alarm\";\n";
    QTest::newRow("comment end in a pattern") << "pattern" << "    * Pattern: Status * / x\n    */\n";
    // The full text for a module that has a name and nothing else. The guard is the name in
    // capitals followed by _PSM__IDL, and the empty description still produces a comment with one
    // bare star line.
    QTest::newRow("nothing optional") << "bare"
                                      << "#ifndef ALARMS_PSM__IDL\n#define ALARMS_PSM__IDL\n\n"
                                         "#include \"LDM_Primitive_PSM.idl\"\n#include \"LDM_Common_PSM.idl\"\n\n"
                                         "/**\n * IDL, Version 4.2\n * DDS-XTypes, Version 1.3\n */\n\n"
                                         "/**\n   * \n */\nmodule P_Alarms_PSM\n{\n};\n\n#endif // ALARMS_PSM__IDL\n";
}

void TestDomainModuleFiles::idlText()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);

    DomainModule module;
    module.name = QStringLiteral("Alarms");
    // The bare row matches none of these branches and keeps the module with its name alone.
    if (what == QLatin1String("keyOptional")) {
        DomainModule::Structure structure;
        structure.name = QStringLiteral("C_Alarm");
        structure.attributes = {{QStringLiteral("id"), QStringLiteral("long"), QString(), true, true}};
        module.structures = {structure};
    } else if (what == QLatin1String("emptyStruct")) {
        DomainModule::Structure structure;
        structure.name = QStringLiteral("C_Empty");
        module.structures = {structure};
    } else if (what == QLatin1String("singleValue")) {
        module.enumerations = {{QStringLiteral("T_One"), QString(), {{QStringLiteral("L_Only"), QString()}}}};
    } else if (what == QLatin1String("dependency")) {
        module.dependencies = {QStringLiteral("LDM_Common")};
    } else if (what == QLatin1String("topic") || what == QLatin1String("pattern")) {
        // One module serves two rows: topic looks at the constant, pattern at the comment above
        // it.
        module.topics = {{QStringLiteral("KC_Alarm"), QStringLiteral("C_Alarm"), QString(), QStringLiteral("Status */ x")}};
    }

    DomainAuthor author;
    const QString idl = author.generatePsmIdl(module);
    if (what == QLatin1String("bare"))
        QCOMPARE(idl, expected);
    else
        QVERIFY2(idl.contains(expected), qPrintable(idl));
    // Applies to every row: each comment start has exactly one end. A comment end let through from
    // a description or pattern would make the first count larger by one.
    QCOMPARE(idl.count(QStringLiteral("*/")), idl.count(QStringLiteral("/**")));
}

void TestDomainModuleFiles::docComment_data()
{
    QTest::addColumn<QString>("text");
    // The number of blanks before the star on every line: 3 gives "   * ", 0 gives "* ".
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("expected");
    // Empty text still gives one line, so a comment never comes out without a body.
    QTest::newRow("empty") << "" << 3 << "   * \n";
    // Blanks and tabs are removed at both ends of each line, not just at the ends of the whole
    // text.
    QTest::newRow("two lines, trimmed") << "  First \nSecond\t" << 3 << "   * First\n   * Second\n";
    // An empty line inside the text is kept as a line with a star and a blank.
    QTest::newRow("empty middle line") << "a\n\nb" << 6 << "      * a\n      * \n      * b\n";
    QTest::newRow("comment end") << "ends */ early, **/ too" << 0 << "* ends * / early, ** / too\n";
}

void TestDomainModuleFiles::docComment()
{
    QFETCH(QString, text);
    QFETCH(int, indent);
    QFETCH(QString, expected);
    QCOMPARE(DomainAuthor::formatDocComment(text, indent), expected);
}

void TestDomainModuleFiles::folderLayoutAndRewrite()
{
    QTemporaryDir root;
    // The output folder and its parents are created as needed.
    const QDir out(root.filePath(QStringLiteral("project/ldm/custom")));
    DomainAuthor author;
    // The spy has to exist before the first write, since it records nothing emitted earlier.
    QSignalSpy saved(&author, &DomainAuthor::moduleSaved);
    DomainModule module = goldenModule();
    QVERIFY(author.writeModuleFiles(module, out));
    QCOMPARE(saved.size(), 1);
    // The signal carries the module's own folder, neither the output folder nor one of the files.
    QCOMPARE(saved.at(0).at(0).toString(), root.filePath(QStringLiteral("project/ldm/custom/Alarms")));

    QDir moduleDir(out.filePath(QStringLiteral("Alarms")));
    // Comparing the whole listing also shows that no other visible entry, such as a temporary
    // file, is left beside the two expected ones.
    QCOMPARE(moduleDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("IDL"), QStringLiteral("README.md")}));
    QCOMPARE(QDir(moduleDir.filePath(QStringLiteral("IDL"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Alarms_PSM.idl")});

    // Writing again replaces both files.
    module.description = QStringLiteral("Second version");
    // Without structures and topics the second text is shorter, so remains of the first would show
    // up. The relationship still names C_Alarm, so the check below also shows that relationships
    // do not reach the IDL text.
    module.structures.clear();
    module.topics.clear();
    // No confirmation has been set on this author, and the existing folder is then written into
    // without a question.
    QVERIFY(author.writeModuleFiles(module, out));
    const QByteArray idl = readFile(moduleDir.filePath(QStringLiteral("IDL/Alarms_PSM.idl")));
    QVERIFY(idl.contains("Second version") && !idl.contains("C_Alarm"));
    QVERIFY(readFile(moduleDir.filePath(QStringLiteral("README.md"))).startsWith("# Alarms Domain Module\n\nSecond version\n\n"));
    QCOMPARE(saved.size(), 2);
}

void TestDomainModuleFiles::packageAnnouncedBetweenTheFiles()
{
    QTemporaryDir out;
    DomainAuthor author;
    // Both signals append to one list, which makes their order part of the comparison.
    QStringList seen;
    // The lambda runs directly inside the emitting call, so it sees which files exist at the
    // moment the package is announced.
    connect(&author, &DomainAuthor::subsystemCreated, this, [&](RhapsodySubsystem::Ptr package) {
        seen << QStringLiteral("created:%1 idl=%2 readme=%3")
                    .arg(package->name)
                    .arg(QFileInfo::exists(out.filePath(QStringLiteral("Alarms/IDL/Alarms_PSM.idl"))))
                    .arg(QFileInfo::exists(out.filePath(QStringLiteral("Alarms/README.md"))));
    });
    connect(&author, &DomainAuthor::moduleSaved, this, [&](QString) { seen << QStringLiteral("saved"); });

    // The module of the run in progress builds no second package.
    author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    DomainModule module;
    module.name = QStringLiteral("Alarms");
    QVERIFY(author.writeModuleFiles(module, QDir(out.path())));
    // The first entry comes from createSkeletonSubsystem, before any file exists. Writing the
    // module of the same name then adds nothing but saved.
    QCOMPARE(seen, (QStringList{QStringLiteral("created:Alarms idl=0 readme=0"), QStringLiteral("saved")}));

    // Any other name: announced after the IDL file, before the README.
    seen.clear();
    // The IDL file of the first write has to go, or idl=1 below would prove nothing.
    // removeRecursively deletes the folder itself as well, so it is made again.
    QVERIFY(QDir(out.path()).removeRecursively() && QDir().mkpath(out.path()));
    author.createSkeletonSubsystem(QStringLiteral("Other"), QString(), false);
    // Drops the entry for Other, which creating its skeleton has just added.
    seen.clear();
    QVERIFY(author.writeModuleFiles(module, QDir(out.path())));
    QCOMPARE(seen, (QStringList{QStringLiteral("created:Alarms idl=1 readme=0"), QStringLiteral("saved")}));
    // The package announced for the files does not replace the active one, so the run on Other
    // goes on as before.
    QCOMPARE(author.activeSubsystem()->name, QStringLiteral("Other"));
}

void TestDomainModuleFiles::failures_data()
{
    // The first column says where the obstacle is placed, the last which path the error names. The
    // two can differ: with a file at out, the error names out/Alarms, the folder that could not be
    // made.
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path");
    // A regular file where a folder or the IDL file's folder is expected.
    QTest::newRow("output folder is a file") << "out" << "Failed to create directory: " << "out/Alarms";
    QTest::newRow("module folder is a file") << "out/Alarms" << "Failed to create directory: " << "out/Alarms";
    QTest::newRow("IDL folder is a file") << "out/Alarms/IDL" << "Failed to create IDL directory: " << "out/Alarms/IDL";
    // The slash at the end tells failures() to put a folder at this path where the other rows get
    // a file. It is not part of the path in the message.
    QTest::newRow("IDL file is a folder") << "out/Alarms/IDL/Alarms_PSM.idl/" << "Failed to open file for writing: "
                                          << "out/Alarms/IDL/Alarms_PSM.idl";
}

void TestDomainModuleFiles::failures()
{
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    QFETCH(QString, path);

    QTemporaryDir root;
    if (blocked.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(root.filePath(blocked)));
    } else {
        // The parent folders have to exist before the obstacle can be created; absolutePath drops
        // the last part of the path.
        QVERIFY(QDir().mkpath(QFileInfo(root.filePath(blocked)).absolutePath()));
        writeRegularFile(root.filePath(blocked));
    }

    DomainAuthor author;
    QSignalSpy errors(&author, &DomainAuthor::errorOccurred);
    QSignalSpy created(&author, &DomainAuthor::subsystemCreated);
    QSignalSpy saved(&author, &DomainAuthor::moduleSaved);
    DomainModule module;
    module.name = QStringLiteral("Alarms");
    QVERIFY(!author.writeModuleFiles(module, QDir(root.filePath(QStringLiteral("out")))));

    // Both ways of learning about the error, lastError and the signal, have to give this same
    // text, and the signal comes once.
    const QString expected = message + root.filePath(path);
    QCOMPARE(author.lastError(), expected);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), expected);
    // A failure up to and including the IDL file ends the call: no package is announced, nothing
    // is reported as saved and no README is written.
    QCOMPARE(created.size(), 0);
    QCOMPARE(saved.size(), 0);
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("out/Alarms/README.md"))));
}

void TestDomainModuleFiles::readmeFailureIsReported()
{
    QTemporaryDir root;
    // A folder where the README should go.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Alarms/README.md"))));
    DomainAuthor author;
    QStringList seen;
    connect(&author, &DomainAuthor::errorOccurred, this, [&](QString error) { seen << QStringLiteral("error:") + error; });
    connect(&author, &DomainAuthor::moduleSaved, this, [&](QString) { seen << QStringLiteral("saved"); });

    DomainModule module;
    module.name = QStringLiteral("Alarms");
    // Returns true although the README could not be written. Once the IDL file is there the module
    // counts as saved, and the README error is reported by signal before moduleSaved.
    QVERIFY(author.writeModuleFiles(module, QDir(root.path())));
    QCOMPARE(seen, (QStringList{QStringLiteral("error:Failed to open file for writing: ") + root.filePath(QStringLiteral("Alarms/README.md")),
                                QStringLiteral("saved")}));
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("Alarms/IDL/Alarms_PSM.idl"))));
}

// The golden comparison shows that the text is unchanged; this shows that a compiler accepts that
// same module, including its altered comment end and repeated includes.
void TestDomainModuleFiles::generatedIdlCompiles()
{
    const QString idlc = QStandardPaths::findExecutable(QStringLiteral("idlc"));
    // A missing compiler fails the test and does not skip it, so the check cannot drop out
    // unnoticed.
    QVERIFY2(!idlc.isEmpty(), "idlc not found (Debian package cyclonedds-tools)");

    QTemporaryDir out;
    QTemporaryDir generated;
    DomainAuthor author;
    QVERIFY(author.writeModuleFiles(goldenModule(), QDir(out.path())));
    // The shared modules' stand-ins sit beside the generated file, as they would in ldm/.
    const QString idlFolder = out.filePath(QStringLiteral("Alarms/IDL"));
    for (const QString &name : {QStringLiteral("LDM_Primitive_PSM.idl"), QStringLiteral("LDM_Common_PSM.idl")})
        QVERIFY(QFile::copy(test::fixturePath(QStringLiteral("authoring/") + name), idlFolder + QLatin1Char('/') + name));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(idlc, {QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"), generated.path(), QStringLiteral("-I"), idlFolder,
                         idlFolder + QStringLiteral("/Alarms_PSM.idl")});
    QVERIFY(process.waitForFinished(-1));
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The compiler's own output is the failure message, which is why both channels were merged.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
    // The header takes its name from the IDL file; finding it shows that code was generated and
    // the text not merely accepted.
    QVERIFY(QFileInfo::exists(generated.filePath(QStringLiteral("Alarms_PSM.h"))));
}

// Members, enumerators and topics named like IDL keywords are written escaped; declarations
// that use one written later in the module are moved after it. idlc compiles the result.
void TestDomainModuleFiles::keywordNamesAndForwardUsesCompile()
{
    DomainModule module;
    module.name = QStringLiteral("Words");
    // Used before its declaration: by a typedef, a base type and members.
    module.typedefs = {{QStringLiteral("T_Legs"), QStringLiteral("sequence<C_Leg, 8>"), QString()},
                       {QStringLiteral("T_Kinds"), QStringLiteral("sequence<T_Kind>"), QString()}};
    // The first structure in the list, yet it depends on nearly everything later. It needs C_Base
    // and T_Legs, T_Legs needs C_Leg, and C_Leg needs T_Kind. A valid order therefore has to mix
    // the kinds: enumeration, structure, typedef, structure.
    DomainModule::Structure route;
    route.name = QStringLiteral("C_Route");
    route.baseType = QStringLiteral("C_Base");
    route.attributes = {{QStringLiteral("legs"), QStringLiteral("T_Legs"), QString(), false, false},
                        {QStringLiteral("first"), QStringLiteral("C_Leg"), QString(), false, false},
                        {QStringLiteral("default"), QStringLiteral("sequence<C_Leg>"), QString(), true, false}};
    DomainModule::Structure words;
    words.name = QStringLiteral("C_Words");
    // Members of one struct share a scope: the mixed-case rows go into a second one.
    DomainModule::Structure moreWords;
    moreWords.name = QStringLiteral("C_MoreWords");
    QSet<QString> seen;
    for (const QString &word : idlKeywords) {
        // IDL treats names that differ only in letter case as the same name within a scope. For
        // example, default goes into C_Words, and the later Default finds its lower-case form in
        // the set and goes into C_MoreWords.
        DomainModule::Structure &into = seen.contains(word.toLower()) ? moreWords : words;
        // Inserted after the lookup above; the other way round every word would count as seen
        // already.
        seen.insert(word.toLower());
        into.attributes.append({word, QStringLiteral("long"), QString(), false, false});
    }
    DomainModule::Structure leg;
    leg.name = QStringLiteral("C_Leg");
    leg.attributes = {{QStringLiteral("map"), QStringLiteral("long"), QString(), false, false},
                      {QStringLiteral("kind"), QStringLiteral("T_Kind"), QString(), false, false}};
    DomainModule::Structure base;
    base.name = QStringLiteral("C_Base");
    base.attributes = {{QStringLiteral("sequence"), QStringLiteral("long"), QString(), false, true}};
    // C_Leg and C_Base come last although C_Route, the first entry, uses both.
    module.structures = {route, words, moreWords, leg, base};
    module.enumerations = {{QStringLiteral("T_Kind"), QString(), {{QStringLiteral("case"), QString()}, {QStringLiteral("Default"), QString()}}}};
    // The keyword module is used as a topic name here. Both topics share one structure, so their
    // constants differ in name but not in value.
    module.topics = {{QStringLiteral("module"), QStringLiteral("C_Route"), QString(), QStringLiteral("Status")},
                     {QStringLiteral("KC_Route"), QStringLiteral("C_Route"), QString(), QStringLiteral("Status")}};

    QTemporaryDir out;
    DomainAuthor author;
    QVERIFY(author.writeModuleFiles(module, QDir(out.path())));
    const QString idlFolder = out.filePath(QStringLiteral("Words/IDL"));
    const QString idl = QString::fromUtf8(readFile(idlFolder + QStringLiteral("/Words_PSM.idl")));
    // The underscore is put in front and the word keeps its letter case: Map becomes _Map,
    // SEQUENCE becomes _SEQUENCE.
    for (const QString &word : idlKeywords)
        QVERIFY2(idl.contains(QStringLiteral("      long _") + word + QStringLiteral(";\n")), qPrintable(word));
    QVERIFY(idl.contains(QStringLiteral("      _case,\n      _Default\n")));
    // The escape belongs to the constant's name; the string value is built from the module and
    // structure names and has none.
    QVERIFY(idl.contains(QStringLiteral("   const string _module = \"Words/C_Route\";")));
    QVERIFY(idl.contains(QStringLiteral("   const string KC_Route = \"Words/C_Route\";")));
    // An ordinary name gets no underscore.
    QVERIFY(idl.contains(QStringLiteral("      C_Leg first;")));
    // Position of the first match. The line feed at the end of the struct and enum texts below
    // keeps a name from matching a longer one that begins with it.
    const auto at = [&idl](const QString &text) { return idl.indexOf(text); };
    // This and the next three checks follow the chain of uses one link at a time: each declaration
    // must stand before the one that needs it.
    QVERIFY(at(QStringLiteral("enum T_Kind\n")) < at(QStringLiteral("typedef sequence<T_Kind> T_Kinds;")));
    QVERIFY(at(QStringLiteral("struct C_Leg\n")) < at(QStringLiteral("typedef sequence<C_Leg, 8> T_Legs;")));
    QVERIFY(at(QStringLiteral("struct C_Base\n")) < at(QStringLiteral("struct C_Route : C_Base\n")));
    QVERIFY(at(QStringLiteral("typedef sequence<C_Leg, 8> T_Legs;")) < at(QStringLiteral("struct C_Route : C_Base\n")));
    // Declarations nobody waits for keep their order.
    QVERIFY(at(QStringLiteral("struct C_Words\n")) < at(QStringLiteral("struct C_MoreWords\n")));

    // The generated text is added to the failure message, so that positions in the compiler's
    // errors can be looked up.
    const QString failure = compileWithIdlc(idlFolder, QStringLiteral("Words_PSM.idl"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure + QStringLiteral("\n") + idl));
}

// Names that cannot be written are refused before anything is created; each is matched whole.
void TestDomainModuleFiles::refusedModules_data()
{
    // Names the part of the module that receives the value; refusedModules gives the other parts
    // acceptable names.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // In a regular expression $ also matches just before a final line feed, so a check that relied
    // on it would accept this name. The message repeats the value, line feed included.
    QTest::newRow("module name ending in a line feed") << "name" << "Foo\n" << "Invalid module name: Foo\n";
    // The limit is 128 characters, and the message quotes the first 40 followed by dots, so a very
    // long name does not fill it.
    QTest::newRow("module name of 300 characters") << "name" << QString(300, QLatin1Char('F'))
                                                    << "Invalid module name: longer than 128 characters: "
                                                           + QString(40, QLatin1Char('F')) + "...";
    QTest::newRow("member name ending in a line feed") << "member" << "id\n" << "Invalid member name: id\n";
    QTest::newRow("type ending in a line feed") << "type" << "long\n" << "Invalid type name: long\n";
    // Members, enumerators and topics with such names are escaped, but structures, enumerations
    // and typedefs are refused. A member called map is fine, a structure called map is not.
    QTest::newRow("structure named like a keyword") << "structure" << "map" << "Invalid structure name: map is an IDL keyword";
    // Keywords are recognised in any letter case, and the message keeps the spelling that was
    // given.
    QTest::newRow("keyword in capitals") << "structure" << "Sequence"
                                         << "Invalid structure name: Sequence is an IDL keyword";
    QTest::newRow("enumeration named like a keyword") << "enumeration" << "string"
                                                      << "Invalid enumeration name: string is an IDL keyword";
    QTest::newRow("typedef named like a keyword") << "typedef" << "octet" << "Invalid typedef name: octet is an IDL keyword";
}

void TestDomainModuleFiles::refusedModules()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    DomainModule module;
    // Every part not under test has a valid name, so the expected message can come from no other
    // part.
    module.name = field == QLatin1String("name") ? value : QStringLiteral("Alarms");
    DomainModule::Structure structure;
    structure.name = field == QLatin1String("structure") ? value : QStringLiteral("C_Alarm");
    structure.attributes = {{field == QLatin1String("member") ? value : QStringLiteral("id"),
                             field == QLatin1String("type") ? value : QStringLiteral("long"), QString(), false, false}};
    module.structures = {structure};
    if (field == QLatin1String("enumeration"))
        module.enumerations = {{value, QString(), {}}};
    if (field == QLatin1String("typedef"))
        module.typedefs = {{value, QStringLiteral("long"), QString()}};

    QTemporaryDir out;
    DomainAuthor author;
    QSignalSpy created(&author, &DomainAuthor::subsystemCreated);
    QVERIFY(!author.writeModuleFiles(module, QDir(out.path())));
    QCOMPARE(author.lastError(), message);
    QCOMPARE(created.size(), 0);
    // The System flag adds broken links to the listing, which AllEntries alone leaves out. Not
    // even the module's folder may have been created.
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System), QStringList{});

    if (field == QLatin1String("name")) {
        // createSkeletonSubsystem applies the same rule to the name by itself, without a call to
        // writeModuleFiles, and leaves no active subsystem behind.
        QVERIFY(!author.createSkeletonSubsystem(value, QString(), false));
        QCOMPARE(created.size(), 0);
        QVERIFY(!author.activeSubsystem());
    }
}

// A link where the module folder or its IDL folder goes is not followed.
void TestDomainModuleFiles::linksNotFollowed_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("module folder") << "Alarms";
    QTest::newRow("IDL folder") << "Alarms/IDL";
}

void TestDomainModuleFiles::linksNotFollowed()
{
    QFETCH(QString, link);
    QTemporaryDir out;
    QTemporaryDir target;
    // For the IDL row this makes a real Alarms folder to hold the link; for the module row it is
    // the output folder, which exists already.
    QVERIFY(QDir().mkpath(QFileInfo(out.filePath(link)).absolutePath()));
    QVERIFY(QFile::link(target.path(), out.filePath(link)));
    DomainAuthor author;
    int asked = 0;
    // Would answer yes to every question, so a refusal here cannot come from missing consent.
    author.setOverwriteConfirmation([&asked](const QString &) { return ++asked > 0; });
    QVERIFY(!author.writeModuleFiles(goldenModule(), QDir(out.path())));
    QCOMPARE(author.lastError(), QStringLiteral("Not writing through a link: ") + out.filePath(link));
    // The link is found before the question is put, even in the IDL row, where the Alarms folder
    // already exists.
    QCOMPARE(asked, 0);
    // The folder behind the link has to stay empty: nothing was written through it.
    QCOMPARE(QDir(target.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

// A folder that exists already is written into only with the confirmation's yes.
void TestDomainModuleFiles::existingFolderNeedsConsent_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("yes");
    // The answer is set to no here, so a successful write shows that it was not asked for.
    QTest::newRow("new folder, not asked") << false << false;
    QTest::newRow("existing folder, no") << true << false;
    QTest::newRow("existing folder, yes") << true << true;
}

void TestDomainModuleFiles::existingFolderNeedsConsent()
{
    QFETCH(bool, exists);
    QFETCH(bool, yes);
    QTemporaryDir out;
    const QString idl = out.filePath(QStringLiteral("Alarms/IDL/Alarms_PSM.idl"));
    // Stands for a module whose IDL file was edited by hand; its content shows later whether it
    // was kept or replaced.
    if (exists) {
        QVERIFY(QDir().mkpath(out.filePath(QStringLiteral("Alarms/IDL"))));
        QFile edited(idl);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write("// by hand\n");
    }
    DomainAuthor author;
    QSignalSpy created(&author, &DomainAuthor::subsystemCreated);
    QStringList asked;
    // Records each question and gives the row's answer, so both the number of questions and their
    // path can be checked.
    author.setOverwriteConfirmation([&](const QString &path) {
        asked << path;
        return yes;
    });
    const bool written = author.writeModuleFiles(goldenModule(), QDir(out.path()));
    // Writing succeeds for a new folder whatever the answer, and for an existing one only with a
    // yes.
    QCOMPARE(written, !exists || yes);
    // One question for the whole module, naming its folder and not the separate files.
    QCOMPARE(asked, exists ? QStringList{out.filePath(QStringLiteral("Alarms"))} : QStringList{});
    // A refused module announces no package either, so the model and the disk stay in step.
    QCOMPARE(created.size(), written ? 1 : 0);
    if (written) {
        QVERIFY(readFile(idl).startsWith("#ifndef ALARMS_PSM__IDL"));
    } else {
        // After a no, the old content is unchanged and no README has been added beside it.
        QCOMPARE(readFile(idl), QByteArray("// by hand\n"));
        QCOMPARE(author.lastError(), QStringLiteral("Module folder already exists and was kept: ") + out.filePath(QStringLiteral("Alarms")));
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("Alarms/README.md"))));
    }
}

} // namespace quillmar

// The application object is created before the test object and outlives it, so the processes and
// the temporary folder member are used within its lifetime.
QTEST_MAIN(quillmar::TestDomainModuleFiles)
#include "tst_domainmodulefiles.moc"
