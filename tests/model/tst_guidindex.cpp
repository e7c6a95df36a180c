/*
 * Checks the process-wide index that maps GUIDs to element texts and to the loaded elements,
 * together with the helpers that normalize and recognize GUID texts. An entry usually starts with
 * the texts given to addEntry, and registerElement then attaches the element; lookups accept any
 * spelling that normalizes to the same key. The index holds elements weakly, so a test must keep
 * its own shared pointer for as long as an element should count as loaded. All tests work on the
 * same instance, and their exact counts need it to be empty at the start of each one. The last
 * tests use the index from several threads at once.
 */
#include "parser/GuidIndex.h"

#include "model/RhapsodyClass.h"
#include "model/RhapsodySubsystem.h"

#include "TestSupport.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace quillmar;

namespace {

// Both constants are already in normalized form, bare and lower case, so they can be compared
// directly with what the index returns. This one contains letters, so toUpper really changes it.
const QString guidA = QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
const QString guidB = QStringLiteral("11111111-2222-3333-4444-555555555555");

QStringList capturedMessages;

// Qt takes a plain function pointer as message handler, which cannot capture anything, so the
// texts go to a list at file level. Severity and context are dropped.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}

// The caller must keep the returned pointer. Once the last owner lets go, the index still has the
// entry but no element.
RhapsodyClass::Ptr makeBlock(const QString &name)
{
    auto block = std::make_shared<RhapsodyClass>();
    block->name = name;
    return block;
}

} // namespace

class TestGuidIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void normalize_data();
    void normalize();
    void shape_data();
    void shape();

    void sameEntryForAllForms();
    void missingEntry();
    void emptyArgumentsIgnored();
    void addKeepsLiveEntry();
    void addReplacesEntryWithoutElement();
    void addReplacesExpiredEntry();
    void addEntryWithElement();
    void registerKeepsPrescanTexts();
    void registerCreatesEntry();
    void addRegisteredEntryActsAsBoth_data();
    void addRegisteredEntryActsAsBoth();
    void entriesOutliveElements();
    void findByTypeAndName();
    void allGuidsSorted();
    void dumpStatsEmpty();
    void dumpStatsSortedByType();
    void singleInstance();
    void twoThreads();
};

void TestGuidIndex::initTestCase()
{
    test::failOnUnexpectedWarnings();
    // Static, because the folder has to outlive this function: the later tests run in the
    // environment that is set up on it.
    static QTemporaryDir home;
    QVERIFY(test::isolateEnvironment(home));
}

void TestGuidIndex::init()
{
    test::failOnUnexpectedWarnings();
    // Qt Test calls init before each test function and each data row. Without the reset, entries
    // of one test would still be in the shared index during the next and break its counts.
    test::resetProcessState();
}

void TestGuidIndex::normalize_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString bare = guidA;
    const QString upperBraced = QLatin1Char('{') + guidA.toUpper() + QLatin1Char('}');
    QTest::newRow("prefix and braces") << QStringLiteral("GUID ") + upperBraced << bare;
    QTest::newRow("lower-case prefix") << QStringLiteral("guid ") + bare << bare;
    QTest::newRow("braced with spaces") << QStringLiteral("  ") + upperBraced + QStringLiteral(" ") << bare;
    // Only one space is taken off with the prefix. The rest then starts with a space instead of a
    // brace, so the braces stay as well.
    QTest::newRow("two spaces after prefix")
        << QStringLiteral("GUID  ") + upperBraced << QStringLiteral(" {") + bare + QStringLiteral("}");
    // Braces come off only as a pair; a single one is kept as part of the key.
    QTest::newRow("one brace only") << QLatin1Char('{') + bare << QLatin1Char('{') + bare;
    QTest::newRow("empty") << QString() << QString();
    // The form is not checked here: any text is trimmed and put in lower case, which is why the
    // tests below can use short keys such as "c" or "42".
    QTest::newRow("not a guid") << QStringLiteral("  Some Name ") << QStringLiteral("some name");
}

void TestGuidIndex::normalize()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(normalizeGuid(input), expected);
}

// isGuid and normalizeGuid accept different spellings. Several blanks after the prefix pass here
// although normalizing keeps them, and the lower-case prefix is refused here although normalizing
// removes it.
void TestGuidIndex::shape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("bare") << guidA << true;
    QTest::newRow("upper case") << guidA.toUpper() << true;
    QTest::newRow("braced") << QLatin1Char('{') + guidA + QLatin1Char('}') << true;
    QTest::newRow("opening brace only") << QLatin1Char('{') + guidA << true;
    QTest::newRow("prefix") << QStringLiteral("GUID ") + guidA << true;
    QTest::newRow("prefix with tab and spaces") << QStringLiteral("GUID \t  ") + guidA << true;
    QTest::newRow("surrounding spaces") << QStringLiteral("  ") + guidA + QStringLiteral(" ") << true;
    QTest::newRow("lower-case prefix") << QStringLiteral("guid ") + guidA << false;
    QTest::newRow("prefix without space") << QStringLiteral("GUID") + guidA << false;
    // This and the next two rows each miss the form in one point: seven digits in the first group,
    // thirteen in the last, and a "g" among the hex digits.
    QTest::newRow("short group") << QStringLiteral("0a1b2c3-4e5f-6789-abcd-ef0123456789") << false;
    QTest::newRow("long group") << QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef01234567890") << false;
    QTest::newRow("not hex") << QStringLiteral("0a1b2c3g-4e5f-6789-abcd-ef0123456789") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestGuidIndex::shape()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(isGuid(text), expected);
}

void TestGuidIndex::sameEntryForAllForms()
{
    GuidIndex &index = GuidIndex::instance();
    // The entry is stored under the bare lower-case GUID, so the differently written lookups below
    // all reach this one entry, and entry.guid returns the bare form too.
    index.addEntry(QStringLiteral("GUID {") + guidA.toUpper() + QLatin1Char('}'),
                   QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.sbsx"));

    QCOMPARE(index.entryCount(), 1);
    QVERIFY(index.contains(QStringLiteral("guid ") + guidA));
    QVERIFY(index.contains(QStringLiteral(" {") + guidA + QStringLiteral("} ")));
    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.guid, guidA);
    QCOMPARE(entry.elementType, QStringLiteral("IClass"));
    QCOMPARE(entry.name, QStringLiteral("Pump"));
    QCOMPARE(entry.filePath, QStringLiteral("a.sbsx"));
    QCOMPARE(index.elementName(guidA.toUpper()), QStringLiteral("Pump"));
    QCOMPARE(index.filePath(guidA), QStringLiteral("a.sbsx"));
    QCOMPARE(index.allGuids(), QStringList{guidA});
}

void TestGuidIndex::missingEntry()
{
    GuidIndex &index = GuidIndex::instance();
    QVERIFY(!index.contains(guidB));
    // An unknown GUID gives an empty entry and no error. Its weak element pointer was never set,
    // and such a pointer counts as expired.
    const GuidEntry entry = index.entry(guidB);
    QVERIFY(entry.guid.isEmpty());
    QVERIFY(entry.elementType.isEmpty());
    QVERIFY(entry.name.isEmpty());
    QVERIFY(entry.filePath.isEmpty());
    QVERIFY(entry.element.expired());
    QVERIFY(index.filePath(guidB).isEmpty());
    QVERIFY(index.elementName(guidB).isEmpty());
    QVERIFY(!index.element(guidB));
}

void TestGuidIndex::emptyArgumentsIgnored()
{
    GuidIndex &index = GuidIndex::instance();
    index.addEntry(QString(), QStringLiteral("IClass"), QStringLiteral("X"), QString());
    index.registerElement(QString(), makeBlock(QStringLiteral("X")));
    // A null element is ignored even with a valid GUID: it does not create an entry that has no
    // element.
    index.registerElement(guidA, nullptr);
    QCOMPARE(index.entryCount(), 0);
}

void TestGuidIndex::addKeepsLiveEntry()
{
    GuidIndex &index = GuidIndex::instance();
    auto block = makeBlock(QStringLiteral("Pump"));
    index.addEntry(guidA, QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.sbsx"));
    index.registerElement(guidA, block);

    // While block is alive the entry is locked against both forms of addEntry, so the type, name
    // and path from the first call remain. The local pointer has to live until the end of the test
    // for this.
    index.addEntry(guidA, QStringLiteral("IType"), QStringLiteral("Other"), QStringLiteral("b.sbsx"));
    GuidEntry replacement;
    replacement.guid = guidA;
    replacement.name = QStringLiteral("Third");
    index.addEntry(replacement);

    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.elementType, QStringLiteral("IClass"));
    QCOMPARE(entry.name, QStringLiteral("Pump"));
    QCOMPARE(entry.filePath, QStringLiteral("a.sbsx"));
    QCOMPARE(index.element(guidA), RhapsodyElement::Ptr(block));
}

void TestGuidIndex::addReplacesEntryWithoutElement()
{
    GuidIndex &index = GuidIndex::instance();
    index.addEntry(guidA, QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.sbsx"));
    // Without a live element the new entry replaces the old one as a whole. Nothing is merged: the
    // empty path given here removes "a.sbsx". The braces do not matter, as both spellings have one
    // key.
    index.addEntry(QLatin1Char('{') + guidA + QLatin1Char('}'), QStringLiteral("IType"),
                   QStringLiteral("Other"), QString());

    QCOMPARE(index.entryCount(), 1);
    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.guid, guidA);
    QCOMPARE(entry.elementType, QStringLiteral("IType"));
    QCOMPARE(entry.name, QStringLiteral("Other"));
    QVERIFY(entry.filePath.isEmpty());
}

void TestGuidIndex::addReplacesExpiredEntry()
{
    GuidIndex &index = GuidIndex::instance();
    {
        // The only owner ends with this inner block. The entry stays behind with an expired
        // element, which no longer protects it from addEntry.
        auto block = makeBlock(QStringLiteral("Pump"));
        index.registerElement(guidA, block);
        QCOMPARE(index.loadedCount(), 1);
    }
    index.addEntry(guidA, QStringLiteral("IClass"), QStringLiteral("New"), QStringLiteral("n.sbsx"));
    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.name, QStringLiteral("New"));
    QCOMPARE(entry.elementType, QStringLiteral("IClass"));
    // The replacement does not bring the old element back; the new entry has texts only until
    // something is registered again.
    QVERIFY(entry.element.expired());
    QCOMPARE(index.loadedCount(), 0);
}

void TestGuidIndex::addEntryWithElement()
{
    GuidIndex &index = GuidIndex::instance();
    index.addEntry(guidA, QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.sbsx"));
    auto block = makeBlock(QStringLiteral("Pump"));
    // A complete entry can bring its element along, which makes registerElement unnecessary. It
    // may replace the earlier entry because that one has no live element.
    GuidEntry given;
    given.guid = QStringLiteral("GUID {") + guidA.toUpper() + QLatin1Char('}');
    given.elementType = QStringLiteral("Block");
    given.name = QStringLiteral("Valve");
    given.element = block;
    index.addEntry(given);

    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.guid, guidA);
    QCOMPARE(entry.elementType, QStringLiteral("Block"));
    QCOMPARE(entry.name, QStringLiteral("Valve"));
    // The given entry has no path, and the path of the replaced entry is not carried over.
    QVERIFY(entry.filePath.isEmpty());
    QCOMPARE(index.element(guidA), RhapsodyElement::Ptr(block));
    QCOMPARE(index.loadedCount(), 1);
}

void TestGuidIndex::registerKeepsPrescanTexts()
{
    GuidIndex &index = GuidIndex::instance();
    index.addEntry(QStringLiteral("GUID ") + guidA, QStringLiteral("IClass"), QStringLiteral("Pump"),
                   QStringLiteral("a.sbsx"));
    auto block = makeBlock(QStringLiteral("Renamed"));
    // Registering on an existing entry only attaches the element. The texts stay as they were
    // added, so the name remains "Pump" although the element is called "Renamed".
    index.registerElement(guidA.toUpper(), block);

    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.elementType, QStringLiteral("IClass"));
    QCOMPARE(entry.name, QStringLiteral("Pump"));
    QCOMPARE(entry.filePath, QStringLiteral("a.sbsx"));
    QCOMPARE(entry.element.lock(), RhapsodyElement::Ptr(block));
    QCOMPARE(index.loadedCount(), 1);
}

void TestGuidIndex::registerCreatesEntry()
{
    GuidIndex &index = GuidIndex::instance();
    auto block = makeBlock(QStringLiteral("Pump"));
    // With no entry to attach to, registering makes one from the element itself: its type name
    // "Block", not the "IClass" used in the addEntry calls, its own name, and no path.
    index.registerElement(QStringLiteral("GUID ") + guidA, block);

    const GuidEntry entry = index.entry(guidA);
    QCOMPARE(entry.guid, guidA);
    QCOMPARE(entry.elementType, QStringLiteral("Block"));
    QCOMPARE(entry.name, QStringLiteral("Pump"));
    QVERIFY(entry.filePath.isEmpty());
    QCOMPARE(index.element(guidA), RhapsodyElement::Ptr(block));
}

// The one-step call must leave the entry exactly as addEntry followed by registerElement does,
// whatever the index held for the GUID before.
void TestGuidIndex::addRegisteredEntryActsAsBoth_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("no entry") << QString();
    QTest::newRow("entry without element") << QStringLiteral("plain");
    QTest::newRow("live entry") << QStringLiteral("live");
    QTest::newRow("expired entry") << QStringLiteral("expired");
}

void TestGuidIndex::addRegisteredEntryActsAsBoth()
{
    QFETCH(QString, before);
    GuidIndex &index = GuidIndex::instance();
    // Declared outside prepare so that it stays alive through both runs; the "live" case depends
    // on that. The pointer gone, in contrast, ends with its branch and leaves an expired entry.
    auto earlier = makeBlock(QStringLiteral("Earlier"));
    // Clears the index and rebuilds the same starting state, so that the two-step and the one-step
    // way begin alike.
    const auto prepare = [&] {
        index.clear();
        if (before == QLatin1String("plain")) {
            index.addEntry(guidA, QStringLiteral("IType"), QStringLiteral("Scanned"), QStringLiteral("s.sbsx"));
        } else if (before == QLatin1String("live")) {
            index.addEntry(guidA, QStringLiteral("IType"), QStringLiteral("Scanned"), QStringLiteral("s.sbsx"));
            index.registerElement(guidA, earlier);
        } else if (before == QLatin1String("expired")) {
            auto gone = makeBlock(QStringLiteral("Gone"));
            index.registerElement(guidA, gone);
        }
    };
    auto block = makeBlock(QStringLiteral("Pump"));
    const QString given = QStringLiteral("GUID {") + guidA.toUpper() + QLatin1Char('}');

    prepare();
    index.addEntry(given, QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.json"));
    index.registerElement(given, block);
    // The result of the two calls is kept as a value here, because the second prepare clears the
    // index. In the "live" case it holds the old texts, "IType" and "Scanned", but the new
    // element.
    const GuidEntry expected = index.entry(guidA);

    prepare();
    index.addRegisteredEntry(given, QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.json"), block);
    const GuidEntry got = index.entry(guidA);
    QCOMPARE(index.entryCount(), 1);
    QCOMPARE(got.guid, expected.guid);
    QCOMPARE(got.elementType, expected.elementType);
    QCOMPARE(got.name, expected.name);
    QCOMPARE(got.filePath, expected.filePath);
    QCOMPARE(got.element.lock(), expected.element.lock());
    // Two expired pointers would also compare equal above, so the element is checked against block
    // itself as well.
    QCOMPARE(got.element.lock(), RhapsodyElement::Ptr(block));
}

void TestGuidIndex::entriesOutliveElements()
{
    GuidIndex &index = GuidIndex::instance();
    auto package = std::make_shared<RhapsodySubsystem>();
    auto block = makeBlock(QStringLiteral("Pump"));
    package->addClass(block);
    index.registerElement(guidA, package);
    index.registerElement(guidB, block);
    // From here on the package is the only owner of the block, and both still count as loaded.
    // Releasing the package then frees the two together.
    block.reset();
    QCOMPARE(index.loadedCount(), 2);

    package.reset();
    QCOMPARE(index.entryCount(), 2);
    QCOMPARE(index.loadedCount(), 0);
    QVERIFY(index.contains(guidB));
    // The texts are held by the entry itself, so the name can still be read after the element is
    // gone; only the element lookup comes back null.
    QCOMPARE(index.entry(guidB).name, QStringLiteral("Pump"));
    QVERIFY(!index.element(guidB));

    index.clear();
    QCOMPARE(index.entryCount(), 0);
}

void TestGuidIndex::findByTypeAndName()
{
    GuidIndex &index = GuidIndex::instance();
    index.addEntry(guidA, QStringLiteral("IClass"), QStringLiteral("Pump"), QStringLiteral("a.sbsx"));
    auto block = makeBlock(QStringLiteral("Pump"));
    // Registered without an earlier entry, so its type is "Block" while the entry of guidA has
    // "IClass". Each type search therefore finds exactly one.
    index.registerElement(guidB, block);
    index.addEntry(QStringLiteral("c"), QStringLiteral("IType"), QStringLiteral("pump"), QString());

    const QList<GuidEntry> blocks = index.findByType(QStringLiteral("Block"));
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().guid, guidB);
    QCOMPARE(index.findByType(QStringLiteral("IClass")).size(), 1);
    // Type and name searches are case-sensitive, unlike GUID lookups. For the same reason the
    // entry named "pump" is missing from the result for "Pump" below.
    QVERIFY(index.findByType(QStringLiteral("iclass")).isEmpty());

    const QList<GuidEntry> named = index.findByName(QStringLiteral("Pump"));
    QCOMPARE(named.size(), 2);
    QCOMPARE(named.at(0).guid, guidA);
    QCOMPARE(named.at(1).guid, guidB);
}

void TestGuidIndex::allGuidsSorted()
{
    GuidIndex &index = GuidIndex::instance();
    // Added out of order, so neither the order of adding nor a chance order of the container is
    // likely to match the sorted list.
    const QStringList guids{QStringLiteral("f"), QStringLiteral("a"), QStringLiteral("c"),
                            QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("d")};
    for (const QString &guid : guids)
        index.addEntry(guid, QStringLiteral("IClass"), guid, QString());
    QStringList expected = guids;
    expected.sort();
    QCOMPARE(index.allGuids(), expected);
}

void TestGuidIndex::dumpStatsEmpty()
{
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    GuidIndex::instance().dumpStats();
    // The previous handler goes back before the comparison: a failing QCOMPARE returns at once and
    // would leave the capturing handler installed for the tests that follow.
    qInstallMessageHandler(previous);

    const QStringList expected{QStringLiteral("=== GUID Index Statistics ==="),
                               QStringLiteral("Total entries: 0"), QStringLiteral("Loaded: 0"),
                               QStringLiteral("By type:")};
    QCOMPARE(capturedMessages, expected);
}

void TestGuidIndex::dumpStatsSortedByType()
{
    GuidIndex &index = GuidIndex::instance();
    index.addEntry(QStringLiteral("1"), QStringLiteral("IType"), QStringLiteral("T"), QString());
    index.addEntry(QStringLiteral("2"), QStringLiteral("IClass"), QStringLiteral("A"), QString());
    index.addEntry(QStringLiteral("3"), QStringLiteral("IClass"), QStringLiteral("B"), QString());
    auto block = makeBlock(QStringLiteral("C"));
    index.registerElement(QStringLiteral("4"), block);
    // The temporary block dies at the end of this statement. Entry 2 keeps its type "IClass" but
    // is not loaded, which gives four entries and one loaded element, the block of entry 4.
    index.registerElement(QStringLiteral("2"), makeBlock(QStringLiteral("gone")));

    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    index.dumpStats();
    qInstallMessageHandler(previous);

    // The whole output is compared line by line, so the wording, the spacing and the order of the
    // types, "Block" before "IClass" before "IType", are all fixed by this test.
    const QStringList expected{QStringLiteral("=== GUID Index Statistics ==="),
                               QStringLiteral("Total entries: 4"),
                               QStringLiteral("Loaded: 1"),
                               QStringLiteral("By type:"),
                               QStringLiteral("   \"Block\" : 1"),
                               QStringLiteral("   \"IClass\" : 2"),
                               QStringLiteral("   \"IType\" : 1")};
    QCOMPARE(capturedMessages, expected);
}

void TestGuidIndex::singleInstance()
{
    // Each thread writes only its own slot, and the slots are read after both joins, so the array
    // needs no lock.
    GuidIndex *seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = &GuidIndex::instance(); });
    std::thread second([&] { seen[1] = &GuidIndex::instance(); });
    first.join();
    second.join();
    QCOMPARE(seen[0], &GuidIndex::instance());
    QCOMPARE(seen[1], &GuidIndex::instance());
}

// The import fills the index on a worker thread while the GUI thread resolves names.
void TestGuidIndex::twoThreads()
{
    GuidIndex &index = GuidIndex::instance();
    const int rounds = 3000;
    // Atomic because the writer sets it while the reader polls it; with a plain bool that would be
    // a data race.
    std::atomic<bool> writerDone{false};
    std::atomic<int> readerHits{0};

    std::thread writer([&] {
        // Keeps the registered blocks alive, as the index does not. When the thread function ends,
        // the list goes and the remaining elements with it.
        QList<RhapsodyElement::Ptr> alive;
        for (int i = 0; i < rounds; ++i) {
            // "GUID {42}" normalizes to "42", the spelling that the reader and the final checks
            // use.
            const QString guid = QStringLiteral("GUID {%1}").arg(i);
            index.addEntry(guid, QStringLiteral("IClass"), QStringLiteral("B%1").arg(i),
                           QStringLiteral("f.sbsx"));
            auto block = makeBlock(QStringLiteral("B%1").arg(i));
            index.registerElement(guid, block);
            // The new block is added before one is removed, so removeFirst never meets an empty
            // list. The oldest goes first: B0 at i = 0, B1 at i = 3.
            alive.append(block);
            // Drop some elements while the reader may hold them.
            if (i % 3 == 0)
                alive.removeFirst();
        }
        writerDone = true;
    });
    std::thread reader([&] {
        int i = 0;
        while (!writerDone) {
            // The reader goes round the same 3000 keys until the writer is done. It may be ahead
            // of the writer, so finding nothing is a normal result.
            const QString guid = QString::number(i % rounds);
            if (index.contains(guid))
                ++readerHits;
            // The returned pointer shares ownership, so the element cannot vanish while its name
            // is read, even if the writer drops it in between. It may already be gone, hence the
            // null check.
            const RhapsodyElement::Ptr element = index.element(guid);
            if (element)
                (void)element->name.size();
            (void)index.elementName(guid);
            (void)index.entry(guid);
            // The calls that concern the whole index run at i = 0, 500, 1000 and so on, and so
            // overlap with the writer's insertions.
            if (i % 500 == 0) {
                (void)index.loadedCount();
                (void)index.findByType(QStringLiteral("IClass"));
                (void)index.allGuids();
            }
            ++i;
        }
    });
    // Both threads use local variables by reference and must be joined before the function ends.
    // The checks follow the joins, when the index no longer changes.
    writer.join();
    reader.join();

    // All 3000 entries are expected although the elements are gone by now: dropping elements must
    // not remove entries.
    QCOMPARE(index.entryCount(), rounds);
    QCOMPARE(index.entry(QStringLiteral("42")).name, QStringLiteral("B42"));
    QCOMPARE(index.entry(QStringLiteral("42")).filePath, QStringLiteral("f.sbsx"));
}

QTEST_GUILESS_MAIN(TestGuidIndex)
#include "tst_guidindex.moc"
