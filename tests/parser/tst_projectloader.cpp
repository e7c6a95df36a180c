#include "parser/ProjectLoader.h"
#include <QtTest>
using namespace quillmar;
class TstProjectLoader : public QObject { Q_OBJECT
private slots:
    void smoke() {
        ProjectLoader loader;
        QVERIFY(loader.loadProject(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx")));
        qDebug() << loader.status().warnings << loader.status().elementCount;
    }
};
QTEST_GUILESS_MAIN(TstProjectLoader)
#include "tst_projectloader.moc"
