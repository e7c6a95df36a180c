/*
 * Builds small in-memory models with helper functions, runs them through MermaidExporter and
 * checks the Mermaid text that comes back. Most checks compare the whole text, so indentation,
 * statement order and the final newline are part of what is tested. Each test makes its own
 * exporter and sets its public options before generating, so options do not carry over between
 * tests. The lower-level text rules (labels, ids, generics, visibility) have their own tables, and
 * the diagram tests then show those rules combined. One shared sample package serves several
 * tests, which pick its classes and types by position.
 */
#include "TestSupport.h"
#include "model/MermaidExporter.h"
#include "model/MermaidModelParts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;
using namespace quillmar::test::mermaid;

namespace {

// The theme configuration the exporter is expected to have by default. It is only the JSON object:
// themeDirective() puts the "%%{init: " and "}%%" around it.
const QString kTheme = QStringLiteral(
    "{\"theme\":\"base\",\"themeVariables\":{\"primaryColor\":\"#012141\","
    "\"primaryTextColor\":\"#00FFFF\",\"primaryBorderColor\":\"#0072FF\","
    "\"lineColor\":\"#0072FF\",\"secondaryColor\":\"#0a3a5c\",\"tertiaryColor\":\"#012141\","
    "\"textColor\":\"#00FFFF\",\"clusterBkg\":\"#0a3a5c\",\"clusterBorder\":\"#0072FF\"}}");

// A package exercising every kind of node and edge of the class diagram.
RhapsodySubsystem::Ptr sensorsPackage()
{
    // The order of the addClass and addType calls below matters: classNode takes the first class,
    // contextDiagram the class at index 1, and typeNode the types at indexes 0 to 3. Append new
    // elements at the end, or adjust those tests and the fixture file.
    auto p = package(QStringLiteral("Sensors"));
    // The second argument is the GUID by which base classes, interfaces and associations refer to
    // an element, so these strings only have to match each other.
    auto sensor = block(QStringLiteral("Sensor"), QStringLiteral("GUID s"));
    // Two stereotypes, because a class node shows only the first: the expected text in classNode
    // has <<Topic>> and no <<Second>>.
    sensor->addStereotype(QStringLiteral("Topic"));
    sensor->addStereotype(QStringLiteral("Second"));
    sensor->addAttribute(attribute(QStringLiteral("sensor id"), QStringLiteral("LDM_Id")));
    sensor->addAttribute(attribute(QStringLiteral("mode"), QStringLiteral("Mode"),
                                   Visibility::Protected));
    // An attribute without a type keeps the blank between type and name, which gives "- raw".
    sensor->addAttribute(attribute(QStringLiteral("raw"), QString(), Visibility::Private));
    RhapsodyClass::OperationInfo reset;
    reset.name = QStringLiteral("reset");
    // A void return type is left out of the operation line, so this one is written as "+reset()".
    reset.returnType = QStringLiteral("void");
    sensor->addOperation(reset);
    RhapsodyClass::OperationInfo readings;
    readings.name = QStringLiteral("get");
    readings.returnType = QStringLiteral("List<Int>");
    sensor->addOperation(readings);

    auto laser = block(QStringLiteral("Laser Range-Finder"), QStringLiteral("GUID l"));
    // One base class is in the package and the other GUID matches nothing in it. The interface
    // GUID names Sensor again, so the same two classes are linked in two different ways.
    laser->addBaseClassGuid(QStringLiteral("GUID s"));
    laser->addBaseClassGuid(QStringLiteral("GUID elsewhere"));
    laser->addInterfaceGuid(QStringLiteral("GUID s"));
    laser->addAttribute(attribute(QStringLiteral("owner"), QStringLiteral("Sensor"),
                                  Visibility::Package));
    // A second attribute of type Sensor, and below it one whose type is the owning class itself.
    // They feed the "uses" edges, which come from attribute types that name a class of the
    // package, with a repeated target and a self reference.
    laser->addAttribute(attribute(QStringLiteral("backup"), QStringLiteral("Sensor")));
    laser->addAttribute(attribute(QStringLiteral("self"), QStringLiteral("Laser Range-Finder")));
    // The flag makes this a composition, drawn with "*--". The angle brackets in the role test
    // both uses of the text: as an id it becomes Parts_all, as a label it gets ‹ and ›.
    laser->addAssociation(association(QStringLiteral("GUID s"), QStringLiteral("parts <all>"),
                                      true));
    laser->addAssociation(association(QStringLiteral("GUID l"), QString(), false, true));
    // This association leads to the enumeration Mode rather than to a class, and the next one to a
    // GUID that no element of the package has.
    laser->addAssociation(association(QStringLiteral("GUID m"), QStringLiteral("mode")));
    laser->addAssociation(association(QStringLiteral("GUID away"), QStringLiteral("gone")));

    p->addClass(sensor);
    p->addClass(laser);
    auto mode = dataType(QStringLiteral("Mode"), QStringLiteral("GUID m"), TypeKind::Enumeration);
    mode->addLiteral(QStringLiteral("Off"));
    mode->addLiteral(QStringLiteral("On-Line"));
    p->addType(mode);
    p->addType(dataType(QStringLiteral("Reading"), QStringLiteral("GUID r"), TypeKind::Structure));
    auto id = dataType(QStringLiteral("LDM_Id"), QStringLiteral("GUID i"), TypeKind::Typedef);
    id->baseType = QStringLiteral("sequence<octet>");
    p->addType(id);
    // A union gives no node at all. As it is the last type, the type nodes of the class diagram
    // end with the typedef before it, which classDiagramWithoutRelationships relies on.
    p->addType(dataType(QStringLiteral("Choice"), QStringLiteral("GUID u"), TypeKind::Union));
    auto nested = package(QStringLiteral("Nested"));
    nested->addClass(block(QStringLiteral("NotDrawn"), QStringLiteral("GUID n")));
    p->addSubsystem(nested);
    return p;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // Opened without the Text flag, so line ends are not converted: a fixture must be stored with
    // plain line feeds to equal the exporter's output.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Qt Test calls the private slots itself. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; initTestCase runs once at the start and init before
// each run.
class TestMermaidExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }

    // Model texts never carry a Mermaid directive or comment into a diagram, whatever field
    // they sit in: only the generator's own theme directive starts a text.
    void noDirectiveFromModelText_data()
    {
        // The texts vary in spacing, keyword and position. The last row has runs of three percent
        // signs, an odd number, so treating them in pairs must not leave a pair behind.
        QTest::addColumn<QString>("text");
        QTest::newRow("init") << QStringLiteral("%%{init: {\"securityLevel\": \"loose\"}}%%");
        QTest::newRow("spaced init") << QStringLiteral("X%%{ init : {'theme':'dark'} }%%Y");
        QTest::newRow("initialize") << QStringLiteral("%%{initialize: {\"startOnLoad\": false}}%%");
        QTest::newRow("comment") << QStringLiteral("A %% rest");
        QTest::newRow("triple") << QStringLiteral("%%%{init: {}}%%%");
    }
    void noDirectiveFromModelText()
    {
        QFETCH(QString, text);
        // Both settings are needed: with the theme on, the generator's own directive has to be
        // told apart from model text; with it off, no "%%" may appear anywhere.
        for (const bool theme : {true, false}) {
            MermaidExporter exporter;
            exporter.useTheme = theme;
            // Empty when the theme is off. The startsWith check then passes for any text and the
            // removal below takes nothing away, so the same steps serve both settings.
            const QString directive = exporter.themeDirective();
            // The helper returns pairs of a label and a diagram text, with the given text placed
            // in the model. The label is used only in the failure message.
            for (const MermaidExporter::Section &section : everyTextHolds(exporter, text)) {
                QString code = section.second;
                QVERIFY(code.startsWith(directive));
                // The directive itself contains "%%", so it has to be cut off before the search.
                code.remove(0, directive.size());
                QVERIFY2(!code.contains(QStringLiteral("%%")), qPrintable(section.first + QLatin1Char('\n') + code));
            }
            // What Mermaid reads of the document: the diagram elements.
            const QString document = exporter.generateHtmlDocument(everyTextHolds(exporter, text), text);
            // Splitting at the opening tag leaves the page head as the first part and one part per
            // diagram after it: 6 parts mean 5 diagrams, and mid(1) skips the head.
            const QStringList parts = document.split(QStringLiteral("<div class=\"mermaid\">"));
            QCOMPARE(parts.size(), 6);
            for (const QString &part : parts.mid(1)) {
                // Cuts the part at the end of its element, since the rest of the page follows it.
                // The directive is not removed first here, so even with the theme on the diagram
                // elements must come without it.
                const QString diagram = part.left(part.indexOf(QStringLiteral("</div>")));
                QVERIFY2(!diagram.contains(QStringLiteral("%%")), qPrintable(diagram));
            }
        }
    }

    // Braces in a type would open or close a class body.
    void typeTextKeepsClassBodyWhole()
    {
        MermaidExporter exporter;
        auto c = block(QStringLiteral("C"), QStringLiteral("GUID c"));
        c->addAttribute(attribute(QStringLiteral("m"), QStringLiteral("Map{K}")));
        // The braces become the superscript parentheses U+207D and U+207E. Ordinary ones, as
        // escapeLabel writes, would not do here, because Mermaid takes a member line with
        // parentheses for a method.
        QCOMPARE(exporter.generateClassNode(c), QStringLiteral("    class C {\n        +Map\u207DK\u207E m\n    }\n"));
    }

    void init()
    {
        // Repeated before each test function and each data row, while initTestCase covers only the
        // start of the run.
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void visibilitySymbols_data()
    {
        QTest::addColumn<int>("visibility");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fromEnum");
        QTest::addColumn<QString>("fromName");
        // The number is cast to Visibility for one overload and the name goes to the other, so
        // each row checks both ways to a symbol.
        QTest::newRow("public") << 0 << "public" << "+" << "+";
        QTest::newRow("protected") << 1 << "protected" << "#" << "#";
        QTest::newRow("private") << 2 << "private" << "-" << "-";
        QTest::newRow("package") << 3 << "package" << "~" << "~";
        // Whatever is not recognised falls back to "~", the symbol for package visibility. Names
        // are compared with case, so "Public" is not "public".
        QTest::newRow("unknown value, capitalised name") << 9 << "Public" << "~" << "~";
        QTest::newRow("empty name") << 3 << "" << "~" << "~";
    }
    void visibilitySymbols()
    {
        QFETCH(int, visibility);
        QFETCH(QString, name);
        MermaidExporter exporter;
        QTEST(exporter.visibilitySymbol(static_cast<Visibility>(visibility)), "fromEnum");
        QTEST(exporter.visibilitySymbol(name), "fromName");
    }

    void themeDirective_data()
    {
        QTest::addColumn<bool>("useTheme");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << true << kTheme
                                 << QStringLiteral("%%{init: ") + kTheme + QStringLiteral("}%%\n");
        QTest::newRow("off") << false << kTheme << QString();
        // An empty configuration gives no directive even with the theme on, rather than an empty
        // "%%{init: }%%".
        QTest::newRow("empty config") << true << QString() << QString();
        QTest::newRow("own config") << true << "{\"theme\":\"dark\"}"
                                    << "%%{init: {\"theme\":\"dark\"}}%%\n";
    }
    void themeDirective()
    {
        QFETCH(bool, useTheme);
        QFETCH(QString, config);
        MermaidExporter exporter;
        // The default has to be checked before the row's configuration overwrites it below. The
        // length is checked as well, so an edit made alike in both copies of the text still fails
        // if it changes the size.
        QCOMPARE(exporter.themeConfig, kTheme);
        QCOMPARE(exporter.themeConfig.size(), 266);
        exporter.useTheme = useTheme;
        exporter.themeConfig = config;
        QTEST(exporter.themeDirective(), "expected");
        // Every diagram kind starts with the directive, or without it.
        QFETCH(QString, expected);
        // The inputs are nearly empty on purpose: only the start of the text counts, which is the
        // directive followed directly by the diagram keyword.
        QVERIFY(exporter.generateClassDiagram(package(QStringLiteral("P")))
                    .startsWith(expected + QStringLiteral("classDiagram\n")));
        QVERIFY(exporter.generateStateDiagram(std::make_shared<RhapsodyStatechart>())
                    .startsWith(expected + QStringLiteral("stateDiagram-v2\n")));
        QVERIFY(exporter.generatePackageDiagram({}).startsWith(expected + QStringLiteral("graph TB\n")));
        QVERIFY(exporter.generateDomainDependencyDiagram({})
                    .startsWith(expected + QStringLiteral("flowchart LR\n")));
        QVERIFY(exporter.generateClassContextDiagram(block(QStringLiteral("C"), {}), true)
                    .startsWith(expected + QStringLiteral("classDiagram\n")));
    }

    void escapeLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each special character has its own replacement: angle brackets become ‹ ›, braces and
        // square brackets become parentheses, "|" becomes "/" and ";" becomes ",". The "#" is
        // dropped, and the two blanks left around it shrink to one, so "e # f" ends as "e f".
        QTest::newRow("all specials") << "a <b> {c} [d] | e # f; g"
                                      << QStringLiteral("a \u2039b\u203A (c) (d) / e f, g");
        QTest::newRow("double quote") << "say \"hi\"" << "say 'hi'";
        // White space is trimmed at the ends and each run inside becomes one blank, so a text of
        // nothing else turns into an empty label.
        QTest::newRow("only white space") << " \t\n\r " << "";
        QTest::newRow("line breaks") << "one\r\ntwo\tthree\n\nfour" << "one two three four";
        QTest::newRow("plain") << "Nav_Data" << "Nav_Data";
        QTest::newRow("stereotype brackets") << "<<topic>>"
                                             << QStringLiteral("\u2039\u2039topic\u203A\u203A");
    }
    void escapeLabel()
    {
        QFETCH(QString, text);
        QTEST(MermaidExporter().escapeLabel(text), "expected");
    }

    void escapeGenerics()
    {
        MermaidExporter exporter;
        // Every angle bracket turns into "~", the mark Mermaid uses for generics. Closing brackets
        // are replaced one by one, so the ">>" of the nested type becomes "~~"; blanks and commas
        // stay.
        QCOMPARE(exporter.escapeGenerics(QStringLiteral("Map<Key, List<Int>>")),
                 QStringLiteral("Map~Key, List~Int~~"));
        QCOMPARE(exporter.escapeGenerics(QStringLiteral("plain")), QStringLiteral("plain"));
    }

    void sanitizeId_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Blanks and dashes become "_", while other punctuation is dropped, so "a.b(c)" gives
        // "abc". Different names can therefore end up with the same id.
        QTest::newRow("blank and dash") << "Nav-Data Set" << "Nav_Data_Set";
        // An id may not begin with a digit, so "_" is put in front.
        QTest::newRow("leading digit") << "3D View" << "_3D_View";
        QTest::newRow("punctuation dropped") << "a.b(c)" << "abc";
        // An id is never empty: an empty name, or one with no usable character such as "()",
        // becomes "Unknown".
        QTest::newRow("empty") << "" << "Unknown";
        QTest::newRow("nothing left") << "()" << "Unknown";
        QTest::newRow("cyrillic") << QStringLiteral("Датчик скорости")
                                  << QStringLiteral("Датчик_скорости");
        QTest::newRow("accented and symbols") << QStringLiteral("Größe€±") << QStringLiteral("Größe");
        // Mermaid reads only ASCII digits in an id: other digits stand as their value, other
        // numbers go.
        QTest::newRow("arabic-indic leading digit") << QStringLiteral("\u0663x")
                                                    << QStringLiteral("_3x");
        QTest::newRow("circled digit first") << QStringLiteral("\u2460x") << QStringLiteral("_1x");
        QTest::newRow("digit inside") << QStringLiteral("x\u0663y") << QStringLiteral("x3y");
        // One half has a numeric value but no digit value, so it is dropped, and the "x" that now
        // comes first needs no "_".
        QTest::newRow("non-decimal number first") << QStringLiteral("\u00BDx")
                                                  << QStringLiteral("x");
        QTest::newRow("underscore kept") << "_a_b_" << "_a_b_";
        QTest::newRow("line feed dropped") << "a\nb" << "ab";
        // Keywords are handled where a node id is written, not here, because the same function
        // also serves places where the word is harmless, such as attribute names.
        QTest::newRow("keyword stays as it is") << "end" << "end";
    }
    void sanitizeId()
    {
        QFETCH(QString, name);
        QTEST(MermaidExporter().sanitizeId(name), "expected");
    }

    // Words that Mermaid reads as statements get a "_" where they would be a node id, and
    // only there.
    void keywordNodeIds()
    {
        // Keywords sit in every role here: package, class, attribute name and type, enumeration,
        // literal, association role and dependency target. The expected texts show which of them
        // become ids.
        auto p = package(QStringLiteral("end"), true);
        auto c = block(QStringLiteral("class"), QStringLiteral("GUID c"));
        c->addAttribute(attribute(QStringLiteral("state"), QStringLiteral("style")));
        auto s = block(QStringLiteral("style"), QStringLiteral("GUID s"));
        s->addAssociation(association(QStringLiteral("GUID c"), QStringLiteral("o")));
        p->addClass(c);
        p->addClass(s);
        auto e = dataType(QStringLiteral("o"), QStringLiteral("GUID e"), TypeKind::Enumeration);
        e->addLiteral(QStringLiteral("end"));
        p->addType(e);
        dependsOn(p, QStringLiteral("subgraph"));
        MermaidExporter exporter;
        exporter.useTheme = false;
        // Class ids get the "_" both in the declarations and at the ends of edges. The member line
        // "+style state", the literal "end" and the edge label "o" stay as they are.
        QCOMPARE(exporter.generateClassDiagram(p),
                 QStringLiteral("classDiagram\n"
                                "    class class_ {\n"
                                "        +style state\n"
                                "    }\n"
                                "    class style_ {\n"
                                "    }\n"
                                "    class o_ {\n"
                                "        <<enumeration>>\n"
                                "        end\n"
                                "    }\n"
                                "    class_ ..> style_ : uses\n"
                                "    style_ --> class_ : o\n"));
        // The context diagram gets only the class, so the GUID of the association cannot be looked
        // up. The target id is made from the role with a capital first letter: "o" becomes "O",
        // which is no keyword.
        QCOMPARE(exporter.generateClassContextDiagram(s, true),
                 QStringLiteral("classDiagram\n    class style_ {\n    }\n    style_ --> O : o\n"));
        // The id is end_, while the quoted label keeps the real name. The dependency target gets
        // the same treatment although no such package is in the list.
        QCOMPARE(exporter.generateDomainDependencyDiagram({p}),
                 QStringLiteral("flowchart LR\n    end_[\"end\"]\n\n    end_ --> subgraph_\n\n"
                                "    style end_ fill:#012141,stroke:#0072FF,color:#0072FF\n"));
        // Class ids here are the package id, "_" and the class name: end_ + _ + class gives
        // end__class. The prefix already keeps the word from standing alone, so no further "_" is
        // added.
        QCOMPARE(exporter.generatePackageDiagram({p}),
                 QStringLiteral("graph TB\n    subgraph end_[\"end\"]\n"
                                "        end__class[\"class\"]\n        end__style[\"style\"]\n"
                                "    end\n    end_ --> subgraph_\n"));
    }

    void classNode_data()
    {
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<bool>("operations");
        QTest::addColumn<bool>("stereotypes");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("    class Sensor {\n");
        const QString stereo = QStringLiteral("        <<Topic>>\n");
        // The type comes before the name and is kept as text, while the name is made into an id:
        // "sensor id" becomes sensor_id.
        const QString attrs = QStringLiteral("        +LDM_Id sensor_id\n"
                                             "        #Mode mode\n"
                                             "        - raw\n");
        const QString ops = QStringLiteral("        +reset()\n"
                                           "        +get() List~Int~\n");
        const QString tail = QStringLiteral("    }\n");
        QTest::newRow("all") << true << true << true << head + stereo + attrs + ops + tail;
        QTest::newRow("no attributes") << false << true << true << head + stereo + ops + tail;
        QTest::newRow("no operations") << true << false << true << head + stereo + attrs + tail;
        QTest::newRow("no stereotypes") << true << true << false << head + attrs + ops + tail;
        // With all options off the class still has its opening and closing lines, so edges have a
        // declared node to refer to.
        QTest::newRow("nothing") << false << false << false << head + tail;
    }
    void classNode()
    {
        QFETCH(bool, attributes);
        QFETCH(bool, operations);
        QFETCH(bool, stereotypes);
        MermaidExporter exporter;
        exporter.showAttributes = attributes;
        exporter.showOperations = operations;
        exporter.showStereotypes = stereotypes;
        QTEST(exporter.generateClassNode(sensorsPackage()->classes.first()), "expected");
    }

    void classNodeKeepsMemberLinesWhole()
    {
        auto c = block(QStringLiteral("C"), {});
        c->addAttribute(attribute(QStringLiteral("a"), QStringLiteral("Broken\nType")));
        RhapsodyClass::OperationInfo op;
        op.name = QStringLiteral("f");
        op.returnType = QStringLiteral("Multi\r\nLine");
        c->addOperation(op);
        c->addStereotype(QStringLiteral("two\nlines"));
        // A class body is read line by line, so a line break inside a type or stereotype would
        // split one member into two. Breaks become one blank, also for the pair "\r\n".
        QCOMPARE(MermaidExporter().generateClassNode(c),
                 QStringLiteral("    class C {\n"
                                "        <<two lines>>\n"
                                "        +Broken Type a\n"
                                "        +f() Multi Line\n"
                                "    }\n"));
    }

    void typeNode_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // The index is the position in the sample package's types. Literals are made into ids, so
        // "On-Line" appears as On_Line.
        QTest::newRow("enumeration") << 0
                                     << "    class Mode {\n        <<enumeration>>\n"
                                        "        Off\n        On_Line\n    }\n";
        QTest::newRow("structure") << 1 << "    class Reading {\n        <<struct>>\n    }\n";
        QTest::newRow("typedef") << 2
                                 << "    class LDM_Id {\n        <<typedef>>\n"
                                    "        sequence~octet~\n    }\n";
        QTest::newRow("union") << 3 << "";
    }
    void typeNode()
    {
        QFETCH(int, index);
        // The show options never change type nodes.
        MermaidExporter exporter;
        exporter.showAttributes = false;
        exporter.showOperations = false;
        exporter.showStereotypes = false;
        QTEST(exporter.generateTypeNode(sensorsPackage()->types.at(index)), "expected");
    }

    void typeNodeOtherKinds()
    {
        MermaidExporter exporter;
        // Kinds without a node of their own give an empty text, which callers can append without
        // leaving a blank line.
        QCOMPARE(exporter.generateTypeNode(dataType(QStringLiteral("T"), {}, TypeKind::Language)),
                 QString());
        QCOMPARE(exporter.generateTypeNode(dataType(QStringLiteral("T"), {}, TypeKind::Unspecified)),
                 QString());
        // Without a base type the line for it is left out, instead of an empty line in the body.
        QCOMPARE(exporter.generateTypeNode(dataType(QStringLiteral("T"), {}, TypeKind::Typedef)),
                 QStringLiteral("    class T {\n        <<typedef>>\n    }\n"));
    }

    void classDiagramOfPackage()
    {
        MermaidExporter exporter;
        exporter.useTheme = false;
        // Compares the whole diagram with the stored text, so a change in the order of nodes or
        // edges fails here as well as a change in wording.
        const QString actual = exporter.generateClassDiagram(sensorsPackage());
        const QString expected = readFile(test::fixturePath(
            QStringLiteral("mermaid/Sensors.classDiagram.mmd")));
        QCOMPARE(actual, expected);
    }

    void classDiagramWithoutRelationships()
    {
        MermaidExporter exporter;
        exporter.useTheme = false;
        exporter.showRelationships = false;
        const QString text = exporter.generateClassDiagram(sensorsPackage());
        QVERIFY(!text.contains(QStringLiteral("<|--")));
        QVERIFY(!text.contains(QStringLiteral(" : uses")));
        QVERIFY(!text.contains(QStringLiteral("*--")));
        // The typedef is the last node drawn, so ending with its closing brace proves that no edge
        // of any kind follows, including those not searched for above.
        QVERIFY(text.endsWith(QStringLiteral("        sequence~octet~\n    }\n")));
    }

    void emptyClassDiagramStillHasAStatement()
    {
        MermaidExporter exporter;
        // With nothing to draw, a direction line is written after the header. It serves only as a
        // filler: diagrams with classes, as in keywordNodeIds, do not have it.
        QCOMPARE(exporter.generateClassDiagram(package(QStringLiteral("Empty"))),
                 exporter.themeDirective()
                     + QStringLiteral("classDiagram\n    direction TB\n"));
    }

    void contextDiagram_data()
    {
        QTest::addColumn<bool>("includeAssociations");
        QTest::addColumn<QString>("expected");
        // The class name is an id in the first line, but as an attribute type it keeps its blank
        // and dash: "+Laser Range-Finder self".
        const QString node = QStringLiteral("classDiagram\n    class Laser_Range_Finder {\n"
                                            "        ~Sensor owner\n"
                                            "        +Sensor backup\n"
                                            "        +Laser Range-Finder self\n"
                                            "    }\n");
        // Target ids come from the roles, so even the GUID that matches nothing gives a line, to
        // Gone. The base classes, the interface and the unnamed association to itself leave no
        // line.
        QTest::newRow("with associations")
            << true
            << node + QStringLiteral("    Laser_Range_Finder *-- Parts_all : parts \u2039all\u203A\n"
                                     "    Laser_Range_Finder --> Mode : mode\n"
                                     "    Laser_Range_Finder --> Gone : gone\n");
        QTest::newRow("without") << false << node;
    }
    void contextDiagram()
    {
        QFETCH(bool, includeAssociations);
        MermaidExporter exporter;
        exporter.useTheme = false;
        exporter.showRelationships = false; // does not matter here
        const auto laser = sensorsPackage()->classes.at(1);
        QTEST(exporter.generateClassContextDiagram(laser, includeAssociations), "expected");
    }

    void stateDiagram()
    {
        auto chart = std::make_shared<RhapsodyStatechart>();
        auto init = state(QString(), QStringLiteral("i"), RhapsodyState::Initial);
        auto idle = state(QStringLiteral("Idle"), QStringLiteral("a"));
        auto active = state(QStringLiteral("Active Mode"), QStringLiteral("b"),
                            RhapsodyState::Composite);
        auto warm = state(QStringLiteral("Warm-Up"), QStringLiteral("c"));
        auto running = state(QStringLiteral("Running"), QStringLiteral("d"));
        auto inner = state(QStringLiteral("Fast"), QStringLiteral("e"));
        auto subInit = state(QString(), QStringLiteral("f"), RhapsodyState::Initial);
        auto done = state(QStringLiteral("Done"), QStringLiteral("g"), RhapsodyState::Final);
        auto endState = state(QStringLiteral("end"), QStringLiteral("h"));
        auto noteState = state(QStringLiteral("Note"), QStringLiteral("j"));
        active->addChild(subInit);
        active->addChild(warm);
        active->addChild(running);
        running->addChild(inner);
        // The list is flat and also names the nested states. Warm-Up, Running and Fast must still
        // be written only once, inside the block of their parent.
        chart->states = {init, idle, active, warm, running, inner, done, endState, noteState};
        // The arguments are source, target, trigger and guard. The set covers a guard alone, no
        // label at all, and an unknown state at either end.
        chart->transitions = {
            transition(QStringLiteral("i"), QStringLiteral("a")),
            transition(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("go"),
                       QStringLiteral("x > 1")),
            transition(QStringLiteral("b"), QStringLiteral("a"), QString(), QStringLiteral("y")),
            transition(QStringLiteral("missing"), QStringLiteral("h"), QStringLiteral("t|u")),
            transition(QStringLiteral("a"), QStringLiteral("missing"), QStringLiteral("lost")),
            transition(QStringLiteral("h"), QStringLiteral("j")),
            transition(QStringLiteral("j"), QStringLiteral("g"), QStringLiteral("stop;now")),
        };
        MermaidExporter exporter;
        exporter.useTheme = false;
        // Only states with sub-states get a block; Idle, end and Note appear just in transitions.
        // An unknown source is drawn as [*], whereas the transition to an unknown target is
        // dropped, so "lost" is absent. Initial and final states also become [*]. "Note" gets its
        // "_" despite the capital letter.
        QCOMPARE(exporter.generateStateDiagram(chart),
                 QStringLiteral("stateDiagram-v2\n"
                                "state Active_Mode {\n"
                                "    Warm_Up\n"
                                "    state Running {\n"
                                "        Fast\n"
                                "    }\n"
                                "}\n"
                                "    [*] --> Idle\n"
                                "    Idle --> Active_Mode : go[x \u203A 1]\n"
                                "    Active_Mode --> Idle : [y]\n"
                                "    [*] --> end_ : t/u\n"
                                "    end_ --> Note_\n"
                                "    Note_ --> [*] : stop,now\n"));
    }

    void stateNode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withSubState");
        QTest::addColumn<QString>("expected");
        // The expected text is for depth 2, with four blanks per level: 8 before the block and 12
        // before its sub-state.
        const QString block = QStringLiteral("        state S {\n            A\n        }\n");
        QTest::newRow("normal with a sub-state") << 0 << true << block;
        QTest::newRow("composite with a sub-state") << 7 << true << block;
        QTest::newRow("choice with a sub-state") << 3 << true << block;
        // The sub-states decide, not the kind: a normal state with one gets a block, and a
        // composite without any gets none. The kinds in the rows below give nothing even with a
        // sub-state.
        QTest::newRow("composite without") << 7 << false << "";
        QTest::newRow("initial") << 1 << true << "";
        QTest::newRow("kind 4") << 4 << true << "";
        QTest::newRow("kind 5") << 5 << true << "";
        QTest::newRow("kind 6") << 6 << true << "";
    }
    void stateNode()
    {
        QFETCH(int, type);
        QFETCH(bool, withSubState);
        auto s = state(QStringLiteral("S"), QStringLiteral("s"), type);
        if (withSubState)
            s->addChild(state(QStringLiteral("A"), QStringLiteral("a")));
        QTEST(MermaidExporter().generateStateNode(s, 2), "expected");
    }

    void compositeWithOnlyPseudoStatesGivesNoBlock()
    {
        auto s = state(QStringLiteral("S"), QStringLiteral("s"), RhapsodyState::Composite);
        s->addChild(state(QString(), QStringLiteral("i"), RhapsodyState::Initial));
        s->addChild(state(QStringLiteral("F"), QStringLiteral("f"), RhapsodyState::Final));
        // Initial and final sub-states are not written as names, not even the named "F". The block
        // would have an empty body, so none is produced.
        QCOMPARE(MermaidExporter().generateStateNode(s, 0), QString());
    }

    void packageDiagram()
    {
        auto a = package(QStringLiteral("Vehicle Platform"));
        a->addClass(block(QStringLiteral("Engine"), QStringLiteral("1")));
        // The quotes are dropped from the id, giving Gear_Box, and become single quotes in the
        // label, where a double quote would end the text early.
        a->addClass(block(QStringLiteral("Gear \"Box\""), QStringLiteral("2")));
        dependsOn(a, QStringLiteral("Common Types"));
        auto b = package(QStringLiteral("end"));
        auto nested = package(QStringLiteral("Hidden"));
        nested->addClass(block(QStringLiteral("H"), QStringLiteral("3")));
        b->addSubsystem(nested);
        dependsOn(b, QStringLiteral("Vehicle Platform"));
        MermaidExporter exporter;
        exporter.useTheme = false;
        // Edges follow after all the subgraphs, and a target outside the list, such as Common
        // Types, still gets one. The sub-package Hidden is not drawn, so its parent stays an empty
        // subgraph.
        QCOMPARE(exporter.generatePackageDiagram({a, b}),
                 QStringLiteral("graph TB\n"
                                "    subgraph Vehicle_Platform[\"Vehicle Platform\"]\n"
                                "        Vehicle_Platform_Engine[\"Engine\"]\n"
                                "        Vehicle_Platform_Gear_Box[\"Gear 'Box'\"]\n"
                                "    end\n"
                                "    subgraph end_[\"end\"]\n"
                                "    end\n"
                                "    Vehicle_Platform --> Common_Types\n"
                                "    end_ --> Vehicle_Platform\n"));
    }

    void domainDependencyDiagram()
    {
        QList<RhapsodySubsystem::Ptr> packages;
        for (int i = 1; i <= 7; ++i)
            packages.append(package(QStringLiteral("D%1").arg(i), true));
        auto plain = package(QStringLiteral("Plain"));
        dependsOn(plain, QStringLiteral("D1"));
        // Inserted between D2 and D3, so D7 moves to index 7, which the dependency below uses. Its
        // place in the middle also shows that a package which is no domain takes no colour from
        // the sequence.
        packages.insert(2, plain);
        dependsOn(packages.at(0), QStringLiteral("Plain"));
        dependsOn(packages.at(0), QStringLiteral("Not Listed"));
        dependsOn(packages.at(7), QStringLiteral("D1"));
        auto nestedDomain = package(QStringLiteral("Nested"), true);
        packages.at(0)->addSubsystem(nestedDomain);

        MermaidExporter exporter;
        exporter.useTheme = false;
        // Plain has no node line and its own dependency on D1 is left out, yet it may be the
        // target of D1. The nested domain is not listed either. There are six colours used in
        // turn, so D7 gets the colour of D1 again.
        QCOMPARE(exporter.generateDomainDependencyDiagram(packages),
                 QStringLiteral("flowchart LR\n"
                                "    D1[\"D1\"]\n    D2[\"D2\"]\n    D3[\"D3\"]\n    D4[\"D4\"]\n"
                                "    D5[\"D5\"]\n    D6[\"D6\"]\n    D7[\"D7\"]\n"
                                "\n"
                                "    D1 --> Plain\n"
                                "    D1 --> Not_Listed\n"
                                "    D7 --> D1\n"
                                "\n"
                                "    style D1 fill:#012141,stroke:#0072FF,color:#0072FF\n"
                                "    style D2 fill:#012141,stroke:#00ff88,color:#00ff88\n"
                                "    style D3 fill:#012141,stroke:#ffaa00,color:#ffaa00\n"
                                "    style D4 fill:#012141,stroke:#ff3366,color:#ff3366\n"
                                "    style D5 fill:#012141,stroke:#00FFFF,color:#00FFFF\n"
                                "    style D6 fill:#012141,stroke:#9b59b6,color:#9b59b6\n"
                                "    style D7 fill:#012141,stroke:#0072FF,color:#0072FF\n"));
    }
};

// Creates a main function with a core application only, so the tests need no display. The moc file
// is included after it because the class with Q_OBJECT is declared in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestMermaidExporter)
#include "tst_mermaidexporter.moc"
