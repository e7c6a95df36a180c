/*
 * Exports sample projects as JSON into temporary folders and checks the files, counters and error
 * texts that result. A project becomes one file for each package, nested ones included, plus a
 * manifest project.json that lists them and is written last. Expected results come from golden
 * files, from hand-written values, or from importing the output and exporting it again, with the
 * time stamp masked wherever two outputs are compared. Diagram positions come from a process-wide
 * cache, so a test that wants them fills the cache before it exports, and init resets shared state
 * before each test. The failure tests block a path with a folder, a link or a size limit and then
 * check what is left on disk.
 */
#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>


using namespace quillmar;

namespace {

// A missing or unreadable file gives an empty array, the same as an empty file. Tests that care
// about the difference check that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Existing content is cut off first, and a short write counts as failure, so a test never goes on
// with half of its input.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size();
}

// A missing file or invalid JSON gives an empty object. Looking up a key in it gives an undefined
// value, so the comparison that follows fails with a message and nothing crashes.
QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// The time stamp is the only part of a file that changes from run to run.
QByteArray maskTimestamp(const QByteArray &data)
{
    // The space after the colon is optional, because the indented form has one and the compact
    // form has not. Everything up to the opening quote is captured and put back, so only the time
    // itself is replaced and a wrong key or spacing still shows as a difference.
    static const QRegularExpression stamp(
        QStringLiteral("(\"exportedAt\": ?\")\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\""));
    QString text = QString::fromUtf8(data);
    text.replace(stamp, QStringLiteral("\\1<masked>\""));
    return text.toUtf8();
}

// The file is exactly what QJsonDocument writes for the JSON it holds: keys in its order,
// its spacing, escapes and numbers.
QByteArray asDocumentWritesIt(const QByteArray &data, bool indented)
{
    // The data is parsed and printed again by Qt. If the exporter's text differed in a single
    // space, escape or number format, the two byte arrays would not be equal.
    return QJsonDocument::fromJson(data).toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact);
}

// Nested packages are left out, so the result also shows whether an import put a nested package at
// the top level by mistake.
QStringList topLevelNames(const RhapsodyProject::Ptr &project)
{
    QStringList names;
    for (const RhapsodySubsystem::Ptr &package : project->subsystems)
        names.append(package->name);
    return names;
}

QStringList sortedFiles(const QString &dir)
{
    // Hidden files are listed on purpose. A package with an empty name is written to ".json", and
    // temporary files left behind may start with a dot as well. Folders are not listed.
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return files;
}

// A small project that holds every kind of element once, with the awkward texts.
RhapsodyProject::Ptr makeSampleProject(bool withNested)
{
    // With withNested set, the first package gets a chain of two more below it, so the export has
    // four domain files and not two. The golden files depend on these values: a change here means
    // that they have to change too.
    auto project = std::make_shared<RhapsodyProject>();
    project->name = QStringLiteral("Demo Project");
    project->guid = QStringLiteral("GUID 0a000000-0000-0000-0000-000000000001");
    // The quotes and the line break must be escaped in JSON and come back unchanged.
    project->description = QStringLiteral("Sample \"model\"\nsecond line");
    project->sourceFile = QStringLiteral("/models/demo.rpyx");
    project->rhapsodyVersion = QStringLiteral("8.4.0");
    project->buildNumber = QStringLiteral("12345");
    project->language = QStringLiteral("C++");

    auto vehicle = std::make_shared<RhapsodySubsystem>();
    // The spaces and the slash cannot stay in the file name: this package is written to
    // Vehicle_Data_PSM.json. The name inside the file keeps its original form.
    vehicle->name = QStringLiteral("Vehicle Data/PSM");
    vehicle->guid = QStringLiteral("GUID 0b000000-0000-0000-0000-000000000002");
    vehicle->description = QStringLiteral("Vehicle domain");
    // Besides the list of stereotypes the export has flags such as isPsm and isDomain.
    // optionsLeaveOutKeys checks that they stay when the list is left out.
    vehicle->addStereotype(QStringLiteral("psm"));
    vehicle->addStereotype(QStringLiteral("Domain"));

    auto block = std::make_shared<RhapsodyClass>();
    block->name = QStringLiteral("Vehicle");
    block->guid = QStringLiteral("GUID 0c000000-0000-0000-0000-000000000003");
    block->description = QStringLiteral("A road vehicle");
    block->addStereotype(QStringLiteral("pim"));
    block->modifier = ClassModifier::Abstract;
    block->addBaseClassGuid(QStringLiteral("GUID base-1"));
    block->addInterfaceGuid(QStringLiteral("GUID iface-1"));

    auto id = std::make_shared<RhapsodyAttribute>();
    id->name = QStringLiteral("id");
    id->guid = QStringLiteral("GUID attr-1");
    // This stereotype is what gives the attribute its isKey flag in the file.
    id->addStereotype(QStringLiteral("Key"));
    id->type = TypeReference(QStringLiteral("Id_T"), QStringLiteral("GUID type-id"));
    id->type.subsystem = QStringLiteral("Common Types");
    id->visibility = Visibility::Private;
    id->isReadOnly = true;
    block->addAttribute(id);

    // The second attribute sets the fields that the first leaves alone: description, multiplicity,
    // default value, static and derived. Between them the two cover the optional keys of an
    // attribute.
    auto wheels = std::make_shared<RhapsodyAttribute>();
    wheels->name = QStringLiteral("wheels");
    wheels->guid = QStringLiteral("GUID attr-2");
    wheels->description = QStringLiteral("Wheel count");
    wheels->type.name = QStringLiteral("int");
    wheels->visibility = Visibility::Protected;
    wheels->multiplicity = QStringLiteral("0..*");
    wheels->defaultValue = QStringLiteral("4");
    wheels->isStatic = true;
    wheels->isDerived = true;
    block->addAttribute(wheels);

    RhapsodyClass::OperationInfo start;
    start.guid = QStringLiteral("GUID op-1");
    start.name = QStringLiteral("start");
    start.returnType = QStringLiteral("bool");
    start.description = QStringLiteral("Starts the engine");
    start.stereotypes = QStringList{QStringLiteral("command")};
    RhapsodyClass::OperationInfo::Argument mode;
    mode.name = QStringLiteral("mode");
    mode.type = QStringLiteral("int");
    mode.direction = QStringLiteral("in");
    start.arguments.append(mode);
    // An argument with nothing set follows a complete one, so the golden files also fix how an
    // empty argument is written.
    start.arguments.append(RhapsodyClass::OperationInfo::Argument());
    block->addOperation(start);
    // An operation with a name alone, next to one with every field set, shows which keys are left
    // out when empty.
    RhapsodyClass::OperationInfo stop;
    stop.name = QStringLiteral("stop");
    block->addOperation(stop);

    RhapsodyClass::AssociationInfo engine;
    engine.guid = QStringLiteral("GUID assoc-1");
    engine.targetGuid = QStringLiteral("GUID 0d000000-0000-0000-0000-000000000004");
    engine.role = QStringLiteral("engine");
    engine.multiplicity = QStringLiteral("1");
    // The exporter does not write this field. The value says so, and if it ever turned up in a
    // file the comparison with the golden files would fail.
    engine.inverseGuid = QStringLiteral("GUID not-written");
    engine.sourceRole = QStringLiteral("vehicle");
    engine.sourceMultiplicity = QStringLiteral("0..1");
    engine.isComposition = true;
    engine.isNavigable = true;
    block->addAssociation(engine);
    vehicle->addClass(block);

    RhapsodySubsystem::DependencyInfo usage;
    usage.guid = QStringLiteral("GUID dep-1");
    usage.sourceGuid = QStringLiteral("GUID not-written");
    // The target is the GUID of the Common Types package made further down. The link is by text,
    // so the order in which the two are created does not matter.
    usage.targetGuid = QStringLiteral("GUID 0e000000-0000-0000-0000-000000000005");
    usage.targetName = QStringLiteral("Common Types");
    usage.stereotype = QStringLiteral("Usage");
    vehicle->addDependency(usage);

    auto drive = std::make_shared<RhapsodyUseCase>();
    drive->name = QStringLiteral("Drive");
    drive->guid = QStringLiteral("GUID uc-1");
    drive->description = QStringLiteral("Drive somewhere");
    // Use case and actor point at each other through GUID strings, this one to "GUID actor-1" and
    // the actor back to "GUID uc-1". No shared pointers are involved, so there is no ownership
    // cycle.
    drive->primaryActor = QStringLiteral("GUID actor-1");
    drive->supportingActors = QStringList{QStringLiteral("GUID actor-2")};
    drive->includedUseCases = QStringList{QStringLiteral("Start")};
    drive->extendedUseCases = QStringList{QStringLiteral("Travel")};
    drive->extensionPoints = QStringList{QStringLiteral("Refuel")};
    drive->preConditions = QStringList{QStringLiteral("Engine off")};
    drive->postConditions = QStringList{QStringLiteral("Parked"), QStringLiteral("Locked")};
    vehicle->addUseCase(drive);

    auto driver = std::make_shared<RhapsodyActor>();
    driver->name = QStringLiteral("Driver");
    driver->guid = QStringLiteral("GUID actor-1");
    driver->useCases = QStringList{QStringLiteral("GUID uc-1")};
    driver->baseActors = QStringList{QStringLiteral("Person")};
    vehicle->addActor(driver);

    auto startUp = std::make_shared<RhapsodyInteraction>();
    startUp->name = QStringLiteral("Start up");
    startUp->guid = QStringLiteral("GUID inter-1");
    startUp->useCase = QStringLiteral("Drive");
    auto driverLine = std::make_shared<RhapsodyLifeline>();
    driverLine->name = QStringLiteral("driver");
    driverLine->guid = QStringLiteral("GUID ll-1");
    driverLine->represents = QStringLiteral("Driver");
    driverLine->instanceName = QStringLiteral("d");
    auto vehicleLine = std::make_shared<RhapsodyLifeline>();
    vehicleLine->name = QStringLiteral("vehicle");
    vehicleLine->guid = QStringLiteral("GUID ll-2");
    vehicleLine->represents = QStringLiteral("Vehicle");
    startUp->lifelines = {driverLine, vehicleLine};
    auto press = std::make_shared<RhapsodyMessage>();
    press->name = QStringLiteral("press");
    press->guid = QStringLiteral("GUID msg-1");
    // Messages name their lifelines by name, where transitions below name their states by GUID.
    press->from = QStringLiteral("driver");
    press->to = QStringLiteral("vehicle");
    press->message = QStringLiteral("pressStart()");
    press->topic = QStringLiteral("StartTopic");
    press->sequenceNumber = 1;
    auto reply = std::make_shared<RhapsodyMessage>();
    reply->name = QStringLiteral("reply");
    reply->guid = QStringLiteral("GUID msg-2");
    reply->from = QStringLiteral("vehicle");
    reply->to = QStringLiteral("driver");
    reply->message = QStringLiteral("started");
    reply->sequenceNumber = 2;
    // The second message sets a type and the first keeps the default, so both cases are in the
    // output.
    reply->type = QStringLiteral("sync");
    startUp->messages = {press, reply};
    vehicle->addInteraction(startUp);

    auto off = std::make_shared<RhapsodyState>();
    off->name = QStringLiteral("Off");
    off->guid = QStringLiteral("GUID state-1");
    off->stateType = RhapsodyState::Initial;
    auto running = std::make_shared<RhapsodyState>();
    running->name = QStringLiteral("Running");
    running->guid = QStringLiteral("GUID state-2");
    running->entryAction = QStringLiteral("ignite();");
    running->exitAction = QStringLiteral("cutFuel();");
    running->doActivity = QStringLiteral("idle();");
    auto toRunning = std::make_shared<RhapsodyTransition>();
    toRunning->name = QStringLiteral("t1");
    toRunning->guid = QStringLiteral("GUID tr-1");
    toRunning->sourceState = QStringLiteral("GUID state-1");
    toRunning->targetState = QStringLiteral("GUID state-2");
    toRunning->trigger = QStringLiteral("evStart");
    // The greater-than sign is ordinary text in JSON and must not be changed into an entity or an
    // escape.
    toRunning->guard = QStringLiteral("fuel > 0");
    toRunning->action = QStringLiteral("log()");
    auto chart = std::make_shared<RhapsodyStatechart>();
    chart->name = QStringLiteral("Engine States");
    chart->guid = QStringLiteral("GUID sc-1");
    // The chart and the package share the same state and transition objects, which are added to
    // the package again below. A change to one of them is seen in both places.
    chart->states = {off, running};
    chart->transitions = {toRunning};
    vehicle->addStatechart(chart);
    vehicle->addState(off);
    vehicle->addState(running);
    vehicle->addTransition(toRunning);

    auto common = std::make_shared<RhapsodySubsystem>();
    common->name = QStringLiteral("Common Types");
    common->guid = QStringLiteral("GUID 0e000000-0000-0000-0000-000000000005");
    common->addStereotype(QStringLiteral("common"));
    auto colour = std::make_shared<RhapsodyType>();
    colour->name = QStringLiteral("Colour");
    colour->guid = QStringLiteral("GUID type-colour");
    colour->setKind(TypeKind::Enumeration);
    colour->addLiteral(QStringLiteral("Red"));
    // A literal outside ASCII, to fix how such characters are encoded in the file.
    colour->addLiteral(QStringLiteral("Grün"));
    common->addType(colour);
    auto idType = std::make_shared<RhapsodyType>();
    idType->name = QStringLiteral("Id_T");
    idType->guid = QStringLiteral("GUID type-id");
    idType->description = QStringLiteral("Identifier");
    idType->setKind(TypeKind::Typedef);
    idType->baseType = QStringLiteral("unsigned long");
    // The placeholder %s belongs to the declaration text and has to pass through as it is.
    idType->declaration = QStringLiteral("typedef unsigned long %s;");
    idType->multiplicity = QStringLiteral("1");
    common->addType(idType);

    // Two levels are needed, not one: Sensors is both a child and a parent, so the walk through
    // nested packages has to continue below the first level. The inner name also has umlauts and a
    // space, which tests the making of file names.
    if (withNested) {
        auto sensors = std::make_shared<RhapsodySubsystem>();
        sensors->name = QStringLiteral("Sensors");
        sensors->guid = QStringLiteral("GUID pkg-sensors");
        auto sensor = std::make_shared<RhapsodyClass>();
        sensor->name = QStringLiteral("Sensor");
        sensor->guid = QStringLiteral("GUID cls-sensor");
        sensors->addClass(sensor);

        auto units = std::make_shared<RhapsodySubsystem>();
        units->name = QStringLiteral("Größe Einheiten");
        units->guid = QStringLiteral("GUID pkg-units");
        auto metre = std::make_shared<RhapsodyType>();
        metre->name = QStringLiteral("Metre_T");
        metre->guid = QStringLiteral("GUID type-metre");
        metre->setKind(TypeKind::Typedef);
        metre->baseType = QStringLiteral("double");
        units->addType(metre);

        sensors->addSubsystem(units);
        vehicle->addSubsystem(sensors);
    }

    // The order matters: the manifest lists packages in this order, and several tests take the
    // first package to be the vehicle one.
    project->addSubsystem(vehicle);
    project->addSubsystem(common);
    return project;
}

// The two entries use the two forms of key: "state:" followed by a state's GUID, and a package
// GUID joined by a colon to a class GUID. Both match elements of makeSampleProject. The
// coordinates have fractions and a negative value, and all of them are exact in binary, so they
// print without rounding.
void fillPositionCache()
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    cache.setPosition(QStringLiteral("state:GUID state-1"), QPointF(120, 35.5));
    cache.setPosition(QStringLiteral("GUID 0b000000-0000-0000-0000-000000000002:"
                                     "GUID 0c000000-0000-0000-0000-000000000003"),
                      QPointF(10, -20.25));
}

// The GUID may be left out for tests that look at names or counts alone.
RhapsodySubsystem::Ptr makePackage(const QString &name, const QString &guid = QString())
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = name;
    package->guid = guid;
    return package;
}

// Every key used anywhere below the value, to test what options leave out.
void collectKeys(const QJsonValue &value, QSet<QString> &keys)
{
    // Keys are added to the caller's set, never removed, so one set can gather several files.
    // Strings, numbers and other plain values end the recursion.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key());
            collectKeys(it.value(), keys);
        }
    } else if (value.isArray()) {
        for (const QJsonValue &entry : value.toArray())
            collectKeys(entry, keys);
    }
}

} // namespace

// The functions ending in _data give the rows for the test of the same name, which Qt Test then
// runs once for each row. The tests share no model objects: each builds its own project and writes
// to its own folder.
class TestJsonExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void goldenFiles_data();
    void goldenFiles();
    void exportedAtIsLocalTime();
    void largePackageWrittenInPieces_data();
    void largePackageWrittenInPieces();
    void countersAndOrder();
    void debugLine();
    void emptyProject();
    void optionsLeaveOutKeys_data();
    void optionsLeaveOutKeys();
    void presenceRules();
    void exportSubsystemWritesOneFile();

    void nullArguments();
    void outputDirIsRegularFile();
    void missingParentsAreCreated();
    void domainPathTakenByFolder();
    void nestedDomainPathTakenByFolder();
    void manifestPathTakenByFolder();
    void failedSaveKeepsPreviousManifest();
    void linkInFolderIsReplaced();
    void rewriteReplacesWholeFile();
    void failedWriteKeepsPreviousCopy();

    void collisions_data();
    void collisions();
    void collisionInExportSubsystem();
    void pathLikeNamesStayInFolder();

    void roundTripWithoutNested();
    void connectorKindsRoundTrip_data();
    void connectorKindsRoundTrip();
    void roundTripWithNested();
    void diagramsAndComments();

private:
    // Kept as a member so that the folder behind the isolated environment exists until the last
    // test is done.
    QTemporaryDir m_env;
};

void TestJsonExporter::initTestCase()
{
    // Qt Test does not call init before this function, so the guard against warnings is set here
    // too.
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_env));
}

void TestJsonExporter::init()
{
    test::failOnUnexpectedWarnings();
    // The position cache is shared by the whole process. Without a reset, positions filled in by
    // one test would appear in the files of the next and break checks such as the missing
    // diagramPositions key in presenceRules.
    test::resetProcessState();
}

void TestJsonExporter::goldenFiles_data()
{
    // The variant is also the name of the folder with the expected files. Each row after the first
    // changes one option of the default.
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("indented");
    QTest::addColumn<bool>("includeGuids");

    QTest::newRow("default") << QStringLiteral("default") << true << true;
    QTest::newRow("compact") << QStringLiteral("compact") << false << true;
    QTest::newRow("no guids") << QStringLiteral("noguids") << true << false;
}

void TestJsonExporter::goldenFiles()
{
    QFETCH(QString, variant);
    QFETCH(bool, indented);
    QFETCH(bool, includeGuids);

    // The exporter takes positions from the cache while it writes, so the cache must be filled
    // before the export.
    fillPositionCache();
    QTemporaryDir out;
    JsonExporter exporter;
    JsonExporter::Options options;
    options.indented = indented;
    options.includeGuids = includeGuids;
    exporter.setOptions(options);
    QVERIFY2(exporter.exportProject(makeSampleProject(true), QDir(out.path())),
             qPrintable(exporter.lastError()));

    const QString expectedDir = test::fixturePath(QStringLiteral("json/golden/") + variant);
    const QStringList expectedFiles = sortedFiles(expectedDir);
    // An empty or missing folder of expected files would give the loop below nothing to compare,
    // so it is ruled out first.
    QVERIFY(!expectedFiles.isEmpty());
    // The lists of names are compared before the contents, which catches a file too many as well
    // as one too few.
    QCOMPARE(sortedFiles(out.path()), expectedFiles);

    const QString actualDir = QStringLiteral(QUILLMAR_BINARY_DIR "/json-golden-actual/") + variant;
    for (const QString &file : expectedFiles) {
        const QByteArray written = readFile(out.filePath(file));
        // The layout is checked on the bytes as written, before the time stamp is masked. A
        // failure here means wrong formatting, and one further down means wrong content.
        QCOMPARE(written, asDocumentWritesIt(written, indented));
        const QByteArray actual = maskTimestamp(written);
        const QByteArray expected = readFile(QDir(expectedDir).filePath(file));
        if (actual != expected) {
            // Leave the output where it can be diffed against the checked-in file.
            QDir().mkpath(actualDir);
            // The masked text is saved, because the expected files contain the mask as well. The
            // difference shown is then a real one and not just the time.
            writeFile(QDir(actualDir).filePath(file), actual);
        }
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1 differs; actual output in %2")
                                                    .arg(file, actualDir)));
    }
}

// The stamp has neither zone nor fraction. It is read back as local time, so on a machine whose
// zone is not UTC a stamp in UTC would be off by the zone's offset and fall outside the limits.
void TestJsonExporter::exportedAtIsLocalTime()
{
    QTemporaryDir out;
    JsonExporter exporter;
    // One second of slack on each side allows for the cut to whole seconds. If the export starts
    // at second 5.7, the lower limit is 4.7 and then 4.0 once its milliseconds are taken off, and
    // the stamp of 5 lies above it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(exporter.exportProject(makeSampleProject(false), QDir(out.path())));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // The manifest and the domain files each carry a stamp of their own, so one of each kind is
    // checked.
    for (const QString &file : {QStringLiteral("project.json"), QStringLiteral("Common_Types.json")}) {
        const QString stamp = readObject(out.filePath(file)).value(QStringLiteral("exportedAt")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                     .match(stamp).hasMatch(), qPrintable(stamp));
        const QDateTime parsed = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        QVERIFY(parsed.isValid());
        QVERIFY(parsed >= before.addMSecs(-before.time().msec()));
        QVERIFY(parsed <= after);
    }
}

void TestJsonExporter::largePackageWrittenInPieces_data()
{
    QTest::addColumn<bool>("indented");
    QTest::newRow("indented") << true;
    QTest::newRow("compact") << false;
}

// A package whose text is several megabytes goes to the file in pieces; the pieces join to
// the same text, which reads back to the same package.
void TestJsonExporter::largePackageWrittenInPieces()
{
    QFETCH(bool, indented);
    auto project = makeSampleProject(false);
    const RhapsodySubsystem::Ptr package = project->subsystems.first();
    // The phrase is 50 UTF-16 units long. In the file it takes 58 bytes: four letters need two
    // bytes, the emoji needs four, and each quote gets a backslash. Forty repeats make 2320 bytes,
    // and 2000 classes make about 4.6 million, above the 4,194,304 tested below. The wide
    // characters would show a cut that damaged one of them.
    const QString filler = QStringLiteral("A long description, with \"quotes\" and ünïcödé \U0001F697, ").repeated(40);
    for (int i = 0; i < 2000; ++i) {
        auto cls = std::make_shared<RhapsodyClass>();
        cls->name = QStringLiteral("Filler%1").arg(i);
        cls->guid = QStringLiteral("GUID filler-%1").arg(i);
        cls->description = filler;
        package->classes.append(cls);
    }
    QTemporaryDir out;
    JsonExporter exporter;
    JsonExporter::Options options;
    options.indented = indented;
    exporter.setOptions(options);
    QVERIFY(exporter.exportProject(project, QDir(out.path())));

    // The file name is read from the manifest, whose first entry is the first top-level package.
    const QString domain = readObject(out.filePath(QStringLiteral("project.json")))
                               .value(QStringLiteral("domains")).toArray().first().toString();
    const QByteArray written = readFile(out.filePath(domain));
    // This guards the test itself. If the filler shrank, the file might be written in one go and
    // the rest would prove nothing about pieces.
    QVERIFY2(written.size() > 4 * 1024 * 1024, qPrintable(QString::number(written.size())));
    QCOMPARE(written, asDocumentWritesIt(written, indented));

    JsonImporter importer;
    const RhapsodyProject::Ptr reread = importer.importProject(out.filePath(QStringLiteral("project.json")));
    QVERIFY2(reread, qPrintable(importer.lastError()));
    const RhapsodySubsystem::Ptr again = reread->subsystems.first();
    QCOMPARE(again->classes.size(), package->classes.size());
    // The filler classes come after the sample's own class, so the last one has the number 1999.
    // Reading it back whole shows that the end of the file arrived.
    QCOMPARE(again->classes.last()->name, QStringLiteral("Filler1999"));
    QCOMPARE(again->classes.last()->description, filler);
}

void TestJsonExporter::countersAndOrder()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto first = makePackage(QStringLiteral("First"));
    auto nested = makePackage(QStringLiteral("Nested"));
    auto second = makePackage(QStringLiteral("Second"));
    // The packages get 3, 4 and 2 classes. The numbers differ, so a wrong total shows which
    // package was missed or counted twice.
    for (int i = 0; i < 3; ++i)
        first->addClass(std::make_shared<RhapsodyClass>());
    for (int i = 0; i < 4; ++i)
        nested->addClass(std::make_shared<RhapsodyClass>());
    for (int i = 0; i < 2; ++i)
        second->addClass(std::make_shared<RhapsodyClass>());
    second->addType(std::make_shared<RhapsodyType>());
    second->addUseCase(std::make_shared<RhapsodyUseCase>());
    second->addActor(std::make_shared<RhapsodyActor>());
    second->addInteraction(std::make_shared<RhapsodyInteraction>());
    first->addSubsystem(nested);
    project->addSubsystem(first);
    project->addSubsystem(second);

    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(project, QDir(out.path())));
    // The exporter counts nested packages too: 3 + 4 + 2 = 9 classes in 3 domains. The file count
    // is one higher than the domain count because of the manifest.
    QCOMPARE(exporter.exportedClassCount(), 9);
    QCOMPARE(exporter.exportedDomainCount(), 3);
    QCOMPARE(exporter.exportedFileCount(), 4);
    QCOMPARE(exporter.exportedTypeCount(), 1);
    QCOMPARE(exporter.exportedUseCaseCount(), 1);
    QCOMPARE(exporter.exportedActorCount(), 1);
    QCOMPARE(exporter.exportedInteractionCount(), 1);

    const QJsonArray domains = readObject(out.filePath(QStringLiteral("project.json")))
                                   .value(QStringLiteral("domains")).toArray();
    // A nested package stands directly after its parent and before the next top-level one.
    QCOMPARE(domains, (QJsonArray{QStringLiteral("First.json"), QStringLiteral("Nested.json"),
                                  QStringLiteral("Second.json")}));
    const QJsonObject statistics = readObject(out.filePath(QStringLiteral("project.json")))
                                       .value(QStringLiteral("statistics")).toObject();
    // The statistics count classes differently from the exporter: 3 + 2 = 5 for the top-level
    // packages, without the 4 of the nested one. The subsystem total of 3 does include it.
    QCOMPARE(statistics.value(QStringLiteral("totalClasses")).toInt(), 5);
    QCOMPARE(statistics.value(QStringLiteral("totalSubsystems")).toInt(), 3);

    // A second export starts the counters again.
    QVERIFY(exporter.exportProject(std::make_shared<RhapsodyProject>(), QDir(out.path())));
    // An empty project still writes its manifest, so the file count is 1 while the class count
    // falls back to 0.
    QCOMPARE(exporter.exportedClassCount(), 0);
    QCOMPARE(exporter.exportedFileCount(), 1);
}

void TestJsonExporter::debugLine()
{
    QTemporaryDir out;
    JsonExporter exporter;
    const QString path = QDir(out.path()).absolutePath();
    // Qt Test fails the function if an announced message does not arrive, so this line is the
    // actual check. The counts are those of the sample without nested packages, and the path is
    // the absolute one.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("JsonExporter: Exported 2 domains, 1 classes, 2 types, "
                                                   "1 use cases, 1 actors, 1 interactions to \"%1\"")
                                        .arg(path)));
    QVERIFY(exporter.exportProject(makeSampleProject(false), QDir(out.path())));
}

void TestJsonExporter::emptyProject()
{
    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(std::make_shared<RhapsodyProject>(), QDir(out.path())));
    QCOMPARE(sortedFiles(out.path()), QStringList{QStringLiteral("project.json")});
    QCOMPARE(exporter.exportedFileCount(), 1);
    QCOMPARE(exporter.exportedDomainCount(), 0);
    const QByteArray text = readFile(out.filePath(QStringLiteral("project.json")));
    // Qt prints an empty array in indented form with a line break between the brackets. The exact
    // text is checked because the file must look as if QJsonDocument had written it.
    QVERIFY(text.contains("\"domains\": [\n    ],\n"));
    QVERIFY(text.endsWith("}\n"));
}

void TestJsonExporter::optionsLeaveOutKeys_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("absentKeys");
    QTest::addColumn<QStringList>("presentKeys");

    // The first column is the number of the option to switch off. Without GUIDs the element's own
    // key goes, but references to other elements stay, as they could not be recovered otherwise.
    QTest::newRow("guids") << 0 << QStringList{QStringLiteral("guid")}
                           << QStringList{QStringLiteral("targetGuid"), QStringLiteral("baseClasses"),
                                          QStringLiteral("interfaces"), QStringLiteral("key")};
    QTest::newRow("descriptions") << 1 << QStringList{QStringLiteral("description")}
                                  << QStringList{QStringLiteral("guid")};
    // The list of stereotypes goes, while the flags derived from it and the single stereotype of a
    // dependency stay.
    QTest::newRow("stereotypes") << 2 << QStringList{QStringLiteral("stereotypes")}
                                 << QStringList{QStringLiteral("isKey"), QStringLiteral("isPsm"),
                                                QStringLiteral("isDomain"), QStringLiteral("stereotype")};
    QTest::newRow("statistics") << 3 << QStringList{QStringLiteral("statistics")}
                                << QStringList{QStringLiteral("domains")};
}

void TestJsonExporter::optionsLeaveOutKeys()
{
    QFETCH(int, option);
    QFETCH(QStringList, absentKeys);
    QFETCH(QStringList, presentKeys);

    fillPositionCache();
    JsonExporter::Options options;
    // In each row one comparison is false, so one option is off and the other three are on. Row 2,
    // for example, leaves out the stereotypes alone.
    options.includeGuids = option != 0;
    options.includeDescriptions = option != 1;
    options.includeStereotypes = option != 2;
    options.includeStatistics = option != 3;

    QTemporaryDir out;
    JsonExporter exporter;
    exporter.setOptions(options);
    QVERIFY(exporter.exportProject(makeSampleProject(true), QDir(out.path())));

    QSet<QString> keys;
    // The keys of all files go into one set. An absent key must therefore be missing from the
    // manifest and from every package, while a present key needs to occur just once somewhere.
    for (const QString &file : sortedFiles(out.path()))
        collectKeys(readObject(out.filePath(file)), keys);
    for (const QString &key : absentKeys)
        QVERIFY2(!keys.contains(key), qPrintable(key));
    for (const QString &key : presentKeys)
        QVERIFY2(keys.contains(key), qPrintable(key));
}

// Every element here is empty or has an unusual value. The checks then separate the keys that are
// written even when empty from those that are left out.
void TestJsonExporter::presenceRules()
{
    auto project = std::make_shared<RhapsodyProject>();
    // With an empty name the file is called ".json", just the extension.
    auto package = makePackage(QString());
    auto block = std::make_shared<RhapsodyClass>();
    // A modifier other than abstract: the file is expected to say isAbstract false and not to drop
    // the key.
    block->modifier = ClassModifier::Final;
    auto attribute = std::make_shared<RhapsodyAttribute>();
    // Cleared by hand, so the empty case is tested whatever default a new attribute has.
    attribute->multiplicity.clear();
    block->addAttribute(attribute);
    block->addOperation(RhapsodyClass::OperationInfo());
    block->addAssociation(RhapsodyClass::AssociationInfo());
    package->addClass(block);
    package->addDependency(RhapsodySubsystem::DependencyInfo());
    auto message = std::make_shared<RhapsodyMessage>();
    message->type = QStringLiteral("Async");
    auto emptyKind = std::make_shared<RhapsodyMessage>();
    // An empty type is left out of the message, while "Async" above is written with its capital
    // letter unchanged.
    emptyKind->type.clear();
    auto interaction = std::make_shared<RhapsodyInteraction>();
    interaction->messages = {message, emptyKind};
    package->addInteraction(interaction);
    auto state = std::make_shared<RhapsodyState>();
    state->stateType = 9; // no kind of its own
    package->addState(state);
    project->addSubsystem(package);

    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(project, QDir(out.path())));
    QCOMPARE(readObject(out.filePath(QStringLiteral("project.json"))).value(QStringLiteral("domains")).toArray(),
             QJsonArray{QStringLiteral(".json")});

    const QJsonObject domain = readObject(out.filePath(QStringLiteral(".json")));
    // An empty string and a missing key are different values in Qt's JSON classes. This comparison
    // passes only if the key is there and holds an empty string.
    QCOMPARE(domain.value(QStringLiteral("guid")), QJsonValue(QString()));
    QVERIFY(!domain.contains(QStringLiteral("diagramPositions")));
    const QJsonObject cls = domain.value(QStringLiteral("classes")).toArray().at(0).toObject();
    QCOMPARE(cls.value(QStringLiteral("guid")), QJsonValue(QString()));
    QCOMPARE(cls.value(QStringLiteral("isAbstract")), QJsonValue(false));
    const QJsonObject attr = cls.value(QStringLiteral("attributes")).toArray().at(0).toObject();
    QVERIFY(!attr.contains(QStringLiteral("multiplicity")));
    QCOMPARE(attr.value(QStringLiteral("type")).toObject(), (QJsonObject{{QStringLiteral("name"), QString()}}));
    QCOMPARE(cls.value(QStringLiteral("operations")).toArray().at(0).toObject(),
             (QJsonObject{{QStringLiteral("name"), QString()}}));
    // keys() returns the names in sorted order, so the list is compared in full: an extra key
    // fails the test just as a missing one does.
    QCOMPARE(cls.value(QStringLiteral("associations")).toArray().at(0).toObject().keys(),
             (QStringList{QStringLiteral("multiplicity"), QStringLiteral("role"), QStringLiteral("targetGuid")}));
    QCOMPARE(domain.value(QStringLiteral("dependencies")).toArray().at(0).toObject().keys(),
             (QStringList{QStringLiteral("targetGuid"), QStringLiteral("targetName")}));
    const QJsonArray messages = domain.value(QStringLiteral("interactions")).toArray().at(0).toObject()
                                    .value(QStringLiteral("messages")).toArray();
    QCOMPARE(messages.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("Async"));
    QVERIFY(!messages.at(1).toObject().contains(QStringLiteral("type")));
    const QJsonObject stateObject = domain.value(QStringLiteral("states")).toArray().at(0).toObject();
    // The unknown number 9 falls back to the word "normal". No position is written because the
    // cache has no entry for this state.
    QCOMPARE(stateObject.value(QStringLiteral("stateType")).toString(), QStringLiteral("normal"));
    QVERIFY(!stateObject.contains(QStringLiteral("position")));
}

void TestJsonExporter::exportSubsystemWritesOneFile()
{
    const RhapsodyProject::Ptr project = makeSampleProject(true);
    QTemporaryDir out;
    JsonExporter exporter;
    // Only the given package is written. Its nested package gets no file and is not counted, yet
    // the parent's file still names the one it would have, so files saved one by one fit together.
    QVERIFY(exporter.exportSubsystem(project->subsystems.first(), QDir(out.path())));
    QCOMPARE(sortedFiles(out.path()), QStringList{QStringLiteral("Vehicle_Data_PSM.json")});
    QCOMPARE(exporter.exportedFileCount(), 1);
    QCOMPARE(exporter.exportedDomainCount(), 1);
    QCOMPARE(exporter.exportedClassCount(), 1);
    QCOMPARE(exporter.exportedTypeCount(), 0);
    const QJsonArray nested = readObject(out.filePath(QStringLiteral("Vehicle_Data_PSM.json")))
                                  .value(QStringLiteral("nestedSubsystems")).toArray();
    QCOMPARE(nested.size(), 1);
    QCOMPARE(nested.at(0).toObject().value(QStringLiteral("file")).toString(), QStringLiteral("Sensors.json"));
}

void TestJsonExporter::nullArguments()
{
    QTemporaryDir out;
    JsonExporter exporter;
    // A successful export comes first, to give the counters values that the refused calls could
    // wrongly reset.
    QVERIFY(exporter.exportProject(makeSampleProject(false), QDir(out.path())));
    QCOMPARE(exporter.exportedDomainCount(), 2);

    QTemporaryDir empty;
    QVERIFY(!exporter.exportProject(nullptr, QDir(empty.path())));
    QCOMPARE(exporter.lastError(), QStringLiteral("No project to export"));
    QVERIFY(!exporter.exportSubsystem(nullptr, QDir(empty.path())));
    QCOMPARE(exporter.lastError(), QStringLiteral("No subsystem to export"));
    QVERIFY(sortedFiles(empty.path()).isEmpty());
    // Refused exports leave the counters of the previous one.
    QCOMPARE(exporter.exportedDomainCount(), 2);
    // Two domains and the manifest, all from the first export.
    QCOMPARE(exporter.exportedFileCount(), 3);
}

void TestJsonExporter::outputDirIsRegularFile()
{
    // A regular file stands where the output folder should be, so the folder cannot be created.
    // Both ways of exporting must report that and leave the file as it was.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("taken"));
    QVERIFY(writeFile(file, "x"));
    JsonExporter exporter;
    QVERIFY(!exporter.exportProject(makeSampleProject(false), QDir(file)));
    QCOMPARE(exporter.lastError(), QStringLiteral("Failed to create output directory: ") + file);
    QVERIFY(!exporter.exportSubsystem(makePackage(QStringLiteral("P")), QDir(file)));
    QCOMPARE(exporter.lastError(), QStringLiteral("Failed to create output directory: ") + file);
    QCOMPARE(readFile(file), QByteArray("x"));
}

void TestJsonExporter::missingParentsAreCreated()
{
    QTemporaryDir out;
    // None of the three levels exists before the export.
    const QString dir = out.filePath(QStringLiteral("a/b/c"));
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(makeSampleProject(false), QDir(dir)));
    QVERIFY(QFile::exists(dir + QStringLiteral("/project.json")));
}

void TestJsonExporter::domainPathTakenByFolder()
{
    QTemporaryDir out;
    // A folder under the file's name blocks the writing for any user. Taking away write permission
    // would not stop a test that runs as root.
    const QString blocked = out.filePath(QStringLiteral("Vehicle_Data_PSM.json"));
    QVERIFY(QDir().mkpath(blocked));

    JsonExporter exporter;
    // Saving without one of the packages must not look like a successful save.
    QVERIFY(!exporter.exportProject(makeSampleProject(false), QDir(out.path())));
    QCOMPARE(exporter.lastError(), QStringLiteral("Failed to open file for writing: ") + blocked);
    QVERIFY(QFileInfo(blocked).isDir());

    // The manifest is written only when every domain file was: no partial project.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("project.json"))));
    // One failure does not end the export: the second package is still written, and it is the one
    // domain and one file counted below.
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("Common_Types.json"))));
    QCOMPARE(exporter.failedFiles(), QStringList{QStringLiteral("Vehicle_Data_PSM.json")});
    QCOMPARE(exporter.exportedDomainCount(), 1);
    QCOMPARE(exporter.exportedFileCount(), 1);

    // Writing that package alone fails the same way and is not reported as written.
    JsonExporter single;
    // A package with the same name leads to the same blocked path. With a single package the
    // counters have to stay at 0.
    QVERIFY(!single.exportSubsystem(makePackage(QStringLiteral("Vehicle Data/PSM")), QDir(out.path())));
    QCOMPARE(single.lastError(), QStringLiteral("Failed to open file for writing: ") + blocked);
    QCOMPARE(single.exportedFileCount(), 0);
    QCOMPARE(single.exportedDomainCount(), 0);
}

void TestJsonExporter::nestedDomainPathTakenByFolder()
{
    QTemporaryDir out;
    // Now the blocked file belongs to a nested package. Its parent is written and refers to
    // Sensors.json all the same, but the failure below still holds back the manifest.
    const QString blocked = out.filePath(QStringLiteral("Sensors.json"));
    QVERIFY(QDir().mkpath(blocked));

    JsonExporter exporter;
    QVERIFY(!exporter.exportProject(makeSampleProject(true), QDir(out.path())));
    QCOMPARE(exporter.lastError(), QStringLiteral("Failed to open file for writing: ") + blocked);
    const QJsonArray nested = readObject(out.filePath(QStringLiteral("Vehicle_Data_PSM.json")))
                                  .value(QStringLiteral("nestedSubsystems")).toArray();
    QCOMPARE(nested.at(0).toObject().value(QStringLiteral("file")).toString(), QStringLiteral("Sensors.json"));
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("project.json"))));
    QCOMPARE(exporter.failedFiles(), QStringList{QStringLiteral("Sensors.json")});
}

void TestJsonExporter::failedSaveKeepsPreviousManifest()
{
    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(makeSampleProject(true), QDir(out.path())));
    // The manifest of a good save is kept as bytes, time stamp included, to prove later that it
    // was not written again.
    const QByteArray manifest = readFile(out.filePath(QStringLiteral("project.json")));

    // Two packages fail: both are named, and the good manifest stays.
    QVERIFY(QFile::remove(out.filePath(QStringLiteral("Sensors.json"))));
    QVERIFY(QDir().mkpath(out.filePath(QStringLiteral("Sensors.json"))));
    QVERIFY(QFile::remove(out.filePath(QStringLiteral("Common_Types.json"))));
    QVERIFY(QDir().mkpath(out.filePath(QStringLiteral("Common_Types.json"))));
    QVERIFY(!exporter.exportProject(makeSampleProject(true), QDir(out.path())));
    // The failures are in the order of export: Sensors is nested in the first package and so comes
    // before Common Types. The error text joins both messages with a semicolon in the same order.
    QCOMPARE(exporter.failedFiles(),
             (QStringList{QStringLiteral("Sensors.json"), QStringLiteral("Common_Types.json")}));
    QCOMPARE(exporter.lastError(),
             QStringLiteral("Failed to open file for writing: %1; Failed to open file for writing: %2")
                 .arg(out.filePath(QStringLiteral("Sensors.json")), out.filePath(QStringLiteral("Common_Types.json"))));
    QCOMPARE(readFile(out.filePath(QStringLiteral("project.json"))), manifest);
}

void TestJsonExporter::linkInFolderIsReplaced()
{
    QTemporaryDir out;
    QTemporaryDir elsewhere;
    // One link leads to an existing file and the other to a name that does not exist. Writing
    // through the first would overwrite the file outside, and writing through the second would
    // create one there.
    const QString outside = elsewhere.filePath(QStringLiteral("victim.json"));
    QVERIFY(writeFile(outside, "victim"));
    QVERIFY(QFile::link(outside, out.filePath(QStringLiteral("Common_Types.json"))));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("dangling")), out.filePath(QStringLiteral("project.json"))));

    JsonExporter exporter;
    QVERIFY2(exporter.exportProject(makeSampleProject(false), QDir(out.path())), qPrintable(exporter.lastError()));
    QCOMPARE(readFile(outside), QByteArray("victim"));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("dangling"))));
    // Both names must now be regular files of their own, which shows that the links were replaced
    // and not followed.
    for (const QString &name : {QStringLiteral("Common_Types.json"), QStringLiteral("project.json")}) {
        const QFileInfo info(out.filePath(name));
        QVERIFY(!info.isSymLink() && info.isFile());
    }
}

void TestJsonExporter::manifestPathTakenByFolder()
{
    QTemporaryDir out;
    QVERIFY(QDir().mkpath(out.filePath(QStringLiteral("project.json"))));
    JsonExporter exporter;
    // The summary line belongs to a completed save only.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged.append(text); });
    const bool ok = exporter.exportProject(makeSampleProject(false), QDir(out.path()));
    // The old handler is put back before the first check. A failing QVERIFY returns at once and
    // would otherwise leave the test run without its own message handling.
    qInstallMessageHandler(previous);
    QVERIFY(!ok);
    QVERIFY2(logged.filter(QStringLiteral("JsonExporter: Exported")).isEmpty(), qPrintable(logged.join('\n')));
    QCOMPARE(exporter.lastError(),
             QStringLiteral("Failed to open file for writing: ") + out.filePath(QStringLiteral("project.json")));
    // Both domain files are there, because the manifest comes after them.
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("Vehicle_Data_PSM.json"))));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("Common_Types.json"))));
}

void TestJsonExporter::rewriteReplacesWholeFile()
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Common_Types.json"));
    // The old content is far longer than the new file. If it were overwritten without being cut
    // off, the remaining x characters would follow the JSON and the parser would report an error.
    QVERIFY(writeFile(path, QByteArray(100000, 'x')));
    const QString stray = out.filePath(QStringLiteral("Old.json"));
    // A file from an earlier save that belongs to no current package is neither changed nor
    // deleted.
    QVERIFY(writeFile(stray, "{}"));

    JsonExporter exporter;
    QVERIFY(exporter.exportProject(makeSampleProject(false), QDir(out.path())));
    QJsonParseError error;
    QJsonDocument::fromJson(readFile(path), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(readFile(stray), QByteArray("{}"));
    // No temporary files are left behind.
    QCOMPARE(sortedFiles(out.path()),
             (QStringList{QStringLiteral("Common_Types.json"), QStringLiteral("Old.json"),
                          QStringLiteral("Vehicle_Data_PSM.json"), QStringLiteral("project.json")}));
}

void TestJsonExporter::failedWriteKeepsPreviousCopy()
{
    QTemporaryDir out;
    const QString domain = out.filePath(QStringLiteral("Vehicle_Data_PSM.json"));
    const QByteArray previous = "{\"previous\": true}\n";
    QVERIFY(writeFile(domain, previous));

    // A file size limit makes the large domain file fail after it was opened, as a full
    // disk would; the small files still fit.
    JsonExporter exporter;
    bool ok = true;
    {
        // The limit is bound to this block, so it ends before the files are read again and even
        // when the QVERIFY inside returns early. The result is stored and checked after the block
        // for the same reason.
        const test::FileSizeLimit limit(2000);
        QVERIFY(limit.isActive());
        ok = exporter.exportProject(makeSampleProject(false), QDir(out.path()));
    }

    QVERIFY(!ok);
    QCOMPARE(exporter.lastError(), QStringLiteral("Failed to write data to file: ") + domain);
    // The earlier copy is still whole, so the new text did not go straight into the existing file.
    // The listing below shows no manifest and no leftover temporary file either.
    QCOMPARE(readFile(domain), previous);
    QCOMPARE(sortedFiles(out.path()),
             (QStringList{QStringLiteral("Common_Types.json"), QStringLiteral("Vehicle_Data_PSM.json")}));
}

void TestJsonExporter::collisions_data()
{
    // Packages as "name" or "parent/name" (nested below an earlier top-level package).
    QTest::addColumn<QStringList>("packages");
    // Both lists run in parallel: the file at an index belongs to the package at the same index.
    // The order is also that of the manifest.
    QTest::addColumn<QStringList>("expectedFiles");

    QTest::newRow("space and underscore")
        << QStringList{QStringLiteral("A B"), QStringLiteral("A_B")}
        << QStringList{QStringLiteral("A_B.json"), QStringLiteral("A_B_2.json")};
    QTest::newRow("three alike")
        << QStringList{QStringLiteral("A:B"), QStringLiteral("A B"), QStringLiteral("A*B")}
        << QStringList{QStringLiteral("A_B.json"), QStringLiteral("A_B_2.json"), QStringLiteral("A_B_3.json")};
    // The second package wants the suffix _2, but the third has that as its own name. The plain
    // name wins although it comes later, so the second moves on to _3.
    QTest::newRow("suffix taken by another package")
        << QStringList{QStringLiteral("A B"), QStringLiteral("A_B"), QStringLiteral("A_B_2")}
        << QStringList{QStringLiteral("A_B.json"), QStringLiteral("A_B_3.json"), QStringLiteral("A_B_2.json")};
    // Nested packages share one folder with all the others, so two packages called Types clash
    // even under different parents.
    QTest::newRow("nested same name")
        << QStringList{QStringLiteral("P"), QStringLiteral("P/Types"), QStringLiteral("Q"), QStringLiteral("Q/Types")}
        << QStringList{QStringLiteral("P.json"), QStringLiteral("Types.json"), QStringLiteral("Q.json"),
                       QStringLiteral("Types_2.json")};
    // The name project.json is kept for the manifest, so a package of that name starts with the
    // suffix _2.
    QTest::newRow("manifest name")
        << QStringList{QStringLiteral("project")}
        << QStringList{QStringLiteral("project_2.json")};
    // The manifest name is protected in any case, since on some file systems Project.json and
    // project.json are the same file. Among themselves the two packages count as different, and so
    // both get the suffix _2.
    QTest::newRow("manifest name other case")
        << QStringList{QStringLiteral("Project"), QStringLiteral("PROJECT")}
        << QStringList{QStringLiteral("Project_2.json"), QStringLiteral("PROJECT_2.json")};
    QTest::newRow("no collision keeps case")
        << QStringList{QStringLiteral("a"), QStringLiteral("A")}
        << QStringList{QStringLiteral("a.json"), QStringLiteral("A.json")};
}

void TestJsonExporter::pathLikeNamesStayInFolder()
{
    // Slashes and backslashes become underscores and dots stay. Thus ".." gives "...json", "../x"
    // gives ".._x.json", and both "a/b" and "a\b" give "a_b", the second with the suffix _2.
    const QStringList names{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../x"),
                            QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("..\\..\\y"),
                            QStringLiteral("/abs")};
    auto project = std::make_shared<RhapsodyProject>();
    for (const QString &name : names)
        project->addSubsystem(makePackage(name, QStringLiteral("GUID ") + name));

    QTemporaryDir root;
    // The output lies two levels below the temporary folder, so a name that climbed out with ".."
    // would land in "inner", where the check below would find it.
    const QDir out(root.filePath(QStringLiteral("inner/out")));
    JsonExporter exporter;
    QVERIFY2(exporter.exportProject(project, out), qPrintable(exporter.lastError()));
    // Every file lies directly in the chosen folder; nothing was written beside it.
    QStringList files = sortedFiles(out.path());
    // Sorted again by character code, so the expected order does not depend on how the folder
    // listing orders dots and underscores.
    files.sort();
    QCOMPARE(files,
             (QStringList{QStringLiteral("...json"), QStringLiteral(".._.._y.json"), QStringLiteral(".._x.json"),
                          QStringLiteral("..json"), QStringLiteral("_abs.json"), QStringLiteral("a_b.json"),
                          QStringLiteral("a_b_2.json"), QStringLiteral("project.json")}));
    QCOMPARE(QDir(root.filePath(QStringLiteral("inner"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out")});

    JsonImporter importer;
    const RhapsodyProject::Ptr reread = importer.importProject(out.filePath(QStringLiteral("project.json")));
    QVERIFY(reread);
    // The original names are read from inside the files, so changing a file name loses nothing.
    QCOMPARE(topLevelNames(reread), names);
}

void TestJsonExporter::collisions()
{
    QFETCH(QStringList, packages);
    QFETCH(QStringList, expectedFiles);

    auto project = std::make_shared<RhapsodyProject>();
    QHash<QString, RhapsodySubsystem::Ptr> topLevel;
    QList<RhapsodySubsystem::Ptr> all;
    for (const QString &spec : packages) {
        // For "P/Types" the slash is at 1: the text before it, "P", finds the parent, and the text
        // after it, "Types", is the name. A parent must stand before its children in the row, or
        // there is nothing to add them to.
        const int slash = spec.indexOf(QLatin1Char('/'));
        auto package = makePackage(slash < 0 ? spec : spec.mid(slash + 1),
                                   QStringLiteral("GUID %1").arg(all.size()));
        // One block per package tells the files apart.
        auto block = std::make_shared<RhapsodyClass>();
        // The number is the index of the package in the row, so the content of a file tells which
        // package it belongs to even when two names are equal.
        block->name = QStringLiteral("Block%1").arg(all.size());
        package->addClass(block);
        if (slash < 0) {
            project->addSubsystem(package);
            topLevel.insert(spec, package);
        } else {
            topLevel.value(spec.left(slash))->addSubsystem(package);
        }
        all.append(package);
    }

    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY2(exporter.exportProject(project, QDir(out.path())), qPrintable(exporter.lastError()));

    QStringList domains;
    for (const QJsonValue &entry :
         readObject(out.filePath(QStringLiteral("project.json"))).value(QStringLiteral("domains")).toArray())
        domains.append(entry.toString());
    QCOMPARE(domains, expectedFiles);
    QCOMPARE(readObject(out.filePath(QStringLiteral("project.json"))).value(QStringLiteral("$schema")).toString(),
             QStringLiteral("quillmar-project-v1"));

    // The key is the package object and not its name, because two packages in a row can have the
    // same name.
    QHash<const RhapsodySubsystem *, QString> fileOf;
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject domain = readObject(out.filePath(expectedFiles.at(i)));
        QCOMPARE(domain.value(QStringLiteral("name")).toString(), all.at(i)->name);
        QCOMPARE(domain.value(QStringLiteral("classes")).toArray().at(0).toObject()
                     .value(QStringLiteral("name")).toString(),
                 QStringLiteral("Block%1").arg(i));
        fileOf.insert(all.at(i).get(), expectedFiles.at(i));
    }
    // Parents name the file their nested package was really written to.
    for (int i = 0; i < all.size(); ++i) {
        // The nested entries are compared with the files expected for the same package objects, in
        // the same order. A parent that worked out the name by itself would miss the suffix in a
        // case like Types_2.json.
        const QJsonArray nested = readObject(out.filePath(expectedFiles.at(i)))
                                      .value(QStringLiteral("nestedSubsystems")).toArray();
        QCOMPARE(nested.size(), all.at(i)->subsystems.size());
        for (int n = 0; n < nested.size(); ++n)
            QCOMPARE(nested.at(n).toObject().value(QStringLiteral("file")).toString(),
                     fileOf.value(all.at(i)->subsystems.at(n).get()));
    }
}

// The rules for names hold for a single package too. The manifest that is already in the folder
// must survive, so the package moves to project_2, and its nested namesake is referred to as
// project_3 though no file is written for it here.
void TestJsonExporter::collisionInExportSubsystem()
{
    auto package = makePackage(QStringLiteral("project"));
    package->addSubsystem(makePackage(QStringLiteral("project")));
    QTemporaryDir out;
    QVERIFY(writeFile(out.filePath(QStringLiteral("project.json")), "manifest"));
    JsonExporter exporter;
    QVERIFY(exporter.exportSubsystem(package, QDir(out.path())));
    QCOMPARE(readFile(out.filePath(QStringLiteral("project.json"))), QByteArray("manifest"));
    const QJsonObject domain = readObject(out.filePath(QStringLiteral("project_2.json")));
    QCOMPARE(domain.value(QStringLiteral("nestedSubsystems")).toArray().at(0).toObject()
                 .value(QStringLiteral("file")).toString(),
             QStringLiteral("project_3.json"));
}

void TestJsonExporter::roundTripWithoutNested()
{
    fillPositionCache();
    QTemporaryDir first;
    QTemporaryDir second;
    JsonExporter exporter;
    // Export, import and export again: whatever the importer lost or changed would show as a
    // difference between the two folders.
    QVERIFY(exporter.exportProject(makeSampleProject(false), QDir(first.path())));

    JsonImporter importer;
    const RhapsodyProject::Ptr reread = importer.importProject(first.filePath(QStringLiteral("project.json")));
    QVERIFY2(reread, qPrintable(importer.lastError()));
    QVERIFY(exporter.exportProject(reread, QDir(second.path())));

    const QStringList files = sortedFiles(first.path());
    QCOMPARE(sortedFiles(second.path()), files);
    // The time stamps are masked on both sides, because the two exports can fall into different
    // seconds.
    for (const QString &file : files)
        QCOMPARE(maskTimestamp(readFile(second.filePath(file))), maskTimestamp(readFile(first.filePath(file))));
}

// Each row pairs the number used in the model with the word used in the file. Both directions are
// tested: the number must be written as this word, and the word must be read back as the same
// number.
void TestJsonExporter::connectorKindsRoundTrip_data()
{
    QTest::addColumn<int>("stateType");
    QTest::addColumn<QString>("word");
    QTest::newRow("choice") << 3 << QStringLiteral("choice");
    QTest::newRow("junction") << 4 << QStringLiteral("junction");
    QTest::newRow("history") << 5 << QStringLiteral("history");
    QTest::newRow("termination") << 6 << QStringLiteral("termination");
    QTest::newRow("diagram connector") << 8 << QStringLiteral("diagramConnector");
}

void TestJsonExporter::connectorKindsRoundTrip()
{
    QFETCH(int, stateType);
    QFETCH(QString, word);
    auto project = std::make_shared<RhapsodyProject>();
    project->name = QStringLiteral("P");
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = QStringLiteral("Control");
    auto state = std::make_shared<RhapsodyState>();
    state->name = QStringLiteral("c");
    state->guid = QStringLiteral("GUID c");
    state->stateType = stateType;
    package->addState(state);
    project->addSubsystem(package);

    QTemporaryDir out;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(project, QDir(out.path())));
    const QJsonObject domain = readObject(out.filePath(QStringLiteral("Control.json")));
    QCOMPARE(domain.value(QStringLiteral("states")).toArray().at(0).toObject().value(QStringLiteral("stateType")).toString(),
             word);
    JsonImporter importer;
    const RhapsodyProject::Ptr reread = importer.importProject(out.filePath(QStringLiteral("project.json")));
    QVERIFY2(reread, qPrintable(importer.lastError()));
    // Comparing the word alone would not be enough, as an importer that did not know it could
    // still load the state under another kind.
    QCOMPARE(reread->subsystems.at(0)->states.at(0)->stateType, stateType);
}

void TestJsonExporter::roundTripWithNested()
{
    fillPositionCache();
    QTemporaryDir first;
    QTemporaryDir second;
    JsonExporter exporter;
    QVERIFY(exporter.exportProject(makeSampleProject(true), QDir(first.path())));

    JsonImporter importer;
    const RhapsodyProject::Ptr reread = importer.importProject(first.filePath(QStringLiteral("project.json")));
    QVERIFY(reread);
    // Nested packages come back below their parents.
    QCOMPARE(topLevelNames(reread), (QStringList{QStringLiteral("Vehicle Data/PSM"), QStringLiteral("Common Types")}));
    const RhapsodySubsystem::Ptr vehicle = reread->subsystems.first();
    QCOMPARE(vehicle->subsystems.size(), 1);
    QCOMPARE(vehicle->subsystems.first()->name, QStringLiteral("Sensors"));
    QCOMPARE(vehicle->subsystems.first()->subsystems.size(), 1);
    QCOMPARE(vehicle->subsystems.first()->subsystems.first()->name, QStringLiteral("Größe Einheiten"));
    QVERIFY(exporter.exportProject(reread, QDir(second.path())));

    const QStringList files = sortedFiles(first.path());
    QCOMPARE(sortedFiles(second.path()), files);
    for (const QString &file : files)
        QCOMPARE(maskTimestamp(readFile(second.filePath(file))), maskTimestamp(readFile(first.filePath(file))));
}

// A package's diagrams (every field of items and connections) and its comment texts are
// written in model order and read back to the same values.
void TestJsonExporter::diagramsAndComments()
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = QStringLiteral("Plant");
    package->guid = QStringLiteral("GUID p");
    package->comments.insert(QStringLiteral("GUID n2"), QStringLiteral("Second"));
    package->comments.insert(QStringLiteral("GUID n1"), QStringLiteral("First"));

    auto blocks = std::make_shared<RhapsodyDiagram>();
    blocks->name = QStringLiteral("Blocks");
    blocks->guid = QStringLiteral("GUID d1");
    blocks->description = QStringLiteral("All blocks.");
    blocks->diagramType = DiagramType::BlockDefinition;
    // The note sets every field, so a field that either side forgets fails the comparison at the
    // end.
    DiagramItem note;
    note.id = QStringLiteral("i1");
    note.modelGuid = QStringLiteral("GUID n1");
    note.label = QStringLiteral("comment_0");
    note.type = QStringLiteral("CGIAnnotation");
    note.kind = 3;
    // The height of 0.1 has no exact binary form, so it tests that numbers are written with enough
    // digits to come back the same.
    note.rect = QRectF(10.25, -20, 300, 0.1);
    note.position = QPointF(10.25, -20);
    note.points = {QPointF(1, 2), QPointF(3.5, 4)};
    note.fillColor = QColor(255, 255, 192);
    // The fourth number is the alpha value. A colour that is not opaque is expected with alpha in
    // front, as #04010203, and the opaque fill colour in the short form #ffffc0.
    note.lineColor = QColor(1, 2, 3, 4);
    note.text = QStringLiteral("Größe \"quoted\"");
    note.fontFamily = QStringLiteral("Arial");
    // Zero is a real value here and must be written. The check further down reads it with a
    // default of -1, so a missing key would not pass as 0.
    note.fontSize = 0;
    note.bold = note.italic = note.isInitial = note.isFinal = true;
    blocks->addItem(note);
    DiagramItem odd;
    odd.kind = 42;  // a code without a name
    blocks->addItem(odd);
    blocks->addItem(DiagramItem());
    DiagramConnection message;
    message.id = QStringLiteral("c1");
    message.sourceId = QStringLiteral("i1");
    // No item in this diagram has the id "i2". The ends of a connection are plain text and have to
    // be kept as given.
    message.targetId = QStringLiteral("i2");
    message.modelGuid = QStringLiteral("GUID m");
    message.lineStyle = QStringLiteral("dashed");
    // A large and a small coordinate, which may be printed with an exponent and must still be read
    // back equal.
    message.points = {QPointF(0, 0), QPointF(1e6, -1e-3)};
    message.arrowHead = QStringLiteral("open");
    message.label = QStringLiteral("ready");
    message.stereotypeHidden = true;
    blocks->addConnection(message);
    // A connection with nothing set is still written, as an empty object, so the number and order
    // of connections stay the same.
    blocks->addConnection(DiagramConnection());
    package->addDiagram(blocks);
    auto empty = std::make_shared<RhapsodyDiagram>();
    empty->name = QStringLiteral("Nothing yet");
    empty->diagramType = DiagramType::InternalBlock;
    package->addDiagram(empty);

    QTemporaryDir dir;
    JsonExporter exporter;
    QVERIFY(exporter.exportSubsystem(package, QDir(dir.path())));
    QCOMPARE(exporter.exportedDiagramCount(), 2);
    const QJsonObject object = readObject(dir.filePath(QStringLiteral("Plant.json")));
    // The comments are one object with GUIDs as keys, so the order in which they were inserted has
    // no effect on the comparison.
    QCOMPARE(object.value(QStringLiteral("comments")).toObject(),
             QJsonObject({{QStringLiteral("GUID n1"), QStringLiteral("First")},
                          {QStringLiteral("GUID n2"), QStringLiteral("Second")}}));
    const QJsonArray diagrams = object.value(QStringLiteral("diagrams")).toArray();
    QCOMPARE(diagrams.size(), 2);
    const QJsonObject first = diagrams.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("diagramType")).toString(), QStringLiteral("Block Definition Diagram"));
    QCOMPARE(first.value(QStringLiteral("description")).toString(), QStringLiteral("All blocks."));
    const QJsonArray items = first.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 3);
    const QJsonObject noteObject = items.at(0).toObject();
    QCOMPARE(noteObject.value(QStringLiteral("kind")).toString(), QStringLiteral("note"));
    QCOMPARE(noteObject.value(QStringLiteral("fillColor")).toString(), QStringLiteral("#ffffc0"));
    QCOMPARE(noteObject.value(QStringLiteral("lineColor")).toString(), QStringLiteral("#04010203"));
    QCOMPARE(noteObject.value(QStringLiteral("rect")).toObject(),
             QJsonObject({{QStringLiteral("x"), 10.25}, {QStringLiteral("y"), -20},
                          {QStringLiteral("width"), 300}, {QStringLiteral("height"), 0.1}}));
    QCOMPARE(noteObject.value(QStringLiteral("fontSize")).toInt(-1), 0);
    // A kind without a name is written as its number, while known kinds are written as words. The
    // importer has to accept both.
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("kind")).toInt(), 42);
    // A default item has its kind and nothing else; default values are left out.
    QCOMPARE(items.at(2).toObject(), QJsonObject({{QStringLiteral("kind"), QStringLiteral("block")}}));
    QCOMPARE(first.value(QStringLiteral("connections")).toArray().size(), 2);
    QCOMPARE(first.value(QStringLiteral("connections")).toArray().at(1).toObject(), QJsonObject());
    const QJsonObject second = diagrams.at(1).toObject();
    // A diagram without contents leaves out both lists and does not write them empty.
    QVERIFY(!second.contains(QStringLiteral("items")));
    QVERIFY(!second.contains(QStringLiteral("connections")));

    // Diagram geometry lives in the diagrams alone: the position cache keeps only what the
    // user dragged, and neither the save nor the open puts diagram places into it.
    QVERIFY(!object.contains(QStringLiteral("diagramPositions")));
    JsonImporter importer;
    // A single domain file can be read without a manifest, which exportSubsystem does not write.
    const RhapsodySubsystem::Ptr reread = importer.importDomain(dir.filePath(QStringLiteral("Plant.json")));
    QVERIFY(reread);
    QVERIFY(!DiagramPositionCache::instance().hasPositions());
    QCOMPARE(reread->comments, package->comments);
    QCOMPARE(reread->diagrams.size(), 2);
    const RhapsodyDiagram::Ptr back = reread->diagrams.first();
    QCOMPARE(back->name, blocks->name);
    QCOMPARE(back->guid, blocks->guid);
    QCOMPARE(back->description, blocks->description);
    QCOMPARE(back->diagramType, blocks->diagramType);
    QCOMPARE(back->items.size(), blocks->items.size());
    // The loop includes the nameless kind and the default item. For the latter the importer must
    // fill in the same defaults that the exporter left out.
    for (qsizetype i = 0; i < blocks->items.size(); ++i) {
        const DiagramItem &a = blocks->items.at(i);
        const DiagramItem &b = back->items.at(i);
        QCOMPARE(b.id, a.id);
        QCOMPARE(b.modelGuid, a.modelGuid);
        QCOMPARE(b.label, a.label);
        QCOMPARE(b.type, a.type);
        QCOMPARE(b.kind, a.kind);
        QCOMPARE(b.rect, a.rect);
        QCOMPARE(b.position, a.position);
        QCOMPARE(b.points, a.points);
        QCOMPARE(b.fillColor, a.fillColor);
        QCOMPARE(b.lineColor, a.lineColor);
        QCOMPARE(b.text, a.text);
        QCOMPARE(b.fontFamily, a.fontFamily);
        QCOMPARE(b.fontSize, a.fontSize);
        QCOMPARE(b.bold, a.bold);
        QCOMPARE(b.italic, a.italic);
        QCOMPARE(b.isInitial, a.isInitial);
        QCOMPARE(b.isFinal, a.isFinal);
    }
    QCOMPARE(back->connections.size(), blocks->connections.size());
    // The first connection is the one with every field set, so it is compared field by field with
    // the original.
    const DiagramConnection &c = back->connections.first();
    QCOMPARE(c.id, message.id);
    QCOMPARE(c.sourceId, message.sourceId);
    QCOMPARE(c.targetId, message.targetId);
    QCOMPARE(c.modelGuid, message.modelGuid);
    QCOMPARE(c.lineStyle, message.lineStyle);
    QCOMPARE(c.points, message.points);
    QCOMPARE(c.arrowHead, message.arrowHead);
    QCOMPARE(c.label, message.label);
    QCOMPARE(c.stereotypeHidden, true);
    QCOMPARE(reread->diagrams.at(1)->diagramType, DiagramType::InternalBlock);

    // Written again, the file is the same.
    QTemporaryDir again;
    // The package just read is exported, not the original. Equal files show that nothing was lost
    // on the way, including anything the comparisons above do not name.
    QVERIFY(exporter.exportSubsystem(reread, QDir(again.path())));
    QCOMPARE(maskTimestamp(readFile(again.filePath(QStringLiteral("Plant.json")))),
             maskTimestamp(readFile(dir.filePath(QStringLiteral("Plant.json")))));
}

// Runs without a GUI, although the diagram items use colours: those are plain values and need no
// window system.
QTEST_GUILESS_MAIN(TestJsonExporter)
#include "tst_jsonexporter.moc"
