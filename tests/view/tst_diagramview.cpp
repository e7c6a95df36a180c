/*
 * Qt Test cases for the zoom, fit, wheel, key and logo behaviour of DiagramView. Each case builds
 * its own view, most of them over a local scene, drives it by direct calls or synthetic events,
 * then checks m_zoomLevel, m_userZoomed and the view's transform, which have to agree. The cases
 * share no fixture data. Where a shown window is resized, the cases wait for the event loop to
 * deliver the resize before they check the result.
 */
#include "view/DiagramView.h"

#include "TestSupport.h"
#include "view/DiagramScene.h"

#include <QGraphicsScene>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace quillmar;

namespace {

// Delivers one wheel turn at the centre of the viewport, the widget through which a scroll area
// receives its mouse input. The delta is in eighths of a degree, so 120 is one notch of a common
// mouse wheel.
void sendWheel(DiagramView &view, QPoint angleDelta, bool *accepted = nullptr)
{
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A new event starts out accepted; clearing that first makes a true result mean that delivery
    // accepted it.
    event.setAccepted(false);
    QApplication::sendEvent(view.viewport(), &event);
    if (accepted)
        *accepted = event.isAccepted();
}

void addBox(QGraphicsScene &scene, const QRectF &rect)
{
    scene.addRect(rect);
}

// The sizes of the resize events a widget has been given (seen before the widget handles
// them; the handler has run by the time the event loop returns).
class ResizeLog : public QObject
{
public:
    QList<QSize> sizes;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            sizes.append(static_cast<QResizeEvent *>(event)->size());
        // Returning true would swallow the event, and the view would never handle the resize being
        // tested.
        return false;
    }
};

} // namespace

// Qt Test runs the private slots in declaration order, calls initTestCase once, and calls init
// before each test and again before each data row. A slot ending in _data only fills the table for
// the test of the same name.
class TestDiagramView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void setup();
    void zoomLimits_data();
    void zoomLimits();
    void resetKeepsUserZoomed();
    void zoomToFit();
    void zoomToFitOnEmptyScene();
    void keys_data();
    void keys();
    void wheel();
    void refitOnResizeUntilUserZooms();
    void logoOnlyWhileEmpty();
    void viewWithoutScene();
};

void TestDiagramView::setup()
{
    // The scene is declared before the view here and in the later cases, so the view is destroyed
    // first and never outlives its scene.
    QGraphicsScene scene;
    DiagramView view(&scene);
    QCOMPARE(QString::fromLatin1(view.metaObject()->className()), QStringLiteral("quillmar::DiagramView"));
    QVERIFY(view.renderHints() & QPainter::Antialiasing);
    QVERIFY(view.renderHints() & QPainter::SmoothPixmapTransform);
    QCOMPARE(view.viewportUpdateMode(), QGraphicsView::SmartViewportUpdate);
    QCOMPARE(view.dragMode(), QGraphicsView::ScrollHandDrag);
    QCOMPARE(view.transformationAnchor(), QGraphicsView::AnchorUnderMouse);
    QCOMPARE(view.resizeAnchor(), QGraphicsView::AnchorUnderMouse);
    QCOMPARE(view.rubberBandSelectionMode(), Qt::IntersectsItemShape);
    QCOMPARE(view.m_zoomLevel, 1.0);
    QVERIFY(!view.m_userZoomed);

    QVERIFY(view.m_logoLabel);
    QCOMPARE(view.m_logoLabel->parentWidget(), view.viewport());
    QVERIFY(view.m_logoLabel->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPixmap logo = view.m_logoLabel->pixmap();
    QVERIFY2(!logo.isNull(), "the logo resource is missing");
    // Together the two checks ask for a logo that fits a 200 by 200 box and touches it on at least
    // one side: 200 by 100 passes, 150 by 150 does not.
    QVERIFY(logo.width() <= 200 && logo.height() <= 200);
    QVERIFY(logo.width() == 200 || logo.height() == 200);
}

void TestDiagramView::zoomLimits_data()
{
    QTest::addColumn<bool>("in");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("level");
    // The limit is tested against the level before a step, so the last step may overshoot it.
    // Seven steps give about 4.77, still below 5, so the eighth runs and gives about 5.96; the
    // ninth is refused.
    QTest::newRow("in: eight steps pass 5") << true << 8 << std::pow(1.25, 8);
    QTest::newRow("in: a ninth does nothing") << true << 9 << std::pow(1.25, 8);
    // Likewise downwards: ten steps give about 0.107, still above 0.1, so the eleventh runs and
    // gives about 0.086; the twelfth is refused.
    QTest::newRow("out: eleven steps pass 0.1") << false << 11 << std::pow(0.8, 11);
    QTest::newRow("out: a twelfth does nothing") << false << 12 << std::pow(0.8, 11);
}

void TestDiagramView::zoomLimits()
{
    QFETCH(bool, in);
    QFETCH(int, steps);
    QFETCH(double, level);
    QGraphicsScene scene;
    DiagramView view(&scene);
    for (int i = 0; i < steps; ++i)
        in ? view.zoomIn() : view.zoomOut();
    QVERIFY(qFuzzyCompare(view.m_zoomLevel, level));
    QVERIFY(qFuzzyCompare(view.transform().m11(), level));
    QVERIFY(view.m_userZoomed);
}

void TestDiagramView::resetKeepsUserZoomed()
{
    QGraphicsScene scene;
    DiagramView view(&scene);
    view.zoomIn();
    view.resetZoom();
    QVERIFY(view.transform().isIdentity());
    QCOMPARE(view.m_zoomLevel, 1.0);
    // A reset counts as the user's own choice of scale, so the flag set by zoomIn has to survive
    // it.
    QVERIFY(view.m_userZoomed);
}

void TestDiagramView::zoomToFit()
{
    QGraphicsScene scene;
    addBox(scene, QRectF(0, 0, 1000, 500));
    // A scene rectangle far larger than the box shows that zoomToFit replaces it with the items'
    // bounds plus a margin of 20, rather than fitting what was set.
    scene.setSceneRect(-5000, -5000, 10000, 10000);
    DiagramView view(&scene);
    view.resize(400, 300);
    view.zoomIn();
    view.zoomToFit();
    const QRectF expected = scene.itemsBoundingRect().adjusted(-20, -20, 20, 20);
    QCOMPARE(scene.sceneRect(), expected);
    QVERIFY(!view.m_userZoomed);
    QCOMPARE(view.m_zoomLevel, view.transform().m11());
    QVERIFY(view.m_zoomLevel < 1.0);
    // The whole rectangle is in sight, and it fills the width.
    const QRect shown = view.mapFromScene(expected).boundingRect();
    QVERIFY(view.viewport()->rect().adjusted(-2, -2, 2, 2).contains(shown));
    // Width is the tighter side: about 400/1040 = 0.38 against 300/540 = 0.56 for height, so the
    // fitted rectangle spans the width. The few pixels of slack absorb rounding to whole pixels.
    QVERIFY(shown.width() >= view.viewport()->width() - 4);
}

void TestDiagramView::zoomToFitOnEmptyScene()
{
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 50, 50);
    DiagramView view(&scene);
    view.resize(400, 300);
    view.zoomIn();
    view.m_logoLabel->hide();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    // The view is never shown, so isVisible() would be false either way; isHidden() reports only
    // whether the label itself was hidden.
    QVERIFY(!view.m_logoLabel->isHidden());
    QVERIFY(!view.m_userZoomed);
    // With nothing to fit, the user flag is cleared but the scale from zoomIn and the scene
    // rectangle stay as they were.
    QVERIFY(qFuzzyCompare(view.transform().m11(), 1.25));
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 50, 50));
}

void TestDiagramView::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("control");
    QTest::addColumn<double>("level"); // after one zoom in first

    QTest::newRow("ctrl +") << int(Qt::Key_Plus) << true << 1.25 * 1.25;
    QTest::newRow("ctrl =") << int(Qt::Key_Equal) << true << 1.25 * 1.25;
    // One step out undoes one step in: 1.25 * 0.8 = 1.0. The fuzzy comparison in keys() allows for
    // floating-point rounding.
    QTest::newRow("ctrl -") << int(Qt::Key_Minus) << true << 1.25 * 0.8;
    QTest::newRow("ctrl 0") << int(Qt::Key_0) << true << 1.0;
    // Without Control the keys must leave the scale at the 1.25 it started from.
    QTest::newRow("+ alone") << int(Qt::Key_Plus) << false << 1.25;
    QTest::newRow("- alone") << int(Qt::Key_Minus) << false << 1.25;
    QTest::newRow("0 alone") << int(Qt::Key_0) << false << 1.25;
    QTest::newRow("F alone") << int(Qt::Key_F) << false << 1.25;
}

void TestDiagramView::keys()
{
    QFETCH(int, key);
    QFETCH(bool, control);
    QFETCH(double, level);
    QGraphicsScene scene;
    addBox(scene, QRectF(0, 0, 100, 100));
    DiagramView view(&scene);
    view.zoomIn();
    QTest::keyClick(&view, Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);
    QVERIFY(qFuzzyCompare(view.m_zoomLevel, level));
    QVERIFY(qFuzzyCompare(view.transform().m11(), level));
}

void TestDiagramView::wheel()
{
    QGraphicsScene scene;
    // At scale 1 the box is much larger than the window, so both scroll bars have a range and an
    // unwanted scroll would show in their values.
    addBox(scene, QRectF(0, 0, 3000, 3000));
    DiagramView view(&scene);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.resetZoom(); // the first show fitted the box into the window
    bool accepted = false;
    sendWheel(view, QPoint(0, 120), &accepted);
    QVERIFY(accepted);
    QVERIFY(qFuzzyCompare(view.m_zoomLevel, 1.25));
    QVERIFY(view.m_userZoomed);
    sendWheel(view, QPoint(0, -120), &accepted);
    QVERIFY(accepted);
    QVERIFY(qFuzzyCompare(view.m_zoomLevel, 1.0));

    // A horizontal turn is taken and does nothing: neither zoom nor scroll.
    const int hscroll = view.horizontalScrollBar()->value();
    const int vscroll = view.verticalScrollBar()->value();
    sendWheel(view, QPoint(120, 0), &accepted);
    QVERIFY(accepted);
    QVERIFY(qFuzzyCompare(view.m_zoomLevel, 1.0));
    QCOMPARE(view.horizontalScrollBar()->value(), hscroll);
    QCOMPARE(view.verticalScrollBar()->value(), vscroll);
}

void TestDiagramView::refitOnResizeUntilUserZooms()
{
    QGraphicsScene scene;
    addBox(scene, QRectF(0, 0, 800, 400));
    DiagramView view(&scene);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.zoomToFit();
    const double small = view.m_zoomLevel;

    view.resize(800, 600);
    // The resize reaches a shown window through the event loop, so the refit is awaited; a larger
    // window must give a larger scale.
    test::waitUntil([&] { return bool(view.m_zoomLevel > small); });
    QCOMPARE(view.m_zoomLevel, view.transform().m11());

    QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier);
    const double zoomed = view.transform().m11();
    // Here the scale is expected not to change, so it can't signal that the resize has arrived.
    // The log supplies that signal; without it the comparison could pass before the view had
    // handled the resize.
    ResizeLog resizes;
    view.installEventFilter(&resizes);
    view.resize(500, 350);
    test::waitUntil([&] { return resizes.sizes.contains(QSize(500, 350)); });
    QCOMPARE(view.transform().m11(), zoomed);

    // Zoom to Fit hands the scale back to the window size.
    view.zoomToFit();
    const double fitted = view.m_zoomLevel;
    view.resize(900, 700);
    test::waitUntil([&] { return bool(view.m_zoomLevel > fitted); });
}

void TestDiagramView::logoOnlyWhileEmpty()
{
    DiagramScene scene;
    DiagramView view(&scene);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.updateLogoVisibility();
    QVERIFY(view.m_logoLabel->isVisible());
    const QSize logo = view.m_logoLabel->pixmap().size();
    // Whole-pixel centring in the viewport: a 200 by 100 logo in a 600 by 400 viewport would sit
    // at (200, 150).
    const QRect centred((view.viewport()->width() - logo.width()) / 2,
                        (view.viewport()->height() - logo.height()) / 2, logo.width(), logo.height());
    QCOMPARE(view.m_logoLabel->geometry(), centred);

    auto cls = std::make_shared<RhapsodyClass>();
    cls->guid = QStringLiteral("GUID A");
    cls->name = QStringLiteral("A");
    scene.showClass(cls);
    // An off-centre position that any recentring would overwrite, so the check after zoomToFit can
    // tell hiding from moving.
    view.m_logoLabel->move(3, 4);
    view.zoomToFit();
    QVERIFY(!view.m_logoLabel->isVisible());
    QCOMPARE(view.m_logoLabel->pos(), QPoint(3, 4)); // hidden, not moved

    scene.clearScene();
    // Showing the logo again must also recentre it, since it was left at (3, 4).
    view.updateLogoVisibility();
    QVERIFY(view.m_logoLabel->isVisible());
    QCOMPARE(view.m_logoLabel->geometry(), centred);

    // The logo lets clicks through to the view.
    QCOMPARE(view.viewport()->childAt(centred.center()), nullptr);
}

void TestDiagramView::viewWithoutScene()
{
    DiagramView view;
    view.resize(300, 200);
    view.m_logoLabel->hide();
    // With no scene at all, fitting must still bring the logo back and leave the transform at
    // identity.
    view.zoomToFit();
    QVERIFY(!view.m_logoLabel->isHidden());
    QVERIFY(view.transform().isIdentity());
    view.zoomIn();
    view.resize(400, 300);
    QVERIFY(qFuzzyCompare(view.m_zoomLevel, 1.25));
}

// Supplies main() with an application object, which widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this .cpp rather than in a header.
QTEST_MAIN(TestDiagramView)
#include "tst_diagramview.moc"
