/*
 * Checks the virtual folders that group elements and the cache that keeps diagram positions by
 * text key. Folders are made afresh and need no set-up, but the cache is one object for the whole
 * process. The reset in init is therefore what lets a test expect an empty cache or an exact
 * number of entries, whichever test ran before it.
 */
#include "model/DiagramPositionCache.h"
#include "model/VirtualFolder.h"

#include "TestSupport.h"

#include <QtTest>

using namespace quillmar;

using FolderFactory = VirtualFolder::Ptr (*)();
// QFETCH writes the type in front of the variable name, which a raw function-pointer type does not
// allow; the alias makes it possible.
Q_DECLARE_METATYPE(FolderFactory)

class TestVirtualFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void constructor();
    void factories_data();
    void factories();
    void factoriesMakeDistinctFolders();

    void cacheMissingKey();
    void cacheStoresOrigin();
    void cacheReplaces();
    void cacheKeysAreExact();
    void cacheClear();

private:
    QTemporaryDir m_home;
};

void TestVirtualFolder::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestVirtualFolder::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// The GUID is built from the name ("Extras" gives "virtual:Extras"), and the text is the bare
// name, without the bracketed kind that types show.
void TestVirtualFolder::constructor()
{
    auto folder = std::make_shared<VirtualFolder>(QStringLiteral("Extras"));
    QCOMPARE(folder->elementType, ElementType::Folder);
    QCOMPARE(folder->name, QStringLiteral("Extras"));
    QCOMPARE(folder->guid, QStringLiteral("virtual:Extras"));
    QVERIFY(folder->description.isEmpty());
    QCOMPARE(folder->iconName(), QStringLiteral("folder"));
    QCOMPARE(folder->toString(), QStringLiteral("Extras"));
}

void TestVirtualFolder::factories_data()
{
    QTest::addColumn<FolderFactory>("factory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // The four escaped bytes are U+1F310 in UTF-8, the same character factoriesMakeDistinctFolders
    // takes apart. This folder is also the one in the table with an empty description.
    QTest::newRow("system") << &VirtualFolder::createSystemFolder
                            << QString::fromUtf8("\xF0\x9F\x8C\x90 System (All Models)") << QString();
    QTest::newRow("pim") << &VirtualFolder::createPimFolder << "PIM (Platform Independent)"
                         << "Platform Independent Model - Logical data model without implementation details";
    QTest::newRow("psm") << &VirtualFolder::createPsmFolder << "PSM (Platform Specific)"
                         << "Platform Specific Model - Implementation-ready data structures for DDS";
    QTest::newRow("use cases") << &VirtualFolder::createUseCasesFolder << "Use Cases"
                               << "Use Cases and Actors for this subsystem";
    QTest::newRow("statecharts") << &VirtualFolder::createStatechartsFolder << "State Charts"
                                 << "State machine definitions for this subsystem";
    QTest::newRow("state diagrams") << &VirtualFolder::createStateDiagramsFolder << "State Diagrams"
                                    << "State machine diagrams showing states and transitions";
    QTest::newRow("interaction models")
        << &VirtualFolder::createInteractionModelsFolder << "Interaction Models"
        << "Sequence diagrams showing message exchange between LDM components during use case scenarios";
}

void TestVirtualFolder::factories()
{
    QFETCH(FolderFactory, factory);
    QFETCH(QString, name);
    QFETCH(QString, description);

    const VirtualFolder::Ptr folder = factory();
    // Ends the row when a factory returns null, before the pointer is followed.
    QVERIFY(folder);
    QCOMPARE(folder->name, name);
    QCOMPARE(folder->guid, QStringLiteral("virtual:") + name);
    QCOMPARE(folder->description, description);
    QCOMPARE(folder->elementType, ElementType::Folder);
    QCOMPARE(folder->toString(), name);
}

// Each call makes a new object, yet both carry the same GUID, because that comes from the name
// alone. The GUID therefore cannot tell two such folders apart.
void TestVirtualFolder::factoriesMakeDistinctFolders()
{
    const VirtualFolder::Ptr first = VirtualFolder::createSystemFolder();
    const VirtualFolder::Ptr second = VirtualFolder::createSystemFolder();
    QVERIFY(first != second);
    QCOMPARE(first->guid, second->guid);
    // The globe is one character outside the basic plane: two UTF-16 units.
    QCOMPARE(first->name.at(0).unicode(), ushort(0xD83C));
    QCOMPARE(first->name.toUcs4().first(), 0x1F310u);
    // The space is at index 2, not 1: U+1F310 less 0x10000 is 0xF310, which splits into the units
    // 0xD83C and 0xDF10.
    QCOMPARE(first->name.mid(2, 1), QStringLiteral(" "));
}

// A missing key reads as (0, 0), just like a stored origin, so hasPosition is the way to tell them
// apart. The last check also shows that asking for a missing key does not add it.
void TestVirtualFolder::cacheMissingKey()
{
    const DiagramPositionCache &cache = DiagramPositionCache::instance();
    QVERIFY(!cache.hasPositions());
    QVERIFY(!cache.hasPosition(QStringLiteral("p:b")));
    QCOMPARE(cache.position(QStringLiteral("p:b")), QPointF(0, 0));
    QVERIFY(cache.positions().isEmpty());
}

// A position at the origin counts as stored; the cache must not take (0, 0) for "nothing there".
void TestVirtualFolder::cacheStoresOrigin()
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    cache.setPosition(QStringLiteral("state:s1"), QPointF(0, 0));
    QVERIFY(cache.hasPosition(QStringLiteral("state:s1")));
    QVERIFY(cache.hasPositions());
}

void TestVirtualFolder::cacheReplaces()
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    cache.setPosition(QStringLiteral("p:b"), QPointF(1, 2));
    // Storing under a key already present replaces its position, so the size below stays 1.
    cache.setPosition(QStringLiteral("p:b"), QPointF(-3.5, 4));
    QCOMPARE(cache.positions().size(), 1);
    QCOMPARE(cache.position(QStringLiteral("p:b")), QPointF(-3.5, 4));

    // The copy does not follow later changes.
    const QHash<QString, QPointF> copy = cache.positions();
    cache.setPosition(QStringLiteral("p:b"), QPointF(9, 9));
    QCOMPARE(copy.value(QStringLiteral("p:b")), QPointF(-3.5, 4));
}

// Keys are compared as they stand, with no GUID prefix removed and no case folded, so whoever
// reads a position must build the key exactly as it was stored.
void TestVirtualFolder::cacheKeysAreExact()
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    const QString withPrefix = QStringLiteral("GUID aaa") + QLatin1Char(':') + QStringLiteral("GUID bbb");
    const QString bare = QStringLiteral("aaa:bbb");
    cache.setPosition(withPrefix, QPointF(10, 20));
    QVERIFY(!cache.hasPosition(bare));
    QVERIFY(!cache.hasPosition(withPrefix.toUpper()));
    cache.setPosition(bare, QPointF(30, 40));
    QCOMPARE(cache.positions().size(), 2);
    // Storing under the bare key must leave the prefixed entry as it was.
    QCOMPARE(cache.position(withPrefix), QPointF(10, 20));
}

void TestVirtualFolder::cacheClear()
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    cache.setPosition(QStringLiteral("a"), QPointF(1, 1));
    cache.setPosition(QStringLiteral("b"), QPointF(2, 2));
    cache.clear();
    QVERIFY(!cache.hasPositions());
    QVERIFY(!cache.hasPosition(QStringLiteral("a")));
    // Clearing empties the object but does not replace it, so references taken earlier remain
    // usable.
    QCOMPARE(&cache, &DiagramPositionCache::instance());
}

QTEST_GUILESS_MAIN(TestVirtualFolder)
#include "tst_virtualfolder.moc"
