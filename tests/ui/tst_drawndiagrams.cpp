// Diagrams drawn as a project in Rhapsody's own file layout stores them (CRLF, typed elements,
// siblings tied by aggregates lists): each use case diagram its own use cases, actors, blocks,
// boundary box and lines; the project file's own class diagram in the tree and on the scene;
// a class diagram's association ends to blocks of other packages and to actors, its package
// symbols and containment arrows.

#include "TestSupport.h"
#include "ui/WindowFixtures.h"
#include "view/ScenePicture.h"

#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "parser/ProjectLoader.h"
#include "ui/MainWindow.h"
#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "view/DiagramView.h"
#include "view/PackageItem.h"
#include "view/RhapsodyTreeModel.h"
#include "view/UseCaseItem.h"
#include "model/VirtualFolder.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QThread>
#include <QTreeView>
#include <QtTest>

using namespace quillmar;

namespace {

// Initialised before main() creates the application object, so fixturePath() has to work without
// one.
const QString practiceProject = test::fixturePath(QStringLiteral("window/usecases/Practice.rpyx"));

// Searches depth first, testing a package before the ones nested in it, and returns the first
// match. Where two packages share a name, the earlier one in that order wins. The result is null
// when nothing matches.
RhapsodySubsystem::Ptr packageNamed(const QList<RhapsodySubsystem::Ptr> &packages, const QString &name)
{
    for (const RhapsodySubsystem::Ptr &package : packages) {
        if (package->name == name)
            return package;
        // A match further down ends the search at once, so later siblings are not looked at.
        if (auto nested = packageNamed(package->subsystems, name))
            return nested;
    }
    return nullptr;
}

// Looks through the given list alone, not through nested packages. The null result for an unknown
// name is used as an answer too: projectFileDiagramsAreRead() checks with it that a diagram is
// absent.
RhapsodyDiagram::Ptr diagramNamed(const QList<RhapsodyDiagram::Ptr> &diagrams, const QString &name)
{
    for (const RhapsodyDiagram::Ptr &diagram : diagrams) {
        if (diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// Maps the scene's items of one type by m_name, which that type must let the test read. Items with
// the same name fall together and the last one visited stays, so the size counts distinct names,
// not items. The pointers still belong to the scene.
template <typename Item>
QHash<QString, Item *> shownByName(const QGraphicsScene &scene)
{
    QHash<QString, Item *> shown;
    for (QGraphicsItem *item : scene.items()) {
        // scene.items() returns every kind of item, children included, so the cast does the
        // filtering; subclasses of Item match as well.
        if (auto *each = dynamic_cast<Item *>(item))
            shown.insert(each->m_name, each);
    }
    return shown;
}

// QHash keeps no fixed order, so the names are sorted, and the lists they are compared with must
// be written in sorted order.
template <typename Item>
QStringList namesOn(const QGraphicsScene &scene)
{
    QStringList names = shownByName<Item>(scene).keys();
    names.sort();
    return names;
}

// Gathers the text of both Qt text item classes. Repeated texts are kept, which lets a test count
// how often a label occurs, and sorting makes the joined list in a failure message easy to read.
QStringList textsOn(const QGraphicsScene &scene)
{
    QStringList texts;
    for (QGraphicsItem *item : scene.items()) {
        // The two classes are not related by inheritance, so one item cannot be added by both
        // casts.
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            texts.append(text->toPlainText());
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            texts.append(text->text());
    }
    texts.sort();
    return texts;
}

// The pen style tells the kinds of line apart: solid for associations, dashed for include and
// extend. A dashed box is a rectangle item and is not counted.
QList<QGraphicsLineItem *> linesOn(const QGraphicsScene &scene, Qt::PenStyle style)
{
    QList<QGraphicsLineItem *> lines;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item); line && line->pen().style() == style)
            lines.append(line);
    }
    return lines;
}

// Finds the arrowheads of generalisations by their three points. A polygon that repeated its first
// point to close itself would have four and be missed.
QList<QGraphicsPolygonItem *> trianglesOn(const QGraphicsScene &scene)
{
    QList<QGraphicsPolygonItem *> triangles;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *polygon = dynamic_cast<QGraphicsPolygonItem *>(item); polygon && polygon->polygon().size() == 3)
            triangles.append(polygon);
    }
    return triangles;
}

// A line ends at the item: on its outline or inside its bounding rectangle (an ellipse's
// outline lies inside it), within a pixel.
bool touches(const QGraphicsLineItem *line, const QGraphicsItem *item)
{
    // The line's ends are in the line item's own coordinates and the rectangle is in scene
    // coordinates, so the test holds for line items placed at (0, 0).
    const QRectF r = item->sceneBoundingRect().adjusted(-1, -1, 1, 1);
    return r.contains(line->line().p1()) || r.contains(line->line().p2());
}

bool anyLineTouches(const QGraphicsScene &scene, const QGraphicsItem *a, const QGraphicsItem *b)
{
    // Lines of one route meet end to end; a route joins a and b when one of its segments
    // touches a and one touches b, and they are chained. Here one connection per pair is
    // drawn, so touching both ends through the segments of the scene is enough.
    bool atA = false;
    // The two flags are kept apart because a bent route may leave a with one segment and reach b
    // with another.
    bool atB = false;
    for (QGraphicsLineItem *line : linesOn(scene, Qt::SolidLine)) {
        // A segment of length 10 is skipped and one of length 11 counts. Without this, a barb
        // close to an item could pass for a connection.
        if (line->line().length() <= 10.5)
            continue; // arrow barbs
        atA = atA || touches(line, a);
        atB = atB || touches(line, b);
    }
    return atA && atB;
}

QTreeView *tree(MainWindow &window)
{
    return window.findChild<QTreeView *>(QStringLiteral("projectTree"));
}

RhapsodyTreeModel *treeModel(MainWindow &window)
{
    // The cast gives null unless the view's model is the RhapsodyTreeModel itself, so a proxy
    // model in between would break these tests.
    return qobject_cast<RhapsodyTreeModel *>(tree(window)->model());
}

DiagramScene *windowScene(MainWindow &window)
{
    // Asks the view for its scene at each call, so the tests hold no scene pointer across
    // selections.
    return qobject_cast<DiagramScene *>(window.findChild<DiagramView *>(QStringLiteral("diagramView"))->scene());
}

// Selects the element's row in the tree, and the window is then expected to draw it in answer to
// the selection.
void select(MainWindow &window, const RhapsodyElement::Ptr &element)
{
    const QModelIndex index = treeModel(window)->indexForElement(element);
    // An element that is not in the tree stops here; setting an invalid index would clear the
    // current row instead of choosing one.
    QVERIFY(index.isValid());
    tree(window)->setCurrentIndex(index);
}

} // namespace

// Most tests draw the loaded project into a DiagramScene of their own and read the items back
// through the helpers above; the last one goes through the window. init() loads the project before
// each test and each data row, so a block moved in one test is back in place for the next.
class TestDrawnDiagrams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void useCaseDiagramShowsWhatItDraws_data();
    void useCaseDiagramShowsWhatItDraws();
    void useCaseDiagramsOfOnePackageDiffer();
    void useCaseDiagramLines();
    void useCaseDiagramWithoutGeometryShowsPackageView();
    void projectFileDiagramsAreRead();
    void projectDiagramShowsBlocksOfAnyPackage();
    void projectDiagramKeptByJsonSave();
    void projectDiagramsNotAListWarn();
    void classDiagramDrawsEndsToOtherPackagesAndActors();
    void classDiagramDrawsPackagesAndContainment();
    void windowShowsEachSelectedDiagram();

private:
    QTemporaryDir m_home;
    RhapsodyProject::Ptr m_project;
    // The package whose use case and class diagrams most tests draw, set by init() from the
    // project just loaded.
    RhapsodySubsystem::Ptr m_desk;
    ProjectLoader m_loader;
};

void TestDrawnDiagrams::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    test::isolateAssistantEnvironment();
}

void TestDrawnDiagrams::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
    // The same loader is used again for each test, and m_project and m_desk are replaced together
    // so that both belong to the same load.
    QVERIFY(m_loader.loadProject(practiceProject));
    m_project = m_loader.project();
    QVERIFY(m_project);
    // The helper also looks inside nested packages, so the test does not depend on where Desk sits
    // in the tree.
    m_desk = packageNamed(m_project->subsystems, QStringLiteral("Desk"));
    QVERIFY(m_desk);
}

void TestDrawnDiagrams::useCaseDiagramShowsWhatItDraws_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QStringList>("useCases");
    QTest::addColumn<QStringList>("actors");
    QTest::addColumn<QStringList>("blocks");
    // Patient is drawn in both diagrams but at different places, (40, 120) and (500, 60), so a
    // position taken from the wrong diagram is noticed.
    QTest::addColumn<QPointF>("patient");
    QTest::addColumn<QString>("useCase");
    QTest::addColumn<QRectF>("useCaseRect");
    // Receptionist is an actor of the Staff package.
    QTest::newRow("Booking") << "Booking" << QStringList{"Book Visit", "Cancel Visit", "Check In"}
                             << QStringList{"Patient", "Receptionist"} << QStringList{"Reception"} << QPointF(40, 120)
                             << "Book Visit" << QRectF(260, 100, 150, 70);
    // The empty list is a claim as well: no block may appear in Billing, though Booking of the
    // same package shows Reception.
    QTest::newRow("Billing") << "Billing" << QStringList{"Pay Bill", "Pay Online"} << QStringList{"Patient"}
                             << QStringList{} << QPointF(500, 60) << "Pay Online" << QRectF(200, 260, 150, 70);
}

void TestDrawnDiagrams::useCaseDiagramShowsWhatItDraws()
{
    QFETCH(QString, diagram);
    QFETCH(QStringList, useCases);
    QFETCH(QStringList, actors);
    QFETCH(QStringList, blocks);
    QFETCH(QPointF, patient);
    QFETCH(QString, useCase);
    QFETCH(QRectF, useCaseRect);
    const RhapsodyDiagram::Ptr shown = diagramNamed(m_desk->diagrams, diagram);
    // diagramNamed() returns null for an unknown name, and the next line reads through the
    // pointer.
    QVERIFY(shown);
    QCOMPARE(shown->diagramType, DiagramType::UseCase);
    DiagramScene scene;
    // The scene gets the whole project first, as Booking draws Receptionist from Staff and not
    // just elements of the package passed below.
    scene.setProject(m_project);
    scene.displayUseCaseDiagram(m_desk, shown);
    // The names are compared before any item is looked up. A missing item ends the test here,
    // before value() could return null to the lines that use it.
    QCOMPARE(namesOn<UseCaseItem>(scene), useCases);
    QCOMPARE(namesOn<ActorItem>(scene), actors);
    QCOMPARE(namesOn<BlockItem>(scene), blocks);
    QCOMPARE(shownByName<ActorItem>(scene).value(QStringLiteral("Patient"))->pos(), patient);
    // Each ellipse takes the place and size the file gives it (outline scaled by 0.1).
    UseCaseItem *ellipse = shownByName<UseCaseItem>(scene).value(useCase);
    // The place comes from the item's position and the size from m_rect, whose own origin is left
    // out. Book Visit must give (260, 100) and 150 by 70, which at a scale of 0.1 is an outline of
    // 1500 by 700 in the file.
    QCOMPARE(QRectF(ellipse->pos(), ellipse->m_rect.size()), useCaseRect);
}

// Draws two diagrams of the same package into two scenes and compares them, which would fail if
// both showed the package's whole content.
void TestDrawnDiagrams::useCaseDiagramsOfOnePackageDiffer()
{
    DiagramScene booking;
    booking.setProject(m_project);
    booking.displayUseCaseDiagram(m_desk, diagramNamed(m_desk->diagrams, QStringLiteral("Booking")));
    DiagramScene billing;
    billing.setProject(m_project);
    billing.displayUseCaseDiagram(m_desk, diagramNamed(m_desk->diagrams, QStringLiteral("Billing")));
    QVERIFY(namesOn<UseCaseItem>(booking) != namesOn<UseCaseItem>(billing));
    // Different names alone would not show that the layout differs, so the area covered is
    // compared too.
    QVERIFY(booking.itemsBoundingRect() != billing.itemsBoundingRect());

    // Side by side in the file, side by side on screen: no ellipse hides another.
    const QList<UseCaseItem *> ellipses = shownByName<UseCaseItem>(booking).values();
    for (int i = 0; i < ellipses.size(); ++i) {
        // Starting at i + 1 takes each pair once and keeps an ellipse from being compared with
        // itself; the three ellipses of Booking give three pairs.
        for (int j = i + 1; j < ellipses.size(); ++j) {
            // m_rect is the ellipse's own outline, mapped to the scene because each item has its
            // own coordinates.
            const QRectF a = ellipses.at(i)->mapRectToScene(ellipses.at(i)->m_rect);
            const QRectF b = ellipses.at(j)->mapRectToScene(ellipses.at(j)->m_rect);
            QVERIFY2(!a.intersects(b), qPrintable(ellipses.at(i)->m_name + " / " + ellipses.at(j)->m_name));
        }
    }
    QVERIFY(test::saveScenePicture(booking, QStringLiteral("real-layout-use-case-diagram.png")));
}

void TestDrawnDiagrams::useCaseDiagramLines()
{
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayUseCaseDiagram(m_desk, diagramNamed(m_desk->diagrams, QStringLiteral("Booking")));
    // The items are looked up once, which is enough since this scene is not drawn again in the
    // test.
    const auto actors = shownByName<ActorItem>(scene);
    const auto useCases = shownByName<UseCaseItem>(scene);
    const auto blocks = shownByName<BlockItem>(scene);

    // Associations: actor to use case (also the other package's actor) and block to actor.
    QVERIFY(anyLineTouches(scene, actors.value(QStringLiteral("Patient")), useCases.value(QStringLiteral("Book Visit"))));
    QVERIFY(anyLineTouches(scene, actors.value(QStringLiteral("Receptionist")),
                           useCases.value(QStringLiteral("Check In"))));
    QVERIFY(anyLineTouches(scene, blocks.value(QStringLiteral("Reception")), actors.value(QStringLiteral("Patient"))));
    // Include and extend: dashed, named by their stereotype as the model writes it.
    QCOMPARE(linesOn(scene, Qt::DashLine).size(), 2);
    const QStringList texts = textsOn(scene);
    QVERIFY2(texts.contains(QStringLiteral("«Include»")) && texts.contains(QStringLiteral("«Extend»")),
             qPrintable(texts.join('|')));
    // The system boundary box with its name.
    bool boundary = false;
    // Other rectangle items may be in the scene, so one match is enough. The box reaches from
    // (200, 40) to (620, 460): Book Visit at (260, 100) lies inside it and Patient at (40, 120)
    // outside.
    for (QGraphicsItem *item : scene.items()) {
        if (auto *rect = dynamic_cast<QGraphicsRectItem *>(item))
            boundary = boundary || (rect->rect() == QRectF(200, 40, 420, 420) && rect->pen().style() == Qt::DashLine);
    }
    QVERIFY(boundary);
    QVERIFY(texts.contains(QStringLiteral("Clinic")));

    // The generalisation of the other diagram: a hollow triangle at the general use case.
    DiagramScene billing;
    // A second scene keeps the dashed lines of Booking out of the checks for Billing.
    billing.setProject(m_project);
    billing.displayUseCaseDiagram(m_desk, diagramNamed(m_desk->diagrams, QStringLiteral("Billing")));
    const QList<QGraphicsPolygonItem *> triangles = trianglesOn(billing);
    QCOMPARE(triangles.size(), 1);
    UseCaseItem *general = shownByName<UseCaseItem>(billing).value(QStringLiteral("Pay Bill"));
    // The first point of the polygon is its tip, and it must lie at Pay Bill, the general use
    // case, not at Pay Online.
    QVERIFY(general->sceneBoundingRect().contains(triangles.first()->polygon().first()));
    // Billing has no include or extend, so a dashed line here would mean that the generalisation
    // was drawn in the wrong style.
    QVERIFY(linesOn(billing, Qt::DashLine).isEmpty());
}

void TestDrawnDiagrams::useCaseDiagramWithoutGeometryShowsPackageView()
{
    // A diagram with a name and a type but no items, which leaves the scene no stored geometry to
    // draw from.
    auto empty = std::make_shared<RhapsodyDiagram>();
    empty->name = QStringLiteral("Sketch");
    empty->diagramType = DiagramType::UseCase;
    DiagramScene scene;
    scene.setProject(m_project);
    scene.displayUseCaseDiagram(m_desk, empty);
    // All the package's use cases appear: three from Booking and two from Billing make five.
    // Receptionist is missing from the actors below because it belongs to Staff.
    QCOMPARE(namesOn<UseCaseItem>(scene).size(), 5);
    QCOMPARE(namesOn<ActorItem>(scene), QStringList{QStringLiteral("Patient")});
}

void TestDrawnDiagrams::projectFileDiagramsAreRead()
{
    QCOMPARE(m_project->diagrams.size(), 1);
    const RhapsodyDiagram::Ptr context = m_project->diagrams.first();
    QCOMPARE(context->name, QStringLiteral("Practice Context"));
    // Either type is accepted, so the test does not fix which of the two the loader picks for this
    // diagram.
    QVERIFY(context->diagramType == DiagramType::Class || context->diagramType == DiagramType::BlockDefinition);
    // The five items are the blocks Doctor, Nurse, Person and Reception and one note. The three
    // connections are two generalisations and one association, as
    // projectDiagramShowsBlocksOfAnyPackage() finds them drawn.
    QCOMPARE(context->items.size(), 5);
    QCOMPARE(context->connections.size(), 3);
    for (const RhapsodySubsystem::Ptr &package : m_project->subsystems)
        QVERIFY(!diagramNamed(package->diagrams, context->name));

    // Listed under the project, after the package folders.
    RhapsodyTreeModel model;
    model.setProject(m_project);
    const QModelIndex projectRow = model.index(0, 0);
    const int rows = model.rowCount(projectRow);
    // At least one package folder and the diagram. The check also keeps rows - 1 below from being
    // a negative row.
    QVERIFY(rows >= 2);
    // The diagram is converted to the element pointer type because QCOMPARE needs the same type on
    // both sides.
    QCOMPARE(model.elementForIndex(model.index(rows - 1, 0, projectRow)), RhapsodyElement::Ptr(context));
}

void TestDrawnDiagrams::projectDiagramShowsBlocksOfAnyPackage()
{
    DiagramScene scene;
    scene.setProject(m_project);
    // No package is passed, so the blocks have to be found in the project as a whole.
    scene.displayProjectDiagram(m_project->diagrams.first());
    const auto blocks = shownByName<BlockItem>(scene);
    // The inner parentheses are needed: without them the preprocessor would split the braced list
    // at its commas into further macro arguments.
    QCOMPARE(namesOn<BlockItem>(scene),
             (QStringList{QStringLiteral("Doctor"), QStringLiteral("Nurse"), QStringLiteral("Person"),
                          QStringLiteral("Reception")}));
    // Two blocks at exact places show that the stored layout is used and not one worked out by the
    // scene.
    QCOMPARE(blocks.value(QStringLiteral("Person"))->pos(), QPointF(300, 40));
    QCOMPARE(blocks.value(QStringLiteral("Reception"))->pos(), QPointF(120, 440));
    // A project diagram belongs to no package, so no block is marked as foreign. In the class
    // diagram of Desk the same Doctor carries "Staff".
    for (BlockItem *block : blocks)
        QVERIFY(block->m_externalPackage.isEmpty());
    // Two generalisations to Person, one association with its end labels, the note.
    QCOMPARE(trianglesOn(scene).size(), 2);
    for (QGraphicsPolygonItem *triangle : trianglesOn(scene))
        QVERIFY(blocks.value(QStringLiteral("Person"))->sceneBoundingRect().adjusted(-1, -1, 1, 1).contains(
            triangle->polygon().first()));
    QVERIFY(anyLineTouches(scene, blocks.value(QStringLiteral("Doctor")), blocks.value(QStringLiteral("Reception"))));
    const QStringList texts = textsOn(scene);
    QVERIFY2(texts.contains(QStringLiteral("+desk")) && texts.contains(QStringLiteral("1..*")),
             qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("Copyright Practice 2026")));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("real-layout-project-diagram.png")));

    // A drag redraws the lines once, and the place is kept for this diagram.
    scene.setTool(DiagramScene::Move);
    // Setting the position in code takes the place of a mouse drag. The redraw must keep the block
    // items, as the test goes on using the pointers in blocks.
    blocks.value(QStringLiteral("Nurse"))->setPos(700, 300);
    // Still two: arrowheads left over from before the move would raise the count.
    QCOMPARE(trianglesOn(scene).size(), 2);
    // Collects both ends of each solid line and sorts them by x, then y, so the comparison depends
    // neither on the order of the items nor on the direction of a line.
    auto lineEnds = [&] {
        QList<QPointF> points;
        for (QGraphicsLineItem *line : linesOn(scene, Qt::SolidLine))
            points << line->line().p1() << line->line().p2();
        std::sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) {
            return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
        });
        return points;
    };
    // Every redraw gives the ports out afresh: the same place draws the same lines.
    const QList<QPointF> before = lineEnds();
    // Ten pixels away and back causes further redraws; ports still held from an earlier one would
    // shift the lines and make the lists differ.
    blocks.value(QStringLiteral("Nurse"))->setPos(700, 310);
    blocks.value(QStringLiteral("Nurse"))->setPos(700, 300);
    QCOMPARE(lineEnds(), before);
    scene.displayProjectDiagram(m_project->diagrams.first());
    // Nurse is looked up again because the scene has just been drawn anew, and the pointers in
    // blocks come from the earlier drawing.
    QCOMPARE(shownByName<BlockItem>(scene).value(QStringLiteral("Nurse"))->pos(), QPointF(700, 300));
}

// Writes the project as JSON, reads it back and checks the diagram twice: by its counts, and by
// drawing it.
void TestDrawnDiagrams::projectDiagramKeptByJsonSave()
{
    QTemporaryDir out;
    JsonExporter writer;
    QVERIFY(writer.exportProject(m_project, QDir(out.path())));
    JsonImporter reader;
    const RhapsodyProject::Ptr reopened = reader.importProject(QDir(out.path()).filePath(QStringLiteral("project.json")));
    QVERIFY(reopened);
    QCOMPARE(reopened->diagrams.size(), 1);
    const RhapsodyDiagram::Ptr context = reopened->diagrams.first();
    QCOMPARE(context->name, QStringLiteral("Practice Context"));
    QCOMPARE(context->items.size(), 5);
    QCOMPARE(context->connections.size(), 3);

    DiagramScene scene;
    // The reopened project is used here, not m_project, so the diagram's items must find their
    // blocks among the packages read from JSON. Four blocks and two triangles are what the project
    // showed before saving.
    scene.setProject(reopened);
    scene.displayProjectDiagram(context);
    QCOMPARE(namesOn<BlockItem>(scene).size(), 4);
    QCOMPARE(trianglesOn(scene).size(), 2);
}

void TestDrawnDiagrams::projectDiagramsNotAListWarn()
{
    QTemporaryDir out;
    QFile manifest(QDir(out.path()).filePath(QStringLiteral("project.json")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    // The smallest manifest this test needs: everything is in order except "diagrams", which is a
    // number where a list is expected.
    manifest.write(R"({"$schema": "quillmar-project-v1", "name": "Bare", "domains": [], "diagrams": 5})");
    // Closing writes out the buffered text, so the importer finds the complete file.
    manifest.close();
    JsonImporter reader;
    // Has to stand before the import. The text must match in full, and the test also fails if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "JsonImporter: project \"Bare\": \"diagrams\" is not a list; no diagram read");
    const RhapsodyProject::Ptr opened = reader.importProject(manifest.fileName());
    // The unusable entry costs the diagrams alone; the project still opens.
    QVERIFY(opened);
    QVERIFY(opened->diagrams.isEmpty());
}

void TestDrawnDiagrams::classDiagramDrawsEndsToOtherPackagesAndActors()
{
    DiagramScene scene;
    scene.setProject(m_project);
    // Drawn as a class diagram of Desk, yet it shows Doctor, a block of another package, and
    // Patient, an actor.
    scene.displayPackage(m_desk, diagramNamed(m_desk->diagrams, QStringLiteral("Desk Context")), true);
    const auto blocks = shownByName<BlockItem>(scene);
    const auto actors = shownByName<ActorItem>(scene);
    QCOMPARE(namesOn<BlockItem>(scene), (QStringList{QStringLiteral("Doctor"), QStringLiteral("Reception")}));
    // A block from outside the drawn package carries the name of the package that owns it.
    QCOMPARE(blocks.value(QStringLiteral("Doctor"))->m_externalPackage, QStringLiteral("Staff"));
    QCOMPARE(namesOn<ActorItem>(scene), QStringList{QStringLiteral("Patient")});
    // The place comes from this diagram; in Booking the same actor stands at (40, 120).
    QCOMPARE(actors.value(QStringLiteral("Patient"))->pos(), QPointF(130, 300));
    // The end to the actor, with its role and multiplicity; the end that the other package's
    // block holds.
    QVERIFY(anyLineTouches(scene, blocks.value(QStringLiteral("Reception")), actors.value(QStringLiteral("Patient"))));
    QVERIFY(anyLineTouches(scene, blocks.value(QStringLiteral("Doctor")), blocks.value(QStringLiteral("Reception"))));
    // The labels are checked by text alone, so these checks do not show which end of a line a
    // label stands at.
    const QStringList texts = textsOn(scene);
    QVERIFY2(texts.contains(QStringLiteral("+visitors")) && texts.contains(QStringLiteral("0..*")),
             qPrintable(texts.join('|')));
    // Both ends named "desk": the actor's end and the end the Staff block holds.
    QCOMPARE(texts.count(QStringLiteral("+desk")), 2);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("real-layout-context-diagram.png")));
    QVERIFY(texts.contains(QStringLiteral("+doctors")) && texts.contains(QStringLiteral("1..*")));
}

void TestDrawnDiagrams::classDiagramDrawsPackagesAndContainment()
{
    const RhapsodySubsystem::Ptr clinic = packageNamed(m_project->subsystems, QStringLiteral("Clinic"));
    QVERIFY(clinic);
    DiagramScene scene;
    scene.setProject(m_project);
    // The package is passed together with a diagram on which it appears itself, as the container
    // of the other two.
    scene.displayPackage(clinic, diagramNamed(clinic->diagrams, QStringLiteral("Clinic Overview")), true);
    const auto packages = shownByName<PackageItem>(scene);
    QCOMPARE(namesOn<PackageItem>(scene),
             (QStringList{QStringLiteral("Clinic"), QStringLiteral("Records"), QStringLiteral("Wards")}));
    // The file's outline holds the name tab.
    PackageItem *top = packages.value(QStringLiteral("Clinic"));
    // Position and size are compared separately, since m_rect is in the item's own coordinates.
    QCOMPARE(top->pos(), QPointF(260, 60));
    QCOMPARE(top->m_rect.size(), QSizeF(200, 100));
    QVERIFY(namesOn<BlockItem>(scene).isEmpty());
    // One circled plus per containment arrow, at the container.
    QList<QGraphicsEllipseItem *> circles;
    for (QGraphicsItem *item : scene.items()) {
        if (auto *circle = dynamic_cast<QGraphicsEllipseItem *>(item))
            circles.append(circle);
    }
    // Records and Wards are each contained in Clinic, which makes two arrows and so two circles.
    QCOMPARE(circles.size(), 2);
    // The centre of each circle may lie up to 13 pixels outside Clinic's bounds, which ties the
    // circle to the container's end of the arrow.
    for (QGraphicsEllipseItem *circle : circles)
        QVERIFY(top->sceneBoundingRect().adjusted(-13, -13, 13, 13).contains(circle->sceneBoundingRect().center()));
    QVERIFY(anyLineTouches(scene, top, packages.value(QStringLiteral("Wards"))));
    QVERIFY(textsOn(scene).contains(QStringLiteral("Copyright Practice 2026")));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("real-layout-package-overview.png")));
}

// Loads the project through the window and selects one tree row after another. The scene must
// follow each selection and drop what the previous one showed.
void TestDrawnDiagrams::windowShowsEachSelectedDiagram()
{
    MainWindow window;
    window.show();
    QVERIFY(window.loadProjectAsync(practiceProject));
    // Loading runs on a thread that is a child of the window, so its disappearance marks the end.
    // The wait runs the event loop, and the project is checked afterwards.
    test::waitUntil([&] { return !window.findChild<QThread *>(); });
    QVERIFY(window.currentProject());
    // Finds a diagram in the tree by type as well as name, so a package or other element with the
    // same name is not taken for it.
    auto diagram = [&](const QString &name) {
        return test::findInTree(window, [&](const RhapsodyElement::Ptr &e) {
            return std::dynamic_pointer_cast<RhapsodyDiagram>(e) && e->name == name;
        });
    };
    select(window, diagram(QStringLiteral("Booking")));
    QCOMPARE(namesOn<UseCaseItem>(*windowScene(window)),
             (QStringList{QStringLiteral("Book Visit"), QStringLiteral("Cancel Visit"), QStringLiteral("Check In")}));
    // The exact list shows that nothing of Booking is left in the scene.
    select(window, diagram(QStringLiteral("Billing")));
    QCOMPARE(namesOn<UseCaseItem>(*windowScene(window)),
             (QStringList{QStringLiteral("Pay Bill"), QStringLiteral("Pay Online")}));
    // The folder keeps the package's use case view.
    select(window, test::findInTree(window, [](const RhapsodyElement::Ptr &e) {
               return std::dynamic_pointer_cast<VirtualFolder>(e) && e->name == QLatin1String("Use Cases");
           }));
    // The folder stands for no single diagram, so the use cases of both are shown: 3 + 2 = 5.
    QCOMPARE(namesOn<UseCaseItem>(*windowScene(window)).size(), 5);
    // The project file's own diagram.
    select(window, diagram(QStringLiteral("Practice Context")));
    // The same four blocks as in the direct drawing of this diagram, now reached through the tree
    // row below the project.
    QCOMPARE(namesOn<BlockItem>(*windowScene(window)).size(), 4);
}

QTEST_MAIN(TestDrawnDiagrams)
#include "tst_drawndiagrams.moc"
