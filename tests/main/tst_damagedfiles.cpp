// quillmar -e on damaged copies of small projects: every file that cannot be read (a unit or
// package file cut off, malformed after its model, a folder or a named pipe in its place, a
// JSON domain file of any damaged kind) fails the run and is named with where it broke; what
// loaded is still written.
#include "TestSupport.h"
#include "main/QuillmarRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace quillmar;

namespace {

// Packages kept in files named apart from them, with class and diagram units.
const QString kFleet = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/named");
// A JSON project as the writer writes it; Vehicle_Data_PSM types an attribute by Common Types.
const QString kJson = QStringLiteral(QUILLMAR_FIXTURES "/json/golden/default");
// Base files a written file includes whether or not the run writes them.
const QStringList kBaseFiles{QStringLiteral("GVA_Common_PSM.idl"), QStringLiteral("LDM_Common_PSM.idl"),
                             QStringLiteral("LDM_Primitive_PSM.idl")};

// The line of a file (from 1) on which `text` first stands.
int lineOf(const QByteArray& data, const QByteArray& text)
{
    const qsizetype at = data.indexOf(text);
    return at < 0 ? -1 : int(data.left(at).count('\n')) + 1;
}

} // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QStringList m_intactFiles;

    test::Run run(const QStringList& args) const { return test::runQuillmar(args, m_tmp.path()); }

    QString path(const QString& name) const { return m_tmp.filePath(name); }

    // A fresh copy of the Fleet project for one test row.
    QString fleetCopy(const QString& name) const
    {
        const QString copy = path(name);
        return test::copyTree(kFleet, copy) ? copy : QString();
    }

    // The lines the run logs as errors.
    static QStringList errorLines(const QString& err)
    {
        QStringList lines;
        for (const QString& line : err.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("[ERROR]")))
                lines << line;
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        const QString copy = fleetCopy(QStringLiteral("intact"));
        QVERIFY(!copy.isEmpty());
        const test::Run r = run({QStringLiteral("-e"), path(QStringLiteral("intact-out")), copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.exitCode, 0);
        m_intactFiles = test::idlFiles(path(QStringLiteral("intact-out")));
        QVERIFY(m_intactFiles.size() >= 4);
    }

    void init() { test::failOnUnexpectedWarnings(); }

    void jsonDomainFiles_data()
    {
        QTest::addColumn<QString>("damage");
        // The error after "<file>:" ("" for a folder in the file's place); a line and column
        // of -1 are not pinned.
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::newRow("cut") << QStringLiteral("cut") << -1 << -1;
        QTest::newRow("empty") << QStringLiteral("empty") << 1 << 1;
        QTest::newRow("not UTF-8") << QStringLiteral("not UTF-8") << 0 << 0;
        QTest::newRow("number out of range") << QStringLiteral("1e400") << 0 << 0;
        QTest::newRow("nested 100000 deep") << QStringLiteral("deep") << -1 << -1;
        QTest::newRow("a folder") << QStringLiteral("folder") << 0 << 0;
    }

    void jsonDomainFiles()
    {
        QFETCH(QString, damage);
        QFETCH(int, line);
        QFETCH(int, column);
        const QString intact = path(QStringLiteral("json-intact"));
        if (!QFileInfo::exists(intact)) {
            QVERIFY(test::copyTree(kJson, intact));
            QCOMPARE(run({QStringLiteral("-e"), intact + QStringLiteral("-out"), intact + QStringLiteral("/project.json")}).exitCode, 0);
        }
        const QStringList all = test::idlFiles(intact + QStringLiteral("-out"));
        QVERIFY(all.contains(QStringLiteral("Common_Types_PSM.idl")));

        const QString copy = path(QStringLiteral("json-") + damage);
        QVERIFY(test::copyTree(kJson, copy));
        const QString damaged = copy + QStringLiteral("/Common_Types.json");
        QByteArray text = test::readText(damaged);
        QVERIFY(QFile::remove(damaged));
        // Where the damage stands, when the test knows it.
        auto placeOf = [&](const QByteArray& what, int after) {
            const qsizetype at = text.indexOf(what) + after;
            line = int(text.left(at).count('\n')) + 1;
            column = int(at - text.lastIndexOf('\n', at - 1));
        };
        if (damage == QLatin1String("cut")) {
            text = text.left(text.size() / 2);
        } else if (damage == QLatin1String("empty")) {
            text.clear();
        } else if (damage == QLatin1String("not UTF-8")) {
            placeOf("Common Types\"", 10);
            text.replace("Common Types\"", "Common Typ\xe9s\"");
        } else if (damage == QLatin1String("1e400")) {
            text.replace("\"x\": 10,", "\"x\": 1e400,");
            placeOf("1e400", 5);
        } else if (damage == QLatin1String("deep")) {
            text.replace("\"isCommon\": true", "\"isCommon\": " + QByteArray(100000, '[') + QByteArray(100000, ']'));
        }
        if (damage == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(damaged));
        else
            QVERIFY(test::writeText(damaged, text));

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/project.json")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        // One error, naming the file and where it broke.
        QString expected = QRegularExpression::escape(damaged);
        if (damage == QLatin1String("folder"))
            expected = QStringLiteral("Failed to open file: ") + expected + QStringLiteral(": Is a folder");
        else if (line < 0)
            expected += QStringLiteral(":\\d+:\\d+: JSON parse error at offset \\d+: .+");
        else
            expected += QStringLiteral(":%1:%2: JSON parse error at offset \\d+: .+").arg(line).arg(column);
        const QStringList errors = errorLines(r.err);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("Error loading JSON project: \"") + expected + QStringLiteral("\"\\z"))
                     .match(errors.first())
                     .hasMatch(),
                 qPrintable(r.err));
        // The other domains are written, and no written file includes one that was not.
        QStringList expectedFiles = all;
        expectedFiles.removeAll(QStringLiteral("Common_Types_PSM.idl"));
        const QStringList written = test::idlFiles(out);
        QCOMPARE(written, expectedFiles);
        static const QRegularExpression include(QStringLiteral("#include \"([^\"]+)\""));
        for (const QString& file : written) {
            const QString body = QString::fromUtf8(test::readText(QDir(out).filePath(file)));
            for (auto it = include.globalMatch(body); it.hasNext();) {
                const QString included = it.next().captured(1);
                QVERIFY2(written.contains(included) || kBaseFiles.contains(included),
                         qPrintable(file + QStringLiteral(" includes ") + included));
            }
        }
    }

    // A written file that types a member by a domain that could not be read does not include
    // the file of that domain, which is not written.
    void noIncludeOfAFileNotWritten()
    {
        const QString folder = path(QStringLiteral("includes"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(test::writeText(folder + QStringLiteral("/project.json"),
                                R"({"$schema": "quillmar-project-v1", "name": "Road", "domains": ["Motion.json", "Units.json"]})"));
        QVERIFY(test::writeText(folder + QStringLiteral("/Motion.json"),
                                R"({"$schema": "quillmar-domain-v1", "name": "Motion", "guid": "GUID m1", "classes": [{"name": "Car",
 "guid": "GUID c1", "attributes": [{"name": "speed", "guid": "GUID a1", "type": {"name": "T_Speed", "guid": "GUID t1",
 "subsystem": "Units"}}]}]})"));
        const QByteArray units = R"({"$schema": "quillmar-domain-v1", "name": "Units", "guid": "GUID u1",
 "types": [{"name": "T_Speed", "guid": "GUID t1", "kind": "Typedef", "baseType": "double"}]})";
        QVERIFY(test::writeText(folder + QStringLiteral("/Units.json"), units));
        test::Run r = run({QStringLiteral("-e"), folder + QStringLiteral("-whole"), folder + QStringLiteral("/project.json")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(test::readText(folder + QStringLiteral("-whole/Motion_PSM.idl")).contains("#include \"Units_PSM.idl\""));

        QVERIFY(test::writeText(folder + QStringLiteral("/Units.json"), units.left(40)));
        r = run({QStringLiteral("-e"), folder + QStringLiteral("-out"), folder + QStringLiteral("/project.json")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(test::idlFiles(folder + QStringLiteral("-out")), QStringList{QStringLiteral("Motion_PSM.idl")});
        const QByteArray motion = test::readText(folder + QStringLiteral("-out/Motion_PSM.idl"));
        QVERIFY2(!motion.contains("Units_PSM.idl"), motion.constData());
        QVERIFY2(motion.contains("#include \"LDM_Common_PSM.idl\""), motion.constData());
    }

    // The messages name the file that failed, with line and column where the parser knows them.
    void messagesNameTheFile()
    {
        const QString folder = path(QStringLiteral("named"));
        QVERIFY(QDir().mkpath(folder));
        const QString manifest = folder + QStringLiteral("/project.json");
        QVERIFY(test::writeText(manifest, "{\n  \"$schema\": \"quillmar-project-v1\",\n  \"domains\": [\"A.json\""));
        test::Run r = run({QStringLiteral("-e"), folder + QStringLiteral("-out"), manifest});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(QRegularExpression(QStringLiteral("Error loading JSON project: \"%1:3:\\d+: JSON parse error at offset \\d+: ")
                                        .arg(QRegularExpression::escape(manifest)))
                     .match(r.err)
                     .hasMatch(),
                 qPrintable(r.err));

        const QString pipe = folder + QStringLiteral("/P.rpyx");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        r = run({QStringLiteral("-e"), folder + QStringLiteral("-out"), pipe});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Error importing Rhapsody project: \"Failed to parse project file: Cannot open file: "
                                               "Not a regular file (at %1)\"")
                                    .arg(pipe)),
                 qPrintable(r.err));
    }

    // A folder of package files holding a folder named like one: passed over with a warning.
    void folderNamedLikeAPackageFile()
    {
        const QString copy = fleetCopy(QStringLiteral("folder-input"));
        QVERIFY(!copy.isEmpty());
        const QString packages = copy + QStringLiteral("/Fleet_rpy");
        QVERIFY(QDir().mkpath(packages + QStringLiteral("/Old.sbsx")));
        const test::Run r = run({QStringLiteral("-e"), copy + QStringLiteral("-out"), packages});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(QStringLiteral("Warning: \"Skipped %1/Old.sbsx: a folder, not a package file\"").arg(packages)),
                 qPrintable(r.err));
        QVERIFY(errorLines(r.err).isEmpty());
    }

    void rhapsodyFiles_data()
    {
        QTest::addColumn<QString>("file");
        // "cut": half of it; "folder", "pipe": in the file's place; "after model": cut just
        // after </RHAPSODY-MODEL>; "damaged end": a broken end tag after the model.
        QTest::addColumn<QString>("damage");
        // The error the run ends with, "<file>" standing for the damaged file's path.
        QTest::addColumn<QString>("error");
        // IDL files the intact project writes that the damaged one does not.
        QTest::addColumn<QStringList>("missing");

        const QString cut = QStringLiteral("<file>:\\d+:\\d+: XML error while parsing unit file: Premature end of document\\. \\(named at .*/Sensors_1\\.sbsx:\\d+:\\d+\\)");
        QTest::newRow("class unit cut") << QStringLiteral("Fleet_rpy/Lidar_1.clsx") << QStringLiteral("cut") << cut << QStringList();
        QTest::newRow("diagram unit of the project cut")
            << QStringLiteral("Fleet_rpy/Fleet_Overview.omdx") << QStringLiteral("cut")
            << QStringLiteral("<file>:\\d+:\\d+: XML error while parsing unit file: Premature end of document\\. \\(named at .*/Fleet\\.rpyx:\\d+:\\d+\\)")
            << QStringList();
        QTest::newRow("class unit after model") << QStringLiteral("Fleet_rpy/Lidar_1.clsx") << QStringLiteral("after model")
                                                << cut << QStringList();
        QTest::newRow("class unit is a folder")
            << QStringLiteral("Fleet_rpy/Lidar_1.clsx") << QStringLiteral("folder")
            << QStringLiteral("<file>: Cannot open file: Is a folder \\(named at .*/Sensors_1\\.sbsx:\\d+:\\d+\\)") << QStringList();
        QTest::newRow("package file is a folder")
            << QStringLiteral("Fleet_rpy/Calibration_1.sbsx") << QStringLiteral("folder")
            << QStringLiteral("<file>: Cannot open file: Is a folder \\(named at .*/Sensors_1\\.sbsx:\\d+:\\d+\\)")
            << QStringList{QStringLiteral("Calibration_PSM.idl")};
        QTest::newRow("package file is a named pipe")
            << QStringLiteral("Fleet_rpy/Calibration_1.sbsx") << QStringLiteral("pipe")
            << QStringLiteral("<file>: Cannot open file: Not a regular file \\(named at .*/Sensors_1\\.sbsx:\\d+:\\d+\\)")
            << QStringList{QStringLiteral("Calibration_PSM.idl")};
        QTest::newRow("package file cut after the model")
            << QStringLiteral("Fleet_rpy/Calibration_1.sbsx") << QStringLiteral("after model")
            << QStringLiteral("<file>:\\d+:\\d+: XML error while parsing package file: Premature end of document\\.")
            << QStringList{QStringLiteral("Calibration_PSM.idl")};
        QTest::newRow("package file damaged after the model")
            << QStringLiteral("Fleet_rpy/Calibration_1.sbsx") << QStringLiteral("damaged end")
            << QStringLiteral("<file>:\\d+:\\d+: XML error while parsing package file: Opening and ending tag mismatch\\.")
            << QStringList{QStringLiteral("Calibration_PSM.idl")};
    }

    void rhapsodyFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QFETCH(QStringList, missing);
        const QString copy = fleetCopy(QStringLiteral("rpy-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(!copy.isEmpty());
        const QString damaged = copy + QLatin1Char('/') + file;
        const QByteArray text = test::readText(damaged);
        QVERIFY(QFile::remove(damaged));
        if (damage == QLatin1String("cut")) {
            QVERIFY(test::writeText(damaged, text.left(text.size() / 2)));
        } else if (damage == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(damaged));
        } else if (damage == QLatin1String("pipe")) {
            // Never opened: a reader that opened it would wait for a writer for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(damaged).constData(), 0600), 0);
        } else if (damage == QLatin1String("after model")) {
            const QByteArray end = "</RHAPSODY-MODEL>";
            QVERIFY(test::writeText(damaged, text.left(text.indexOf(end) + end.size())));
        } else {
            QByteArray broken = text;
            broken.replace("</RhapsodyArchive>", "</RhapsodyArchiv>");
            QVERIFY(test::writeText(damaged, broken));
        }

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        // The run ends with the error, which names the file and where it broke.
        const QString expected = QString(error).replace(QStringLiteral("<file>"), QRegularExpression::escape(damaged));
        const QStringList errors = errorLines(r.err);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("Error importing Rhapsody project: \"Failed to load ") + expected + QStringLiteral("\"\\z"))
                     .match(errors.first())
                     .hasMatch(),
                 qPrintable(r.err));
        // What loaded is written.
        QStringList expectedFiles = m_intactFiles;
        for (const QString& name : std::as_const(missing))
            expectedFiles.removeAll(name);
        QCOMPARE(test::idlFiles(out), expectedFiles);
        QVERIFY2(r.out.contains(QStringLiteral("Exported %1 IDL files").arg(expectedFiles.size())), qPrintable(r.out));
    }

    // A byte that is not UTF-8 is reported where it stands, also past the reader's first block.
    void badByteWhereItStands_data()
    {
        QTest::addColumn<int>("padding");
        QTest::newRow("small file") << 0;
        QTest::newRow("past the first block") << 40000;
    }

    void badByteWhereItStands()
    {
        QFETCH(int, padding);
        const QString copy = fleetCopy(QStringLiteral("badbyte-%1").arg(padding));
        QVERIFY(!copy.isEmpty());
        const QString damaged = copy + QStringLiteral("/Fleet_rpy/Sensors_2.sbsx");
        QByteArray text = test::readText(damaged);
        // A long description before the bad byte, then the byte in a name: "Cam\xe9ra".
        if (padding > 0) {
            text.replace("<_name type=\"a\">Sensors</_name>",
                         "<_name type=\"a\">Sensors</_name>\n\t\t\t<_description type=\"r\">\n\t\t\t\t<IDescription type=\"e\">\n\t\t\t\t\t<_text type=\"a\">"
                             + QByteArray(padding, 'x') + "</_text>\n\t\t\t\t</IDescription>\n\t\t\t</_description>");
        }
        const QByteArray name = "<_name type=\"a\">Camera</_name>";
        const int line = lineOf(text, name);
        const int column = int(text.indexOf(name) - text.lastIndexOf('\n', text.indexOf(name))) + 19;
        text.replace(name, "<_name type=\"a\">Cam\xe9ra</_name>");
        QVERIFY(test::writeText(damaged, text));

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.exitCode, 1);
        const QString place = QStringLiteral("%1:%2:%3").arg(damaged).arg(line).arg(column);
        QVERIFY2(r.err.contains(QStringLiteral("Warning: \"Failed to scan %1: XML error while scanning for GUIDs: "
                                               "Encountered incorrectly encoded content.\"")
                                    .arg(place)),
                 qPrintable(r.err));
        QVERIFY2(errorLines(r.err).value(0).endsWith(QStringLiteral("Error importing Rhapsody project: \"Failed to load %1: XML error "
                                                                    "while parsing package file: Encountered incorrectly encoded content.\"")
                                                         .arg(place)),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
