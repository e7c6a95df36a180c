/*
 * Builds small state models in memory, or loads projects from disk, shows them in a DiagramScene
 * and compares the resulting state and transition items with expected places, types, labels and
 * flags. Three ways in are covered: a statechart, the state machine of a package, and a drawn
 * state diagram. The two scene checks, checkControlScene and checkKindsScene, are shared by the
 * statechart view, the diagram view and the view after a JSON save and reload, so a change in one
 * path shows up as a difference from the others. User-made places live in the shared
 * DiagramPositionCache, so init() resets process state before a test runs.
 */
#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "parser/ProjectLoader.h"
#include "view/ExampleDiagrams.h"
#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "view/ItemPainting.h"
#include "view/ScenePicture.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

// The guid is stored exactly as given, so a caller that wants the "GUID " prefix writes it itself.
// The type is a plain int so that a test can pass a number outside the known kinds, as
// skippedAndShownStates does with 9.
RhapsodyState::Ptr makeState(const QString &guid, const QString &name, int type = RhapsodyState::Normal)
{
    auto state = std::make_shared<RhapsodyState>();
    state->guid = guid;
    state->name = name;
    state->stateType = type;
    return state;
}

// Both ends are kept as text and not checked against any chart. That lets a test name a state with
// or without its "GUID " prefix, or one that does not exist.
RhapsodyTransition::Ptr makeTransition(const QString &source, const QString &target, const QString &trigger = {})
{
    auto transition = std::make_shared<RhapsodyTransition>();
    transition->sourceState = source;
    transition->targetState = target;
    transition->trigger = trigger;
    return transition;
}

// A statechart of `initial` initial, `normal` normal and `final` final states with equal names.
RhapsodyStatechart::Ptr makeChart(int initial, int normal, int final)
{
    // The states are appended in the order initial, normal, final, and tests index into that list:
    // in makeChart(1, 2, 0), states[0] is i0 and states[1] is n0.
    auto chart = std::make_shared<RhapsodyStatechart>();
    chart->name = QStringLiteral("Modes");
    for (int i = 0; i < initial; ++i)
        chart->states.append(makeState(QStringLiteral("GUID i%1").arg(i), QString(), RhapsodyState::Initial));
    // The shared name "S" gives the normal states boxes of one size, which the grid arithmetic in
    // layoutTables depends on. Initial and final states stay nameless and are still shown.
    for (int i = 0; i < normal; ++i)
        chart->states.append(makeState(QStringLiteral("GUID n%1").arg(i), QStringLiteral("S")));
    for (int i = 0; i < final; ++i)
        chart->states.append(makeState(QStringLiteral("GUID f%1").arg(i), QString(), RhapsodyState::Final));
    return chart;
}

// The State type is what makes displayStateDiagram accept the diagram; invalidInputs changes it to
// Class and expects an empty scene.
RhapsodyDiagram::Ptr makeStateDiagram()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Modes");
    diagram->diagramType = DiagramType::State;
    return diagram;
}

// When both rect and position are given, the top left of the rect decides the place; position
// counts when the rect is left empty. rhapsodyDiagramPositions checks both cases.
DiagramItem stateNode(const QString &id, const QString &label, const QRectF &rect = {},
                      const QPointF &position = {})
{
    DiagramItem node;
    node.id = id;
    node.label = label;
    node.type = QStringLiteral("CGIState");
    node.kind = 6;
    node.rect = rect;
    node.position = position;
    return node;
}

// The label is the raw text of the line, such as "ev[x > 0]/run()"; the scene splits it into
// trigger, guard and action. Either id may be empty or match no node, which several tests use on
// purpose.
DiagramConnection connection(const QString &source, const QString &target, const QString &label = {})
{
    DiagramConnection c;
    c.sourceId = source;
    c.targetId = target;
    c.label = label;
    c.lineStyle = QStringLiteral("straight_arrows");
    return c;
}

// Goes through the scene's items from the bottom of the stack to the top and keeps the states,
// leaving transitions out by the cast. Among siblings of equal z value this is the order of
// insertion, which pseudoStateNodes relies on when it takes the first one.
QList<StateItem *> statesOf(const QGraphicsScene &scene)
{
    QList<StateItem *> states;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *state = dynamic_cast<StateItem *>(item))
            states.append(state);
    }
    return states;
}

// Delivers a left-button mouse event straight to the scene, without a view or a window. sendEvent
// is synchronous, so the effects can be checked as soon as this returns.
void sendMouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &pos, const QPointF &downPos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setScreenPos(pos.toPoint());
    // Qt works out how far a dragged item has moved from the point where the button went down, so
    // each move event of one drag has to repeat the same downPos.
    event.setButtonDownScenePos(Qt::LeftButton, downPos);
    event.setButtonDownScreenPos(Qt::LeftButton, downPos.toPoint());
    event.setLastScenePos(pos);
    event.setButton(Qt::LeftButton);
    // buttons() holds what is still pressed after the event, so a release of the one button
    // reports none.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &event);
}

// The real-layout statechart fixture: a condition with two branches, a termination state, a
// junction, a history connector inside a composite state, and labels written beside their
// transitions.
RhapsodyProject::Ptr loadControlFixture(ProjectLoader &loader)
{
    // A failed load gives null. controlPackage passes that null on, so a test that verifies the
    // package has verified the load as well.
    if (!loader.loadDirectory(test::fixturePath(QStringLiteral("rhapsody/statechart"))))
        return nullptr;
    return loader.project();
}

// Accepts a null project and steps over null packages. Null is returned when no package has
// exactly this name.
RhapsodySubsystem::Ptr controlPackage(const RhapsodyProject::Ptr &project)
{
    if (!project)
        return nullptr;
    for (const RhapsodySubsystem::Ptr &package : project->subsystems) {
        if (package && package->name == QLatin1String("Control"))
            return package;
    }
    return nullptr;
}

// Returns the lowest in the stack when several states share a name, and null when there is none.
// Connectors and other symbols carry names too, so they can be found this way as well.
StateItem *stateNamed(const QGraphicsScene &scene, const QString &name)
{
    for (StateItem *state : statesOf(scene)) {
        if (state->m_name == name)
            return state;
    }
    return nullptr;
}

// Compares the type the item ended up with, which can differ from the model's: a named composite,
// for example, is shown as type 0.
QList<StateItem *> statesOfType(const QGraphicsScene &scene, int type)
{
    QList<StateItem *> found;
    for (StateItem *state : statesOf(scene)) {
        if (state->m_stateType == type)
            found.append(state);
    }
    return found;
}

// Compares the ends by item identity, not by name, and respects direction: source to target is not
// the same as target to source. With parallel transitions the first in the scene's list is
// returned.
TransitionItem *transitionBetween(const DiagramScene &scene, const StateItem *source, const StateItem *target)
{
    for (TransitionItem *transition : scene.m_transitionItems) {
        if (transition->m_source == source && transition->m_target == target)
            return transition;
    }
    return nullptr;
}

// What both views show of the fixture: symbols, places, labels, the composite and its parts.
void checkControlScene(const DiagramScene &scene, int transitions)
{
    // The number is a parameter because the two views differ: the statechart shows 9 transitions,
    // the diagram 7. A failing check in this helper marks the test as failed but returns from the
    // helper alone, so the calling test carries on after it.
    QCOMPARE(scene.m_transitionItems.size(), transitions);
    const QList<StateItem *> conditions = statesOfType(scene, RhapsodyState::Choice);
    const QList<StateItem *> terminations = statesOfType(scene, RhapsodyState::Termination);
    const QList<StateItem *> junctions = statesOfType(scene, RhapsodyState::Junction);
    const QList<StateItem *> histories = statesOfType(scene, RhapsodyState::History);
    // The counts come before the calls to first() below, which must not be made on an empty list.
    QCOMPARE(conditions.size(), 1);
    QCOMPARE(terminations.size(), 1);
    QCOMPARE(junctions.size(), 1);
    QCOMPARE(histories.size(), 1);
    StateItem *condition = conditions.first();
    StateItem *termination = terminations.first();
    // Each symbol at its place in the file: the centre of its outline, or its translation.
    QCOMPARE(condition->sceneBoundingRect().center(), QPointF(270, 140));
    QCOMPARE(termination->sceneBoundingRect().center(), QPointF(270, 312));
    QCOMPARE(junctions.first()->sceneBoundingRect().center(), QPointF(570, 360));
    QCOMPARE(histories.first()->sceneBoundingRect().center(), QPointF(392, 242));
    QVERIFY(termination->isPseudoState());
    // A named state box is at least 100 wide (see actionLinesOfSeveralLines), so a width below 40
    // shows that the termination is drawn as a small symbol.
    QVERIFY(termination->m_rect.width() < 40);

    StateItem *idle = stateNamed(scene, QStringLiteral("Idle"));
    StateItem *running = stateNamed(scene, QStringLiteral("Running"));
    StateItem *warming = stateNamed(scene, QStringLiteral("Warming"));
    StateItem *active = stateNamed(scene, QStringLiteral("Active"));
    // Stops here if a state is missing, since the pointers are dereferenced further down.
    QVERIFY(idle && running && warming && active);

    // The condition: one way in, two branches out, one of them to the termination.
    TransitionItem *in = transitionBetween(scene, idle, condition);
    TransitionItem *toRunning = transitionBetween(scene, condition, running);
    TransitionItem *toEnd = transitionBetween(scene, condition, termination);
    QVERIFY(in && toRunning && toEnd);
    // The three texts cover a trigger with an action, a guard alone and the else branch. An absent
    // part leaves neither brackets nor a slash behind.
    QCOMPARE(in->displayText(), QStringLiteral("evGo / prepare();"));
    QCOMPARE(toRunning->displayText(), QStringLiteral("[speed > 0]"));
    QCOMPARE(toEnd->displayText(), QStringLiteral("[else]"));
    QVERIFY(transitionBetween(scene, running, junctions.first()));
    QVERIFY(transitionBetween(scene, junctions.first(), idle));
    QVERIFY(transitionBetween(scene, idle, histories.first()));

    // Trigger from the event, guard and action written beside the label.
    TransitionItem *ready = transitionBetween(scene, warming, active);
    QVERIFY(ready);
    // The parts are compared one by one before the joined text. Otherwise a guard kept inside the
    // trigger could still give the right text in displayText().
    QCOMPARE(ready->m_trigger, QStringLiteral("evReady"));
    QCOMPARE(ready->m_guard, QStringLiteral("isWarm()"));
    QCOMPARE(ready->m_action, QStringLiteral("notify(\"ready\");"));
    QCOMPARE(ready->displayText(), QStringLiteral("evReady[isWarm()] / notify(\"ready\");"));

    // The composite keeps its outline, holds its sub-states and lies under them.
    QCOMPARE(running->pos(), QPointF(360, 40));
    // With its corner at (360, 40) and this size, Running spans 360 to 780 across and 40 to 280
    // down, so Warming at (390, 110) and Active at (610, 110) fall inside. The inner positions are
    // scene coordinates, not offsets from the composite.
    QCOMPARE(running->m_rect.size(), QSizeF(420, 240));
    QCOMPARE(warming->pos(), QPointF(390, 110));
    QCOMPARE(active->pos(), QPointF(610, 110));
    for (const StateItem *inner : {warming, active, histories.first()}) {
        QVERIFY(running->sceneBoundingRect().contains(inner->sceneBoundingRect()));
        // The composite needs the lower z value: its box covers the same area as its contents, so
        // above them it would hide them and take their mouse clicks.
        QVERIFY(running->zValue() < inner->zValue());
    }
    QCOMPARE(idle->pos(), QPointF(60, 100));
    QCOMPARE(idle->m_rect.height() < 200, true);

    // Actions of several lines, one line each.
    QCOMPARE(idle->actionLines(),
             QStringList({QStringLiteral("entry / reset();"), QStringLiteral("    log(\"idle\");")}));
    // The first line of an action carries the "exit / " or "entry / " prefix, and the lines after
    // it are indented by four spaces.
    QCOMPARE(running->actionLines(),
             QStringList({QStringLiteral("exit / stopHeater();"), QStringLiteral("    coolDown();")}));
}


// A statechart with a node of every kind real charts hold (tests/fixtures/rhapsody/statechart-kinds):
// a condition of three branches, a junction, a termination connector, a diagram connector pair,
// deep history in a composite, a time event, a send action, an accept event, a final state and
// an AND state of two regions, with a label of every combination.
RhapsodySubsystem::Ptr loadKindsFixture(ProjectLoader &loader)
{
    // Null stands for a failed load as well as for a missing package, so callers need one check
    // for both.
    if (!loader.loadDirectory(test::fixturePath(QStringLiteral("rhapsody/statechart-kinds"))))
        return nullptr;
    for (const RhapsodySubsystem::Ptr &package : loader.project()->subsystems) {
        if (package && package->name == QLatin1String("Heating"))
            return package;
    }
    return nullptr;
}

// The default transition's dot that enters `target`.
const StateItem *entryDotOf(const DiagramScene &scene, const StateItem *target)
{
    // The dot is found through the transition that leaves it, because the fixture has four initial
    // dots and the state they enter is what tells them apart. Null means that no default
    // transition enters the target.
    for (const TransitionItem *transition : scene.m_transitionItems) {
        if (transition->m_target == target && transition->m_source->m_stateType == RhapsodyState::Initial)
            return transition->m_source;
    }
    return nullptr;
}

// A missing item gives false, so a positive check fails cleanly instead of crashing. A negated
// check would pass for a missing item, so its operands must be known to exist first. Coinciding
// edges count as inside, which regions that fill their AND state edge to edge need.
bool holds(const StateItem *outer, const QGraphicsItem *inner)
{
    return outer && inner && outer->sceneBoundingRect().contains(inner->sceneBoundingRect());
}

// What both views show of the kinds fixture: every node of its kind, every line with its label,
// the AND state's regions and separator, the default dots where the file puts them.
void checkKindsScene(const DiagramScene &scene)
{
    const struct
    {
        // The type an item must have in the scene, followed by how many such items the fixture
        // yields. The four initial dots belong to the default entries of Idle, Warming, Sampling
        // and Logging.
        int type;
        int count;
    } kinds[] = {
        {RhapsodyState::Choice, 1},      {RhapsodyState::Junction, 1},   {RhapsodyState::Termination, 1},
        {RhapsodyState::DeepHistory, 1}, {RhapsodyState::DiagramConnector, 2}, {RhapsodyState::TimeEvent, 1},
        {RhapsodyState::SendAction, 1},  {RhapsodyState::AcceptEvent, 1}, {RhapsodyState::Final, 1},
        {RhapsodyState::And, 1},         {RhapsodyState::Region, 2},     {RhapsodyState::Initial, 4},
    };
    // The type number is passed as the message because the failing condition alone would not tell
    // which row of the table was wrong.
    for (const auto &kind : kinds)
        QVERIFY2(statesOfType(scene, kind.type).size() == kind.count, qPrintable(QString::number(kind.type)));
    // These are the 17 lines of the table below plus the 4 default transitions, whose dots are
    // checked at the end of this function.
    QCOMPARE(scene.m_transitionItems.size(), 21);

    // The diagram connectors are one pair, named as the model names them.
    for (const StateItem *connector : statesOfType(scene, RhapsodyState::DiagramConnector))
        QCOMPARE(connector->m_name, QStringLiteral("Kilo"));
    // The name and the shown text are separate: m_name keeps the model's name, by which the table
    // below finds the item, while kindLines() gives the text that goes with the symbol. The calls
    // to first() rely on the counts checked above.
    QCOMPARE(statesOfType(scene, RhapsodyState::TimeEvent).first()->m_name, QStringLiteral("accepttimeevent_7"));
    QCOMPARE(statesOfType(scene, RhapsodyState::TimeEvent).first()->kindLines(), QStringList{"2500"});
    QCOMPARE(statesOfType(scene, RhapsodyState::SendAction).first()->kindLines(),
             QStringList{"send evLight(level) to itsLamp"});
    QCOMPARE(statesOfType(scene, RhapsodyState::AcceptEvent).first()->kindLines(), QStringList{"evDone"});
    QCOMPARE(statesOfType(scene, RhapsodyState::Final).first()->m_name, QStringLiteral("terminationstate_10"));

    // Every line between any two kinds, with its label; the view's spacing around "/".
    const struct
    {
        // The ends are given by item name. "Kilo" names both connectors of the pair, which stays
        // unambiguous because one is entered from Active and the other leaves towards Idle.
        const char *source;
        const char *target;
        // The text expected from displayText(). The slash has spaces around it when a trigger or
        // guard stands before it, as in "evGo / prepare();", and none when the action stands
        // alone, as in "/start();". An empty string means a line without a label.
        const char *label;
    } lines[] = {
        {"Idle", "condition_1", "evGo / prepare();"},
        {"condition_1", "Fast", "[speed > 10]"},
        {"condition_1", "Slow", "[speed > 0] / slow();"},
        {"condition_1", "terminationconnector_3", "[else]"},
        {"Fast", "junctionconnector_2", "tm(500)"},
        {"Slow", "junctionconnector_2", "evTick[ready]"},
        {"junctionconnector_2", "Running", "/start();"},
        {"Warming", "Active", "evReady[isWarm()] / notify();"},
        {"Active", "Kilo", "evStop"},
        {"Kilo", "Idle", "tm(1000) / cool();"},
        {"Idle", "deephistoryconnector_4", "evResume"},
        {"Idle", "accepttimeevent_7", ""},
        {"accepttimeevent_7", "sendaction_8", "/openValve();\ncloseValve();"},
        {"sendaction_8", "accepteventaction_9", ""},
        {"accepteventaction_9", "terminationstate_10", "evDone / log(1);\nlog(2);"},
        {"Idle", "Monitoring", "evWatch"},
        {"Monitoring", "Idle", "evQuit"},
    };
    for (const auto &line : lines) {
        const TransitionItem *found = nullptr;
        for (const TransitionItem *transition : scene.m_transitionItems) {
            if (transition->m_source->m_name == QLatin1String(line.source)
                && transition->m_target->m_name == QLatin1String(line.target)) {
                // A second transition between the same two names fails the test. Without this, a
                // line drawn twice would go unnoticed here.
                QVERIFY2(!found, line.label);
                found = transition;
            }
        }
        QVERIFY2(found, line.label);
        QCOMPARE(found->displayText(), QString::fromUtf8(line.label));
        // An action of two lines is drawn on two lines.
        const QString label = QString::fromUtf8(line.label);
        // The number of lines is the number of line breaks plus one: "evDone / log(1);\nlog(2);"
        // has one break and gives 2. The empty label is treated apart because the formula would
        // give it 1 line instead of 0.
        QCOMPARE(found->labelLines().size(), label.isEmpty() ? 0 : label.count(QLatin1Char('\n')) + 1);
    }

    // States, connectors and default dots inside their composite; a region's states inside it.
    StateItem *running = stateNamed(scene, QStringLiteral("Running"));
    // holds() answers false for a state that was not found, so a missing name and a misplaced item
    // both fail here, with the name as the message.
    for (const char *inner : {"Warming", "Active", "deephistoryconnector_4"})
        QVERIFY2(holds(running, stateNamed(scene, QLatin1String(inner))), inner);
    StateItem *monitoring = stateNamed(scene, QStringLiteral("Monitoring"));
    StateItem *left = stateNamed(scene, QStringLiteral("state_11"));
    StateItem *right = stateNamed(scene, QStringLiteral("state_12"));
    QVERIFY(holds(monitoring, left) && holds(monitoring, right));
    QVERIFY(holds(left, stateNamed(scene, QStringLiteral("Sampling"))));
    QVERIFY(holds(right, stateNamed(scene, QStringLiteral("Logging"))));
    // This says something because the two checks before it have shown that both the region and
    // Logging exist; holds() is false for a null item too.
    QVERIFY(!holds(left, stateNamed(scene, QStringLiteral("Logging"))));

    // The AND state in its frame (0.273723 0 0 0.188679 660 360 on 1096 x 1060), the file's
    // separator "2 548 0  548 1060" between its regions, and the regions tiling it.
    const QTransform andFrame(0.273723, 0, 0, 0.188679, 660, 360);
    // Scaling 1096 x 1060 by these factors gives about 300 x 200, so the AND state spans roughly
    // 660 to 960 across and 360 to 560 down.
    const QRectF andRect = andFrame.mapRect(QRectF(0, 0, 1096, 1060));
    QCOMPARE(monitoring->pos(), andRect.topLeft());
    QCOMPARE(monitoring->m_rect.size(), andRect.size());
    QCOMPARE(monitoring->m_separators.size(), 1);
    const QLineF separator(andFrame.map(QPointF(548, 0)), andFrame.map(QPointF(548, 1060)));
    // Separators are stored relative to the item, so they move with it and have to be shifted by
    // its position to compare them in scene coordinates. The expected line is vertical at about x
    // = 810, since 548 * 0.273723 is about 150.
    QCOMPARE(monitoring->m_separators.first().translated(monitoring->pos()), separator);
    // The separator at 548 halves the width of 1096: the left region covers about 660 to 810 and
    // the right one about 810 to 960, with no gap or overlap.
    QCOMPARE(QRectF(left->pos(), left->m_rect.size()), andFrame.mapRect(QRectF(0, 0, 548, 1060)));
    QCOMPARE(QRectF(right->pos(), right->m_rect.size()), andFrame.mapRect(QRectF(548, 0, 548, 1060)));

    // Each default transition starts at the dot the file places: its source port in its owner's
    // frame (the chart's own at 30, 80; Running's 0.364964 0 0 0.245283 560 60; a region's is
    // its AND state's).
    const struct
    {
        // The state that the default transition enters, by which entryDotOf finds the dot.
        const char *target;
        // The expected centre of the dot in scene coordinates. For Sampling, (110, 212) in the AND
        // state's frame maps to about (690, 400), within the left region; for Logging, (658, 212)
        // maps to about (840, 400), within the right one.
        QPointF dot;
        // The item that must enclose the dot, or null for Idle, whose entry belongs to the chart
        // itself and so has no enclosing item to check.
        const StateItem *owner;
    } entries[] = {
        {"Idle", QPointF(30, 80), nullptr},
        {"Warming", QTransform(0.364964, 0, 0, 0.245283, 560, 60).map(QPointF(55, 347)), running},
        {"Sampling", andFrame.map(QPointF(110, 212)), left},
        {"Logging", andFrame.map(QPointF(658, 212)), right},
    };
    for (const auto &entry : entries) {
        const StateItem *dot = entryDotOf(scene, stateNamed(scene, QLatin1String(entry.target)));
        QVERIFY2(dot, entry.target);
        const QPointF centre = dot->sceneBoundingRect().center();
        // The two points are compared by distance with a small tolerance, because both come out of
        // floating-point arithmetic and need not agree to the last digit.
        QVERIFY2(QLineF(centre, entry.dot).length() < 0.01, entry.target);
        if (entry.owner)
            QVERIFY2(holds(entry.owner, dot), entry.target);
    }
    // The composite, the AND state and the regions lie under what they hold.
    QVERIFY(monitoring->zValue() < left->zValue());
    // Nesting goes three deep here, from the AND state through the region to the state, and each
    // level has to lie above the one that holds it.
    QVERIFY(left->zValue() < stateNamed(scene, QStringLiteral("Sampling"))->zValue());
}
} // namespace

// Qt Test finds the tests through the private slots, so a test function declared elsewhere in the
// class would not be run. A slot ending in _data is not a test itself; it fills the table of rows
// for the function of the same name.
class TestStateDiagram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and again before each row of a data-driven one, so rows
    // cannot pass stored positions on to each other.
    void init();

    void layoutTables_data();
    void layoutTables();
    void skippedAndShownStates_data();
    void skippedAndShownStates();
    void rootContainers();
    void storedPositionKept();
    void statechartTransitions();
    void stateMachineOfPackage();
    void invalidInputs();
    void rhapsodyDiagramPositions_data();
    void rhapsodyDiagramPositions();
    void pseudoStateNodes();
    void actionsFromNodeText_data();
    void actionsFromNodeText();
    void labelParsing_data();
    void labelParsing();
    void emptyEndIdsAttachNothing();
    void containmentMatchFollowsDiagramOrder_data();
    void containmentMatchFollowsDiagramOrder();
    void movedStateReroutesAndIsStored();
    void toolSwitchesStates();
    void redisplayDuringDrag();
    void exampleStateDiagramPicture();
    void realStatechartConnectorsAndLabels();
    void realStateDiagramConnectorsAndLabels();
    void realStatechartAfterJsonSave();
    void actionLinesOfSeveralLines_data();
    void actionLinesOfSeveralLines();
    void statechartKinds();
    void stateDiagramKinds();
    void statechartKindsAfterJsonSave();

private:
    // Kept as a member so that the directory exists for the whole run; QTemporaryDir removes it
    // when the test object is destroyed.
    QTemporaryDir m_home;
};

void TestStateDiagram::initTestCase()
{
    // Needed here as well as in init(), because init() has not run yet when this function starts.
    test::failOnUnexpectedWarnings();
    // A failure in initTestCase() makes Qt Test skip the tests, so none of them runs in an
    // environment that could not be isolated.
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestStateDiagram::init()
{
    test::failOnUnexpectedWarnings();
    // The position cache is one instance for the whole process. The first row of
    // rhapsodyDiagramPositions stores a place for s1 and the second expects none, so stored places
    // must be gone by the time a row starts.
    test::resetProcessState();
}

void TestStateDiagram::layoutTables_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("final");
    // The grid width expected from the scene, not an input to it. The rows cover a full last row
    // (three states in 3 columns), a partly filled one (two in 3, seven in 4) and no normal states
    // at all.
    QTest::addColumn<int>("columns");
    QTest::newRow("initial, three, final") << 1 << 3 << 1 << 3;
    QTest::newRow("initial, two, final") << 1 << 2 << 1 << 3;
    QTest::newRow("initial and final only") << 1 << 0 << 1 << 3;
    QTest::newRow("seven") << 0 << 7 << 2 << 4;
    QTest::newRow("two initial") << 2 << 1 << 0 << 3;
}

void TestStateDiagram::layoutTables()
{
    QFETCH(int, initial);
    QFETCH(int, normal);
    QFETCH(int, final);
    QFETCH(int, columns);
    DiagramScene scene;
    scene.m_autoLayout = false; // statecharts are laid out whatever it says
    scene.displayStatechart(makeChart(initial, normal, final));
    QCOMPARE(statesOf(scene).size(), initial + normal + final);

    // The sizes are measured on free-standing items because they depend on the font of the
    // machine; fixed numbers would tie the test to one platform.
    const double dot = StateItem(QString(), 1).boundingRect().width();
    const double bullseye = StateItem(QString(), 2).boundingRect().width();
    const QRectF box = StateItem(QStringLiteral("S"), 0).boundingRect();
    for (int i = 0; i < initial; ++i)
        QCOMPARE(scene.m_stateItems.value(QStringLiteral("i%1").arg(i))->pos(), QPointF(50 + i * (dot + 30), 30));
    for (int i = 0; i < normal; ++i) {
        // With seven states in 4 columns, state 5 goes to column 1 of row 1: one box width plus
        // 150 to the right of 50, and one box height plus 75 below 100.
        const QPointF expected(50 + (i % columns) * (box.width() + 150), 100 + (i / columns) * (box.height() + 75));
        QCOMPARE(scene.m_stateItems.value(QStringLiteral("GUID n%1").arg(i))->pos(), expected);
    }
    // A full last row moves the final row one more step down.
    const int rows = (normal + columns - 1) / columns;
    const bool lastRowFull = normal > 0 && normal % columns == 0;
    // With h as the box height, two states in 3 columns put the final row at 100 + 0 + h + 75 = h
    // + 175. Three states fill the row, and it becomes 100 + (h + 75) + 75 = h + 250. Without
    // normal states the final row stands at 175, with no box height in it.
    const double finalY = normal == 0 ? 175
        : lastRowFull               ? 100 + rows * (box.height() + 75) + 75
                                    : 100 + (rows - 1) * (box.height() + 75) + box.height() + 75;
    for (int i = 0; i < final; ++i)
        QCOMPARE(scene.m_stateItems.value(QStringLiteral("f%1").arg(i))->pos(), QPointF(50 + i * (bullseye + 30), finalY));
    // The scene rectangle leaves a margin of 30 around the items on each side.
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-30, -30, 30, 30));
}

void TestStateDiagram::skippedAndShownStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("shownType"); // -1: skipped
    // Being nameless drops a normal state, while the symbols below are shown without a name.
    QTest::newRow("unnamed normal") << QString() << 0 << -1;
    QTest::newRow("unnamed initial") << QString() << 1 << 1;
    QTest::newRow("unnamed final") << QString() << 2 << 2;
    QTest::newRow("unnamed choice") << QString() << 3 << 3;
    // This type and the unknown 9 have no look of their own here; as long as they have a name,
    // both are shown as an ordinary state of type 0.
    QTest::newRow("named composite") << QStringLiteral("Running") << 7 << 0;
    QTest::newRow("unknown type") << QStringLiteral("Odd") << 9 << 0;
    QTest::newRow("unnamed junction") << QString() << 4 << 4;
    QTest::newRow("named history") << QStringLiteral("history_5") << 5 << 5;
    QTest::newRow("termination") << QStringLiteral("terminationstate_6") << 6 << 6;
    QTest::newRow("diagram connector") << QStringLiteral("A") << 8 << 8;
}

void TestStateDiagram::skippedAndShownStates()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, shownType);
    auto chart = makeChart(0, 2, 0);
    // Placed between n0 and n1, so that a skipped state leaves a gap in the list and its
    // neighbours must still be shown.
    chart->states.insert(1, makeState(QStringLiteral("GUID x"), name, type));
    DiagramScene scene;
    scene.displayStatechart(chart);
    // value() gives a null pointer for a missing key, which is how a skipped state is recognised.
    StateItem *item = scene.m_stateItems.value(QStringLiteral("GUID x"));
    QCOMPARE(item != nullptr, shownType >= 0);
    QCOMPARE(statesOf(scene).size(), shownType >= 0 ? 3 : 2);
    if (item) {
        QCOMPARE(item->m_stateType, shownType);
        // One item is registered under both the full guid and the guid without its prefix, because
        // transitions may name their ends either way.
        QCOMPARE(scene.m_stateItems.value(QStringLiteral("x")), item);
        // The callback is what carries a later move of the item to the position cache.
        QVERIFY(bool(item->m_positionChangedCallback));
    }
    // The shown states still take part in the layout.
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("GUID n0"))->pos(), QPointF(50, 100));
}

void TestStateDiagram::rootContainers()
{
    auto root = makeState(QStringLiteral("GUID root"), QString(), RhapsodyState::Composite);
    DiagramScene scene;
    // A nameless composite without a default transition has nothing to show, so no item is made
    // and nothing is registered.
    QVERIFY(!scene.createStateItem(root, QPointF(5, 5)));
    QVERIFY(scene.m_stateItems.isEmpty());

    root->defaultTransitionId = QStringLiteral("GUID t0");
    // Stored on purpose at a place other than the one passed in below, so the result tells which
    // of the two was used.
    DiagramPositionCache::instance().setPosition(QStringLiteral("state:GUID root"), QPointF(500, 500));
    scene.setTool(DiagramScene::Move);
    StateItem *item = scene.createStateItem(root, QPointF(5, 5));
    QVERIFY(item);
    // With a default transition the nameless container becomes an initial dot instead of a box.
    QCOMPARE(item->m_stateType, 1);
    QVERIFY(item->m_name.isEmpty());
    QCOMPARE(item->pos(), QPointF(5, 5)); // the cache is not consulted
    // Without a callback, moving this dot stores nothing, which fits with its stored place being
    // ignored when it is created.
    QVERIFY(!item->m_positionChangedCallback);
    // The Move tool was chosen before the item existed, so a new item has to take over the current
    // tool when it is made.
    QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("root")), item);
    QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("state:GUID root")), QPointF(500, 500));
}

void TestStateDiagram::storedPositionKept()
{
    auto chart = makeChart(0, 1, 0);
    const QString key = QStringLiteral("state:GUID n0");
    DiagramPositionCache::instance().setPosition(key, QPointF(700, 700));
    DiagramScene scene;
    // Created directly first, without any layout, to show that the stored place already wins over
    // the position passed in at creation.
    StateItem *placed = scene.createStateItem(chart->states.first(), QPointF(0, 0));
    QCOMPARE(placed->pos(), QPointF(700, 700));

    // The layout places the other states around it and leaves the user's place as it is.
    scene.displayStatechart(chart);
    // The item is looked up again after the display, as the earlier pointer belongs to the scene's
    // previous contents.
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("n0"))->pos(), QPointF(700, 700));
    QCOMPARE(DiagramPositionCache::instance().position(key), QPointF(700, 700));
}

void TestStateDiagram::statechartTransitions()
{
    auto chart = makeChart(1, 2, 0);
    chart->states[1]->entryAction = QStringLiteral("start()");
    // The ends mix "GUID i0" with the bare "n0"; both forms must reach their state.
    chart->transitions.append(makeTransition(QStringLiteral("GUID i0"), QStringLiteral("n0")));
    auto labelled = makeTransition(QStringLiteral("n0"), QStringLiteral("GUID n1"), QStringLiteral("evGo"));
    labelled->guard = QStringLiteral("ready");
    labelled->action = QStringLiteral("run()");
    chart->transitions.append(labelled);
    // No state has this guid, so the transition is left out: four are appended and three are
    // shown. It comes after the labelled one, which therefore stays at index 1.
    chart->transitions.append(makeTransition(QStringLiteral("GUID n1"), QStringLiteral("GUID gone")));
    chart->transitions.append(makeTransition(QStringLiteral("GUID n1"), QStringLiteral("GUID n1"), QStringLiteral("tick")));

    DiagramScene scene;
    scene.displayStatechart(chart);
    QCOMPARE(scene.m_transitionItems.size(), 3);
    TransitionItem *t = scene.m_transitionItems.at(1);
    QCOMPARE(t->displayText(), QStringLiteral("evGo[ready] / run()"));
    // Above the states, so its label is never hidden under a state box.
    QCOMPARE(t->zValue(), 1.0);
    QVERIFY(!(t->flags() & QGraphicsItem::ItemIsSelectable));
    StateItem *n1 = scene.m_stateItems.value(QStringLiteral("n1"));
    // One is the labelled transition from n0, the other the self-transition. Registering the
    // latter for both of its ends would give 3.
    QCOMPARE(n1->m_transitions.size(), 2); // the self-transition is registered once
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("n0"))->m_entryAction, QStringLiteral("start()"));
    // Showing a bare statechart ties the scene to neither a package nor a diagram.
    QVERIFY(!scene.m_currentSubsystem);
    QVERIFY(!scene.m_currentDiagram);
}

void TestStateDiagram::stateMachineOfPackage()
{
    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->name = QStringLiteral("Vehicle_Platform");
    pkg->addState(makeState(QStringLiteral("GUID a"), QStringLiteral("Off")));
    // A nameless normal state is not shown, so the second transition below loses its target and is
    // dropped with it.
    pkg->addState(makeState(QStringLiteral("GUID b"), QString()));
    pkg->addState(makeState(QStringLiteral("GUID c"), QStringLiteral("On")));
    pkg->addTransition(makeTransition(QStringLiteral("GUID a"), QStringLiteral("GUID c"), QStringLiteral("power")));
    pkg->addTransition(makeTransition(QStringLiteral("GUID a"), QStringLiteral("GUID b")));

    DiagramScene scene;
    scene.displayStateMachine(pkg);
    QCOMPARE(scene.m_currentSubsystem, pkg);
    QCOMPARE(statesOf(scene).size(), 2);
    // On lands in the first row of the grid, whose y is 100, as in layoutTables. Its x depends on
    // the box width and is not checked.
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("c"))->pos().y(), 100.0);
    QCOMPARE(scene.m_transitionItems.size(), 1);
    QCOMPARE(scene.m_transitionItems.first()->m_trigger, QStringLiteral("power"));
}

void TestStateDiagram::invalidInputs()
{
    DiagramScene scene;
    // Something is shown first, so that the null chart has to clear the scene and not just leave
    // it empty.
    scene.displayStatechart(makeChart(1, 1, 1));
    scene.displayStatechart(nullptr);
    QVERIFY(scene.items().isEmpty());
    scene.displayStateMachine(nullptr);
    QVERIFY(scene.items().isEmpty());
    auto classDiagram = makeStateDiagram();
    classDiagram->diagramType = DiagramType::Class;
    // The node itself could be shown, so the empty scene below is due to the diagram's type and
    // not to a lack of content.
    classDiagram->addItem(stateNode(QStringLiteral("s1"), QStringLiteral("Off")));
    scene.displayStateDiagram(classDiagram);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(!scene.m_currentDiagram);
    scene.displayStateDiagram(nullptr);
    QVERIFY(scene.items().isEmpty());
}

void TestStateDiagram::rhapsodyDiagramPositions_data()
{
    QTest::addColumn<bool>("autoLayout");
    QTest::newRow("auto layout off") << false;
    QTest::newRow("auto layout on") << true;
}

void TestStateDiagram::rhapsodyDiagramPositions()
{
    QFETCH(bool, autoLayout);
    auto diagram = makeStateDiagram();
    // The two places differ on purpose: ending up at (300, 200) shows that the rect was used and
    // not the position (9, 9).
    diagram->addItem(stateNode(QStringLiteral("s1"), QStringLiteral("Off"), QRectF(300, 200, 120, 60), QPointF(9, 9)));
    diagram->addItem(stateNode(QStringLiteral("s2"), QStringLiteral("On"), QRectF(), QPointF(600, 40)));
    diagram->addItem(stateNode(QStringLiteral("s3"), QStringLiteral("Cached"), QRectF(10, 10, 100, 50)));
    diagram->addItem(stateNode(QStringLiteral("s4"), QString())); // no name: not shown
    // Has to be stored before the display, which reads the cache. It then takes precedence over
    // the corner (10, 10) of the node's rect.
    DiagramPositionCache::instance().setPosition(QStringLiteral("state:s3"), QPointF(800, 400));

    DiagramScene scene;
    scene.m_autoLayout = autoLayout;
    scene.displayStateDiagram(diagram);
    QCOMPARE(scene.m_currentDiagram, diagram);
    QCOMPARE(statesOf(scene).size(), 3);
    StateItem *s1 = scene.m_stateItems.value(QStringLiteral("s1"));
    StateItem *s2 = scene.m_stateItems.value(QStringLiteral("s2"));
    StateItem *s3 = scene.m_stateItems.value(QStringLiteral("s3"));
    // The file's places and the user's stay with either setting: the layout has nothing to
    // place here.
    QCOMPARE(s1->pos(), QPointF(300, 200));
    QCOMPARE(s2->pos(), QPointF(600, 40));
    QCOMPARE(s3->pos(), QPointF(800, 400));
    if (autoLayout)
        QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-30, -30, 30, 30));
    // Shown places are not stored as the user's; a drag is, keyed by the node's id.
    QVERIFY(!DiagramPositionCache::instance().hasPosition(QStringLiteral("state:s1")));
    // Moving the item from code goes through the same position callback as a drag. The item was
    // shown without storing its place, so the callback must not have written anything to the cache
    // during the display.
    s1->setPos(310, 210);
    QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("state:s1")), QPointF(310, 210));
}

void TestStateDiagram::pseudoStateNodes()
{
    auto diagram = makeStateDiagram();
    // The node has a type but no label and is still shown, under the name "Initial"; for an
    // ordinary state node a missing name means it is left out.
    DiagramItem initial;
    initial.id = QStringLiteral("p1");
    initial.type = QStringLiteral("cgiInitialPoint");
    initial.position = QPointF(20, 20);
    DiagramItem final;
    final.id = QStringLiteral("p2");
    final.type = QStringLiteral("FinalState");
    DiagramItem other;
    other.id = QStringLiteral("p3");
    // A node of a type that is no state is ignored even though it has a label, so three of the
    // four nodes are shown.
    other.type = QStringLiteral("CGIClass");
    other.label = QStringLiteral("Vehicle");
    diagram->addItem(initial);
    diagram->addItem(final);
    diagram->addItem(other);
    diagram->addItem(stateNode(QStringLiteral("s1"), QStringLiteral("Off")));
    DiagramScene scene;
    scene.m_autoLayout = false;
    scene.displayStateDiagram(diagram);
    QCOMPARE(statesOf(scene).size(), 3);
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("p1"))->m_stateType, 1);
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("p1"))->m_name, QStringLiteral("Initial"));
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("p1"))->pos(), QPointF(20, 20));
    QCOMPARE(scene.m_stateItems.value(QStringLiteral("p2"))->m_stateType, 2);
    // The state node pass comes first.
    QCOMPARE(statesOf(scene).first()->m_name, QStringLiteral("Off"));
}

void TestStateDiagram::actionsFromNodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exit");
    QTest::newRow("three lines") << "A\nentry/ start \nexit/stop" << "start" << "stop";
    // The keyword is matched without regard to case, and the text after the slash is trimmed. A
    // second entry line replaces the first instead of adding to it.
    QTest::newRow("capitals, later line wins") << "A\nENTRY/one\nEntry/ two" << "two" << "";
    // A keyword counts at the start of a line. In the middle of one it stays part of the text, so
    // neither action is set.
    QTest::newRow("one line") << "A entry/ start exit/stop" << "" << "";
}

void TestStateDiagram::actionsFromNodeText()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    QFETCH(QString, exit);
    auto diagram = makeStateDiagram();
    DiagramItem node = stateNode(QStringLiteral("s1"), QString());
    node.text = text;
    diagram->addItem(node);
    DiagramScene scene;
    scene.displayStateDiagram(diagram);
    StateItem *item = scene.m_stateItems.value(QStringLiteral("s1"));
    QVERIFY(item);
    // With an empty label the node's text serves as the name, and it is kept whole, including the
    // action lines that were read from it.
    QCOMPARE(item->m_name, text);
    QCOMPARE(item->m_entryAction, entry);
    QCOMPARE(item->m_exitAction, exit);
    QVERIFY(item->m_doActivity.isEmpty());
}

void TestStateDiagram::labelParsing_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("guard");
    QTest::addColumn<QString>("action");
    QTest::newRow("all three") << "ev[x > 0]/run()" << "ev" << "x > 0" << "run()";
    QTest::newRow("trigger and action") << " ev / run " << "ev" << "" << "run";
    // The slash that starts an action is the one after the guard. In "a/b[g]" it stands before the
    // bracket, so it stays in the trigger "a/b" and no action is left.
    QTest::newRow("slash before the bracket") << "a/b[g]" << "a/b" << "g" << "";
    QTest::newRow("guard only") << "[ready]" << "" << "ready" << "";
    // A closing bracket before the opening one encloses nothing, so the whole text is taken as the
    // trigger.
    QTest::newRow("brackets the wrong way") << "ev]x[" << "ev]x[" << "" << "";
    QTest::newRow("trigger only") << " evStop " << "evStop" << "" << "";
    QTest::newRow("empty") << "" << "" << "" << "";
}

void TestStateDiagram::labelParsing()
{
    QFETCH(QString, label);
    QFETCH(QString, trigger);
    QFETCH(QString, guard);
    QFETCH(QString, action);
    auto diagram = makeStateDiagram();
    diagram->addItem(stateNode(QStringLiteral("s1"), QStringLiteral("Off")));
    diagram->addItem(stateNode(QStringLiteral("s2"), QStringLiteral("On")));
    // Both ends exist and match exactly, so a transition is created for any label, even the empty
    // one, and the parts can be compared.
    diagram->addConnection(connection(QStringLiteral("s1"), QStringLiteral("s2"), label));
    DiagramScene scene;
    scene.displayStateDiagram(diagram);
    QCOMPARE(scene.m_transitionItems.size(), 1);
    const TransitionItem *t = scene.m_transitionItems.first();
    QCOMPARE(t->m_trigger, trigger);
    QCOMPARE(t->m_guard, guard);
    QCOMPARE(t->m_action, action);
    QCOMPARE(t->m_source, scene.m_stateItems.value(QStringLiteral("s1")));
}

void TestStateDiagram::emptyEndIdsAttachNothing()
{
    auto diagram = makeStateDiagram();
    diagram->addItem(stateNode(QStringLiteral("s1"), QStringLiteral("Off")));
    // An empty end id would equal the key of this node, and as a substring it is contained in any
    // other key too. It therefore has to be refused, or the two open-ended lines below would
    // attach to some state.
    diagram->addItem(stateNode(QString(), QStringLiteral("No id"))); // mapped under an empty key
    diagram->addItem(stateNode(QStringLiteral("s2"), QStringLiteral("On")));
    diagram->addConnection(connection(QString(), QStringLiteral("s2")));
    diagram->addConnection(connection(QStringLiteral("s1"), QString()));
    diagram->addConnection(connection(QStringLiteral("s1"), QStringLiteral("s2")));
    DiagramScene scene;
    scene.displayStateDiagram(diagram);
    // The node without an id is still shown; it just cannot be reached by a connection. One
    // transition out of three remains.
    QCOMPARE(statesOf(scene).size(), 3);
    QCOMPARE(scene.m_transitionItems.size(), 1);
    QCOMPARE(scene.m_transitionItems.first()->m_target, scene.m_stateItems.value(QStringLiteral("s2")));
}

void TestStateDiagram::containmentMatchFollowsDiagramOrder_data()
{
    QTest::addColumn<QStringList>("nodeIds");
    QTest::addColumn<QString>("endId");
    // The expected target's guid, or empty when no transition may be created.
    QTest::addColumn<QString>("attached");
    // "node-" is part of both keys, so the match is ambiguous and the order of the nodes in the
    // diagram decides. The next row swaps the two nodes and expects the other answer.
    QTest::newRow("part of two keys, first node wins") << QStringList{"node-b7", "node-a7", "x"} << "node-" << "node-b7";
    QTest::newRow("same keys, other order") << QStringList{"node-a7", "node-b7", "x"} << "node-" << "node-a7";
    // The match works in the other direction too: here the end id is the longer text and contains
    // the key "ab".
    QTest::newRow("end id holds a key") << QStringList{"x", "ab"} << "GUID ab-graphic" << "ab";
    QTest::newRow("no match") << QStringList{"x", "ab"} << "zz" << "";
}

void TestStateDiagram::containmentMatchFollowsDiagramOrder()
{
    QFETCH(QStringList, nodeIds);
    QFETCH(QString, endId);
    QFETCH(QString, attached);
    auto diagram = makeStateDiagram();
    for (const QString &id : nodeIds)
        diagram->addItem(stateNode(id, QStringLiteral("State ") + id));
    // The source "x" matches a node exactly, so the outcome of each row depends on the target
    // alone.
    diagram->addConnection(connection(QStringLiteral("x"), endId));
    // The same answer on every display, whatever the hash order.
    for (int round = 0; round < 3; ++round) {
        // A new scene in each round builds its lookup tables from scratch, so a result that
        // depended on their order would have a chance to differ.
        DiagramScene scene;
        scene.displayStateDiagram(diagram);
        if (attached.isEmpty()) {
            QVERIFY(scene.m_transitionItems.isEmpty());
        } else {
            QCOMPARE(scene.m_transitionItems.size(), 1);
            QCOMPARE(scene.m_transitionItems.first()->m_target->m_guid, attached);
        }
    }
}

void TestStateDiagram::movedStateReroutesAndIsStored()
{
    auto chart = makeChart(0, 2, 0);
    chart->transitions.append(makeTransition(QStringLiteral("GUID n0"), QStringLiteral("GUID n1")));
    DiagramScene scene;
    scene.displayStatechart(chart);
    StateItem *n1 = scene.m_stateItems.value(QStringLiteral("n1"));
    TransitionItem *t = scene.m_transitionItems.first();
    // A copy of the line, so it keeps the old route when the item updates its own.
    const QLineF before = t->m_line;
    n1->setPos(n1->pos() + QPointF(0, 250));
    QVERIFY(t->m_line != before);
    // The line differing is not enough; its end also has to lie on the state in its new place.
    QVERIFY(n1->sceneBoundingRect().contains(t->m_line.p2()));
    // The cache key uses the full guid with its prefix, although the item was looked up by the
    // short form.
    QCOMPARE(DiagramPositionCache::instance().position(QStringLiteral("state:GUID n1")), n1->pos());
}

void TestStateDiagram::toolSwitchesStates()
{
    DiagramScene scene;
    scene.displayStatechart(makeChart(1, 2, 1));
    // No tool has been set yet, so this fixes the starting state: items cannot be moved by
    // default.
    for (StateItem *state : statesOf(scene))
        QVERIFY(!(state->flags() & QGraphicsItem::ItemIsMovable));
    scene.setTool(DiagramScene::Move);
    for (StateItem *state : statesOf(scene))
        QVERIFY(state->flags() & QGraphicsItem::ItemIsMovable);
    // The items of a new display have to follow the tool that is already chosen; setTool() is not
    // called again.
    scene.displayStatechart(makeChart(1, 1, 0));
    for (StateItem *state : statesOf(scene))
        QVERIFY(state->flags() & QGraphicsItem::ItemIsMovable);
    scene.setTool(DiagramScene::Select);
    for (StateItem *state : statesOf(scene))
        QVERIFY(!(state->flags() & QGraphicsItem::ItemIsMovable));
}

void TestStateDiagram::redisplayDuringDrag()
{
    auto chart = makeChart(1, 3, 1);
    chart->transitions.append(makeTransition(QStringLiteral("GUID i0"), QStringLiteral("GUID n0")));
    chart->transitions.append(makeTransition(QStringLiteral("GUID n0"), QStringLiteral("GUID n1")));
    chart->transitions.append(makeTransition(QStringLiteral("GUID n1"), QStringLiteral("GUID f0")));
    DiagramScene scene;
    // States can be dragged under the Move tool, so it has to be set before the press below.
    scene.setTool(DiagramScene::Move);
    scene.displayStatechart(chart);

    StateItem *dragged = scene.m_stateItems.value(QStringLiteral("n0"));
    const QPointF grab = dragged->sceneBoundingRect().center();
    sendMouse(scene, QEvent::GraphicsSceneMousePress, grab, grab);
    // Checks that the press really started a drag on n0; otherwise the rest of the test would pass
    // without exercising anything.
    QCOMPARE(scene.mouseGrabberItem(), dragged);
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, grab + QPointF(40, 60), grab);
    QCOMPARE(dragged->sceneBoundingRect().center(), grab + QPointF(40, 60));

    // The tree selects something else mid-drag, then the same chart again.
    scene.displayStateMachine(nullptr);
    // The item that held the mouse grab has been removed by the call above, so this move must not
    // reach it. The pointer dragged is not used from here on for the same reason.
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, grab + QPointF(80, 90), grab);
    scene.displayStatechart(chart);
    // The new items include one for the same state, but no press was made on it. The move and the
    // release arrive in the middle of a drag that the new items know nothing about.
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, grab + QPointF(120, 120), grab);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, grab + QPointF(120, 120), grab);
    scene.clearScene();
    // A last move after the scene was cleared must neither crash nor bring anything back.
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, grab, grab);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.m_transitionItems.isEmpty());
}

void TestStateDiagram::exampleStateDiagramPicture()
{
    ProjectLoader loader;
    // Announced before the load, because a warning that was not expected would fail the test.
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(test::exampleProjectPath()));
    const RhapsodyDiagram::Ptr diagram = test::firstDiagram(loader.project(), DiagramType::State);
    // The example project may do without a state diagram, so its absence skips the test and does
    // not fail it.
    if (!diagram)
        QSKIP("The example project has no state diagram");

    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displayStateDiagram(diagram);
    // The content of the example is not fixed here, so the check asks for some states and
    // transitions and leaves the details to the saved picture.
    QVERIFY(!statesOf(scene).isEmpty());
    QVERIFY(!scene.m_transitionItems.isEmpty());
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("state-diagram.png")));
}

void TestStateDiagram::realStatechartConnectorsAndLabels()
{
    ProjectLoader loader;
    const RhapsodyProject::Ptr project = loadControlFixture(loader);
    const RhapsodySubsystem::Ptr package = controlPackage(project);
    QVERIFY(package);
    QCOMPARE(package->statecharts.size(), 1);
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();

    DiagramScene scene;
    scene.setProject(project);
    // The second argument is the diagram that draws this chart. With it the states stand at the
    // file's places; without it, as in layoutTables, they are put on the grid.
    scene.displayStatechart(chart, DiagramScene::diagramOfStatechart(package, chart));
    // Every transition of the file, default entries included.
    QCOMPARE(chart->transitions.size(), 9);
    // The 9 transitions are the 7 that the diagram draws as lines plus 2 default entries, one into
    // Idle and one into Warming.
    checkControlScene(scene, 9);
    // No box for the termination state, no box of any connector.
    QVERIFY(!stateNamed(scene, QStringLiteral("terminationstate_6"))
            || stateNamed(scene, QStringLiteral("terminationstate_6"))->isPseudoState());
    // The composite's default entry starts inside it.
    StateItem *running = stateNamed(scene, QStringLiteral("Running"));
    StateItem *warming = stateNamed(scene, QStringLiteral("Warming"));
    // Starts as false, so a missing entry transition fails the check just as one that starts
    // outside the composite does.
    bool entryInside = false;
    for (TransitionItem *transition : std::as_const(scene.m_transitionItems)) {
        if (transition->m_target == warming && transition->m_source->m_stateType == RhapsodyState::Initial)
            entryInside = running->sceneBoundingRect().contains(transition->m_source->sceneBoundingRect());
    }
    QVERIFY(entryInside);
    // The chart's own entry dot stands beside the state it enters, not at the chart's corner.
    StateItem *idle = stateNamed(scene, QStringLiteral("Idle"));
    const StateItem *entryDot = nullptr;
    for (TransitionItem *transition : std::as_const(scene.m_transitionItems)) {
        if (transition->m_target == idle && transition->m_source->m_stateType == RhapsodyState::Initial)
            entryDot = transition->m_source;
    }
    QVERIFY(entryDot);
    // The dot stands 40 to the left of Idle's corner and 40 above it: with Idle at (60, 100) that
    // is (20, 60).
    QCOMPARE(entryDot->pos(), idle->pos() - QPointF(40, 40));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("statechart-connectors.png")));
}

void TestStateDiagram::realStateDiagramConnectorsAndLabels()
{
    ProjectLoader loader;
    const RhapsodyProject::Ptr project = loadControlFixture(loader);
    const RhapsodySubsystem::Ptr package = controlPackage(project);
    QVERIFY(package);
    RhapsodyDiagram::Ptr diagram;
    // The package may hold diagrams of other types. If it held several state diagrams, the last
    // one would be used.
    for (const RhapsodyDiagram::Ptr &each : package->diagrams) {
        if (each->diagramType == DiagramType::State)
            diagram = each;
    }
    QVERIFY(diagram);

    DiagramScene scene;
    scene.setProject(project);
    scene.displayStateDiagram(diagram);
    // The diagram draws seven transition lines; the default entries have none.
    checkControlScene(scene, 7);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("state-diagram-connectors.png")));
}

void TestStateDiagram::realStatechartAfterJsonSave()
{
    ProjectLoader loader;
    const RhapsodyProject::Ptr imported = loadControlFixture(loader);
    QVERIFY(imported);
    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(imported, QDir(out.path())));
    // Clears what the first load left behind in the process, so the picture below can come from
    // nothing but the saved files.
    test::resetProcessState();
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(out.filePath(QStringLiteral("project.json")));
    // The importer's error text is the message, since a null project alone would not tell why the
    // import failed.
    QVERIFY2(project, qPrintable(importer.lastError()));
    const RhapsodySubsystem::Ptr package = controlPackage(project);
    QVERIFY(package && package->statecharts.size() == 1);
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();

    // The same picture as the import: both views.
    DiagramScene scene;
    scene.setProject(project);
    scene.displayStatechart(chart, DiagramScene::diagramOfStatechart(package, chart));
    checkControlScene(scene, 9);
    // Shown in the same scene without clearing it by hand. The count of 7 after 9 also proves that
    // the first view's transitions are gone.
    scene.displayStateDiagram(DiagramScene::diagramOfStatechart(package, chart));
    checkControlScene(scene, 7);
}

void TestStateDiagram::actionLinesOfSeveralLines_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line each") << QStringLiteral("a();") << QStringLiteral("b();")
                                   << QStringList({QStringLiteral("entry / a();"), QStringLiteral("exit / b();")});
    // The carriage returns are dropped and the indentation of the code is kept. The second line
    // has its own four spaces plus the four given to continuation lines, eight in all; the closing
    // brace gets just the four.
    QTest::newRow("CRLF and indentation")
        << QStringLiteral("if (x) {\r\n    go();\r\n}") << QString()
        << QStringList({QStringLiteral("entry / if (x) {"), QStringLiteral("        go();"), QStringLiteral("    }")});
    // Blank lines before the code are dropped first, so the prefix goes on the line with "stop();"
    // and not on an empty one.
    QTest::newRow("blank lines left out") << QString() << QStringLiteral("\n\nstop();\n\n")
                                          << QStringList({QStringLiteral("exit / stop();")});
}

void TestStateDiagram::actionLinesOfSeveralLines()
{
    QFETCH(QString, entry);
    QFETCH(QString, exit);
    QFETCH(QStringList, lines);
    StateItem item(QStringLiteral("S"), RhapsodyState::Normal);
    item.m_entryAction = entry;
    item.m_exitAction = exit;
    // The fields are set directly, so the size has to be recomputed before the width and height
    // below are read.
    item.updateGeometry();
    QCOMPARE(item.actionLines(), lines);
    // As wide as its widest line, not as the whole text.
    const QFontMetricsF metrics(item.m_actionFont);
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The width is the largest of three: the minimum of 100, the widest action line plus 16, and
    // the name plus 16. The item's own fonts are used for measuring, so the test holds on any
    // platform.
    QCOMPARE(item.m_rect.width(), std::max({100.0, widest + 16, QFontMetricsF(item.m_nameFont).horizontalAdvance(QStringLiteral("S")) + 16}));
    const double lineHeight = metrics.height() + 2;
    // Each line takes the font height plus 2, and the block adds 8. Two lines with a font height
    // of h give 2 * (h + 2) + 8 = 2h + 12.
    QCOMPARE(item.m_actionsHeight, lines.size() * lineHeight + 8);
}

void TestStateDiagram::statechartKinds()
{
    ProjectLoader loader;
    const RhapsodySubsystem::Ptr package = loadKindsFixture(loader);
    // Exactly one chart is required, because the first is taken without a look at its name.
    QVERIFY(package && package->statecharts.size() == 1);
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();
    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displayStatechart(chart, DiagramScene::diagramOfStatechart(package, chart));
    checkKindsScene(scene);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("statechart-kinds.png")));
}

void TestStateDiagram::stateDiagramKinds()
{
    ProjectLoader loader;
    const RhapsodySubsystem::Ptr package = loadKindsFixture(loader);
    QVERIFY(package && package->diagrams.size() == 1);
    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displayStateDiagram(package->diagrams.first());
    // Same check and same total of 21 transitions as for the statechart: in this fixture the
    // default entries must appear in the diagram view too, unlike in the Control fixture.
    checkKindsScene(scene);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("state-diagram-kinds.png")));
}

void TestStateDiagram::statechartKindsAfterJsonSave()
{
    ProjectLoader loader;
    // The returned package is just tested here; the export below takes the whole project from the
    // loader.
    QVERIFY(loadKindsFixture(loader));
    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(loader.project(), QDir(out.path())));
    // As in realStatechartAfterJsonSave, the reset sits between export and import, so nothing
    // remembered from the first load can stand in for data missing from the JSON.
    test::resetProcessState();
    JsonImporter importer;
    const RhapsodyProject::Ptr project = importer.importProject(out.filePath(QStringLiteral("project.json")));
    QVERIFY2(project, qPrintable(importer.lastError()));
    RhapsodySubsystem::Ptr package;
    // The package is searched for again in the imported project, which is a separate set of
    // objects from the one the loader holds.
    for (const RhapsodySubsystem::Ptr &each : project->subsystems) {
        if (each->name == QLatin1String("Heating"))
            package = each;
    }
    QVERIFY(package && package->statecharts.size() == 1);
    const RhapsodyStatechart::Ptr chart = package->statecharts.first();
    // The same picture as the import, in both views.
    DiagramScene scene;
    scene.setProject(project);
    scene.displayStatechart(chart, DiagramScene::diagramOfStatechart(package, chart));
    checkKindsScene(scene);
    // The second view replaces the first in the same scene. Leftover items would break the exact
    // counts in checkKindsScene.
    scene.displayStateDiagram(DiagramScene::diagramOfStatechart(package, chart));
    checkKindsScene(scene);
}

// Supplies main() with the application object that fonts and graphics items need. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStateDiagram)
#include "tst_statediagram.moc"
