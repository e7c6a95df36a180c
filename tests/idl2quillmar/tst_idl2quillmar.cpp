// The idl2quillmar program end to end: command line, reports, exit codes, written files.

#include "TestSupport.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString relationsFolder()
{
    return quillmar::test::fixturePath(QStringLiteral("idl2quillmar/relations"));
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// File contents by name, with the run's time stamps masked.
QMap<QString, QByteArray> maskedFiles(const QString &dir)
{
    static const QRegularExpression stamps(
        QStringLiteral("(\"(?:exportedAt|buildNumber)\":\\s*\")[^\"]*\""));
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        QString text = QString::fromUtf8(readFile(QDir(dir).filePath(name)));
        text.replace(stamps, QStringLiteral("\\1<masked>\""));
        files.insert(name, text.toUtf8());
    }
    return files;
}

// Links linkPath to a regular file that cannot be opened for reading. Root may read any
// file, so a write-only kernel attribute serves; other users get a file without permissions.
bool makeUnreadable(const QString &linkPath)
{
    for (const char *candidate : {"/sys/bus/pci/rescan", "/sys/bus/pci/drivers_probe",
                                  "/sys/class/zram-control/hot_remove"}) {
        const QString target = QString::fromLatin1(candidate);
        QFile probe(target);
        if (QFileInfo(target).isFile() && !probe.open(QIODevice::ReadOnly))
            return QFile::link(target, linkPath);
    }
    if (!writeFile(linkPath, "module M { };\n"))
        return false;
    QFile::setPermissions(linkPath, QFileDevice::Permissions());
    QFile probe(linkPath);
    return !probe.open(QIODevice::ReadOnly);
}

} // namespace

class TestIdl2Quillmar : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    int m_counter = 0;

    QString newDir()
    {
        const QString path = m_tmp.filePath(QStringLiteral("d%1").arg(++m_counter));
        QDir().mkpath(path);
        return path;
    }

    Run run(const QStringList &args, const QString &workingDir = QString())
    {
        QProcess process;
        process.setProgram(QStringLiteral(IDL2QUILLMAR_PROGRAM));
        process.setArguments(args);
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
        process.start();
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Three files in an order that tells case-sensitive sorting, plus entries to ignore.
    QString orderFolder()
    {
        const QString dir = newDir();
        writeFile(dir + QStringLiteral("/A.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n");
        writeFile(dir + QStringLiteral("/a.IDL"),
                  "module P_B_PSM {\n enum T_E { L_X };\n typedef long T_L;\n"
                  " struct C_B { C_A A_a; double A_arr[2]; };\n};\n");
        writeFile(dir + QStringLiteral("/b.idl"), "module P_A_PSM { struct C_C { long A_c; }; };\n");
        writeFile(dir + QStringLiteral("/.hidden.idl"), "module P_Hidden { struct C_H { long x; }; };\n");
        writeFile(dir + QStringLiteral("/sub/c.idl"), "module P_Sub { struct C_S { long x; }; };\n");
        writeFile(dir + QStringLiteral("/notes.txt"), "module P_Txt { };\n");
        QDir().mkpath(dir + QStringLiteral("/x.idl"));
        return dir;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(quillmar::test::isolateEnvironment(m_tmp));
    }

    void help()
    {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QLatin1String("Convert OMG IDL files into Quillmar-compatible JSON.")));
        for (const char *option : {"--input-dir <directory>", "-i,", "--output-dir <directory>",
                                   "--project-name <name>", "--uuid-namespace <uuid>",
                                   "--compact", "--verbose", "./quillmar-export"})
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
    }

    void version()
    {
        const Run r = run({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("idl2quillmar 1.0.0"));
    }

    void commandLineErrors()
    {
        Run r = run({});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.startsWith(QLatin1String("Error: --input-dir is required.\n\nUsage:")));
        QVERIFY(r.out.isEmpty());

        r = run({QStringLiteral("-i"), QStringLiteral("no/such/dir")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: Input directory does not exist: no/such/dir\n"));

        const QString fixtures = relationsFolder();
        const QString out = newDir();
        for (const QString &value : {QStringLiteral("nonsense"),
                                     QStringLiteral("00000000-0000-0000-0000-000000000000")}) {
            r = run({QStringLiteral("-i"), fixtures, QStringLiteral("-o"), out,
                     QStringLiteral("--uuid-namespace"), value});
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.err, QStringLiteral("Error: Invalid UUID namespace: ") + value
                                + QLatin1Char('\n'));
        }
        QVERIFY(QDir(out).isEmpty());

        const QString empty = newDir();
        QDir().mkpath(empty + QStringLiteral("/x.idl"));
        writeFile(empty + QStringLiteral("/.hidden.idl"), "module M {};\n");
        r = run({QStringLiteral("--input-dir"), empty});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: No .idl files found in ") + empty + QLatin1Char('\n'));

        r = run({QStringLiteral("-i"), fixtures, QStringLiteral("--no-such-option")});
        QCOMPARE(r.exitCode, 1);
        r = run({QStringLiteral("-i")});
        QCOMPARE(r.exitCode, 1);
    }

    void unreadableFile()
    {
        const QString dir = newDir();
        const QString bad = dir + QStringLiteral("/z.idl");
        if (!makeUnreadable(bad))
            QSKIP("no unreadable file can be made here");
        const QString failure =
            QStringLiteral("Error parsing %1: Cannot open file: %1\n").arg(bad);
        const QString out = newDir();

        // Alone: nothing to convert.
        Run r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, failure + QStringLiteral("Error: No IDL files could be parsed successfully.\n"));
        QVERIFY(r.out.isEmpty());
        QVERIFY(QDir(out).isEmpty());

        // Beside a good file: reported, skipped, and the run succeeds.
        QVERIFY(writeFile(dir + QStringLiteral("/a.idl"), "module P_A_PSM { struct C_A { long A_x; }; };\n"));
        r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.startsWith(failure + QStringLiteral("Warning: 1 file(s) had parse errors.\n")),
                 qPrintable(r.err));
        QVERIFY(r.out.startsWith(QLatin1String("\nExport complete:\n  Files:          2\n")));

        r = run({QStringLiteral("-i"), dir, QStringLiteral("-o"), out, QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("  Parsing: a.idl ... OK (0 typedefs, 0 enums, 1 structs)\n"
                                               "  Parsing: z.idl ... ERROR: Cannot open file: %1\n"
                                               "\nBuilding Quillmar model")
                                    .arg(bad)),
                 qPrintable(r.out));
        QVERIFY(r.err.startsWith(QLatin1String("Warning: 1 file(s) had parse errors.\n")));
        QVERIFY(!r.err.contains(QLatin1String("Error parsing")));
    }

    void verboseReport()
    {
        const QString in = orderFolder();
        const QString out = m_tmp.filePath(QStringLiteral("verbose/out"));
        const Run r = run({QStringLiteral("-i"), in, QStringLiteral("-o"), out,
                           QStringLiteral("-p"), QStringLiteral("Demo"),
                           QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 0);
        const QString expected = QStringLiteral(
            "Found 3 IDL files in %1\n"
            "  Parsing: A.idl ... OK (0 typedefs, 0 enums, 1 structs)\n"
            "  Parsing: a.IDL ... OK (1 typedefs, 1 enums, 1 structs)\n"
            "    Warning: struct C_B: array dimension [2] of member A_arr not kept\n"
            "  Parsing: b.idl ... OK (0 typedefs, 0 enums, 1 structs)\n"
            "\nBuilding Quillmar model \"Demo\" ...\n"
            "    Note: module P_A_PSM of b.idl merged into the package of an earlier file\n"
            "  Subsystems:     2\n"
            "  Types:          2\n"
            "  Classes:        3\n"
            "  Attributes:     4\n"
            "  Dependencies:   0\n"
            "  Compositions:   1\n"
            "  Aggregations:   0\n"
            "  Generalizations:0\n"
            "  Ref. Assocs:    0\n"
            "  Command Deps:   0\n"
            "\nExporting JSON to %2 ...\n"
            "\nExport complete:\n"
            "  Files:          3\n"
            "  Domains:        2\n"
            "  Classes:        3\n"
            "  Types:          2\n"
            "  Compositions:   1\n"
            "  Aggregations:   0\n"
            "  Generalizations:0\n"
            "  Ref. Assocs:    0\n"
            "  Command Deps:   0\n"
            "  Output:         %2\n")
                                     .arg(in, out);
        QCOMPARE(r.out, expected);
        QVERIFY(!r.err.contains(QLatin1String("Error")));

        // The output folder was created with its parents; the two modules are two domains.
        const QJsonObject manifest = readJson(out + QStringLiteral("/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("$schema")).toString(),
                 QStringLiteral("quillmar-project-v1"));
        QCOMPARE(manifest.value(QStringLiteral("domains")).toArray(),
                 QJsonArray({QStringLiteral("P_A_PSM.json"), QStringLiteral("P_B_PSM.json")}));
        const QJsonObject merged = readJson(out + QStringLiteral("/P_A_PSM.json"));
        QCOMPARE(merged.value(QStringLiteral("classes")).toArray().size(), 2);
    }

    void quietReport()
    {
        const QString out = newDir() + QStringLiteral("/out");
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QLatin1String("\nExport complete:\n  Files:          3\n"
                                               "  Domains:        2\n  Classes:        8\n"
                                               "  Types:          4\n  Compositions:   2\n"
                                               "  Aggregations:   2\n  Generalizations:2\n"
                                               "  Ref. Assocs:    2\n  Command Deps:   1\n")));
        QVERIFY(r.out.endsWith(QStringLiteral("  Output:         ") + out + QLatin1Char('\n')));
        QVERIFY(!r.err.contains(QLatin1String("Error")));
        QVERIFY(!r.err.contains(QLatin1String("Warning")));
        QVERIFY(!r.out.contains(QLatin1String("Note:")));
    }

    void writtenProject()
    {
        const QString out = newDir();
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out,
                           QStringLiteral("-p"), QStringLiteral("Demo")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject manifest = readJson(out + QStringLiteral("/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("name")).toString(), QStringLiteral("Demo"));
        // Computed independently with Python's uuid.uuid5 in the default namespace.
        QCOMPARE(manifest.value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID 453E6E65-6EF3-5A2C-9313-989B808E0932"));
        const QJsonObject version = manifest.value(QStringLiteral("version")).toObject();
        QCOMPARE(version.value(QStringLiteral("rhapsodyVersion")).toString(),
                 QStringLiteral("idl2quillmar"));
        QCOMPARE(version.value(QStringLiteral("language")).toString(), QStringLiteral("IDL"));

        const QJsonObject alarms = readJson(out + QStringLiteral("/P_Alarms_PSM.json"));
        QCOMPARE(alarms.value(QStringLiteral("$schema")).toString(),
                 QStringLiteral("quillmar-domain-v1"));
        QCOMPARE(alarms.value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID 1F358F0B-111A-5221-BDF8-439B5F5B3EC2"));
        QVERIFY(alarms.value(QStringLiteral("isPsm")).toBool());
        QVERIFY(!alarms.contains(QStringLiteral("diagramPositions")));
        QCOMPARE(alarms.value(QStringLiteral("dependencies")).toArray().size(), 2);
        bool found = false;
        for (const QJsonValue &c : alarms.value(QStringLiteral("classes")).toArray()) {
            const QJsonObject cls = c.toObject();
            if (cls.value(QStringLiteral("name")).toString() != QLatin1String("C_Alarm"))
                continue;
            found = true;
            QCOMPARE(cls.value(QStringLiteral("guid")).toString(),
                     QStringLiteral("GUID 1895D61C-D72D-504E-A3E8-22FC43CB3C12"));
            const QJsonObject first = cls.value(QStringLiteral("attributes")).toArray().first().toObject();
            QVERIFY(first.value(QStringLiteral("isKey")).toBool());
            QCOMPARE(cls.value(QStringLiteral("associations")).toArray().size(), 6);
        }
        QVERIFY(found);
    }

    void projectName_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("name");
        QTest::newRow("derived from the last three parts") << QStringList() << "a/b/c";
        QTest::newRow("given empty stays empty") << QStringList{"-p", ""} << "";
        QTest::newRow("given") << QStringList{"--project-name", "My Model"} << "My Model";
    }

    void projectName()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, name);
        const QString work = newDir() + QStringLiteral("/a/b/c");
        QDir().mkpath(work);
        QFile::copy(relationsFolder() + QStringLiteral("/P_Common_PSM.idl"),
                    work + QStringLiteral("/P_Common_PSM.idl"));
        const Run r = run(QStringList{QStringLiteral("-i"), QStringLiteral("."),
                                      QStringLiteral("-o"), QStringLiteral("out")}
                              + extra,
                          work);
        QCOMPARE(r.exitCode, 0);
        // Relative output paths are relative to the working directory.
        const QJsonObject manifest = readJson(work + QStringLiteral("/out/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("name")).toString(), name);
        QCOMPARE(manifest.value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID ")
                     + QUuid::createUuidV5(QUuid(QStringLiteral("f47ac10b-58cc-4372-a567-0e02b2c3d479")),
                                           name.toUtf8())
                           .toString(QUuid::WithoutBraces)
                           .toUpper());
    }

    void defaultOutputDirectory()
    {
        const QString work = newDir();
        const Run r = run({QStringLiteral("-i"), relationsFolder()}, work);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(work + QStringLiteral("/quillmar-export/project.json")));
    }

    void uuidNamespace()
    {
        const QString out = newDir();
        // Braces are accepted; the GUID was computed with Python's uuid5 in this namespace.
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out,
                           QStringLiteral("--uuid-namespace"),
                           QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readJson(out + QStringLiteral("/P_Alarms_PSM.json")).value(QStringLiteral("guid")).toString(),
                 QStringLiteral("GUID 726230AB-87D9-50AA-AF58-095499E52147"));
    }

    void compactAndDeterministic()
    {
        const QString first = newDir();
        const QString second = newDir();
        const QString compact = newDir();
        const QStringList base{QStringLiteral("-i"), relationsFolder(), QStringLiteral("-p"),
                               QStringLiteral("Demo"), QStringLiteral("-o")};
        QCOMPARE(run(base + QStringList{first}).exitCode, 0);
        QCOMPARE(run(base + QStringList{second}).exitCode, 0);
        QCOMPARE(run(base + QStringList{compact, QStringLiteral("--compact")}).exitCode, 0);

        const QMap<QString, QByteArray> a = maskedFiles(first);
        QCOMPARE(a.keys(), QStringList({"P_Alarms_PSM.json", "P_Common_PSM.json", "project.json"}));
        QCOMPARE(maskedFiles(second), a);

        // Compact files hold the same content on one line.
        const QMap<QString, QByteArray> c = maskedFiles(compact);
        QCOMPARE(c.keys(), a.keys());
        for (const QString &name : a.keys()) {
            QVERIFY(!c.value(name).contains('\n'));
            QVERIFY(a.value(name).count('\n') > 3);
            QCOMPARE(QJsonDocument::fromJson(c.value(name)), QJsonDocument::fromJson(a.value(name)));
        }
    }

    void unwritableDomainFileFails()
    {
        const QString out = newDir();
        // A folder where a domain file should go.
        QDir().mkpath(out + QStringLiteral("/P_Common_PSM.json"));
        const Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Error: JSON export failed: Failed to open file for writing: ")
                                + out + QStringLiteral("/P_Common_PSM.json\n")),
                 qPrintable(r.err));
        QVERIFY(!r.out.contains(QLatin1String("Export complete")));
    }

    void unwritableOutputFails()
    {
        const QString dir = newDir();
        const QString out = dir + QStringLiteral("/taken");
        QVERIFY(writeFile(out, "a file"));
        Run r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: JSON export failed: Failed to create output directory: ")
                            + out + QLatin1Char('\n'));

        // The manifest's place is taken by a folder.
        const QString out2 = newDir();
        QDir().mkpath(out2 + QStringLiteral("/project.json"));
        r = run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), out2});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("Error: JSON export failed: Failed to open file for writing: ")
                               + out2 + QStringLiteral("/project.json\n")));
    }

    void quillmarOpensTheResult()
    {
        const QString json = newDir();
        QCOMPARE(run({QStringLiteral("-i"), relationsFolder(), QStringLiteral("-o"), json}).exitCode, 0);
        const QString idl = newDir();
        QProcess quillmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quillmar.setProcessEnvironment(env);
        quillmar.start(QStringLiteral(QUILLMAR_PROGRAM),
                       {QStringLiteral("-e"), idl, json + QStringLiteral("/project.json")});
        QVERIFY(quillmar.waitForFinished(60000));
        QCOMPARE(quillmar.exitCode(), 0);
        QString text;
        QDirIterator it(idl, {QStringLiteral("*.idl")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            text += QString::fromUtf8(readFile(it.next()));
        for (const char *name : {"Alarms_PSM", "Common_PSM", "C_Alarm", "C_Condition", "C_Item",
                                 "T_Status", "L_Ok", "A_level", "A_count"})
            QVERIFY2(text.contains(QLatin1String(name)), name);
    }

    void exportedExampleConverts()
    {
        const QString project =
            QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
        if (!QFile::exists(project))
            QSKIP("the example project is missing");
        const QString idl = newDir();
        QProcess quillmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quillmar.setProcessEnvironment(env);
        quillmar.start(QStringLiteral(QUILLMAR_PROGRAM), {QStringLiteral("-e"), idl, project});
        QVERIFY(quillmar.waitForFinished(60000));
        QCOMPARE(quillmar.exitCode(), 0);

        // What the exported text declares, counted line by line.
        static const QRegularExpression structRe(QStringLiteral("^\\s*struct\\s+\\w+\\s*$"));
        static const QRegularExpression typeRe(QStringLiteral("^\\s*(?:enum|typedef)\\s"));
        int files = 0;
        int structs = 0;
        int types = 0;
        const QStringList names = QDir(idl).entryList({QStringLiteral("*.idl")}, QDir::Files);
        for (const QString &name : names) {
            ++files;
            const QStringList lines =
                QString::fromUtf8(readFile(QDir(idl).filePath(name))).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                if (structRe.match(line).hasMatch())
                    ++structs;
                else if (typeRe.match(line).hasMatch())
                    ++types;
            }
        }
        QVERIFY(files > 0 && structs > 0 && types > 0);

        const QString json = newDir();
        const Run r = run({QStringLiteral("-i"), idl, QStringLiteral("-o"), json,
                           QStringLiteral("--verbose")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.err.contains(QLatin1String("Error")), qPrintable(r.err));
        QVERIFY2(!r.out.contains(QLatin1String("not read")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("\n  Domains:        %1\n").arg(files)));
        QVERIFY(r.out.contains(QStringLiteral("\n  Classes:        %1\n").arg(structs)));
        QVERIFY(r.out.contains(QStringLiteral("\n  Types:          %1\n").arg(types)));
        const QJsonObject manifest = readJson(json + QStringLiteral("/project.json"));
        QCOMPARE(manifest.value(QStringLiteral("domains")).toArray().size(), files);
    }
};

QTEST_GUILESS_MAIN(TestIdl2Quillmar)
#include "tst_idl2quillmar.moc"
