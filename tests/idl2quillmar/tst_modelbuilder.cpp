/*
 * Feeds parsed IDL modules to ModelBuilder and checks the project it returns: names, GUIDs,
 * references, relationships, statistics, warnings and notes. Input takes three roads: fixture
 * files through relationsFixtures(), IDL text written to disk by parseTexts(), or ParsedModule
 * values filled in by hand with module() and member(). Expected GUIDs are read from a pinned table
 * or made again from their seed with the builder's own generateGuid(), which the GUID tests check
 * against values from elsewhere. Several tests carry the model on into IdlExporter, since the
 * names the builder stores only prove right once they are written out. The order of the module
 * list matters throughout, as it sets package order and decides which of several equal
 * declarations wins.
 */
#include "IdlParser.h"
#include "ModelBuilder.h"
#include "model/IdlBasicTypes.h"
#include "model/IdlExporter.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/GuidIndex.h"

#include "ScalingSupport.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;
using namespace quillmar::idl2quillmar;

namespace {

// The pinned table holds GUIDs for this namespace only. Changing a digit here makes all of them
// wrong at once, so the table would have to be computed anew.
const QUuid defaultNamespace(QStringLiteral("f47ac10b-58cc-4372-a567-0e02b2c3d479"));

// Expected GUIDs were computed independently with Python's uuid.uuid5 in the default
// namespace; attribute seeds carry the qHash value (seed 0) of member name and type.
struct Pinned
{
    // The text that is hashed, which doubles as the key by which pinnedGuid() finds the row. It
    // has to match character for character what the builder composes, such as
    // "P_Alarms_PSM/C_Alarm".
    const char *seed;
    // Stored in the complete form the builder returns, with the leading "GUID " and upper-case
    // digits, so it can be compared without any conversion.
    const char *guid;
};
// The rows serve twice: generateGuid_data() hashes each seed directly, and pinnedGuid() supplies
// expected values for GUIDs found in a built model. The decimal numbers after "_in_" exceed 32
// bits, so they can only come out of a qHash with a 64-bit size_t.
const Pinned pinned[] = {
    {"Demo", "GUID 453E6E65-6EF3-5A2C-9313-989B808E0932"},
    {"P_Alarms_PSM", "GUID 1F358F0B-111A-5221-BDF8-439B5F5B3EC2"},
    {"P_Alarms_PSM/C_Alarm", "GUID 1895D61C-D72D-504E-A3E8-22FC43CB3C12"},
    {"P_Common_PSM/T_IdentifierType", "GUID FE72E827-3E3E-56A2-A8DD-6C5109AF251A"},
    {"P_Common_PSM/T_Status", "GUID 1E06E479-D4FF-5576-98B5-4F667ACF5B99"},
    {"P_Alarms_PSM_depends_on_P_Common_PSM", "GUID DC90EDCC-61FA-56B6-AE9F-41727954274A"},
    {"P_Alarms_PSM/C_Alarm/A_condition_assoc", "GUID B394598E-68AF-5A9A-8F80-C01CB64C5C3F"},
    {"P_Alarms_PSM/C_Alarm/A_alarmCondition_sourceID_ref",
     "GUID 08367665-0054-5D94-B9F3-C8EF37A8E36A"},
    {"P_Alarms_PSM/C_Alarm_raise_Request_cmd_C_Alarm",
     "GUID B16747AD-AC78-5D22-A28E-9137EFFF2DEE"},
    {"", "GUID 6D508CE8-C3EE-5C94-9818-DDD1062186EC"},
    {"P_Alarms_PSM/C_Alarm/A_count_in_8070789717855924236",
     "GUID B77D3B4E-A8DE-5509-A5FE-8530697A2541"},
    {"P_Alarms_PSM/C_Condition/A_level_in_274816322205746009",
     "GUID D1C56289-79A2-5915-8B76-5DDA7582ACAC"},
};

// An unknown seed gives a null string instead of an error. A mistyped seed in a test therefore
// shows up as a failed comparison against an empty expected GUID.
QString pinnedGuid(const char *seed)
{
    // A linear search is enough for a dozen rows. The texts are compared by content, since the
    // caller's literal need not share its address with the one in the table.
    for (const Pinned &p : pinned) {
        if (qstrcmp(p.seed, seed) == 0)
            return QString::fromLatin1(p.guid);
    }
    return QString();
}

// Names are given relative to the relations folder of the fixtures, so a caller passes just the
// file name with its extension.
QString fixture(const QString &name)
{
    return test::fixturePath(QStringLiteral("idl2quillmar/relations/") + name);
}

// Modules come back in the order of the names, not sorted, and that order becomes the package
// order of the built project. One parser reads all the files, so its error is looked at after each
// file, before the next call can replace it.
QList<ParsedModule> parseFixtures(const QStringList &names)
{
    QList<ParsedModule> modules;
    IdlParser parser;
    for (const QString &name : names) {
        // A missing fixture ends the whole run through qFatal. QVERIFY could not be used here,
        // because it returns without a value and this function has to return a list.
        modules << parser.parseFile(fixture(name));
        if (!parser.lastError().isEmpty())
            qFatal("fixture missing: %s", qPrintable(parser.lastError()));
    }
    return modules;
}

// P_Alarms_PSM comes first although it includes P_Common_PSM, so a build of this list also shows
// that references may point to a later module. The files are parsed again on each call, which
// gives each build its own input.
QList<ParsedModule> relationsFixtures()
{
    return parseFixtures({QStringLiteral("P_Alarms_PSM.idl"), QStringLiteral("P_Common_PSM.idl")});
}

// The first element of the list with the name, or null.
template <typename Ptr>
Ptr byName(const QList<Ptr> &list, const QString &name)
{
    // Entries are dereferenced without a check, so the list must hold no null pointers. With
    // duplicate names the earliest entry is returned and the later ones stay hidden.
    for (const Ptr &e : list) {
        if (e->name == name)
            return e;
    }
    return nullptr;
}

// The project itself must not be null. The result may be, and classNamed() and typeNamed() accept
// that, so lookups can be nested without a check between them.
RhapsodySubsystem::Ptr package(const RhapsodyProject::Ptr &project, const QString &name)
{
    return byName(project->subsystems, name);
}

// A missing package is passed on as a missing class. A nested lookup therefore ends in one null
// pointer that a single QVERIFY can catch.
RhapsodyClass::Ptr classNamed(const RhapsodySubsystem::Ptr &subsystem, const QString &name)
{
    return subsystem ? byName(subsystem->classes, name) : nullptr;
}

// Takes a null class for the same reason as classNamed() takes a null package: typeReferences()
// chains all three lookups and checks only the last result.
RhapsodyAttribute::Ptr attributeNamed(const RhapsodyClass::Ptr &cls, const QString &name)
{
    return cls ? byName(cls->attributes, name) : nullptr;
}

// Builds a module without any file behind it. The path is made up from the name, "M" giving
// "/in/M.idl", so two modules of the same name also get the same path unless the test sets another
// one.
ParsedModule module(const QString &name, const QStringList &structNames = {})
{
    ParsedModule m;
    m.name = name;
    m.filePath = QStringLiteral("/in/") + name + QStringLiteral(".idl");
    // The structs have no members and keep the order of the list, so structs[0] is the first name
    // given. Tests use that index to add members afterwards.
    for (const QString &s : structNames) {
        ParsedStruct ps;
        ps.name = s;
        m.structs << ps;
    }
    return m;
}

// An empty typeModule stands for a type written without a qualifier, which the builder then has to
// look up by name. Sequence fields are left at their defaults and must be set by the caller.
ParsedAttribute member(const QString &name, const QString &typeName,
                       const QString &typeModule = QString())
{
    ParsedAttribute a;
    a.name = name;
    a.typeName = typeName;
    a.typeModule = typeModule;
    return a;
}

// Every GUID the project holds, in model order.
QStringList allGuids(const RhapsodyProject::Ptr &project)
{
    // Two lists made from the same input can be compared position by position, because the walk
    // depends only on the model's own order.
    QStringList guids{project->guid};
    for (const RhapsodySubsystem::Ptr &p : project->subsystems) {
        guids << p->guid;
        for (const RhapsodyType::Ptr &t : p->types)
            guids << t->guid;
        for (const RhapsodyClass::Ptr &c : p->classes) {
            guids << c->guid;
            // A reference that was not resolved adds an empty string instead of being skipped.
            // That keeps the positions of two lists aligned, and it is why
            // reproducibleAndNamespaced() has to pass over empty entries.
            for (const RhapsodyAttribute::Ptr &a : c->attributes)
                guids << a->guid << a->type.guid;
            for (const RhapsodyClass::AssociationInfo &as : c->associations)
                guids << as.guid << as.targetGuid;
            guids << c->baseClassGuids;
        }
        for (const RhapsodySubsystem::DependencyInfo &d : p->dependencies)
            guids << d.guid << d.sourceGuid << d.targetGuid;
    }
    return guids;
}

} // namespace

// Parses IDL texts as files of the given names, every module of each, in name order.
QList<ParsedModule> parseTexts(const QMap<QString, QString> &files)
{
    // Static, so the folder outlives each call and is removed when the process ends. The written
    // files stay on disk while the modules parsed from them are in use.
    static QTemporaryDir dir;
    static int run = 0;
    // The counter is raised before use, so the calls write to folders "1", "2" and so on. Without
    // it, a "t.idl" or "m.idl" of an earlier test row would lie in the same folder as the files of
    // the next one.
    const QString folder = dir.filePath(QString::number(++run));
    QDir().mkpath(folder);
    QList<ParsedModule> modules;
    IdlParser parser;
    // A QMap is walked in key order, so "a.idl" is parsed before "b.idl" however the test lists
    // them. Tests that depend on which module comes first choose their file names accordingly.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(it.value().toUtf8());
        // Closing writes out the buffered text. The parser opens the file by name, and without
        // this it could read an empty or cut-off file.
        file.close();
        // One file can yield several modules, as in modulesOfOneFile(), so the result is appended
        // as a list and the modules of a file stay next to each other.
        modules << parser.parseModules(file.fileName());
    }
    return modules;
}

// Works like classNamed() for the package's other list. Typedefs, enumerations, unions and T_
// structs are found here, while the remaining structs are found among the classes.
RhapsodyType::Ptr typeNamed(const RhapsodySubsystem::Ptr &p, const QString &name)
{
    return p ? byName(p->types, name) : nullptr;
}

// QtTest calls the private slots in the order they are declared. A slot whose name ends in "_data"
// fills the rows for the slot of the same name without that ending, which then runs once for each
// row.
class TestModelBuilder : public QObject
{
    Q_OBJECT

private:
    // A member and not a local variable, because the directory has to exist until the last test
    // has run, and the test object lives that long.
    QTemporaryDir m_tmp;

private slots:
    // Runs once before everything else. If the QVERIFY here fails, QtTest runs none of the tests,
    // so they cannot run in an environment that was not isolated.
    void initTestCase()
    {
        // Asked for here as well as in init(), because init() has not run yet when the environment
        // is being set up.
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
    }

    // Runs before each test and again before each data row, so rows of one test start from the
    // same process state too and do not depend on the order in which they run.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void generateGuid_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("guid");
        // A row needs a readable name, so the empty seed, whose first character is the terminating
        // zero, gets the name "empty seed".
        for (const Pinned &p : pinned)
            QTest::newRow(*p.seed ? p.seed : "empty seed")
                << QString::fromUtf8(p.seed) << QString::fromLatin1(p.guid);
    }

    void generateGuid()
    {
        QFETCH(QString, seed);
        QFETCH(QString, guid);
        // The builder is const and has built nothing: a GUID depends only on the namespace and the
        // seed. Other tests rely on this when they call generateGuid() after build() to work out
        // what they expect.
        const ModelBuilder builder(defaultNamespace);
        QCOMPARE(builder.generateGuid(seed), guid);
    }

    void guidForm()
    {
        const ModelBuilder builder(defaultNamespace);
        // Besides length and upper case, the pattern fixes two digits. The third group starts with
        // 5, the UUID version for SHA-1 names, and the fourth with 8, 9, A or B, whose two highest
        // bits are the standard variant.
        static const QRegularExpression form(QStringLiteral(
            "^GUID [0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
        // The null string is included, because a module without a name leads to an empty seed and
        // still needs a well-formed GUID.
        for (const QString &seed : {QStringLiteral("x"), QStringLiteral("P_A_PSM/C_B"), QString()})
            QVERIFY2(form.match(builder.generateGuid(seed)).hasMatch(),
                     qPrintable(builder.generateGuid(seed)));
        // Another namespace gives another GUID (value from Python's uuid5 with the DNS one).
        const ModelBuilder other(QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")));
        // The same seed has another value in the pinned table, which was made with the default
        // namespace. This shows that the namespace given to the constructor really goes into the
        // hash.
        QCOMPARE(other.generateGuid(QStringLiteral("P_Alarms_PSM")),
                 QStringLiteral("GUID 726230AB-87D9-50AA-AF58-095499E52147"));
    }

    // A seed longer than the slices it is hashed in gives the GUID of its whole UTF-8, also
    // where a slice ends inside a character or a surrogate pair.
    void longSeedGuid_data()
    {
        QTest::addColumn<QString>("seed");
        // In UTF-16 this is the pair D835 DD38, and in UTF-8 it takes four bytes. Encoding its two
        // halves separately would give other bytes and so another GUID.
        const QString pair = QString::fromUtf8("\xF0\x9D\x94\xB8");  // one character, two units
        QTest::newRow("ascii") << QString(200000, QLatin1Char('N'));
        // After 65535 letters the halves of the pair sit at positions 65535 and 65536, so a cut
        // after 65536 units would fall between them. The two-byte character and 70000 more letters
        // behind it show that hashing goes on correctly after the cut.
        QTest::newRow("pair across a slice end")
            << QString(65535, QLatin1Char('a')) + pair + QString::fromUtf8("\xC3\xA9") + QString(70000, QLatin1Char('b'));
        // 40000 pairs are 80000 UTF-16 units and 160000 bytes of UTF-8. A limit counted in units
        // is thus reached at another place than one counted in bytes.
        QTest::newRow("pairs only") << pair.repeated(40000);
        // Short seeds are encoded in place: every width of UTF-8 and a lone surrogate.
        QTest::newRow("short empty") << QString();
        QTest::newRow("short ascii") << QStringLiteral("P_A_PSM/C_B/A_x_in_12345");
        // The last two characters are the limits of their widths: DF BF is U+07FF, the highest one
        // with two bytes, and EF BF BF is U+FFFF, the highest one with three.
        QTest::newRow("short two and three bytes")
            << QString::fromUtf8("P_\xC3\xA9t\xC3\xA9/\xE2\x82\xAC_\xE4\xB8\xAD\xDF\xBF\xEF\xBF\xBF");
        QTest::newRow("short pair") << QStringLiteral("M/") + pair + QStringLiteral("/x");
        // Half a pair has no valid UTF-8 form. The expected value goes through toUtf8(), so the
        // builder has to put the same replacement in its place as Qt does.
        QTest::newRow("short lone surrogate") << QStringLiteral("M/") + QChar(0xD835) + QStringLiteral("x");
    }

    void longSeedGuid()
    {
        QFETCH(QString, seed);
        const ModelBuilder builder(defaultNamespace);
        // Qt encodes the whole seed at once and hashes it in one call, which makes this an
        // independent way to the same value. Only the digits are turned to upper case here, as the
        // prefix already has its final form.
        const QString expected = QStringLiteral("GUID ")
            + QUuid::createUuidV5(defaultNamespace, seed.toUtf8()).toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(builder.generateGuid(seed), expected);
    }

    // Attribute GUIDs of a module with a long name are made from the same seed as any other.
    void longModuleAttributeGuid()
    {
        ParsedModule module;
        // The name has 100002 characters, and it is the first part of the seed of each element
        // inside the module. So even the short names C_A and A_x lead to very long seeds.
        module.name = QStringLiteral("P_") + QString(100000, QLatin1Char('L'));
        module.filePath = QStringLiteral("Long.idl");
        ParsedStruct record;
        record.name = QStringLiteral("C_A");
        ParsedAttribute member;
        member.name = QStringLiteral("A_x");
        member.typeName = QStringLiteral("T_Count");
        record.attributes << member;
        module.structs << record;
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build({module}, QStringLiteral("Demo"));
        // value(0) gives a null pointer when the list is empty, where first() would not be
        // allowed. The QVERIFY after it can then report a project without packages as an ordinary
        // failure.
        const RhapsodySubsystem::Ptr package = project->subsystems.value(0);
        QVERIFY(package);
        const RhapsodyClass::Ptr cls = classNamed(package, QStringLiteral("C_A"));
        QVERIFY(cls);
        QCOMPARE(cls->guid, builder.generateGuid(module.name + QStringLiteral("/C_A")));
        // Name and type are joined without a separator, "A_x" and "T_Count" giving "A_xT_Count".
        // The hash seed is a fixed 0, because a seed that changes from one process to the next
        // would give the attribute a new GUID in each run.
        const size_t hash = qHash(QStringView(u"A_xT_Count"), size_t(0));
        QCOMPARE(attributeNamed(cls, QStringLiteral("A_x"))->guid,
                 builder.generateGuid(module.name + QStringLiteral("/C_A/A_x_in_") + QString::number(hash)));
    }

    // generateGuid() being right is not enough: the builder must also compose the right seed for
    // each kind of element. Here the GUIDs are taken out of a built model and compared with
    // constants, so a changed seed format cannot go unnoticed.
    void builtGuidsArePinned()
    {
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        QCOMPARE(project->guid, pinnedGuid("Demo"));
        const RhapsodySubsystem::Ptr alarms = package(project, QStringLiteral("P_Alarms_PSM"));
        const RhapsodySubsystem::Ptr common = package(project, QStringLiteral("P_Common_PSM"));
        // Both packages are used through their pointers from here on, so a missing one has to stop
        // the test at this point.
        QVERIFY(alarms && common);
        QCOMPARE(alarms->guid, pinnedGuid("P_Alarms_PSM"));
        const RhapsodyClass::Ptr alarm = classNamed(alarms, QStringLiteral("C_Alarm"));
        QVERIFY(alarm);
        QCOMPARE(alarm->guid, pinnedGuid("P_Alarms_PSM/C_Alarm"));
        // Positions 0 and 3 are the first typedef and the only enumeration, since typedefs are
        // stored before enumerations. Both kinds use the same form of seed, package name, slash
        // and type name.
        QCOMPARE(common->types.at(0)->guid, pinnedGuid("P_Common_PSM/T_IdentifierType"));
        QCOMPARE(common->types.at(3)->guid, pinnedGuid("P_Common_PSM/T_Status"));
        // The hash number is pinned as well and not computed again. If qHash returned another
        // value for the same text, this line would fail, while longModuleAttributeGuid() would
        // follow the change and still pass.
        QCOMPARE(attributeNamed(alarm, QStringLiteral("A_count"))->guid,
                 pinnedGuid("P_Alarms_PSM/C_Alarm/A_count_in_8070789717855924236"));
        QCOMPARE(attributeNamed(classNamed(alarms, QStringLiteral("C_Condition")),
                                QStringLiteral("A_level"))
                     ->guid,
                 pinnedGuid("P_Alarms_PSM/C_Condition/A_level_in_274816322205746009"));
        // The first dependency is the one made from the include; the one made from the command
        // struct comes after it, as dependencies() shows.
        QCOMPARE(alarms->dependencies.first().guid,
                 pinnedGuid("P_Alarms_PSM_depends_on_P_Common_PSM"));
        QCOMPARE(alarm->associations.first().guid,
                 pinnedGuid("P_Alarms_PSM/C_Alarm/A_condition_assoc"));
    }

    // GUIDs have to stay the same from run to run, so that converting the same IDL again yields
    // the same elements. Two builders, and one builder used twice, must therefore agree on the
    // complete list.
    void reproducibleAndNamespaced()
    {
        ModelBuilder a(defaultNamespace);
        ModelBuilder b(defaultNamespace);
        const QStringList first = allGuids(a.build(relationsFixtures(), QStringLiteral("Demo")));
        const QStringList second = allGuids(b.build(relationsFixtures(), QStringLiteral("Demo")));
        QCOMPARE(first, second);
        // The same builder again starts from scratch.
        QCOMPARE(allGuids(a.build(relationsFixtures(), QStringLiteral("Demo"))), first);

        ModelBuilder c(QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")));
        const QStringList other = allGuids(c.build(relationsFixtures(), QStringLiteral("Demo")));
        // The sizes are compared first, because the loop below indexes both lists with the same
        // number.
        QCOMPARE(other.size(), first.size());
        for (int i = 0; i < first.size(); ++i) {
            // Unresolved references are empty in either namespace and would wrongly count as equal
            // GUIDs, so they are passed over.
            if (!first.at(i).isEmpty())
                QVERIFY(first.at(i) != other.at(i));
        }
    }

    void projectFields()
    {
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        QCOMPARE(project->name, QStringLiteral("Demo"));
        QCOMPARE(project->rhapsodyVersion, QStringLiteral("idl2quillmar"));
        QCOMPARE(project->language, QStringLiteral("IDL"));
        QVERIFY(project->sourceFile.isEmpty());
        QVERIFY(project->projectDir.isEmpty());
        // The build number is the time of the conversion, so only its form can be checked: date
        // and time down to the second, with neither fractions nor a time zone.
        static const QRegularExpression iso(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY2(iso.match(project->buildNumber).hasMatch(), qPrintable(project->buildNumber));
        // Sorted file order: the packages follow the module list.
        QCOMPARE(project->subsystems.size(), 2);
        // The package order is that of relationsFixtures(), in which the alarms file stands before
        // the common one.
        QCOMPARE(project->subsystems.at(0)->name, QStringLiteral("P_Alarms_PSM"));
        QCOMPARE(project->subsystems.at(0)->description, QStringLiteral("Alarm handling"));
        QCOMPARE(project->subsystems.at(1)->description, QStringLiteral("Shared types"));
    }

    void packageStereotypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("stereotypes");
        // Lists are compared in order, so these rows also fix the sequence: "domain" first, then
        // the kind taken from the suffix, then "common" or "primitive" if the name has that part.
        QTest::newRow("psm") << "P_Alarms_PSM" << QStringList{"domain", "psm"};
        QTest::newRow("common") << "P_LDM_Common_PSM" << QStringList{"domain", "psm", "common"};
        QTest::newRow("primitive") << "P_LDM_Primitive_PSM"
                                   << QStringList{"domain", "psm", "primitive"};
        QTest::newRow("pim") << "P_Nav_PIM" << QStringList{"domain", "pim"};
        // The name has both words, but in lower case, and gets neither stereotype. "domain"
        // remains, as it does not depend on the name.
        QTest::newRow("plain, case-sensitive") << "common_psm" << QStringList{"domain"};
    }

    void packageStereotypes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, stereotypes);
        ModelBuilder builder(defaultNamespace);
        // An empty module is enough, because these stereotypes come from the package name alone.
        const RhapsodyProject::Ptr project = builder.build({module(name)}, QStringLiteral("X"));
        QCOMPARE(project->subsystems.size(), 1);
        QCOMPARE(project->subsystems.first()->stereotypes, stereotypes);
    }

    void typesAndClasses()
    {
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        const RhapsodySubsystem::Ptr common = package(project, QStringLiteral("P_Common_PSM"));

        // Typedefs first, then enums.
        QStringList typeNames;
        // Names are gathered into one list so that a failure shows content and order together.
        // Later lines pick types by position and depend on this order.
        for (const RhapsodyType::Ptr &t : common->types)
            typeNames << t->name;
        QCOMPARE(typeNames, QStringList({"T_IdentifierType", "L_Statuses", "L_AllStatuses",
                                         "T_Status"}));
        // A plain typedef is described by its base type alone. Declaration and multiplicity stay
        // empty, which sets it apart from the sequence typedefs that follow.
        const RhapsodyType::Ptr id = common->types.at(0);
        QCOMPARE(id->kind, TypeKind::Typedef);
        QCOMPARE(id->baseType, QStringLiteral("long"));
        QVERIFY(id->declaration.isEmpty());
        QVERIFY(id->multiplicity.isEmpty());
        // A sequence typedef is stored in parts and as a whole: the element in baseType, the bound
        // in multiplicity and the complete text in declaration. For sequence<T_Status, 4> these
        // are "T_Status", "4" and the text itself.
        const RhapsodyType::Ptr bounded = common->types.at(1);
        QCOMPARE(bounded->baseType, QStringLiteral("T_Status"));
        QCOMPARE(bounded->multiplicity, QStringLiteral("4"));
        QCOMPARE(bounded->declaration, QStringLiteral("sequence<T_Status, 4>"));
        // Without a bound the multiplicity is "*", and the declaration has no comma and no number.
        const RhapsodyType::Ptr unbounded = common->types.at(2);
        QCOMPARE(unbounded->multiplicity, QStringLiteral("*"));
        QCOMPARE(unbounded->declaration, QStringLiteral("sequence<T_Status>"));
        const RhapsodyType::Ptr status = common->types.at(3);
        QCOMPARE(status->kind, TypeKind::Enumeration);
        QCOMPARE(status->elementType, ElementType::Enumeration);
        QCOMPARE(status->literals, QStringList({"L_Ok", "L_Failed"}));
        // One literal element per literal, without a value where the IDL gives none.
        QCOMPARE(status->children.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // Children are held as pointers to the common base class, so the cast both checks the
            // kind of element and gives access to hasValue.
            const auto literal = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(status->children.at(i));
            QVERIFY(literal);
            QCOMPARE(literal->name, status->literals.at(i));
            QVERIFY(!literal->hasValue);
        }

        const RhapsodySubsystem::Ptr alarms = package(project, QStringLiteral("P_Alarms_PSM"));
        const RhapsodyClass::Ptr alarm = classNamed(alarms, QStringLiteral("C_Alarm"));
        QCOMPARE(alarm->description, QStringLiteral("An alarm"));
        // Stereotypes add up: each class is a "structure", and a second word follows where it
        // applies. C_Alarm_raise_Request is a "command" but C_Alarm_Request is not, which agrees
        // with the rule on lower-case verbs in commandTargets_data().
        QCOMPARE(alarm->stereotypes, QStringList({"structure", "topic"}));
        QCOMPARE(classNamed(alarms, QStringLiteral("C_Alarm_raise_Request"))->stereotypes,
                 QStringList({"structure", "command"}));
        QCOMPARE(classNamed(alarms, QStringLiteral("C_Condition"))->stereotypes,
                 QStringList({"structure"}));
        QCOMPARE(classNamed(alarms, QStringLiteral("C_Alarm_Request"))->stereotypes,
                 QStringList({"structure"}));

        // The key stands for the annotation of the member, and the description is its trailing
        // comment. "From C_Base" is kept as text here even though generalizations() shows that it
        // also makes a base class.
        const RhapsodyAttribute::Ptr sourceId = alarm->attributes.first();
        QCOMPARE(sourceId->stereotypes, QStringList({"key"}));
        QCOMPARE(sourceId->visibility, Visibility::Public);
        QCOMPARE(sourceId->description, QStringLiteral("From C_Base"));
        QVERIFY(attributeNamed(alarm, QStringLiteral("A_count"))->stereotypes.isEmpty());
        QCOMPARE(attributeNamed(alarm, QStringLiteral("A_condition"))->description,
                 QStringLiteral("the condition"));

        // An element refers to its parent weakly, since the parent already owns its children and a
        // second strong pointer would keep both alive for ever. lock() gives a result only while
        // the project exists, and the cast is needed because parents are stored as the base type.
        QCOMPARE(alarm->parent.lock(), std::static_pointer_cast<RhapsodyElement>(alarms));
        QCOMPARE(sourceId->parent.lock(), std::static_pointer_cast<RhapsodyElement>(alarm));
    }

    void typeReferences_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("targetPath");  // empty: unresolved
        QTest::addColumn<QString>("multiplicity");
        QTest::newRow("qualified typedef") << "A_sourceID" << "T_IdentifierType" << "P_Common_PSM"
                                           << "P_Common_PSM/T_IdentifierType" << "1";
        QTest::newRow("same module class") << "A_condition" << "C_Condition" << "P_Alarms_PSM"
                                           << "P_Alarms_PSM/C_Condition" << "1";
        // Resolving finds T_Status in P_Common_PSM, and the GUID says so. The subsystem still
        // names the module that uses the type, because the IDL gave no qualifier, unlike the
        // sequence rows below, which name the module of the element.
        QTest::newRow("unqualified from other module")
            << "A_status" << "T_Status" << "P_Alarms_PSM" << "P_Common_PSM/T_Status" << "1";
        // No module declares int32, so there is no GUID to point to. An empty target path makes
        // the test expect an unresolved reference.
        QTest::newRow("primitive stays unresolved") << "A_count" << "int32" << "P_Alarms_PSM"
                                                    << "" << "1";
        // A sequence's element resolves like a plain type; the reference names its module.
        QTest::newRow("bounded sequence") << "A_items" << "sequence<C_Item, 10>" << "P_Common_PSM"
                                          << "P_Common_PSM/C_Item" << "10";
        QTest::newRow("unbounded sequence") << "A_more" << "sequence<C_Item>" << "P_Common_PSM"
                                            << "P_Common_PSM/C_Item" << "*";
    }

    void typeReferences()
    {
        QFETCH(QString, member);
        QFETCH(QString, name);
        QFETCH(QString, subsystem);
        QFETCH(QString, targetPath);
        QFETCH(QString, multiplicity);
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        const RhapsodyAttribute::Ptr a = attributeNamed(
            classNamed(package(project, QStringLiteral("P_Alarms_PSM")), QStringLiteral("C_Alarm")),
            member);
        // One check covers package, class and attribute, since each lookup hands on a null pointer
        // from the one before.
        QVERIFY(a);
        QCOMPARE(a->type.name, name);
        QCOMPARE(a->type.subsystem, subsystem);
        QCOMPARE(a->multiplicity, multiplicity);
        // The target path decides three checks together: whether the reference is resolved,
        // whether it has a GUID and whether it names a metaclass. They have to agree, so a GUID on
        // an unresolved reference would fail.
        QCOMPARE(a->type.isResolved, !targetPath.isEmpty());
        QCOMPARE(a->type.guid, targetPath.isEmpty() ? QString() : builder.generateGuid(targetPath));
        // A resolved reference tells a class from a type, as an imported one does.
        QCOMPARE(a->type.metaclass.isEmpty(), targetPath.isEmpty());
        QVERIFY(a->type.fileName.isEmpty());
    }

    // The totals agree with what the other tests list one by one. Compositions are A_condition and
    // A_self, aggregations A_items and A_more, referential associations the two _sourceID members,
    // and generalizations C_Alarm to C_Base and C_Alarm_raise_Request to C_Alarm.
    void statistics()
    {
        ModelBuilder builder(defaultNamespace);
        builder.build(relationsFixtures(), QStringLiteral("Demo"));
        const ModelBuilder::Statistics s = builder.statistics();
        QCOMPARE(s.subsystems, 2);
        QCOMPARE(s.types, 4);
        QCOMPARE(s.classes, 8);
        QCOMPARE(s.attributes, 19);
        // Only the dependency from the include is counted here. The package holds two, but the one
        // from the command struct has its own counter.
        QCOMPARE(s.dependencies, 1);
        QCOMPARE(s.compositions, 2);
        QCOMPARE(s.aggregations, 2);
        QCOMPARE(s.generalizations, 2);
        QCOMPARE(s.referentialAssociations, 2);
        QCOMPARE(s.commandDependencies, 1);
    }

    void associations()
    {
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        const RhapsodySubsystem::Ptr alarms = package(project, QStringLiteral("P_Alarms_PSM"));
        const RhapsodyClass::Ptr alarm = classNamed(alarms, QStringLiteral("C_Alarm"));
        // Turns a path into the GUID the builder would give it, so the table below can name
        // targets in readable form.
        const auto g = [&](const char *path) { return builder.generateGuid(QString::fromLatin1(path)); };

        // One row for each association of C_Alarm, in the order the builder must produce them. The
        // columns that are the same for all of them are checked with constants in the loop.
        struct Expected
        {
            const char *role;
            const char *target;
            const char *multiplicity;
            // A struct that contains another one has "1" on its own side. With a reference by
            // identifier many holders may name the same target, so that side is "*".
            const char *sourceMultiplicity;
            bool composition;
            bool aggregation;
            // The last part of the GUID seed. It tells an association apart from the attribute of
            // the same name, whose seed ends in "_in_" and a hash.
            const char *suffix;
        };
        // Compositions and aggregations first, in member order, then referential ones.
        const Expected expected[] = {
            {"A_condition", "P_Alarms_PSM/C_Condition", "1", "1", true, false, "_assoc"},
            {"A_items", "P_Common_PSM/C_Item", "0..10", "1", false, true, "_assoc"},
            {"A_more", "P_Common_PSM/C_Item", "*", "1", false, true, "_assoc"},
            {"A_self", "P_Alarms_PSM/C_Alarm", "1", "1", true, false, "_assoc"},
            {"A_alarmCondition_sourceID", "P_Alarms_PSM/C_Alarm_Condition_Specification", "0..1",
             "*", false, false, "_ref"},
            {"A_vehicle_sourceID", "P_Alarms_PSM/C_Vehicle", "0..1", "*", false, false, "_ref"},
        };
        // Equal sizes make it valid to use the loop index on the expected array too.
        QCOMPARE(alarm->associations.size(), int(std::size(expected)));
        for (int i = 0; i < alarm->associations.size(); ++i) {
            const RhapsodyClass::AssociationInfo &a = alarm->associations.at(i);
            const Expected &e = expected[i];
            QCOMPARE(a.role, QString::fromLatin1(e.role));
            QCOMPARE(a.targetGuid, g(e.target));
            // An association gives a range where the attribute gives just the bound: A_items has
            // "10" as its attribute multiplicity and "0..10" here, because a bounded sequence may
            // also be empty.
            QCOMPARE(a.multiplicity, QString::fromLatin1(e.multiplicity));
            QCOMPARE(a.sourceRole, QStringLiteral("C_Alarm"));
            QCOMPARE(a.sourceMultiplicity, QString::fromLatin1(e.sourceMultiplicity));
            QCOMPARE(a.isComposition, e.composition);
            QCOMPARE(a.isAggregation, e.aggregation);
            QVERIFY(a.isNavigable);
            QVERIFY(a.inverseGuid.isEmpty());
            // For the first row the seed is "P_Alarms_PSM/C_Alarm/A_condition_assoc", which is
            // also pinned. The buffer behind qPrintable lives until the end of the full
            // expression, so g() can read from it.
            QCOMPARE(a.guid, g(qPrintable(QStringLiteral("P_Alarms_PSM/C_Alarm/")
                                          + QLatin1String(e.role) + QLatin1String(e.suffix))));
        }
        // A struct's own sourceID names no association.
        QVERIFY(classNamed(alarms, QStringLiteral("C_Vehicle"))->associations.isEmpty());
    }

    void generalizations()
    {
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        const RhapsodySubsystem::Ptr alarms = package(project, QStringLiteral("P_Alarms_PSM"));
        // Two members name C_Base; the struct's own name is no parent.
        QCOMPARE(classNamed(alarms, QStringLiteral("C_Alarm"))->baseClassGuids,
                 QStringList(builder.generateGuid(QStringLiteral("P_Common_PSM/C_Base"))));
        // The same two classes are also linked by a command dependency, as dependencies() shows.
        // One relation does not replace the other.
        QCOMPARE(classNamed(alarms, QStringLiteral("C_Alarm_raise_Request"))->baseClassGuids,
                 QStringList(builder.generateGuid(QStringLiteral("P_Alarms_PSM/C_Alarm"))));
        // A "From" comment on a line of its own does not count.
        QVERIFY(classNamed(alarms, QStringLiteral("C_Condition"))->baseClassGuids.isEmpty());
    }

    void dependencies()
    {
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build(relationsFixtures(), QStringLiteral("Demo"));
        const RhapsodySubsystem::Ptr alarms = package(project, QStringLiteral("P_Alarms_PSM"));
        const RhapsodySubsystem::Ptr common = package(project, QStringLiteral("P_Common_PSM"));
        // An include between packages and a command between classes are kept in one list, and the
        // include comes first.
        QCOMPARE(alarms->dependencies.size(), 2);
        // The file included twice gives one dependency; the file outside the run none.
        const RhapsodySubsystem::DependencyInfo include = alarms->dependencies.at(0);
        QCOMPARE(include.guid, pinnedGuid("P_Alarms_PSM_depends_on_P_Common_PSM"));
        QCOMPARE(include.sourceGuid, alarms->guid);
        QCOMPARE(include.targetGuid, common->guid);
        QCOMPARE(include.targetName, QStringLiteral("P_Common_PSM"));
        QCOMPARE(include.stereotype, QStringLiteral("include"));

        // This entry sits in the package's list, but its source and target are classes. Code that
        // reads the list cannot assume that sourceGuid is the package, and has to look at the
        // stereotype.
        const RhapsodySubsystem::DependencyInfo command = alarms->dependencies.at(1);
        QCOMPARE(command.guid, pinnedGuid("P_Alarms_PSM/C_Alarm_raise_Request_cmd_C_Alarm"));
        QCOMPARE(command.sourceGuid,
                 builder.generateGuid(QStringLiteral("P_Alarms_PSM/C_Alarm_raise_Request")));
        QCOMPARE(command.targetGuid, pinnedGuid("P_Alarms_PSM/C_Alarm"));
        QCOMPARE(command.targetName, QStringLiteral("C_Alarm"));
        QCOMPARE(command.stereotype, QStringLiteral("command"));
        // The relation is recorded only on the side that includes; the included package does not
        // learn of it.
        QVERIFY(common->dependencies.isEmpty());
    }

    void referentialTargets_data()
    {
        QTest::addColumn<QString>("memberName");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("sequence");
        QTest::addColumn<QString>("target");  // empty: no association
        // The part between "A_" and "_sourceID" is the target's name in camel case. It is split at
        // the capital and each word begins in upper case, so "otherThing" leads to C_Other_Thing.
        QTest::newRow("camel case") << "A_otherThing_sourceID" << "T_IdentifierType" << false
                                    << "C_Other_Thing";
        // This row and the next two name a role and not a struct. The test declares C_Source,
        // C_Specification and C_Recipient all the same, so an association would appear if these
        // names were not excluded.
        QTest::newRow("source") << "A_source_sourceID" << "T_IdentifierType" << false << "";
        QTest::newRow("specification") << "A_specification_sourceID" << "T_IdentifierType"
                                       << false << "";
        QTest::newRow("recipient") << "A_recipient_sourceID" << "T_IdentifierType" << false << "";
        // The name fits and the struct exists, but the type is not the identifier type. The name
        // alone therefore makes no reference.
        QTest::newRow("other type") << "A_otherThing_sourceID" << "T_Int32" << false << "";
        // The element type is right, yet a list of identifiers gives no association.
        QTest::newRow("sequence") << "A_otherThing_sourceID" << "T_IdentifierType" << true << "";
        // The plural "_sourceIDs" does not count, so the name has to end in exactly "_sourceID".
        QTest::newRow("name pattern") << "A_otherThing_sourceIDs" << "T_IdentifierType" << false
                                      << "";
    }

    void referentialTargets()
    {
        QFETCH(QString, memberName);
        QFETCH(QString, typeName);
        QFETCH(bool, sequence);
        QFETCH(QString, target);
        // Every struct a reference could name exists, so only the rules decide.
        ParsedModule m = module(QStringLiteral("M"),
                                {QStringLiteral("C_Holder"), QStringLiteral("C_Source"),
                                 QStringLiteral("C_Specification"), QStringLiteral("C_Recipient"),
                                 QStringLiteral("C_Other_Thing")});
        // No module P_Common_PSM is passed to the builder. T_IdentifierType is thus recognised by
        // its name and does not need a declaration.
        ParsedAttribute a = member(memberName, typeName, QStringLiteral("P_Common_PSM"));
        if (sequence) {
            // The parsed form of a sequence has "sequence" as its type name and the real type in
            // elementType. Setting the flag alone would leave a mixture of both forms.
            a.isSequence = true;
            a.typeName = QStringLiteral("sequence");
            a.elementType = typeName;
        }
        // Index 0 is C_Holder, which also becomes the first class of the package, and that is
        // where the result is looked for below.
        m.structs[0].attributes << a;
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build({m}, QStringLiteral("X"));
        const RhapsodyClass::Ptr holder = project->subsystems.first()->classes.first();
        // In the rows without a target the counter is checked too, so an association that is
        // counted but not stored would be noticed.
        if (target.isEmpty()) {
            QVERIFY(holder->associations.isEmpty());
            QCOMPARE(builder.statistics().referentialAssociations, 0);
            return;
        }
        QCOMPARE(holder->associations.size(), 1);
        QCOMPARE(holder->associations.first().targetGuid,
                 builder.generateGuid(QStringLiteral("M/") + target));
        QCOMPARE(builder.statistics().referentialAssociations, 1);
    }

    void commandTargets_data()
    {
        QTest::addColumn<QStringList>("structs");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");
        // Both C_Alarm and C_Alarm_Condition are beginnings of the command's name. Taking the
        // shorter one would read "Condition" as part of the command, so the longer one has to win.
        QTest::newRow("longest prefix wins")
            << QStringList{"C_Alarm", "C_Alarm_Condition", "C_Alarm_Condition_raise_Request"}
            << "C_Alarm_Condition_raise_Request" << "C_Alarm_Condition";
        // Request begins with a capital and is not taken as a verb, although C_Alarm_Condition
        // would be there as a target.
        QTest::newRow("upper-case verb is no command")
            << QStringList{"C_Alarm_Condition", "C_Alarm_Condition_Request"}
            << "C_Alarm_Condition_Request" << "";
        // The verb is right, but no struct C_Alarm exists. A command without a target makes no
        // dependency, and the test's warning check means it must not be noisy about it either.
        QTest::newRow("no target struct") << QStringList{"C_Alarm_raise"} << "C_Alarm_raise"
                                          << "";
        // The pair differs from a working one only by the prefix, which shows that commands are
        // looked for just among C_ names.
        QTest::newRow("not a C_ name") << QStringList{"T_Alarm", "T_Alarm_raise"}
                                       << "T_Alarm_raise" << "";
    }

    void commandTargets()
    {
        QFETCH(QStringList, structs);
        QFETCH(QString, command);
        QFETCH(QString, target);
        ModelBuilder builder(defaultNamespace);
        // The structs are empty, so names are all the builder has to go by when it looks for
        // commands.
        const RhapsodyProject::Ptr project =
            builder.build({module(QStringLiteral("M"), structs)}, QStringLiteral("X"));
        const QList<RhapsodySubsystem::DependencyInfo> deps =
            project->subsystems.first()->dependencies;
        if (target.isEmpty()) {
            QVERIFY(deps.isEmpty());
            return;
        }
        QCOMPARE(deps.size(), 1);
        QCOMPARE(deps.first().targetName, target);
        QCOMPARE(deps.first().sourceGuid, builder.generateGuid(QStringLiteral("M/") + command));
        QCOMPARE(builder.statistics().commandDependencies, 1);
    }

    void sameMemberInTwoStructs()
    {
        // Equal members of two structs of one module are two elements with two GUIDs.
        ParsedModule m = module(QStringLiteral("M"), {QStringLiteral("C_A"), QStringLiteral("C_B")});
        // Name and type are equal on purpose, which makes the hash part of both seeds equal. Only
        // the class name in the path is left to tell the two attributes apart.
        m.structs[0].attributes << member(QStringLiteral("A_id"), QStringLiteral("T_Int32"));
        m.structs[1].attributes << member(QStringLiteral("A_id"), QStringLiteral("T_Int32"));
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build({m}, QStringLiteral("X"));
        const RhapsodySubsystem::Ptr p = project->subsystems.first();
        const QString a = p->classes.at(0)->attributes.first()->guid;
        const QString b = p->classes.at(1)->attributes.first()->guid;
        QVERIFY(a != b);
        // One hash serves both seeds: "M/C_A/A_id_in_" and "M/C_B/A_id_in_" are followed by the
        // same number and still give two GUIDs.
        const QString hash = QString::number(qHash(QStringView(u"A_idT_Int32"), size_t(0)));
        QCOMPARE(a, builder.generateGuid(QStringLiteral("M/C_A/A_id_in_") + hash));
        QCOMPARE(b, builder.generateGuid(QStringLiteral("M/C_B/A_id_in_") + hash));
    }

    void sameModuleInTwoFiles()
    {
        ParsedModule first = module(QStringLiteral("P_M_PSM"), {QStringLiteral("C_A")});
        first.filePath = QStringLiteral("/in/a.idl");
        // The first include names the file that holds the other half of the same package, the
        // second one a package of its own. Only the second may lead to a dependency.
        first.includes << QStringLiteral("b.idl") << QStringLiteral("c.idl");
        ParsedModule second = module(QStringLiteral("P_M_PSM"), {QStringLiteral("C_B")});
        second.filePath = QStringLiteral("/in/b.idl");
        second.comment = QStringLiteral("second");
        second.includes << QStringLiteral("c.idl");
        // The type C_A is declared in the first file and used in the second. It can be resolved
        // only if names are looked up in the merged package and not file by file.
        second.structs[0].attributes << member(QStringLiteral("A_a"), QStringLiteral("C_A"));
        ParsedEnum e;
        e.name = QStringLiteral("T_E");
        second.enums << e;
        ParsedModule third = module(QStringLiteral("P_N_PSM"));
        third.filePath = QStringLiteral("/in/c.idl");

        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project =
            builder.build({first, second, third}, QStringLiteral("X"));
        QCOMPARE(project->subsystems.size(), 2);
        const RhapsodySubsystem::Ptr merged = project->subsystems.first();
        QCOMPARE(merged->name, QStringLiteral("P_M_PSM"));
        // The first file has no comment, so the description comes from the second one. A later
        // part of a package can fill in what the first left empty.
        QCOMPARE(merged->description, QStringLiteral("second"));
        QCOMPARE(merged->classes.size(), 2);
        QCOMPARE(merged->classes.at(1)->name, QStringLiteral("C_B"));
        QCOMPARE(merged->types.size(), 1);
        // Types and relationships of the second file reach the merged package.
        QCOMPARE(merged->classes.at(1)->attributes.first()->type.guid, merged->classes.at(0)->guid);
        // A member whose type is a class makes one composition, here C_B to C_A, although the two
        // structs come from different files.
        QCOMPARE(merged->classes.at(1)->associations.size(), 1);
        // One dependency on P_N_PSM although both files include it, none on itself.
        QCOMPARE(merged->dependencies.size(), 1);
        QCOMPARE(merged->dependencies.first().targetName, QStringLiteral("P_N_PSM"));
        const ModelBuilder::Statistics s = builder.statistics();
        // Three modules went in but two packages came out, and the counter follows the packages.
        QCOMPARE(s.subsystems, 2);
        QCOMPARE(s.classes, 2);
        QCOMPARE(s.dependencies, 1);
        QVERIFY(builder.warnings().isEmpty());
        // Merging loses nothing, so it is a note and not a warning. The note names the file that
        // was merged into the earlier one.
        QCOMPARE(builder.notes().size(), 1);
        QVERIFY(builder.notes().first().contains(QLatin1String("b.idl")));
    }

    // A package reopened in a later file: the include dependencies of all its files come
    // first, then the command dependencies, each in file order, and a module between the two
    // files keeps its own.
    void reopenedPackageDependencyOrder()
    {
        // The files are parsed in the order a1, a2, b, base, other. Package A is thus closed and
        // opened again around nothing but b and its own parts, and the targets of its includes are
        // read only after it.
        const QList<ParsedModule> modules = parseTexts({
            {QStringLiteral("a1.idl"),
             QStringLiteral("#include \"base.idl\"\nmodule A { struct C_Run { long x; };\n"
                            "struct C_Run_start { long y; }; };\n")},
            {QStringLiteral("a2.idl"),
             QStringLiteral("#include \"other.idl\"\nmodule A { struct C_Walk { long x; };\n"
                            "struct C_Walk_stop { long y; }; };\n")},
            {QStringLiteral("b.idl"),
             QStringLiteral("#include \"a1.idl\"\nmodule B { struct C_B { A::C_Run r; };\n"
                            "struct C_B_go { long z; }; };\n")},
            {QStringLiteral("base.idl"), QStringLiteral("module Base { struct C_Thing { long a; }; };\n")},
            {QStringLiteral("other.idl"), QStringLiteral("module Other { struct C_O { long c; }; };\n")},
        });
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build(modules, QStringLiteral("X"));
        // Reduces each dependency to one word of kind and target, so that a failed comparison
        // shows the whole order at a glance.
        const auto kinds = [](const RhapsodySubsystem::Ptr &p) {
            QStringList out;
            for (const RhapsodySubsystem::DependencyInfo &d : p->dependencies)
                out << d.stereotype + QLatin1Char(':') + d.targetName;
            return out;
        };
        QCOMPARE(kinds(package(project, QStringLiteral("A"))),
                 QStringList({"include:Base", "include:Other", "command:C_Run", "command:C_Walk"}));
        // B includes only the first of A's two files, which is enough for a dependency on the
        // whole package.
        QCOMPARE(kinds(package(project, QStringLiteral("B"))), QStringList({"include:A", "command:C_B"}));
        QCOMPARE(package(project, QStringLiteral("B"))->classes.first()->associations.size(), 1);
        // The three includes are A on Base, A on Other and B on A. The three commands are start
        // for C_Run, stop for C_Walk and go for C_B.
        QCOMPARE(builder.statistics().dependencies, 3);
        QCOMPARE(builder.statistics().commandDependencies, 3);
    }

    void duplicateDeclarationIsLeftOut()
    {
        ParsedModule first = module(QStringLiteral("M"), {QStringLiteral("C_A")});
        // C_B means the typedef added below, not the struct of that name in the second module.
        // That is why this member must not end up as a composition.
        first.structs[0].attributes << member(QStringLiteral("A_x"), QStringLiteral("C_B"));
        ParsedModule second = module(QStringLiteral("M"), {QStringLiteral("C_A"), QStringLiteral("C_B")});
        // Without another path both modules would have "/in/M.idl". The second one is meant to be
        // a later file that opens the same package again.
        second.filePath = QStringLiteral("/in/again.idl");
        second.structs[0].attributes << member(QStringLiteral("A_y"), QStringLiteral("C_B"));
        // The typedef takes the name C_B in the package before the struct does. Types and classes
        // share one set of names, so the struct that comes later is left out.
        ParsedTypedef td;
        td.name = QStringLiteral("C_B");
        td.baseType = QStringLiteral("T_Int32");
        first.typedefs << td;

        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build({first, second}, QStringLiteral("X"));
        const RhapsodySubsystem::Ptr p = project->subsystems.first();
        QStringList names;
        QStringList guids;
        for (const RhapsodyClass::Ptr &c : p->classes) {
            names << c->name;
            guids << c->guid;
        }
        QCOMPARE(names, QStringList(QStringLiteral("C_A")));
        // The one type is the typedef C_B, which came first and is kept.
        QCOMPARE(p->types.size(), 1);
        // The first C_A keeps its members; the left-out one adds no association.
        QCOMPARE(p->classes.first()->attributes.size(), 1);
        QVERIFY(p->classes.first()->associations.isEmpty());
        QCOMPARE(builder.statistics().classes, 1);
        // What is left out is always reported; the merge only in verbose notes.
        QCOMPARE(builder.warnings().size(), 2);
        // One warning stands for the second C_A and one for the struct C_B, while the merge of the
        // two files adds a single note.
        QCOMPARE(builder.notes().size(), 1);
    }

    void enumeratorValues()
    {
        // Values the model can hold are kept on the literal elements; others are reported.
        ModelBuilder builder(defaultNamespace);
        // The comment after the comma still belongs to L_A, and the annotation stands before L_B.
        // This puts both into one line of input where they could be given to the wrong literal.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"e.idl", "module M { enum T_E { L_A = 3, // three\n"
                                  " @value(0x10) L_B, L_C = -1, L_D = 1 << 2, L_E = 99999999999 }; };"}}),
            QStringLiteral("X"));
        const RhapsodyType::Ptr e = typeNamed(package(project, QStringLiteral("M")), QStringLiteral("T_E"));
        QVERIFY(e);
        QCOMPARE(e->literals, QStringList({"L_A", "L_B", "L_C", "L_D", "L_E"}));
        QCOMPARE(e->children.size(), 5);
        // 0x10 is read as 16. The expression 1 << 2 is not worked out, and 99999999999 is beyond
        // 2147483647, the largest value of an int, so both literals stay in the list without a
        // value.
        const QList<QPair<bool, int>> expected = {{true, 3}, {true, 16}, {true, -1}, {false, 0}, {false, 0}};
        for (int i = 0; i < expected.size(); ++i) {
            const auto literal = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(e->children.at(i));
            QVERIFY(literal);
            QCOMPARE(literal->name, e->literals.at(i));
            // The value 0 means nothing by itself, since a literal can really be 0. hasValue has
            // to be read first.
            QCOMPARE(literal->hasValue, expected.at(i).first);
            QCOMPARE(literal->value, expected.at(i).second);
        }
        const auto first = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(e->children.first());
        QCOMPARE(first->description, QStringLiteral("three"));
        // A literal's path continues that of its enumeration, so the same literal name in two
        // enumerations gives two GUIDs.
        QCOMPARE(first->guid, builder.generateGuid(QStringLiteral("M/T_E/L_A")));
        QCOMPARE(builder.warnings(),
                 QStringList({"enum T_E: value 1 << 2 of literal L_D not kept",
                              "enum T_E: value 99999999999 of literal L_E not kept"}));
    }

    void referencesUseTheDeclaredName_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("metaclass");
        // The metaclass says which list of the package holds the target: "Type" for enumerations,
        // typedefs and T_ structs, "IClass" for the structs that become classes.
        QTest::newRow("enum with the E_ prefix") << "A_kind" << "T_E_Kind" << "Type";
        QTest::newRow("struct without a prefix") << "A_point" << "C_Point" << "IClass";
        QTest::newRow("class") << "A_x" << "C_X" << "IClass";
        QTest::newRow("typedef") << "A_count" << "T_Count" << "Type";
        QTest::newRow("data struct") << "A_pos" << "T_Position" << "Type";
        // E_Other is declared nowhere, so nobody knows what it would be exported as. The name is
        // left alone and the metaclass is empty.
        QTest::newRow("unknown type keeps its name") << "A_other" << "E_Other" << "";
    }

    void referencesUseTheDeclaredName()
    {
        // A re-export declares an enumeration E_Kind as T_E_Kind and a struct Point as
        // C_Point; references take those names, in structs and in union cases alike.
        QFETCH(QString, member);
        QFETCH(QString, name);
        QFETCH(QString, metaclass);
        ModelBuilder builder(defaultNamespace);
        // The struct and the union have members of the same names and types, so one row can check
        // both. The struct is written after the declarations it uses, and the union after the
        // struct.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"k.idl",
                         "module K {\n enum E_Kind { L_A };\n typedef long T_Count;\n"
                         " struct Point { double A_x; };\n struct C_X { long A_id; };\n"
                         " struct T_Position { double A_lat; double A_lon; };\n"
                         " struct C_H { E_Kind A_kind; Point A_point; C_X A_x; T_Count A_count;"
                         " T_Position A_pos; E_Other A_other; };\n"
                         " union T_U switch (E_Kind) { case L_A: E_Kind A_kind; case L_B: Point A_point;"
                         " case L_C: C_X A_x; case L_D: T_Count A_count; case L_E: T_Position A_pos;"
                         " case L_F: E_Other A_other; };\n};\n"}}),
            QStringLiteral("X"));
        const RhapsodySubsystem::Ptr k = package(project, QStringLiteral("K"));
        const RhapsodyAttribute::Ptr a = attributeNamed(classNamed(k, QStringLiteral("C_H")), member);
        QVERIFY(a);
        QCOMPARE(a->type.name, name);
        QCOMPARE(a->type.metaclass, metaclass);
        // An empty metaclass in the row stands for an unresolved reference, so no separate column
        // is needed.
        QCOMPARE(a->type.isResolved, !metaclass.isEmpty());

        const RhapsodyType::Ptr u = typeNamed(k, QStringLiteral("T_U"));
        QVERIFY(u);
        QCOMPARE(u->kind, TypeKind::Union);
        QCOMPARE(u->aggregates.size(), 6);
        RhapsodyAttribute::Ptr c;
        // The children are base pointers and may be of other kinds, so each one is cast and
        // skipped if it is no attribute. The row's "A_kind" matches the case member that is stored
        // as "kind".
        for (const RhapsodyElement::Ptr &child : u->children) {
            auto attr = std::dynamic_pointer_cast<RhapsodyAttribute>(child);
            // Case members are written as "A_" + the case name, so the prefix is not kept.
            if (attr && QStringLiteral("A_") + attr->name == member)
                c = attr;
        }
        QVERIFY(c);
        // aggregates lists case members by GUID, while children holds the elements. Both have to
        // describe the same members.
        QVERIFY(u->aggregates.contains(c->guid));
        QCOMPARE(c->type.name, name);
        QCOMPARE(c->type.subsystem, QStringLiteral("K"));
    }

    void basicTypesAgreeWithTheExporter()
    {
        // One table: every basic type the converter keeps is written back unchanged, by the
        // exporter's type map and by its reference resolution, also inside a sequence.
        IdlExporter exporter;
        // The IDL spelling is first and the name kept in the model second. The kept name must also
        // pass through mapType() unchanged, since an export starts from the kept name and not from
        // the original spelling.
        for (const auto &basic : IdlBasicTypes::table()) {
            const QString kept = IdlParser::mapPrimitiveType(basic.first);
            QCOMPARE(kept, basic.second);
            QCOMPARE(exporter.typeMap.value(basic.first), basic.second);
            QCOMPARE(exporter.mapType(kept), basic.second);
            TypeReference ref(kept, QString());
            // The reference claims a module other than the one being written. For a declared type
            // that would add a qualifier, but a basic type belongs to no module and has to come
            // out bare.
            ref.subsystem = QStringLiteral("M");
            QCOMPARE(exporter.resolveTypeReference(ref, QStringLiteral("P_N_PSM")), basic.second);
        }
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"p.idl", "module M { struct C_P {\n unsigned long long a;\n"
                                  " sequence<long double, 2> b;\n wchar c;\n }; };\n"}}),
            QStringLiteral("X"));
        const RhapsodyClass::Ptr cls = classNamed(package(project, QStringLiteral("M")),
                                                  QStringLiteral("C_P"));
        QStringList written;
        // The same agreement for references that a real build made: unsigned long long becomes
        // uint64, while long double and wchar keep their names.
        for (const RhapsodyAttribute::Ptr &a : cls->attributes)
            written << exporter.resolveTypeReference(a->type, QStringLiteral("P_M_PSM"));
        QCOMPARE(written, QStringList({"uint64", "sequence<long double, 2>", "wchar"}));
    }

    void elementsNamedAsDeclared()
    {
        // Sequence elements and typedef bases resolve like member types: a struct is named
        // as its class, a type of another module with that module.
        ModelBuilder builder(defaultNamespace);
        // A uses types of B, which stands later in the same text, and S is only announced before
        // its first use. Names can be right only if the builder knows all declarations before it
        // resolves any of them.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"a.idl", "module A {\n struct S;\n"
                                  " typedef B::Point Alias;\n typedef sequence<Point, 4> Points;\n"
                                  " typedef sequence<B::Kind> Kinds;\n"
                                  " struct U {\n sequence<S> s;\n sequence<B::Point, 3> p;\n"
                                  " sequence<short> n;\n B::Point grid[2][2];\n };\n"
                                  " struct S { long v; };\n typedef Point Row[3];\n};\n"
                                  "module B {\n enum Kind { K1 };\n struct Point { long x; };\n};\n"}}),
            QStringLiteral("X"));
        const RhapsodySubsystem::Ptr a = package(project, QStringLiteral("A"));
        const RhapsodyClass::Ptr u = classNamed(a, QStringLiteral("U"));
        // The reference carries the name an export would declare, C_S, but its GUID comes from the
        // name in the IDL, "A/S". The two must not be mixed up when a GUID is worked out.
        QCOMPARE(u->attributes.at(0)->type.name, QStringLiteral("sequence<C_S>"));
        QCOMPARE(u->attributes.at(0)->type.subsystem, QStringLiteral("A"));
        QCOMPARE(u->attributes.at(0)->type.guid, builder.generateGuid(QStringLiteral("A/S")));
        // The text has no "B::" in it, because a member's reference has a separate field for the
        // module.
        QCOMPARE(u->attributes.at(1)->type.name, QStringLiteral("sequence<C_Point, 3>"));
        QCOMPARE(u->attributes.at(1)->type.subsystem, QStringLiteral("B"));
        QCOMPARE(u->attributes.at(1)->type.metaclass, QStringLiteral("IClass"));
        // An element of a basic type is renamed to int16 like a plain member and has no GUID.
        QCOMPARE(u->attributes.at(2)->type.name, QStringLiteral("sequence<int16>"));
        QVERIFY(u->attributes.at(2)->type.guid.isEmpty());
        // A fixed array keeps its dimensions after the element's declared name.
        QCOMPARE(u->attributes.at(3)->type.name, QStringLiteral("C_Point[2][2]"));
        QCOMPARE(u->attributes.at(3)->type.guid, builder.generateGuid(QStringLiteral("B/Point")));
        // A typedef has no field for the module of its base, so the qualifier is part of the text
        // here, in contrast to the member references above.
        QCOMPARE(typeNamed(a, QStringLiteral("Row"))->declaration, QStringLiteral("B::C_Point[3]"));
        QCOMPARE(typeNamed(a, QStringLiteral("Alias"))->baseType, QStringLiteral("B::C_Point"));
        // "Point" alone is found in the other module too.
        QCOMPARE(typeNamed(a, QStringLiteral("Points"))->baseType, QStringLiteral("B::C_Point"));
        QCOMPARE(typeNamed(a, QStringLiteral("Points"))->declaration,
                 QStringLiteral("sequence<B::C_Point, 4>"));
        QCOMPARE(typeNamed(a, QStringLiteral("Kinds"))->declaration,
                 QStringLiteral("sequence<B::Kind>"));
        // The exporter takes the stored names the last step: module B becomes P_B_PSM, the new
        // name gets its T_, and array dimensions move behind that name. One level of indentation
        // is three spaces.
        IdlExporter exporter;
        QCOMPARE(exporter.generateTypedef(typeNamed(a, QStringLiteral("Points")), 1),
                 QStringLiteral("   typedef sequence<P_B_PSM::C_Point, 4> T_Points;\n\n"));
        QCOMPARE(exporter.generateTypedef(typeNamed(a, QStringLiteral("Kinds")), 1),
                 QStringLiteral("   typedef sequence<P_B_PSM::T_Kind> T_Kinds;\n\n"));
        QCOMPARE(exporter.generateTypedef(typeNamed(a, QStringLiteral("Row")), 1),
                 QStringLiteral("   typedef P_B_PSM::C_Point T_Row[3];\n\n"));
        // The package being written is P_A_PSM, so a type of B needs its qualifier. The dimensions
        // stay at the end of the text.
        QCOMPARE(exporter.resolveTypeReference(u->attributes.at(3)->type, QStringLiteral("P_A_PSM")),
                 QStringLiteral("P_B_PSM::C_Point[2][2]"));
    }

    void typedefTemplatesNameTheirTypes_data()
    {
        QTest::addColumn<QString>("typedefLine");
        QTest::addColumn<QString>("baseType");
        QTest::addColumn<QString>("declaration");
        QTest::addColumn<QString>("written");

        // baseType is what is left when the outermost layer is taken off, be it array dimensions
        // or a sequence. Here the dimension goes, so sequence<C_A>[3] leaves sequence<C_A>.
        QTest::newRow("array of sequences") << "typedef sequence<A> X[3];" << "sequence<C_A>"
                                            << "sequence<C_A>[3]" << "typedef sequence<C_A> T_X[3];";
        QTest::newRow("array of bounded sequences")
            << "typedef sequence<A, 2> X[3];" << "sequence<C_A, 2>" << "sequence<C_A, 2>[3]"
            << "typedef sequence<C_A, 2> T_X[3];";
        // The outer sequence is the layer taken off here. The model writes ">>" but the export ">
        // >", because the two characters together can be read as a shift operator in IDL.
        QTest::newRow("sequence of sequences")
            << "typedef sequence<sequence<A> > X;" << "sequence<C_A>" << "sequence<sequence<C_A>>"
            << "typedef sequence<sequence<C_A> > T_X;";
        QTest::newRow("bounded sequence of bounded sequences")
            << "typedef sequence<sequence<A, 2>, 4> X;" << "sequence<C_A, 2>"
            << "sequence<sequence<C_A, 2>, 4>" << "typedef sequence<sequence<C_A, 2>, 4> T_X;";
        // With three layers only the dimension is removed, so the base is still a sequence of
        // sequences.
        QTest::newRow("array of sequences of sequences")
            << "typedef sequence<sequence<A> > X[2];" << "sequence<sequence<C_A>>"
            << "sequence<sequence<C_A>>[2]" << "typedef sequence<sequence<C_A> > T_X[2];";
        // Enumerations and unions are declared with the name a reference gives them.
        QTest::newRow("enumeration") << "typedef sequence<E> X[2];" << "sequence<E>" << "sequence<E>[2]"
                                     << "typedef sequence<T_E> T_X[2];";
        QTest::newRow("union") << "typedef sequence<U> X[2];" << "sequence<U>" << "sequence<U>[2]"
                               << "typedef sequence<T_U> T_X[2];";
        // The qualifier belongs to the element, so it appears inside the brackets and not before
        // the word sequence.
        QTest::newRow("other module") << "typedef sequence<Other::B> X[2];" << "sequence<Other::C_B>"
                                      << "sequence<Other::C_B>[2]"
                                      << "typedef sequence<P_Other_PSM::C_B> T_X[2];";
        // Without a qualifier B is not found in M, so the search goes on to the other module. The
        // stored text is then qualified just as if it had been written so.
        QTest::newRow("other module, found by name")
            << "typedef sequence<B> X[2];" << "sequence<Other::C_B>" << "sequence<Other::C_B>[2]"
            << "typedef sequence<P_Other_PSM::C_B> T_X[2];";
        // Only the last module of the path counts, since packages are named after the innermost
        // module. Outer is not declared at all and the type is still found.
        QTest::newRow("other module, its path")
            << "typedef sequence<Outer::Other::B, 2> X[2];" << "sequence<Other::C_B, 2>"
            << "sequence<Other::C_B, 2>[2]" << "typedef sequence<P_Other_PSM::C_B, 2> T_X[2];";
        QTest::newRow("other module, nested")
            << "typedef sequence<sequence<Other::K>, 3> X;" << "sequence<Other::K>"
            << "sequence<sequence<Other::K>, 3>" << "typedef sequence<sequence<P_Other_PSM::T_K>, 3> T_X;";
        // In a typedef a basic type keeps its IDL spelling, and the exporter turns long into
        // int32. Members are different: their references hold int32 already.
        QTest::newRow("basic type") << "typedef sequence<long> X[2];" << "sequence<long>"
                                    << "sequence<long>[2]" << "typedef sequence<int32> T_X[2];";
        // A name that is not found leaves the sequence text as it was parsed, without a space
        // after the comma. The exporter puts in the space and adds the T_ of a type.
        QTest::newRow("unknown name") << "typedef sequence<Missing, 2> X[2];" << "sequence<Missing,2>"
                                      << "sequence<Missing,2>[2]" << "typedef sequence<T_Missing, 2> T_X[2];";
    }

    void typedefTemplatesNameTheirTypes()
    {
        // Each type a typedef names inside its sequences and before its array dimensions
        // is named as an export declares it, qualified with its module when that is
        // another one, as a plain typedef base is.
        QFETCH(QString, typedefLine);
        QFETCH(QString, baseType);
        QFETCH(QString, declaration);
        QFETCH(QString, written);
        ModelBuilder builder(defaultNamespace);
        // The typedef is placed after the struct, enumeration and union it may name, and the
        // second file supplies the module Other. All rows use the same surroundings and differ
        // only in that one line.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"m.idl", QStringLiteral("#include \"o.idl\"\nmodule M {\n struct A { long x; };\n"
                                                 " enum E { E1 };\n union U switch (long) { case 1: long n; };\n"
                                                 " %1\n};\n").arg(typedefLine)},
                        {"o.idl", "module Other {\n enum K { K1 };\n struct B { K k; };\n};\n"}}),
            QStringLiteral("X"));
        const RhapsodyType::Ptr x = typeNamed(package(project, QStringLiteral("M")), QStringLiteral("X"));
        QVERIFY(x);
        QCOMPARE(x->baseType, baseType);
        QCOMPARE(x->declaration, declaration);
        // A new exporter for each row means that nothing from an earlier row can influence the
        // text.
        QCOMPARE(IdlExporter().generateTypedef(x, 1), QStringLiteral("   ") + written + QStringLiteral("\n\n"));
    }

    void nestedSequenceMembersNameTheirElement_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("written");

        // The name is stored without a space between the closing brackets, and the export puts one
        // in. M is the module of A as well as of the member.
        QTest::newRow("struct") << "sequence<sequence<A> > m;" << "sequence<sequence<C_A>>" << "M"
                                << "sequence<sequence<C_A> > A_m;";
        // The layers are a dimension, an outer bound and an inner bound. In the export the
        // dimension moves behind the member's name, while both bounds stay in their brackets.
        QTest::newRow("bounded, in an array")
            << "sequence<sequence<A, 2>, 3> m[4];" << "sequence<sequence<C_A, 2>, 3>[4]" << "M"
            << "sequence<sequence<C_A, 2>, 3> A_m[4];";
        QTest::newRow("enumeration") << "sequence<sequence<E> > m;" << "sequence<sequence<E>>" << "M"
                                     << "sequence<sequence<T_E> > A_m;";
        QTest::newRow("other module") << "sequence<sequence<Other::B>, 2> m;" << "sequence<sequence<C_B>, 2>"
                                      << "Other" << "sequence<sequence<P_Other_PSM::C_B>, 2> A_m;";
        // The element is three levels down and belongs to another module without saying so. The
        // subsystem has to be Other even though nothing in the written type names it.
        QTest::newRow("three deep") << "sequence<sequence<sequence<B> > > m;"
                                    << "sequence<sequence<sequence<C_B>>>" << "Other"
                                    << "sequence<sequence<sequence<P_Other_PSM::C_B> > > A_m;";
        QTest::newRow("basic type") << "sequence<sequence<long> > m;" << "sequence<sequence<long>>" << "M"
                                    << "sequence<sequence<int32> > A_m;";
    }

    void nestedSequenceMembersNameTheirElement()
    {
        // A member's sequence of sequences refers to its innermost element as a plain
        // sequence member does: by the element's GUID, declared name and module.
        QFETCH(QString, member);
        QFETCH(QString, name);
        QFETCH(QString, subsystem);
        QFETCH(QString, written);
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"m.idl", QStringLiteral("#include \"o.idl\"\nmodule M {\n struct A { long x; };\n"
                                                 " enum E { E1 };\n struct S { %1 };\n};\n").arg(member)},
                        {"o.idl", "module Other {\n struct B { long y; };\n};\n"}}),
            QStringLiteral("X"));
        const RhapsodyClass::Ptr s = classNamed(package(project, QStringLiteral("M")), QStringLiteral("S"));
        QVERIFY(s);
        QCOMPARE(s->attributes.size(), 1);
        const TypeReference &ref = s->attributes.first()->type;
        QCOMPARE(ref.name, name);
        QCOMPARE(ref.subsystem, subsystem);
        // Only the row with long has an element that is not declared, so the word in the name is
        // enough to know where the GUID must be empty.
        QCOMPARE(ref.guid.isEmpty(), name.contains(QLatin1String("long")));
        const QString text = IdlExporter().generateClassStruct(s, QStringLiteral("P_M_PSM"), 1);
        // Members stand one level deeper than the struct, which makes six spaces. The line is
        // looked for with its line break, so nothing may follow it.
        QVERIFY2(text.contains(QStringLiteral("      ") + written + QLatin1Char('\n')), qPrintable(text));
    }

    void typedefOfAPrefixedModule()
    {
        // A module named "P_M" is written as module P_M_PSM; a typedef in another module
        // names it so.
        ModelBuilder builder(defaultNamespace);
        // The prefix is there but the suffix is not, and the exporter must add only what is
        // missing. P_P_M_PSM would name a module that no file declares.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"m.idl", "module P_M { struct X { long v; }; };\n"
                                  "module Q { typedef P_M::X XA; typedef sequence<P_M::X, 2> Xs; };\n"}}),
            QStringLiteral("X"));
        const RhapsodySubsystem::Ptr q = package(project, QStringLiteral("Q"));
        IdlExporter exporter;
        QCOMPARE(exporter.generateTypedef(typeNamed(q, QStringLiteral("XA")), 1),
                 QStringLiteral("   typedef P_M_PSM::C_X T_XA;\n\n"));
        QCOMPARE(exporter.generateTypedef(typeNamed(q, QStringLiteral("Xs")), 1),
                 QStringLiteral("   typedef sequence<P_M_PSM::C_X, 2> T_Xs;\n\n"));
        QCOMPARE(exporter.packageName(QStringLiteral("P_M")), QStringLiteral("P_M_PSM"));
    }

    void membersOfTypesNotCarried()
    {
        // A member of a bitmask or bitset (which the model does not carry) is reported and
        // left without a type, which an export marks as missing; another module's member of
        // the same name that is declared stays as it is.
        ModelBuilder builder(defaultNamespace);
        // Flags exists twice, as a bitmask in Bits and as an enumeration in Other. The member in
        // Bits must not fall back on the enumeration just because that one can be resolved.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"b.idl", "module Bits {\n bitmask Flags { F_A, F_B };\n"
                                  " bitset Packed { bitfield<3> low; };\n"
                                  " struct W {\n Flags flags;\n sequence<Packed> packs;\n long plain;\n };\n};\n"
                                  "module Other {\n enum Flags { X };\n struct V { Flags f; };\n};\n"}}),
            QStringLiteral("X"));
        const RhapsodyClass::Ptr w = classNamed(package(project, QStringLiteral("Bits")),
                                                QStringLiteral("W"));
        QVERIFY(w->attributes.at(0)->type.name.isEmpty());
        QVERIFY(w->attributes.at(1)->type.name.isEmpty());
        // The member is still known to be a sequence although its element is gone. That lets the
        // export write the brackets with the marker for a missing type inside.
        QCOMPARE(w->attributes.at(1)->multiplicity, QStringLiteral("*"));
        QCOMPARE(w->attributes.at(2)->type.name, QStringLiteral("int32"));
        const RhapsodyClass::Ptr v = classNamed(package(project, QStringLiteral("Other")),
                                                QStringLiteral("V"));
        QCOMPARE(v->attributes.at(0)->type.name, QStringLiteral("Flags"));
        QVERIFY(v->attributes.at(0)->type.isResolved);
        // The builder may report the bitmask and the bitset themselves too, so only the warnings
        // about members are picked out for the comparison.
        QCOMPARE(builder.warnings().filter(QStringLiteral("has no type")),
                 QStringList({"struct W: member flags has no type: Flags is not carried "
                              "(an export writes /* MISSING TYPE */)",
                              "struct W: member packs has no type: Packed is not carried "
                              "(an export writes /* MISSING TYPE */)"}));
        IdlExporter exporter;
        // The export writes a comment where the type should be, so the gap is visible in the IDL
        // and the member is not lost.
        const QString text = exporter.generateClassStruct(w, QStringLiteral("P_Bits_PSM"), 1);
        QVERIFY2(text.contains(QLatin1String("      /* MISSING TYPE */ A_flags;\n")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("      sequence</* MISSING TYPE */> A_packs;\n")),
                 qPrintable(text));
    }

    void aliasesOfTypesNotCarried_data()
    {
        QTest::addColumn<QString>("text");
        // The typedefs left out, in the order they are reported, each with the type it names.
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("kept");
        // T_Plain stands beside the alias to show that only typedefs leading to the bitset are
        // dropped.
        QTest::newRow("bitset") << QStringLiteral(
            "module M { bitset B { bitfield<3> low; };\n typedef B T_BAlias;\n"
            " typedef long T_Plain;\n struct S { T_BAlias bits; long plain; }; };\n")
                                << QStringList{"T_BAlias:B"} << QStringList{"T_Plain"};
        // Each warning names the type directly behind the typedef and not the bitmask at the end
        // of the chain: T_Seq is reported with tda3. Arrays and sequences of such an alias are
        // left out as well.
        QTest::newRow("bitmask chain and array") << QStringLiteral(
            "module M { bitmask F { F_A };\n typedef F tda2;\n typedef tda2 tda3;\n"
            " typedef tda3 tda4[6];\n typedef sequence<tda3, 2> T_Seq;\n"
            " struct S { tda4 bits; long plain; }; };\n")
            << QStringList{"tda2:F", "tda3:tda2", "tda4:tda3", "T_Seq:tda3"} << QStringList();
        // When T_Far is reached, nothing is known yet about T_Alias, which comes later and in
        // another module. A single pass from top to bottom would keep T_Far.
        QTest::newRow("declared later, in another module") << QStringLiteral(
            "module Q { typedef P::T_Alias T_Far;\n struct S { T_Far bits; long plain; }; };\n"
            "module P { bitset B { bitfield<1> b; };\n typedef B T_Alias; };\n")
            << QStringList{"T_Far:T_Alias", "T_Alias:B"} << QStringList();
        // Declarations outside any module go through the same rules. The bounded string is an
        // ordinary typedef and stays.
        QTest::newRow("global scope") << QStringLiteral(
            "bitset B { bitfield<3> low; };\ntypedef B T_BAlias;\ntypedef string<8> T_Name;\n"
            "struct S { T_BAlias bits; long plain; };\n")
            << QStringList{"T_BAlias:B"} << QStringList{"T_Name"};
        // The bitset is global and the alias inside a module, so the name has to be looked up
        // outwards from M.
        QTest::newRow("global scope beside a module") << QStringLiteral(
            "bitset B { bitfield<3> low; };\n"
            "module M { typedef B T_BAlias;\n typedef long T_Plain;\n"
            " struct S { T_BAlias bits; long plain; }; };\n")
            << QStringList{"T_BAlias:B"} << QStringList{"T_Plain"};
        // The module's own declaration of the name is meant, not another module's bitset.
        QTest::newRow("own declaration of the name") << QStringLiteral(
            "module P { bitset B { bitfield<1> b; }; };\n"
            "module M { enum B { L_A };\n typedef B T_BAlias;\n typedef B T_Other[2];\n"
            " struct S { P::B bits; long plain; }; };\n")
            << QStringList() << QStringList{"T_BAlias", "T_Other"};
    }

    void aliasesOfTypesNotCarried()
    {
        // A typedef of a type the model does not carry, directly or through other typedefs,
        // is left out and reported; a member typed by it has no type, as a member of the
        // bitset itself.
        QFETCH(QString, text);
        QFETCH(QStringList, left);
        QFETCH(QStringList, kept);
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build(parseTexts({{"t.idl", text}}),
                                                          QStringLiteral("X"));
        QStringList reported;
        for (const QString &warning : builder.warnings()) {
            // Only warnings of this one form are turned into "name:type" words; those about
            // members are counted separately at the end. The pattern is static so that it is
            // compiled once.
            static const QRegularExpression re(
                QStringLiteral("^typedef (\\w+) of t\\.idl not carried: its type (\\w+) is not carried$"));
            const QRegularExpressionMatch m = re.match(warning);
            if (m.hasMatch())
                reported << m.captured(1) + QLatin1Char(':') + m.captured(2);
        }
        QCOMPARE(reported, left);
        RhapsodyClass::Ptr s;
        QStringList typedefs;
        for (const RhapsodySubsystem::Ptr &p : project->subsystems) {
            for (const RhapsodyType::Ptr &type : p->types)
                typedefs << type->name;
            // The struct is in another package from row to row, so the first package that has an S
            // is taken.
            if (!s)
                s = classNamed(p, QStringLiteral("S"));
        }
        // In the last row B is an enumeration and is rightly among the types. It is no typedef, so
        // it is removed before the comparison with the typedefs that were kept.
        typedefs.removeAll(QStringLiteral("B"));
        QCOMPARE(typedefs, kept);
        QVERIFY(s);
        QCOMPARE(s->attributes.size(), 2);
        // The alias is gone, and the member that used it has no type, while the member next to it
        // is untouched.
        QVERIFY(s->attributes.at(0)->type.name.isEmpty());
        QCOMPARE(s->attributes.at(1)->type.name, QStringLiteral("int32"));
        QVERIFY2(builder.warnings().filter(QStringLiteral("struct S: member bits has no type: ")).size() == 1,
                 qPrintable(builder.warnings().join(QLatin1Char('\n'))));
    }

    void mapArgumentsResolveAsSequenceElements_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("warning");
        QTest::newRow("basic types") << "map<short, unsigned long> m;" << "map<int16, uint32>" << "U"
                                     << "map<int16, uint32>" << "";
        QTest::newRow("bounded") << "map<string, long, 4> m;" << "map<string, int32, 4>" << "U"
                                 << "map<string, int32, 4>" << "";
        // A reference has room for one module only. The key is a basic type and needs none, so the
        // module is that of the value.
        QTest::newRow("value of another module, unqualified")
            << "map<short, T_Name> m;" << "map<int16, T_Name>" << "H"
            << "map<int16, P_H_PSM::T_Name>" << "";
        QTest::newRow("both of another module, qualified")
            << "map<H::Kind, H::Point> m;" << "map<Kind, C_Point>" << "H"
            << "map<P_H_PSM::T_Kind, P_H_PSM::C_Point>" << "";
        QTest::newRow("own module") << "map<short, Local> m;" << "map<int16, C_Local>" << "U"
                                    << "map<int16, C_Local>" << "";
        // Here the two arguments belong to different modules. The reference takes the module of
        // the value, U, and the key carries its own qualifier inside the text.
        QTest::newRow("two modules") << "map<H::Kind, Local> m;" << "map<H::Kind, C_Local>" << "U"
                                     << "map<P_H_PSM::T_Kind, C_Local>" << "";
        // Now the value belongs to H, so the key from the own module has to be marked with "U::".
        // Without it the exporter would look for C_Local in H. It drops the mark again when it
        // writes package U.
        QTest::newRow("two modules, key of the own")
            << "map<Local, H::Point> m;" << "map<U::C_Local, C_Point>" << "H"
            << "map<C_Local, P_H_PSM::C_Point>" << "";
        // A key that is declared nowhere is treated as belonging to the module that uses it. It
        // gets "U::" in the model and just the T_ of a type in the export.
        QTest::newRow("two modules, key not declared")
            << "map<Unknown, H::Kind> m;" << "map<U::Unknown, Kind>" << "H"
            << "map<T_Unknown, P_H_PSM::T_Kind>" << "";
        // One argument that cannot be carried makes the whole map unusable, so the name is empty
        // and not half filled.
        QTest::newRow("not carried") << "map<short, H::B> m;" << "" << "" << "/* MISSING TYPE */"
                                     << "struct S: member m has no type: B is not carried "
                                        "(an export writes /* MISSING TYPE */)";
    }

    void mapArgumentsResolveAsSequenceElements()
    {
        // Key and value of a map name what an export declares, qualified with the module
        // that declares them, as the element of a sequence does.
        QFETCH(QString, member);
        QFETCH(QString, name);
        QFETCH(QString, subsystem);
        QFETCH(QString, written);
        QFETCH(QString, warning);
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"h.idl", "module H { typedef string<8> T_Name;\n enum Kind { K_A };\n"
                                  " struct Point { long x; };\n bitset B { bitfield<1> b; }; };\n"},
                        {"u.idl", QStringLiteral("#include \"h.idl\"\nmodule U { struct Local { long y; };\n"
                                                 " struct S { %1 }; };\n").arg(member)}}),
            QStringLiteral("X"));
        const RhapsodyClass::Ptr s = classNamed(package(project, QStringLiteral("U")), QStringLiteral("S"));
        QVERIFY(s);
        QCOMPARE(s->attributes.size(), 1);
        const TypeReference &ref = s->attributes.first()->type;
        QCOMPARE(ref.name, name);
        // A member without a type has no module worth checking, so the row leaves that column
        // empty.
        if (!subsystem.isEmpty())
            QCOMPARE(ref.subsystem, subsystem);
        // An empty warning column means that no warning may mention the member. Warnings about the
        // bitset itself do not contain "member m" and are not looked at.
        QCOMPARE(builder.warnings().filter(QStringLiteral("member m")),
                 warning.isEmpty() ? QStringList() : QStringList(warning));
        IdlExporter exporter;
        const QString text = exporter.generateClassStruct(s, QStringLiteral("P_U_PSM"), 1);
        QVERIFY2(text.contains(QStringLiteral("      %1 A_m;\n").arg(written)), qPrintable(text));
    }

    void dataStructsAndExportHeaders()
    {
        // A T_ struct is a structure type with its members as text; the two header members
        // an export opens every class struct with are not members of the class.
        ModelBuilder builder(defaultNamespace);
        // The text has the layout of an exported file, with sourceID and metadata at the head of
        // the class struct. Reading an export back must not add these two a second time.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"s.idl",
                         "module S {\n struct T_Position\n {\n  @key double A_lat; // north\n"
                         "  P_M::T_Deg A_lon, A_alt;\n };\n"
                         " struct C_Track\n {\n"
                         "  @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;\n"
                         "  P_GVA_Common_PSM::T_MetadataType A_metadata;\n"
                         "  @key long A_trackId;\n  @optional T_Position A_where;\n };\n};\n"}}),
            QStringLiteral("X"));
        const RhapsodySubsystem::Ptr p = package(project, QStringLiteral("S"));
        const RhapsodyType::Ptr pos = typeNamed(p, QStringLiteral("T_Position"));
        QVERIFY(pos);
        QCOMPARE(pos->kind, TypeKind::Structure);
        // The members are kept as one line of text. Comments and line breaks are gone, but
        // annotations and the shared declaration of A_lon and A_alt remain as written.
        QCOMPARE(pos->declaration, QStringLiteral("@key double A_lat; P_M::T_Deg A_lon, A_alt;"));
        QCOMPARE(p->classes.size(), 1);
        const RhapsodyClass::Ptr track = p->classes.first();
        QStringList names;
        for (const RhapsodyAttribute::Ptr &a : track->attributes)
            names << a->name;
        // A_sourceID is missing here although it is a key. A_trackId is a key of the struct's own
        // and stays.
        QCOMPARE(names, QStringList({"A_trackId", "A_where"}));
        QVERIFY(track->attributes.first()->hasStereotype(QStringLiteral("key")));
        QCOMPARE(track->attributes.first()->multiplicity, QStringLiteral("1"));
        // @optional turns the multiplicity into "0..1", while a plain member has "1".
        QCOMPARE(track->attributes.last()->multiplicity, QStringLiteral("0..1"));
        QVERIFY(track->hasStereotype(QStringLiteral("topic")));
        // The T_ struct is counted as a type and not as a class.
        const ModelBuilder::Statistics s = builder.statistics();
        QCOMPARE(s.classes, 1);
        QCOMPARE(s.types, 1);
        // No class is made of the data struct, so no composition leads to it.
        QVERIFY(track->associations.isEmpty());
    }

    void modulesOfOneFile()
    {
        // Sibling modules of one file are packages of their own; an include of that file
        // makes a dependency on each; nested modules sharing a name are merged with a note.
        ModelBuilder builder(defaultNamespace);
        // The include has a folder in front although both files lie side by side. It is matched by
        // the file name, so "dir/a.idl" finds the modules of a.idl.
        const RhapsodyProject::Ptr project = builder.build(
            parseTexts({{"a.idl", "module A { struct C_A { long x; }; };\n"
                                  "module B { struct C_B { long x; }; };\n"},
                        {"b.idl", "#include \"dir/a.idl\"\n"
                                  "module One { module Types { struct C_1 { long x; }; }; };\n"
                                  "module Two { module Types { struct C_2 { long x; }; }; };\n"}}),
            QStringLiteral("X"));
        QStringList names;
        for (const RhapsodySubsystem::Ptr &p : project->subsystems)
            names << p->name;
        // One and Two hold nothing but a nested module and make no packages. Their two modules
        // called Types become one package, which is named without its surroundings.
        QCOMPARE(names, QStringList({"A", "B", "Types"}));
        const RhapsodySubsystem::Ptr types = package(project, QStringLiteral("Types"));
        QCOMPARE(types->classes.size(), 2);
        QStringList targets;
        for (const RhapsodySubsystem::DependencyInfo &d : types->dependencies)
            targets << d.targetName;
        // Both parts of Types come from the file with the include, and still each target appears
        // just once.
        QCOMPARE(targets, QStringList({"A", "B"}));
        QCOMPARE(builder.notes(),
                 QStringList("module Two::Types of b.idl shares the package Types with module One::Types"));
        QVERIFY(builder.warnings().isEmpty());
    }

    void mergeNotesNameModulesWithTheirScope_data()
    {
        // Modules are told apart by the modules around them and their own names; a note
        // names a module with all of them.
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("note");
        // The scope is the same in both files, so this is one module continued and the note speaks
        // of merging. The rows further down are different modules that only share a package name,
        // which the note says with "shares".
        QTest::newRow("same module in two files")
            << "a.idl" << "module P { struct C_1 { long x; }; };" << "module P { struct C_2 { long x; }; };"
            << "module P of b.idl merged into the package of an earlier file";
        // Declarations outside a module go into a package named after the file, here P. The file
        // is still parsed first, because an upper-case "P.idl" sorts before "b.idl".
        QTest::newRow("global scope of a file named like a module")
            << "P.idl" << "struct C_1 { long x; };" << "module P { struct C_2 { long x; }; };"
            << "module P of b.idl merged into the package of an earlier file";
        QTest::newRow("same nested module in two files")
            << "a.idl" << "module O { module P { struct C_1 { long x; }; }; };"
            << "module O { module P { struct C_2 { long x; }; }; };"
            << "module P of b.idl merged into the package of an earlier file";
        // O::P occurs in both files, but in the second one it lies inside R. Comparing only the
        // last two names would take them for the same module.
        QTest::newRow("same name, other enclosing module")
            << "a.idl" << "module O { module P { struct C_1 { long x; }; }; };"
            << "module R { module O { module P { struct C_2 { long x; }; }; }; };"
            << "module R::O::P of b.idl shares the package P with module O::P";
        // Inner and outer module have the same name, and the outer one holds nothing else. The
        // note has to spell out P::P, or it would seem to compare P with itself.
        QTest::newRow("inside a module of its own name")
            << "a.idl" << "module P { struct C_1 { long x; }; };"
            << "module P { module P { struct C_2 { long x; }; }; };"
            << "module P::P of b.idl shares the package P with module P";
    }

    void mergeNotesNameModulesWithTheirScope()
    {
        QFETCH(QString, firstFile);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, note);
        ModelBuilder builder(defaultNamespace);
        // Only the notes are of interest, so the project is dropped at once.
        builder.build(parseTexts({{firstFile, first}, {QStringLiteral("b.idl"), second}}),
                      QStringLiteral("X"));
        QCOMPARE(builder.notes(), note.isEmpty() ? QStringList() : QStringList(note));
    }

    void typeChoiceIsDeterministic()
    {
        // T_S is defined by two modules; an unqualified use elsewhere takes the first
        // module in list order, whatever the hash order.
        QList<ParsedModule> modules;
        // The list is deliberately not in alphabetical order. P_Z_PSM stands first but would come
        // last if sorted, so a choice by name would be told apart from a choice by position.
        for (const QString &name : {QStringLiteral("P_Z_PSM"), QStringLiteral("P_A_PSM"),
                                    QStringLiteral("P_M_PSM")}) {
            ParsedModule m = module(name);
            ParsedEnum e;
            e.name = QStringLiteral("T_S");
            m.enums << e;
            m.structs << ParsedStruct();
            m.structs[0].name = QStringLiteral("C_Base");
            modules << m;
        }
        ParsedModule user = module(QStringLiteral("P_User_PSM"), {QStringLiteral("C_U")});
        ParsedAttribute a = member(QStringLiteral("A_s"), QStringLiteral("T_S"));
        // The comment asks for a base class C_Base, which all three modules declare as well. One
        // build thus checks the choice both for types and for base classes.
        a.trailingComment = QStringLiteral("From C_Base");
        user.structs[0].attributes << a;
        modules << user;

        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build(modules, QStringLiteral("X"));
        // The module that uses the names is last in the list and declares neither of them, so both
        // have to be searched for in the others.
        const RhapsodyClass::Ptr u = project->subsystems.last()->classes.first();
        QCOMPARE(u->attributes.first()->type.guid,
                 builder.generateGuid(QStringLiteral("P_Z_PSM/T_S")));
        QCOMPARE(u->baseClassGuids, QStringList(builder.generateGuid(QStringLiteral("P_Z_PSM/C_Base"))));
    }

    void manyLiteralsConvertAndExportInLinearTime()
    {
        // One enumeration of many literals on the converter's whole road: built, written as
        // JSON, read back and exported as IDL. Each literal is found by its name in an index,
        // never by a search of those before it: eight times the literals take about eight
        // times as long, not sixty-four. Every literal has a comment, so that its element
        // is written and read with it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        int round = 0;
        // Measures one complete trip for the given number of literals and returns the seconds it
        // took. If any step lost something, the result is -1, because the time of an incomplete
        // trip would say nothing.
        const auto seconds = [&](int count) {
            ParsedModule m = module(QStringLiteral("P_Big_PSM"));
            ParsedEnum e;
            e.name = QStringLiteral("T_Many");
            // There is room for the one repeated literal at the end, so the list does not grow
            // while it is being filled.
            e.literals.reserve(count + 1);
            for (int i = 0; i < count; ++i) {
                ParsedEnumLiteral literal;
                literal.name = QStringLiteral("L_Value_%1").arg(i);
                literal.comment = QStringLiteral("value %1").arg(i);
                e.literals << literal;
            }
            // The first name again: refused, with a warning.
            e.literals << e.literals.first();
            m.enums << e;
            // The counter is raised here and reused in the next line, so each round writes to a
            // fresh pair of folders and finds no files from the round before.
            const QString json = dir.filePath(QStringLiteral("json%1").arg(++round));
            const QString idl = dir.filePath(QStringLiteral("idl%1").arg(round));
            // The index is a single object for the whole process. Emptying it before the clock
            // starts gives each round the same beginning, whatever an earlier one has put in.
            GuidIndex::instance().clear();

            const double start = test::threadSeconds();
            ModelBuilder builder(defaultNamespace);
            const RhapsodyProject::Ptr project = builder.build({m}, QStringLiteral("Big"));
            JsonExporter writer;
            const bool written = writer.exportProject(project, QDir(json));
            JsonImporter reader;
            const RhapsodyProject::Ptr read = reader.importProject(json + QStringLiteral("/project.json"));
            IdlExporter exporter;
            // If reading failed there is nothing to export, and the count of 0 files marks the
            // round as incomplete.
            const int files = read ? exporter.exportAll(read->subsystems, QDir(idl)) : 0;
            const double spent = test::threadSeconds() - start;

            const RhapsodyType::Ptr type = project->subsystems.first()->types.first();
            // The single warning is the one for the repeated name, and both models must have
            // exactly the requested number of literals. The check for one file comes before read
            // is used, so a null pointer is never followed.
            const bool complete = written && files == 1 && builder.warnings().size() == 1
                && type->literals.size() == count && read->subsystems.first()->types.first()->literals.size() == count;
            return complete ? spent : -1.0;
        };
        test::keepFreedMemory();
        const int small = 5000;
        const int factor = 8;
        // These two rounds are not counted. They take up first-time costs such as memory being
        // requested, which would otherwise fall on the first measured round.
        seconds(small);
        seconds(factor * small);
        double smallTime = 1e9;
        double largeTime = 1e9;
        // The shortest of three rounds is kept, since a disturbance from outside can only make a
        // round longer. Small and large rounds alternate, so a slow phase of the machine touches
        // both.
        for (int run = 0; run < 3; ++run) {
            smallTime = qMin(smallTime, seconds(small));
            largeTime = qMin(largeTime, seconds(factor * small));
        }
        // The last round leaves its GUIDs in the shared index, so they are removed before the next
        // test.
        GuidIndex::instance().clear();
        // A failed round returned -1, and the minimum keeps it. One failure among the three is
        // therefore enough to stop here.
        QVERIFY(smallTime >= 0 && largeTime >= 0);
        // Eight times the literals should take about 8 times as long, and a search through all
        // earlier ones about 64 times. The limit of 24 lies between them, and 20 ms are added for
        // very short times: with 10 ms for the small round up to 260 ms are allowed.
        QVERIFY2(largeTime < 24 * smallTime + 0.020,
                 qPrintable(QStringLiteral("%1 literals: %2 s, %3 literals: %4 s")
                                .arg(small).arg(smallTime).arg(factor * small).arg(largeTime)));
    }

    void moduleWithoutName()
    {
        // Neither module nor project has a name here, so both are hashed from the empty seed and
        // end up with the same GUID.
        ParsedModule m = module(QString(), {QStringLiteral("S")});
        ModelBuilder builder(defaultNamespace);
        const RhapsodyProject::Ptr project = builder.build({m}, QString());
        QCOMPARE(project->subsystems.size(), 1);
        QCOMPARE(project->subsystems.first()->guid, pinnedGuid(""));
        QCOMPARE(project->guid, pinnedGuid(""));
        // The slash is written even when nothing stands before it. The seed is "/S" and not "S",
        // so the rule for composing paths has no exception for an empty name.
        QCOMPARE(project->subsystems.first()->classes.first()->guid,
                 builder.generateGuid(QStringLiteral("/S")));
    }
};

// Supplies a main function with a QCoreApplication, so the test needs no display. The moc file has
// to be included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestModelBuilder)
#include "tst_modelbuilder.moc"
