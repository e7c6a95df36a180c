/*
 * Checks how blocks and attributes read words from text, store what is added to them, and turn
 * themselves into labels, signatures and icon names. Each check builds fresh objects with
 * make_shared, sets fields or calls adders, then compares the public state or the returned text.
 * Checks that have a table take one row at a time from the slot of the same name ending in
 * "_data". The temporary home directory is set up once before the first check, and the process
 * state is reset before each row, so the checks can run in any order.
 */
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"

#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

// QFETCH and addColumn pass values through Qt's meta type system, which has to know these enums.
// The macro specialises a Qt template and so must stand at global scope, with the full names,
// before the first use in a column.
Q_DECLARE_METATYPE(quillmar::ClassModifier)
Q_DECLARE_METATYPE(quillmar::Visibility)

namespace {

// Builds a detached attribute: it has no parent until a block takes it through addAttribute().
RhapsodyAttribute::Ptr makeAttribute(const QString &name, const QString &stereotype = QString())
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    attribute->name = name;
    // Runs for a null string too, when the caller names no stereotype. keyAttributes() relies on
    // such an attribute not counting as a key.
    attribute->addStereotype(stereotype);
    return attribute;
}

} // namespace

// QTest runs the private slots in the order of their declaration. It treats initTestCase(), init()
// and names ending in "_data" specially and doesn't count them as tests, so a new table must be
// named exactly after its test.
class TestRhapsodyClass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void modifierWords_data();
    void modifierWords();
    void modifierTexts();
    void visibilityWords_data();
    void visibilityWords();
    void visibilityTexts();

    void newBlock();
    void newRecords();
    void addAttribute();
    void guidLists();
    void recordsAreCopied();
    void findAttribute();
    void keyAttributes();
    void blockIcon_data();
    void blockIcon();
    void blockToString();

    void newAttribute();
    void attributeIcon_data();
    void attributeIcon();
    void signature_data();
    void signature();
    void isCollection_data();
    void isCollection();

private:
    // A member and not a local, because QTemporaryDir deletes its directory when destroyed and the
    // directory has to last until the final test is done.
    QTemporaryDir m_home;
};

// QTest calls this once, before the first init(), so the warning check has to be switched on here
// as well. If QVERIFY fails here, QTest skips the test functions.
void TestRhapsodyClass::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Called before each test function and again before each row of a table. That matters for
// signature(), which adds to the shared GuidIndex on every row.
void TestRhapsodyClass::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// Letter case is ignored, but the whole text must match: "FINAL" gives Final, while "abstract "
// with its trailing space gives None.
void TestRhapsodyClass::modifierWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ClassModifier>("modifier");

    // The plain literals land in a QString column because QTestData converts const char * to
    // QString when streaming.
    QTest::newRow("Abstract") << "Abstract" << ClassModifier::Abstract;
    QTest::newRow("FINAL") << "FINAL" << ClassModifier::Final;
    QTest::newRow("static") << "static" << ClassModifier::Static;
    QTest::newRow("trailing space") << "abstract " << ClassModifier::None;
    QTest::newRow("empty") << "" << ClassModifier::None;
    QTest::newRow("other") << "sealed" << ClassModifier::None;
}

void TestRhapsodyClass::modifierWords()
{
    QFETCH(QString, text);
    QFETCH(ClassModifier, modifier);

    auto block = std::make_shared<RhapsodyClass>();
    // Starts from a value other than None, so the rows that expect None show that unknown text
    // resets the modifier instead of leaving it alone.
    block->modifier = ClassModifier::Final;
    block->setModifierFromString(text);
    QCOMPARE(block->modifier, modifier);
}

void TestRhapsodyClass::modifierTexts()
{
    QCOMPARE(classModifierToString(ClassModifier::None), QString());
    QCOMPARE(classModifierToString(ClassModifier::Abstract), QStringLiteral("Abstract"));
    QCOMPARE(classModifierToString(ClassModifier::Final), QStringLiteral("Final"));
    QCOMPARE(classModifierToString(ClassModifier::Static), QStringLiteral("Static"));
    // The cast yields a value outside the named ones, which must give the same empty text as None.
    QCOMPARE(classModifierToString(static_cast<ClassModifier>(8)), QString());
}

// A visibility can be written as an "i" name, a plain word or a UML sign, in any letter case.
// Other text falls back to Public, including " private", since the leading space is not trimmed.
void TestRhapsodyClass::visibilityWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Visibility>("visibility");

    QTest::newRow("iPublic") << "iPublic" << Visibility::Public;
    QTest::newRow("public") << "public" << Visibility::Public;
    QTest::newRow("+") << "+" << Visibility::Public;
    QTest::newRow("iProtected") << "iProtected" << Visibility::Protected;
    QTest::newRow("#") << "#" << Visibility::Protected;
    QTest::newRow("PRIVATE") << "PRIVATE" << Visibility::Private;
    QTest::newRow("-") << "-" << Visibility::Private;
    QTest::newRow("iPackage") << "iPackage" << Visibility::Package;
    QTest::newRow("~") << "~" << Visibility::Package;
    QTest::newRow("unknown") << "friend" << Visibility::Public;
    QTest::newRow("padded") << " private" << Visibility::Public;
    QTest::newRow("empty") << "" << Visibility::Public;
}

void TestRhapsodyClass::visibilityWords()
{
    QFETCH(QString, text);
    QFETCH(Visibility, visibility);
    QCOMPARE(stringToVisibility(text), visibility);
}

void TestRhapsodyClass::visibilityTexts()
{
    QCOMPARE(visibilityToString(Visibility::Public), QStringLiteral("public"));
    QCOMPARE(visibilityToString(Visibility::Protected), QStringLiteral("protected"));
    QCOMPARE(visibilityToString(Visibility::Private), QStringLiteral("private"));
    QCOMPARE(visibilityToString(Visibility::Package), QStringLiteral("package"));
    // An unnamed value reads as "public", in line with the fallback of stringToVisibility(). Class
    // modifiers differ here: they give empty text.
    QCOMPARE(visibilityToString(static_cast<Visibility>(7)), QStringLiteral("public"));
}

void TestRhapsodyClass::newBlock()
{
    auto block = std::make_shared<RhapsodyClass>();
    QCOMPARE(block->elementType, ElementType::Block);
    QCOMPARE(block->modifier, ClassModifier::None);
    QVERIFY(block->attributes.isEmpty());
    QVERIFY(block->baseClassGuids.isEmpty());
    QVERIFY(block->interfaceGuids.isEmpty());
    QVERIFY(block->operations.isEmpty());
    QVERIFY(block->associations.isEmpty());
}

void TestRhapsodyClass::newRecords()
{
    // A const object without an initialiser compiles only if its plain members have defaults.
    // Removing the default of one of the bools would therefore break the build here, not just the
    // checks below.
    const RhapsodyClass::AssociationInfo association;
    QVERIFY(!association.isComposition);
    QVERIFY(!association.isAggregation);
    QVERIFY(!association.isNavigable);
    QVERIFY(association.guid.isEmpty() && association.targetGuid.isEmpty()
            && association.inverseGuid.isEmpty() && association.sourceMultiplicity.isEmpty());

    const RhapsodyClass::OperationInfo operation;
    QVERIFY(operation.name.isEmpty() && operation.returnType.isEmpty());
    QVERIFY(operation.stereotypes.isEmpty() && operation.arguments.isEmpty());

    const RhapsodyClass::OperationInfo::Argument argument;
    QVERIFY(argument.name.isEmpty() && argument.type.isEmpty() && argument.direction.isEmpty());
}

// Null is skipped without a warning or a crash. Adding the same attribute twice lists it twice in
// attributes but only once in children, so the three calls leave sizes 2 and 1.
void TestRhapsodyClass::addAttribute()
{
    auto block = std::make_shared<RhapsodyClass>();
    auto attribute = makeAttribute(QStringLiteral("id"));
    block->addAttribute(nullptr);
    block->addAttribute(attribute);
    block->addAttribute(attribute);
    QCOMPARE(block->attributes.size(), 2);
    QCOMPARE(block->children.size(), 1);
    // The link to the parent is weak, so it must be locked before comparing. The block is
    // converted to the base pointer because QCOMPARE wants the same type on both sides.
    QCOMPARE(attribute->parent.lock(), RhapsodyElement::Ptr(block));
}

// Empty guids and exact repeats are dropped, and letter case counts. The four inputs "", "g1",
// "g1" and "G1" leave "g1" and "G1", in the order of adding.
void TestRhapsodyClass::guidLists()
{
    auto block = std::make_shared<RhapsodyClass>();
    for (const QString &guid : {QString(), QStringLiteral("g1"), QStringLiteral("g1"), QStringLiteral("G1")}) {
        block->addBaseClassGuid(guid);
        block->addInterfaceGuid(guid);
    }
    const QStringList expected{QStringLiteral("g1"), QStringLiteral("G1")};
    QCOMPARE(block->baseClassGuids, expected);
    QCOMPARE(block->interfaceGuids, expected);
}

// Operations and associations are stored by value. Unlike the guid lists, operations are not
// checked for repeats, so adding the same one twice gives two entries.
void TestRhapsodyClass::recordsAreCopied()
{
    auto block = std::make_shared<RhapsodyClass>();
    RhapsodyClass::OperationInfo operation;
    operation.name = QStringLiteral("start");
    RhapsodyClass::OperationInfo::Argument argument;
    argument.name = QStringLiteral("speed");
    argument.type = QStringLiteral("int");
    argument.direction = QStringLiteral("in");
    operation.arguments.append(argument);
    block->addOperation(operation);
    block->addOperation(operation);
    // Changes the local after it was added. The stored operation must still be called "start",
    // which shows that the block shares nothing with its caller.
    operation.name = QStringLiteral("changed");

    RhapsodyClass::AssociationInfo association;
    association.targetGuid = QStringLiteral("t");
    association.isComposition = true;
    block->addAssociation(association);
    association.targetGuid = QStringLiteral("changed");

    QCOMPARE(block->operations.size(), 2);
    QCOMPARE(block->operations.first().name, QStringLiteral("start"));
    QCOMPARE(block->operations.first().arguments.first().direction, QStringLiteral("in"));
    QCOMPARE(block->associations.size(), 1);
    QCOMPARE(block->associations.first().targetGuid, QStringLiteral("t"));
    QVERIFY(block->associations.first().isComposition);
}

// Names need not be unique: the attribute added first wins. The search respects letter case, and a
// miss or an empty name gives a null pointer.
void TestRhapsodyClass::findAttribute()
{
    auto block = std::make_shared<RhapsodyClass>();
    auto first = makeAttribute(QStringLiteral("speed"));
    auto second = makeAttribute(QStringLiteral("speed"));
    block->addAttribute(first);
    block->addAttribute(second);
    QCOMPARE(block->findAttribute(QStringLiteral("speed")), first);
    QVERIFY(!block->findAttribute(QStringLiteral("Speed")));
    QVERIFY(!block->findAttribute(QString()));
}

void TestRhapsodyClass::keyAttributes()
{
    auto block = std::make_shared<RhapsodyClass>();
    QVERIFY(!block->hasKeyAttributes());
    QVERIFY(block->keyAttributes().isEmpty());

    auto plain = makeAttribute(QStringLiteral("value"));
    auto key1 = makeAttribute(QStringLiteral("id"), QStringLiteral("Key"));
    auto key2 = makeAttribute(QStringLiteral("site"), QStringLiteral("KEY"));
    // The keys go in as "site", then "id", with a plain attribute between them, so that the result
    // shows the order of adding and not an order by name.
    block->addAttribute(key2);
    block->addAttribute(plain);
    block->addAttribute(key1);
    QVERIFY(block->hasKeyAttributes());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // separate macro arguments.
    QCOMPARE(block->keyAttributes(), (QList<RhapsodyAttribute::Ptr>{key2, key1}));
}

// One icon is chosen by rank, not by the order of the stereotypes. Domain beats psm even when psm
// comes first, psm beats pim, and pim beats the abstract modifier, which shows only when none of
// the three is present.
void TestRhapsodyClass::blockIcon_data()
{
    QTest::addColumn<QStringList>("stereotypes");
    QTest::addColumn<bool>("abstract");
    QTest::addColumn<QString>("icon");

    QTest::newRow("plain") << QStringList() << false << "block";
    QTest::newRow("abstract") << QStringList() << true << "block-abstract";
    QTest::newRow("psm and domain") << QStringList{"psm", "domain"} << false << "block-domain";
    QTest::newRow("abstract pim") << QStringList{"pim"} << true << "block-pim";
    QTest::newRow("PIM and Psm") << QStringList{"PIM", "Psm"} << false << "block-psm";
    QTest::newRow("other stereotype") << QStringList{"key"} << false << "block";
}

void TestRhapsodyClass::blockIcon()
{
    QFETCH(QStringList, stereotypes);
    QFETCH(bool, abstract);
    QFETCH(QString, icon);

    auto block = std::make_shared<RhapsodyClass>();
    block->stereotypes = stereotypes;
    if (abstract)
        block->modifier = ClassModifier::Abstract;
    QCOMPARE(block->iconName(), icon);
}

// The text grows by optional parts: stereotypes in guillemet-like brackets, then the attribute
// count. A part with nothing to show disappears together with its brackets.
void TestRhapsodyClass::blockToString()
{
    auto block = std::make_shared<RhapsodyClass>();
    block->name = QStringLiteral("Pump");
    QCOMPARE(block->toString(), QStringLiteral("[Block] Pump"));

    block->addStereotype(QStringLiteral("a"));
    block->addStereotype(QStringLiteral("b"));
    QCOMPARE(block->toString(), QStringLiteral("[Block] Pump <<a, b>>"));

    for (int i = 0; i < 3; ++i)
        block->addAttribute(makeAttribute(QString::number(i)));
    QCOMPARE(block->toString(), QStringLiteral("[Block] Pump <<a, b>> (3 attributes)"));
}

// The defaults fit the other rules: Public is also what unknown visibility text gives, and a
// multiplicity of "1" is left out of the signature.
void TestRhapsodyClass::newAttribute()
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    QCOMPARE(attribute->elementType, ElementType::Attribute);
    QVERIFY(attribute->type.name.isEmpty() && attribute->type.guid.isEmpty());
    QCOMPARE(attribute->visibility, Visibility::Public);
    QCOMPARE(attribute->multiplicity, QStringLiteral("1"));
    QVERIFY(attribute->defaultValue.isEmpty());
    QVERIFY(!attribute->isStatic && !attribute->isReadOnly && !attribute->isDerived);
}

// A key stereotype in any letter case overrides the visibility. Package has no icon of its own and
// gets the general "attribute".
void TestRhapsodyClass::attributeIcon_data()
{
    QTest::addColumn<Visibility>("visibility");
    QTest::addColumn<QString>("stereotype");
    QTest::addColumn<QString>("icon");

    QTest::newRow("public") << Visibility::Public << "" << "attribute-public";
    QTest::newRow("protected") << Visibility::Protected << "" << "attribute-protected";
    QTest::newRow("private") << Visibility::Private << "" << "attribute-private";
    QTest::newRow("package") << Visibility::Package << "" << "attribute";
    QTest::newRow("private Key") << Visibility::Private << "Key" << "attribute-key";
    QTest::newRow("package key") << Visibility::Package << "key" << "attribute-key";
}

void TestRhapsodyClass::attributeIcon()
{
    QFETCH(Visibility, visibility);
    QFETCH(QString, stereotype);
    QFETCH(QString, icon);

    auto attribute = makeAttribute(QStringLiteral("a"), stereotype);
    attribute->visibility = visibility;
    QCOMPARE(attribute->iconName(), icon);
}

// The signature is put together as sign, name, ": type", "[multiplicity]", "= default" and
// "{key}". Empty parts vanish with their punctuation, and the key mark is written in lower case
// however the stereotype was spelled.
void TestRhapsodyClass::signature_data()
{
    QTest::addColumn<Visibility>("visibility");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("typeGuid");
    QTest::addColumn<QString>("typePackage");
    QTest::addColumn<QString>("multiplicity");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("stereotype");
    QTest::addColumn<QString>("expected");

    QTest::newRow("public key") << Visibility::Public << "T_Id" << "" << "P" << "1" << "" << "key"
                                << "+id: P::T_Id {key}";
    // Without a type name or guid the colon goes too. A default of "0" is text that is not empty,
    // so it is still shown.
    QTest::newRow("private collection") << Visibility::Private << "" << "" << "" << "*" << "0" << ""
                                        << "-id [*] = 0";
    QTest::newRow("protected Key") << Visibility::Protected << "int" << "" << "" << "0..1" << ""
                                   << "Key" << "#id: int [0..1] {key}";
    QTest::newRow("package empty multiplicity") << Visibility::Package << "" << "" << "" << "" << ""
                                                << "" << "~id";
    // With no name and no index entry, the guid stands in for the type: the twelve characters are
    // cut to the first eight plus "...", and the package P is left out.
    QTest::newRow("unknown guid only") << Visibility::Public << "" << "0123456789ab" << "P" << "1"
                                       << "" << "" << "+id: 01234567...";
    // The lookup ignores the "GUID " prefix, so this finds the entry stored as "known-1". The
    // entry supplies the name Speed, and the package P comes from the type reference itself.
    QTest::newRow("known guid only") << Visibility::Public << "" << "GUID known-1" << "P" << "1"
                                     << "" << "" << "+id: P::Speed";
}

void TestRhapsodyClass::signature()
{
    QFETCH(Visibility, visibility);
    QFETCH(QString, typeName);
    QFETCH(QString, typeGuid);
    QFETCH(QString, typePackage);
    QFETCH(QString, multiplicity);
    QFETCH(QString, defaultValue);
    QFETCH(QString, stereotype);
    QFETCH(QString, expected);

    // Has to be in the index before signature() is called, because the row with only a known guid
    // takes its type name from here.
    GuidIndex::instance().addEntry(QStringLiteral("known-1"), QStringLiteral("IType"),
                                   QStringLiteral("Speed"), QString());
    auto attribute = makeAttribute(QStringLiteral("id"), stereotype);
    attribute->visibility = visibility;
    attribute->type = TypeReference(typeName, typeGuid);
    attribute->type.subsystem = typePackage;
    attribute->multiplicity = multiplicity;
    attribute->defaultValue = defaultValue;
    QCOMPARE(attribute->signature(), expected);
    // toString() must stay the signature with a fixed prefix, so a change to one shows up in both.
    QCOMPARE(attribute->toString(), QStringLiteral("[Attribute] ") + expected);
}

// The upper bound decides: "*" or a number above 1 makes a collection, so "0..2" is one and "0..1"
// is not. A "*" is accepted whatever stands before the dots, as in "n..*", but "..5" lacks its
// lower bound and "1..2..3" has one part too many, so both give false.
void TestRhapsodyClass::isCollection_data()
{
    QTest::addColumn<QString>("multiplicity");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("*") << "*" << true;
    QTest::newRow("0..*") << "0..*" << true;
    QTest::newRow("1..*") << "1..*" << true;
    QTest::newRow("1..1") << "1..1" << false;
    QTest::newRow("0..1") << "0..1" << false;
    QTest::newRow("0..2") << "0..2" << true;
    QTest::newRow("2..5") << "2..5" << true;
    QTest::newRow("3..*") << "3..*" << true;
    QTest::newRow("n..*") << "n..*" << true;
    QTest::newRow("*..3") << "*..3" << true;
    QTest::newRow("2*") << "2*" << false;
    QTest::newRow("..5") << "..5" << false;
    QTest::newRow("1..n") << "1..n" << false;
    QTest::newRow("1..2..3") << "1..2..3" << false;
    QTest::newRow("abc") << "abc" << false;
    // 1000000000000 is beyond the largest 32-bit int, 2147483647. The conversion fails, and the
    // text counts as unreadable, like "abc".
    QTest::newRow("bound too large") << "0..1000000000000" << false;
    QTest::newRow("number too large") << "1000000000000" << false;
    // Number reading follows QString::toInt, which skips surrounding white space.
    QTest::newRow("padded") << " 2" << true;
}

void TestRhapsodyClass::isCollection()
{
    QFETCH(QString, multiplicity);
    QFETCH(bool, expected);

    auto attribute = makeAttribute(QStringLiteral("a"));
    attribute->multiplicity = multiplicity;
    QCOMPARE(attribute->isCollection(), expected);
}

// Creates a QCoreApplication only, so the test runs without a display. The moc include is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRhapsodyClass)
#include "tst_rhapsodyclass.moc"
