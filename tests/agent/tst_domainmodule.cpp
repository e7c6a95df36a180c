// Reading a whole domain module object: members in order, defaults, lenient typing, and the
// record's value semantics.
#include "DomainModuleText.h"
#include "TestSupport.h"

#include "agent/DomainModule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using quillmar::test::moduleLines;

namespace quillmar {

// Checks how a JSON object becomes module records, mainly through one table-driven test. Each row
// of fromJson_data holds JSON text and the expected lines; fromJson parses the text, reads the
// module and has moduleLines flatten it to strings, so a single list comparison covers field
// values, defaults and order. The other two tests build records directly, without JSON, to check
// what a default-constructed record holds and that changing a copy leaves the original alone.
class TestDomainModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    // Qt Test runs init before every row of a data-driven test, so the setting is renewed for each
    // row.
    void init() { test::failOnUnexpectedWarnings(); }

    void fromJson_data();
    void fromJson();
    void defaultRecordsAreEmpty();
    void copiesAreIndependent();
};

void TestDomainModule::fromJson_data()
{
    // fromJson fetches both columns by these names and types; a change here has to be made there
    // too.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    // The module line is there even for an empty object, with name and description empty between
    // the bars. Lists without entries add no lines.
    QTest::newRow("empty object") << QByteArray("{}") << QStringList{QStringLiteral("module|||deps=")};

    // Two leading blanks mark a child of the record above it. The digits after optkey are
    // optional, then key: id has optional false and key true, giving 01, and note has optional
    // true and no key, giving 10. L_High has no description, so its line ends in an empty field.
    QTest::newRow("every member")
        << QByteArray(R"({"name":"Alarms","description":"Alarm handling","dependencies":["LDM_Common","LDM_Primitive"],
            "typedefs":[{"name":"T_Count","baseType":"uint32","description":"a count"}],
            "enumerations":[{"name":"T_Severity","description":"how bad","values":[{"name":"L_Low","description":"low"},{"name":"L_High"}]}],
            "structures":[{"name":"C_Alarm","description":"one alarm","baseType":"C_Base","isAbstract":true,
                "attributes":[{"name":"id","type":"T_Id","description":"key","optional":false,"key":true},
                              {"name":"note","type":"string","optional":true}]}],
            "topics":[{"name":"KC_Alarm","structType":"C_Alarm","description":"alarms","pattern":"Command"}],
            "useCases":[{"name":"Raise","description":"raise one","actors":["Crew","System"],"steps":["a","b"],
                "preconditions":["p"],"postconditions":["q"]}],
            "interactions":[{"name":"Flow","description":"d","messages":[{"from":"A","to":"B","message":"m","topic":"KC_Alarm"}]}],
            "relationships":[{"source":"C_Alarm","target":"C_Base","sourceRole":"s","targetRole":"t",
                "sourceMultiplicity":"1","targetMultiplicity":"*","type":"composition","description":"owns"}]})")
        << QStringList{QStringLiteral("module|Alarms|Alarm handling|deps=LDM_Common,LDM_Primitive"),
                       QStringLiteral("typedef|T_Count|uint32|a count"),
                       QStringLiteral("enum|T_Severity|how bad"),
                       QStringLiteral("  value|L_Low|low"),
                       QStringLiteral("  value|L_High|"),
                       QStringLiteral("struct|C_Alarm|one alarm|C_Base|abstract=1"),
                       QStringLiteral("  attr|id|T_Id|key|optkey=01"),
                       QStringLiteral("  attr|note|string||optkey=10"),
                       QStringLiteral("topic|KC_Alarm|C_Alarm|alarms|Command"),
                       QStringLiteral("usecase|Raise|raise one|actors=Crew,System|steps=a,b|pre=p|post=q"),
                       QStringLiteral("interaction|Flow|d"),
                       QStringLiteral("  message|A|B|m|KC_Alarm"),
                       QStringLiteral("rel|C_Alarm|C_Base|s|t|1|*|composition|owns")};

    // An absent, null or wrongly typed pattern reads as Status, but an empty string is a valid
    // string and stays empty, as topic D shows. The relationship type follows the same rule with
    // association as its default.
    QTest::newRow("topic pattern and relationship type defaults")
        << QByteArray(R"({"topics":[{"name":"A"},{"name":"B","pattern":null},{"name":"C","pattern":7},{"name":"D","pattern":""}],
            "relationships":[{"source":"X"},{"source":"Y","type":""},{"source":"Z","type":false}]})")
        << QStringList{QStringLiteral("module|||deps="),
                       QStringLiteral("topic|A|||Status"),
                       QStringLiteral("topic|B|||Status"),
                       QStringLiteral("topic|C|||Status"),
                       QStringLiteral("topic|D|||"),
                       QStringLiteral("rel|X||||||association|"),
                       QStringLiteral("rel|Y|||||||"),
                       QStringLiteral("rel|Z||||||association|")};

    // Flags are true for a JSON true, not for a string or number that looks like it: "true" and 1
    // both read false here.
    QTest::newRow("flags given as strings read false")
        << QByteArray(R"({"structures":[{"name":"S","isAbstract":"true","attributes":[{"name":"a","optional":"true","key":1}]}]})")
        << QStringList{QStringLiteral("module|||deps="), QStringLiteral("struct|S|||abstract=0"),
                       QStringLiteral("  attr|a|||optkey=00")};

    // A wrong type in place of a list gives an empty list, so dependencies, structures and actors
    // add nothing. A wrong type inside a list keeps its place as an empty entry: "E" becomes a
    // nameless enumeration, "v" and 3 become two empty values, and step 1 becomes the empty text
    // before "two".
    QTest::newRow("mistyped members read as defaults")
        << QByteArray(R"({"name":5,"description":["x"],"dependencies":"LDM_Common","enumerations":["E",{"name":"F","values":["v",3]}],
            "structures":{"name":"S"},"useCases":[{"name":"U","actors":"Crew","steps":[1,"two"]}]})")
        << QStringList{QStringLiteral("module|||deps="),
                       QStringLiteral("enum||"),
                       QStringLiteral("enum|F|"),
                       QStringLiteral("  value||"),
                       QStringLiteral("  value||"),
                       QStringLiteral("usecase|U||actors=|steps=,two|pre=|post=")};

    // The 3 turns into an empty string and is not dropped, so B stays at index 2.
    QTest::newRow("non-string dependency keeps its place")
        << QByteArray(R"({"dependencies":["A",3,"B"]})") << QStringList{QStringLiteral("module|||deps=A,,B")};

    // Keys are compared exactly. The structure is still read, but without a name and not abstract,
    // and Topics yields no topic at all.
    QTest::newRow("keys in another case or form are not read")
        << QByteArray(R"({"Name":"X","structures":[{"Name":"S","abstract":true}],"Topics":[{"name":"T"}]})")
        << QStringList{QStringLiteral("module|||deps="), QStringLiteral("struct||||abstract=0")};

    // The list is neither sorted nor merged by name: B, A, B stays three structures.
    QTest::newRow("records keep array order, duplicates included")
        << QByteArray(R"({"structures":[{"name":"B"},{"name":"A"},{"name":"B"}]})")
        << QStringList{QStringLiteral("module|||deps="), QStringLiteral("struct|B|||abstract=0"),
                       QStringLiteral("struct|A|||abstract=0"), QStringLiteral("struct|B|||abstract=0")};
}

void TestDomainModule::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Text that does not parse would give an empty object and so an empty module; this check
    // reports broken row data as what it is.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(moduleLines(DomainModule::fromJson(document.object())), expected);
}

// The defaults Status and association belong to reading JSON. A Topic or Relationship made in code
// starts with an empty pattern or type.
void TestDomainModule::defaultRecordsAreEmpty()
{
    const DomainModule::Attribute attribute;
    // A bool gets no value from default initialisation alone, so the record itself has to set both
    // flags to false.
    QVERIFY(!attribute.optional && !attribute.key && attribute.name.isEmpty());
    const DomainModule::Structure structure;
    QVERIFY(!structure.isAbstract && structure.attributes.isEmpty());
    const DomainModule::Topic topic;
    QVERIFY(topic.pattern.isEmpty());
    const DomainModule::Relationship relationship;
    QVERIFY(relationship.type.isEmpty());
}

// Qt containers share their data until one side writes, so the copy is changed at several depths
// and the original is checked after all the changes.
void TestDomainModule::copiesAreIndependent()
{
    DomainModule original;
    original.name = QStringLiteral("A");
    DomainModule::Structure structure;
    structure.name = QStringLiteral("S");
    structure.attributes.append(DomainModule::Attribute{QStringLiteral("a"), QStringLiteral("long"), QString(), false, false});
    original.structures.append(structure);

    DomainModule copy = original;
    // The write goes through two lists, the structures and the attributes inside one of them; both
    // have to detach from the original.
    copy.structures[0].attributes[0].name = QStringLiteral("changed");
    copy.structures.append(structure);
    copy.dependencies.append(QStringLiteral("LDM_Common"));

    QCOMPARE(original.structures.size(), 1);
    QCOMPARE(original.structures.at(0).attributes.at(0).name, QStringLiteral("a"));
    QVERIFY(original.dependencies.isEmpty());
}

} // namespace quillmar

// No application object is created; the tests work on values in memory.
QTEST_APPLESS_MAIN(quillmar::TestDomainModule)
#include "tst_domainmodule.moc"
