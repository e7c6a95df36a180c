#pragma once

#include <QGraphicsView>

class QLabel;

namespace quillmar {

// The zoomable, pannable view of the diagram scene, with the maker's logo in the middle
// while the scene is empty. Fits the diagram again on resize until the user zooms.
class DiagramView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit DiagramView(QWidget *parent = nullptr);
    explicit DiagramView(QGraphicsScene *scene, QWidget *parent = nullptr);
    ~DiagramView() override;

    void setupView();
    void setupLogo();
    void positionLogo();
    void updateLogoVisibility();
    void zoomIn();
    void zoomOut();
    void resetZoom();
    void zoomToFit();

    QLabel *m_logoLabel = nullptr;
    double m_zoomLevel = 1.0;
    bool m_userZoomed = false;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace quillmar
