/*
 * Checks the pattern detector against small projects written in a line-based text language. The
 * builder turns such a text into packages, classes, attributes and associations, the detector
 * analyses them, and the tests compare its records, GUID maps, class index, build set list and log
 * lines with literal values. Records are rendered to one string each, so a failing row shows every
 * field. The debug log is caught through a global pointer that is set only while a collector
 * object lives. Warnings are turned into failures before each test, and a malformed model or a
 * missing fixture ends the run.
 */
#include "model/LdmPatternDetector.h"
#include "model/LdmPatternText.h"

#include "TestSupport.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QFile>
#include <QMetaType>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quillmar;

namespace {

// Builds a project from a compact description, one command per line (or separated by ';'):
//   package <path> [guid=G] [stereo=a,b]     path "Outer/Inner" nests; the parent must exist
//   class <name> [guid=G] [base=G]... [stereo=a,b] [ops=N]
//   attr <name>[,<name>...]                    on the last class
//   assoc [to=G] [comp] [role=R]               on the last class
//   nullclass / nullpackage                    a null entry in the current package / the project
// A GUID or package guid defaults to the name; guid= gives an empty one; '@' stands for "GUID ".
RhapsodyProject::Ptr buildProject(const QString& text, QString* error = nullptr)
{
    auto project = std::make_shared<RhapsodyProject>();
    project->name = QStringLiteral("Demo");
    QHash<QString, RhapsodySubsystem::Ptr> packages;
    RhapsodySubsystem::Ptr package;
    RhapsodyClass::Ptr cls;

    // Returns a null project so that a parsing branch can store the message and leave in one
    // return statement.
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return RhapsodyProject::Ptr();
    };
    // Applies to option values only, not to class or package names: guid=@r becomes "GUID r",
    // while a class named with '@' would keep it. The argument is taken by value because replace()
    // changes the string in place.
    auto value = [](QString v) { return v.replace(QLatin1Char('@'), QLatin1String("GUID ")); };

    // Empty parts are dropped, so a trailing ';' or a blank line is harmless, and a part of blanks
    // only is skipped by the token check below.
    static const QRegularExpression separators(QStringLiteral("[;\\n]"));
    for (const QString& rawLine : text.split(separators, Qt::SkipEmptyParts)) {
        const QStringList tokens = rawLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (tokens.isEmpty())
            continue;
        const QString command = tokens.first();
        // Each key holds a list, so a repeated option keeps its order: base=Unit base=missing
        // base=Sensor gives three entries. An option written as guid= gives a list with one empty
        // string, which differs from a missing option and so overrides the default.
        QHash<QString, QStringList> options;
        QStringList flags;
        // An assoc line has no name, so its options start at the second token, while the other
        // commands carry their name there and start at the third. Tokens without '=' become flags,
        // such as comp.
        for (const QString& token : tokens.mid(command == QLatin1String("assoc") ? 1 : 2)) {
            const qsizetype eq = token.indexOf(QLatin1Char('='));
            if (eq < 0)
                flags << token;
            else
                options[token.left(eq)] << value(token.mid(eq + 1));
        }
        const QString arg = tokens.value(1);

        if (command == QLatin1String("package")) {
            // For "S/N" the slash is at 1, so the name is "N" and the parent path "S". Without a
            // slash the index is -1, and mid(0) takes the whole text as the name of a top-level
            // package.
            const qsizetype slash = arg.lastIndexOf(QLatin1Char('/'));
            auto pkg = std::make_shared<RhapsodySubsystem>();
            pkg->name = arg.mid(slash + 1);
            // The default is the last part of the path, not the path itself, so "A/N" and "B/N"
            // would both get the GUID "N".
            pkg->guid = options.contains(QStringLiteral("guid")) ? options.value(QStringLiteral("guid")).first()
                                                                 : pkg->name;
            if (options.contains(QStringLiteral("stereo")))
                pkg->stereotypes = options.value(QStringLiteral("stereo")).first().split(QLatin1Char(','));
            if (slash < 0) {
                project->addSubsystem(pkg);
            } else {
                // Packages are looked up by their full path, so a parent must be declared on an
                // earlier line. A missing one is an error here instead of a silently misplaced
                // package.
                const RhapsodySubsystem::Ptr parent = packages.value(arg.left(slash));
                if (!parent)
                    return fail(QStringLiteral("no parent for ") + arg);
                parent->addSubsystem(pkg);
            }
            packages.insert(arg, pkg);
            package = pkg;
            // Forgetting the last class makes an attr or assoc line that directly follows a
            // package line fail, instead of landing on a class of the previous package.
            cls.reset();
        } else if (command == QLatin1String("nullpackage")) {
            // Goes directly into the list, and the current package stays the same, so later class
            // lines still belong to the package before the null entry.
            project->subsystems.append(nullptr);
        } else if (command == QLatin1String("class") || command == QLatin1String("nullclass")) {
            if (!package)
                return fail(QStringLiteral("class outside a package"));
            if (command == QLatin1String("nullclass")) {
                package->classes.append(nullptr);
                // The last real class stays current, so attributes after a nullclass line still go
                // to the class before it.
                continue;
            }
            cls = std::make_shared<RhapsodyClass>();
            cls->name = arg;
            cls->guid = options.contains(QStringLiteral("guid")) ? options.value(QStringLiteral("guid")).first()
                                                                 : arg;
            // Without base= the list is empty. With base= and nothing after it, the list holds one
            // empty GUID, which the row for an empty base relies on.
            cls->baseClassGuids = options.value(QStringLiteral("base"));
            if (options.contains(QStringLiteral("stereo")))
                cls->stereotypes = options.value(QStringLiteral("stereo")).first().split(QLatin1Char(','));
            // Only the number of operations matters to these tests, so they are made up as op0,
            // op1 and so on. A value that is no number counts as 0.
            const int ops = options.value(QStringLiteral("ops"), {QStringLiteral("0")}).first().toInt();
            for (int i = 0; i < ops; ++i) {
                RhapsodyClass::OperationInfo op;
                op.name = QStringLiteral("op%1").arg(i);
                cls->addOperation(op);
            }
            package->addClass(cls);
        } else if (command == QLatin1String("attr")) {
            if (!cls)
                return fail(QStringLiteral("attr outside a class"));
            for (const QString& name : arg.split(QLatin1Char(','))) {
                auto attribute = std::make_shared<RhapsodyAttribute>();
                attribute->name = name;
                // Built from the class name, for example "Radar.range", so classes of the same
                // name in two packages have equal attribute GUIDs.
                attribute->guid = cls->name + QLatin1Char('.') + name;
                cls->addAttribute(attribute);
            }
        } else if (command == QLatin1String("assoc")) {
            if (!cls)
                return fail(QStringLiteral("assoc outside a class"));
            RhapsodyClass::AssociationInfo info;
            // A missing to= or role= becomes an empty string, which lets a row describe an
            // association without a target or without a role.
            info.targetGuid = options.value(QStringLiteral("to"), {QString()}).first();
            info.role = options.value(QStringLiteral("role"), {QString()}).first();
            info.isComposition = flags.contains(QStringLiteral("comp"));
            cls->addAssociation(info);
        } else {
            return fail(QStringLiteral("unknown command ") + command);
        }
    }
    return project;
}

// Ends the whole run on a malformed model, so that a typing error in a test text is not mistaken
// for a wrong detector result.
RhapsodyProject::Ptr project(const QString& text)
{
    QString error;
    RhapsodyProject::Ptr result = buildProject(text, &error);
    if (!result)
        qFatal("bad test project: %s", qPrintable(error));
    return result;
}

using test::render;
using test::typeTag;

QStringList renderAll(const QList<LdmPatternInstance>& records)
{
    QStringList lines;
    for (const LdmPatternInstance& r : records)
        lines << render(r);
    return lines;
}

QStringList names(const QList<LdmPatternInstance>& records)
{
    QStringList result;
    for (const LdmPatternInstance& r : records)
        result << r.name;
    return result;
}

QStringList packageNames(const QList<RhapsodySubsystem::Ptr>& packages)
{
    QStringList result;
    for (const RhapsodySubsystem::Ptr& p : packages)
        result << p->name;
    return result;
}

// Collects debug output so tests can check the log lines exactly, or their absence.
QStringList* g_messages = nullptr;
// A message handler is a plain function and cannot carry state, hence the global list pointer.
// While it is installed, messages that are not debug output are dropped and not handed to the
// previous handler, so a warning raised in that time goes unseen.
void collectMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (g_messages && type == QtDebugMsg)
        g_messages->append(message);
}

// The handler is installed before the pointer is set, and the pointer is cleared before the old
// handler returns. The null check in the handler covers both gaps, and nothing is written to the
// list once it is being destroyed. Use one collector at a time: a second one would clear the
// shared pointer when it ends, and the first would stop collecting.
struct MessageCollector
{
    QStringList messages;
    QtMessageHandler previous;
    MessageCollector() : previous(qInstallMessageHandler(collectMessages)) { g_messages = &messages; }
    ~MessageCollector()
    {
        g_messages = nullptr;
        qInstallMessageHandler(previous);
    }
};

// A missing fixture ends the run, since an empty text would build a valid project without packages
// and fail later in a misleading way.
QString fixture(const QString& name)
{
    QFile file(test::fixturePath(QStringLiteral("ldm/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Takes the detector through a slot, as the property panel does.
class DetectorReceiver : public QObject
{
    Q_OBJECT
public:
    LdmPatternDetector* received = nullptr;
public slots:
    // The namespace is spelled out in the parameter because moc records the type as written, and
    // the call by name further down must give the same text in Q_ARG.
    void setDetector(quillmar::LdmPatternDetector* detector) { received = detector; }
};

class TestLdmPatternDetector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row, so no row
    // inherits process state from the one before.
    void init();

    void typeTexts_data();
    void typeTexts();

    void rules_data();
    void rules();
    void recordOrder();

    void specificationMaps();
    void counterpartMap();
    void counterpartOrderIsStable();
    void classIndex();

    void patternsForElement_data();
    void patternsForElement();
    void patternsOfType();
    void isDataDrivenDomain();

    void nameRules_data();
    void nameRules();
    void classRules();

    void isBuildSetPackage_data();
    void isBuildSetPackage();
    void buildSetOrder();

    void analyzeTwiceGivesNoDuplicates();
    void analysisReplacesEarlierResults();
    void nullProjectLeavesDetectorEmpty();
    void nullEntriesAreSkipped();
    void clearEmptiesEverything();
    void debugLines();

    void knownToMetaTypeSystem();

private:
    // A member, so that the directory given to the isolated environment lasts for all tests and is
    // removed with the test object.
    QTemporaryDir m_home;
};

void TestLdmPatternDetector::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
}

void TestLdmPatternDetector::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

void TestLdmPatternDetector::typeTexts_data()
{
    // The type is passed as a plain int so that the rows can include 7 and -1, which must give
    // "Unknown" with an empty description. The rows also fix the number behind each pattern type,
    // so reordering the enum breaks them.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("specification") << 0 << "Specification Pattern"
        << "An Actual class linked to a Specification class in a 1:1 relationship. The Specification contains "
           "equipment capabilities and supported features.";
    QTest::newRow("counterpart") << 1 << "Counterpart Relationship"
        << "Classes representing the same real-world entity across different domains. Linked by counterpart "
           "associations in a Build Set.";
    QTest::newRow("generic-specific") << 2 << "Generic-Specific Pattern"
        << "A generic domain class specialized by specific domain classes within a composite domain (e.g., "
           "Tactical_Sensor specialized by Laser_Range_Finder).";
    QTest::newRow("compatibility") << 3 << "Compatibility Pattern"
        << "Classes representing compatible equipment relationships.";
    QTest::newRow("composition") << 4 << "Composition Pattern"
        << "A composition relationship combining child class(es) into a parent class for more efficient storage "
           "and messaging.";
    QTest::newRow("data-driven") << 5 << "Data-Driven Domain"
        << "A domain using metaclasses that can be configured with domain dataset XML files rather than "
           "requiring code changes.";
    QTest::newRow("interface") << 6 << "Interface Class"
        << QString::fromUtf8("A class with \xC2\xABinterface\xC2\xBB stereotype defining required operations.");
    QTest::newRow("seven") << 7 << "Unknown" << QString();
    QTest::newRow("negative") << -1 << "Unknown" << QString();
}

void TestLdmPatternDetector::typeTexts()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const auto type = static_cast<LdmPatternType>(value);
    QCOMPARE(LdmPatternDetector::patternTypeName(type), name);
    QCOMPARE(LdmPatternDetector::patternTypeDescription(type), description);
}

void TestLdmPatternDetector::rules_data()
{
    // The fields of an expected line, divided by " | ", are: type tag, record name, description,
    // element GUIDs, element names, first GUID, second GUID, domain GUID, domain name and
    // properties. A field that a rule does not fill stays blank but keeps its dividers, as in the
    // data-driven rows, which have no elements.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("expected");

    const QString specDesc = QStringLiteral("Actual class '%1' is linked to specification class '%2'");

    // Specification rule.
    QTest::newRow("specification class: linked by capability attributes")
        << "package S; class Radar; class Radar_Specification; attr range,rangeSupported,name,trackCapable"
        << QStringList{"SPEC | Radar + Radar_Specification | " + specDesc.arg("Radar", "Radar_Specification")
                       + " | Radar,Radar_Specification | Radar,Radar_Specification | Radar | Radar_Specification"
                         " | S | S | supportedAttributes=rangeSupported, trackCapable"};
    // "SupportedBy" contains the word but does not end with it, and there is no association
    // either. A matching name alone is therefore not enough for a pair.
    QTest::newRow("specification class: without link")
        << "package S; class Radar; class Radar_Specification; attr range,SupportedBy" << QStringList{};
    // Both spellings exist, and the one with the underscore is taken although it is declared
    // later. The property shows the choice, since it lists bCapable and not aSupported.
    QTest::newRow("specification class: underscore form wins")
        << "package S; class Radar; class RadarSpecification; attr aSupported; class Radar_Specification; attr bCapable"
        << QStringList{"SPEC | Radar + Radar_Specification | " + specDesc.arg("Radar", "Radar_Specification")
                       + " | Radar,Radar_Specification | Radar,Radar_Specification | Radar | Radar_Specification"
                         " | S | S | supportedAttributes=bCapable"};
    QTest::newRow("specification class: plain form by association, no property")
        << "package S; class Radar; assoc to=RadarSpecification; class RadarSpecification"
        << QStringList{"SPEC | Radar + RadarSpecification | " + specDesc.arg("Radar", "RadarSpecification")
                       + " | Radar,RadarSpecification | Radar,RadarSpecification | Radar | RadarSpecification"
                         " | S | S | "};
    // Here both kinds of link are present, an association and a capability attribute, so only the
    // name rules the pair out. The name check in isSpecificationNameOf does accept this ending, so
    // the two must not be swapped for each other.
    QTest::newRow("specification class: definition is not a specification")
        << "package S; class Radar; assoc to=Radar_Definition; class Radar_Definition; attr xSupported"
        << QStringList{};
    // The target is "GUID b" and the class has "b", which count as equal once the prefix is
    // removed. The record still shows each GUID as its class declares it: "GUID a,b".
    QTest::newRow("specification class: association target with prefix, class without")
        << "package S guid=@s; class Radar guid=@a; assoc to=@b; class Radar_Specification guid=b"
        << QStringList{"SPEC | Radar + Radar_Specification | " + specDesc.arg("Radar", "Radar_Specification")
                       + " | GUID a,b | Radar,Radar_Specification | GUID a | b | GUID s | S | "};
    QTest::newRow("specification class: association target without prefix, class with")
        << "package S; class Radar guid=a; assoc to=b; class Radar_Specification guid=@b"
        << QStringList{"SPEC | Radar + Radar_Specification | " + specDesc.arg("Radar", "Radar_Specification")
                       + " | a,GUID b | Radar,Radar_Specification | a | GUID b | S | S | "};
    // The link may run in either direction. Here the specification points at "a", which matches
    // Radar's "GUID a".
    QTest::newRow("specification class: association from the specification back")
        << "package S; class Radar guid=@a; class Radar_Specification guid=b; assoc to=a"
        << QStringList{"SPEC | Radar + Radar_Specification | " + specDesc.arg("Radar", "Radar_Specification")
                       + " | GUID a,b | Radar,Radar_Specification | GUID a | b | S | S | "};
    QTest::newRow("specification class: unrelated association does not link")
        << "package S; class Radar; assoc to=Other; class Radar_Specification; class Other" << QStringList{};
    // The association's target and the specification's GUID are both empty. Comparing them as
    // plain strings would make a false link.
    QTest::newRow("specification class: empty target does not link to a class without GUID")
        << "package S; class Radar; assoc; class Radar_Specification guid=" << QStringList{};
    // The names fit and the attribute would link them, but the class on the actual side has a
    // specification name itself and is therefore passed over.
    QTest::newRow("specification class: definition class is never an actual class")
        << "package S; class RadarDefinition; class RadarDefinition_Specification; attr xSupported"
        << QStringList{};
    QTest::newRow("specification class: classes of nested packages are not examined")
        << "package S; package S/N; class Radar; class Radar_Specification; attr xSupported" << QStringList{};

    // Generic-specific rule.
    const QString genDesc = QStringLiteral("Specific class '%1' specializes generic class '%2'");
    // Records follow the order of the base list, Unit and then Sensor, although Sensor is declared
    // first. The base that resolves to no class is left out without ending the search.
    QTest::newRow("gen two bases in base order, unresolved one skipped")
        << "package S; class Sensor; class Unit; class Radar base=Unit base=missing base=Sensor"
        << QStringList{"GEN | Radar extends Unit | " + genDesc.arg("Radar", "Unit")
                           + " | Radar,Unit | Radar,Unit | Radar | Unit | S | S | ",
                       "GEN | Radar extends Sensor | " + genDesc.arg("Radar", "Sensor")
                           + " | Radar,Sensor | Radar,Sensor | Radar | Sensor | S | S | "};
    // The record takes the GUID from the generic class that was found, "GUID g", and not the text
    // "g" from the base list. Compositions do the opposite and keep the association's own text.
    QTest::newRow("gen base without prefix, generic with prefix")
        << "package S; class Sensor guid=@g; class Radar base=g"
        << QStringList{"GEN | Radar extends Sensor | " + genDesc.arg("Radar", "Sensor")
                       + " | Radar,GUID g | Radar,Sensor | Radar | GUID g | S | S | "};
    QTest::newRow("gen base with prefix, generic without")
        << "package S; class Sensor guid=g; class Radar base=@g"
        << QStringList{"GEN | Radar extends Sensor | " + genDesc.arg("Radar", "Sensor")
                       + " | Radar,g | Radar,Sensor | Radar | g | S | S | "};
    // Classes are found across packages, but the record belongs to the domain of the specific
    // class, B.
    QTest::newRow("gen generic in another domain")
        << "package A; class Sensor; package B; class Radar base=Sensor"
        << QStringList{"GEN | Radar extends Sensor | " + genDesc.arg("Radar", "Sensor")
                       + " | Radar,Sensor | Radar,Sensor | Radar | Sensor | B | B | "};
    // "guid:" has the same length as "GUID ". Cutting five characters without comparing them would
    // turn "guid:abc" into "abc" and find Sensor.
    QTest::newRow("gen other five-character prefix is not stripped")
        << "package S; class Sensor guid=abc; class Radar base=guid:abc" << QStringList{};
    // Cutting five characters from "abc" would leave an empty string, and the class index does
    // hold a class without GUID under the empty key. The base must therefore not be shortened
    // unless it has the prefix.
    QTest::newRow("gen short base does not hit a class without GUID")
        << "package S; class Sensor guid=; class Radar base=abc" << QStringList{};
    QTest::newRow("gen empty base does not hit a class without GUID")
        << "package S; class Sensor guid=; class Radar base=" << QStringList{};
    QTest::newRow("gen generic in nested package is not indexed")
        << "package S; class Radar base=Sensor; package S/N; class Sensor" << QStringList{};

    // Compatibility rule.
    const QString compatDesc = QStringLiteral("Compatibility class '%1' defines compatible equipment relationships");
    // Either "Compatible_" at the start or "Compatibility" inside the name is enough, with case
    // respected, so compatible_Sensor gives nothing. Such a record has one element, which leaves
    // the second GUID blank.
    QTest::newRow("compat prefix and substring, not lower case")
        << "package S; class Compatible_Sensor; class compatible_Sensor; class SensorCompatibilityInfo"
        << QStringList{"COMPAT | Compatible_Sensor | " + compatDesc.arg("Compatible_Sensor")
                           + " | Compatible_Sensor | Compatible_Sensor | Compatible_Sensor |  | S | S | ",
                       "COMPAT | SensorCompatibilityInfo | " + compatDesc.arg("SensorCompatibilityInfo")
                           + " | SensorCompatibilityInfo | SensorCompatibilityInfo | SensorCompatibilityInfo"
                             " |  | S | S | "};

    // Composition rule.
    const QString compDesc = QStringLiteral("Parent class '%1' composes child class '%2'");
    // Repeated associations each give a record, so two come out for Engine. The one without comp
    // is ignored. The target zz has no class, so its role "wheel" stands in for the name while its
    // GUID is kept. The records show "e" as written on the association, although the class has
    // "GUID e".
    QTest::newRow("comp resolved, unresolved, repeated, plain association ignored")
        << "package S; class Engine guid=@e; class Vehicle guid=v; assoc to=e comp role=engine; assoc to=e comp;"
           "assoc to=Engine role=plain; assoc to=@zz comp role=wheel"
        << QStringList{"COMP | Vehicle composes Engine | " + compDesc.arg("Vehicle", "Engine")
                           + " | v,e | Vehicle,Engine | v | e | S | S | ",
                       "COMP | Vehicle composes Engine | " + compDesc.arg("Vehicle", "Engine")
                           + " | v,e | Vehicle,Engine | v | e | S | S | ",
                       "COMP | Vehicle composes wheel | " + compDesc.arg("Vehicle", "wheel")
                           + " | v,GUID zz | Vehicle,wheel | v | GUID zz | S | S | "};
    QTest::newRow("comp child in another domain")
        << "package A; class Engine guid=@e; package B; class Vehicle; assoc to=@e comp role=r"
        << QStringList{"COMP | Vehicle composes Engine | " + compDesc.arg("Vehicle", "Engine")
                       + " | Vehicle,GUID e | Vehicle,Engine | Vehicle | GUID e | B | B | "};
    // A target "GUID e" is not retried as "e", unlike a base class in the generic-specific rule,
    // so the child counts as unresolved and the role "motor" is used.
    QTest::newRow("comp no third lookup without the prefix")
        << "package S; class Engine guid=e; class Vehicle; assoc to=@e comp role=motor"
        << QStringList{"COMP | Vehicle composes motor | " + compDesc.arg("Vehicle", "motor")
                       + " | Vehicle,GUID e | Vehicle,motor | Vehicle | GUID e | S | S | "};
    QTest::newRow("comp unresolved without role")
        << "package S; class Vehicle; assoc to=x comp"
        << QStringList{"COMP | Vehicle composes  | " + compDesc.arg("Vehicle", "")
                       + " | Vehicle,x | Vehicle, | Vehicle | x | S | S | "};
    // The empty target would hit Engine under the empty key of the class index. The role name
    // "engine" in lower case shows that no lookup result was used.
    QTest::newRow("comp empty target names the role, not a class without GUID")
        << "package S; class Engine guid=; class Vehicle; assoc comp role=engine"
        << QStringList{"COMP | Vehicle composes engine | " + compDesc.arg("Vehicle", "engine")
                       + " | Vehicle, | Vehicle,engine | Vehicle |  | S | S | "};

    // Interface rule.
    const QString ifaceDesc = QStringLiteral("Interface class '%1' defines required operations");
    // The stereotype is compared without regard to case and may stand anywhere in the list. A
    // class without operations is still reported, with a count of 0.
    QTest::newRow("iface any capitalisation")
        << "package S; class Ctl stereo=INTERFACE ops=2; class Plain stereo=block; class Svc stereo=x,interface"
        << QStringList{"IFACE | Ctl | " + ifaceDesc.arg("Ctl") + " | Ctl | Ctl | Ctl |  | S | S | operationCount=2",
                       "IFACE | Svc | " + ifaceDesc.arg("Svc") + " | Svc | Svc | Svc |  | S | S | operationCount=0"};

    // Data-driven rule.
    const QString dddDesc = QStringLiteral(
        "Domain '%1' uses metaclasses for data-driven configuration. Can be configured via domain dataset XML files.");
    // This is the smallest domain that qualifies: two specification classes and two indicator
    // attributes in total. The _Definition ending counts as a specification here, unlike in the
    // pairing rule.
    QTest::newRow("ddd two specifications with one indicator each")
        << "package Sens guid=@p; class A_Specification; attr sensorTypeName; class B_Definition; attr historySize"
        << QStringList{"DDD | Sens (Data-Driven) | " + dddDesc.arg("Sens")
                       + " |  |  |  |  | GUID p | Sens | metaclassIndicators=2;specificationCount=2"};
    // The first class gives 3 indicators: TypeNamePollingInterval, x_typeName and
    // pollingInterval2. The second gives 2, because an attribute holding three of the words still
    // counts once. Class C is no specification class, so its historySize adds nothing, and the
    // total is 5.
    QTest::newRow("ddd counts attributes once, all four words")
        << "package S; class A_Specification; attr TypeNamePollingInterval,x_typeName,pollingInterval2,nothing;"
           "class B_Specification; attr myhistorySize,TypeName_pollingInterval_historySize;"
           "class C; attr historySize"
        << QStringList{"DDD | S (Data-Driven) | " + dddDesc.arg("S")
                       + " |  |  |  |  | S | S | metaclassIndicators=5;specificationCount=2"};
    // Three indicators do not make up for the missing second specification class. The next row
    // shows the reverse, two such classes with one indicator.
    QTest::newRow("ddd one specification class")
        << "package S; class A_Specification; attr aTypeName,bTypeName,cTypeName" << QStringList{};
    QTest::newRow("ddd one indicator in total")
        << "package S; class A_Specification; attr aTypeName; class B_Specification; attr other" << QStringList{};
    // ASpecification lacks the underscore, so only one specification class is left and the domain
    // falls below the limit.
    QTest::newRow("ddd suffix without underscore does not count")
        << "package S; class ASpecification; attr aTypeName; class B_Specification; attr bTypeName" << QStringList{};
    QTest::newRow("ddd indicator test is case-sensitive")
        << "package S; class A_Specification; attr typename; class B_Specification; attr PollingInterval"
        << QStringList{};

    // Counterpart rule.
    const QString cprDesc = QStringLiteral("Entity '%1' appears in domains: %2");
    // The _CP ending is removed to get the entity name, so Radar and Radar_CP form one group. The
    // first member supplies the first GUID, and the domain fields stay blank because the record
    // spans several packages.
    QTest::newRow("cpr across two domains")
        << "package Sensors; class Radar guid=r1; package Vehicle; class Radar_CP guid=r2"
        << QStringList{"CPR | Radar (CPR) | " + cprDesc.arg("Radar", "Sensors, Vehicle")
                       + " | r1,r2 | Radar,Radar_CP | r1 |  |  |  | domains=Sensors, Vehicle"};
    QTest::newRow("cpr same package only")
        << "package S; class Radar; class Radar_CP" << QStringList{};
    QTest::newRow("cpr three domains")
        << "package A; class Radar guid=a; package B; class Radar guid=b; package C; class Radar guid=c"
        << QStringList{"CPR | Radar (CPR) | " + cprDesc.arg("Radar", "A, B, C")
                       + " | a,b,c | Radar,Radar,Radar | a |  |  |  | domains=A, B, C"};
    // The domains follow the member list one for one, so A appears twice for a1 and a2. The group
    // still needs classes from at least two packages, as the row for a single package shows.
    QTest::newRow("cpr domain listed once per member")
        << "package A; class Radar guid=a1; class Radar_CP guid=a2; package B; class Radar guid=b"
        << QStringList{"CPR | Radar (CPR) | " + cprDesc.arg("Radar", "A, A, B")
                       + " | a1,a2,b | Radar,Radar_CP,Radar | a1 |  |  |  | domains=A, A, B"};
    // Each package has three candidates, and only the _Definition classes form a group. Both
    // spellings of the specification ending are left out.
    QTest::newRow("cpr specifications take no part, definitions do")
        << "package A; class Radar_Specification guid=a1; class RadarSpecification guid=a2; class Radar_Definition guid=a3;"
           "package B; class Radar_Specification guid=b1; class RadarSpecification guid=b2; class Radar_Definition guid=b3"
        << QStringList{"CPR | Radar_Definition (CPR) | " + cprDesc.arg("Radar_Definition", "A, B")
                       + " | a3,b3 | Radar_Definition,Radar_Definition | a3 |  |  |  | domains=A, B"};
    // The name ends in _CP and not in Specification, so the class is let in. The exclusion looks
    // at the full name, before _CP is removed for grouping.
    QTest::newRow("cpr specification with counterpart ending")
        << "package A; class X_Specification_CP guid=a; package B; class X_Specification_CP guid=b"
        << QStringList{"CPR | X_Specification (CPR) | " + cprDesc.arg("X_Specification", "A, B")
                       + " | a,b | X_Specification_CP,X_Specification_CP | a |  |  |  | domains=A, B"};
    QTest::newRow("cpr TopLevel excluded, Toplevel not")
        << "package A; class TopLevel guid=t1; class Toplevel guid=l1; package B; class TopLevel guid=t2;"
           "class Toplevel guid=l2"
        << QStringList{"CPR | Toplevel (CPR) | " + cprDesc.arg("Toplevel", "A, B")
                       + " | l1,l2 | Toplevel,Toplevel | l1 |  |  |  | domains=A, B"};
    QTest::newRow("cpr nested packages take no part")
        << "package A; class Radar guid=a; package A/N; class Radar guid=n; package B; package B/M; class Radar guid=m"
        << QStringList{};
}

void TestLdmPatternDetector::rules()
{
    QFETCH(QString, model);
    QFETCH(QStringList, expected);

    LdmPatternDetector detector;
    detector.analyzeProject(project(model));
    const QStringList actual = renderAll(detector.patterns);
    // QCOMPARE on lists reports only the first differing index, so both lists are printed in full
    // beforehand. The warnings appear only in a test that is about to fail anyway.
    if (actual != expected) {
        qWarning().noquote() << "actual:\n" << actual.join(QLatin1Char('\n'));
        qWarning().noquote() << "expected:\n" << expected.join(QLatin1Char('\n'));
    }
    QCOMPARE(actual, expected);
    // The two lists run in parallel, one name for each GUID. Unresolved children must keep an
    // entry in both, even when the GUID or the name is empty.
    for (const LdmPatternInstance& r : detector.patterns)
        QCOMPARE(r.elementGuids.size(), r.elementNames.size());
}

void TestLdmPatternDetector::recordOrder()
{
    // Two domains in which every rule finds something; the counterparts come last.
    LdmPatternDetector detector;
    detector.analyzeProject(project(fixture(QStringLiteral("all_rules.txt"))));
    // Within a package the rules run in a fixed order: specification, generic-specific,
    // compatibility, composition, interface, data-driven. Then the next package follows.
    // Counterparts need the classes of all packages, so they can only come after the last one.
    const QStringList expected{
        "SPEC Radar + Radar_Specification",
        "SPEC Lidar + Lidar_Specification",
        "GEN Radar extends Sensor",
        "GEN Lidar extends Sensor",
        "COMPAT Compatible_Mount",
        "COMPAT MountCompatibility",
        "COMP Radar composes Antenna",
        "COMP Sensor composes Housing",
        "IFACE Radar",
        "IFACE Sensor",
        "DDD Sensors (Data-Driven)",
        "SPEC Pump + Pump_Specification",
        "GEN Pump extends Sensor",
        "COMPAT Compatible_Hose",
        "COMP Pump composes Hose",
        "IFACE Pump",
        "DDD Hydraulics (Data-Driven)",
        "CPR Radar (CPR)",
        "CPR Hose (CPR)",
        "CPR Antenna (CPR)",
    };
    QStringList actual;
    for (const LdmPatternInstance& r : detector.patterns)
        actual << typeTag(r.type) + QLatin1Char(' ') + r.name;
    QCOMPARE(actual, expected);
    QCOMPARE(packageNames(detector.buildSetPackages), QStringList{QStringLiteral("Hydraulics_BuildSet")});
}

void TestLdmPatternDetector::specificationMaps()
{
    LdmPatternDetector detector;
    // There are three pairs but only two actual GUIDs, since "GUID r" is used in both packages.
    // Package S maps it to "GUID rs" and package T then replaces that with "GUID rs2". In the
    // other direction each specification has its own key, so all three entries remain.
    detector.analyzeProject(project(
        "package S; class Radar guid=@r; class Radar_Specification guid=@rs; attr xSupported;"
        "class Lidar guid=l; assoc to=ls; class LidarSpecification guid=ls;"
        "package T; class Radar guid=@r; assoc to=@rs2; class Radar_Specification guid=@rs2"));

    QCOMPARE(detector.actualToSpec.size(), 2);
    QCOMPARE(detector.actualToSpec.value("GUID r"), QString("GUID rs2"));   // later pair wins
    QCOMPARE(detector.actualToSpec.value("l"), QString("ls"));
    QCOMPARE(detector.specToActual.size(), 3);
    QCOMPARE(detector.specToActual.value("GUID rs"), QString("GUID r"));
    QCOMPARE(detector.specToActual.value("GUID rs2"), QString("GUID r"));
    QCOMPARE(detector.specToActual.value("ls"), QString("l"));

    QCOMPARE(detector.specificationFor("l"), QString("ls"));
    QCOMPARE(detector.actualFor("ls"), QString("l"));
    // Each lookup works in its own direction only, so a specification's GUID is unknown to
    // specificationFor. Unknown and null GUIDs give a null string.
    QCOMPARE(detector.specificationFor("ls"), QString());
    QCOMPARE(detector.actualFor("l"), QString());
    QCOMPARE(detector.specificationFor("missing"), QString());
    QCOMPARE(detector.actualFor(QString()), QString());
}

void TestLdmPatternDetector::counterpartMap()
{
    LdmPatternDetector detector;
    detector.analyzeProject(project(
        "package A; class Radar guid=a; package B; class Radar_CP guid=b; package C; class Radar guid=c;"
        "package D; class Solo guid=s"));
    // Only a, b and c have entries. Solo forms a group of one class and gets none, and asking for
    // it gives an empty list, just like an unknown GUID.
    QCOMPARE(detector.counterparts.size(), 3);
    QCOMPARE(detector.counterpartsOf("a"), (QStringList{"b", "c"}));
    QCOMPARE(detector.counterpartsOf("b"), (QStringList{"a", "c"}));
    QCOMPARE(detector.counterpartsOf("c"), (QStringList{"a", "b"}));
    QCOMPARE(detector.counterpartsOf("s"), QStringList());
    QCOMPARE(detector.counterpartsOf("missing"), QStringList());

    // Same package only: no entries at all.
    detector.analyzeProject(project("package S; class Radar guid=a; class Radar_CP guid=b"));
    QVERIFY(detector.counterparts.isEmpty());

    // Members sharing a GUID never list themselves.
    detector.analyzeProject(project("package A; class Radar guid=x; package B; class Radar guid=x;"
                                    "package C; class Radar guid=y"));
    // The group holds x, x and y. Both members with GUID x add the others to the same key, so y is
    // entered twice, while y itself collects both x members. Duplicates are kept, but a GUID is
    // not entered under itself.
    QCOMPARE(detector.counterpartsOf("x"), (QStringList{"y", "y"}));
    QCOMPARE(detector.counterpartsOf("y"), (QStringList{"x", "x"}));
}

void TestLdmPatternDetector::counterpartOrderIsStable()
{
    // Groups come out in the order their first class was met, whatever the hash order.
    QString model;
    QStringList expected;
    for (const char* name : {"Zulu", "Alpha", "Mike", "Bravo", "Yankee", "Charlie", "Xray", "Delta"}) {
        // Each P_ package adds the first member of a group plus a Shared_ class that has no
        // partner. The partners come in the Q_ packages of the second loop, so all groups are open
        // at once before any is complete.
        model += QStringLiteral("package P_%1; class %1 guid=a%1; class Shared_%1 guid=s%1;").arg(name);
        expected << QStringLiteral("%1 (CPR)").arg(name);
    }
    for (const char* name : {"Zulu", "Alpha", "Mike", "Bravo", "Yankee", "Charlie", "Xray", "Delta"})
        model += QStringLiteral("package Q_%1; class %1_CP guid=b%1;").arg(name);

    LdmPatternDetector detector;
    detector.analyzeProject(project(model));
    // The names are deliberately not in alphabetical order, so neither a sorted map nor a hash
    // would give this sequence by design.
    QCOMPARE(names(detector.patternsOfType(CounterpartRelationship)), expected);
}

void TestLdmPatternDetector::classIndex()
{
    LdmPatternDetector detector;
    RhapsodyProject::Ptr p = project(
        "package A; class First guid=@dup; class Bare guid=bare; class NoGuid guid=;"
        "package A/N_BuildSet; class Nested guid=nested;"
        "package B; class Second guid=@dup");
    detector.analyzeProject(p);

    // The four keys are "GUID dup", "dup", "bare" and the empty string. A GUID with the prefix is
    // entered in both forms, one without it only as it stands. A later class takes over both keys
    // of an earlier one with the same GUID.
    QCOMPARE(detector.classesByGuid.size(), 4);
    QCOMPARE(detector.classesByGuid.value("GUID dup")->name, QString("Second"));   // met last
    QCOMPARE(detector.classesByGuid.value("dup")->name, QString("Second"));
    QCOMPARE(detector.classesByGuid.value("bare")->name, QString("Bare"));
    QVERIFY(!detector.classesByGuid.contains("GUID bare"));
    // A class without GUID is indexed too, which is why the rules must not look up an empty target
    // or base.
    QCOMPARE(detector.classesByGuid.value(QString())->name, QString("NoGuid"));
    QVERIFY(!detector.classesByGuid.contains("nested"));

    // Shared ownership keeps classes and build sets alive after the project is gone, until clear.
    const std::weak_ptr<RhapsodyClass> bare = detector.classesByGuid.value("bare");
    const std::weak_ptr<RhapsodySubsystem> buildSet = detector.buildSetPackages.value(0);
    // Drops the test's own reference to the project, so what is still alive below is held by the
    // detector.
    p.reset();
    QVERIFY(!bare.expired());
    QVERIFY(!buildSet.expired());
    detector.clear();
    QVERIFY(bare.expired());
    QVERIFY(buildSet.expired());
}

void TestLdmPatternDetector::patternsForElement_data()
{
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QStringList>("expected");

    // The records come in the order in which they were found. A class is matched as either side of
    // a record, so Sensor turns up below both as a generic class and as a counterpart.
    QTest::newRow("actual class") << "GUID r" << QStringList{"Radar + Radar_Specification", "Radar extends Sensor",
                                                             "Radar composes Antenna", "Radar"};
    QTest::newRow("specification class") << "GUID rs" << QStringList{"Radar + Radar_Specification"};
    QTest::newRow("generic class") << "GUID g" << QStringList{"Radar extends Sensor", "Sensor (CPR)"};
    QTest::newRow("unresolved composition target") << "ant" << QStringList{"Radar composes Antenna"};
    // Matching is exact here: "r" does not find "GUID r", although the detection rules treat the
    // two forms as equal.
    QTest::newRow("no exact prefix match") << "r" << QStringList{};
    QTest::newRow("case-sensitive") << "guid r" << QStringList{};
    QTest::newRow("counterpart member") << "g2" << QStringList{"Sensor (CPR)"};
    // A data-driven record names its package in the domain field and lists no elements, so the
    // package's GUID leads to nothing.
    QTest::newRow("domain GUID gives nothing") << "S" << QStringList{};
    QTest::newRow("unknown") << "nobody" << QStringList{};
    // Several records have blank GUID fields, such as the second GUID of the interface record. An
    // empty search text must not match them.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestLdmPatternDetector::patternsForElement()
{
    QFETCH(QString, guid);
    QFETCH(QStringList, expected);

    LdmPatternDetector detector;
    detector.analyzeProject(project(
        "package S; class Sensor guid=@g; class Radar guid=@r base=g stereo=interface; assoc to=ant comp role=Antenna;"
        "class Radar_Specification guid=@rs; attr aSupported;"
        "class A_Specification guid=; attr xTypeName; class B_Specification guid=; attr yTypeName;"
        "package T; class Sensor guid=g2"));
    // One record from each of six rules: the Radar pair, Radar extends Sensor, Radar composes
    // Antenna, the interface Radar, the data-driven domain S and the counterpart Sensor. No class
    // is named Antenna, so "ant" stays unresolved and the role gives the name.
    QCOMPARE(detector.patterns.size(), 6);
    QCOMPARE(names(detector.patternsForElement(guid)), expected);
}

void TestLdmPatternDetector::patternsOfType()
{
    LdmPatternDetector detector;
    detector.analyzeProject(project(
        "package S; class Compatible_A; class B stereo=interface; class Compatible_C;"
        "package T; class Compatible_D"));
    QCOMPARE(names(detector.patternsOfType(CompatibilityPattern)),
             (QStringList{"Compatible_A", "Compatible_C", "Compatible_D"}));
    QCOMPARE(names(detector.patternsOfType(InterfaceClass)), QStringList{"B"});
    QVERIFY(detector.patternsOfType(SpecificationPattern).isEmpty());
    // A number outside the known types finds no record and gives an empty list.
    QVERIFY(detector.patternsOfType(static_cast<LdmPatternType>(9)).isEmpty());
}

void TestLdmPatternDetector::isDataDrivenDomain()
{
    LdmPatternDetector detector;
    // Data has two specification classes with one indicator each and just qualifies. Plain has one
    // of each and does not.
    const RhapsodyProject::Ptr p = project(
        "package Data guid=@d; class A_Specification; attr aTypeName; class B_Specification; attr bTypeName;"
        "package Plain guid=@p; class A_Specification; attr aTypeName");
    detector.analyzeProject(p);
    QVERIFY(detector.isDataDrivenDomain(p->findSubsystem("Data")));
    QVERIFY(!detector.isDataDrivenDomain(p->findSubsystem("Plain")));
    QVERIFY(!detector.isDataDrivenDomain(nullptr));

    // Matched by GUID, not by object.
    auto twin = std::make_shared<RhapsodySubsystem>();
    // This package was not part of the analysed project and has no classes, so the answer can only
    // come from the stored records. The GUID must match exactly: "GUID d" is found and "d" is not.
    twin->guid = QStringLiteral("GUID d");
    QVERIFY(detector.isDataDrivenDomain(twin));
    twin->guid = QStringLiteral("d");
    QVERIFY(!detector.isDataDrivenDomain(twin));
}

void TestLdmPatternDetector::nameRules_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("specificationOf");

    // All four endings are accepted, with and without the underscore. The rest of the name must
    // match in full and in case, and nothing may follow the ending.
    QTest::newRow("underscore specification") << "Radar" << "Radar_Specification" << true;
    QTest::newRow("plain specification") << "Radar" << "RadarSpecification" << true;
    QTest::newRow("underscore definition") << "Radar" << "Radar_Definition" << true;
    QTest::newRow("plain definition") << "Radar" << "RadarDefinition" << true;
    QTest::newRow("other name") << "Radar" << "Lidar_Specification" << false;
    QTest::newRow("case differs") << "Radar" << "radar_Specification" << false;
    QTest::newRow("suffix case differs") << "Radar" << "Radar_specification" << false;
    QTest::newRow("same name") << "Radar" << "Radar" << false;
    QTest::newRow("extra text") << "Radar" << "Radar_Specification2" << false;
}

void TestLdmPatternDetector::nameRules()
{
    QFETCH(QString, actual);
    QFETCH(QString, candidate);
    QFETCH(bool, specificationOf);
    // No project is analysed, since the result depends on the two names alone. The const object
    // also requires the method to stay const.
    const LdmPatternDetector detector;
    QCOMPARE(detector.isSpecificationNameOf(actual, candidate), specificationOf);
}

void TestLdmPatternDetector::classRules()
{
    const LdmPatternDetector detector;
    // The classes get no GUID, because these checks look only at names and attributes.
    auto make = [](const QString& name, const QStringList& attributes = {}) {
        auto cls = std::make_shared<RhapsodyClass>();
        cls->name = name;
        for (const QString& a : attributes) {
            auto attribute = std::make_shared<RhapsodyAttribute>();
            attribute->name = a;
            cls->addAttribute(attribute);
        }
        return cls;
    };

    QVERIFY(detector.isCounterpartName("Radar_CP"));
    QVERIFY(!detector.isCounterpartName("Radar_cp"));
    // The underscore belongs to the ending and the case counts, so neither "RadarCP" nor
    // "Radar_cp" is accepted.
    QVERIFY(!detector.isCounterpartName("RadarCP"));
    QVERIFY(detector.isCounterpartClass(make("Radar_CP")));
    QVERIFY(!detector.isCounterpartClass(make("Radar_CP_x")));
    QVERIFY(!detector.isCounterpartClass(nullptr));

    for (const char* name : {"Radar_Specification", "RadarSpecification", "Radar_Definition", "RadarDefinition"})
        QVERIFY2(detector.isSpecificationClass(make(name)), name);
    for (const char* name : {"Radar", "Radar_specification", "SpecificationOfRadar", "Radar_Def"})
        QVERIFY2(!detector.isSpecificationClass(make(name)), name);
    QVERIFY(!detector.isSpecificationClass(nullptr));

    QVERIFY(detector.hasCapabilityAttributes(make("A", {"x", "modeSupported"})));
    QVERIFY(detector.hasCapabilityAttributes(make("A", {"nightCapable"})));
    // Three near misses: the wrong case, "Capability" instead of "Capable", and the word at the
    // start of the name instead of at its end.
    QVERIFY(!detector.hasCapabilityAttributes(make("A", {"supported", "Capability", "SupportedModes"})));
    QVERIFY(!detector.hasCapabilityAttributes(make("A")));
    QVERIFY(!detector.hasCapabilityAttributes(nullptr));
}

void TestLdmPatternDetector::isBuildSetPackage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stereotypes");
    QTest::addColumn<bool>("buildSet");

    // Stereotypes and names follow different rules. A stereotype needs "buildset" or "build_set"
    // anywhere in it, in any case, while a name must contain "BuildSet" or "Build_Set" exactly.
    // That is why BUILDSET counts as a stereotype but not in a package name.
    QTest::newRow("stereotype Build_Set") << "Vehicle" << QStringList{"Build_Set"} << true;
    QTest::newRow("stereotype BUILDSET") << "Vehicle" << QStringList{"BUILDSET"} << true;
    QTest::newRow("stereotype containing buildset") << "Vehicle" << QStringList{"MyBuildSetThing"} << true;
    QTest::newRow("second stereotype") << "Vehicle" << QStringList{"domain", "build_set"} << true;
    QTest::newRow("stereotype build set with blank") << "Vehicle" << QStringList{"build set"} << false;
    QTest::newRow("name BuildSet") << "Vehicle_BuildSet" << QStringList{"domain"} << true;
    QTest::newRow("name Build_Set") << "Vehicle_Build_Set" << QStringList{} << true;
    QTest::newRow("name buildset lower case") << "Vehicle_buildset" << QStringList{} << false;
    QTest::newRow("name BUILDSET") << "VEHICLE_BUILDSET" << QStringList{} << false;
    QTest::newRow("plain") << "Vehicle" << QStringList{} << false;
}

void TestLdmPatternDetector::isBuildSetPackage()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stereotypes);
    QFETCH(bool, buildSet);
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = name;
    package->stereotypes = stereotypes;
    const LdmPatternDetector detector;
    QCOMPARE(detector.isBuildSetPackage(package), buildSet);
    QVERIFY(!detector.isBuildSetPackage(nullptr));
}

void TestLdmPatternDetector::buildSetOrder()
{
    LdmPatternDetector detector;
    // Packages are listed depth first, each before its children. Plain and Mid are no build sets,
    // but the search still goes through them and finds Second_Build_Set and Two_Deep_BuildSet.
    // Pattern rules, in contrast, look only at the classes of top-level packages.
    detector.analyzeProject(project(
        "package Outer_BuildSet;"
        "package Outer_BuildSet/Inner_BuildSet;"
        "package Outer_BuildSet/Inner_BuildSet/Deep stereo=buildset;"
        "package Outer_BuildSet/Plain;"
        "package Outer_BuildSet/Plain/Second_Build_Set;"
        "package Vehicle;"
        "package Vehicle/Mid;"
        "package Vehicle/Mid/Two_Deep_BuildSet;"
        "package Alpha_BuildSet"));
    QCOMPARE(packageNames(detector.buildSetPackages),
             (QStringList{"Outer_BuildSet", "Inner_BuildSet", "Deep", "Second_Build_Set", "Two_Deep_BuildSet",
                          "Alpha_BuildSet"}));
}

void TestLdmPatternDetector::analyzeTwiceGivesNoDuplicates()
{
    const RhapsodyProject::Ptr p = project(fixture(QStringLiteral("all_rules.txt")));
    LdmPatternDetector detector;
    detector.analyzeProject(p);
    const QStringList first = renderAll(detector.patterns);
    // Copies are taken before the second run, because the detector refills its own containers.
    const auto actualToSpec = detector.actualToSpec;
    const auto counterparts = detector.counterparts;
    const int indexed = detector.classesByGuid.size();
    const int buildSets = detector.buildSetPackages.size();
    // Without these two checks the comparisons below would also pass if both runs found nothing.
    QVERIFY(!first.isEmpty());
    QVERIFY(!counterparts.isEmpty());

    detector.analyzeProject(p);
    QCOMPARE(renderAll(detector.patterns), first);
    QCOMPARE(detector.actualToSpec, actualToSpec);
    QCOMPARE(detector.counterparts, counterparts);
    QCOMPARE(detector.classesByGuid.size(), indexed);
    QCOMPARE(detector.buildSetPackages.size(), buildSets);
}

void TestLdmPatternDetector::analysisReplacesEarlierResults()
{
    LdmPatternDetector detector;
    detector.analyzeProject(project(fixture(QStringLiteral("all_rules.txt"))));
    QVERIFY(!detector.patterns.isEmpty());

    detector.analyzeProject(project("package Solo; class Compatible_X"));
    QCOMPARE(names(detector.patterns), QStringList{"Compatible_X"});
    QVERIFY(detector.actualToSpec.isEmpty());
    QVERIFY(detector.specToActual.isEmpty());
    QVERIFY(detector.counterparts.isEmpty());
    QVERIFY(detector.buildSetPackages.isEmpty());
    // The index must hold the new class alone, under its default GUID. Leftover keys from the
    // fixture would let later lookups reach classes of an old project.
    QCOMPARE(detector.classesByGuid.keys(), QStringList{"Compatible_X"});
}

void TestLdmPatternDetector::nullProjectLeavesDetectorEmpty()
{
    LdmPatternDetector detector;
    detector.analyzeProject(project(fixture(QStringLiteral("all_rules.txt"))));
    QVERIFY(!detector.patterns.isEmpty());

    // Installed after the first analysis, so that the log lines of that run are not counted. A
    // null project must log nothing, yet still remove the earlier results.
    MessageCollector log;
    detector.analyzeProject(nullptr);
    QVERIFY(log.messages.isEmpty());
    QVERIFY(detector.patterns.isEmpty());
    QVERIFY(detector.actualToSpec.isEmpty());
    QVERIFY(detector.specToActual.isEmpty());
    QVERIFY(detector.counterparts.isEmpty());
    QVERIFY(detector.classesByGuid.isEmpty());
    QVERIFY(detector.buildSetPackages.isEmpty());
    QVERIFY(detector.patternsForElement("GUID r").isEmpty());
    QVERIFY(detector.patternsOfType(SpecificationPattern).isEmpty());
}

void TestLdmPatternDetector::nullEntriesAreSkipped()
{
    LdmPatternDetector detector;
    const RhapsodyProject::Ptr p = project(
        "package A; nullclass; class Radar; nullclass; class Compatible_X; package A/N_BuildSet; nullclass;"
        "package B; class Radar guid=b");
    // The top-level list becomes A, null, B, null, and the list inside A starts with a null before
    // N_BuildSet. Together with the nullclass lines this puts null entries at the start, middle
    // and end of the lists that the detector walks.
    p->subsystems.insert(1, nullptr);
    p->subsystems.append(nullptr);
    p->subsystems.first()->subsystems.prepend(nullptr);
    detector.analyzeProject(p);
    QCOMPARE(names(detector.patterns), (QStringList{"Compatible_X", "Radar (CPR)"}));
    QCOMPARE(packageNames(detector.buildSetPackages), QStringList{"N_BuildSet"});

    // The rules can also be called one by one, so each must check its own argument. The count of 2
    // below shows that none of them added a record.
    detector.analyzeSubsystem(nullptr);
    detector.detectSpecificationPatterns(nullptr);
    detector.detectGeneralizationPatterns(nullptr);
    detector.detectCompatibilityClasses(nullptr);
    detector.detectCompositionPatterns(nullptr);
    detector.detectInterfaceClasses(nullptr);
    detector.detectDataDrivenDomains(nullptr);
    detector.detectBuildSets(nullptr);
    detector.detectCounterpartClasses(nullptr);
    QCOMPARE(detector.patterns.size(), 2);
}

void TestLdmPatternDetector::clearEmptiesEverything()
{
    LdmPatternDetector detector;
    detector.analyzeProject(project(fixture(QStringLiteral("all_rules.txt"))));
    // Makes sure that clear() has something to remove, or the checks after it would prove nothing.
    QVERIFY(!detector.patterns.isEmpty() && !detector.actualToSpec.isEmpty() && !detector.counterparts.isEmpty()
            && !detector.buildSetPackages.isEmpty());
    detector.clear();
    QVERIFY(detector.patterns.isEmpty());
    QVERIFY(detector.actualToSpec.isEmpty());
    QVERIFY(detector.specToActual.isEmpty());
    QVERIFY(detector.counterparts.isEmpty());
    QVERIFY(detector.classesByGuid.isEmpty());
    QVERIFY(detector.buildSetPackages.isEmpty());
}

void TestLdmPatternDetector::debugLines()
{
    // Gives five records: the Radar pair, Compatible_X, the interface I, the data-driven domain
    // Sens and the Radar counterpart. Only three of them have a log line, since compatibility and
    // interface classes are counted silently. The build set is logged but is no record, so it is
    // not part of the 5. The quotes in the expected lines come from QDebug printing a QString.
    const RhapsodyProject::Ptr p = project(
        "package Sens; class Radar; class Radar_Specification; attr aSupported;"
        "class A_Specification; attr aTypeName; class B_Specification; attr bTypeName;"
        "class Compatible_X; class I stereo=interface;"
        "package Sens/Inner_BuildSet;"
        "package Veh; class Radar_CP guid=v");
    p->name = QStringLiteral("Fleet");
    LdmPatternDetector detector;
    // Created after the project is built, so the list starts with the first line of the analysis.
    MessageCollector log;
    detector.analyzeProject(p);
    QCOMPARE(log.messages, (QStringList{
                               "LdmPatternDetector: Analyzing project \"Fleet\"",
                               "  Detected Specification Pattern: \"Radar + Radar_Specification\"",
                               "  Detected Data-Driven Domain: \"Sens\"",
                               "  Detected Build Set package: \"Inner_BuildSet\"",
                               "  Detected Counterpart Relationship: \"Radar (CPR)\" in 2 domains",
                               "LdmPatternDetector: Found 5 pattern instances",
                           }));
}

void TestLdmPatternDetector::knownToMetaTypeSystem()
{
    LdmPatternDetector detector;
    // Looks the type up by its name, which works only for a registered type and needs the
    // namespace in full.
    const QMetaType type = QMetaType::fromName("quillmar::LdmPatternDetector*");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<LdmPatternDetector*>());

    const QVariant variant = QVariant::fromValue(&detector);
    QCOMPARE(variant.value<LdmPatternDetector*>(), &detector);

    // A queued call copies the argument through the meta-type system.
    DetectorReceiver receiver;
    // The slot is found at run time by name and argument type. The call is delivered by the event
    // loop, so it must be given time to run, and both the receiver and the detector must stay
    // alive until then.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "setDetector", Qt::QueuedConnection,
                                      Q_ARG(quillmar::LdmPatternDetector*, &detector)));
    test::waitUntil([&] { return receiver.received == &detector; });
    // Repeats the condition of the wait, so that a wait that ended without the call is reported as
    // a failure.
    QCOMPARE(receiver.received, &detector);
}

// Runs with a QCoreApplication, which provides the event loop for the queued call without needing
// a display.
QTEST_GUILESS_MAIN(TestLdmPatternDetector)

#include "tst_ldmpatterndetector.moc"
