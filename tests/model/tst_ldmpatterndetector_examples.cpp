// Runs the pattern detector over the example Rhapsody project shipped in examples/.

#include "model/LdmPatternDetector.h"
#include "model/LdmPatternText.h"

#include "TestSupport.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/ProjectLoader.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quillmar;

// Loads the VehicleLDM example project, runs LdmPatternDetector over it, and compares the results
// with values written out by hand. Before each test function, init loads the project again into
// m_project, and each test then analyses it with a detector of its own. Expected values name
// classes by placeholders, which expand turns into GUIDs by looking them up in m_project, so a
// project must be loaded before expand is called. One test pins every pattern record in order; the
// other checks the lookups built on those records.
class TestLdmPatternDetectorExamples : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta-object: initTestCase runs once before everything,
    // init before each test function. A failure in initTestCase skips all the tests, a failure in
    // init only the test that follows it.
    void initTestCase();
    void init();

    void patternsOfExampleProject();
    void queriesOnExampleProject();

private:
    // Returns null when loading fails; init turns that into a test failure, so the test bodies use
    // m_project without checking it.
    RhapsodyProject::Ptr loadExample();
    // Replaces every {Domain/Class} with that class's GUID and every {Domain} with the package's.
    QString expand(const QString& text) const;

    // A member rather than a local because QTemporaryDir deletes its directory when destroyed, and
    // the isolated environment has to last for the whole run.
    QTemporaryDir m_tmp;
    RhapsodyProject::Ptr m_project;
};

namespace {

using test::render;
using test::typeTag;

// Keeps the order of the records, so comparisons against the result check order as well as
// content.
QStringList names(const QList<LdmPatternInstance>& records)
{
    QStringList result;
    for (const LdmPatternInstance& r : records)
        result << r.name;
    return result;
}

} // namespace

void TestLdmPatternDetectorExamples::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_tmp));
}

void TestLdmPatternDetectorExamples::init()
{
    // Set again here although initTestCase does it too, so that it is in force for each test
    // function and for the load below.
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
    m_project = loadExample();
    QVERIFY(m_project);
}

RhapsodyProject::Ptr TestLdmPatternDetectorExamples::loadExample()
{
    ProjectLoader loader;
    // Joined by the compiler from adjacent literals, so QUILLMAR_SOURCE_DIR must be defined as a
    // quoted string.
    const QString path = QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
    // Has to come before loadProject, so that the expectation is already in place when the load
    // emits its warning.
    test::expectExampleProfileWarning();
    if (!loader.loadProject(path)) {
        qWarning() << "cannot load" << path << loader.lastError();
        return nullptr;
    }
    return loader.project();
}

QString TestLdmPatternDetectorExamples::expand(const QString& text) const
{
    // Group 1 is the domain and the optional group 2 the class: {Sensors/Camera} gives "Sensors"
    // and "Camera", {Sensors} leaves group 2 empty. Only letters and underscores match, so a
    // placeholder whose name holds a digit would stay in the text unexpanded.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_]+)(?:/([A-Za-z_]+))?\\}"));
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Copies the plain text between the previous placeholder and this one. For "a {Sensors} b"
        // the match spans 2 to 11, so "a " is copied here and " b" by the final return.
        result += text.mid(last, match.capturedStart() - last);
        const RhapsodySubsystem::Ptr domain = m_project->findSubsystem(match.captured(1));
        // Stays in place when the domain or the class is not found, giving for example "<missing
        // {Sensors/Foo}>", which patternsOfExampleProject searches for.
        QString guid = QStringLiteral("<missing %1>").arg(match.captured(0));
        if (domain && match.captured(2).isEmpty())
            guid = domain->guid;
        else if (domain && domain->findClass(match.captured(2)))
            guid = domain->findClass(match.captured(2))->guid;
        result += guid;
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

void TestLdmPatternDetectorExamples::patternsOfExampleProject()
{
    LdmPatternDetector detector;
    detector.analyzeProject(m_project);

    // One line per record, in the format of test::render: type tag, name, description, element
    // GUIDs, element names, primary GUID, secondary GUID, domain GUID, domain name, metadata.
    // Fields that do not apply stay empty but keep their separators: a DDD line has no elements,
    // and a CPR line has no single domain. Order matters, since the lists are compared index by
    // index: domain by domain, with the cross-domain records last.
    QStringList expected{
        // Vehicle_Platform
        "SPEC | Vehicle + Vehicle_Specification | Actual class 'Vehicle' is linked to specification class "
        "'Vehicle_Specification' | {Vehicle_Platform/Vehicle},{Vehicle_Platform/Vehicle_Specification} | "
        "Vehicle,Vehicle_Specification | {Vehicle_Platform/Vehicle} | {Vehicle_Platform/Vehicle_Specification} | "
        "{Vehicle_Platform} | Vehicle_Platform | supportedAttributes=amphibiousCapable, nbcProtectionSupported",
        "SPEC | Engine + Engine_Specification | Actual class 'Engine' is linked to specification class "
        "'Engine_Specification' | {Vehicle_Platform/Engine},{Vehicle_Platform/Engine_Specification} | "
        "Engine,Engine_Specification | {Vehicle_Platform/Engine} | {Vehicle_Platform/Engine_Specification} | "
        "{Vehicle_Platform} | Vehicle_Platform | supportedAttributes=hybridCapable",
        "GEN | Vehicle extends TopLevel | Specific class 'Vehicle' specializes generic class 'TopLevel' | "
        "{Vehicle_Platform/Vehicle},{GVA_Common/TopLevel} | Vehicle,TopLevel | {Vehicle_Platform/Vehicle} | "
        "{GVA_Common/TopLevel} | {Vehicle_Platform} | Vehicle_Platform | ",
        "GEN | Tracked_Vehicle extends Vehicle | Specific class 'Tracked_Vehicle' specializes generic class "
        "'Vehicle' | {Vehicle_Platform/Tracked_Vehicle},{Vehicle_Platform/Vehicle} | Tracked_Vehicle,Vehicle | "
        "{Vehicle_Platform/Tracked_Vehicle} | {Vehicle_Platform/Vehicle} | {Vehicle_Platform} | Vehicle_Platform | ",
        "COMPAT | Compatible_Power_Source | Compatibility class 'Compatible_Power_Source' defines compatible "
        "equipment relationships | {Vehicle_Platform/Compatible_Power_Source} | Compatible_Power_Source | "
        "{Vehicle_Platform/Compatible_Power_Source} |  | {Vehicle_Platform} | Vehicle_Platform | ",
        "COMP | Vehicle composes Engine | Parent class 'Vehicle' composes child class 'Engine' | "
        "{Vehicle_Platform/Vehicle},{Vehicle_Platform/Engine} | Vehicle,Engine | {Vehicle_Platform/Vehicle} | "
        "{Vehicle_Platform/Engine} | {Vehicle_Platform} | Vehicle_Platform | ",
        "IFACE | Vehicle_Control_Interface | Interface class 'Vehicle_Control_Interface' defines required "
        "operations | {Vehicle_Platform/Vehicle_Control_Interface} | Vehicle_Control_Interface | "
        "{Vehicle_Platform/Vehicle_Control_Interface} |  | {Vehicle_Platform} | Vehicle_Platform | operationCount=2",
        "DDD | Vehicle_Platform (Data-Driven) | Domain 'Vehicle_Platform' uses metaclasses for data-driven "
        "configuration. Can be configured via domain dataset XML files. |  |  |  |  | {Vehicle_Platform} | "
        "Vehicle_Platform | metaclassIndicators=4;specificationCount=2",
        // Sensors; the composition inside its nested Sensor_Fusion package is not examined.
        "SPEC | Laser_Range_Finder + Laser_Range_Finder_Specification | Actual class 'Laser_Range_Finder' is linked "
        "to specification class 'Laser_Range_Finder_Specification' | "
        "{Sensors/Laser_Range_Finder},{Sensors/Laser_Range_Finder_Specification} | "
        "Laser_Range_Finder,Laser_Range_Finder_Specification | {Sensors/Laser_Range_Finder} | "
        "{Sensors/Laser_Range_Finder_Specification} | {Sensors} | Sensors | supportedAttributes=eyeSafeCapable",
        "SPEC | Camera + Camera_Specification | Actual class 'Camera' is linked to specification class "
        "'Camera_Specification' | {Sensors/Camera},{Sensors/Camera_Specification} | Camera,Camera_Specification | "
        "{Sensors/Camera} | {Sensors/Camera_Specification} | {Sensors} | Sensors | "
        "supportedAttributes=thermalSupported",
        "GEN | Laser_Range_Finder extends Sensor | Specific class 'Laser_Range_Finder' specializes generic class "
        "'Sensor' | {Sensors/Laser_Range_Finder},{Sensors/Sensor} | Laser_Range_Finder,Sensor | "
        "{Sensors/Laser_Range_Finder} | {Sensors/Sensor} | {Sensors} | Sensors | ",
        "GEN | Camera extends Sensor | Specific class 'Camera' specializes generic class 'Sensor' | "
        "{Sensors/Camera},{Sensors/Sensor} | Camera,Sensor | {Sensors/Camera} | {Sensors/Sensor} | {Sensors} | "
        "Sensors | ",
        "COMPAT | Sensor_Compatibility | Compatibility class 'Sensor_Compatibility' defines compatible equipment "
        "relationships | {Sensors/Sensor_Compatibility} | Sensor_Compatibility | {Sensors/Sensor_Compatibility} | "
        " | {Sensors} | Sensors | ",
        "DDD | Sensors (Data-Driven) | Domain 'Sensors' uses metaclasses for data-driven configuration. Can be "
        "configured via domain dataset XML files. |  |  |  |  | {Sensors} | Sensors | "
        "metaclassIndicators=3;specificationCount=2",
        // Navigation
        "COMP | Navigation_System composes Position_Fix | Parent class 'Navigation_System' composes child class "
        "'Position_Fix' | {Navigation/Navigation_System},{Navigation/Position_Fix} | Navigation_System,Position_Fix | "
        "{Navigation/Navigation_System} | {Navigation/Position_Fix} | {Navigation} | Navigation | ",
        // Across domains; TopLevel takes no part.
        "CPR | Vehicle (CPR) | Entity 'Vehicle' appears in domains: Vehicle_Platform, Sensors, Navigation | "
        "{Vehicle_Platform/Vehicle},{Sensors/Vehicle_CP},{Navigation/Vehicle_CP} | Vehicle,Vehicle_CP,Vehicle_CP | "
        "{Vehicle_Platform/Vehicle} |  |  |  | domains=Vehicle_Platform, Sensors, Navigation",
        "CPR | Sensor (CPR) | Entity 'Sensor' appears in domains: Sensors, Navigation | "
        "{Sensors/Sensor},{Navigation/Sensor_CP} | Sensor,Sensor_CP | {Sensors/Sensor} |  |  |  | "
        "domains=Sensors, Navigation",
    };
    for (QString& line : expected)
        line = expand(line);
    // Reports a class or domain that the project lacks as such, before it can show up as a
    // puzzling GUID mismatch in the comparison below.
    QVERIFY2(!expected.join(QLatin1Char('\n')).contains(QLatin1String("<missing")),
             qPrintable(expected.join(QLatin1Char('\n'))));

    QStringList actual;
    for (const LdmPatternInstance& r : detector.patterns)
        actual << render(r);
    // QCOMPARE on lists reports only the first difference, so the full rendered output is printed
    // to show all of them at once.
    if (actual != expected)
        qWarning().noquote() << "actual:\n" << actual.join(QLatin1Char('\n'));
    QCOMPARE(actual, expected);

    // The size check comes first because QCOMPARE leaves the function on failure, and first() must
    // not be called on an empty list. The build set package contributes no line to the table
    // above.
    QCOMPARE(detector.buildSetPackages.size(), 1);
    QCOMPARE(detector.buildSetPackages.first(), m_project->findSubsystem(QStringLiteral("Vehicle_Build_Set")));
}

void TestLdmPatternDetectorExamples::queriesOnExampleProject()
{
    LdmPatternDetector detector;
    detector.analyzeProject(m_project);
    detector.analyzeProject(m_project);   // as the context builder does: no duplicates
    // 8 records from Vehicle_Platform, 6 from Sensors, 1 from Navigation and 2 across domains. If
    // the second analysis added to the first, this would be 34.
    QCOMPARE(detector.patterns.size(), 17);

    const QString vehicle = expand(QStringLiteral("{Vehicle_Platform/Vehicle}"));
    const QString vehicleSpec = expand(QStringLiteral("{Vehicle_Platform/Vehicle_Specification}"));
    QCOMPARE(detector.specificationFor(vehicle), vehicleSpec);
    QCOMPARE(detector.actualFor(vehicleSpec), vehicle);
    // One entry per SPEC record in each direction: Vehicle, Engine, Laser_Range_Finder and Camera.
    QCOMPARE(detector.actualToSpec.size(), 4);
    QCOMPARE(detector.specToActual.size(), 4);

    // The class asked about is left out of its own result, and the others follow the domain order
    // of the CPR record.
    QCOMPARE(detector.counterpartsOf(vehicle),
             (QStringList{expand(QStringLiteral("{Sensors/Vehicle_CP}")),
                          expand(QStringLiteral("{Navigation/Vehicle_CP}"))}));
    // The lookup works from any member of the group, not just from the primary class.
    QCOMPARE(detector.counterpartsOf(expand(QStringLiteral("{Navigation/Sensor_CP}"))),
             QStringList{expand(QStringLiteral("{Sensors/Sensor}"))});
    // Every member has its own entry: three for Vehicle and two for Sensor.
    QCOMPARE(detector.counterparts.size(), 5);

    // An element matches in whichever role it has: Sensor is the generic class in the first two
    // records and a member of the group in the third. Results keep the order of detector.patterns.
    QCOMPARE(names(detector.patternsForElement(expand(QStringLiteral("{Sensors/Sensor}")))),
             (QStringList{"Laser_Range_Finder extends Sensor", "Camera extends Sensor", "Sensor (CPR)"}));
    QCOMPARE(names(detector.patternsForElement(vehicle)),
             (QStringList{"Vehicle + Vehicle_Specification", "Vehicle extends TopLevel",
                          "Tracked_Vehicle extends Vehicle", "Vehicle composes Engine", "Vehicle (CPR)"}));
    // Several records have empty GUID fields, such as the primary of a DDD record; an empty query
    // must not match them.
    QVERIFY(detector.patternsForElement(QString()).isEmpty());

    QVERIFY(detector.isDataDrivenDomain(m_project->findSubsystem(QStringLiteral("Sensors"))));
    QVERIFY(detector.isDataDrivenDomain(m_project->findSubsystem(QStringLiteral("Vehicle_Platform"))));
    // Navigation is the negative case: it yields a composition but no DDD record.
    QVERIFY(!detector.isDataDrivenDomain(m_project->findSubsystem(QStringLiteral("Navigation"))));
    QCOMPARE(names(detector.patternsOfType(CompositionPattern)),
             (QStringList{"Vehicle composes Engine", "Navigation_System composes Position_Fix"}));
}

// Supplies a main that creates a QCoreApplication, so the test needs no display. The moc include
// below is required because the Q_OBJECT class is declared in this .cpp rather than in a header.
QTEST_GUILESS_MAIN(TestLdmPatternDetectorExamples)

#include "tst_ldmpatterndetector_examples.moc"
