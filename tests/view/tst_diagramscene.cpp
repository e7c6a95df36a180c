/*
 * Exercises DiagramScene through Qt Test: the project-wide class and type lookup, drawing of
 * packages, diagrams and single classes, stored positions, mouse clicks and drags, automatic
 * layout and the labels at line ends. Small helpers build a model in memory, a test hands it to a
 * scene, and the result is read back from the scene's items and its member fields. Tests that send
 * mouse events put the scene in a DiagramView and fit it first, since scene points can be turned
 * into viewport points only once the view has its final size and zoom. User positions pass through
 * DiagramPositionCache, a singleton shared by the tests, so each test counts on the reset done in
 * init().
 */
#include "view/DiagramScene.h"

#include "TestSupport.h"
#include "view/ScenePicture.h"
#include "model/DiagramPositionCache.h"
#include "model/RhapsodyAttribute.h"
#include "parser/ProjectLoader.h"
#include "view/BlockItem.h"
#include "view/DiagramView.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quillmar;

namespace {

// The GUID is stored exactly as given, with or without the "GUID " prefix, so that a test can
// choose either form.
RhapsodyClass::Ptr makeClass(const QString &guid, const QString &name)
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->guid = guid;
    cls->name = name;
    return cls;
}

// Class GUIDs are built from the package name and the class name: package "Domain" with class "A"
// gives "GUID Domain-A". Some tests write that text out, or its bare form "Domain-A", so a change
// to the pattern breaks them. Two packages of the same name would give equal GUIDs to classes of
// equal names.
RhapsodySubsystem::Ptr makePackage(const QString &guid, const QString &name, const QStringList &classNames = {})
{
    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->guid = guid;
    pkg->name = name;
    for (const QString &className : classNames)
        pkg->addClass(makeClass(QStringLiteral("GUID ") + name + QLatin1Char('-') + className, className));
    return pkg;
}

// Adds a one-way link that is stored on the source class alone. The target is named by GUID and
// not by pointer, so the scene has to find the target's block through that GUID.
void associate(const RhapsodyClass::Ptr &from, const RhapsodyClass::Ptr &to)
{
    RhapsodyClass::AssociationInfo assoc;
    assoc.guid = from->guid + QStringLiteral("->") + to->guid;
    assoc.targetGuid = to->guid;
    from->addAssociation(assoc);
}

// Takes pairs of model GUID and rectangle. The GUID serves as the label too, and the position is
// the rectangle's top left corner, so a test can compare a block's pos() with the rectangle it
// passed. An empty list gives a class diagram without items, and a caller may change the type
// afterwards.
RhapsodyDiagram::Ptr makeClassDiagram(const QList<QPair<QString, QRectF>> &placed)
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Overview");
    diagram->diagramType = DiagramType::Class;
    for (const auto &entry : placed) {
        DiagramItem item;
        item.id = QStringLiteral("item-") + entry.first;
        item.modelGuid = entry.first;
        item.label = entry.first;
        item.type = QStringLiteral("CGIClass");
        item.rect = entry.second;
        item.position = entry.second.topLeft();
        diagram->addItem(item);
    }
    return diagram;
}

// Filters the blocks out of everything on the scene, such as lines, labels and plain rectangles,
// from the bottom of the stacking order to the top. The scene owns the items, so the pointers
// dangle once it is cleared or shows something else.
QList<BlockItem *> blocksOf(const QGraphicsScene &scene)
{
    QList<BlockItem *> blocks;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *block = dynamic_cast<BlockItem *>(item))
            blocks.append(block);
    }
    return blocks;
}

// Returns the lowest block in the stacking order when several share the name, and null when there
// is none. The match is case-sensitive.
BlockItem *blockNamed(const QGraphicsScene &scene, const QString &name)
{
    for (BlockItem *block : blocksOf(scene)) {
        if (block->m_name == name)
            return block;
    }
    return nullptr;
}

// Builds the key under which a block's position is cached, for example "GUID P:GUID Domain-A". The
// package is part of it, so the same class can have another place in another package.
// layoutMovesNotStoredButDragIs checks that the scene writes this same form after a drag.
QString positionKey(const RhapsodySubsystem::Ptr &pkg, const RhapsodyClass::Ptr &cls)
{
    return pkg->guid + QLatin1Char(':') + cls->guid;
}

// Shows the view at a fixed size with the diagram fitted in; false when it never appears.
bool showFitted(DiagramView &view)
{
    view.resize(800, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    // Fitting comes after the window is exposed, because the zoom depends on the viewport's size.
    // Callers use mapFromScene only after this call; points mapped earlier would miss their
    // blocks.
    view.zoomToFit();
    return true;
}

// Walks depth first and puts a package before its children. Results are appended, so the caller
// passes an empty list to get just this tree.
void collectPackages(const QList<RhapsodySubsystem::Ptr> &from, QList<RhapsodySubsystem::Ptr> &into)
{
    for (const RhapsodySubsystem::Ptr &pkg : from) {
        into.append(pkg);
        collectPackages(pkg->subsystems, into);
    }
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with initTestCase() once at the
// start and init() before each test and each data row. A slot ending in _data is not a test
// itself: it supplies the rows for the slot of the same name without that ending.
class TestDiagramScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Scene core
    void construction();
    void globalIndexKeys_data();
    void globalIndexKeys();
    void globalIndexPrecedence();
    void clearSceneKeepsProject();
    void showClass();
    void displayDiagramNameOnlyBlocks();
    void setTool();
    void clicks_data();
    void clicks();
    void slotThatClearsTheScene_data();
    void slotThatClearsTheScene();
    void storedPositionsRoundTrip();
    void loadSkipsEmptyKeysAndReplacesCache();
    void fitToView();

    // Package diagram
    void emptyAndNullPackages();
    void positionPrecedence();
    void topLevelHasNoBlock();
    void zeroSizeItemsGiveNoGeometry();
    void gridForTwoLinkedClasses();
    void gridColumns_data();
    void gridColumns();
    void forceLayoutInvariants();
    void autoLayoutOff();
    void layoutMovesNotStoredButDragIs();
    void toolAppliesToPackageBlocks();
    void layoutAllBlocks();
    void examplePackagePicture();
    void endLabelsStepApart_data();
    void endLabelsStepApart();

private:
    // A member and not a local in initTestCase(), because the directory is deleted with its object
    // and has to last for the whole run.
    QTemporaryDir m_home;
};

void TestDiagramScene::initTestCase()
{
    // Repeated here because Qt Test calls init() for the test functions, not before
    // initTestCase().
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

// Cached positions would otherwise leak from one test to the next: layoutMovesNotStoredButDragIs,
// for one, begins by expecting an empty cache and later expects exactly one key in it.
void TestDiagramScene::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestDiagramScene::construction()
{
    DiagramScene scene;
    QCOMPARE(scene.backgroundBrush().color(), QColor(250, 250, 250));
    QCOMPARE(scene.m_currentTool, DiagramScene::Select);
    QVERIFY(scene.m_autoLayout);
    QCOMPARE(QString::fromLatin1(scene.metaObject()->className()), QStringLiteral("quillmar::DiagramScene"));
    // Pins Move to the value 1 and needs the enum to be registered with Qt's meta-object system,
    // or fromType would not compile.
    QCOMPARE(QMetaEnum::fromType<DiagramScene::DiagramTool>().valueToKey(1), "Move");
}

// "found" lists the keys that a lookup must resolve, "indexKeys" the keys the index really holds.
// A prefixed GUID is entered in both forms, while a bare one is entered once and its prefixed form
// is resolved during the lookup. The lower-case "guid 1234" does not count as prefixed, so it is
// treated as a bare id. The index keys have to be given in sorted order, digits before letters.
void TestDiagramScene::globalIndexKeys_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("indexKeys");

    QTest::newRow("prefixed") << "GUID 1234" << QStringList{"GUID 1234", "1234"}
                              << QStringList{"1234", "GUID 1234"};
    QTest::newRow("bare") << "1234" << QStringList{"1234", "GUID 1234"} << QStringList{"1234"};
    QTest::newRow("prefix is case-sensitive") << "guid 1234" << QStringList{"guid 1234", "GUID guid 1234"}
                                              << QStringList{"guid 1234"};
}

void TestDiagramScene::globalIndexKeys()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, found);
    QFETCH(QStringList, indexKeys);

    auto project = std::make_shared<RhapsodyProject>();
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"));
    auto cls = makeClass(stored, QStringLiteral("Block"));
    pkg->addClass(cls);
    // The type gets the same GUID as the class on purpose: both must be found under one key, which
    // works only if classes and types are indexed apart.
    auto type = std::make_shared<RhapsodyType>();
    type->guid = stored;
    type->name = QStringLiteral("Kind");
    pkg->addType(type);
    project->addSubsystem(pkg);

    DiagramScene scene;
    scene.setProject(project);
    for (const QString &key : found) {
        QCOMPARE(scene.findGlobalClass(key), cls);
        QCOMPARE(scene.findGlobalType(key), type);
    }
    QVERIFY(!scene.findGlobalClass(QStringLiteral("other")));
    QStringList keys = scene.m_globalClassIndex.keys();
    // Sorted so that the comparison does not depend on the order in which the index returns its
    // keys.
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, indexKeys);
    // The package name tables must hold the same forms of the key as the index; otherwise a class
    // could be found while its package name came back empty.
    for (const QString &key : indexKeys) {
        QCOMPARE(scene.m_classPackageNames.value(key), QStringLiteral("Domain"));
        QCOMPARE(scene.m_typePackageNames.value(key), QStringLiteral("Domain"));
    }
    QCOMPARE(scene.classPackageName(cls), QStringLiteral("Domain"));
    QCOMPARE(scene.typePackageName(type), QStringLiteral("Domain"));
}

void TestDiagramScene::globalIndexPrecedence()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto first = makePackage(QStringLiteral("GUID P1"), QStringLiteral("First"));
    auto second = makePackage(QStringLiteral("GUID P2"), QStringLiteral("Second"));
    auto nested = makePackage(QStringLiteral("GUID P3"), QStringLiteral("Nested"));
    // The prefixed class is added first and takes both "GUID K" and "K". The bare class then takes
    // over "K", its own exact GUID, and leaves "GUID K" alone.
    auto prefixed = makeClass(QStringLiteral("GUID K"), QStringLiteral("Prefixed"));
    auto bare = makeClass(QStringLiteral("K"), QStringLiteral("Bare"));
    auto duplicate = makeClass(QStringLiteral("GUID K"), QStringLiteral("Duplicate"));
    auto hidden = makeClass(QStringLiteral("GUID N"), QStringLiteral("Hidden"));
    first->addClass(prefixed);
    first->addClass(bare);
    nested->addClass(hidden);
    first->addSubsystem(nested);
    project->addSubsystem(first);

    DiagramScene scene;
    scene.setProject(project);
    // The exact key wins over the other form: the bare class took the key "K" later.
    QCOMPARE(scene.findGlobalClass(QStringLiteral("K")), bare);
    QCOMPARE(scene.findGlobalClass(QStringLiteral("GUID K")), prefixed);
    // A class in a nested package is found under neither form: the index covers the project's
    // direct packages and does not descend into their children.
    QVERIFY(!scene.findGlobalClass(QStringLiteral("GUID N")));
    QVERIFY(!scene.findGlobalClass(QStringLiteral("N")));

    // A later package's class with the same GUID replaces the earlier one, name included.
    second->addClass(duplicate);
    project->addSubsystem(second);
    // The project changed after the first call, so it is set again to build the index anew.
    scene.setProject(project);
    QCOMPARE(scene.findGlobalClass(QStringLiteral("GUID K")), duplicate);
    QCOMPARE(scene.classPackageName(duplicate), QStringLiteral("Second"));
    // The package name is looked up by GUID, not by object. The replaced class shares "GUID K"
    // with its duplicate, so it now reports the later package as well.
    QCOMPARE(scene.classPackageName(prefixed), QStringLiteral("Second"));
    QVERIFY(scene.classPackageName(RhapsodyClass::Ptr()).isEmpty());

    // A null project is valid input and empties the indexes; entries of the previous project must
    // not stay findable.
    scene.setProject(RhapsodyProject::Ptr());
    QVERIFY(scene.m_globalClassIndex.isEmpty());
    QVERIFY(scene.m_classPackageNames.isEmpty());
    QVERIFY(scene.m_globalTypeIndex.isEmpty());
}

void TestDiagramScene::clearSceneKeepsProject()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B"});
    project->addSubsystem(pkg);
    DiagramScene scene;
    scene.setProject(project);
    // Auto Layout and the tool are set away from their defaults, so that the checks after clearing
    // can tell a kept setting from one that was reset.
    scene.m_autoLayout = false;
    scene.setTool(DiagramScene::Move);
    scene.displayPackage(pkg);
    QCOMPARE(scene.m_blockItems.size(), 2);
    QCOMPARE(scene.m_currentSubsystem, pkg);

    scene.clearScene();
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.m_blockItems.isEmpty());
    QVERIFY(!scene.m_currentSubsystem);
    QVERIFY(!scene.m_currentDiagram);
    QVERIFY(!scene.m_domainViewActive);
    // The project, its index, the tool and the layout setting outlive a clear, whereas the items
    // and the records of what is being shown do not. Showing another package therefore needs no
    // new setProject().
    QCOMPARE(scene.m_project, project);
    QCOMPARE(scene.findGlobalClass(QStringLiteral("GUID Domain-A")), pkg->classes.first());
    QVERIFY(!scene.m_autoLayout);
    QCOMPARE(scene.m_currentTool, DiagramScene::Move);
    QVERIFY(scene.itemsBoundingRect().isEmpty());
    scene.setTool(DiagramScene::Select); // no items: nothing to change, no crash
}

void TestDiagramScene::showClass()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A"});
    const auto cls = pkg->classes.first();
    // Gives the class a stored place in its package. The single-class display must ignore it and
    // use the fixed point (50, 50).
    DiagramPositionCache::instance().setPosition(positionKey(pkg, cls), QPointF(400, 400));
    DiagramScene scene;
    scene.setTool(DiagramScene::Move);
    scene.showClass(cls);
    const QList<BlockItem *> blocks = blocksOf(scene);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first()->pos(), QPointF(50, 50));
    QCOMPARE(scene.m_blockItems.value(cls->guid), blocks.first());
    // The block stays fixed even under the Move tool and has no callback for position changes.
    // With no current package there would be nothing to build a position key from.
    QVERIFY(!(blocks.first()->flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(!scene.m_currentSubsystem);
    QVERIFY(!blocks.first()->m_positionChangedCallback);

    scene.showClass(RhapsodyClass::Ptr());
    QVERIFY(scene.items().isEmpty());
}

// These items carry no model GUID, so their blocks can only show the label. Of the four items two
// become blocks, "CGIClass" and "SysMLBlock"; the note has another type, and "cgiclass" fails
// because the type is compared with case.
void TestDiagramScene::displayDiagramNameOnlyBlocks()
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    DiagramItem block;
    block.label = QStringLiteral("Engine");
    block.type = QStringLiteral("CGIClass");
    block.position = QPointF(70, 30);
    DiagramItem sysml = block;
    sysml.label = QStringLiteral("Chassis");
    sysml.type = QStringLiteral("SysMLBlock");
    DiagramItem note = block;
    note.label = QStringLiteral("A note");
    note.type = QStringLiteral("CGINote");
    DiagramItem lower = block;
    lower.type = QStringLiteral("cgiclass");
    for (const DiagramItem &item : {block, sysml, note, lower})
        diagram->addItem(item);

    DiagramScene scene;
    scene.displayDiagram(diagram);
    QCOMPARE(scene.m_currentDiagram, diagram);
    const QList<BlockItem *> blocks = blocksOf(scene);
    QCOMPARE(blocks.size(), 2);
    // The map is keyed by class GUID, so blocks without a class are on the scene but not in the
    // map. Code that walks the map does not see them.
    QVERIFY(scene.m_blockItems.isEmpty());
    QVERIFY(!blocks.first()->rhapsodyClass());
    QCOMPARE(blockNamed(scene, QStringLiteral("Engine"))->pos(), QPointF(70, 30));

    scene.displayDiagram(RhapsodyDiagram::Ptr());
    QVERIFY(scene.items().isEmpty());
}

void TestDiagramScene::setTool()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B"});
    DiagramScene scene;
    scene.displayPackage(pkg);
    // A foreign item that starts out fixed: switching to Move must free the blocks and leave
    // everything else as it was.
    auto *other = scene.addRect(0, 0, 10, 10);
    other->setFlag(QGraphicsItem::ItemIsMovable, false);
    // Counts the movable blocks from the live scene at every call, so each check sees the flags as
    // they are at that moment.
    auto movable = [&] {
        int n = 0;
        for (BlockItem *block : blocksOf(scene))
            n += (block->flags() & QGraphicsItem::ItemIsMovable) ? 1 : 0;
        return n;
    };
    QCOMPARE(movable(), 0);
    scene.setTool(DiagramScene::Move);
    QCOMPARE(movable(), 2);
    QVERIFY(!(other->flags() & QGraphicsItem::ItemIsMovable));

    // The same tool again changes no flag.
    blocksOf(scene).first()->setFlag(QGraphicsItem::ItemIsMovable, false);
    // One flag was cleared by hand before this call. Setting the tool that is already active
    // returns without touching the items, so the count stays at 1 and does not go back to 2.
    scene.setTool(DiagramScene::Move);
    QCOMPARE(movable(), 1);

    scene.setTool(DiagramScene::Select);
    QCOMPARE(movable(), 0);
}

// "emitted" is the expected count for both signals, the single and the double click. Clicks are
// reported under the Select tool and only on a block; under Move a press is meant for dragging.
void TestDiagramScene::clicks_data()
{
    QTest::addColumn<bool>("nameOnly");
    QTest::addColumn<bool>("moveTool");
    QTest::addColumn<bool>("onBlock");
    QTest::addColumn<int>("emitted");

    QTest::newRow("class block") << false << false << true << 1;
    QTest::newRow("name-only block") << true << false << true << 1;
    QTest::newRow("move tool") << false << true << true << 0;
    QTest::newRow("empty space") << false << false << false << 0;
}

void TestDiagramScene::clicks()
{
    QFETCH(bool, nameOnly);
    QFETCH(bool, moveTool);
    QFETCH(bool, onBlock);
    QFETCH(int, emitted);

    DiagramScene scene;
    auto cls = makeClass(QStringLiteral("GUID C"), QStringLiteral("Clicked"));
    if (nameOnly) {
        // A block built from a name alone has no class behind it. It still reports clicks, but
        // with a null element.
        scene.addItem(new BlockItem(QStringLiteral("Label")));
    } else {
        scene.showClass(cls);
    }
    scene.addRect(QRectF(600, 600, 10, 10)); // room for a click on empty space
    if (moveTool)
        scene.setTool(DiagramScene::Move);

    DiagramView view(&scene);
    QVERIFY(showFitted(view));
    BlockItem *block = blocksOf(scene).first();
    // The empty point (590, 300) lies away from the block near the origin, yet inside the area
    // that the rectangle at (600, 600) adds to the scene, so it is visible after fitting.
    const QPoint target = onBlock ? view.mapFromScene(block->sceneBoundingRect().center())
                                  : view.mapFromScene(QPointF(590, 300));

    QSignalSpy clicked(&scene, &DiagramScene::elementClicked);
    QSignalSpy doubleClicked(&scene, &DiagramScene::elementDoubleClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, target);
    // Compared before the double click is sent, so that events belonging to the double click
    // cannot change this count.
    QCOMPARE(clicked.size(), emitted);
    // The press on empty space starts a pan, but the double click there is nothing of the
    // diagram's: the scene ignores it and leaves it to the widgets around the view.
    if (!onBlock)
        QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MouseDClick\" not accepted by receiving widget");
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, target);
    QCOMPARE(doubleClicked.size(), emitted);
    if (emitted) {
        const auto element = clicked.first().first().value<RhapsodyElement::Ptr>();
        const auto twice = doubleClicked.first().first().value<RhapsodyElement::Ptr>();
        if (nameOnly) {
            // A slot connected to these signals has to accept a null element, because a block
            // without a class sends one.
            QVERIFY(!element);
            QVERIFY(!twice);
        } else {
            // The signal carries the very object from the model, not a copy, so a receiver can
            // compare pointers to recognise the selection.
            QCOMPARE(element, std::static_pointer_cast<RhapsodyElement>(cls));
            QCOMPARE(twice, element);
        }
    }
}

void TestDiagramScene::slotThatClearsTheScene_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("click") << false;
    QTest::newRow("double click") << true;
}

void TestDiagramScene::slotThatClearsTheScene()
{
    QFETCH(bool, doubleClick);
    // The main window re-displays on selection, deleting the clicked block inside the emit.
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B", "C"});
    DiagramScene scene;
    scene.displayPackage(pkg);
    DiagramView view(&scene);
    QVERIFY(showFitted(view));

    int redisplays = 0;
    RhapsodyElement::Ptr received;
    // The element is taken by value, as a shared pointer, so it stays valid although
    // displayPackage() deletes the block that reported it.
    auto redisplay = [&](RhapsodyElement::Ptr element) {
        received = element;
        ++redisplays;
        scene.displayPackage(pkg);
    };
    connect(&scene, &DiagramScene::elementClicked, &scene, redisplay);
    connect(&scene, &DiagramScene::elementDoubleClicked, &scene, redisplay);
    // The target is computed once and used again after the scene was rebuilt. That works because
    // the model and the cached positions do not change, so the layout puts the second class back
    // in the same place.
    const QPoint target = view.mapFromScene(scene.m_blockItems.value(pkg->classes.at(1)->guid)->sceneBoundingRect().center());
    if (doubleClick)
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, target);
    else
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, target);
    // No exact count is asked for, so that it does not matter whether a double click is also
    // reported as a single one.
    QVERIFY(redisplays >= 1);
    QCOMPARE(received, std::static_pointer_cast<RhapsodyElement>(pkg->classes.at(1)));
    // Three and not six: showing the package again replaces the old blocks instead of adding to
    // them.
    QCOMPARE(blocksOf(scene).size(), 3);
    // The new blocks still answer clicks.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, target, 200);
    QCOMPARE(received, std::static_pointer_cast<RhapsodyElement>(pkg->classes.at(1)));
}

// Saves three points, puts other content in the cache and loads the file back. The points cover a
// fraction, a negative value and (0, 0), which must be kept as a real position and not be taken
// for a missing one.
void TestDiagramScene::storedPositionsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    cache.setPosition(QStringLiteral("GUID P:GUID A"), QPointF(12.5, -3.25));
    cache.setPosition(QStringLiteral("state:GUID S"), QPointF(100, 200));
    cache.setPosition(QStringLiteral("GUID P:B"), QPointF(0, 0));
    const QHash<QString, QPointF> saved = cache.positions();
    {
        // The inner scope ends the life of the settings object, which writes its values to the
        // file before the next one opens the same path.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("DiagramPositions"));
        // Stands for an entry left by an earlier, longer save. Saving three positions writes the
        // indexes 0 to 2, so this one goes away only if the whole group is removed first. The
        // "geometry" value outside the group must survive.
        settings.setValue(QStringLiteral("pos_7_key"), QStringLiteral("stale"));
        settings.endGroup();
        settings.setValue(QStringLiteral("geometry"), QStringLiteral("kept"));
        DiagramScene::saveCustomPositions(settings);
    }
    cache.clear();
    // Loading has to replace the cache and not merge into it, so this point must be gone
    // afterwards.
    cache.setPosition(QStringLiteral("left over"), QPointF(1, 1));
    {
        QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("DiagramPositions/count")).toInt(), 3);
        QVERIFY(!settings.contains(QStringLiteral("DiagramPositions/pos_7_key")));
        QCOMPARE(settings.value(QStringLiteral("geometry")).toString(), QStringLiteral("kept"));
        DiagramScene::loadCustomPositions(settings);
    }
    QCOMPARE(cache.positions(), saved);

    // An empty cache leaves only the count, whatever an earlier save wrote.
    cache.clear();
    QByteArray first;
    {
        QSettings settings(path, QSettings::IniFormat);
        DiagramScene::saveCustomPositions(settings);
        settings.beginGroup(QStringLiteral("DiagramPositions"));
        QCOMPARE(settings.allKeys(), QStringList{QStringLiteral("count")});
        QCOMPARE(settings.value(QStringLiteral("count")).toInt(), 0);
    }
}

// Of the three entries the first lacks its y and the last its x, and both read as 0. The middle
// one has an empty key and is dropped, without ending the loop before the third.
void TestDiagramScene::loadSkipsEmptyKeysAndReplacesCache()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("DiagramPositions"));
    settings.setValue(QStringLiteral("count"), 3);
    settings.setValue(QStringLiteral("pos_0_key"), QStringLiteral("a"));
    settings.setValue(QStringLiteral("pos_0_x"), 5.5);
    settings.setValue(QStringLiteral("pos_1_key"), QString());
    settings.setValue(QStringLiteral("pos_1_x"), 9);
    settings.setValue(QStringLiteral("pos_2_key"), QStringLiteral("c"));
    settings.setValue(QStringLiteral("pos_2_y"), 7);
    settings.endGroup();
    DiagramPositionCache::instance().setPosition(QStringLiteral("old"), QPointF(1, 2));

    DiagramScene::loadCustomPositions(settings);
    const QHash<QString, QPointF> expected{{QStringLiteral("a"), QPointF(5.5, 0)},
                                           {QStringLiteral("c"), QPointF(0, 7)}};
    QCOMPARE(DiagramPositionCache::instance().positions(), expected);

    // Settings without any stored positions still clear the cache, which at this point holds "a"
    // and "c" from the load before.
    QSettings none(dir.filePath(QStringLiteral("empty.ini")), QSettings::IniFormat);
    DiagramScene::loadCustomPositions(none);
    QVERIFY(DiagramPositionCache::instance().positions().isEmpty());
}

void TestDiagramScene::fitToView()
{
    DiagramScene scene;
    QGraphicsView view(&scene);
    view.resize(400, 300);
    // A null view is accepted and ignored. The identity check below shows that an empty scene
    // leaves the zoom alone too, since there is no area to fit.
    scene.fitToView(nullptr);
    scene.fitToView(&view); // empty scene: nothing
    QVERIFY(view.transform().isIdentity());
    scene.showClass(makeClass(QStringLiteral("GUID A"), QStringLiteral("A")));
    scene.fitToView(&view);
    QVERIFY(!view.transform().isIdentity());
}

// Null and empty differ in one thing: an empty package becomes the current one although it draws
// nothing, while null leaves no current package at all.
void TestDiagramScene::emptyAndNullPackages()
{
    DiagramScene scene;
    scene.displayPackage(RhapsodySubsystem::Ptr());
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.itemsBoundingRect().isEmpty());
    QVERIFY(!scene.m_currentSubsystem);

    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Empty"));
    scene.displayPackage(pkg);
    QCOMPARE(scene.m_currentSubsystem, pkg);
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.itemsBoundingRect().isEmpty());
}

void TestDiagramScene::positionPrecedence()
{
    // A and B are drawn by the class diagram (A by its bare id), C only has a stored
    // position, D has neither, and E has both: the stored point wins.
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B", "C", "D", "E"});
    const auto &cls = pkg->classes;
    pkg->addDiagram(makeClassDiagram({{QStringLiteral("Domain-A"), QRectF(10, 20, 100, 50)},
                                      {cls.at(1)->guid, QRectF(200, 20, 100, 50)},
                                      {cls.at(4)->guid, QRectF(400, 20, 100, 50)}}));
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    cache.setPosition(positionKey(pkg, cls.at(2)), QPointF(300, 300));
    cache.setPosition(positionKey(pkg, cls.at(4)), QPointF(500, 500));

    DiagramScene scene;
    scene.displayPackage(pkg);
    QCOMPARE(blocksOf(scene).size(), 4);
    QCOMPARE(blockNamed(scene, QStringLiteral("A"))->pos(), QPointF(10, 20));
    QCOMPARE(blockNamed(scene, QStringLiteral("B"))->pos(), QPointF(200, 20));
    QCOMPARE(blockNamed(scene, QStringLiteral("C"))->pos(), QPointF(300, 300));
    // Once a class diagram supplies geometry, a class with neither a place in it nor a stored
    // position gets no block at all, and so has no entry in the map either.
    QVERIFY(!blockNamed(scene, QStringLiteral("D")));
    QCOMPARE(blockNamed(scene, QStringLiteral("E"))->pos(), QPointF(500, 500));
    QCOMPARE(scene.m_blockItems.size(), 4);
    QVERIFY(!scene.m_blockItems.contains(cls.at(3)->guid));
    // The diagram's geometry switches the automatic layout off.
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-50, -50, 50, 50));

    // A diagram of another type, or an empty one, is not the class diagram.
    auto other = makePackage(QStringLiteral("GUID Q"), QStringLiteral("Other"), {"A"});
    auto useCases = makeClassDiagram({{other->classes.first()->guid, QRectF(10, 20, 100, 50)}});
    // The use case diagram does contain a rectangle for the class, so a block at (10, 20) would
    // show that the type had been ignored.
    useCases->diagramType = DiagramType::UseCase;
    auto empty = makeClassDiagram({});
    other->addDiagram(useCases);
    other->addDiagram(empty);
    scene.m_autoLayout = false;
    scene.displayPackage(other);
    // Without a class diagram the block gets the grid, also with Auto Layout off.
    QCOMPARE(blocksOf(scene).first()->pos(), QPointF(50, 50));
}

// Four entries give two blocks. The class named exactly "TopLevel" is left out and the null entry
// is skipped, while "toplevel" in lower case is an ordinary class.
void TestDiagramScene::topLevelHasNoBlock()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"TopLevel", "A", "toplevel"});
    pkg->classes.append(RhapsodyClass::Ptr());
    DiagramScene scene;
    scene.displayPackage(pkg);
    QCOMPARE(blocksOf(scene).size(), 2);
    QVERIFY(!blockNamed(scene, QStringLiteral("TopLevel")));
    QVERIFY(blockNamed(scene, QStringLiteral("toplevel")));
}

void TestDiagramScene::zeroSizeItemsGiveNoGeometry()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B"});
    // The first item has a width of 0 and the second has no model GUID, so neither counts as
    // geometry. If the first did count, A would be at (300, 300) and B would have no block.
    pkg->addDiagram(makeClassDiagram({{pkg->classes.at(0)->guid, QRectF(300, 300, 0, 40)},
                                      {QString(), QRectF(100, 100, 50, 50)}}));
    DiagramScene scene;
    scene.displayPackage(pkg);
    // No geometry: both classes get blocks, laid out by the grid.
    QCOMPARE(blocksOf(scene).size(), 2);
    QCOMPARE(scene.m_blockItems.value(pkg->classes.at(0)->guid)->pos(), QPointF(50, 50));
}

void TestDiagramScene::gridForTwoLinkedClasses()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"Vehicle", "Engine"});
    associate(pkg->classes.at(0), pkg->classes.at(1));
    DiagramScene scene;
    scene.displayPackage(pkg);
    BlockItem *first = scene.m_blockItems.value(pkg->classes.at(0)->guid);
    BlockItem *second = scene.m_blockItems.value(pkg->classes.at(1)->guid);
    QCOMPARE(first->pos(), QPointF(50, 50));
    // The next column starts after the width of the first block plus a gap of 50: a block 120 wide
    // would put the second at x = 220. A link between just two classes does not change this
    // arrangement.
    QCOMPARE(second->pos(), QPointF(50 + first->boundingRect().width() + 50, 50));
}

// The column count grows with the number of blocks and is held between 2 and 8. The test computes
// the expected places from the "columns" value given here.
void TestDiagramScene::gridColumns_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::newRow("1 block: two columns at least") << 1 << 2;
    QTest::newRow("20 blocks") << 20 << 6;
    QTest::newRow("100 blocks: eight at most") << 100 << 8;
}

void TestDiagramScene::gridColumns()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QStringList names;
    // Names get 0, 8 or 16 extra letters in turn, so the blocks differ in width and a column's
    // width has to come from its widest member.
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("Block%1").arg(i) + QString(i % 3, QLatin1Char('x')).repeated(8));
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), names);
    // An attribute on every fourth class keeps the blocks from being all alike, so that row
    // heights are put to the test as well.
    for (int i = 0; i < count; i += 4)
        pkg->classes.at(i)->addAttribute(std::make_shared<RhapsodyAttribute>());
    DiagramScene scene;
    scene.displayPackage(pkg);

    // Collected in the order of the classes, because the expected cell of a block follows from its
    // index in the model.
    QList<BlockItem *> blocks;
    for (const auto &cls : pkg->classes)
        blocks.append(scene.m_blockItems.value(cls->guid));
    // Rounds up, so a partly filled last row counts: 20 blocks in 6 columns give (20 + 5) / 6 = 4
    // rows, and 100 in 8 give 107 / 8 = 13.
    const int rows = (count + columns - 1) / columns;
    QList<double> xs(columns, 50), ys(rows, 50);
    for (int c = 1; c < columns; ++c) {
        double widest = 0;
        // Steps down the column to the left, starting at index c - 1 and adding the column count
        // each time. A column begins where the widest block of the one before it ends, plus 50.
        for (int i = c - 1; i < count; i += columns)
            widest = std::max(widest, blocks.at(i)->boundingRect().width());
        xs[c] = xs[c - 1] + widest + 50;
    }
    for (int r = 1; r < rows; ++r) {
        double tallest = 0;
        for (int i = (r - 1) * columns; i < std::min(count, r * columns); ++i)
            tallest = std::max(tallest, blocks.at(i)->boundingRect().height());
        // Rows are 40 apart, measured from the tallest block of the row above, while columns are
        // 50 apart.
        ys[r] = ys[r - 1] + tallest + 40;
    }
    // Cells fill row by row: with 6 columns, block 13 is in column 13 % 6 = 1 and row 13 / 6 = 2.
    for (int i = 0; i < count; ++i)
        QCOMPARE(blocks.at(i)->pos(), QPointF(xs[i % columns], ys[i / columns]));
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect().adjusted(-50, -50, 50, 50));
}

void TestDiagramScene::forceLayoutInvariants()
{
    // A chain with a base class and a star, with the links' GUIDs in both forms.
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names.append(QStringLiteral("Block%1").arg(i));
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), names);
    const auto &cls = pkg->classes;
    for (int i = 1; i < 10; ++i)
        associate(cls.at(i - 1), cls.at(i));
    for (int i = 11; i < 20; ++i) {
        RhapsodyClass::AssociationInfo assoc;
        // The star's links name their target without the prefix, as "Domain-Block10", while the
        // chain uses the full GUID. Both forms must lead to the same block, or the star's arms
        // would be treated as unlinked.
        assoc.targetGuid = DiagramScene::unprefixedGuid(cls.at(10)->guid);
        cls.at(i)->addAssociation(assoc);
    }
    cls.at(25)->addBaseClassGuid(cls.at(24)->guid);

    // Lays the package out in a fresh scene and fills in the positions in class order. The result
    // is false when two blocks overlap, a coordinate is not finite or the scene rectangle lacks
    // its margin. Blocks that merely touch are allowed, since intersects() is false for a shared
    // edge.
    auto layoutOnce = [&](QList<QPointF> &positions) {
        DiagramScene scene;
        scene.displayPackage(pkg);
        QList<BlockItem *> blocks;
        for (const auto &c : cls)
            blocks.append(scene.m_blockItems.value(c->guid));
        positions.clear();
        for (BlockItem *block : blocks)
            positions.append(block->pos());
        // No two blocks overlap once the overlap passes are done.
        for (int a = 0; a < blocks.size(); ++a) {
            for (int b = a + 1; b < blocks.size(); ++b) {
                if (blocks.at(a)->sceneBoundingRect().intersects(blocks.at(b)->sceneBoundingRect()))
                    return false;
            }
        }
        for (const QPointF &p : positions) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
        }
        return scene.sceneRect() == scene.itemsBoundingRect().adjusted(-50, -50, 50, 50);
    };
    QList<QPointF> first, second;
    QVERIFY(layoutOnce(first));
    QVERIFY(layoutOnce(second));
    // Two runs on the same model must agree, so the layout may not depend on random numbers or on
    // where objects lie in memory.
    QCOMPARE(first, second);
    // Linked blocks end nearer each other than the spread of the whole layout.
    auto distance = [&](int a, int b) { return QLineF(first.at(a), first.at(b)).length(); };
    double farthest = 0;
    for (int a = 0; a < first.size(); ++a)
        for (int b = a + 1; b < first.size(); ++b)
            farthest = std::max(farthest, distance(a, b));
    // Exact places are not fixed here, only the effect of the links: neighbours in the chain, and
    // below the star's centre and one arm, are less than half the largest distance apart.
    QVERIFY(distance(0, 1) < farthest / 2);
    QVERIFY(distance(10, 15) < farthest / 2);

    // Three linked blocks stay at or beyond (50, 50) after the force iterations.
    auto small = makePackage(QStringLiteral("GUID S"), QStringLiteral("Small"), {"A", "B", "C"});
    associate(small->classes.at(0), small->classes.at(1));
    associate(small->classes.at(1), small->classes.at(2));
    DiagramScene scene;
    scene.displayPackage(small);
    for (BlockItem *block : blocksOf(scene)) {
        // The small tolerance allows for rounding when the blocks are shifted to the margin.
        QVERIFY(block->pos().x() >= 50 - 1e-9);
        QVERIFY(block->pos().y() >= 50 - 1e-9);
    }

    // One block goes to (50, 50); none is a no-op.
    scene.clearScene();
    auto *single = scene.createBlockItem(makeClass(QStringLiteral("GUID X"), QStringLiteral("X")), QPointF(500, 9));
    scene.layoutForceDirected({single});
    QCOMPARE(single->pos(), QPointF(50, 50));
    scene.layoutForceDirected({});
}

// B has a stored point and therefore takes no grid cell: A and C stand side by side as if B did
// not exist, and C starts right after the width of A plus 50.
void TestDiagramScene::autoLayoutOff()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B", "C"});
    DiagramPositionCache::instance().setPosition(positionKey(pkg, pkg->classes.at(1)), QPointF(640, 480));
    DiagramScene scene;
    scene.m_autoLayout = false;
    scene.displayPackage(pkg);
    // Blocks without a place get the grid, never a stack at the origin; the user's stays.
    BlockItem *a = scene.m_blockItems.value(pkg->classes.at(0)->guid);
    BlockItem *c = scene.m_blockItems.value(pkg->classes.at(2)->guid);
    QCOMPARE(a->pos(), QPointF(50, 50));
    QCOMPARE(c->pos(), QPointF(50 + a->boundingRect().width() + 50, 50));
    QCOMPARE(scene.m_blockItems.value(pkg->classes.at(1)->guid)->pos(), QPointF(640, 480));

    // With Auto Layout on, the same: the layout places only blocks without a place.
    scene.m_autoLayout = true;
    scene.displayPackage(pkg);
    QCOMPARE(scene.m_blockItems.value(pkg->classes.at(0)->guid)->pos(), QPointF(50, 50));
    QCOMPARE(scene.m_blockItems.value(pkg->classes.at(1)->guid)->pos(), QPointF(640, 480));
}

void TestDiagramScene::layoutMovesNotStoredButDragIs()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A", "B", "C", "D"});
    associate(pkg->classes.at(0), pkg->classes.at(1));
    DiagramScene scene;
    scene.setTool(DiagramScene::Move);
    scene.displayPackage(pkg);
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    // The layout has moved the blocks by now, yet nothing may be stored. Otherwise computed places
    // would be taken for the user's own, and the package would not be laid out afresh again.
    QVERIFY(!cache.hasPositions());

    BlockItem *block = scene.m_blockItems.value(pkg->classes.at(2)->guid);
    DiagramView view(&scene);
    QVERIFY(showFitted(view));
    const QPointF before = block->pos();
    const QPoint grab = view.mapFromScene(block->sceneBoundingRect().center());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, grab);
    // A move event names no button of its own; the held button goes into the second button
    // argument. Qt drags an item only while the left button is reported there, so without it the
    // block would stay where it is.
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(40, 25), view.viewport()->mapToGlobal(grab + QPoint(40, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, grab + QPoint(40, 25));
    QVERIFY(block->pos() != before);
    const QString key = positionKey(pkg, pkg->classes.at(2));
    // Exactly one key: dragging C stores C alone, not the places the layout gave to the other
    // blocks.
    QCOMPARE(cache.positions().keys(), QStringList{key});
    QCOMPARE(cache.position(key), block->pos());

    // The stored point is used the next time the package is shown.
    scene.m_autoLayout = false;
    // Copied now, because displayPackage() below deletes the block this pointer refers to.
    const QPointF dragged = block->pos();
    scene.displayPackage(pkg);
    QCOMPARE(scene.m_blockItems.value(pkg->classes.at(2)->guid)->pos(), dragged);
}

// The tool is chosen before the blocks exist, so new blocks have to take their movable flag from
// the current tool when they are created. setTool() alone reaches only the blocks already on the
// scene.
void TestDiagramScene::toolAppliesToPackageBlocks()
{
    auto pkg = makePackage(QStringLiteral("GUID P"), QStringLiteral("Domain"), {"A"});
    DiagramScene scene;
    scene.setTool(DiagramScene::Move);
    scene.displayPackage(pkg);
    QVERIFY(blocksOf(scene).first()->flags() & QGraphicsItem::ItemIsMovable);
    scene.setTool(DiagramScene::Select);
    scene.displayPackage(pkg);
    QVERIFY(!(blocksOf(scene).first()->flags() & QGraphicsItem::ItemIsMovable));
}

void TestDiagramScene::layoutAllBlocks()
{
    DiagramScene scene;
    scene.layoutAllBlocks(); // nothing on the scene
    // A plain rectangle among the items: the layout has to pick out the blocks and pass over
    // everything else.
    scene.addRect(0, 0, 5, 5);
    auto *a = scene.createBlockItem(makeClass(QStringLiteral("GUID A"), QStringLiteral("A")), QPointF(900, 900));
    auto *b = scene.createBlockItem(makeClass(QStringLiteral("GUID B"), QStringLiteral("B")), QPointF(900, 900));
    scene.layoutAllBlocks();
    QList<QPointF> positions{a->pos(), b->pos()};
    // Sorted by x because the test does not fix which of the two blocks comes first, only that one
    // is at (50, 50) and the other is in the same row.
    std::sort(positions.begin(), positions.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    QCOMPARE(positions.first(), QPointF(50, 50));
    QCOMPARE(positions.last().y(), 50.0);
}

void TestDiagramScene::examplePackagePicture()
{
    ProjectLoader loader;
    // Has to come before the load, since init() makes any warning that was not announced fail the
    // test.
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
    QList<RhapsodySubsystem::Ptr> packages;
    collectPackages(loader.project()->subsystems, packages);
    RhapsodySubsystem::Ptr largest;
    for (const RhapsodySubsystem::Ptr &pkg : packages) {
        // Strictly greater, so the first of several equally large packages wins and the same one
        // is drawn each time.
        if (!largest || pkg->classes.size() > largest->classes.size())
            largest = pkg;
    }
    QVERIFY(largest);

    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displayPackage(largest);
    const QList<BlockItem *> blocks = blocksOf(scene);
    QVERIFY(!blocks.isEmpty());
    for (BlockItem *block : blocks)
        QVERIFY(block->rhapsodyClass());

    QVERIFY(test::saveScenePicture(scene, QStringLiteral("package-diagram.png")));
}

namespace {

// Picks out the simple text items from the bottom of the stacking order to the top. Items of equal
// depth are stacked in the order they were added, which is why the caller can take the first entry
// as the oldest label.
QList<QGraphicsSimpleTextItem *> endLabels(const DiagramScene &scene)
{
    QList<QGraphicsSimpleTextItem *> labels;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *label = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            labels.append(label);
    }
    return labels;
}

} // namespace

// Labels at one line end step apart wherever they stand, also where they reach over a tile
// of the scene; labels of removed connections or of a cleared scene no longer push a new one.
void TestDiagramScene::endLabelsStepApart_data()
{
    // "end" is the point where the line meets a block and "next" is another point on the line,
    // which gives its direction. The rows cover both orientations, a line running leftwards and
    // negative coordinates with fractions.
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QPointF>("next");
    QTest::newRow("flat") << QPointF(10, 10) << QPointF(200, 10);
    QTest::newRow("flat, leftwards") << QPointF(150, 130) << QPointF(-60, 130);
    QTest::newRow("upright, across tiles") << QPointF(120, -20) << QPointF(120, 300);
    QTest::newRow("far out, negative") << QPointF(-5000.5, -3000.25) << QPointF(-5000.5, -2000);
}

void TestDiagramScene::endLabelsStepApart()
{
    QFETCH(QPointF, end);
    QFETCH(QPointF, next);
    DiagramScene scene;
    scene.addMultiplicityLabel(end, next, QStringLiteral("0..*"), nullptr);
    // Kept as a copy of the rectangle, because the label itself is deleted further down. It is the
    // place a label takes when nothing is in its way.
    const QRectF first = endLabels(scene).first()->sceneBoundingRect();
    scene.addMultiplicityLabel(end, next, QStringLiteral("0..*"), nullptr);
    scene.addRoleLabel(end, next, QStringLiteral("itsWheel"), nullptr);
    scene.addRoleLabel(end, next, QStringLiteral("itsWheel"), nullptr);
    const QList<QGraphicsSimpleTextItem *> labels = endLabels(scene);
    QCOMPARE(labels.size(), 4);
    // Room is made by placing the new label elsewhere; a label that already stands is not moved.
    QCOMPARE(labels.first()->sceneBoundingRect(), first);
    for (int i = 0; i < labels.size(); ++i) {
        for (int j = i + 1; j < labels.size(); ++j)
            QVERIFY2(!labels.at(i)->sceneBoundingRect().intersects(labels.at(j)->sceneBoundingRect()),
                     qPrintable(QStringLiteral("%1 covers %2").arg(i).arg(j)));
    }

    scene.removeConnectionItems();
    QVERIFY(endLabels(scene).isEmpty());
    scene.addMultiplicityLabel(end, next, QStringLiteral("0..*"), nullptr);
    // The new label takes the same place as the very first one. A remembered area of a deleted
    // label would have pushed it aside, so removing the connections has to forget those areas too,
    // and the check after clearScene() asks the same of that path.
    QCOMPARE(endLabels(scene).first()->sceneBoundingRect(), first);

    scene.clearScene();
    scene.addMultiplicityLabel(end, next, QStringLiteral("0..*"), nullptr);
    QCOMPARE(endLabels(scene).first()->sceneBoundingRect(), first);
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDiagramScene)
#include "tst_diagramscene.moc"
