// Package files read on several threads give exactly the load of one thread: the model, the
// GUID index (which of two duplicate GUIDs wins included), warnings, errors, the progress
// reports and the log.

#include "LoadComparison.h"
#include "TestSupport.h"
#include "model/RhapsodyClass.h"
#include "parser/GuidIndex.h"
#include "parser/PackageReadLog.h"
#include "parser/ProjectLoader.h"

#include <QtTest>

using namespace quillmar;

namespace {

// The body goes in as it is, without escaping, so callers pass finished XML elements.
QByteArray packageFile(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>\n<RHAPSODY-MODEL>\n" + body
        + "\n</RHAPSODY-MODEL>\n</RhapsodyArchive>\n";
}

// Callers pass the bare id; the "GUID " prefix is added here, so the ids can also be compared with
// the handles that typedefById writes.
QByteArray namedType(const QByteArray &id, const QByteArray &name)
{
    return "<IType><_id>GUID " + id + "</_id><_name>" + name + "</_name><_kind>Language</_kind></IType>\n";
}

// The handle carries a class and an id but no name, so the name of the base type can come only
// from a look-up by GUID.
QByteArray typedefById(const QByteArray &id, const QByteArray &name, const QByteArray &baseId)
{
    return "<IType><_id>GUID " + id + "</_id><_name>" + name
        + "</_name><_typedefBaseType><IHandle><_hm2Class>IType</_hm2Class><_hid>GUID " + baseId
        + "</_hid></IHandle></_typedefBaseType></IType>\n";
}

// Declared in the large file alone, so a worker reading the small file finds no name for it until
// the large file's registrations are in the index.
const QByteArray Nested = "00000000-0000-0000-0000-00000000a001";
// Declared in both files under different names, T_FromBig and T_FromSmall, so the name that a
// look-up returns shows whose registration won.
const QByteArray Shared = "00000000-0000-0000-0000-00000000a002";

// A folder of two package files. The first, much larger, nests types inside its package
// (so the pre-scan does not index them; its read registers them). The second names them as
// typedef bases by id alone, and registers one of their GUIDs itself before it looks it up.
// A serial load gives the second file the first file's names.
bool writeLookupFolder(const QString &dir)
{
    QByteArray big = "<ISubsystem><_id>GUID 00000000-0000-0000-0000-0000000a0000</_id><_name>A_Big</_name>\n"
        + namedType(Nested, "T_Nested") + namedType(Shared, "T_FromBig");
    // Padding makes this file slow to read, which gives the small file's worker time to finish
    // first. The ids run from 100000000 to 100019999, so they stay distinct and meet neither
    // Nested nor Shared.
    for (int i = 0; i < 20000; ++i)
        big += namedType("00000000-0000-0000-0000-" + QByteArray::number(100000000 + i), "T_Pad" + QByteArray::number(i));
    big += "</ISubsystem>";
    // The order of the three types matters. T_Alias asks for a GUID this file never registers;
    // T_Alias2 asks for Shared after the file has registered it as T_FromSmall, so a worker on its
    // own would answer T_FromSmall where the serial load answers T_FromBig.
    const QByteArray small = "<ISubsystem><_id>GUID 00000000-0000-0000-0000-0000000b0000</_id><_name>B_Small</_name>\n"
        + typedefById("00000000-0000-0000-0000-0000000b0001", "T_Alias", Nested)
        + namedType(Shared, "T_FromSmall")
        + typedefById("00000000-0000-0000-0000-0000000b0002", "T_Alias2", Shared) + "</ISubsystem>";
    return test::writeFile(dir + QStringLiteral("/A_Big.sbsx"), packageFile(big))
        && test::writeFile(dir + QStringLiteral("/B_Small.sbsx"), packageFile(small));
}

// A failed check returns from this helper only, not from the test that called it. The test is
// still marked as failed, but its remaining lines run.
void compareSnapshots(const test::LoadSnapshot &parallel, const test::LoadSnapshot &serial)
{
    // Two empty loads would compare equal, so the serial side must have index entries here and
    // JSON further down before equality means anything.
    QVERIFY(!serial.index.isEmpty());
    QVERIFY(parallel.progressOnLoadingThread);
    QCOMPARE(parallel.ok, serial.ok);
    QCOMPARE(parallel.errors, serial.errors);
    QCOMPARE(parallel.warnings, serial.warnings);
    QCOMPARE(parallel.progress, serial.progress);
    QVERIFY(test::sameLines(parallel.index, serial.index, "index entries"));
    QVERIFY(!serial.json.isEmpty());
    // Compared through QVERIFY, so a difference in these whole-model texts fails the test without
    // printing them.
    QVERIFY(parallel.json == serial.json);
    QVERIFY(parallel.idl == serial.idl);
    QVERIFY(test::sameLines(parallel.log, serial.log, "log lines"));
}

// The count is captured by value because the returned function is called after this one has
// returned.
std::function<void(ProjectLoader &)> threads(int count)
{
    return [count](ProjectLoader &loader) { loader.setLoadThreads(count); };
}

} // namespace

// Qt Test runs the private slots: initTestCase once, init before every test row, and each slot
// ending in _data to supply the rows of the test it is named after. The fixtures live in the two
// temporary folders at the end of the class and are shared between tests.
class TstParallelLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
    }
    // The variable is cleared here as well as in the tests that set it, because a failed check
    // returns from those tests before their own clean-up line.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
        qunsetenv("QUILLMAR_LOAD_THREADS");
    }

    // Nine projects, each with 2 and 8 threads, give 18 rows. The fixtures are made once, before
    // the loop, and both thread counts read the same files.
    void sameLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("threads");

        const QString example = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
        const QString generated = test::generatedProject();
        const QString duplicates = test::duplicateGuidProject(m_fixtures.path() + QStringLiteral("/duplicates"));
        // A fixture that could not be made leaves an empty path, and sameLoad fails that row by
        // its first check instead of comparing two loads of nothing.
        const QString malformed = malformedProject();
        // Line ends as Rhapsody writes them on Windows.
        const QString exampleCrlf = test::crlfCopy(example, m_fixtures.path() + QStringLiteral("/example-crlf"));
        const QString generatedCrlf = test::crlfCopy(generated, m_fixtures.path() + QStringLiteral("/generated-crlf"));
        for (const int count : {2, 8}) {
            const QByteArray n = QByteArray::number(count);
            QTest::newRow("example, " + n) << example << false << count;
            QTest::newRow("generated 10 MB, " + n) << generated << false << count;
            QTest::newRow("duplicate GUIDs, large file first, " + n) << duplicates << false << count;
            QTest::newRow("malformed package file among good ones, " + n) << malformed << false << count;
            QTest::newRow("folder of package files, " + n)
                << QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM_rpy") << true << count;
            QTest::newRow("example, CR LF, " + n) << exampleCrlf << false << count;
            QTest::newRow("generated 10 MB, CR LF, " + n) << generatedCrlf << false << count;
            // Code pages, unit files, a local profile, a stub file in another case.
            QTest::newRow("real project shapes, " + n)
                << QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/shapes/Shapes.rpyx") << false << count;
            // Every package in the project file, code page 932.
            QTest::newRow("packages in the project file, " + n)
                << QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/inproject/Tanks.rpyx") << false << count;
        }
    }

    void sameLoad()
    {
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(int, threads);
        QVERIFY2(!path.isEmpty(), "fixture could not be made");
        // Three names in each of two loads make six messages. The count has to be exact: an
        // expected message that never arrives fails the test, and so does a warning beyond those
        // expected.
        if (path.contains(QLatin1String("/shapes/"))) {
            // Each load's IDL export names the three Cyrillic names it writes in ASCII.
            for (int i = 0; i < 6; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not an IDL identifier")));
        }
        // Five names in each of two loads make ten messages, under the same exact count as above.
        if (path.contains(QLatin1String("/inproject/"))) {
            // Each load's IDL export names the five Japanese names it writes in ASCII.
            for (int i = 0; i < 10; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not an IDL identifier")));
        }
        // The fetched int named threads hides the helper function of that name, hence the leading
        // colons. One thread gives the reference that the other load is measured against.
        const test::LoadSnapshot serial = test::loadSnapshot(path, ::threads(1), folder);
        const test::LoadSnapshot parallel = test::loadSnapshot(path, ::threads(threads), folder);
        compareSnapshots(parallel, serial);
    }

    // sameLoad would also pass if both loads lost the same messages, so this test looks for the
    // texts themselves: the failure and the file's name among the errors, and the file's name
    // among the warnings.
    void malformedFileKeepsItsMessages()
    {
        const test::LoadSnapshot parallel = test::loadSnapshot(malformedProject(), threads(4));
        QVERIFY(!parallel.ok);
        QVERIFY(!parallel.errors.filter(QStringLiteral("Failed to load")).isEmpty());
        QVERIFY(!parallel.errors.filter(QStringLiteral("Sensors.sbsx")).isEmpty());
        QVERIFY(!parallel.warnings.filter(QStringLiteral("Sensors.sbsx")).isEmpty());
    }

    // A look-up on a worker that depends on an earlier file's registrations gets, in the end,
    // what the serial load gets.
    void lookupAcrossFiles()
    {
        QTemporaryDir dir;
        QVERIFY(writeLookupFolder(dir.path()));
        const test::LoadSnapshot serial = test::loadSnapshot(dir.path(), threads(1), true);
        // These two checks prove that the fixture does its job before anything is compared.
        // T_Nested can come only from the large file, and T_FromBig shows that its registration
        // beat the small file's T_FromSmall.
        QVERIFY(serial.json.contains("\"baseType\": \"T_Nested\""));
        QVERIFY(serial.json.contains("\"baseType\": \"T_FromBig\""));
        // With two files there is work for two threads at most, so a count of 3 covers asking for
        // more threads than files.
        for (const int count : {2, 3}) {
            const test::LoadSnapshot parallel = test::loadSnapshot(dir.path(), threads(count), true);
            compareSnapshots(parallel, serial);
            // Only the small file can depend on the other; it is read again when its worker
            // finished before the large file was replayed (nearly always).
            QVERIFY(parallel.filesReadAgain <= 1);
            // Printed and not checked, since whether the file is read again depends on which
            // worker finishes first.
            qInfo() << count << "threads: files read again:" << parallel.filesReadAgain;
        }
    }

    // The replay decision: a worker's look-up answer stands exactly when the serial load would
    // have given the same answer. Each step of the file is "R <guid> <name>" (a registration)
    // or "L <guid>" (a look-up).
    void lookupAnswersChecked_data()
    {
        // The first three columns set what the index holds and when, steps is the file under test,
        // and holds says whether the worker's answers should match the serial ones.
        QTest::addColumn<QStringList>("prescan");       // "<guid> <name>" entries
        QTest::addColumn<QStringList>("earlierSeen");   // an earlier file, replayed before the worker ran
        QTest::addColumn<QStringList>("earlierLater");  // an earlier file, replayed after it
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("holds");

        // Both values include the "GUID " prefix, so a step such as "R GUID 1111... Own" has a
        // space inside its GUID part.
        const QString x = QStringLiteral("GUID 11111111-2222-3333-4444-555555555555");
        const QString y = QStringLiteral("GUID 99999999-2222-3333-4444-555555555555");
        QTest::newRow("pre-scanned entry") << QStringList{x + " Pre"} << QStringList() << QStringList()
                                           << QStringList{"L " + x} << true;
        QTest::newRow("earlier file replayed before") << QStringList() << QStringList{"R " + x + " Early"}
                                                      << QStringList() << QStringList{"L " + x} << true;
        // The worker looks before "Early" is in the index and finds no name; the serial load finds
        // "Early", so the answer must be rejected.
        QTest::newRow("earlier file replayed after") << QStringList() << QStringList()
                                                     << QStringList{"R " + x + " Early"} << QStringList{"L " + x}
                                                     << false;
        QTest::newRow("own registration first") << QStringList() << QStringList() << QStringList()
                                                << QStringList{"R " + x + " Own", "L " + x} << true;
        // The look-up comes first, so neither the worker nor the serial load may answer with
        // "Own". A log that ignored the order of its steps would fail here.
        QTest::newRow("own registration after the look-up")
            << QStringList() << QStringList() << QStringList() << QStringList{"L " + x, "R " + x + " Own"} << true;
        // The worker answers "Own" from its own registration, but in the serial load "Early" was
        // there first and keeps the entry.
        QTest::newRow("own registration, earlier one replayed after")
            << QStringList() << QStringList() << QStringList{"R " + x + " Early"}
            << QStringList{"R " + x + " Own", "L " + x} << false;
        // The earlier registration wins here too, but it has the same name. Only the answer
        // counts, not which file gave it, so a second read would gain nothing.
        QTest::newRow("own registration, earlier one with the same name")
            << QStringList() << QStringList() << QStringList{"R " + x + " Same"}
            << QStringList{"R " + x + " Same", "L " + x} << true;
        // The entry ends in a space, so the cut at the last space leaves an empty name. The worker
        // must not answer "Own" if the serial load answers with the empty name.
        QTest::newRow("nameless pre-scanned entry keeps its empty name")
            << QStringList{x + " "} << QStringList() << QStringList() << QStringList{"R " + x + " Own", "L " + x}
            << true;
        QTest::newRow("two own registrations: the first names the entry")
            << QStringList() << QStringList() << QStringList()
            << QStringList{"R " + x + " First", "R " + x + " Second", "L " + x} << true;
        // mid(5) drops the "GUID " prefix, so the step registers a bare GUID and then looks it up
        // in braces. Both spellings must reach the same entry.
        QTest::newRow("other spellings of one GUID")
            << QStringList() << QStringList() << QStringList()
            << QStringList{"R " + x.toUpper().mid(5) + " Own", "L {" + x.mid(5) + "}"} << true;
        // A registration that arrives late matters only if it touches a GUID the worker asked for;
        // y was never looked up.
        QTest::newRow("earlier file registers another GUID") << QStringList() << QStringList()
                                                             << QStringList{"R " + y + " Other"}
                                                             << QStringList{"L " + x} << true;
    }

    // Runs the same steps twice, first straight on the index and then through a PackageReadLog,
    // and compares the answers and the final index. The serial run is the measure, so a row whose
    // holds value is wrong fails as well.
    void lookupAnswersChecked()
    {
        QFETCH(QStringList, prescan);
        QFETCH(QStringList, earlierSeen);
        QFETCH(QStringList, earlierLater);
        QFETCH(QStringList, steps);
        QFETCH(bool, holds);
        // The index is one instance for the whole process, so each of the two runs has to begin by
        // clearing it.
        GuidIndex &index = GuidIndex::instance();
        // Keeps every element made here alive to the end of the test, so none can disappear
        // between its registration and the dump.
        QList<RhapsodyElement::Ptr> keep;
        auto element = [&](const QString &name) {
            auto block = std::make_shared<RhapsodyClass>();
            block->name = name;
            keep << block;
            return block;
        };
        // "R <guid> <name>" with a GUID of one or two words.
        auto split = [](const QString &step, QString &guid, QString &name) {
            const QString rest = step.mid(2);
            // The cut is at the last space because the GUID may contain one: "GUID 1111... Own"
            // gives "GUID 1111..." and "Own". Names in the rows therefore cannot contain spaces.
            const int cut = int(rest.lastIndexOf(QLatin1Char(' ')));
            guid = rest.left(cut);
            name = rest.mid(cut + 1);
        };
        auto fill = [&](const QStringList &registrations) {
            for (const QString &step : registrations) {
                QString guid, name;
                split(step, guid, name);
                index.registerElement(guid, element(name));
            }
        };
        // Puts the index in the state the worker meets: pre-scanned entries first, then the
        // earlier file already replayed. Both runs start from it, so they differ only in what
        // follows.
        auto start = [&] {
            index.clear();
            for (const QString &entry : prescan) {
                const int cut = int(entry.lastIndexOf(QLatin1Char(' ')));
                index.addEntry(entry.left(cut), QStringLiteral("IClass"), entry.mid(cut + 1), QStringLiteral("f"));
            }
            fill(earlierSeen);
        };
        // Writes the index as lines of GUID, type, entry name and live element's name, with "-"
        // where no element is registered. The lists are compared as they stand, so the order of
        // the GUIDs counts too.
        auto dump = [&] {
            QStringList lines;
            for (const QString &guid : index.allGuids()) {
                const GuidEntry e = index.entry(guid);
                const auto live = index.element(guid);
                lines << guid + QLatin1Char('|') + e.elementType + QLatin1Char('|') + e.name + QLatin1Char('|')
                        + (live ? live->name : QStringLiteral("-"));
            }
            return lines;
        };

        // Serial: the earlier files, then this file's steps straight on the index.
        start();
        // In a serial load each earlier file is complete before this one starts, so these
        // registrations go in before the first step.
        fill(earlierLater);
        QStringList serialAnswers;
        QList<RhapsodyElement::Ptr> serialElements;
        for (const QString &step : steps) {
            QString guid, name;
            if (step.startsWith(QLatin1Char('L'))) {
                serialAnswers << index.elementName(step.mid(2));
                continue;
            }
            split(step, guid, name);
            serialElements << element(name);
            index.registerElement(guid, serialElements.last());
        }
        // Taken now because the second run clears the index.
        const QStringList serialIndex = dump();

        // Parallel: the worker records while only the first earlier file is in the index.
        start();
        PackageReadLog log;
        QStringList workerAnswers;
        for (const QString &step : steps) {
            QString guid, name;
            if (step.startsWith(QLatin1Char('L'))) {
                workerAnswers << log.elementName(step.mid(2));
                continue;
            }
            split(step, guid, name);
            // The registration goes to the log, not to the index; replay puts it there further
            // down.
            log.registerElement(guid, element(name));
        }
        // The other earlier file arrives after the worker has finished but before its answers are
        // checked. Moved above the loop, it would remove the very race that the rows with false
        // describe.
        fill(earlierLater);
        QCOMPARE(log.answersHold(index), holds);
        // Checks the row against the real answers: answersHold must be true exactly when worker
        // and serial run agree, so it may neither accept a wrong name nor reject a right one.
        QCOMPARE(workerAnswers == serialAnswers, holds);
        // Answers that do not hold mean the file is read again, so its log is replayed only when
        // they do. The index must then equal the serial one, entry names and live elements
        // included.
        if (holds) {
            log.replay(index);
            QCOMPARE(dump(), serialIndex);
        }
    }

    void threadSetting_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("expected"); // 0: the machine's cores
        QTest::addColumn<bool>("refused"); // the environment's value is named in a warning

        // An empty environment value stands for a variable that is not set, and a setting of 0 for
        // no setting made.
        QTest::newRow("default") << QByteArray() << 0 << 0 << false;
        QTest::newRow("from the environment") << QByteArray("3") << 0 << 3 << false;
        QTest::newRow("one thread") << QByteArray("1") << 0 << 1 << false;
        QTest::newRow("zero is the default") << QByteArray("0") << 0 << 0 << true;
        QTest::newRow("not a number") << QByteArray("many") << 0 << 0 << true;
        QTest::newRow("negative") << QByteArray("-2") << 0 << 0 << true;
        // The explicit setting wins: 2 is used although the environment says 5.
        QTest::newRow("setting before the environment") << QByteArray("5") << 2 << 2 << false;
    }

    void threadSetting()
    {
        QFETCH(QByteArray, environment);
        QFETCH(int, setting);
        QFETCH(int, expected);
        QFETCH(bool, refused);
        if (!environment.isEmpty())
            qputenv("QUILLMAR_LOAD_THREADS", environment);
        ProjectLoader loader;
        loader.setLoadThreads(setting);
        // The message has to be announced before loadThreads() is called, or the warning would
        // count as unexpected and fail the test.
        if (refused) {
            const QByteArray warning =
                "Ignored QUILLMAR_LOAD_THREADS: \"" + environment + "\" is not a positive number";
            QTest::ignoreMessage(QtWarningMsg, warning.constData());
        }
        // The core count may be unknown to Qt, so the value is held at 1 or more.
        const int cores = std::max(1, QThread::idealThreadCount());
        // The machine's cores limit the request as well. An expected 3 becomes 2 on two cores and
        // stays 3 on eight, while an expected 0 means all the cores.
        QCOMPARE(loader.loadThreads(), expected ? std::min(expected, cores) : cores);
        qunsetenv("QUILLMAR_LOAD_THREADS");
    }

    void threadCap_data()
    {
        QTest::addColumn<QString>("path");
        // The number of package files at the path, used as the upper limit for the threads a load
        // may start.
        QTest::addColumn<int>("files");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<int>("setting");

        const QString example = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
        const QString single = m_fixtures.path() + QStringLiteral("/single/Only.sbsx");
        QVERIFY(QDir().mkpath(QFileInfo(single).absolutePath()));
        QVERIFY(test::writeFile(single,
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RhapsodyArchive>\r\n"
                                "<RHAPSODY-MODEL>\r\n<ISubsystem type=\"e\"><_id>GUID 0b1f6c8e-0000-4000-8000-"
                                "000000000001</_id><_name>Only</_name></ISubsystem>\r\n</RHAPSODY-MODEL>\r\n"
                                "</RhapsodyArchive>\r\n"));
        const QString folder = QFileInfo(single).absolutePath();
        QTest::newRow("one file, a million from the environment") << folder << 1 << QByteArray("1000000") << 0;
        QTest::newRow("one file, a million set") << folder << 1 << QByteArray() << 1000000;
        QTest::newRow("seven files, a million from the environment") << example << 7 << QByteArray("1000000") << 0;
        QTest::newRow("seven files, the default") << example << 7 << QByteArray() << 0;
    }

    // However many threads are asked for, a load starts at most one per file and per core.
    void threadCap()
    {
        QFETCH(QString, path);
        QFETCH(int, files);
        QFETCH(QByteArray, environment);
        QFETCH(int, setting);
        if (!environment.isEmpty())
            qputenv("QUILLMAR_LOAD_THREADS", environment);
        ProjectLoader loader;
        loader.setLoadThreads(setting);
        const int cores = std::max(1, QThread::idealThreadCount());
        // Before a load the number of files is not known, so a million and the default both give
        // the core count. The limit by files shows only in threadsUsed() after the load.
        QCOMPARE(loader.loadThreads(), cores);
        // The example refers to a package under $OMROOT that is not found here, which gives one
        // warning. The backslashes make the pattern match a real dollar sign.
        if (path.endsWith(QLatin1String(".rpyx"))) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Package file not found: "
                                                                                 "\\$OMROOT")));
        }
        const bool loaded = path.endsWith(QLatin1String(".rpyx")) ? loader.loadProject(path)
                                                                  : loader.loadDirectory(path);
        // Cleared before the checks, so that a failed one does not leave the variable set.
        qunsetenv("QUILLMAR_LOAD_THREADS");
        QVERIFY(loaded);
        QCOMPARE(int(loader.project()->subsystems.size()) >= 1, true);
        QVERIFY2(loader.threadsUsed() >= 1 && loader.threadsUsed() <= std::min(files, cores),
                 qPrintable(QString::number(loader.threadsUsed())));
        // With one file or one core the range above already forces exactly 1. Otherwise the load
        // must use all it may: seven files on four cores need 4 threads, on sixteen cores 7.
        if (cores > 1 && files > 1)
            QCOMPARE(loader.threadsUsed(), std::min(files, cores));
    }

private:
    // The example with one package file cut short, among good ones.
    QString malformedProject()
    {
        const QString dir = m_fixtures.path() + QStringLiteral("/malformed");
        const QString project = dir + QStringLiteral("/VehicleLDM.rpyx");
        // Two tests ask for this project. The first call makes it and later calls return the same
        // copy, so the file is cut only once.
        if (QFileInfo::exists(project))
            return project;
        if (!test::copyTree(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM"), dir))
            return QString();
        const QString sensors = dir + QStringLiteral("/VehicleLDM_rpy/Sensors.sbsx");
        const QByteArray data = test::readFile(sensors);
        // Keeps the first two thirds, for example 6000 of 9000 bytes, so the closing tags are lost
        // and the XML is not well formed. A failed write returns an empty path.
        return test::writeFile(sensors, data.left(data.size() * 2 / 3)) ? project : QString();
    }

    QTemporaryDir m_home;
    // Holds the copied and written fixtures in separate subfolders until the test object is
    // destroyed, so rows can share them.
    QTemporaryDir m_fixtures;
};

// Supplies main(). The .moc include after it is needed because the class with Q_OBJECT is declared
// in a .cpp file.
QTEST_MAIN(TstParallelLoad)
#include "tst_parallelload.moc"
