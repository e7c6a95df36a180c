/*
 * Turns wheel steps and Ctrl shortcuts into changes of the view's transform, and keeps a logo
 * label centred over the viewport. m_zoomLevel mirrors the transform's scale, so code that changes
 * one must change the other, or the zoom limits test a stale value. zoomIn and zoomOut set
 * m_userZoomed, which stops resizeEvent from fitting again until zoomToFit clears it. The logo
 * follows the scene's content only when updateLogoVisibility runs, directly or through zoomToFit,
 * so call one of them after adding or removing items.
 */
#include "view/DiagramView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QWheelEvent>

namespace quillmar {

namespace {

const double kMaxZoom = 5.0;
const double kMinZoom = 0.1;
// The two steps are reciprocal (1.25 * 0.8 = 1), so one step in and one step out restore the
// scale.
const double kZoomInStep = 1.25;
const double kZoomOutStep = 0.8;
const double kFitMargin = 20.0;

} // namespace

DiagramView::DiagramView(QWidget *parent)
    : QGraphicsView(parent)
{
    setupView();
    setupLogo();
}

DiagramView::DiagramView(QGraphicsScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
{
    setupView();
    setupLogo();
}

DiagramView::~DiagramView() = default;

void DiagramView::setupView()
{
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setViewportUpdateMode(SmartViewportUpdate);
    setDragMode(ScrollHandDrag);
    setTransformationAnchor(AnchorUnderMouse);
    setResizeAnchor(AnchorUnderMouse);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
}

void DiagramView::setupLogo()
{
    // As a child of the viewport the label stays put while the scene scrolls or zooms, and Qt
    // deletes it with its parent.
    m_logoLabel = new QLabel(viewport());
    m_logoLabel->setAlignment(Qt::AlignCenter);
    const QPixmap logo(QStringLiteral(":/icons/orlith-logo.png"));
    if (!logo.isNull())
        m_logoLabel->setPixmap(logo.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_logoLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    // Lets drags and wheel events reach the viewport beneath the label.
    m_logoLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_logoLabel->show();
    positionLogo();
}

void DiagramView::positionLogo()
{
    if (!m_logoLabel)
        return;
    const QPixmap pixmap = m_logoLabel->pixmap();
    if (pixmap.width() < 0 || pixmap.height() < 0)
        return;
    const QSize size = pixmap.size();
    m_logoLabel->setGeometry((viewport()->width() - size.width()) / 2,
                             (viewport()->height() - size.height()) / 2, size.width(), size.height());
}

void DiagramView::updateLogoVisibility()
{
    if (!m_logoLabel)
        return;
    if (scene()) {
        const bool empty = scene()->items().isEmpty();
        m_logoLabel->setVisible(empty);
        if (!empty)
            return;
    } else {
        m_logoLabel->show();
    }
    positionLogo();
}

void DiagramView::zoomIn()
{
    // Tested before the step, so the last step may pass the limit: from 1.0, seven steps give
    // about 4.77 and an eighth about 5.96, where zooming in stops.
    if (m_zoomLevel >= kMaxZoom)
        return;
    scale(kZoomInStep, kZoomInStep);
    m_userZoomed = true;
    m_zoomLevel *= kZoomInStep;
}

void DiagramView::zoomOut()
{
    if (m_zoomLevel <= kMinZoom)
        return;
    scale(kZoomOutStep, kZoomOutStep);
    m_userZoomed = true;
    m_zoomLevel *= kZoomOutStep;
}

void DiagramView::resetZoom()
{
    resetTransform();
    m_zoomLevel = 1.0;
}

void DiagramView::zoomToFit()
{
    updateLogoVisibility();
    // Cleared before the early returns, so a scene that is still empty gets fitted on a later
    // resize once it has items.
    m_userZoomed = false;
    if (!scene())
        return;
    QRectF r = scene()->itemsBoundingRect();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    r.adjust(-kFitMargin, -kFitMargin, kFitMargin, kFitMargin);
    resetTransform();
    scene()->setSceneRect(r);
    fitInView(r, Qt::KeepAspectRatio);
    // KeepAspectRatio scales both axes alike, so m11 alone gives the zoom.
    m_zoomLevel = transform().m11();
    centerOn(r.center());
}

void DiagramView::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy > 0)
        zoomIn();
    else if (dy < 0)
        zoomOut();
    event->accept();
}

void DiagramView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            return;
        case Qt::Key_Minus:
            zoomOut();
            return;
        case Qt::Key_0:
            resetZoom();
            return;
        case Qt::Key_F:
            zoomToFit();
            return;
        default:
            break;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

void DiagramView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    positionLogo();
    if (m_userZoomed || !scene() || scene()->items().isEmpty())
        return;
    const QRectF r = scene()->itemsBoundingRect();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    fitInView(r.adjusted(-kFitMargin, -kFitMargin, kFitMargin, kFitMargin), Qt::KeepAspectRatio);
    m_zoomLevel = transform().m11();
}

} // namespace quillmar
