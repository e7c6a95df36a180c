/*
 * Tests how DiagramScene turns a sequence diagram into lifelines and messages, and how it words
 * the note on graphics it leaves out. Small diagrams built in memory pin the layout rules, while
 * diagrams loaded from project files check the same rules on real geometry, some of them again
 * after a JSON export and import. A test builds or loads a diagram, sets the project and the
 * layout switch if it needs them, displays the diagram, and then reads the items back from the
 * scene. That order matters, because the items are laid out when the diagram is displayed.
 * Expected places share one scheme: the first message lies 100 below the lifelines' tops, each
 * further one 40 lower, and a lifeline ends 50 below the last.
 */
#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/ProjectLoader.h"
#include "view/ExampleDiagrams.h"
#include "view/FittedText.h"
#include "view/ItemPainting.h"
#include "view/ScenePicture.h"
#include "view/LifelineItem.h"
#include "view/MessageItem.h"

#include <QFontMetricsF>
#include <QDir>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace quillmar;

namespace {

// The type has to be Sequence: displaySequenceDiagram leaves the scene empty for a diagram of
// another type, as invalidDiagrams checks.
RhapsodyDiagram::Ptr makeSequenceDiagram()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Start up");
    diagram->diagramType = DiagramType::Sequence;
    return diagram;
}

// Without a rectangle and a position the node has no geometry of its own. With auto layout off
// such a node lands at the origin, see lifelinePositions.
DiagramItem lifelineNode(const QString &id, const QString &label, const QString &type = QStringLiteral("IClassifierRole"),
                         const QRectF &rect = {}, const QPointF &position = {})
{
    DiagramItem node;
    node.id = id;
    node.label = label;
    node.type = type;
    node.kind = 0;
    node.rect = rect;
    node.position = position;
    return node;
}

// Sets no points, so the message has no height in the drawing and its time order comes from its
// place in the list. messagesInTimeOrder adds points where it needs them.
DiagramConnection message(const QString &source, const QString &target, const QString &label,
                          const QString &lineStyle = QStringLiteral("solid"))
{
    DiagramConnection c;
    c.sourceId = source;
    c.targetId = target;
    c.label = label;
    c.lineStyle = lineStyle;
    return c;
}

// Three lifelines a, b, c placed apart in the diagram.
RhapsodyDiagram::Ptr threeLifelines()
{
    auto diagram = makeSequenceDiagram();
    // The three nodes differ on purpose: a has a rectangle, b only a position, c neither. Their
    // types differ as well, and each of the three has to be taken as a lifeline.
    diagram->addItem(lifelineNode(QStringLiteral("a"), QStringLiteral("Driver"), QStringLiteral("IClassifierRole"),
                                  QRectF(40, 10, 120, 500)));
    diagram->addItem(lifelineNode(QStringLiteral("b"), QStringLiteral("Vehicle"), QStringLiteral("CGIObjectInstance"),
                                  QRectF(), QPointF(420, 15)));
    diagram->addItem(lifelineNode(QStringLiteral("c"), QStringLiteral("Engine"), QStringLiteral("lifeline")));
    return diagram;
}

// Ascending stacking order puts items with the same z value in the order they were added to the
// scene. The tests rely on this when they match at(i) with the i-th lifeline or message.
template <typename T>
QList<T *> itemsOf(const QGraphicsScene &scene)
{
    QList<T *> found;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        // dynamic_cast works on the C++ type, so the item classes need no type() value of their
        // own, as qgraphicsitem_cast would require. Items of other classes give null and are
        // passed over.
        if (auto *typed = dynamic_cast<T *>(item))
            found.append(typed);
    }
    return found;
}

} // namespace

// Qt Test finds the private slots through the meta-object. initTestCase runs once at the start and
// init before each test function, for a table test before each row. A slot ending in _data fills
// the table for the slot it is named after and is not run as a test itself.
class TestSequenceDiagram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void invalidDiagrams();
    void lifelinePositions_data();
    void lifelinePositions();
    void stackedMessages();
    void skippedConnectionTakesNoSlot();
    void noMessagesNotice();
    void classNodesAsLifelines();
    void endIdMatching_data();
    void endIdMatching();
    void exampleSequenceDiagramPicture();
    void messagesInTimeOrder_data();
    void messagesInTimeOrder();
    void realFileMessagesInTimeOrder();
    void realShapeDiagram_data();
    void realShapeDiagram();
    void headsAtTheFilesSizes_data();
    void headsAtTheFilesSizes();
    void laidOutHeadsStayApart();
    void timeIntervalIsAMark_data();
    void timeIntervalIsAMark();
    void undrawnGraphicsNamed_data();
    void undrawnGraphicsNamed();

private:
    // A member and not a local, so that the directory exists for as long as the tests run;
    // QTemporaryDir removes it when it is destroyed.
    QTemporaryDir m_home;
};

void TestSequenceDiagram::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestSequenceDiagram::init()
{
    test::failOnUnexpectedWarnings();
    // Runs between rows too, so a row that loads or exports a project does not hand process-wide
    // state to the next one.
    test::resetProcessState();
}

void TestSequenceDiagram::invalidDiagrams()
{
    DiagramScene scene;
    // A valid diagram comes first: only with items in the scene does the emptiness after nullptr
    // show that the scene was cleared.
    scene.displaySequenceDiagram(threeLifelines());
    QVERIFY(!scene.items().isEmpty());
    scene.displaySequenceDiagram(nullptr);
    QVERIFY(scene.items().isEmpty());
    auto state = threeLifelines();
    // The nodes are the same as before, so the type alone must make the scene refuse the diagram.
    state->diagramType = DiagramType::State;
    scene.displaySequenceDiagram(state);
    QVERIFY(scene.items().isEmpty());
    // The refused diagram must not stay behind as the current one either.
    QVERIFY(!scene.m_currentDiagram);
}

void TestSequenceDiagram::lifelinePositions_data()
{
    QTest::addColumn<bool>("autoLayout");
    QTest::addColumn<QList<QPointF>>("positions");
    // Auto layout ignores what the nodes say about their place: lifeline i stands at x = 100 + 200
    // * i, y = 50. The fourth position belongs to the node d that the test adds.
    QTest::newRow("auto layout") << true << QList<QPointF>{{100, 50}, {300, 50}, {500, 50}, {700, 50}};
    // A node with a rectangle stands on it, centred; the others at their positions.
    QTest::newRow("diagram positions") << false << QList<QPointF>{{100, 10}, {420, 15}, {0, 0}, {0, 0}};
}

void TestSequenceDiagram::lifelinePositions()
{
    QFETCH(bool, autoLayout);
    QFETCH(QList<QPointF>, positions);
    auto diagram = threeLifelines();
    // No name and no classifier: still shown, so its messages have their ends.
    diagram->addItem(lifelineNode(QStringLiteral("d"), QString()));
    DiagramScene scene;
    // Has to be set before the display call, which is where the positions are worked out.
    scene.m_autoLayout = autoLayout;
    scene.displaySequenceDiagram(diagram);
    QCOMPARE(scene.m_currentDiagram, diagram);
    const QList<LifelineItem *> lifelines = itemsOf<LifelineItem>(scene);
    // The size is checked before at(i) is used: a failing QCOMPARE returns from the slot, so the
    // loop is not reached with too short a list.
    QCOMPARE(lifelines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // A lifeline's position is the middle of its head's upper edge. With auto layout off, node
        // a's rectangle (40, 10, 120, 500) gives x = 40 + 120 / 2 = 100 and y = 10. Node b uses
        // its position (420, 15), and c and d, with neither, fall on (0, 0).
        QCOMPARE(lifelines.at(i)->pos(), positions.at(i));
        QCOMPARE(lifelines.at(i)->zValue(), 1.0);
    }
    // The file's width where it gives one, with auto layout off; the name's otherwise.
    const double nameWidth = std::max(100.0, QFontMetricsF(lifelines.at(0)->m_font).horizontalAdvance(QStringLiteral("Driver")) + 20);
    // The name's width has 20 added for the margins and is never below 100. With auto layout off,
    // the 120 comes from the rectangle of node a.
    QCOMPARE(lifelines.at(0)->m_headWidth, autoLayout ? nameWidth : 120.0);
    QCOMPARE(scene.m_lifelineItems.value(QStringLiteral("b"))->m_name, QStringLiteral("Vehicle"));
    // An empty label is replaced by the fallback name "Object".
    QCOMPARE(scene.m_lifelineItems.value(QStringLiteral("d"))->m_name, QStringLiteral("Object"));
    QCOMPARE(scene.m_lifelineItems.size(), 4);
}

// Four messages without points keep their list order and get the even spacing. The third has a
// line style with a capital letter and the fourth no label, so both variants are checked along
// with the layout.
void TestSequenceDiagram::stackedMessages()
{
    auto diagram = threeLifelines();
    diagram->addConnection(message(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1 startUp")));
    diagram->addConnection(message(QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("2 ignite")));
    diagram->addConnection(message(QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("3 running"),
                                   QStringLiteral("Dashed")));
    diagram->addConnection(message(QStringLiteral("b"), QStringLiteral("a"), QString()));
    DiagramScene scene;
    scene.displaySequenceDiagram(diagram);

    const QList<MessageItem *> messages = itemsOf<MessageItem>(scene);
    QCOMPARE(messages.size(), 4);
    const QList<double> ys{100, 140, 180, 220};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(messages.at(i)->m_y, ys.at(i));
        QCOMPARE(messages.at(i)->zValue(), 2.0);
        // Both ends come from the lifelines' own anchors at the message's height, so a message
        // stays attached wherever its lifelines stand.
        QCOMPARE(messages.at(i)->m_line.p1(), messages.at(i)->m_source->anchorAt(ys.at(i)));
        QCOMPARE(messages.at(i)->m_line.p2(), messages.at(i)->m_target->anchorAt(ys.at(i)));
    }
    QCOMPARE(messages.at(0)->m_name, QStringLiteral("1 startUp"));
    QCOMPARE(messages.at(0)->m_messageKind, 0);
    // "Dashed" must give kind 2 although the default style is spelled in lower case: the style is
    // compared without regard to case.
    QCOMPARE(messages.at(2)->m_messageKind, 2);
    QCOMPARE(messages.at(3)->displayText(), QString());
    // Message 1 goes from b at x = 300 to c at x = 500. Its height 140 counts from the lifelines'
    // top at y = 50, so the line lies at y = 190.
    QCOMPARE(messages.at(1)->m_line, QLineF(300, 50 + 140, 500, 50 + 140));
    for (LifelineItem *lifeline : itemsOf<LifelineItem>(scene)) {
        // The last message is at 100 + 3 * 40 = 220, and 50 more below it makes 270. All lifelines
        // get the same length, also those the last message does not touch.
        QCOMPARE(lifeline->m_lineLength, 270.0);
        QCOMPARE(lifeline->m_rect.height(), lifeline->m_headHeight + 270);
    }
    // The notice for a diagram without messages is a text item, so there must be none here.
    QVERIFY(itemsOf<QGraphicsTextItem>(scene).isEmpty());
}

void TestSequenceDiagram::skippedConnectionTakesNoSlot()
{
    auto diagram = threeLifelines();
    // No lifeline has an id that equals "zz", contains it or is contained in it, so this message
    // has no target and is dropped.
    diagram->addConnection(message(QStringLiteral("a"), QStringLiteral("zz"), QStringLiteral("lost")));
    diagram->addConnection(message(QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("kept")));
    DiagramScene scene;
    scene.displaySequenceDiagram(diagram);
    const QList<MessageItem *> messages = itemsOf<MessageItem>(scene);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first()->m_name, QStringLiteral("kept"));
    // The kept message is second in the list but takes the first height. Had the dropped one used
    // up a slot, it would be at 140 and the lifelines would be 190 long instead of 150.
    QCOMPARE(messages.first()->m_y, 100.0);
    QCOMPARE(scene.m_lifelineItems.value(QStringLiteral("a"))->m_lineLength, 150.0);
}

void TestSequenceDiagram::noMessagesNotice()
{
    DiagramScene scene;
    scene.displaySequenceDiagram(threeLifelines());
    // Without messages the lifelines are as long as with a single one: 100 + 50 = 150.
    for (LifelineItem *lifeline : itemsOf<LifelineItem>(scene))
        QCOMPARE(lifeline->m_lineLength, 150.0);
    const QList<QGraphicsTextItem *> texts = itemsOf<QGraphicsTextItem>(scene);
    QCOMPARE(texts.size(), 1);
    QGraphicsTextItem *notice = texts.first();
    QCOMPARE(notice->toPlainText(), QStringLiteral("No message interactions defined"));
    QCOMPARE(notice->font().family(), QStringLiteral("Sans Serif"));
    QCOMPARE(notice->font().pointSize(), 10);
    QVERIFY(notice->font().italic());
    QCOMPARE(notice->font().weight(), QFont::Normal);
    QCOMPARE(notice->defaultTextColor(), QColor(128, 128, 128));
    // The lifelines stand at 100, 300 and 500, so 300 is the middle of the row. Half the text's
    // width is taken off because a text item's position is its left edge.
    QCOMPARE(notice->pos(), QPointF(300 - notice->boundingRect().width() / 2, 120));

    // Without any lifeline there is nothing to explain.
    scene.displaySequenceDiagram(makeSequenceDiagram());
    QVERIFY(scene.items().isEmpty());
}

void TestSequenceDiagram::classNodesAsLifelines()
{
    auto diagram = makeSequenceDiagram();
    diagram->addItem(lifelineNode(QStringLiteral("k1"), QStringLiteral("Vehicle"), QStringLiteral("CGIClass")));
    // The type is in lower case and still has to count as a class, so types are matched without
    // regard to case.
    diagram->addItem(lifelineNode(QStringLiteral("k2"), QString(), QStringLiteral("cgiclass")));
    // An annotation does not become a lifeline: three nodes go in and two lifelines come out.
    diagram->addItem(lifelineNode(QStringLiteral("n1"), QStringLiteral("A note"), QStringLiteral("CGIAnnotation")));
    diagram->addConnection(message(QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("poll")));
    DiagramScene scene;
    scene.displaySequenceDiagram(diagram);
    const QList<LifelineItem *> lifelines = itemsOf<LifelineItem>(scene);
    QCOMPARE(lifelines.size(), 2);
    QCOMPARE(lifelines.at(0)->m_name, QStringLiteral("Vehicle"));
    QCOMPARE(lifelines.at(1)->m_name, QStringLiteral("Object"));
    QCOMPARE(lifelines.at(1)->pos(), QPointF(300, 50));
    QCOMPARE(itemsOf<MessageItem>(scene).size(), 1);
}

// The rows fix the matching rule: an equal id wins, otherwise the first lifeline in diagram order
// whose id contains the end id or is contained in it.
void TestSequenceDiagram::endIdMatching_data()
{
    QTest::addColumn<QStringList>("lifelineIds");
    QTest::addColumn<QString>("endId");
    QTest::addColumn<QString>("attached"); // empty: the message is not drawn
    // "role-12" contains "role-1" as well, but the message belongs to the lifeline whose id is
    // equal.
    QTest::newRow("exact") << QStringList{"x", "role-1", "role-12"} << "role-1" << "role-1";
    QTest::newRow("part of two ids, first lifeline wins") << QStringList{"x", "role-2b", "role-2a"} << "role-2"
                                                          << "role-2b";
    QTest::newRow("other order") << QStringList{"x", "role-2a", "role-2b"} << "role-2" << "role-2a";
    // The containment also works the other way: the end id "GUID r9" is longer than the lifeline's
    // id "r9".
    QTest::newRow("end id holds an id") << QStringList{"x", "r9"} << "GUID r9" << "r9";
    // Every string contains the empty string, so a plain containment test would attach this
    // message to the first lifeline. It has to stay undrawn.
    QTest::newRow("empty end id") << QStringList{"x", "r9"} << "" << "";
}

void TestSequenceDiagram::endIdMatching()
{
    QFETCH(QStringList, lifelineIds);
    QFETCH(QString, endId);
    QFETCH(QString, attached);
    auto diagram = makeSequenceDiagram();
    for (const QString &id : lifelineIds)
        diagram->addItem(lifelineNode(id, QStringLiteral("Role ") + id));
    diagram->addConnection(message(QStringLiteral("x"), endId, QStringLiteral("ping")));
    // Each round builds a new scene from the same diagram. The choice between several fitting
    // lifelines must come out the same every time and so depend on the diagram's order alone.
    for (int round = 0; round < 3; ++round) {
        DiagramScene scene;
        scene.displaySequenceDiagram(diagram);
        const QList<MessageItem *> messages = itemsOf<MessageItem>(scene);
        if (attached.isEmpty()) {
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first()->m_target->m_id, attached);
        }
    }
}

void TestSequenceDiagram::exampleSequenceDiagramPicture()
{
    ProjectLoader loader;
    // Has to come before the load: the warning is raised while loading, and init has made
    // unexpected warnings fail the test.
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(test::exampleProjectPath()));
    const RhapsodyDiagram::Ptr diagram = test::firstDiagram(loader.project(), DiagramType::Sequence);
    // QSKIP leaves the slot, so the code below can use the diagram without another null check.
    if (!diagram)
        QSKIP("The example project has no sequence diagram");

    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displaySequenceDiagram(diagram);
    QVERIFY(!itemsOf<LifelineItem>(scene).isEmpty());
    QVERIFY(!itemsOf<MessageItem>(scene).isEmpty());
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("sequence-diagram.png")));
}

void TestSequenceDiagram::messagesInTimeOrder_data()
{
    // Each message's place in the drawing (NaN: drawn nowhere), in file order, and the
    // file positions of the messages from top to bottom.
    QTest::addColumn<QList<double>>("places");
    // Holds file positions and not ranks: {3, 0, 2, 1} means that the message at index 3 is
    // topmost and the one at index 1 lowest.
    QTest::addColumn<QList<qsizetype>>("order");
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("file order is time order") << QList<double>{10, 20, 30} << QList<qsizetype>{0, 1, 2};
    // Sorted by height the places are 120, 160, 250 and 290, which are the messages 3, 0, 2 and 1.
    QTest::newRow("made in another order") << QList<double>{160, 290, 250, 120} << QList<qsizetype>{3, 0, 2, 1};
    // Messages 1 and 3 share the height 20, and 0 and 2 share 50. Within each pair the lower index
    // comes first, so the sort must be stable.
    QTest::newRow("level ones keep file order") << QList<double>{50, 20, 50, 20} << QList<qsizetype>{1, 3, 0, 2};
    // Sorting the placed ones gives 2, 3, 0. Message 1 has no height and goes right after message
    // 0, its predecessor in the file, wherever that one lands.
    QTest::newRow("drawn nowhere follows its file predecessor")
        << QList<double>{300, nowhere, 100, 200} << QList<qsizetype>{2, 3, 0, 1};
    // There is no predecessor to follow, so the message goes to the top, before 2 at height 40 and
    // 1 at height 90.
    QTest::newRow("drawn nowhere, first in the file") << QList<double>{nowhere, 90, 40} << QList<qsizetype>{0, 2, 1};
    QTest::newRow("none drawn") << QList<double>{nowhere, nowhere} << QList<qsizetype>{0, 1};
}

void TestSequenceDiagram::messagesInTimeOrder()
{
    QFETCH(QList<double>, places);
    QFETCH(QList<qsizetype>, order);
    QList<DiagramConnection> messages;
    for (double y : places) {
        DiagramConnection c = message(QStringLiteral("a"), QStringLiteral("b"), QString());
        // NaN compares unequal to everything, itself included, so only isnan can tell it. Such a
        // message keeps an empty list of points.
        if (!std::isnan(y))
            c.points = {QPointF(10, y), QPointF(200, y)};
        messages.append(c);
    }
    QCOMPARE(DiagramScene::messagesInTimeOrder(messages), order);
}

void TestSequenceDiagram::realFileMessagesInTimeOrder()
{
    // The file keeps the messages in the order they were made (2, 5, 4, 1, ...); their
    // arrows in the drawing give the order in time.
    ProjectLoader loader;
    QVERIFY(loader.loadProject(test::fixturePath(QStringLiteral("rhapsody/brakes/Brakes.rpyx"))));
    const RhapsodyDiagram::Ptr diagram = test::firstDiagram(loader.project(), DiagramType::Sequence);
    QVERIFY(diagram);
    QCOMPARE(diagram->name, QStringLiteral("Brake Application"));
    // The file's first message is the second in time. This makes sure the file really holds the
    // messages out of order, since otherwise the ordering check below would prove nothing.
    QCOMPARE(diagram->connections.first().label, QStringLiteral("2. brakeRequest(level)"));

    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displaySequenceDiagram(diagram);
    QStringList names;
    for (LifelineItem *lifeline : itemsOf<LifelineItem>(scene))
        names << lifeline->m_name;
    // Unnamed roles read ":Classifier", as the tool draws them.
    QCOMPARE(names, (QStringList{":Driver", ":Pedal", ":BrakeController", ":Caliper"}));

    QList<MessageItem *> messages = itemsOf<MessageItem>(scene);
    // Sorting by height reads the messages as a viewer would, whatever order they were added to
    // the scene in. The heights differ, so it does not matter that std::sort is not stable.
    std::sort(messages.begin(), messages.end(), [](MessageItem *a, MessageItem *b) { return a->m_y < b->m_y; });
    const QStringList expected{"1. press()",     "wake()",      "2. brakeRequest(level)", "3. checkAbs()",
                               "4. clamp(force)", "5. clamped()", "6. lampOn()",            "7. log(event)"};
    QCOMPARE(messages.size(), expected.size());
    for (int i = 0; i < messages.size(); ++i) {
        QCOMPARE(messages.at(i)->displayText(), expected.at(i));
        QCOMPARE(messages.at(i)->m_y, 100.0 + 40 * i); // the even spacing stays
        QCOMPARE(messages.at(i)->m_line.p1().y(), messages.at(i)->m_source->anchorAt(100 + 40 * i).y());
    }
    QCOMPARE(messages.at(5)->m_messageKind, 2); // the reply stays dashed
    for (LifelineItem *lifeline : itemsOf<LifelineItem>(scene))
        QCOMPARE(lifeline->m_lineLength, 100.0 + 40 * 7 + 50);

    // The self-message is a loop out to the right and back, with its arrow head and label.
    MessageItem *self = messages.at(3);
    QVERIFY(self->isSelfMessage());
    QVERIFY(!messages.at(2)->isSelfMessage());
    const QPointF start = self->m_line.p1();
    // Four points make an open loop: out to the right by SelfLoopWidth, down by SelfLoopHeight and
    // back to the lifeline. m_line gives only the starting point, the rest comes from path().
    QCOMPARE(self->path(), QPolygonF({start, start + QPointF(MessageItem::SelfLoopWidth, 0),
                                      start + QPointF(MessageItem::SelfLoopWidth, MessageItem::SelfLoopHeight),
                                      start + QPointF(0, MessageItem::SelfLoopHeight)}));
    const auto picture = test::paintItem(self, false, 60);
    // The two samples lie in the middle of the loop's right side and of its lower side. Only the
    // presence of paint is checked, not its colour.
    QVERIFY(picture.alphaAt(start + QPointF(MessageItem::SelfLoopWidth, MessageItem::SelfLoopHeight / 2)) > 0);
    QVERIFY(picture.alphaAt(start + QPointF(MessageItem::SelfLoopWidth / 2, MessageItem::SelfLoopHeight)) > 0);
    // The head points back at the lifeline: filled just right of the loop's end.
    QVERIFY(picture.alphaAt(start + QPointF(5, MessageItem::SelfLoopHeight - 2)) > 0);
    // The scene repaints an item within its bounding rectangle, so paint outside it could be cut
    // off or left behind when the item changes.
    QCOMPARE(test::pixelsOutsideBounds(self), 0);
    // Its label stands above the loop's upper side, right of the lifeline.
    const QRectF label = QFontMetricsF(self->m_font).boundingRect(self->displayText()).translated(start + QPointF(4, -5));
    QVERIFY(self->boundingRect().contains(label));

    QVERIFY(test::saveScenePicture(scene, QStringLiteral("sequence-diagram-time-order.png")));
}

namespace {

// The gripping fixture: three columns of different scales and a diagram whose messages were
// made in the order 3, 7, 1, 5, 2, 6, 4.
RhapsodyProject::Ptr loadGripping(ProjectLoader &loader)
{
    // The loader belongs to the caller. A failed load gives a null project, which the caller has
    // to check before using it.
    if (!loader.loadProject(test::fixturePath(QStringLiteral("rhapsody/gripping/Gripping.rpyx"))))
        return nullptr;
    return loader.project();
}

// Time intervals are MessageItems too and are included here; a caller that wants messages only has
// to sort them out with isTimeInterval.
QList<MessageItem *> messagesTopDown(const QGraphicsScene &scene)
{
    QList<MessageItem *> messages = itemsOf<MessageItem>(scene);
    std::sort(messages.begin(), messages.end(), [](MessageItem *a, MessageItem *b) { return a->m_y < b->m_y; });
    return messages;
}

QList<LifelineItem *> lifelinesLeftToRight(const QGraphicsScene &scene)
{
    QList<LifelineItem *> lifelines = itemsOf<LifelineItem>(scene);
    std::sort(lifelines.begin(), lifelines.end(),
              [](LifelineItem *a, LifelineItem *b) { return a->pos().x() < b->pos().x(); });
    return lifelines;
}

} // namespace

// All three rows expect the same picture. The diagram brings its own places, so the layout switch
// must not move anything, and the JSON round trip must not lose any geometry.
void TestSequenceDiagram::realShapeDiagram_data()
{
    QTest::addColumn<bool>("throughJson");
    QTest::addColumn<bool>("autoLayout");
    QTest::newRow("imported") << false << true;
    QTest::newRow("imported, auto layout off") << false << false;
    QTest::newRow("after a JSON save and open") << true << true;
}

void TestSequenceDiagram::realShapeDiagram()
{
    QFETCH(bool, throughJson);
    QFETCH(bool, autoLayout);
    ProjectLoader loader;
    RhapsodyProject::Ptr project = loadGripping(loader);
    QVERIFY(project);
    QTemporaryDir out;
    if (throughJson) {
        JsonExporter exporter;
        QVERIFY(exporter.exportProject(project, QDir(out.path())));
        // Clears process-wide state between export and import, so that the import has to rebuild
        // the diagram from the written files.
        test::resetProcessState();
        JsonImporter importer;
        project = importer.importProject(out.filePath(QStringLiteral("project.json")));
        QVERIFY2(project, qPrintable(importer.lastError()));
    }
    const RhapsodyDiagram::Ptr diagram = test::firstDiagram(project, DiagramType::Sequence);
    QVERIFY(diagram);
    QCOMPARE(diagram->name, QStringLiteral("Pick and place"));

    DiagramScene scene;
    scene.m_autoLayout = autoLayout;
    scene.setProject(project);
    scene.displaySequenceDiagram(diagram);

    // Lifelines stand on their columns' axes (outline 96 wide, mapped through the column's
    // transform), left to right; the chart and the collaboration list them in other orders.
    struct Column
    {
        QString head;
        QTransform transform;
    };
    // The six numbers are the two scale factors with the shear terms between them, then the shift.
    // The axis is at local x = 48, half of 96, so the lifelines stand at x = 40 + 48 = 88, 220 +
    // 48 = 268 and 400 + 1.25 * 48 = 460, each at y = 50.
    const QList<Column> columns{{QStringLiteral(":Operator"), QTransform(1, 0, 0, 0.012, 40, 50)},
                                {QStringLiteral(":Gripper"), QTransform(1, 0, 0, 0.0120265, 220, 50)},
                                {QStringLiteral("ctl:Controller"), QTransform(1.25, 0, 0, 0.0120265, 400, 50)}};
    const QList<LifelineItem *> lifelines = lifelinesLeftToRight(scene);
    QCOMPARE(lifelines.size(), columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        QCOMPARE(lifelines.at(i)->m_name, columns.at(i).head);
        QCOMPARE(lifelines.at(i)->pos(), columns.at(i).transform.map(QPointF(48, 0)));
    }
    // Compares the pointers in stacking order with those sorted by x, so the lifelines must also
    // have been added to the scene from left to right.
    QCOMPARE(itemsOf<LifelineItem>(scene), lifelines); // the diagram's own order is left to right

    // Messages top to bottom in the order the drawing gives, which is the file's numbering;
    // each at the view's spacing. Self-messages stay where their loops are.
    const QStringList texts{"1. Start(Pickup)", "2. SelfCheck()", "3. Grip(force, 3)", "4. Grip(CLOSED)",
                            "5. Log()",         "6. Spawn()",     "7. Ack(done)"};
    const QList<int> kinds{0, 0, 0, 2, 0, 2, 0}; // the reply, and a call the drawing shows as a create
    const QList<bool> selfMessages{false, true, false, false, true, false, false};
    const QList<MessageItem *> messages = messagesTopDown(scene);
    QCOMPARE(messages.size(), texts.size());
    for (int i = 0; i < messages.size(); ++i) {
        MessageItem *message = messages.at(i);
        QCOMPARE(message->displayText(), texts.at(i));
        QCOMPARE(message->m_messageKind, kinds.at(i));
        QCOMPARE(message->isSelfMessage(), selfMessages.at(i));
        QCOMPARE(message->m_y, 100.0 + 40 * i);
        // The stored line is level for self-messages too; their loop exists only in path().
        QCOMPARE(message->m_line.p1().y(), message->m_line.p2().y());
    }
    QCOMPARE(messages.at(0)->m_source->m_name, QStringLiteral(":Operator"));
    QCOMPARE(messages.at(3)->m_source->m_name, QStringLiteral(":Gripper"));
    QCOMPARE(messages.at(3)->m_target->m_name, QStringLiteral("ctl:Controller"));
    if (!throughJson && autoLayout)
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("sequence-diagram-real-shapes.png")));
}

namespace {

// The dosing fixture: four columns of different widths, long heads, a time interval, an
// opt fragment with its operand, a reference, an activation bar and an end mark.
struct DosingColumn
{
    QString head;
    // Maps the column's local units to diagram coordinates. A column is 96 units wide locally, so
    // a horizontal scale of 1.5 makes it 144 wide and 0.75 makes it 72.
    QTransform transform;
    // Height before the transform. The vertical scale is small, so 50000 * 0.012 gives 600 in the
    // diagram, and 49885 * 0.0120265 gives very nearly the same.
    double localHeight;
};

const QList<DosingColumn> &dosingColumns()
{
    // The list is static because the function returns a reference to it, which callers go on using
    // after the call.
    static const QList<DosingColumn> columns{
        {QStringLiteral(":Operator"), QTransform(1, 0, 0, 0.012, 40, 50), 50000},
        {QStringLiteral(":RainAmountSensorController"), QTransform(1, 0, 0, 0.0120265, 190, 50), 49885},
        {QStringLiteral("dosingPumpCtl:DosingPumpController"), QTransform(1.5, 0, 0, 0.0120265, 330, 50), 49885},
        {QStringLiteral(":Valve"), QTransform(0.75, 0, 0, 0.0120265, 540, 50), 49885}};
    return columns;
}

// Returns null if the load, the export or the import fails. The caller owns the directory, so the
// exported files last at least until the import has read them.
RhapsodyProject::Ptr loadDosing(ProjectLoader &loader, bool throughJson, QTemporaryDir &out)
{
    if (!loader.loadProject(test::fixturePath(QStringLiteral("rhapsody/dosing/Dosing.rpyx"))))
        return nullptr;
    RhapsodyProject::Ptr project = loader.project();
    if (!throughJson)
        return project;
    JsonExporter exporter;
    if (!exporter.exportProject(project, QDir(out.path())))
        return nullptr;
    test::resetProcessState();
    JsonImporter importer;
    return importer.importProject(out.filePath(QStringLiteral("project.json")));
}

QRectF headInScene(const LifelineItem *lifeline)
{
    // In the lifeline's own coordinates x = 0 is its axis and y = 0 its top, so the head reaches
    // half its width to either side. A head 96 wide on an axis at 88 covers 40 to 136.
    return lifeline->mapRectToScene(QRectF(-lifeline->m_headWidth / 2, 0, lifeline->m_headWidth, lifeline->m_headHeight));
}

} // namespace

void TestSequenceDiagram::headsAtTheFilesSizes_data()
{
    QTest::addColumn<bool>("throughJson");
    QTest::addColumn<bool>("autoLayout");
    QTest::newRow("imported") << false << true;
    QTest::newRow("imported, auto layout off") << false << false;
    QTest::newRow("after a JSON save and open") << true << true;
}

void TestSequenceDiagram::headsAtTheFilesSizes()
{
    QFETCH(bool, throughJson);
    QFETCH(bool, autoLayout);
    ProjectLoader loader;
    QTemporaryDir out;
    const RhapsodyProject::Ptr project = loadDosing(loader, throughJson, out);
    QVERIFY(project);
    const RhapsodyDiagram::Ptr diagram = test::firstDiagram(project, DiagramType::Sequence);
    QVERIFY(diagram);
    DiagramScene scene;
    scene.m_autoLayout = autoLayout;
    scene.setProject(project);
    scene.displaySequenceDiagram(diagram);

    const QList<LifelineItem *> lifelines = lifelinesLeftToRight(scene);
    QCOMPARE(lifelines.size(), dosingColumns().size());
    for (int i = 0; i < lifelines.size(); ++i) {
        const DosingColumn &column = dosingColumns().at(i);
        // The column's outline in the diagram. For the third column it runs from x = 330 to 330 +
        // 1.5 * 96 = 474, starting at y = 50.
        const QRectF drawn = column.transform.mapRect(QRectF(0, 0, 96, column.localHeight));
        LifelineItem *lifeline = lifelines.at(i);
        QCOMPARE(lifeline->m_name, column.head);
        // The head is the column's top, as wide as the column.
        const QRectF head = headInScene(lifeline);
        // The comparison allows less than one unit, because scales such as 0.0120265 are rounded
        // and do not give whole numbers.
        QVERIFY2(std::abs(head.left() - drawn.left()) < 1 && std::abs(head.right() - drawn.right()) < 1,
                 qPrintable(column.head));
        QVERIFY(std::abs(head.top() - drawn.top()) < 1);
        // The name wraps inside, is cut at the bottom, and is read whole in the tooltip.
        const QRectF box = lifeline->nameBox();
        QVERIFY(head.contains(lifeline->mapRectToScene(box)));
        // Fits the name again with the lifeline's own font and box, so that the lines checked
        // below come from the inputs the item works with. The half unit allowed in both checks
        // absorbs rounding in the font metrics.
        const FittedText fitted = FittedText::fit(column.head, lifeline->m_font, box.width(), box.height());
        const QFontMetricsF metrics(lifeline->m_font);
        for (const QString &line : fitted.lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= box.width() + 0.5, qPrintable(line));
        QVERIFY(metrics.height() * fitted.lines.size() <= box.height() + 0.5);
        QCOMPARE(lifeline->toolTip(), column.head);
        QCOMPARE(test::pixelsOutsideBounds(lifeline), 0);
    }
    // The long heads do not fit one line of their columns: wrapped, never spilling over.
    const QRectF narrow = lifelines.at(1)->nameBox();
    // First makes sure that the name is too wide for one line with the font in use. Without this
    // the check for at least two lines would say nothing about wrapping.
    QVERIFY(QFontMetricsF(lifelines.at(1)->m_font).horizontalAdvance(dosingColumns().at(1).head) > narrow.width());
    QVERIFY(FittedText::fit(dosingColumns().at(1).head, lifelines.at(1)->m_font, narrow.width(), narrow.height())
                .lines.size() >= 2);
    // Heads the file keeps apart stay apart.
    for (int i = 0; i + 1 < lifelines.size(); ++i)
        QVERIFY(headInScene(lifelines.at(i)).right() < headInScene(lifelines.at(i + 1)).left());

    // What the view leaves out is kept where the file draws it, nested ones through their
    // parents: the bar and the end mark through their lifelines' columns.
    const QTransform fragment(1.2, 0, 0, 1.5, -40, -130);
    // Multiplying QTransforms applies the left one first, so a nested shape goes through its own
    // transform and then its parent's. The fragment's corner (290, 240) maps to x = 290 * 1.2 - 40
    // = 308 and y = 240 * 1.5 - 130 = 230. The reference starts at (300, 280) inside the fragment
    // and so lands at (320, 290).
    const QList<std::pair<QString, QRectF>> records{
        {QStringLiteral("CGIMscInteractionOperator"), fragment.mapRect(QRectF(290, 240, 240, 80))},
        {QStringLiteral("CGIMscInteractionOperand"), fragment.mapRect(QRectF(290, 240, 240, 80))},
        {QStringLiteral("CGIMscInteractionOccurrence"),
         (QTransform(0.5, 0, 0, 0.2, 300, 280) * fragment).mapRect(QRectF(0, 0, 216, 132))},
        {QStringLiteral("CGIMscExecutionOccurrence"),
         (QTransform(0.666667, 0, 0, 138.58, 44, 14135) * dosingColumns().at(2).transform).mapRect(QRectF(0, 0, 12, 36))},
        {QStringLiteral("CGIMscStopConnector"),
         (QTransform(1.33333, 0, 0, 83.15, 28, 27439.4) * dosingColumns().at(3).transform).mapRect(QRectF(0, 0, 30, 30))}};
    for (const auto &[type, expected] : records) {
        const auto found = std::find_if(diagram->items.cbegin(), diagram->items.cend(),
                                        [&](const DiagramItem &item) { return item.type == type; });
        // Has to precede the access through the iterator: a missing record fails here with its
        // type as the message.
        QVERIFY2(found != diagram->items.cend(), qPrintable(type));
        const QRectF rect = found->rect;
        QVERIFY2(std::abs(rect.left() - expected.left()) < 1 && std::abs(rect.top() - expected.top()) < 1
                     && std::abs(rect.right() - expected.right()) < 1 && std::abs(rect.bottom() - expected.bottom()) < 1,
                 qPrintable(type));
    }
    // The bar and the end mark stand on their lifelines' axes.
    QVERIFY(std::abs(records.at(3).second.center().x() - lifelines.at(2)->pos().x()) < 1);
    // For the end mark the local centre is 28 + 30 * 1.33333 / 2 = 48, the middle of its column,
    // which maps to 540 + 0.75 * 48 = 576.
    QVERIFY(std::abs(records.at(4).second.center().x() - lifelines.at(3)->pos().x()) < 1);
    QCOMPARE(DiagramScene::undrawnGraphicsText(*diagram),
             QStringLiteral("Not drawn in this view: 1 activation bar, 1 destruction mark, 1 fragment, 1 operand, "
                            "1 reference"));
    if (!throughJson && autoLayout)
        QVERIFY(test::saveScenePicture(scene, QStringLiteral("sequence-diagram-file-sizes.png")));
}

void TestSequenceDiagram::laidOutHeadsStayApart()
{
    // Nothing placed: a row, each head as wide as its name, none touching the next.
    auto diagram = makeSequenceDiagram();
    // Short and long names alternate, so each gap lies between a narrow head and a wide one, where
    // a fixed step is most easily too small.
    const QStringList names{QStringLiteral("a"), QStringLiteral(":RainAmountSensorControllerWithAVeryLongName"),
                            QStringLiteral("b"), QStringLiteral("c:SomewhatLongerClassifierName")};
    for (int i = 0; i < names.size(); ++i)
        diagram->addItem(lifelineNode(QString::number(i), names.at(i)));
    DiagramScene scene;
    scene.displaySequenceDiagram(diagram);
    const QList<LifelineItem *> lifelines = lifelinesLeftToRight(scene);
    QCOMPARE(lifelines.size(), names.size());
    for (int i = 0; i < lifelines.size(); ++i) {
        const double advance = QFontMetricsF(lifelines.at(i)->m_font).horizontalAdvance(names.at(i));
        QCOMPARE(lifelines.at(i)->m_headWidth, std::max(100.0, advance + 20));
        QCOMPARE(lifelines.at(i)->pos().y(), 50.0);
        if (i > 0) {
            // A fixed step of 200 would not do for wide heads: one 400 wide beside one 100 wide
            // needs 200 + 50 = 250 between the axes. So 200 is only the least distance, and the
            // step grows with the heads.
            QVERIFY(headInScene(lifelines.at(i - 1)).right() < headInScene(lifelines.at(i)).left());
            QVERIFY(lifelines.at(i)->pos().x() - lifelines.at(i - 1)->pos().x() >= 200);
        }
    }
    QCOMPARE(lifelines.first()->pos().x(), 100.0);
}

void TestSequenceDiagram::timeIntervalIsAMark_data()
{
    QTest::addColumn<bool>("throughJson");
    QTest::newRow("imported") << false;
    QTest::newRow("after a JSON save and open") << true;
}

void TestSequenceDiagram::timeIntervalIsAMark()
{
    // (The picture of this diagram is saved by headsAtTheFilesSizes.)
    QFETCH(bool, throughJson);
    ProjectLoader loader;
    QTemporaryDir out;
    const RhapsodyProject::Ptr project = loadDosing(loader, throughJson, out);
    QVERIFY(project);
    const RhapsodyDiagram::Ptr diagram = test::firstDiagram(project, DiagramType::Sequence);
    QVERIFY(diagram);
    DiagramScene scene;
    scene.setProject(project);
    scene.displaySequenceDiagram(diagram);

    QList<MessageItem *> messages;
    QList<MessageItem *> marks;
    // Messages and intervals come back mixed, ordered by height. Splitting them keeps that order
    // within each list, so messages.at(i) is still the i-th message from the top.
    for (MessageItem *item : messagesTopDown(scene))
        (item->isTimeInterval() ? marks : messages).append(item);
    // The messages keep the view's spacing, in the file's numbering; the interval takes no place.
    const QStringList texts{"1. Start()", "2. ReadRain()", "3. Dose(5, ml)", "4. Open()", "5. Open(OPENED)",
                            "6. Done()"};
    QCOMPARE(messages.size(), texts.size());
    for (int i = 0; i < messages.size(); ++i) {
        QCOMPARE(messages.at(i)->displayText(), texts.at(i));
        QCOMPARE(messages.at(i)->m_y, 100.0 + 40 * i);
    }
    QCOMPARE(marks.size(), 1);
    MessageItem *mark = marks.first();
    QCOMPARE(mark->displayText(), QStringLiteral("doseTime"));
    QCOMPARE(mark->m_source->m_name, dosingColumns().at(2).head);
    QVERIFY(!messages.contains(mark));

    // Its ends fall between the same messages as in the file: the file's heights (each port
    // through its column) mapped onto the view's spacing, in proportion.
    const QTransform sensor = dosingColumns().at(1).transform;
    const QTransform pump = dosingColumns().at(2).transform;
    const QTransform op = dosingColumns().at(0).transform;
    // Each port lies at local x = 48 on its column, and its height goes through that column's
    // transform. The messages come out at about 110, 150, 220, 260, 290 and 360 in the file,
    // against 100 to 300 in even steps in the view.
    const QList<double> fileYs{op.map(QPointF(48, 5000)).y(),     sensor.map(QPointF(48, 8315)).y(),
                               sensor.map(QPointF(48, 14135)).y(), pump.map(QPointF(48, 17461)).y(),
                               dosingColumns().at(3).transform.map(QPointF(48, 19956)).y(),
                               pump.map(QPointF(48, 25776)).y()};
    // Finds the two messages whose file heights enclose y and keeps the same proportion between
    // their heights in the view. At a height shared by two stretches both give the same result, so
    // it does not matter that the first one is taken.
    auto toView = [&](double y) {
        for (int i = 0; i + 1 < fileYs.size(); ++i) {
            if (y >= fileYs.at(i) && y <= fileYs.at(i + 1))
                return 100 + 40 * i + 40 * (y - fileYs.at(i)) / (fileYs.at(i + 1) - fileYs.at(i));
        }
        // A height outside the messages gives NaN, and since every comparison with NaN is false,
        // the checks below then fail instead of passing by chance.
        return std::numeric_limits<double>::quiet_NaN();
    };
    // The start is at about 200 in the file, between 150 and 220, which gives 140 + 40 * 50 / 70,
    // about 168.6. The end is at about 330, between 290 and 360, which gives 260 + 40 * 40 / 70,
    // about 282.9.
    const double start = toView(pump.map(QPointF(48, 12472)).y());
    const double end = toView(pump.map(QPointF(48, 23282)).y());
    QVERIFY(std::abs(mark->m_y - start) < 0.01);
    QVERIFY(std::abs(mark->m_endY - end) < 0.01);
    // Checks the order without the formula: the mark starts between the second and third message
    // and ends between the fifth and sixth.
    QVERIFY(messages.at(1)->m_y < mark->m_y && mark->m_y < messages.at(2)->m_y);
    QVERIFY(messages.at(4)->m_y < mark->m_endY && mark->m_endY < messages.at(5)->m_y);

    // An upright stroke beside the lifeline, as far out as the file draws it, ticked at both
    // ends; no loop back to the lifeline and no arrow head.
    const QPointF top = mark->m_source->anchorAt(mark->m_y);
    const QPointF bottom = mark->m_source->anchorAt(mark->m_endY);
    QCOMPARE(mark->m_markOffset, 30.0);
    QCOMPARE(mark->path(), QPolygonF({top + QPointF(30, 0), bottom + QPointF(30, 0)}));
    const auto picture = test::paintItem(mark, false, 60);
    QVERIFY(picture.alphaAt(top + QPointF(30, (bottom.y() - top.y()) / 2)) > 0);
    // The ticks are sampled one unit inside their ends, to the right of the stroke at the top and
    // to the left at the bottom, so together the two samples cover both directions.
    QVERIFY(picture.alphaAt(top + QPointF(30 + MessageItem::IntervalTick - 1, 0)) > 0);
    QVERIFY(picture.alphaAt(bottom + QPointF(30 - MessageItem::IntervalTick + 1, 0)) > 0);
    QCOMPARE(picture.alphaAt(bottom + QPointF(10, 0)), 0); // nothing back at the lifeline
    // This spot, 5 to the right and 2 above the end, is where realFileMessagesInTimeOrder finds
    // the filled arrow head of a self-message. For an interval it must be blank.
    QCOMPARE(picture.alphaAt(bottom + QPointF(5, -2)), 0);
    QCOMPARE(test::pixelsOutsideBounds(mark), 0);
    // The lifelines reach below the mark and the last message.
    for (LifelineItem *lifeline : itemsOf<LifelineItem>(scene))
        QCOMPARE(lifeline->m_lineLength, 100.0 + 40 * 5 + 50);
}

// Each row lists graphics as a tag and a kind and gives the expected note. Equal graphics are
// counted together, and an empty note means that nothing is left out.
void TestSequenceDiagram::undrawnGraphicsNamed_data()
{
    QTest::addColumn<int>("diagramType");
    QTest::addColumn<QStringList>("graphics"); // record tag and item kind
    QTest::addColumn<QString>("note");
    const int sequence = int(DiagramType::Sequence);
    // The column, the role and the class become lifelines and are not counted. The two operands
    // are merged into one entry with a plural, and the entries stand in alphabetical order.
    QTest::newRow("sequence: what sequences hold besides messages")
        << sequence
        << QStringList{"CGIMscColumnCR 1",           "IClassifierRole 2",           "CGIMscInteractionOperator 7",
                       "CGIMscInteractionOperand 7", "CGIMscInteractionOperand 7", "CGIMscInteractionOccurrence 7",
                       "CGIMscExecutionOccurrence 7", "CGIMscStopConnector 7",     "CGIAnnotation 3",
                       "CGIClass 0"}
        << "Not drawn in this view: 1 activation bar, 1 destruction mark, 1 fragment, 1 note, 2 operands, "
           "1 reference";
    QTest::newRow("sequence: lifelines only") << sequence << QStringList{"CGIMscColumnCR 1"} << QString();
    // The statechart views draw the chart's notes and free texts; an image they leave out.
    QTest::newRow("statechart: notes, a free text, an image and a frame")
        << int(DiagramType::State)
        << QStringList{"CGIState 6", "CGIConnector 6", "CGIAnnotation 3", "CGIAnnotation 3", "CGIFreeText 4",
                       "CGIImage 7", "CGIDiagramFrame 7"}
        << "Not drawn in this view: 1 image";
    // The annotation is not reported here, though a sequence diagram reports one as a note: what
    // counts as left out depends on the diagram's type.
    QTest::newRow("class diagram: the frame is the diagram itself")
        << int(DiagramType::Class) << QStringList{"CGIClass 0", "CGIDiagramFrame 7", "CGIAnnotation 3"}
        << QString();
}

void TestSequenceDiagram::undrawnGraphicsNamed()
{
    QFETCH(int, diagramType);
    QFETCH(QStringList, graphics);
    QFETCH(QString, note);
    RhapsodyDiagram diagram;
    diagram.diagramType = DiagramType(diagramType);
    // The chart's root never counts, whatever its kind.
    DiagramItem root;
    root.id = QStringLiteral("root");
    root.type = QStringLiteral("CGIBox");
    root.kind = 5;
    root.isFrame = true;
    diagram.addItem(root);
    for (const QString &graphic : graphics) {
        DiagramItem item;
        // The root is already in the list, so the first graphic gets the id "1" and each later one
        // a number of its own.
        item.id = QString::number(diagram.items.size());
        // Splits an entry such as "CGIState 6" at the blank into the type "CGIState" and the kind
        // 6.
        item.type = graphic.section(QLatin1Char(' '), 0, 0);
        item.kind = graphic.section(QLatin1Char(' '), 1, 1).toInt();
        item.graphicType = item.type == QLatin1String("CGIAnnotation") ? 90 : 0;
        diagram.addItem(item);
    }
    // Called on the class with the diagram alone: the text depends on the diagram's records, and
    // no scene has to be shown first.
    QCOMPARE(DiagramScene::undrawnGraphicsText(diagram), note);
}

// Supplies main() with the application object that fonts and graphics items need. The moc output
// is included after the class because Q_OBJECT stands in a source file, and the generated code
// needs the full class definition.
QTEST_MAIN(TestSequenceDiagram)
#include "tst_sequencediagram.moc"
