// A package file with thousands of diagrams, connections and statecharts must read in time
// proportional to its size: the passes that hand graphics to diagrams and states to
// statecharts once compared every diagram with every connection.

#include "ScalingSupport.h"
#include "TestSupport.h"
#include "model/RhapsodySubsystem.h"
#include "parser/RhapsodyXmlParser.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <utility>

using namespace quillmar;

class TstLargePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        // One debug line per statechart would be timed along with the reading.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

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

    // Reads the package file at path, which holds n diagrams and n statecharts; returns the
    // processor time of this thread taken, or -1 when the read lost diagrams, charts or their
    // members. Thread time leaves out the time other processes hold the processor.
    static double readAndCheck(const QString &path, int n)
    {
        test::resetProcessState();
        RhapsodyXmlParser parser;
        RhapsodySubsystem::Ptr package;
        const double start = test::threadSeconds();
        const ParseResult result = parser.parsePackageFile(path, package);
        const double seconds = test::threadSeconds() - start;
        if (!result.success || package->diagrams.size() != n || package->statecharts.size() != n)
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
        return seconds;
    }

    void manyDiagramsAndStatecharts()
    {
        // Sixteen times the elements: about sixteen times the time when the passes are
        // linear, over two hundred times when they compare every diagram with every
        // connection. The small file is already more than a core's own caches hold. Each size
        // is read once before it is timed, so that neither pays alone for memory the process
        // has not touched yet; then both are read in turns and the fastest read of each
        // counts, so a busy machine slows both alike.
        test::keepFreedMemory();
        const int small = 1000;
        const int large = 16 * small;
        QTemporaryDir dir;
        const QString smallPath = dir.filePath(QStringLiteral("small.sbsx"));
        const QString largePath = dir.filePath(QStringLiteral("large.sbsx"));
        for (const auto &[path, n] : {std::pair{smallPath, small}, std::pair{largePath, large}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(packageFile(n));
        }
        QVERIFY2(readAndCheck(smallPath, small) >= 0 && readAndCheck(largePath, large) >= 0,
                 "a read lost diagrams, charts or their members");
        double smallTime = std::numeric_limits<double>::max();
        double largeTime = std::numeric_limits<double>::max();
        for (int round = 0; round < 3; ++round) {
            const double s = readAndCheck(smallPath, small);
            const double l = readAndCheck(largePath, large);
            QVERIFY2(s > 0 && l > 0, "a read lost diagrams, charts or their members");
            smallTime = std::min(smallTime, s);
            largeTime = std::min(largeTime, l);
        }
        QVERIFY2(largeTime < 80 * smallTime,
                 qPrintable(QStringLiteral("%1: %2 ms, %3: %4 ms")
                                .arg(small)
                                .arg(smallTime * 1e3)
                                .arg(large)
                                .arg(largeTime * 1e3)));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstLargePackage)
#include "tst_largepackage.moc"
