/*
 * Checks how a Rhapsody type and a reference to one turn into text, compare and hold literals. Qt
 * Test runs initTestCase once and init before each test, once per row where a `_data` table
 * exists; the test then fetches its row's columns by name, so the names in both must match. Types
 * and references are built locally in each test. The GUID index is shared by the whole process, so
 * the tests that need a known GUID enter it themselves after init has reset that state.
 */
#include "model/RhapsodyType.h"
#include "model/TypeReference.h"
#include "parser/GuidIndex.h"

#include "ScalingSupport.h"
#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

// Lets TypeKind be a column of the data tables. The macro specializes a Qt template, so it has to
// stand outside the namespace, with the full name, and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(quillmar::TypeKind)

class TestRhapsodyType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void kindWords_data();
    void kindWords();
    void kindTexts_data();
    void kindTexts();
    void newType();
    void enumerationSwitchIsOneWay();
    void toStringByKind_data();
    void toStringByKind();
    void literals();
    void manyLiteralsAddInLinearTime();
    void enumLiteral();

    void referenceDefaults();
    void referenceEquality_data();
    void referenceEquality();
    void displayString_data();
    void displayString();
    void qualifiedName_data();
    void qualifiedName();

private:
    // A member, not a local, so that the folder given to isolateEnvironment exists until the last
    // test has run; it is removed with the test object.
    QTemporaryDir m_home;
};

// When a check fails in here, Qt Test runs none of the tests, so nothing works on an environment
// that was not set up.
void TestRhapsodyType::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestRhapsodyType::init()
{
    test::failOnUnexpectedWarnings();
    // Drops what the row before left in process-wide objects such as the GUID index; without it a
    // row could pass on another row's entries.
    test::resetProcessState();
}

// Case does not count, so "STRUCTURE" and "structure" give the same kind, but the rest of the word
// must match. An unknown word is no error: it gives Unspecified.
void TestRhapsodyType::kindWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TypeKind>("kind");

    QTest::newRow("typedef") << "typedef" << TypeKind::Typedef;
    QTest::newRow("Typedef") << "Typedef" << TypeKind::Typedef;
    QTest::newRow("enumeration") << "Enumeration" << TypeKind::Enumeration;
    QTest::newRow("Struct") << "Struct" << TypeKind::Structure;
    QTest::newRow("STRUCTURE") << "STRUCTURE" << TypeKind::Structure;
    QTest::newRow("structure") << "structure" << TypeKind::Structure;
    QTest::newRow("union") << "Union" << TypeKind::Union;
    QTest::newRow("language") << "language" << TypeKind::Language;
    // "Struct" is taken as a short form of "Structure", yet there is no such short form for
    // "Enumeration".
    QTest::newRow("enum") << "enum" << TypeKind::Unspecified;
    // The text is not trimmed, so one leading space is enough to make a known word unknown.
    QTest::newRow("leading space") << " typedef" << TypeKind::Unspecified;
    QTest::newRow("empty") << "" << TypeKind::Unspecified;
}

void TestRhapsodyType::kindWords()
{
    QFETCH(QString, text);
    QFETCH(TypeKind, kind);
    QCOMPARE(stringToTypeKind(text), kind);
}

// The kind column is an int so that the table can hold numbers outside the enumeration: 9 and -1
// must come out as Unspecified with the plain icon. The rows also pin the numbers 0 to 5 to their
// kinds, so reordering the enumerators fails here. Union and Language have texts of their own but
// share the "type" icon.
void TestRhapsodyType::kindTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");

    QTest::newRow("0") << 0 << "Unspecified" << "type";
    QTest::newRow("1") << 1 << "Typedef" << "typedef";
    QTest::newRow("2") << 2 << "Enumeration" << "enumeration";
    QTest::newRow("3") << 3 << "Structure" << "structure";
    QTest::newRow("4") << 4 << "Union" << "type";
    QTest::newRow("5") << 5 << "Language" << "type";
    QTest::newRow("9") << 9 << "Unspecified" << "type";
    QTest::newRow("-1") << -1 << "Unspecified" << "type";
}

void TestRhapsodyType::kindTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, icon);

    QCOMPARE(typeKindToString(static_cast<TypeKind>(kind)), text);
    auto type = std::make_shared<RhapsodyType>();
    // Written straight to the field, past setKind, so the element type stays as constructed and
    // the icon can depend on nothing but the kind.
    type->kind = static_cast<TypeKind>(kind);
    QCOMPARE(type->iconName(), icon);
}

// Pins the starting state other tests build on: the one-way switch begins at ElementType::Type,
// and the literal tests begin with an empty list.
void TestRhapsodyType::newType()
{
    auto type = std::make_shared<RhapsodyType>();
    QCOMPARE(type->elementType, ElementType::Type);
    QCOMPARE(type->kind, TypeKind::Unspecified);
    QVERIFY(type->baseType.isEmpty());
    QVERIFY(type->declaration.isEmpty());
    QVERIFY(type->multiplicity.isEmpty());
    QVERIFY(type->literals.isEmpty());
}

// setKind moves the element type to Enumeration but does not move it back. Traced: Structure
// leaves Type, Enumeration changes it to Enumeration, and Typedef then keeps Enumeration while the
// icon and the text follow the new kind.
void TestRhapsodyType::enumerationSwitchIsOneWay()
{
    auto type = std::make_shared<RhapsodyType>();
    type->name = QStringLiteral("Mode");
    type->setKind(TypeKind::Structure);
    QCOMPARE(type->elementType, ElementType::Type);

    type->setKind(TypeKind::Enumeration);
    QCOMPARE(type->elementType, ElementType::Enumeration);
    QCOMPARE(elementTypeToString(type->elementType), QStringLiteral("Enumeration"));

    // Gives the typedef something to show after the equals sign in the text checked below.
    type->baseType = QStringLiteral("int");
    type->setKind(TypeKind::Typedef);
    QCOMPARE(type->elementType, ElementType::Enumeration);
    QCOMPARE(type->iconName(), QStringLiteral("typedef"));
    QCOMPARE(type->toString(), QStringLiteral("[Typedef] Mode = int"));
}

// The kind decides what follows the name. An enumeration adds its literal count when it has
// literals, a typedef adds its base type when that is not empty, and the other kinds in the table
// add nothing.
void TestRhapsodyType::toStringByKind_data()
{
    QTest::addColumn<TypeKind>("kind");
    QTest::addColumn<QString>("baseType");
    QTest::addColumn<QStringList>("literals");
    QTest::addColumn<QString>("expected");

    const QStringList three{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("enumeration with literals") << TypeKind::Enumeration << "" << three
                                               << "[Enumeration] T (3 literals)";
    // The base type is set here to show that an enumeration leaves it out of its text.
    QTest::newRow("enumeration without literals")
        << TypeKind::Enumeration << "int" << QStringList() << "[Enumeration] T";
    QTest::newRow("typedef with base") << TypeKind::Typedef << "long" << QStringList()
                                       << "[Typedef] T = long";
    QTest::newRow("typedef without base") << TypeKind::Typedef << "" << QStringList() << "[Typedef] T";
    // Has both a base and three literals, so it fails if either suffix is added without looking at
    // the kind.
    QTest::newRow("structure with base") << TypeKind::Structure << "long" << three << "[Structure] T";
    QTest::newRow("unspecified") << TypeKind::Unspecified << "" << QStringList() << "[Unspecified] T";
}

void TestRhapsodyType::toStringByKind()
{
    QFETCH(TypeKind, kind);
    QFETCH(QString, baseType);
    QFETCH(QStringList, literals);
    QFETCH(QString, expected);

    auto type = std::make_shared<RhapsodyType>();
    type->name = QStringLiteral("T");
    type->setKind(kind);
    type->baseType = baseType;
    // The results are not checked: the names in the table differ from one another, so three names
    // must give the count 3.
    for (const QString &literal : literals)
        type->addLiteral(literal);
    QCOMPARE(type->toString(), expected);
}

// addLiteral returns whether the list grew. It refuses an empty name and one already present, and
// it compares case exactly, so "On" and "ON" are two literals, kept in the order they were added.
void TestRhapsodyType::literals()
{
    auto type = std::make_shared<RhapsodyType>();
    QVERIFY(!type->addLiteral(QString()));
    QVERIFY(type->addLiteral(QStringLiteral("On")));
    QVERIFY(!type->addLiteral(QStringLiteral("On")));
    QVERIFY(type->addLiteral(QStringLiteral("ON")));
    QCOMPARE(type->literals, (QStringList{QStringLiteral("On"), QStringLiteral("ON")}));
    QVERIFY(type->hasLiteral(QStringLiteral("ON")));
    QVERIFY(!type->hasLiteral(QStringLiteral("on")));

    // A list set without addLiteral is what counts from then on.
    type->literals = {QStringLiteral("Off"), QStringLiteral("Idle")};
    // Fails if hasLiteral still answers from names remembered before the list was assigned.
    QVERIFY(!type->hasLiteral(QStringLiteral("On")));
    QVERIFY(!type->addLiteral(QStringLiteral("Idle")));
    QVERIFY(type->addLiteral(QStringLiteral("On")));
    // The list grows here without addLiteral, and the next call must still find "Busy" instead of
    // adding it a second time.
    type->literals.append(QStringLiteral("Busy"));
    QVERIFY(!type->addLiteral(QStringLiteral("Busy")));
    QCOMPARE(type->literals, (QStringList{QStringLiteral("Off"), QStringLiteral("Idle"), QStringLiteral("On"),
                                          QStringLiteral("Busy")}));
}

// Times 40000 and 320000 literals and allows the larger run 24 times the smaller plus 20 ms. If
// the small run takes 0.010 s, the limit is 0.26 s: linear growth needs about 0.08 s and passes,
// quadratic growth needs about 0.64 s and fails. That leaves room for noise on both sides.
void TestRhapsodyType::manyLiteralsAddInLinearTime()
{
    // Each name is looked up in an index, not compared with every literal before it: eight
    // times the literals take about eight times as long, not sixty-four.
    const auto seconds = [](int count) {
        // The names are made before the clock is read, so formatting them does not count as time
        // spent in addLiteral.
        QStringList names;
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("L_Literal_%1").arg(i);
        auto type = std::make_shared<RhapsodyType>();
        const double start = quillmar::test::threadSeconds();
        for (const QString &name : std::as_const(names))
            type->addLiteral(name);
        // Every name once more: each is refused.
        for (const QString &name : std::as_const(names))
            type->addLiteral(name);
        const double spent = quillmar::test::threadSeconds() - start;
        // A wrong size means a name was lost or entered twice. The run then returns -1.0, which no
        // real time can be.
        return type->literals.size() == count ? spent : -1.0;
    };
    // Both sizes hold more than a core's own caches; each runs once before it is timed, then
    // they run in turns and the fastest run of each counts.
    quillmar::test::keepFreedMemory();
    const int small = 40000;
    const int factor = 8;
    seconds(small);
    seconds(factor * small);
    // Starts above any real run, so the first one replaces it. As the minimum is kept, a single
    // -1.0 also survives the later runs and reaches the check after the loop.
    double smallTime = 1e9;
    double largeTime = 1e9;
    for (int run = 0; run < 3; ++run) {
        smallTime = qMin(smallTime, seconds(small));
        largeTime = qMin(largeTime, seconds(factor * small));
    }
    // Has to come before the ratio: a largeTime of -1.0 would pass that comparison.
    QVERIFY(smallTime >= 0 && largeTime >= 0);
    // The fixed 0.020 s keeps a very short small run from making the limit so tight that timer
    // noise breaks it.
    QVERIFY2(largeTime < 24 * smallTime + 0.020,
             qPrintable(QStringLiteral("%1 literals: %2 s, %3 literals: %4 s")
                            .arg(small).arg(smallTime).arg(factor * small).arg(largeTime)));
}

// hasValue tells a literal without a value from one whose value is 0, since value reads 0 in both
// cases. The text shortens the GUID to its first eight characters, so "1234567890" shows as
// "12345678...".
void TestRhapsodyType::enumLiteral()
{
    auto literal = std::make_shared<RhapsodyEnumLiteral>();
    literal->name = QStringLiteral("On");
    literal->guid = QStringLiteral("1234567890");
    QCOMPARE(literal->elementType, ElementType::Literal);
    QVERIFY(!literal->hasValue);
    QCOMPARE(literal->value, 0);
    QCOMPARE(literal->iconName(), QStringLiteral("literal"));
    QCOMPARE(literal->toString(), QStringLiteral("[Literal] On (12345678...)"));
}

// The two-argument constructor fills name and GUID and leaves the other fields at their defaults;
// a copy carries the fields set later as well.
void TestRhapsodyType::referenceDefaults()
{
    const TypeReference empty;
    QVERIFY(empty.name.isEmpty() && empty.guid.isEmpty() && empty.metaclass.isEmpty()
            && empty.subsystem.isEmpty() && empty.fileName.isEmpty());
    QVERIFY(!empty.isResolved);

    TypeReference ref(QStringLiteral("T"), QStringLiteral("g"));
    QCOMPARE(ref.name, QStringLiteral("T"));
    QCOMPARE(ref.guid, QStringLiteral("g"));
    QVERIFY(ref.subsystem.isEmpty());
    ref.metaclass = QStringLiteral("Type");
    ref.isResolved = true;
    const TypeReference copy = ref;
    QCOMPARE(copy.metaclass, QStringLiteral("Type"));
    QVERIFY(copy.isResolved);
}

// When both sides have a GUID, it alone decides: "g1" equals "g1" under other names and packages,
// and "g1" differs from "G1" although name and package agree. When one or both lack a GUID, name
// and package must both match, again with exact case.
void TestRhapsodyType::referenceEquality_data()
{
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<QString>("guidA");
    QTest::addColumn<QString>("packageA");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<QString>("guidB");
    QTest::addColumn<QString>("packageB");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same guid, other names") << "A" << "g1" << "P" << "B" << "g1" << "Q" << true;
    QTest::newRow("guid case differs") << "A" << "g1" << "P" << "A" << "G1" << "P" << false;
    QTest::newRow("other guids, same name") << "A" << "g1" << "P" << "A" << "g2" << "P" << false;
    QTest::newRow("no guids, same name and package") << "A" << "" << "P" << "A" << "" << "P" << true;
    QTest::newRow("no guids, other packages") << "A" << "" << "P" << "A" << "" << "Q" << false;
    QTest::newRow("one guid, same name") << "A" << "g1" << "P" << "A" << "" << "P" << true;
    QTest::newRow("one guid, other name") << "A" << "g1" << "P" << "B" << "" << "P" << false;
    QTest::newRow("name case differs") << "A" << "" << "" << "a" << "" << "" << false;
}

void TestRhapsodyType::referenceEquality()
{
    QFETCH(QString, nameA);
    QFETCH(QString, guidA);
    QFETCH(QString, packageA);
    QFETCH(QString, nameB);
    QFETCH(QString, guidB);
    QFETCH(QString, packageB);
    QFETCH(bool, equal);

    TypeReference a(nameA, guidA);
    a.subsystem = packageA;
    // Metaclass, file name and resolved flag are made to differ between the two sides, so an
    // equality that looked at them would fail the rows that expect true.
    a.metaclass = QStringLiteral("Type");
    TypeReference b(nameB, guidB);
    b.subsystem = packageB;
    b.fileName = QStringLiteral("other.sbsx");
    b.isResolved = true;
    QCOMPARE(a == b, equal);
    // Checked both ways round because in the rows with one GUID the two sides take different
    // roles.
    QCOMPARE(b == a, equal);
}

// A name is shown with its package, unless the two are exactly equal. Without a name the GUID is
// looked up in the index; an unknown one is cut to eight characters and shown without the package.
// With neither name nor GUID the text is "<unresolved>", even when a package is set.
void TestRhapsodyType::displayString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name in package") << "T" << "" << "P" << "P::T";
    QTest::newRow("name equals package") << "T" << "" << "T" << "T";
    QTest::newRow("package differs in case") << "T" << "" << "t" << "t::T";
    QTest::newRow("no package") << "T" << "g" << "" << "T";
    QTest::newRow("unknown guid") << "" << "0123456789abcdef" << "P" << "01234567...";
    // Written with a prefix, braces and capitals, while the index gets the bare lower-case form;
    // the lookup has to treat them as the same GUID.
    QTest::newRow("known guid") << "" << "GUID {ABCDEF01-0000}" << "P" << "P::Known";
    QTest::newRow("everything empty") << "" << "" << "" << "<unresolved>";
    QTest::newRow("package only") << "" << "" << "P" << "<unresolved>";
}

void TestRhapsodyType::displayString()
{
    QFETCH(QString, name);
    QFETCH(QString, guid);
    QFETCH(QString, package);
    QFETCH(QString, expected);

    // Entered in each row, since init has reset the index, and before the reference is asked for
    // its text.
    GuidIndex::instance().addEntry(QStringLiteral("abcdef01-0000"), QStringLiteral("IType"),
                                   QStringLiteral("Known"), QString());
    TypeReference ref(name, guid);
    ref.subsystem = package;
    QCOMPARE(ref.displayString(), expected);
}

// Differs from displayString in the rows that look alike: the package is put in front even when it
// equals the name ("T::T") or the name is empty ("P::"), and an unknown GUID gives an empty text,
// not a shortened GUID or a placeholder.
void TestRhapsodyType::qualifiedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("expected");

    QTest::newRow("package only") << "" << "" << "P" << "P::";
    QTest::newRow("name equals package") << "T" << "" << "T" << "T::T";
    QTest::newRow("no package") << "T" << "" << "" << "T";
    QTest::newRow("known guid") << "" << "abcdef01-0000" << "P" << "P::Known";
    QTest::newRow("unknown guid") << "" << "ffff" << "" << "";
}

void TestRhapsodyType::qualifiedName()
{
    QFETCH(QString, name);
    QFETCH(QString, guid);
    QFETCH(QString, package);
    QFETCH(QString, expected);

    GuidIndex::instance().addEntry(QStringLiteral("abcdef01-0000"), QStringLiteral("IType"),
                                   QStringLiteral("Known"), QString());
    TypeReference ref(name, guid);
    ref.subsystem = package;
    QCOMPARE(ref.qualifiedName(), expected);
}

// Makes a main with a QCoreApplication, so the test needs no display. The moc file is included
// after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestRhapsodyType)
#include "tst_rhapsodytype.moc"
