/*
 * Checks how packages and projects hold their elements: which lists make an element a child, how
 * lookups by name and GUID match, what is counted, and how unit paths are resolved. Packages fill
 * typed lists through their add methods, some of which also go through addChild of the base class;
 * a project adds a rule against duplicate names and GUIDs on top. Several tests write to the
 * public fields directly, since results must follow the current content of the lists and not only
 * the calls made before.
 */
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

// Makes the enumeration known to the Qt meta-type system, so that test tables can carry it through
// addColumn and QFETCH. The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(quillmar::PartOfModelKind)

namespace {

// Leaving out the GUID gives an empty one, which never counts as a duplicate; tests that are only
// about names rely on this.
RhapsodySubsystem::Ptr makePackage(const QString &name, const QString &guid = QString())
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = name;
    package->guid = guid;
    return package;
}

// T must be named at the call, as it cannot be deduced from the arguments. It needs a default
// constructor and a name field.
template <typename T>
std::shared_ptr<T> makeNamed(const QString &name)
{
    auto element = std::make_shared<T>();
    element->name = name;
    return element;
}

} // namespace

class TestRhapsodyProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void partOfModelKind_data();
    void partOfModelKind();
    void newPackage();
    void packageIcon_data();
    void packageIcon();
    void packageToString();
    void ownedListsMakeChildren();
    void sharedListsLeaveParent();
    void nullElementsIgnored();
    void packageFind();
    void dependencies();

    void newProject();
    void addSubsystemRefusals();
    void addSubsystemAfterOtherChanges();
    void counts();
    void clearSubsystems();
    void projectFind();
    void projectToString();
    void resolvePath();
    void resolvePathWithoutProjectDir();

private:
    QTemporaryDir m_home;
};

void TestRhapsodyProject::initTestCase()
{
    test::failOnUnexpectedWarnings();
    // Comes before any test so that the directory is in place for all of them; a failure here
    // stops the whole run.
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestRhapsodyProject::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// Case is ignored but spaces are not trimmed: " explicit" is as unknown as an empty text, and both
// give Unspecified.
void TestRhapsodyProject::partOfModelKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<PartOfModelKind>("kind");

    QTest::newRow("explicit") << "explicit" << PartOfModelKind::Explicit;
    QTest::newRow("Explicit") << "Explicit" << PartOfModelKind::Explicit;
    QTest::newRow("ReferenceUnit") << "ReferenceUnit" << PartOfModelKind::ReferenceUnit;
    QTest::newRow("referenceUNIT") << "referenceUNIT" << PartOfModelKind::ReferenceUnit;
    QTest::newRow("padded") << " explicit" << PartOfModelKind::Unspecified;
    QTest::newRow("empty") << "" << PartOfModelKind::Unspecified;
}

void TestRhapsodyProject::partOfModelKind()
{
    QFETCH(QString, text);
    QFETCH(PartOfModelKind, kind);

    // The field is set to Explicit before the call. Rows that expect Unspecified therefore prove
    // that unknown text resets the value instead of leaving the old one.
    auto package = makePackage(QStringLiteral("P"));
    package->partOfModelKind = PartOfModelKind::Explicit;
    package->setPartOfModelKindFromString(text);
    QCOMPARE(package->partOfModelKind, kind);
}

void TestRhapsodyProject::newPackage()
{
    // Built without makePackage, so that only the constructor has touched the fields.
    const auto package = std::make_shared<RhapsodySubsystem>();
    QCOMPARE(package->elementType, ElementType::Package);
    QCOMPARE(package->partOfModelKind, PartOfModelKind::Unspecified);
    QVERIFY(package->persistAs.isEmpty());
    QVERIFY(package->classes.isEmpty() && package->types.isEmpty() && package->subsystems.isEmpty());
    QVERIFY(package->diagrams.isEmpty() && package->statecharts.isEmpty());
    QVERIFY(package->comments.isEmpty() && package->dependencies.isEmpty());

    const RhapsodySubsystem::DependencyInfo dependency;
    QVERIFY(dependency.guid.isEmpty() && dependency.sourceGuid.isEmpty()
            && dependency.targetGuid.isEmpty() && dependency.targetName.isEmpty()
            && dependency.stereotype.isEmpty());
}

// With several known stereotypes the icon follows a fixed ranking, not the list order: common wins
// from second place over pim, and psm wins from first place over pim. Domain beats all the others,
// and primitive beats psm. Case is ignored, and a name without an icon of its own leaves
// "package".
void TestRhapsodyProject::packageIcon_data()
{
    QTest::addColumn<QStringList>("stereotypes");
    QTest::addColumn<QString>("icon");

    QTest::newRow("none") << QStringList() << "package";
    QTest::newRow("pim and common") << QStringList{"pim", "common"} << "package-common";
    QTest::newRow("psm and pim") << QStringList{"psm", "pim"} << "package-psm";
    QTest::newRow("pim") << QStringList{"PIM"} << "package-pim";
    QTest::newRow("primitive and psm") << QStringList{"psm", "Primitive"} << "package-primitive";
    QTest::newRow("everything") << QStringList{"pim", "psm", "primitive", "common", "Domain"}
                                << "package-domain";
    QTest::newRow("other") << QStringList{"interface"} << "package";
}

void TestRhapsodyProject::packageIcon()
{
    QFETCH(QStringList, stereotypes);
    QFETCH(QString, icon);

    auto package = makePackage(QStringLiteral("P"));
    package->stereotypes = stereotypes;
    QCOMPARE(package->iconName(), icon);
}

void TestRhapsodyProject::packageToString()
{
    auto package = makePackage(QStringLiteral("Alarms"));
    // With nothing to count, the parentheses are left out altogether.
    QCOMPARE(package->toString(), QStringLiteral("[Package] Alarms"));

    package->addClass(makeNamed<RhapsodyClass>(QStringLiteral("A")));
    package->addClass(makeNamed<RhapsodyClass>(QStringLiteral("B")));
    package->addSubsystem(makePackage(QStringLiteral("Nested")));
    // Only counts above zero appear, here classes and packages but no types. The nouns stay plural
    // even for 1.
    QCOMPARE(package->toString(), QStringLiteral("[Package] Alarms (2 classes, 1 packages)"));

    package->addStereotype(QStringLiteral("domain"));
    package->addStereotype(QStringLiteral("pim"));
    package->addType(makeNamed<RhapsodyType>(QStringLiteral("T")));
    // The parts have a fixed order: types stand before packages although the type was added last.
    // Stereotypes keep the order in which they were added.
    QCOMPARE(package->toString(),
             QStringLiteral("[Package] Alarms <<domain, pim>> (2 classes, 1 types, 1 packages)"));
}

// The typed list and the children list treat repeats differently. Adding the block twice gives two
// entries in classes but one child, because addChild ignores an element it already holds.
void TestRhapsodyProject::ownedListsMakeChildren()
{
    auto package = makePackage(QStringLiteral("P"));
    auto block = makeNamed<RhapsodyClass>(QStringLiteral("B"));
    package->addClass(block);
    package->addClass(block);
    QCOMPARE(package->classes.size(), 2);
    QCOMPARE(package->children.size(), 1);

    package->addType(makeNamed<RhapsodyType>(QStringLiteral("T")));
    package->addSubsystem(makePackage(QStringLiteral("N")));
    package->addUseCase(makeNamed<RhapsodyUseCase>(QStringLiteral("U")));
    package->addActor(makeNamed<RhapsodyActor>(QStringLiteral("A")));
    package->addState(makeNamed<RhapsodyState>(QStringLiteral("S")));
    package->addInteraction(makeNamed<RhapsodyInteraction>(QStringLiteral("I")));
    // One block plus the six elements added above, each of a different kind.
    QCOMPARE(package->children.size(), 7);
    // std::as_const keeps the loop from detaching the Qt list, which would copy it if it were
    // shared.
    for (const RhapsodyElement::Ptr &child : std::as_const(package->children))
        QCOMPARE(child->parent.lock(), RhapsodyElement::Ptr(package));
}

// Transitions, statecharts and diagrams are only listed by the package, not owned: they do not
// become children, and their parent stays as it was.
void TestRhapsodyProject::sharedListsLeaveParent()
{
    auto owner = makePackage(QStringLiteral("Owner"));
    auto package = makePackage(QStringLiteral("P"));
    auto transition = makeNamed<RhapsodyTransition>(QStringLiteral("t"));
    auto statechart = makeNamed<RhapsodyStatechart>(QStringLiteral("sc"));
    auto diagram = makeNamed<RhapsodyDiagram>(QStringLiteral("d"));
    // The diagram gets an owner first, so the test can show that listing it in another package
    // does not take it away. The transition and the statechart have no parent and must still have
    // none afterwards.
    owner->addChild(diagram);

    package->addTransition(transition);
    package->addStatechart(statechart);
    package->addDiagram(diagram);
    QCOMPARE(package->transitions.size(), 1);
    QCOMPARE(package->statecharts.size(), 1);
    QCOMPARE(package->diagrams.size(), 1);
    QVERIFY(package->children.isEmpty());
    QVERIFY(transition->parent.expired());
    QVERIFY(statechart->parent.expired());
    QCOMPARE(diagram->parent.lock(), RhapsodyElement::Ptr(owner));
}

// A null may reach neither a typed list nor children: code that walks these lists, like the loop
// in ownedListsMakeChildren, uses each entry without a check.
void TestRhapsodyProject::nullElementsIgnored()
{
    auto package = makePackage(QStringLiteral("P"));
    package->addClass(nullptr);
    package->addType(nullptr);
    package->addSubsystem(nullptr);
    package->addUseCase(nullptr);
    package->addActor(nullptr);
    package->addState(nullptr);
    package->addInteraction(nullptr);
    package->addTransition(nullptr);
    package->addStatechart(nullptr);
    package->addDiagram(nullptr);
    QVERIFY(package->classes.isEmpty() && package->types.isEmpty() && package->subsystems.isEmpty());
    QVERIFY(package->useCases.isEmpty() && package->actors.isEmpty() && package->states.isEmpty());
    QVERIFY(package->interactions.isEmpty() && package->transitions.isEmpty());
    QVERIFY(package->statecharts.isEmpty());
    QVERIFY(package->diagrams.isEmpty());
    QVERIFY(package->children.isEmpty());
}

// The finders look only at the package's own lists, compare names exactly and return the first
// match. The data holds a trap for each rule: a package two levels down, two classes called Pump,
// and a class that only the nested package has.
void TestRhapsodyProject::packageFind()
{
    auto package = makePackage(QStringLiteral("P"));
    auto nested = makePackage(QStringLiteral("Nested"));
    auto deeper = makePackage(QStringLiteral("Deeper"));
    nested->addSubsystem(deeper);
    package->addSubsystem(nested);
    auto block = makeNamed<RhapsodyClass>(QStringLiteral("Pump"));
    auto sameName = makeNamed<RhapsodyClass>(QStringLiteral("Pump"));
    package->addClass(block);
    package->addClass(sameName);
    nested->addClass(makeNamed<RhapsodyClass>(QStringLiteral("Valve")));
    auto actor = makeNamed<RhapsodyActor>(QStringLiteral("Driver"));
    package->addActor(actor);
    auto state = makeNamed<RhapsodyState>(QStringLiteral("Idle"));
    package->addState(state);

    QCOMPARE(package->findSubsystem(QStringLiteral("Nested")), nested);
    QVERIFY(!package->findSubsystem(QStringLiteral("Deeper")));
    QCOMPARE(package->findClass(QStringLiteral("Pump")), block);
    QVERIFY(!package->findClass(QStringLiteral("pump")));
    QVERIFY(!package->findClass(QStringLiteral("Valve")));
    QCOMPARE(package->findActor(QStringLiteral("Driver")), actor);
    QCOMPARE(package->findState(QStringLiteral("Idle")), state);
    // These names do exist in the package, but as a class, an actor and a state. Each finder
    // searches only the list of its own kind.
    QVERIFY(!package->findType(QStringLiteral("Pump")));
    QVERIFY(!package->findUseCase(QStringLiteral("Driver")));
    QVERIFY(!package->findInteraction(QStringLiteral("Idle")));
}

// Dependencies are records of strings, not elements, so they have no parent and no identity. Equal
// records are all kept, and one without GUIDs is accepted.
void TestRhapsodyProject::dependencies()
{
    auto package = makePackage(QStringLiteral("P"));
    RhapsodySubsystem::DependencyInfo dependency;
    dependency.targetName = QStringLiteral("Common");
    dependency.stereotype = QStringLiteral("flow");
    package->addDependency(dependency);
    package->addDependency(dependency);
    QCOMPARE(package->dependencies.size(), 2);
    QCOMPARE(package->dependencies.first().stereotype, QStringLiteral("flow"));
}

void TestRhapsodyProject::newProject()
{
    const auto project = std::make_shared<RhapsodyProject>();
    QCOMPARE(project->elementType, ElementType::Project);
    QCOMPARE(project->iconName(), QStringLiteral("project"));
    QVERIFY(project->sourceFile.isEmpty() && project->projectDir.isEmpty());
    QVERIFY(project->subsystems.isEmpty() && project->stereotypeDefinitions.isEmpty());
}

void TestRhapsodyProject::addSubsystemRefusals()
{
    auto project = std::make_shared<RhapsodyProject>();
    // The name and GUID that the packages below collide with, one at a time.
    auto first = makePackage(QStringLiteral("Alarms"), QStringLiteral("g1"));
    project->addSubsystem(nullptr);
    project->addSubsystem(first);
    QCOMPARE(project->subsystems.size(), 1);
    QCOMPARE(first->parent.lock(), RhapsodyElement::Ptr(project));

    // Either match is enough for a refusal: this package shares only the name, the next one only
    // the GUID.
    auto sameName = makePackage(QStringLiteral("Alarms"), QStringLiteral("g2"));
    auto sameGuid = makePackage(QStringLiteral("Other"), QStringLiteral("g1"));
    project->addSubsystem(sameName);
    project->addSubsystem(sameGuid);
    project->addSubsystem(first);
    QCOMPARE(project->subsystems.size(), 1);
    QCOMPARE(project->children.size(), 1);
    // A refused package must be left untouched, so the check has to come before the parent is set.
    QVERIFY(sameName->parent.expired());
    QVERIFY(sameGuid->parent.expired());

    // Near misses that must all be accepted: a GUID that differs in case, two packages with empty
    // GUIDs, and a name that differs in case.
    auto guidCase = makePackage(QStringLiteral("Third"), QStringLiteral("G1"));
    auto noGuid = makePackage(QStringLiteral("Fourth"));
    auto noGuidToo = makePackage(QStringLiteral("Fifth"));
    auto nameCase = makePackage(QStringLiteral("alarms"));
    project->addSubsystem(guidCase);
    project->addSubsystem(noGuid);
    project->addSubsystem(noGuidToo);
    project->addSubsystem(nameCase);
    // The first package plus the four near misses.
    QCOMPARE(project->subsystems.size(), 5);
    QCOMPARE(project->children.size(), 5);
}

// The rule compares with the packages the project holds now, however they came there or
// were changed since: removed from the list, added to it directly, renamed, or cleared.
void TestRhapsodyProject::addSubsystemAfterOtherChanges()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto alarms = makePackage(QStringLiteral("Alarms"), QStringLiteral("g1"));
    auto sensors = makePackage(QStringLiteral("Sensors"), QStringLiteral("g2"));
    project->addSubsystem(alarms);
    project->addSubsystem(sensors);

    // Taken out of the list: its name and GUID are free again.
    project->subsystems.removeOne(alarms);
    // The removed package is still among the project's children, since only the subsystems list
    // was edited. That list alone decides what is taken.
    auto alarmsAgain = makePackage(QStringLiteral("Alarms"), QStringLiteral("g1"));
    project->addSubsystem(alarmsAgain);
    QCOMPARE(project->subsystems, (QList<RhapsodySubsystem::Ptr>{sensors, alarmsAgain}));

    // Put into the list directly: its name and GUID are taken.
    auto direct = makePackage(QStringLiteral("Direct"), QStringLiteral("g3"));
    // Appending by hand skips addSubsystem, so the project gets no call from which it could note
    // the new name or GUID.
    project->subsystems.append(direct);
    // Has no GUID, so only the name can refuse it; the next package has a new name, so only its
    // GUID can.
    project->addSubsystem(makePackage(QStringLiteral("Direct")));
    project->addSubsystem(makePackage(QStringLiteral("Other"), QStringLiteral("g3")));
    QCOMPARE(project->subsystems.size(), 3);

    // Renamed: the old name is free, the new one taken.
    sensors->name = QStringLiteral("Radar");
    // The name field is public and gives no signal when written. This call tells the project that
    // names it has seen may be out of date.
    project->packageRenamed();
    // Neither of these two has a GUID, so names alone decide: radar is refused because sensors now
    // bears that name, and sensorsAgain takes the one set free.
    auto radar = makePackage(QStringLiteral("Radar"));
    auto sensorsAgain = makePackage(QStringLiteral("Sensors"));
    project->addSubsystem(radar);
    project->addSubsystem(sensorsAgain);
    QCOMPARE(project->subsystems, (QList<RhapsodySubsystem::Ptr>{sensors, alarmsAgain, direct, sensorsAgain}));

    // A package renamed away from a name frees it even when nobody says so.
    direct->name = QStringLiteral("Moved");
    // No packageRenamed() this time. A match on "Direct" may count only if the package found still
    // has that name when the check is made.
    auto directAgain = makePackage(QStringLiteral("Direct"));
    project->addSubsystem(directAgain);
    QCOMPARE(project->subsystems.size(), 5);
    QCOMPARE(project->subsystems.last(), directAgain);

    // Cleared: every name and GUID is free; the same package twice is refused.
    project->clearSubsystems();
    auto fresh = makePackage(QStringLiteral("Alarms"), QStringLiteral("g1"));
    project->addSubsystem(fresh);
    project->addSubsystem(fresh);
    project->addSubsystem(makePackage(QStringLiteral("Sensors"), QStringLiteral("g2")));
    // The fresh package once, and the new Sensors, whose name and GUID were both in use before the
    // clear.
    QCOMPARE(project->subsystems.size(), 2);
    QCOMPARE(project->subsystems.first(), fresh);
}

// Builds three levels of packages below the project, with classes and types on more than one
// level, because the totals do not all reach equally deep.
void TestRhapsodyProject::counts()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto first = makePackage(QStringLiteral("First"));
    auto second = makePackage(QStringLiteral("Second"));
    auto withChildren = makePackage(QStringLiteral("N1"));
    withChildren->addSubsystem(makePackage(QStringLiteral("D1")));
    withChildren->addSubsystem(makePackage(QStringLiteral("D2")));
    withChildren->addClass(makeNamed<RhapsodyClass>(QStringLiteral("Deep")));
    first->addSubsystem(withChildren);
    first->addSubsystem(makePackage(QStringLiteral("N2")));
    first->addSubsystem(makePackage(QStringLiteral("N3")));
    first->addClass(makeNamed<RhapsodyClass>(QStringLiteral("A")));
    second->addClass(makeNamed<RhapsodyClass>(QStringLiteral("B")));
    second->addClass(makeNamed<RhapsodyClass>(QStringLiteral("C")));
    second->addType(makeNamed<RhapsodyType>(QStringLiteral("T")));
    withChildren->addType(makeNamed<RhapsodyType>(QStringLiteral("DeepT")));
    project->addSubsystem(first);
    project->addSubsystem(second);

    // First and Second plus N1, N2 and N3 make 5. D1 and D2 lie one level deeper and are not
    // counted.
    QCOMPARE(project->totalSubsystemCount(), 5);
    // A, B and C sit directly in top-level packages. Deep is in the nested N1 and is left out, so
    // classes are counted one level less deep than packages.
    QCOMPARE(project->totalClassCount(), 3);
    // T counts and DeepT does not, by the same limit as for classes.
    QCOMPARE(project->totalTypeCount(), 1);
}

void TestRhapsodyProject::clearSubsystems()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto package = makePackage(QStringLiteral("P"));
    // Attached through addChild alone, so it is a child of the project without being in the
    // subsystems list.
    auto other = makeNamed<RhapsodyClass>(QStringLiteral("Loose"));
    auto stereotype = makeNamed<RhapsodyStereotype>(QStringLiteral("domain"));
    project->addSubsystem(package);
    project->addChild(other);
    project->addStereotype(stereotype);

    project->clearSubsystems();
    QVERIFY(project->subsystems.isEmpty());
    // Clearing must take out just the packages from children, not empty the list: the loose class
    // stays.
    QCOMPARE(project->children, QList<RhapsodyElement::Ptr>{other});
    QCOMPARE(project->stereotypeDefinitions.size(), 1);
    // As with removeChild, the cleared package still points to its former project for as long as
    // that lives.
    QCOMPARE(package->parent.lock(), RhapsodyElement::Ptr(project));
    QVERIFY(!project->findSubsystem(QStringLiteral("P")));

    // A package that nobody else holds goes with the clear.
    std::weak_ptr<RhapsodySubsystem> watch;
    {
        // After this block only the project holds the package, both in subsystems and in children.
        // If the clear missed either one, or kept a reference elsewhere, the weak pointer would
        // not expire.
        auto dropped = makePackage(QStringLiteral("Dropped"));
        watch = dropped;
        project->addSubsystem(dropped);
    }
    project->clearSubsystems();
    QVERIFY(watch.expired());
}

void TestRhapsodyProject::projectFind()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto package = makePackage(QStringLiteral("Alarms"), QStringLiteral("GUID abc"));
    auto nested = makePackage(QStringLiteral("Nested"), QStringLiteral("n"));
    package->addSubsystem(nested);
    project->addSubsystem(package);
    auto stereotype = makeNamed<RhapsodyStereotype>(QStringLiteral("domain"));
    // A typed null selects the overload that takes a definition, as addStereotype also accepts a
    // name. Null definitions are ignored.
    project->addStereotype(RhapsodyStereotype::Ptr());
    project->addStereotype(stereotype);
    project->addStereotype(stereotype);

    QCOMPARE(project->findSubsystem(QStringLiteral("Alarms")), package);
    QVERIFY(!project->findSubsystem(QStringLiteral("alarms")));
    QVERIFY(!project->findSubsystem(QStringLiteral("Nested")));
    QCOMPARE(project->findSubsystemByGuid(QStringLiteral("GUID abc")), package);
    // The GUID is compared as a whole string, so the "GUID " prefix is part of it.
    QVERIFY(!project->findSubsystemByGuid(QStringLiteral("abc")));
    QVERIFY(!project->findSubsystemByGuid(QStringLiteral("n")));
    // The null was dropped but the repeat was kept: definitions are not checked for duplicates,
    // unlike the names in the stereotypes list.
    QCOMPARE(project->stereotypeDefinitions.size(), 2);
    QCOMPARE(project->findStereotype(QStringLiteral("domain")), stereotype);
    QVERIFY(!project->findStereotype(QStringLiteral("Domain")));
    // Only the package is a child; definitions are listed without being owned.
    QVERIFY(project->children.size() == 1);

    // The element's own stereotype names are still reachable.
    project->addStereotype(QStringLiteral("pim"));
    // Names and definitions are separate lists with separate rules. hasStereotype ignores case and
    // finds "pim" although no definition has that name, while findStereotype above needs the exact
    // case.
    QVERIFY(project->hasStereotype(QStringLiteral("PIM")));
}

void TestRhapsodyProject::projectToString()
{
    auto project = std::make_shared<RhapsodyProject>();
    project->name = QStringLiteral("Vehicle");
    // An empty version leaves a bare "v". Counts of zero are printed here, whereas a package
    // leaves them out.
    QCOMPARE(project->toString(), QStringLiteral("[Project] Vehicle (v, 0 packages, 0 classes)"));

    project->rhapsodyVersion = QStringLiteral("9.0.1");
    auto package = makePackage(QStringLiteral("P"));
    package->addSubsystem(makePackage(QStringLiteral("N")));
    package->addClass(makeNamed<RhapsodyClass>(QStringLiteral("B")));
    project->addSubsystem(package);
    // The nested package counts too, so P and N make 2; the figures match the totals checked in
    // counts().
    QCOMPARE(project->toString(), QStringLiteral("[Project] Vehicle (v9.0.1, 2 packages, 1 classes)"));
}

void TestRhapsodyProject::resolvePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("project/Pkgs")));
    QFile file(dir.filePath(QStringLiteral("project/Pkgs/Alarms.sbsx")));
    // The file can stay empty but has to exist, since canonicalFilePath() returns an empty string
    // for a missing file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("project")), dir.filePath(QStringLiteral("link"))));
    // Taken from Qt rather than put together by hand, because the temporary directory may itself
    // lie behind a symbolic link.
    const QString canonical = QFileInfo(file.fileName()).canonicalFilePath();

    auto project = std::make_shared<RhapsodyProject>();
    // The project is reached through the link while the expected path is not, so the comparisons
    // below hold only if links are resolved.
    project->projectDir = dir.filePath(QStringLiteral("link"));
    // Stored paths use backslashes, which must become slashes before the path is joined to
    // projectDir.
    QCOMPARE(project->resolvePath(QStringLiteral("Pkgs\\Alarms.sbsx")), canonical);
    QCOMPARE(project->resolvePath(QStringLiteral(".\\Pkgs\\..\\Pkgs\\Alarms.sbsx")), canonical);
    // An absolute path is not joined to projectDir.
    QCOMPARE(project->resolvePath(canonical), canonical);
    // A missing file gives an empty string, which callers can use as the sign that nothing was
    // found.
    QCOMPARE(project->resolvePath(QStringLiteral("Pkgs\\Missing.sbsx")), QString());
    QVERIFY(!canonical.contains(QStringLiteral("link")));
}

// Without a project directory there is nothing to resolve against. The text comes back as given,
// backslashes included, so a non-empty result does not prove here that the file exists.
void TestRhapsodyProject::resolvePathWithoutProjectDir()
{
    auto project = std::make_shared<RhapsodyProject>();
    QCOMPARE(project->resolvePath(QStringLiteral("Pkgs\\Alarms.sbsx")), QStringLiteral("Pkgs\\Alarms.sbsx"));
    QCOMPARE(project->resolvePath(QString()), QString());
}

QTEST_GUILESS_MAIN(TestRhapsodyProject)
#include "tst_rhapsodyproject.moc"
