// The status bar's note about what is shown: every selection sets its own, the View menu's
// overviews included, so no note stays over the next picture; a sequence diagram names what
// its view leaves out (fixtures/rhapsody/dosing: an opt fragment with its operand and a
// reference).

#include "TestSupport.h"

#include "ui/MainWindow.h"
#include "ui/WindowFixtures.h"
#include "view/RhapsodyTreeModel.h"

#include <QAction>
#include <QLabel>
#include <QThread>
#include <QTreeView>
#include <QtTest>

using namespace quillmar;

class TestStatusNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        test::isolateAssistantEnvironment();
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void eachSelectionSetsItsNote()
    {
        MainWindow window;
        window.show();
        QVERIFY(window.loadProjectAsync(test::fixturePath(QStringLiteral("rhapsody/dosing/Dosing.rpyx"))));
        test::waitUntil([&] { return !window.findChild<QThread *>(); });
        QVERIFY(window.currentProject());
        auto *tree = window.findChild<QTreeView *>(QStringLiteral("projectTree"));
        auto *model = qobject_cast<RhapsodyTreeModel *>(tree->model());
        auto *status = window.findChild<QLabel *>(QStringLiteral("statusLabel"));
        QVERIFY(tree && model && status);
        auto select = [&](const QString &name) {
            const RhapsodyElement::Ptr element = test::findInTree(
                window, [&](const RhapsodyElement::Ptr &e) { return e->name == name; });
            QVERIFY2(element, qPrintable(name));
            tree->setCurrentIndex(model->indexForElement(element));
        };
        auto overview = [&](const QString &text) {
            for (QAction *action : window.findChildren<QAction *>()) {
                if (action->text() == text) {
                    action->trigger();
                    return;
                }
            }
            QFAIL(qPrintable(text));
        };
        const QString sequenceNote = QStringLiteral("Not drawn in this view: 1 fragment, 1 operand, 1 reference");

        select(QStringLiteral("Dose cycle"));
        QCOMPARE(status->text(), sequenceNote);
        overview(QStringLiteral("&Domain Dependencies"));
        QCOMPARE(status->text(), QStringLiteral("Displaying domain dependency diagram"));
        // The next selection takes the overview's text away, also where it has none of its own.
        select(QStringLiteral("Valve"));
        QCOMPARE(status->text(), QString());
        overview(QStringLiteral("&Type Hierarchy"));
        QCOMPARE(status->text(), QStringLiteral("Displaying type hierarchy diagram"));
        select(QStringLiteral("Dose cycle"));
        QCOMPARE(status->text(), sequenceNote);
        overview(QStringLiteral("&Build Sets"));
        QCOMPARE(status->text(), QStringLiteral("Displaying build sets diagram"));
        select(QStringLiteral("Dosing"));
        QCOMPARE(status->text(), QString());
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestStatusNotes)
#include "tst_statusnotes.moc"
