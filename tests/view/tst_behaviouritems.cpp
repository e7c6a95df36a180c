/*
 * Checks how the behaviour diagram items (packages, use cases, actors, states, transitions,
 * lifelines, messages and associations) size themselves, route their lines and paint. Expected
 * sizes are computed from font metrics at run time, so they follow the fonts of the machine. Looks
 * are checked by painting a single item into an image with paintItem and sampling pixels in item
 * coordinates; pixelsOutsideBounds then shows whether the bounding rectangle covers what was
 * painted. Many tests write item members directly, and sizes or routes that depend on them are
 * read only after updateGeometry() or updatePosition(). Transitions and states also refer to each
 * other, and the tests cover re-routing on a move and unlinking on deletion in different orders.
 */
#include "view/ActorItem.h"
#include "model/RhapsodyState.h"
#include "view/AssociationItem.h"
#include "view/LifelineItem.h"
#include "view/MessageItem.h"
#include "view/PackageItem.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"
#include "view/UseCaseItem.h"

#include "view/ItemPainting.h"
#include "TestSupport.h"

#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace quillmar;
using quillmar::test::paintItem;
using quillmar::test::pixelsOutsideBounds;

namespace {

// Starts from the application's default font and changes only size and weight. Expected sizes are
// compared exactly, so a test must measure with the same size and weight as the item it checks.
QFont pointFont(int size, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSize(size);
    font.setWeight(weight);
    return font;
}

// Long enough that the tab outgrows its minimum width of 80, so the text decides the width.
QString longName()
{
    return QStringLiteral("A_Rather_Long_Package_Name_For_The_Tab");
}

// The scene owns the returned state and deletes it at the latest when the scene itself goes. A
// test may delete the state earlier, because a graphics item takes itself out of its scene when it
// is destroyed.
StateItem *addState(QGraphicsScene &scene, const QString &name, int type = 0)
{
    auto *state = new StateItem(name, type);
    scene.addItem(state);
    return state;
}

// A transition on the scene, registered with both its states as the state views do.
TransitionItem *addTransition(QGraphicsScene &scene, StateItem *source, StateItem *target)
{
    auto *t = new TransitionItem(source, target);
    scene.addItem(t);
    // For a transition from a state to itself both calls reach the same state. The second adds
    // nothing, since the registry refuses duplicates (see stateTransitionRegistry).
    source->addTransition(t);
    target->addTransition(t);
    return t;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each row.
class TestBehaviourItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    // Qt Test calls init() before each test function and each data row, while initTestCase() runs
    // once at the start. The call is made in both places so that it also applies to the later
    // tests.
    void init() { test::failOnUnexpectedWarnings(); }

    // Package, use case and actor
    void packageTabWidth_data();
    void packageTabWidth();
    void packagePaintsInsideBounds_data();
    void packagePaintsInsideBounds();
    void packageZeroSizeKeepsTab();
    void useCaseSize();
    void useCaseSetSize_data();
    void useCaseSetSize();
    void useCaseExtensionPoints();
    void actorSize_data();
    void actorSize();

    // State and transition
    void stateGeometry_data();
    void stateGeometry();
    void pseudoStatePainting();
    void connectorSymbols();
    void compositeKeepsOutline();
    void kindShapes_data();
    void kindShapes();
    void andStateAndRegions();
    void stateActionOrder();
    void stateTransitionRegistry();
    void movedStateReroutesBeforeCallback();
    void coincidingStates();
    void edgePoint_data();
    void edgePoint();
    void transitionText_data();
    void transitionText();
    void transitionLabelInsideBounds_data();
    void transitionLabelInsideBounds();
    void deletionUnlinksStatesAndTransitions();

    // Lifeline and message
    void lifelineGeometry();
    void messageEndsAndText();
    void messageKinds_data();
    void messageKinds();
    void selectedDashedMessage();
    void messageLabelInsideBounds_data();
    void messageLabelInsideBounds();

    // Association
    void associationStraightBelow();
    void associationCoincidingCentres();
    void associationDecorations_data();
    void associationDecorations();
};

// The two rows cover both sides of the maximum in the width rule: a name that fits the minimum tab
// and one that widens it.
void TestBehaviourItems::packageTabWidth_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << QStringLiteral("Nav");
    QTest::newRow("long") << longName();
}

void TestBehaviourItems::packageTabWidth()
{
    QFETCH(QString, name);
    PackageItem item(name);
    // The name is measured in bold at the default font's own size. The tab is that advance plus 24
    // but at least 80, so the minimum holds up to an advance of 56: 30 gives 80, and 100 gives
    // 124.
    const double advance = QFontMetricsF(pointFont(QFont().pointSize(), QFont::Bold)).horizontalAdvance(name);
    QCOMPARE(item.m_tabWidth, std::max(80.0, advance + 24));
    QCOMPARE(item.m_rect, QRectF(0, 0, 200, 150));
    QCOMPARE(item.m_tabHeight, 20.0);
    QVERIFY(item.flags() & QGraphicsItem::ItemIsMovable);
    QVERIFY(item.flags() & QGraphicsItem::ItemIsSelectable);
    QCOMPARE(item.zValue(), 0.0);

    // The bounds cover the tab above the origin and the wider of tab and body.
    const QRectF bounds = item.boundingRect();
    // The item's origin is the top left corner of the body, not of the tab. The tab takes y from
    // -20 to 0 and the body y from 0 to 150.
    QVERIFY(bounds.top() <= -20);
    QVERIFY(bounds.right() >= std::max(200.0, item.m_tabWidth));
    QVERIFY(bounds.bottom() >= 150);
}

void TestBehaviourItems::packagePaintsInsideBounds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("selected");
    QTest::newRow("plain") << QStringLiteral("Nav") << QSizeF(200, 150) << false;
    QTest::newRow("selected pen") << QStringLiteral("Nav") << QSizeF(200, 150) << true;
    // The tab keeps its width of at least 80 when the body is only 60 wide, so bounds taken from
    // the body alone would cut it off.
    QTest::newRow("tab wider than body") << longName() << QSizeF(60, 40) << true;
}

void TestBehaviourItems::packagePaintsInsideBounds()
{
    QFETCH(QString, name);
    QFETCH(QSizeF, size);
    QFETCH(bool, selected);
    PackageItem item(name);
    item.setSize(size);
    QCOMPARE(pixelsOutsideBounds(&item, selected), 0);
}

void TestBehaviourItems::packageZeroSizeKeepsTab()
{
    PackageItem item(QStringLiteral("Nav"));
    // A package accepts an empty size, unlike the use case and the actor, which keep their old
    // size (see useCaseSetSize). The tab does not depend on the body, so the package can still be
    // seen.
    item.setSize(QSizeF(0, 0));
    QCOMPARE(item.m_rect, QRectF(0, 0, 0, 0));
    const auto picture = paintItem(&item);
    // The tab is at least 80 wide, so x = 40 falls on it whatever font is in use.
    QVERIFY(picture.alphaAt(QPointF(40, -20)) > 0); // tab's top edge
    QVERIFY(picture.alphaAt(QPointF(40, -10)) > 0); // tab fill
    QCOMPARE(pixelsOutsideBounds(&item), 0);
}

void TestBehaviourItems::useCaseSize()
{
    const QFontMetricsF fm(pointFont(10));
    // The short name gives the minimum width of 60, which holds up to an advance of about 43.6,
    // since 1.1 * 43.6 + 12 is 60. The long name gives a width computed from its text.
    for (const QString &name : {QStringLiteral("X"), QStringLiteral("Monitor the vehicle's fuel level")}) {
        UseCaseItem item(name);
        QCOMPARE(item.m_rect, QRectF(0, 0, std::max(1.1 * fm.horizontalAdvance(name) + 12, 60.0),
                                     std::max(1.3 * fm.height() + 12, 30.0)));
        // The bounds reach 2 beyond the rectangle on each side, which leaves room for the outline
        // drawn along its edge.
        QCOMPARE(item.boundingRect(), item.m_rect.adjusted(-2, -2, 2, 2));
        QCOMPARE(item.m_fillColor, QColor(255, 255, 230));
    }
}

void TestBehaviourItems::useCaseSetSize_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("applied");
    // The position in the rectangle is dropped and only the size is used: (40, 70, 150, 60)
    // becomes (0, 0, 150, 60).
    QTest::newRow("positive") << QRectF(40, 70, 150, 60) << true;
    // One side that is zero or negative is enough to refuse the whole rectangle. The valid other
    // side is not applied either.
    QTest::newRow("zero width") << QRectF(0, 0, 0, 60) << false;
    QTest::newRow("negative height") << QRectF(0, 0, 150, -5) << false;
}

void TestBehaviourItems::useCaseSetSize()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, applied);
    UseCaseItem useCase(QStringLiteral("Start"));
    ActorItem actor(QStringLiteral("Driver"));
    // The sizes computed from the names are kept here, because a refused call must leave exactly
    // these in place.
    const QRectF useCaseBefore = useCase.m_rect;
    const QRectF actorBefore = actor.m_rect;
    useCase.setSize(rect);
    actor.setSize(rect);
    QCOMPARE(useCase.m_rect, applied ? QRectF(0, 0, rect.width(), rect.height()) : useCaseBefore);
    QCOMPARE(actor.m_rect, applied ? QRectF(0, 0, rect.width(), rect.height()) : actorBefore);
}

void TestBehaviourItems::useCaseExtensionPoints()
{
    UseCaseItem item(QStringLiteral("Refuel"));
    // A fixed size replaces the one computed from the name, so the sample positions below do not
    // depend on the font.
    item.setSize(QRectF(0, 0, 200, 120));
    item.m_extensionPoints = QStringList{QStringLiteral("low fuel"), QStringLiteral("tank full")};
    const auto picture = paintItem(&item);
    // The dashed separator lies 5 below the centre across 60 % of the width (40 to 160).
    const double s = 60 + 5.5;
    // Counts dark pixels along the separator's row, one sample per unit. The fill (255, 255, 230)
    // has a lightness of 242 and is not counted, while a black line is. A transparent pixel reads
    // as lightness 0 and would count as dark, so the samples have to stay on the filled shape.
    auto darkPixels = [&](double from, double to) {
        int n = 0;
        for (double x = from; x < to; x += 1)
            n += picture.colorAt(QPointF(x, s)).lightness() < 200 ? 1 : 0;
        return n;
    };
    // Of 110 samples more than 50 must be dark, which leaves room for the gaps between the dashes.
    QVERIFY(darkPixels(45, 155) > 50);
    // These two ranges stop 2 units short of the separator's ends at 40 and 160, so a dash that
    // ends there does not count.
    QCOMPARE(darkPixels(12, 38), 0);
    QCOMPARE(darkPixels(162, 188), 0);
}

void TestBehaviourItems::actorSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("one letter") << QStringLiteral("D");
    QTest::newRow("long") << QStringLiteral("Maintenance Engineer");
}

void TestBehaviourItems::actorSize()
{
    QFETCH(QString, name);
    ActorItem item(name);
    const QFontMetricsF fm(pointFont(9));
    const double advance = fm.horizontalAdvance(name);
    // The width is 58 up to an advance of 48 and the advance plus 10 beyond it. Both rules give 58
    // at 48, so the width does not jump there; an advance of 100 gives 110. The 84 added to the
    // text height is the room for the figure.
    QCOMPARE(item.m_rect, QRectF(0, 0, advance <= 48 ? 58.0 : advance + 10, fm.height() + 84));
    // The head is centred on half the width.
    const auto picture = paintItem(&item);
    const double cx = item.m_rect.width() / 2;
    // This point lies just under the top edge on the centre axis, where only a centred head paints
    // something.
    QVERIFY(picture.alphaAt(QPointF(cx, 0.5)) > 0);
    QVERIFY(picture.alphaAt(QPointF(cx, 40)) > 0);      // body
    QCOMPARE(picture.alphaAt(QPointF(cx + 8, 45)), 0);  // beside the body
    QCOMPARE(pixelsOutsideBounds(&item, true), 0);
}

void TestBehaviourItems::stateGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("doActivity");
    // A default QSizeF is -1 by -1 and so counts as empty, which tells the test to work out the
    // size itself.
    QTest::addColumn<QSizeF>("size"); // empty: a state box computed from the fonts

    QTest::newRow("initial") << QString() << 1 << QString() << QSizeF(16, 16);
    QTest::newRow("final") << QString() << 2 << QString() << QSizeF(24, 24);
    QTest::newRow("choice") << QStringLiteral("c") << 3 << QString() << QSizeF(30, 30);
    QTest::newRow("junction") << QStringLiteral("junction_4") << 4 << QString() << QSizeF(10, 10);
    QTest::newRow("history") << QStringLiteral("history_5") << 5 << QString() << QSizeF(24, 24);
    QTest::newRow("termination") << QStringLiteral("terminationstate_6") << 6 << QString() << QSizeF(20, 20);
    QTest::newRow("diagram connector") << QStringLiteral("A") << 8 << QString() << QSizeF(24, 24);
    QTest::newRow("short name") << QStringLiteral("Off") << 0 << QString() << QSizeF(100, 40);
    // Type 7 is sized by the same rule as type 0, not as a fixed symbol.
    QTest::newRow("composite draws a box") << QStringLiteral("Off") << 7 << QString() << QSizeF(100, 40);
    QTest::newRow("long name") << QStringLiteral("WaitingForEngineTemperature") << 0 << QString() << QSizeF();
    QTest::newRow("do activity") << QStringLiteral("Run") << 0 << QStringLiteral("monitorTheEngineTemperatureContinuously")
                                 << QSizeF();
}

void TestBehaviourItems::stateGeometry()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, doActivity);
    QFETCH(QSizeF, size);
    StateItem item(name, type);
    item.m_doActivity = doActivity;
    // The activity was written straight into the member, so the rectangle computed before does not
    // include it yet.
    item.updateGeometry();

    const QFont nameFont = pointFont(10, QFont::Bold);
    const QFont actionFont = pointFont(8);
    QSizeF expected = size;
    if (expected.isEmpty()) {
        const QFontMetricsF nm(nameFont);
        const QFontMetricsF am(actionFont);
        // Name and action lines are measured in different fonts, bold 10 point and plain 8 point.
        // The wider of the two, with 16 added, sets the width.
        double w = nm.horizontalAdvance(name) + 16;
        double actions = 0;
        if (!doActivity.isEmpty()) {
            // One action line takes its height plus 2, and the block of actions adds 8 once.
            // stateActionOrder checks the same rule with three lines.
            actions = am.height() + 2 + 8;
            w = std::max(w, am.horizontalAdvance(QStringLiteral("do / ") + doActivity) + 16);
        }
        // The minimum of 100 by 40 applies to each side separately. With a name height of 16 and
        // an action height of 13, the height is 16 + 8 + 13 + 2 + 8 = 47 and replaces the 40.
        expected = QSizeF(std::max(100.0, w), std::max(40.0, nm.height() + 8 + actions));
    }
    QCOMPARE(item.m_rect, QRectF(QPointF(0, 0), expected));
    QCOMPARE(item.boundingRect(), item.m_rect.adjusted(-2, -2, 2, 2));
    // Qt reports position changes to an item's itemChange() only while this flag is set.
    // Re-routing transitions when a state moves needs that report.
    QVERIFY(item.flags() & QGraphicsItem::ItemSendsGeometryChanges);
    // Painted as selected, so that a selection outline has to fit inside the bounds as well.
    QCOMPARE(pixelsOutsideBounds(&item, true), 0);
}

void TestBehaviourItems::pseudoStatePainting()
{
    StateItem initial(QString(), 1);
    const auto dot = paintItem(&initial);
    // The symbol is 16 by 16, so (8, 8) is its centre. The clear corner checked next tells a
    // circle from a filled square.
    QCOMPARE(dot.colorAt(QPointF(8, 8)), QColor(Qt::black));
    QCOMPARE(dot.alphaAt(QPointF(0.5, 0.5)), 0);

    // Final: a white ring around a black dot inset by 5.
    StateItem final(QString(), 2);
    const auto bullseye = paintItem(&final);
    QCOMPARE(bullseye.colorAt(QPointF(12, 12)), QColor(Qt::black));
    // The dot is inset by 5, so y = 3.5 falls between the outer circle and the dot.
    QCOMPARE(bullseye.colorAt(QPointF(12, 3.5)), QColor(Qt::white));

    // Choice: a diamond through the side midpoints, corners left empty.
    StateItem choice(QStringLiteral("ignored"), 3);
    const auto diamond = paintItem(&choice);
    QCOMPARE(diamond.colorAt(QPointF(15, 15)), QColor(255, 255, 230));
    // A point is inside the diamond when its distances from the centre along x and y add up to at
    // most 15. For (2.5, 2.5) they add up to 12.5 + 12.5 = 25, so the corner must stay clear.
    QCOMPARE(diamond.alphaAt(QPointF(2.5, 2.5)), 0);
    QCOMPARE(diamond.alphaAt(QPointF(27.5, 27.5)), 0);
    QVERIFY(diamond.alphaAt(QPointF(15, 0.5)) > 0);
}

void TestBehaviourItems::connectorSymbols()
{
    // Junction: a small filled dot.
    StateItem junction(QStringLiteral("junction_4"), 4);
    const auto dot = paintItem(&junction);
    // The dot is 10 by 10, with its centre at (5, 5).
    QCOMPARE(dot.colorAt(QPointF(5, 5)), QColor(Qt::black));
    QVERIFY(dot.alphaAt(QPointF(0.5, 0.5)) < 32); // round: its corner stays (almost) clear

    // History: a white circle with an H, which darkens its middle column.
    StateItem history(QStringLiteral("history_5"), 5);
    const auto circled = paintItem(&history);
    // This point is inside the circle but above the letter, so it shows the bare fill.
    QCOMPARE(circled.colorAt(QPointF(12, 4)), QColor(Qt::white));
    QCOMPARE(circled.alphaAt(QPointF(0.5, 0.5)), 0);
    int dark = 0;
    // Scans a whole row through the centre, because the exact place of the letter's strokes
    // depends on the font. One dark pixel is enough.
    for (double x = 6; x < 18; x += 1) {
        if (circled.colorAt(QPointF(x, 12)).lightness() < 128)
            ++dark;
    }
    QVERIFY(dark > 0);

    // Termination: an X, crossing at the centre, with nothing at the middle of its sides.
    StateItem termination(QStringLiteral("terminationstate_6"), 6);
    const auto cross = paintItem(&termination);
    QVERIFY(cross.alphaAt(QPointF(10, 10)) > 0);
    // (1, 1) lies on a diagonal close to the corner, so the strokes must run nearly the full size.
    // The two side midpoints below are far from both diagonals and must stay clear.
    QVERIFY(cross.alphaAt(QPointF(1, 1)) > 0);
    QCOMPARE(cross.alphaAt(QPointF(10, 0.5)), 0);
    QCOMPARE(cross.alphaAt(QPointF(0.5, 10)), 0);
    QCOMPARE(pixelsOutsideBounds(&termination, true), 0);

    // Diagram connector: a circle wide enough for its name.
    StateItem named(QStringLiteral("ToStandby"), 8);
    // The circle grows with its name, measured at 8 point, plus 12. With the one-letter name in
    // stateGeometry it is 24 wide.
    QCOMPARE(named.m_rect.width(), QFontMetricsF(pointFont(8)).horizontalAdvance(QStringLiteral("ToStandby")) + 12);
    QCOMPARE(pixelsOutsideBounds(&named, true), 0);
    // These types are symbols rather than boxes. Type 7 in the check below is drawn as a box and
    // must not count as one.
    for (int type : {4, 5, 6, 8})
        QVERIFY(StateItem(QStringLiteral("x"), type).isPseudoState());
    QVERIFY(!StateItem(QStringLiteral("x"), 7).isPseudoState());
}

void TestBehaviourItems::compositeKeepsOutline()
{
    StateItem composite(QStringLiteral("Running"), 0);
    // The outline size is only a request. updateGeometry() turns it into the rectangle, so it has
    // to be called after each change.
    composite.m_outlineSize = QSizeF(420, 240);
    composite.updateGeometry();
    QCOMPARE(composite.m_rect, QRectF(0, 0, 420, 240));
    // Never smaller than its name and actions need.
    composite.m_outlineSize = QSizeF(20, 10);
    composite.updateGeometry();
    QCOMPARE(composite.m_rect.size(), QSizeF(100, 40));
}

void TestBehaviourItems::kindShapes_data()
{
    // The sample points are fractions because the width of the shape follows its text. On a shape
    // of 200 by 40, (0.98, 0.5) is the point (196, 20).
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text"); // send text, accepted event or delay
    QTest::addColumn<QPointF>("filled"); // fractions of the shape's size
    QTest::addColumn<QPointF>("empty");
    // A pentagon pointing right: its tip filled, the corners beside the tip clear.
    QTest::newRow("send action") << int(RhapsodyState::SendAction) << "send evLight(level) to itsLamp"
                                 << QPointF(0.98, 0.5) << QPointF(0.995, 0.02);
    // Notched on the left: the notch clear, the corners filled.
    QTest::newRow("accept event") << int(RhapsodyState::AcceptEvent) << "evDone" << QPointF(0.01, 0.05)
                                  << QPointF(0.04, 0.5);
    // An hourglass: the waist narrow, the rims wide.
    QTest::newRow("time event") << int(RhapsodyState::TimeEvent) << "2500" << QPointF(0.5, 0.06)
                                << QPointF(0.1, 0.5);
}

void TestBehaviourItems::kindShapes()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QPointF, filled);
    QFETCH(QPointF, empty);
    StateItem item(QStringLiteral("kind_7"), type);
    // Each kind keeps its text in a member of its own: the entry action for a send action, the
    // accepted event for an accept event and the duration for a time event. It has to be set
    // before updateGeometry(), which sizes the shape.
    if (type == RhapsodyState::SendAction)
        item.m_entryAction = text;
    else if (type == RhapsodyState::AcceptEvent)
        item.m_acceptedEvent = text;
    else
        item.m_duration = text;
    item.updateGeometry();
    // The text is returned as it stands, without a prefix such as the "entry / " that
    // actionLines() puts before an entry action.
    QCOMPARE(item.kindLines(), QStringList{text});
    QVERIFY(!item.isPseudoState());
    // For a time event this rectangle holds the hourglass alone, and the bounds are larger because
    // of the text below it. The fractions therefore apply to this rectangle and not to
    // boundingRect().
    const QRectF r = item.m_rect;
    const auto picture = paintItem(&item);
    QVERIFY(picture.alphaAt(QPointF(r.width() * filled.x(), r.height() * filled.y())) > 0);
    QCOMPARE(picture.alphaAt(QPointF(r.width() * empty.x(), r.height() * empty.y())), 0);
    QCOMPARE(pixelsOutsideBounds(&item, true), 0);
    const QFontMetricsF small(pointFont(8));
    if (type == RhapsodyState::TimeEvent) {
        // Name and delay below the hourglass, inside the bounds; lines end at the hourglass.
        QCOMPARE(item.shapeRect(), r.adjusted(-2, -2, 2, 2));
        // Two lines of 8 point text must fit below the hourglass, one for the name and one for the
        // delay.
        QVERIFY(item.boundingRect().height() >= r.height() + 2 * small.height());
        QVERIFY(item.boundingRect().width() >= small.horizontalAdvance(QStringLiteral("kind_7")));
    } else {
        // The text on its own line, clear of the point or the notch.
        QVERIFY(r.width() >= small.horizontalAdvance(text) + 16 + 14);
        // Here the text is inside the shape, so the area where lines end and the bounds are the
        // same.
        QCOMPARE(item.shapeRect(), item.boundingRect());
    }
}

void TestBehaviourItems::andStateAndRegions()
{
    // An AND state keeps its outline and draws its separators dashed across it.
    StateItem andState(QStringLiteral("Monitoring"), RhapsodyState::And);
    andState.m_outlineSize = QSizeF(300, 200);
    // The separator is given in the item's own coordinates: a vertical line at half of the 300
    // width, over the full height of 200.
    andState.m_separators = {QLineF(150, 0, 150, 200)};
    andState.updateGeometry();
    QCOMPARE(andState.m_rect, QRectF(0, 0, 300, 200));
    const auto picture = paintItem(&andState);
    int dark = 0;
    int clear = 0;
    // Starts at y = 60 to stay clear of the name at the top and ends before the bottom border.
    // That leaves 130 samples, and both dashes and gaps must take more than 20 of them, so neither
    // a solid nor a missing line passes.
    for (int y = 60; y < 190; ++y) {
        if (picture.colorAt(QPointF(150, y + 0.5)).lightness() < 128)
            ++dark;
        else
            ++clear;
    }
    QVERIFY(dark > 20 && clear > 20); // dashed
    QCOMPARE(pixelsOutsideBounds(&andState, true), 0);

    // A region the file places draws nothing: its AND state frames it. It takes no clicks.
    StateItem region(QStringLiteral("state_11"), RhapsodyState::Region);
    // An item that accepts no mouse buttons lets a click go on to the items beneath it, so the AND
    // state under a region can still be clicked.
    QCOMPARE(region.acceptedMouseButtons(), Qt::NoButton);
    QVERIFY(!(region.flags() & QGraphicsItem::ItemIsSelectable));
    // The outline size is what separates the two cases here. With it the region paints nothing;
    // the one without it, further down, paints a frame.
    region.m_outlineSize = QSizeF(150, 200);
    region.updateGeometry();
    QCOMPARE(region.m_rect, QRectF(0, 0, 150, 200));
    const auto placed = paintItem(&region);
    int painted = 0;
    // Looks at the whole picture, including the margin around the item, so a stray pixel outside
    // the rectangle counts too.
    for (int y = 0; y < placed.image.height(); ++y) {
        for (int x = 0; x < placed.image.width(); ++x)
            painted += qAlpha(placed.image.pixel(x, y)) > 0;
    }
    QCOMPARE(painted, 0);
    // Laid out on its own, it shows a frame.
    StateItem loose(QStringLiteral("state_11"), RhapsodyState::Region);
    // The point lies on the top edge, where the frame runs.
    QVERIFY(paintItem(&loose).alphaAt(QPointF(50, 0.5)) > 0);

    // Deep history: a connector symbol like history.
    StateItem deep(QStringLiteral("deephistoryconnector_4"), RhapsodyState::DeepHistory);
    QVERIFY(deep.isPseudoState());
    QCOMPARE(deep.m_rect.size(), QSizeF(24, 24));
    QCOMPARE(pixelsOutsideBounds(&deep, true), 0);
}

void TestBehaviourItems::stateActionOrder()
{
    StateItem item(QStringLiteral("Run"), 0);
    // The actions are set in reverse, so the expected order of entry, do and exit can only come
    // from actionLines().
    item.m_exitAction = QStringLiteral("stop()");
    item.m_doActivity = QStringLiteral("spin()");
    item.m_entryAction = QStringLiteral("start()");
    item.updateGeometry();
    QCOMPARE(item.actionLines(), (QStringList{QStringLiteral("entry / start()"), QStringLiteral("do / spin()"),
                                              QStringLiteral("exit / stop()")}));
    const QFontMetricsF am(pointFont(8));
    // Three lines, each with 2 added, and 8 once for the block: with a line height of 13 that is 3
    // * 15 + 8 = 53.
    QCOMPARE(item.m_actionsHeight, 3 * (am.height() + 2) + 8);
    QCOMPARE(item.m_nameHeight, QFontMetricsF(pointFont(10, QFont::Bold)).height() + 8);
}

void TestBehaviourItems::stateTransitionRegistry()
{
    StateItem a(QStringLiteral("A"), 0);
    StateItem b(QStringLiteral("B"), 0);
    auto *t = new TransitionItem(&a, &b);
    // Adding the same transition twice keeps one entry, and adding null is ignored.
    a.addTransition(t);
    a.addTransition(t);
    a.addTransition(nullptr);
    QCOMPARE(a.m_transitions.size(), 1);
    // Goes around addTransition() to force a duplicate into the list. removeTransition() has to
    // take out both entries, because one left behind would point to a deleted transition later.
    a.m_transitions.append(t);
    a.removeTransition(t);
    QVERIFY(a.m_transitions.isEmpty());
    b.addTransition(t);
    // Clearing only empties the list and does not delete the transitions, so t is still valid and
    // the test deletes it itself at the end.
    b.clearTransitions();
    QVERIFY(b.m_transitions.isEmpty());
    delete t;
}

void TestBehaviourItems::movedStateReroutesBeforeCallback()
{
    QGraphicsScene scene;
    StateItem *a = addState(scene, QStringLiteral("A"));
    StateItem *b = addState(scene, QStringLiteral("B"));
    // Set before the transition exists, so its first route already runs between two separate
    // states.
    b->setPos(300, 0);
    TransitionItem *t = addTransition(scene, a, b);
    const QLineF before = t->m_line;

    QLineF seenInCallback;
    QPointF reported;
    // Records the line as it is when the callback runs. Code called from here may read the
    // transitions of the moved state, so they must already follow the new position.
    b->m_positionChangedCallback = [&](StateItem *, const QPointF &pos) {
        seenInCallback = t->m_line;
        reported = pos;
    };
    b->setPos(300, 200);
    QCOMPARE(reported, QPointF(300, 200));
    // The line has changed by the time of the callback, and the next check shows that nothing
    // moves it again afterwards.
    QVERIFY(seenInCallback != before);
    QCOMPARE(seenInCallback, t->m_line);
    // The second end lies 90 % of the way from the target's centre to its border.
    const QPointF centre = b->sceneBoundingRect().center();
    // Compares distances to the target's centre, so a line with its two ends swapped would fail.
    QVERIFY(QLineF(centre, t->m_line.p2()).length() < QLineF(centre, t->m_line.p1()).length());
}

void TestBehaviourItems::coincidingStates()
{
    QGraphicsScene scene;
    StateItem *a = addState(scene, QStringLiteral("A"));
    StateItem *b = addState(scene, QStringLiteral("B"));
    // Both states stay at the scene's origin, so the line has no direction. Both ends then fall
    // back to the shared centre, (50, 20) for a state of 100 by 40.
    auto *t = new TransitionItem(a, b);
    scene.addItem(t);
    const QPointF centre = a->sceneBoundingRect().center();
    QCOMPARE(t->m_line.p1(), centre);
    QCOMPARE(t->m_line.p2(), centre);
    paintItem(t); // a collapsed head paints without trouble
}

void TestBehaviourItems::edgePoint_data()
{
    QTest::addColumn<QPointF>("towards");
    QTest::addColumn<QPointF>("expected");
    // A 100 x 40 state at the origin: bounds (-2, -2, 104, 44), centre (50, 20).
    QTest::newRow("right") << QPointF(400, 20) << QPointF(50 + 0.9 * 52 / 1.001, 20);
    // Half the height of the bounds is 22, so the point lies 0.9 * 22 / 1.001, about 19.78, below
    // the centre, at y = 39.78. To the right, half the width of 52 gives x = 96.75 in the same
    // way.
    QTest::newRow("below") << QPointF(50, 300) << QPointF(50, 20 + 0.9 * 22 / 1.001);
    // The target point is only about 0.7 away from the centre, and the result is the centre
    // itself.
    QTest::newRow("inside the centre") << QPointF(50.5, 20.5) << QPointF(50, 20);
}

void TestBehaviourItems::edgePoint()
{
    QFETCH(QPointF, towards);
    QFETCH(QPointF, expected);
    StateItem state(QStringLiteral("A"), 0);
    // A transition can be made without states. edgePoint() works from the state and the point
    // passed to it, so no real ends are needed.
    TransitionItem t(nullptr, nullptr);
    const QPointF p = t.edgePoint(&state, towards);
    QVERIFY2(QLineF(p, expected).length() < 1e-9, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    // Without a state the result is the origin, not the point that was asked about.
    QCOMPARE(t.edgePoint(nullptr, towards), QPointF(0, 0));
}

void TestBehaviourItems::transitionText_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("guard");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("trigger") << "" << "evStart" << "" << "" << "evStart";
    QTest::newRow("guard") << "" << "" << "ready" << "" << "[ready]";
    QTest::newRow("action") << "" << "" << "" << "go()" << "/go()";
    // The guard follows the trigger in brackets without a space. An action gets " / " in front
    // when something precedes it and a bare "/" when it stands alone, as in the row above.
    QTest::newRow("all three") << "" << "evStart" << "x > 0" << "go()" << "evStart[x > 0] / go()";
    // A label that is set replaces the composed text completely, even though a trigger is present.
    QTest::newRow("explicit label") << "custom" << "evStart" << "" << "" << "custom";
    QTest::newRow("guard and action") << "" << "" << "ready" << "go()" << "[ready] / go()";
    // Line breaks in the action are kept; splitting into lines is left to labelLines().
    QTest::newRow("action of two lines") << "" << "" << "" << "a();\nb();" << "/a();\nb();";
}

void TestBehaviourItems::transitionText()
{
    QFETCH(QString, label);
    QFETCH(QString, trigger);
    QFETCH(QString, guard);
    QFETCH(QString, action);
    QFETCH(QString, text);
    TransitionItem t(nullptr, nullptr);
    t.m_label = label;
    t.m_trigger = trigger;
    t.m_guard = guard;
    t.m_action = action;
    QCOMPARE(t.displayText(), text);
}

void TestBehaviourItems::transitionLabelInsideBounds_data()
{
    QTest::addColumn<QPointF>("targetPos");
    QTest::addColumn<QString>("action");
    QTest::newRow("short horizontal") << QPointF(130, 0) << QString();
    QTest::newRow("short vertical") << QPointF(0, 60) << QString();
    // The line has no length here, so the label has to be placed without a direction to go by.
    QTest::newRow("coinciding") << QPointF(0, 0) << QString();
    // An action of several lines: one line each, the block on the label's side of the line.
    QTest::newRow("two lines, rightwards") << QPointF(130, 0) << "openValve();\ncloseValve();";
    QTest::newRow("two lines, leftwards") << QPointF(-130, 0) << "openValve();\ncloseValve();";
    // Mixes both kinds of line ending. "\r\n" must count as one break, which gives three lines and
    // not four.
    QTest::newRow("three lines, downwards") << QPointF(0, 80) << "a();\r\nb();\nc();";
}

void TestBehaviourItems::transitionLabelInsideBounds()
{
    QFETCH(QPointF, targetPos);
    QFETCH(QString, action);
    QGraphicsScene scene;
    // Types 1 and 2 are small symbols of 16 and 24, so the line is short and the label reaches
    // well past its ends.
    StateItem *a = addState(scene, QString(), 1);
    StateItem *b = addState(scene, QString(), 2);
    b->setPos(targetPos);
    auto *t = new TransitionItem(a, b);
    t->m_trigger = QStringLiteral("evEngineTemperatureAboveLimit");
    t->m_guard = QStringLiteral("coolantPumpRunning");
    t->m_action = action;
    // The texts were set after the constructor had run, so the position and bounds must be updated
    // to take the label into account.
    t->updatePosition();
    scene.addItem(t);
    QCOMPARE(pixelsOutsideBounds(t), 0);
    // Counts line feeds only, which covers "\r\n" as well: two breaks make three lines.
    const qsizetype lines = action.isEmpty() ? 1 : action.count(QLatin1Char('\n')) + 1;
    QCOMPARE(t->labelLines().size(), lines);
    const QFontMetricsF metrics(t->m_font);
    // A block is at least one line spacing for each line but the last, plus the ascent of one
    // line. With a spacing of 15 and an ascent of 12, three lines need 42.
    QVERIFY(t->labelRect().height() >= (lines - 1) * metrics.lineSpacing() + metrics.ascent());
    if (lines > 1) {
        // The line is not crossed by its own label.
        QVERIFY(!t->labelRect().contains(t->m_line.center()));
    }
}

void TestBehaviourItems::deletionUnlinksStatesAndTransitions()
{
    QGraphicsScene scene;
    StateItem *a = addState(scene, QStringLiteral("A"));
    StateItem *b = addState(scene, QStringLiteral("B"));
    TransitionItem *t = addTransition(scene, a, b);
    TransitionItem *self = addTransition(scene, a, a);
    // The state is both source and target here. Deleting the transition must remove it from the
    // state's list and leave the other transition there.
    delete self;
    QCOMPARE(a->m_transitions, QList<TransitionItem *>{t});
    // The state goes before its transition. The transition must clear its source pointer and keep
    // its target, or the next route would read a deleted state.
    delete a;
    QVERIFY(!t->m_source);
    QCOMPARE(t->m_target, b);
    b->setPos(100, 100); // re-routes a transition that lost its source: nothing to do
    paintItem(t);
    // Deletion works in this direction as well: the remaining state forgets the transition.
    delete t;
    QVERIFY(b->m_transitions.isEmpty());

    // A transition the state no longer lists still learns that the state is gone.
    StateItem *c = addState(scene, QStringLiteral("C"));
    TransitionItem *unlisted = addTransition(scene, b, c);
    b->clearTransitions();
    // Neither state lists the transition any longer, but it still points to both. Clearing those
    // pointers on deletion therefore cannot rely on the states' lists.
    c->removeTransition(unlisted);
    delete b;
    QVERIFY(!unlisted->m_source);
    QCOMPARE(unlisted->m_target, c);
    delete c;
    QVERIFY(!unlisted->m_target);
    delete unlisted;
}

void TestBehaviourItems::lifelineGeometry()
{
    LifelineItem item(QStringLiteral("ECU"));
    // The lifeline measures its name in the "Sans Serif" family rather than the default one, so
    // pointFont() would give the wrong metrics here.
    const QFontMetricsF fm(QFont(QStringLiteral("Sans Serif"), 10, QFont::Bold));
    QCOMPARE(item.m_headWidth, 100.0);
    QCOMPARE(item.m_headHeight, fm.height() + 20);
    // The axis is at x = 0 and the head is centred on it, from -50 to 50. The height is the head
    // plus a line of 400.
    QCOMPARE(item.m_rect, QRectF(-50, 0, 100, fm.height() + 20 + 400));
    QCOMPARE(item.boundingRect(), item.m_rect.adjusted(-2, -2, 2, 2));
    item.m_lineLength = 600;
    item.updateGeometry();
    QCOMPARE(item.m_rect.height(), item.m_headHeight + 600);

    LifelineItem wide(QStringLiteral("Vehicle_Power_Distribution_Controller"));
    // Past the minimum of 100 the head is as wide as its name plus 20.
    QCOMPARE(wide.m_headWidth, fm.horizontalAdvance(wide.m_name) + 20);

    item.setPos(200, 30);
    // The offset counts from the top of the lifeline, not from the end of its head: 30 + 100 =
    // 130.
    QCOMPARE(item.anchorAt(100), QPointF(200, 130));
    QCOMPARE(item.topAnchor(), QPointF(200, 30));
    // The bar starts at y = 60, so the sample at y = 90 below lies well within it.
    item.addActivation(60, 120);
    QCOMPARE(item.m_activations.size(), 1);
    const auto picture = paintItem(&item);
    QVERIFY(picture.alphaAt(QPointF(5.5, 90)) > 0); // activation bar's edge beside the axis
    QCOMPARE(pixelsOutsideBounds(&item, true), 0);
}

void TestBehaviourItems::messageEndsAndText()
{
    LifelineItem a(QStringLiteral("A"));
    LifelineItem b(QStringLiteral("B"));
    a.setPos(100, 50);
    b.setPos(300, 50);
    MessageItem message(&a, &b, 140);
    // The message's offset is added to the top of the lifelines: 50 + 140 = 190. The ends are on
    // the two axes, at x = 100 and x = 300.
    QCOMPARE(message.m_line, QLineF(100, 190, 300, 190));
    QVERIFY(message.flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(!(message.flags() & QGraphicsItem::ItemIsMovable));
    message.m_name = QStringLiteral("startUp");
    QCOMPARE(message.displayText(), QStringLiteral("startUp"));
    message.m_sequenceNumber = QStringLiteral("1.2");
    // The number and a colon come before the name only once a number is set.
    QCOMPARE(message.displayText(), QStringLiteral("1.2: startUp"));
    // Moving a lifeline later leaves the message where it was made.
    b.setPos(500, 50);
    QCOMPARE(message.m_line.p2(), QPointF(300, 190));
}

void TestBehaviourItems::messageKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("dashed");
    QTest::addColumn<bool>("filledHead");
    QTest::addColumn<bool>("cross");
    QTest::newRow("0 solid, filled") << 0 << false << true << false;
    QTest::newRow("1 solid, open") << 1 << false << false << false;
    QTest::newRow("2 dashed, open") << 2 << true << false << false;
    QTest::newRow("3 dashed, open") << 3 << true << false << false;
    QTest::newRow("4 cross") << 4 << false << false << true;
    // Kind 7 is expected to look like kind 1: solid, with an open head and no cross.
    QTest::newRow("7 open") << 7 << false << false << false;
}

void TestBehaviourItems::messageKinds()
{
    QFETCH(int, kind);
    QFETCH(bool, dashed);
    QFETCH(bool, filledHead);
    QFETCH(bool, cross);
    LifelineItem a(QStringLiteral("A"));
    LifelineItem b(QStringLiteral("B"));
    // Placed before the message is made, because the message takes its ends at that moment. The
    // line then runs from (0, 100) to (200, 100).
    b.setPos(200, 0);
    MessageItem message(&a, &b, 100);
    message.m_messageKind = kind;
    const auto picture = paintItem(&message);

    // Counts clear pixels along the shaft. The range ends at 170, well before the head and the
    // cross near x = 200, so only dashes can leave gaps.
    int gaps = 0;
    for (double x = 20; x <= 170; x += 1)
        gaps += picture.alphaAt(QPointF(x, 100)) == 0 ? 1 : 0;
    QCOMPARE(gaps > 10, dashed);
    // Inside the head, off the shaft and off the barbs.
    QCOMPARE(picture.alphaAt(QPointF(191.5, 101.5)) > 128, filledHead);
    // The two points lie 7 before and 7 beyond the line's end on one diagonal, where only a cross
    // paints.
    QCOMPARE(picture.alphaAt(QPointF(207, 107)) > 0, cross);
    QCOMPARE(picture.alphaAt(QPointF(193, 93)) > 0, cross);
    QCOMPARE(pixelsOutsideBounds(&message), 0);
}

void TestBehaviourItems::selectedDashedMessage()
{
    LifelineItem a(QStringLiteral("A"));
    LifelineItem b(QStringLiteral("B"));
    b.setPos(200, 0);
    MessageItem message(&a, &b, 100);
    message.m_messageKind = 2;
    const auto picture = paintItem(&message, true);
    QColor onLine;
    // Looks for the first fully covered pixel, because a fixed position could fall into a gap
    // between dashes.
    for (double x = 20; x <= 170 && !onLine.isValid(); x += 1) {
        if (picture.alphaAt(QPointF(x, 100)) == 255)
            onLine = picture.colorAt(QPointF(x, 100));
    }
    QVERIFY(onLine.isValid());
    // Only blue and red are checked: the selected line is blue and not black.
    QCOMPARE(onLine.blue(), 255);
    QCOMPARE(onLine.red(), 0);
    // Width 2: the pixel row on each side of the line is covered too.
    QVERIFY(picture.alphaAt(QPointF(25, 99)) > 0 || picture.alphaAt(QPointF(26, 99)) > 0);
}

void TestBehaviourItems::messageLabelInsideBounds_data()
{
    QTest::addColumn<double>("targetX");
    QTest::newRow("self message") << 0.0;
    // The label is much wider than this line and reaches past both of its ends, so bounds taken
    // from the line alone would be too small.
    QTest::newRow("short") << 40.0;
    QTest::newRow("normal") << 200.0;
}

void TestBehaviourItems::messageLabelInsideBounds()
{
    QFETCH(double, targetX);
    LifelineItem a(QStringLiteral("A"));
    LifelineItem b(QStringLiteral("B"));
    b.setPos(targetX, 0);
    MessageItem message(&a, &b, 100);
    message.m_sequenceNumber = QStringLiteral("12");
    message.m_name = QStringLiteral("requestEngineTemperatureReport(sensorId)");
    // Number and name were set after construction, and the label's extent has to be taken in
    // before the bounds are read.
    message.updatePosition();
    QCOMPARE(pixelsOutsideBounds(&message), 0);
    // The label's baseline is 5 above the line, centred by half its advance.
    const auto picture = paintItem(&message);
    // The point is 3 below the middle of the line, where nothing may be painted because the label
    // belongs above it.
    QCOMPARE(picture.alphaAt(QPointF(targetX / 2, 103)), 0);
}

void TestBehaviourItems::associationStraightBelow()
{
    QGraphicsScene scene;
    auto *a = scene.addRect(QRectF(0, 0, 100, 40));
    auto *b = scene.addRect(QRectF(0, 200, 100, 40));
    AssociationItem item(a, b);
    // A negative z value puts the line behind items at the default of 0, such as the two
    // rectangles it joins.
    QCOMPARE(item.zValue(), -1.0);
    QCOMPARE(item.m_sourceDecoration, 0);
    QCOMPARE(item.m_targetDecoration, 1);
    // The expected ends come from the bounding rectangles, which include half of the 1 wide pen.
    // The line therefore starts at y = 40.5 and ends at 199.5, not at 40 and 200.
    const QRectF ra = a->sceneBoundingRect();
    const QRectF rb = b->sceneBoundingRect();
    QCOMPARE(item.m_line.p1(), QPointF(ra.center().x(), ra.bottom()));
    QCOMPARE(item.m_line.p2(), QPointF(rb.center().x(), rb.top()));
    // Towards a point inside the rectangle the ray runs on to the border.
    QCOMPARE(item.edgePoint(a, ra.center() + QPointF(10, 0)), QPointF(ra.right(), ra.center().y()));
}

void TestBehaviourItems::associationCoincidingCentres()
{
    QGraphicsScene scene;
    auto *a = scene.addRect(QRectF(0, 0, 100, 40));
    auto *b = scene.addRect(QRectF(0, 0, 100, 40));
    AssociationItem item(a, b);
    item.m_sourceLabel = QStringLiteral("0..*");
    item.m_targetLabel = QStringLiteral("vehicle");
    // With no direction between the centres, both ends collapse onto the shared centre.
    QCOMPARE(item.m_line.p1(), a->sceneBoundingRect().center());
    QCOMPARE(item.m_line.length(), 0.0);
    const auto picture = paintItem(&item);
    // The image has a size only if the bounds are valid, so a line without length must still give
    // usable numbers.
    QVERIFY(!picture.image.isNull());
    QCOMPARE(pixelsOutsideBounds(&item), 0);
}

void TestBehaviourItems::associationDecorations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("diamondFill");
    QTest::addColumn<bool>("tipOutline");
    QTest::newRow("filled diamond") << 4 << true << true;
    QTest::newRow("hollow diamond") << 3 << false << true;
    // A kind without a drawing leaves the line's end bare, so neither fill nor outline may appear.
    QTest::newRow("unknown kind") << 5 << false << false;
}

void TestBehaviourItems::associationDecorations()
{
    QFETCH(int, kind);
    QFETCH(bool, diamondFill);
    QFETCH(bool, tipOutline);
    QGraphicsScene scene;
    auto *a = scene.addRect(QRectF(0, 0, 40, 40));
    auto *b = scene.addRect(QRectF(200, 0, 40, 40));
    AssociationItem item(a, b);
    item.m_targetDecoration = kind;
    item.m_sourceLabel = QStringLiteral("1");
    item.m_targetLabel = QStringLiteral("engines");
    // The second end is on the left border of the right rectangle, at (199.5, 20) with half the
    // pen width included. The line runs along x, so offsets from this point can be used without
    // rotating them.
    const QPointF p2 = item.m_line.p2();
    const auto picture = paintItem(&item);
    // The diamond spans 20 to the left of the second end and 10 across.
    const QColor inside = picture.colorAt(p2 + QPointF(-10, 3));
    // Halfway along the diamond its half width is 5, so a point 3 off the line is inside it. A
    // filled diamond is dark there; a hollow one must not be.
    QCOMPARE(picture.alphaAt(p2 + QPointF(-10, 3)) > 0 && inside.lightness() < 60, diamondFill);
    // At 4.6 off the line the sample falls on the side corner, so it finds the outline of both the
    // filled and the hollow diamond.
    QCOMPARE(picture.alphaAt(p2 + QPointF(-10, 4.6)) > 0, tipOutline);
    // The diamond ends 20 from the tip, so at 22 only the thin line is left and a point 3 beside
    // it must be clear.
    QCOMPARE(picture.alphaAt(p2 + QPointF(-22, 3)), 0);
    QCOMPARE(pixelsOutsideBounds(&item), 0);
}

// The generated main() creates the application object before any test runs, which fonts and font
// metrics need. The .moc file is included below because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(TestBehaviourItems)
#include "tst_behaviouritems.moc"
