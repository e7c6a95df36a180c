// A package file with thousands of diagrams, connections and statecharts must read in time
// proportional to its size: the passes that hand graphics to diagrams and states to
// statecharts once compared every diagram with every connection.

#include "TestSupport.h"
#include "model/RhapsodySubsystem.h"
#include "parser/RhapsodyXmlParser.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

class TstLargePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::isolateEnvironment(m_home)); }
    void init() { test::resetProcessState(); }

    void manyDiagramsAndStatecharts()
    {
        // n diagrams, each drawn by a chart that lists one item and one connection, and n
        // statecharts, each listing one state and one transition.
        const int n = 10000;
        QByteArray xml = "<RhapsodyArchive><RHAPSODY-MODEL>"
                         "<ISubsystem><_id>GUID p</_id><_name>P</_name></ISubsystem>\n";
        for (int i = 0; i < n; ++i) {
            const QByteArray k = QByteArray::number(i);
            xml += "<IDiagram><_id>GUID d" + k + "</_id></IDiagram>"
                   "<CGIClassChart><_id>GUID c" + k + "</_id><m_pModelObject><IHandle><_hid>GUID d" + k
                   + "</_hid></IHandle></m_pModelObject><AggregatesList><value>GUID i" + k
                   + "</value><value>GUID e" + k + "</value></AggregatesList></CGIClassChart>"
                   "<CGIClass><_id>GUID i" + k + "</_id></CGIClass>"
                   "<CGIAssociationEnd><_id>GUID e" + k + "</_id><m_pSource>GUID i" + k
                   + "</m_pSource><m_pTarget>GUID i0</m_pTarget></CGIAssociationEnd>"
                   "<IStateChart><_id>GUID s" + k + "</_id><AggregatesList><value>GUID t" + k
                   + "</value><value>GUID r" + k + "</value></AggregatesList></IStateChart>"
                   "<IState><_id>GUID t" + k + "</_id><_name>S</_name></IState>"
                   "<ITransition><_id>GUID r" + k + "</_id></ITransition>\n";
        }
        xml += "</RHAPSODY-MODEL></RhapsodyArchive>\n";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.sbsx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();

        RhapsodyXmlParser parser;
        RhapsodySubsystem::Ptr package;
        QElapsedTimer timer;
        timer.start();
        const ParseResult result = parser.parsePackageFile(path, package);
        const qint64 ms = timer.elapsed();
        QVERIFY2(result.success, qPrintable(result.errorMessage));
        QCOMPARE(package->diagrams.size(), n);
        QCOMPARE(package->statecharts.size(), n);
        for (int i : {0, n / 2, n - 1}) {
            const auto &d = package->diagrams.at(i);
            QCOMPARE(d->items.size(), 1);
            QCOMPARE(d->connections.size(), 1);
            QCOMPARE(d->connections.first().id, QStringLiteral("e%1").arg(i));
            const auto &s = package->statecharts.at(i);
            QCOMPARE(s->states.size(), 1);
            QCOMPARE(s->transitions.size(), 1);
            QCOMPARE(s->states.first()->guid, QStringLiteral("GUID t%1").arg(i));
        }
        // About half a second when linear; the quadratic passes took half a minute.
        QVERIFY2(ms < 10000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstLargePackage)
#include "tst_largepackage.moc"
