/*
 * Checks how diagrams map between type values, texts and icon names, and how they store and find
 * the items and connections added to them. A last check covers the text form of a stereotype and
 * its tag definitions. The type mappings are driven by tables, while the other checks build a
 * diagram by hand and read its lists back. Setup isolates the environment once and resets the
 * process state before each row.
 */
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyStereotype.h"

#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

// Needed for the DiagramType column of typeFromString_data(). typeTexts_data() does without it,
// since it passes plain ints.
Q_DECLARE_METATYPE(quillmar::DiagramType)

class TestRhapsodyDiagram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void typeTexts_data();
    void typeTexts();
    void typeFromString_data();
    void typeFromString();
    void newDiagramAndRecords();
    void findItem();
    void itemsAreCopied();
    void diagramToString();

    void stereotype();

private:
    // Lives as long as the test object, so the directory given to isolateEnvironment() isn't
    // removed while tests still run.
    QTemporaryDir m_home;
};

// A failed QVERIFY here makes QTest skip the tests, so none of them runs outside the isolated
// environment.
void TestRhapsodyDiagram::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestRhapsodyDiagram::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestRhapsodyDiagram::typeTexts_data()
{
    // An int column lets the table hold 8 and -1, which no enumerator has. It also fixes the
    // number behind each type: a new enumerator placed in the middle would shift the texts and
    // fail these rows.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");

    QTest::newRow("Other") << 0 << "Diagram" << "diagram";
    QTest::newRow("Class") << 1 << "Class Diagram" << "diagram-class";
    QTest::newRow("BlockDefinition") << 2 << "Block Definition Diagram" << "diagram-block";
    QTest::newRow("UseCase") << 3 << "Use Case Diagram" << "diagram-usecase";
    QTest::newRow("Sequence") << 4 << "Sequence Diagram" << "diagram-sequence";
    QTest::newRow("State") << 5 << "State Diagram" << "diagram-state";
    // Activity and InternalBlock have a text of their own but share the general icon. Values out
    // of range get the general form of both.
    QTest::newRow("Activity") << 6 << "Activity Diagram" << "diagram";
    QTest::newRow("InternalBlock") << 7 << "Internal Block Diagram" << "diagram";
    QTest::newRow("8") << 8 << "Diagram" << "diagram";
    QTest::newRow("-1") << -1 << "Diagram" << "diagram";
}

void TestRhapsodyDiagram::typeTexts()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, icon);

    QCOMPARE(diagramTypeToString(static_cast<DiagramType>(type)), text);
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->diagramType = static_cast<DiagramType>(type);
    QCOMPARE(diagram->iconName(), icon);
}

// Types are recognised by a word anywhere in the text, in any letter case, so "IStateChartDiagram"
// and "State Diagram" both give State. The word must be unbroken: "IUseCaseDiagram" gives UseCase,
// but "Use Case Diagram" with its space gives Other.
void TestRhapsodyDiagram::typeFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DiagramType>("type");

    QTest::newRow("Class Diagram") << "Class Diagram" << DiagramType::Class;
    QTest::newRow("IObjectModelDiagram") << "IObjectModelDiagram" << DiagramType::Class;
    QTest::newRow("OBJECTMODEL") << "OBJECTMODEL" << DiagramType::Class;
    QTest::newRow("Block Definition Diagram") << "Block Definition Diagram" << DiagramType::BlockDefinition;
    // Contains "Block" as well, yet must not end up as BlockDefinition.
    QTest::newRow("Internal Block Diagram") << "Internal Block Diagram" << DiagramType::InternalBlock;
    QTest::newRow("IUseCaseDiagram") << "IUseCaseDiagram" << DiagramType::UseCase;
    QTest::newRow("Use Case Diagram") << "Use Case Diagram" << DiagramType::Other;
    QTest::newRow("IUCDiagram") << "IUCDiagram" << DiagramType::Other;
    QTest::newRow("ISequenceDiagram") << "ISequenceDiagram" << DiagramType::Sequence;
    QTest::newRow("State Diagram") << "State Diagram" << DiagramType::State;
    QTest::newRow("IStateChartDiagram") << "IStateChartDiagram" << DiagramType::State;
    QTest::newRow("IActivityDiagram") << "IActivityDiagram" << DiagramType::Activity;
    QTest::newRow("IStructureDiagram") << "IStructureDiagram" << DiagramType::InternalBlock;
    QTest::newRow("internal") << "internal" << DiagramType::InternalBlock;
    // "class" wins over "state".
    QTest::newRow("class state") << "class state" << DiagramType::Class;
    QTest::newRow("empty") << "" << DiagramType::Other;
}

void TestRhapsodyDiagram::typeFromString()
{
    QFETCH(QString, text);
    QFETCH(DiagramType, type);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    // A new diagram already has the type Other. Starting from Sequence shows that text without a
    // match really sets Other and doesn't just keep the old value.
    diagram->diagramType = DiagramType::Sequence;
    diagram->setDiagramTypeFromString(text);
    QCOMPARE(diagram->diagramType, type);
}

void TestRhapsodyDiagram::newDiagramAndRecords()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    QCOMPARE(diagram->elementType, ElementType::Diagram);
    QCOMPARE(diagram->diagramType, DiagramType::Other);
    QVERIFY(diagram->items.isEmpty());
    QVERIFY(diagram->connections.isEmpty());

    // Being const without an initialiser, this compiles only while the plain members, such as
    // fontSize and the flags, have defaults.
    const DiagramItem item;
    QCOMPARE(item.fontSize, 10);
    QCOMPARE(item.kind, 0);
    // A default QColor is invalid, which lets a reader tell "no colour given" from black.
    QVERIFY(!item.fillColor.isValid());
    QVERIFY(!item.lineColor.isValid());
    QVERIFY(item.rect.isNull());
    QCOMPARE(item.position, QPointF(0, 0));
    QVERIFY(item.points.isEmpty());
    QVERIFY(!item.bold && !item.italic && !item.isInitial && !item.isFinal);
    QVERIFY(item.id.isEmpty() && item.fontFamily.isEmpty() && item.text.isEmpty());

    const DiagramConnection connection;
    QVERIFY(connection.id.isEmpty() && connection.lineStyle.isEmpty());
    QVERIFY(connection.points.isEmpty() && connection.arrowHead.isEmpty());
}

void TestRhapsodyDiagram::findItem()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    QVERIFY(!diagram->findItem(QStringLiteral("a")));

    DiagramItem item;
    item.id = QStringLiteral("a");
    item.label = QStringLiteral("first");
    diagram->addItem(item);
    // addItem() stores a copy, so the same local can be changed and added again. The list ends up
    // as a/first, a/second and b/second.
    item.label = QStringLiteral("second");
    diagram->addItem(item);
    item.id = QStringLiteral("b");
    diagram->addItem(item);

    // Two items have the id "a", and the one added first is returned. Ids respect letter case, so
    // "A" finds nothing.
    DiagramItem *found = diagram->findItem(QStringLiteral("a"));
    // QVERIFY leaves the function on a null pointer, so the lines below can use it without another
    // check.
    QVERIFY(found);
    QCOMPARE(found->label, QStringLiteral("first"));
    QVERIFY(!diagram->findItem(QStringLiteral("A")));

    // The pointer refers into the list.
    found->label = QStringLiteral("changed");
    QCOMPARE(diagram->items.first().label, QStringLiteral("changed"));
}

// The connection is kept by value together with its points, so renaming the local afterwards must
// not reach the stored one.
void TestRhapsodyDiagram::itemsAreCopied()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramConnection connection;
    connection.id = QStringLiteral("c1");
    connection.points = {QPointF(1, 2), QPointF(3, 4)};
    diagram->addConnection(connection);
    connection.id = QStringLiteral("changed");
    QCOMPARE(diagram->connections.size(), 1);
    QCOMPARE(diagram->connections.first().id, QStringLiteral("c1"));
    QCOMPARE(diagram->connections.first().points.last(), QPointF(3, 4));
}

void TestRhapsodyDiagram::diagramToString()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    // The "%3" looks like a place marker of QString::arg(). If the name were inserted first and
    // the counts by further arg() calls, a marker inside it could be replaced, so the name has to
    // come through unchanged.
    diagram->name = QStringLiteral("Overview %3");
    diagram->diagramType = DiagramType::BlockDefinition;
    diagram->addItem(DiagramItem());
    diagram->addItem(DiagramItem());
    diagram->addConnection(DiagramConnection());
    QCOMPARE(diagram->toString(),
             QStringLiteral("[Block Definition Diagram] Overview %3 (2 items, 1 connections)"));
}

// The text has a fixed start and two optional parts, the metaclass and the tag count, each shown
// only when there is something to show.
void TestRhapsodyDiagram::stereotype()
{
    auto stereotype = std::make_shared<RhapsodyStereotype>();
    stereotype->name = QStringLiteral("key");
    QCOMPARE(stereotype->elementType, ElementType::Stereotype);
    QCOMPARE(stereotype->iconName(), QStringLiteral("stereotype"));
    QCOMPARE(stereotype->toString(), QStringLiteral("[Stereotype] <<key>>"));

    stereotype->metaclass = QStringLiteral("Attribute");
    QCOMPARE(stereotype->toString(), QStringLiteral("[Stereotype] <<key>> extends Attribute"));

    stereotype->addTagDefinition({QStringLiteral("size"), QStringLiteral("int"), QStringLiteral("0")});
    // A definition without any content is stored and counted like the others, hence "2 tags".
    stereotype->addTagDefinition(RhapsodyStereotype::TagDefinition());
    QCOMPARE(stereotype->tagDefinitions.size(), 2);
    QCOMPARE(stereotype->toString(),
             QStringLiteral("[Stereotype] <<key>> extends Attribute (2 tags)"));

    // Clearing the metaclass removes only the "extends" part. The tag count stays, so the two
    // parts don't depend on each other.
    stereotype->metaclass.clear();
    QCOMPARE(stereotype->toString(), QStringLiteral("[Stereotype] <<key>> (2 tags)"));
}

QTEST_GUILESS_MAIN(TestRhapsodyDiagram)
#include "tst_rhapsodydiagram.moc"
