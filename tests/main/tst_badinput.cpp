// quillmar -e on input that used to pass for good: a folder in a project file's place, a link
// that leads nowhere in a package file's place, a stub that names no file, an entity whose
// text lies in another file, a domain listed twice or empty, a byte that is not UTF-8 across
// the reader's blocks, a NUL in a name. Each fails the run with one line naming the file,
// place and reason (or, for a repeated domain, reads it once with a warning), and nothing is
// read in place of a file the project names.
#include "TestSupport.h"
#include "main/QuillmarRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace quillmar;

namespace {

// Packages kept in files named apart from them, nested packages in their own files, units.
const QString kFleet = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/named");
// A JSON project as the writer writes it: Vehicle_Data_PSM nests Sensors, which nests
// Größe_Einheiten.
const QString kJson = QStringLiteral(QUILLMAR_FIXTURES "/json/golden/default");

QStringList linesTagged(const QString& text, const QString& tag)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(tag))
            lines << line;
    }
    return lines;
}

QStringList errorLines(const QString& err)
{
    return linesTagged(err, QStringLiteral("[ERROR]"));
}

// "line:column" (from 1) of byte `offset` of an ASCII text.
QString placeOf(const QByteArray& text, qsizetype offset)
{
    const int line = int(text.left(offset).count('\n')) + 1;
    const int column = int(offset - text.lastIndexOf('\n', offset - 1));
    return QStringLiteral("%1:%2").arg(line).arg(column);
}

bool replaceIn(const QString& file, const QByteArray& before, const QByteArray& after)
{
    QByteArray text = test::readText(file);
    if (!text.contains(before))
        return false;
    text.replace(before, after);
    return QFile::remove(file) && test::writeText(file, text);
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QStringList m_intactFleet;
    QStringList m_intactJson;

    test::Run run(const QStringList& args) const { return test::runQuillmar(args, m_tmp.path()); }

    QString path(const QString& name) const { return m_tmp.filePath(name); }

    // A fresh copy of a fixture project for one test row, named after the row.
    QString copyOf(const QString& fixture, const QString& prefix) const
    {
        const QString copy =
            path(prefix + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("-")));
        return test::copyTree(fixture, copy) ? copy : QString();
    }

    // The one error line a failed run ends with, and its text after the prefix.
    static QString onlyError(const test::Run& r, const QString& prefix)
    {
        const QStringList errors = errorLines(r.err);
        if (errors.size() != 1)
            return QStringLiteral("<%1 error lines>").arg(errors.size());
        const qsizetype at = errors.first().indexOf(prefix);
        return at < 0 ? errors.first() : errors.first().mid(at + prefix.size());
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
        QVERIFY(test::copyTree(kFleet, path(QStringLiteral("fleet"))));
        test::Run r = run({QStringLiteral("-e"), path(QStringLiteral("fleet-out")), path(QStringLiteral("fleet/Fleet.rpyx"))});
        QCOMPARE(r.exitCode, 0);
        m_intactFleet = test::idlFiles(path(QStringLiteral("fleet-out")));
        // Two packages named Sensors: the second is written as Sensors_2.
        QCOMPARE(m_intactFleet, (QStringList{QStringLiteral("Calibration_PSM.idl"), QStringLiteral("Sensors_2_PSM.idl"),
                                             QStringLiteral("Sensors_PSM.idl"), QStringLiteral("Vehicle_PSM.idl")}));
        QVERIFY(test::copyTree(kJson, path(QStringLiteral("json"))));
        r = run({QStringLiteral("-e"), path(QStringLiteral("json-out")), path(QStringLiteral("json/project.json"))});
        QCOMPARE(r.exitCode, 0);
        m_intactJson = test::idlFiles(path(QStringLiteral("json-out")));
        QVERIFY(m_intactJson.contains(QStringLiteral("Sensors_PSM.idl")));
    }

    void init() { test::failOnUnexpectedWarnings(); }

    // A folder named like the project file is no project: refused, not loaded as a folder of
    // package files that holds none.
    void folderInPlaceOfProjectFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("rpyx") << QStringLiteral("Fleet.rpyx")
                              << QStringLiteral("Error importing Rhapsody project: \"Failed to parse project file: "
                                                "Cannot open file: Is a folder (at <path>)\"");
        QTest::newRow("json") << QStringLiteral("project.json")
                              << QStringLiteral("Error loading JSON project: \"Failed to open file: <path>: Is a folder\"");
    }

    void folderInPlaceOfProjectFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const QString folder = path(QStringLiteral("folder-") + QString::fromLatin1(QTest::currentDataTag()));
        // Package files inside it, as a folder load would read them.
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + name));
        QVERIFY(QFile::copy(kFleet + QStringLiteral("/Fleet_rpy/Vehicle.sbsx"), folder + QLatin1Char('/') + name + QStringLiteral("/Vehicle.sbsx")));
        const QString project = folder + QLatin1Char('/') + name;
        const test::Run r = run({QStringLiteral("-e"), folder + QStringLiteral("/out"), project});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        const QStringList errors = errorLines(r.err);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().endsWith(QString(error).replace(QStringLiteral("<path>"), project)), qPrintable(r.err));
        QVERIFY(test::idlFiles(folder + QStringLiteral("/out")).isEmpty());
    }

    // A link in a package file's place that leads nowhere is an error, as a folder there is;
    // for a package of the project's list and for a nested one alike.
    void linkThatLeadsNowhere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QString>("namedAt");
        // The files written: without Vehicle, its nested Sensors and Calibration are not
        // found either, and the other Sensors takes the plain file name.
        QTest::addColumn<QStringList>("written");
        const QStringList withoutCalibration{QStringLiteral("Sensors_2_PSM.idl"), QStringLiteral("Sensors_PSM.idl"),
                                             QStringLiteral("Vehicle_PSM.idl")};
        QTest::newRow("loop, nested package") << QStringLiteral("Calibration_1.sbsx") << true
                                              << QStringLiteral("Fleet_rpy/Sensors_1.sbsx") << withoutCalibration;
        QTest::newRow("loop, listed package") << QStringLiteral("Vehicle.sbsx") << true << QStringLiteral("Fleet.rpyx")
                                              << QStringList{QStringLiteral("Sensors_PSM.idl")};
        QTest::newRow("dangling, nested package") << QStringLiteral("Calibration_1.sbsx") << false
                                                  << QStringLiteral("Fleet_rpy/Sensors_1.sbsx") << withoutCalibration;
    }

    void linkThatLeadsNowhere()
    {
        QFETCH(QString, file);
        QFETCH(bool, loop);
        QFETCH(QString, namedAt);
        QFETCH(QStringList, written);
        const QString copy = copyOf(kFleet, QStringLiteral("link-"));
        QVERIFY(!copy.isEmpty());
        const QString linked = copy + QStringLiteral("/Fleet_rpy/") + file;
        QVERIFY(QFile::remove(linked));
        if (loop) {
            // linked -> other -> linked
            const QString other = copy + QStringLiteral("/Fleet_rpy/Other.lnk");
            QVERIFY(QFile::link(linked, other));
            QVERIFY(QFile::link(other, linked));
        } else {
            QVERIFY(QFile::link(copy + QStringLiteral("/Fleet_rpy/gone.sbsx"), linked));
        }
        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        const QString reason = QString::fromLocal8Bit(std::strerror(loop ? ELOOP : ENOENT));
        const QRegularExpression expected(QStringLiteral("^\"Failed to load %1: Cannot open file: %2 \\(named at %3:\\d+:\\d+\\)\"$")
                                              .arg(QRegularExpression::escape(linked), QRegularExpression::escape(reason),
                                                   QRegularExpression::escape(copy + QLatin1Char('/') + namedAt)));
        const QString error = onlyError(r, QStringLiteral("Error importing Rhapsody project: "));
        QVERIFY2(expected.match(error).hasMatch(), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("Package file not found")), qPrintable(r.err));
        QCOMPARE(test::idlFiles(out), written);
    }

    // A stub whose file name names no file: an error at the stub, and no other package file
    // of the folder read in its place.
    void stubThatNamesNoFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("stub");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QString>("package");
        // The files written (see linkThatLeadsNowhere).
        QTest::addColumn<QStringList>("written");
        const QStringList withoutVehicle{QStringLiteral("Sensors_PSM.idl")};
        const QStringList withoutCalibration{QStringLiteral("Sensors_2_PSM.idl"), QStringLiteral("Sensors_PSM.idl"),
                                             QStringLiteral("Vehicle_PSM.idl")};
        const QByteArray vehicle = "<fileName type=\"a\">Vehicle</fileName>";
        const QByteArray calibration = "<fileName type=\"a\">Calibration_1</fileName>";
        // Vehicle's stub has no _name; its GUID stands for it.
        const QString vehicleId = QStringLiteral("GUID 4e000000-0000-4000-8000-000000000010");
        QTest::newRow("listed, \".\"") << QStringLiteral("Fleet.rpyx") << vehicle << QByteArray(".") << vehicleId
                                       << withoutVehicle;
        QTest::newRow("listed, empty") << QStringLiteral("Fleet.rpyx") << vehicle << QByteArray() << vehicleId
                                       << withoutVehicle;
        QTest::newRow("listed, \"./\"") << QStringLiteral("Fleet.rpyx") << vehicle << QByteArray("./") << vehicleId
                                        << withoutVehicle;
        QTest::newRow("nested, \".\"") << QStringLiteral("Fleet_rpy/Sensors_1.sbsx") << calibration << QByteArray(".")
                                       << QStringLiteral("GUID 4e000000-0000-4000-8000-000000000030")
                                       << withoutCalibration;
        QTest::newRow("nested, empty") << QStringLiteral("Fleet_rpy/Sensors_1.sbsx") << calibration << QByteArray()
                                       << QStringLiteral("Calibration") << withoutCalibration;
    }

    void stubThatNamesNoFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, stub);
        QFETCH(QByteArray, fileName);
        QFETCH(QString, package);
        QFETCH(QStringList, written);
        const QString copy = copyOf(kFleet, QStringLiteral("stub-"));
        QVERIFY(!copy.isEmpty());
        const QString stubFile = copy + QLatin1Char('/') + file;
        const int line = int(test::readText(stubFile).left(test::readText(stubFile).indexOf(stub)).count('\n'));
        QVERIFY(replaceIn(stubFile, stub, "<fileName type=\"a\">" + fileName + "</fileName>"));
        // A package file of the folder that the project does not name: never read in place
        // of the one named.
        QByteArray stray = test::readText(copy + QStringLiteral("/Fleet_rpy/Calibration_1.sbsx"));
        stray.replace("Calibration", "Stray").replace("-000000000030", "-000000000090").replace("-000000000031", "-000000000091")
            .replace("-000000000032", "-000000000092");
        QVERIFY(test::writeText(copy + QStringLiteral("/Fleet_rpy/AAA.sbsx"), stray));
        QVERIFY(test::writeText(copy + QStringLiteral("/AAA.sbsx"), stray));

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        // The stub's own element stands on the line before its fileName.
        const QString expected = QStringLiteral("\"Package file not named: the stub of %1 gives \\\"%2\\\" as its file (named at %3:%4:")
                                     .arg(package, QString::fromUtf8(fileName), stubFile)
                                     .arg(line);
        const QString error = onlyError(r, QStringLiteral("Error importing Rhapsody project: "));
        QVERIFY2(error.startsWith(expected), qPrintable(error + QLatin1Char('\n') + expected + QLatin1Char('\n') + r.err));
        QCOMPARE(test::idlFiles(out), written);
    }

    // An entity whose text lies in another file is never opened, and its reference is not
    // dropped without a word: the file fails at the reference.
    void entityOfAnotherFile_data()
    {
        QTest::addColumn<QByteArray>("doctype");
        QTest::addColumn<QByteArray>("name");
        const QByteArray system = "<!DOCTYPE RhapsodyArchive [\n<!ENTITY xxe SYSTEM \"secret.txt\">\n]>\n";
        QTest::newRow("inside a name") << system << QByteArray("Cam&xxe;era");
        QTest::newRow("the whole name") << system << QByteArray("&xxe;");
        QTest::newRow("declared in an outside DTD")
            << QByteArray("<!DOCTYPE RhapsodyArchive SYSTEM \"rhapsody.dtd\">\n") << QByteArray("Cam&xxe;era");
    }

    void entityOfAnotherFile()
    {
        QFETCH(QByteArray, doctype);
        QFETCH(QByteArray, name);
        const QString copy = copyOf(kFleet, QStringLiteral("entity-"));
        QVERIFY(!copy.isEmpty());
        QVERIFY(test::writeText(copy + QStringLiteral("/Fleet_rpy/secret.txt"), "Secret"));
        QVERIFY(test::writeText(copy + QStringLiteral("/Fleet_rpy/rhapsody.dtd"), "<!ENTITY xxe \"Secret\">\n"));
        const QString damaged = copy + QStringLiteral("/Fleet_rpy/Sensors_2.sbsx");
        QByteArray text = test::readText(damaged);
        text.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype);
        const QByteArray camera = "<_name type=\"a\">Camera</_name>";
        const qsizetype at = text.indexOf(camera) + camera.indexOf("Cam");
        QVERIFY(text.contains(camera));
        text.replace(camera, "<_name type=\"a\">" + name + "</_name>");
        QVERIFY(QFile::remove(damaged));
        QVERIFY(test::writeText(damaged, text));
        const QString place = damaged + QLatin1Char(':') + placeOf(text, at + name.indexOf('&'));

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        const QString error = onlyError(r, QStringLiteral("Error importing Rhapsody project: "));
        QCOMPARE(error, QStringLiteral("\"Failed to load %1: XML error while parsing package file: Entity \\\"xxe\\\" is declared "
                                       "outside the file or with an outside file, which is not read\"")
                            .arg(place));
        QVERIFY2(!(r.out + r.err).contains(QStringLiteral("Secret")), qPrintable(r.err));
        // Its package (the second Sensors) is not written; the others are, without a trace
        // of it.
        const QStringList written{QStringLiteral("Calibration_PSM.idl"), QStringLiteral("Sensors_PSM.idl"),
                                  QStringLiteral("Vehicle_PSM.idl")};
        QCOMPARE(test::idlFiles(out), written);
        for (const QString& file : written) {
            const QByteArray idl = test::readText(QDir(out).filePath(file));
            static const QRegularExpression nameless(QStringLiteral("struct C_\\s"));
            QVERIFY2(!nameless.match(QString::fromUtf8(idl)).hasMatch() && !idl.contains("Camera") && !idl.contains("Secret"),
                     idl.constData());
        }
    }

    // A byte that is not UTF-8 is reported at its own line and column wherever it stands
    // relative to the 8 KB blocks in which the reader takes the file, and wherever a block
    // ends relative to the markup (a block that ended just before a tag made the reader
    // report a premature end where that block ended, for a byte anywhere in the next one).
    void badByteAcrossBlocks_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("offset");
        for (const int shift : {0, 12, 24, 31, 49}) {
            for (const int offset : {1500, 8192, 8300, 12000, 16390, 20000})
                QTest::addRow("shift %d, byte %d", shift, offset) << shift << offset;
        }
    }

    void badByteAcrossBlocks()
    {
        QFETCH(int, shift);
        QFETCH(int, offset);
        const QString copy = copyOf(kFleet, QStringLiteral("byte-"));
        QVERIFY(!copy.isEmpty());
        const QString damaged = copy + QStringLiteral("/Fleet_rpy/Sensors_2.sbsx");
        QByteArray text = test::readText(damaged);
        // About 24 KB: a long aggregates list of the package (ids that lead nowhere are passed
        // over), moved by `shift` spaces.
        QByteArray values;
        for (int i = 0; values.size() < 24000; ++i)
            values += "\t\t\t\t<value>GUID 4e000000-0000-4000-8000-1" + QByteArray::number(i).rightJustified(11, '0') + "</value>\n";
        const QByteArray last = "\t\t\t\t<value>GUID 4e000000-0000-4000-8000-000000000041</value>\n";
        QVERIFY(text.contains(last));
        text.replace(last, last + values);
        text.replace("<_name type=\"a\">Sensors</_name>", "<_name type=\"a\">Sensors</_name>" + QByteArray(shift, ' '));
        // The byte replaces a digit of an id (never markup or a line end).
        qsizetype at = offset;
        while (!QChar::fromLatin1(text.at(at)).isDigit())
            ++at;
        QVERIFY(text.indexOf(values.left(40)) < at && at < text.indexOf("</AggregatesList>"));
        text[at] = char(0xE9);
        QVERIFY(QFile::remove(damaged));
        QVERIFY(test::writeText(damaged, text));
        const QString place = damaged + QLatin1Char(':') + placeOf(text, at);

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/Fleet.rpyx")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(onlyError(r, QStringLiteral("Error importing Rhapsody project: ")),
                 QStringLiteral("\"Failed to load %1: XML error while parsing package file: Encountered incorrectly encoded content.\"")
                     .arg(place));
        QVERIFY2(r.err.contains(QStringLiteral("Warning: \"Failed to scan %1: XML error while scanning for GUIDs: "
                                               "Encountered incorrectly encoded content.\"")
                                    .arg(place)),
                 qPrintable(r.err));
    }

    // A domain the manifest lists twice (the nested Sensors, also spelled "./Sensors.json")
    // is read once, with a warning at the second entry; nothing is written twice.
    void repeatedDomain_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("same name") << QByteArray("\"Sensors.json\"");
        QTest::newRow("another spelling") << QByteArray("\"./Sensors.json\"");
    }

    void repeatedDomain()
    {
        QFETCH(QByteArray, entry);
        const QString copy = copyOf(kJson, QStringLiteral("repeated-"));
        QVERIFY(!copy.isEmpty());
        const QString manifest = copy + QStringLiteral("/project.json");
        QVERIFY(replaceIn(manifest, "        \"Common_Types.json\"\n", "        \"Common_Types.json\",\n        " + entry + "\n"));
        const QByteArray text = test::readText(manifest);
        const QString place = manifest + QLatin1Char(':') + placeOf(text, text.lastIndexOf(entry));

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, manifest});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(errorLines(r.err).isEmpty());
        QStringList warnings;
        for (const QString& line : linesTagged(r.err, QStringLiteral("[WARN ]"))) {
            if (line.contains(QStringLiteral("JsonImporter")))
                warnings << line;
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith(QStringLiteral("JsonImporter: %1: Domain file \"%2\" is listed again; read once")
                                               .arg(place, QString::fromUtf8(entry.mid(1, entry.size() - 2)))),
                 qPrintable(r.err));
        QCOMPARE(test::idlFiles(out), m_intactJson);
    }

    // An empty domain entry names the manifest and the entry's place.
    void emptyDomainEntry()
    {
        const QString copy = path(QStringLiteral("empty-entry"));
        QVERIFY(test::copyTree(kJson, copy));
        const QString manifest = copy + QStringLiteral("/project.json");
        QVERIFY(replaceIn(manifest, "        \"Sensors.json\",\n", "        \"Sensors.json\",   \"\",\n"));
        const QByteArray text = test::readText(manifest);
        const QString place = manifest + QLatin1Char(':') + placeOf(text, text.indexOf("\"\","));

        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, manifest});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(onlyError(r, QStringLiteral("Error loading JSON project: ")),
                 QStringLiteral("\"%1: Empty domain entry in the manifest\"").arg(place));
        QVERIFY2(r.err.contains(QStringLiteral("JsonImporter: Skipping an empty domain entry at %1").arg(place)), qPrintable(r.err));
        QCOMPARE(test::idlFiles(out), m_intactJson);
    }

    // A domain that is no regular file is named with why, and a pipe is never opened (a
    // reader that opened it would wait for a writer for ever).
    void domainThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("Is a folder");
        QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("Not a regular file");
        QTest::newRow("link loop") << QStringLiteral("loop") << QString::fromLocal8Bit(std::strerror(ELOOP));
    }

    void domainThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString copy = copyOf(kJson, QStringLiteral("nofile-"));
        QVERIFY(!copy.isEmpty());
        const QString domain = copy + QStringLiteral("/Common_Types.json");
        QVERIFY(QFile::remove(domain));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(domain));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(domain).constData(), 0600), 0);
        } else {
            QVERIFY(QFile::link(domain, copy + QStringLiteral("/Other.lnk")));
            QVERIFY(QFile::link(copy + QStringLiteral("/Other.lnk"), domain));
        }
        const QString out = copy + QStringLiteral("-out");
        const test::Run r = run({QStringLiteral("-e"), out, copy + QStringLiteral("/project.json")});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(onlyError(r, QStringLiteral("Error loading JSON project: ")),
                 QStringLiteral("\"Failed to open file: %1: %2\"").arg(domain, reason));
        QStringList expectedFiles = m_intactJson;
        expectedFiles.removeAll(QStringLiteral("Common_Types_PSM.idl"));
        QCOMPARE(test::idlFiles(out), expectedFiles);
    }

    // A NUL in a name read from a JSON file does not cut the warning line that shows it.
    void nulInANameIsShown()
    {
        const QString folder = path(QStringLiteral("nul"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(test::writeText(folder + QStringLiteral("/project.json"),
                                R"({"$schema": "quillmar-project-v1", "name": "P", "domains": ["A.json"]})"));
        QVERIFY(test::writeText(folder + QStringLiteral("/A.json"),
                                R"({"$schema": "quillmar-domain-v1", "name": "Cam\u0000era", "guid": "GUID a1", "diagrams": 5})"));
        const test::Run r = run({QStringLiteral("-e"), folder + QStringLiteral("-out"), folder + QStringLiteral("/project.json")});
        QCOMPARE(r.exitCode, 0);
        QStringList warnings;
        for (const QString& line : linesTagged(r.err, QStringLiteral("[WARN ]"))) {
            if (line.contains(QStringLiteral("JsonImporter")))
                warnings << line;
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith(QStringLiteral("JsonImporter: %1/A.json: package \"Cam\\u0000era\": \"diagrams\" is "
                                                          "not a list; no diagram read")
                                               .arg(folder)),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
