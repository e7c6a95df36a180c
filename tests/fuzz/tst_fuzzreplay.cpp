// Replays the target's corpus (tests/fixtures/fuzz-regressions/<target>/: hand-written seeds
// and the inputs that fuzzing found harmful) through the same entry point the fuzzer uses;
// each must be read without a crash, a hang or a sanitizer report.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class TstFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        quillmar::test::failOnUnexpectedWarnings();
        QVERIFY(quillmar::test::isolateEnvironment(m_home));
    }

    void init()
    {
        quillmar::test::failOnUnexpectedWarnings();
        quillmar::test::resetProcessState();
    }

    void replay_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty input") << QByteArray();
        const QDir dir(QStringLiteral(QUILLMAR_FUZZ_REGRESSIONS));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        // Every target has its own corpus; a missing or emptied folder must not pass unseen.
        QVERIFY2(names.size() > 1 || (names.size() == 1 && names.first() != QLatin1String("README.md")),
                 qPrintable(QStringLiteral("no inputs in ") + dir.path()));
        for (const QString &name : names) {
            if (name == QLatin1String("README.md"))
                continue;
            QFile f(dir.filePath(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            QTest::newRow(qPrintable(name)) << f.readAll();
        }
    }

    void replay()
    {
        QFETCH(QByteArray, input);
        // A hang comes back as the test's time-out; speed is the benchmark's business.
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                                         size_t(input.size())),
                 0);
    }

private:
    QTemporaryDir m_home;
};

// A target that draws needs the GUI application the window runs in.
#ifdef QUILLMAR_FUZZ_GUI
QTEST_MAIN(TstFuzzReplay)
#else
QTEST_GUILESS_MAIN(TstFuzzReplay)
#endif
#include "tst_fuzzreplay.moc"
