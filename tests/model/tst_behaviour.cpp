/*
 * Checks the behaviour side of the model, meaning use cases, actors, states, transitions and
 * interactions, on objects created in memory. Table-driven tests fix the element numbers, icon
 * names and transition labels; the others cover default values, text forms and the lookup of
 * lifelines. The test functions build their own objects, so the home directory set up once for the
 * class is all they share.
 */
#include "model/RhapsodyInteraction.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodyUseCase.h"

#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

namespace {

// Parameters follow the two keys that findLifeline() searches, name and then represents, so tests
// can set them apart.
RhapsodyLifeline::Ptr makeLifeline(const QString &name, const QString &represents,
                                   const QString &instanceName = QString())
{
    auto lifeline = std::make_shared<RhapsodyLifeline>();
    lifeline->name = name;
    lifeline->represents = represents;
    lifeline->instanceName = instanceName;
    return lifeline;
}

} // namespace

// The process state is reset before each test function and each data row, so the order of the
// tests does not matter.
class TestBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again for each row of a data-driven one.
    void init();

    void kindsAndIcons_data();
    void kindsAndIcons();
    void newElements();
    void baseToString();
    void transitionLabel_data();
    void transitionLabel();
    void findLifeline();
    void lifelineToString();
    void messageAndInteractionToString();
    void statechartSharesItsStates();

private:
    QTemporaryDir m_home;
};

void TestBehaviour::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestBehaviour::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestBehaviour::kindsAndIcons_data()
{
    // The column holds the base pointer type, and Qt Test requires each row to supply exactly that
    // type. This is why the rows convert the derived pointers explicitly.
    QTest::addColumn<RhapsodyElement::Ptr>("element");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("icon");

    // The numbers are written out instead of using enumerators, so a change in the order of the
    // enum is caught here.
    QTest::newRow("use case") << RhapsodyElement::Ptr(std::make_shared<RhapsodyUseCase>()) << 17 << "usecase";
    QTest::newRow("actor") << RhapsodyElement::Ptr(std::make_shared<RhapsodyActor>()) << 18 << "actor";
    QTest::newRow("state") << RhapsodyElement::Ptr(std::make_shared<RhapsodyState>()) << 19 << "state";
    QTest::newRow("transition") << RhapsodyElement::Ptr(std::make_shared<RhapsodyTransition>()) << 20
                                << "transition";
    QTest::newRow("statechart") << RhapsodyElement::Ptr(std::make_shared<RhapsodyStatechart>()) << 21
                                << "statechart";
    // Interactions, lifelines and messages have no element type of their own: they report 0 and
    // can be told apart by icon only.
    QTest::newRow("interaction") << RhapsodyElement::Ptr(std::make_shared<RhapsodyInteraction>()) << 0
                                 << "diagram-sequence";
    QTest::newRow("lifeline") << RhapsodyElement::Ptr(std::make_shared<RhapsodyLifeline>()) << 0 << "lifeline";
    QTest::newRow("message") << RhapsodyElement::Ptr(std::make_shared<RhapsodyMessage>()) << 0 << "arrow-right";
}

void TestBehaviour::kindsAndIcons()
{
    QFETCH(RhapsodyElement::Ptr, element);
    QFETCH(int, type);
    QFETCH(QString, icon);

    QCOMPARE(static_cast<int>(element->elementType), type);
    QCOMPARE(element->iconName(), icon);
    // Type 0 has the name "Unknown", which the last three rows reach.
    if (type == 0)
        QCOMPARE(elementTypeToString(element->elementType), QStringLiteral("Unknown"));
}

// Fixes the values of freshly made objects, which code that fills in only some of the fields can
// count on.
void TestBehaviour::newElements()
{
    const auto message = std::make_shared<RhapsodyMessage>();
    // A message is asynchronous unless something says otherwise.
    QCOMPARE(message->type, QStringLiteral("async"));
    QCOMPARE(message->sequenceNumber, 0);
    QVERIFY(message->from.isEmpty() && message->to.isEmpty() && message->topic.isEmpty());

    const auto state = std::make_shared<RhapsodyState>();
    QCOMPARE(state->stateType, 0);
    QVERIFY(state->parentId.isEmpty() && state->defaultTransitionId.isEmpty());

    const auto useCase = std::make_shared<RhapsodyUseCase>();
    QVERIFY(useCase->primaryActor.isEmpty() && useCase->supportingActors.isEmpty()
            && useCase->postConditions.isEmpty());

    const auto actor = std::make_shared<RhapsodyActor>();
    QVERIFY(actor->useCases.isEmpty() && actor->associationEndIds.isEmpty());

    const auto transition = std::make_shared<RhapsodyTransition>();
    QVERIFY(transition->labelIds.isEmpty() && transition->inheritsFromGuid.isEmpty());

    const auto interaction = std::make_shared<RhapsodyInteraction>();
    QVERIFY(interaction->lifelines.isEmpty() && interaction->messages.isEmpty()
            && interaction->useCase.isEmpty());
}

void TestBehaviour::baseToString()
{
    auto useCase = std::make_shared<RhapsodyUseCase>();
    useCase->name = QStringLiteral("Start engine");
    useCase->guid = QStringLiteral("GUID 0123456789");
    // The GUID is cut to its first eight characters, here "GUID 012", followed by three dots.
    QCOMPARE(useCase->toString(), QStringLiteral("[Use Case] Start engine (GUID 012...)"));

    auto state = std::make_shared<RhapsodyState>();
    state->name = QStringLiteral("Idle");
    // An empty GUID leaves just the dots, with no special case for it.
    QCOMPARE(state->toString(), QStringLiteral("[State] Idle (...)"));
}

// The label is the trigger, the guard in square brackets and the action after a slash. An empty
// part takes its brackets or slash with it, so an action alone gives "/run()" and three empty
// parts give an empty label.
void TestBehaviour::transitionLabel_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("guard");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("label");

    QTest::newRow("all") << "evStart" << "ready" << "run()" << "evStart[ready]/run()";
    QTest::newRow("guard and action") << "" << "ready" << "run()" << "[ready]/run()";
    QTest::newRow("action only") << "" << "" << "run()" << "/run()";
    QTest::newRow("trigger and action") << "evStart" << "" << "run()" << "evStart/run()";
    QTest::newRow("trigger and guard") << "evStart" << "ready" << "" << "evStart[ready]";
    QTest::newRow("guard only") << "" << "ready" << "" << "[ready]";
    QTest::newRow("nothing") << "" << "" << "" << "";
}

void TestBehaviour::transitionLabel()
{
    QFETCH(QString, trigger);
    QFETCH(QString, guard);
    QFETCH(QString, action);
    QFETCH(QString, label);

    auto transition = std::make_shared<RhapsodyTransition>();
    transition->trigger = trigger;
    transition->guard = guard;
    transition->action = action;
    QCOMPARE(transition->label(), label);
}

void TestBehaviour::findLifeline()
{
    auto interaction = std::make_shared<RhapsodyInteraction>();
    // An empty interaction gives a null pointer, not an error.
    QVERIFY(!interaction->findLifeline(QStringLiteral("Pump")));

    // Two lifelines answer to "Pump", the first by what it represents and the second by name, so
    // the result shows which rule wins.
    auto representsPump = makeLifeline(QStringLiteral("first"), QStringLiteral("Pump"));
    auto namedPump = makeLifeline(QStringLiteral("Pump"), QStringLiteral("Other"));
    auto namedValve = makeLifeline(QStringLiteral("Valve"), QStringLiteral("Valve"));
    interaction->lifelines = {representsPump, namedPump, namedValve};

    // Each lifeline is tried by name, then by what it represents, before the next one.
    QCOMPARE(interaction->findLifeline(QStringLiteral("Pump")), representsPump);
    QCOMPARE(interaction->findLifeline(QStringLiteral("Other")), namedPump);
    QCOMPARE(interaction->findLifeline(QStringLiteral("first")), representsPump);
    // The comparison is case-sensitive.
    QVERIFY(!interaction->findLifeline(QStringLiteral("pump")));

    // With no earlier match in the way, the same lifeline is now found by its name.
    interaction->lifelines = {makeLifeline(QStringLiteral("a"), QStringLiteral("b")), namedPump};
    QCOMPARE(interaction->findLifeline(QStringLiteral("Pump")), namedPump);
}

void TestBehaviour::lifelineToString()
{
    // The name "n" does not appear in the text: only the represented element counts, with the
    // instance name and a colon before it when there is one.
    QCOMPARE(makeLifeline(QStringLiteral("n"), QStringLiteral("Pump"))->toString(),
             QStringLiteral("Pump"));
    QCOMPARE(makeLifeline(QStringLiteral("n"), QStringLiteral("Pump"), QStringLiteral("p1"))->toString(),
             QStringLiteral("p1:Pump"));
}

void TestBehaviour::messageAndInteractionToString()
{
    auto message = std::make_shared<RhapsodyMessage>();
    message->name = QStringLiteral("name");
    message->message = QStringLiteral("setSpeed(10)");
    // The message text wins over the element name when both are set.
    QCOMPARE(message->toString(), QStringLiteral("setSpeed(10)"));

    auto interaction = std::make_shared<RhapsodyInteraction>();
    interaction->name = QStringLiteral("Start scenario");
    QCOMPARE(interaction->toString(), QStringLiteral("Start scenario"));
}

// A statechart keeps states and transitions in lists of its own. Appending to them neither adds to
// the general children nor sets the state's parent, so code that walks the children does not meet
// them.
void TestBehaviour::statechartSharesItsStates()
{
    auto statechart = std::make_shared<RhapsodyStatechart>();
    auto state = std::make_shared<RhapsodyState>();
    statechart->states.append(state);
    statechart->transitions.append(std::make_shared<RhapsodyTransition>());
    QVERIFY(statechart->children.isEmpty());
    QVERIFY(state->parent.expired());
}

QTEST_GUILESS_MAIN(TestBehaviour)
#include "tst_behaviour.moc"
