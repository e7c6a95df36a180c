// Shapes that real Rhapsody projects hold and that must reach the model and the IDL: code
// pages, attributes typed in place, operations, send actions, unit files, project-local
// profiles, stub file names in another case, nested packages in the headless export, every
// node kind and label of a statechart.

#include "parser/ProjectLoader.h"

#include "TestSupport.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

namespace {

// QUILLMAR_FIXTURES and QUILLMAR_PROGRAM must be defined by the build as string literals, because
// they are joined with the text beside them at compile time.
const QString kShapes = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/shapes/Shapes.rpyx");
// Packages, classes and diagrams kept in files named apart from them (stubs with a _name),
// the project's own diagram in Fleet_rpy, and a panel diagram's unit.
const QString kFleet = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/named/Fleet.rpyx");
const QString kFleetFiles = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/named/Fleet_rpy");

// The number is written in decimal and padded with zeros to the twelve digits of the last group,
// so a GUID in the fixture can be searched for by the number in the test: fleetGuid(13) is "GUID
// 4e000000-0000-4000-8000-000000000013". The "GUID " prefix is part of the result.
QString fleetGuid(int n)
{
    return QStringLiteral("GUID 4e000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// The warning of the panel diagram's unit, which the loader does not read.
void expectPanelDiagramPassedOver()
{
    // Has to be called before the load, since an ignored message counts for what is logged
    // afterwards, and the test fails if the message does not come. The pattern is anchored at both
    // ends, so extra text would not match, while line and column stay open. The inner quotes are
    // there because QDebug puts a QString in quotes. The path is escaped, as its dots would
    // otherwise match other characters too.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("\\AWarning: \"%1:\\d+:\\d+: Unit file Dashboard\\.pldx "
                                                           "\\(IPanelDiagram %2\\) is of a kind the loader does not "
                                                           "read; passed over\"\\z")
                                                .arg(QRegularExpression::escape(QDir::cleanPath(kFleetFiles) + QStringLiteral("/Vehicle.sbsx")),
                                                     fleetGuid(13))));
}

// Every package in the project file itself (code page 932); the project lists only profiles
// under $OMROOT, and its "_rpy" folder holds an old Default.sbsx alone.
const QString kTanks = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/inproject/Tanks.rpyx");
// A statechart with a node of every kind real charts hold and a label of every combination.
const QString kStatechartKinds = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/statechart-kinds");

RhapsodySubsystem::Ptr packageNamed(const QList<RhapsodySubsystem::Ptr> &list, const QString &name)
{
    // Looks through the given list alone and does not go down into nested packages; to find one of
    // those, pass the subsystems of its parent. The first match wins, and null means that there is
    // none.
    for (const auto &package : list) {
        if (package->name == name)
            return package;
    }
    return nullptr;
}

RhapsodyClass::Ptr classNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    // The package must not be null, as it is dereferenced at once; callers check the package first
    // or take it from a list whose content they have compared. Classes of nested packages are not
    // searched.
    for (const auto &block : package->classes) {
        if (block->name == name)
            return block;
    }
    return nullptr;
}

RhapsodyState::Ptr stateNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    // Searches the package's own list of states, not the list of one statechart, and gives the
    // first state of that name or null.
    for (const auto &state : package->states) {
        if (state->name == name)
            return state;
    }
    return nullptr;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    // The parent folders are made first, so that a test can write to "pkg/P.sbsx" or
    // "P_rpy/MyPkg.sbsx" in an empty temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray crlf = text;
    // The text passed in must have bare line feeds, because one that already follows a carriage
    // return would get a second one. The file is opened without QIODevice::Text, so these bytes
    // reach the disk on each platform as they are here. A test that needs other line ends has to
    // write its file itself.
    crlf.replace("\n", "\r\n");
    return file.write(crlf) == crlf.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array, so callers check
    // the content before they build on it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray archive(const QByteArray &codePage, const QByteArray &model)
{
    QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>\n"
                        "\t<version>9.0.1</version>\n\t<lang>C++</lang>\n";
    // Null and empty differ here: QByteArray() leaves the CODE-PAGE element out, which is the case
    // of a file that names no code page, while an empty but non-null array would write an empty
    // element. Leaving it out also moves the following lines up by one, which matters to tests
    // that compare line numbers.
    if (!codePage.isNull())
        header += "\t<CODE-PAGE>" + codePage + "</CODE-PAGE>\n";
    return header + "\t<RHAPSODY-MODEL>\n" + model + "\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n";
}

QByteArray package(const QByteArray &name, const QByteArray &id, const QByteArray &content)
{
    // The package element is closed before the content is added, so classes, attributes and stubs
    // in the content are siblings that follow the package and not its children. The id is given
    // without its prefix: "p" is written as "GUID p".
    return "\t\t<ISubsystem type=\"e\">\n\t\t\t<_id type=\"a\">GUID " + id + "</_id>\n"
           "\t\t\t<_name type=\"a\">" + name + "</_name>\n\t\t</ISubsystem>\n" + content;
}

QByteArray stubProject(const QByteArray &fileName)
{
    // The project holds one package stub, made of a file name and the id "GUID pkg" and no _name.
    // The package file written for it must use the id "pkg" as well, since the GUID is what the
    // two have in common.
    return archive(QByteArray(),
                   "\t\t<IProject type=\"e\">\n\t\t\t<_id type=\"a\">GUID p</_id>\n"
                   "\t\t\t<_name type=\"a\">P</_name>\n\t\t\t<Subsystems type=\"c\">\n"
                   "\t\t\t\t<IRPYRawContainer>\n\t\t\t\t\t<ISubsystem type=\"e\">\n"
                   "\t\t\t\t\t\t<fileName type=\"a\">" + fileName + "</fileName>\n"
                   "\t\t\t\t\t\t<_id type=\"a\">GUID pkg</_id>\n\t\t\t\t\t</ISubsystem>\n"
                   "\t\t\t\t</IRPYRawContainer>\n\t\t\t</Subsystems>\n\t\t</IProject>\n");
}

QString idlcPath()
{
    // The result is empty when idlc is not on the PATH. The tests that compile their output check
    // this first, so that a missing tool is reported as such and not as a refused file.
    return QStandardPaths::findExecutable(QStringLiteral("idlc"));
}

// Runs quillmar -e; the exit code, with standard output and error together in `output`.
int exportIdl(const QString &project, const QString &outDir, QString &output)
{
    // The program is run as a separate process, so its warnings go to its own standard error and
    // not to this test's message handler. That is why the export tests need no ignoreMessage() for
    // warnings that the load tests have to announce. -1 means that the process did not start, and
    // `output` is then left unchanged.
    QProcess quillmar;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the offscreen platform the program needs no display, so the tests also run on a build
    // machine without one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    quillmar.setProcessEnvironment(env);
    quillmar.start(QStringLiteral(QUILLMAR_PROGRAM), {QStringLiteral("-e"), outDir, project});
    // -1 waits without a time limit; a program that hangs is ended by the time limit of the test
    // run, not here.
    if (!quillmar.waitForFinished(-1))
        return -1;
    // Both channels are read after the end and put one after the other, so the order of the text
    // says nothing about which of two lines on different channels came first.
    output = QString::fromUtf8(quillmar.readAllStandardOutput())
        + QString::fromUtf8(quillmar.readAllStandardError());
    return quillmar.exitCode();
}

// Every file idlc accepts, with every file it includes written; the first failure otherwise.
QString idlcRefuses(const QString &outDir, const QStringList &files)
{
    // idlc has to put the C files it generates somewhere; they go into this folder, which is
    // deleted on return, so that the export folder keeps its .idl files alone.
    QTemporaryDir scratch;
    for (const QString &file : files) {
        QProcess idlc;
        // With the channels merged, the readAll() below gives idlc's error text along with its
        // normal output.
        idlc.setProcessChannelMode(QProcess::MergedChannels);
        // The export folder is the include path, so an #include of another package's file is
        // resolved among the files just written and fails if that file is missing.
        idlc.start(idlcPath(), {QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"),
                                scratch.path(), QStringLiteral("-I"), outDir,
                                QDir(outDir).filePath(file)});
        // exitStatus() is tested before exitCode(), because the exit code is not valid after a
        // crash. The loop stops at the first file that fails and returns its name with idlc's
        // output; an empty string means that idlc accepted the whole list.
        if (!idlc.waitForFinished(-1) || idlc.exitStatus() != QProcess::NormalExit || idlc.exitCode() != 0)
            return file + QStringLiteral(": ") + QString::fromLocal8Bit(idlc.readAll());
    }
    return QString();
}

} // namespace

// Runs the private slots in the order of their declaration, with the rows of a slot named X taken
// from X_data. Most tests either load a fixture through ProjectLoader or write a small archive to
// a temporary folder and give it to RhapsodyXmlParser, then compare the model; the export tests
// run the program and look at its files. initTestCase() runs once before them and init() before
// each function and each row, so no test may count on what an earlier one loaded.
class TestImportShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void shapesProjectLoads();
    void codePages_data();
    void codePages();
    void inPlaceTypes_data();
    void inPlaceTypes();
    void stubFileCase_data();
    void stubFileCase();
    void missingUnitFile();
    void headlessExportCompiles();
    void packagesInTheProjectFile();
    void packagesInTheProjectFileExport();
    void namedApartLoads();
    void namedApartStubs_data();
    void namedApartStubs();
    void namedApartExport();
    void cutUnitKeepsWhatWasRead();
    void statechartNodeKinds_data();
    void statechartNodeKinds();
    void statechartLabels_data();
    void statechartLabels();

private:
    RhapsodyStatechart::Ptr loadStatechartKinds(ProjectLoader &loader);
    RhapsodyProject::Ptr loadShapes(ProjectLoader &loader);
    // A member and not a local of initTestCase(), because QTemporaryDir deletes the folder when it
    // is destroyed and the isolated environment refers to it for the whole run.
    QTemporaryDir m_home;
};

void TestImportShapes::initTestCase()
{
    // Needed here besides init(), because initTestCase() runs before the first init().
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestImportShapes::init()
{
    test::failOnUnexpectedWarnings();
    // GuidIndex::instance() is shared by the whole process, and the rows use the same ids again
    // and again, such as "GUID p" and "GUID c". What one row left behind must not reach the next.
    test::resetProcessState();
}

RhapsodyStatechart::Ptr TestImportShapes::loadStatechartKinds(ProjectLoader &loader)
{
    // The folder is loaded here, not a project file. The loader belongs to the caller, who still
    // needs lastError() and the project after this call.
    if (!loader.loadDirectory(kStatechartKinds))
        return nullptr;
    const auto package = packageNamed(loader.project()->subsystems, QStringLiteral("Heating"));
    // Null also stands for a package without a statechart or with several, so a caller that gets a
    // chart knows that it is the one chart of the package.
    return package && package->statecharts.size() == 1 ? package->statecharts.first() : nullptr;
}

RhapsodyProject::Ptr TestImportShapes::loadShapes(ProjectLoader &loader)
{
    // The loader is passed in so that the test can read lastError() and status() of the same load.
    if (!loader.loadProject(kShapes))
        return nullptr;
    return loader.project();
}

void TestImportShapes::shapesProjectLoads()
{
    ProjectLoader loader;
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Warning: \"Package file not found: $OMROOT\\\\Profiles\\\\SysML\\\\"
                                                   "SysMLProfile_rpy (named at %1:48:24)\"")
                                        .arg(QDir::cleanPath(kShapes))));
    const auto project = loadShapes(loader);
    QVERIFY2(project, qPrintable(loader.lastError()));

    // The stub "Core" names core.sbsx; the project-local profile is read like a package; the
    // profile under $OMROOT stays the one warning.
    QStringList top;
    for (const auto &each : project->subsystems)
        top << each->name;
    // The order is part of the check: the packages come first and the project-local profile last.
    QCOMPARE(top, (QStringList{"LDM_Primitive", "LDM_Common", "GVA_Common", "Core", "LocalProfile"}));
    const QStringList warnings = loader.status().warnings;
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("Package file not found: $OMROOT")),
             qPrintable(warnings.join(QLatin1Char('\n'))));

    const auto core = packageNamed(project->subsystems, QStringLiteral("Core"));
    QVERIFY(core);
    QCOMPARE(core->plainDescription(), QString::fromUtf8("Дом of the stations"));
    QCOMPARE(core->subsystems.size(), 1);
    QCOMPARE(core->subsystems.first()->name, QStringLiteral("Inner"));
    const auto inner = core->subsystems.first();
    // Two literals, one plain and one in Cyrillic, show that the code page is applied to the
    // literals of an enumeration in a nested package as well as to names.
    QCOMPARE(inner->types.first()->literals,
             (QStringList{QStringLiteral("Low"), QString::fromUtf8("Высокий")}));

    // Names in the archive's code page; the class unit read in place of its stub.
    QStringList classes;
    for (const auto &block : core->classes)
        classes << block->name;
    QCOMPARE(classes, (QStringList{QString::fromUtf8("Станция"), QStringLiteral("Radar")}));
    const auto station = classNamed(core, QString::fromUtf8("Станция"));
    // The index, filled from the files before they were read, keeps the name as written.
    QCOMPARE(GuidIndex::instance().elementName(QStringLiteral("GUID 5a000000-0000-4000-8000-000000000022")),
             QStringLiteral("%D1%F2%E0%ED%F6%E8%FF"));
    QCOMPARE(station->plainDescription(), QString::fromUtf8("Дом station"));
    QCOMPARE(station->attributes.size(), 2);
    QCOMPARE(station->attributes.at(0)->name, QString::fromUtf8("скорость"));
    QCOMPARE(station->attributes.at(0)->type.name, QStringLiteral("unsigned long long"));
    QCOMPARE(station->attributes.at(1)->type.name, QStringLiteral("T_Mode"));

    // Operations beside their class, arguments beside their operation, in list order.
    QCOMPARE(station->operations.size(), 1);
    const RhapsodyClass::OperationInfo start = station->operations.first();
    QCOMPARE(start.name, QStringLiteral("start"));
    QCOMPARE(start.returnType, QStringLiteral("bool"));
    // Descriptions keep their escapes, now those of UTF-8 bytes.
    QCOMPARE(decodePercentEscapes(start.description), QString::fromUtf8("Starts the станция"));
    QCOMPARE(start.arguments.size(), 4);
    QCOMPARE(start.arguments.at(0).name, QStringLiteral("newMode"));
    // An argument's type is text qualified with the name of the package that holds it, whereas the
    // attribute above gives the bare name: Core::T_Mode against T_Mode. Just the nearest package
    // is named, so Gauge of Core's nested package Inner appears as Inner::Gauge and not as
    // Core::Inner::Gauge.
    QCOMPARE(start.arguments.at(0).type, QStringLiteral("Core::T_Mode"));
    QCOMPARE(start.arguments.at(0).direction, QStringLiteral("In"));
    QCOMPARE(start.arguments.at(1).name, QString::fromUtf8("попытки"));
    QCOMPARE(start.arguments.at(1).type, QStringLiteral("PredefinedTypesCpp::int"));
    QCOMPARE(start.arguments.at(1).direction, QStringLiteral("Out"));
    QCOMPARE(start.arguments.at(2).type, QStringLiteral("Core::Radar"));
    QCOMPARE(start.arguments.at(3).type, QStringLiteral("Inner::Gauge"));
    QCOMPARE(start.arguments.at(3).direction, QStringLiteral("InOut"));
    const auto radar = classNamed(core, QStringLiteral("Radar"));
    QCOMPARE(radar->attributes.size(), 1);
    QCOMPARE(radar->operations.size(), 1);
    QCOMPARE(radar->operations.first().name, QStringLiteral("sweep"));
    // An operation's return type is "void" here, not an empty string, which code that uses
    // returnType has to expect.
    QCOMPARE(radar->operations.first().returnType, QStringLiteral("void"));

    // The diagram units in place of their stubs.
    QCOMPARE(core->diagrams.size(), 2);
    QCOMPARE(core->diagrams.at(0)->name, QStringLiteral("Overview"));
    // Its graphics, in a unit that names no code page of its own: the project's.
    QCOMPARE(core->diagrams.at(0)->items.size(), 1);
    QCOMPARE(core->diagrams.at(0)->items.first().label, QString::fromUtf8("Станция"));
    QCOMPARE(core->diagrams.at(1)->name, QStringLiteral("Start-up"));
    QCOMPARE(core->diagrams.at(1)->diagramType, DiagramType::Sequence);

    // Actions: line breaks as line breaks, send actions as text, no skipped elements.
    QCOMPARE(core->statecharts.size(), 1);
    QCOMPARE(core->statecharts.first()->name, QString::fromUtf8("Станция"));
    const auto idle = stateNamed(core, QStringLiteral("Idle"));
    QVERIFY(idle);
    // The expected text holds a real line feed and real quotes, so the escapes of the file must
    // have been decoded after the code page was applied to their bytes.
    QCOMPARE(idle->entryAction, QString::fromUtf8("reset();\nlog(\"ждёт\");"));
    QCOMPARE(idle->exitAction, QStringLiteral("send evStart to itsRadar"));
    QCOMPARE(stateNamed(core, QStringLiteral("Running"))->entryAction,
             QStringLiteral("itsRadar->GEN(evStop);"));

    const auto profile = packageNamed(project->subsystems, QStringLiteral("LocalProfile"));
    QVERIFY(profile);
    QCOMPARE(profile->subsystems.size(), 1);
    const auto profileTypes = profile->subsystems.first();
    QCOMPARE(profileTypes->name, QStringLiteral("ProfileTypes"));
    QCOMPARE(profileTypes->classes.size(), 1);
    QCOMPARE(profileTypes->classes.first()->name, QStringLiteral("Marker"));
    QCOMPARE(profileTypes->types.size(), 1);
}

void TestImportShapes::codePages_data()
{
    // `codePage` is what the file declares, null for a file without the element. `written` is the
    // name as it stands in the file, `name` is the name that the model must hold. `warning` is a
    // part of the one warning expected; empty means that there must be none.
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");

    // In code page 1251 the bytes C4, EE and EC are the three letters Д, о and м.
    QTest::newRow("1251") << QByteArray("1251") << QByteArray("%C4%EE%EC")
                          << QString::fromUtf8("Дом") << QString();
    // Byte 80 is the euro sign in code page 1252 but a control character in Latin-1, so this row
    // fails if the name is read as Latin-1, where E9 alone would still come out right.
    QTest::newRow("1252") << QByteArray("1252") << QByteArray("Caf%E9 %80")
                          << QString::fromUtf8("Café €") << QString();
    QTest::newRow("1250") << QByteArray("1250") << QByteArray("%8Akoda")
                          << QString::fromUtf8("Škoda") << QString();
    // The bytes C3 and A9 together are one character, so the escapes of a name have to be
    // collected as bytes before they are decoded; decoding them one by one would give two wrong
    // characters.
    QTest::newRow("none: UTF-8") << QByteArray() << QByteArray("Caf%C3%A9")
                                 << QString::fromUtf8("Café") << QString();
    // 65001 is the number Windows uses for UTF-8, so a file that declares it is read like one that
    // declares nothing.
    QTest::newRow("65001") << QByteArray("65001") << QByteArray("%D0%94")
                           << QString::fromUtf8("Д") << QString();
    // An unknown number does not stop the load: the name is read as UTF-8 and a warning tells of
    // it.
    QTest::newRow("unknown: UTF-8") << QByteArray("4711") << QByteArray("Caf%C3%A9")
                                    << QString::fromUtf8("Café")
                                    << QStringLiteral("Unknown code page 4711");
    // FF and FE do not occur in UTF-8, so the name stays as written, escapes included, and nothing
    // is replaced or lost. An escape is a percent sign and two digits: %FEB is the byte FE
    // followed by the letter B.
    QTest::newRow("invalid bytes kept") << QByteArray() << QByteArray("A%FF%FEB")
                                        << QStringLiteral("A%FF%FEB")
                                        << QStringLiteral("not valid in code page UTF-8");
    // A percent sign without two hexadecimal digits after it is plain text. The first one is
    // followed by a space, the second by a single digit and the end of the name; neither is worth
    // a warning.
    QTest::newRow("lone percent") << QByteArray("1251") << QByteArray("100% %4")
                                  << QStringLiteral("100% %4") << QString();
    // Japanese: every byte escaped, or only those above 127, the second byte of a character
    // then standing as written; NEC and IBM characters of code page 932 too.
    QTest::newRow("932, all escaped") << QByteArray("932") << QByteArray("%83%5E%83%93%83%4E")
                                      << QString::fromUtf8("タンク") << QString();
    // The letter N is byte 4E, so %83N is the same ク as %83%4E in the row above. A reader that
    // decoded just the escaped parts would take 83 alone for a broken character. The underscore
    // stands by itself, and 95 5C is 表.
    QTest::newRow("932, second bytes as written") << QByteArray("932") << QByteArray("%83%5E%83%93%83N_%95%5C")
                                                  << QString::fromUtf8("タンク_表") << QString();
    // The second byte of both characters is 5C, which is a backslash in ASCII: escaped in the
    // first and as written in the second. It must not be taken for a path separator or an escape
    // sign.
    QTest::newRow("932, second byte a backslash") << QByteArray("932") << QByteArray("%83%5C%95\\")
                                                  << QString::fromUtf8("ソ表") << QString();
    // 87 40 is ①, one of the NEC characters, and FA 40 is ⅰ, one of the IBM characters; plain
    // Shift_JIS has neither. 81 60 must become the full-width tilde U+FF5E, as in code page 932,
    // and not the wave dash U+301C that other Shift_JIS tables give.
    QTest::newRow("932 only") << QByteArray("932") << QByteArray("%87%40%81%60%FA%40")
                              << QString::fromUtf8("①～ⅰ") << QString();
    // B6 and C5 are characters of one byte each, although they lie above 127, so not each high
    // byte begins a pair.
    QTest::newRow("932, half-width katakana") << QByteArray("932") << QByteArray("%B6%C5")
                                              << QString::fromUtf8("ｶﾅ") << QString();
    // 81 followed by A, which is byte 41, is one Korean character of code page 949, so here too a
    // second byte can stand as a plain letter. B0 A1 is the second character.
    QTest::newRow("949") << QByteArray("949") << QByteArray("%81A%B0%A1") << QString::fromUtf8("갂가")
                         << QString();
    QTest::newRow("936") << QByteArray("936") << QByteArray("%D6%D0%CE%C4") << QString::fromUtf8("中文")
                         << QString();
    // A character cut short is kept as written, never dropped.
    QTest::newRow("932, first byte alone") << QByteArray("932") << QByteArray("Tank%83")
                                           << QStringLiteral("Tank%83")
                                           << QStringLiteral("not valid in code page 932");
    // C3 announces a second byte that does not come. The same rule as for code page 932 holds: the
    // name stays as written, with a warning.
    QTest::newRow("UTF-8, first byte alone") << QByteArray() << QByteArray("Caf%C3")
                                             << QStringLiteral("Caf%C3")
                                             << QStringLiteral("not valid in code page UTF-8");
}

void TestImportShapes::codePages()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, written);
    QFETCH(QString, name);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.sbsx"));
    // The smallest file that carries the name: a package with the plain name "P" and one class
    // whose name is the text under test. A warning can therefore come from that one name alone.
    QVERIFY(writeFile(path, archive(codePage, package("P", "p", "\t\t<IClass type=\"e\">\n"
                                                       "\t\t\t<_id type=\"a\">GUID c</_id>\n"
                                                       "\t\t\t<_name type=\"a\">" + written
                                                           + "</_name>\n\t\t</IClass>\n"))));
    RhapsodyXmlParser parser;
    RhapsodySubsystem::Ptr read;
    const ParseResult result = parser.parsePackageFile(path, read);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QCOMPARE(read->classes.size(), 1);
    QCOMPARE(read->classes.first()->name, name);
    if (warning.isEmpty()) {
        QVERIFY2(result.warnings.isEmpty(), qPrintable(result.warnings.join(QLatin1Char('\n'))));
    } else {
        // One warning for one bad name or unknown page, and it begins with the file's path and a
        // colon, as the position in the file follows there.
        QCOMPARE(result.warnings.size(), 1);
        QVERIFY2(result.warnings.first().contains(warning), qPrintable(result.warnings.first()));
        QVERIFY2(result.warnings.first().startsWith(path + QLatin1Char(':')),
                 qPrintable(result.warnings.first()));
    }
}

void TestImportShapes::inPlaceTypes_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("built-in") << QByteArray("unsigned long long") << QStringLiteral("unsigned long long");
    QTest::newRow("pointer") << QByteArray("StationData*") << QStringLiteral("StationData*");
    // %20 is an escaped space. The %s is no escape, because s is not a hexadecimal digit; it is
    // left out of the type's name along with the space before it, which leaves "const char*".
    QTest::newRow("escaped, named") << QByteArray("const%20char*%20%s") << QStringLiteral("const char*");
}

void TestImportShapes::inPlaceTypes()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QString, typeName);
    // The attribute has no `_typeOf`: its aggregates list names the unnamed type after it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.sbsx"));
    // The three elements are siblings and hold together by their lists alone: the class lists GUID
    // a, which is the attribute, and the attribute lists GUID t, which is the type. The type has
    // no _name, just a declaration, from which the attribute's type name is taken.
    QVERIFY(writeFile(path, archive(QByteArray(), package("P", "p",
        "\t\t<IClass type=\"e\">\n\t\t\t<_id type=\"a\">GUID c</_id>\n"
        "\t\t\t<_name type=\"a\">Station</_name>\n"
        "\t\t\t<AggregatesList type=\"e\">\n\t\t\t\t<value>GUID a</value>\n"
        "\t\t\t</AggregatesList>\n\t\t</IClass>\n"
        "\t\t<IAttribute type=\"e\">\n\t\t\t<_id type=\"a\">GUID a</_id>\n"
        "\t\t\t<_name type=\"a\">data</_name>\n"
        "\t\t\t<AggregatesList type=\"e\">\n\t\t\t\t<value>GUID t</value>\n"
        "\t\t\t</AggregatesList>\n\t\t</IAttribute>\n"
        "\t\t<IType type=\"e\">\n\t\t\t<_id type=\"a\">GUID t</_id>\n"
        "\t\t\t<_kind type=\"a\">Language</_kind>\n"
        "\t\t\t<_declaration type=\"a\">" + declaration + "</_declaration>\n\t\t</IType>\n"))));
    RhapsodyXmlParser parser;
    RhapsodySubsystem::Ptr read;
    QVERIFY(parser.parsePackageFile(path, read).success);
    QCOMPARE(read->types.size(), 0);  // no type of its own
    QCOMPARE(read->classes.size(), 1);
    QCOMPARE(read->classes.first()->attributes.size(), 1);
    QCOMPARE(read->classes.first()->attributes.first()->type.name, typeName);
}

void TestImportShapes::stubFileCase_data()
{
    // `files` are written to the P_rpy folder, `loadedFrom` is the one that must be read for the
    // stub "MyPkg", and `warning` is the text of the expected warning without its position; empty
    // means none.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("loadedFrom");
    QTest::addColumn<QString>("warning");
    QTest::newRow("exact") << QStringList{"MyPkg.sbsx"} << QStringLiteral("MyPkg.sbsx") << QString();
    // An exact match wins without a warning, even though the file in another case was written
    // first.
    QTest::newRow("exact before case") << QStringList{"mypkg.sbsx", "MyPkg.sbsx"}
                                       << QStringLiteral("MyPkg.sbsx") << QString();
    QTest::newRow("other case") << QStringList{"mypkg.sbsx"} << QStringLiteral("mypkg.sbsx")
                                << QString();
    QTest::newRow("suffix case") << QStringList{"MYPKG.SBSX"} << QStringLiteral("MYPKG.SBSX")
                                 << QString();
    // Neither name matches exactly, so the choice must not depend on the order in which the files
    // were made or the folder lists them. Capitals sort before small letters, so MYPKG.sbsx comes
    // first and is read, although mypkg.sbsx is written first here. The row needs a file system
    // that tells names apart by case, since the two would otherwise be one file.
    QTest::newRow("two in other cases")
        << QStringList{"mypkg.sbsx", "MYPKG.sbsx"} << QStringLiteral("MYPKG.sbsx")
        << QStringLiteral("Package file MyPkg matches 2 files without regard to case: "
                          "MYPKG.sbsx, mypkg.sbsx; MYPKG.sbsx is read");
}

void TestImportShapes::stubFileCase()
{
    QFETCH(QStringList, files);
    QFETCH(QString, loadedFrom);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("P.rpyx")), stubProject("MyPkg")));
    for (const QString &file : files) {
        // Each file names its package after itself, so the test sees which one was read.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("P_rpy/") + file),
                          archive(QByteArray(), package(QFileInfo(file).baseName().toLatin1() + "_"
                                                            + QFileInfo(file).suffix().toLatin1(),
                                                        "pkg", QByteArray()))));
    }
    ProjectLoader loader;
    // The expected message has to be announced before loadProject(). The position is left open;
    // the text and the path are escaped because they contain dots.
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("\\AWarning: \"%1 \\(named at %2:\\d+:\\d+\\)\"\\z")
                                                    .arg(QRegularExpression::escape(warning),
                                                         QRegularExpression::escape(dir.filePath(QStringLiteral("P.rpyx"))))));
    }
    QVERIFY2(loader.loadProject(dir.filePath(QStringLiteral("P.rpyx"))), qPrintable(loader.lastError()));
    QCOMPARE(loader.project()->subsystems.size(), 1);
    // The package's name tells base name and suffix apart by case: "MYPKG.SBSX" holds the package
    // MYPKG_SBSX, "mypkg.sbsx" holds mypkg_sbsx. Comparing file names alone would not show whose
    // content was read.
    QCOMPARE(loader.project()->subsystems.first()->name,
             QFileInfo(loadedFrom).baseName() + QLatin1Char('_') + QFileInfo(loadedFrom).suffix());
    const QStringList warnings = loader.status().warnings;
    if (warning.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(warning), qPrintable(warnings.first()));
    }
}

void TestImportShapes::missingUnitFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pkg/P.sbsx"));
    // Three stubs that cannot be followed: a class and a diagram whose files do not exist, and a
    // class whose file name leads out of the package's folder. The package lies in the subfolder
    // "pkg", so that "..\P" points to a place the test can fill.
    QVERIFY(writeFile(path, archive(QByteArray(), package("P", "p",
        "\t\t<IClass type=\"e\">\n\t\t\t<fileName type=\"a\">Gone</fileName>\n"
        "\t\t\t<_id type=\"a\">GUID k</_id>\n\t\t</IClass>\n"
        "\t\t<IDiagram type=\"e\">\n\t\t\t<fileName type=\"a\">Lost</fileName>\n"
        "\t\t\t<_id type=\"a\">GUID d</_id>\n\t\t</IDiagram>\n"
        "\t\t<IClass type=\"e\">\n\t\t\t<fileName type=\"a\">..\\P</fileName>\n"
        "\t\t\t<_id type=\"a\">GUID o</_id>\n\t\t</IClass>\n"))));
    // A unit beside the folder is never read, even when a file is there.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("P.clsx")), QByteArray()));
    RhapsodyXmlParser parser;
    RhapsodySubsystem::Ptr read;
    const ParseResult result = parser.parsePackageFile(path, read);
    // A unit that is missing makes the package incomplete but not unreadable, so the result is
    // still a success. The two checks after it make sure that no empty class or diagram stands in
    // for a stub.
    QVERIFY(result.success);
    QVERIFY(read->classes.isEmpty());
    QVERIFY(read->diagrams.isEmpty());
    QCOMPARE(result.warnings.size(), 3);
    QVERIFY2(result.warnings.at(0).contains(QStringLiteral("Unit file not found: Gone (IClass GUID k)")),
             qPrintable(result.warnings.at(0)));
    QVERIFY2(result.warnings.at(0).startsWith(path + QStringLiteral(":10:")), qPrintable(result.warnings.at(0)));
    QVERIFY2(result.warnings.at(1).contains(QStringLiteral("Unit file not found: Lost (IDiagram GUID d)")),
             qPrintable(result.warnings.at(1)));
    QVERIFY2(result.warnings.at(2).contains(QStringLiteral("Unit file ..\\P lies outside the folder")),
             qPrintable(result.warnings.at(2)));
}

void TestImportShapes::headlessExportCompiles()
{
    // Without idlc the test fails and is not skipped, so that a machine lacking the tool cannot
    // pass for one where the files compile.
    QVERIFY2(!idlcPath().isEmpty(), "idlc not found (Debian package cyclonedds-tools)");
    QTemporaryDir out;
    QString output;
    // The exit code is 0 although the profile under $OMROOT is not found: a warning while loading
    // does not make the export fail.
    QCOMPARE(exportIdl(kShapes, out.path(), output), 0);

    // Nested packages and the profile's packages are written like the window writes them.
    const QStringList files =
        QDir(out.path()).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
    // Inner, nested in Core, and ProfileTypes, nested in the profile, each get a file of their own
    // beside those of the top-level packages.
    QCOMPARE(files, (QStringList{"Core_PSM.idl", "GVA_Common_PSM.idl", "Inner_PSM.idl",
                                 "LDM_Common_PSM.idl", "LDM_Primitive_PSM.idl",
                                 "ProfileTypes_PSM.idl"}));
    // The profile has nothing of its own to write, so it gets no file and is named in the output,
    // while the package nested in it is still written.
    QVERIFY2(output.contains(QStringLiteral("Packages passed over: \"LocalProfile\" (no classes or types)")),
             qPrintable(output));
    // IDL identifiers are ASCII, so the letters are transliterated one by one: С S, т t, а a, н n,
    // ц ts, и i, я ya, with C_ put before the result. The output has to say so, because the name
    // in the IDL no longer is the one in the model.
    QVERIFY2(output.contains(QString::fromUtf8("Class \"Станция\" in package \"Core\" is not an IDL "
                                               "identifier; written as C_Stantsiya")),
             qPrintable(output));

    QFile core(QDir(out.path()).filePath(QStringLiteral("Core_PSM.idl")));
    QVERIFY(core.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(core.readAll());
    QVERIFY2(text.contains(QStringLiteral("struct C_Stantsiya\n")), qPrintable(text));
    // An operation becomes a struct named after its class and itself, with its arguments as
    // members, so Station's start and Radar's sweep give one struct each.
    QVERIFY2(text.contains(QStringLiteral("struct C_Stantsiya_start\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("struct C_Radar_sweep\n")), qPrintable(text));
    // The same transliteration for an attribute: the soft sign at the end of скорость has no Latin
    // letter and drops out.
    QVERIFY2(text.contains(QStringLiteral(" A_skorost;")), qPrintable(text));
    // Arguments typed by classes, of this package and of a nested one.
    QVERIFY2(text.contains(QStringLiteral("      C_Radar A_target;\n")), qPrintable(text));
    // A class of another package is written with that package's module in front, and that works in
    // IDL just if the file of the package is included, which the next check covers.
    QVERIFY2(text.contains(QStringLiteral("      P_Inner_PSM::C_Gauge A_gauge;\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("#include \"Inner_PSM.idl\"\n")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("MISSING TYPE")), qPrintable(text));

    // Looking for pieces of text does not show that the files are valid as a whole, so each is
    // compiled too, and with it the files it includes.
    const QString refused = idlcRefuses(out.path(), files);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
}

void TestImportShapes::packagesInTheProjectFile()
{
    ProjectLoader loader;
    const QString path = QDir::cleanPath(kTanks);
    for (const auto &[line, text] : {std::pair{24, "$OMROOT\\\\Profiles\\\\SysML\\\\SysML"},
                                     std::pair{30, "$OMROOT\\\\Settings\\\\CGCompatibility\\\\CGCompatibilityPre90Cpp"}}) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Warning: \"Package file not found: %1 (named at %2:%3:24)\"")
                                                          .arg(QLatin1String(text), path)
                                                          .arg(line)));
    }
    QVERIFY2(loader.loadProject(kTanks), qPrintable(loader.lastError()));
    QVERIFY(loader.projectUsable());
    const auto project = loader.project();
    QStringList top;
    for (const auto &each : project->subsystems)
        top << each->name;
    // The project's order; the old Default.sbsx is not the project's.
    QCOMPARE(top, (QStringList{"LDM_Primitive", "LDM_Common", "GVA_Common", QString::fromUtf8("タンク"),
                               "Operations"}));
    // The two profiles are no packages of the project, only warnings.
    QCOMPARE(loader.status().warnings.size(), 2);
    QVERIFY(loader.status().errors.isEmpty());
    // The project file is the sole file read. This shows that the old Default.sbsx was not even
    // opened, which the list of packages alone would not tell.
    QCOMPARE(loader.filesRead(), QStringList{QFileInfo(kTanks).absoluteFilePath()});

    const auto tank = project->findSubsystem(QString::fromUtf8("タンク"));
    QCOMPARE(tank->plainDescription(), QString::fromUtf8("燃料タンクの管理"));
    QCOMPARE(tank->classes.size(), 1);
    const auto block = tank->classes.first();
    // The ① exists in code page 932 but not in plain Shift_JIS, so this name also tells which of
    // the two tables was used.
    QCOMPARE(block->name, QString::fromUtf8("燃料タンク①"));
    QCOMPARE(block->attributes.size(), 2);
    QCOMPARE(block->attributes.at(0)->name, QString::fromUtf8("容量"));
    QCOMPARE(block->attributes.at(0)->type.name, QStringLiteral("T_Float64"));
    QCOMPARE(block->attributes.at(1)->name, QString::fromUtf8("水位"));
    QCOMPARE(block->attributes.at(1)->type.name, QStringLiteral("T_Level"));
    QCOMPARE(tank->diagrams.size(), 1);
    QCOMPARE(tank->diagrams.first()->name, QString::fromUtf8("タンク概要"));

    const auto operations = project->findSubsystem(QStringLiteral("Operations"));
    QCOMPARE(operations->classes.size(), 1);
    // The names here are in the same code page as those of the タンク package, for the whole project
    // is one file with one declaration; use cases and actors below are read by the same rule as
    // classes.
    QCOMPARE(operations->classes.first()->attributes.first()->name, QString::fromUtf8("開始時刻"));
    QCOMPARE(operations->useCases.size(), 1);
    QCOMPARE(operations->useCases.first()->name, QString::fromUtf8("給油する"));
    QCOMPARE(operations->actors.size(), 1);
    QCOMPARE(operations->actors.first()->name, QString::fromUtf8("運転員"));
}

void TestImportShapes::packagesInTheProjectFileExport()
{
    QVERIFY2(!idlcPath().isEmpty(), "idlc not found (Debian package cyclonedds-tools)");
    QTemporaryDir out;
    QString output;
    QCOMPARE(exportIdl(kTanks, out.path(), output), 0);
    // Five packages: the two profiles that were not found are not counted.
    QVERIFY2(output.contains(QStringLiteral("Loaded 5 packages,")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("[ERROR]")), qPrintable(output));
    const QStringList files =
        QDir(out.path()).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
    // Kana and kanji are not transliterated but written as U and their code point: タ is U+30BF, ン
    // is U+30F3 and ク is U+30AF, which gives U30BFU30F3U30AF.
    QCOMPARE(files, (QStringList{"GVA_Common_PSM.idl", "LDM_Common_PSM.idl", "LDM_Primitive_PSM.idl",
                                 "Operations_PSM.idl", "U30BFU30F3U30AF_PSM.idl"}));
    QFile tank(QDir(out.path()).filePath(QStringLiteral("U30BFU30F3U30AF_PSM.idl")));
    QVERIFY(tank.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(tank.readAll());
    // 燃 is U+71C3 and 料 is U+6599, the three kana follow as in the file name, and the ① becomes a
    // plain 1.
    QVERIFY2(text.contains(QStringLiteral("struct C_U71C3U6599U30BFU30F3U30AF1\n")), qPrintable(text));
    // The attribute 水位 is U+6C34 and U+4F4D. Its type belongs to LDM_Common and is therefore
    // written with that package's module.
    QVERIFY2(text.contains(QStringLiteral("P_LDM_Common_PSM::T_Level A_U6C34U4F4D;")), qPrintable(text));
    // The description keeps its Japanese text, since it is not an identifier.
    QVERIFY2(text.contains(QString::fromUtf8("燃料タンクの管理")), qPrintable(text));
    const QString refused = idlcRefuses(out.path(), files);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
}

void TestImportShapes::namedApartLoads()
{
    ProjectLoader loader;
    // Must come before loadProject(), and goes with the single warning counted after it.
    expectPanelDiagramPassedOver();
    QVERIFY2(loader.loadProject(kFleet), qPrintable(loader.lastError()));
    const RhapsodyProject::Ptr project = loader.project();
    QCOMPARE(loader.status().warnings.size(), 1);

    QStringList top;
    for (const auto &each : project->subsystems)
        top << each->name;
    QCOMPARE(top, (QStringList{"Vehicle", "Sensors"}));
    const RhapsodySubsystem::Ptr vehicle = project->subsystems.first();
    QVERIFY(classNamed(vehicle, QStringLiteral("Chassis")));
    // "Sensors" of Sensors_1.sbsx, nested in Vehicle, with what its file and units hold.
    QCOMPARE(vehicle->subsystems.size(), 1);
    const RhapsodySubsystem::Ptr sensors = vehicle->subsystems.first();
    QCOMPARE(sensors->name, QStringLiteral("Sensors"));
    // Two packages of this project are called Sensors, so the name does not tell which one was
    // read. The GUID does: 20 is the nested one and 40 the one at the top.
    QCOMPARE(sensors->guid, fleetGuid(20));
    QCOMPARE(sensors->types.size(), 1);
    QCOMPARE(sensors->types.first()->name, QStringLiteral("T_Range"));
    const RhapsodyClass::Ptr lidar = classNamed(sensors, QStringLiteral("Lidar"));
    QVERIFY(lidar);
    QCOMPARE(lidar->attributes.size(), 2);
    QCOMPARE(lidar->attributes.first()->type.name, QStringLiteral("T_Range"));
    QCOMPARE(sensors->diagrams.size(), 1);
    QCOMPARE(sensors->diagrams.first()->name, QStringLiteral("Sensor Overview"));
    QCOMPARE(sensors->diagrams.first()->items.size(), 1);
    // A package nested two files deep, named apart as well.
    QCOMPARE(sensors->subsystems.size(), 1);
    QCOMPARE(sensors->subsystems.first()->name, QStringLiteral("Calibration"));
    QVERIFY(classNamed(sensors->subsystems.first(), QStringLiteral("Offset")));
    // The GUID leads to the package read from its file, not to an empty stand-in.
    QCOMPARE(GuidIndex::instance().element(fleetGuid(20)), std::static_pointer_cast<RhapsodyElement>(sensors));
    // The project file's own stub with a _name: Sensors_2.sbsx.
    QCOMPARE(project->subsystems.at(1)->guid, fleetGuid(40));
    QVERIFY(classNamed(project->subsystems.at(1), QStringLiteral("Camera")));
    // The path is compared as text, so the folder is cleaned first in the way the loader's own
    // paths are.
    QVERIFY(loader.filesRead().contains(QDir::cleanPath(kFleetFiles) + QStringLiteral("/Sensors_2.sbsx")));

    // The project's own diagram, from Fleet_rpy.
    QCOMPARE(project->diagrams.size(), 1);
    QCOMPARE(project->diagrams.first()->name, QStringLiteral("Fleet Overview"));
    QCOMPARE(project->diagrams.first()->items.size(), 1);
    // A diagram item holds the GUID of its model element without the prefix, so mid(5) cuts off
    // the five characters of "GUID ".
    QCOMPARE(project->diagrams.first()->items.first().modelGuid, fleetGuid(11).mid(5));
}

void TestImportShapes::namedApartStubs_data()
{
    QTest::addColumn<QByteArray>("text");
    // The stubs the file names: file name and GUID, in file order.
    QTest::addColumn<QStringList>("stubs");

    const QByteArray vehicle = readBytes(kFleetFiles + QStringLiteral("/Vehicle.sbsx"));
    const QByteArray sensors = readBytes(kFleetFiles + QStringLiteral("/Sensors_1.sbsx"));
    // The rows below rely on the line ends in the fixtures: Vehicle.sbsx has CRLF and
    // Sensors_1.sbsx has bare line feeds. A checkout that converts line ends would break this, and
    // two rows would then test the same bytes. The first half also fails if Vehicle.sbsx could not
    // be read.
    QVERIFY(vehicle.contains("\r\n") && !sensors.contains("\r\n"));
    QByteArray vehicleLf = vehicle;
    vehicleLf.replace("\r\n", "\n");
    QByteArray sensorsCrlf = sensors;
    // Correct because the check above found no CRLF in this text; otherwise carriage returns would
    // be doubled.
    sensorsCrlf.replace("\n", "\r\n");
    const QString sensorsStub = QStringLiteral("Sensors_1 ") + fleetGuid(20);
    const QString calibrationStub = QStringLiteral("Calibration_1 ") + fleetGuid(30);
    QTest::newRow("beside the package, CRLF") << vehicle << QStringList{sensorsStub};
    QTest::newRow("beside the package, LF") << vehicleLf << QStringList{sensorsStub};
    QTest::newRow("with units, LF") << sensors << QStringList{calibrationStub};
    QTest::newRow("with units, CRLF") << sensorsCrlf << QStringList{calibrationStub};
    // The stub inside the package element, at two levels.
    QByteArray nested = archive(QByteArray(),
        "\t\t<ISubsystem type=\"e\">\n\t\t\t<_id type=\"a\">GUID outer</_id>\n"
        "\t\t\t<_name type=\"a\">Outer</_name>\n"
        "\t\t\t<ISubsystem type=\"e\">\n\t\t\t\t<_id type=\"a\">GUID middle</_id>\n"
        "\t\t\t\t<_name type=\"a\">Middle</_name>\n"
        "\t\t\t\t<ISubsystem type=\"e\">\n\t\t\t\t\t<fileName type=\"a\">Deep_1</fileName>\n"
        "\t\t\t\t\t<_id type=\"a\">GUID deep</_id>\n\t\t\t\t\t<_name type=\"a\">Deep</_name>\n"
        "\t\t\t\t</ISubsystem>\n\t\t\t</ISubsystem>\n"
        "\t\t\t<ISubsystem type=\"e\">\n\t\t\t\t<fileName type=\"a\">Near</fileName>\n"
        "\t\t\t\t<_id type=\"a\">GUID near</_id>\n\t\t\t</ISubsystem>\n\t\t</ISubsystem>\n");
    // The order is that of the file, going down first: Deep_1 lies two levels deeper than Near but
    // is written before it. Deep_1 has a _name and Near has none, and both count as stubs because
    // they name a file.
    QTest::newRow("inside the package element, LF") << nested << QStringList{"Deep_1 GUID deep", "Near GUID near"};
    nested.replace("\n", "\r\n");
    QTest::newRow("inside the package element, CRLF") << nested << QStringList{"Deep_1 GUID deep", "Near GUID near"};
}

void TestImportShapes::namedApartStubs()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, stubs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.sbsx"));
    // Written here and not with writeFile(), which would turn each line feed into CRLF and so
    // destroy the difference between the rows.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    // Closing writes out what is still buffered, so the parser, which opens the file by its path,
    // finds it complete.
    file.close();
    auto named = [](const QList<PackageReference> &references) {
        QStringList list;
        for (const PackageReference &reference : references)
            list << reference.fileName + QLatin1Char(' ') + reference.id;
        return list;
    };

    // The pre-scan from bytes and by tokens, and the reader, follow every stub that names a
    // file, with a _name or without.
    RhapsodyXmlParser parser;
    const GuidScan byBytes = parser.collectGuids(path);
    // Makes sure that the result came from the scan of the bytes. Without it the comparison below
    // could hold the token scan against itself and prove nothing.
    QVERIFY(byBytes.byBytes);
    QCOMPARE(named(byBytes.result.references), stubs);
    const GuidScan byTokens = parser.collectGuidsByTokens(path);
    // The two scans must agree in their whole result and not just in the stubs, since either may
    // fill the index.
    QVERIFY(sameGuidScan(byBytes, byTokens));
    RhapsodySubsystem::Ptr read;
    const ParseResult result = parser.parsePackageFile(path, read);
    // P.sbsx stands alone in its folder, so the unit files that the fixture texts name are not
    // found. That does not matter here, as the success concerns the package file itself.
    QVERIFY(result.success);
    QStringList readStubs = named(result.references);
    // The reader may report the stubs in another order than the scans, so both lists are sorted
    // and just their content is compared. Duplicates would still show, as the lists would differ
    // in length.
    readStubs.sort();
    QStringList sorted = stubs;
    sorted.sort();
    QCOMPARE(readStubs, sorted);
    // No stand-in package is made for a stub.
    QVERIFY(read);
    // The list cannot simply be required to be empty: Middle is a real nested package, whose
    // content lies in this file.
    for (const auto &nested : std::as_const(read->subsystems))
        QVERIFY2(nested->name != QLatin1String("Deep") && nested->name != QLatin1String("Sensors")
                     && nested->name != QLatin1String("Calibration"),
                 qPrintable(nested->name));
}

void TestImportShapes::namedApartExport()
{
    QTemporaryDir out;
    QString output;
    // This test looks at the text of the files and does not compile them, so it runs without idlc.
    QCOMPARE(exportIdl(kFleet, out.path(), output), 0);
    QVERIFY2(output.contains(QStringLiteral("Unit file Dashboard.pldx (IPanelDiagram %1) is of a kind the loader "
                                            "does not read; passed over")
                                 .arg(fleetGuid(13))),
             qPrintable(output));
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
    // The texts of the files are joined, because the checks ask whether an element was written and
    // not in which file.
    QString all;
    for (const QString &name : files) {
        QFile file(QDir(out.path()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        all += QString::fromUtf8(file.readAll());
    }
    // What the files named apart hold is written.
    for (const QString &text : {QStringLiteral("struct C_Chassis"), QStringLiteral("struct C_Lidar"),
                                QStringLiteral(" A_range;"), QStringLiteral(" A_beams;"), QStringLiteral("enum T_Range"),
                                QStringLiteral("struct C_Offset"), QStringLiteral("struct C_Camera")})
        QVERIFY2(all.contains(text), qPrintable(text + QStringLiteral(" missing in:\n") + all));
    // The two packages named Sensors are both written.
    QVERIFY2(files.contains(QStringLiteral("Sensors_PSM.idl")) && files.contains(QStringLiteral("Sensors_2_PSM.idl")),
             qPrintable(files.join(QLatin1Char(' '))));
}

void TestImportShapes::cutUnitKeepsWhatWasRead()
{
    QTemporaryDir dir;
    // The package file and its diagram unit are copied whole, so the class unit made below is the
    // one broken file in the folder.
    for (const QString &name : {QStringLiteral("Sensors_1.sbsx"), QStringLiteral("Sensor_Overview.omdx")})
        QVERIFY(QFile::copy(kFleetFiles + QLatin1Char('/') + name, dir.filePath(name)));
    // The class unit cut where its second attribute begins.
    const QByteArray unit = readBytes(kFleetFiles + QStringLiteral("/Lidar_1.clsx"));
    // The inner search finds the first attribute, and the outer one starts a character later and
    // finds the second. If there is just one, the result is -1, which the next line catches; if
    // there is none, the outer search starts at 0 and gives -1 as well.
    const qsizetype cut = unit.indexOf("<IAttribute", unit.indexOf("<IAttribute") + 1);
    QVERIFY(cut > 0);
    QFile cutFile(dir.filePath(QStringLiteral("Lidar_1.clsx")));
    QVERIFY(cutFile.open(QIODevice::WriteOnly));
    QCOMPARE(cutFile.write(unit.left(cut)), cut);
    cutFile.close();
    const int line = int(unit.left(cut).count('\n')) + 1;

    RhapsodyXmlParser parser;
    RhapsodySubsystem::Ptr read;
    const QString path = dir.filePath(QStringLiteral("Sensors_1.sbsx"));
    const ParseResult result = parser.parsePackageFile(path, read);
    // The package file itself is read; the unit is an error naming it and where it broke.
    QVERIFY(result.success);
    // A unit that is there but broken is an error, whereas missingUnitFile() expects a warning for
    // one that is not there.
    QCOMPARE(result.errors.size(), 1);
    // The message names two places: where the unit breaks off, with the computed line, and where
    // the package file names it. The columns are left open. The words about the premature end are
    // those of QXmlStreamReader, so they depend on Qt.
    QVERIFY2(QRegularExpression(QStringLiteral("\\AFailed to load %1:%2:\\d+: XML error while parsing unit file: Premature end "
                                               "of document\\. \\(named at %3:\\d+:\\d+\\)\\z")
                                    .arg(QRegularExpression::escape(dir.filePath(QStringLiteral("Lidar_1.clsx"))))
                                    .arg(line)
                                    .arg(QRegularExpression::escape(path)))
                 .match(result.errors.first())
                 .hasMatch(),
             qPrintable(result.errors.first()));
    // What was read before the cut is kept.
    const RhapsodyClass::Ptr lidar = classNamed(read, QStringLiteral("Lidar"));
    QVERIFY(lidar);
    // The first attribute was complete before the cut and stays; of the second nothing is made,
    // not even an empty one.
    QCOMPARE(lidar->attributes.size(), 1);
    QCOMPARE(lidar->attributes.first()->name, QStringLiteral("range"));
    // The broken class unit does not keep the other unit of the package from being read.
    QCOMPARE(read->diagrams.size(), 1);
}

void TestImportShapes::statechartNodeKinds_data()
{
    // A row stands for the nodes of one name. `count` says how many there are, `stateType` is the
    // enumerator as an int, and an empty `parent` means that the parent is not checked. An empty
    // `text` is checked, and says that the node has none.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stateType");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text"); // entry action, accepted event or delay
    // The top state has no name: a container whose default entry is the chart's.
    QTest::newRow("top state") << "" << 1 << int(RhapsodyState::Composite) << "" << "";
    QTest::newRow("state, action of two lines") << "Idle" << 1 << int(RhapsodyState::Normal) << ""
                                                << "reset();\nlog(level);";
    QTest::newRow("condition (IBranch)") << "condition_1" << 1 << int(RhapsodyState::Choice) << "" << "";
    QTest::newRow("junction") << "junctionconnector_2" << 1 << int(RhapsodyState::Junction) << "" << "";
    QTest::newRow("termination connector") << "terminationconnector_3" << 1 << int(RhapsodyState::Termination)
                                           << "" << "";
    QTest::newRow("composite") << "Running" << 1 << int(RhapsodyState::Normal) << "" << "";
    QTest::newRow("in the composite") << "Warming" << 1 << int(RhapsodyState::Normal) << "Running" << "";
    QTest::newRow("deep history") << "deephistoryconnector_4" << 1 << int(RhapsodyState::DeepHistory)
                                  << "Running" << "";
    // The two ends of a diagram connector share their name, so two nodes are expected, and the
    // checks are made for both.
    QTest::newRow("diagram connector pair") << "Kilo" << 2 << int(RhapsodyState::DiagramConnector) << "" << "";
    // The text of this row is the delay, which statechartNodeKinds() takes from another field than
    // the action of a state.
    QTest::newRow("time event") << "accepttimeevent_7" << 1 << int(RhapsodyState::TimeEvent) << "" << "2500";
    // The send text from the handles, not the stale generated body.
    QTest::newRow("send action") << "sendaction_8" << 1 << int(RhapsodyState::SendAction) << ""
                                 << "send evLight(level) to itsLamp";
    QTest::newRow("accept event") << "accepteventaction_9" << 1 << int(RhapsodyState::AcceptEvent) << ""
                                  << "evDone";
    // LocalTermination: the final state, not the termination cross.
    QTest::newRow("final state") << "terminationstate_10" << 1 << int(RhapsodyState::Final) << "" << "";
    QTest::newRow("AND state") << "Monitoring" << 1 << int(RhapsodyState::And) << "" << "";
    QTest::newRow("region") << "state_11" << 1 << int(RhapsodyState::Region) << "Monitoring" << "";
    // The parent is the region and not the AND state around it, so the regions are levels of their
    // own in the tree.
    QTest::newRow("in a region") << "Logging" << 1 << int(RhapsodyState::Normal) << "state_12" << "";
}

void TestImportShapes::statechartNodeKinds()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(int, stateType);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    ProjectLoader loader;
    const RhapsodyStatechart::Ptr chart = loadStatechartKinds(loader);
    QVERIFY2(chart, qPrintable(loader.lastError()));
    // Every node of the chart, whatever its tag, and every transition.
    QCOMPARE(chart->states.size(), 22);
    // The totals catch nodes and transitions that are read twice or that no row asks for.
    QCOMPARE(chart->transitions.size(), 21);
    // A state refers to its parent by GUID while the rows give names, so the names are looked up
    // through this table.
    QHash<QString, QString> names;
    for (const auto &state : chart->states)
        names.insert(state->guid, state->name);
    QList<RhapsodyState::Ptr> found;
    for (const auto &state : chart->states) {
        if (state->name == name)
            found.append(state);
    }
    QCOMPARE(found.size(), count);
    for (const auto &state : std::as_const(found)) {
        QCOMPARE(state->stateType, stateType);
        // The nodes at the outer level are skipped because a comparison would say nothing: the top
        // state has an empty name, and value() also gives an empty string for a GUID it does not
        // know.
        if (!parent.isEmpty())
            QCOMPARE(names.value(state->parentId), parent);
        // The column `text` stands for a different field depending on the kind: the delay of a
        // time event, the event of an accept node, and the entry action otherwise, which is also
        // where the text of a send action is kept. For "accepttimeevent_7" that is duration,
        // "2500".
        const QString shown = stateType == RhapsodyState::TimeEvent ? state->duration
            : stateType == RhapsodyState::AcceptEvent              ? state->acceptedEvent
                                                                   : state->entryAction;
        QCOMPARE(shown, text);
    }
}

void TestImportShapes::statechartLabels_data()
{
    // A transition is found by the names of its two ends, so a pair may belong to one transition
    // of the chart alone; statechartLabels() fails on a second one.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("label");
    // The event's current name, not the body the trigger was made with ("evBegin").
    QTest::newRow("trigger, action, stale body") << "Idle" << "condition_1" << "evGo/prepare();";
    QTest::newRow("guard") << "condition_1" << "Fast" << "[speed > 10]";
    QTest::newRow("guard and action") << "condition_1" << "Slow" << "[speed > 0]/slow();";
    QTest::newRow("else") << "condition_1" << "terminationconnector_3" << "[else]";
    QTest::newRow("timeout") << "Fast" << "junctionconnector_2" << "tm(500)";
    QTest::newRow("trigger and guard") << "Slow" << "junctionconnector_2" << "evTick[ready]";
    QTest::newRow("action only") << "junctionconnector_2" << "Running" << "/start();";
    // The full form of a label: the trigger, then the guard in brackets, then a slash and the
    // action. A part that is missing takes its sign with it, so a guard alone has no slash and an
    // action alone begins with one.
    QTest::newRow("all three") << "Warming" << "Active" << "evReady[isWarm()]/notify();";
    QTest::newRow("trigger") << "Active" << "Kilo" << "evStop";
    QTest::newRow("timeout and action") << "Kilo" << "Idle" << "tm(1000)/cool();";
    QTest::newRow("stale body in another case") << "Idle" << "deephistoryconnector_4" << "evResume";
    // A transition without trigger, guard and action has an empty label, with no brackets or slash
    // left over.
    QTest::newRow("empty") << "Idle" << "accepttimeevent_7" << "";
    QTest::newRow("action of two lines") << "accepttimeevent_7" << "sendaction_8"
                                         << "/openValve();\ncloseValve();";
    QTest::newRow("trigger, action of two lines") << "accepteventaction_9" << "terminationstate_10"
                                                  << "evDone/log(1);\nlog(2);";
    QTest::newRow("into the AND state") << "Idle" << "Monitoring" << "evWatch";
}

void TestImportShapes::statechartLabels()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, label);
    ProjectLoader loader;
    const RhapsodyStatechart::Ptr chart = loadStatechartKinds(loader);
    QVERIFY2(chart, qPrintable(loader.lastError()));
    // Transitions name their ends by GUID; this table turns them into the names the rows use.
    QHash<QString, QString> names;
    for (const auto &state : chart->states)
        names.insert(state->guid, state->name);
    RhapsodyTransition::Ptr found;
    for (const auto &transition : chart->transitions) {
        if (names.value(transition->sourceState) == source && names.value(transition->targetState) == target) {
            // A second transition between nodes of the same names would make the row ambiguous, so
            // the search goes on to the end and does not stop at the first match.
            QVERIFY(!found);
            found = transition;
        }
    }
    QVERIFY(found);
    QCOMPARE(found->label(), label);
    // The drawing writes the same text on its line.
    const auto package = packageNamed(loader.project()->subsystems, QStringLiteral("Heating"));
    QCOMPARE(package->diagrams.size(), 1);
    const RhapsodyDiagram::Ptr diagram = package->diagrams.first();
    // Counted because the loop would pass without a single comparison if no line of the drawing
    // belonged to the transition. The count must be 1, so a line drawn twice fails too.
    int lines = 0;
    for (const DiagramConnection &connection : diagram->connections) {
        // Both sides are normalized, since a diagram can hold a GUID without the "GUID " prefix
        // that the model element has, as the item in namedApartLoads() shows.
        if (normalizeGuid(connection.modelGuid) == normalizeGuid(found->guid)) {
            ++lines;
            QCOMPARE(connection.label, label);
        }
    }
    QCOMPARE(lines, 1);
}

// Makes a main() with a QCoreApplication, so the test needs no display itself. The .moc file has
// to be included after it because the Q_OBJECT class is declared in a .cpp file and not in a
// header.
QTEST_GUILESS_MAIN(TestImportShapes)
#include "tst_importshapes.moc"
