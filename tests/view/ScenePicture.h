#pragma once

// Saves a diagram as a PNG under build/test-pngs for a person to look at (never compared).

#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QString>

namespace quillmar::test {

// Renders every item of the scene onto white, 20 px of margin around them, at 1.5 times their
// size, and saves it as build/test-pngs/<fileName> (a PNG; the name carries its ".png"). An
// empty scene is refused: a picture of nothing is a failure of the test that wanted one.
inline bool saveScenePicture(QGraphicsScene &scene, const QString &fileName)
{
    const QRectF bounds = scene.itemsBoundingRect().adjusted(-20, -20, 20, 20);
    if (scene.items().isEmpty() || bounds.isEmpty())
        return false;
    QImage image((bounds.size() * 1.5).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(), bounds);
    painter.end();
    const QString dir = QStringLiteral(QUILLMAR_BINARY_DIR "/test-pngs");
    return QDir().mkpath(dir) && image.save(dir + QLatin1Char('/') + fileName, "PNG");
}

} // namespace quillmar::test
