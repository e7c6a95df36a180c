/*
 * Checks the three overview drawings of DiagramScene: domain dependencies, type hierarchy and
 * build sets. Most tests build a small model in memory with the helpers below, hand it to the
 * scene with setProject, call one display function and then read the drawn items back out of the
 * scene. Besides the items, the tests read scene members such as m_packageItems,
 * m_domainConnections and m_domainViewActive directly, so renaming those breaks this code.
 * Expected positions, sizes and colours are written as exact numbers, which means a change to the
 * layout has to be repeated here. Two tests load project files from disk instead.
 */
#include "view/DiagramScene.h"

#include "ScenePicture.h"
#include "TestSupport.h"
#include "model/LdmPatternDetector.h"
#include "model/RhapsodyAttribute.h"
#include "parser/ProjectLoader.h"
#include "view/DiagramView.h"
#include "view/PackageItem.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace quillmar;

namespace {

RhapsodySubsystem::Ptr makePackage(const QString &guid, const QString &name, const QStringList &stereotypes = {})
{
    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->guid = guid;
    pkg->name = name;
    pkg->stereotypes = stereotypes;
    return pkg;
}

// Hands back the new block so that a test can hang attributes or associations on it. The GUID may
// be null, which domainArrowTargets uses to build a block that no reference may reach.
RhapsodyClass::Ptr addBlock(const RhapsodySubsystem::Ptr &pkg, const QString &guid, const QString &name)
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->guid = guid;
    cls->name = name;
    pkg->classes.append(cls);
    return cls;
}

// The base is given as a type name, not as a GUID: typeHierarchyArrows passes "Base" for the type
// whose GUID is "t-base". Left out, it is an empty string, so the type has no base.
RhapsodyType::Ptr addType(const RhapsodySubsystem::Ptr &pkg, const QString &guid, const QString &name, TypeKind kind,
                          const QString &base = QString())
{
    auto type = std::make_shared<RhapsodyType>();
    type->guid = guid;
    type->name = name;
    type->kind = kind;
    type->baseType = base;
    pkg->types.append(type);
    return type;
}

// The type name is the same "T" for each attribute, so only the GUID can lead to the target. The
// attribute's own name comes from the count before the append: a0, then a1.
void addAttribute(const RhapsodyClass::Ptr &cls, const QString &typeGuid)
{
    auto attr = std::make_shared<RhapsodyAttribute>();
    attr->name = QStringLiteral("a%1").arg(cls->attributes.size());
    attr->type = TypeReference(QStringLiteral("T"), typeGuid);
    cls->attributes.append(attr);
}

// The GUID is numbered per block, so the first association of two different blocks would be
// "assoc0" both times. That is enough here because the tests look only at the target.
void addAssociation(const RhapsodyClass::Ptr &cls, const QString &targetGuid)
{
    RhapsodyClass::AssociationInfo assoc;
    assoc.guid = QStringLiteral("assoc%1").arg(cls->associations.size());
    assoc.targetGuid = targetGuid;
    cls->associations.append(assoc);
}

// Takes the top-level packages only. Nested ones must already sit in the subsystems list of their
// parent.
RhapsodyProject::Ptr makeProject(const QList<RhapsodySubsystem::Ptr> &packages)
{
    auto project = std::make_shared<RhapsodyProject>();
    project->name = QStringLiteral("Vehicle");
    project->subsystems = packages;
    return project;
}

// Picks items by dynamic_cast, so subclasses of T are found too and items of other kinds are
// skipped. Ascending order means bottom of the stack first, and siblings with the same z value
// come in insertion order; buildSetsBoxes relies on this when it indexes its two texts.
template <typename T>
QList<T *> itemsOf(const QGraphicsScene &scene)
{
    QList<T *> found;
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *t = dynamic_cast<T *>(item))
            found.append(t);
    }
    return found;
}

// Package boxes in the order they were added.
QList<PackageItem *> boxesOf(const QGraphicsScene &scene)
{
    QList<PackageItem *> boxes = itemsOf<PackageItem>(scene);
    // Sorts by y, then by x, which gives reading order: (290, 50) comes before (50, 230). This
    // equals the order of adding only because the grids are filled row by row.
    std::stable_sort(boxes.begin(), boxes.end(), [](PackageItem *a, PackageItem *b) {
        return a->pos().y() != b->pos().y() ? a->pos().y() < b->pos().y() : a->pos().x() < b->pos().x();
    });
    return boxes;
}

// Keeps the order of m_domainConnections, so comparing the result with a list checks the order of
// the arrows as well as their ends.
QStringList arrowPairs(const DiagramScene &scene)
{
    QStringList pairs;
    for (const DomainConnection &c : scene.m_domainConnections)
        pairs.append(c.source + QStringLiteral("->") + c.target);
    return pairs;
}

} // namespace

// Qt Test finds the private slots by name and runs them in declaration order. A slot ending in
// _data fills the table for the test of the same name, which then runs once per row.
class TestOverviews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    // Qt Test calls this before each test function and again before each data row, so no row
    // starts with process state left by the one before.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void domainPackageTest_data();
    void domainPackageTest();
    void domainNestedOrder();
    void domainGrid_data();
    void domainGrid();
    void domainArrows();
    void domainArrowTargets_data();
    void domainArrowTargets();
    void domainArrowOrderIsFixed();
    void domainClickFilter();
    void domainWithoutProject();
    void examplePicture();

    void typeHierarchyBoxes();
    void typeHierarchyColumnsAndElision();
    void typeHierarchyArrows();

    void buildSetsEmpty();
    void emptyOverviewsSayWhy();
    void buildSetsBoxes();
    void buildSetsGrid();
};

// A package counts as a domain through a stereotype or through its name, and the two differ in
// case handling: the stereotype "LdM_DoMain" is accepted in mixed case, while the name prefix must
// be exactly "LDM_", so "ldm_Nav" gets no box.
void TestOverviews::domainPackageTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stereotypes");
    QTest::addColumn<bool>("domain");
    QTest::newRow("Psm stereotype") << "Nav" << QStringList{"Psm"} << true;
    QTest::newRow("LdM_DoMain stereotype") << "Nav" << QStringList{"LdM_DoMain"} << true;
    QTest::newRow("LDM_Common stereotype") << "Nav" << QStringList{"LDM_Common"} << true;
    QTest::newRow("build_set stereotype") << "Nav" << QStringList{"Build_Set"} << true;
    QTest::newRow("PIM_Model stereotype") << "Nav" << QStringList{"PIM_Model"} << true;
    QTest::newRow("LDM_ name") << "LDM_Nav" << QStringList{} << true;
    QTest::newRow("ldm_ name") << "ldm_Nav" << QStringList{} << false;
    QTest::newRow("other stereotype") << "Nav" << QStringList{"Interface"} << false;
}

void TestOverviews::domainPackageTest()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stereotypes);
    QFETCH(bool, domain);
    DiagramScene scene;
    scene.setProject(makeProject({makePackage("GUID p", name, stereotypes)}));
    scene.displayDomainDependencies();
    QCOMPARE(scene.m_packageItems.size(), domain ? 1 : 0);
    QCOMPARE(boxesOf(scene).size(), domain ? 1 : 0);
    // The flag tells which view is showing, not whether it found anything, so it is set for the
    // rows without a domain package too.
    QVERIFY(scene.m_domainViewActive);
}

// A package that is no domain itself is still searched: Plain gets no box, but its two children
// do. A domain package is searched as well, so LDM_Nested follows its parent LDM_Top.
void TestOverviews::domainNestedOrder()
{
    auto plain = makePackage("g-plain", "Plain");
    plain->subsystems.append(makePackage("g-inner1", "LDM_Inner1"));
    // Its name lacks the prefix, so only the stereotype makes this one a domain.
    plain->subsystems.append(makePackage("g-inner2", "Inner2", {"domain"}));
    auto top = makePackage("g-top", "LDM_Top");
    top->subsystems.append(makePackage("g-nested", "LDM_Nested"));
    DiagramScene scene;
    scene.setProject(makeProject({plain, top}));
    scene.displayDomainDependencies();
    QStringList names;
    for (PackageItem *box : boxesOf(scene))
        names.append(box->m_name);
    // Four packages: a 2 x 2 grid, filled row by row in depth-first order.
    QCOMPARE(names, (QStringList{"LDM_Inner1", "Inner2", "LDM_Top", "LDM_Nested"}));
    QCOMPARE(scene.m_packageItems.value("g-top")->m_guid, QStringLiteral("g-top"));
}

// The column count in these rows is the square root of the box count, rounded down: 3 boxes give 1
// column, 4 give 2 and 10 give 3. Columns are 240 apart (180 wide plus a gap of 60) and rows 180
// apart (80 high plus a gap of 100). The tenth box has index 9, so it lands in row 3, column 0, at
// y = 50 + 3 * 180 = 590.
void TestOverviews::domainGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QPointF>>("positions");
    QTest::newRow("1") << 1 << QList<QPointF>{{50, 50}};
    QTest::newRow("3") << 3 << QList<QPointF>{{50, 50}, {50, 230}, {50, 410}};
    QTest::newRow("4") << 4 << QList<QPointF>{{50, 50}, {290, 50}, {50, 230}, {290, 230}};
    QTest::newRow("10") << 10
                        << QList<QPointF>{{50, 50},   {290, 50},  {530, 50},  {50, 230},  {290, 230},
                                          {530, 230}, {50, 410},  {290, 410}, {530, 410}, {50, 590}};
}

void TestOverviews::domainGrid()
{
    QFETCH(int, count);
    QFETCH(QList<QPointF>, positions);
    QList<RhapsodySubsystem::Ptr> packages;
    for (int i = 0; i < count; ++i)
        packages.append(makePackage(QStringLiteral("g%1").arg(i), QStringLiteral("LDM_P%1").arg(i)));
    DiagramScene scene;
    scene.setProject(makeProject(packages));
    scene.displayDomainDependencies();
    for (int i = 0; i < count; ++i) {
        // Looks the box up by GUID rather than by position, so a box drawn at the right place for
        // the wrong package is noticed.
        PackageItem *box = scene.m_packageItems.value(QStringLiteral("g%1").arg(i));
        QVERIFY(box);
        QCOMPARE(box->pos(), positions.at(i));
        QCOMPARE(box->m_rect, QRectF(0, 0, 180, 80));
        QCOMPARE(box->zValue(), 0.0);
    }
}

void TestOverviews::domainArrows()
{
    auto a = makePackage("gA", "LDM_A");
    auto b = makePackage("gB", "LDM_B");
    auto blockA = addBlock(a, "bA", "Vehicle");
    auto blockB1 = addBlock(b, "bB1", "Wheel");
    addBlock(b, "bB2", "Axle");
    // Two attributes into B give one arrow; B back into A gives a second on the same line.
    addAttribute(blockA, "bB1");
    addAttribute(blockA, "bB2");
    addAssociation(blockB1, "bA");
    DiagramScene scene;
    scene.setProject(makeProject({a, b}));
    scene.displayDomainDependencies();
    // The two attributes into B are merged into one arrow, and the association gives the arrow
    // back. Direction matters, so opposite arrows are not merged.
    QCOMPARE(arrowPairs(scene), (QStringList{"gA->gB", "gB->gA"}));
    // Two arrows of three lines each: a shaft and two head strokes.
    QCOMPARE(itemsOf<QGraphicsLineItem>(scene).size(), 6);

    const DomainConnection &ab = scene.m_domainConnections.first();
    // The order inside items is fixed as shaft first, then the two head strokes; the indexes below
    // depend on it.
    QCOMPARE(ab.items.size(), 3);
    auto *shaft = dynamic_cast<QGraphicsLineItem *>(ab.items.at(0));
    auto *head1 = dynamic_cast<QGraphicsLineItem *>(ab.items.at(1));
    auto *head2 = dynamic_cast<QGraphicsLineItem *>(ab.items.at(2));
    QVERIFY(shaft && head1 && head2);
    // Shafts run from box centre to box centre. Two packages give one column, so A at (50, 50) has
    // its centre at (50 + 90, 50 + 40) and B at (50, 230) has its centre at (140, 270).
    const QPointF p1(140, 90);
    const QPointF p2(140, 270);
    QCOMPARE(shaft->line(), QLineF(p1, p2));
    // The shaft lies below the boxes, which have z value 0, so it does not cross their contents.
    // The head strokes stay at 0, because their tip is at the centre of the target box and they
    // would be behind it at -1.
    QCOMPARE(shaft->zValue(), -1.0);
    QCOMPARE(head1->zValue(), 0.0);
    QCOMPARE(head2->zValue(), 0.0);
    // Pointing straight down: heads go up and to either side at 30 degrees.
    const double a30 = M_PI / 2;
    QCOMPARE(head1->line().p1(), p2);
    // a30 holds the shaft's direction, 90 degrees with y growing downwards. For the first stroke
    // the angle is 60 degrees, so its end is about (140 - 6, 270 - 10.39) = (134, 259.61). The
    // second uses 120 degrees and ends at about (146, 259.61).
    const QPointF h1 = p2 - 12 * QPointF(std::cos(a30 - M_PI / 6), std::sin(a30 - M_PI / 6));
    const QPointF h2 = p2 - 12 * QPointF(std::cos(a30 + M_PI / 6), std::sin(a30 + M_PI / 6));
    // Compared by distance with a small tolerance, since the sines and cosines need not give
    // bit-equal results when the scene computes them in another way.
    QVERIFY(QLineF(head1->line().p2(), h1).length() < 1e-9);
    QVERIFY(QLineF(head2->line().p2(), h2).length() < 1e-9);

    const QPen pen = shaft->pen();
    QCOMPARE(pen.color(), QColor(80, 80, 180));
    QCOMPARE(pen.widthF(), 1.5);
    QCOMPARE(pen.style(), Qt::DashLine);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
    QCOMPARE(head1->pen(), pen);

    const DomainConnection &ba = scene.m_domainConnections.last();
    // The arrow back uses the same two centres in reverse, so both shafts lie exactly on top of
    // each other.
    QCOMPARE(dynamic_cast<QGraphicsLineItem *>(ba.items.at(0))->line(), QLineF(p2, p1));
}

// Attributes and associations resolve differently: an attribute may point at a type, while the
// same GUID "tB" used by an association gives no arrow. Targets in the same package or in a
// package without a box give none either.
void TestOverviews::domainArrowTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<bool>("arrow");
    QTest::newRow("attribute typed by a type") << "attribute" << "tB" << true;
    QTest::newRow("attribute with empty GUID") << "attribute" << "" << false;
    QTest::newRow("attribute typed in own package") << "attribute" << "bA2" << false;
    QTest::newRow("attribute typed outside the domains") << "attribute" << "bX" << false;
    QTest::newRow("association to a block") << "association" << "bB" << true;
    QTest::newRow("association to a type") << "association" << "tB" << false;
    // B holds a block without a GUID: an empty target must not match it.
    QTest::newRow("association with empty target") << "association" << "" << false;
}

void TestOverviews::domainArrowTargets()
{
    QFETCH(QString, kind);
    QFETCH(QString, guid);
    QFETCH(bool, arrow);
    auto a = makePackage("gA", "LDM_A");
    auto b = makePackage("gB", "LDM_B");
    auto x = makePackage("gX", "Other");
    auto blockA = addBlock(a, "bA", "Vehicle");
    addBlock(a, "bA2", "Body");
    addBlock(b, "bB", "Wheel");
    // A null QString compares equal to an empty one, so a lookup without a check for empty targets
    // would find this block and draw an arrow to gB.
    addBlock(b, QString(), "Unnamed");
    addType(b, "tB", "Speed", TypeKind::Typedef);
    addBlock(x, "bX", "Outside");
    if (kind == QLatin1String("attribute"))
        addAttribute(blockA, guid);
    else
        addAssociation(blockA, guid);
    DiagramScene scene;
    scene.setProject(makeProject({a, b, x}));
    scene.displayDomainDependencies();
    QCOMPARE(arrowPairs(scene), arrow ? QStringList{"gA->gB"} : QStringList{});
}

void TestOverviews::domainArrowOrderIsFixed()
{
    // Targets come in the order they are first referenced, never in hash order.
    QList<RhapsodySubsystem::Ptr> packages;
    auto source = makePackage("g-source", "LDM_Source");
    auto block = addBlock(source, "b-source", "Hub");
    packages.append(source);
    QStringList expected;
    // Packages are added from 40 down to 1, while the attributes below refer to them from 1 up to
    // 40. The expected order can therefore not arise from following the package list by accident.
    for (int i = 40; i > 0; --i) {
        auto pkg = makePackage(QStringLiteral("g%1").arg(i), QStringLiteral("LDM_%1").arg(i));
        addBlock(pkg, QStringLiteral("b%1").arg(i), QStringLiteral("B%1").arg(i));
        packages.append(pkg);
    }
    for (int i = 1; i <= 40; ++i) {
        addAttribute(block, QStringLiteral("b%1").arg(i));
        expected.append(QStringLiteral("g-source->g%1").arg(i));
    }
    DiagramScene scene;
    scene.setProject(makeProject(packages));
    scene.displayDomainDependencies();
    QCOMPARE(arrowPairs(scene), expected);
    // Compares the lines owned by the connections with the lines found in the scene. Both lists
    // must hold the same 120 pointers (40 arrows of 3 lines), so a line that belongs to no
    // connection, and would be missed by the click filter, fails the test.
    QList<QGraphicsItem *> drawn;
    for (const DomainConnection &c : scene.m_domainConnections)
        drawn += c.items;
    QList<QGraphicsItem *> lines;
    for (QGraphicsLineItem *line : itemsOf<QGraphicsLineItem>(scene))
        lines.append(line);
    // Sorting by address only makes the two lists comparable; the order itself has no meaning.
    std::sort(drawn.begin(), drawn.end());
    std::sort(lines.begin(), lines.end());
    QCOMPARE(drawn, lines);
}

// The references form a chain from A through B and C to D, so a click on B must keep two arrows
// and a click on D just one.
void TestOverviews::domainClickFilter()
{
    auto a = makePackage("gA", "LDM_A");
    auto b = makePackage("gB", "LDM_B");
    auto c = makePackage("gC", "LDM_C");
    auto d = makePackage("gD", "LDM_D");
    auto blockA = addBlock(a, "bA", "A");
    auto blockB = addBlock(b, "bB", "B");
    auto blockC = addBlock(c, "bC", "C");
    addBlock(d, "bD", "D");
    addAttribute(blockA, "bB");
    addAttribute(blockC, "bD");
    addAttribute(blockB, "bC");
    DiagramScene scene;
    scene.setProject(makeProject({a, b, c, d}));
    scene.displayDomainDependencies();
    // The attributes were added in the order A, C, B, but the arrows follow the order of their
    // source packages.
    QCOMPARE(arrowPairs(scene), (QStringList{"gA->gB", "gB->gC", "gC->gD"}));

    DiagramView view;
    view.setScene(&scene);
    view.resize(800, 600);
    view.resetTransform();
    view.centerOn(QPointF(290, 200));
    view.show();
    // The clicks below need a shown window with its final viewport size, because mapFromScene
    // depends on that size. Mapping earlier could give points that no longer match.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // An arrow must be shown or hidden as a whole. If only some of its lines are visible, the
    // result is the single word "mixed", which no expected list contains, so the comparison fails.
    auto visibleArrows = [&] {
        QStringList shown;
        for (const DomainConnection &conn : scene.m_domainConnections) {
            bool all = true;
            bool none = true;
            for (QGraphicsItem *item : conn.items) {
                all = all && item->isVisible();
                none = none && !item->isVisible();
            }
            if (!all && !none)
                return QStringList{"mixed"};
            if (all)
                shown.append(conn.source + QStringLiteral("->") + conn.target);
        }
        return shown;
    };
    // A click inside B's body, away from the arrows (B is at 290,50 in the 2 x 2 grid).
    const QPoint onB = view.mapFromScene(QPointF(290 + 160, 50 + 70));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    QCOMPARE(visibleArrows(), (QStringList{"gA->gB", "gB->gC"}));

    const QPoint onD = view.mapFromScene(QPointF(290 + 160, 230 + 70));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onD);
    // The second click replaces the first filter rather than adding to it: the arrows of B
    // disappear although B was selected before.
    QCOMPARE(visibleArrows(), (QStringList{"gC->gD"}));

    const QPoint empty = view.mapFromScene(QPointF(800, 600));
    // Confirms that no item lies under the point, so the click below tests how the filter is
    // cleared and not another selection.
    QVERIFY(!scene.itemAt(view.mapToScene(empty), QTransform()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QCOMPARE(visibleArrows(), (QStringList{"gA->gB", "gB->gC", "gC->gD"}));

    // The same boxes in another mode filter nothing.
    scene.displayPackage(a);
    // Leaving the domain view has to reset the flag and empty both containers, since they hold
    // pointers to items of the view that has just been replaced.
    QVERIFY(!scene.m_domainViewActive);
    QVERIFY(scene.m_domainConnections.isEmpty());
    QVERIFY(scene.m_packageItems.isEmpty());
}

// Without a project the scene stays blank, with no notice text. The notice appears only when there
// is a project but no domain package in it, as emptyOverviewsSayWhy checks.
void TestOverviews::domainWithoutProject()
{
    DiagramScene scene;
    scene.displayDomainDependencies();
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.m_domainViewActive);
}

void TestOverviews::examplePicture()
{
    ProjectLoader loader;
    // Has to come before the load, because a warning must be announced before it is emitted;
    // otherwise the check set up in init would count it as unexpected.
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
    DiagramScene scene;
    scene.setProject(loader.project());
    scene.displayDomainDependencies();
    QVERIFY(!scene.m_packageItems.isEmpty());
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("domain-overview.png")));
    // Draws on the same scene as the domain overview, so the second picture also depends on the
    // first view being cleared.
    scene.displayTypeHierarchy();
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("type-hierarchy.png")));
}

// The types sit only in nested packages, so Holder and LDM_Common themselves get no box and two
// frames remain. The structure is added before the typedefs on purpose: its section must still
// come below theirs.
void TestOverviews::typeHierarchyBoxes()
{
    auto holder = makePackage("g-holder", "Holder");
    auto types = makePackage("g-types", "Types");
    addType(types, "t-struct", "Position", TypeKind::Structure);
    addType(types, "t-int", "Int32", TypeKind::Typedef);
    addType(types, "t-speed", "Speed", TypeKind::Typedef);
    holder->subsystems.append(types);
    auto common = makePackage("g-common", "LDM_Common");
    auto commonTypes = makePackage("g-ctypes", "Types2");
    commonTypes->subsystems.clear();
    addType(commonTypes, "t-lang", "Raw", TypeKind::Language);
    addType(commonTypes, "t-un", "Any", TypeKind::Unspecified);
    addType(commonTypes, "t-union", "Choice", TypeKind::Union);
    addType(commonTypes, "t-enum", "Mode", TypeKind::Enumeration);
    common->subsystems.append(commonTypes);

    DiagramScene scene;
    scene.setProject(makeProject({holder, common}));
    scene.displayTypeHierarchy();

    QList<QGraphicsRectItem *> frames;
    for (QGraphicsRectItem *rect : itemsOf<QGraphicsRectItem>(scene)) {
        // Frames and type rows are both rectangles; the z value of -1 tells the frames apart.
        if (rect->zValue() == -1)
            frames.append(rect);
    }
    std::sort(frames.begin(), frames.end(), [](auto *l, auto *r) { return l->rect().x() < r->rect().x(); });
    QCOMPARE(frames.size(), 2);
    // Two typedefs and a structure: 24*3 + 15*2 + 50.
    QCOMPARE(frames[0]->rect(), QRectF(50, 50, 180, 152));
    QCOMPARE(frames[0]->brush().color(), QColor(240, 240, 255));
    QCOMPARE(frames[0]->pen().color(), QColor(100, 100, 200));
    QCOMPARE(frames[0]->pen().widthF(), 2.0);
    // Four types of four different kinds: 24 * 4 + 15 * 4 + 50 = 206. The 50 is 40 above the first
    // kind label and 10 below the last row. The second column starts at 50 + 180 + 40 = 270.
    QCOMPARE(frames[1]->rect(), QRectF(270, 50, 180, 24 * 4 + 15 * 4 + 50));
    // Inherited from LDM_Common.
    QCOMPARE(frames[1]->brush().color(), QColor(255, 240, 220));
    QCOMPARE(frames[1]->pen().color(), QColor(200, 150, 100));

    // Texts of the common box from top to bottom: title, then kinds in ascending order.
    QList<QGraphicsSimpleTextItem *> texts;
    for (QGraphicsSimpleTextItem *text : itemsOf<QGraphicsSimpleTextItem>(scene)) {
        // The first box ends at x = 230 and the second starts at 270, so this keeps just the texts
        // of the second.
        if (text->x() >= 270)
            texts.append(text);
    }
    std::sort(texts.begin(), texts.end(), [](auto *l, auto *r) { return l->y() < r->y(); });
    QStringList shown;
    for (QGraphicsSimpleTextItem *text : texts)
        shown.append(text->text());
    QCOMPARE(shown, (QStringList{"Types2", "Unspecified", "Any", "Enumeration", "Mode", "Union", "Choice", "Language",
                                 "Raw"}));
    const QFont kindFont = texts[1]->font();
    QVERIFY(kindFont.italic());
    QCOMPARE(kindFont.pointSize(), 7);
    QCOMPARE(texts[1]->brush().color(), QColor(100, 100, 100));
    // The first kind label is 10 to the right of the frame's left edge and 40 below its top.
    QCOMPARE(texts[1]->pos(), QPointF(280, 90));
    const double typeHeight = QFontMetricsF(texts[2]->font()).height();
    // The row begins 15 below its label, at y = 105, and is 22 high. The text is centred in it by
    // font height, and starts 3 to the right of the row's edge at 280.
    QCOMPARE(texts[2]->pos(), QPointF(283, 105 + (22 - typeHeight) / 2));

    QHash<QString, QColor> fills;
    for (QGraphicsRectItem *rect : itemsOf<QGraphicsRectItem>(scene)) {
        // Rows are 160 wide and frames 180, so the width selects the rows. The key is "y@x": the
        // second row in the common box has y = 105 + 24 + 15 = 144. A missing row gives an invalid
        // colour and fails the comparison.
        if (rect->rect().width() == 160)
            fills.insert(QString::number(rect->rect().y()) + QLatin1Char('@') + QString::number(rect->rect().x()),
                         rect->brush().color());
    }
    QCOMPARE(fills.value("105@280"), QColor(240, 240, 240));
    QCOMPARE(fills.value("144@280"), QColor(255, 255, 200));
    // Holder box: Typedef label at 90, rows at 105 and 129, Structure label at 153, row at 168.
    QCOMPARE(fills.value("105@60"), QColor(200, 255, 200));
    QCOMPARE(fills.value("168@60"), QColor(200, 220, 255));
}

// Four boxes fill three columns, and the fourth starts a new row. Names that are too long are
// shortened to fit; they do not widen the box.
void TestOverviews::typeHierarchyColumnsAndElision()
{
    QList<RhapsodySubsystem::Ptr> packages;
    const QString longName = QStringLiteral("Powertrain_Energy_Management_Subsystem_Types_Long");
    const QString longType = QStringLiteral("ElectricMotorMaximumContinuousTorqueLimit");
    for (int i = 0; i < 4; ++i) {
        auto pkg = makePackage(QStringLiteral("g%1").arg(i), i == 0 ? longName : QStringLiteral("P%1").arg(i));
        addType(pkg, QStringLiteral("t%1").arg(i), i == 0 ? longType : QStringLiteral("T%1").arg(i),
                TypeKind::Typedef);
        packages.append(pkg);
    }
    DiagramScene scene;
    scene.setProject(makeProject(packages));
    scene.displayTypeHierarchy();
    QList<QPointF> frames;
    for (QGraphicsRectItem *rect : itemsOf<QGraphicsRectItem>(scene)) {
        if (rect->zValue() == -1)
            frames.append(rect->rect().topLeft());
    }
    std::sort(frames.begin(), frames.end(), [](QPointF l, QPointF r) { return l.y() != r.y() ? l.y() < r.y() : l.x() < r.x(); });
    // One type of one kind gives a height of 89, so the second row starts at 50 + 89 + 30 = 169.
    const double h = 24 + 15 + 50;
    QCOMPARE(frames, (QList<QPointF>{{50, 50}, {270, 50}, {490, 50}, {50, 50 + h + 30}}));

    // These two fonts must match the ones the scene draws with, because the place where a name is
    // cut depends on their metrics.
    QFont headerFont(QStringLiteral("Sans"), 10, QFont::Bold);
    QFont typeFont(QStringLiteral("Sans"), 8);
    QStringList texts;
    for (QGraphicsSimpleTextItem *text : itemsOf<QGraphicsSimpleTextItem>(scene))
        texts.append(text->text());
    // Makes sure the long name really is too wide with the font on this machine; without that, the
    // checks for the shortened text would prove nothing.
    QCOMPARE(QFontMetricsF(headerFont).horizontalAdvance(longName) > 170, true);
    QVERIFY(texts.contains(QFontMetricsF(headerFont).elidedText(longName, Qt::ElideRight, 170)));
    QVERIFY(!texts.contains(longName));
    // How wide the type name comes out depends on the installed font, so the check applies only
    // where the name does not fit. The limit of 154 is the row width of 160 less 3 on either side.
    if (QFontMetricsF(typeFont).horizontalAdvance(longType) > 154) {
        QVERIFY(texts.contains(QFontMetricsF(typeFont).elidedText(longType, Qt::ElideRight, 154)));
        QVERIFY(!texts.contains(longType));
    }
    QVERIFY(texts.contains(QStringLiteral("P1")));
}

// Bases are found by name, also in another package. Local shares a package with its base and gets
// no arrow, and the unknown base "Nowhere" is skipped without one.
void TestOverviews::typeHierarchyArrows()
{
    auto left = makePackage("g-left", "Left");
    auto right = makePackage("g-right", "Right");
    addType(left, "t-base", "Base", TypeKind::Typedef);
    addType(left, "t-local", "Local", TypeKind::Typedef, "Base");
    addType(right, "t-derived", "Derived", TypeKind::Typedef, "Base");
    addType(right, "t-missing", "Dangling", TypeKind::Typedef, "Nowhere");
    DiagramScene scene;
    scene.setProject(makeProject({left, right}));
    scene.displayTypeHierarchy();
    const QList<QGraphicsLineItem *> lines = itemsOf<QGraphicsLineItem>(scene);
    // One arrow (shaft and two heads) from Derived in Right to Base in Left.
    QCOMPARE(lines.size(), 3);
    QGraphicsLineItem *shaft = nullptr;
    for (QGraphicsLineItem *line : lines) {
        // Arrows lie below the frames, which are at -1, so they show only in the gaps between
        // boxes.
        QCOMPARE(line->zValue(), -2.0);
        QCOMPARE(line->pen().color(), QColor(150, 100, 100));
        QCOMPARE(line->pen().style(), Qt::DashLine);
        // Length tells the shaft from the heads: it is 60 long here, from 280 to 220, and the head
        // strokes must stay at 20 or less. If no line is longer, shaft stays null and the check
        // below fails.
        if (line->line().length() > 20)
            shaft = line;
    }
    QVERIFY(shaft);
    // Derived is the first row of the right box; Base the first of the left: right edge to left.
    QCOMPARE(shaft->line(), QLineF(QPointF(280, 105 + 11), QPointF(60 + 160, 105 + 11)));
}

// Needs both a project and a detector: with either one absent the scene stays blank. With both,
// and a detector that holds no build sets, it shows one line of text saying so.
void TestOverviews::buildSetsEmpty()
{
    DiagramScene scene;
    LdmPatternDetector detector;
    scene.displayBuildSets(&detector);
    QVERIFY(scene.items().isEmpty()); // no project
    scene.setProject(makeProject({makePackage("g", "Plain")}));
    scene.displayBuildSets(nullptr);
    QVERIFY(scene.items().isEmpty());
    scene.displayBuildSets(&detector);
    const QList<QGraphicsTextItem *> texts = itemsOf<QGraphicsTextItem>(scene);
    QCOMPARE(scene.items().size(), 1);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0]->toPlainText(), QStringLiteral("No build set packages found (<<build_set,pim>>)"));
    QCOMPARE(texts[0]->pos(), QPointF(50, 50));
    QCOMPARE(texts[0]->font().pointSizeF(), scene.font().pointSizeF());
}

void TestOverviews::emptyOverviewsSayWhy()
{
    // A real project with no package marked as a domain or build set package.
    ProjectLoader loader;
    QVERIFY(loader.loadProject(test::fixturePath(QStringLiteral("rhapsody/brakes/Brakes.rpyx"))));
    LdmPatternDetector detector;
    detector.analyzeProject(loader.project());
    DiagramScene scene;
    scene.setProject(loader.project());
    // Pairs a display call with the notice it should leave. The lambdas capture the scene and
    // detector by reference, so both must outlive the loop.
    struct Case
    {
        std::function<void()> show;
        QString text;
    };
    const QList<Case> cases{
        {[&] { scene.displayDomainDependencies(); },
         QStringLiteral("No domain dependencies to show: no package of this project is marked as a domain package.")},
        {[&] { scene.displayBuildSets(&detector); }, QStringLiteral("No build set packages found (<<build_set,pim>>)")},
    };
    for (const Case &each : cases) {
        each.show();
        // Both cases draw on the same scene, so a count of one in the second round also shows that
        // the first notice was removed.
        QCOMPARE(scene.items().size(), 1);
        const QList<QGraphicsTextItem *> texts = itemsOf<QGraphicsTextItem>(scene);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0]->toPlainText(), each.text);
        QCOMPARE(texts[0]->pos(), QPointF(50, 50));
        // The scene's normal text size, not a heading.
        QCOMPARE(texts[0]->font().pointSizeF(), scene.font().pointSizeF());
        QVERIFY(scene.m_packageItems.isEmpty());
        QVERIFY(scene.m_domainConnections.isEmpty());
    }
    // The texts are spelled out above and compared with the functions here, so a change of wording
    // has to be made in both places.
    QCOMPARE(DiagramScene::noDomainPackagesText(), cases.at(0).text);
    QCOMPARE(DiagramScene::noBuildSetsText(), cases.at(1).text);
}

// The counts come from the direct contents of the set. Its three nested packages count as domains
// whatever they are called. Track_CP and Track_CPR count as counterparts; Track and the lower-case
// Track_cp do not, and neither does Route_CP, which is inside a nested package. The result is 3
// and 2.
void TestOverviews::buildSetsBoxes()
{
    auto set = makePackage("g-set", "Release_2027");
    auto nested = makePackage("g-n1", "Nav");
    addBlock(nested, "b-n", "Route_CP");
    set->subsystems = {nested, makePackage("g-n2", "Body"), makePackage("g-n3", "Power")};
    addBlock(set, "b1", "Track_CP");
    addBlock(set, "b2", "Track_CPR");
    addBlock(set, "b3", "Track");
    addBlock(set, "b4", "Track_cp");
    LdmPatternDetector detector;
    // Fills the detector's list directly instead of running an analysis, so the test depends on
    // the drawing alone and not on how build sets are recognised.
    detector.buildSetPackages = {set};
    DiagramScene scene;
    scene.setProject(makeProject({set}));
    scene.displayBuildSets(&detector);

    const QList<PackageItem *> boxes = boxesOf(scene);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->pos(), QPointF(50, 50));
    QCOMPARE(boxes[0]->m_rect, QRectF(0, 0, 200, 100));
    QCOMPARE(boxes[0]->m_name, QStringLiteral("Release_2027"));
    // Build set boxes carry no GUID and are not entered in m_packageItems, unlike the boxes of the
    // domain view.
    QVERIFY(boxes[0]->m_guid.isEmpty());
    QVERIFY(scene.m_packageItems.isEmpty());

    const QList<QGraphicsTextItem *> texts = itemsOf<QGraphicsTextItem>(scene);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0]->toPlainText(), QStringLiteral("<<build_set,pim>>"));
    // Both texts are 10 to the right of the box's left edge, at 25 and 75 below its top.
    QCOMPARE(texts[0]->pos(), QPointF(60, 75));
    QCOMPARE(texts[0]->defaultTextColor(), QColor(100, 100, 200));
    QVERIFY(texts[0]->font().italic());
    QCOMPARE(texts[1]->toPlainText(), QStringLiteral("3 domains, 2 counterparts"));
    QCOMPARE(texts[1]->pos(), QPointF(60, 125));
    QCOMPARE(texts[1]->defaultTextColor(), QColor(Qt::darkGray));

    // A click on a box filters nothing here.
    QVERIFY(!scene.m_domainViewActive);
}

// Four boxes give two columns. The steps are larger than in the domain view: 200 wide plus a gap
// of 80 makes 280, and 100 high plus a gap of 120 makes 220, so the last box is at (330, 270).
void TestOverviews::buildSetsGrid()
{
    LdmPatternDetector detector;
    for (int i = 0; i < 4; ++i)
        detector.buildSetPackages.append(makePackage(QStringLiteral("g%1").arg(i), QStringLiteral("Set%1").arg(i)));
    DiagramScene scene;
    scene.setProject(makeProject(detector.buildSetPackages));
    scene.displayBuildSets(&detector);
    QList<QPointF> positions;
    for (PackageItem *box : boxesOf(scene))
        positions.append(box->pos());
    QCOMPARE(positions, (QList<QPointF>{{50, 50}, {330, 50}, {50, 270}, {330, 270}}));
}

// Supplies main with the application object that fonts, scenes and views need. The moc output is
// included after it because a class with Q_OBJECT defined in a .cpp file needs its generated code
// in the same unit.
QTEST_MAIN(TestOverviews)
#include "tst_overviews.moc"
