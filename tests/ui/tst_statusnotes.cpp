// The status bar's note about what is shown: every selection sets its own, the View menu's
// overviews included, so no note stays over the next picture, nor the load's or a tool's
// text; a sequence diagram names what its view leaves out (fixtures/rhapsody/dosing: an opt
// fragment with its operand, a reference, an activation bar and a destruction mark).

#include "TestSupport.h"

#include "model/RhapsodyStatechart.h"
#include "parser/ProjectLoader.h"
#include "ui/MainWindow.h"
#include "ui/WindowFixtures.h"
#include "view/DiagramScene.h"
#include "view/RhapsodyTreeModel.h"

#include <QAction>
#include <QLabel>
#include <QThread>
#include <QTreeView>
#include <QtTest>

using namespace quillmar;

// Selects elements in the tree, triggers menu and tool actions, and compares the status label
// after each step. Two tests load the dosing fixture through the window; the third edits a loaded
// statechart diagram in memory and opens the result as a JSON project. A note is checked both
// where it must appear and where it must be empty, and the order of selections matters, since Qt
// reports a change only when the current index really moves.
class TestStatusNotes : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once, before the first init(), so the warning check is set here for the
    // setup steps themselves.
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        test::isolateAssistantEnvironment();
    }

    // Runs before each data row as well as each test, so the rows of noTextStaysFromTheLoad do not
    // inherit process state from one another.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    // Alternates selections with overviews, so each expected text has to replace a different one.
    // The selections go Dose cycle, Valve, Dose cycle, Dosing: no element follows itself, because
    // selecting the current one again would signal nothing and leave the overview's text.
    void eachSelectionSetsItsNote()
    {
        MainWindow window;
        window.show();
        QVERIFY(window.loadProjectAsync(test::fixturePath(QStringLiteral("rhapsody/dosing/Dosing.rpyx"))));
        // The loading thread is a child of the window, so the project can be read once no such
        // child is left.
        test::waitUntil([&] { return !window.findChild<QThread *>(); });
        QVERIFY(window.currentProject());
        auto *tree = window.findChild<QTreeView *>(QStringLiteral("projectTree"));
        auto *model = qobject_cast<RhapsodyTreeModel *>(tree->model());
        auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
        QVERIFY(tree && model && status);
        // Matches on the name alone, whatever the type, so the names used here must be unambiguous
        // in the fixture. A failed check leaves the lambda, not the test.
        auto select = [&](const QString &name) {
            const RhapsodyElement::Ptr element = test::findInTree(
                window, [&](const RhapsodyElement::Ptr &e) { return e->name == name; });
            QVERIFY2(element, qPrintable(name));
            tree->setCurrentIndex(model->indexForElement(element));
        };
        // Compares the text with its mnemonic ampersand, so moving the shortcut letter in the menu
        // breaks the match. It returns after the first hit, so an action listed twice is triggered
        // once, and reaching the end means there was none.
        auto overview = [&](const QString &text) {
            for (QAction *action : window.findChildren<QAction *>()) {
                if (action->text() == text) {
                    action->trigger();
                    return;
                }
            }
            QFAIL(qPrintable(text));
        };
        // The kinds stand in alphabetical order, each with its count; the fixture has one of each,
        // hence the singular forms.
        const QString sequenceNote = QStringLiteral(
            "Not drawn in this view: 1 activation bar, 1 destruction mark, 1 fragment, 1 operand, 1 reference");

        select(QStringLiteral("Dose cycle"));
        QCOMPARE(status->text(), sequenceNote);
        overview(QStringLiteral("&Domain Dependencies"));
        QCOMPARE(status->text(), QStringLiteral("Displaying domain dependency diagram"));
        // The next selection takes the overview's text away, also where it has none of its own.
        select(QStringLiteral("Valve"));
        QCOMPARE(status->text(), QString());
        overview(QStringLiteral("&Type Hierarchy"));
        QCOMPARE(status->text(), QStringLiteral("Displaying type hierarchy diagram"));
        // Returning from an overview to a diagram shown before must build its note anew, not leave
        // the overview's text.
        select(QStringLiteral("Dose cycle"));
        QCOMPARE(status->text(), sequenceNote);
        overview(QStringLiteral("&Build Sets"));
        QCOMPARE(status->text(), QStringLiteral("Displaying build sets diagram"));
        select(QStringLiteral("Dosing"));
        QCOMPARE(status->text(), QString());
    }

    // Of these kinds of element only the sequence diagram has something to report; the others must
    // blank the label, not keep the load's message.
    void noTextStaysFromTheLoad_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        const QString sequenceNote = QStringLiteral(
            "Not drawn in this view: 1 activation bar, 1 destruction mark, 1 fragment, 1 operand, 1 reference");
        QTest::newRow("package") << QStringLiteral("Dosing") << QString();
        QTest::newRow("block") << QStringLiteral("Valve") << QString();
        QTest::newRow("folder") << QStringLiteral("Interaction Models") << QString();
        QTest::newRow("actor") << QStringLiteral("Operator") << QString();
        QTest::newRow("sequence diagram") << QStringLiteral("Dose cycle") << sequenceNote;
    }

    // Each row passes through four states. For Dose cycle these are the load message, its own
    // note, the Move tool's text, then empty for Valve and its own note again.
    void noTextStaysFromTheLoad()
    {
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        MainWindow window;
        window.show();
        QVERIFY(window.loadProjectAsync(test::fixturePath(QStringLiteral("rhapsody/dosing/Dosing.rpyx"))));
        test::waitUntil([&] { return !window.findChild<QThread *>(); });
        QVERIFY(window.currentProject());
        auto *tree = window.findChild<QTreeView *>(QStringLiteral("projectTree"));
        auto *model = qobject_cast<RhapsodyTreeModel *>(tree->model());
        auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
        QVERIFY(tree && model && status);
        // Has to be read before any selection. It also proves there was a text to take away,
        // without which the empty results would mean little.
        QCOMPARE(status->text(), QStringLiteral("Project loaded successfully"));
        auto select = [&](const QString &name) {
            const RhapsodyElement::Ptr element = test::findInTree(
                window, [&](const RhapsodyElement::Ptr &e) { return e->name == name; });
            QVERIFY2(element, qPrintable(name));
            tree->setCurrentIndex(model->indexForElement(element));
        };
        // The first selection after the load says what it shows, or nothing.
        select(selected);
        QCOMPARE(status->text(), expected);
        // Nor does a tool's text stay over the next selection.
        QAction *move = nullptr;
        for (QAction *action : window.findChildren<QAction *>()) {
            if (action->text() == QLatin1String("Move"))
                move = action;
        }
        QVERIFY(move);
        move->trigger();
        QCOMPARE(status->text(), QStringLiteral("Move Tool: Drag blocks to reposition"));
        // Must differ from the selected element, or the current index would not move. Valve
        // therefore goes to Dosing and the rest go to Valve; both have an empty note.
        const QString other = selected == QLatin1String("Valve") ? QStringLiteral("Dosing") : QStringLiteral("Valve");
        select(other);
        QCOMPARE(status->text(), QString());
        select(selected);
        QCOMPARE(status->text(), expected);
    }

    // Adds three graphics to a statechart's diagram and expects just one of them to be reported,
    // whether the statechart or the diagram is selected.
    void statechartNamesItsNotes()
    {
        // A statechart whose diagram holds a note and a frame, as the tool draws them.
        ProjectLoader loader;
        QVERIFY(loader.loadDirectory(test::fixturePath(QStringLiteral("rhapsody/statechart-kinds"))));
        RhapsodySubsystem::Ptr heating;
        for (const RhapsodySubsystem::Ptr &package : loader.project()->subsystems) {
            if (package && package->name == QLatin1String("Heating"))
                heating = package;
        }
        // With exactly one statechart, first() is unambiguous.
        QVERIFY(heating && heating->statecharts.size() == 1);
        // The diagram is shared with the loader's project, so items added to it here are part of
        // what is opened later.
        const RhapsodyDiagram::Ptr diagram = DiagramScene::diagramOfStatechart(heating, heating->statecharts.first());
        QVERIFY(diagram);
        // Nothing is left out before the additions, so the image reported later can only come from
        // them.
        QCOMPARE(DiagramScene::undrawnGraphicsText(*diagram), QString());
        DiagramItem note;
        note.id = QStringLiteral("note-graphic");
        note.type = QStringLiteral("CGIAnnotation");
        note.kind = 3;
        note.graphicType = 90;
        note.text = QStringLiteral("Heater trips at 90 degrees");
        note.rect = QRectF(600, 40, 120, 60);
        diagram->addItem(note);
        DiagramItem image;
        image.id = QStringLiteral("image-graphic");
        image.type = QStringLiteral("CGIImage");
        image.kind = 7;
        image.rect = QRectF(600, 140, 80, 60);
        diagram->addItem(image);
        // Has the same kind value as the image, yet must not be counted, so kind alone cannot
        // decide what is reported. Its rectangle, 800 by 600 from the origin, encloses both the
        // note and the image.
        DiagramItem frame;
        frame.id = QStringLiteral("frame-graphic");
        frame.type = QStringLiteral("CGIDiagramFrame");
        frame.kind = 7;
        frame.graphicType = 203;
        frame.rect = QRectF(0, 0, 800, 600);
        diagram->addItem(frame);

        MainWindow window;
        window.show();
        QTemporaryDir folder;
        // Comes after the three addItem() calls, so that the project handed over already contains
        // them.
        QVERIFY(test::openThroughJson(window, loader.project(), folder.path()));
        auto *tree = window.findChild<QTreeView *>(QStringLiteral("projectTree"));
        auto *model = qobject_cast<RhapsodyTreeModel *>(tree->model());
        auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
        // Looks elements up in the window's own tree instead of reusing the loader's pointers. It
        // takes a condition, not a name, because the statechart and its diagram are told apart by
        // type.
        auto select = [&](const std::function<bool(const RhapsodyElement::Ptr &)> &accept) {
            const RhapsodyElement::Ptr element = test::findInTree(window, accept);
            QVERIFY(element);
            tree->setCurrentIndex(model->indexForElement(element));
        };
        // The frame is the diagram itself and the note is drawn; the image is left out, and
        // said so, from the statechart and from its diagram.
        select([](const RhapsodyElement::Ptr &e) { return std::dynamic_pointer_cast<RhapsodyStatechart>(e) != nullptr; });
        QCOMPARE(status->text(), QStringLiteral("Not drawn in this view: 1 image"));
        // The package in between empties the label. The statechart and its diagram give the same
        // text, so without this step the last check could pass on a leftover.
        select([](const RhapsodyElement::Ptr &e) { return std::dynamic_pointer_cast<RhapsodySubsystem>(e) != nullptr; });
        QCOMPARE(status->text(), QString());
        select([](const RhapsodyElement::Ptr &e) {
            const auto shown = std::dynamic_pointer_cast<RhapsodyDiagram>(e);
            return shown && shown->diagramType == DiagramType::State;
        });
        QCOMPARE(status->text(), QStringLiteral("Not drawn in this view: 1 image"));
    }

private:
    // Outlives the tests because the folder is deleted together with this object.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestStatusNotes)
#include "tst_statusnotes.moc"
