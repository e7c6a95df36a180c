/*
 * Exercises RhapsodyTreeModel by building small projects in memory, or loading some from disk, and
 * comparing the rows, roles, signals and icons the model gives back. The helpers at the top build
 * elements whose GUIDs follow from their names, and find() turns a path of display names into an
 * index, so a test reads as paths and expected row lists. Slots ending in _data fill the table
 * that the slot of the same name reads through QFETCH. Nested packages load their rows lazily, so
 * tests about unfetched rows call setProject directly, while setProjectChecked attaches a tester
 * that walks, and thereby loads, the whole tree. The application palette is shared by all tests
 * and is put back in init().
 */
#include "view/RhapsodyTreeModel.h"
#include "view/TreeItem.h"

#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/VirtualFolder.h"
#include "parser/ProjectLoader.h"

#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace quillmar;

namespace {

// Both folder rows are found by their display text, and the PIM text also forms the end of that
// folder's GUID, "virtual:" plus the name. Changing the model's wording means changing it here
// too.
const QString pimName = QStringLiteral("PIM (Platform Independent)");
const QString psmName = QStringLiteral("PSM (Platform Specific)");
// The role numbers are spelled out here instead of being taken from the model, so moving a role
// there makes these tests fail. userRoles() also expects that UserRole + 6 answers nothing.
const int elementRole = Qt::UserRole + 1;
const int guidRole = Qt::UserRole + 2;
const int typeRole = Qt::UserRole + 3;
const int stereotypesRole = Qt::UserRole + 4;
const int newPackageRole = Qt::UserRole + 5;

// Creates an element and gives it "GUID " plus its name when no GUID is passed, so tests can look
// up "GUID Track" without storing it. Two elements of the same name therefore share a GUID, as
// package Alpha and block Alpha do in the fixture; pass a GUID where they must differ.
template<typename T>
std::shared_ptr<T> make(const QString &name, const QString &guid = QString())
{
    auto element = std::make_shared<T>();
    element->name = name;
    element->guid = guid.isEmpty() ? QStringLiteral("GUID ") + name : guid;
    return element;
}

// The diagram type decides where the row ends up: State diagrams go into the State Charts folder,
// Sequence diagrams into Interaction Models, and Class or BlockDefinition diagrams directly under
// their package.
RhapsodyDiagram::Ptr makeDiagram(const QString &name, DiagramType type)
{
    auto diagram = make<RhapsodyDiagram>(name);
    diagram->diagramType = type;
    return diagram;
}

// Attribute GUIDs include the block's name, for example "GUID Alpha.zeta", so attributes of the
// same name in two blocks stay distinct.
RhapsodyClass::Ptr makeBlock(const QString &name, const QStringList &attributes = {})
{
    auto block = make<RhapsodyClass>(name);
    for (const QString &attribute : attributes)
        block->addAttribute(make<RhapsodyAttribute>(attribute, QStringLiteral("GUID ") + name + QLatin1Char('.') + attribute));
    return block;
}

// Called without blocks this gives a package with no content, which the model leaves out when it
// loads a project. Tests that only need the package to appear therefore pass a block.
RhapsodySubsystem::Ptr makePackage(const QString &name, const QStringList &blocks = {})
{
    auto package = make<RhapsodySubsystem>(name);
    for (const QString &block : blocks)
        package->addClass(makeBlock(block));
    return package;
}

// With an empty version the project row shows the bare name; with "9.0.1" it reads "Fixture
// (9.0.1)".
RhapsodyProject::Ptr makeProject(const QList<RhapsodySubsystem::Ptr> &packages,
                                 const QString &version = QString())
{
    auto project = make<RhapsodyProject>(QStringLiteral("Fixture"));
    project->rhapsodyVersion = version;
    for (const RhapsodySubsystem::Ptr &package : packages)
        project->addSubsystem(package);
    return project;
}

// The richest package of the fixture: every kind of row, names chosen so that a
// case-sensitive or per-kind order would differ from the expected one.
RhapsodySubsystem::Ptr makeAlpha()
{
    auto alpha = makePackage(QStringLiteral("Alpha"));
    alpha->addClass(makeBlock(QStringLiteral("beta")));
    // Shares its name, and so its GUID, with the package around it; the lookup tests rely on the
    // package being found first. The attributes are given as zeta, alpha to show that they keep
    // list order and are not sorted.
    auto abstractBlock = makeBlock(QStringLiteral("Alpha"), {QStringLiteral("zeta"), QStringLiteral("alpha")});
    abstractBlock->modifier = ClassModifier::Abstract;
    alpha->addClass(abstractBlock);
    alpha->addClass(makeBlock(QStringLiteral("gamma")));

    auto enumeration = make<RhapsodyType>(QStringLiteral("Delta"));
    enumeration->setKind(TypeKind::Enumeration);
    for (const QString &literal : {QStringLiteral("Zulu"), QStringLiteral("Alpha")}) {
        // Each literal goes in twice, as a plain name and as a child element. The element's GUID
        // carries the type's name, so the literal Alpha is "GUID Delta.Alpha" and does not collide
        // with the package or the block.
        enumeration->addLiteral(literal);
        enumeration->addChild(make<RhapsodyEnumLiteral>(literal, QStringLiteral("GUID Delta.") + literal));
    }
    alpha->addType(enumeration);
    // A type without any child, used to show a row that is not marked loaded and yet has nothing
    // to open.
    auto structure = make<RhapsodyType>(QStringLiteral("Echo"));
    structure->setKind(TypeKind::Structure);
    alpha->addType(structure);
    alpha->addDiagram(makeDiagram(QStringLiteral("epsilon"), DiagramType::Class));

    // Two levels of nesting, Charlie and then Deep, let the tests show that a fetch loads one
    // level and leaves the next one waiting.
    auto charlie = makePackage(QStringLiteral("Charlie"), {QStringLiteral("Inner")});
    charlie->addSubsystem(makePackage(QStringLiteral("Deep"), {QStringLiteral("Bottom")}));
    alpha->addSubsystem(charlie);
    // Has no content, so the expected row lists leave it out.
    alpha->addSubsystem(makePackage(QStringLiteral("Hollow")));
    // Holds nothing but a diagram, which is enough for a nested package to get a row.
    auto pictures = makePackage(QStringLiteral("Pictures"));
    pictures->addDiagram(makeDiagram(QStringLiteral("Overview"), DiagramType::BlockDefinition));
    alpha->addSubsystem(pictures);

    // Use cases and the actor share one folder, sorted without regard to case: "apply brakes",
    // "Drive", "Driver". A case-sensitive sort would put "apply brakes" last.
    alpha->addUseCase(make<RhapsodyUseCase>(QStringLiteral("Drive")));
    alpha->addUseCase(make<RhapsodyUseCase>(QStringLiteral("apply brakes")));
    alpha->addActor(make<RhapsodyActor>(QStringLiteral("Driver")));

    auto chart = make<RhapsodyStatechart>(QStringLiteral("Lifecycle"));
    // Running before Idle, and Zed before Abe further down, are out of name order on purpose: rows
    // below a statechart or an interaction keep the order of the list.
    chart->states = {make<RhapsodyState>(QStringLiteral("Running")), make<RhapsodyState>(QStringLiteral("Idle"))};
    alpha->addStatechart(chart);
    // The state diagram and the loose state Standby join the statechart in the State Charts
    // folder, so that folder mixes three kinds of element.
    alpha->addDiagram(makeDiagram(QStringLiteral("Modes"), DiagramType::State));
    alpha->addState(make<RhapsodyState>(QStringLiteral("Standby")));

    auto interaction = make<RhapsodyInteraction>(QStringLiteral("Startup"));
    interaction->lifelines = {make<RhapsodyLifeline>(QStringLiteral("Zed")), make<RhapsodyLifeline>(QStringLiteral("Abe"))};
    alpha->addInteraction(interaction);
    alpha->addDiagram(makeDiagram(QStringLiteral("Handshake"), DiagramType::Sequence));
    return alpha;
}

// Builds the project most tests use, with its packages deliberately out of name order. Empty,
// OnlyCharts and OnlyInteractions are expected to get no row at the top level, and gamma_psm and
// PSM_Delta look like PSM packages without having the exact "_PSM" ending.
RhapsodyProject::Ptr makeFixture()
{
    auto onlyCharts = makePackage(QStringLiteral("OnlyCharts"));
    onlyCharts->addStatechart(make<RhapsodyStatechart>(QStringLiteral("Chart")));
    auto onlyInteractions = makePackage(QStringLiteral("OnlyInteractions"));
    onlyInteractions->addInteraction(make<RhapsodyInteraction>(QStringLiteral("Talk")));
    return makeProject({makePackage(QStringLiteral("Vehicle_PSM"), {QStringLiteral("Track")}),
                        makePackage(QStringLiteral("beta"), {QStringLiteral("B")}),
                        makeAlpha(),
                        makePackage(QStringLiteral("Empty")),
                        onlyCharts,
                        onlyInteractions,
                        makePackage(QStringLiteral("gamma_psm"), {QStringLiteral("G")}),
                        makePackage(QStringLiteral("PSM_Delta"), {QStringLiteral("D")})},
                       QStringLiteral("9.0.1"));
}

// Lists only rows the model has already loaded, since it never calls fetchMore. A lazy package
// gives an empty list here until something fetches it.
QStringList rowNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

// Walks display names down from the project node.
QModelIndex find(const QAbstractItemModel &model, const QStringList &path)
{
    // Starts at the project row, so an empty path returns the project itself.
    QModelIndex current = model.index(0, 0);
    for (const QString &name : path) {
        // When siblings share a name the first row wins, so rows with equal names have to be told
        // apart by GUID or position.
        const int row = int(rowNames(model, current).indexOf(name));
        if (row < 0)
            return {};
        // A name that is not among the loaded rows ends the walk with an invalid index. Passing
        // that index back to rowNames() lists the top of the tree, so callers that depend on the
        // path check isValid() or compare the rows.
        current = model.index(row, 0, current);
    }
    return current;
}

// The model is the tester's parent, so the tester is deleted with the model and can be found again
// by detachTesters(). The QtTest mode turns an inconsistency into a failure of the running test.
void attachTester(QAbstractItemModel *model)
{
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

// Finds the testers as children of the model, which works because attachTester() makes the model
// their parent. With none attached it does nothing.
void detachTesters(QAbstractItemModel *model)
{
    qDeleteAll(model->findChildren<QAbstractItemModelTester *>());
}

// Qt 6.4's tester walks the tree (and so fetches rows) inside its modelReset handler before
// it has closed the reset, and then reports the fetched rows as inserted during a reset. So
// each reset gets a fresh tester, which checks the whole new tree when it is attached.
void setProjectChecked(RhapsodyTreeModel &model, const RhapsodyProject::Ptr &project)
{
    detachTesters(&model);
    model.setProject(project);
    // Attaching walks the new tree and fetches its lazy rows. Tests that check what is not loaded
    // yet must call setProject() themselves.
    attachTester(&model);
}

// The colour of the most opaque pixel: edges are blended, the inside is the colour itself.
QColor solidColour(const QIcon &icon, int size)
{
    // ARGB32 is not premultiplied, so a half transparent pixel keeps its full colour values and
    // its alpha can be compared directly.
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strictly greater, so the first pixel of the highest alpha is kept. An image that is
            // empty or wholly transparent gives back the transparent start value.
            if (c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

// Changes WindowText for the whole application, in all colour groups, and leaves the rest of the
// palette alone. Nothing here restores it; init() does that before the next test.
void setWindowTextColour(const QColor &colour)
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::WindowText, colour);
    QGuiApplication::setPalette(palette);
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase() once at the start, init() before each
// test function and each data row, and the _data slots to fill the tables. Each test builds its
// own model, so apart from the application palette and process state no test depends on another
// having run.
class TestRhapsodyTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void emptyModel();
    void projectWithoutContent();
    void folderAssignment_data();
    void folderAssignment();
    void projectShape();
    void packageChildrenSorted();
    void packagesInAnyOrder_data();
    void packagesInAnyOrder();
    void folderContents();
    void equalNamesKeepModelOrder();
    void statechartDiagramsGoByTheirStatecharts();
    void nullDiagramSkipped();
    void indexStructure();

    void nestedPackageLoadsOnFetch();
    void lazyRows_data();
    void lazyRows();
    void unionWithCases();
    void treeViewExpansion();
    void wholeTreeUnderTester();
    void exampleProject();
    void filesNamedApartFromTheirElements();

    void indexForGuid_data();
    void indexForGuid();

    void displayAndEdit();
    void unnamedConnectorsShowTheirKind_data();
    void unnamedConnectorsShowTheirKind();
    void toolTip_data();
    void toolTip();
    void fonts_data();
    void fonts();
    void foregroundColours();
    void userRoles();
    void flagsAndHeader();
    void icons();
    void iconsFollowPalette();
    void iconsSharingAName();
    void iconFallback();

    void setData_data();
    void setData();
    void addSubsystemWithoutProject();
    void addSubsystemCreatesFolders();
    void addSubsystemAppendsToFolder();
    void addSubsystemRefused_data();
    void addSubsystemRefused();
    void newPackageMarkSurvivesReset();
    void refreshSubsystem();
    void refreshLazyPackage();
    void refreshPackageNowEmpty();
    void refreshUnknownPackage();
    void clearNewSubsystemMark();

private:
    // A member, so that the directory handed to isolateEnvironment() lasts until the last test has
    // finished; QTemporaryDir deletes it on destruction.
    QTemporaryDir m_home;
    // The palette as it was before any test changed it, taken in initTestCase() and put back by
    // init().
    QPalette m_palette;
};

// A failure in here makes Qt Test skip the tests that follow, so none of them runs outside the
// isolated environment. The palette has to be read now, before a test recolours it.
void TestRhapsodyTreeModel::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    m_palette = QGuiApplication::palette();
}

// Runs before each data row as well. Putting the palette back keeps the icon tests, which recolour
// the application's text, from affecting those that come after them.
void TestRhapsodyTreeModel::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
    QGuiApplication::setPalette(m_palette);
}

// Covers the three ways to have no tree: a new model, a null project and clear(). Each must behave
// as an empty model without crashing on an invalid index.
void TestRhapsodyTreeModel::emptyModel()
{
    RhapsodyTreeModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.hasChildren());
    QVERIFY(!model.index(0, 0).isValid());
    QVERIFY(!model.elementForIndex(QModelIndex()));
    QVERIFY(!model.indexForGuid(QStringLiteral("GUID x")).isValid());
    QVERIFY(!model.canFetchMore(QModelIndex()));

    setProjectChecked(model, makeFixture());
    QCOMPARE(model.rowCount(), 1);
    // Created after the first load, so that reset is not counted; the null project below is the
    // first one the spy sees.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    setProjectChecked(model, nullptr);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.hasChildren());

    setProjectChecked(model, makeFixture());
    // The tester can stay attached for this reset, since an empty tree leaves it nothing to fetch
    // inside its handler.
    model.clear();
    // One reset each from the null project, the second fixture and clear(). Loading a project must
    // therefore reset once and not once for clearing and again for filling.
    QCOMPARE(resets.count(), 3);
    QCOMPARE(model.rowCount(), 0);
    // Without a tree there is no root item either. With a project loaded the same call returns the
    // invisible root, as indexStructure() checks.
    QVERIFY(!model.itemForIndex(QModelIndex()));
}

// A top-level package that is empty, or holds only a statechart or only an interaction, does not
// count as having content. With no package to show neither folder is created, and the project row
// must not offer to open.
void TestRhapsodyTreeModel::projectWithoutContent()
{
    auto charts = makePackage(QStringLiteral("Charts"));
    charts->addStatechart(make<RhapsodyStatechart>(QStringLiteral("C")));
    auto talks = makePackage(QStringLiteral("Talks"));
    talks->addInteraction(make<RhapsodyInteraction>(QStringLiteral("T")));
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({makePackage(QStringLiteral("Empty")), charts, talks}));
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex project = model.index(0, 0);
    QCOMPARE(model.rowCount(project), 0);
    QVERIFY(!model.hasChildren(project));
}

// The rule is a case-sensitive "_PSM" at the end of the name: Sensors_PSM qualifies and so does a
// bare "_PSM", while "_psm" and a leading "PSM_" put the package in the PIM folder.
void TestRhapsodyTreeModel::folderAssignment_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("folder");
    QTest::newRow("_PSM suffix") << "Sensors_PSM" << psmName;
    QTest::newRow("_psm suffix") << "Sensors_psm" << pimName;
    QTest::newRow("PSM_ prefix") << "PSM_Sensors" << pimName;
    QTest::newRow("plain") << "Sensors" << pimName;
    QTest::newRow("only _PSM") << "_PSM" << psmName;
}

// The single package has a block so that it is shown at all. Comparing the whole list of folders
// also proves that the other, unneeded folder is not created.
void TestRhapsodyTreeModel::folderAssignment()
{
    QFETCH(QString, package);
    QFETCH(QString, folder);
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({makePackage(package, {QStringLiteral("B")})}));
    QCOMPARE(rowNames(model, model.index(0, 0)), QStringList{folder});
    QCOMPARE(rowNames(model, find(model, {folder})), QStringList{package});
}

// Checks the top of the tree: version in the project's text, PIM before PSM, and packages sorted
// inside their folder. Either folder exists only while it has a package to hold.
void TestRhapsodyTreeModel::projectShape()
{
    RhapsodyTreeModel model;
    setProjectChecked(model, makeFixture());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Fixture (9.0.1)"));
    QCOMPARE(rowNames(model, model.index(0, 0)), (QStringList{pimName, psmName}));
    // Packages without content are left out; the rest sorted without regard to case.
    QCOMPARE(rowNames(model, find(model, {pimName})),
             (QStringList{"Alpha", "beta", "gamma_psm", "PSM_Delta"}));
    QCOMPARE(rowNames(model, find(model, {psmName})), QStringList{"Vehicle_PSM"});

    // Only PSM packages: no PIM folder at all.
    setProjectChecked(model, makeProject({makePackage(QStringLiteral("A_PSM"), {QStringLiteral("B")})}));
    QCOMPARE(rowNames(model, model.index(0, 0)), QStringList{psmName});
}

// The expected order ignores case throughout. Comparing with case would move beta, epsilon and
// gamma behind "Use Cases", and sorting kind by kind would keep the folders together instead of
// placing them among the other rows.
void TestRhapsodyTreeModel::packageChildrenSorted()
{
    RhapsodyTreeModel model;
    setProjectChecked(model, makeFixture());
    // Folders, nested packages, blocks, types and diagrams mixed by name; Hollow has no
    // content, sequence and state diagrams sit in their folders.
    QCOMPARE(rowNames(model, find(model, {pimName, "Alpha"})),
             (QStringList{"Alpha", "beta", "Charlie", "Delta", "Echo", "epsilon", "gamma",
                          "Interaction Models", "Pictures", "State Charts", "Use Cases"}));
}

// A folder that comes in name order stays as it is; one row out of place anywhere, or
// every row, still sorts the whole folder.
void TestRhapsodyTreeModel::packagesInAnyOrder_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QStringList>("expected");
    const QStringList sorted{"alpha", "Beta", "beta2", "Gamma", "omega"};
    QTest::newRow("in order") << sorted << sorted;
    QTest::newRow("last out of place") << QStringList{"alpha", "Beta", "Gamma", "omega", "beta2"} << sorted;
    QTest::newRow("first out of place") << QStringList{"omega", "alpha", "Beta", "beta2", "Gamma"} << sorted;
    QTest::newRow("neighbours swapped") << QStringList{"alpha", "beta2", "Beta", "Gamma", "omega"} << sorted;
    QTest::newRow("reversed") << QStringList{"omega", "Gamma", "beta2", "Beta", "alpha"} << sorted;
    // Already in order for a case-sensitive comparison, capitals first, so a check for "already
    // sorted" that looks at case would leave this one unsorted.
    QTest::newRow("by case") << QStringList{"Beta", "Gamma", "alpha", "beta2", "omega"} << sorted;
    QTest::newRow("one") << QStringList{"Beta"} << QStringList{"Beta"};
}

// The five names all lack the "_PSM" ending, so they share the PIM folder, and each package gets a
// block so that none is dropped for lack of content.
void TestRhapsodyTreeModel::packagesInAnyOrder()
{
    QFETCH(QStringList, packages);
    QFETCH(QStringList, expected);
    QList<RhapsodySubsystem::Ptr> list;
    // as_const keeps the range loop from detaching the fetched list, which is not const.
    for (const QString &name : std::as_const(packages))
        list.append(makePackage(name, {name + QStringLiteral("_Block")}));
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject(list));
    QCOMPARE(rowNames(model, find(model, {pimName})), expected);
}

// No tester is attached, because it would fetch the lazy rows and so change the loaded marks
// checked in the second half.
void TestRhapsodyTreeModel::folderContents()
{
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const QStringList alpha{pimName, "Alpha"};
    // Use cases and actors are sorted together and not in two groups; the actor Driver comes after
    // the use case Drive.
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"Use Cases"})),
             (QStringList{"apply brakes", "Drive", "Driver"}));
    // A statechart, a state diagram and a loose state, merged into one sorted list.
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"State Charts"})),
             (QStringList{"Lifecycle", "Modes", "Standby"}));
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"Interaction Models"})),
             (QStringList{"Handshake", "Startup"}));
    // List order below statecharts, interactions, blocks and enumerations.
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"State Charts", "Lifecycle"})),
             (QStringList{"Running", "Idle"}));
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"Interaction Models", "Startup"})),
             (QStringList{"Zed", "Abe"}));
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"Alpha"})), (QStringList{"zeta", "alpha"}));
    QCOMPARE(rowNames(model, find(model, alpha + QStringList{"Delta"})), (QStringList{"Zulu", "Alpha"}));

    // Loaded marks as the tree was built: a non-enumeration type and attributes stay open.
    const auto loaded = [&](const QStringList &path) { return model.itemForIndex(find(model, path))->childrenLoaded; };
    QVERIFY(loaded(alpha));
    QVERIFY(loaded(alpha + QStringList{"Delta"}));
    QVERIFY(!loaded(alpha + QStringList{"Echo"}));
    QVERIFY(!loaded(alpha + QStringList{"Alpha", "zeta"}));
    QVERIFY(!loaded(alpha + QStringList{"Delta", "Zulu"}));
    // A use case is marked loaded although it has no rows, while an attribute or a literal is not.
    // The mark says that the node was dealt with, not that it has children.
    QVERIFY(loaded(alpha + QStringList{"Use Cases", "Drive"}));
    // The nested package is the one node here that really has rows waiting; fetchMore() fills it
    // later.
    QVERIFY(!loaded(alpha + QStringList{"Charlie"}));
    // Not loaded, yet not openable either: whether a row can open depends on the element having
    // something to show and not on the mark alone.
    QVERIFY(!model.hasChildren(find(model, alpha + QStringList{"Echo"})));
    QVERIFY(!model.hasChildren(find(model, alpha + QStringList{"epsilon"})));
}

// A state diagram is shown under the name of the statechart that refers to it, so chart and
// diagram appear as two rows with the same text. The name stored in the diagram must not change,
// neither on import nor through saving and reading back as JSON.
void TestRhapsodyTreeModel::statechartDiagramsGoByTheirStatecharts()
{
    // Real files call every statechart's diagram "statechartdiagram_0".
    ProjectLoader loader;
    QVERIFY(loader.loadProject(test::fixturePath(QStringLiteral("rhapsody/brakes/Brakes.rpyx"))));
    // Declared in the test body so that the directory still exists when the importer reads
    // project.json from it.
    QTemporaryDir saved;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(loader.project(), QDir(saved.path())));
    JsonImporter importer;
    const RhapsodyProject::Ptr reread = importer.importProject(saved.filePath(QStringLiteral("project.json")));
    QVERIFY2(reread, qPrintable(importer.lastError()));

    // As imported, and as opened again from the saved JSON project.
    for (const RhapsodyProject::Ptr &project : {loader.project(), reread}) {
        // A new model for each project, so the second round cannot profit from anything the first
        // one left behind.
        RhapsodyTreeModel model;
        setProjectChecked(model, project);
        const QModelIndex folder = find(model, {pimName, "Braking", "State Charts"});
        QVERIFY(folder.isValid());
        QCOMPARE(rowNames(model, folder), (QStringList{"CaliperLife", "CaliperLife", "ControllerLife", "ControllerLife"}));
        QStringList kinds;
        QStringList ownNames;
        for (int row = 0; row < model.rowCount(folder); ++row) {
            const QModelIndex index = model.index(row, 0, folder);
            kinds << index.data(typeRole).toString();
            ownNames << model.elementForIndex(index)->name;
            // Editing starts from the diagram's stored name and not from the borrowed one, so for
            // these rows the display and edit texts differ.
            if (model.elementForIndex(index)->elementType == ElementType::Diagram)
                QCOMPARE(index.data(Qt::EditRole).toString(), QStringLiteral("statechartdiagram_0"));
        }
        // Since the texts are equal, the kinds show the order within each pair: rows 0 and 2 are
        // of one kind, 1 and 3 of the other. The own names below confirm that the chart comes
        // first and its diagram second.
        QCOMPARE(kinds.at(0), kinds.at(2));
        QCOMPARE(kinds.at(1), kinds.at(3));
        QVERIFY(kinds.at(0) != kinds.at(1));
        // The diagrams keep their own names for the property panel.
        QCOMPARE(ownNames, (QStringList{"CaliperLife", "statechartdiagram_0", "ControllerLife", "statechartdiagram_0"}));
    }

    // A state diagram that no statechart names keeps its own name.
    auto package = makePackage(QStringLiteral("P"));
    auto chart = make<RhapsodyStatechart>(QStringLiteral("Lifecycle"));
    // The chart refers to "GUID other" while makeDiagram() gives the diagram "GUID
    // statechartdiagram_0". The reference does not match, so the diagram borrows no name even
    // though both are in the same package.
    chart->diagramGuid = QStringLiteral("GUID other");
    package->addStatechart(chart);
    package->addDiagram(makeDiagram(QStringLiteral("statechartdiagram_0"), DiagramType::State));
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({package}));
    QCOMPARE(rowNames(model, find(model, {pimName, "P", "State Charts"})),
             (QStringList{"Lifecycle", "statechartdiagram_0"}));
}

// Rows whose names are equal apart from case must keep the order in which the model gathers them:
// nested packages, then blocks, types and diagrams, each in list order. Only a stable,
// case-insensitive sort gives that.
void TestRhapsodyTreeModel::equalNamesKeepModelOrder()
{
    auto package = makePackage(QStringLiteral("P"));
    // Enough equal names that an unstable sort would mix them.
    QStringList expected;
    // Alternates "Same" for even and "same" for odd numbers, so a tie-break by case would split
    // the list into two groups and fail.
    for (int i = 0; i < 40; ++i) {
        // Padded to two digits, for example "GUID same-07", to give each block a GUID of its own
        // where make() would have produced only two different ones.
        const QString guid = QStringLiteral("GUID same-%1").arg(i, 2, 10, QLatin1Char('0'));
        package->addClass(make<RhapsodyClass>(i % 2 ? QStringLiteral("same") : QStringLiteral("Same"), guid));
        expected.append(guid);
    }
    auto type = make<RhapsodyType>(QStringLiteral("SAME"), QStringLiteral("GUID type"));
    package->addType(type);
    expected.append(type->guid);
    package->addDiagram(makeDiagram(QStringLiteral("same"), DiagramType::Class));
    expected.append(QStringLiteral("GUID same"));
    package->addSubsystem(makePackage(QStringLiteral("Same"), {QStringLiteral("X")}));
    // Added to the package last but expected first, because nested packages are gathered ahead of
    // blocks. Its GUID differs from the diagram's "GUID same" only in the capital letter.
    expected.prepend(QStringLiteral("GUID Same"));

    RhapsodyTreeModel model;
    model.setProject(makeProject({package}));
    const QModelIndex node = find(model, {pimName, "P"});
    QStringList guids;
    // Compares GUIDs because the names cannot tell these rows apart.
    for (int row = 0; row < model.rowCount(node); ++row)
        guids.append(model.index(row, 0, node).data(guidRole).toString());
    QCOMPARE(guids, expected);
}

// The model lets a package list a null diagram; it gets no node and breaks nothing.
void TestRhapsodyTreeModel::nullDiagramSkipped()
{
    // The null diagram is added before Map, so the test also shows that the diagrams after it are
    // still listed.
    auto package = makePackage(QStringLiteral("P"), {QStringLiteral("Block")});
    package->addDiagram(nullptr);
    package->addDiagram(makeDiagram(QStringLiteral("Map"), DiagramType::Class));
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({package}));
    QCOMPARE(rowNames(model, find(model, {pimName, "P"})), (QStringList{"Block", "Map"}));
}

// Checks the links between indexes and tree items that views depend on: parent() must undo
// index(), and a row or column out of range must give an invalid index.
void TestRhapsodyTreeModel::indexStructure()
{
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const QModelIndex alpha = find(model, {pimName, "Alpha"});
    QVERIFY(alpha.isValid());
    // Indexes are equal only if row, column, internal pointer and model agree, so parent() has to
    // work out the folder's own row correctly.
    QCOMPARE(model.parent(alpha), find(model, {pimName}));
    QVERIFY(!model.parent(model.index(0, 0)).isValid());
    QVERIFY(!model.index(model.rowCount(alpha), 0, alpha).isValid());
    QVERIFY(!model.index(0, 1, alpha).isValid());
    QVERIFY(!model.index(-1, 0, alpha).isValid());
    QCOMPARE(model.columnCount(alpha), 1);
    QCOMPARE(model.rowCount(model.index(0, 0).siblingAtColumn(0)), 2);

    // An invalid index stands for the invisible root above the project row. It has no element, so
    // code that gets an item this way has to expect a null element.
    TreeItem *root = model.itemForIndex(QModelIndex());
    QVERIFY(root);
    QCOMPARE(root->row(), 0);
    QVERIFY(!root->element);
    QVERIFY(!root->child(1));
    QVERIFY(!root->child(-1));
    // Names root as its parent without being appended to it. Constructing an item does not add it
    // to the parent's children, so the parent cannot find it and the row is -1.
    TreeItem stray(nullptr, root);
    QCOMPARE(stray.row(), -1);

    // removeChild ignores rows out of range and deletes the one it takes.
    TreeItem holder(nullptr, nullptr);
    // The holder owns the item once it is appended, which is why the plain new has no matching
    // delete here.
    holder.appendChild(new TreeItem(nullptr, &holder));
    holder.removeChild(1);
    QCOMPARE(holder.childCount(), 1);
    holder.removeChild(0);
    QCOMPARE(holder.childCount(), 0);
}

// A nested package starts without rows but says that it has children and can fetch more, which is
// what makes a view offer to open it. fetchMore() then builds one level and announces it as a
// single insertion.
void TestRhapsodyTreeModel::nestedPackageLoadsOnFetch()
{
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const QModelIndex charlie = find(model, {pimName, "Alpha", "Charlie"});
    QVERIFY(charlie.isValid());
    QCOMPARE(model.rowCount(charlie), 0);
    QVERIFY(model.hasChildren(charlie));
    QVERIFY(model.canFetchMore(charlie));
    // The lookup searches only nodes that exist and does not load any. Inner becomes findable by
    // GUID once Charlie has been fetched.
    QVERIFY(!model.indexForGuid(QStringLiteral("GUID Inner")).isValid());

    QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(charlie);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(aboutToInsert.count(), 1);
    // The signal carries parent, first row and last row. First 0 and last 1 mean that both rows
    // came in one announcement.
    QCOMPARE(inserted.first().at(0).toModelIndex(), charlie);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 1);
    QCOMPARE(rowNames(model, charlie), (QStringList{"Deep", "Inner"}));
    QVERIFY(!model.canFetchMore(charlie));
    QVERIFY(model.indexForGuid(QStringLiteral("GUID Inner")).isValid());

    // Loaded once: a second fetch adds nothing.
    model.fetchMore(charlie);
    QCOMPARE(inserted.count(), 1);
    // The next level waits for its own fetch.
    QCOMPARE(model.rowCount(find(model, {pimName, "Alpha", "Charlie", "Deep"})), 0);
}

// Each case is a nested package N that holds one kind of content, together with the rows fetching
// it should give. Sequence diagrams, state diagrams, actors and loose states give a folder row and
// not a row of their own.
void TestRhapsodyTreeModel::lazyRows_data()
{
    QTest::addColumn<RhapsodySubsystem::Ptr>("nested");
    QTest::addColumn<QStringList>("rows");

    auto classDiagram = makePackage(QStringLiteral("N"));
    classDiagram->addDiagram(makeDiagram(QStringLiteral("Overview"), DiagramType::Class));
    QTest::newRow("only a class diagram") << classDiagram << QStringList{"Overview"};

    auto sequence = makePackage(QStringLiteral("N"));
    sequence->addDiagram(makeDiagram(QStringLiteral("Talk"), DiagramType::Sequence));
    QTest::newRow("only a sequence diagram") << sequence << QStringList{"Interaction Models"};

    auto stateDiagram = makePackage(QStringLiteral("N"));
    // Two elements but one expected row, since the state diagram and the statechart share the
    // State Charts folder.
    stateDiagram->addDiagram(makeDiagram(QStringLiteral("Modes"), DiagramType::State));
    stateDiagram->addStatechart(make<RhapsodyStatechart>(QStringLiteral("Chart")));
    QTest::newRow("state diagram and chart") << stateDiagram << QStringList{"State Charts"};

    auto useCases = makePackage(QStringLiteral("N"));
    useCases->addActor(make<RhapsodyActor>(QStringLiteral("Driver")));
    QTest::newRow("only an actor") << useCases << QStringList{"Use Cases"};

    auto states = makePackage(QStringLiteral("N"));
    states->addState(make<RhapsodyState>(QStringLiteral("Idle")));
    QTest::newRow("only a loose state") << states << QStringList{"State Charts"};

    auto hollowInside = makePackage(QStringLiteral("N"));
    // Hollow is empty and gets no row, so only Full is expected; the number of announced rows must
    // leave it out as well.
    hollowInside->addSubsystem(makePackage(QStringLiteral("Hollow")));
    hollowInside->addSubsystem(makePackage(QStringLiteral("Full"), {QStringLiteral("B")}));
    QTest::newRow("nested packages") << hollowInside << QStringList{"Full"};
}

// A nested package opens whenever its lists give rows, whatever its child elements are.
void TestRhapsodyTreeModel::lazyRows()
{
    QFETCH(RhapsodySubsystem::Ptr, nested);
    QFETCH(QStringList, rows);
    auto top = makePackage(QStringLiteral("Top"), {QStringLiteral("B")});
    top->addSubsystem(nested);
    // Empties the general child lists and keeps the typed ones such as diagrams and actors. The
    // node has to open on the strength of the typed lists alone.
    nested->children.clear();
    nested->aggregates.clear();

    RhapsodyTreeModel model;
    model.setProject(makeProject({top}));
    const QModelIndex index = find(model, {pimName, "Top", "N"});
    QVERIFY(index.isValid());
    QVERIFY(model.hasChildren(index));
    QVERIFY(model.canFetchMore(index));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(index);
    QCOMPARE(inserted.count(), 1);
    // The last announced row must match what was really added: one expected row gives 0. Counting
    // an element that has no row would break this.
    QCOMPARE(inserted.first().at(2).toInt(), int(rows.size()) - 1);
    QCOMPARE(rowNames(model, index), rows);
    QVERIFY(!model.canFetchMore(index));
}

// Two types where "has children" and "has rows to load" disagree. Choice has a child element that
// gives no row, so it opens once, turns out to be empty and stops offering to open; Declared only
// lists the id of something elsewhere.
void TestRhapsodyTreeModel::unionWithCases()
{
    auto package = makePackage(QStringLiteral("P"));
    auto union_ = make<RhapsodyType>(QStringLiteral("Choice"));
    union_->setKind(TypeKind::Union);
    // Added as a general child and not as a literal, so the type looks as if it had content
    // although fetching yields nothing.
    union_->addChild(make<RhapsodyAttribute>(QStringLiteral("caseA")));
    package->addType(union_);
    auto declared = make<RhapsodyType>(QStringLiteral("Declared"));
    declared->setKind(TypeKind::Structure);
    declared->aggregates = {QStringLiteral("GUID elsewhere")};
    package->addType(declared);

    RhapsodyTreeModel model;
    model.setProject(makeProject({package}));
    const QModelIndex choice = find(model, {pimName, "P", "Choice"});
    QVERIFY(model.hasChildren(choice));
    QVERIFY(model.canFetchMore(choice));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(choice);
    // An empty fetch must not announce an insertion, since a range whose last row lies before its
    // first is invalid. The node is still marked as dealt with, as the next three checks show.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(choice), 0);
    QVERIFY(!model.hasChildren(choice));
    QVERIFY(!model.canFetchMore(choice));

    // Owned ids without child elements: shown as openable, nothing to fetch.
    const QModelIndex declaredIndex = find(model, {pimName, "P", "Declared"});
    QVERIFY(model.hasChildren(declaredIndex));
    QVERIFY(!model.canFetchMore(declaredIndex));
}

// Lets a real QTreeView drive the lazy loading, where the other tests call fetchMore() by hand.
// The model is set on the view before the project, so the view also has to follow the reset.
void TestRhapsodyTreeModel::treeViewExpansion()
{
    RhapsodyTreeModel model;
    QTreeView view;
    view.setModel(&model);
    model.setProject(makeFixture());
    view.resize(360, 720);
    view.show();
    // Waits until the window is really on screen, so that the view has laid out its rows before
    // they are expanded.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex charlie = find(model, {pimName, "Alpha", "Charlie"});
    QCOMPARE(model.rowCount(charlie), 0);
    // Opened from the project downwards, level by level, before Charlie, whose rows appear only
    // because the view fetches them when it is expanded.
    view.expand(find(model, {}));
    view.expand(find(model, {pimName}));
    view.expand(find(model, {pimName, "Alpha"}));
    view.expand(charlie);
    QVERIFY(view.isExpanded(charlie));
    QCOMPARE(rowNames(model, charlie), (QStringList{"Deep", "Inner"}));
    // Can be looked up only now, because the row for Deep did not exist until Charlie was
    // expanded.
    const QModelIndex deep = find(model, {pimName, "Alpha", "Charlie", "Deep"});
    view.expand(deep);
    QCOMPARE(rowNames(model, deep), QStringList{"Bottom"});
    const QModelIndex pictures = find(model, {pimName, "Alpha", "Pictures"});
    view.expand(pictures);
    QCOMPARE(rowNames(model, pictures), QStringList{"Overview"});

    // Saves a picture of the fully opened tree in the build directory for people to look at. The
    // test checks that it could be written and not what it shows.
    view.expandAll();
    const QString folder = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(view.grab().save(folder + QStringLiteral("/project-tree.png")));
}

// The tester fetches every node; it must find every announced change consistent.
void TestRhapsodyTreeModel::wholeTreeUnderTester()
{
    RhapsodyTreeModel model;
    setProjectChecked(model, makeFixture());
    // Bottom lies two lazy levels down and no test code fetched it, which proves that the tester
    // has visited the whole tree. The second load then replaces a tree that is fully loaded.
    QCOMPARE(rowNames(model, find(model, {pimName, "Alpha", "Charlie", "Deep"})), QStringList{"Bottom"});
    setProjectChecked(model, makeFixture());
    model.clear();
}

// Loads the example project from the source tree and spot-checks it, so additions to the example
// do not break the test as long as the Sensors package and its Sensor_Fusion row stay.
void TestRhapsodyTreeModel::exampleProject()
{
    ProjectLoader loader;
    // Has to come before the load, which is when the announced warning appears; init() makes
    // unexpected warnings a failure.
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
    RhapsodyTreeModel model;
    setProjectChecked(model, loader.project());
    const QModelIndex sensors = find(model, {pimName, "Sensors"});
    QVERIFY(sensors.isValid());
    QVERIFY(rowNames(model, sensors).contains(QStringLiteral("Sensor_Fusion")));
    // Goes from the project's own element back to its row, so the node must hold that same element
    // and not one that merely looks like it.
    QVERIFY(model.indexForElement(loader.project()->findSubsystem(QStringLiteral("Sensors"))) == sensors);
}

// Packages, a class and diagrams kept in files whose names differ from theirs (stubs with a
// _name): the tree shows what those files hold.
void TestRhapsodyTreeModel::filesNamedApartFromTheirElements()
{
    ProjectLoader loader;
    // The load is expected to warn about Dashboard.pldx. An expected message that never arrives
    // also fails the test, so this checks that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\AWarning: \".*Unit file Dashboard\\.pldx ")));
    QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/named/Fleet.rpyx")));
    RhapsodyTreeModel model;
    setProjectChecked(model, loader.project());
    QCOMPARE(rowNames(model, find(model, {pimName})), (QStringList{"Sensors", "Vehicle"}));
    QCOMPARE(rowNames(model, find(model, {pimName, "Vehicle"})), (QStringList{"Chassis", "Sensors"}));
    const QModelIndex nested = find(model, {pimName, "Vehicle", "Sensors"});
    // Two packages are called Sensors, one at the top and one inside Vehicle. Comparing the
    // element pointers shows that the nested row holds the nested one; the cast gives both sides
    // of the comparison the same type.
    QCOMPARE(model.elementForIndex(nested), std::static_pointer_cast<RhapsodyElement>(
                                                loader.project()->subsystems.first()->subsystems.first()));
    QCOMPARE(rowNames(model, nested), (QStringList{"Calibration", "Lidar", "Sensor Overview", "T_Range"}));
    // Attributes keep list order, hence range before beams, while the package's rows above are
    // sorted.
    QCOMPARE(rowNames(model, find(model, {pimName, "Vehicle", "Sensors", "Lidar"})), (QStringList{"range", "beams"}));
    QCOMPARE(rowNames(model, find(model, {pimName, "Vehicle", "Sensors", "Calibration"})), QStringList{"Offset"});
    QCOMPARE(rowNames(model, find(model, {pimName, "Sensors"})), QStringList{"Camera"});
}

// An empty path means that the lookup must find nothing. GUIDs are compared exactly, case
// included, and only nodes that are already loaded take part.
void TestRhapsodyTreeModel::indexForGuid_data()
{
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QStringList>("path");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("unknown") << "GUID nothing" << QStringList();
    QTest::newRow("letter case differs") << "guid Alpha" << QStringList();
    QTest::newRow("package") << "GUID Alpha" << QStringList{pimName, "Alpha"};
    // Package and block both carry "GUID Alpha": the package comes first in pre-order.
    QTest::newRow("attribute") << "GUID Alpha.zeta" << QStringList{pimName, "Alpha", "Alpha", "zeta"};
    // Folders can be found as well, under "virtual:" plus their name. That GUID does not contain
    // the package, so it is unique here only because Alpha alone has a Use Cases folder among the
    // loaded rows.
    QTest::newRow("folder") << "virtual:Use Cases" << QStringList{pimName, "Alpha", "Use Cases"};
    QTest::newRow("state in chart") << "GUID Idle" << QStringList{pimName, "Alpha", "State Charts", "Lifecycle", "Idle"};
    // Bottom sits in Deep inside Charlie, and neither has been fetched in this test.
    QTest::newRow("not yet fetched") << "GUID Bottom" << QStringList();
}

void TestRhapsodyTreeModel::indexForGuid()
{
    QFETCH(QString, guid);
    QFETCH(QStringList, path);
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const QModelIndex found = model.indexForGuid(guid);
    if (path.isEmpty()) {
        QVERIFY(!found.isValid());
        return;
    }
    QCOMPARE(found, find(model, path));
    QCOMPARE(found.column(), 0);
    QCOMPARE(model.elementForIndex(found)->guid, guid);
    // Going from the element back to the index must reach the same row. For "GUID Alpha", shared
    // by a package and a block, it shows that both lookups agree on the package.
    QCOMPARE(model.indexForElement(model.elementForIndex(found)), found);
    QVERIFY(!model.indexForElement(nullptr).isValid());
}

void TestRhapsodyTreeModel::displayAndEdit()
{
    RhapsodyTreeModel model;
    auto project = makeFixture();
    model.setProject(project);
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Fixture (9.0.1)"));
    // Changed behind the model's back: the text is put together from the project on each request
    // and not stored at load time, so it follows without a reset. No signal is sent, though, so a
    // view would not know to repaint.
    project->rhapsodyVersion.clear();
    QCOMPARE(model.index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Fixture"));
    QCOMPARE(find(model, {pimName, "Alpha", "beta"}).data(Qt::EditRole).toString(), QStringLiteral("beta"));
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QVERIFY(!find(model, {pimName, "Alpha"}).data(Qt::CheckStateRole).isValid());
}

// Pairs a stateType number with the text shown when a state of that kind has no name. The test
// writes the number straight into the element.
void TestRhapsodyTreeModel::unnamedConnectorsShowTheirKind_data()
{
    QTest::addColumn<int>("stateType");
    QTest::addColumn<QString>("text");
    QTest::newRow("condition") << 3 << QStringLiteral("Condition");
    QTest::newRow("junction") << 4 << QStringLiteral("Junction");
    QTest::newRow("history") << 5 << QStringLiteral("History");
    QTest::newRow("termination") << 6 << QStringLiteral("Termination");
    QTest::newRow("diagram connector") << 8 << QStringLiteral("Diagram connector");
}

void TestRhapsodyTreeModel::unnamedConnectorsShowTheirKind()
{
    QFETCH(int, stateType);
    QFETCH(QString, text);
    // Built without make(), because the connector must stay without a name. Its parentId also
    // names an element that is not in this project, and the row is still expected.
    auto project = std::make_shared<RhapsodyProject>();
    project->name = QStringLiteral("P");
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = QStringLiteral("Control");
    auto connector = std::make_shared<RhapsodyState>();
    connector->guid = QStringLiteral("GUID c");
    connector->parentId = QStringLiteral("GUID root");
    connector->stateType = stateType;
    package->addState(connector);
    project->addSubsystem(package);
    RhapsodyTreeModel model;
    model.setProject(project);
    // Found by GUID, since the text that would be needed for a path is the very thing under test.
    const QModelIndex index = model.indexForGuid(QStringLiteral("GUID c"));
    QVERIFY(index.isValid());
    QCOMPARE(index.data(Qt::DisplayRole).toString(), text);
}

// Spells out the layout of a tooltip: kind and name, then the stereotypes on the next line if
// there are any, then a blank line and the description if there is one. Parts that are absent
// leave no blank lines behind.
void TestRhapsodyTreeModel::toolTip_data()
{
    QTest::addColumn<RhapsodyElement::Ptr>("element");
    QTest::addColumn<QString>("expected");

    // Wrapped in the base pointer type because the streamed value must have exactly the type of
    // the column.
    QTest::newRow("plain block") << RhapsodyElement::Ptr(make<RhapsodyClass>(QStringLiteral("Track")))
                                 << "Block: Track";
    auto stereotyped = make<RhapsodyClass>(QStringLiteral("Track"));
    stereotyped->addStereotype(QStringLiteral("domain"));
    stereotyped->addStereotype(QStringLiteral("pim"));
    QTest::newRow("stereotypes") << RhapsodyElement::Ptr(stereotyped) << "Block: Track\n<<domain, pim>>";

    // The limit from both sides: 200 characters are shown whole, while 201 are cut to the first
    // 200 followed by "...".
    const QString exact(200, QLatin1Char('x'));
    auto described = make<RhapsodyType>(QStringLiteral("Speed"));
    described->description = exact;
    QTest::newRow("200 characters") << RhapsodyElement::Ptr(described) << "Type: Speed\n\n" + exact;
    auto longer = make<RhapsodyType>(QStringLiteral("Speed"));
    longer->description = exact + QStringLiteral("y");
    QTest::newRow("201 characters") << RhapsodyElement::Ptr(longer) << "Type: Speed\n\n" + exact + "...";

    auto both = make<RhapsodyAttribute>(QStringLiteral("id"));
    both->addStereotype(QStringLiteral("key"));
    // Descriptions are percent-decoded and trimmed before they are shown, so this becomes "The
    // identity" without the surrounding blanks and the line break.
    both->description = QStringLiteral("  The%20identity \r\n");
    QTest::newRow("stereotype and description") << RhapsodyElement::Ptr(both)
                                                << "Attribute: id\n<<key>>\n\nThe identity";
    QTest::newRow("folder") << RhapsodyElement::Ptr(VirtualFolder::createUseCasesFolder())
                            << "Folder: Use Cases\n\nUse Cases and Actors for this subsystem";
}

// Any kind of element can be tested at one fixed place, because the tooltip is built from whatever
// element the node holds at that moment.
void TestRhapsodyTreeModel::toolTip()
{
    QFETCH(RhapsodyElement::Ptr, element);
    QFETCH(QString, expected);
    auto package = makePackage(QStringLiteral("P"), {QStringLiteral("Holder")});
    RhapsodyTreeModel model;
    model.setProject(makeProject({package}));
    // Show the element under test by swapping it into the block's node.
    const QModelIndex index = find(model, {pimName, "P", "Holder"});
    model.itemForIndex(index)->element = element;
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), expected);
}

// Italic marks an abstract block and bold marks an attribute with the Key stereotype. The type
// that carries a key stereotype stays plain, which shows that the stereotype alone is not enough.
void TestRhapsodyTreeModel::fonts_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("bold");
    const QStringList block{pimName, "P", "Block"};
    QTest::newRow("abstract block") << QStringList{pimName, "P", "Abstract"} << true << false;
    QTest::newRow("final block") << block << false << false;
    QTest::newRow("Key attribute") << block + QStringList{"id"} << false << true;
    QTest::newRow("plain attribute") << block + QStringList{"speed"} << false << false;
    QTest::newRow("key-stereotyped type") << QStringList{pimName, "P", "KeyType"} << false << false;
    QTest::newRow("package") << QStringList{pimName, "P"} << false << false;
}

void TestRhapsodyTreeModel::fonts()
{
    QFETCH(QStringList, path);
    QFETCH(bool, italic);
    QFETCH(bool, bold);
    auto package = makePackage(QStringLiteral("P"));
    auto abstractBlock = makeBlock(QStringLiteral("Abstract"));
    abstractBlock->modifier = ClassModifier::Abstract;
    package->addClass(abstractBlock);
    auto block = makeBlock(QStringLiteral("Block"), {QStringLiteral("id"), QStringLiteral("speed")});
    block->modifier = ClassModifier::Final;
    block->attributes.first()->addStereotype(QStringLiteral("Key"));
    package->addClass(block);
    auto keyType = make<RhapsodyType>(QStringLiteral("KeyType"));
    keyType->addStereotype(QStringLiteral("key"));
    package->addType(keyType);

    RhapsodyTreeModel model;
    model.setProject(makeProject({package}));
    const QVariant value = find(model, path).data(Qt::FontRole);
    // Plain rows must return a font too, not an invalid value; only its style is then expected to
    // be unchanged. The family is compared with the application's default font.
    QVERIFY(value.canConvert<QFont>());
    const QFont font = value.value<QFont>();
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.weight() == QFont::Bold, bold);
    QCOMPARE(font.family(), QFont().family());
}

// Green marks what belongs to a package added through addSubsystem(), grey marks private
// attributes, and other rows return no colour so that the view uses its own. Where both apply, as
// for the private attribute "secret" in the new package, green wins.
void TestRhapsodyTreeModel::foregroundColours()
{
    const QColor green(46, 204, 113);
    const QColor grey(128, 128, 128);
    auto old = makePackage(QStringLiteral("Old"));
    auto oldBlock = makeBlock(QStringLiteral("OldBlock"), {QStringLiteral("hidden"), QStringLiteral("shown")});
    oldBlock->attributes.first()->visibility = Visibility::Private;
    old->addClass(oldBlock);

    auto fresh = makePackage(QStringLiteral("Fresh"));
    auto freshBlock = makeBlock(QStringLiteral("FreshBlock"), {QStringLiteral("secret")});
    freshBlock->attributes.first()->visibility = Visibility::Private;
    fresh->addClass(freshBlock);
    fresh->addActor(make<RhapsodyActor>(QStringLiteral("Operator")));
    auto inner = makePackage(QStringLiteral("Inner"), {QStringLiteral("InnerBlock")});
    fresh->addSubsystem(inner);

    RhapsodyTreeModel model;
    model.setProject(makeProject({old}));
    // Only this call marks a package as new. Old came in through setProject() and stays
    // uncoloured.
    model.addSubsystem(fresh);
    // Attached only now: inside the insertion of Fresh, Qt 6.4's tester would fetch the
    // nested package and then blame the model for an insertion within an insertion.
    attachTester(&model);

    const auto colour = [&](const QStringList &path) {
        const QModelIndex index = find(model, path);
        // An invalid index would return an invalid variant, which looks just like "no colour".
        // Returning a string instead makes a mistyped path fail the checks that expect no colour.
        return index.isValid() ? index.data(Qt::ForegroundRole) : QVariant(QStringLiteral("missing"));
    };
    QVERIFY(!colour({pimName, "Old"}).isValid());
    QVERIFY(!colour({pimName, "Old", "OldBlock"}).isValid());
    QCOMPARE(colour({pimName, "Old", "OldBlock", "hidden"}).value<QColor>(), grey);
    QVERIFY(!colour({pimName, "Old", "OldBlock", "shown"}).isValid());
    QVERIFY(!colour({pimName}).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());

    const QStringList freshPath{pimName, "Fresh"};
    QCOMPARE(colour(freshPath).value<QColor>(), green);
    QCOMPARE(colour(freshPath + QStringList{"FreshBlock"}).value<QColor>(), green);
    QCOMPARE(colour(freshPath + QStringList{"FreshBlock", "secret"}).value<QColor>(), green);
    QCOMPARE(colour(freshPath + QStringList{"Use Cases"}).value<QColor>(), green);
    QCOMPARE(colour(freshPath + QStringList{"Use Cases", "Operator"}).value<QColor>(), green);
    // The colour passes through the Use Cases folder and reaches the row of the nested package,
    // but stops there: the block inside Inner, which the tester has loaded, stays uncoloured.
    QCOMPARE(colour(freshPath + QStringList{"Inner"}).value<QColor>(), green);
    QVERIFY(!colour(freshPath + QStringList{"Inner", "InnerBlock"}).isValid());
}

// Checks what each custom role returns. The new-package role answers with a plain false, not an
// invalid value, for rows that are not new, blocks included.
void TestRhapsodyTreeModel::userRoles()
{
    auto package = makePackage(QStringLiteral("P"), {QStringLiteral("Track")});
    package->classes.first()->addStereotype(QStringLiteral("domain"));
    package->classes.first()->addStereotype(QStringLiteral("pim"));
    RhapsodyTreeModel model;
    model.setProject(makeProject({package}));
    const QModelIndex block = find(model, {pimName, "P", "Track"});
    QCOMPARE(block.data(elementRole).value<RhapsodyElement::Ptr>(), RhapsodyElement::Ptr(package->classes.first()));
    QCOMPARE(block.data(guidRole).toString(), QStringLiteral("GUID Track"));
    QCOMPARE(block.data(typeRole).toString(), QStringLiteral("Block"));
    QCOMPARE(block.data(stereotypesRole).toStringList(), (QStringList{"domain", "pim"}));
    QCOMPARE(block.data(newPackageRole), QVariant(false));
    QCOMPARE(find(model, {pimName, "P"}).data(newPackageRole), QVariant(false));
    QCOMPARE(find(model, {pimName}).data(typeRole).toString(), QStringLiteral("Folder"));
    // A folder has no element from the project behind it, so its GUID is made from its name.
    QCOMPARE(find(model, {pimName}).data(guidRole).toString(), QStringLiteral("virtual:") + pimName);
    // The first number after the known roles must yield nothing. Adding a role to the model at
    // this number makes the check fail.
    QVERIFY(!block.data(Qt::UserRole + 6).isValid());

    auto fresh = makePackage(QStringLiteral("Fresh"), {QStringLiteral("FreshBlock")});
    model.addSubsystem(fresh);
    QCOMPARE(find(model, {pimName, "Fresh"}).data(newPackageRole), QVariant(true));
    // The mark belongs to the package's own node. Its block is drawn in the same green but does
    // not report itself as new.
    QCOMPARE(find(model, {pimName, "Fresh", "FreshBlock"}).data(newPackageRole), QVariant(false));
}

// Packages, blocks, attributes and literals can be renamed in place; the project row and both
// kinds of folder can be selected but not edited. The invalid index gets no flags at all.
void TestRhapsodyTreeModel::flagsAndHeader()
{
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Qt::ItemFlags editable = fixed | Qt::ItemIsEditable;
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QCOMPARE(model.flags(model.index(0, 0)), fixed);
    QCOMPARE(model.flags(find(model, {pimName})), fixed);
    QCOMPARE(model.flags(find(model, {pimName, "Alpha", "Use Cases"})), fixed);
    QCOMPARE(model.flags(find(model, {pimName, "Alpha"})), editable);
    QCOMPARE(model.flags(find(model, {pimName, "Alpha", "beta"})), editable);
    QCOMPARE(model.flags(find(model, {pimName, "Alpha", "Alpha", "zeta"})), editable);
    QCOMPARE(model.flags(find(model, {pimName, "Alpha", "Delta", "Zulu"})), editable);

    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Model"));
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::DisplayRole).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// The odd text colour is set before any icon is drawn, so finding it in the pixels proves that
// icons take the palette's colour and not one from the SVG or a default.
void TestRhapsodyTreeModel::icons()
{
    setWindowTextColour(QColor(0x12, 0x34, 0x56));
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    // Each icon must offer exactly these sizes in this order. An icon that fell back to its file
    // would not match the list.
    const QList<QSize> sizes{QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    const QList<QStringList> paths{
        {}, {pimName}, {pimName, "Alpha"}, {pimName, "Alpha", "beta"}, {pimName, "Alpha", "Alpha", "zeta"},
        {pimName, "Alpha", "Delta"}, {pimName, "Alpha", "Delta", "Zulu"}, {pimName, "Alpha", "Echo"},
        {pimName, "Alpha", "epsilon"}, {pimName, "Alpha", "Use Cases", "Drive"},
        {pimName, "Alpha", "Use Cases", "Driver"}, {pimName, "Alpha", "State Charts", "Lifecycle"},
        {pimName, "Alpha", "State Charts", "Standby"}, {pimName, "Alpha", "Interaction Models", "Startup"}};
    for (const QStringList &path : paths) {
        const QModelIndex index = path.isEmpty() ? model.index(0, 0) : find(model, path);
        QVERIFY2(index.isValid(), qPrintable(path.join('/')));
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(icon.availableSizes(), sizes);
        QCOMPARE(solidColour(icon, 24), QColor(0x12, 0x34, 0x56));
    }
    // Every kind that has a resource of its own finds it.
    for (ElementType type : {ElementType::Project, ElementType::Package, ElementType::Block, ElementType::Attribute,
                             ElementType::Type, ElementType::Enumeration, ElementType::Literal,
                             ElementType::Stereotype, ElementType::Diagram, ElementType::UseCase,
                             ElementType::Actor, ElementType::State, ElementType::Transition,
                             ElementType::Statechart, ElementType::Folder, ElementType::Operation}) {
        const QString path = RhapsodyTreeModel::iconPath(type);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // Recolours the resource directly, which also covers kinds that have no row in the
        // fixture, such as stereotypes and transitions.
        QCOMPARE(RhapsodyTreeModel::recolouredIcon(path, QStringLiteral("#ff0000")).availableSizes(), sizes);
    }
    // Operations borrow the block's picture and enumerations the one for types.
    QCOMPARE(RhapsodyTreeModel::iconPath(ElementType::Operation), QStringLiteral(":/icons/block.svg"));
    QCOMPARE(RhapsodyTreeModel::iconPath(ElementType::Enumeration), QStringLiteral(":/icons/type.svg"));
}

// Icons are cached per name and colour. Equal cache keys mean that the same icon was handed out
// again, different keys that a new one was made.
void TestRhapsodyTreeModel::iconsFollowPalette()
{
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const QModelIndex block = find(model, {pimName, "Alpha", "beta"});
    setWindowTextColour(Qt::black);
    const QIcon dark = block.data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(solidColour(dark, 16), QColor(Qt::black));
    // Same icon name, same palette: the cached icon.
    QCOMPARE(find(model, {pimName, "Alpha", "gamma"}).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             dark.cacheKey());

    setWindowTextColour(QColor(0xee, 0xdd, 0xcc));
    const QIcon light = block.data(Qt::DecorationRole).value<QIcon>();
    // A palette change takes effect on the next request, without a reset, because the colour is
    // part of what the cache looks up.
    QVERIFY(light.cacheKey() != dark.cacheKey());
    QCOMPARE(solidColour(light, 16), QColor(0xee, 0xdd, 0xcc));

    // The old colour's entry stayed in the cache; a new project does not clear it.
    setWindowTextColour(Qt::black);
    model.setProject(makeFixture());
    QCOMPARE(find(model, {pimName, "Alpha", "beta"}).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             dark.cacheKey());
}

// An interaction and a sequence diagram share the icon name "diagram-sequence" but not the
// resource: whichever is drawn first must not give the other its picture.
void TestRhapsodyTreeModel::iconsSharingAName()
{
    setWindowTextColour(Qt::black);
    RhapsodyTreeModel model;
    model.setProject(makeFixture());
    const QStringList folder{pimName, "Alpha", "Interaction Models"};
    // The interaction is drawn first and the diagram second, so a cache keyed by name alone would
    // hand the interaction's picture to the diagram.
    const QImage interaction = find(model, folder + QStringList{"Startup"})
                                   .data(Qt::DecorationRole).value<QIcon>().pixmap(24, 24).toImage();
    const QImage diagram = find(model, folder + QStringList{"Handshake"})
                               .data(Qt::DecorationRole).value<QIcon>().pixmap(24, 24).toImage();
    // Pins down which of the two is right: the interaction must match, pixel by pixel, the picture
    // that iconPath() gives for ElementType(0) in the same black. The inequality below would pass
    // even if the two were swapped.
    QCOMPARE(interaction, RhapsodyTreeModel::recolouredIcon(RhapsodyTreeModel::iconPath(ElementType(0)), QStringLiteral("#000000")).pixmap(24, 24).toImage());
    QVERIFY(interaction != diagram);
}

// Covers an SVG that does not exist, one that cannot be parsed and one without fill attributes.
// The first two must give an icon with no sizes rather than an error, the last one must still take
// the colour.
void TestRhapsodyTreeModel::iconFallback()
{
    // The fallback icon is made from the file itself; Qt reads an SVG icon's file twice on the
    // way and warns each time it cannot.
    const auto expectSvgWarning = [](const QString &message) {
        // Each call accounts for one message only, so two expected warnings need two identical
        // calls. They must be made before the icon is requested.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    };

    const QString missing = QStringLiteral(":/icons/no-such-icon.svg");
    expectSvgWarning(QStringLiteral("Cannot open file '%1', because: No such file or directory").arg(missing));
    const QIcon fromMissing = RhapsodyTreeModel::recolouredIcon(missing, QStringLiteral("#000000"));
    QVERIFY(fromMissing.availableSizes().isEmpty());
    QVERIFY(fromMissing.pixmap(16, 16).isNull());

    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.svg"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Cut off in the middle of an attribute, so the file opens but the XML parser runs into the
    // end of the document.
    file.write("<svg><path d=\"M0 0");
    file.close();
    expectSvgWarning(
        QStringLiteral("Cannot read file '%1', because: Premature end of document. (line 1)").arg(broken));
    const QIcon fromBroken = RhapsodyTreeModel::recolouredIcon(broken, QStringLiteral("#000000"));
    QVERIFY(fromBroken.availableSizes().isEmpty());

    // Without any fill attribute every path gets one, and an outline.
    const QString bare = dir.filePath(QStringLiteral("bare.svg"));
    QFile bareFile(bare);
    QVERIFY(bareFile.open(QIODevice::WriteOnly));
    bareFile.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                   "<path d=\"M4 4h16v16H4z\"/></svg>");
    bareFile.close();
    // Qt::green is #00ff00, the same colour that was passed in as a string.
    QCOMPARE(solidColour(RhapsodyTreeModel::recolouredIcon(bare, QStringLiteral("#00ff00")), 24),
             QColor(Qt::green));
}

// A new name is trimmed first and then refused if it is empty or equal to the old one. The
// comparison is case-sensitive, so " Track " changes nothing while "TRACK" is a real rename. Roles
// other than EditRole are refused.
void TestRhapsodyTreeModel::setData_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    const QStringList block{pimName, "P", "Track"};
    QTest::newRow("trimmed") << block << QVariant("  Lane \t") << int(Qt::EditRole) << true << "Lane";
    QTest::newRow("letter case only") << block << QVariant("TRACK") << int(Qt::EditRole) << true << "TRACK";
    QTest::newRow("blanks only") << block << QVariant("   ") << int(Qt::EditRole) << false << "Track";
    QTest::newRow("empty") << block << QVariant(QString()) << int(Qt::EditRole) << false << "Track";
    QTest::newRow("unchanged") << block << QVariant(" Track ") << int(Qt::EditRole) << false << "Track";
    QTest::newRow("display role") << block << QVariant("Lane") << int(Qt::DisplayRole) << false << "Track";
    // No row has this name, so find() returns an invalid index. The name column is not used in
    // this case because there is no element to compare.
    QTest::newRow("invalid index") << QStringList{"nowhere"} << QVariant("Lane") << int(Qt::EditRole) << false << "Track";
    QTest::newRow("attribute") << block + QStringList{"speed"} << QVariant("velocity") << int(Qt::EditRole) << true << "velocity";
}

// A refused edit must send no signal and leave the name alone. An accepted one sends dataChanged
// for a single index and elementRenamed with the element and its former name.
void TestRhapsodyTreeModel::setData()
{
    QFETCH(QStringList, path);
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    auto package = makePackage(QStringLiteral("P"));
    package->addClass(makeBlock(QStringLiteral("Aardvark")));
    package->addClass(makeBlock(QStringLiteral("Track"), {QStringLiteral("speed")}));
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({package}));
    const QModelIndex index = find(model, path);
    // Held as a shared pointer, together with the old name, because both are compared with the
    // signal's arguments after the edit.
    const RhapsodyElement::Ptr element = index.isValid() ? model.elementForIndex(index) : nullptr;
    const QString oldName = element ? element->name : QString();

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy renamed(&model, &RhapsodyTreeModel::elementRenamed);
    QCOMPARE(model.setData(index, value, role), accepted);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(renamed.count(), accepted ? 1 : 0);
    // Only block rows have a path of three names. The attribute's new name is checked further
    // down, once its edit is known to be accepted.
    if (element && path.size() == 3)
        QCOMPARE(element->name, name);
    if (!accepted)
        return;
    QCOMPARE(changed.first().at(0).toModelIndex(), index);
    QCOMPARE(changed.first().at(1).toModelIndex(), index);
    QCOMPARE(changed.first().at(2).value<QList<int>>(), (QList<int>{Qt::DisplayRole, Qt::EditRole}));
    QCOMPARE(renamed.first().at(0).value<RhapsodyElement::Ptr>(), element);
    QCOMPARE(renamed.first().at(1).toString(), oldName);
    QCOMPARE(element->name, name);
    QCOMPARE(index.data().toString(), name);
    // No new sort: the renamed node keeps its row.
    QCOMPARE(model.index(index.row(), 0, index.parent()), index);
    // A rename leaves the GUID alone, even though these test GUIDs were built from the old names,
    // so lookups by GUID keep working.
    QCOMPARE(element->guid, path.size() == 3 ? QStringLiteral("GUID Track") : QStringLiteral("GUID Track.speed"));
}

void TestRhapsodyTreeModel::addSubsystemWithoutProject()
{
    RhapsodyTreeModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    auto package = makePackage(QStringLiteral("New"), {QStringLiteral("B")});
    // The expected text has to be registered before the call; with no project there is nothing to
    // add to, so the model warns and returns.
    QTest::ignoreMessage(QtWarningMsg, "RhapsodyTreeModel::addSubsystem: No project loaded");
    model.addSubsystem(package);
    QCOMPARE(inserted.count(), 0);
    // Not marked: a later project holding it shows it uncoloured.
    model.setProject(makeProject({package}));
    QCOMPARE(find(model, {pimName, "New"}).data(newPackageRole), QVariant(false));
}

// Adding a package creates its folder if needed, puts the package into both project and tree, and
// builds its first level of rows at once. The packages added here have no nested packages, so the
// attached tester finds nothing to fetch during the insertion.
void TestRhapsodyTreeModel::addSubsystemCreatesFolders()
{
    RhapsodyTreeModel model;
    auto project = makeProject({makePackage(QStringLiteral("Zulu"), {QStringLiteral("B")})});
    setProjectChecked(model, project);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    auto first = makePackage(QStringLiteral("Radar_PSM"), {QStringLiteral("Echo")});
    QTest::ignoreMessage(QtDebugMsg, "RhapsodyTreeModel: Added new subsystem \"Radar_PSM\" to tree");
    model.addSubsystem(first);
    QCOMPARE(rowNames(model, model.index(0, 0)), (QStringList{pimName, psmName}));
    // The folder is announced first, as row 1 of the project after PIM, and the package second, as
    // row 0 of that folder. Views need the parent to exist before its child is inserted.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(0).toModelIndex(), find(model, {psmName}));
    QCOMPARE(inserted.at(1).at(1).toInt(), 0);

    auto second = makePackage(QStringLiteral("Lidar_PSM"), {QStringLiteral("Pulse")});
    model.addSubsystem(second);
    // The PSM folder exists by now, so this package costs one insertion, and it goes to the end
    // instead of its sorted place before Radar_PSM.
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(rowNames(model, find(model, {psmName})), (QStringList{"Radar_PSM", "Lidar_PSM"}));
    // The project has to hold the new packages as well, otherwise the tree would show something
    // the project does not contain.
    QCOMPARE(project->subsystems.size(), 3);
    QVERIFY(project->subsystems.contains(second));

    // Populated at once, one level deep.
    const QModelIndex radar = find(model, {psmName, "Radar_PSM"});
    QCOMPARE(rowNames(model, radar), QStringList{"Echo"});
    QVERIFY(model.itemForIndex(radar)->childrenLoaded);
    QCOMPARE(model.indexForGuid(first->guid), radar);

    // A project that had only PSM packages gets its PIM folder after the PSM one.
    RhapsodyTreeModel psmOnly;
    setProjectChecked(psmOnly, makeProject({makePackage(QStringLiteral("A_PSM"), {QStringLiteral("B")})}));
    psmOnly.addSubsystem(makePackage(QStringLiteral("Plain"), {QStringLiteral("C")}));
    QCOMPARE(rowNames(psmOnly, psmOnly.index(0, 0)), (QStringList{psmName, pimName}));
}

// A new package goes to the end of its folder, without sorting: Mike, Zulu, then Alpha. The next
// full load sorts by name again.
void TestRhapsodyTreeModel::addSubsystemAppendsToFolder()
{
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({makePackage(QStringLiteral("Zulu"), {QStringLiteral("B")}),
                                  makePackage(QStringLiteral("Mike"), {QStringLiteral("C")})}));
    // A persistent index is kept up to date by the model through correctly announced insertions;
    // if Zulu moved or its node were rebuilt, it would show here.
    const QPersistentModelIndex zulu = find(model, {pimName, "Zulu"});
    model.addSubsystem(makePackage(QStringLiteral("Alpha"), {QStringLiteral("A")}));
    QCOMPARE(rowNames(model, find(model, {pimName})), (QStringList{"Mike", "Zulu", "Alpha"}));
    QVERIFY(zulu.isValid());
    QCOMPARE(zulu.data().toString(), QStringLiteral("Zulu"));
}

// A package is refused if either its name or its GUID is already taken at the top level, which is
// why each of the first two cases repeats just one of them.
void TestRhapsodyTreeModel::addSubsystemRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("renamedTo");
    QTest::newRow("same name") << "Zulu" << "GUID other" << QString();
    QTest::newRow("same GUID") << "Yankee" << "GUID Zulu" << QString();
    // A package renamed in the tree holds its new name from then on.
    QTest::newRow("name given in the tree") << "Xray" << "GUID other" << "Xray";
}

// The project keeps the package it already holds; a node for the refused one would show
// work that no save or export keeps.
void TestRhapsodyTreeModel::addSubsystemRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, guid);
    QFETCH(QString, renamedTo);
    auto zulu = makePackage(QStringLiteral("Zulu"), {QStringLiteral("B")});
    auto project = makeProject({zulu});
    RhapsodyTreeModel model;
    setProjectChecked(model, project);
    // Renaming through setData() changes the element itself, so the check for duplicates must see
    // Xray and no longer Zulu.
    if (!renamedTo.isEmpty())
        QVERIFY(model.setData(find(model, {pimName, "Zulu"}), renamedTo, Qt::EditRole));
    const QString shownName = renamedTo.isEmpty() ? QStringLiteral("Zulu") : renamedTo;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    auto duplicate = makePackage(name, {QStringLiteral("Lost")});
    duplicate->guid = guid;
    // The warning must name the refused package and say "not added". In the case of an equal GUID
    // that name is Yankee and not that of the package already there.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^RhapsodyTreeModel::addSubsystem: .*\"%1\".*not added")
                                                .arg(name)));
    model.addSubsystem(duplicate);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(project->subsystems, QList<RhapsodySubsystem::Ptr>{zulu});
    QCOMPARE(rowNames(model, find(model, {pimName})), QStringList{shownName});
    // The package already there is not marked new.
    QCOMPARE(find(model, {pimName, shownName}).data(newPackageRole), QVariant(false));
    QVERIFY(!find(model, {pimName, shownName}).data(Qt::ForegroundRole).isValid());
}

// The mark is kept apart from the tree nodes, which clear() deletes. addSubsystem() also stored
// the package in the project, so it comes back with the second setProject() and is still marked.
void TestRhapsodyTreeModel::newPackageMarkSurvivesReset()
{
    auto fresh = makePackage(QStringLiteral("Fresh"), {QStringLiteral("B")});
    auto project = makeProject({makePackage(QStringLiteral("Old"), {QStringLiteral("C")})});
    RhapsodyTreeModel model;
    model.setProject(project);
    model.addSubsystem(fresh);
    model.clear();
    model.setProject(project);
    QCOMPARE(find(model, {pimName, "Fresh"}).data(newPackageRole), QVariant(true));
}

// A refresh replaces the rows below the package and keeps its own node: one removal of all old
// rows, one insertion of all new ones, then dataChanged for the package itself.
void TestRhapsodyTreeModel::refreshSubsystem()
{
    auto package = makePackage(QStringLiteral("P"), {QStringLiteral("Beta")});
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({package}));
    // A plain index may be used again after the refresh only because the package's node and its
    // row stay as they are. Indexes of its children would be stale.
    const QModelIndex node = find(model, {pimName, "P"});
    const QPersistentModelIndex folder = find(model, {pimName});

    package->addClass(makeBlock(QStringLiteral("alpha"), {QStringLiteral("x")}));
    package->addUseCase(make<RhapsodyUseCase>(QStringLiteral("Go")));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Three rows and not three elements: the blocks alpha and Beta, and the Use Cases folder
    // around the new use case.
    QTest::ignoreMessage(QtDebugMsg, "RhapsodyTreeModel: Refreshed subsystem \"P\" with 3 children");
    model.refreshSubsystem(package);

    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(0).toModelIndex(), node);
    // Last removed row 0, since Beta was the only one; the insertion below runs from 0 to 2.
    // Announcing other ranges would break the persistent indexes views keep.
    QCOMPARE(removed.first().at(2).toInt(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(0).toModelIndex(), node);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), 2);
    // The rows are sorted before they are inserted, so no change of layout needs to be announced
    // afterwards.
    QCOMPARE(layout.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), node);
    QCOMPARE(changed.first().at(2).value<QList<int>>(),
             (QList<int>{Qt::DisplayRole, Qt::DecorationRole, Qt::ForegroundRole}));
    QCOMPARE(rowNames(model, node), (QStringList{"alpha", "Beta", "Use Cases"}));
    QCOMPARE(rowNames(model, find(model, {pimName, "P", "alpha"})), QStringList{"x"});
    QVERIFY(folder.isValid());
}

// Refreshing a package whose rows were never fetched loads them at once and marks it loaded.
// Without the mark a later fetch would add the same rows again.
void TestRhapsodyTreeModel::refreshLazyPackage()
{
    auto nested = makePackage(QStringLiteral("Nested"), {QStringLiteral("Inner")});
    auto top = makePackage(QStringLiteral("Top"), {QStringLiteral("B")});
    top->addSubsystem(nested);
    RhapsodyTreeModel model;
    model.setProject(makeProject({top}));
    const QModelIndex node = find(model, {pimName, "Top", "Nested"});
    QVERIFY(!model.itemForIndex(node)->childrenLoaded);

    nested->addDiagram(makeDiagram(QStringLiteral("Map"), DiagramType::Class));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.refreshSubsystem(nested);
    // There were no rows to take away, and an empty range must not be announced as removed.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(rowNames(model, node), (QStringList{"Inner", "Map"}));
    QVERIFY(model.itemForIndex(node)->childrenLoaded);
    QVERIFY(!model.canFetchMore(node));

    // Checked by the tester from a fresh start, through the whole sequence.
    RhapsodyTreeModel checked;
    setProjectChecked(checked, makeProject({top}));
    nested->addClass(makeBlock(QStringLiteral("Later")));
    checked.refreshSubsystem(nested);
    QCOMPARE(rowNames(checked, find(checked, {pimName, "Top", "Nested"})), (QStringList{"Inner", "Later", "Map"}));
}

// The package keeps its node after losing all content, although a fresh load would leave it out.
// The old row is announced as removed, and no insertion is announced because there is nothing to
// insert.
void TestRhapsodyTreeModel::refreshPackageNowEmpty()
{
    auto package = makePackage(QStringLiteral("P"), {QStringLiteral("B")});
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({package}));
    package->classes.clear();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.refreshSubsystem(package);
    const QModelIndex node = find(model, {pimName, "P"});
    QVERIFY(node.isValid());
    QCOMPARE(model.rowCount(node), 0);
    QVERIFY(!model.hasChildren(node));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(layout.count(), 0);
}

// A refresh works only on nodes that exist. Without a tree the call does nothing and says nothing;
// with one, a package that has no node yet gets a warning and no rows change.
void TestRhapsodyTreeModel::refreshUnknownPackage()
{
    RhapsodyTreeModel empty;
    empty.refreshSubsystem(makePackage(QStringLiteral("P"))); // no tree: silent

    auto deep = makePackage(QStringLiteral("Deep"), {QStringLiteral("X")});
    auto nested = makePackage(QStringLiteral("Nested"), {QStringLiteral("Y")});
    nested->addSubsystem(deep);
    auto top = makePackage(QStringLiteral("Top"), {QStringLiteral("Z")});
    top->addSubsystem(nested);
    RhapsodyTreeModel model;
    // Loaded without a tester, so Nested stays unfetched and Deep inside it has no node, although
    // the project does contain it.
    model.setProject(makeProject({top}));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QTest::ignoreMessage(QtWarningMsg, "RhapsodyTreeModel::refreshSubsystem: Subsystem not found in tree: \"Deep\"");
    model.refreshSubsystem(deep);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
}

// Removing the mark by GUID clears the role and the colour, both on the package and on the block
// that took its colour from it. Only the package's own row is announced as changed.
void TestRhapsodyTreeModel::clearNewSubsystemMark()
{
    RhapsodyTreeModel model;
    setProjectChecked(model, makeProject({makePackage(QStringLiteral("Old"), {QStringLiteral("B")})}));
    auto fresh = makePackage(QStringLiteral("Fresh"), {QStringLiteral("C")});
    model.addSubsystem(fresh);
    const QModelIndex node = find(model, {pimName, "Fresh"});
    QVERIFY(node.data(Qt::ForegroundRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.clearNewSubsystemMark(fresh->guid);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), node);
    QCOMPARE(changed.first().at(1).toModelIndex(), node);
    // The two roles that depend on the mark. Name and icon are not part of the change, so they are
    // not listed.
    QCOMPARE(changed.first().at(2).value<QList<int>>(), (QList<int>{Qt::ForegroundRole, newPackageRole}));
    QCOMPARE(node.data(newPackageRole), QVariant(false));
    QVERIFY(!node.data(Qt::ForegroundRole).isValid());
    QVERIFY(!find(model, {pimName, "Fresh", "C"}).data(Qt::ForegroundRole).isValid());

    // Sent again even though the mark is gone; nothing for a GUID without node.
    model.clearNewSubsystemMark(fresh->guid);
    QCOMPARE(changed.count(), 2);
    model.clearNewSubsystemMark(QStringLiteral("GUID nowhere"));
    QCOMPARE(changed.count(), 2);
}

// Starts the tests under a QApplication, which QTreeView needs. The moc file has to be included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRhapsodyTreeModel)
#include "tst_rhapsodytreemodel.moc"
