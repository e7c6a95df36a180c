// Every exported file must be accepted by a DDS IDL compiler (Cyclone DDS "idlc").

#include "model/IdlExporter.h"

#include "TestSupport.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyEnumLiteral.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "parser/GuidIndex.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "parser/ProjectLoader.h"
#include "model/RhapsodyProject.h"

using namespace quillmar;

namespace {

// The type is in the package before it is returned, so callers go on filling it through the shared
// pointer. In this fixture a structure puts its members in the declaration text, while a typedef
// names its target in the base type. Arguments left out stay empty strings, which is how the
// fixture makes a typedef without a base.
RhapsodyType::Ptr addType(const RhapsodySubsystem::Ptr &p, TypeKind kind, const QString &name,
                          const QString &base = {}, const QString &declaration = {},
                          const QString &multiplicity = {})
{
    auto t = std::make_shared<RhapsodyType>();
    t->setKind(kind);
    t->name = name;
    t->baseType = base;
    t->declaration = declaration;
    t->multiplicity = multiplicity;
    p->addType(t);
    return t;
}

// Literals keep the order of the list. The enumeration already belongs to the package while they
// are added, and the returned pointer lets the caller set more, such as a description.
RhapsodyType::Ptr addEnum(const RhapsodySubsystem::Ptr &p, const QString &name,
                          const QStringList &literals)
{
    auto t = addType(p, TypeKind::Enumeration, name);
    for (const QString &l : literals)
        t->addLiteral(l);
    return t;
}

// The attribute belongs to nothing yet: the caller hands it to a class or to addUnion. With no
// subsystem given, the type reference holds just a name, and the exporter has to find the package
// that declares it.
RhapsodyAttribute::Ptr makeAttribute(const QString &name, const QString &type,
                                     const QString &subsystem = {},
                                     const QString &multiplicity = QStringLiteral("1"))
{
    auto a = std::make_shared<RhapsodyAttribute>();
    a->name = name;
    a->type.name = type;
    a->type.subsystem = subsystem;
    a->multiplicity = multiplicity;
    return a;
}

// The class is added empty. Its place in the package is the order of these calls, which the
// fixture uses to refer to a class that comes later.
RhapsodyClass::Ptr addClass(const RhapsodySubsystem::Ptr &p, const QString &name)
{
    auto c = std::make_shared<RhapsodyClass>();
    c->name = name;
    p->addClass(c);
    return c;
}

// Each pair is an argument name followed by its type. The type is plain text here, not a reference
// with name, package and GUID as attributes have, so a package can be given only inside the text,
// as in "Sensors::Mode". Calling this twice with one name gives two operations, not a merged one.
void addOperation(const RhapsodyClass::Ptr &c, const QString &name,
                  const QList<QPair<QString, QString>> &args)
{
    RhapsodyClass::OperationInfo op;
    op.name = name;
    for (const auto &a : args) {
        RhapsodyClass::OperationInfo::Argument arg;
        arg.name = a.first;
        arg.type = a.second;
        op.arguments.append(arg);
    }
    c->addOperation(op);
}

// A union's cases are child attributes that the union also lists by GUID as its aggregates. The
// GUID is therefore set before addAggregate reads it. Numbering starts at 1, so the first case of
// Reading gets "GUID Reading-case-1". Any GUID the attribute had is overwritten, so one attribute
// object cannot serve two unions.
RhapsodyType::Ptr addUnion(const RhapsodySubsystem::Ptr &p, const QString &name,
                           const QList<RhapsodyAttribute::Ptr> &cases)
{
    auto u = addType(p, TypeKind::Union, name);
    int n = 0;
    for (const RhapsodyAttribute::Ptr &a : cases) {
        a->guid = QStringLiteral("GUID %1-case-%2").arg(name).arg(++n);
        u->addChild(a);
        u->addAggregate(a->guid);
    }
    return u;
}

// The shared packages and three domains. The domains use each other's types (Tracks uses
// Sensors, Mission uses both) through package names, index GUIDs and qualified names,
// and the model holds the faults that once produced IDL no compiler accepts.
QList<RhapsodySubsystem::Ptr> buildFixture()
{
    auto primitive = std::make_shared<RhapsodySubsystem>();
    primitive->name = QStringLiteral("LDM_Primitive");
    // The base name is built from the digits of the type name: "Int16" without its first three
    // characters leaves "16", which gives "int16".
    for (const char *n : {"Int8", "Int16", "Int32", "Int64"})
        addType(primitive, TypeKind::Typedef, QString::fromLatin1(n),
                QStringLiteral("int%1").arg(QString::fromLatin1(n).mid(3)));
    // One more character is cut than for the signed types: "UInt16" from position 4 is "16",
    // giving "uint16". A cut at 3 would give "uintt16".
    for (const char *n : {"UInt8", "UInt16", "UInt32", "UInt64"})
        addType(primitive, TypeKind::Typedef, QString::fromLatin1(n),
                QStringLiteral("uint%1").arg(QString::fromLatin1(n).mid(4)));
    addType(primitive, TypeKind::Typedef, QStringLiteral("Float32"), QStringLiteral("float"));
    addType(primitive, TypeKind::Typedef, QStringLiteral("Float64"), QStringLiteral("double"));
    addType(primitive, TypeKind::Typedef, QStringLiteral("Double"), QStringLiteral("double"));
    addType(primitive, TypeKind::Typedef, QStringLiteral("Boolean"), QStringLiteral("boolean"));
    // Two of the strings are char with a multiplicity as their length, and LongString is based on
    // String with no length, so both ways of modelling text are in the export.
    addType(primitive, TypeKind::Typedef, QStringLiteral("ShortString"), QStringLiteral("char"),
            QString(), QStringLiteral("32"));
    addType(primitive, TypeKind::Typedef, QStringLiteral("MediumString"), QStringLiteral("char"),
            QString(), QStringLiteral("256"));
    addType(primitive, TypeKind::Typedef, QStringLiteral("LongString"), QStringLiteral("String"));
    addClass(primitive, QStringLiteral("TopLevel"));  // skipped in the shared packages

    auto common = std::make_shared<RhapsodySubsystem>();
    common->name = QStringLiteral("LDM_Common");
    // Members of a structure are one text, separated by semicolons, with none after the last.
    // Their types are already written in the exported form, package prefix P_ and suffix _PSM,
    // type prefix T_, and still have to lead to the package LDM_Primitive.
    addType(common, TypeKind::Structure, QStringLiteral("IdentifierType"), QString(),
            QStringLiteral("P_LDM_Primitive_PSM::T_UInt32 resourceId; "
                           "P_LDM_Primitive_PSM::T_UInt32 instanceId"));
    // The three typedefs name their base in three ways: with the model's package name, with no
    // package at all, and with the _PSM form of the package name. All three bases are declared in
    // LDM_Primitive.
    addType(common, TypeKind::Typedef, QStringLiteral("DateTimeType"),
            QStringLiteral("LDM_Primitive::Int64"));
    addType(common, TypeKind::Typedef, QStringLiteral("DurationType"), QStringLiteral("Double"));
    addType(common, TypeKind::Typedef, QStringLiteral("DescriptorType"),
            QStringLiteral("LDM_Primitive_PSM::LongString"));
    addEnum(common, QStringLiteral("HealthType"),
            {QStringLiteral("Normal"), QStringLiteral("Degraded"), QStringLiteral("Failed")});

    auto gva = std::make_shared<RhapsodySubsystem>();
    gva->name = QStringLiteral("GVA_Common");
    // This typedef has the same name as the type it is based on. The package in front of the base
    // is what keeps it from reading as a typedef of itself.
    addType(gva, TypeKind::Typedef, QStringLiteral("IdentifierType"),
            QStringLiteral("LDM_Common::IdentifierType"));
    addType(gva, TypeKind::Structure, QStringLiteral("MetadataType"), QString(),
            QStringLiteral("P_LDM_Common_PSM::T_DateTimeType timeOfDataGeneration; "
                           "P_LDM_Primitive_PSM::T_UInt32 sequenceNumber"));
    addEnum(gva, QStringLiteral("CommandResponseType"),
            {QStringLiteral("Accepted"), QStringLiteral("Rejected")});
    addClass(gva, QStringLiteral("TopLevel"));
    auto response = addClass(gva, QStringLiteral("CommandResponse"));
    response->addAttribute(makeAttribute(QStringLiteral("response"),
                                         QStringLiteral("CommandResponseType"),
                                         QStringLiteral("GVA_Common")));

    // The members use the built-in double and no package, so this package depends on none of the
    // others. Radar refers to Position from outside.
    auto geometry = std::make_shared<RhapsodySubsystem>();
    geometry->name = QStringLiteral("LDM_Geometry");
    addType(geometry, TypeKind::Structure, QStringLiteral("Position"), QString(),
            QStringLiteral("double latitude; double longitude"));

    auto sensors = std::make_shared<RhapsodySubsystem>();
    sensors->name = QStringLiteral("Sensors");
    sensors->description = QStringLiteral("Sensors */ and their modes\\");
    auto mode = addEnum(sensors, QStringLiteral("Mode"),
                        {QStringLiteral("Invalid"), QStringLiteral("Off"), QStringLiteral("off"),
                         QStringLiteral("Scan */ Track")});
    mode->description = QStringLiteral("Radar mode */ not the end");
    // Used before its declaration in the fixed order of kinds.
    addType(sensors, TypeKind::Structure, QStringLiteral("Sweep"), QString(),
            QStringLiteral("T_Speed rate; T_Range limit"));
    // Speed stands before Knots, on which it is based, and Sweep stands before both. IDL needs a
    // declaration before its use, so writing the types in model order would not compile.
    addType(sensors, TypeKind::Typedef, QStringLiteral("Speed"), QStringLiteral("T_Knots"));
    addType(sensors, TypeKind::Typedef, QStringLiteral("Knots"), QStringLiteral("Double"));
    addType(sensors, TypeKind::Typedef, QStringLiteral("Range"), QStringLiteral("double"));
    addType(sensors, TypeKind::Typedef, QStringLiteral("Samples"), QStringLiteral("T_Range"),
            QStringLiteral("sequence<T_Range>"));
    // The last two cases, "mode" and "Mode", clash when case is ignored, and both share their name
    // with the enumeration they hold. The type of "count" names no package, while the others point
    // to Sensors or use a built-in type.
    addUnion(sensors, QStringLiteral("Reading"),
             {makeAttribute(QStringLiteral("range"), QStringLiteral("Range"), QStringLiteral("Sensors")),
              makeAttribute(QStringLiteral("count"), QStringLiteral("Int32")),
              makeAttribute(QStringLiteral("temperature"), QStringLiteral("double")),
              makeAttribute(QStringLiteral("mode"), QStringLiteral("Mode"), QStringLiteral("Sensors")),
              makeAttribute(QStringLiteral("Mode"), QStringLiteral("Mode"), QStringLiteral("Sensors"))});
    // A union without cases has no valid IDL form, as the grammar asks for at least one case. The
    // package must still compile with this one in the model.
    addUnion(sensors, QStringLiteral("Nothing"), {});
    addType(sensors, TypeKind::Typedef, QStringLiteral("NoBase"));  // warning line only
    addType(sensors, TypeKind::Unspecified, QStringLiteral("Vague"));

    auto sensorBase = addClass(sensors, QStringLiteral("Sensor"));
    // An abstract class beside ordinary ones. The package Hollow below holds nothing but an
    // abstract class, which is the case where the whole package is passed over.
    sensorBase->modifier = ClassModifier::Abstract;

    auto radar = addClass(sensors, QStringLiteral("Radar"));
    radar->description = QStringLiteral("Radar */ with a comment end");
    auto radarId = makeAttribute(QStringLiteral("radarId"), QStringLiteral("Int32"));
    // The key stereotype is in lower case here and written "Key" on the track number further down,
    // so both spellings go through the exporter.
    radarId->addStereotype(QStringLiteral("key"));
    radar->addAttribute(radarId);
    // Spaces and brackets become underscores one by one: "max range (m)" turns into max_range__m_,
    // with two underscores for the space and the opening bracket, and then gets the prefix A_. The
    // warning for this name is expected in fixtureCompiles.
    auto range = makeAttribute(QStringLiteral("max range (m)"), QStringLiteral("Range"),
                               QStringLiteral("Sensors"));
    range->description = QStringLiteral("Metres, e.g. C:\\");
    radar->addAttribute(range);
    // An optional member, followed by an unbounded one. Together with the default of "1" they
    // cover the single, optional and many cases in one class.
    radar->addAttribute(makeAttribute(QStringLiteral("mode"), QStringLiteral("Mode"),
                                      QStringLiteral("Sensors"), QStringLiteral("0..1")));
    radar->addAttribute(makeAttribute(QStringLiteral("samples"), QStringLiteral("Range"),
                                      QStringLiteral("Sensors"), QStringLiteral("*")));
    radar->addAttribute(makeAttribute(QStringLiteral("where"), QStringLiteral("Position"),
                                      QStringLiteral("LDM_Geometry")));
    // Members are written with the prefix A_, so "sourceID" becomes "A_sourceID", the very name
    // that the next attribute already has in the model. The two must not end up as one member name
    // in the struct.
    radar->addAttribute(makeAttribute(QStringLiteral("sourceID"), QStringLiteral("Int32")));
    radar->addAttribute(makeAttribute(QStringLiteral("A_sourceID"), QStringLiteral("Int32")));
    // The type has the export prefix but no package. HealthType is declared in LDM_Common, so the
    // reference must be resolved by name across packages.
    radar->addAttribute(makeAttribute(QStringLiteral("health"), QStringLiteral("T_HealthType")));
    radar->addAttribute(makeAttribute(QStringLiteral("sweep"), QStringLiteral("Sweep"),
                                      QStringLiteral("Sensors")));
    // A class used before it is declared, found through the index.
    auto camRef = makeAttribute(QStringLiteral("camera"), QString());
    // The reference has an empty name and just a GUID. The index entry ties that GUID to the class
    // name Camera and to a file called Sensors.sbsx, from which name and package can be worked
    // out. The index is one object for the whole process, so the entry outlives this function.
    camRef->type.guid = QStringLiteral("GUID 5e550000-0000-4000-8000-00000000ca11");
    GuidIndex::instance().addEntry(camRef->type.guid, QStringLiteral("IClass"),
                                   QStringLiteral("Camera"), QStringLiteral("/model/Sensors.sbsx"));
    radar->addAttribute(camRef);
    // Two associations with no role, target or multiplicity set. Neither has a name to offer, and
    // two such members in one struct would clash if both were written alike.
    radar->addAssociation(RhapsodyClass::AssociationInfo());
    radar->addAssociation(RhapsodyClass::AssociationInfo());
    // IDL has no overloading, so the two operations named "start" cannot both be declared under
    // that name. The argument sourceID also repeats the name of an attribute of the same class.
    addOperation(radar, QStringLiteral("start"), {{QStringLiteral("power"), QStringLiteral("double")},
                                                   {QStringLiteral("sourceID"), QStringLiteral("Int32")}});
    addOperation(radar, QStringLiteral("start"), {{QStringLiteral("mode"), QStringLiteral("Mode")}});
    // Both argument types come from shared packages, GVA_Common and LDM_Common, and neither text
    // says so. The first has the T_ prefix and the second has not.
    addOperation(radar, QStringLiteral("report"),
                 {{QStringLiteral("status"), QStringLiteral("T_CommandResponseType")},
                  {QStringLiteral("when"), QStringLiteral("DateTimeType")}});

    auto camera = addClass(sensors, QStringLiteral("Camera"));
    camera->addAttribute(makeAttribute(QStringLiteral("zoom"), QStringLiteral("Float32")));

    auto tracks = std::make_shared<RhapsodySubsystem>();
    tracks->name = QStringLiteral("Tracks");
    addType(tracks, TypeKind::Typedef, QStringLiteral("TrackNumber"), QStringLiteral("UInt32"));
    // Gate makes Tracks depend on Sensors through a qualified name. A file that uses a type of
    // another package has to include that package's file.
    addType(tracks, TypeKind::Typedef, QStringLiteral("Gate"), QStringLiteral("Sensors::Range"));
    addUnion(tracks, QStringLiteral("Source"),
             {makeAttribute(QStringLiteral("range"), QStringLiteral("Range"), QStringLiteral("Sensors")),
              makeAttribute(QStringLiteral("number"), QStringLiteral("TrackNumber"),
                            QStringLiteral("Tracks"))});
    auto track = addClass(tracks, QStringLiteral("Track"));
    auto number = makeAttribute(QStringLiteral("number"), QStringLiteral("TrackNumber"),
                                QStringLiteral("Tracks"));
    number->addStereotype(QStringLiteral("Key"));
    track->addAttribute(number);
    auto sensorMode = makeAttribute(QStringLiteral("sensorMode"), QString());
    // As with Radar's camera, the type is known by GUID alone, but here it is an enumeration and
    // lies in another package than the class that uses it.
    sensorMode->type.guid = QStringLiteral("GUID 5e550000-0000-4000-8000-00000000a0de");
    GuidIndex::instance().addEntry(sensorMode->type.guid, QStringLiteral("IType"),
                                   QStringLiteral("Mode"), QStringLiteral("/model/Sensors.sbsx"));
    track->addAttribute(sensorMode);
    track->addAttribute(makeAttribute(QStringLiteral("gate"), QStringLiteral("Gate"),
                                      QStringLiteral("Tracks")));
    track->addAttribute(makeAttribute(QStringLiteral("info"), QStringLiteral("MetadataType")));
    // The association has a role and a multiplicity but no target GUID, so the member has a name
    // and no type to point to.
    RhapsodyClass::AssociationInfo seen;
    seen.role = QStringLiteral("seenBy");
    seen.multiplicity = QStringLiteral("1..*");
    track->addAssociation(seen);
    addOperation(track, QStringLiteral("drop"), {{QStringLiteral("why"), QStringLiteral("Sensors::Mode")}});

    auto mission = std::make_shared<RhapsodySubsystem>();
    mission->name = QStringLiteral("Mission");
    // The second case refers to a class by its exported name, C_Radar, while the first uses the
    // plain model name of a typedef.
    addUnion(mission, QStringLiteral("Tasking"),
             {makeAttribute(QStringLiteral("track"), QStringLiteral("TrackNumber"), QStringLiteral("Tracks")),
              makeAttribute(QStringLiteral("radar"), QStringLiteral("C_Radar"), QStringLiteral("Sensors"))});
    auto plan = addClass(mission, QStringLiteral("Plan"));
    plan->addAttribute(makeAttribute(QStringLiteral("due"), QStringLiteral("DateTimeType")));
    plan->addAttribute(makeAttribute(QStringLiteral("length"), QStringLiteral("DurationType")));
    plan->addAttribute(makeAttribute(QStringLiteral("label"), QStringLiteral("DescriptorType")));
    // The metaclass marks the type as a class, where other attributes here leave that open. With
    // "0..*" this is a list of class objects from another package.
    auto planned = makeAttribute(QStringLiteral("tracks"), QStringLiteral("Track"),
                                 QStringLiteral("Tracks"), QStringLiteral("0..*"));
    planned->type.metaclass = QStringLiteral("IClass");
    plan->addAttribute(planned);
    plan->addAttribute(makeAttribute(QStringLiteral("meta"), QStringLiteral("MetadataType")));
    // One operation uses both ways to qualify a type: the model's package name with the plain type
    // name, and the exported package name with the T_ prefix.
    addOperation(plan, QStringLiteral("assign"), {{QStringLiteral("track"), QStringLiteral("Tracks::TrackNumber")},
                                                   {QStringLiteral("gate"), QStringLiteral("Tracks_PSM::T_Gate")}});

    // Nothing in it would be declared: passed over.
    auto hollow = std::make_shared<RhapsodySubsystem>();
    hollow->name = QStringLiteral("Hollow");
    addClass(hollow, QStringLiteral("Abstract"))->modifier = ClassModifier::Abstract;

    // Eight packages are returned and seven files are expected, since Hollow gives none.
    return {primitive, common, gva, geometry, sensors, tracks, mission, hollow};
}

// The search goes through PATH and returns an empty string when there is no such program.
// initTestCase checks for that first, so the tests do not run with an empty program name.
QString idlcPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("idlc"));
}

// Runs idlc on every file of the folder; returns the failures with idlc's messages.
QStringList compileAll(const QString &folder, QStringList *compiled)
{
    // The C files that idlc generates go to a folder of their own, which is deleted on return. The
    // export folder keeps just what the exporter wrote.
    QTemporaryDir scratch;
    QStringList failures;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QProcess idlc;
        // Messages on the error channel are joined to the normal output, so the one readAll below
        // returns the compiler's complaints too.
        idlc.setProcessChannelMode(QProcess::MergedChannels);
        // The export folder is on the include path, because the files include each other by bare
        // name.
        idlc.start(idlcPath(), {QStringLiteral("-l"), QStringLiteral("c"), QStringLiteral("-o"),
                                scratch.path(), QStringLiteral("-I"), folder,
                                QDir(folder).filePath(file)});
        // The wait has no time limit. A compiler that cannot be started or crashes counts as a
        // failure just like one that returns a non-zero code.
        if (!idlc.waitForFinished(-1) || idlc.exitStatus() != QProcess::NormalExit
            || idlc.exitCode() != 0) {
            failures.append(file + QStringLiteral(": ") + QString::fromLocal8Bit(idlc.readAll()));
        }
        // The name is recorded whether or not the file compiled. The list says which files had
        // their turn, so a caller can check that none was left out and look at the failures
        // separately.
        compiled->append(file);
    }
    return failures;
}

QString readAll(const QString &path)
{
    // A file that cannot be opened reads as empty text, so a check for an expected line then fails
    // instead of crashing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every package, nested ones included, each before its own, as the window and `quillmar -e`
// export them.
QList<RhapsodySubsystem::Ptr> everyPackage(const QList<RhapsodySubsystem::Ptr> &list)
{
    // The exporter takes a flat list and this walk makes one: for A holding B, followed by C, the
    // result is A, B, C. An empty list ends the recursion.
    QList<RhapsodySubsystem::Ptr> packages;
    for (const RhapsodySubsystem::Ptr &package : list) {
        packages.append(package);
        packages += everyPackage(package->subsystems);
    }
    return packages;
}

} // namespace

// Each test exports into its own temporary folder and then runs idlc on the result. They differ in
// where the model comes from: built in code, loaded from the example project, or loaded from a
// fixture with standard library types.
class TestIdlExporterIdlc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fixtureCompiles();
    void exampleProjectCompiles();
    void standardLibraryProject();

private:
    // A member, not a local variable, because the isolated environment set up in initTestCase must
    // last until the final test has run.
    QTemporaryDir m_home;
};

void TestIdlExporterIdlc::initTestCase()
{
    // Qt Test calls init before each test function but not before initTestCase, so the guard
    // against warnings is set here as well.
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    // A missing compiler fails the setup, and Qt Test then runs none of the test functions. The
    // message names the package to install.
    QVERIFY2(!idlcPath().isEmpty(), "idlc not found (Debian package cyclonedds-tools)");
}

void TestIdlExporterIdlc::init()
{
    test::failOnUnexpectedWarnings();
    // Process-wide state such as the GUID index, which buildFixture fills, should not reach from
    // one test into the next.
    test::resetProcessState();
}

void TestIdlExporterIdlc::fixtureCompiles()
{
    const QList<RhapsodySubsystem::Ptr> packages = buildFixture();
    QTemporaryDir out;
    IdlExporter exporter;
    // Expected messages must be announced before the export that logs them, with their exact text.
    // Qt Test also fails the function if an announced message never comes, so these lines check
    // the warnings as well as silence them.
    QTest::ignoreMessage(QtWarningMsg, "IdlExporter: Literal of Mode \"Scan */ Track\" in package \"Sensors\" is "
                                       "not an IDL identifier; written as L_Mode__Scan____Track");
    QTest::ignoreMessage(QtWarningMsg, "IdlExporter: Attribute of Radar \"max range (m)\" in package \"Sensors\" "
                                       "is not an IDL identifier; written as A_max_range__m_");
    QCOMPARE(exporter.exportAll(packages, QDir(out.path())), 7);

    QStringList compiled;
    const QStringList failures = compileAll(out.path(), &compiled);
    // The names are in alphabetical order, as compileAll lists the folder, and not in the order of
    // export.
    QCOMPARE(compiled, (QStringList{"GVA_Common_PSM.idl", "LDM_Common_PSM.idl",
                                    "LDM_Geometry_PSM.idl", "LDM_Primitive_PSM.idl",
                                    "Mission_PSM.idl", "Sensors_PSM.idl", "Tracks_PSM.idl"}));
    for (const QString &file : compiled)
        QVERIFY2(!readAll(QDir(out.path()).filePath(file)).contains(QStringLiteral("MISSING TYPE")),
                 qPrintable(file));
    // The compiler's verdict comes last and joins all failures, so one run shows every file that
    // was rejected.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TestIdlExporterIdlc::exampleProjectCompiles()
{
    const QString projectFile = QStringLiteral(QUILLMAR_SOURCE_DIR)
        + QStringLiteral("/examples/VehicleLDM/VehicleLDM.rpyx");
    QVERIFY(QFile::exists(projectFile));
    ProjectLoader loader;
    // Loading the example logs a known warning. It has to be announced before loadProject, or the
    // guard set in init would fail the test.
    test::expectExampleProfileWarning();
    QVERIFY2(loader.loadProject(projectFile), qPrintable(loader.lastError()));
    QVERIFY(loader.project());
    // The project holds just its top-level packages here, so the nested ones are brought into the
    // list before the export.
    const QList<RhapsodySubsystem::Ptr> packages = everyPackage(loader.project()->subsystems);
    QTemporaryDir out;
    IdlExporter exporter;
    const int written = exporter.exportAll(packages, QDir(out.path()));
    QCOMPARE(written, 9);
    QVERIFY(exporter.exportedOperationCount > 0);

    QStringList compiled;
    const QStringList failures = compileAll(out.path(), &compiled);
    // Equal numbers show that each file the exporter counted is in the folder and was given to the
    // compiler.
    QCOMPARE(compiled.size(), written);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Attribute, argument and typedef types of the C++ standard library as a Rhapsody project
// holds them: handles into the package "std" of a project-local profile, handles into a
// "std" the project does not hold, and declarations written in place; and a generated
// model's typedefs of void and of a pointer to void.
void TestIdlExporterIdlc::standardLibraryProject()
{
    ProjectLoader loader;
    QVERIFY2(loader.loadProject(test::fixturePath(QStringLiteral("rhapsody/stdtypes/StdTypes.rpyx"))),
             qPrintable(loader.lastError()));
    const QList<RhapsodySubsystem::Ptr> packages = everyPackage(loader.project()->subsystems);

    QTemporaryDir out;
    const QDir dir(out.path());
    IdlExporter exporter;
    // The warnings contain the full path of the file in the temporary folder, so their text can be
    // built only now, not written as a constant.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("IdlExporter: %1 with 3 unresolved types (/* MISSING TYPE */), "
                                                   "first: A_set, A_shared, A_unknown")
                                        .arg(dir.filePath(QStringLiteral("Gaps_PSM.idl")))));
    for (const char *name : {"UnknownType", "Opaque"}) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("IdlExporter: Type \"%1\" in package \"Generated\" is declared "
                                                       "as void, which IDL has no type for: not written; members "
                                                       "of that type are marked /* MISSING TYPE */")
                                            .arg(QLatin1String(name))));
    }
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("IdlExporter: %1 with 3 unresolved types (/* MISSING TYPE */), "
                                                   "first: T_Alias, A_thing, A_opaque")
                                        .arg(dir.filePath(QStringLiteral("Generated_PSM.idl")))));
    QTest::ignoreMessage(QtWarningMsg,
                         "IdlExporter: Type \"UnknownType\" in package \"Pointers\" is declared as void *, which IDL "
                         "has no type for: not written; members of that type are marked /* MISSING TYPE */");
    QCOMPARE(exporter.exportAll(packages, dir), 9);
    QStringList passedOver;
    for (const IdlExporter::PassedOver &p : std::as_const(exporter.passedOver))
        passedOver << p.package + QStringLiteral(": ") + p.reason;
    // Nine packages are written and two are passed over, each with its own reason: one has nothing
    // to declare, the other is the standard library itself, whose types are mapped to IDL types
    // where they are used.
    QCOMPARE(passedOver, (QStringList{"CppStd: no classes or types", "std: C++ standard library"}));

    const QStringList written = dir.entryList({QStringLiteral("*.idl")}, QDir::Files, QDir::Name);
    // The sort is by character code, so "GVA" stands before "Gaps": a capital V comes before a
    // small a.
    QCOMPARE(written, (QStringList{"GVA_Common_PSM.idl", "Gaps_PSM.idl", "Generated_PSM.idl",
                                   "LDM_Common_PSM.idl", "LDM_Primitive_PSM.idl", "Pointers_PSM.idl",
                                   "Stations_PSM.idl", "Tracks_PSM.idl", "Wide_PSM.idl"}));
    // Every file included is one the run wrote.
    static const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)\"$"),
                                            QRegularExpression::MultilineOption);
    for (const QString &file : written) {
        const QString text = readAll(dir.filePath(file));
        // The pattern is anchored to whole lines and captures the name between the quotes, so each
        // include line of the file gives one name to look up.
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString included = it.next().captured(1);
            QVERIFY2(written.contains(included), qPrintable(file + QStringLiteral(" includes ") + included));
        }
    }

    // Each entry maps a file to lines it must contain. Whole lines are compared, indentation
    // included: three spaces for a typedef, six for a struct member. The order of the lines in the
    // file is not checked.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("Stations_PSM.idl"),
         {"#include \"Tracks_PSM.idl\"", "   typedef sequence<string> T_Names;",
          "   typedef sequence<double> T_Samples;", "   typedef T_Samples T_Window[8];",
          "      string A_name;", "      sequence<C_StationData> A_readings;",
          "      sequence<C_StationData> A_history;", "      sequence<P_Tracks_PSM::C_Track> A_tracks;",
          "      sequence<string> A_labels;", "      double A_corners[2][3];",
          "      C_StationData A_grid[4];", "      string A_text;", "      sequence<C_StationData> A_items;"}},
        // The installed idlc reads neither wstring nor map: these lines are checked, not compiled.
        {QStringLiteral("Wide_PSM.idl"),
         {"#include \"Stations_PSM.idl\"", "#include \"Tracks_PSM.idl\"", "      wstring A_text;",
          "      map<int32, P_Stations_PSM::C_StationData> A_byId;",
          "      map<string, P_Tracks_PSM::C_Track> A_byName;"}},
        {QStringLiteral("Gaps_PSM.idl"),
         {"      /* MISSING TYPE */ A_set;", "      /* MISSING TYPE */ A_shared;",
          "      /* MISSING TYPE */ A_unknown;", "      double A_fine;"}},
        {QStringLiteral("Generated_PSM.idl"),
         {"   typedef /* MISSING TYPE */ T_Alias;", "      /* MISSING TYPE */ A_thing;",
          "      /* MISSING TYPE */ A_opaque;", "      int32 A_count;"}},
        // A typedef of void * is not written: the rest of the package compiles.
        {QStringLiteral("Pointers_PSM.idl"), {"   typedef int32 T_Count;", "      T_Count A_count;"}}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList lines = readAll(dir.filePath(it.key())).split(QLatin1Char('\n'));
        for (const QString &line : it.value())
            QVERIFY2(lines.contains(line), qPrintable(it.key() + QStringLiteral(": ") + line));
        // No trace of the C++ names may remain anywhere in the text, comments included. This is a
        // plain substring search, so a model name containing "std" or "void" would also fail it.
        QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QLatin1String("std")), qPrintable(it.key()));
        QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QLatin1String("void")), qPrintable(it.key()));
        QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QLatin1String("T_UnknownType")), qPrintable(it.key()));
    }

    // The rest compiles.
    QTemporaryDir checkedOnly;
    // These three files are moved away because compileAll takes every .idl file in the folder: one
    // uses types that the compiler cannot read, the other two contain gaps. The files that stay
    // cannot include them, as idlc would no longer find them.
    for (const char *file : {"Wide_PSM.idl", "Gaps_PSM.idl", "Generated_PSM.idl"})
        QVERIFY(QFile::rename(dir.filePath(file), QDir(checkedOnly.path()).filePath(file)));
    QStringList compiled;
    const QStringList failures = compileAll(out.path(), &compiled);
    // Nine files were written and three moved, so six are left to compile.
    QCOMPARE(compiled, (QStringList{"GVA_Common_PSM.idl", "LDM_Common_PSM.idl", "LDM_Primitive_PSM.idl",
                                    "Pointers_PSM.idl", "Stations_PSM.idl", "Tracks_PSM.idl"}));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// The tests need an application object but no windows, hence the variant without GUI. The class is
// defined in this source file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestIdlExporterIdlc)
#include "tst_idlexporter_idlc.moc"
