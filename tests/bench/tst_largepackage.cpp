// A package file with thousands of diagrams, connections and statecharts must read in time
// proportional to its size: the passes that hand graphics to diagrams and states to
// statecharts once compared every diagram with every connection.

#include "TestSupport.h"
#include "model/RhapsodySubsystem.h"
#include "parser/RhapsodyXmlParser.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace quillmar;

class TstLargePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(test::isolateEnvironment(m_home));
        // One debug line per statechart would be timed along with the reading.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }
    void init() { test::resetProcessState(); }

    // n diagrams, each drawn by a chart that lists one item and one connection, and n
    // statecharts, each listing one state and one transition.
    static QByteArray packageFile(int n)
    {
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
        return xml;
    }

    // Reads a package file of size n, checks it and returns the fastest of three reads.
    qint64 readAndCheck(int n)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.sbsx"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return -1;
        f.write(packageFile(n));
        f.close();
        qint64 best = -1;
        for (int run = 0; run < 3; ++run) {
            test::resetProcessState();
            RhapsodyXmlParser parser;
            RhapsodySubsystem::Ptr package;
            QElapsedTimer timer;
            timer.start();
            const ParseResult result = parser.parsePackageFile(path, package);
            const qint64 ns = timer.nsecsElapsed();
            best = best < 0 ? ns : std::min(best, ns);
            if (!result.success || package->diagrams.size() != n
                || package->statecharts.size() != n)
                return -1;
            for (int i : {0, n / 2, n - 1}) {
                const auto &d = package->diagrams.at(i);
                const auto &s = package->statecharts.at(i);
                if (d->items.size() != 1 || d->connections.size() != 1
                    || d->connections.first().id != QStringLiteral("e%1").arg(i)
                    || s->states.size() != 1 || s->transitions.size() != 1
                    || s->states.first()->guid != QStringLiteral("GUID t%1").arg(i))
                    return -1;
            }
        }
        return best;
    }

    void manyDiagramsAndStatecharts()
    {
        // Ten times the elements: about ten times the time when the passes are linear, a
        // hundred times when they compare every diagram with every connection. Compared in
        // one run, so a slow or busy machine slows both sizes alike.
        const qint64 small = readAndCheck(600);
        const qint64 large = readAndCheck(6000);
        QVERIFY2(small > 0 && large > 0, "a read lost diagrams, charts or their members");
        QVERIFY2(large < 35 * small,
                 qPrintable(QStringLiteral("600: %1 ms, 6000: %2 ms")
                                .arg(small / 1e6)
                                .arg(large / 1e6)));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstLargePackage)
#include "tst_largepackage.moc"
