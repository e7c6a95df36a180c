/*
 * Pins down what RhapsodyElement gives its subclasses: kind names and icons, the text form, the
 * string lists, tagged values, parent and child links, and the plain form of a description. A
 * method ending in _data fills a table, and Qt Test then runs the method of the same name without
 * the suffix once per row, which reads its row through QFETCH. The tests build their elements with
 * makeElement and share nothing but the temporary home directory, so their order does not matter.
 */
#include "model/RhapsodyElement.h"

#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

namespace {

// The base is never created on its own; a bare subclass lets the tests reach it.
class PlainElement : public RhapsodyElement
{
public:
    explicit PlainElement(ElementType type)
        : RhapsodyElement(type)
    {
    }
};

// The kind comes in as an int so that tables can pass values with no enumerator, such as 23 or -1.
// Elements are held by shared_ptr because the parent link is weak: parent.lock() can only return
// an owner that a shared_ptr keeps alive.
std::shared_ptr<PlainElement> makeElement(int type, const QString &name = QString(),
                                          const QString &guid = QString())
{
    auto element = std::make_shared<PlainElement>(static_cast<ElementType>(type));
    element->name = name;
    element->guid = guid;
    return element;
}

} // namespace

class TestRhapsodyElement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void kindTable_data();
    void kindTable();
    void toStringFormat_data();
    void toStringFormat();
    void newElementIsEmpty();
    void stereotypes();
    void aggregates();
    void taggedValues();
    void addChild();
    void addChildToSecondOwner();
    void removeChildKeepsParent();
    void findChildByExactGuid();
    void childrenDoNotKeepOwnerAlive();
    void readdAfterOwnerIsGone();
    void plainDescription_data();
    void plainDescription();

private:
    // Removed when the test object is destroyed, so the directory outlasts every test that runs in
    // it.
    QTemporaryDir m_home;
};

void TestRhapsodyElement::initTestCase()
{
    // Needed here as well as in init(), because this function runs before the first init().
    test::failOnUnexpectedWarnings();
    // If this fails, Qt Test runs none of the test functions, so no test touches the real
    // environment.
    QVERIFY(test::isolateEnvironment(m_home));
}

// Qt Test calls this before each row of a table too, so a row cannot inherit state from the one
// before it.
void TestRhapsodyElement::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// The kinds are plain numbers on purpose: renumbering the enumeration makes rows fail here. Kinds
// without an icon of their own, such as Profile (10) or Tag (16), share the fallback "element".
void TestRhapsodyElement::kindTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("icon");

    QTest::newRow("0") << 0 << "Unknown" << "element";
    QTest::newRow("Project") << 1 << "Project" << "project";
    QTest::newRow("Package") << 2 << "Package" << "package";
    QTest::newRow("Block") << 3 << "Block" << "block";
    QTest::newRow("Attribute") << 4 << "Attribute" << "attribute";
    QTest::newRow("Operation") << 5 << "Operation" << "operation";
    QTest::newRow("Type") << 6 << "Type" << "type";
    QTest::newRow("Enumeration") << 7 << "Enumeration" << "enumeration";
    QTest::newRow("Literal") << 8 << "Literal" << "literal";
    QTest::newRow("Stereotype") << 9 << "Stereotype" << "stereotype";
    QTest::newRow("Profile") << 10 << "Profile" << "element";
    QTest::newRow("Dependency") << 11 << "Dependency" << "element";
    QTest::newRow("Association") << 12 << "Association" << "element";
    QTest::newRow("AssociationEnd") << 13 << "AssociationEnd" << "element";
    QTest::newRow("Diagram") << 14 << "Diagram" << "diagram";
    QTest::newRow("Constraint") << 15 << "Constraint" << "element";
    QTest::newRow("Tag") << 16 << "Tag" << "element";
    // The display name has a space while the icon name is one lower-case word, so neither can be
    // derived from the other by changing case alone.
    QTest::newRow("UseCase") << 17 << "Use Case" << "usecase";
    QTest::newRow("Actor") << 18 << "Actor" << "actor";
    QTest::newRow("State") << 19 << "State" << "state";
    QTest::newRow("Transition") << 20 << "Transition" << "transition";
    QTest::newRow("Statechart") << 21 << "Statechart" << "statechart";
    QTest::newRow("Folder") << 22 << "Folder" << "folder";
    // One past the last kind, and below the first in the next row: both must give the same
    // fallback as 0 rather than index outside a table.
    QTest::newRow("23") << 23 << "Unknown" << "element";
    QTest::newRow("negative") << -1 << "Unknown" << "element";
}

void TestRhapsodyElement::kindTable()
{
    QFETCH(int, type);
    QFETCH(QString, display);
    QFETCH(QString, icon);

    QCOMPARE(elementTypeToString(static_cast<ElementType>(type)), display);
    QCOMPARE(makeElement(type)->iconName(), icon);
}

void TestRhapsodyElement::toStringFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("expected");

    // The GUID is cut to its first eight characters, and the "GUID " prefix counts: five
    // characters of prefix leave room for just "123".
    QTest::newRow("long guid") << 2 << "Alarms" << "GUID 123e4567-e89b"
                               << "[Package] Alarms (GUID 123...)";
    // A GUID shorter than eight characters is used whole, and the dots follow even when nothing
    // was cut.
    QTest::newRow("short guid") << 3 << "Pump" << "abc" << "[Block] Pump (abc...)";
    QTest::newRow("empty guid") << 3 << "Pump" << "" << "[Block] Pump (...)";
    QTest::newRow("unknown kind") << 0 << "X" << "12345678" << "[Unknown] X (12345678...)";
    // A place marker inside the name must not be filled again.
    QTest::newRow("marker in name") << 3 << "A%3B" << "g" << "[Block] A%3B (g...)";
}

void TestRhapsodyElement::toStringFormat()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, guid);
    QFETCH(QString, expected);

    QCOMPARE(makeElement(type, name, guid)->toString(), expected);
}

void TestRhapsodyElement::newElementIsEmpty()
{
    auto element = makeElement(3);
    QCOMPARE(element->elementType, ElementType::Block);
    QVERIFY(element->guid.isEmpty());
    QVERIFY(element->name.isEmpty());
    QVERIFY(element->description.isEmpty());
    QVERIFY(element->modifiedTime.isEmpty());
    QVERIFY(element->stereotypes.isEmpty());
    QVERIFY(element->taggedValues.isEmpty());
    // A weak_ptr that was never set also reports expired, so "no owner yet" and "owner is gone"
    // look the same to callers.
    QVERIFY(element->parent.expired());
    QVERIFY(element->children.isEmpty());
    QVERIFY(element->aggregates.isEmpty());
    QVERIFY(element->filePath.isEmpty());
}

void TestRhapsodyElement::stereotypes()
{
    auto element = makeElement(3);
    // An empty name is dropped instead of stored.
    element->addStereotype(QString());
    QVERIFY(element->stereotypes.isEmpty());

    element->addStereotype(QStringLiteral("Key"));
    element->addStereotype(QStringLiteral("Key"));
    QCOMPARE(element->stereotypes, QStringList{QStringLiteral("Key")});

    // Addition compares exactly, lookup ignores case.
    element->addStereotype(QStringLiteral("key"));
    QCOMPARE(element->stereotypes, (QStringList{QStringLiteral("Key"), QStringLiteral("key")}));
    QVERIFY(element->hasStereotype(QStringLiteral("kEY")));
    // Lookup compares whole names, so a longer word that starts with a stored one is no match.
    QVERIFY(!element->hasStereotype(QStringLiteral("keys")));
    QVERIFY(!makeElement(3)->hasStereotype(QStringLiteral("key")));
}

void TestRhapsodyElement::aggregates()
{
    // Same rules as for stereotypes: empty strings and exact repeats are dropped, case makes a
    // difference, and the order of addition is kept.
    auto element = makeElement(3);
    element->addAggregate(QString());
    element->addAggregate(QStringLiteral("GUID a"));
    element->addAggregate(QStringLiteral("GUID a"));
    element->addAggregate(QStringLiteral("GUID A"));
    QCOMPARE(element->aggregates, (QStringList{QStringLiteral("GUID a"), QStringLiteral("GUID A")}));
}

void TestRhapsodyElement::taggedValues()
{
    auto element = makeElement(3);
    // An unset key gives an invalid QVariant, which callers can tell apart from a stored value.
    QVERIFY(!element->taggedValue(QStringLiteral("size")).isValid());

    element->setTaggedValue(QStringLiteral("size"), 1);
    // Setting a key again replaces the value, even with one of another type: here the int 1 gives
    // way to a string.
    element->setTaggedValue(QStringLiteral("size"), QStringLiteral("two"));
    QCOMPARE(element->taggedValues.size(), 1);
    QCOMPARE(element->taggedValue(QStringLiteral("size")), QVariant(QStringLiteral("two")));
    // Keys are case-sensitive, unlike the names given to hasStereotype.
    QVERIFY(!element->taggedValue(QStringLiteral("Size")).isValid());
}

void TestRhapsodyElement::addChild()
{
    auto owner = makeElement(2, QStringLiteral("P"));
    auto child = makeElement(3, QStringLiteral("B"));

    owner->addChild(nullptr);
    QVERIFY(owner->children.isEmpty());

    owner->addChild(child);
    owner->addChild(child);
    QCOMPARE(owner->children.size(), 1);
    QCOMPARE(child->parent.lock(), owner);
}

// An element can be listed by two owners at once. The second addChild moves the parent link but
// leaves the first owner's list alone, so a listed child may name another parent.
void TestRhapsodyElement::addChildToSecondOwner()
{
    auto first = makeElement(2, QStringLiteral("First"));
    auto second = makeElement(2, QStringLiteral("Second"));
    auto child = makeElement(3);

    first->addChild(child);
    second->addChild(child);
    QCOMPARE(first->children.size(), 1);
    QCOMPARE(second->children.size(), 1);
    QCOMPARE(child->parent.lock(), second);

    // Adding again to the first owner changes nothing, not even the parent.
    first->addChild(child);
    QCOMPARE(first->children.size(), 1);
    QCOMPARE(child->parent.lock(), second);
}

// Removal edits only the list. The parent link stays while the owner lives, so a set parent does
// not prove that the child is still listed.
void TestRhapsodyElement::removeChildKeepsParent()
{
    auto owner = makeElement(2);
    auto child = makeElement(3);
    auto stranger = makeElement(3);
    owner->addChild(child);

    owner->removeChild(stranger);
    owner->removeChild(nullptr);
    QCOMPARE(owner->children.size(), 1);

    owner->removeChild(child);
    QVERIFY(owner->children.isEmpty());
    QCOMPARE(child->parent.lock(), owner);
}

void TestRhapsodyElement::findChildByExactGuid()
{
    // Three traps for the search: a child whose name equals the wanted GUID, then two with that
    // GUID. Only GUIDs count, and the earlier of the two wins.
    auto owner = makeElement(2);
    auto byName = makeElement(3, QStringLiteral("GUID-1"), QStringLiteral("other"));
    auto byGuid = makeElement(3, QStringLiteral("named"), QStringLiteral("GUID-1"));
    auto second = makeElement(3, QStringLiteral("later"), QStringLiteral("GUID-1"));
    owner->addChild(byName);
    owner->addChild(byGuid);
    owner->addChild(second);

    QCOMPARE(owner->findChild(QStringLiteral("GUID-1")), RhapsodyElement::Ptr(byGuid));
    QVERIFY(!owner->findChild(QStringLiteral("guid-1")));
    QVERIFY(!owner->findChild(QStringLiteral("missing")));
}

// The inner block holds the only strong reference to the owner. Were the parent link strong, owner
// and child would hold each other and neither would be freed.
void TestRhapsodyElement::childrenDoNotKeepOwnerAlive()
{
    std::weak_ptr<RhapsodyElement> watchOwner;
    auto child = makeElement(3);
    {
        auto owner = makeElement(2);
        owner->addChild(child);
        watchOwner = owner;
    }
    QVERIFY(watchOwner.expired());
    QVERIFY(child->parent.expired());
}

void TestRhapsodyElement::readdAfterOwnerIsGone()
{
    auto owner = makeElement(2);
    auto child = makeElement(3);
    {
        auto former = makeElement(2);
        former->addChild(child);
    }
    QVERIFY(child->parent.expired());
    // The dead parent link must be replaced on the first call, and the second must still count as
    // a repeat.
    owner->addChild(child);
    owner->addChild(child);
    QCOMPARE(owner->children.size(), 1);
    QCOMPARE(child->parent.lock(), RhapsodyElement::Ptr(owner));
}

void TestRhapsodyElement::plainDescription_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << "";
    // The font table group goes, and so do control words with the space that ends them. \par adds
    // no break, so the two lines join.
    QTest::newRow("rtf with font table")
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello world\\par Second line}"
        << "Hello worldSecond line";
    QTest::newRow("rtf without inner group") << "{\\rtf1\\ansi Hello}" << "";
    QTest::newRow("upper-case marker is not rtf") << "{\\RTF1 text}" << "{\\RTF1 text}";
    // Three steps in one row: %25 becomes a percent sign, both CRLF and a lone CR become LF, and
    // outer spaces are trimmed.
    QTest::newRow("trim, percent, line ends")
        << "  50%25 done\r\nnext\rlast  " << "50% done\nnext\nlast";
    // Only a percent sign followed by two hex digits is decoded; this row and the next three keep
    // theirs as text.
    QTest::newRow("lone percent stays") << "100% sure" << "100% sure";
    QTest::newRow("percent at end") << "rate %" << "rate %";
    QTest::newRow("percent with one digit") << "x %4" << "x %4";
    QTest::newRow("percent with non-hex") << "%zz and %4g" << "%zz and %4g";
    // The three escapes are the UTF-8 bytes of one character, so they must be decoded together,
    // not one by one. The expected literal is split because \xAC5 would read as a single escape.
    QTest::newRow("escaped multi-byte") << "price %E2%82%AC5" << QString::fromUtf8("price \xE2\x82\xAC" "5");
    QTest::newRow("non-ascii kept") << QString::fromUtf8("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9");
    QTest::newRow("crlf stays one line end") << "a\r\n\r\nb" << "a\n\nb";
}

void TestRhapsodyElement::plainDescription()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);

    auto element = makeElement(3);
    element->description = description;
    QCOMPARE(element->plainDescription(), expected);
    // The conversion must not write back: the stored description keeps its source text.
    QCOMPARE(element->description, description);
}

// Starts a QCoreApplication without a GUI, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRhapsodyElement)
#include "tst_rhapsodyelement.moc"
