// The domain author: element builders, the step-by-step run with its signals and records, whole
// modules, and the name rule that keeps text from a reply out of paths and declarations.
#include "DomainModuleText.h"
#include "TestSupport.h"

#include "agent/DomainAuthor.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyInteraction.h"
#include "model/RhapsodyProject.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using quillmar::test::moduleLines;

namespace quillmar {

namespace {

// Every signal of an author, in order, as short texts.
class Recorder : public QObject
{
public:
    // The lambdas need no Q_OBJECT here, because this class declares no signals or slots. Passing
    // the recorder as context object drops the connections when it dies. The tests declare it
    // after the author, so it is destroyed first and no lambda can run with a dangling this.
    explicit Recorder(DomainAuthor *author)
    {
        connect(author, &DomainAuthor::subsystemCreated, this, [this](RhapsodySubsystem::Ptr package) {
            // A null package is logged as "null" rather than dereferenced, so a wrong emission
            // shows up as a failed comparison instead of a crash.
            log.append(QStringLiteral("created:") + (package ? package->name : QStringLiteral("null")));
            packages.append(package);
        });
        connect(author, &DomainAuthor::elementAdded, this,
                [this](RhapsodySubsystem::Ptr package, QString type, QString name) {
                    // The three strings are filled in by a single arg call, so a percent sign
                    // inside a name is not taken for a placeholder. A structure C_Alarm in package
                    // Alarms gives "added:Alarms:structure:C_Alarm".
                    log.append(QStringLiteral("added:%1:%2:%3").arg(package ? package->name : QStringLiteral("null"), type, name));
                });
        connect(author, &DomainAuthor::moduleSaved, this, [this](QString path) {
            // Only the last path component is kept, because the temporary directory differs from
            // run to run. A path ending in /Alarms is logged as "saved:Alarms".
            log.append(QStringLiteral("saved:") + QFileInfo(path).fileName());
        });
        connect(author, &DomainAuthor::errorOccurred, this, [this](QString error) { log.append(QStringLiteral("error:") + error); });
    }

    // All four signals write into this one list, so a single comparison checks both their content
    // and their order relative to each other. Tests clear it after their setup steps to look only
    // at what follows.
    QStringList log;
    QList<RhapsodySubsystem::Ptr> packages;
};

// Fields other than the name and the attributes keep their defaults. A bare C_Note therefore
// prints as "struct|C_Note|||abstract=0", with no base type and not abstract.
DomainModule::Structure structure(const QString &name, const QList<DomainModule::Attribute> &attributes = {})
{
    DomainModule::Structure record;
    record.name = name;
    record.attributes = attributes;
    return record;
}

// The initialiser is positional, so it depends on the field order of the struct. Mind the two
// adjacent flags: optional comes before key, so (..., false, true) makes a key attribute that is
// not optional.
DomainModule::Attribute attribute(const QString &name, const QString &type, bool optional = false, bool key = false)
{
    return DomainModule::Attribute{name, type, QString(), optional, key};
}

// Roles and multiplicities are left unset, which makes the author fall back to its own values.
// Tests that need others set them on the returned record. An empty type ends up as a plain
// association.
DomainModule::Relationship relationship(const QString &source, const QString &target, const QString &type = QString())
{
    DomainModule::Relationship record;
    record.source = source;
    record.target = target;
    record.type = type;
    return record;
}

DomainModule::UseCase useCase(const QString &name, const QStringList &actors, const QStringList &steps = {})
{
    DomainModule::UseCase record;
    record.name = name;
    record.actors = actors;
    record.steps = steps;
    return record;
}

// Names come back in the package's own order and without removing repeats, so a comparison also
// proves that an actor mentioned several times was created once.
QStringList actorNames(const RhapsodySubsystem::Ptr &package)
{
    QStringList names;
    for (const RhapsodyActor::Ptr &actor : package->actors)
        names.append(actor->name);
    return names;
}

// An unknown actor gives an empty string. Callers compare actorNames first, because an empty
// result would equal a primaryActor that was never set.
QString actorGuid(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    const RhapsodyActor::Ptr actor = package->findActor(name);
    return actor ? actor->guid : QString();
}

} // namespace

// Each test builds its own author, so no run, module or error text carries over from one test to
// the next and they can be run singly.
class TestDomainAuthor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void guidsAreFreshAndUpperCase();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row.
    // Renaming one of them without the other breaks the pairing.
    void namingFunctions_data();
    void namingFunctions();
    void elementBuilders();

    void skeletonIsReusedByName();
    void additionsNeedAnActivePackage();
    void enumerationsAndStructures();
    void topicsLiveOnlyInTheModule();
    void useCasesLinkTheirActors();
    void interactionsNumberTheirMessages();
    void relationships_data();
    void relationships();
    void relationshipErrors_data();
    void relationshipErrors();
    void signalOrderOfARun();
    void finalizeEndsTheRunOnlyOnSuccess();

    void wholeModuleBuildsAPackage();

    void moduleNameRule_data();
    void moduleNameRule();
    void identifierRule_data();
    void identifierRule();
    void packageTheProjectWouldRefuse();

private:
    // As a member, the directory outlives all the test functions that run in the isolated
    // environment and is removed with the test object.
    QTemporaryDir m_tmp;
};

// This runs once before the tests. If a check in it fails, Qt Test does not run the test
// functions, so none of them runs in an environment that was not isolated.
void TestDomainAuthor::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_tmp));
}

// Qt Test calls this before each test function and again before each data row, so rows of one
// table also start from a reset state.
void TestDomainAuthor::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestDomainAuthor::guidsAreFreshAndUpperCase()
{
    // The pattern is anchored at both ends, so braces around the id or lower-case hex digits would
    // fail it. The "GUID " prefix with its space belongs to the value, and later tests check only
    // that prefix.
    const QRegularExpression form(QStringLiteral("^GUID [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QString first = DomainAuthor::generateGuid();
    const QString second = DomainAuthor::generateGuid();
    QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
}

void TestDomainAuthor::namingFunctions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("enumType");
    QTest::newRow("plain") << "Warning" << "L_Warning" << "T_WarningType";
    // Every space and hyphen becomes its own underscore and runs are not collapsed, so " - " turns
    // into three of them. Different names can therefore meet in one literal.
    QTest::newRow("spaces and hyphens") << "Fire - Engine bay" << "L_Fire___Engine_bay" << "T_Fire___Engine_bayType";
    // The naming functions only wrap the text and do not refuse an empty name. Only the prefix
    // and, for the enumeration type, the suffix remain.
    QTest::newRow("empty") << "" << "L_" << "T_Type";
}

void TestDomainAuthor::namingFunctions()
{
    QFETCH(QString, name);
    QFETCH(QString, literal);
    QFETCH(QString, enumType);
    QCOMPARE(DomainAuthor::toLiteralName(name), literal);
    QCOMPARE(DomainAuthor::toEnumTypeName(name), enumType);
}

// No skeleton is created here. The create functions return detached elements and work without an
// active package, whereas the add functions refuse without one.
void TestDomainAuthor::elementBuilders()
{
    DomainAuthor author;

    // L_Low is listed twice on purpose. The built type keeps the first occurrence in its place and
    // drops the repeat, so three values yield the literals L_Low and L_High.
    DomainModule::Enumeration enumeration{QStringLiteral("T_Severity"), QStringLiteral("how bad"),
                                          {{QStringLiteral("L_Low"), QStringLiteral("kept nowhere")},
                                           {QStringLiteral("L_High"), QString()},
                                           {QStringLiteral("L_Low"), QString()}}};
    const RhapsodyType::Ptr enumType = author.createEnumerationType(enumeration);
    QCOMPARE(enumType->kind, TypeKind::Enumeration);
    QCOMPARE(enumType->elementType, ElementType::Enumeration);
    QCOMPARE(enumType->stereotypes, QStringList{QStringLiteral("appendable")});
    QCOMPARE(enumType->literals, (QStringList{QStringLiteral("L_Low"), QStringLiteral("L_High")}));
    QCOMPARE(enumType->description, QStringLiteral("how bad"));
    QVERIFY(enumType->guid.startsWith(QLatin1String("GUID ")));

    const RhapsodyType::Ptr typedefType =
        author.createTypedefType({QStringLiteral("T_Count"), QStringLiteral("uint32"), QStringLiteral("a count")});
    QCOMPARE(typedefType->kind, TypeKind::Typedef);
    QCOMPARE(typedefType->baseType, QStringLiteral("uint32"));
    // Enumerations and structures carry the "appendable" stereotype, a typedef carries none.
    QVERIFY(typedefType->stereotypes.isEmpty());

    // The first attribute is both optional and key and the second only optional, to show how the
    // two flags combine.
    DomainModule::Structure record = structure(QStringLiteral("C_Alarm"),
                                               {attribute(QStringLiteral("id"), QStringLiteral("T_Id"), true, true),
                                                attribute(QStringLiteral("note"), QStringLiteral("string"), true, false)});
    record.isAbstract = true;
    record.baseType = QStringLiteral("C_Base");
    const RhapsodyClass::Ptr block = author.createStructureClass(record);
    QCOMPARE(block->modifier, ClassModifier::Abstract);
    QCOMPARE(block->stereotypes, QStringList{QStringLiteral("appendable")});
    QCOMPARE(block->attributes.size(), 2);
    const RhapsodyAttribute::Ptr id = block->attributes.at(0);
    // The order is fixed, key before optional, although the helper takes the flags the other way
    // round. Comparing whole lists makes that order part of the contract.
    QCOMPARE(id->stereotypes, (QStringList{QStringLiteral("key"), QStringLiteral("optional")}));
    QCOMPARE(id->type.name, QStringLiteral("T_Id"));
    // The type is kept by name alone. With both GUID and subsystem empty, the reference is not
    // resolved to any element, and an undeclared name such as T_Id is accepted.
    QVERIFY(id->type.guid.isEmpty() && id->type.subsystem.isEmpty());
    QCOMPARE(id->visibility, Visibility::Public);
    // Being optional is expressed by the stereotype only. The multiplicity stays "1" even though
    // this attribute is optional.
    QCOMPARE(id->multiplicity, QStringLiteral("1"));
    QCOMPARE(block->attributes.at(1)->stereotypes, QStringList{QStringLiteral("optional")});
    QVERIFY(id->guid != block->guid);

    const RhapsodyUseCase::Ptr withSteps =
        author.createUseCase(useCase(QStringLiteral("Raise"), {QStringLiteral("Crew")}, {QStringLiteral("Detect"), QStringLiteral("Show")}));
    QCOMPARE(withSteps->elementType, ElementType::UseCase);
    // The steps are appended to the description after a blank line, numbered from 1, each ending
    // in a newline. With an empty description the text therefore starts with the two newlines.
    QCOMPARE(withSteps->description, QStringLiteral("\n\nSteps:\n1. Detect\n2. Show\n"));
    // Crew is named in the record, yet nothing is linked. Linking needs the GUID of an actor in a
    // package, so it happens when the use case is added to one.
    QVERIFY(withSteps->primaryActor.isEmpty());
    DomainModule::UseCase plain = useCase(QStringLiteral("Clear"), {});
    plain.description = QStringLiteral("Clear all");
    // Without steps the description passes through unchanged, with no heading and no trailing
    // newline.
    QCOMPARE(author.createUseCase(plain)->description, QStringLiteral("Clear all"));

    const RhapsodyActor::Ptr actor = author.createActor(QStringLiteral("Crew"));
    QCOMPARE(actor->elementType, ElementType::Actor);
    QCOMPARE(actor->name, QStringLiteral("Crew"));
    QVERIFY(actor->description.isEmpty());
}

void TestDomainAuthor::skeletonIsReusedByName()
{
    DomainAuthor author;
    Recorder recorder(&author);

    // The last argument picks the second stereotype: true gives "pim", false gives "psm". The
    // "domain" stereotype comes first in both cases.
    const RhapsodySubsystem::Ptr first = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QStringLiteral("d"), true);
    QVERIFY(first);
    QCOMPARE(first->stereotypes, (QStringList{QStringLiteral("domain"), QStringLiteral("pim")}));
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Alarm"))));

    const RhapsodySubsystem::Ptr again = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QStringLiteral("other"), false);
    // Asking again for the active name returns the same object and keeps what was added. The new
    // description and flag are ignored, so repeating the call in the middle of a run loses
    // nothing.
    QCOMPARE(again, first);
    QCOMPARE(author.currentModule().structures.size(), 1);
    QCOMPARE(author.currentModule().description, QStringLiteral("d"));

    // A different name starts a new run: the new package becomes active and the module record
    // starts over, which is why only the module line is left below.
    const RhapsodySubsystem::Ptr second = author.createSkeletonSubsystem(QStringLiteral("Tracks"), QStringLiteral("t"), false);
    QVERIFY(second && second != first);
    QCOMPARE(second->stereotypes, (QStringList{QStringLiteral("domain"), QStringLiteral("psm")}));
    QCOMPARE(author.activeSubsystem(), second);
    QCOMPARE(moduleLines(author.currentModule()), QStringList{QStringLiteral("module|Tracks|t|deps=")});
    // The released package keeps what it holds.
    QCOMPARE(first->classes.size(), 1);

    // Three create calls give only two "created" entries, since reusing the active package is not
    // announced.
    QCOMPARE(recorder.log, (QStringList{QStringLiteral("created:Alarms"), QStringLiteral("added:Alarms:structure:C_Alarm"),
                                        QStringLiteral("created:Tracks")}));
}

void TestDomainAuthor::additionsNeedAnActivePackage()
{
    DomainAuthor author;
    Recorder recorder(&author);
    const QString expected = QStringLiteral("No active subsystem - call createSkeletonSubsystem first");

    // All six kinds of addition are tried, because each has to check for an active package itself
    // before it touches the module or the package.
    QVERIFY(!author.addEnumeration({QStringLiteral("T_E"), QString(), {}}));
    QVERIFY(!author.addStructure(structure(QStringLiteral("C_S"))));
    QVERIFY(!author.addTopic({QStringLiteral("KC_T"), QStringLiteral("C_S"), QString(), QString()}));
    QVERIFY(!author.addUseCase(useCase(QStringLiteral("U"), {})));
    QVERIFY(!author.addInteraction({QStringLiteral("I"), QString(), {}}));
    QVERIFY(!author.addRelationship(relationship(QStringLiteral("A"), QStringLiteral("B"))));
    // The list holds six copies of the same text, one for each refused addition. It also proves
    // that no "added" signal slipped in between.
    QCOMPARE(recorder.log, QStringList(6, QStringLiteral("error:") + expected));
    QCOMPARE(author.lastError(), expected);

    // After a successful finalize the run is over.
    QTemporaryDir out;
    // A package without any elements can be finalised too, so this is the shortest complete run.
    author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    QVERIFY(author.finalizeSubsystem(QDir(out.path())));
    recorder.log.clear();
    QVERIFY(!author.addStructure(structure(QStringLiteral("C_S"))));
    QCOMPARE(recorder.log, QStringList{QStringLiteral("error:") + expected});
    // Finalising without a run fails with a message of its own, different from the one the
    // additions give.
    QVERIFY(!author.finalizeSubsystem(QDir(out.path())));
    QCOMPARE(author.lastError(), QStringLiteral("No active subsystem to finalize"));
}

void TestDomainAuthor::enumerationsAndStructures()
{
    DomainAuthor author;
    const RhapsodySubsystem::Ptr package = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    QVERIFY(author.addEnumeration({QStringLiteral("T_Severity"), QString(), {{QStringLiteral("L_Low"), QString()}}}));
    // T_Id is declared nowhere in this module and the structure is still accepted, because
    // additions check how a type name is written and not whether it exists.
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Alarm"), {attribute(QStringLiteral("id"), QStringLiteral("T_Id"), false, true)})));
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Note"))));

    QCOMPARE(package->types.size(), 1);
    QCOMPARE(package->types.at(0)->literals, QStringList{QStringLiteral("L_Low")});
    QCOMPARE(package->classes.size(), 2);
    QCOMPARE(package->classes.at(0)->attributes.at(0)->stereotypes, QStringList{QStringLiteral("key")});
    // Adding an element also sets its link back to the package. The link is weak, so an element
    // does not keep its package alive, and lock() is needed to compare it.
    QCOMPARE(package->types.at(0)->parent.lock(), package);
    // The same additions must also show up in the module record, which is kept beside the package.
    // In "optkey=01" the first digit is the optional flag and the second the key flag.
    QCOMPARE(moduleLines(author.currentModule()),
             (QStringList{QStringLiteral("module|Alarms||deps="), QStringLiteral("enum|T_Severity|"), QStringLiteral("  value|L_Low|"),
                          QStringLiteral("struct|C_Alarm|||abstract=0"), QStringLiteral("  attr|id|T_Id||optkey=01"),
                          QStringLiteral("struct|C_Note|||abstract=0")}));
}

void TestDomainAuthor::topicsLiveOnlyInTheModule()
{
    DomainAuthor author;
    Recorder recorder(&author);
    const RhapsodySubsystem::Ptr package = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    // The count is compared with its own earlier value rather than with zero, so the test does not
    // depend on what a fresh package already contains.
    const int childrenBefore = package->children.size();
    // The topic names C_Alarm although no such structure was added. Unlike a relationship, a topic
    // does not look up the class it refers to.
    QVERIFY(author.addTopic({QStringLiteral("KC_Alarm"), QStringLiteral("C_Alarm"), QStringLiteral("alarms"), QString()}));
    QCOMPARE(package->children.size(), childrenBefore);
    QVERIFY(package->types.isEmpty() && package->classes.isEmpty());
    QCOMPARE(moduleLines(author.currentModule()).last(), QStringLiteral("topic|KC_Alarm|C_Alarm|alarms|"));
    QCOMPARE(recorder.log.last(), QStringLiteral("added:Alarms:topic:KC_Alarm"));
}

void TestDomainAuthor::useCasesLinkTheirActors()
{
    DomainAuthor author;
    const RhapsodySubsystem::Ptr package = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    // The actors do not exist yet and are created on first mention. Crew appears twice in one use
    // case and System in two, which covers both ways of meeting an existing actor.
    QVERIFY(author.addUseCase(useCase(QStringLiteral("Raise"), {QStringLiteral("Crew"), QStringLiteral("System"), QStringLiteral("Crew")})));
    QVERIFY(author.addUseCase(useCase(QStringLiteral("Clear"), {QStringLiteral("System")})));

    QCOMPARE(actorNames(package), (QStringList{QStringLiteral("Crew"), QStringLiteral("System")}));
    const QString crew = actorGuid(package, QStringLiteral("Crew"));
    const QString system = actorGuid(package, QStringLiteral("System"));
    const RhapsodyUseCase::Ptr raise = package->useCases.at(0);
    const RhapsodyUseCase::Ptr clear = package->useCases.at(1);
    // The first listed actor becomes the primary one and the rest become supporting actors in
    // their order. From Crew, System, Crew this leaves System and Crew as supporting.
    QCOMPARE(raise->primaryActor, crew);
    // A name listed twice is linked twice.
    QCOMPARE(raise->supportingActors, (QStringList{system, crew}));
    // The actor holds the use case's GUID once for each mention, so the two sides of the link
    // agree in number as well as in content.
    QCOMPARE(package->findActor(QStringLiteral("Crew"))->useCases, (QStringList{raise->guid, raise->guid}));
    QCOMPARE(package->findActor(QStringLiteral("System"))->useCases, (QStringList{raise->guid, clear->guid}));
    QCOMPARE(clear->primaryActor, system);
    QVERIFY(clear->supportingActors.isEmpty());
    QCOMPARE(author.currentModule().useCases.size(), 2);
}

void TestDomainAuthor::interactionsNumberTheirMessages()
{
    DomainAuthor author;
    const RhapsodySubsystem::Ptr package = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    DomainModule::Interaction record{QStringLiteral("Flow"), QStringLiteral("d"),
                                     {{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("raise"), QStringLiteral("KC_Alarm")},
                                      {QStringLiteral("P2"), QStringLiteral("P1"), QStringLiteral("ack"), QString()},
                                      {QStringLiteral("P1"), QStringLiteral("P3"), QStringLiteral("log"), QString()}}};
    QVERIFY(author.addInteraction(record));
    // An interaction without messages is valid. It is added with no lifelines, since those are
    // derived only from the messages.
    QVERIFY(author.addInteraction({QStringLiteral("Empty"), QString(), {}}));

    QCOMPARE(package->interactions.size(), 2);
    const RhapsodyInteraction::Ptr flow = package->interactions.at(0);
    QStringList lifelines;
    // Lifelines are created in order of first appearance as sender or receiver. The first message
    // brings P1 and P2, the second brings nothing new and the third adds P3. Each represents its
    // own name and has no instance name.
    for (const RhapsodyLifeline::Ptr &lifeline : flow->lifelines)
        lifelines.append(lifeline->name + QLatin1Char('=') + lifeline->represents + QLatin1Char('/') + lifeline->instanceName);
    QCOMPARE(lifelines, (QStringList{QStringLiteral("P1=P1/"), QStringLiteral("P2=P2/"), QStringLiteral("P3=P3/")}));
    // The number is filled in first and takes %1, then the five strings take %2 to %6 in one step.
    // Numbering starts at 1 and follows the order of the record. Each message is "async", and one
    // without a topic keeps that field empty.
    QStringList messages;
    for (const RhapsodyMessage::Ptr &message : flow->messages)
        messages.append(QStringLiteral("%1:%2>%3:%4:%5:%6")
                            .arg(message->sequenceNumber)
                            .arg(message->from, message->to, message->name, message->topic, message->type));
    QCOMPARE(messages, (QStringList{QStringLiteral("1:P1>P2:raise:KC_Alarm:async"), QStringLiteral("2:P2>P1:ack::async"),
                                    QStringLiteral("3:P1>P3:log::async")}));
    // An interaction added this way is not tied to a use case.
    QVERIFY(flow->useCase.isEmpty());
    QVERIFY(package->interactions.at(1)->lifelines.isEmpty());
}

void TestDomainAuthor::relationships_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sourceRole");
    QTest::addColumn<QString>("targetMultiplicity");
    // The expected text reads target role, target multiplicity, source role, source multiplicity
    // and then the three flags.
    QTest::addColumn<QString>("expected");

    // The type is matched without regard to case. A role that is not given becomes the class name
    // in lower case, so C_Note gives "c_note", and a multiplicity that is not given becomes "1".
    QTest::newRow("composition in any case") << "Composition" << "" << "" << "c_note|1|c_alarm|1|comp=1|aggr=0|nav=1";
    // Given values win over the defaults: "owner" replaces "c_alarm" and "0..*" replaces the
    // target's "1". The source multiplicity was not given and stays "1".
    QTest::newRow("aggregation") << "aggregation" << "owner" << "0..*" << "c_note|0..*|owner|1|comp=0|aggr=1|nav=1";
    QTest::newRow("dependency is a plain association") << "dependency" << "" << "" << "c_note|1|c_alarm|1|comp=0|aggr=0|nav=1";
    QTest::newRow("empty type") << "" << "" << "" << "c_note|1|c_alarm|1|comp=0|aggr=0|nav=1";
}

void TestDomainAuthor::relationships()
{
    QFETCH(QString, type);
    QFETCH(QString, sourceRole);
    QFETCH(QString, targetMultiplicity);
    QFETCH(QString, expected);

    DomainAuthor author;
    Recorder recorder(&author);
    // Both classes must be in the package before the relationship is added, because its ends are
    // looked up by name at that moment.
    author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Alarm"))));
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Note"))));
    DomainModule::Relationship record = relationship(QStringLiteral("C_Alarm"), QStringLiteral("C_Note"), type);
    record.sourceRole = sourceRole;
    record.targetMultiplicity = targetMultiplicity;
    QVERIFY(author.addRelationship(record));

    const RhapsodySubsystem::Ptr package = author.activeSubsystem();
    const RhapsodyClass::Ptr source = package->classes.at(0);
    QCOMPARE(source->associations.size(), 1);
    const RhapsodyClass::AssociationInfo info = source->associations.at(0);
    QCOMPARE(info.targetGuid, package->classes.at(1)->guid);
    // The association has a GUID of its own, but no inverse, because it is stored on the source
    // class only.
    QVERIFY(info.guid.startsWith(QLatin1String("GUID ")) && info.inverseGuid.isEmpty());
    // The boolean flags are formatted as 0 or 1, which lets one string compare all seven fields
    // and show them together when a row fails.
    QCOMPARE(QStringLiteral("%1|%2|%3|%4|comp=%5|aggr=%6|nav=%7")
                 .arg(info.role, info.multiplicity, info.sourceRole, info.sourceMultiplicity)
                 .arg(info.isComposition)
                 .arg(info.isAggregation)
                 .arg(info.isNavigable),
             expected);
    QVERIFY(package->classes.at(1)->associations.isEmpty());
    QCOMPARE(recorder.log.last(), QStringLiteral("added:Alarms:relationship:C_Alarm \u2192 C_Note"));
    QCOMPARE(author.currentModule().relationships.size(), 1);
}

void TestDomainAuthor::relationshipErrors_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing source") << "C_Gone" << "C_Alarm" << "Source class not found: C_Gone";
    // The source is looked up before the target and the first failure ends the call, so just one
    // error is reported.
    QTest::newRow("both missing reports the source") << "C_Gone" << "C_Lost" << "Source class not found: C_Gone";
    QTest::newRow("missing target") << "C_Alarm" << "C_Lost" << "Target class not found: C_Lost";
    QTest::newRow("case matters") << "c_alarm" << "C_Alarm" << "Source class not found: c_alarm";
    // An empty error text marks a row that must succeed. A class may relate to itself.
    QTest::newRow("self relation") << "C_Alarm" << "C_Alarm" << "";
}

void TestDomainAuthor::relationshipErrors()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, error);

    DomainAuthor author;
    Recorder recorder(&author);
    author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Alarm"))));
    // Clearing drops the "created" and "added" entries of the setup, so the comparison below sees
    // only what the relationship call emitted.
    recorder.log.clear();

    const bool added = author.addRelationship(relationship(source, target));
    const RhapsodyClass::Ptr alarm = author.activeSubsystem()->classes.at(0);
    if (error.isEmpty()) {
        QVERIFY(added);
        QCOMPARE(alarm->associations.size(), 1);
        // For a self relation the target GUID is that of the class itself, and there is still one
        // association, not one for each end.
        QCOMPARE(alarm->associations.at(0).targetGuid, alarm->guid);
        return;
    }
    QVERIFY(!added);
    QCOMPARE(recorder.log, QStringList{QStringLiteral("error:") + error});
    QCOMPARE(author.lastError(), error);
    QVERIFY(alarm->associations.isEmpty());
    // A refused relationship must leave both the package and the module record as they were.
    // Otherwise the files written from the module would mention a link the package lacks.
    QVERIFY(author.currentModule().relationships.isEmpty());
}

void TestDomainAuthor::signalOrderOfARun()
{
    QTemporaryDir out;
    DomainAuthor author;
    Recorder recorder(&author);
    author.createSkeletonSubsystem(QStringLiteral("Alarms"), QStringLiteral("Alarm handling"), false);
    author.addEnumeration({QStringLiteral("T_Severity"), QString(), {{QStringLiteral("L_Low"), QString()}}});
    author.addStructure(structure(QStringLiteral("C_Alarm"), {attribute(QStringLiteral("id"), QStringLiteral("long"))}));
    author.addStructure(structure(QStringLiteral("C_Note")));
    author.addTopic({QStringLiteral("KC_Alarm"), QStringLiteral("C_Alarm"), QString(), QStringLiteral("Status")});
    author.addUseCase(useCase(QStringLiteral("Raise"), {QStringLiteral("Crew")}));
    author.addInteraction({QStringLiteral("Flow"), QString(), {}});
    author.addRelationship(relationship(QStringLiteral("C_Alarm"), QStringLiteral("C_Note")));
    // This addition fails on purpose in the middle of the run. It only reports an error: the run
    // stays active and the finalize below still succeeds.
    author.addRelationship(relationship(QStringLiteral("C_Alarm"), QStringLiteral("C_Gone")));
    QVERIFY(author.finalizeSubsystem(QDir(out.path())));

    // The results of most calls above are not checked one by one, because this list settles them.
    // The saved entry comes once, last, and names the module folder.
    QCOMPARE(recorder.log, (QStringList{QStringLiteral("created:Alarms"),
                                        QStringLiteral("added:Alarms:enumeration:T_Severity"),
                                        QStringLiteral("added:Alarms:structure:C_Alarm"),
                                        QStringLiteral("added:Alarms:structure:C_Note"),
                                        QStringLiteral("added:Alarms:topic:KC_Alarm"),
                                        QStringLiteral("added:Alarms:useCase:Raise"),
                                        QStringLiteral("added:Alarms:interaction:Flow"),
                                        QStringLiteral("added:Alarms:relationship:C_Alarm \u2192 C_Note"),
                                        QStringLiteral("error:Target class not found: C_Gone"),
                                        QStringLiteral("saved:Alarms")}));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("Alarms/IDL/Alarms_PSM.idl"))));
    QVERIFY(!author.activeSubsystem());
    // After a successful finalize the module record is empty again, so nothing of this run can
    // leak into the next.
    QCOMPARE(moduleLines(author.currentModule()), QStringList{QStringLiteral("module|||deps=")});
}

void TestDomainAuthor::finalizeEndsTheRunOnlyOnSuccess()
{
    QTemporaryDir out;
    // A regular file where the module folder should go.
    QFile blocker(out.filePath(QStringLiteral("Alarms")));
    // Opening for writing creates an empty file. As its name is then taken, the folder of the same
    // name cannot be created and finalize has to fail.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    DomainAuthor author;
    const RhapsodySubsystem::Ptr package = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    QVERIFY(author.addStructure(structure(QStringLiteral("C_Alarm"))));
    QVERIFY(!author.finalizeSubsystem(QDir(out.path())));
    QCOMPARE(author.lastError(), QStringLiteral("Failed to create directory: ") + out.filePath(QStringLiteral("Alarms")));
    // A failed finalize keeps the package and the module record, so the caller can clear the
    // obstacle and try again without repeating the additions.
    QCOMPARE(author.activeSubsystem(), package);
    QCOMPARE(author.currentModule().structures.size(), 1);

    QVERIFY(QFile::remove(blocker.fileName()));
    // The same author now succeeds with the elements collected before the failure, and only this
    // ends the run.
    QVERIFY(author.finalizeSubsystem(QDir(out.path())));
    QVERIFY(!author.activeSubsystem());
}

void TestDomainAuthor::wholeModuleBuildsAPackage()
{
    DomainAuthor author;
    Recorder recorder(&author);
    // A run is left open under another name, to show at the end that building a whole module
    // neither ends it nor changes it.
    author.createSkeletonSubsystem(QStringLiteral("Active"), QString(), false);
    recorder.log.clear();

    DomainModule module;
    module.name = QStringLiteral("Alarms");
    module.description = QStringLiteral("d");
    module.enumerations = {{QStringLiteral("T_Severity"), QString(), {{QStringLiteral("L_Low"), QString()}}}};
    module.typedefs = {{QStringLiteral("T_Count"), QStringLiteral("uint32"), QString()}};
    module.structures = {structure(QStringLiteral("C_Alarm")), structure(QStringLiteral("C_Note"))};
    // The second relationship points to a class the module does not have. It is skipped without an
    // error, so C_Alarm ends up with one association and the log shows no complaint, unlike in the
    // step-by-step run.
    module.relationships = {relationship(QStringLiteral("C_Alarm"), QStringLiteral("C_Note"), QStringLiteral("composition")),
                            relationship(QStringLiteral("C_Alarm"), QStringLiteral("C_Gone"))};
    module.useCases = {useCase(QStringLiteral("Raise"), {QStringLiteral("Crew"), QStringLiteral("System")}),
                       useCase(QStringLiteral("Clear"), {QStringLiteral("System")})};
    module.topics = {{QStringLiteral("KC_Alarm"), QStringLiteral("C_Alarm"), QString(), QStringLiteral("Status")}};
    module.interactions = {{QStringLiteral("Flow"), QString(), {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("m"), QString()}}}};

    const RhapsodySubsystem::Ptr package = author.createSubsystemFromModule(module);
    QCOMPARE(package->stereotypes, (QStringList{QStringLiteral("domain"), QStringLiteral("psm")}));
    // Enumerations and typedefs share one list, with the enumerations first.
    QCOMPARE(package->types.size(), 2);
    QCOMPARE(package->types.at(0)->kind, TypeKind::Enumeration);
    QCOMPARE(package->types.at(1)->kind, TypeKind::Typedef);
    QCOMPARE(package->classes.size(), 2);
    QCOMPARE(package->classes.at(0)->associations.size(), 1);
    QVERIFY(package->classes.at(0)->associations.at(0).isComposition);
    QCOMPARE(actorNames(package), (QStringList{QStringLiteral("Crew"), QStringLiteral("System")}));
    // Actors are shared across the use cases of the module as in the step-by-step run. System
    // supports Raise and leads Clear, so it is created once and linked to both.
    QCOMPARE(package->useCases.at(1)->primaryActor, actorGuid(package, QStringLiteral("System")));
    QCOMPARE(package->findActor(QStringLiteral("System"))->useCases.size(), 2);
    // The module does contain an interaction, but this way of building does not carry it over.
    // Only addInteraction puts one into a package.
    QVERIFY(package->interactions.isEmpty());

    // Announced once, silently otherwise; the run in progress is untouched.
    QCOMPARE(recorder.log, QStringList{QStringLiteral("created:Alarms")});
    QCOMPARE(author.activeSubsystem()->name, QStringLiteral("Active"));
    QCOMPARE(author.currentModule().name, QStringLiteral("Active"));
}

void TestDomainAuthor::moduleNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "..";
    QTest::newRow("path") << "../escaped";
    QTest::newRow("slash") << "A/B";
    QTest::newRow("absolute") << "/tmp/x";
    QTest::newRow("space") << "Fire Alarms";
    QTest::newRow("leading digit") << "1Alarms";
    QTest::newRow("leading underscore") << "_Alarms";
    // The letter is valid Unicode but not ASCII, so a check based on QChar::isLetter would wrongly
    // let it pass.
    QTest::newRow("non-ASCII letter") << QStringLiteral("Al\u00e4rme");
    QTest::newRow("empty") << "";
}

void TestDomainAuthor::moduleNameRule()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    // The output folder lies two levels below the root and is not created. A name such as
    // "../escaped" would thus land in "out", still inside the root, where the listing at the end
    // would find it.
    const QDir out(root.filePath(QStringLiteral("out/inner")));
    DomainAuthor author;
    Recorder recorder(&author);

    // The name is checked before a package exists, so a refusal leaves no active run and emits
    // nothing but the error.
    QVERIFY(!author.createSkeletonSubsystem(name, QString(), false));
    QVERIFY(!author.activeSubsystem());
    QCOMPARE(recorder.log, QStringList{QStringLiteral("error:Invalid module name: ") + name});

    recorder.log.clear();
    DomainModule module;
    module.name = name;
    // Writing a whole module does not go through createSkeletonSubsystem in this test, so the name
    // rule has to hold on this path as well.
    QVERIFY(!author.writeModuleFiles(module, out));
    QCOMPARE(recorder.log, QStringList{QStringLiteral("error:Invalid module name: ") + name});
    // Nothing was written anywhere below the temporary root.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestDomainAuthor::identifierRule_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // Copied as it stands into a declaration, this text would close the structure and open a
    // module of its own. The error message repeats the refused text unchanged.
    const QString closing = QStringLiteral("x; }; module Evil { struct E { long y");
    QTest::newRow("structure name") << "structure" << closing << "Invalid structure name: " + closing;
    QTest::newRow("member name") << "member" << QStringLiteral("id;\n#include \"/etc/passwd\"") << "Invalid member name: id;\n#include \"/etc/passwd\"";
    // Type names follow a wider rule than element names, since they may contain spaces. A
    // semicolon or a comment opener must still be refused.
    QTest::newRow("member type") << "type" << QStringLiteral("long x; /*") << "Invalid type name: long x; /*";
    QTest::newRow("base type") << "base" << QStringLiteral("B {") << "Invalid type name: B {";
    QTest::newRow("enumeration name") << "enumeration" << "T Bad" << "Invalid enumeration name: T Bad";
    QTest::newRow("enumerator name") << "enumerator" << "L_A, L_B" << "Invalid enumerator name: L_A, L_B";
    QTest::newRow("topic name") << "topic" << "KC-Alarm" << "Invalid topic name: KC-Alarm";
    QTest::newRow("topic struct type") << "topicType" << "C\"; const long X = 1" << "Invalid type name: C\"; const long X = 1";
    QTest::newRow("empty member name") << "member" << "" << "Invalid member name: ";
    // Accepted forms, as the assistant writes them.
    QTest::newRow("scoped type") << "type" << "P_LDM_Common_PSM::T_IdentifierType" << "";
    // Angle brackets, a comma and a number are allowed in a type, while a comma in an enumerator
    // name is refused above. T_Alarm is not declared in the test module and need not be.
    QTest::newRow("bounded sequence") << "type" << "sequence<T_Alarm, 16>" << "";
    QTest::newRow("two-word type") << "type" << "unsigned long long" << "";
}

void TestDomainAuthor::identifierRule()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QFETCH(QString, error);

    DomainModule::Structure record = structure(QStringLiteral("C_Alarm"), {attribute(QStringLiteral("id"), QStringLiteral("long"))});
    DomainModule::Enumeration enumeration{QStringLiteral("T_Severity"), QString(), {{QStringLiteral("L_Low"), QString()}}};
    DomainModule::Topic topic{QStringLiteral("KC_Alarm"), QStringLiteral("C_Alarm"), QString(), QStringLiteral("Status")};
    // All three elements start out valid and each row replaces one field, so an error can only
    // come from that field. The final else serves the "topicType" rows.
    if (what == QLatin1String("structure"))
        record.name = text;
    else if (what == QLatin1String("member"))
        record.attributes[0].name = text;
    else if (what == QLatin1String("type"))
        record.attributes[0].type = text;
    else if (what == QLatin1String("base"))
        record.baseType = text;
    else if (what == QLatin1String("enumeration"))
        enumeration.name = text;
    else if (what == QLatin1String("enumerator"))
        enumeration.values[0].name = text;
    else if (what == QLatin1String("topic"))
        topic.name = text;
    else
        topic.structType = text;

    // Step by step: the element is refused at once, nothing is recorded.
    QTemporaryDir out;
    DomainAuthor author;
    Recorder recorder(&author);
    const RhapsodySubsystem::Ptr package = author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false);
    // The && stops at the first refusal, so no later addition follows it. That keeps the refusal
    // as the last entry in the log and as lastError.
    const bool accepted = author.addStructure(record) && author.addEnumeration(enumeration) && author.addTopic(topic);
    QCOMPARE(accepted, error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(recorder.log.last(), QStringLiteral("error:") + error);
        QCOMPARE(author.lastError(), error);
    }

    // As a whole module: refused before anything is written or built.
    DomainAuthor writer;
    Recorder writerLog(&writer);
    DomainModule module;
    module.name = QStringLiteral("Alarms");
    module.structures = {record};
    module.enumerations = {enumeration};
    module.topics = {topic};
    // The run above was never finalised, so the directory is still empty at this point. Whatever
    // is found there afterwards was written by this call.
    QCOMPARE(writer.writeModuleFiles(module, QDir(out.path())), error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(writerLog.log, QStringList{QStringLiteral("error:") + error});
        // With a valid module name and one bad field deeper inside, not even the module folder may
        // appear. The checks have to be complete before the first write.
        QVERIFY(QDir(out.path()).isEmpty());
    }
}

void TestDomainAuthor::packageTheProjectWouldRefuse()
{
    QTemporaryDir out;
    auto project = std::make_shared<RhapsodyProject>();
    auto existing = std::make_shared<RhapsodySubsystem>();
    existing->name = QStringLiteral("Alarms");
    project->addSubsystem(existing);

    DomainAuthor author;
    // Only an author with a project can meet this refusal. The other tests set none, so their
    // package names are not compared with a project.
    author.setProject(project);
    Recorder recorder(&author);
    const QString refused = QStringLiteral("Package already exists in the project: Alarms");

    // Step by step: not announced, and the run in progress ends so that additions fail.
    author.createSkeletonSubsystem(QStringLiteral("Other"), QString(), false);
    QVERIFY(!author.createSkeletonSubsystem(QStringLiteral("Alarms"), QString(), false));
    // The refused call also ends the run of "Other". If it stayed active, the structure meant for
    // Alarms would be added to the wrong package.
    QVERIFY(!author.activeSubsystem());
    QVERIFY(!author.addStructure(structure(QStringLiteral("C_Alarm"))));

    // Whole module: nothing written, nothing announced.
    DomainModule module;
    module.name = QStringLiteral("Alarms");
    QVERIFY(!author.writeModuleFiles(module, QDir(out.path())));
    QVERIFY(QDir(out.path()).isEmpty());
    // The two equal refusals come from createSkeletonSubsystem and writeModuleFiles. The error
    // between them is the addition that failed because no run was left.
    QCOMPARE(recorder.log, (QStringList{QStringLiteral("created:Other"), QStringLiteral("error:") + refused,
                                        QStringLiteral("error:No active subsystem - call createSkeletonSubsystem first"),
                                        QStringLiteral("error:") + refused}));

    // The package of the run itself, once in the project, is finalised normally.
    recorder.log.clear();
    const RhapsodySubsystem::Ptr own = author.createSkeletonSubsystem(QStringLiteral("Tracks"), QString(), false);
    project->addSubsystem(own);
    // The name now exists in the project, but it belongs to the active package itself. Reuse by
    // name must win over the refusal here, and finalize must not be stopped by it either.
    QVERIFY(author.createSkeletonSubsystem(QStringLiteral("Tracks"), QString(), false) == own);
    QVERIFY(author.finalizeSubsystem(QDir(out.path())));
    QCOMPARE(recorder.log, (QStringList{QStringLiteral("created:Tracks"), QStringLiteral("saved:Tracks")}));
}

} // namespace quillmar

// The macro stands outside the namespace and so needs the qualified class name. The moc file
// included after it is required because the Q_OBJECT class is declared in a source file rather
// than in a header.
QTEST_MAIN(quillmar::TestDomainAuthor)
#include "tst_domainauthor.moc"
