/*
 * Builds small in-memory models of packages, types and classes, hands them to IdlExporter and
 * compares the IDL text that comes back with expected text. The earlier tests call single
 * functions for names, type mapping, enums, typedefs, unions and structs. The later ones pass
 * whole packages to exportSubsystem or exportAll, write into a temporary directory and read the
 * files back, so include lists, declaration order, counters and error reports are covered too.
 * References by GUID are looked up in GuidIndex::instance(), which is shared by the whole process,
 * so a test fills it before it exports and init resets process state before each test. Warnings
 * are part of the checked behaviour: a test that provokes one registers it with
 * QTest::ignoreMessage before the call.
 */
#include "model/IdlExporter.h"

#include "TestSupport.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyEnumLiteral.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "parser/GuidIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace quillmar;

namespace {

// The subsystem argument goes into the type reference, so it names the package of the attribute's
// type and not the package of the attribute itself. With the defaults the result is a single,
// undocumented member whose type has no package. For example ("mode", "T_Mode", "Sensors", "0..1")
// is written as "@optional T_Mode A_mode;" inside P_Sensors_PSM, where the package needs no
// qualification.
RhapsodyAttribute::Ptr makeAttribute(const QString &name, const QString &typeName,
                                     const QString &subsystem = {},
                                     const QString &multiplicity = QStringLiteral("1"),
                                     const QString &description = {})
{
    // The guid stays unset here. A test that uses the attribute as a union case has to assign one
    // itself and list the same value in the union's aggregates, because cases are matched by GUID
    // and not by name.
    auto a = std::make_shared<RhapsodyAttribute>();
    a->name = name;
    a->type.name = typeName;
    a->type.subsystem = subsystem;
    a->multiplicity = multiplicity;
    a->description = description;
    return a;
}

// Base type and declaration are separate inputs, and the kind decides which of them counts. A
// Typedef takes its type from the base and reads a sequence or array shape from the declaration. A
// Language type has its whole text in the declaration and an empty base, and a Structure keeps its
// member list there.
RhapsodyType::Ptr makeType(TypeKind kind, const QString &name, const QString &base = {},
                           const QString &declaration = {}, const QString &multiplicity = {})
{
    auto t = std::make_shared<RhapsodyType>();
    t->setKind(kind);
    t->name = name;
    t->baseType = base;
    t->declaration = declaration;
    t->multiplicity = multiplicity;
    return t;
}

// The literals are added by name alone and carry no description. A literal gets a comment in the
// output when the test also adds a RhapsodyEnumLiteral child with the same name, as enumEdgeCases
// does.
RhapsodyType::Ptr makeEnum(const QString &name, const QStringList &literals,
                           const QString &description = {})
{
    auto t = makeType(TypeKind::Enumeration, name);
    t->description = description;
    for (const QString &l : literals)
        t->addLiteral(l);
    return t;
}

// The name decides three things at once: "Sensors" is written to the file Sensors_PSM.idl, as
// module P_Sensors_PSM, behind the guard SENSORS_PSM__IDL. Tests that look for an output file rely
// on this rule.
RhapsodySubsystem::Ptr makePackage(const QString &name)
{
    auto p = std::make_shared<RhapsodySubsystem>();
    p->name = name;
    return p;
}

// Even a class without attributes produces a struct, since the generator adds the members
// A_sourceID and A_metadata by itself. That makes an empty class the shortest way to give a
// package something to declare, which it needs before a file is written for it.
RhapsodyClass::Ptr makeClass(const QString &name)
{
    auto c = std::make_shared<RhapsodyClass>();
    c->name = name;
    return c;
}

// Each argument is a pair of name and type text. There is no separate place for a package, so a
// type from elsewhere is written qualified in the text, as in "Tracks::Track".
RhapsodyClass::OperationInfo makeOperation(const QString &name,
                                           const QList<QPair<QString, QString>> &args = {})
{
    RhapsodyClass::OperationInfo op;
    op.name = name;
    for (const auto &a : args) {
        RhapsodyClass::OperationInfo::Argument arg;
        arg.name = a.first;
        arg.type = a.second;
        op.arguments.append(arg);
    }
    return op;
}

// The Radar class of the worked example.
RhapsodyClass::Ptr makeRadar()
{
    // The members are chosen so that each one takes another branch of the struct generator: a
    // trailing comment for range, a key stereotype for radarId, an optional multiplicity for mode,
    // a name that clashes with a header member for sourceID and a collection for the association.
    // The operation leads to a second struct. The golden file and classAndOperationStructs both
    // depend on this exact content, so a change here alters their expected text.
    auto radar = makeClass(QStringLiteral("Radar"));
    radar->description = QStringLiteral("Primary radar");
    radar->addAttribute(makeAttribute(QStringLiteral("range"), QStringLiteral("T_Range"),
                                      QStringLiteral("Sensors"), QStringLiteral("1"),
                                      QStringLiteral("Metres")));
    auto id = makeAttribute(QStringLiteral("radarId"), QStringLiteral("Int32"));
    id->addStereotype(QStringLiteral("key"));
    radar->addAttribute(id);
    radar->addAttribute(makeAttribute(QStringLiteral("mode"), QStringLiteral("T_Mode"),
                                      QStringLiteral("Sensors"), QStringLiteral("0..1")));
    // This name equals that of the member the generator adds on its own. The expected struct holds
    // A_sourceID once, with the type P_GVA_Common_PSM::T_IdentifierType, and this Int32 attribute
    // is left out.
    radar->addAttribute(makeAttribute(QStringLiteral("sourceID"), QStringLiteral("Int32")));
    RhapsodyClass::AssociationInfo assoc;
    assoc.role = QStringLiteral("target");
    // The star turns the association into a sequence of identifiers named A_target_sourceID. The
    // struct refers to the associated objects by their IDs and does not embed them.
    assoc.multiplicity = QStringLiteral("*");
    radar->addAssociation(assoc);
    radar->addOperation(makeOperation(QStringLiteral("start"),
                                      {{QStringLiteral("power"), QStringLiteral("double")}}));
    return radar;
}

// A file that cannot be opened gives a marker text with its path in place of an early failure. The
// comparison that follows then fails in the calling test and shows which file was absent.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}

// Every entry ends with a line feed, the last one included, so an empty string at the end of the
// list stands for a blank line: {"};", ""} becomes "};\n\n". Most expected blocks end this way
// because the generator leaves a blank line after each declaration.
QString lines(const QStringList &l)
{
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// fills the table for the slot with the same stem. A new test has to be declared among these
// slots, or it compiles without ever being run.
class TestIdlExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and, for functions with a table, before each
    // row. State left by one row is therefore dealt with before the next one starts.
    void init();

    void construction();
    void simpleNames_data();
    void simpleNames();
    void cleanDescription_data();
    void cleanDescription();
    void formatComment();
    void isCollectionMultiplicity_data();
    void isCollectionMultiplicity();
    void mapType_data();
    void mapType();
    void resolveTypeReference_data();
    void resolveTypeReference();

    void enumWorkedExample();
    void enumEdgeCases();
    void typedefs_data();
    void typedefs();
    void declarationStruct();
    void unionWorkedExample();
    void unionWithoutCases();
    void unionCaseResolution();
    void unionMemberTypes_data();
    void unionMemberTypes();
    void topicConstants();
    void classAndOperationStructs();
    void classStructEdgeCases();
    void templateTypedMembers();
    void typesNamedInsideTemplates_data();
    void typesNamedInsideTemplates();
    void standardLibraryMembers();
    void voidTypes();
    void voidPointerTypes();
    void duplicateMemberNames();

    void includes_data();
    void includes();
    void guardAndPackageFilter_data();
    void guardAndPackageFilter();

    void goldenPackage();
    void typedefPasses();
    void declarationOrder();
    void usesBeforeDeclarations_data();
    void usesBeforeDeclarations();
    void moduleScopeCollisions();
    void oddTextInBlocks_data();
    void oddTextInBlocks();
    void identifiersSanitised();
    void keywordIncludesOnlyWrittenFiles_data();
    void keywordIncludesOnlyWrittenFiles();

    void exportAllEmptyList();
    void exportAllCountersAndFilter();
    void exportAllSkipsEmptyModule();
    void exportAllSamePackageTwice();
    void exportLogLines();
    void exportAllNameCollisions_data();
    void exportAllNameCollisions();
    void typeFoundThroughTheModel();
    void missingTypesAreReported();
    void specialFilesAtTargets();
    void overlongElementNames_data();
    void overlongElementNames();
    void typesOfRefusedPackagesAreMissing();
    void uncreatableOutputDirectory();
    void exportSubsystemFailures();
    void writeErrorAfterOpen();

private:
    // The directory lasts as long as the test object, so the environment that initTestCase sets up
    // on it stays valid through the last test. It is removed when the object is destroyed.
    QTemporaryDir m_home;
};

void TestIdlExporter::initTestCase()
{
    // init has not run yet at this point, so the warning check is switched on separately for the
    // set-up code.
    test::failOnUnexpectedWarnings();
    // When this check fails inside initTestCase, Qt Test runs none of the test functions, so no
    // export happens outside the isolated environment.
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestIdlExporter::init()
{
    test::failOnUnexpectedWarnings();
    // Several rows of resolveTypeReference share one GUID. Some of them enter it in the index and
    // others expect it to be unknown, so entries that survived from one row to the next would
    // change results.
    test::resetProcessState();
}

void TestIdlExporter::construction()
{
    IdlExporter e;
    // The five options start switched on, and the expected texts of the later tests take that for
    // granted: comments, @key, annotations, topic constants and guards all appear unless a test
    // turns them off. Changing a default would break many comparisons at once.
    QVERIFY(e.includeComments && e.generateKeys && e.useXTypesAnnotations
            && e.generateTopicNames && e.includeGuards);
    // The prefixes are plain fields of the exporter. Their default values are what the expected
    // names are made of, for instance P_Sensors_PSM, C_Radar, T_Mode, L_Mode__Off and A_mode.
    QCOMPARE(e.packagePrefix, QStringLiteral("P_"));
    QCOMPARE(e.typePrefix, QStringLiteral("T_"));
    QCOMPARE(e.classPrefix, QStringLiteral("C_"));
    QCOMPARE(e.literalPrefix, QStringLiteral("L_"));
    QCOMPARE(e.attributePrefix, QStringLiteral("A_"));
    QVERIFY(e.lastError.isEmpty());
    QCOMPARE(e.exportedFileCount + e.exportedClassCount + e.exportedTypeCount
                 + e.exportedEnumCount + e.exportedOperationCount,
             0);
    // The 70 model names plus the IDL basic types wchar and long double.
    QCOMPARE(e.typeMap.size(), 72);
    QCOMPARE(e.typeMap.value(QStringLiteral("unsigned long long")), QStringLiteral("uint64"));
    QCOMPARE(e.typeMap.value(QStringLiteral("wchar")), QStringLiteral("wchar"));
    QCOMPARE(e.typeMap.value(QStringLiteral("long double")), QStringLiteral("long double"));
    // An entry can already carry its module. Such a name leads to the same qualified type from
    // whichever package it is used, and the package given in the reference does not change it.
    QCOMPARE(e.typeMap.value(QStringLiteral("T_CommandResponseType")),
             QStringLiteral("P_GVA_Common_PSM::T_CommandResponseType"));
    QVERIFY(!e.typeMap.contains(QStringLiteral("HealthType")));
    QCOMPARE(e.indent(0), QString());
    // One level is three blanks, so level 2 gives six. The expected blocks are written with these
    // widths: declarations in a module start at column 3, members at 6 and the members of a union
    // case at 9.
    QCOMPARE(e.indent(2), QStringLiteral("      "));
}

// One table serves seven functions: the first column picks the function, and the column b is read
// for literalName alone, where it holds the literal while a holds the name of the enumeration.
void TestIdlExporter::simpleNames_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");

    QTest::newRow("psm added") << "ensurePsmSuffix" << "Sensors" << "" << "Sensors_PSM";
    QTest::newRow("psm kept") << "ensurePsmSuffix" << "X_PSM" << "" << "X_PSM";
    // The check for an existing suffix is case-sensitive. "X_psm" does not count as suffixed and
    // becomes "X_psm_PSM", whereas "X_PSM" stays as it is.
    QTest::newRow("psm case") << "ensurePsmSuffix" << "X_psm" << "" << "X_psm_PSM";
    QTest::newRow("guard") << "guardMacroName" << "Sensors_PSM" << "" << "SENSORS_PSM__IDL";
    // Characters that cannot stand in a macro name turn into underscores and the rest into
    // capitals. "Geo-Ref_PSM" and "Geo Ref_PSM" thus give the same macro, so different packages
    // can end up with one guard. exportAll has to separate such packages; see
    // exportAllNameCollisions.
    QTest::newRow("guard dash") << "guardMacroName" << "Geo-Ref_PSM" << "" << "GEO_REF_PSM__IDL";
    QTest::newRow("guard blank") << "guardMacroName" << "Geo Ref_PSM" << "" << "GEO_REF_PSM__IDL";
    QTest::newRow("package") << "packageName" << "Sensors" << "" << "P_Sensors_PSM";
    // An existing prefix or suffix is not doubled. "Sensors", "Sensors_PSM" and "P_Sensors"
    // therefore all become P_Sensors_PSM, which is the second way in which two packages of one
    // model can claim the same module.
    QTest::newRow("package psm") << "packageName" << "Sensors_PSM" << "" << "P_Sensors_PSM";
    QTest::newRow("package prefixed") << "packageName" << "P_Sensors" << "" << "P_Sensors_PSM";
    QTest::newRow("package odd chars") << "packageName" << "Geo Ref/2" << "" << "P_Geo_Ref_2_PSM";
    QTest::newRow("attribute") << "attributeName" << "x" << "" << "A_x";
    QTest::newRow("attribute kept") << "attributeName" << "A_x" << "" << "A_x";
    // The prefix check is case-sensitive as well: a lower-case "a_" belongs to the name and gets
    // A_ in front of it.
    QTest::newRow("attribute case") << "attributeName" << "a_x" << "" << "A_a_x";
    // Replacement goes character by character, without merging or trimming: the blank, the opening
    // parenthesis, the slash and the closing parenthesis each give one underscore, so "max
    // speed(m/s)" ends as "A_max_speed_m_s_".
    QTest::newRow("attribute odd") << "attributeName" << "max speed(m/s)" << ""
                                   << "A_max_speed_m_s_";
    QTest::newRow("type") << "typeName" << "Mode" << "" << "T_Mode";
    QTest::newRow("type kept") << "typeName" << "T_Mode" << "" << "T_Mode";
    // Letters with an ASCII form are written in that form and not replaced by underscores: ö
    // becomes o and ß becomes ss. The result can be longer than the input, as here with five
    // letters turning into six.
    QTest::newRow("type umlaut") << "typeName" << "Größe" << "" << "T_Grosse";
    // Names decoded from another code page: an ASCII form, distinct for distinct names.
    QTest::newRow("class cyrillic") << "className" << "Станция связи" << "" << "C_Stantsiya_svyazi";
    // Characters without an ASCII spelling are written as U and their code point: U+901F and
    // U+5EA6 give "U901FU5EA6". Underscores in their place would make any two names of the same
    // length equal.
    QTest::newRow("attribute other script") << "attributeName" << "速度" << "" << "A_U901FU5EA6";
    QTest::newRow("class") << "className" << "Radar" << "" << "C_Radar";
    QTest::newRow("class kept") << "className" << "C_Radar" << "" << "C_Radar";
    // The literal is built from the name of the enumeration without its T_, two underscores and
    // the literal's own name: T_Mode and Off give L_Mode__Off. A plain "Mode" gives the same, so
    // the result does not depend on whether the model already used the prefix.
    QTest::newRow("literal") << "literalName" << "T_Mode" << "Off" << "L_Mode__Off";
    QTest::newRow("literal plain enum") << "literalName" << "Mode" << "Off" << "L_Mode__Off";
    // A literal that starts with L_ is taken as finished, and the name of the enumeration is not
    // worked in. Two enumerations can then hold the same literal, a clash that
    // moduleScopeCollisions covers.
    QTest::newRow("literal kept") << "literalName" << "Mode" << "L_Off" << "L_Off";
    // One T_ is removed and no more: "T_T_X" leaves "T_X", which gives "L_T_X__a".
    QTest::newRow("literal one T_ only") << "literalName" << "T_T_X" << "a" << "L_T_X__a";
    QTest::newRow("literal odd") << "literalName" << "Mode" << "On/Off" << "L_Mode__On_Off";
}

// A function name that matches no branch leaves the result empty, and the comparison fails, so a
// misspelt row cannot pass unnoticed.
void TestIdlExporter::simpleNames()
{
    QFETCH(QString, function);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    IdlExporter e;
    QString result;
    if (function == QLatin1String("ensurePsmSuffix"))
        result = e.ensurePsmSuffix(a);
    else if (function == QLatin1String("guardMacroName"))
        result = e.guardMacroName(a);
    else if (function == QLatin1String("packageName"))
        result = e.packageName(a);
    else if (function == QLatin1String("attributeName"))
        result = e.attributeName(a);
    else if (function == QLatin1String("typeName"))
        result = e.typeName(a);
    else if (function == QLatin1String("className"))
        result = e.className(a);
    else if (function == QLatin1String("literalName"))
        result = e.literalName(a, b);
    QCOMPARE(result, expected);
}

// Descriptions arrive percent-encoded and with line ends of any style. The rows fix what is
// decoded, how line ends are unified and that blanks at the end are cut.
void TestIdlExporter::cleanDescription_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    // Three steps meet in this row: both "%20" become blanks, CR LF becomes a single line feed and
    // the two blanks at the very end are dropped.
    QTest::newRow("percent and line ends") << "Range%20in%20m\r\nsecond line  "
                                           << "Range in m\nsecond line";
    QTest::newRow("lone cr") << "a\rb" << "a\nb";
    // This is plain percent-decoding and not form encoding, so a plus sign does not turn into a
    // blank.
    QTest::newRow("plus stays") << "a+b" << "a+b";
    // The decoded bytes have to be read together as UTF-8: C3 B6 is one ö and C3 9F is one ß.
    // Turning each escape into a character of its own would give four wrong letters.
    QTest::newRow("utf8 escapes") << "Gr%C3%B6%C3%9Fe" << QStringLiteral("Größe");
    QTest::newRow("blank only") << "  \r\n " << "";
    // Only a percent sign with two hex digits is an escape.
    QTest::newRow("lone percent") << "50% of range" << "50% of range";
    // The "%" is followed by two characters, but they are not hex digits, so the text passes
    // through unchanged. The next two rows test the end of the string: "100%" has no digits left
    // to read, while in "x%41" the second digit is the very last character and still counts.
    QTest::newRow("percent non-hex") << "a%zzb" << "a%zzb";
    QTest::newRow("percent at end") << "100%" << "100%";
    QTest::newRow("escape at end") << "x%41" << "xA";
}

void TestIdlExporter::cleanDescription()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(IdlExporter().cleanDescription(raw), expected);
}

// The arguments are the text, the indent level and whether a block comment is wanted, which is the
// default. The text is split into lines and each line is trimmed, so "  second " loses its blanks
// before the comment marks are put in front.
void TestIdlExporter::formatComment()
{
    IdlExporter e;
    QCOMPARE(e.formatComment(QStringLiteral("first\r\n  second "), 1),
             lines({"   /**", "    * first", "    * second", "    */"}));
    // A blank line inside the text stays as a line " * " with its trailing blank, so paragraphs in
    // a description keep their distance. An exact comparison has to include that blank.
    QCOMPARE(e.formatComment(QStringLiteral("a\n\nb"), 0),
             lines({"/**", " * a", " * ", " * b", " */"}));
    // With false as the last argument every line gets its own "//" and there are no lines for
    // opening and closing marks.
    QCOMPARE(e.formatComment(QStringLiteral("a\nb"), 2, false), lines({"      // a", "      // b"}));
    // Empty text, and text made of blanks alone, gives an empty string. The output then shows no
    // empty comment frame above the declaration.
    QCOMPARE(e.formatComment(QString(), 1), QString());
    QCOMPARE(e.formatComment(QStringLiteral("  "), 1), QString());

    // A "*/" in the text must not close the comment early.
    QCOMPARE(e.formatComment(QStringLiteral("ends */ here"), 0),
             lines({"/**", " * ends * / here", " */"}));
    // A trailing backslash would splice the next line into a line comment.
    QCOMPARE(e.formatComment(QStringLiteral("path C:\\"), 0, false), lines({"// path C:"}));

    // formatComment looks at the option itself and returns an empty string, so the text it would
    // have produced simply disappears from the declaration it is put before.
    e.includeComments = false;
    QCOMPARE(e.formatComment(QStringLiteral("text"), 1), QString());
}

// The question is whether more than one value is possible. "*", a plain number above 1 and a range
// with such an upper end count as collections; everything else is treated as a single value.
void TestIdlExporter::isCollectionMultiplicity_data()
{
    QTest::addColumn<QString>("multiplicity");
    QTest::addColumn<bool>("expected");
    QTest::newRow("0..*") << "0..*" << true;
    QTest::newRow("1..*") << "1..*" << true;
    QTest::newRow("*") << "*" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("3") << "3" << true;
    QTest::newRow("1..5") << "1..5" << true;
    // Empty, zero, negative and unreadable multiplicities are answered with false and not with an
    // error, so an attribute with a damaged multiplicity is still written as a single member.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("0..1") << "0..1" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-2") << "-2" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("x") << "x" << false;
}

void TestIdlExporter::isCollectionMultiplicity()
{
    QFETCH(QString, multiplicity);
    QFETCH(bool, expected);
    QCOMPARE(IdlExporter().isCollectionMultiplicity(multiplicity), expected);
}

// mapType receives nothing but the type text. Names it knows are replaced by their IDL form, names
// with "::" get a module, and the others get T_ unless they already start with T_, C_ or E_. The
// package and the GUID of a reference come into play in resolveTypeReference.
void TestIdlExporter::mapType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "/* MISSING TYPE */";
    QTest::newRow("long") << "long" << "int32";
    // Spelling matters, case included: "UInt16" leads to the shared type in P_LDM_Primitive_PSM,
    // while "Uint16" leads to the IDL basic type uint16. The rows for "BOOLEAN", "Boolean" and
    // "T_Boolean" likewise give three different results.
    QTest::newRow("UInt16") << "UInt16" << "P_LDM_Primitive_PSM::T_UInt16";
    QTest::newRow("Uint16") << "Uint16" << "uint16";
    QTest::newRow("INT8") << "INT8" << "int8";
    // A bare "int" is taken for the name of a model type and becomes T_int. As the target of a
    // pointer or as an element of a standard container the same word means the C++ type and
    // becomes int32, as the rows for "int*" and "std::set" neighbours such as "const
    // std::vector<int> &" show.
    QTest::newRow("int") << "int" << "T_int";
    QTest::newRow("T_Position") << "T_Position" << "T_Position";
    // This name and T_MissionMetadata come out with a module although the input has none, while
    // T_Position and T_HealthStatus stay unqualified. Unqualified output means that the type is
    // expected in the module being written.
    QTest::newRow("T_SensorDescriptor") << "T_SensorDescriptor"
                                        << "P_LDM_Common_PSM::T_SensorDescriptor";
    QTest::newRow("T_MissionMetadata") << "T_MissionMetadata"
                                       << "P_GVA_Common_PSM::T_MissionMetadata";
    QTest::newRow("T_HealthStatus") << "T_HealthStatus" << "T_HealthStatus";
    QTest::newRow("Geometry::Point") << "Geometry::Point" << "P_Geometry_PSM::T_Point";
    // A module that already starts with P_ is taken as complete and gets no _PSM, so
    // "P_Geometry::Point" and "Geometry::Point" lead to two different modules.
    QTest::newRow("P_Geometry::Point") << "P_Geometry::Point" << "P_Geometry::T_Point";
    // The prefixes E_ and C_ mark names that are already in their final form, and no T_ is put
    // before them.
    QTest::newRow("Geometry::E_Kind") << "Geometry::E_Kind" << "P_Geometry_PSM::E_Kind";
    QTest::newRow("Geometry_PSM::C_X") << "Geometry_PSM::C_X" << "P_Geometry_PSM::C_X";
    QTest::newRow("LDM_Primitive::Int32") << "LDM_Primitive::Int32"
                                          << "P_LDM_Primitive_PSM::T_Int32";
    // The primitive package is an exception to the rule that C_ is kept: within it every name in
    // these rows gets T_, so "C_Value" becomes "T_C_Value". In Geometry_PSM the name C_X stays as
    // it is.
    QTest::newRow("LDM_Primitive_PSM::C_Value") << "LDM_Primitive_PSM::C_Value"
                                                << "P_LDM_Primitive_PSM::T_C_Value";
    QTest::newRow("BOOLEAN") << "BOOLEAN" << "T_BOOLEAN";
    QTest::newRow("Boolean") << "Boolean" << "boolean";
    QTest::newRow("T_Boolean") << "T_Boolean" << "P_LDM_Primitive_PSM::T_Boolean";
    QTest::newRow("wstring") << "wstring" << "wstring";
    QTest::newRow("C_Track") << "C_Track" << "C_Track";
    QTest::newRow("E_Kind") << "E_Kind" << "E_Kind";
    QTest::newRow("unsigned int") << "unsigned int" << "T_unsigned_int";
    QTest::newRow("odd module") << "Geo Ref::My Point" << "P_Geo_Ref_PSM::T_My_Point";
    // IDL basic and template types are written as IDL, their arguments mapped.
    QTest::newRow("wchar") << "wchar" << "wchar";
    QTest::newRow("long double") << "long double" << "long double";
    QTest::newRow("bounded string") << "string<20>" << "string<20>";
    QTest::newRow("bounded wstring") << "wstring<10>" << "wstring<10>";
    QTest::newRow("sequence") << "sequence<short>" << "sequence<int16>";
    // The bound is a number and not a type, so it is copied, while the element is mapped: short
    // becomes int16 and 5 stays 5. The separator is written as a comma and one blank whatever the
    // input had.
    QTest::newRow("bounded sequence") << "sequence<short, 5>" << "sequence<int16, 5>";
    QTest::newRow("sequence of a model type") << "sequence<Geometry::Point,3>"
                                              << "sequence<P_Geometry_PSM::T_Point, 3>";
    QTest::newRow("nested sequence") << "sequence<sequence<long> >"
                                     << "sequence<sequence<int32> >";
    // Closing brackets are kept apart by a blank even when the input has ">>", because ">>" is
    // also the shift operator of IDL.
    QTest::newRow("sequence of strings") << "sequence<string<8>>" << "sequence<string<8> >";
    QTest::newRow("map") << "map<short, short>" << "map<int16, int16>";
    QTest::newRow("bounded map") << "map<string,unsigned long long,4>" << "map<string, uint64, 4>";
    // A pointer to char means text and becomes string. Pointers to other basic types stand for the
    // value they point to, as the row for "int*" shows.
    QTest::newRow("char pointer") << "const char*" << "string";
    QTest::newRow("predefined char pointer") << "PredefinedTypesCpp::char *" << "string";
    QTest::newRow("int pointer") << "int*" << "int32";
    // C++ standard library types as IDL has them; the others are marked.
    QTest::newRow("std::string") << "std::string" << "string";
    QTest::newRow("std::wstring") << "std::wstring" << "wstring";
    QTest::newRow("std::vector") << "std::vector<unsigned short>" << "sequence<uint16>";
    QTest::newRow("std::list of strings") << "std::list<std::string>" << "sequence<string>";
    QTest::newRow("nested std::deque") << "std::deque<std::vector<bool> >"
                                       << "sequence<sequence<boolean> >";
    QTest::newRow("std::map") << "std::map<int, std::vector<double>>"
                              << "map<int32, sequence<double> >";
    // IDL writes array sizes behind the declared name, so the result is the element type followed
    // by its dimensions. Whoever uses this text has to put the name in between: "double[3]"
    // becomes "double T_Triple[3]" in a typedef.
    QTest::newRow("std::array") << "std::array<long, 4>" << "int32[4]";
    // The outer size comes first: two arrays of three chars are "char[2][3]". Taking the sizes
    // from the inside out would swap the dimensions.
    QTest::newRow("std::array of arrays") << "std::array<std::array<char, 3>, 2>" << "char[2][3]";
    QTest::newRow("const std::vector reference") << "const std::vector<int> &" << "sequence<int32>";
    QTest::newRow("global std::string") << "::std::string" << "string";
    // IDL has no counterpart for a set or a shared pointer, so the marker is written. It is a
    // comment where a type should stand, which makes the gap visible in the file and lets the
    // exporter count it.
    QTest::newRow("std::set") << "std::set<int>" << "/* MISSING TYPE */";
    QTest::newRow("std::shared_ptr") << "std::shared_ptr<Track>" << "/* MISSING TYPE */";
    // An array cannot be an element of a sequence here, since its dimensions would need a declared
    // name to stand behind. The whole type is given up, not just the element.
    QTest::newRow("array in a sequence") << "std::vector<std::array<int, 2>>" << "/* MISSING TYPE */";
    // The size has to be a number; a name such as N cannot be resolved from the text.
    QTest::newRow("array without size") << "std::array<int, N>" << "/* MISSING TYPE */";
    // An element that cannot be found makes the whole container unresolved. Writing
    // "sequence<T_Nowhere>" would refer to a type that nothing declares.
    QTest::newRow("unknown element") << "std::vector<Nowhere>" << "/* MISSING TYPE */";
    QTest::newRow("empty element") << "std::vector<>" << "/* MISSING TYPE */";
    // IDL has no void data type.
    QTest::newRow("void") << "void" << "/* MISSING TYPE */";
    QTest::newRow("predefined void") << "PredefinedTypesCpp::void" << "/* MISSING TYPE */";
    QTest::newRow("vector of void") << "std::vector<void>" << "/* MISSING TYPE */";
}

void TestIdlExporter::mapType()
{
    QFETCH(QString, type);
    QFETCH(QString, expected);
    QCOMPARE(IdlExporter().mapType(type), expected);
}

// Each row describes one reference (name, GUID, package), an optional entry for the index and the
// module that is being written. The result is qualified when the type lives in another module and
// bare when it lives in the given one.
void TestIdlExporter::resolveTypeReference_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QStringList>("seed");  // guid, element type, name, file path
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("expected");

    // The reference and the index spell the same GUID differently: one with the word GUID and
    // small letters, the other with braces and capitals. The rows that use both therefore also
    // prove that the lookup brings the two spellings to one form.
    const QString g = QStringLiteral("GUID 0a1b2c3d-0000-4000-8000-000000000001");
    const QString gIndex = QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000001}");
    QTest::newRow("all empty") << "" << "" << "" << QStringList() << "P_X_PSM"
                               << "/* MISSING TYPE */";
    // A name with a fixed meaning wins over the package of the reference: Int32 is the shared
    // primitive even when the reference says Geometry.
    QTest::newRow("mapped ignores package") << "Int32" << "" << "Geometry" << QStringList()
                                            << "P_X_PSM" << "P_LDM_Primitive_PSM::T_Int32";
    QTest::newRow("other package") << "Position" << "" << "Geometry" << QStringList()
                                   << "P_Sensors_PSM" << "P_Geometry_PSM::T_Position";
    QTest::newRow("own package") << "Range" << "" << "Sensors" << QStringList()
                                 << "P_Sensors_PSM" << "T_Range";
    // The comparison with the own module works on the final name, so the package may be given as
    // "Sensors" or "Sensors_PSM". Both mean P_Sensors_PSM and leave T_Range unqualified.
    QTest::newRow("own package psm") << "T_Range" << "" << "Sensors_PSM" << QStringList()
                                     << "P_Sensors_PSM" << "T_Range";
    QTest::newRow("no package") << "Range" << "" << "" << QStringList() << "P_Sensors_PSM"
                                << "T_Range";
    QTest::newRow("prefixes kept") << "E_Kind" << "" << "Geometry" << QStringList()
                                   << "P_Sensors_PSM" << "P_Geometry_PSM::E_Kind";
    // The reference holds nothing but a GUID, so everything comes from the index entry: the file
    // name Tracks_PSM.sbsx gives the module, the element type IClass gives the prefix C_ and the
    // entry gives the name Track.
    QTest::newRow("class from index")
        << "" << g << "" << QStringList{gIndex, "IClass", "Track", "/m/Tracks_PSM.sbsx"}
        << "P_Sensors_PSM" << "P_Tracks_PSM::C_Track";
    // The two sources are mixed: the file in the index overrides the package "Other", but the name
    // in the reference, Kind, overrides the name X of the index. The result is
    // P_Geometry_PSM::T_Kind.
    QTest::newRow("file replaces package")
        << "Kind" << g << "Other" << QStringList{gIndex, "IType", "X", "/m/Geometry.sbsx"}
        << "P_Sensors_PSM" << "P_Geometry_PSM::T_Kind";
    // Without an index entry the metaclass of the reference itself chooses C_ over T_. The test
    // body sets it, because the table has no column for it.
    QTest::newRow("class by own metaclass") << "Track" << "" << "Tracks" << QStringList()
                                            << "P_Sensors_PSM" << "P_Tracks_PSM::C_Track";
    // This row uses the same GUID as the rows before it and depends on the index holding no entry
    // for it. With neither a name nor an entry, nothing is left to resolve.
    QTest::newRow("guid unknown to index") << "" << g << "" << QStringList() << "P_X_PSM"
                                           << "/* MISSING TYPE */";
    QTest::newRow("package already prefixed") << "Point" << "" << "P_Geometry_PSM"
                                              << QStringList() << "P_X_PSM"
                                              << "P_Geometry_PSM::T_Point";
    // A sequence's GUID names its element.
    QTest::newRow("sequence element from index")
        << "sequence<C_Track, 4>" << g << "Sensors"
        << QStringList{gIndex, "IClass", "C_Track", "/m/Tracks_PSM.sbsx"} << "P_Sensors_PSM"
        << "sequence<P_Tracks_PSM::C_Track, 4>";
    QTest::newRow("sequence of a basic type") << "sequence<unsigned short>" << "" << "Sensors"
                                              << QStringList() << "P_Sensors_PSM"
                                              << "sequence<uint16>";
    // The package of the reference applies to every model name inside the template, so both the
    // key and the value are qualified with P_Geometry_PSM.
    QTest::newRow("map of own types") << "map<T_Key, T_Value>" << "" << "Geometry"
                                      << QStringList() << "P_Sensors_PSM"
                                      << "map<P_Geometry_PSM::T_Key, P_Geometry_PSM::T_Value>";
    QTest::newRow("basic type in a package") << "long double" << "" << "Sensors" << QStringList()
                                             << "P_Sensors_PSM" << "long double";
    // Pointers and references of the language's types mean what they point to.
    QTest::newRow("char pointer") << "char*" << "" << "PredefinedTypesCpp" << QStringList()
                                  << "P_X_PSM" << "string";
    QTest::newRow("const char pointer") << "const char *" << "" << "PredefinedTypesCpp"
                                        << QStringList() << "P_X_PSM" << "string";
    QTest::newRow("char pointer in place") << "const char*" << "" << "" << QStringList()
                                           << "P_X_PSM" << "string";
    QTest::newRow("double reference") << "double&" << "" << "PredefinedTypesCpp" << QStringList()
                                      << "P_X_PSM" << "double";
    QTest::newRow("const int reference") << "const int &" << "" << "" << QStringList()
                                         << "P_X_PSM" << "int32";
    QTest::newRow("unsigned long pointer") << "unsigned long*" << "" << "PredefinedTypesCpp"
                                           << QStringList() << "P_X_PSM" << "uint32";
    // The package decides between two readings of the same words: under PredefinedTypesCpp the
    // type is written as double, while the reference into an ordinary package above keeps IDL's
    // long double.
    QTest::newRow("long double stays double") << "long double" << "" << "PredefinedTypesCpp"
                                              << QStringList() << "P_X_PSM" << "double";
    // A handle into a package "std" names the type without the namespace.
    QTest::newRow("std handle") << "string" << "" << "std" << QStringList() << "P_X_PSM" << "string";
    QTest::newRow("std handle template") << "vector<long>" << "" << "std" << QStringList() << "P_X_PSM"
                                         << "sequence<int32>";
    QTest::newRow("std handle map") << "map<unsigned short, string>" << "" << "std" << QStringList()
                                    << "P_X_PSM" << "map<uint16, string>";
    // A name from std without an IDL form is marked as missing. Treating std as an ordinary
    // package would give a reference into a module P_std_PSM, which the exporter does not write.
    QTest::newRow("std handle unknown") << "set<long>" << "" << "std" << QStringList() << "P_X_PSM"
                                        << "/* MISSING TYPE */";
    // An unknown GUID does not end the search: the name and package of the reference still lead to
    // wstring.
    QTest::newRow("std handle, GUID unknown to the index")
        << "wstring" << g << "std" << QStringList() << "P_X_PSM" << "wstring";
    // The package can also come from the file name: std.sbsx marks the element as part of the
    // standard library even though the reference has no package of its own.
    QTest::newRow("std type in its own file") << "" << g << "" << QStringList{gIndex, "IType", "string", "/m/std.sbsx"}
                                              << "P_X_PSM" << "string";
    QTest::newRow("std in place") << "std::vector<std::wstring>" << "" << "" << QStringList() << "P_X_PSM"
                                  << "sequence<wstring>";
    QTest::newRow("std in place array") << "std::string[4]" << "" << "" << QStringList() << "P_X_PSM"
                                        << "string[4]";
    // The dimensions written on the reference come first and those of the std::array follow: two
    // arrays of three doubles give "double[2][3]".
    QTest::newRow("array of std arrays") << "std::array<double, 3>[2]" << "" << "" << QStringList()
                                         << "P_X_PSM" << "double[2][3]";
    QTest::newRow("void") << "void" << "" << "PredefinedTypesCpp" << QStringList() << "P_X_PSM"
                          << "/* MISSING TYPE */";
}

void TestIdlExporter::resolveTypeReference()
{
    QFETCH(QString, name);
    QFETCH(QString, guid);
    QFETCH(QString, subsystem);
    QFETCH(QStringList, seed);
    QFETCH(QString, module);
    QFETCH(QString, expected);
    // Rows without a seed leave the index untouched. For the others the entry has to exist before
    // the reference is resolved, and the four strings are passed on by position: GUID, element
    // type, name and path.
    if (!seed.isEmpty())
        GuidIndex::instance().addEntry(seed.at(0), seed.at(1), seed.at(2), seed.at(3));
    TypeReference ref(name, guid);
    ref.subsystem = subsystem;
    // The row is recognised by its tag, so renaming it in the table means renaming it here.
    // Without the metaclass, Track would be written with T_ and the comparison would fail.
    if (QByteArray(QTest::currentDataTag()) == "class by own metaclass")
        ref.metaclass = QStringLiteral("IClass");
    QCOMPARE(IdlExporter().resolveTypeReference(ref, module), expected);
}

void TestIdlExporter::enumWorkedExample()
{
    IdlExporter e;
    // The model has two literals and the output three: the generator puts L_Mode__Invalid first,
    // which makes it the enumerator with the value 0. The last literal has no comma behind it.
    auto mode = makeEnum(QStringLiteral("T_Mode"), {QStringLiteral("Off"), QStringLiteral("On")},
                         QStringLiteral("Operating mode"));
    QCOMPARE(e.generateEnum(mode, 1),
             lines({"   /**", "    * Operating mode", "    */", "   @appendable", "   enum T_Mode",
                    "   {", "      L_Mode__Invalid,", "      L_Mode__Off,", "      L_Mode__On",
                    "   };", ""}));
}

void TestIdlExporter::enumEdgeCases()
{
    IdlExporter e;
    // No literals: the sentinel alone, without a comma; Mode and T_Mode give the same text.
    const QString empty = lines({"   @appendable", "   enum T_Mode", "   {", "      L_Mode__Invalid",
                                 "   };", ""});
    QCOMPARE(e.generateEnum(makeEnum(QStringLiteral("Mode"), {}), 1), empty);
    QCOMPARE(e.generateEnum(makeEnum(QStringLiteral("T_Mode"), {}), 1), empty);

    // Literal comments come from literal children of the same name only.
    auto t = makeEnum(QStringLiteral("Mode"),
                      {QStringLiteral("L_Standby"), QStringLiteral("On"), QStringLiteral("Off")});
    // The comment goes to the literal whose name equals the child's name, On. L_Standby and Off
    // show that literals without such a child are written without a comment.
    auto on = std::make_shared<RhapsodyEnumLiteral>();
    on->name = QStringLiteral("On");
    on->description = QStringLiteral("Powered");
    t->addChild(on);
    // The child has the name of a literal and a description but is an attribute. It must not
    // supply the comment, so the kind of the child counts as well as its name.
    auto notLiteral = makeAttribute(QStringLiteral("Off"), QString());
    notLiteral->description = QStringLiteral("ignored");
    t->addChild(notLiteral);
    // Switching annotations off removes the line "@appendable" and leaves the rest of the
    // enumeration as it was.
    e.useXTypesAnnotations = false;
    QCOMPARE(e.generateEnum(t, 1),
             lines({"   enum T_Mode", "   {", "      L_Mode__Invalid,", "      L_Standby,",
                    "      /**", "       * Powered", "       */", "      L_Mode__On,",
                    "      L_Mode__Off", "   };", ""}));

    // A model literal equal to the sentinel is written once; literals that differ only in
    // case would collide and get a suffix.
    auto dup = makeEnum(QStringLiteral("Mode"), {QStringLiteral("Invalid"), QStringLiteral("A"),
                                                 QStringLiteral("a"), QStringLiteral("L_Mode__Invalid")});
    // Four model literals lead to three lines. "Invalid" and "L_Mode__Invalid" both turn into the
    // sentinel, which is written once, and "a" becomes L_Mode__a_2, since IDL does not accept two
    // identifiers that differ in case alone.
    QCOMPARE(e.generateEnum(dup, 0),
             lines({"enum T_Mode", "{", "   L_Mode__Invalid,", "   L_Mode__A,", "   L_Mode__a_2",
                    "};", ""}));
}

// The rows vary base, declaration and multiplicity to fix which of them decides. An expected text
// that is empty means that the typedef is left out without any trace in the output.
void TestIdlExporter::typedefs_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("multiplicity");
    QTest::addColumn<QString>("expected");
    const int td = int(TypeKind::Typedef);
    const int lang = int(TypeKind::Language);
    // A numeric multiplicity on a char base is the length of a text: char with 32 becomes
    // string<32>, not an array or a sequence.
    QTest::newRow("bounded string") << td << "CallSign" << "char" << "" << "32"
                                    << "   typedef string<32> T_CallSign;\n\n";
    QTest::newRow("Char base") << td << "Code" << "T_Char8" << "" << "8"
                               << "   typedef string<8> T_Code;\n\n";
    // The declaration supplies the shape and its element is mapped on its own: T_Int32 turns into
    // the shared primitive inside the sequence. No multiplicity is needed for this.
    QTest::newRow("sequence") << td << "Readings" << "T_Int32" << "sequence<T_Int32>" << ""
                              << "   typedef sequence<P_LDM_Primitive_PSM::T_Int32> T_Readings;\n\n";
    QTest::newRow("plain") << td << "Ratio" << "double" << "" << ""
                           << "   typedef double T_Ratio;\n\n";
    // A Language type has no base, so its type is read from the declaration and mapped like any
    // other: unsigned long becomes uint32.
    QTest::newRow("language") << lang << "Handle" << "" << "unsigned long" << ""
                              << "   typedef uint32 T_Handle;\n\n";
    // A typedef without a base leaves a comment line in the output so that the reader of the IDL
    // sees the gap. Unlike a real typedef it is not followed by a blank line.
    QTest::newRow("no base no declaration")
        << td << "X" << "" << "" << ""
        << "   // WARNING: Skipped typedef T_X - no base type specified in model\n";
    // For a Typedef the plain declaration "long" is not used in place of the missing base. The row
    // after it shows the exception: "long[]" marks a collection, which is written as a sequence
    // with a missing element type.
    QTest::newRow("no base, plain declaration")
        << td << "X" << "" << "long" << ""
        << "   // WARNING: Skipped typedef T_X - no base type specified in model\n";
    QTest::newRow("no base, array declaration")
        << td << "X" << "" << "long[]" << ""
        << "   typedef sequence</* MISSING TYPE */> T_X;\n\n";
    // A multiplicity of 1 means a single char; a string<1> would be another type.
    QTest::newRow("multiplicity 1") << td << "X" << "char" << "" << "1"
                                    << "   typedef char T_X;\n\n";
    QTest::newRow("bounded sequence") << td << "Points" << "C_Point" << "sequence<C_Point, 4>"
                                      << "4" << "   typedef sequence<C_Point, 4> T_Points;\n\n";
    QTest::newRow("bounded string base") << td << "Name" << "string<16>" << "" << ""
                                         << "   typedef string<16> T_Name;\n\n";
    // Base and declaration both name the element. The type comes from the base, while the
    // declaration contributes "[3][3]", which is written behind the new name.
    QTest::newRow("fixed array") << td << "Matrix" << "long" << "long[3][3]" << ""
                                 << "   typedef int32 T_Matrix[3][3];\n\n";
    QTest::newRow("language char pointer") << lang << "Text" << "" << "const char*" << ""
                                           << "   typedef string T_Text;\n\n";
    // A star gives no length, so there is no bound to write and the base stays char.
    QTest::newRow("multiplicity star") << td << "X" << "char" << "" << "*"
                                       << "   typedef char T_X;\n\n";
    // The length applies to char bases and not to String: the multiplicity 8 is ignored and the
    // typedef stays an unbounded string.
    QTest::newRow("multiplicity over String") << td << "X" << "String" << "" << "8"
                                              << "   typedef string T_X;\n\n";
    // Declared as a bounded sequence: no string, whatever the element is called.
    QTest::newRow("bounded sequence of a Char name")
        << td << "Charges" << "C_Charge" << "sequence<C_Charge, 4>" << "4"
        << "   typedef sequence<C_Charge, 4> T_Charges;\n\n";
    // Even a sequence of char with a bound stays a sequence when it is declared as one. The rule
    // that makes char and a number into a bounded string must give way here.
    QTest::newRow("bounded sequence of char") << td << "Letters" << "char" << "sequence<char, 5>" << "5"
                                              << "   typedef sequence<char, 5> T_Letters;\n\n";
    // Declarations can be percent-encoded in the model: %3C and %3E are the angle brackets. They
    // have to be decoded before the template is recognised.
    QTest::newRow("language std vector") << lang << "Names" << "" << "std::vector%3Cstd::string%3E" << ""
                                         << "   typedef sequence<string> T_Names;\n\n";
    QTest::newRow("typedef of std map") << td << "Index" << "std::map<long, double>" << "" << ""
                                        << "   typedef map<int32, double> T_Index;\n\n";
    // The size of a std::array moves behind the name, as for a declared array: "double
    // T_Triple[3]".
    QTest::newRow("typedef of std array") << td << "Triple" << "std::array<double, 3>" << "" << ""
                                          << "   typedef double T_Triple[3];\n\n";
    // Here the typedef is still written, with the marker as its type, so the name T_Bag exists for
    // the types that use it. A typedef of void is dropped altogether.
    QTest::newRow("language std unknown") << lang << "Bag" << "" << "std::multiset<int>" << ""
                                          << "   typedef /* MISSING TYPE */ T_Bag;\n\n";
    // IDL has no void type: nothing is written.
    QTest::newRow("typedef of void") << td << "UnknownType" << "void" << "" << "" << "";
    QTest::newRow("typedef of predefined void") << td << "UnknownType" << "PredefinedTypesCpp::void"
                                                << "" << "" << "";
    QTest::newRow("language void") << lang << "Opaque" << "" << "void" << "" << "";
    // Nor for a pointer to void, as generated models write it.
    QTest::newRow("typedef of predefined void pointer") << td << "UnknownType" << "PredefinedTypesCpp::void *"
                                                        << "" << "" << "";
    QTest::newRow("typedef of const void pointer") << td << "Raw" << "const void*" << "" << "" << "";
    QTest::newRow("typedef of void pointer pointer") << td << "Raw" << "void **" << "" << "" << "";
    QTest::newRow("language void pointer") << lang << "Handle" << "" << "void *" << "" << "";
}

void TestIdlExporter::typedefs()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, base);
    QFETCH(QString, declaration);
    QFETCH(QString, multiplicity);
    QFETCH(QString, expected);
    // The kind travels through the table as an int and is turned back into a TypeKind here.
    auto t = makeType(TypeKind(kind), name, base, declaration, multiplicity);
    QCOMPARE(IdlExporter().generateTypedef(t, 1), expected);
}

// The declaration of a Structure is cut at its semicolons, each piece is trimmed and empty pieces
// are dropped, so "long a ;; unsigned short b;" gives two members. The members are written as the
// model has them: "long" does not become int32 here.
void TestIdlExporter::declarationStruct()
{
    IdlExporter e;
    auto t = makeType(TypeKind::Structure, QStringLiteral("Pair"), QString(),
                      QStringLiteral("  long a ;; unsigned short b;  "));
    t->description = QStringLiteral("Two values");
    QCOMPARE(e.generateDeclarationStruct(t, 1),
             lines({"   /**", "    * Two values", "    */", "   @autoid @mutable", "   struct T_Pair",
                    "   {", "      long a;", "      unsigned short b;", "   };", ""}));
    // A structure without a declaration still gives a valid frame with no members. Level 0 and
    // switched-off annotations also show that the text starts directly with the keyword.
    auto empty = makeType(TypeKind::Structure, QStringLiteral("T_Empty"));
    e.useXTypesAnnotations = false;
    QCOMPARE(e.generateDeclarationStruct(empty, 0), lines({"struct T_Empty", "{", "};", ""}));
}

// A union needs an enumeration for its switch, so two declarations come out: E_Choice with one
// literal for each case, then T_Choice. Type names resolve relative to the module passed in, which
// is why T_Range of the package Sensors stays unqualified.
void TestIdlExporter::unionWorkedExample()
{
    auto choice = makeType(TypeKind::Union, QStringLiteral("Choice"));
    auto range = makeAttribute(QStringLiteral("range"), QStringLiteral("T_Range"),
                               QStringLiteral("Sensors"), QStringLiteral("1"),
                               QStringLiteral("Metres"));
    range->guid = QStringLiteral("GUID r1");
    // This attribute has no type and becomes int32 in the union, whereas an untyped attribute of a
    // class is marked as missing.
    auto mode = makeAttribute(QStringLiteral("mode"), QString());
    mode->guid = QStringLiteral("GUID m1");
    auto unlisted = makeAttribute(QStringLiteral("extra"), QStringLiteral("long"));
    unlisted->guid = QStringLiteral("GUID x1");
    choice->addChild(range);
    choice->addChild(mode);
    choice->addChild(unlisted);
    // The list of aggregates decides which children are cases and in which order. The child
    // "extra" is not listed and does not appear in the output.
    choice->aggregates = QStringList{range->guid, mode->guid};

    QCOMPARE(IdlExporter().generateUnion(choice, QStringLiteral("P_Sensors_PSM"), 1),
             lines({"   enum E_Choice", "   {", "      L_Choice_range,", "      L_Choice_mode",
                    "   };", "   union T_Choice switch (E_Choice)", "   {",
                    "      case L_Choice_range :", "         /**", "          * Metres",
                    "          */", "         T_Range A_range;", "      case L_Choice_mode :",
                    "         int32 A_mode;", "   };", ""}));
}

void TestIdlExporter::unionWithoutCases()
{
    // An enumeration without enumerators does not compile: one placeholder stands in.
    auto u = makeType(TypeKind::Union, QStringLiteral("T_Choice"));
    // The aggregate matches no child and no entry of the index, so no case is left. The union then
    // gets a default branch with an int32, and its switch enumeration a single literal. Note that
    // the names of the enumeration are built from the model's name as it stands, giving
    // E_T_Choice, while the union itself is T_Choice and not T_T_Choice.
    u->aggregates = QStringList{QStringLiteral("GUID unknown")};
    QCOMPARE(IdlExporter().generateUnion(u, QStringLiteral("P_X_PSM"), 1),
             lines({"   enum E_T_Choice", "   {", "      L_T_Choice__Placeholder", "   };",
                    "   union T_Choice switch (E_T_Choice)", "   {",
                    "      // TODO: Union cases not resolved from model",
                    "      default: int32 placeholder;", "   };", ""}));
}

void TestIdlExporter::unionCaseResolution()
{
    // Cases come from the children first, then from live attributes of the index, then
    // from names the index knows; the rest are dropped in place.
    auto live = makeAttribute(QStringLiteral("elsewhere"), QStringLiteral("T_Elsewhere"));
    live->guid = QStringLiteral("GUID 11111111-0000-4000-8000-000000000001");
    // registerElement makes the attribute itself reachable by its GUID, with its type, so the case
    // is written as T_Elsewhere. The addEntry call that follows supplies nothing but a name, and
    // the case for Track falls back to int32.
    GuidIndex::instance().registerElement(live->guid, live);
    GuidIndex::instance().addEntry(QStringLiteral("22222222-0000-4000-8000-000000000002"),
                                   QStringLiteral("IClass"), QStringLiteral("Track"), QString());

    auto u = makeType(TypeKind::Union, QStringLiteral("Pick"));
    auto first = makeAttribute(QStringLiteral("A_Value"), QStringLiteral("T_V"));
    first->guid = QStringLiteral("c1");
    auto replaced = makeAttribute(QStringLiteral("old"), QStringLiteral("T_Old"));
    replaced->guid = QStringLiteral("c2");
    auto winner = makeAttribute(QStringLiteral("value"), QStringLiteral("T_V"));
    // Two children share the GUID c2, and the later one wins: the case is called "value" and "old"
    // is not written.
    winner->guid = QStringLiteral("c2");
    u->addChild(first);
    u->addChild(replaced);
    u->addChild(winner);
    // The order of this list is the order of the cases, whatever the source of each: a child, an
    // attribute from the index, a name from the index, then a child again. "nowhere" is found in
    // none of them and vanishes without leaving a gap.
    u->aggregates = QStringList{QStringLiteral("c1"), QStringLiteral("nowhere"),
                                QStringLiteral("{11111111-0000-4000-8000-000000000001}"),
                                QStringLiteral("GUID 22222222-0000-4000-8000-000000000002"),
                                QStringLiteral("c2")};
    IdlExporter e;
    e.includeComments = false;
    // The case A_Value comes out as A_A_Value, unlike in attributeName, which keeps an existing
    // A_. This also keeps it apart from A_value of the last case, a name that would differ from
    // A_Value in case alone.
    QCOMPARE(e.generateUnion(u, QStringLiteral("P_X_PSM"), 0),
             lines({"enum E_Pick", "{", "   L_Pick_A_Value,", "   L_Pick_elsewhere,",
                    "   L_Pick_Track,", "   L_Pick_value", "};", "union T_Pick switch (E_Pick)",
                    "{", "   case L_Pick_A_Value :", "      T_V A_A_Value;",
                    "   case L_Pick_elsewhere :", "      T_Elsewhere A_elsewhere;",
                    "   case L_Pick_Track :", "      int32 A_Track;", "   case L_Pick_value :",
                    "      T_V A_value;", "};", ""}));
}

void TestIdlExporter::unionMemberTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("expected");
    // Member types resolve like attribute types, so primitives and shared types compile.
    QTest::newRow("primitive") << "double" << "" << "double";
    QTest::newRow("mapped") << "Int32" << "" << "P_LDM_Primitive_PSM::T_Int32";
    QTest::newRow("other package") << "Point" << "Geometry" << "P_Geometry_PSM::T_Point";
    QTest::newRow("own package") << "Range" << "Sensors" << "T_Range";
    QTest::newRow("enum prefix kept") << "E_Kind" << "" << "E_Kind";
    // An empty type becomes int32 in a union, so every case has a member that compiles.
    QTest::newRow("empty") << "" << "" << "int32";
}

void TestIdlExporter::unionMemberTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, subsystem);
    QFETCH(QString, expected);
    auto u = makeType(TypeKind::Union, QStringLiteral("U"));
    auto a = makeAttribute(QStringLiteral("v"), type, subsystem);
    a->guid = QStringLiteral("g");
    u->addChild(a);
    u->aggregates = QStringList{QStringLiteral("g")};
    const QString text = IdlExporter().generateUnion(u, QStringLiteral("P_Sensors_PSM"), 0);
    // The expected type is framed by the line start with its indent and by the member name. A
    // longer type that merely ends in the expected text, such as a qualified name where a bare one
    // is wanted, does not match.
    QVERIFY2(text.contains(QStringLiteral("\n      ") + expected + QStringLiteral(" A_v;\n")),
             qPrintable(text));
}

void TestIdlExporter::topicConstants()
{
    IdlExporter e;
    // The constant's name keeps the prefix of the class, the topic string drops it: K and C_Radar
    // give KC_Radar_TopicName, while P_Sensors_PSM and C_Radar give "Sensors_PSM__Radar".
    // Operations add their name to both parts.
    QCOMPARE(e.generateTopicNameConstant(QStringLiteral("P_Sensors_PSM"), QStringLiteral("C_Radar")),
             QStringLiteral("   const string KC_Radar_TopicName = \"Sensors_PSM__Radar\";\n"));
    QCOMPARE(e.generateOperationTopicNameConstant(QStringLiteral("P_Sensors_PSM"),
                                                  QStringLiteral("C_Radar"),
                                                  QStringLiteral("start")),
             QStringLiteral(
                 "   const string KC_Radar_start_TopicName = \"Sensors_PSM__Radar__start\";\n"));
    // Quotes or blanks in a name must not break the string or the identifier.
    QCOMPARE(e.generateOperationTopicNameConstant(QStringLiteral("P_S_PSM"), QStringLiteral("C_R"),
                                                  QStringLiteral("say \"hi\"")),
             QStringLiteral("   const string KC_R_say__hi__TopicName = \"S_PSM__R__say__hi_\";\n"));
}

void TestIdlExporter::classAndOperationStructs()
{
    IdlExporter e;
    auto radar = makeRadar();
    // The struct starts with the two members the generator supplies, then come the attributes in
    // model order and the associations last. The topic constant stands above the description, and
    // the description of an attribute goes behind its member on the same line.
    QCOMPARE(e.generateClassStruct(radar, QStringLiteral("P_Sensors_PSM"), 1),
             lines({"   const string KC_Radar_TopicName = \"Sensors_PSM__Radar\";", "   /**",
                    "    * Primary radar", "    */", "   @autoid @mutable", "   struct C_Radar",
                    "   {", "      @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;",
                    "      P_GVA_Common_PSM::T_MetadataType A_metadata;",
                    "      T_Range A_range; // Metres",
                    "      @key P_LDM_Primitive_PSM::T_Int32 A_radarId;",
                    "      @optional T_Mode A_mode;",
                    "      sequence<P_GVA_Common_PSM::T_IdentifierType> A_target_sourceID;",
                    "   };", ""}));
    // Each operation gets a struct of its own with five fixed members ahead of the arguments. Two
    // of them are keys, recipientID and sourceID.
    QCOMPARE(e.generateOperationStruct(radar, radar->operations.first(),
                                       QStringLiteral("P_Sensors_PSM"), 1),
             lines({"   const string KC_Radar_start_TopicName = \"Sensors_PSM__Radar__start\";",
                    "   @autoid @mutable", "   struct C_Radar_start", "   {",
                    "      @key P_GVA_Common_PSM::T_IdentifierType A_recipientID;",
                    "      @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;",
                    "      P_LDM_Primitive_PSM::T_Int64 A_referenceNum;",
                    "      P_GVA_Common_PSM::T_MetadataType A_metadata;",
                    "      P_LDM_Primitive_PSM::T_Boolean A_responseRequired;",
                    "      double A_power;", "   };", ""}));

    // Options off: no constants, no annotations.
    e.generateTopicNames = false;
    // Without annotations the @key marks disappear too, although generateKeys is still on. The
    // name C_Radar and a plain Radar lead to the same struct name, since the prefix is not
    // doubled.
    e.useXTypesAnnotations = false;
    e.includeComments = false;
    auto plain = makeClass(QStringLiteral("C_Radar"));
    plain->addOperation(makeOperation(QStringLiteral("stop")));
    QCOMPARE(e.generateClassStruct(plain, QStringLiteral("P_S_PSM"), 0),
             lines({"struct C_Radar", "{", "   P_GVA_Common_PSM::T_IdentifierType A_sourceID;",
                    "   P_GVA_Common_PSM::T_MetadataType A_metadata;", "};", ""}));
    QCOMPARE(e.generateOperationStruct(plain, plain->operations.first(), QStringLiteral("P_S_PSM"), 0),
             lines({"struct C_Radar_stop", "{", "   P_GVA_Common_PSM::T_IdentifierType A_recipientID;",
                    "   P_GVA_Common_PSM::T_IdentifierType A_sourceID;",
                    "   P_LDM_Primitive_PSM::T_Int64 A_referenceNum;",
                    "   P_GVA_Common_PSM::T_MetadataType A_metadata;",
                    "   P_LDM_Primitive_PSM::T_Boolean A_responseRequired;", "};", ""}));
}

void TestIdlExporter::templateTypedMembers()
{
    // A member typed by a sequence carries its multiplicity in the type: it is written once,
    // bound included, and never made into an identifier.
    IdlExporter e;
    auto c = makeClass(QStringLiteral("Lists"));
    // The multiplicity 5 repeats what the type already says. Applying both would give a sequence
    // of sequences, while the expected member is a single sequence<int16, 5>.
    c->addAttribute(makeAttribute(QStringLiteral("bounded"), QStringLiteral("sequence<short, 5>"),
                                  QStringLiteral("S"), QStringLiteral("5")));
    // The package Zone belongs to the element and not to the sequence, so the qualification moves
    // inside the brackets: sequence<P_Zone_PSM::T_Level>.
    c->addAttribute(makeAttribute(QStringLiteral("all"), QStringLiteral("sequence<T_Level>"),
                                  QStringLiteral("Zone"), QStringLiteral("*")));
    // A bounded string is not a collection, so here the star does add a sequence around it. The
    // length 8 stays with the string.
    c->addAttribute(makeAttribute(QStringLiteral("names"), QStringLiteral("string<8>"),
                                  QStringLiteral("S"), QStringLiteral("*")));
    c->addAttribute(makeAttribute(QStringLiteral("wide"), QStringLiteral("wchar"),
                                  QStringLiteral("S")));
    // The dimensions in the type text end up behind the member name, "int32 A_cells[2][3]", as
    // they do in a typedef.
    c->addAttribute(makeAttribute(QStringLiteral("cells"), QStringLiteral("long[2][3]"),
                                  QStringLiteral("S")));
    c->addAttribute(makeAttribute(QStringLiteral("texts"), QStringLiteral("string<8>[4]"),
                                  QStringLiteral("S")));
    const QString text = e.generateClassStruct(c, QStringLiteral("P_S_PSM"), 1);
    for (const char *line : {"      sequence<int16, 5> A_bounded;\n",
                             "      sequence<P_Zone_PSM::T_Level> A_all;\n",
                             "      sequence<string<8> > A_names;\n", "      wchar A_wide;\n",
                             "      int32 A_cells[2][3];\n", "      string<8> A_texts[4];\n"})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    // These two fragments would show up if a template text had been treated as a plain name and
    // put through the rule for identifiers.
    QVERIFY2(!text.contains(QLatin1String("T_sequence")) && !text.contains(QLatin1String("T_string")),
             qPrintable(text));
}

// The columns base and declaration name the same element: the base is the inner part and the
// declaration the full shape around it. The element name has to be resolved in both a nested and a
// plain position.
void TestIdlExporter::typesNamedInsideTemplates_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("multiplicity");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("declaredBefore");  // what the line must follow; empty for none

    // The line feed at the end matters: it matches the definition of the struct and not a forward
    // declaration, which would end in a semicolon.
    const QString a = QStringLiteral("   struct C_A\n");
    // As the model names them (a hand-made project, an earlier conversion)...
    QTest::newRow("array of sequences of a struct")
        << "sequence<A>" << "sequence<A>[3]" << "" << "   typedef sequence<C_A> T_X[3];\n" << a;
    QTest::newRow("array of bounded sequences")
        << "sequence<A, 2>" << "sequence<A, 2>[3]" << "" << "   typedef sequence<C_A, 2> T_X[3];\n" << a;
    QTest::newRow("sequence of sequences")
        << "sequence<A>" << "sequence<sequence<A>>" << "*" << "   typedef sequence<sequence<C_A> > T_X;\n" << a;
    QTest::newRow("bounded sequence of bounded sequences")
        << "sequence<A, 2>" << "sequence<sequence<A, 2>, 4>" << "4"
        << "   typedef sequence<sequence<C_A, 2>, 4> T_X;\n" << a;
    QTest::newRow("array of sequences of sequences")
        << "sequence<sequence<A>>" << "sequence<sequence<A>>[2]" << ""
        << "   typedef sequence<sequence<C_A> > T_X[2];\n" << a;
    // The model says E and the output has to say T_E: the prefix follows from the kind of the
    // element found in the model, C_ for a class and T_ for an enumeration or a union.
    QTest::newRow("enumeration") << "sequence<E>" << "sequence<E>[2]" << ""
                                 << "   typedef sequence<T_E> T_X[2];\n" << "   enum T_E\n";
    QTest::newRow("union") << "sequence<U>" << "sequence<U>[2]" << ""
                           << "   typedef sequence<T_U> T_X[2];\n" << "   union T_U switch (E_U)\n";
    // A type from another package has no declaration in this file, so there is no order to check.
    // It shows up as a qualified name, and the test body expects the matching include.
    QTest::newRow("struct of another package")
        << "sequence<Other::B>" << "sequence<Other::B>[2]" << ""
        << "   typedef sequence<P_Other_PSM::C_B> T_X[2];\n" << "";
    QTest::newRow("enumeration of another package, nested")
        << "sequence<Other::K>" << "sequence<sequence<Other::K>, 3>" << "3"
        << "   typedef sequence<sequence<P_Other_PSM::T_K>, 3> T_X;\n" << "";
    // ... and as a conversion names them.
    QTest::newRow("prefixed struct") << "sequence<C_A>" << "sequence<C_A>[3]" << ""
                                     << "   typedef sequence<C_A> T_X[3];\n" << a;
    QTest::newRow("prefixed struct of another package")
        << "sequence<Other::C_B, 2>" << "sequence<Other::C_B, 2>[3]" << ""
        << "   typedef sequence<P_Other_PSM::C_B, 2> T_X[3];\n" << "";
    // Names the model does not hold are written as before.
    QTest::newRow("basic type") << "sequence<long>" << "sequence<long>[2]" << ""
                                << "   typedef sequence<int32> T_X[2];\n" << "";
    // Without a model element to look at, the kind is unknown and the name gets the general prefix
    // T_.
    QTest::newRow("unknown name") << "sequence<Missing>" << "sequence<Missing>[2]" << ""
                                  << "   typedef sequence<T_Missing> T_X[2];\n" << "";
}

void TestIdlExporter::typesNamedInsideTemplates()
{
    // A type named inside a typedef's template base, at any depth, is written with the name
    // and module it is declared with, and its declaration comes first.
    QFETCH(QString, base);
    QFETCH(QString, declaration);
    QFETCH(QString, multiplicity);
    QFETCH(QString, line);
    QFETCH(QString, declaredBefore);

    auto m = makePackage(QStringLiteral("M"));
    // The typedef comes first in the model, ahead of everything it names.
    m->addType(makeType(TypeKind::Typedef, QStringLiteral("X"), base, declaration, multiplicity));
    m->addType(makeEnum(QStringLiteral("E"), {QStringLiteral("E1")}));
    auto u = makeType(TypeKind::Union, QStringLiteral("U"));
    auto n = makeAttribute(QStringLiteral("n"), QStringLiteral("long"));
    n->guid = QStringLiteral("GUID u-case-n");
    u->addChild(n);
    // The union gets a real case, so the row that uses it tests a complete union and not the
    // placeholder form.
    u->addAggregate(n->guid);
    m->addType(u);
    m->addClass(makeClass(QStringLiteral("A")));
    auto other = makePackage(QStringLiteral("Other"));
    other->addClass(makeClass(QStringLiteral("B")));
    other->addType(makeEnum(QStringLiteral("K"), {QStringLiteral("K1")}));

    QTemporaryDir dir;
    IdlExporter e;
    // Both packages go into one run, because the exporter looks for named types in the packages it
    // is given. The result is the number of files written.
    QCOMPARE(e.exportAll({m, other}, QDir(dir.path())), 2);
    const QString text = readFile(dir.filePath(QStringLiteral("M_PSM.idl")));
    const qsizetype at = text.indexOf(line);
    QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" in\n") + text));
    if (!declaredBefore.isEmpty()) {
        const qsizetype declared = text.indexOf(declaredBefore);
        QVERIFY2(declared >= 0 && declared < at, qPrintable(declaredBefore + QStringLiteral(" before ")
                                                            + line + QStringLiteral(" in\n") + text));
    }
    // The two sides are compared as truth values: the include has to be there exactly when the
    // line refers to P_Other_PSM. A needless include fails as well as a missing one.
    QCOMPARE(text.contains(QLatin1String("#include \"Other_PSM.idl\"\n")), line.contains(QLatin1String("P_Other_PSM")));
    // Moving the declaration of A ahead of the typedef is enough here, so no forward declaration
    // may appear.
    QVERIFY2(!text.contains(QLatin1String("struct C_A;")), qPrintable(text));

    // Written the same way every time.
    QCOMPARE(e.exportAll({m, other}, QDir(dir.path())), 2);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("M_PSM.idl"))), text);
}

void TestIdlExporter::standardLibraryMembers()
{
    // A model type inside a library template is written as a member of that type would be:
    // unqualified in its own package, qualified (and included) from another; the package
    // "std" itself is no IDL module.
    auto stations = makePackage(QStringLiteral("Stations"));
    stations->addClass(makeClass(QStringLiteral("StationData")));
    auto station = makeClass(QStringLiteral("Station"));
    // This is the form in which a model refers to std as a package: the type text is
    // "vector<StationData>" without the namespace. The other members spell the namespace out, and
    // both forms must lead to the same IDL.
    station->addAttribute(makeAttribute(QStringLiteral("readings"), QStringLiteral("vector<StationData>"),
                                        QStringLiteral("std")));
    station->addAttribute(makeAttribute(QStringLiteral("byTrack"), QStringLiteral("std::map<std::string, Tracks::Track>")));
    // The two vectors give two levels and the star on the attribute adds a third, hence three
    // nested sequences in the expected line.
    station->addAttribute(makeAttribute(QStringLiteral("nested"), QStringLiteral("std::vector<std::vector<StationData>>"),
                                        QString(), QStringLiteral("*")));
    station->addAttribute(makeAttribute(QStringLiteral("grid"), QStringLiteral("std::array<C_StationData, 2>")));
    // The second argument is a constant reference. The qualifier and the ampersand say nothing
    // about the data and are removed before the template is read.
    station->addOperation(makeOperation(QStringLiteral("fill"),
                                        {{QStringLiteral("cells"), QStringLiteral("std::array<Tracks::Track, 3>")},
                                         {QStringLiteral("names"), QStringLiteral("const std::vector<std::string>&")}}));
    stations->addClass(station);
    auto tracks = makePackage(QStringLiteral("Tracks"));
    auto track = makeClass(QStringLiteral("Track"));
    track->addAttribute(makeAttribute(QStringLiteral("near"), QStringLiteral("std::list<StationData>")));
    tracks->addClass(track);
    // The type has the same name as the package it refers to. The element must still be qualified
    // with the module P_Stations_PSM, while the typedef itself becomes T_Stations.
    tracks->addType(makeType(TypeKind::Language, QStringLiteral("Stations"), QString(),
                             QStringLiteral("std::deque<Stations::StationData>")));
    auto choice = makeType(TypeKind::Union, QStringLiteral("Choice"));
    auto text = makeAttribute(QStringLiteral("text"), QStringLiteral("string"), QStringLiteral("std"));
    text->guid = QStringLiteral("GUID choice-text");
    choice->addChild(text);
    choice->addAggregate(text->guid);
    // This is the one type in the test without an IDL form, and it accounts for the single
    // unresolved type in the expected warning.
    auto odd = makeAttribute(QStringLiteral("odd"), QStringLiteral("std::set<int>"));
    odd->guid = QStringLiteral("GUID choice-odd");
    choice->addChild(odd);
    choice->addAggregate(odd->guid);
    tracks->addType(choice);
    // The package holds a type, so it is not skipped for being empty. It is left out because of
    // what it is: two files for three packages, and an entry in passedOver with the reason.
    auto std = makePackage(QStringLiteral("std"));
    std->addType(makeType(TypeKind::Language, QStringLiteral("vector<StationData>"), QString(),
                          QStringLiteral("std::vector<StationData>")));

    QTemporaryDir dir;
    IdlExporter e;
    const QString tracksPath = QDir(dir.path()).filePath(QStringLiteral("Tracks_PSM.idl"));
    // The message is compared as a whole, including the path, so the path is built with
    // QDir::filePath in the test just as for the export directory. With one unresolved type the
    // text uses the singular.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("IdlExporter: %1 with 1 unresolved type (/* MISSING TYPE */), "
                                                   "first: A_odd").arg(tracksPath)));
    QCOMPARE(e.exportAll({std, stations, tracks}, QDir(dir.path())), 2);
    QCOMPARE(e.passedOver.size(), 1);
    QCOMPARE(e.passedOver.first().package, QStringLiteral("std"));
    QCOMPARE(e.passedOver.first().reason, QStringLiteral("C++ standard library"));

    const QString s = readFile(dir.filePath(QStringLiteral("Stations_PSM.idl")));
    for (const char *line : {"      sequence<C_StationData> A_readings;\n",
                             "      map<string, P_Tracks_PSM::C_Track> A_byTrack;\n",
                             "      sequence<sequence<sequence<C_StationData> > > A_nested;\n",
                             "      C_StationData A_grid[2];\n",
                             "      P_Tracks_PSM::C_Track A_cells[3];\n",
                             "      sequence<string> A_names;\n",
                             "#include \"Tracks_PSM.idl\"\n"})
        QVERIFY2(s.contains(QLatin1String(line)), qPrintable(s));
    const QString t = readFile(tracksPath);
    for (const char *line : {"      sequence<P_Stations_PSM::C_StationData> A_near;\n",
                             "   typedef sequence<P_Stations_PSM::C_StationData> T_Stations;\n",
                             "         string A_text;\n", "         /* MISSING TYPE */ A_odd;\n",
                             "#include \"Stations_PSM.idl\"\n"})
        QVERIFY2(t.contains(QLatin1String(line)), qPrintable(t));
    // Neither file may mention the library in any form: no module, no include and no leftover
    // namespace.
    for (const QString &text : {s, t})
        QVERIFY2(!text.contains(QLatin1String("std")), qPrintable(text));
}

void TestIdlExporter::voidTypes()
{
    // A generated model's typedef of void: the type is not written, and what is typed by it
    // (by GUID, by package and name, or by name in its own package) is marked.
    auto gen = makePackage(QStringLiteral("Gen"));
    auto unknown = makeType(TypeKind::Typedef, QStringLiteral("UnknownType"), QStringLiteral("void"));
    unknown->guid = QStringLiteral("GUID unknown-type");
    gen->addType(unknown);
    // The type is entered twice: with its name and file, and as a live element. byGuid below has
    // no name and no package, so this GUID is its sole way to the type.
    GuidIndex::instance().addEntry(unknown->guid, QStringLiteral("IType"), unknown->name,
                                   QStringLiteral("/m/Gen.sbsx"));
    GuidIndex::instance().registerElement(unknown->guid, unknown);
    gen->addType(makeType(TypeKind::Language, QStringLiteral("Opaque"), QString(), QStringLiteral("void")));
    // Alias is not void itself but stands on a type that is not written. It is kept with the
    // marker as its type, and it counts as an exported type.
    gen->addType(makeType(TypeKind::Typedef, QStringLiteral("Alias"), QStringLiteral("UnknownType")));
    gen->addType(makeType(TypeKind::Typedef, QStringLiteral("Count"), QStringLiteral("long")));
    auto holder = makeClass(QStringLiteral("Holder"));
    auto byGuid = makeAttribute(QStringLiteral("byGuid"), QString());
    byGuid->type.guid = unknown->guid;
    holder->addAttribute(byGuid);
    holder->addAttribute(makeAttribute(QStringLiteral("byName"), QStringLiteral("Opaque"), QStringLiteral("Gen")));
    holder->addAttribute(makeAttribute(QStringLiteral("inOwn"), QStringLiteral("T_UnknownType")));
    holder->addAttribute(makeAttribute(QStringLiteral("plain"), QStringLiteral("void")));
    // An ordinary typedef of the same package is used next to the void ones, to show that the
    // marking stays limited to the types that are not written.
    holder->addAttribute(makeAttribute(QStringLiteral("count"), QStringLiteral("Count"), QStringLiteral("Gen")));
    holder->addOperation(makeOperation(QStringLiteral("take"), {{QStringLiteral("what"), QStringLiteral("Gen::UnknownType")}}));
    gen->addClass(holder);
    auto either = makeType(TypeKind::Union, QStringLiteral("Either"));
    auto unknownCase = makeAttribute(QStringLiteral("thing"), QStringLiteral("UnknownType"), QStringLiteral("Gen"));
    unknownCase->guid = QStringLiteral("GUID either-thing");
    either->addChild(unknownCase);
    either->addAggregate(unknownCase->guid);
    gen->addType(either);
    // Nothing else to declare: passed over.
    auto bare = makePackage(QStringLiteral("Bare"));
    bare->addType(makeType(TypeKind::Typedef, QStringLiteral("Nothing"), QStringLiteral("void")));

    QTemporaryDir dir;
    IdlExporter e;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Gen_PSM.idl"));
    // Each type declared as void has a warning of its own that names the type and the package. The
    // warning about the members follows separately, once for each file.
    for (const char *name : {"UnknownType", "Opaque"}) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("IdlExporter: Type \"%1\" in package \"Gen\" is declared as void, "
                                                       "which IDL has no type for: not written; members of that "
                                                       "type are marked /* MISSING TYPE */")
                                            .arg(QLatin1String(name))));
    }
    // The seven are T_Alias, A_thing, A_byGuid, A_byName, A_inOwn, A_plain and A_what. The first
    // three follow the order of the file, where types and unions stand before classes, not the
    // order in which the model was built.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("IdlExporter: %1 with 7 unresolved types (/* MISSING TYPE */), "
                                                   "first: T_Alias, A_thing, A_byGuid").arg(path)));
    QTest::ignoreMessage(QtWarningMsg,
                         "IdlExporter: Type \"Nothing\" in package \"Bare\" is declared as void, which IDL has no "
                         "type for: not written; members of that type are marked /* MISSING TYPE */");
    QCOMPARE(e.exportAll({gen, bare}, QDir(dir.path())), 1);
    QCOMPARE(e.exportedTypeCount, 3);  // Alias, Count and the union
    QCOMPARE(e.passedOver.size(), 1);
    QCOMPARE(e.passedOver.first().package, QStringLiteral("Bare"));

    const QString text = readFile(path);
    for (const char *line : {"   typedef /* MISSING TYPE */ T_Alias;\n", "   typedef int32 T_Count;\n",
                             "         /* MISSING TYPE */ A_thing;\n",
                             "      /* MISSING TYPE */ A_byGuid;\n", "      /* MISSING TYPE */ A_byName;\n",
                             "      /* MISSING TYPE */ A_inOwn;\n", "      /* MISSING TYPE */ A_plain;\n",
                             "      T_Count A_count;\n", "      /* MISSING TYPE */ A_what;\n"})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    // The names of the dropped types must not remain anywhere, since a reference to an undeclared
    // name would make the file invalid. The text is searched for the word void as well.
    QVERIFY2(!text.contains(QLatin1String("void")) && !text.contains(QLatin1String("T_UnknownType"))
                 && !text.contains(QLatin1String("T_Opaque")),
             qPrintable(text));
}

void TestIdlExporter::voidPointerTypes()
{
    // A generated model's typedef of void *: not written, named in a warning, and what is
    // typed by it (by GUID or by package and name) is marked.
    auto gen = makePackage(QStringLiteral("Gen"));
    // The base carries both a package and a pointer. Pointers to basic types are reduced to what
    // they point to, and that must not turn this into a plain value type; the pointer to void is
    // dropped just like void.
    auto unknown = makeType(TypeKind::Typedef, QStringLiteral("UnknownType"),
                            QStringLiteral("PredefinedTypesCpp::void *"));
    unknown->guid = QStringLiteral("GUID unknown-pointer");
    gen->addType(unknown);
    GuidIndex::instance().addEntry(unknown->guid, QStringLiteral("IType"), unknown->name,
                                   QStringLiteral("/m/Gen.sbsx"));
    GuidIndex::instance().registerElement(unknown->guid, unknown);
    gen->addType(makeType(TypeKind::Typedef, QStringLiteral("Count"), QStringLiteral("long")));
    auto holder = makeClass(QStringLiteral("Holder"));
    auto byGuid = makeAttribute(QStringLiteral("byGuid"), QString());
    byGuid->type.guid = unknown->guid;
    holder->addAttribute(byGuid);
    holder->addAttribute(makeAttribute(QStringLiteral("byName"), QStringLiteral("UnknownType"), QStringLiteral("Gen")));
    holder->addAttribute(makeAttribute(QStringLiteral("count"), QStringLiteral("Count"), QStringLiteral("Gen")));
    gen->addClass(holder);

    QTemporaryDir dir;
    IdlExporter e;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Gen_PSM.idl"));
    QTest::ignoreMessage(QtWarningMsg,
                         "IdlExporter: Type \"UnknownType\" in package \"Gen\" is declared as void *, which IDL has "
                         "no type for: not written; members of that type are marked /* MISSING TYPE */");
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("IdlExporter: %1 with 2 unresolved types (/* MISSING TYPE */), "
                                                   "first: A_byGuid, A_byName").arg(path)));
    QCOMPARE(e.exportAll({gen}, QDir(dir.path())), 1);
    // UnknownType does not count, as nothing is written for it; Count is the one exported type.
    QCOMPARE(e.exportedTypeCount, 1);

    const QString text = readFile(path);
    for (const char *line : {"   typedef int32 T_Count;\n", "      /* MISSING TYPE */ A_byGuid;\n",
                             "      /* MISSING TYPE */ A_byName;\n", "      T_Count A_count;\n"})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("T_UnknownType")) && !text.contains(QLatin1String("void")),
             qPrintable(text));
}

void TestIdlExporter::classStructEdgeCases()
{
    IdlExporter e;
    auto c = makeClass(QStringLiteral("Box"));
    // These names belong to the data that the generated header members carry, so attributes with
    // them are left out whatever their case and their type. None of the three appears in the
    // expected struct.
    for (const char *dropped : {"SourceId", "METADATA", "TimeOfDataGeneration"})
        c->addAttribute(makeAttribute(QString::fromLatin1(dropped), QStringLiteral("Int32")));
    // The dropped names are compared as a whole: "timeOfData" is merely the start of one of them
    // and is kept.
    c->addAttribute(makeAttribute(QStringLiteral("timeOfData"), QStringLiteral("Int32")));
    c->addAttribute(makeAttribute(QStringLiteral("A_x"), QStringLiteral("Int32")));
    c->addAttribute(makeAttribute(QStringLiteral("many"), QStringLiteral("Int32"), QString(),
                                  QStringLiteral("0..*")));
    auto optKey = makeAttribute(QStringLiteral("opt"), QStringLiteral("Int32"), QString(),
                                QStringLiteral("0..1"));
    // The stereotype is found in capitals too, yet the member is written with @optional and
    // without @key. A key member has to be present in every sample, so the multiplicity 0..1 wins.
    optKey->addStereotype(QStringLiteral("KEY"));
    c->addAttribute(optKey);
    c->addAttribute(makeAttribute(QStringLiteral("d100"), QStringLiteral("double"), QString(),
                                  QStringLiteral("1"), QString(100, QLatin1Char('a'))));
    // CR LF counts as one character after clean-up, so the text has 96 + 1 + 4 = 101 characters,
    // one more than the d100 text that is written in full. It is cut to 96 letters, a blank and
    // three dots, which is 100 again. The line break becomes a blank, because the rest would
    // otherwise fall out of the line comment.
    c->addAttribute(makeAttribute(QStringLiteral("d101"), QStringLiteral("double"), QString(),
                                  QStringLiteral("1"),
                                  QString(96, QLatin1Char('b')) + QStringLiteral("\r\ncccc")));
    // The backslash inside the text stays and the one at the end is removed, as it would draw the
    // next member into the comment.
    c->addAttribute(makeAttribute(QStringLiteral("slash"), QStringLiteral("double"), QString(),
                                  QStringLiteral("1"), QStringLiteral("folder C:\\temp\\")));
    c->addAttribute(makeAttribute(QStringLiteral("untyped"), QString()));
    // An association without a role leaves an empty name between the prefix and the suffix, which
    // gives A__sourceID. The multiplicity 1 keeps it a single identifier and not a sequence.
    RhapsodyClass::AssociationInfo single;
    single.multiplicity = QStringLiteral("1");
    c->addAssociation(single);
    const QString text = e.generateClassStruct(c, QStringLiteral("P_S_PSM"), 1);
    const QString expected = lines(
        {"   const string KC_Box_TopicName = \"S_PSM__Box\";", "   @autoid @mutable",
         "   struct C_Box", "   {", "      @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;",
         "      P_GVA_Common_PSM::T_MetadataType A_metadata;",
         "      P_LDM_Primitive_PSM::T_Int32 A_timeOfData;",
         "      P_LDM_Primitive_PSM::T_Int32 A_x;",
         "      sequence<P_LDM_Primitive_PSM::T_Int32> A_many;",
         "      @optional P_LDM_Primitive_PSM::T_Int32 A_opt;",
         "      double A_d100; // " + QString(100, QLatin1Char('a')),
         "      double A_d101; // " + QString(96, QLatin1Char('b')) + " ...",
         "      double A_slash; // folder C:\\temp",
         "      /* MISSING TYPE */ A_untyped;",
         "      P_GVA_Common_PSM::T_IdentifierType A__sourceID;", "   };", ""});
    QCOMPARE(text, expected);

    auto op = makeOperation(QStringLiteral("go"), {{QStringLiteral("x"), QString()}});
    QVERIFY(e.generateOperationStruct(c, op, QStringLiteral("P_S_PSM"), 1)
                .contains(QStringLiteral("      /* MISSING TYPE */ A_x;\n")));
}

void TestIdlExporter::duplicateMemberNames()
{
    IdlExporter e;
    e.generateTopicNames = false;
    auto c = makeClass(QStringLiteral("Link"));
    // An attribute called sourceID would be dropped, but this one is called A_sourceID and is
    // kept. Its final name then equals that of the header member, so it is written as
    // A_sourceID_2.
    c->addAttribute(makeAttribute(QStringLiteral("A_sourceID"), QStringLiteral("long")));
    c->addAttribute(makeAttribute(QStringLiteral("x"), QStringLiteral("long")));
    c->addAttribute(makeAttribute(QStringLiteral("A_x"), QStringLiteral("long")));
    // Two associations without a role produce the same name; the second one gets the suffix. Their
    // default multiplicity is not a collection, so both are single identifiers.
    c->addAssociation(RhapsodyClass::AssociationInfo());
    c->addAssociation(RhapsodyClass::AssociationInfo());
    QCOMPARE(e.generateClassStruct(c, QStringLiteral("P_S_PSM"), 0),
             lines({"@autoid @mutable", "struct C_Link", "{",
                    "   @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;",
                    "   P_GVA_Common_PSM::T_MetadataType A_metadata;", "   int32 A_sourceID_2;",
                    "   int32 A_x;", "   int32 A_x_2;",
                    "   P_GVA_Common_PSM::T_IdentifierType A__sourceID;",
                    "   P_GVA_Common_PSM::T_IdentifierType A__sourceID_2;", "};", ""}));

    // Arguments are treated differently from attributes: sourceID is renamed and not dropped,
    // because leaving out an argument would lose part of the call. "v" and "V" differ in case
    // alone, which counts as the same name, so the second becomes A_V_2.
    auto op = makeOperation(QStringLiteral("send"), {{QStringLiteral("sourceID"), QStringLiteral("long")},
                                                     {QStringLiteral("v"), QStringLiteral("long")},
                                                     {QStringLiteral("V"), QStringLiteral("long")}});
    const QString text = e.generateOperationStruct(c, op, QStringLiteral("P_S_PSM"), 0);
    QVERIFY2(text.endsWith(lines({"   P_LDM_Primitive_PSM::T_Boolean A_responseRequired;",
                                  "   int32 A_sourceID_2;", "   int32 A_v;", "   int32 A_V_2;",
                                  "};", ""})),
             qPrintable(text));
}

// The expected lists are in the order of the output, which sorts by character code: GVA_Common
// stands before Geometry because capital letters come before small ones. Every package gets the
// common and the primitive file, except for these two themselves.
void TestIdlExporter::includes_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("expected");

    const QString common = QStringLiteral("LDM_Common_PSM");
    const QString primitive = QStringLiteral("LDM_Primitive_PSM");
    QTest::newRow("primitive package") << "LDM_Primitive" << "type" << QStringList();
    // The common package needs the primitive one and the primitive package needs nothing. This
    // keeps the includes free of a cycle between the two.
    QTest::newRow("common package") << "LDM_Common" << "type" << QStringList{primitive};
    QTest::newRow("types only") << "Sensors" << "type" << QStringList{common, primitive};
    // Header members of topic and command structs are GVA_Common types.
    QTest::newRow("class") << "Sensors" << "class"
                           << QStringList{"GVA_Common_PSM", common, primitive};
    QTest::newRow("class in GVA_Common") << "GVA_Common" << "class" << QStringList{common, primitive};
    QTest::newRow("attribute packages") << "Sensors" << "attributes"
                                        << QStringList{"GVA_Common_PSM", "Geometry_PSM", common,
                                                       "LDM_Confidentiality_Label_PSM",
                                                       "LDM_Geometry_PSM", primitive};
    // Both the typedef and the attribute refer to LDM_Geometry, and the file is included once.
    QTest::newRow("typedef base and attribute merge")
        << "Sensors" << "geometry"
        << QStringList{"GVA_Common_PSM", common, "LDM_Geometry_PSM", primitive};
    QTest::newRow("argument types") << "Sensors" << "argument"
                                    << QStringList{"GVA_Common_PSM", common, primitive, "Tracks_PSM"};
    QTest::newRow("union member types") << "Sensors" << "union"
                                        << QStringList{common, primitive, "Weather_PSM"};
    QTest::newRow("declaration struct member")
        << "Sensors" << "declaration" << QStringList{common, primitive, "Units_PSM"};
    // The include names the file and not the module. The package is called P_Tracks_PSM, so its
    // file is P_Tracks_PSM.idl, with the prefix, while for a package called Tracks the file would
    // be Tracks_PSM.idl.
    QTest::newRow("package named like its module")
        << "Sensors" << "prefixed" << QStringList{"GVA_Common_PSM", common, primitive, "P_Tracks_PSM"};
    QTest::newRow("module inside a template base")
        << "Sensors" << "template" << QStringList{"Geometry_PSM", common, primitive};
}

void TestIdlExporter::includes()
{
    QFETCH(QString, package);
    QFETCH(QString, setup);
    QFETCH(QStringList, expected);

    auto p = makePackage(package);
    if (setup == QLatin1String("type")) {
        p->addType(makeType(TypeKind::Typedef, QStringLiteral("Count"), QStringLiteral("long")));
    } else if (setup == QLatin1String("class")) {
        p->addClass(makeClass(QStringLiteral("Radar")));
    } else if (setup == QLatin1String("attributes")) {
        auto c = makeClass(QStringLiteral("Radar"));
        // The type is in the package being written, so it must not lead to an include of the file
        // in itself.
        c->addAttribute(makeAttribute(QStringLiteral("own"), QStringLiteral("Range"), package));
        c->addAttribute(makeAttribute(QStringLiteral("pt"), QStringLiteral("Point"),
                                      QStringLiteral("Geometry")));
        c->addAttribute(makeAttribute(QStringLiteral("meta"), QStringLiteral("MissionMetadataType")));
        // The attribute has no package. The word Label in its type name is what brings in
        // LDM_Confidentiality_Label, the rule that keywordIncludesOnlyWrittenFiles looks at more
        // closely.
        c->addAttribute(makeAttribute(QStringLiteral("lbl"), QStringLiteral("PositionLabel")));
        p->addClass(c);
    } else if (setup == QLatin1String("geometry")) {
        // The base is given in its final form, with prefix, suffix and T_. The module is
        // recognised from that text and leads to the same file as the package LDM_Geometry of the
        // attribute.
        p->addType(makeType(TypeKind::Typedef, QStringLiteral("Pt"),
                            QStringLiteral("P_LDM_Geometry_PSM::T_Point")));
        auto c = makeClass(QStringLiteral("Radar"));
        c->addAttribute(makeAttribute(QStringLiteral("pt"), QStringLiteral("T_Point"),
                                      QStringLiteral("LDM_Geometry")));
        p->addClass(c);
    } else if (setup == QLatin1String("argument")) {
        auto c = makeClass(QStringLiteral("Radar"));
        c->addOperation(makeOperation(QStringLiteral("track"),
                                      {{QStringLiteral("t"), QStringLiteral("Tracks::Track")}}));
        p->addClass(c);
    } else if (setup == QLatin1String("union")) {
        auto u = makeType(TypeKind::Union, QStringLiteral("U"));
        auto a = makeAttribute(QStringLiteral("w"), QStringLiteral("Rain"), QStringLiteral("Weather"));
        a->guid = QStringLiteral("g");
        u->addChild(a);
        u->aggregates = QStringList{QStringLiteral("g")};
        p->addType(u);
    } else if (setup == QLatin1String("declaration")) {
        // Comments and strings naming modules are not dependencies.
        auto s = makeType(TypeKind::Structure, QStringLiteral("S"), QString(),
                          QStringLiteral("P_Units_PSM::T_Metre m"));
        s->description = QStringLiteral("see P_Other_PSM::T_Thing");
        p->addType(s);
    } else if (setup == QLatin1String("template")) {
        p->addType(makeType(TypeKind::Typedef, QStringLiteral("Rows"),
                            QStringLiteral("sequence<Geometry::Point, 2>"),
                            QStringLiteral("sequence<Geometry::Point, 2>[3]")));
    } else if (setup == QLatin1String("prefixed")) {
        auto c = makeClass(QStringLiteral("Radar"));
        c->addAttribute(makeAttribute(QStringLiteral("t"), QStringLiteral("Track"),
                                      QStringLiteral("P_Tracks_PSM")));
        p->addClass(c);
    }

    // The expected text is one line for each include and one blank line after the block. A package
    // without includes gives an empty string, with no stray blank line.
    QString expectedText;
    for (const QString &m : expected)
        expectedText += QStringLiteral("#include \"%1.idl\"\n").arg(m);
    if (!expected.isEmpty())
        expectedText += QLatin1Char('\n');
    // generateIncludes is called directly and not through exportAll, so the includes are not
    // limited to the files of a run.
    QCOMPARE(IdlExporter().generateIncludes(p), expectedText);
}

void TestIdlExporter::guardAndPackageFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exported");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("underscore") << "_Hidden" << false;
    // The ten names are excluded both as they are and with the suffix _PSM, which doubles the
    // rows.
    for (const char *n : {"Default", "All_Model_Views", "TopLevel", "DDS_QoS_Schema",
                          "GVA_Domain_Schema", "GVA_Mission_System_Schema", "GVA_Platform_Metamodel",
                          "LDM_Repository_Metamodel", "Operator_Role", "GVA_Build_Set"}) {
        QTest::addRow("%s", n) << QString::fromLatin1(n) << false;
        QTest::addRow("%s_PSM", n) << QString::fromLatin1(n) + QStringLiteral("_PSM") << false;
    }
    // The names are compared whole and with case: "Defaults" is longer than an excluded name and
    // "default" differs in its first letter, so both are exported.
    QTest::newRow("Defaults") << "Defaults" << true;
    QTest::newRow("default lower") << "default" << true;
    QTest::newRow("Sensors") << "Sensors" << true;
}

void TestIdlExporter::guardAndPackageFilter()
{
    QFETCH(QString, name);
    QFETCH(bool, exported);
    IdlExporter e;
    QCOMPARE(e.shouldExportPackage(name), exported);
    // The guard is two lines and a blank line at the top, and a blank line and "#endif" at the
    // end. Both texts are complete, so the caller adds no line ends around them.
    QCOMPARE(e.generateGuardBegin(QStringLiteral("Sensors_PSM")),
             QStringLiteral("#ifndef SENSORS_PSM__IDL\n#define SENSORS_PSM__IDL\n\n"));
    QCOMPARE(e.generateGuardEnd(), QStringLiteral("\n#endif\n"));
}

void TestIdlExporter::goldenPackage()
{
    // A whole package: every kind of type, both typedef passes, a union, classes with
    // operations, an abstract class that is left out and a description on the module.
    auto p = makePackage(QStringLiteral("Sensors"));
    p->description = QStringLiteral("Sensor%20domain");
    // Track stands first in the model but is built on Position, which comes near the end and is
    // itself built on Extent. Writing the types in model order would use names before their
    // declaration.
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Track"), QStringLiteral("T_Position"),
                        QString(), QStringLiteral("*")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("CallSign"), QStringLiteral("char"),
                        QString(), QStringLiteral("16")));
    p->addType(makeEnum(QStringLiteral("Mode"), {QStringLiteral("Off"), QStringLiteral("On")},
                        QStringLiteral("Operating mode")));
    // A type of unspecified kind has nothing that could be declared. It is left out of the file
    // and out of the type count.
    p->addType(makeType(TypeKind::Unspecified, QStringLiteral("Ignored")));
    p->addType(makeType(TypeKind::Language, QStringLiteral("Handle"), QString(),
                        QStringLiteral("unsigned long")));
    p->addType(makeType(TypeKind::Structure, QStringLiteral("Extent"), QString(),
                        QStringLiteral("double width; double height")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Range"), QStringLiteral("double")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Position"), QStringLiteral("T_Extent")));
    auto choice = makeType(TypeKind::Union, QStringLiteral("Choice"));
    auto r = makeAttribute(QStringLiteral("range"), QStringLiteral("T_Range"), QStringLiteral("Sensors"));
    r->guid = QStringLiteral("r");
    choice->addChild(r);
    choice->aggregates = QStringList{QStringLiteral("r")};
    p->addType(choice);
    auto abstractBase = makeClass(QStringLiteral("Base"));
    abstractBase->modifier = ClassModifier::Abstract;
    // The operation of an abstract class must go with the class. Were it exported, the operation
    // count at the end would be 2 and not 1.
    abstractBase->addOperation(makeOperation(QStringLiteral("never")));
    p->addClass(abstractBase);
    p->addClass(makeRadar());
    // A class with this name is dropped in the shared base packages, as exportAllCountersAndFilter
    // shows for GVA_Common. In an ordinary package it is exported and counts.
    auto topLevel = makeClass(QStringLiteral("TopLevel"));
    topLevel->modifier = ClassModifier::Final;
    p->addClass(topLevel);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IdlExporter e;
    QCOMPARE(e.exportAll({p}, QDir(dir.path())), 1);
    const QString written = readFile(dir.filePath(QStringLiteral("Sensors_PSM.idl")));
    const QString golden = readFile(test::fixturePath(QStringLiteral("idl/Sensors_PSM.idl")));
    // The file is compared in full with a stored one, header, guards and blank lines included. A
    // deliberate change of the output format means updating idl/Sensors_PSM.idl as well.
    QCOMPARE(written, golden);
    QCOMPARE(e.exportedFileCount, 1);
    // Nine types were added and one has no kind, which leaves eight. The enumeration counts here
    // and again in its own counter; the classes are Radar and TopLevel.
    QCOMPARE(e.exportedTypeCount, 8);
    QCOMPARE(e.exportedEnumCount, 1);
    QCOMPARE(e.exportedClassCount, 2);
    QCOMPARE(e.exportedOperationCount, 1);
}

void TestIdlExporter::typedefPasses()
{
    // Typedefs over bounded, qualified or primitive bases come first, in model order.
    auto p = makePackage(QStringLiteral("Td"));
    // A star is not a bound, so Many waits for the second group although it is the first type of
    // the model. Ten, over the same base, has the bound 10 and goes into the first group.
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Many"), QStringLiteral("T_Position"),
                        QString(), QStringLiteral("*")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Ten"), QStringLiteral("T_Position"),
                        QString(), QStringLiteral("10")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Other"), QStringLiteral("T_Thing")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Qualified"), QStringLiteral("Geo::Point")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Count"), QStringLiteral("UInt8")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Flag"), QStringLiteral("Boolean")));
    // The enumeration is added last and written first: enumerations come before the typedefs,
    // whatever the model's order.
    p->addType(makeEnum(QStringLiteral("Kind"), {}));
    IdlExporter e;
    e.includeGuards = false;
    QTemporaryDir dir;
    QVERIFY(e.exportSubsystem(p, QDir(dir.path())));
    const QString text = readFile(dir.filePath(QStringLiteral("Td_PSM.idl")));
    // The comparison starts behind the opening brace of the module, so the includes and the header
    // comment do not have to be repeated here.
    const QString body = text.mid(text.indexOf(QStringLiteral("{\n")) + 2);
    QCOMPARE(body, lines({"   @appendable", "   enum T_Kind", "   {", "      L_Kind__Invalid", "   };", "",
                          "   typedef T_Position T_Ten;", "",
                          "   typedef P_Geo_PSM::T_Point T_Qualified;", "",
                          "   typedef P_LDM_Primitive_PSM::T_UInt8 T_Count;", "",
                          "   typedef boolean T_Flag;", "", "   typedef T_Position T_Many;", "",
                          "   typedef T_Thing T_Other;", "", "};"}));
    QVERIFY(text.contains(QStringLiteral("#include \"Geo_PSM.idl\"\n")));
}

void TestIdlExporter::declarationOrder()
{
    // The fixed order of the kinds would use T_Speed, the enumeration's users and C_Track
    // before they are declared; those blocks move up, everything else keeps its place.
    auto p = makePackage(QStringLiteral("Nav"));
    // The use of T_Speed is hidden in the raw text of the declaration, so the exporter has to read
    // names from the text of a block and cannot rely on type references alone.
    p->addType(makeType(TypeKind::Structure, QStringLiteral("Leg"), QString(),
                        QStringLiteral("T_Speed speed")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Heading"), QStringLiteral("double")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Speed"), QStringLiteral("T_Knots")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("Knots"), QStringLiteral("double")));
    auto route = makeClass(QStringLiteral("Route"));
    auto leg = makeAttribute(QStringLiteral("track"), QStringLiteral("Track"));
    // The metaclass and the index entry mark Track as a class in this very package, so the member
    // is written as C_Track without a module.
    leg->type.metaclass = QStringLiteral("IClass");
    leg->type.guid = QStringLiteral("GUID 33333333-0000-4000-8000-000000000003");
    GuidIndex::instance().addEntry(leg->type.guid, QStringLiteral("IClass"), QStringLiteral("Track"),
                                   QStringLiteral("/m/Nav.sbsx"));
    route->addAttribute(leg);
    route->addOperation(makeOperation(QStringLiteral("follow")));
    p->addClass(route);
    p->addClass(makeClass(QStringLiteral("Track")));

    IdlExporter e;
    e.includeGuards = false;
    e.generateTopicNames = false;
    e.includeComments = false;
    QTemporaryDir dir;
    QVERIFY(e.exportSubsystem(p, QDir(dir.path())));
    const QString text = readFile(dir.filePath(QStringLiteral("Nav_PSM.idl")));
    // The lambda gives the position of the first match. As Heading is known to be found, the chain
    // of comparisons after it also proves that Knots, Speed and Leg are present: a missing text
    // would give -1 and break the chain.
    auto pos = [&text](const char *s) { return text.indexOf(QString::fromLatin1(s)); };
    QVERIFY(pos("typedef double T_Heading;") >= 0);
    // Knots before Speed before Leg; Heading keeps its place ahead of them.
    QVERIFY(pos("typedef double T_Heading;") < pos("typedef double T_Knots;"));
    QVERIFY(pos("typedef double T_Knots;") < pos("typedef T_Knots T_Speed;"));
    QVERIFY(pos("typedef T_Knots T_Speed;") < pos("struct T_Leg"));
    // "struct C_Route" is searched with its line feed, since the struct for the operation,
    // C_Route_follow, begins with the same characters.
    QVERIFY(pos("struct C_Track") < pos("struct C_Route\n"));
    QVERIFY(pos("struct C_Route\n") < pos("struct C_Route_follow"));
    QVERIFY(text.contains(QStringLiteral("C_Track A_track;")));
    // An order that satisfies every use declares nothing ahead.
    QVERIFY(!text.contains(QStringLiteral("struct C_Track;")));
}

void TestIdlExporter::usesBeforeDeclarations_data()
{
    QTest::addColumn<RhapsodySubsystem::Ptr>("package");
    QTest::addColumn<QStringList>("inOrder");  // fragments of the module body, in this order
    QTest::addColumn<QStringList>("absent");

    // Without the metaclass the type would be written with T_ and would not match the struct it is
    // meant to refer to.
    auto classTyped = [](const QString &name, const QString &cls, const QString &package) {
        auto a = makeAttribute(name, cls, package);
        a->type.metaclass = QStringLiteral("IClass");
        return a;
    };

    // Array typedefs as the converter keeps them: the array's name stands before its
    // dimensions, and its users still follow it.
    auto arrays = makePackage(QStringLiteral("M"));
    // The types build on one another: A3 is an array, A4 an array of A3 and S a sequence of A4.
    // Each name is used by the next typedef, so the three have to stay in this order and before
    // the struct that uses S.
    arrays->addType(makeType(TypeKind::Typedef, QStringLiteral("A3"), QStringLiteral("long"),
                             QStringLiteral("long[3]")));
    arrays->addType(makeType(TypeKind::Typedef, QStringLiteral("A4"), QStringLiteral("A3"),
                             QStringLiteral("A3[6]")));
    arrays->addType(makeType(TypeKind::Typedef, QStringLiteral("S"), QStringLiteral("A4"),
                             QStringLiteral("sequence<A4, 2>"), QStringLiteral("2")));
    auto t = makeClass(QStringLiteral("T"));
    t->addAttribute(makeAttribute(QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("M")));
    arrays->addClass(t);
    QTest::newRow("array typedefs")
        << arrays
        << QStringList{"   typedef int32 T_A3[3];\n", "   typedef T_A3 T_A4[6];\n",
                       "   typedef sequence<T_A4, 2> T_S;\n", "   struct C_T\n", "      T_S A_s;\n"}
        << QStringList{"struct C_T;"};

    // A union with a case of a struct written after it, the struct holding the union: the
    // struct is declared ahead of the union.
    auto cycle = makePackage(QStringLiteral("R"));
    // Union and struct contain each other, so no order can put every declaration before its use.
    // IDL allows a struct to be named ahead, and here that resolves the circle.
    auto choice = makeType(TypeKind::Union, QStringLiteral("U"));
    auto c = classTyped(QStringLiteral("c"), QStringLiteral("C_container"), QStringLiteral("R"));
    c->guid = QStringLiteral("GUID u-case-c");
    choice->addChild(c);
    choice->addAggregate(c->guid);
    auto n = makeAttribute(QStringLiteral("n"), QStringLiteral("int32"));
    n->guid = QStringLiteral("GUID u-case-n");
    choice->addChild(n);
    choice->addAggregate(n->guid);
    cycle->addType(choice);
    auto container = makeClass(QStringLiteral("container"));
    container->addAttribute(makeAttribute(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("R")));
    cycle->addClass(container);
    // The first fragment begins at the opening brace of the module, so it checks that the forward
    // declaration comes before everything else, the switch enumeration included. The union itself
    // must not be declared ahead.
    QTest::newRow("union and struct")
        << cycle
        << QStringList{"{\n   struct C_container;\n\n   enum E_U\n", "   union T_U switch (E_U)\n",
                       "         C_container A_c;\n", "   struct C_container\n", "      T_U A_u;\n"}
        << QStringList{"union T_U;"};

    // Two structs that use each other, and a third after them that uses one: only the
    // struct used ahead of its declaration is declared ahead, once.
    auto pair = makePackage(QStringLiteral("Pair"));
    auto first = makeClass(QStringLiteral("First"));
    first->addAttribute(classTyped(QStringLiteral("second"), QStringLiteral("Second"), QStringLiteral("Pair")));
    auto second = makeClass(QStringLiteral("Second"));
    second->addAttribute(classTyped(QStringLiteral("first"), QStringLiteral("First"), QStringLiteral("Pair")));
    second->addOperation(makeOperation(QStringLiteral("swap")));
    auto third = makeClass(QStringLiteral("Third"));
    third->addAttribute(classTyped(QStringLiteral("second"), QStringLiteral("Second"), QStringLiteral("Pair")));
    pair->addClass(first);
    pair->addClass(second);
    pair->addClass(third);
    // First uses Second before its definition, so Second is named ahead. When Second uses First,
    // and when Third uses Second, the definition is already there, so no further forward
    // declaration is needed.
    QTest::newRow("two structs")
        << pair
        << QStringList{"{\n   struct C_Second;\n\n   @autoid @mutable\n   struct C_First\n",
                       "   struct C_Second\n", "   struct C_Second_swap\n", "   struct C_Third\n"}
        << QStringList{"struct C_First;", "struct C_Third;"};
}

void TestIdlExporter::usesBeforeDeclarations()
{
    QFETCH(RhapsodySubsystem::Ptr, package);
    QFETCH(QStringList, inOrder);
    QFETCH(QStringList, absent);
    IdlExporter e;
    e.includeGuards = false;
    e.generateTopicNames = false;
    e.includeComments = false;
    QTemporaryDir dir;
    QVERIFY(e.exportSubsystem(package, QDir(dir.path())));
    const QString text = readFile(dir.filePath(package->name + QStringLiteral("_PSM.idl")));
    qsizetype at = 0;
    for (const QString &fragment : std::as_const(inOrder)) {
        // Each search begins where the last match ended. The fragments therefore have to appear in
        // the given order and may not overlap; finding all of them somewhere in the file is not
        // enough.
        const qsizetype found = text.indexOf(fragment, at);
        QVERIFY2(found >= 0, qPrintable(fragment + QStringLiteral(" in order in\n") + text));
        at = found + fragment.size();
    }
    for (const QString &fragment : std::as_const(absent))
        QVERIFY2(!text.contains(fragment), qPrintable(fragment + QStringLiteral(" in\n") + text));
    // Written the same way every time.
    QVERIFY(e.exportSubsystem(package, QDir(dir.path())));
    QCOMPARE(readFile(dir.filePath(package->name + QStringLiteral("_PSM.idl"))), text);
}

void TestIdlExporter::moduleScopeCollisions()
{
    auto p = makePackage(QStringLiteral("Ops"));
    // Enumerators of IDL belong to the scope around the enumeration, so two enumerations in one
    // module cannot share a literal. Both models give L_Shared in its final form, and the second
    // one is written as L_Shared_2.
    p->addType(makeEnum(QStringLiteral("A"), {QStringLiteral("L_Shared")}));
    p->addType(makeEnum(QStringLiteral("B"), {QStringLiteral("L_Shared")}));
    // The typedef T_A and the enumeration A both lead to T_A. The enumeration is written first and
    // keeps the name, so the typedef becomes T_A_2.
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("T_A"), QStringLiteral("long")));
    auto c = makeClass(QStringLiteral("Pump"));
    // The operation is overloaded, which IDL structs cannot express. The suffix has to reach all
    // three places: the struct, the name of the constant and the topic string, or the two
    // operations would share a topic.
    c->addOperation(makeOperation(QStringLiteral("set"), {{QStringLiteral("v"), QStringLiteral("long")}}));
    c->addOperation(makeOperation(QStringLiteral("set"), {{QStringLiteral("v"), QStringLiteral("double")}}));
    p->addClass(c);

    IdlExporter e;
    QTemporaryDir dir;
    QVERIFY(e.exportSubsystem(p, QDir(dir.path())));
    const QString text = readFile(dir.filePath(QStringLiteral("Ops_PSM.idl")));
    QVERIFY(text.contains(QStringLiteral("      L_A__Invalid,\n      L_Shared\n")));
    QVERIFY(text.contains(QStringLiteral("      L_B__Invalid,\n      L_Shared_2\n")));
    QVERIFY(text.contains(QStringLiteral("   typedef int32 T_A_2;\n")));
    QVERIFY(text.contains(
        QStringLiteral("   const string KC_Pump_set_TopicName = \"Ops_PSM__Pump__set\";\n")));
    QVERIFY(text.contains(
        QStringLiteral("   const string KC_Pump_set_2_TopicName = \"Ops_PSM__Pump__set_2\";\n")));
    QVERIFY(text.contains(QStringLiteral("   struct C_Pump_set\n")));
    QVERIFY(text.contains(QStringLiteral("   struct C_Pump_set_2\n")));
    QCOMPARE(e.exportedOperationCount, 2);
}

void TestIdlExporter::oddTextInBlocks_data()
{
    QTest::addColumn<RhapsodySubsystem::Ptr>("package");
    QTest::addColumn<QString>("expected");  // the whole file, without guards

    // Declarations, braces and names inside comments and strings declare nothing and are
    // not renamed; the second L_Shared is renamed in code only.
    auto comments = makePackage(QStringLiteral("Odd"));
    // The description looks like IDL on purpose. If the exporter took it for code, it would see a
    // second enumeration, an unmatched brace and a struct that does not exist, and its order and
    // renaming would go wrong.
    auto mode = makeEnum(QStringLiteral("Mode"), {QStringLiteral("L_Shared"), QStringLiteral("On")},
                         QStringLiteral("enum T_Fake\n{\n   L_Fake,\n}\ntypedef long T_Hidden;\n*/ struct C_Shadow"));
    auto on = std::make_shared<RhapsodyEnumLiteral>();
    on->name = QStringLiteral("On");
    on->description = QStringLiteral("closes } and says \"L_Shared\" { const long K = 1;");
    mode->addChild(on);
    comments->addType(mode);
    comments->addType(makeEnum(QStringLiteral("Other"), {QStringLiteral("L_Shared")},
                               QStringLiteral("L_Shared here stays // as it is")));
    auto holder = makeClass(QStringLiteral("Holder"));
    holder->description = QStringLiteral("struct C_Fake\n{\n\"quoted /* not a comment");
    holder->addAttribute(makeAttribute(QStringLiteral("mode"), QStringLiteral("Mode"), QStringLiteral("Odd"),
                                       QStringLiteral("1"),
                                       QStringLiteral("typedef long T_Mode; \"L_Shared /* {\\")));
    comments->addClass(holder);
    // Three changes to the descriptions are expected: the closing mark in the first one is split
    // into "* /" so that the comment stays open, the indent of each line is removed, and the
    // backslash at the end of the member comment is gone. The rest stands as in the model.
    QTest::newRow("comments and strings") << comments << QStringLiteral(R"idl(#include "GVA_Common_PSM.idl"
#include "LDM_Common_PSM.idl"
#include "LDM_Primitive_PSM.idl"

/**
 * IDL, Version 4.2
 * DDS-XTypes, Version 1.3
 */

module P_Odd_PSM
{
   /**
    * enum T_Fake
    * {
    * L_Fake,
    * }
    * typedef long T_Hidden;
    * * / struct C_Shadow
    */
   @appendable
   enum T_Mode
   {
      L_Mode__Invalid,
      L_Shared,
      /**
       * closes } and says "L_Shared" { const long K = 1;
       */
      L_Mode__On
   };

   /**
    * L_Shared here stays // as it is
    */
   @appendable
   enum T_Other
   {
      L_Other__Invalid,
      L_Shared_2
   };

   const string KC_Holder_TopicName = "Odd_PSM__Holder";
   /**
    * struct C_Fake
    * {
    * "quoted /* not a comment
    */
   @autoid @mutable
   struct C_Holder
   {
      @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;
      P_GVA_Common_PSM::T_MetadataType A_metadata;
      T_Mode A_mode; // typedef long T_Mode; "L_Shared /* {
   };

};
)idl");

    // A structure's declaration is written as the model holds it: its braces, preprocessor
    // lines and strings decide what the module scope sees.
    auto raw = makePackage(QStringLiteral("Raw"));
    // The text is cut at its semicolons, without regard to braces or quotes, which is why "struct
    // S2 { long y;" and "};" end up on separate lines. The exporter then has to read this uneven
    // text and still find the declarations around it.
    raw->addType(makeType(TypeKind::Structure, QStringLiteral("Raw"), QString(),
                          QStringLiteral("long a; #define N 3; enum Q { QA, QB }; } typedef long T_Leak; "
                                         "const long K = 2; struct S2 { long y; }; \"str { \"; union W switch")));
    // T_Leak is declared in the module and also mentioned in the raw text of the structure. The
    // typedef keeps its name without a suffix and moves ahead of T_Raw, whose text uses that name.
    raw->addType(makeType(TypeKind::Typedef, QStringLiteral("Leak"), QStringLiteral("long")));
    raw->addType(makeType(TypeKind::Typedef, QStringLiteral("K"), QStringLiteral("T_Leak")));
    // A macro definition is no type that could be mapped. It is reported with the same comment
    // line as a typedef without a base.
    raw->addType(makeType(TypeKind::Language, QStringLiteral("Macro"), QString(), QStringLiteral("#define MAX 3")));
    raw->addType(makeType(TypeKind::Language, QStringLiteral("Wide"), QString(),
                          QStringLiteral("unsigned long long")));
    raw->addType(makeType(TypeKind::Typedef, QStringLiteral("Arr"), QStringLiteral("long"),
                          QStringLiteral("long [ 4 ] [2]")));
    auto user = makeClass(QStringLiteral("User"));
    user->addAttribute(makeAttribute(QStringLiteral("leak"), QStringLiteral("Leak"), QStringLiteral("Raw")));
    // The model has no type S2; the name appears merely in the raw text of the structure. The
    // member therefore gets the general prefix, T_S2.
    user->addAttribute(makeAttribute(QStringLiteral("s2"), QStringLiteral("S2"), QStringLiteral("Raw")));
    user->addOperation(makeOperation(QStringLiteral("Raw"), {{QStringLiteral("q"), QStringLiteral("T_Raw")}}));
    raw->addClass(user);
    QTest::newRow("text inside a structure") << raw << QStringLiteral(R"idl(#include "GVA_Common_PSM.idl"
#include "LDM_Common_PSM.idl"
#include "LDM_Primitive_PSM.idl"

/**
 * IDL, Version 4.2
 * DDS-XTypes, Version 1.3
 */

module P_Raw_PSM
{
   // WARNING: Skipped typedef T_Macro - no base type specified in model
   typedef uint64 T_Wide;

   typedef int32 T_Leak;

   @autoid @mutable
   struct T_Raw
   {
      long a;
      #define N 3;
      enum Q { QA, QB };
      } typedef long T_Leak;
      const long K = 2;
      struct S2 { long y;
      };
      "str { ";
      union W switch;
   };

   typedef T_Leak T_K;

   typedef int32 T_Arr;

   const string KC_User_TopicName = "Raw_PSM__User";
   @autoid @mutable
   struct C_User
   {
      @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;
      P_GVA_Common_PSM::T_MetadataType A_metadata;
      T_Leak A_leak;
      T_S2 A_s2;
   };

   const string KC_User_Raw_TopicName = "Raw_PSM__User__Raw";
   @autoid @mutable
   struct C_User_Raw
   {
      @key P_GVA_Common_PSM::T_IdentifierType A_recipientID;
      @key P_GVA_Common_PSM::T_IdentifierType A_sourceID;
      P_LDM_Primitive_PSM::T_Int64 A_referenceNum;
      P_GVA_Common_PSM::T_MetadataType A_metadata;
      P_LDM_Primitive_PSM::T_Boolean A_responseRequired;
      T_Raw A_q;
   };

};
)idl");
}

void TestIdlExporter::oddTextInBlocks()
{
    QFETCH(RhapsodySubsystem::Ptr, package);
    QFETCH(QString, expected);
    IdlExporter e;
    // Guards are switched off while the rest stays at its defaults, so the expected texts begin
    // with the includes and still contain the version comment, annotations and topic constants.
    e.includeGuards = false;
    QTemporaryDir dir;
    QVERIFY(e.exportSubsystem(package, QDir(dir.path())));
    const QString text = readFile(dir.filePath(package->name + QStringLiteral("_PSM.idl")));
    QCOMPARE(text, expected);
}

void TestIdlExporter::identifiersSanitised()
{
    auto p = makePackage(QStringLiteral("Geo Ref"));
    auto c = makeClass(QStringLiteral("Way point"));
    c->addAttribute(makeAttribute(QStringLiteral("alt (m)"), QStringLiteral("double")));
    p->addClass(c);
    // "2D" starts with a digit, which is harmless once L_Fix_Kind__ stands before it, and there is
    // no warning for it. "3D fix" contains a blank that has to be replaced, and that change is
    // reported.
    p->addType(makeEnum(QStringLiteral("Fix-Kind"), {QStringLiteral("2D"), QStringLiteral("3D fix")}));
    IdlExporter e;
    QTemporaryDir dir;
    // The log names each element whose name is written in another form.
    for (const char *message :
         {"IdlExporter: Package \"Geo Ref\" is not an IDL identifier; written as P_Geo_Ref_PSM",
          "IdlExporter: Type \"Fix-Kind\" in package \"Geo Ref\" is not an IDL identifier; written as T_Fix_Kind",
          "IdlExporter: Literal of Fix-Kind \"3D fix\" in package \"Geo Ref\" is not an IDL identifier; "
          "written as L_Fix_Kind__3D_fix",
          "IdlExporter: Class \"Way point\" in package \"Geo Ref\" is not an IDL identifier; written as C_Way_point",
          "IdlExporter: Attribute of Way point \"alt (m)\" in package \"Geo Ref\" is not an IDL identifier; "
          "written as A_alt__m_"})
        QTest::ignoreMessage(QtWarningMsg, message);
    QCOMPARE(e.exportAll({p}, QDir(dir.path())), 1);
    const QString text = readFile(dir.filePath(QStringLiteral("Geo_Ref_PSM.idl")));
    QVERIFY2(text.startsWith(QStringLiteral("#ifndef GEO_REF_PSM__IDL\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("module P_Geo_Ref_PSM\n")));
    // The constant's name and the topic string use the cleaned names as well, so readers of the
    // topic see the same spelling as in the IDL.
    QVERIFY(text.contains(QStringLiteral("const string KC_Way_point_TopicName = \"Geo_Ref_PSM__Way_point\";")));
    QVERIFY(text.contains(QStringLiteral("struct C_Way_point\n")));
    QVERIFY(text.contains(QStringLiteral("double A_alt__m_;")));
    QVERIFY(text.contains(QStringLiteral("enum T_Fix_Kind\n")));
    QVERIFY(text.contains(QStringLiteral("L_Fix_Kind__2D,\n")));
    QVERIFY(text.contains(QStringLiteral("L_Fix_Kind__3D_fix\n")));
}

void TestIdlExporter::keywordIncludesOnlyWrittenFiles_data()
{
    QTest::addColumn<bool>("labelPackage");
    QTest::newRow("label package exported") << true;
    QTest::newRow("no label package") << false;
}

void TestIdlExporter::keywordIncludesOnlyWrittenFiles()
{
    QFETCH(bool, labelPackage);
    // A type name with "Label" in it points to LDM_Confidentiality_Label: included only when
    // the export writes that file, so every include of a written file can be compiled.
    auto p = makePackage(QStringLiteral("Radio"));
    auto c = makeClass(QStringLiteral("Message"));
    c->addAttribute(makeAttribute(QStringLiteral("marking"), QStringLiteral("T_SecurityLabel")));
    p->addClass(c);
    // The type is declared in Radio itself, so the attribute does not need another file in order
    // to compile. An include of the label package can come from the word in the name alone.
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("SecurityLabel"), QStringLiteral("string")));
    QList<RhapsodySubsystem::Ptr> packages{p};
    if (labelPackage) {
        auto label = makePackage(QStringLiteral("LDM_Confidentiality_Label"));
        label->addType(makeType(TypeKind::Typedef, QStringLiteral("Level"), QStringLiteral("string")));
        packages.append(label);
    }
    IdlExporter e;
    QTemporaryDir dir;
    QCOMPARE(e.exportAll(packages, QDir(dir.path())), packages.size());
    const QString text = readFile(dir.filePath(QStringLiteral("Radio_PSM.idl")));
    QCOMPARE(text.contains(QStringLiteral("#include \"LDM_Confidentiality_Label_PSM.idl\"\n")), labelPackage);
}

void TestIdlExporter::exportAllEmptyList()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("a/b"));
    IdlExporter e;
    // The error text and the counters start with leftovers to show which of them a run clears: the
    // counters go back to 0, while lastError keeps its value when nothing fails.
    e.lastError = QStringLiteral("earlier");
    e.exportedFileCount = 5;
    e.exportedClassCount = 5;
    e.exportedTypeCount = 5;
    e.exportedEnumCount = 5;
    e.exportedOperationCount = 5;
    QCOMPARE(e.exportAll({}, QDir(out)), 0);
    // The output directory is made even when there is nothing to export, including the missing
    // level "a" above it.
    QVERIFY(QFileInfo(out).isDir());
    QCOMPARE(e.lastError, QStringLiteral("earlier"));
    QCOMPARE(e.exportedFileCount + e.exportedClassCount + e.exportedTypeCount
                 + e.exportedEnumCount + e.exportedOperationCount,
             0);
}

void TestIdlExporter::exportAllCountersAndFilter()
{
    auto a = makePackage(QStringLiteral("Alpha"));
    a->addType(makeEnum(QStringLiteral("Kind"), {QStringLiteral("X")}));
    a->addType(makeType(TypeKind::Typedef, QStringLiteral("Empty")));  // warning line, counts
    auto b = makePackage(QStringLiteral("Beta"));
    auto cls = makeClass(QStringLiteral("Thing"));
    cls->addOperation(makeOperation(QStringLiteral("a")));
    cls->addOperation(makeOperation(QStringLiteral("b")));
    b->addClass(cls);
    auto skipped = makePackage(QStringLiteral("Default_PSM"));
    skipped->addClass(makeClass(QStringLiteral("X")));
    auto hidden = makePackage(QStringLiteral("_Hidden"));
    hidden->addClass(makeClass(QStringLiteral("X")));
    // The package has no declarations of its own, only a package inside it. exportAll works
    // through the list it is given and does not descend, so neither Nothing nor Nested gives a
    // file.
    auto nothing = makePackage(QStringLiteral("Nothing"));
    auto nested = makePackage(QStringLiteral("Nested"));
    nested->addClass(makeClass(QStringLiteral("Inner")));
    nothing->addSubsystem(nested);

    QTemporaryDir dir;
    IdlExporter e;
    // Six entries lead to two files: one is excluded by name, one by its leading underscore, one
    // is empty and the null entry is passed over without a failure.
    QCOMPARE(e.exportAll({a, skipped, b, hidden, nothing, nullptr}, QDir(dir.path())), 2);
    QCOMPARE(e.exportedFileCount, 2);
    QCOMPARE(e.exportedTypeCount, 2);
    QCOMPARE(e.exportedEnumCount, 1);
    QCOMPARE(e.exportedClassCount, 1);
    QCOMPARE(e.exportedOperationCount, 2);
    QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{"Alpha_PSM.idl", "Beta_PSM.idl"}));
    QVERIFY(readFile(dir.filePath(QStringLiteral("Alpha_PSM.idl")))
                .contains(QStringLiteral("   // WARNING: Skipped typedef T_Empty - no base type "
                                         "specified in model\n")));

    // Counters start again with every run.
    QCOMPARE(e.exportAll({b}, QDir(dir.path())), 1);
    QCOMPARE(e.exportedTypeCount, 0);
    QCOMPARE(e.exportedClassCount, 1);

    // In a shared base package a class TopLevel is left out.
    auto gva = makePackage(QStringLiteral("GVA_Common"));
    gva->addClass(makeClass(QStringLiteral("TopLevel")));
    gva->addClass(makeClass(QStringLiteral("Status")));
    QCOMPARE(e.exportAll({gva}, QDir(dir.path())), 1);
    QCOMPARE(e.exportedClassCount, 1);
    const QString gvaText = readFile(dir.filePath(QStringLiteral("GVA_Common_PSM.idl")));
    QVERIFY(!gvaText.contains(QStringLiteral("C_TopLevel")));
    // The classes of this package use types from GVA_Common, which is the package itself, so the
    // include that other packages need would be circular here.
    QVERIFY(!gvaText.contains(QStringLiteral("#include \"GVA_Common_PSM.idl\"")));
}

void TestIdlExporter::exportAllSkipsEmptyModule()
{
    // Only an abstract class, an unspecified type and a typedef without base: the module
    // would hold no declaration, which is not valid IDL.
    auto p = makePackage(QStringLiteral("Hollow"));
    auto abs = makeClass(QStringLiteral("Abs"));
    abs->modifier = ClassModifier::Abstract;
    p->addClass(abs);
    p->addType(makeType(TypeKind::Unspecified, QStringLiteral("U")));
    p->addType(makeType(TypeKind::Typedef, QStringLiteral("NoBase")));
    QTemporaryDir dir;
    IdlExporter e;
    QCOMPARE(e.exportAll({p}, QDir(dir.path())), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Hollow_PSM.idl"))));
    // The typedef without a base would leave its warning line in a file that has other content,
    // and would then count. With no file written it must not count either.
    QCOMPARE(e.exportedTypeCount, 0);
    // exportSubsystem returns false with an empty lastError for a package that has nothing to
    // write. A caller has to look at lastError to tell this from a failure.
    QVERIFY(!e.exportSubsystem(p, QDir(dir.path())));
    QVERIFY(e.lastError.isEmpty());
}

void TestIdlExporter::exportAllSamePackageTwice()
{
    auto p = makePackage(QStringLiteral("Twice"));
    p->addClass(makeClass(QStringLiteral("C")));
    QTemporaryDir dir;
    IdlExporter e;
    // The same object appears twice in the list and is exported twice. The return value and the
    // counters count runs over a package, not different files.
    QCOMPARE(e.exportAll({p, p}, QDir(dir.path())), 2);
    QCOMPARE(e.exportedFileCount, 2);
    QCOMPARE(e.exportedClassCount, 2);
}

void TestIdlExporter::exportLogLines()
{
    auto a = makePackage(QStringLiteral("First"));
    a->addClass(makeClass(QStringLiteral("One")));
    auto b = makePackage(QStringLiteral("Second"));
    b->addType(makeEnum(QStringLiteral("Kind"), {}));
    b->addClass(makeClass(QStringLiteral("Two")));
    auto c = makePackage(QStringLiteral("Third"));
    c->addType(makeEnum(QStringLiteral("Mode"), {}));
    c->addType(makeEnum(QStringLiteral("Level"), {}));
    QTemporaryDir dir;
    const QString first = QDir(dir.path()).filePath(QStringLiteral("First_PSM.idl"));
    const QString second = QDir(dir.path()).filePath(QStringLiteral("Second_PSM.idl"));
    const QString third = QDir(dir.path()).filePath(QStringLiteral("Third_PSM.idl"));
    // The line after each file counts what that file holds, not the run so far.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("IdlExporter: Exporting \"First\" to \"%1\"").arg(first)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("IdlExporter: Exported 1 classes, 0 types to \"%1\"").arg(first)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("IdlExporter: Exporting \"Second\" to \"%1\"").arg(second)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("IdlExporter: Exported 1 classes, 1 types to \"%1\"").arg(second)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("IdlExporter: Exporting \"Third\" to \"%1\"").arg(third)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("IdlExporter: Exported 0 classes, 2 types to \"%1\"").arg(third)));
    // From here on any warning fails the test, so the three exports must pass with nothing but the
    // debug lines above.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    IdlExporter e;
    QCOMPARE(e.exportAll({a, b, c}, QDir(dir.path())), 3);
    // The exporter's own counters still hold the run's totals.
    QCOMPARE(e.exportedClassCount, 2);
    QCOMPARE(e.exportedTypeCount, 3);
}

// File name, module and include guard all have to differ between the packages of a run, and
// differences in case do not count, since some file systems and the guard's capitals ignore them.
// The first package keeps its name; a later one gets a number before _PSM.
void TestIdlExporter::exportAllNameCollisions_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<int>("warnings");

    QTest::newRow("case only") << QStringList{QStringLiteral("Foo"), QStringLiteral("foo")}
                               << QStringList{QStringLiteral("Foo_PSM.idl"), QStringLiteral("foo_2_PSM.idl")}
                               << QStringList{QStringLiteral("P_Foo_PSM"), QStringLiteral("P_foo_2_PSM")} << 1;
    QTest::newRow("slash and case") << QStringList{QStringLiteral("a/b"), QStringLiteral("A_B")}
                                    << QStringList{QStringLiteral("a_b_PSM.idl"), QStringLiteral("A_B_2_PSM.idl")}
                                    << QStringList{QStringLiteral("P_a_b_PSM"), QStringLiteral("P_A_B_2_PSM")} << 1;
    QTest::newRow("suffix given") << QStringList{QStringLiteral("Radar"), QStringLiteral("Radar_PSM")}
                                  << QStringList{QStringLiteral("Radar_PSM.idl"), QStringLiteral("Radar_2_PSM.idl")}
                                  << QStringList{QStringLiteral("P_Radar_PSM"), QStringLiteral("P_Radar_2_PSM")} << 1;
    // The file names Geo_PSM.idl and P_Geo_PSM.idl would differ, but both packages lead to the
    // module P_Geo_PSM. One clash among the three names is enough for the suffix.
    QTest::newRow("prefix given") << QStringList{QStringLiteral("Geo"), QStringLiteral("P_Geo")}
                                  << QStringList{QStringLiteral("Geo_PSM.idl"), QStringLiteral("P_Geo_2_PSM.idl")}
                                  << QStringList{QStringLiteral("P_Geo_PSM"), QStringLiteral("P_Geo_2_PSM")} << 1;
    // The third package would become x_2, which differs from the real package X_2 in case alone,
    // so the count goes on to 3. Package X_2 itself clashes with nothing, hence a single warning.
    QTest::newRow("suffix taken too")
        << QStringList{QStringLiteral("X"), QStringLiteral("X_2"), QStringLiteral("x")}
        << QStringList{QStringLiteral("X_PSM.idl"), QStringLiteral("X_2_PSM.idl"), QStringLiteral("x_3_PSM.idl")}
        << QStringList{QStringLiteral("P_X_PSM"), QStringLiteral("P_X_2_PSM"), QStringLiteral("P_x_3_PSM")} << 1;
    // Dots and slashes become underscores one by one, so ".." gives "__" and, with the suffix, the
    // file "___PSM.idl". No name can lead out of the output directory, and as the results differ
    // there is no clash to report.
    QTest::newRow("path-like names stay in the folder")
        << QStringList{QStringLiteral(".."), QStringLiteral("../../etc/x"), QStringLiteral("a\\b")}
        << QStringList{QStringLiteral("___PSM.idl"), QStringLiteral("______etc_x_PSM.idl"), QStringLiteral("a_b_PSM.idl")}
        << QStringList{QStringLiteral("P____PSM"), QStringLiteral("P_______etc_x_PSM"), QStringLiteral("P_a_b_PSM")} << 0;
}

void TestIdlExporter::exportAllNameCollisions()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, files);
    QFETCH(QStringList, modules);
    QFETCH(int, warnings);

    // Each later package refers to a type of the first, through the model.
    auto target = makeType(TypeKind::Typedef, QStringLiteral("Shared"), QStringLiteral("double"));
    target->guid = QStringLiteral("GUID shared");
    QList<RhapsodySubsystem::Ptr> packages;
    for (const QString &name : std::as_const(names)) {
        auto p = makePackage(name);
        auto c = makeClass(QStringLiteral("C"));
        // The package given in the reference does not exist in the model. The GUID has to win, or
        // the text would refer to a module that no file declares.
        auto a = makeAttribute(QStringLiteral("shared"), QStringLiteral("Shared"), QStringLiteral("Elsewhere"));
        a->type.guid = target->guid;
        c->addAttribute(a);
        p->addClass(c);
        // The shared type goes into the first package, the one that keeps its plain name. The
        // others reach it from outside.
        if (packages.isEmpty())
            p->addType(target);
        packages.append(p);
    }
    GuidIndex::instance().registerElement(target->guid, target);

    QTemporaryDir dir;
    IdlExporter e;
    // One ignoreMessage covers one warning, so the loop registers exactly the number the row
    // states. A further warning of this kind hits the failOnWarning below, and one too few leaves
    // a registered message unmet, which also fails.
    for (int i = 0; i < warnings; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("would share its file, module or include guard")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("would share")));
    static const QRegularExpression identifier(QStringLiteral("^\\w+$"));
    // Names with other characters than letters, digits and underscores cause an additional warning
    // about the changed spelling, independent of any clash.
    for (const QString &name : std::as_const(names)) {
        if (!identifier.match(name).hasMatch()) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^IdlExporter: Package \"%1\" is not an IDL identifier")
                                                        .arg(QRegularExpression::escape(name))));
        }
    }
    QCOMPARE(e.exportAll(packages, QDir(dir.path())), names.size());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*")}, QDir::Files, QDir::Name).size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QString text = readFile(dir.filePath(files.at(i)));
        QVERIFY2(text.contains(QStringLiteral("module ") + modules.at(i) + QLatin1Char('\n')), qPrintable(text));
        // The guard is worked out from the real file name: "foo_2_PSM.idl" loses its last four
        // characters, ".idl", and gives FOO_2_PSM__IDL. A guard built from the package's own name
        // would hide one of two clashing files.
        QString guard = files.at(i).chopped(4).toUpper() + QStringLiteral("__IDL");
        QVERIFY2(text.startsWith(QStringLiteral("#ifndef ") + guard), qPrintable(text));
        if (i > 0) {
            // The reference names the first package's real module and includes its real file.
            QVERIFY2(text.contains(modules.at(0) + QStringLiteral("::T_Shared A_shared;")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("#include \"%1\"").arg(files.at(0))), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("Elsewhere")));
        }
    }
}

void TestIdlExporter::typeFoundThroughTheModel()
{
    // A package whose file has another name than the package, as after a rename, and a
    // class type: the package that holds the element decides module and include.
    auto holder = makePackage(QStringLiteral("Geometry"));
    auto point = makeClass(QStringLiteral("Point"));
    point->guid = QStringLiteral("GUID point");
    holder->addClass(point);
    // The entry carries the file name from before the rename, and the attribute below uses the
    // same outdated package. Both point to OldGeometryName; the live element inside Geometry is
    // what contradicts them.
    GuidIndex::instance().addEntry(point->guid, QStringLiteral("IClass"), point->name,
                                   QStringLiteral("/models/OldGeometryName.sbsx"));
    GuidIndex::instance().registerElement(point->guid, point);
    auto user = makePackage(QStringLiteral("Tracks"));
    auto track = makeClass(QStringLiteral("Track"));
    auto a = makeAttribute(QStringLiteral("at"), QStringLiteral("Point"), QStringLiteral("OldGeometryName"));
    a->type.guid = point->guid;
    track->addAttribute(a);
    user->addClass(track);

    QTemporaryDir dir;
    IdlExporter e;
    QCOMPARE(e.exportAll({holder, user}, QDir(dir.path())), 2);
    const QString text = readFile(dir.filePath(QStringLiteral("Tracks_PSM.idl")));
    QVERIFY2(text.contains(QStringLiteral("P_Geometry_PSM::C_Point A_at;")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("#include \"Geometry_PSM.idl\"")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("OldGeometryName")), qPrintable(text));

    // Not in the loaded model: the index's file name still serves.
    GuidIndex::instance().clear();
    GuidIndex::instance().addEntry(point->guid, QStringLiteral("IClass"), point->name,
                                   QStringLiteral("/models/OldGeometryName.sbsx"));
    // With the index cleared and filled with an entry alone, the same GUID leads to the module
    // built from the file name. The earlier export with this exporter does not influence the
    // answer.
    QCOMPARE(e.resolveTypeReference(a->type, QStringLiteral("P_Tracks_PSM")),
             QStringLiteral("P_OldGeometryName_PSM::C_Point"));
}

void TestIdlExporter::missingTypesAreReported()
{
    auto p = makePackage(QStringLiteral("Gaps"));
    auto c = makeClass(QStringLiteral("C"));
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                                QStringLiteral("fourth")})
        c->addAttribute(makeAttribute(name, QString()));
    c->addAttribute(makeAttribute(QStringLiteral("fine"), QStringLiteral("double")));
    p->addClass(c);
    auto clean = makePackage(QStringLiteral("Clean"));
    clean->addClass(makeClass(QStringLiteral("D")));
    QTemporaryDir dir;
    IdlExporter e;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Gaps_PSM.idl"));
    // The message gives the full count, four, but names the first three members alone, in the
    // order of the file. This keeps it short for packages with many gaps.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("IdlExporter: %1 with 4 unresolved types (/* MISSING TYPE */), "
                                                   "first: A_first, A_second, A_third").arg(path)));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Clean")));
    QCOMPARE(e.exportAll({p, clean}, QDir(dir.path())), 2);
}

void TestIdlExporter::specialFilesAtTargets()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // A file outside the output directory serves as the target of the link. Its content is checked
    // at the end: writing through the link would change it.
    const QString outside = elsewhere.filePath(QStringLiteral("victim"));
    QFile victim(outside);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("victim");
    victim.close();
    const QDir out(dir.path());
    QVERIFY(QFile::link(outside, out.filePath(QStringLiteral("Linked_PSM.idl"))));
    // Opening a pipe for writing waits until someone reads from it, so an exporter that opened the
    // target directly would hang here instead of failing.
    QCOMPARE(::mkfifo(QFile::encodeName(out.filePath(QStringLiteral("Piped_PSM.idl"))).constData(), 0644), 0);
    QVERIFY(out.mkdir(QStringLiteral("Folder_PSM.idl")));

    QList<RhapsodySubsystem::Ptr> packages;
    // The name of 300 characters is longer than the 255 bytes common file systems allow for one
    // name, so this file cannot be created. Plain comes last and shows that the run goes on after
    // a failure.
    for (const QString &name : {QStringLiteral("Linked"), QStringLiteral("Folder"), QStringLiteral("Piped"),
                                QString(300, QLatin1Char('L')), QStringLiteral("Plain")}) {
        auto p = makePackage(name);
        p->addClass(makeClass(QStringLiteral("C")));
        packages.append(p);
    }
    IdlExporter e;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to export \"Folder\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to export \"LLLL")));
    // Of the five packages the folder and the long name fail, and the link, the pipe and the plain
    // one are written. The counters hold the successful ones, and failedFiles lists the others in
    // the order of the run, each with a path and a reason.
    QCOMPARE(e.exportAll(packages, out), 3);
    QCOMPARE(e.exportedFileCount, 3);
    QCOMPARE(e.exportedClassCount, 3);
    QCOMPARE(e.failedFiles.size(), 2);
    QCOMPARE(e.failedFiles.at(0).path, out.filePath(QStringLiteral("Folder_PSM.idl")));
    QVERIFY(!e.failedFiles.at(0).reason.isEmpty());
    QCOMPARE(e.failedFiles.at(1).path, out.filePath(QString(300, QLatin1Char('L')) + QStringLiteral("_PSM.idl")));

    // The link and the pipe were replaced by files; what the link pointed to is untouched.
    QCOMPARE(readFile(outside), QStringLiteral("victim"));
    for (const QString &name : {QStringLiteral("Linked_PSM.idl"), QStringLiteral("Piped_PSM.idl"),
                                QStringLiteral("Plain_PSM.idl")}) {
        const QFileInfo info(out.filePath(name));
        QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(name));
        QVERIFY(readFile(info.filePath()).contains(QStringLiteral("struct C_C")));
    }
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("Folder_PSM.idl"))).isDir());
    // No temporary files stay behind.
    QCOMPARE(out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(), 4);
}

void TestIdlExporter::overlongElementNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("length");
    // Structures and enumerations are both called "type" in the message, so the word can differ
    // from the kind the test builds.
    QTest::addColumn<QString>("named");  // how the message names the element
    QTest::newRow("class") << QStringLiteral("class") << 300 << QStringLiteral("class");
    QTest::newRow("struct") << QStringLiteral("struct") << 300 << QStringLiteral("type");
    QTest::newRow("enumeration") << QStringLiteral("enumeration") << 300 << QStringLiteral("type");
    QTest::newRow("operation") << QStringLiteral("operation") << 300 << QStringLiteral("operation");
    QTest::newRow("class of megabytes") << QStringLiteral("class") << 4 * 1024 * 1024 << QStringLiteral("class");
}

// A class, struct, type or operation name longer than a file name allows refuses its package
// before any text is made from it (the name would be written several times over); the other
// packages are written and the message gives the start and end of the name.
void TestIdlExporter::overlongElementNames()
{
    QFETCH(QString, kind);
    QFETCH(int, length);
    QFETCH(QString, named);
    // "Head" and "Tail" take up eight characters, and the filler is shortened by that amount so
    // that the whole name has exactly the wanted length. They mark the two ends that the message
    // has to show.
    const QString name = QStringLiteral("Head") + QString(length - 8, QLatin1Char('x')) + QStringLiteral("Tail");
    auto bad = makePackage(QStringLiteral("Bad"));
    // The package also holds a class with a normal name. It is not written either: one overlong
    // name refuses the whole package, and no partial file is left.
    bad->addClass(makeClass(QStringLiteral("Fine")));
    if (kind == u"class") {
        bad->addClass(makeClass(name));
    } else if (kind == u"struct") {
        bad->addType(makeType(TypeKind::Structure, name));
    } else if (kind == u"enumeration") {
        bad->addType(makeEnum(name, {QStringLiteral("On")}));
    } else {
        auto cls = makeClass(QStringLiteral("Radar"));
        cls->operations.append(makeOperation(name));
        bad->addClass(cls);
    }
    auto good = makePackage(QStringLiteral("Good"));
    good->addClass(makeClass(QStringLiteral("Plain")));
    // A name of ordinary length but not a file name: still written.
    auto wide = makePackage(QStringLiteral("Wide"));
    wide->addClass(makeClass(QString(250, QLatin1Char('w'))));

    QTemporaryDir dir;
    const QDir out(dir.path());
    IdlExporter e;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to export \"Bad\"")));
    QCOMPARE(e.exportAll({bad, good, wide}, out), 2);
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("Bad_PSM.idl"))));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("Good_PSM.idl"))));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("Wide_PSM.idl"))));
    QCOMPARE(e.failedFiles.size(), 1);
    QCOMPARE(e.failedFiles.at(0).path, out.filePath(QStringLiteral("Bad_PSM.idl")));
    const QString reason = e.failedFiles.at(0).reason;
    QVERIFY2(reason.startsWith(named + QStringLiteral(" Head")), qPrintable(reason.left(300)));
    QVERIFY2(reason.endsWith(QStringLiteral(": name longer than a file name allows")), qPrintable(reason.left(300)));
    // A name of 300 characters is quoted in full. The one of megabytes is shortened to its start,
    // its end and its length, so that the reason stays below 400 characters.
    if (length > 1024) {
        QVERIFY2(reason.size() < 400, qPrintable(reason.left(400)));
        QVERIFY(reason.contains(QStringLiteral("Tail (%1 characters)").arg(length)));
    } else {
        QVERIFY(reason.contains(name));
    }

    // Called for the one package, the same refusal.
    IdlExporter single;
    QVERIFY(!single.exportSubsystem(bad, out));
    // For a single package lastError gives the general text with the path; the explanation with
    // the name is found in failedFiles of exportAll.
    QCOMPARE(single.lastError, QStringLiteral("Cannot write file: %1").arg(out.filePath(QStringLiteral("Bad_PSM.idl"))));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("Bad_PSM.idl"))));
}

// A type of a package refused for its name is missing where it is used: its name of
// megabytes is not copied into the files of the packages that use it.
void TestIdlExporter::typesOfRefusedPackagesAreMissing()
{
    const QString longName = QString(2 * 1024 * 1024, QLatin1Char('L'));
    auto refused = makePackage(longName);
    refused->addClass(makeClass(QStringLiteral("Point")));
    auto user = makePackage(QStringLiteral("User"));
    auto cls = makeClass(QStringLiteral("Track"));
    // The reference names the refused package, so without a special check its module, two million
    // characters long, would be written here and again in an include.
    cls->addAttribute(makeAttribute(QStringLiteral("at"), QStringLiteral("Point"), longName));
    user->addClass(cls);

    QTemporaryDir dir;
    const QDir out(dir.path());
    IdlExporter e;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to export \"LLLL")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("User_PSM.idl with 1 unresolved type")));
    QCOMPARE(e.exportAll({refused, user}, out), 1);
    const QString text = readFile(out.filePath(QStringLiteral("User_PSM.idl")));
    QVERIFY(text.contains(QStringLiteral("/* MISSING TYPE */ A_at;")));
    // The limit is generous for one small struct and far below the length of the name, so a single
    // copy of the name would exceed it.
    QVERIFY2(text.size() < 4000, qPrintable(QString::number(text.size())));
}

void TestIdlExporter::uncreatableOutputDirectory()
{
    QTemporaryDir dir;
    // An ordinary file stands where the path needs a directory. Creating "file/sub" then fails for
    // every user, which a directory without write permission would not guarantee for root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto p = makePackage(QStringLiteral("P"));
    p->addClass(makeClass(QStringLiteral("C")));
    IdlExporter e;
    const QDir out(dir.filePath(QStringLiteral("file/sub")));
    QCOMPARE(e.exportAll({p}, out), 0);
    // The directory is checked once for the whole run, so no package is tried and the error names
    // the absolute path of the directory and not of a file.
    QCOMPARE(e.lastError, QStringLiteral("Cannot create output directory: %1").arg(out.absolutePath()));
}

void TestIdlExporter::exportSubsystemFailures()
{
    QTemporaryDir dir;
    IdlExporter e;
    QVERIFY(!e.exportSubsystem(nullptr, QDir(dir.path())));
    QCOMPARE(e.lastError, QStringLiteral("Null subsystem provided"));

    // A package excluded by its name is not an error: the result is false and lastError stays
    // empty. It is cleared beforehand because it still holds the text about the null package.
    auto skipped = makePackage(QStringLiteral("TopLevel"));
    skipped->addClass(makeClass(QStringLiteral("C")));
    e.lastError.clear();
    QVERIFY(!e.exportSubsystem(skipped, QDir(dir.path())));
    QVERIFY(e.lastError.isEmpty());

    // A folder where the file should go cannot be opened for writing, not even by root.
    auto p = makePackage(QStringLiteral("Blocked"));
    p->addClass(makeClass(QStringLiteral("C")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Blocked_PSM.idl")));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Blocked_PSM.idl"));
    QVERIFY(!e.exportSubsystem(p, QDir(dir.path())));
    QCOMPARE(e.lastError, QStringLiteral("Cannot open file for writing: %1").arg(path));
    // The counters rise after a successful write; a package that fails leaves them at 0.
    QCOMPARE(e.exportedFileCount + e.exportedClassCount, 0);

    // exportAll turns the error of the single package into a warning and goes on, and the package
    // is missing from the return value.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("IdlExporter: Failed to export .*Blocked.*"
                                                           " - .*Cannot open file for writing.*")));
    QCOMPARE(e.exportAll({p}, QDir(dir.path())), 0);
}

void TestIdlExporter::writeErrorAfterOpen()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Full_PSM.idl"));
    // The earlier file holds nine bytes, well under the limit set below. It shows whether a failed
    // export damages what was there before.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous\n");
    old.close();
    auto p = makePackage(QStringLiteral("Full"));
    p->addClass(makeClass(QStringLiteral("C")));

    // A file size limit makes the write fail after the open, as a full disk would.
    IdlExporter e;
    // Both results start with values that the checks below reject, so a call that never assigned
    // its result would be noticed.
    bool single = true;
    int all = -1;
    {
        // The limit applies to the whole process, so it is held for this block alone. The checks
        // stand behind the block, where reading files and writing the test log are no longer
        // affected. The includes and the header comment alone exceed 100 bytes, so the export
        // cannot fit.
        const test::FileSizeLimit limit(100);
        QVERIFY(limit.isActive());
        single = e.exportSubsystem(p, QDir(dir.path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to export")));
        all = e.exportAll({p}, QDir(dir.path()));
    }

    QVERIFY(!single);
    QCOMPARE(all, 0);
    QCOMPARE(e.lastError, QStringLiteral("Cannot write file: %1").arg(path));
    QCOMPARE(e.exportedFileCount, 0);
    QCOMPARE(e.exportedClassCount, 0);
    // The list belongs to exportAll: the package failed twice, once on its own and once in the
    // run, yet there is one entry.
    QCOMPARE(e.failedFiles.size(), 1);
    // The previous file is kept whole and no temporary file stays.
    QCOMPARE(readFile(path), QStringLiteral("previous\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The main function sets up an application object without a GUI, so the test needs no display. The
// .moc file has to be included because the class with Q_OBJECT is declared in a .cpp file and not
// in a header.
QTEST_GUILESS_MAIN(TestIdlExporter)
#include "tst_idlexporter.moc"
