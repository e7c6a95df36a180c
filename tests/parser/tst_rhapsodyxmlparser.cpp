/*
 * Exercises RhapsodyXmlParser with Qt Test at three levels: single element readers fed from
 * in-memory snippets, the resolve passes fed with hand-built objects, and whole-file operations
 * fed with fixtures or with files written to a temporary folder. Reader tests check the values
 * read and also where the XML reader stops, since callers continue from that position. All but one
 * of the tests share one parser object and the process-wide GuidIndex, so init() has to put both
 * back to a known state before each run. File tests build their input with archive(), whose fixed
 * header lines decide the line numbers that expected messages contain.
 */
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

using namespace quillmar;

namespace {

// A reader over an in-memory snippet, standing on its first start element.
struct Snippet
{
    // Builds the reader over the text and moves it forward at once, because the parser's element
    // readers expect to be called while the reader stands on the start tag of their element, not
    // before it.
    explicit Snippet(const QByteArray &text) : xml(text)
    {
        // atEnd() is also true after a parse error, so malformed or empty text ends the loop
        // instead of spinning. The reader then stands on no start element, and the check made with
        // endedOn() after the call fails.
        while (!xml.atEnd() && !xml.isStartElement())
            xml.readNext();
    }
    // True when the reader stopped on the end tag of the snippet's root.
    bool endedOn(const QString &tag) const { return xml.isEndElement() && xml.name() == tag; }
    // Handed to the parser by reference, so after the call it shows exactly where the element
    // reader stopped. That position is what endedOn() tests: on the end tag, neither before it nor
    // beyond it.
    QXmlStreamReader xml;
};

// Wraps element text into the envelope that package and project files need: the parser looks for
// model elements directly below RHAPSODY-MODEL inside RhapsodyArchive. The model text may hold
// several sibling elements, because the wrapper supplies the single root.
QByteArray archive(const QByteArray &model)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>\n<RHAPSODY-MODEL>\n"
        + model + "\n</RHAPSODY-MODEL>\n</RhapsodyArchive>\n";
}


// Reads the snippet's element with the reader that its tag calls for.
RhapsodyElement::Ptr readElement(RhapsodyXmlParser &parser, QXmlStreamReader &xml)
{
    // A copy is needed: name() gives only a view into the reader's own buffer, which is no longer
    // valid once a reader call has moved on. parseDiagram also receives this string and needs it
    // for the whole call.
    const QString tag = xml.name().toString();
    if (tag == u"ISubsystem")
        return parser.parseSubsystem(xml);
    if (tag == u"IClass")
        return parser.parseClass(xml);
    if (tag == u"IAttribute")
        return parser.parseAttribute(xml);
    if (tag == u"IType")
        return parser.parseType(xml);
    if (tag == u"IEnumerationLiteral")
        return parser.parseEnumerationLiteral(xml);
    if (tag == u"IStereotype")
        return parser.parseStereotype(xml);
    if (tag == u"IUseCase")
        return parser.parseUseCase(xml);
    if (tag == u"IActor")
        return parser.parseActor(xml);
    if (tag == u"IState")
        return parser.parseState(xml);
    // parseTransition serves more than one element name, as defaultDerivedTransition() shows with
    // IDefaultDrvdTrans, so it is told which end tag closes the element it is reading.
    if (tag == u"ITransition")
        return parser.parseTransition(xml, QLatin1String("ITransition"));
    // The tag is passed on because the diagram reader derives the diagram type from it;
    // diagramHeaderType() checks that mapping for five tags.
    if (tag == u"IDiagram")
        return parser.parseDiagram(xml, tag);
    // A tag without a reader gives null, which readerChildRows() turns into a failure before it
    // asks for a field. A new row for another element kind therefore needs a branch here first.
    return nullptr;
}

// One field of an element as text; lists are joined with '|'.
QString fieldText(const RhapsodyElement::Ptr &element, const QString &field)
{
    // The fields of the common base are answered first and work for every element kind. The more
    // special ones below need a cast to the concrete type; when a cast or a field name does not
    // match, control simply falls through to the next block.
    if (field == u"guid")
        return element->guid;
    if (field == u"name")
        return element->name;
    if (field == u"description")
        return element->description;
    if (field == u"modifiedTime")
        return element->modifiedTime;
    if (field == u"stereotypes")
        return element->stereotypes.join('|');
    if (field == u"aggregates")
        return element->aggregates.join('|');
    if (const auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(element)) {
        if (field == u"persistAs")
            return package->persistAs;
        // Enumerations are returned as their integer value, so the rows compare with digits such
        // as "2". Reordering the enumerators in the model header changes these texts even when the
        // parser still behaves the same.
        if (field == u"partOfModelKind")
            return QString::number(int(package->partOfModelKind));
    }
    if (const auto block = std::dynamic_pointer_cast<RhapsodyClass>(element)) {
        if (field == u"modifier")
            return QString::number(int(block->modifier));
        if (field == u"attributes")
            return QString::number(block->attributes.size());
    }
    if (const auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(element)) {
        if (field == u"defaultValue")
            return attribute->defaultValue;
        if (field == u"isStatic")
            return attribute->isStatic ? "true" : "false";
        if (field == u"visibility")
            return QString::number(int(attribute->visibility));
        if (field == u"typeName")
            return attribute->type.name;
    }
    if (const auto type = std::dynamic_pointer_cast<RhapsodyType>(element)) {
        if (field == u"kind")
            return QString::number(int(type->kind));
        if (field == u"declaration")
            return type->declaration;
        if (field == u"multiplicity")
            return type->multiplicity;
        if (field == u"baseType")
            return type->baseType;
    }
    if (const auto literal = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(element)) {
        // The flag is consulted first so that a literal without a value reads "none" and stays
        // distinct from one whose value is 0.
        if (field == u"value")
            return literal->hasValue ? QString::number(literal->value) : QString("none");
    }
    if (const auto stereotype = std::dynamic_pointer_cast<RhapsodyStereotype>(element)) {
        if (field == u"metaclass")
            return stereotype->metaclass;
    }
    if (const auto actor = std::dynamic_pointer_cast<RhapsodyActor>(element)) {
        if (field == u"associationEndIds")
            return actor->associationEndIds.join('|');
    }
    if (const auto state = std::dynamic_pointer_cast<RhapsodyState>(element)) {
        if (field == u"parentId")
            return state->parentId;
        if (field == u"defaultTransitionId")
            return state->defaultTransitionId;
        if (field == u"entryAction")
            return state->entryAction;
        if (field == u"exitAction")
            return state->exitAction;
    }
    if (const auto transition = std::dynamic_pointer_cast<RhapsodyTransition>(element)) {
        if (field == u"targetState")
            return transition->targetState;
        if (field == u"labelIds")
            return transition->labelIds.join('|');
    }
    // Many rows expect an empty string. Returning a marker for an unknown combination, for
    // instance "<no field aggregate>", makes a misspelt field name fail instead of passing as an
    // empty value.
    return QStringLiteral("<no field %1>").arg(field);
}

} // namespace

// Qt Test calls the private slots: initTestCase() once at the start, init() before each test and
// before each data row, and a slot ending in _data to fill the table for the slot of the same
// name. Members live as long as the object, so whatever a test leaves in them is seen by the next
// unless init() resets it.
class TestRhapsodyXmlParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Shared readers
    void aggregatesList_data();
    // Checks that ids come back as written, in reading order, with empty and repeated values kept,
    // and that only direct value children count.
    void aggregatesList();
    void handle_data();
    void handle();
    void stereotypeRefs_data();
    void stereotypeRefs();
    void unlistedChildIsSkippedWhole();

    // Package, block and type readers
    void subsystemFields();
    void classWithoutIdIsNotRegistered();
    void attributeFields_data();
    void attributeFields();
    void typeReferenceTakesLastHandle();
    void typedefBaseType_data();
    void typedefBaseType();
    void typeWithNestedLiterals();
    void literalValue_data();
    void literalValue();
    void stereotypeDefinition();
    void readerChildRows_data();
    void readerChildRows();

    // Relationship readers
    void associationEnd_data();
    void associationEnd();
    void generalizationTrimsAndFindsDeepIds();
    void dependency_data();
    void dependency();
    void informationFlow_data();
    void informationFlow();

    // Behaviour readers
    void stateType_data();
    void stateType();
    void transitionEnds_data();
    void transitionEnds();
    void transitionBehaviourTexts_data();
    void transitionBehaviourTexts();
    void defaultDerivedTransition();
    void connectorKind_data();
    void connectorKind();
    void statechartLabelsWrittenBeside_data();
    void statechartLabelsWrittenBeside();
    void statechartConnectorsAndActions();
    void labelPartsGiveWay();
    void diagramHeaderType_data();
    void diagramHeaderType();
    void useCaseAndActor();

    // Resolution passes
    void resolveAttributesAndUnionCases();
    void resolveGeneralizationsCountsRepeats();
    void resolveAssociationsKeepReadingOrder();
    void resolveActorUseCase();
    void resolveEnumLiterals();
    void passesIgnoreNullAndEmpty();

    // File operations
    void openFailure_data();
    void openFailure();
    void valueHoldingElementIsXmlError_data();
    void valueHoldingElementIsXmlError();
    void siblingPackagesOfAPackageFile();
    void packageAggregatedInsideItself_data();
    void packageAggregatedInsideItself();
    void projectFileListAndPackages();
    void attributesTypedInPlace();
    void actionsWrittenAsElements_data();
    void actionsWrittenAsElements();
    void truncatedFilesEnd_data();
    void truncatedFilesEnd();
    void projectFile();
    void projectFileXmlErrorKeepsHeader();
    void scanForGuids();
    void packageFile();
    void packageFileWithoutSubsystem_data();
    void packageFileWithoutSubsystem();
    void onlySubsystemRunsNoPass();
    void commentsAndConstraints();
    void secondSubsystemIsReported();
    void elementsBeforeSubsystem();
    void packageFileXmlErrorStillRunsPasses();
    void labelsThroughStrippedId();
    void stateChartBeforeItsChartLinksNothing();
    void connectionListedOnlyByTarget();

    // Hostile input
    void deepPackageNesting_data();
    void deepPackageNesting();
    void billionLaughsFailsQuickly();
    void externalEntityIsNotResolved();

private:
    // Writes the bytes to a file of that name in the temporary folder and returns its path. A name
    // used again replaces the earlier content, so tests may share names as long as they parse a
    // file before writing it anew.
    QString writeFile(const QString &name, const QByteArray &content);
    // Holds the files made by writeFile(). The folder is deleted together with its content when
    // the test object is destroyed, so paths from it must not be used longer than that.
    QTemporaryDir m_dir;
    // One parser for nearly all tests. Its elementCount adds up over calls, which is why init()
    // clears it; packageAggregatedInsideItself() builds a parser of its own because it checks what
    // is still alive after the parser is gone.
    RhapsodyXmlParser m_parser;
};

void TestRhapsodyXmlParser::initTestCase()
{
    // Set up before anything else, so that warnings during the preparation count as well. QVERIFY
    // in initTestCase() makes Qt Test skip the remaining tests when the environment cannot be
    // prepared.
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_dir));
}

void TestRhapsodyXmlParser::init()
{
    test::failOnUnexpectedWarnings();
    // Tests compare entryCount() with fixed figures such as 0 and 6, and add index entries under
    // the same ids, so the process-wide GuidIndex has to start out empty for each run.
    test::resetProcessState();
    // Readers and file operations add to this counter and the expected totals are absolute, for
    // example 5 in subsystemFields() and 16 in packageFile(). Without the reset they would depend
    // on which tests ran earlier.
    m_parser.elementCount = 0;
}

QString TestRhapsodyXmlParser::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // Truncate matters because names are reused: a shorter text written over a longer one would
    // otherwise keep the old tail and break the XML.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // No explicit close is needed. The QFile is destroyed when the function returns, which flushes
    // and closes it, so the parser finds the complete content when the caller uses the path.
    file.write(content);
    return path;
}

// ---------------------------------------------------------------------------------------
// Shared readers

void TestRhapsodyXmlParser::aggregatesList_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two ids") << QByteArray("<AggregatesList><value>GUID a</value><value>b</value></AggregatesList>")
                             << QStringList{"GUID a", "b"};
    // An empty value still yields an entry, so the result has one item that is empty, not zero
    // items. The row with the self-closed list shows the other case, a list of size 0.
    QTest::newRow("empty value kept") << QByteArray("<AggregatesList><value></value></AggregatesList>")
                                      << QStringList{""};
    QTest::newRow("repeat kept") << QByteArray("<AggregatesList><value>x</value><value>x</value></AggregatesList>")
                                 << QStringList{"x", "x"};
    QTest::newRow("other children skipped")
        << QByteArray("<AggregatesList><other><value>no</value></other><value>yes</value></AggregatesList>")
        << QStringList{"yes"};
    QTest::newRow("empty list") << QByteArray("<AggregatesList/>") << QStringList{};
}

void TestRhapsodyXmlParser::aggregatesList()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    Snippet s(xml);
    QCOMPARE(m_parser.parseAggregatesList(s.xml), expected);
    // The reader must be left on its own closing tag. If it stopped earlier, the caller would take
    // the remaining children for its own; if it went further, it would swallow the next sibling.
    QVERIFY(s.endedOn("AggregatesList"));
}

void TestRhapsodyXmlParser::handle_data()
{
    QTest::addColumn<QByteArray>("xml");
    // The expected list has the same order as the output arguments of parseHandle() in the test
    // below, so a change of the argument order has to be made in both places.
    QTest::addColumn<QStringList>("expected"); // metaclass, name, id, package, file
    QTest::newRow("all five") << QByteArray(
        "<IHandle><_hm2Class>IClass</_hm2Class><_hname>N</_hname><_hid>GUID 1</_hid>"
        "<_hsubsystem>P</_hsubsystem><_hfilename>P.sbsx</_hfilename></IHandle>")
                              << QStringList{"IClass", "N", "GUID 1", "P", "P.sbsx"};
    QTest::newRow("second id wins") << QByteArray("<IHandle><_hid>a</_hid><_hid>b</_hid></IHandle>")
                                    << QStringList{"keep", "keep", "b", "keep", "keep"};
    // Only direct children of the handle are read: the id inside x is left alone. Values for which
    // no child exists are not cleared either, so a caller that reuses its variables for a second
    // handle must empty them itself.
    QTest::newRow("missing children keep caller values")
        << QByteArray("<INObjectHandle><x><_hid>deep</_hid></x></INObjectHandle>")
        << QStringList{"keep", "keep", "keep", "keep", "keep"};
}

void TestRhapsodyXmlParser::handle()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    Snippet s(xml);
    const QString tag = s.xml.name().toString();
    // The outputs start with a marker and not empty, since an empty start could not tell "left
    // untouched" from "set to an empty text".
    QString m = "keep", n = "keep", id = "keep", p = "keep", f = "keep";
    m_parser.parseHandle(s.xml, m, n, id, p, f);
    QCOMPARE((QStringList{m, n, id, p, f}), expected);
    QVERIFY(s.endedOn(tag));
}

void TestRhapsodyXmlParser::stereotypeRefs_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("handles in container") << QByteArray(
        "<Stereotypes><IRPYRawContainer><IHandle><_hname>key</_hname></IHandle>"
        "<IHandle><_hname>pim</_hname></IHandle></IRPYRawContainer></Stereotypes>")
                                          << QStringList{"key", "pim"};
    // Only IHandle counts as a stereotype here. An INObjectHandle is passed over although it
    // carries a name, unlike in type references and transition ends, where both handle kinds are
    // accepted.
    QTest::newRow("object handle only") << QByteArray(
        "<Stereotypes><INObjectHandle><_hname>x</_hname></INObjectHandle></Stereotypes>")
                                        << QStringList{};
    QTest::newRow("handle with empty name") << QByteArray(
        "<Stereotypes><IHandle><_hname></_hname></IHandle></Stereotypes>")
                                            << QStringList{};
    // The name of a handle is dropped when it is empty, but a name written directly below
    // Stereotypes is kept even then. Callers can therefore receive an empty entry; the actor
    // reader filters it out, as one of the rows for readerChildRows() shows.
    QTest::newRow("bare empty name") << QByteArray("<Stereotypes><_hname></_hname></Stereotypes>")
                                     << QStringList{""};
    // A short handle names a stereotype of the same file by its id: the index knows its name.
    QTest::newRow("short handle") << QByteArray(
        "<Stereotypes><IRPYRawContainer><IHandle><_hm2Class>IStereotype</_hm2Class><_hid>GUID 5e1</_hid>"
        "</IHandle><IHandle><_hname>key</_hname></IHandle></IRPYRawContainer></Stereotypes>")
                                  << QStringList{"Usage", "key"};
    QTest::newRow("short handle the index lacks") << QByteArray(
        "<Stereotypes><IHandle><_hm2Class>IStereotype</_hm2Class><_hid>GUID 5e2</_hid></IHandle></Stereotypes>")
                                                  << QStringList{};
}

void TestRhapsodyXmlParser::stereotypeRefs()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    // The entry is added under the bare id "5e1" while the snippet asks for "GUID 5e1", so the
    // lookup has to work without the prefix. The id 5e2 is left out on purpose of this table, and
    // its handle then contributes no name at all.
    GuidIndex::instance().addEntry("5e1", "IStereotype", "Usage", "f.sbsx");
    Snippet s(xml);
    QCOMPARE(m_parser.parseStereotypeRefs(s.xml), expected);
    QVERIFY(s.endedOn("Stereotypes"));
}

void TestRhapsodyXmlParser::unlistedChildIsSkippedWhole()
{
    // The listed _name inside the unlisted child, and a nested IClass end tag, are not seen.
    Snippet s("<IClass><_id>c1</_id><Extra><_name>hidden</_name><IClass><_name>x</_name></IClass></Extra>"
              "<_name>Real</_name></IClass>");
    // The real name stands after the unlisted child. It is found only if the skip ends at the
    // matching Extra end tag; ending at the inner IClass end tag would finish the block too early,
    // with the name still empty.
    const auto block = m_parser.parseClass(s.xml);
    QCOMPARE(block->name, QString("Real"));
    QVERIFY(s.endedOn("IClass"));
    QVERIFY(!s.xml.hasError());
}

// ---------------------------------------------------------------------------------------
// Package, block and type readers

void TestRhapsodyXmlParser::subsystemFields()
{
    // Puts package fields, child elements and a nested package into one element to check them
    // together. The association end has no id and the second generalisation has no base; neither
    // may stop the reading or disturb the count checked further down.
    Snippet s("<ISubsystem><_id>GUID p1</_id><_name>Pkg</_name>"
              "<_modifiedTime>t1</_modifiedTime><_modifiedTimeWeak>t2</_modifiedTimeWeak>"
              "<_persistAs>Pkg_rpy</_persistAs><_partOfTheModelKind>ReferenceUnit</_partOfTheModelKind>"
              "<_description><IDescription><_text>first</_text><x><_text>last</_text></x></IDescription></_description>"
              "<IClass><_id>c1</_id><_name>A</_name><IAttribute><_id>a1</_id></IAttribute></IClass>"
              "<IType><_id>t1</_id><_name>T</_name></IType>"
              "<ISubsystem><_id>p2</_id><_name>Inner</_name>"
              "  <IClass><_id>c2</_id><AggregatesList><value>g1</value></AggregatesList></IClass>"
              "  <IGeneralization><_id>g1</_id><_hid>c9</_hid></IGeneralization></ISubsystem>"
              "<IAssociationEnd><_name>noId</_name></IAssociationEnd>"
              "<IGeneralization><_id>g2</_id></IGeneralization>"
              "</ISubsystem>");
    const auto package = m_parser.parseSubsystem(s.xml);
    QVERIFY(s.endedOn("ISubsystem"));
    QCOMPARE(package->guid, QString("GUID p1"));
    // The normal and the weak time fill the same field and the one read later wins, here t2. The
    // rows for readerChildRows() hold the reverse order, where the normal time comes last and
    // wins.
    QCOMPARE(package->modifiedTime, QString("t2"));
    QCOMPARE(package->persistAs, QString("Pkg_rpy"));
    QCOMPARE(package->partOfModelKind, PartOfModelKind::ReferenceUnit);
    // Description text is taken from any depth below the description element, and a later text
    // replaces an earlier one: "first" is overwritten by "last", although that sits one level
    // deeper.
    QCOMPARE(package->description, QString("last"));
    QCOMPARE(package->classes.size(), 1);
    QCOMPARE(package->classes.first()->attributes.size(), 1);
    QCOMPARE(package->types.size(), 1);
    QCOMPARE(package->subsystems.size(), 1);
    // The nested package resolved its own generalisation against its own block.
    QCOMPARE(package->subsystems.first()->classes.first()->baseClassGuids, QStringList{"c9"});
    // class, attribute, type, nested package, nested class; the end without id is not counted
    QCOMPARE(m_parser.elementCount, 5);
    // Registration in the index happens while reading. The element is found by the id as written,
    // with its prefix, and the nested package is registered in the same way as the outer one.
    QVERIFY(GuidIndex::instance().element("GUID p1"));
    QVERIFY(GuidIndex::instance().element("p2"));
}

void TestRhapsodyXmlParser::classWithoutIdIsNotRegistered()
{
    Snippet s("<IClass><_name>Anon</_name><_classModifier>Abstract</_classModifier>"
              "<_modifiedTime>t</_modifiedTime></IClass>");
    // An element without an id is still returned to the caller and keeps its other fields; it only
    // stays out of the index, since there is no key under which it could be looked up. The time is
    // left empty because the block reader does not read that child.
    const auto block = m_parser.parseClass(s.xml);
    QVERIFY(block);
    QCOMPARE(block->modifier, ClassModifier::Abstract);
    QVERIFY(block->modifiedTime.isEmpty());
    QCOMPARE(GuidIndex::instance().entryCount(), 0);
}

void TestRhapsodyXmlParser::attributeFields_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("multiplicity");
    QTest::addColumn<bool>("isStatic");
    QTest::addColumn<int>("visibility");
    // With no child elements, an attribute has multiplicity "1", is not static and is public. The
    // next row shows that a multiplicity element that is present but empty replaces the default
    // with an empty text.
    QTest::newRow("defaults") << QByteArray("") << "1" << false << int(Visibility::Public);
    QTest::newRow("empty multiplicity") << QByteArray("<_multiplicity></_multiplicity>") << "" << false
                                        << int(Visibility::Public);
    QTest::newRow("static TRUE") << QByteArray("<_isStatic>TRUE</_isStatic>") << "1" << true
                                 << int(Visibility::Public);
    // Only the word true, in whatever case, makes an attribute static. The digit 1 is no accepted
    // spelling and gives false.
    QTest::newRow("static 1 is false") << QByteArray("<_isStatic>1</_isStatic>") << "1" << false
                                       << int(Visibility::Public);
    QTest::newRow("private") << QByteArray("<_protection>iPrivate</_protection><_multiplicity>0..*</_multiplicity>")
                             << "0..*" << false << int(Visibility::Private);
}

void TestRhapsodyXmlParser::attributeFields()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, multiplicity);
    QFETCH(bool, isStatic);
    QFETCH(int, visibility);
    Snippet s("<IAttribute><_id>a</_id><_name>x</_name>" + children + "</IAttribute>");
    const auto attribute = m_parser.parseAttribute(s.xml);
    QCOMPARE(attribute->multiplicity, multiplicity);
    QCOMPARE(attribute->isStatic, isStatic);
    QCOMPARE(int(attribute->visibility), visibility);
    QVERIFY(s.endedOn("IAttribute"));
}

void TestRhapsodyXmlParser::typeReferenceTakesLastHandle()
{
    // Two handles stand in one reference and the second has neither class nor package. The result
    // must come wholly from the second: a leftover "IType" or "P" from the first would describe a
    // type that does not exist.
    Snippet s("<IAttribute><_typeOf>"
              "<IHandle><_hm2Class>IType</_hm2Class><_hname>First</_hname><_hid>1</_hid><_hsubsystem>P</_hsubsystem></IHandle>"
              "<INObjectHandle><_hname>Second</_hname><_hid>2</_hid></INObjectHandle>"
              "</_typeOf></IAttribute>");
    const auto attribute = m_parser.parseAttribute(s.xml);
    QCOMPARE(attribute->type.name, QString("Second"));
    QCOMPARE(attribute->type.guid, QString("2"));
    QVERIFY(attribute->type.metaclass.isEmpty());
    QVERIFY(attribute->type.subsystem.isEmpty());
    // Reading a reference only records what the file says about the type. The flag stays false at
    // this point, even though a name and an id are known.
    QVERIFY(!attribute->type.isResolved);

    // A reference without a handle is valid input and gives empty fields. The reader is called
    // directly here, on the reference element itself, and not through the attribute.
    Snippet empty("<_typeOf><other/></_typeOf>");
    const TypeReference none = m_parser.parseTypeReference(empty.xml);
    QVERIFY(none.name.isEmpty() && none.guid.isEmpty() && !none.isResolved);
}

void TestRhapsodyXmlParser::typedefBaseType_data()
{
    QTest::addColumn<QByteArray>("handle");
    QTest::addColumn<QString>("expected");
    QTest::newRow("package and name")
        << QByteArray("<IHandle><_hname>T_Id</_hname><_hsubsystem>LDM_Common</_hsubsystem></IHandle>")
        << "LDM_Common::T_Id";
    QTest::newRow("name only") << QByteArray("<IHandle><_hname>T_Id</_hname><_hsubsystem></_hsubsystem></IHandle>")
                               << "T_Id";
    // The handle has only an id, so the name is taken from the index. "GUID {ABC}" has to match
    // the entry "abc", which means that the prefix, the braces and the case of the letters play no
    // part in the lookup.
    QTest::newRow("id found in index") << QByteArray("<INObjectHandle><_hid>GUID {ABC}</_hid></INObjectHandle>")
                                       << "Indexed";
    // When neither a name nor an index entry is available, the base type read before stays as it
    // was instead of being replaced by an empty text. That is why the snippet below starts with a
    // base type called "previous".
    QTest::newRow("id unknown keeps previous") << QByteArray("<IHandle><_hid>GUID nothing</_hid></IHandle>")
                                               << "previous";
}

void TestRhapsodyXmlParser::typedefBaseType()
{
    QFETCH(QByteArray, handle);
    QFETCH(QString, expected);
    // The entry must be there before parsing starts, because the name of an id-only handle is
    // looked up while the element is being read.
    GuidIndex::instance().addEntry("abc", "IType", "Indexed", "f.sbsx");
    Snippet s("<IType><_kind>Structure</_kind>"
              "<_typedefBaseType><IHandle><_hname>previous</_hname></IHandle></_typedefBaseType>"
              "<_typedefBaseType>" + handle + "</_typedefBaseType>"
              "<_typedefMultiplicity>4</_typedefMultiplicity></IType>");
    const auto type = m_parser.parseType(s.xml);
    QCOMPARE(type->baseType, expected);
    // The snippet first declares the kind Structure. Reading a base type afterwards turns the kind
    // into Typedef, so the position of the elements in the file decides the result.
    QCOMPARE(type->kind, TypeKind::Typedef);
    QCOMPARE(type->multiplicity, QString("4"));
    QVERIFY(s.endedOn("IType"));
}

void TestRhapsodyXmlParser::typeWithNestedLiterals()
{
    Snippet s("<IType><_id>t</_id><_name>Colour</_name>"
              "<IEnumerationLiteral><_id>l1</_id><_name>RED</_name></IEnumerationLiteral>"
              "<IEnumerationLiteral><_id>l2</_id><_name>RED</_name></IEnumerationLiteral>"
              "<IEnumerationLiteral><_id>l3</_id><_name>GREEN</_name></IEnumerationLiteral>"
              "</IType>");
    const auto type = m_parser.parseType(s.xml);
    QCOMPARE(type->kind, TypeKind::Enumeration);
    QCOMPARE(type->elementType, ElementType::Enumeration);
    // The list of names leaves out the repeated RED, while children keeps one object per literal
    // read. The two sizes, 2 and 3 here, therefore need not agree, and an index into one is no
    // index into the other.
    QCOMPARE(type->literals, (QStringList{"RED", "GREEN"}));
    QCOMPARE(type->children.size(), 3);
    // Each of the three literals counts as an element. The type itself was read by a direct call
    // and is not counted; in subsystemFields() the package reader counts the type it holds.
    QCOMPARE(m_parser.elementCount, 3);
    QVERIFY(!GuidIndex::instance().contains("l1")); // literals are not registered
    QVERIFY(GuidIndex::instance().contains("t"));
}

void TestRhapsodyXmlParser::literalValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "42" << true << 42;
    // Blanks and a line break around the digits are accepted, so "  -7 \n" gives -7.
    QTest::newRow("negative with blanks") << "  -7 \n" << true << -7;
    QTest::newRow("hex") << "0x10" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    // 2147483648 is one more than the largest 32-bit signed value, 2147483647. It is treated like
    // text that is no number: hasValue stays false and value stays 0, with no wrapping to a
    // negative figure.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
}

void TestRhapsodyXmlParser::literalValue()
{
    QFETCH(QString, text);
    QFETCH(bool, hasValue);
    QFETCH(int, value);
    Snippet s("<IEnumerationLiteral><_name>L</_name><_value>" + text.toUtf8()
              + "</_value><_description><_text>x</_text></_description></IEnumerationLiteral>");
    const auto literal = m_parser.parseEnumerationLiteral(s.xml);
    QCOMPARE(literal->hasValue, hasValue);
    QCOMPARE(literal->value, value);
    // The literal reader skips the description, so its text must not turn up here. Because value
    // is 0 both for "0" and for unusable text, code that uses a literal has to ask hasValue first.
    QVERIFY(literal->description.isEmpty());
    QVERIFY(s.endedOn("IEnumerationLiteral"));
}

void TestRhapsodyXmlParser::stereotypeDefinition()
{
    Snippet s("<IStereotype><_id>s</_id><_name>key</_name><_ofMetaClass>Attribute</_ofMetaClass>"
              "<_tags><x/></_tags></IStereotype>");
    const auto stereotype = m_parser.parseStereotype(s.xml);
    QCOMPARE(stereotype->metaclass, QString("Attribute"));
    // The tags element is skipped as a whole, so the list of tag definitions stays empty while the
    // metaclass, which stands before it, is read.
    QVERIFY(stereotype->tagDefinitions.isEmpty());
    QVERIFY(GuidIndex::instance().element("s"));
}

// One table for many small facts: each row gives an element, the field to look at and the expected
// text. A row named "not read" pins down that a child is skipped by that reader, so teaching a
// reader a new child means changing its row too.
void TestRhapsodyXmlParser::readerChildRows_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The lambda lets the rows pass plain literals: they are converted to the QByteArray and
    // QString types of the columns here. Streaming a value of another type into a Qt Test row
    // stops the run.
    auto row = [](const char *name, const QByteArray &xml, const QString &field,
                  const QString &expected) {
        QTest::newRow(name) << xml << field << expected;
    };
    // Two texts, one directly below the description and one two levels deeper. Readers that take
    // descriptions must end with "deep", which proves both that depth does not matter and that the
    // last text wins.
    const QByteArray deepText =
        "<_description><_text>first</_text><IDescription><x><_text>deep</_text></x></IDescription>"
        "</_description>";

    // ISubsystem
    row("package _id", "<ISubsystem><_id>GUID p</_id></ISubsystem>", "guid", "GUID p");
    // A repeated simple child is no error; the later value replaces the earlier one.
    row("package later _name wins", "<ISubsystem><_name>a</_name><_name>b</_name></ISubsystem>",
        "name", "b");
    row("package _description", "<ISubsystem>" + deepText + "</ISubsystem>", "description", "deep");
    row("package _modifiedTime after weak",
        "<ISubsystem><_modifiedTimeWeak>w</_modifiedTimeWeak><_modifiedTime>m</_modifiedTime></ISubsystem>",
        "modifiedTime", "m");
    // The doubled backslash is only C++ spelling: the file holds "A_rpy\A.sbsx". The path
    // separator comes back as written and is not turned into a slash.
    row("package _persistAs", "<ISubsystem><_persistAs>A_rpy\\A.sbsx</_persistAs></ISubsystem>",
        "persistAs", "A_rpy\\A.sbsx");
    // The word is accepted in lower case as well and gives 2. The next row shows that an unknown
    // word does not leave the earlier value in place but sets the field to 0.
    row("package part of model", "<ISubsystem><_partOfTheModelKind>referenceunit</_partOfTheModelKind></ISubsystem>",
        "partOfModelKind", "2");
    row("package unknown part of model replaces",
        "<ISubsystem><_partOfTheModelKind>explicit</_partOfTheModelKind>"
        "<_partOfTheModelKind>other</_partOfTheModelKind></ISubsystem>",
        "partOfModelKind", "0");
    // For packages, blocks and types a second Stereotypes element takes the place of the first.
    // Use cases and actors behave differently and add to what they have, see their rows further
    // down.
    row("package Stereotypes replace",
        "<ISubsystem><Stereotypes><IHandle><_hname>a</_hname></IHandle></Stereotypes>"
        "<Stereotypes><IHandle><_hname>b</_hname></IHandle></Stereotypes></ISubsystem>",
        "stereotypes", "b");
    row("package AggregatesList replaces",
        "<ISubsystem><AggregatesList><value>1</value></AggregatesList>"
        "<AggregatesList><value>2</value><value>3</value></AggregatesList></ISubsystem>",
        "aggregates", "2|3");
    row("package name in unlisted child", "<ISubsystem><Other><_name>x</_name></Other></ISubsystem>",
        "name", "");

    // IClass
    row("class _classModifier", "<IClass><_classModifier>Final</_classModifier></IClass>",
        "modifier", "2");
    // An unknown modifier puts the field back to 0 instead of keeping Abstract, the same rule as
    // for the part-of-model word of a package.
    row("class unknown modifier replaces",
        "<IClass><_classModifier>Abstract</_classModifier><_classModifier>Odd</_classModifier></IClass>",
        "modifier", "0");
    row("class _description", "<IClass>" + deepText + "</IClass>", "description", "deep");
    row("class _modifiedTime not read", "<IClass><_modifiedTime>t</_modifiedTime></IClass>",
        "modifiedTime", "");
    row("class Stereotypes replace",
        "<IClass><Stereotypes><IHandle><_hname>a</_hname></IHandle></Stereotypes>"
        "<Stereotypes><IHandle><_hname>b</_hname></IHandle></Stereotypes></IClass>",
        "stereotypes", "b");
    row("class AggregatesList", "<IClass><AggregatesList><value>GUID g</value></AggregatesList></IClass>",
        "aggregates", "GUID g");
    // An attribute element that is completely empty still becomes an attribute object, so the
    // count is 2 although only one of them has an id.
    row("class IAttribute", "<IClass><IAttribute/><IAttribute><_id>a</_id></IAttribute></IClass>",
        "attributes", "2");

    // IAttribute
    row("attribute _defaultValue", "<IAttribute><_defaultValue>0</_defaultValue></IAttribute>",
        "defaultValue", "0");
    row("attribute _description", "<IAttribute>" + deepText + "</IAttribute>", "description", "deep");
    row("attribute Stereotypes", "<IAttribute><Stereotypes><IHandle><_hname>key</_hname></IHandle>"
        "</Stereotypes></IAttribute>", "stereotypes", "key");
    row("attribute _protection", "<IAttribute><_protection>iProtected</_protection></IAttribute>",
        "visibility", QString::number(int(Visibility::Protected)));
    // The later text decides even when it switches the flag off: True followed by "no" gives
    // false.
    row("attribute later _isStatic wins",
        "<IAttribute><_isStatic>True</_isStatic><_isStatic>no</_isStatic></IAttribute>", "isStatic", "false");
    row("attribute _typeOf", "<IAttribute><_typeOf><IHandle><_hname>int</_hname></IHandle></_typeOf></IAttribute>",
        "typeName", "int");

    // IType
    row("type _kind", "<IType><_kind>Union</_kind></IType>", "kind", "4");
    // This row and the two after it fix the order rule for the kind of a type. Literals, a base
    // type and an explicit kind all write the same field, so the last one read counts: a literal
    // and then Structure gives 3, Structure and then a literal gives 2.
    row("type _kind after literal",
        "<IType><IEnumerationLiteral><_name>A</_name></IEnumerationLiteral><_kind>Structure</_kind></IType>",
        "kind", "3");
    row("type literal after _kind",
        "<IType><_kind>Structure</_kind><IEnumerationLiteral><_name>A</_name></IEnumerationLiteral></IType>",
        "kind", "2");
    row("type _kind after _typedefBaseType",
        "<IType><_typedefBaseType><IHandle><_hname>B</_hname></IHandle></_typedefBaseType><_kind>Language</_kind></IType>",
        "kind", "5");
    row("type _declaration", "<IType><_declaration>typedef %s;</_declaration></IType>", "declaration",
        "typedef %s;");
    row("type _typedefMultiplicity", "<IType><_typedefMultiplicity>8</_typedefMultiplicity></IType>",
        "multiplicity", "8");
    row("type Stereotypes", "<IType><Stereotypes><IHandle><_hname>pim</_hname></IHandle></Stereotypes></IType>",
        "stereotypes", "pim");
    row("type AggregatesList", "<IType><AggregatesList><value>l1</value></AggregatesList></IType>",
        "aggregates", "l1");
    row("type _description", "<IType>" + deepText + "</IType>", "description", "deep");
    // The base type handle is found below an unlisted wrapper element too, and package and name
    // are joined with "::", giving "P::N".
    row("type base type handle in wrapper",
        "<IType><_typedefBaseType><Wrap><INObjectHandle><_hname>N</_hname><_hsubsystem>P</_hsubsystem>"
        "</INObjectHandle></Wrap></_typedefBaseType></IType>",
        "baseType", "P::N");

    // IEnumerationLiteral
    row("literal _name", "<IEnumerationLiteral><_name>RED</_name></IEnumerationLiteral>", "name", "RED");
    row("literal _id", "<IEnumerationLiteral><_id>l</_id></IEnumerationLiteral>", "guid", "l");
    // Text that is no number leaves the earlier value in place, so 5 survives the later "x". This
    // differs from the modifier of a block, where an unknown word resets the field.
    row("literal unusable later _value keeps earlier",
        "<IEnumerationLiteral><_value>5</_value><_value>x</_value></IEnumerationLiteral>", "value", "5");
    row("literal Stereotypes not read",
        "<IEnumerationLiteral><Stereotypes><IHandle><_hname>s</_hname></IHandle></Stereotypes></IEnumerationLiteral>",
        "stereotypes", "");
    row("literal _description not read", "<IEnumerationLiteral>" + deepText + "</IEnumerationLiteral>",
        "description", "");

    // IStereotype
    row("stereotype _ofMetaClass", "<IStereotype><_ofMetaClass>Class</_ofMetaClass></IStereotype>",
        "metaclass", "Class");
    row("stereotype _description", "<IStereotype>" + deepText + "</IStereotype>", "description", "deep");
    row("stereotype _name", "<IStereotype><_name>key</_name></IStereotype>", "name", "key");
    row("stereotype AggregatesList not read",
        "<IStereotype><AggregatesList><value>1</value></AggregatesList></IStereotype>", "aggregates", "");

    // IUseCase
    row("use case _name", "<IUseCase><_name>Start</_name></IUseCase>", "name", "Start");
    row("use case _description", "<IUseCase>" + deepText + "</IUseCase>", "description", "deep");
    row("use case AggregatesList replaces",
        "<IUseCase><AggregatesList><value>1</value></AggregatesList>"
        "<AggregatesList><value>2</value></AggregatesList></IUseCase>", "aggregates", "2");
    // The two lists are merged and names already present are not added again: a, then a and b,
    // gives "a|b".
    row("use case Stereotypes are added",
        "<IUseCase><Stereotypes><IHandle><_hname>a</_hname></IHandle></Stereotypes>"
        "<Stereotypes><IHandle><_hname>a</_hname></IHandle><IHandle><_hname>b</_hname></IHandle></Stereotypes></IUseCase>",
        "stereotypes", "a|b");

    // IActor
    row("actor _name", "<IActor><_name>Driver</_name></IActor>", "name", "Driver");
    row("actor _description", "<IActor>" + deepText + "</IActor>", "description", "deep");
    // Same merging as for use cases, plus the bare empty name that parseStereotypeRefs() returns.
    // It must be dropped: if it were kept, the joined text would start with a separator, "|a|b".
    row("actor Stereotypes are added",
        "<IActor><Stereotypes><_hname></_hname><IHandle><_hname>a</_hname></IHandle></Stereotypes>"
        "<Stereotypes><IHandle><_hname>a</_hname></IHandle><IHandle><_hname>b</_hname></IHandle></Stereotypes></IActor>",
        "stereotypes", "a|b");
    // For an actor the ids in the list are association ends and go into a field of their own, and
    // a second list is appended. The transition rows below show the opposite rule, where the later
    // list replaces the earlier one.
    row("actor AggregatesList lists are added as association ends",
        "<IActor><AggregatesList><value>e1</value></AggregatesList>"
        "<AggregatesList><value>e2</value></AggregatesList></IActor>", "associationEndIds", "e1|e2");
    row("actor AggregatesList not kept as aggregates",
        "<IActor><AggregatesList><value>e1</value></AggregatesList></IActor>", "aggregates", "");

    // IState
    row("state _parent", "<IState><_parent>GUID p</_parent></IState>", "parentId", "GUID p");
    row("state _defaultTrans", "<IState><_name>S</_name><_defaultTrans>GUID t</_defaultTrans></IState>",
        "defaultTransitionId", "GUID t");
    row("state _entryAction", "<IState><_entryAction>on();</_entryAction></IState>", "entryAction", "on();");
    row("state _exitAction", "<IState><_exitAction>off();</_exitAction></IState>", "exitAction", "off();");
    row("state _description", "<IState>" + deepText + "</IState>", "description", "deep");
    row("state Stereotypes not read",
        "<IState><Stereotypes><IHandle><_hname>s</_hname></IHandle></Stereotypes></IState>", "stereotypes", "");
    row("state AggregatesList not read",
        "<IState><AggregatesList><value>1</value></AggregatesList></IState>", "aggregates", "");

    // ITransition
    row("transition _name", "<ITransition><_name>tr</_name></ITransition>", "name", "tr");
    // With the attribute type="s" the element's own text is the id. Without it the id comes from a
    // handle inside the element, as in the next row.
    row("transition _itsTarget type s",
        "<ITransition><_itsTarget type=\"s\">GUID s2</_itsTarget></ITransition>", "targetState", "GUID s2");
    // Both handle kinds are accepted, elements between them are ignored, and the last id wins.
    row("transition last handle wins",
        "<ITransition><_itsTarget><IHandle><_hid>a</_hid></IHandle><Other/>"
        "<INObjectHandle><_hid>b</_hid></INObjectHandle></_itsTarget></ITransition>",
        "targetState", "b");
    row("transition AggregatesList replaces",
        "<ITransition><AggregatesList><value>l1</value></AggregatesList>"
        "<AggregatesList><value>l2</value></AggregatesList></ITransition>", "labelIds", "l2");
    row("transition Stereotypes not read",
        "<ITransition><Stereotypes><IHandle><_hname>s</_hname></IHandle></Stereotypes></ITransition>",
        "stereotypes", "");
    row("transition _description not read", "<ITransition>" + deepText + "</ITransition>", "description", "");

    // IDiagram
    row("diagram _id", "<IDiagram><_id>GUID d</_id></IDiagram>", "guid", "GUID d");
    row("diagram Stereotypes not read",
        "<IDiagram><Stereotypes><IHandle><_hname>s</_hname></IHandle></Stereotypes></IDiagram>",
        "stereotypes", "");
    row("diagram _description not read", "<IDiagram>" + deepText + "</IDiagram>", "description", "");
}

void TestRhapsodyXmlParser::readerChildRows()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // The extra element would be a second root, which is not well-formed XML. The reader works
    // step by step, so this shows only if a parse function reads beyond its own end tag, and then
    // the error check in the last line catches it.
    Snippet s(xml + "<after><_name>not read</_name></after>");
    const QString tag = s.xml.name().toString();
    const auto element = readElement(m_parser, s.xml);
    QVERIFY(element);
    // The value is compared before the position is checked, so a wrong value is reported first
    // with the row name and both texts.
    QCOMPARE(fieldText(element, field), expected);
    QVERIFY(s.endedOn(tag));
    QVERIFY(!s.xml.hasError());
}

// ---------------------------------------------------------------------------------------
// Relationship readers

void TestRhapsodyXmlParser::associationEnd_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<bool>("composition");
    QTest::addColumn<bool>("aggregation");
    QTest::addColumn<bool>("navigable");
    QTest::newRow("composite navigable") << QByteArray("<_linkType>Composite</_linkType><_navigability>Navigable</_navigability>")
                                         << true << false << true;
    QTest::newRow("aggregate") << QByteArray("<_linkType>Aggregate</_linkType>") << false << true << false;
    QTest::newRow("aggregation") << QByteArray("<_linkType>Aggregation</_linkType>") << false << true << false;
    // Link types are compared with exact case, so "composite" sets neither flag, and "navigable"
    // does not make the end navigable. Elsewhere in the parser case may be ignored, as for
    // _isStatic.
    QTest::newRow("other case") << QByteArray("<_linkType>composite</_linkType><_navigability>navigable</_navigability>")
                                << false << false << false;
    // Each link type sets both flags afresh. After Composite, the unlisted word Assoc leaves
    // neither flag set, so composition and aggregation cannot remain from an earlier element.
    QTest::newRow("later link type replaces") << QByteArray("<_linkType>Composite</_linkType><_linkType>Assoc</_linkType>")
                                              << false << false << false;
}

void TestRhapsodyXmlParser::associationEnd()
{
    QFETCH(QByteArray, children);
    QFETCH(bool, composition);
    QFETCH(bool, aggregation);
    QFETCH(bool, navigable);
    // The opposite end's id sits directly in an unlisted wrapper without a handle, while the other
    // class uses a handle. Both are found, so the position of the id below these two elements does
    // not matter.
    Snippet s("<IAssociationEnd><_id>GUID e1</_id><_name>role</_name><_multiplicity>0..1</_multiplicity>"
              "<_otherClass><IHandle><_hid>GUID c2</_hid></IHandle></_otherClass>"
              "<_inverse><Wrap><_hid>GUID e2</_hid></Wrap></_inverse>" + children + "</IAssociationEnd>");
    const auto end = m_parser.parseAssociationEnd(s.xml);
    QCOMPARE(end.guid, QString("GUID e1"));
    QCOMPARE(end.role, QString("role"));
    QCOMPARE(end.multiplicity, QString("0..1"));
    QCOMPARE(end.targetGuid, QString("GUID c2"));
    QCOMPARE(end.inverseGuid, QString("GUID e2"));
    QCOMPARE(end.isComposition, composition);
    QCOMPARE(end.isAggregation, aggregation);
    QCOMPARE(end.isNavigable, navigable);
    // An end only knows its own side. The fields for the source side stay empty until
    // resolveSubsystemAssociations() copies role and multiplicity from the opposite end.
    QVERIFY(end.sourceRole.isEmpty() && end.sourceMultiplicity.isEmpty());
    QVERIFY(s.endedOn("IAssociationEnd"));
}

void TestRhapsodyXmlParser::generalizationTrimsAndFindsDeepIds()
{
    // Ids written over several lines are trimmed, since they would otherwise not match the ids in
    // the AggregatesList of a block. The inner element of the same name makes sure that its end
    // tag is not taken for the end of the outer one.
    Snippet s("<IGeneralization><_id>\n  GUID g1  \n</_id>"
              "<_dependsOn><IHandle><_hid> GUID base </_hid></IHandle></_dependsOn>"
              "<IGeneralization><x/></IGeneralization></IGeneralization>");
    // Both outputs begin with a wrong value, and the second call below reuses them.
    // parseGeneralization() has to clear them itself: with a stale base the block that lists g2
    // would get a base class it does not have.
    QString id = "old", base = "old";
    m_parser.parseGeneralization(s.xml, id, base);
    QCOMPARE(id, QString("GUID g1"));
    QCOMPARE(base, QString("GUID base"));
    QVERIFY(s.endedOn("IGeneralization"));
    QVERIFY(!s.xml.hasError());

    Snippet noBase("<IGeneralization><_id>g2</_id></IGeneralization>");
    m_parser.parseGeneralization(noBase.xml, id, base);
    QCOMPARE(id, QString("g2"));
    QVERIFY(base.isEmpty());
}

void TestRhapsodyXmlParser::dependency_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<QString>("targetGuid");
    QTest::addColumn<QString>("stereotype");
    // The target name is first taken from the dependency's own name and then replaced by the name
    // in the handle. Of several stereotypes only the first is kept.
    QTest::newRow("handle after name") << QByteArray(
        "<_name>own</_name><_dependsOn><IHandle><_hname>Target</_hname><_hid>t</_hid></IHandle></_dependsOn>"
        "<Stereotypes><IHandle><_hname>Usage</_hname></IHandle><IHandle><_hname>Second</_hname></IHandle></Stereotypes>")
                                       << "Target" << "t" << "Usage";
    QTest::newRow("no dependsOn") << QByteArray("<_name>own</_name>") << "own" << "" << "";
    // A short handle (id only) keeps the dependency's own name, mostly its supplier's, unless
    // the index names the element.
    QTest::newRow("handle without name") << QByteArray(
        "<_name>own</_name><_dependsOn><IHandle><_hid>t</_hid></IHandle></_dependsOn>")
                                         << "own" << "t" << "";
    // Both the supplier and the stereotype are given by id alone, and both names come from the
    // index. The target id itself is kept as written, with its prefix.
    QTest::newRow("short handles named by the index") << QByteArray(
        "<_name>own</_name><_dependsOn><INObjectHandle><_hm2Class>IClass</_hm2Class><_hid>GUID known</_hid>"
        "</INObjectHandle></_dependsOn><Stereotypes><IRPYRawContainer><IHandle><_hm2Class>IStereotype"
        "</_hm2Class><_hid>GUID 5e1</_hid></IHandle></IRPYRawContainer></Stereotypes>")
                                                      << "Indexed" << "GUID known" << "Usage";
    // The same two elements in the other order give "own": the later one overwrites the target
    // name, whether it is the name element or the handle.
    QTest::newRow("name after handle") << QByteArray(
        "<_dependsOn><IHandle><_hname>Target</_hname></IHandle></_dependsOn><_name>own</_name>")
                                       << "own" << "" << "";
}

void TestRhapsodyXmlParser::dependency()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, targetName);
    QFETCH(QString, targetGuid);
    QFETCH(QString, stereotype);
    // These entries have to exist before the reader runs. They are present for all rows, but only
    // the row with the short handles names their ids, so the id "t" remains unknown to the index.
    GuidIndex::instance().addEntry("known", "IClass", "Indexed", "f.sbsx");
    GuidIndex::instance().addEntry("5e1", "IStereotype", "Usage", "f.sbsx");
    Snippet s("<IDependency><_id>d</_id><_dependent><IHandle><_hid>src</_hid></IHandle></_dependent>"
              + children + "</IDependency>");
    const auto dependency = m_parser.parseDependency(s.xml);
    QCOMPARE(dependency.guid, QString("d"));
    QCOMPARE(dependency.sourceGuid, QString("src"));
    QCOMPARE(dependency.targetName, targetName);
    QCOMPARE(dependency.targetGuid, targetGuid);
    QCOMPARE(dependency.stereotype, stereotype);
    QVERIFY(s.endedOn("IDependency"));
}

void TestRhapsodyXmlParser::informationFlow_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // Without a swap, end1 is the source and end2 the target. "toEnd1" means the flow runs towards
    // end1, so source becomes "two" and target "one". The word is compared with exact case;
    // "ToEnd1" leaves the order alone.
    QTest::newRow("toEnd1 swaps") << "toEnd1" << "two" << "one";
    QTest::newRow("toEnd2") << "toEnd2" << "one" << "two";
    QTest::newRow("other case") << "ToEnd1" << "one" << "two";
}

void TestRhapsodyXmlParser::informationFlow()
{
    QFETCH(QString, direction);
    QFETCH(QString, source);
    QFETCH(QString, target);
    Snippet s("<IInformationFlow><_id>f</_id><_name>Flow</_name>"
              "<end1_><IHandle><_hname>A</_hname><_hid>one</_hid></IHandle></end1_>"
              "<end2_><INObjectHandle><_hid>two</_hid></INObjectHandle></end2_>"
              "<direction_>" + direction.toUtf8() + "</direction_>"
              "<Stereotypes><IHandle><_hname>other</_hname></IHandle></Stereotypes></IInformationFlow>");
    const auto flow = m_parser.parseInformationFlow(s.xml);
    QCOMPARE(flow.sourceGuid, source);
    QCOMPARE(flow.targetGuid, target);
    // The name shown for a flow is the flow's own name, not the "A" in the handle of its first
    // end.
    QCOMPARE(flow.targetName, QString("Flow"));
    // The stereotype is the fixed word "flow"; the one listed in the file, "other", does not
    // replace it.
    QCOMPARE(flow.stereotype, QString("flow"));
    QVERIFY(s.endedOn("IInformationFlow"));
}

// ---------------------------------------------------------------------------------------
// Behaviour readers

void TestRhapsodyXmlParser::stateType_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<int>("stateType");
    QTest::newRow("no default transition") << QByteArray("<_name>S</_name>") << 0;
    // Whether a default transition marks the state depends on the name known at that moment. If
    // the name came first the type stays 0; if the default transition comes first it becomes 1,
    // and the name read afterwards does not take that back, as the next row shows.
    QTest::newRow("name before default") << QByteArray("<_name>S</_name><_defaultTrans>t</_defaultTrans>") << 0;
    QTest::newRow("default before name") << QByteArray("<_defaultTrans>t</_defaultTrans><_name>S</_name>") << 1;
    QTest::newRow("nameless with parent") << QByteArray("<_defaultTrans>t</_defaultTrans><_parent>p</_parent>") << 1;
    // Without a name and without a parent, a state with a default transition gets 7. This can be
    // settled only after the whole element has been read, because the parent may follow the
    // transition, as in the row before.
    QTest::newRow("nameless without parent") << QByteArray("<_defaultTrans>t</_defaultTrans>") << 7;
    // The transition element is present but empty, so there is no id to go by. The result is 1 and
    // not 7: the last step asks for an actual transition id.
    QTest::newRow("empty default without parent") << QByteArray("<_defaultTrans></_defaultTrans>") << 1;
    // An explicit state type names the result directly. The name "terminationstate_6" is the same
    // here and in the local termination row, yet the results are 6 and 2, so the name has no say
    // once the type is given.
    QTest::newRow("termination state") << QByteArray("<_name>terminationstate_6</_name><_stateType>Termination</_stateType>")
                                       << 6;
    QTest::newRow("or state") << QByteArray("<_name>S</_name><_stateType>Or</_stateType>") << 0;
    QTest::newRow("and state") << QByteArray("<_name>S</_name><_stateType>And</_stateType>") << 10;
    // A final state: the termination cross belongs to the termination connector alone.
    QTest::newRow("local termination") << QByteArray("<_name>terminationstate_6</_name>"
                                                     "<_stateType>LocalTermination</_stateType>") << 2;
    QTest::newRow("send action") << QByteArray("<_name>sendaction_3</_name><_stateType>EventState</_stateType>") << 12;
    // The type And keeps its 10 even though the default transition without a name would give 1 and
    // is read later.
    QTest::newRow("unnamed and state with default") << QByteArray("<_stateType>And</_stateType>"
                                                                  "<_defaultTrans>t</_defaultTrans><_parent>p</_parent>")
                                                    << 10;
}

void TestRhapsodyXmlParser::stateType()
{
    QFETCH(QByteArray, children);
    QFETCH(int, stateType);
    Snippet s("<IState><_id>st</_id>" + children + "<_entryAction>e()</_entryAction></IState>");
    const auto state = m_parser.parseState(s.xml);
    QCOMPARE(state->stateType, stateType);
    QCOMPARE(state->entryAction, QString("e()"));
    QVERIFY(GuidIndex::instance().element("st"));
}

void TestRhapsodyXmlParser::transitionEnds_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("type s text") << QByteArray("<_itsSource type=\"s\">GUID st1</_itsSource>") << "GUID st1";
    QTest::newRow("handle") << QByteArray("<_itsSource><IHandle><_hid>GUID st2</_hid></IHandle></_itsSource>")
                            << "GUID st2";
    // The text of the element counts as an id only for type "s". With another type and no handle
    // inside, the end stays empty and the text is not used as a guess.
    QTest::newRow("other type, no handle") << QByteArray("<_itsSource type=\"x\">GUID st3</_itsSource>") << "";
    QTest::newRow("handle without id") << QByteArray("<_itsSource><IHandle><_hname>n</_hname></IHandle></_itsSource>")
                                       << "";
}

void TestRhapsodyXmlParser::transitionEnds()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, expected);
    Snippet s("<ITransition><_id>t</_id>" + source + "</ITransition>");
    const auto transition = m_parser.parseTransition(s.xml, QLatin1String("ITransition"));
    QCOMPARE(transition->sourceState, expected);
    QVERIFY(s.endedOn("ITransition"));
}

void TestRhapsodyXmlParser::transitionBehaviourTexts_data()
{
    QTest::addColumn<QString>("guard");
    QTest::addColumn<QString>("expected");
    // The word NULL stands for "no text", but only in capitals. A guard written "null" is kept as
    // it is, since it could be real code.
    QTest::newRow("NULL") << "NULL" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("null in other case") << "null" << "null";
    QTest::newRow("text") << "x > 0" << "x > 0";
}

void TestRhapsodyXmlParser::transitionBehaviourTexts()
{
    QFETCH(QString, guard);
    QFETCH(QString, expected);
    // The guard is escaped so that "x > 0" arrives as well-formed XML; the XML reader turns the
    // entity back into the sign before the parser sees the text.
    Snippet s("<ITransition><_itsGuard>" + guard.toHtmlEscaped().toUtf8() + "</_itsGuard>"
              "<_itsAction></_itsAction><_itsTrigger>ev</_itsTrigger><_itsTrigger>NULL</_itsTrigger>"
              "<_description><_text>d</_text></_description></ITransition>");
    const auto transition = m_parser.parseTransition(s.xml, QLatin1String("ITransition"));
    QCOMPARE(transition->guard, expected);
    QVERIFY(transition->action.isEmpty());
    QCOMPARE(transition->trigger, QString("ev")); // a later NULL does not clear it
    QVERIFY(transition->description.isEmpty());
}

void TestRhapsodyXmlParser::defaultDerivedTransition()
{
    // The second tag name handled by the transition reader. The element after it would be read as
    // well if the end tag were looked for under the usual name, and the position check then fails.
    Snippet s("<IDefaultDrvdTrans><_id>dt</_id>"
              "<_inheritsFromHandle><IHandle><_hid>GUID base-tr</_hid></IHandle></_inheritsFromHandle>"
              "<AggregatesList><value>l1</value></AggregatesList></IDefaultDrvdTrans><after/>");
    const auto transition = m_parser.parseTransition(s.xml, QLatin1String("IDefaultDrvdTrans"));
    QVERIFY(s.endedOn("IDefaultDrvdTrans"));
    QCOMPARE(transition->inheritsFromGuid, QString("GUID base-tr"));
    QCOMPARE(transition->labelIds, QStringList{"l1"});
}

void TestRhapsodyXmlParser::connectorKind_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<int>("stateType");
    QTest::newRow("condition") << QByteArray("<_name>condition_3</_name><_connectorType>Condition</_connectorType>") << 3;
    QTest::newRow("junction") << QByteArray("<_connectorType>Junction</_connectorType>") << 4;
    // Shallow and deep history give the same number, so the difference between them is not
    // available from the state type afterwards.
    QTest::newRow("history") << QByteArray("<_connectorType>History</_connectorType>") << 5;
    QTest::newRow("deep history") << QByteArray("<_connectorType>DeepHistory</_connectorType>") << 5;
    QTest::newRow("termination") << QByteArray("<_connectorType>Termination</_connectorType>") << 6;
    QTest::newRow("diagram") << QByteArray("<_name>A</_name><_connectorType>Diagram</_connectorType>") << 8;
    // Without a connector type, the kind is taken from the generated name, here the part before
    // the underscore in "history_5".
    QTest::newRow("kind from the default name") << QByteArray("<_name>history_5</_name>") << 5;
    // A connector type that has no number of its own falls back to 4, the junction value, so the
    // connector stays in the chart and its transitions keep an end.
    QTest::newRow("other kind is a junction") << QByteArray("<_name>fork_2</_name><_connectorType>Fork</_connectorType>") << 4;
}

void TestRhapsodyXmlParser::connectorKind()
{
    QFETCH(QByteArray, children);
    QFETCH(int, stateType);
    Snippet s("<IConnector type=\"e\"><_id type=\"a\">GUID c1</_id><_parent type=\"r\">GUID p</_parent>" + children
              + "</IConnector>");
    const auto connector = m_parser.parseConnector(s.xml);
    QCOMPARE(connector->stateType, stateType);
    // Connectors come back as state objects with a parent, so they can stand in the same lists as
    // states. The attributes on the elements, such as type="r", make no difference in this reader.
    QCOMPARE(connector->parentId, QString("GUID p"));
    // Compares pointers: the index has to hand out this very object, not a copy that would miss
    // later changes.
    QCOMPARE(GuidIndex::instance().element("GUID c1"), connector);
}

void TestRhapsodyXmlParser::statechartLabelsWrittenBeside_data()
{
    QTest::addColumn<QString>("transition");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("guard");
    QTest::addColumn<QString>("action");
    // Trigger without a body: its event's name; escapes decoded as in other behaviour texts.
    QTest::newRow("event and action") << "41" << "evGo" << "" << "prepare();";
    QTest::newRow("escaped guard") << "42" << "" << "speed > 0" << "";
    QTest::newRow("else branch") << "43" << "" << "else" << "";
    QTest::newRow("trigger with a body") << "44" << "evStop" << "" << "";
    QTest::newRow("no label") << "45" << "" << "" << "";
    QTest::newRow("all three, also named by reference") << "47" << "evReady" << "isWarm()" << "notify(\"ready\");";
}

void TestRhapsodyXmlParser::statechartLabelsWrittenBeside()
{
    QFETCH(QString, transition);
    QFETCH(QString, trigger);
    QFETCH(QString, guard);
    QFETCH(QString, action);
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(test::fixturePath("rhapsody/statechart/Control.sbsx"), package).success);
    // The column holds only the last two digits. Ten zeros and "41" make up the twelve digits of
    // the last group, so a row's number can be found in the fixture directly. Transitions keep the
    // prefix in their guid, hence the "GUID " at the front.
    const QString guid = "GUID 5c0e0000-0000-4000-8000-0000000000" + transition;
    RhapsodyTransition::Ptr found;
    for (const auto &each : package->transitions) {
        if (each->guid == guid)
            found = each;
    }
    // Without this check a missing transition would lead to a null pointer in the comparisons
    // below and end the whole test program, not just this row.
    QVERIFY(found);
    QCOMPARE(found->trigger, trigger);
    QCOMPARE(found->guard, guard);
    QCOMPARE(found->action, action);
}

void TestRhapsodyXmlParser::statechartConnectorsAndActions()
{
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(test::fixturePath("rhapsody/statechart/Control.sbsx"), package).success);
    QCOMPARE(package->statecharts.size(), 1);
    const auto chart = package->statecharts.first();
    QMap<QString, int> types;
    QMap<QString, RhapsodyState::Ptr> byName;
    for (const auto &state : chart->states) {
        // The map is keyed by name, so two states with equal names would leave only the later one.
        // The number of states is therefore checked on the chart's own list and not on the map.
        types.insert(state->name, state->stateType);
        byName.insert(state->name, state);
    }
    // The figure covers connectors as well as states, because both are kept in the chart's state
    // list.
    QCOMPARE(chart->states.size(), 9);
    QCOMPARE(types.value("condition_3"), int(RhapsodyState::Choice));
    QCOMPARE(types.value("junction_4"), int(RhapsodyState::Junction));
    QCOMPARE(types.value("history_5"), int(RhapsodyState::History));
    QCOMPARE(types.value("terminationstate_6"), int(RhapsodyState::Termination));
    QCOMPARE(types.value("Running"), int(RhapsodyState::Normal));
    QCOMPARE(chart->transitions.size(), 9);
    // Actions of several lines keep their lines; one named by id takes the action's body.
    QCOMPARE(byName.value("Idle")->entryAction, QString("reset();\nlog(\"idle\");"));
    QCOMPARE(byName.value("Running")->exitAction, QString("stopHeater();\ncoolDown();"));

    // Connector drawings are items of the diagram, tied to their connectors.
    QCOMPARE(package->diagrams.size(), 1);
    const auto diagram = package->diagrams.first();
    int connectors = 0;
    for (const DiagramItem &item : diagram->items) {
        if (item.type != "CGIConnector")
            continue;
        ++connectors;
        QCOMPARE(item.kind, 6);
        // Item ids come without the "GUID " prefix, while the guid of model elements keeps it. The
        // text compared is the id without its last digit, so each id in that group of ten passes.
        QVERIFY(item.modelGuid.startsWith("5c0e0000-0000-4000-8000-00000000003"));
    }
    QCOMPARE(connectors, 3);
    QCOMPARE(diagram->connections.size(), 7);
    for (const DiagramConnection &connection : diagram->connections)
        QVERIFY(connection.label.isEmpty());
}

void TestRhapsodyXmlParser::labelPartsGiveWay()
{
    // Three layers of text for one transition: its own elements, the label it lists, and separate
    // trigger and guard elements listed by that label. t1 gets its guard from the third layer,
    // because the label's NULL counts as no text, and the id "GUID gone" leads nowhere and is
    // ignored.
    const QString path = writeFile("parts.sbsx", archive(
        "<ISubsystem><_name>P</_name></ISubsystem>"
        "<ITransition><_id>t1</_id><_itsTrigger>own</_itsTrigger>"
        "  <AggregatesList><value>GUID l1</value></AggregatesList></ITransition>"
        "<ITransition><_id>t2</_id><AggregatesList><value>l2</value></AggregatesList></ITransition>"
        "<ILabel><_id>GUID l1</_id><_itsGuard>NULL</_itsGuard>"
        "  <AggregatesList><value>GUID tr1</value><value>GUID g1</value><value>GUID gone</value></AggregatesList></ILabel>"
        "<ILabel><_id>l2</_id><_itsGuard>textual</_itsGuard><AggregatesList><value>g1</value></AggregatesList></ILabel>"
        "<IInterfaceItemTrigger><_id>GUID tr1</_id><_body>tm(500)</_body>"
        "  <_itsInterfaceItem><IHandle><_hname>evNever</_hname></IHandle></_itsInterfaceItem></IInterfaceItemTrigger>"
        "<IGuard><_id>GUID g1</_id><_body>a%3Cb</_body></IGuard>"));
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    // The transition's own text wins; a part named by the label fills what is left.
    const auto t1 = package->transitions.at(0);
    QCOMPARE(t1->trigger, QString("own"));
    // The body holds the escape %3C, the code of "<", which is decoded on the way into the guard.
    QCOMPARE(t1->guard, QString("a<b"));
    QVERIFY(t1->action.isEmpty());
    // A label's own text wins over its parts.
    QCOMPARE(package->transitions.at(1)->guard, QString("textual"));
}

void TestRhapsodyXmlParser::diagramHeaderType_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("type");
    // The element name alone decides the type, since each row uses the same content. A new diagram
    // tag needs its own entry in the parser and a row here.
    QTest::newRow("IDiagram") << "IDiagram" << 2;
    QTest::newRow("IActivityDiagram") << "IActivityDiagram" << 6;
    QTest::newRow("IUCDiagram") << "IUCDiagram" << 3;
    QTest::newRow("IStateChartDiagram") << "IStateChartDiagram" << 5;
    QTest::newRow("IStructureDiagram") << "IStructureDiagram" << 7;
}

void TestRhapsodyXmlParser::diagramHeaderType()
{
    QFETCH(QString, tag);
    QFETCH(int, type);
    Snippet s(QString("<%1><_id>d</_id><_name>D</_name><_description><_text>x</_text></_description></%1>")
                  .arg(tag).toUtf8());
    const auto diagram = m_parser.parseDiagram(s.xml, tag);
    QCOMPARE(int(diagram->diagramType), type);
    QCOMPARE(diagram->name, QString("D"));
    // The header reader skips the description, so the text "x" in the snippet must not arrive in
    // the diagram.
    QVERIFY(diagram->description.isEmpty());
    QVERIFY(s.endedOn(tag));
}

void TestRhapsodyXmlParser::useCaseAndActor()
{
    Snippet u("<IUseCase><_id>u</_id><_name>Start</_name>"
              "<Stereotypes><IHandle><_hname>uc</_hname></IHandle><IHandle><_hname>uc</_hname></IHandle></Stereotypes>"
              "<AggregatesList><value>e1</value><value>e2</value><value>e3</value></AggregatesList></IUseCase>");
    const auto useCase = m_parser.parseUseCase(u.xml);
    QCOMPARE(useCase->aggregates, (QStringList{"e1", "e2", "e3"}));
    QCOMPARE(useCase->stereotypes, QStringList{"uc"});
    // Reading a use case only collects the ids of its association ends. Which actors stand behind
    // them is settled later in resolveActorUseCaseAssociations(), once all ends of the file are
    // known.
    QVERIFY(useCase->primaryActor.isEmpty() && useCase->supportingActors.isEmpty());

    Snippet a("<IActor><_id>a</_id><AggregatesList><value>x</value></AggregatesList>"
              "<AggregatesList><value>y</value></AggregatesList></IActor>");
    const auto actor = m_parser.parseActor(a.xml);
    QCOMPARE(actor->associationEndIds, (QStringList{"x", "y"}));
    QVERIFY(actor->aggregates.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Resolution passes

void TestRhapsodyXmlParser::resolveAttributesAndUnionCases()
{
    // The passes are public steps that work on finished objects, so the tests build these by hand
    // and need no XML. An element is linked to its owner by its guid appearing in the owner's
    // aggregates.
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = "P";
    auto a = std::make_shared<RhapsodyClass>();
    // The id "missing" belongs to no attribute in the list. It has to be passed over without
    // adding an empty entry, so the block ends with one attribute.
    a->aggregates = QStringList{"at1", "missing"};
    auto b = std::make_shared<RhapsodyClass>();
    b->aggregates = QStringList{"at1"};
    package->addClass(a);
    package->addClass(b);
    auto uni = std::make_shared<RhapsodyType>();
    uni->setKind(TypeKind::Union);
    uni->aggregates = QStringList{"at2"};
    // A structure that lists the same attribute as the union. It must stay without children,
    // because this pass looks at the kind of the type as well as at the ids.
    auto structure = std::make_shared<RhapsodyType>();
    structure->setKind(TypeKind::Structure);
    structure->aggregates = QStringList{"at2"};
    package->addType(uni);
    package->addType(structure);

    auto at1 = std::make_shared<RhapsodyAttribute>();
    at1->guid = "at1";
    auto at2 = std::make_shared<RhapsodyAttribute>();
    at2->guid = "at2";
    const QList<RhapsodyAttribute::Ptr> loose{at1, at2};
    m_parser.resolveClassAttributes(package, loose);
    QCOMPARE(a->attributes.size(), 1);
    QCOMPARE(b->attributes.size(), 1); // listed by two classes: added to both

    // A message announced this way must really arrive, otherwise Qt Test fails the test. The line
    // therefore also checks the number that the pass reports and the package name in it.
    QTest::ignoreMessage(QtDebugMsg, "Resolved 1 union case attributes in \"P\"");
    m_parser.resolveUnionCaseAttributes(package, loose);
    QCOMPARE(uni->children.size(), 1);
    QVERIFY(structure->children.isEmpty());
}

void TestRhapsodyXmlParser::resolveGeneralizationsCountsRepeats()
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = "P";
    auto block = std::make_shared<RhapsodyClass>();
    block->aggregates = QStringList{"g1", "g2"};
    package->addClass(block);
    QTest::ignoreMessage(QtDebugMsg, "Resolved 2 generalizations in \"P\"");
    // Two generalisations lead to the same base. The message counts both links, 2, while the block
    // lists the base once, so the reported number is not the number of base classes.
    m_parser.resolveClassGeneralizations(package, {{"g1", "base"}, {"g2", "base"}});
    QCOMPARE(block->baseClassGuids, QStringList{"base"});
}

void TestRhapsodyXmlParser::resolveAssociationsKeepReadingOrder()
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = "P";
    auto hub = std::make_shared<RhapsodyClass>();
    hub->guid = "hub";
    package->addClass(hub);
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        auto spoke = std::make_shared<RhapsodyClass>();
        spoke->guid = QString("spoke%1").arg(i);
        package->addClass(spoke);
        names << QString("to%1").arg(i);
    }
    // Ends are stored in a scrambled id order; the hub's associations follow reading order.
    AssociationEndHash ends;
    // The numbers are neither rising nor falling, and the guids have prefixes that sort the inner
    // ends before the outer ones. A result sorted by id would differ from the insertion order 3,
    // 0, 5, 1, 4, 2 and show up at once.
    const QList<int> order{3, 0, 5, 1, 4, 2};
    for (int i : order) {
        RhapsodyClass::AssociationInfo out;
        out.guid = QString("z-out-%1").arg(i);
        out.role = QString("to%1").arg(i);
        // An end belongs to the class that its opposite end points to. This end targets a spoke
        // and its inverse targets the hub, so it is the hub that receives it; the other end of the
        // pair goes to the spoke.
        out.targetGuid = QString("spoke%1").arg(i);
        out.inverseGuid = QString("a-in-%1").arg(i);
        RhapsodyClass::AssociationInfo in;
        in.guid = out.inverseGuid;
        in.role = "hub";
        in.multiplicity = "1";
        in.targetGuid = "hub";
        in.inverseGuid = out.guid;
        ends.insert(out.guid, out);
        ends.insert(in.guid, in);
    }
    // An end whose opposite is missing, and one whose opposite leads outside the package.
    RhapsodyClass::AssociationInfo lonely;
    // The owner of an end can be found only through its opposite. If that one does not exist, the
    // end is left out and not attached to a class by guesswork.
    lonely.guid = "lonely";
    lonely.inverseGuid = "nowhere";
    ends.insert(lonely.guid, lonely);
    RhapsodyClass::AssociationInfo outward;
    outward.guid = "outward";
    outward.targetGuid = "hub";
    // Here the opposite exists but points to "elsewhere", a class the package does not hold, so
    // this end has no owner either, although it targets the hub.
    outward.inverseGuid = "outside";
    RhapsodyClass::AssociationInfo outside;
    outside.guid = "outside";
    outside.targetGuid = "elsewhere";
    outside.inverseGuid = "gone";
    ends.insert(outward.guid, outward);
    ends.insert(outside.guid, outside);

    // Six pairs give 12 resolved ends. The three ends added after the loop are missing from the
    // number, which proves that they were left out rather than attached to a wrong class.
    QTest::ignoreMessage(QtDebugMsg, "Resolved 12 association ends in \"P\"");
    m_parser.resolveSubsystemAssociations(package, ends);
    QStringList roles;
    for (const auto &association : std::as_const(hub->associations))
        roles << association.role;
    QCOMPARE(roles, (QStringList{"to3", "to0", "to5", "to1", "to4", "to2"}));
    // The source side of the first association is taken from its opposite end a-in-3, whose role
    // is "hub" and whose multiplicity is "1".
    QCOMPARE(hub->associations.first().sourceRole, QString("hub"));
    QCOMPARE(hub->associations.first().sourceMultiplicity, QString("1"));
    // Position 0 is the hub, so position 1 is spoke0. It receives exactly one end, the one that
    // leads back to the hub.
    QCOMPARE(package->classes.at(1)->associations.size(), 1);
    QCOMPARE(package->classes.at(1)->associations.first().targetGuid, QString("hub"));
}

void TestRhapsodyXmlParser::resolveActorUseCase()
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = "P";
    auto actor = std::make_shared<RhapsodyActor>();
    // Actors keep their end ids in associationEndIds and use cases keep theirs in aggregates,
    // which is why the pass has to look in two differently named fields.
    actor->associationEndIds = QStringList{"e-a1", "e-a2", "e-blank"};
    package->addActor(actor);
    auto useCase = std::make_shared<RhapsodyUseCase>();
    useCase->aggregates = QStringList{"e-u1", "e-u2"};
    package->addUseCase(useCase);

    AssociationEndHash ends;
    auto add = [&](const QString &id, const QString &target) {
        RhapsodyClass::AssociationInfo end;
        end.guid = id;
        end.targetGuid = target;
        ends.insert(id, end);
    };
    add("e-a1", "GUID uc1");
    add("e-a2", "GUID uc1");
    // After the prefix is removed nothing is left of this target. It must not become an empty
    // entry in the actor's list.
    add("e-blank", "GUID ");
    add("e-u1", "GUID actor1");
    add("e-u2", "actor2");
    QTest::ignoreMessage(QtDebugMsg, "Resolved 2 actor-use case associations in \"P\"");
    m_parser.resolveActorUseCaseAssociations(package, ends);
    // Both ends lead to the same use case and both are kept, unlike base classes, where repeats
    // are dropped. The stored ids have lost their "GUID " prefix.
    QCOMPARE(actor->useCases, (QStringList{"uc1", "uc1"}));
    // The first actor found through the use case's list becomes the primary one and the following
    // ones become supporting actors, so the order of the ids in aggregates carries meaning.
    QCOMPARE(useCase->primaryActor, QString("actor1"));
    QCOMPARE(useCase->supportingActors, QStringList{"actor2"});
}

void TestRhapsodyXmlParser::resolveEnumLiterals()
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = "P";
    auto type = std::make_shared<RhapsodyType>();
    // The type starts as a typedef. Receiving its first literal has to turn both kind and
    // elementType into an enumeration, the same effect as literals nested in the XML of a type.
    type->setKind(TypeKind::Typedef);
    type->aggregates = QStringList{"l1", "l2"};
    package->addType(type);
    auto l1 = std::make_shared<RhapsodyEnumLiteral>();
    l1->name = "SAME";
    auto l2 = std::make_shared<RhapsodyEnumLiteral>();
    l2->name = "SAME";
    QTest::ignoreMessage(QtDebugMsg, "Resolved 2 enumeration literals in \"P\"");
    m_parser.resolveEnumLiterals(package, {{"l1", l1}, {"l2", l2}});
    QCOMPARE(type->kind, TypeKind::Enumeration);
    QCOMPARE(type->elementType, ElementType::Enumeration);
    // Two different literals share one name: the name list holds it once, children holds both
    // objects, and the message counts both.
    QCOMPARE(type->literals, QStringList{"SAME"});
    QCOMPARE(type->children.size(), 2);
}

void TestRhapsodyXmlParser::passesIgnoreNullAndEmpty()
{
    // No log line may appear.
    static QStringList messages;
    // The list is static because the message handler is a plain function pointer, so its lambda
    // cannot capture anything. It keeps its content between runs and has to be emptied first.
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    auto package = std::make_shared<RhapsodySubsystem>();
    auto block = std::make_shared<RhapsodyClass>();
    // The block lists "g", the same id that the data for the null-package calls uses. A pass that
    // wrongly went on would find a match and leave a trace in this block or in the messages.
    block->aggregates = QStringList{"g"};
    package->addClass(block);
    m_parser.resolveClassGeneralizations(nullptr, {{"g", "b"}});
    m_parser.resolveClassGeneralizations(package, {});
    // Package and collection are both filled, but no id matches. A pass that links nothing stays
    // silent and does not report a count of 0.
    m_parser.resolveClassGeneralizations(package, {{"other", "b"}});
    m_parser.resolveSubsystemAssociations(package, AssociationEndHash());
    m_parser.resolveEnumLiterals(package, {});
    // Every pass with a null package, and with an empty collection.
    auto attribute = std::make_shared<RhapsodyAttribute>();
    attribute->guid = "g";
    AssociationEndHash ends;
    RhapsodyClass::AssociationInfo end;
    end.guid = "g";
    end.inverseGuid = "g";
    end.targetGuid = "x";
    ends.insert(end.guid, end);
    m_parser.resolveClassAttributes(nullptr, {attribute});
    m_parser.resolveClassAttributes(package, {});
    m_parser.resolveUnionCaseAttributes(nullptr, {attribute});
    m_parser.resolveUnionCaseAttributes(package, {});
    m_parser.resolveSubsystemAssociations(nullptr, ends);
    m_parser.resolveActorUseCaseAssociations(nullptr, ends);
    m_parser.resolveActorUseCaseAssociations(package, AssociationEndHash());
    m_parser.resolveEnumLiterals(nullptr, {{"g", std::make_shared<RhapsodyEnumLiteral>()}});
    // The handler is put back before the checks, because a failing check returns from the function
    // at once. The capturing handler would then stay active and swallow the output of all later
    // tests.
    qInstallMessageHandler(previous);
    QVERIFY(block->attributes.isEmpty());
    QVERIFY(block->associations.isEmpty());
    QVERIFY(block->baseClassGuids.isEmpty());
    QCOMPARE(messages, QStringList());
}

// ---------------------------------------------------------------------------------------
// File operations

void TestRhapsodyXmlParser::openFailure_data()
{
    QTest::addColumn<int>("operation"); // 0 project, 1 scan, 2 package
    QTest::newRow("project") << 0;
    QTest::newRow("scan") << 1;
    QTest::newRow("package") << 2;
}

void TestRhapsodyXmlParser::openFailure()
{
    QFETCH(int, operation);
    const QString missing = m_dir.filePath("does-not-exist.sbsx");
    // The second path is a folder with the name of a package file. It exists, so a mere test for
    // existence would let it through; only the attempt to open it fails.
    const QString directory = m_dir.filePath("a-folder.sbsx");
    QVERIFY(QDir().mkpath(directory));
    for (const QString &path : {missing, directory}) {
        auto project = std::make_shared<RhapsodyProject>();
        // Keeps a second pointer to the caller's project. When the file cannot be opened the
        // parser must not put a new, empty project in its place, so a caller still has what it had
        // before.
        const auto before = project;
        RhapsodySubsystem::Ptr package;
        ParseResult result;
        if (operation == 0)
            result = m_parser.parseProjectFile(path, project);
        else if (operation == 1)
            result = m_parser.scanForGuids(path);
        else
            result = m_parser.parsePackageFile(path, package);
        QVERIFY(!result.success);
        QVERIFY2(result.errorMessage.startsWith("Cannot open file: "), qPrintable(result.errorMessage));
        // The message has to go on after the fixed beginning, so that it gives a reason. The path
        // is left out of it, which leaves adding the path to the caller.
        QVERIFY(result.errorMessage.size() > QString("Cannot open file: ").size());
        QVERIFY(!result.errorMessage.contains(path));
        // Line and column stay 0 because no XML was read. A caller can tell by this that there is
        // no position to show, as it is also the case when a file has no package.
        QCOMPARE(result.errorLine, 0);
        QCOMPARE(result.errorColumn, 0);
        QCOMPARE(project, before);
        QVERIFY(!package);
    }
    // Checked after both paths: an operation that fails to open its file leaves the index as empty
    // as it was.
    QCOMPARE(GuidIndex::instance().entryCount(), 0);
}

void TestRhapsodyXmlParser::valueHoldingElementIsXmlError_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("project") << 0;
    QTest::newRow("scan") << 1;
    QTest::newRow("package") << 2;
}

void TestRhapsodyXmlParser::valueHoldingElementIsXmlError()
{
    QFETCH(int, operation);
    // Line 5, the _name holds an element: it is skipped with a warning that says where, and
    // the rest of the file is read.
    const QString path = writeFile("value-element.xml", archive(
        "<ISubsystem><_id>p</_id>\n"
        "<_name>Pk<IHandle><_hname>x</_hname></IHandle>g</_name>\n"
        "<IClass><_id>c</_id><_name>After</_name></IClass>\n"
        "</ISubsystem>"));
    RhapsodyProject::Ptr project;
    RhapsodySubsystem::Ptr package;
    ParseResult result;
    if (operation == 0)
        result = m_parser.parseProjectFile(path, project);
    else if (operation == 1)
        result = m_parser.scanForGuids(path);
    else
        result = m_parser.parsePackageFile(path, package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    if (operation == 1) {
        // The scan gathers ids and names for the index and produces no package, so it is checked
        // through the index and the test stops here. The warning is expected from the two full
        // parses only.
        QCOMPARE(GuidIndex::instance().elementName("p"), QString("Pkg"));
        return;
    }
    QCOMPARE(result.warnings,
             QStringList{path + ":5:18: Skipped element <IHandle> inside <_name>"});
    // value(0) gives a null pointer when the list is empty, where first() would not be allowed, so
    // a missing package fails the next check in an orderly way.
    const auto read = operation == 0 ? project->subsystems.value(0) : package;
    QVERIFY(read);
    QCOMPARE(read->name, QString("Pkg"));
    QCOMPARE(read->classes.size(), 1);
}

void TestRhapsodyXmlParser::actionsWrittenAsElements_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("warnings");
    QTest::newRow("text") << QByteArray("doIt();") << "doIt();" << 0;
    QTest::newRow("action element")
        << QByteArray("<IAction type=\"e\"><_id>GUID a</_id><_body type=\"a\">doIt();</_body>"
                      "</IAction>")
        << "doIt();" << 0;
    // The body is found below an inner element too. When there is one, it is used as it is and no
    // text is put together from target and event.
    QTest::newRow("send action, body deeper")
        << QByteArray("<ISendAction><_id>GUID s</_id><_target><IHandle><_hid>GUID x</_hid>"
                      "</IHandle></_target><_info><_body>GEN(evGo)</_body></_info></ISendAction>")
        << "GEN(evGo)" << 0;
    // Without a body the text is built from the parts: the name of the event, then the name of the
    // target. The two names stand in different child elements, _hname in the handle and _name in
    // the object handle.
    QTest::newRow("send action: target and event")
        << QByteArray("<ISendAction type=\"e\"><_id>GUID s</_id><_target type=\"r\"><INObjectHandle "
                      "type=\"e\"><_m2Class>IPart</_m2Class><_name>itsMotor</_name></INObjectHandle>"
                      "</_target><_event type=\"r\"><IHandle type=\"e\"><_hm2Class>IEvent</_hm2Class>"
                      "<_hname>evGo</_hname><_hid>GUID e</_hid></IHandle></_event></ISendAction>")
        << "send evGo to itsMotor" << 0;
    // Arguments are joined with a comma and a blank in brackets behind the event, and the "to"
    // part is left out when there is no target.
    QTest::newRow("send action: event with arguments, no target")
        << QByteArray("<ISendAction><_id>GUID s</_id><_event><IHandle><_hname>evSet</_hname></IHandle>"
                      "</_event><_args><IRPYRawContainer><value>1</value><value>fast</value>"
                      "</IRPYRawContainer></_args></ISendAction>")
        << "send evSet(1, fast)" << 0;
    // Percent escapes are decoded in both names: %20 becomes a blank and %3E becomes ">".
    QTest::newRow("send action: escaped names")
        << QByteArray("<ISendAction><_target><INObjectHandle><_name>its%20Motor</_name></INObjectHandle>"
                      "</_target><_event><IHandle><_hname>ev%3EGo</_hname></IHandle></_event></ISendAction>")
        << "send ev>Go to its Motor" << 0;
    // There is neither a body nor an event to build a text from. The action stays empty and one
    // warning tells the user that something was left out.
    QTest::newRow("element without body") << QByteArray("<IAction><_id>GUID a</_id></IAction>")
                                          << "" << 1;
}

void TestRhapsodyXmlParser::actionsWrittenAsElements()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, expected);
    QFETCH(int, warnings);
    // The exit action and the second state follow the tested entry action. If the reader stopped
    // at a wrong tag inside the entry action, one of these two would be lost.
    const QString path = writeFile("actions.sbsx", archive(
        "<ISubsystem><_id>p</_id><_name>P</_name></ISubsystem>"
        "<IState><_id>s</_id><_name>On</_name><_entryAction>" + entry + "</_entryAction>"
        "<_exitAction><IAction><_body>stop();</_body></IAction></_exitAction></IState>"
        "<IState><_id>t</_id><_name>Off</_name></IState>"));
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY(result.success);
    QCOMPARE(result.warnings.size(), warnings);
    QCOMPARE(package->states.size(), 2);
    QCOMPARE(package->states.first()->entryAction, expected);
    QCOMPARE(package->states.first()->exitAction, QString("stop();"));
}

void TestRhapsodyXmlParser::siblingPackagesOfAPackageFile()
{
    // The way real files hold a package with its nested packages: flat siblings, each
    // owning its elements through its AggregatesList, and a stub for a package stored in its
    // own file.
    const QString path = writeFile("Main.sbsx", archive(
        "<ISubsystem><_id>GUID m</_id><_name>Main</_name><AggregatesList><value>GUID a</value>"
        "<value>GUID q</value><value>GUID s</value></AggregatesList></ISubsystem>\n"
        "<IClass><_id>GUID b</_id><_name>B</_name><AggregatesList><value>GUID at</value>"
        "</AggregatesList></IClass>\n"
        "<IAttribute><_id>GUID at</_id><_name>x</_name></IAttribute>\n"
        "<ISubsystem type=\"e\"><fileName>Stored</fileName><_id>GUID s</_id></ISubsystem>\n"
        "<ISubsystem><_id>GUID q</_id><_name>Q</_name><AggregatesList><value>GUID b</value>"
        "<value>GUID r</value><value>GUID sc</value></AggregatesList></ISubsystem>\n"
        "<IClass><_id>GUID a</_id><_name>A</_name></IClass>\n"
        "<ISubsystem><_id>GUID r</_id><_name>R</_name></ISubsystem>\n"
        "<IClass><_id>GUID c</_id><_name>C</_name></IClass>\n"
        "<IStateChart><_id>GUID sc</_id><_name>Chart</_name><AggregatesList><value>GUID st</value>"
        "</AggregatesList></IStateChart>\n"
        "<IState><_id>GUID st</_id><_name>On</_name></IState>\n"));
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QVERIFY(result.warnings.isEmpty());
    QCOMPARE(package->name, QString("Main"));
    // Every package kept, nested under the one that aggregates it.
    QCOMPARE(package->subsystems.size(), 1);
    const auto q = package->subsystems.first();
    QCOMPARE(q->name, QString("Q"));
    QCOMPARE(q->subsystems.size(), 1);
    const auto r = q->subsystems.first();
    QCOMPARE(r->name, QString("R"));
    // Each element goes to the package that aggregates it, not to the last one read; an
    // element no package holds stays with the package read last before it.
    QCOMPARE(package->classes.size(), 1);
    QCOMPARE(package->classes.first()->name, QString("A"));
    QCOMPARE(q->classes.size(), 1);
    QCOMPARE(q->classes.first()->name, QString("B"));
    QCOMPARE(q->classes.first()->attributes.size(), 1);
    QCOMPARE(r->classes.size(), 1);
    QCOMPARE(r->classes.first()->name, QString("C"));
    // The statechart belongs to Q, and its state, read after R, goes with it.
    QCOMPARE(q->statecharts.size(), 1);
    QCOMPARE(q->states.size(), 1);
    QCOMPARE(q->statecharts.first()->states.size(), 1);
    // The nameless stub is a reference, never a package.
    QCOMPARE(result.references.size(), 1);
    QCOMPARE(result.references.first().fileName, QString("Stored"));
    QCOMPARE(result.references.first().id, QString("GUID s"));
    QCOMPARE(result.references.first().parent, package);
    QCOMPARE(result.references.first().location, path + ":7:21");
    // Q and R nested, classes A, B and C, the statechart, its state, the attribute.
    QCOMPARE(m_parser.elementCount, 2 + 3 + 1 + 1 + 1);
}

void TestRhapsodyXmlParser::packageAggregatedInsideItself_data()
{
    // The tree column lists the expected packages from the top down, each name indented by one
    // blank per level, the same form that the walk in the test produces.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("tree");
    // A package written inside P that aggregates P, directly or through a package beside P:
    // P must not become a child of its own descendant.
    QTest::newRow("by its nested package")
        << QByteArray("<ISubsystem><_id>GUID p</_id><_name>P</_name>"
                      "<ISubsystem><_id>GUID n</_id><_name>N</_name><AggregatesList>"
                      "<value>GUID p</value></AggregatesList></ISubsystem></ISubsystem>\n")
        << QStringList{"P", " N"};
    // N lists X and X lists P, so following the lists alone would close a circle over three
    // packages. X still becomes a child of N; only the last link back to P is refused.
    QTest::newRow("through a package beside it")
        << QByteArray("<ISubsystem><_id>GUID p</_id><_name>P</_name>"
                      "<ISubsystem><_id>GUID n</_id><_name>N</_name><AggregatesList>"
                      "<value>GUID x</value></AggregatesList></ISubsystem></ISubsystem>\n"
                      "<ISubsystem><_id>GUID x</_id><_name>X</_name><AggregatesList>"
                      "<value>GUID p</value></AggregatesList></ISubsystem>\n")
        << QStringList{"P", " N", "  X"};
}

void TestRhapsodyXmlParser::packageAggregatedInsideItself()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, tree);
    const QString path = writeFile("Loop.sbsx", archive(body));
    // A weak pointer does not keep the package alive, so it can show after the block whether
    // anything else still does.
    std::weak_ptr<RhapsodySubsystem> kept;
    {
        // The parser is local so that it is destroyed at the end of this block, together with the
        // package pointer. With the shared member, references held by the parser could not be told
        // from a circle among the packages.
        RhapsodyXmlParser parser;
        RhapsodySubsystem::Ptr package;
        const ParseResult result = parser.parsePackageFile(path, package);
        QVERIFY2(result.success, qPrintable(result.errorMessage));
        QVERIFY(package);
        // Each package once, below the file's package; a loop would repeat them.
        QStringList lines;
        // A std::function is used because the lambda calls itself, which a lambda stored in an
        // auto variable cannot do by its own name.
        std::function<void(const RhapsodySubsystem::Ptr &, int)> walk =
            [&](const RhapsodySubsystem::Ptr &p, int depth) {
                lines << QString(depth, u' ') + p->name;
                // Stops the descent once more lines exist than expected. With a circle in the tree
                // the walk would otherwise not end; this way the lists differ and the comparison
                // fails normally.
                if (lines.size() <= tree.size())
                    for (const auto &nested : p->subsystems)
                        walk(nested, depth + 1);
            };
        walk(package, 0);
        QCOMPARE(lines, tree);
        kept = package;
    }
    // No package holds itself through its children: the whole tree is freed with the last
    // reference to it.
    QVERIFY(kept.expired());
}

void TestRhapsodyXmlParser::projectFileListAndPackages()
{
    // Mixes the ways in which a project can mention a package: stubs with a file name, a package
    // with its full content, and an empty package that only says where it is stored. The project's
    // own id list names one, held and two, in that order.
    const QString path = writeFile("P.rpyx", archive(
        "<IProject><_id>GUID p</_id><_name>P</_name><AggregatesList><value>GUID one</value>"
        "<value>GUID held</value><value>GUID two</value></AggregatesList>"
        "<Subsystems><IRPYRawContainer><size>2</size>"
        "<ISubsystem type=\"e\"><fileName>One</fileName><_id>GUID one</_id></ISubsystem>"
        "<ISubsystem type=\"e\"><fileName>Two</fileName><_id>GUID two</_id></ISubsystem>"
        "</IRPYRawContainer></Subsystems></IProject>\n"
        "<ISubsystem><_id>GUID held</_id><_name>Held</_name><AggregatesList><value>GUID t</value>"
        "<value>GUID inner</value></AggregatesList></ISubsystem>\n"
        "<IType><_id>GUID t</_id><_name>T_Held</_name><_kind>Language</_kind>"
        "<_declaration>int</_declaration></IType>\n"
        "<ISubsystem><_id>GUID inner</_id><_name>Inner</_name>"
        "<IClass><_id>GUID ic</_id><_name>InnerClass</_name></IClass></ISubsystem>\n"
        "<IClass><_id>GUID free</_id><_name>Free</_name></IClass>\n"
        "<ISubsystem><_id>GUID x</_id><_name>Profile</_name><_persistAs>$OMROOT\\X</_persistAs>"
        "</ISubsystem>\n"));
    RhapsodyProject::Ptr project;
    const ParseResult result = m_parser.parseProjectFile(path, project);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    // The package list in the order of the project's AggregatesList, stubs of both kinds.
    QCOMPARE(result.references.size(), 4);
    QCOMPARE(result.references.at(0).fileName, QString("One"));
    // A reference to a package whose content is in this file carries the package object itself,
    // whereas a stub carries a file name or a storage path to be read later.
    QVERIFY(result.references.at(1).package);
    QCOMPARE(result.references.at(1).package->name, QString("Held"));
    QCOMPARE(result.references.at(2).fileName, QString("Two"));
    QCOMPARE(result.references.at(3).persistAs, QString("$OMROOT\\X"));
    // The package with content is kept with its type and the package it aggregates.
    const auto held = project->findChild("GUID held");
    QVERIFY(held);
    const auto heldPackage = std::dynamic_pointer_cast<RhapsodySubsystem>(held);
    QCOMPARE(heldPackage->types.size(), 1);
    QCOMPARE(heldPackage->subsystems.size(), 1);
    // Held lists the id "GUID inner", so the package standing beside it becomes its child,
    // together with the class written inside it.
    QCOMPARE(heldPackage->subsystems.first()->classes.size(), 1);
    // A class no package holds belongs to the project, as before.
    QVERIFY(project->findChild("GUID free"));
}

void TestRhapsodyXmlParser::attributesTypedInPlace()
{
    // Both attributes refer by id to types that have no name and only a declaration. The first
    // such type is listed by the class and the second by nobody, and either must work. The types
    // stand behind the attributes, so the names can be filled in only after reading.
    const QString path = writeFile("inplace.sbsx", archive(
        "<ISubsystem><_id>GUID p</_id><_name>P</_name><AggregatesList><value>GUID c</value>"
        "<value>GUID u</value></AggregatesList></ISubsystem>"
        "<IClass><_id>GUID c</_id><_name>C</_name><AggregatesList><value>GUID a1</value>"
        "<value>GUID a2</value><value>GUID t1</value></AggregatesList></IClass>"
        "<IAttribute><_id>GUID a1</_id><_name>time</_name><_typeOf><IHandle>"
        "<_hm2Class>IType</_hm2Class><_hid>GUID t1</_hid></IHandle></_typeOf></IAttribute>"
        "<IAttribute><_id>GUID a2</_id><_name>data</_name><_typeOf><IHandle>"
        "<_hm2Class>IType</_hm2Class><_hid>GUID t2</_hid></IHandle></_typeOf></IAttribute>"
        "<IType><_id>GUID t1</_id><_kind>Language</_kind>"
        "<_declaration>unsigned long long</_declaration></IType>"
        "<IType><_id>GUID t2</_id><_kind>Language</_kind>"
        "<_declaration>StationData%2A</_declaration></IType>"
        "<IType><_id>GUID u</_id><_name>T_Named</_name><_kind>Language</_kind>"
        "<_declaration>octet</_declaration></IType>"));
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    const auto block = package->findClass("C");
    QCOMPARE(block->attributes.size(), 2);
    QCOMPARE(block->attributes.at(0)->type.name, QString("unsigned long long"));
    // The id is cleared once the declaration serves as the name. It would point to a type that the
    // package does not hold, as the check of the type list below confirms.
    QVERIFY(block->attributes.at(0)->type.guid.isEmpty());
    // The declaration contains %2A, which is decoded to "*".
    QCOMPARE(block->attributes.at(1)->type.name, QString("StationData*"));
    // The unnamed types are no types of the package.
    QCOMPARE(package->types.size(), 1);
    QCOMPARE(package->types.first()->name, QString("T_Named"));
}

void TestRhapsodyXmlParser::truncatedFilesEnd_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("cut");
    for (int operation = 0; operation < 3; ++operation) {
        // Five lengths for each of the three operations give 15 rows, so the end of the data falls
        // at different depths of the document, from the first lines to the middle of the model.
        for (int cut : {40, 200, 700, 1500, 3000}) {
            QTest::addRow("op %d cut %d", operation, cut) << operation << cut;
        }
    }
}

void TestRhapsodyXmlParser::truncatedFilesEnd()
{
    QFETCH(int, operation);
    QFETCH(int, cut);
    QFile source(test::fixturePath("rhapsody/Small_rpy/Sensors.sbsx"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    // If the fixture became shorter than a cut, the file would be complete and the expected error
    // would not appear. This check then points to the fixture and not to the parser.
    QVERIFY(whole.size() > cut);
    const QString path = writeFile("truncated.sbsx", whole.left(cut));

    RhapsodyProject::Ptr project;
    RhapsodySubsystem::Ptr package;
    ParseResult result;
    if (operation == 0)
        result = m_parser.parseProjectFile(path, project);
    else if (operation == 1)
        result = m_parser.scanForGuids(path);
    else
        result = m_parser.parsePackageFile(path, package);
    QVERIFY(!result.success);
    // Only the common beginning is compared, since the rest names the operation and the cause. The
    // main point is that each operation returns at all and reports the early end instead of
    // waiting for a closing tag.
    QVERIFY2(result.errorMessage.startsWith("XML error while "), qPrintable(result.errorMessage));
}

void TestRhapsodyXmlParser::projectFile()
{
    RhapsodyProject::Ptr project;
    const QString path = test::fixturePath("rhapsody/Small.rpyx");
    const ParseResult result = m_parser.parseProjectFile(path, project);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QVERIFY(result.errorMessage.isEmpty());
    QVERIFY(project);
    QCOMPARE(project->rhapsodyVersion, QString("9.0.1"));
    QCOMPARE(project->language, QString("C++"));
    QCOMPARE(project->buildNumber, QString("4812"));
    QCOMPARE(project->guid, QString("GUID 0a1b2c3d-0000-4000-8000-000000000001"));
    QCOMPARE(project->name, QString("Small"));
    QCOMPARE(project->modifiedTime, QString("12.3.2025::10:00:00"));
    QCOMPARE(project->aggregates.size(), 2);
    // Both fields hold the path as it was passed in, while the project folder is made absolute.
    QCOMPARE(project->sourceFile, path);
    QCOMPARE(project->filePath, path);
    QCOMPARE(project->projectDir, QFileInfo(path).absolutePath());
    // The second "Sensors" is refused by the project but still counted.
    QCOMPARE(project->subsystems.size(), 1);
    QCOMPARE(project->subsystems.first()->persistAs, QString("Small_rpy\\Sensors"));
    QCOMPARE(project->subsystems.first()->partOfModelKind, PartOfModelKind::Explicit);
    QCOMPARE(project->subsystems.first()->classes.size(), 1);
    // The project's package list holds what the parser accepted; the lookup by name confirms that
    // the package called NotRead is not among them.
    QVERIFY(!project->findSubsystem("NotRead"));
    QCOMPARE(project->stereotypeDefinitions.size(), 1);
    QCOMPARE(project->stereotypeDefinitions.first()->metaclass, QString("Attribute"));
    QCOMPARE(project->stereotypeDefinitions.first()->description, QString("Marks key attributes"));
    // The project-level block belongs to no package.
    const auto block = project->findChild("GUID 0a1b2c3d-0000-4000-8000-000000000030");
    QVERIFY(block);
    // The class is found through the project's own children, because no package lists it.
    QCOMPARE(block->elementType, ElementType::Block);
    // two packages + the nested class + project block + stereotype
    QCOMPARE(m_parser.elementCount, 5);
}

void TestRhapsodyXmlParser::projectFileXmlErrorKeepsHeader()
{
    // Written without archive(), since the version element has to stand between the root and the
    // model. The class is closed by a wrong tag, so the error comes after the project header and
    // one complete package.
    const QString path = writeFile("broken.rpyx",
        "<RhapsodyArchive><version>8.1</version><RHAPSODY-MODEL>"
        "<IProject><_name>P</_name></IProject><ISubsystem><_name>A</_name></ISubsystem>"
        "<IClass></ISubsystem></RHAPSODY-MODEL></RhapsodyArchive>");
    RhapsodyProject::Ptr project;
    const ParseResult result = m_parser.parseProjectFile(path, project);
    QVERIFY(!result.success);
    QVERIFY(result.errorMessage.startsWith("XML error while parsing project file: "));
    // After an XML error the project is still handed over with everything read so far. This
    // differs from a file that cannot be opened, where the caller's pointer is not touched.
    QVERIFY(project);
    QCOMPARE(project->rhapsodyVersion, QString("8.1"));
    QCOMPARE(project->name, QString("P"));
    QCOMPARE(project->subsystems.size(), 1);

    // No archive at all: success with only the file fields.
    const QString plain = writeFile("plain.rpyx", "<Other><version>1</version></Other>");
    // The pointer still holds the project from the broken file. The version must be empty
    // afterwards, so a new parse starts from a fresh project and does not add to the old one.
    const ParseResult ok = m_parser.parseProjectFile(plain, project);
    QVERIFY(ok.success);
    QVERIFY(project->rhapsodyVersion.isEmpty());
    QCOMPARE(project->sourceFile, plain);
}

void TestRhapsodyXmlParser::scanForGuids()
{
    const QString path = test::fixturePath("rhapsody/Small.rpyx");
    QTest::ignoreMessage(QtDebugMsg, QString("Scanned 6 GUIDs from \"%1\"").arg(path).toUtf8());
    const ParseResult result = m_parser.scanForGuids(path);
    QVERIFY(result.success);
    GuidIndex &index = GuidIndex::instance();
    // The number in the message and the size of the index agree here because the index was empty
    // before the scan.
    QCOMPARE(index.entryCount(), 6);
    const GuidEntry package = index.entry("GUID 0a1b2c3d-0000-4000-8000-000000000010");
    QCOMPARE(package.elementType, QString("ISubsystem"));
    QCOMPARE(package.name, QString("Sensors"));
    QCOMPARE(package.filePath, path);
    QVERIFY(!index.contains("0a1b2c3d-0000-4000-8000-000000000011")); // inside an indexed package
    QVERIFY(!index.contains("nested-inside-project"));
    QVERIFY(index.contains("0a1b2c3d-0000-4000-8000-000000000099"));
    QVERIFY(!index.contains("one-letter")); // "I" alone is entered, not indexed
    QCOMPARE(index.entry("inside-one-letter").elementType, QString("IType"));
    // A scan fills the index alone. It creates no elements, so it can run over many files before
    // the real parsing without changing the count.
    QCOMPARE(m_parser.elementCount, 0);
}

void TestRhapsodyXmlParser::packageFile()
{
    const QString path = test::fixturePath("rhapsody/Small_rpy/Sensors.sbsx");
    // The scan comes first because names for id-only handles are looked up during parsing. An
    // index filled afterwards would be too late for them.
    QVERIFY(m_parser.scanForGuids(path).success);
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QVERIFY(result.warnings.isEmpty());
    QVERIFY(package);
    QCOMPARE(package->name, QString("Sensors"));
    QCOMPARE(package->filePath, path);
    QCOMPARE(package->description, QString("Sensor domain"));
    QCOMPARE(package->stereotypes, QStringList{"domain"});

    const auto sensor = package->findClass("Sensor");
    const auto reading = package->findClass("Reading");
    QVERIFY(sensor && reading);
    QCOMPARE(sensor->attributes.size(), 2);
    // The displayed type is package and name joined with "::", the same form that the base type of
    // a typedef has.
    QCOMPARE(sensor->attributes.first()->type.displayString(), QString("LDM_Common::T_Id"));
    QVERIFY(sensor->keyAttributes().size() == 1);
    QCOMPARE(sensor->baseClassGuids, QStringList{"GUID c-device"});
    QCOMPARE(sensor->associations.size(), 1);
    QCOMPARE(sensor->associations.first().targetGuid, QString("GUID c-reading"));
    // The source role comes from the opposite end, whose role is "owner"; the class Reading gets
    // that same end as its own association below. Finding both shows that the pair was linked in
    // both directions.
    QCOMPARE(sensor->associations.first().sourceRole, QString("owner"));
    QVERIFY(sensor->associations.first().isComposition);
    QCOMPARE(reading->associations.size(), 1);
    QCOMPARE(reading->associations.first().role, QString("owner"));

    const auto mode = package->findType("Mode");
    QVERIFY(mode);
    QCOMPARE(mode->kind, TypeKind::Enumeration);
    QCOMPARE(mode->literals, (QStringList{"ON", "OFF"}));

    QCOMPARE(package->dependencies.size(), 1);
    QCOMPARE(package->dependencies.first().targetName, QString("LDM_Common"));
    QCOMPARE(package->dependencies.first().stereotype, QString("Usage"));

    QCOMPARE(package->statecharts.size(), 1);
    const auto chart = package->statecharts.first();
    QCOMPARE(chart->states.size(), 2);
    QCOMPARE(chart->transitions.size(), 1);
    // The first state is the initial one; its 1 is the value that stateType() expects for a state
    // whose default transition is read before a name.
    QCOMPARE(package->states.first()->stateType, 1);
    const auto transition = package->transitions.first();
    QCOMPARE(transition->sourceState, QString("GUID st-init"));
    QCOMPARE(transition->targetState, QString("GUID st-idle"));
    QCOMPARE(transition->trigger, QString("evStart"));
    QCOMPARE(transition->guard, QString("ready"));
    // The transition has a trigger and a guard but no action, and the missing part stays empty.
    QVERIFY(transition->action.isEmpty());

    QCOMPARE(package->diagrams.size(), 2);
    const auto state = package->diagrams.at(0);
    QCOMPARE(state->diagramType, DiagramType::State);
    QCOMPARE(state->items.size(), 1);
    QCOMPARE(state->items.first().label, QString("Idle"));
    // The item refers to the state by its bare id "st-idle", while the transition above keeps
    // "GUID st-idle". Comparing an item with a model element therefore needs the prefix removed on
    // one side.
    QCOMPARE(state->items.first().modelGuid, QString("st-idle"));
    QCOMPARE(state->connections.size(), 1);
    QCOMPARE(state->connections.first().lineStyle, QString("rectilinear_arrows"));
    const auto bdd = package->diagrams.at(1);
    QCOMPARE(bdd->items.size(), 3);
    // The expected size is given as products: 1133 times 0.13 is 147.29 wide and 1130 times 0.13
    // is 146.9 high, while the position is compared as 100 and 200.
    QCOMPARE(bdd->items.at(0).rect, QRectF(100, 200, 1133 * 0.13, 1130 * 0.13));
    QCOMPARE(bdd->items.at(0).fillColor, QColor(255, 128, 0));
    QCOMPARE(bdd->items.at(2).text, QString("Hello"));
    QCOMPARE(bdd->connections.size(), 1);
    QCOMPARE(bdd->connections.first().points, (QList<QPointF>{{10, 20}, {30, 40}}));

    QCOMPARE(package->comments.value("cm-1"), QString("Remember the units"));
    // classes 3, attributes 2, ends 2, type 1, literals 2, statechart 1, states 2, transition 1,
    // diagrams 2
    QCOMPARE(m_parser.elementCount, 16);
    // The block is found in the index without the prefix, although base and target ids in this
    // test are compared with it.
    QVERIFY(GuidIndex::instance().element("c-sensor"));
}

void TestRhapsodyXmlParser::packageFileWithoutSubsystem_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no archive") << QByteArray("<Other><ISubsystem><_name>x</_name></ISubsystem></Other>");
    QTest::newRow("no model") << QByteArray("<RhapsodyArchive><ISubsystem/></RhapsodyArchive>");
    QTest::newRow("no subsystem") << archive("<IClass><_id>c</_id></IClass>");
    // A package counts only directly below RHAPSODY-MODEL. One inside another element is not
    // searched for, and the file is treated like one without a package.
    QTest::newRow("subsystem nested deeper") << archive("<Wrap><ISubsystem><_name>x</_name></ISubsystem></Wrap>");
}

void TestRhapsodyXmlParser::packageFileWithoutSubsystem()
{
    QFETCH(QByteArray, content);
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(writeFile("nosub.sbsx", content), package);
    QVERIFY(!result.success);
    QCOMPARE(result.errorMessage, QString("No ISubsystem found in package file"));
    // The XML itself is well-formed, so there is no position to report, and the message is the
    // complete text without a reason behind it. The package pointer stays null and must be tested
    // by the caller.
    QCOMPARE(result.errorLine, 0);
    QVERIFY(!package);
}

void TestRhapsodyXmlParser::onlySubsystemRunsNoPass()
{
    // The smallest file that parses. As there is nothing to link, none of the passes may write a
    // message.
    const QString path = writeFile("only.sbsx", archive("<ISubsystem><_id>p</_id><_name>Only</_name></ISubsystem>"));
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    // Put back directly after the call and before the first check, for the same reason as in
    // passesIgnoreNullAndEmpty().
    qInstallMessageHandler(previous);
    QVERIFY(result.success);
    QCOMPARE(package->name, QString("Only"));
    QCOMPARE(messages, QStringList());
    // The package of the file itself is not counted; only what it contains adds to the number.
    QCOMPARE(m_parser.elementCount, 0);
}

void TestRhapsodyXmlParser::commentsAndConstraints()
{
    // Three rules in one file: the key is the id without its prefix, so "GUID c1" and "c1" are the
    // same comment and the later text replaces the first; a comment without a text is not stored;
    // and for a constraint the later description text replaces the one read before.
    const QString path = writeFile("comments.sbsx", archive(
        "<ISubsystem><_name>P</_name></ISubsystem>"
        "<IComment><_id>GUID c1</_id><_text>plain</_text></IComment>"
        "<IComment><_id>c2</_id><_name>no text</_name></IComment>"
        "<IConstraint><_id>k1</_id><_textRTF>first</_textRTF>"
        "  <_description><IDescription><_text>from description</_text></IDescription></_description></IConstraint>"
        "<IComment><_id>c1</_id><_text>replaced</_text></IComment>"));
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    QCOMPARE(package->comments.size(), 2);
    QCOMPARE(package->comments.value("c1"), QString("replaced"));
    QCOMPARE(package->comments.value("k1"), QString("from description"));
    QVERIFY(!package->comments.contains("c2"));
}

void TestRhapsodyXmlParser::secondSubsystemIsReported()
{
    // The second package is not listed by the first one, so it cannot be nested below it. It takes
    // the first one's place, and the class read in between goes with the first. With a link
    // between the two the result would be a tree, as in siblingPackagesOfAPackageFile().
    const QString path = writeFile("two.sbsx", archive(
        "<ISubsystem><_id>p1</_id><_name>First</_name></ISubsystem>"
        "<IClass><_id>c1</_id><_name>LostWithFirst</_name></IClass>"
        "<ISubsystem><_id>p2</_id><_name>Second</_name></ISubsystem>"
        "<IClass><_id>c2</_id><_name>Kept</_name></IClass>"));
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY(result.success);
    QCOMPARE(package->name, QString("Second"));
    QCOMPARE(package->classes.size(), 1);
    QCOMPARE(result.warnings.size(), 1);
    // The warning has to name the package that was dropped, the one that was kept and the file, so
    // that a user can find the place.
    QVERIFY(result.warnings.first().contains("\"First\""));
    QVERIFY(result.warnings.first().contains("\"Second\""));
    QVERIFY(result.warnings.first().contains(path));
}

void TestRhapsodyXmlParser::elementsBeforeSubsystem()
{
    // A class is attached to the current package when it is read, and here there is none yet.
    // Attributes and association ends are only collected and linked at the end, so they work even
    // when they come before the package.
    const QString path = writeFile("before.sbsx", archive(
        "<IClass><_id>early</_id><_name>Early</_name></IClass>"
        "<IAttribute><_id>at</_id><_name>x</_name></IAttribute>"
        "<IAssociationEnd><_id>e1</_id><_otherClass><_hid>c2</_hid></_otherClass><_inverse><_hid>e2</_hid></_inverse></IAssociationEnd>"
        "<ISubsystem><_name>P</_name></ISubsystem>"
        "<IClass><_id>c1</_id><_name>A</_name><AggregatesList><value>at</value></AggregatesList></IClass>"
        "<IClass><_id>c2</_id><_name>B</_name></IClass>"
        "<IAssociationEnd><_id>e2</_id><_otherClass><_hid>c1</_hid></_otherClass><_inverse><_hid>e1</_hid></_inverse></IAssociationEnd>"));
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    QVERIFY(!package->findClass("Early"));
    // Registration in the index does not depend on a package, so the early class can be looked up
    // although no package holds it.
    QVERIFY(GuidIndex::instance().contains("early"));
    QCOMPARE(package->findClass("A")->attributes.size(), 1);
    QCOMPARE(package->findClass("A")->associations.size(), 1);
    QCOMPARE(package->findClass("B")->associations.size(), 1);
    // attribute, two ends, two classes; the early class is not counted
    QCOMPARE(m_parser.elementCount, 5);
}

void TestRhapsodyXmlParser::packageFileXmlErrorStillRunsPasses()
{
    // The last state is closed by a wrong tag, and all other elements are complete by then. The
    // chart lists s1 only, so finding one state in it proves that the linking step ran after the
    // error.
    const QString path = writeFile("midway.sbsx", archive(
        "<ISubsystem><_name>P</_name></ISubsystem>\n"
        "<IStateChart><_id>sc</_id><AggregatesList><value>s1</value></AggregatesList></IStateChart>\n"
        "<IState><_id>s1</_id><_name>On</_name></IState>\n"
        "<IState><_id>s2</_id><_name>Off</_name></IState>\n"
        "<IState><_id>s3</_id><_name>Off</_name></IStat>\n"));
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY(!result.success);
    QVERIFY(result.errorMessage.startsWith("XML error while parsing package file: "));
    QCOMPARE(result.errorLine, 8);
    QVERIFY(package);
    QCOMPARE(package->statecharts.size(), 1);
    QCOMPARE(package->statecharts.first()->states.size(), 1);
}

void TestRhapsodyXmlParser::labelsThroughStrippedId()
{
    // The transition's id "GUID l1" has to find the label "l1", so the search also tries the id
    // without its prefix. The reverse does not work: "l3" does not find the label stored as "GUID
    // l3", and t2 stays without a trigger.
    const QString path = writeFile("labels.sbsx", archive(
        "<ISubsystem><_name>P</_name></ISubsystem>"
        "<ITransition><_id>t1</_id><_itsTrigger>own</_itsTrigger>"
        "  <AggregatesList><value>GUID l1</value><value>l2</value></AggregatesList></ITransition>"
        "<ITransition><_id>t2</_id><AggregatesList><value>l3</value></AggregatesList></ITransition>"
        "<ILabel><_id>l1</_id><_itsTrigger>fromLabel</_itsTrigger><_itsGuard>g1</_itsGuard></ILabel>"
        "<ILabel><_id>l2</_id><_itsGuard>g2</_itsGuard><_itsAction>a2</_itsAction></ILabel>"
        "<ILabel><_id>GUID l3</_id><_itsTrigger>never</_itsTrigger></ILabel>"
        "<ILabel><_id>l2</_id><_itsGuard>g2later</_itsGuard><_itsAction>a2later</_itsAction></ILabel>"));
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    const auto t1 = package->transitions.at(0);
    QCOMPARE(t1->trigger, QString("own"));
    // Labels are used in the order of the transition's list and fill only what is still empty: the
    // guard comes from l1, so the one from l2 is not used.
    QCOMPARE(t1->guard, QString("g1"));
    // l1 has no action, so l2 supplies it. Two labels have the id l2 and the later one replaces
    // the earlier, hence "a2later".
    QCOMPARE(t1->action, QString("a2later"));
    QVERIFY(package->transitions.at(1)->trigger.isEmpty());
}

void TestRhapsodyXmlParser::stateChartBeforeItsChartLinksNothing()
{
    const QByteArray graphics =
        "<CGIStateChart><_id>ch</_id><m_pModelObject><IHandle><_hid>sc</_hid></IHandle></m_pModelObject>"
        "<AggregatesList><value>g1</value></AggregatesList></CGIStateChart>"
        "<CGIState><_id>g1</_id><m_name><m_str>On</m_str></m_name></CGIState>";
    // The statechart element is the only link between the chart's drawing and the diagram: the
    // drawing names the chart "sc", and the chart names the diagram "d".
    const QByteArray chart = "<IStateChart><_id>sc</_id><_diagram>d</_diagram></IStateChart>";
    const QByteArray head = "<ISubsystem><_name>P</_name></ISubsystem>"
                            "<IStateChartDiagram><_id>d</_id></IStateChartDiagram>";
    RhapsodySubsystem::Ptr late;
    QVERIFY(m_parser.parsePackageFile(writeFile("late.sbsx", archive(head + graphics + chart)), late).success);
    // The drawing was read while "sc" was still unknown, so it found no diagram and its state item
    // is lost. The diagram itself exists, only without items.
    QVERIFY(late->diagrams.first()->items.isEmpty());
    RhapsodySubsystem::Ptr early;
    QVERIFY(m_parser.parsePackageFile(writeFile("early.sbsx", archive(head + chart + graphics)), early).success);
    // The same three parts with the chart before the drawing give the item. The order of the
    // elements in the file is thus a condition for state diagrams.
    QCOMPARE(early->diagrams.first()->items.size(), 1);
}

void TestRhapsodyXmlParser::connectionListedOnlyByTarget()
{
    // The chart lists the two drawn classes but none of the connections, so each connection has to
    // be assigned by its ends. One goes out from an unlisted element, one goes to an unlisted
    // element, and one has no target at all.
    const QString path = writeFile("conn.sbsx", archive(
        "<ISubsystem><_name>P</_name></ISubsystem>"
        "<IDiagram><_id>GUID d</_id></IDiagram>"
        "<CGIClassChart><_id>ch</_id><m_pModelObject><_hid>GUID d</_hid></m_pModelObject>"
        "<AggregatesList><value>GUID a</value><value>b</value></AggregatesList></CGIClassChart>"
        "<CGIClass><_id>GUID a</_id></CGIClass><CGIClass><_id>b</_id></CGIClass>"
        "<CGIAssociationEnd><_id>x1</_id><m_pSource>GUID other</m_pSource><m_pTarget>GUID a</m_pTarget></CGIAssociationEnd>"
        "<CGIAssociationEnd><_id>x2</_id><m_pSource>GUID a</m_pSource><m_pTarget>GUID other</m_pTarget></CGIAssociationEnd>"
        "<CGIAssociationEnd><_id>x3</_id><m_pSource>b</m_pSource></CGIAssociationEnd>"));
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    const auto diagram = package->diagrams.first();
    QCOMPARE(diagram->items.size(), 2);
    QStringList ids;
    for (const auto &connection : std::as_const(diagram->connections))
        ids << connection.id;
    // The source alone decides. x2 and x3 start at listed items and are kept in reading order; x1
    // merely ends at one and is left out.
    QCOMPARE(ids, (QStringList{"x2", "x3"}));
}

// ---------------------------------------------------------------------------------------
// Hostile input

void TestRhapsodyXmlParser::deepPackageNesting_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("tooDeep");
    // The limit itself is still allowed and the first level beyond it is not. The rows use the
    // parser's constant, so they follow it when it changes; the warning text expected below has
    // 256 written out and does not.
    QTest::newRow("at the cap") << RhapsodyXmlParser::MaxPackageDepth << false;
    QTest::newRow("one beyond") << RhapsodyXmlParser::MaxPackageDepth + 1 << true;
    // Far more levels than the call stack could take if each one were read by a nested call. The
    // levels beyond the limit have to be skipped without going deeper for each of them.
    QTest::newRow("hundred thousand") << 100000 << true;
}

void TestRhapsodyXmlParser::deepPackageNesting()
{
    QFETCH(int, levels);
    QFETCH(bool, tooDeep);
    QByteArray nested;
    nested.reserve(levels * 40);
    for (int i = 0; i < levels; ++i)
        nested += "<ISubsystem><_name>P" + QByteArray::number(i) + "</_name>";
    for (int i = 0; i < levels; ++i)
        nested += "</ISubsystem>";
    // The class stands on the line after all the packages. It is seen only if the skipping ends at
    // the right closing tag, however many levels were left out.
    const QByteArray content = archive(nested + "\n<IClass><_name>After</_name></IClass>");
    const QString packagePath = writeFile("deep.sbsx", content);
    const QString projectPath = writeFile("deep.rpyx", content);

    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(packagePath, package);
    RhapsodyProject::Ptr project;
    const ParseResult projectResult = m_parser.parseProjectFile(projectPath, project);

    QVERIFY(package);
    QCOMPARE(package->classes.size(), 1); // reading went on after the skipped levels
    // The levels up to the limit are kept; only the deeper ones are skipped, with a warning.
    QVERIFY(result.success);
    QVERIFY(projectResult.success);
    if (tooDeep) {
        // Where the first skipped start tag ends.
        int column = 12;
        // Each level writes "<ISubsystem><_name>P", 20 characters, the digits of its number and
        // "</_name>", 8 characters. The start value 12 is the length of the first skipped
        // "<ISubsystem>". For 256 levels the digits add up to 10 + 180 + 468 = 658, so the column
        // is 256 * 28 + 658 + 12 = 7838.
        for (int i = 0; i < RhapsodyXmlParser::MaxPackageDepth; ++i)
            column += 20 + QByteArray::number(i).size() + 8;
        QCOMPARE(result.warnings,
                 QStringList{packagePath + QString(":4:%1: Packages nested deeper than 256 levels; "
                                                   "the deeper ones were skipped")
                                               .arg(column)});
        // One warning for the whole run of skipped levels, not one per level, even for a hundred
        // thousand of them.
        QCOMPARE(projectResult.warnings.size(), 1);
    } else {
        QVERIFY(result.warnings.isEmpty());
    }
    // The file's package is level 1, so the count starts there and goes down along the first
    // child.
    int depth = 1;
    for (auto p = package; !p->subsystems.isEmpty(); p = p->subsystems.first())
        ++depth;
    QCOMPARE(depth, std::min(levels, int(RhapsodyXmlParser::MaxPackageDepth)));
}

void TestRhapsodyXmlParser::billionLaughsFailsQuickly()
{
    // The text is put together by hand because archive() has no place for a document type, which
    // must stand before the root element.
    QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE RhapsodyArchive [\n<!ENTITY lol \"lol\">\n";
    dtd += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    // Each entity consists of ten references to the one before it. With ten copies of "lol" in
    // lol1, the last one stands for 10 to the power of 9 copies, about 3 GB of text from a file of
    // a few hundred bytes per line at most.
    for (int i = 2; i <= 9; ++i) {
        QByteArray line = "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            line += "&lol" + QByteArray::number(i - 1) + ";";
        dtd += line + "\">\n";
    }
    dtd += "]>\n<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_id>p</_id><_name>&lol9;</_name>"
           "</ISubsystem></RHAPSODY-MODEL></RhapsodyArchive>\n";
    const QString path = writeFile("laughs.sbsx", dtd);

    // The reader's entity limit refuses the expansion instead of building it.
    RhapsodySubsystem::Ptr package;
    const ParseResult packageResult = m_parser.parsePackageFile(path, package);
    const ParseResult scanResult = m_parser.scanForGuids(path);
    RhapsodyProject::Ptr project;
    const ParseResult projectResult = m_parser.parseProjectFile(path, project);
    // All three operations read the name of the package, so each one meets the entity and has to
    // end with an XML error on its own.
    for (const ParseResult &result : {packageResult, scanResult, projectResult}) {
        QVERIFY(!result.success);
        QVERIFY2(result.errorMessage.startsWith("XML error while "), qPrintable(result.errorMessage));
    }
}

void TestRhapsodyXmlParser::externalEntityIsNotResolved()
{
    // The file really exists and can be read, so an entity that was followed would bring its text
    // into the package name and the check would notice it.
    const QString secret = writeFile("secret.txt", "TOP-SECRET");
    const QByteArray content =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE RhapsodyArchive [\n<!ENTITY ext SYSTEM \"file://"
        + secret.toUtf8() + "\">\n]>\n<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_id>p</_id>"
        "<_name>A&ext;B</_name></ISubsystem></RHAPSODY-MODEL></RhapsodyArchive>\n";
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(writeFile("external.sbsx", content), package);
    // The result may be a failure without a package or a package with a shortened name; both are
    // accepted. The name can be looked at only if there is a package, but the error message is
    // checked in either case.
    if (package)
        QVERIFY(!package->name.contains("TOP-SECRET"));
    QVERIFY(!result.errorMessage.contains("TOP-SECRET"));
}

// Creates the main function with a QCoreApplication, so no display is needed even though colours
// and rectangles are compared. The moc file has to be included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRhapsodyXmlParser)
#include "tst_rhapsodyxmlparser.moc"
