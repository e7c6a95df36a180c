/*
 * Feeds hand-written XML and fixture files to RhapsodyXmlParser and compares the diagrams, items
 * and connections that come back. The tests run at three depths: text values on their own, single
 * graphic or sequence diagram records read through a positioned stream reader, and whole package
 * files in which charts, graphics and messages have to be joined. One parser and one temporary
 * directory serve all tests, so init() has to reset the process-wide state before each of them;
 * some tests count the entries of the global GuidIndex afterwards. Most tests are table driven,
 * with a _data function that supplies the rows.
 */
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace quillmar;

namespace {

// Holds a reader that already stands on the first start element of a piece of XML, which is where
// the record parsers are called. It owns the reader, so a test keeps the Snippet alive for as long
// as it wants to ask where the parser stopped.
struct Snippet
{
    // The text need not be a complete document with a declaration; one root element is enough.
    explicit Snippet(const QByteArray &text) : xml(text)
    {
        // The reader begins on a document token, so it has to be moved on to the root tag. atEnd()
        // also turns true on an XML error, which ends the loop for text without a readable start
        // tag.
        while (!xml.atEnd() && !xml.isStartElement())
            xml.readNext();
    }
    // True when the parser consumed the record up to its end tag and no further. It compares the
    // name only, not the depth, so an inner element of the same name would pass too; tests with
    // such nesting need a second check.
    bool endedOn(const QString &tag) const { return xml.isEndElement() && xml.name() == tag; }
    QXmlStreamReader xml;
};

} // namespace

// Qt Test calls the private slots by name and in this order. A slot with the suffix _data fills
// the table for the slot of the same name, which then runs once for each row; initTestCase() and
// init() are hooks, not tests. A new test has to be declared here to run at all.
class TestRhapsodyXmlParserGraphics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void parseColor_data();
    void parseColor();
    void polygonBoundingRect_data();
    void polygonBoundingRect();
    void parsePointList_data();
    void parsePointList();
    void transformOffset_data();
    void transformOffset();

    void itemGeometry_data();
    void itemGeometry();
    void itemKinds_data();
    void itemKinds();
    void graphicProperties();
    void fontStyle_data();
    void fontStyle();
    void noteText_data();
    void noteText();
    void nameBeforeNoteWins();
    void defaultVertex_data();
    void defaultVertex();
    void laterDefaultVertexWins();
    void freeTextGeometry();
    void itemRecords_data();
    void itemRecords();
    void lineRecords_data();
    void lineRecords();
    void lineStyle_data();
    void lineStyle();
    void ports_data();
    void ports();
    void lineKindsAndLabels_data();
    void lineKindsAndLabels();
    void ownTagInsideUnhandledChild();
    void longChildNameKeepsRecordType_data();
    void longChildNameKeepsRecordType();
    void valueWithElementsStopsReader();
    void pointCountBeyondText_data();
    void pointCountBeyondText();
    void repeatedGraphicDrawnOnce();

    void sequenceDiagram();
    void unnamedSequenceDiagram();
    void messageKinds_data();
    void messageKinds();
    void messageLabelsAndDrops();
    void sequenceDiagramInPackageFile();
    void sequenceDiagramXmlErrorStillCompletes();
    void unnamedRoleKeepsItsClassifiersName();
    void messagePlaces_data();
    void messagePlaces();
    void messagePlacesBesideTheDiagram();
    void messageTexts_data();
    void messageTexts();
    void realShapeSequenceDiagram();

private:
    // Removed with its contents when the test object is destroyed. Tests that write package files
    // into it use a file name of their own, so they don't read each other's input.
    QTemporaryDir m_dir;
    // Reused by all tests, so whatever it keeps between calls carries over. A test that looks at
    // elementCount therefore sets it to zero first.
    RhapsodyXmlParser m_parser;
};

void TestRhapsodyXmlParserGraphics::initTestCase()
{
    // Repeated here because init() runs before the test functions but not before initTestCase()
    // itself.
    test::failOnUnexpectedWarnings();
    // A failed check in initTestCase() makes Qt Test skip all the test functions, so none of them
    // runs in an environment that was not isolated.
    QVERIFY(test::isolateEnvironment(m_dir));
}

void TestRhapsodyXmlParserGraphics::init()
{
    // init() runs before each data row as well as before each plain test, so this has to be set up
    // again each time.
    test::failOnUnexpectedWarnings();
    // Diagrams with an id are registered in the GuidIndex singleton, as sequenceDiagram() shows.
    // Tests that expect entryCount() to be 0 depend on this reset, whatever ran before them.
    test::resetProcessState();
}

// ---------------------------------------------------------------------------------------
// Value parsers

void TestRhapsodyXmlParserGraphics::parseColor_data()
{
    // A default-constructed QColor() marks the rows that must give no colour. That happens with
    // fewer than three parts or with a number outside 0 to 255; the parts may be separated by
    // commas, blanks or both.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("commas") << "255,128,0" << QColor(255, 128, 0);
    QTest::newRow("commas and blanks") << "255, 128, 0" << QColor(255, 128, 0);
    QTest::newRow("blanks") << "255 128 0" << QColor(255, 128, 0);
    // The fourth number is dropped and not taken as alpha: the result must stay opaque.
    QTest::newRow("extra part ignored") << "1,2,3,4" << QColor(1, 2, 3);
    QTest::newRow("two parts") << "255,128" << QColor();
    // One bad component spoils the whole colour; 256 is not clamped to 255.
    QTest::newRow("out of range") << "256,0,0" << QColor();
    QTest::newRow("negative") << "-1 0 0" << QColor();
    // A part that is present but is no number counts as 0, so three words give valid black, while
    // a single word gives no colour for lack of parts. graphicProperties() relies on the second
    // case with its value "bad".
    QTest::newRow("letters read as zero") << "a,b,c" << QColor(0, 0, 0);
    QTest::newRow("empty") << "" << QColor();
}

void TestRhapsodyXmlParserGraphics::parseColor()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    const QColor colour = RhapsodyXmlParser::parseColor(text);
    // Validity is compared first and alone, since the components of an invalid colour carry no
    // meaning. The rows with QColor() end here.
    QCOMPARE(colour.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(colour, expected);
        QCOMPARE(colour.alpha(), 255);
    }
}

void TestRhapsodyXmlParserGraphics::polygonBoundingRect_data()
{
    // The text is a count followed by that many x y pairs. Anything that does not yield at least
    // two whole points gives an all-zero rectangle instead of an error.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("expected");
    // The pairs are x before y: x runs from 0 to 1133 and y from 0 to 1130, so the width is 1133
    // and the height 1130. Swapped axes would show here, since the two differ.
    QTest::newRow("four corners") << "4 0 0  0 1130  1133 1130  1133 0 " << QRectF(0, 0, 1133, 1130);
    // A count of 2 uses four numbers; the 99 after them is not read as part of a third point.
    QTest::newRow("extra parts ignored") << "2 0 0 50 20 99" << QRectF(0, 0, 50, 20);
    // The rectangle starts at the smallest values and not at the origin: -10 to 10 gives the width
    // 20, -5 to 5 the height 10.
    QTest::newRow("negative coordinates") << "2 -10 -5 10 5" << QRectF(-10, -5, 20, 10);
    QTest::newRow("too few parts") << "1 5 5" << QRectF(0, 0, 0, 0);
    // Three points need six numbers and only four follow. The list is rejected as a whole; the two
    // points that are there give no rectangle.
    QTest::newRow("count beyond pairs") << "3 0 0 10 10" << QRectF(0, 0, 0, 0);
    QTest::newRow("count not a number") << "x 1 2 3 4" << QRectF(0, 0, 0, 0);
    // The single point (1, 2) is readable, but one point spans no area, so the result is the zero
    // rectangle at the origin and not an empty one at (1, 2).
    QTest::newRow("count of one") << "1 1 2 3 4" << QRectF(0, 0, 0, 0);
    // The largest 32-bit int. Doubled in 32 bits to get the number of coordinates it would wrap to
    // -2 and slip past a check that enough numbers follow.
    QTest::newRow("huge count") << "2147483647 1 2 3 4" << QRectF(0, 0, 0, 0);
    // This is 2^32 + 2. Cut down to 32 bits it would read as 2, which fits the two pairs that
    // follow, so the count must be judged at its full width.
    QTest::newRow("count beyond 32 bits") << "4294967298 1 2 3 4" << QRectF(0, 0, 0, 0);
    // An unreadable coordinate becomes 0 and the point is kept: (0, 10) and (20, 0) span 20 by 10.
    QTest::newRow("bad coordinate is zero") << "2 x 10 20 y" << QRectF(0, 0, 20, 10);
    // QString's number conversion accepts "inf", so a finite check is needed on top of it. With 0
    // in its place the points are (0, 10) and (20, 5), which gives top 5 and height 5.
    QTest::newRow("infinity is zero") << "2 inf 10 20 5" << QRectF(0, 5, 20, 5);
}

void TestRhapsodyXmlParserGraphics::polygonBoundingRect()
{
    QFETCH(QString, text);
    QFETCH(QRectF, expected);
    QCOMPARE(RhapsodyXmlParser::polygonBoundingRect(text), expected);
}

void TestRhapsodyXmlParserGraphics::parsePointList_data()
{
    // The same counted format as above, but the points themselves are the result, in file order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("two points") << "2 10 20 110 60" << QList<QPointF>{{10, 20}, {110, 60}};
    // Runs of blanks count as one separator, and blanks at either end add no empty parts that
    // would shift the numbers.
    QTest::newRow("blanks everywhere") << "  3  1 2   3 4 5 6  " << QList<QPointF>{{1, 2}, {3, 4}, {5, 6}};
    // Two points need four numbers and three are there. The result is empty and not the one
    // complete point, so callers can take a non-empty list as complete.
    QTest::newRow("too short") << "2 10 20 110" << QList<QPointF>{};
    QTest::newRow("empty") << "" << QList<QPointF>{};
}

void TestRhapsodyXmlParserGraphics::parsePointList()
{
    QFETCH(QString, text);
    QFETCH(QList<QPointF>, expected);
    // QCOMPARE wants the same type on both sides, hence the conversion to the list type of the
    // column.
    QCOMPARE(QList<QPointF>(RhapsodyXmlParser::parsePointList(text)), expected);
}

void TestRhapsodyXmlParserGraphics::transformOffset_data()
{
    // The offset is the last two of the six numbers of a transform; the four before them are scale
    // and rotation.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("six numbers") << "0.13 0 0 0.13 100 200" << QPointF(100, 200);
    QTest::newRow("more blanks") << " 1  0 0 1   -5.5 7 " << QPointF(-5.5, 7);
    // With five numbers it is unclear which ones are the offset, so the result is (0, 0) and the
    // readable 100 is not used.
    QTest::newRow("five numbers") << "1 0 0 1 100" << QPointF(0, 0);
    // Each half is read on its own: the bad x becomes 0 and the y of 3 survives.
    QTest::newRow("bad offset") << "1 0 0 1 x 3" << QPointF(0, 3);
}

void TestRhapsodyXmlParserGraphics::transformOffset()
{
    QFETCH(QString, text);
    QFETCH(QPointF, expected);
    QCOMPARE(RhapsodyXmlParser::transformOffset(text), expected);
}

// ---------------------------------------------------------------------------------------
// Items

void TestRhapsodyXmlParserGraphics::itemGeometry_data()
{
    // The rect is the outline mapped through the transform, while the position is the transform's
    // offset alone. In the row with a shifted origin, left is 2 * 0.5 + 100 = 101 and top is 329 *
    // 0.25 + 200 = 282.25; the width is (1061 - 2) * 0.5 = 529.5 and the height (1451 - 329) *
    // 0.25 = 280.5.
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("position");
    // 1133 * 0.13 = 147.29 and 1130 * 0.13 = 146.9, moved by (100, 200).
    QTest::newRow("worked example")
        << QByteArray("<m_transform>0.13 0 0 0.13 100 200</m_transform><m_polygon>4 0 0  0 1130  1133 1130  1133 0 </m_polygon>")
        << QRectF(100, 200, 147.29, 146.9) << QPointF(100, 200);
    // The same values in the other order. The mapping can't be done while the outline is being
    // read, because the transform may come after it.
    QTest::newRow("outline before transform")
        << QByteArray("<m_polygon>4 0 0  0 1130  1133 1130  1133 0 </m_polygon><m_transform>0.13 0 0 0.13 100 200</m_transform>")
        << QRectF(100, 200, 147.29, 146.9) << QPointF(100, 200);
    // Real files keep the outline's origin away from (0, 0): it is scaled and shifted too.
    QTest::newRow("outline origin mapped")
        << QByteArray("<m_transform>0.5 0 0 0.25 100 200</m_transform><m_polygon>4 2 329 2 1451 1061 1451 1061 329 </m_polygon>")
        << QRectF(101, 282.25, 529.5, 280.5) << QPointF(100, 200);
    // Without an outline there is nothing to span, so the rect stays null, but the position is
    // still taken from the transform.
    QTest::newRow("no outline") << QByteArray("<m_transform>1 0 0 1 100 200</m_transform>") << QRectF()
                                << QPointF(100, 200);
    // A missing transform acts as the identity. The position is then (0, 0) and not the corner
    // (10, 20) of the outline.
    QTest::newRow("no transform") << QByteArray("<m_polygon>2 10 20 30 50</m_polygon>") << QRectF(10, 20, 20, 30)
                                  << QPointF(0, 0);
    // A transform of the wrong length counts as absent as a whole: its scale of 2 must not be
    // applied to the outline either.
    QTest::newRow("five-number transform")
        << QByteArray("<m_transform>2 0 0 2 100</m_transform><m_polygon>2 10 20 30 50</m_polygon>")
        << QRectF(10, 20, 20, 30) << QPointF(0, 0);
}

void TestRhapsodyXmlParserGraphics::itemGeometry()
{
    QFETCH(QByteArray, children);
    QFETCH(QRectF, rect);
    QFETCH(QPointF, position);
    // Ids carry the prefix "GUID " in the files. The parser strips it, so that ids written with
    // and without it compare equal.
    Snippet s("<CGIClass><_id>GUID g1</_id>" + children + "</CGIClass>");
    const DiagramItem item = m_parser.parseCGIClass(s.xml);
    QCOMPARE(item.id, QString("g1"));
    // QRectF's == compares approximately, which absorbs the rounding in products such as 1133 *
    // 0.13.
    QCOMPARE(item.rect, rect);
    QCOMPARE(item.position, position);
    // The caller goes on reading from this position, so a record parser must stop exactly on its
    // own end tag.
    QVERIFY(s.endedOn("CGIClass"));
}

void TestRhapsodyXmlParserGraphics::itemKinds_data()
{
    // Each row puts the same children under a different tag, so a difference in the results comes
    // from the record type alone. The kind is compared as a plain int, which ties these rows to
    // the values the parser hands out.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("modelGuid");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasFill");
    // The only row whose type comes from the handle's _hm2Class and not from the tag. The fill
    // colour in the properties is not taken over here.
    QTest::newRow("basic class") << "CGIBasicClass" << "IUseCase" << 0 << "m1" << "Name" << "" << false;
    QTest::newRow("class") << "CGIClass" << "CGIClass" << 0 << "m1" << "Name" << "" << true;
    // For an annotation the name is the note's content, so it goes to text and leaves the label
    // empty.
    QTest::newRow("annotation") << "CGIAnnotation" << "CGIAnnotation" << 3 << "m1" << "" << "Name" << true;
    // The XML holds a model handle here too, but a box does not take a modelGuid from it.
    QTest::newRow("box") << "CGIBox" << "CGIBox" << 5 << "" << "Name" << "" << true;
    QTest::newRow("state") << "CGIState" << "CGIState" << 6 << "m1" << "Name" << "" << true;
    // Combines both exceptions: no model element, and the name as text and not as label.
    QTest::newRow("free text") << "CGIFreeText" << "CGIFreeText" << 4 << "" << "" << "Name" << true;
}

void TestRhapsodyXmlParserGraphics::itemKinds()
{
    QFETCH(QString, tag);
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(QString, modelGuid);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, hasFill);
    // %1 stands in the opening and the closing tag, so one arg() call fills both. The properties
    // use the flat form, a name directly followed by its value.
    const QString xml = QString(
        "<%1><_id>i</_id>"
        "<m_pModelObject><IHandle><_hm2Class>IUseCase</_hm2Class><_hid>GUID m1</_hid></IHandle></m_pModelObject>"
        "<m_name><CGIText><m_str>Name</m_str></CGIText></m_name>"
        "<_properties><IPropertyContainer><_Name>Fill.FillColor</_Name><_Value>1,2,3</_Value></IPropertyContainer></_properties>"
        "</%1>").arg(tag);
    Snippet s(xml.toUtf8());
    DiagramItem item;
    // The record parsers are separate methods, so the tag has to pick the call. The last branch
    // takes whatever is left, which with these rows is only CGIFreeText.
    if (tag == "CGIBasicClass")
        item = m_parser.parseCGIBasicClass(s.xml);
    else if (tag == "CGIClass")
        item = m_parser.parseCGIClass(s.xml);
    else if (tag == "CGIAnnotation")
        item = m_parser.parseCGIAnnotation(s.xml);
    else if (tag == "CGIBox")
        item = m_parser.parseCGIBox(s.xml);
    else if (tag == "CGIState")
        item = m_parser.parseCGIState(s.xml);
    else
        item = m_parser.parseCGIFreeText(s.xml);
    QVERIFY(s.endedOn(tag));
    QCOMPARE(item.type, type);
    QCOMPARE(item.kind, kind);
    QCOMPARE(item.modelGuid, modelGuid);
    QCOMPARE(item.label, label);
    QCOMPARE(item.text, text);
    QCOMPARE(item.fillColor.isValid(), hasFill);
    // Graphics have ids of their own but are not model elements, so reading one must not add it to
    // the index.
    QCOMPARE(GuidIndex::instance().entryCount(), 0);
}

void TestRhapsodyXmlParserGraphics::graphicProperties()
{
    // A value belongs to the name read last before it, at whatever depth it stands. So 9,9,9 comes
    // before any name and is lost, 10,20,30 goes to the fill, the value nested in <B> goes to the
    // line, and 4,5,6 belongs to a name that is not used. Then the fill is set a second time.
    Snippet s("<_properties><A><_Value>9,9,9</_Value><_Name>Fill.FillColor</_Name><_Value>10,20,30</_Value>"
              "<_Name>Line.LineColor</_Name><B><_Value>1 2 3</_Value></B>"
              "<_Name>Other</_Name><_Value>4,5,6</_Value>"
              "<_Name>Fill.FillColor</_Name><_Value>bad</_Value></A></_properties>");
    // Both start out as valid red, so that a colour the parser failed to touch would show up in
    // the checks below.
    QColor fill(Qt::red);
    QColor line(Qt::red);
    m_parser.parseGraphicProperties(s.xml, fill, line);
    QVERIFY(s.endedOn("_properties"));
    QVERIFY(!fill.isValid()); // a later matching property overwrites, also with an invalid colour
    QCOMPARE(line, QColor(1, 2, 3));
}

void TestRhapsodyXmlParserGraphics::fontStyle_data()
{
    // The rows vary only the m_style text. The expected fonts are the same for all of them, which
    // shows that the text has no influence, whether complete, short or unreadable.
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("annotation");
    QTest::newRow("annotation full") << "Arial; 12 1 1" << true;
    QTest::newRow("free text full") << "Arial; 12 1 1" << false;
    QTest::newRow("family only") << "Arial" << true;
    QTest::newRow("word size") << "Arial; big" << true;
}

void TestRhapsodyXmlParserGraphics::fontStyle()
{
    // m_style always says Arial 10 in real files: the fonts come from the Format settings,
    // which the graphic keeps for the cascade over its diagram, packages and project.
    QFETCH(QString, style);
    // Selects the record type, and with it the metaclass under which the Format settings are
    // filed: Note for an annotation, FreeText for free text.
    QFETCH(bool, annotation);
    const QString tag = annotation ? "CGIAnnotation" : "CGIFreeText";
    const QString metaclass = annotation ? "Note" : "FreeText";
    // The setting is nested as subject, metaclass and property, so this reads as Format, then Note
    // or FreeText, then Font.Size = 9. The markers are filled by number and not by position: %3 is
    // the metaclass although it comes before %2, the style.
    Snippet s(QString("<%1><_id>GUID n1</_id><_properties><IPropertyContainer><Subjects><IRPYRawContainer>"
                      "<IPropertySubject><_Name>Format</_Name><Metaclasses><IRPYRawContainer>"
                      "<IPropertyMetaclass><_Name>%3</_Name><Properties><IRPYRawContainer>"
                      "<IProperty><_Name>Font.Size</_Name><_Value>9</_Value><_Type>Int</_Type></IProperty>"
                      "</IRPYRawContainer></Properties></IPropertyMetaclass>"
                      "</IRPYRawContainer></Metaclasses></IPropertySubject>"
                      "</IRPYRawContainer></Subjects></IPropertyContainer></_properties>"
                      "<m_name><CGIText><m_str>t</m_str><m_style>%2</m_style></CGIText></m_name></%1>")
                  .arg(tag, style, metaclass).toUtf8());
    const DiagramItem item = annotation ? m_parser.parseCGIAnnotation(s.xml) : m_parser.parseCGIFreeText(s.xml);
    QVERIFY(s.endedOn(tag));
    // The style text names Arial 12 in two rows, yet no name font may come of it.
    QVERIFY(!item.nameFont().isSet());
    // formatFonts is used as a pointer from here on. A failed QVERIFY leaves the function, so the
    // lines below don't go through a null pointer; the check of own works the same way.
    QVERIFY(item.formatFonts);
    QCOMPARE(item.formatFonts->firstMetaclass(), metaclass);
    const FontSetting *own = item.formatFonts->find(metaclass, QString());
    QVERIFY(own);
    QCOMPARE(own->pointSize, 9);
    // Only the size was given, so the family must stay empty for an outer level to supply. "Arial"
    // here would mean that m_style had leaked in.
    QVERIFY(own->family.isEmpty());
}

void TestRhapsodyXmlParserGraphics::noteText_data()
{
    // A text that contains RTF paragraph marks is reduced to its plain words, and other text is
    // kept as it stands. Percent escapes are decoded in both cases.
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    // The font table is a nested group whose text "Arial;" must not end up in the note. Control
    // words such as \fs20 go together with the blank that ends them.
    QTest::newRow("rtf with font table") << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Hello\\par}"
                                         << "Hello";
    // A paragraph mark leaves nothing behind, not even a line break, so the two lines run
    // together. The blank in "Line two" comes from %20.
    QTest::newRow("paragraphs and escape") << "{\\rtf1\\ansi\\pard Line one\\par Line%20two\\par}"
                                           << "Line oneLine two";
    // RTF without a paragraph mark is not unpacked: it comes back with its braces and only the
    // outer blanks trimmed.
    QTest::newRow("rtf without paragraph mark") << "  {\\rtf1 text without paragraph mark}  "
                                                << "{\\rtf1 text without paragraph mark}";
    // %25 becomes a percent sign, and the result is not decoded a second time.
    QTest::newRow("plain with percent") << "50%25 done" << "50% done";
    // Only "%" and two hex digits is an escape; any other "%" is text.
    QTest::newRow("lone percent") << "50% done, 100%" << "50% done, 100%";
    QTest::newRow("percent before one hex digit") << "up 5%A" << "up 5%A";
    // Each of the two letters is spread over two escapes: C3 BC is ü and C3 9F is ß. The escapes
    // have to be gathered as bytes and then read as UTF-8; decoded one at a time they would give
    // four wrong characters.
    QTest::newRow("utf8 escape") << "Gr%C3%BC%C3%9Fe" << QString::fromUtf8("Grüße");
}

void TestRhapsodyXmlParserGraphics::noteText()
{
    QFETCH(QString, note);
    QFETCH(QString, expected);
    // The empty _textRTF must not count as the text, the first _text is found although it sits
    // inside another element, and the second _text must not replace it. toHtmlEscaped() keeps
    // characters such as < and & in a row from breaking the XML.
    Snippet s(("<CGIAnnotation><m_pNoteText><CGIText><_textRTF></_textRTF><x><_text>"
               + note.toHtmlEscaped() + "</_text></x><_text>second</_text></CGIText></m_pNoteText>"
               "<after/></CGIAnnotation>").toUtf8());
    const DiagramItem item = m_parser.parseCGIAnnotation(s.xml);
    QCOMPARE(item.text, expected);
    // An extra element follows the note, so the parser must have gone on past the note to the end
    // of the record.
    QVERIFY(s.endedOn("CGIAnnotation"));
}

void TestRhapsodyXmlParserGraphics::nameBeforeNoteWins()
{
    // When both are present the name is shown and not the note's body. The m_str is found directly
    // under m_name, without a CGIText around it.
    Snippet before("<CGIAnnotation><m_name><m_str>Shown</m_str></m_name>"
                   "<m_pNoteText><_text>Body</_text></m_pNoteText></CGIAnnotation>");
    QCOMPARE(m_parser.parseCGIAnnotation(before.xml).text, QString("Shown"));
    // The order of the two makes no difference: a name read later replaces the body that was
    // already stored.
    Snippet after("<CGIAnnotation><m_pNoteText><_text>Body</_text></m_pNoteText>"
                  "<m_name><m_str>Later</m_str></m_name></CGIAnnotation>");
    QCOMPARE(m_parser.parseCGIAnnotation(after.xml).text, QString("Later"));
    // An empty name does not count as a name, so the body is still used. Without this, a note with
    // a blank name would be drawn blank.
    Snippet emptyName("<CGIAnnotation><m_name><m_str></m_str></m_name>"
                      "<m_pNoteText><_text>Body</_text></m_pNoteText></CGIAnnotation>");
    QCOMPARE(m_parser.parseCGIAnnotation(emptyName.xml).text, QString("Body"));
}

void TestRhapsodyXmlParserGraphics::defaultVertex_data()
{
    // The value may be written as a word or as a number: 0 and 1 mean the same as the two words.
    // Any other value, like the 2 in the last row, sets neither flag.
    QTest::addColumn<QString>("vertex");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("final");
    QTest::newRow("CYCUS_INITIAL") << "CYCUS_INITIAL" << true << false;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("CYCUS_FINAL") << "CYCUS_FINAL" << false << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("2") << "2" << false << false;
}

void TestRhapsodyXmlParserGraphics::defaultVertex()
{
    QFETCH(QString, vertex);
    QFETCH(bool, initial);
    QFETCH(bool, final);
    Snippet s(QString("<CGIState><m_eDefaultVertex>%1</m_eDefaultVertex></CGIState>").arg(vertex).toUtf8());
    const DiagramItem item = m_parser.parseCGIState(s.xml);
    QCOMPARE(item.isInitial, initial);
    QCOMPARE(item.isFinal, final);
}

void TestRhapsodyXmlParserGraphics::laterDefaultVertexWins()
{
    // The second element has to clear isInitial as well as set isFinal; setting alone would leave
    // a state that is both.
    Snippet s("<CGIState><m_eDefaultVertex>0</m_eDefaultVertex>"
              "<m_eDefaultVertex>CYCUS_FINAL</m_eDefaultVertex></CGIState>");
    const DiagramItem finalItem = m_parser.parseCGIState(s.xml);
    QVERIFY(!finalItem.isInitial);
    QVERIFY(finalItem.isFinal);

    // A 2 is not skipped as unknown but stored as "neither", which takes back the final flag set
    // by the 1 before it.
    Snippet cleared("<CGIState><m_eDefaultVertex>1</m_eDefaultVertex>"
                    "<m_eDefaultVertex>2</m_eDefaultVertex></CGIState>");
    const DiagramItem plain = m_parser.parseCGIState(cleared.xml);
    QVERIFY(!plain.isInitial);
    QVERIFY(!plain.isFinal);
}

void TestRhapsodyXmlParserGraphics::freeTextGeometry()
{
    // The transform moves the points: copies that share their points are drawn apart.
    Snippet s("<CGIFreeText><_id>f</_id><m_transform>1 0 0 1 500 500</m_transform>"
              "<m_polygon>2 0 0 1 1</m_polygon><m_points>2 10 20 110 60</m_points>"
              "<m_text>Draft layout%0D\nsecond line</m_text></CGIFreeText>");
    // Both a polygon and points are given, and the points win: the 1 by 1 polygon leaves no trace.
    // The outline keeps the points as they are in the file, and points holds them moved by (500,
    // 500).
    const DiagramItem item = m_parser.parseCGIFreeText(s.xml);
    QCOMPARE(item.outline, (QList<QPointF>{{10, 20}, {110, 60}}));
    QCOMPARE(item.points, (QList<QPointF>{{510, 520}, {610, 560}}));
    QCOMPARE(item.rect, QRectF(510, 520, 100, 40));
    // For free text the position is the top left corner of the moved points, (10 + 500, 20 + 500),
    // and not the transform's offset as it is for a class.
    QCOMPARE(item.position, QPointF(510, 520));
    // %0D is a carriage return. It is dropped, and the real line feed after it is kept, so that
    // one line break remains.
    QCOMPARE(item.text, QStringLiteral("Draft layout\nsecond line"));

    // Without a transform the points stay where they are; the name string is the fallback text.
    Snippet plain("<CGIFreeText><_id>f</_id><m_name><CGIText><m_str>Old</m_str></CGIText></m_name>"
                  "<m_points>2 10 20 110 60</m_points></CGIFreeText>");
    const DiagramItem unmoved = m_parser.parseCGIFreeText(plain.xml);
    // The record has no transform, so the rect is simply the span of the points: 110 - 10 = 100
    // wide and 60 - 20 = 40 high.
    QCOMPARE(unmoved.rect, QRectF(10, 20, 100, 40));
    QCOMPARE(unmoved.text, QStringLiteral("Old"));
}

void TestRhapsodyXmlParserGraphics::itemRecords_data()
{
    // The transform's six numbers a b c d e f map a point to x' = a*x + c*y + e and y' = b*x + d*y
    // + f. For the turned port that is x' = 100 - y and y' = x: with y from 0 to 73 and x from 0
    // to 68 the rect is (27, 0) with size 73 by 68, so width and height change places. Reading
    // only the scale and the offset would fail there.
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("graphicType");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::addColumn<QRectF>("rect");
    // The parent's id loses its "GUID " prefix like the record's own id, otherwise the two could
    // not be matched. The rect is about 328.8 by 176.67, from 1096 * 0.3 and 1060 * 0.166667.
    QTest::newRow("nested state")
        << QByteArray("<m_type>8</m_type><m_pParent>GUID a3c9</m_pParent><m_transform>0.3 0 0 0.166667 109.6 212 </m_transform>"
                      "<m_polygon>4 0 0  0 1060  1096 1060  1096 0  </m_polygon>")
        << "a3c9" << 8 << QTransform(0.3, 0, 0, 0.166667, 109.6, 212)
        << QList<QPointF>{{0, 0}, {0, 1060}, {1096, 1060}, {1096, 0}}
        << QTransform(0.3, 0, 0, 0.166667, 109.6, 212).mapRect(QRectF(0, 0, 1096, 1060));
    // Connectors, ports and lifelines keep their outline in m_position.
    QTest::newRow("outline in m_position")
        << QByteArray("<m_type>42</m_type><m_transform>2 0 0 2 10 20</m_transform>"
                      "<m_position>4 0 0  0 25  25 25  25 0  </m_position>")
        << "" << 42 << QTransform(2, 0, 0, 2, 10, 20) << QList<QPointF>{{0, 0}, {0, 25}, {25, 25}, {25, 0}}
        << QRectF(10, 20, 50, 50);
    // A quarter turn: all six numbers count.
    QTest::newRow("turned port")
        << QByteArray("<m_transform>0 1 -1 0 100 0</m_transform><m_position>4 0 0  0 73  68 73  68 0  </m_position>")
        << "" << 0 << QTransform(0, 1, -1, 0, 100, 0) << QList<QPointF>{{0, 0}, {0, 73}, {68, 73}, {68, 0}}
        << QRectF(27, 0, 73, 68);
    // An empty parent element gives an empty id, and a polygon with the count 0 is a valid, empty
    // outline with a null rect.
    QTest::newRow("root") << QByteArray("<m_type>78</m_type><m_pParent></m_pParent><m_polygon>0 </m_polygon>") << ""
                          << 78 << QTransform() << QList<QPointF>{} << QRectF();
}

void TestRhapsodyXmlParserGraphics::itemRecords()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, parent);
    QFETCH(int, graphicType);
    QFETCH(QTransform, transform);
    QFETCH(QList<QPointF>, outline);
    QFETCH(QRectF, rect);
    Snippet s("<CGIState><_id>GUID s1</_id>" + children + "</CGIState>");
    const DiagramItem item = m_parser.parseCGIState(s.xml);
    QCOMPARE(item.parentId, parent);
    QCOMPARE(item.graphicType, graphicType);
    QCOMPARE(item.transform, transform);
    QCOMPARE(item.outline, outline);
    // The rect is compared side by side with an absolute tolerance, since the scaled values don't
    // come out exact. On failure the message shows the rect that was read.
    QVERIFY2(std::abs(item.rect.left() - rect.left()) < 1e-9 && std::abs(item.rect.top() - rect.top()) < 1e-9
                 && std::abs(item.rect.width() - rect.width()) < 1e-9
                 && std::abs(item.rect.height() - rect.height()) < 1e-9,
             qPrintable(QDebug::toString(item.rect)));
    QVERIFY(s.endedOn("CGIState"));
}

void TestRhapsodyXmlParserGraphics::lineRecords_data()
{
    // m_arrow holds only the corners between the two ends. The ends are the port elements, either
    // of which may be missing.
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<int>("graphicType");
    QTest::addColumn<QList<QPointF>>("bends");
    QTest::addColumn<bool>("hasSource");
    QTest::addColumn<bool>("hasTarget");
    QTest::newRow("two bends")
        << QByteArray("<m_type>28</m_type><m_arrow>2 200 230  380 230  </m_arrow>"
                      "<m_SourcePort>548 1060 </m_SourcePort><m_TargetPort>12 25 </m_TargetPort>")
        << 28 << QList<QPointF>{{200, 230}, {380, 230}} << true << true;
    // A record with a target port only: the source must be reported as missing and not as a port
    // at (0, 0).
    QTest::newRow("one bend") << QByteArray("<m_type>128</m_type><m_arrow>1 5.5 6  </m_arrow><m_TargetPort>1 2</m_TargetPort>")
                              << 128 << QList<QPointF>{{5.5, 6}} << false << true;
    QTest::newRow("no bends") << QByteArray("<m_arrow>0 </m_arrow><m_SourcePort>3 4 </m_SourcePort>") << 0
                              << QList<QPointF>{} << true << false;
    // Three points are announced and two are there. The bends stay empty, and the connection
    // itself is still returned.
    QTest::newRow("count beyond the points") << QByteArray("<m_arrow>3 1 2  3 4  </m_arrow>") << 0
                                             << QList<QPointF>{} << false << false;
}

void TestRhapsodyXmlParserGraphics::lineRecords()
{
    QFETCH(QByteArray, children);
    QFETCH(int, graphicType);
    QFETCH(QList<QPointF>, bends);
    QFETCH(bool, hasSource);
    QFETCH(bool, hasTarget);
    Snippet s("<CGITrans><_id>c</_id>" + children + "</CGITrans>");
    const DiagramConnection connection = m_parser.parseCGITrans(s.xml);
    // A record without m_type gives the graphic type 0.
    QCOMPARE(connection.graphicType, graphicType);
    QCOMPARE(connection.bends, bends);
    // The ports are optionals, so "not in the file" can be told from the coordinate (0, 0). Only
    // their presence is checked here; ports() checks the coordinates.
    QCOMPARE(connection.sourcePort.has_value(), hasSource);
    QCOMPARE(connection.targetPort.has_value(), hasTarget);
    QVERIFY(s.endedOn("CGITrans"));
}

void TestRhapsodyXmlParserGraphics::lineStyle_data()
{
    // 2 and 6 give rectilinear lines, and any other content of the element gives straight ones.
    QTest::addColumn<QByteArray>("child");
    QTest::addColumn<QString>("transition");
    QTest::addColumn<QString>("associationEnd");
    QTest::newRow("2") << QByteArray("<m_line_style>2</m_line_style>") << "rectilinear_arrows" << "rectilinear_arrows";
    QTest::newRow("6") << QByteArray("<m_line_style>6</m_line_style>") << "rectilinear_arrows" << "rectilinear_arrows";
    QTest::newRow("1") << QByteArray("<m_line_style>1</m_line_style>") << "straight_arrows" << "straight_arrows";
    // The text must be a number as a whole; "02x" is not read as 2.
    QTest::newRow("02x") << QByteArray("<m_line_style>02x</m_line_style>") << "straight_arrows" << "straight_arrows";
    QTest::newRow("empty") << QByteArray("<m_line_style></m_line_style>") << "straight_arrows" << "straight_arrows";
    // Here the two records differ. A transition falls back to straight lines, while an association
    // end leaves the style empty, so code that uses it can tell "not set" from "straight".
    QTest::newRow("absent") << QByteArray() << "straight_arrows" << "";
}

void TestRhapsodyXmlParserGraphics::lineStyle()
{
    QFETCH(QByteArray, child);
    QFETCH(QString, transition);
    QFETCH(QString, associationEnd);
    Snippet t("<CGITrans>" + child + "</CGITrans>");
    QCOMPARE(m_parser.parseCGITrans(t.xml).lineStyle, transition);
    Snippet a("<CGIAssociationEnd>" + child + "</CGIAssociationEnd>");
    QCOMPARE(m_parser.parseCGIAssociationEnd(a.xml).lineStyle, associationEnd);
}

void TestRhapsodyXmlParserGraphics::ports_data()
{
    // Both ends together form the points list, source before target. The first row writes them the
    // other way round in the file to show that the order of reading does not decide.
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::newRow("both") << QByteArray("<m_TargetPort>3 4</m_TargetPort><m_SourcePort>1 2</m_SourcePort>")
                          << QList<QPointF>{{1, 2}, {3, 4}};
    // One number is not a point, so nothing is added; no second coordinate is made up.
    QTest::newRow("single number") << QByteArray("<m_SourcePort>10</m_SourcePort>") << QList<QPointF>{};
    // With the source missing, the target is the first and only entry. Code that reads this list
    // must not assume that the first point is the source.
    QTest::newRow("target alone") << QByteArray("<m_TargetPort> 5  6 </m_TargetPort>") << QList<QPointF>{{5, 6}};
}

void TestRhapsodyXmlParserGraphics::ports()
{
    QFETCH(QByteArray, children);
    QFETCH(QList<QPointF>, points);
    // Ids are given both with and without the "GUID " prefix, and all must come out bare.
    Snippet s("<CGITrans><_id>GUID c</_id><m_pSource>GUID s</m_pSource><m_pTarget>t</m_pTarget>"
              "<m_pModelObject><IHandle><_hid>GUID m</_hid></IHandle></m_pModelObject>" + children + "</CGITrans>");
    const DiagramConnection connection = m_parser.parseCGITrans(s.xml);
    QCOMPARE(connection.id, QString("c"));
    QCOMPARE(connection.sourceId, QString("s"));
    QCOMPARE(connection.targetId, QString("t"));
    QCOMPARE(connection.modelGuid, QString("m"));
    QCOMPARE(connection.points, points);
}

void TestRhapsodyXmlParserGraphics::ownTagInsideUnhandledChild()
{
    // m_other is no element the parser handles, so it has to be skipped as a whole subtree. If the
    // parser looked for the next CGIClass end tag instead, the inner one would end the record
    // early and the name after it would be lost.
    Snippet s("<CGIClass><_id>a</_id><m_other><CGIClass><_id>inner</_id></CGIClass></m_other>"
              "<m_name><m_str>Outer</m_str></m_name></CGIClass>");
    const DiagramItem item = m_parser.parseCGIClass(s.xml);
    QCOMPARE(item.id, QString("a"));
    // This is the real proof that the outer record was read to its end: the name stands after the
    // inner record, and endedOn() could not tell the two end tags apart.
    QCOMPARE(item.label, QString("Outer"));
    QVERIFY(s.endedOn("CGIClass"));
}

void TestRhapsodyXmlParserGraphics::valueWithElementsStopsReader()
{
    // A value that holds an element is read without it, and the reading goes on.
    Snippet item("<CGIClass><_id>GUID a</_id><m_polygon><x/></m_polygon>"
                 "<m_name><m_str>Late</m_str></m_name></CGIClass>");
    // The polygon holds an element where text is expected. QXmlStreamReader's plain
    // readElementText() raises an error for that, which would end the whole file.
    const DiagramItem read = m_parser.parseCGIClass(item.xml);
    QVERIFY(!item.xml.hasError());
    QCOMPARE(read.id, QString("a"));
    QCOMPARE(read.label, QString("Late"));
    // The polygon has no usable text, so the item is left without a rect, while the id before it
    // and the name after it are both read.
    QVERIFY(read.rect.isNull());

    // The same for a line: the source stays empty because an element is not an id, and the target
    // after it is still read.
    Snippet connection("<CGITrans><_id>c</_id><m_pSource><IHandle/></m_pSource>"
                       "<m_pTarget>t</m_pTarget></CGITrans>");
    const DiagramConnection trans = m_parser.parseCGITrans(connection.xml);
    QVERIFY(!connection.xml.hasError());
    QCOMPARE(trans.id, QString("c"));
    QVERIFY(trans.sourceId.isEmpty());
    QCOMPARE(trans.targetId, QString("t"));
    QCOMPARE(trans.lineStyle, QString("straight_arrows"));
}

// ---------------------------------------------------------------------------------------
// Sequence diagrams

void TestRhapsodyXmlParserGraphics::sequenceDiagram()
{
    // Five kinds of role stand together: r-z comes twice, "hidden" lies inside an unrelated
    // element, the last one has no id, and two are plain. Three lifelines must remain.
    Snippet s("<IMSC><_id>GUID msc-1</_id><_name>Login</_name>"
              "<m_pICollaboration><ICollaboration><_id>col</_id>"
              "<IClassifierRole><_id>GUID r-z</_id><_name>Zeta</_name><m_eRoleType>ACTOR</m_eRoleType></IClassifierRole>"
              "<Other><IClassifierRole><_id>hidden</_id></IClassifierRole></Other>"
              "<IClassifierRole><_id>r-a</_id><_name>Alpha</_name><m_eRoleType>actor</m_eRoleType>"
              "  <m_pBase><IHandle><_hid>GUID base-a</_hid></IHandle></m_pBase></IClassifierRole>"
              "<IClassifierRole><_id>r-m</_id><_name>Mid</_name></IClassifierRole>"
              "<IClassifierRole><_id>GUID r-z</_id><_name>Zeta2</_name></IClassifierRole>"
              "<IClassifierRole><_name>NoId</_name></IClassifierRole>"
              "<IMessage><_id>m1</_id><_name>start()</_name><m_szSequence>1.</m_szSequence>"
              "  <m_pSender><IHandle><_hid>GUID r-z</_hid></IHandle></m_pSender>"
              "  <m_pReceiver><IHandle><_hid>GUID ghost</_hid></IHandle></m_pReceiver></IMessage>"
              "</ICollaboration></m_pICollaboration></IMSC>");
    // This has to come before the parse. It also makes the test fail if the message does not
    // appear, so the two counts in it are checked as well.
    QTest::ignoreMessage(QtDebugMsg, "Parsed IMSC: \"Login\" with 3 lifelines, 1 messages");
    const auto diagram = m_parser.parseIMSC(s.xml);
    QVERIFY(s.endedOn("IMSC"));
    QCOMPARE(diagram->diagramType, DiagramType::Sequence);
    QCOMPARE(diagram->guid, QString("msc-1"));
    QCOMPARE(diagram->name, QString("Login"));
    // File order; the second role with id r-z replaces the first in its place.
    QStringList labels;
    QList<int> kinds;
    for (const DiagramItem &item : std::as_const(diagram->items)) {
        labels << item.label;
        kinds << item.kind;
        QCOMPARE(item.type, QString("IClassifierRole"));
        // The record has no chart, so nothing says where the lifelines are drawn.
        QVERIFY(item.rect.isNull());
    }
    QCOMPARE(labels, (QStringList{"Zeta2", "Alpha", "Mid"}));
    // Kind 1 for all three. The lower-case "actor" is not accepted as ACTOR, and the second r-z
    // has no role type, so it replaces the first as a whole and does not inherit its ACTOR.
    QCOMPARE(kinds, (QList<int>{1, 1, 1}));
    QCOMPARE(diagram->items.at(1).modelGuid, QString("base-a"));
    QCOMPARE(diagram->connections.size(), 1);
    // The sequence number and the name are joined by one blank. The name already has its brackets
    // and gets no second pair.
    QCOMPARE(diagram->connections.first().label, QString("1. start()"));
    // No role has the id "ghost", yet the message keeps it as its target and is not dropped.
    QCOMPARE(diagram->connections.first().targetId, QString("ghost"));
    // The diagram is registered under the id without its prefix, and the index must return the
    // same object and not a copy.
    QCOMPARE(GuidIndex::instance().element("msc-1"), RhapsodyElement::Ptr(diagram));
}

void TestRhapsodyXmlParserGraphics::unnamedSequenceDiagram()
{
    // The roles stand directly under m_pICollaboration, without an ICollaboration between them.
    // There is neither a name nor an id for the diagram.
    Snippet s("<IMSC><m_pICollaboration>"
              "<IClassifierRole><_id>a</_id><m_eRoleType>ACTOR</m_eRoleType></IClassifierRole>"
              "<IClassifierRole><_id>b</_id></IClassifierRole></m_pICollaboration></IMSC>");
    const auto diagram = m_parser.parseIMSC(s.xml);
    // The substitute name carries the number of lifelines, so it can only be made once all roles
    // have been read.
    QCOMPARE(diagram->name, QString("Sequence Diagram (2 lifelines)"));
    // ACTOR in capitals gives kind 2; compare the lower-case spelling in sequenceDiagram(), which
    // gives 1.
    QCOMPARE(diagram->items.first().kind, 2);
    // Without an id there is no key, so the diagram is not put into the index at all.
    QCOMPARE(GuidIndex::instance().entryCount(), 0);

    // A diagram with no collaboration is still returned and named, with a count of 0.
    Snippet empty("<IMSC><_id>e</_id></IMSC>");
    QCOMPARE(m_parser.parseIMSC(empty.xml)->name, QString("Sequence Diagram (0 lifelines)"));
}

void TestRhapsodyXmlParserGraphics::messageKinds_data()
{
    // The type selects the line and the arrow head. Only the exact upper-case words count, so
    // "return" in small letters is drawn like an ordinary message.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("lineStyle");
    QTest::addColumn<QString>("arrowHead");
    QTest::newRow("CREATE") << "<m_eType>CREATE</m_eType>" << "dashed" << "closed";
    QTest::newRow("RETURN") << "<m_eType>RETURN</m_eType>" << "dashed" << "open";
    QTest::newRow("REPLY") << "<m_eType>REPLY</m_eType>" << "dashed" << "open";
    QTest::newRow("EVENT") << "<m_eType>EVENT</m_eType>" << "solid" << "closed";
    QTest::newRow("PRIMITIVE") << "<m_eType>PRIMITIVE</m_eType>" << "solid" << "closed";
    QTest::newRow("return lower case") << "<m_eType>return</m_eType>" << "solid" << "closed";
    QTest::newRow("none") << "" << "solid" << "closed";
}

void TestRhapsodyXmlParserGraphics::messageKinds()
{
    QFETCH(QString, type);
    QFETCH(QString, lineStyle);
    QFETCH(QString, arrowHead);
    // The sender's id stands directly in its element and the receiver's inside another one; both
    // depths must be found, because a message lacking either end is dropped.
    Snippet s(("<IMSC><m_pICollaboration><IMessage><_id>m</_id>" + type
               + "<m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><x><_hid>b</_hid></x></m_pReceiver>"
                 "</IMessage></m_pICollaboration></IMSC>").toUtf8());
    const auto diagram = m_parser.parseIMSC(s.xml);
    QCOMPARE(diagram->connections.size(), 1);
    QCOMPARE(diagram->connections.first().lineStyle, lineStyle);
    QCOMPARE(diagram->connections.first().arrowHead, arrowHead);
}

void TestRhapsodyXmlParserGraphics::messageLabelsAndDrops()
{
    // m1 to m3 have both ends and differ in their label parts. The other three each lack something
    // a message needs: m4 has no receiver, m5 has a receiver without an id, and the last has no id
    // of its own.
    Snippet s("<IMSC><m_pICollaboration>"
              "<IMessage><_id>m1</_id><_name>start()</_name><m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><_hid>b</_hid></m_pReceiver></IMessage>"
              "<IMessage><_id>m2</_id><m_szSequence>2.</m_szSequence><m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><_hid>b</_hid></m_pReceiver></IMessage>"
              "<IMessage><_id>m3</_id><m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><_hid>b</_hid></m_pReceiver></IMessage>"
              "<IMessage><_id>m4</_id><m_pSender><_hid>a</_hid></m_pSender></IMessage>"
              "<IMessage><_id>m5</_id><m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><IHandle/></m_pReceiver></IMessage>"
              "<IMessage><m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><_hid>b</_hid></m_pReceiver></IMessage>"
              "</m_pICollaboration></IMSC>");
    const auto diagram = m_parser.parseIMSC(s.xml);
    QStringList labels;
    for (const auto &connection : std::as_const(diagram->connections))
        labels << connection.id + "=" + connection.label;
    // A missing part leaves no stray blank: a name alone or a number alone stands by itself. A
    // message with neither is kept with an empty label, since the label is not what makes it
    // valid.
    QCOMPARE(labels, (QStringList{"m1=start()", "m2=2.", "m3="}));
}

namespace {

// A line record in the shape of the files: the parts each row does not set are as Rhapsody
// writes them for a line without texts.
QByteArray lineRecord(const QByteArray &tag, const QByteArray &type, const QByteArray &metaclass,
                      const QByteArray &name, const QByteArray &rpn, const QByteArray &flags)
{
    // Builds one text slot of the record. A null string leaves out m_str and an empty one would
    // write an empty m_str; callers pass {} to get the first.
    auto text = [](const QByteArray &slot, const QByteArray &str) {
        return "<" + slot + " type=\"p\"><CGIText type=\"e\">"
               + (str.isNull() ? QByteArray() : "<m_str type=\"a\">" + str + "</m_str>")
               + "<m_style type=\"a\">Arial; 10 0 0 0 1 </m_style></CGIText></" + slot + ">";
    };
    // The ids l1, a and b are fixed because the test looks for them. A null type drops m_type, and
    // a null metaclass drops both parts of the handle, which is how a line looks whose model
    // element is gone. The flags come last, after the texts they apply to, so the label can only
    // be settled at the end of the record.
    return "<" + tag + " type=\"e\"><_id type=\"a\">GUID l1</_id>"
           + (type.isNull() ? QByteArray() : "<m_type type=\"a\">" + type + "</m_type>")
           + "<m_pModelObject type=\"r\"><IHandle type=\"e\">"
           + (metaclass.isNull() ? QByteArray() : "<_hm2Class type=\"a\">" + metaclass + "</_hm2Class><_hid type=\"a\">GUID m1</_hid>")
           + "</IHandle></m_pModelObject><m_pParent type=\"s\"></m_pParent>" + text("m_name", name)
           + "<m_drawBehavior type=\"a\">4104</m_drawBehavior>"
             "<m_pSource type=\"s\">GUID a</m_pSource><m_sourceType type=\"a\">'F'</m_sourceType>"
             "<m_pTarget type=\"s\">GUID b</m_pTarget><m_targetType type=\"a\">'T'</m_targetType>"
             "<m_direction type=\"a\">' '</m_direction>"
           + text("m_rpn", rpn)
           + "<m_anglePoint1 type=\"a\">0 0 </m_anglePoint1><m_anglePoint2 type=\"a\">0 0 </m_anglePoint2>"
             "<m_line_style type=\"a\">0</m_line_style><m_SourcePort type=\"a\">10 20 </m_SourcePort>"
             "<m_TargetPort type=\"a\">30 40 </m_TargetPort>"
           + flags + "</" + tag + ">";
}

} // namespace

void TestRhapsodyXmlParserGraphics::lineKindsAndLabels_data()
{
    // Four things decide the outcome: the tag, m_type, the metaclass in the handle, and the two
    // flags for name and stereotype.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("arrowHead");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("stereotypeHidden");
    // The usual flags: name hidden, stereotype shown. That is why "Check Badge" does not appear in
    // the label of the first row.
    const QByteArray shown = "<m_ShowName type=\"a\">0</m_ShowName><m_ShowStereotype type=\"a\">1</m_ShowStereotype>";
    // Dependencies and generalisations share one record: m_type tells them apart.
    QTest::newRow("dependency") << lineRecord("CGIInheritance", "128", "IDependency", "Check Badge", "include", shown)
                                << "dependency" << "«include»" << false;
    // Type 103 makes the same record a generalisation where 128 makes it a dependency. With no
    // stereotype text the label is empty and has no bare guillemets.
    QTest::newRow("generalisation") << lineRecord("CGIInheritance", "103", "IGeneralization", {}, {}, shown)
                                    << "inheritance" << "" << false;
    // A stereotype is shown on a generalisation too, and it does not change the arrow head.
    QTest::newRow("generalisation with a stereotype")
        << lineRecord("CGIInheritance", "103", "IGeneralization", {}, "Realization", shown) << "inheritance"
        << "«Realization»" << false;
    // The handle is empty, so the type number has to be enough to tell what the line is.
    QTest::newRow("dependency whose element was deleted")
        << lineRecord("CGIInheritance", "128", {}, {}, {}, shown) << "dependency" << "" << false;
    // Without m_type the metaclass decides. No flags are given either, and a stereotype then
    // counts as shown.
    QTest::newRow("no type, dependency element")
        << lineRecord("CGIInheritance", {}, "IDependency", {}, "derive", {}) << "dependency" << "«derive»" << false;
    // The counterpart of the row above: only the metaclass differs between the two in kind, and
    // the arrow head follows it.
    QTest::newRow("no type, generalisation element")
        << lineRecord("CGIInheritance", {}, "IGeneralization", {}, {}, {}) << "inheritance" << "" << false;
    // This tag stands for dependencies alone, so no m_type is needed.
    QTest::newRow("dependency record") << lineRecord("CGIDependency", {}, "IDependency", {}, "extend", {})
                                       << "dependency" << "«extend»" << false;
    // What the line shows follows its flags: the stereotype unless hidden, the name only when shown.
    QTest::newRow("stereotype hidden")
        << lineRecord("CGIInheritance", "128", "IDependency", "Sensor", "Usage",
                      "<m_ShowName type=\"a\">0</m_ShowName><m_ShowStereotype type=\"a\">0</m_ShowStereotype>")
        << "dependency" << "" << true;
    // The hidden stereotype is still recorded in its own flag, so an empty label and a suppressed
    // stereotype can be told apart.
    QTest::newRow("name instead of stereotype")
        << lineRecord("CGIInheritance", "128", "IDependency", "Sensor", "Usage",
                      "<m_ShowName type=\"a\">1</m_ShowName><m_ShowStereotype type=\"a\">0</m_ShowStereotype>")
        << "dependency" << "Sensor" << true;
    // With both shown, the stereotype comes first and the name follows on a line of its own.
    QTest::newRow("name and stereotype")
        << lineRecord("CGIInheritance", "128", "IDependency", "Sensor", "Usage",
                      "<m_ShowName type=\"a\">1</m_ShowName><m_ShowStereotype type=\"a\">1</m_ShowStereotype>")
        << "dependency" << "«Usage»\nSensor" << false;
    QTest::newRow("containment") << lineRecord("CGIContainArrow", "204", {}, {}, {}, {}) << "containment" << ""
                                 << false;
}

void TestRhapsodyXmlParserGraphics::lineKindsAndLabels()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, arrowHead);
    QFETCH(QString, label);
    QFETCH(bool, stereotypeHidden);
    // Each row writes the same file again, so its old content has to go first.
    const QString path = m_dir.filePath("lines.sbsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The record reaches the diagram through several links: the chart's handle names diagram d,
    // and its list of aggregates names the graphic l1, which stands beside the chart and not
    // inside it. If one of these ids changes, the line is not found and the checks below fail.
    file.write("<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_id>GUID p</_id><_name>P</_name></ISubsystem>"
               "<IDiagram><_id>GUID d</_id><_name>D</_name></IDiagram>"
               "<CGIClassChart><_id>GUID c</_id><m_pModelObject><IHandle><_hid>GUID d</_hid></IHandle></m_pModelObject>"
               "<AggregatesList><value>GUID l1</value></AggregatesList></CGIClassChart>"
               + record + "</RHAPSODY-MODEL></RhapsodyArchive>");
    // Closing writes out the buffer; before that the parser could find a short or empty file.
    file.close();
    RhapsodySubsystem::Ptr package;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    QCOMPARE(package->diagrams.size(), 1);
    const QList<DiagramConnection> &lines = package->diagrams.first()->connections;
    // Checked before first() is used, which needs a non-empty list.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().id, QString("l1"));
    QCOMPARE(lines.first().sourceId, QString("a"));
    QCOMPARE(lines.first().targetId, QString("b"));
    QCOMPARE(lines.first().arrowHead, arrowHead);
    QCOMPARE(lines.first().label, label);
    QCOMPARE(lines.first().stereotypeHidden, stereotypeHidden);
}

void TestRhapsodyXmlParserGraphics::longChildNameKeepsRecordType_data()
{
    // A child's name longer than any before it makes the XML reader grow the buffer the
    // record's own tag was read into; the record's type is its tag all the same.
    QTest::addColumn<QString>("path");
    // The tag comes from the file name, so each fixture says which type it expects.
    QTest::addColumn<QString>("tag");
    const QDir dir(QStringLiteral(QUILLMAR_FIXTURES "/fuzz-regressions/package_file"));
    const QStringList names = dir.entryList({QStringLiteral("long-child-name-*.sbsx")}, QDir::Files, QDir::Name);
    // The number is fixed so that missing fixtures are noticed and don't just shorten the table.
    // It has to be raised when a fixture is added.
    QCOMPARE(names.size(), 24);
    for (const QString &name : names) {
        // Cuts the fixed beginning and the suffix off the file name; what lies between them is the
        // record's tag.
        const QString tag = name.mid(int(qstrlen("long-child-name-"))).chopped(int(qstrlen(".sbsx")));
        QTest::newRow(qPrintable(tag)) << dir.filePath(name) << tag;
    }
}

void TestRhapsodyXmlParserGraphics::longChildNameKeepsRecordType()
{
    QFETCH(QString, path);
    QFETCH(QString, tag);
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QCOMPARE(package->diagrams.size(), 1);
    const RhapsodyDiagram &diagram = *package->diagrams.first();
    // Some of the tags are lines and others are items, so both lists are gathered into one. The
    // single expected entry then also shows that the graphic was not read as both.
    QStringList types;
    for (const DiagramConnection &line : diagram.connections)
        types << line.id + u'=' + line.type;
    for (const DiagramItem &item : diagram.items)
        types << item.id + u'=' + item.type;
    QCOMPARE(types, QStringList{"g=" + tag});
}

void TestRhapsodyXmlParserGraphics::pointCountBeyondText_data()
{
    // Each row names a fixture and the exact description of the damage, with the count in full, so
    // a count that was cut short or wrapped would show up in the message.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damaged");
    // Counts of 2^62 and 2^63 - 1, which doubled overflow: bend points of a line and the
    // corners of a transition label's place.
    QTest::newRow("bend points") << "bend-count-beyond-text.sbsx"
                                 << "CGIInheritance l1 is damaged (m_arrow gives a count of 4611686018427387904 points, its text holds 1)";
    QTest::newRow("label place") << "label-place-count-beyond-text.sbsx"
                                 << "CGITrans t1 is damaged (m_position gives a count of 9223372036854775807 points, its text holds 2)";
}

// A point count its text cannot hold: the record is damaged and left out, named with its
// place; the rest of the diagram is read.
void TestRhapsodyXmlParserGraphics::pointCountBeyondText()
{
    QFETCH(QString, file);
    QFETCH(QString, damaged);
    const QString path = test::fixturePath(QStringLiteral("fuzz-regressions/package_file/") + file);
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    // A damaged record does not fail the file; it is reported as a warning.
    QVERIFY(result.success);
    QVERIFY(package);
    QCOMPARE(package->diagrams.size(), 1);
    const RhapsodyDiagram::Ptr diagram = package->diagrams.first();
    // The item g1 comes through, so only the damaged record was left out and not its whole
    // diagram.
    QCOMPARE(diagram->items.size(), 1);
    QCOMPARE(diagram->items.first().id, QStringLiteral("g1"));
    QVERIFY(diagram->connections.isEmpty());
    QCOMPARE(result.warnings.size(), 1);
    // The warning begins with the file, line and column. The line is fixed at 7 and the column is
    // left open. Path and description are escaped because they contain dots and brackets, and \A
    // and \z demand that nothing stands before or after.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A%1:7:\\d+: %2; left out\\z")
                                    .arg(QRegularExpression::escape(path), QRegularExpression::escape(damaged)))
                 .match(result.warnings.first())
                 .hasMatch(),
             qPrintable(result.warnings.first()));
}

// A chart that lists one graphic many times, with lines from it: the graphic is drawn once
// and each line once, with one warning for the chart that names the file and the graphic.
void TestRhapsodyXmlParserGraphics::repeatedGraphicDrawnOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("repeats.sbsx"));
    // The 50 entries for g1 alternate between the bare and the prefixed form. Both must count as
    // one graphic, otherwise the warning would give 25 and the item would appear twice.
    QByteArray list;
    for (int i = 0; i < 50; ++i)
        list += i % 2 ? "<value>GUID g1</value>" : "<value>g1</value>";
    list += "<value>GUID g2</value>";
    QByteArray lines;
    // Three lines from g1 to g2. If lines were attached once for each listing of g1, they would
    // multiply along with it.
    for (int i = 0; i < 3; ++i) {
        lines += QStringLiteral("<CGIInheritance><_id>GUID l%1</_id><m_pSource>GUID g1</m_pSource>"
                                "<m_pTarget>GUID g2</m_pTarget><m_SourcePort>5 5 </m_SourcePort>"
                                "<m_TargetPort>5 5 </m_TargetPort></CGIInheritance>")
                     .arg(i)
                     .toUtf8();
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The line breaks matter: one after the declaration and one after the diagram put the chart on
    // the third line of the file, which is the place the warning has to name.
    QVERIFY(file.write("<?xml version=\"1.0\"?>\n<RhapsodyArchive><RHAPSODY-MODEL>"
                                  "<ISubsystem><_id>GUID p1</_id><_name>P</_name></ISubsystem>"
                                  "<IDiagram><_id>GUID d1</_id><_name>D</_name></IDiagram>\n"
                                  "<CGIClassChart><_id>GUID ch</_id><m_pModelObject><IHandle><_hid>GUID d1</_hid>"
                                  "</IHandle></m_pModelObject><AggregatesList>" + list + "</AggregatesList></CGIClassChart>"
                                  "<CGIClass><_id>GUID g1</_id><m_polygon>4 0 0  0 10  10 10  10 0  </m_polygon></CGIClass>"
                                  "<CGIClass><_id>GUID g2</_id><m_polygon>4 0 0  0 10  10 10  10 0  </m_polygon></CGIClass>"
                                  + lines + "</RHAPSODY-MODEL></RhapsodyArchive>\n") > 0);
    file.close();
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(path, package);
    QVERIFY(result.success);
    QCOMPARE(package->diagrams.size(), 1);
    const RhapsodyDiagram::Ptr diagram = package->diagrams.first();
    QStringList items;
    for (const DiagramItem &item : diagram->items)
        items << item.id;
    // The order is that of the chart's list, with g1 at its first mention.
    QCOMPARE(items, (QStringList{QStringLiteral("g1"), QStringLiteral("g2")}));
    QStringList connections;
    for (const DiagramConnection &connection : diagram->connections)
        connections << connection.id;
    // The chart's list does not name the lines, yet they belong to the diagram, each once and in
    // file order.
    QCOMPARE(connections, (QStringList{QStringLiteral("l0"), QStringLiteral("l1"), QStringLiteral("l2")}));
    // value(0) gives an empty string when there are no warnings, so the check then fails with a
    // message and does not read past the end.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A%1:3:\\d+: Chart ch lists graphic g1 50 times; drawn once\\z")
                                    .arg(QRegularExpression::escape(path)))
                 .match(result.warnings.value(0))
                 .hasMatch(),
             qPrintable(result.warnings.join(QLatin1Char('\n'))));
    // Counted last, so that a wrong text is shown first along with all the warnings.
    QCOMPARE(result.warnings.size(), 1);
}

void TestRhapsodyXmlParserGraphics::sequenceDiagramInPackageFile()
{
    const QString path = m_dir.filePath("seq.sbsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The sequence diagram stands beside the package element and not inside it, and must still end
    // up among the package's diagrams.
    file.write("<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_name>P</_name></ISubsystem>"
               "<IMSC><_id>GUID s1</_id><_name>Flow</_name><m_pICollaboration>"
               "<IClassifierRole><_id>r1</_id></IClassifierRole></m_pICollaboration></IMSC>"
               "</RHAPSODY-MODEL></RhapsodyArchive>");
    file.close();
    RhapsodySubsystem::Ptr package;
    // The parser is shared by all tests, and the check below needs the count for this file alone.
    m_parser.elementCount = 0;
    QVERIFY(m_parser.parsePackageFile(path, package).success);
    QCOMPARE(package->diagrams.size(), 1);
    QCOMPARE(package->diagrams.first()->diagramType, DiagramType::Sequence);
    QCOMPARE(package->diagrams.first()->items.size(), 1);
    // One for the whole file, although it holds a package, a diagram and a role.
    QCOMPARE(m_parser.elementCount, 1);
}

void TestRhapsodyXmlParserGraphics::sequenceDiagramXmlErrorStillCompletes()
{
    // The misspelt end tag of the message makes the XML ill-formed at that point. What came before
    // it must survive, and nothing after it can be read.
    Snippet s("<IMSC><_id>GUID broken</_id><m_pICollaboration>"
              "<IClassifierRole><_id>r1</_id><_name>One</_name></IClassifierRole>"
              "<IMessage><_id>m1</_id><_name>go</_name></IMessag>"
              "<IClassifierRole><_id>r2</_id></IClassifierRole>"
              "</m_pICollaboration><_name>Too late</_name></IMSC>");
    const auto diagram = m_parser.parseIMSC(s.xml);
    QVERIFY(s.xml.hasError());
    QVERIFY(diagram);
    // r1 was complete before the error and is kept; r2 comes after it.
    QCOMPARE(diagram->items.size(), 1);
    QVERIFY(diagram->connections.isEmpty());
    // The real name stands behind the error, so the diagram is finished with the substitute name
    // and the one lifeline it has.
    QCOMPARE(diagram->name, QString("Sequence Diagram (1 lifelines)"));
    // The id was read before the error, so the diagram is registered in spite of it.
    QCOMPARE(GuidIndex::instance().element("broken"), RhapsodyElement::Ptr(diagram));
}

void TestRhapsodyXmlParserGraphics::unnamedRoleKeepsItsClassifiersName()
{
    // Real files name a role only through its classifier's handle.
    Snippet s("<IMSC type=\"e\"><_id type=\"a\">GUID seq</_id><m_pICollaboration type=\"e\">"
              "<ICollaboration type=\"e\"><IClassifierRole type=\"e\"><_id type=\"a\">GUID r1</_id>"
              "<m_eRoleType type=\"a\">ACTOR</m_eRoleType><m_pBase type=\"r\"><IHandle type=\"e\">"
              "<_hm2Class type=\"a\">IActor</_hm2Class><_hname type=\"a\">Driver</_hname>"
              "<_hid type=\"a\">GUID actor-1</_hid></IHandle></m_pBase></IClassifierRole>"
              "</ICollaboration></m_pICollaboration></IMSC>");
    const auto diagram = m_parser.parseIMSC(s.xml);
    QCOMPARE(diagram->items.size(), 1);
    const DiagramItem &role = diagram->items.first();
    // The label is the role's own name and stays empty. The name of the classifier is kept apart
    // in text, so that the two are not confused.
    QCOMPARE(role.label, QString());
    QCOMPARE(role.text, QString("Driver"));
    // The handle's id is that of the classifier, not of the role, which has r1 as its own.
    QCOMPARE(role.modelGuid, QString("actor-1"));
    QCOMPARE(role.kind, 2);
}

void TestRhapsodyXmlParserGraphics::messagePlaces_data()
{
    // A message's place is taken from whatever its drawing offers: the arrow if there is one,
    // otherwise a single position.
    QTest::addColumn<QByteArray>("graphic");
    QTest::addColumn<QList<QPointF>>("points");
    // Ties a drawing to the message with the id m1. The drawing itself has no id in these rows, so
    // the handle is the only link.
    const QByteArray handle = "<m_pModelObject type=\"r\"><IHandle type=\"e\"><_hm2Class type=\"a\">IMessage</_hm2Class>"
                              "<_hid type=\"a\">GUID m1</_hid></IHandle></m_pModelObject>";
    QTest::newRow("arrow") << "<CGIMscMessage type=\"e\">" + handle
                                  + "<m_transform type=\"a\">1 0 0 1 0 0</m_transform>"
                                    "<m_arrow type=\"a\">2 10 120 300 120 </m_arrow></CGIMscMessage>"
                           << QList<QPointF>{{10, 120}, {300, 120}};
    // The arrow is in the drawing's own coordinates: 10 + 5 = 15, 300 + 5 = 305 and 80 + 40 = 120.
    QTest::newRow("arrow moved by its transform")
        << "<CGIMscMessage type=\"e\">" + handle
               + "<m_transform type=\"a\">1 0 0 1 5 40</m_transform><m_arrow type=\"a\">2 10 80 300 80 </m_arrow>"
                 "</CGIMscMessage>"
        << QList<QPointF>{{15, 120}, {305, 120}};
    // A label's position is written as a point list, so the leading 1 is the count and the point
    // is (150, 108). One point is enough to say how high the message stands.
    QTest::newRow("label position only")
        << "<CGIMessage type=\"e\">" + handle
               + "<m_name type=\"e\"><CGIText type=\"e\"><m_str type=\"a\"></m_str>"
                 "<m_position type=\"a\">1 150 108 </m_position></CGIText></m_name></CGIMessage>"
        << QList<QPointF>{{150, 108}};
    // A position directly in the drawing has no count in front: two numbers are the point itself.
    QTest::newRow("position of its own") << "<CGIMessage type=\"e\">" + handle
                                                + "<m_position type=\"a\">150 108</m_position></CGIMessage>"
                                         << QList<QPointF>{{150, 108}};
    QTest::newRow("no geometry") << "<CGIMscMessage type=\"e\">" + handle + "</CGIMscMessage>" << QList<QPointF>{};
    // Text that is no point list leaves the message without a place; it is not moved to (0, 0).
    QTest::newRow("unreadable arrow")
        << "<CGIMscMessage type=\"e\">" + handle + "<m_arrow type=\"a\">two points</m_arrow></CGIMscMessage>"
        << QList<QPointF>{};
    // The arrow is readable but belongs to m9. The message m1 must not pick it up just because it
    // is the only drawing in the chart.
    QTest::newRow("another message's drawing")
        << QByteArray("<CGIMscMessage type=\"e\"><m_pModelObject type=\"r\"><IHandle type=\"e\">"
                      "<_hid type=\"a\">GUID m9</_hid></IHandle></m_pModelObject>"
                      "<m_arrow type=\"a\">2 10 120 300 120 </m_arrow></CGIMscMessage>")
        << QList<QPointF>{};
}

void TestRhapsodyXmlParserGraphics::messagePlaces()
{
    // The drawing held by the diagram itself, its items inside its chart.
    QFETCH(QByteArray, graphic);
    QFETCH(QList<QPointF>, points);
    // The chart comes after the collaboration, so the message has already been read when its
    // drawing turns up.
    Snippet s("<IMSC type=\"e\"><_id type=\"a\">GUID seq</_id><_name type=\"a\">Flow</_name>"
              "<m_pICollaboration type=\"e\"><ICollaboration type=\"e\">"
              "<IMessage type=\"e\"><_id type=\"a\">GUID m1</_id><_name type=\"a\">go()</_name>"
              "<m_pSender type=\"r\"><IHandle type=\"e\"><_hid type=\"a\">GUID a</_hid></IHandle></m_pSender>"
              "<m_pReceiver type=\"r\"><IHandle type=\"e\"><_hid type=\"a\">GUID b</_hid></IHandle></m_pReceiver>"
              "</IMessage></ICollaboration></m_pICollaboration>"
              "<_graphicChart type=\"e\"><CGIMscChart type=\"e\"><_id type=\"a\">GUID chart</_id>"
              + graphic + "</CGIMscChart></_graphicChart></IMSC>");
    // There are no lifelines because the ids a and b name no roles; the message counts all the
    // same.
    QTest::ignoreMessage(QtDebugMsg, "Parsed IMSC: \"Flow\" with 0 lifelines, 1 messages");
    const auto diagram = m_parser.parseIMSC(s.xml);
    QVERIFY(s.endedOn("IMSC"));
    QCOMPARE(diagram->connections.size(), 1);
    QCOMPARE(diagram->connections.first().points, points);
}

void TestRhapsodyXmlParserGraphics::messagePlacesBesideTheDiagram()
{
    // The real layout: the chart and its message drawings stand beside the diagram.
    RhapsodySubsystem::Ptr package;
    const ParseResult result =
        m_parser.parsePackageFile(test::fixturePath("rhapsody/brakes/Brakes_rpy/Braking.sbsx"), package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    RhapsodyDiagram::Ptr sequence;
    // Looks for the sequence diagram by type, since the package may hold others and their order
    // should not matter.
    for (const auto &diagram : std::as_const(package->diagrams)) {
        if (diagram->diagramType == DiagramType::Sequence)
            sequence = diagram;
    }
    QVERIFY(sequence);
    // Joins each label with the y of its first point, or a dash when the message has no points, so
    // that one comparison covers text, order and place.
    QStringList places;
    for (const DiagramConnection &message : std::as_const(sequence->connections)) {
        places << message.label + "@"
                      + (message.points.isEmpty() ? QString("-") : QString::number(message.points.first().y()));
    }
    // The order is that of the file and not of the numbers. Sorted by y the numbers run from 1 at
    // 120 to 6 and 7, which share 330. "wake()" has no number and no drawing, and is still kept.
    QCOMPARE(places, (QStringList{"2. brakeRequest(level)@160", "5. clamped()@290", "4. clamp(force)@250",
                                  "1. press()@120", "wake()@-", "3. checkAbs()@200", "6. lampOn()@330",
                                  "7. log(event)@330"}));
    // Index 3 is "1. press()", a level arrow: both ends have y 120.
    QCOMPARE(sequence->connections.at(3).points, (QList<QPointF>{{100, 120}, {300, 120}}));
    // The chart adds no items of its own to the diagram.
    QCOMPARE(sequence->items.size(), 4);
}

void TestRhapsodyXmlParserGraphics::messageTexts_data()
{
    // The fields go into the message as they stand; the label is put together from number, name
    // and arguments.
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("label");
    // The arguments stand in brackets after the name, and the number comes first with one blank
    // after it.
    QTest::newRow("arguments") << "<_name>Op</_name><m_szSequence>3.</m_szSequence>"
                                  "<m_szActualArgs>Pickup</m_szActualArgs><m_eType>PRIMITIVE</m_eType>"
                               << "3. Op(Pickup)";
    QTest::newRow("several arguments") << "<_name>Grip</_name><m_szActualArgs>force, 3</m_szActualArgs>"
                                       << "Grip(force, 3)";
    // An operation without arguments still gets empty brackets, whether the element is missing as
    // here or empty as in the next row.
    QTest::newRow("no arguments") << "<_name>Op</_name><m_szSequence>1.</m_szSequence>" << "1. Op()";
    QTest::newRow("empty arguments") << "<_name>Op</_name><m_szActualArgs></m_szActualArgs>" << "Op()";
    // The value of a reply takes the same brackets as arguments do.
    QTest::newRow("reply with its value") << "<_name>Op</_name><m_szSequence>4.</m_szSequence>"
                                             "<m_szActualArgs>CLOSED</m_szActualArgs><m_eType>REPLY</m_eType>"
                                          << "4. Op(CLOSED)";
    // A time interval is not a call, so its name stays without brackets.
    QTest::newRow("time interval: its name") << "<_name>waitTime</_name><m_eType>TIME_INTERVAL</m_eType>"
                                             << "waitTime";
    // The name brings its own list, so no second pair is added.
    QTest::newRow("name with its own list") << "<_name>start(level)</_name>" << "start(level)";
    // The percent escape is decoded before the text is put into the label.
    QTest::newRow("escaped arguments") << "<_name>Op</_name><m_szActualArgs>a%20b</m_szActualArgs>" << "Op(a b)";
}

void TestRhapsodyXmlParserGraphics::messageTexts()
{
    QFETCH(QString, fields);
    QFETCH(QString, label);
    Snippet s(("<IMSC><m_pICollaboration><IMessage><_id>m</_id>" + fields
               + "<m_pSender><_hid>a</_hid></m_pSender><m_pReceiver><_hid>b</_hid></m_pReceiver>"
                 "</IMessage></m_pICollaboration></IMSC>").toUtf8());
    const auto diagram = m_parser.parseIMSC(s.xml);
    QCOMPARE(diagram->connections.size(), 1);
    QCOMPARE(diagram->connections.first().label, label);
}

void TestRhapsodyXmlParserGraphics::realShapeSequenceDiagram()
{
    // The real layout: columns and message drawings beside the diagram, messages made in
    // another order than drawn, columns of different scales.
    RhapsodySubsystem::Ptr package;
    const ParseResult result = m_parser.parsePackageFile(
        test::fixturePath("rhapsody/gripping/Gripping_rpy/Gripping.sbsx"), package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QCOMPARE(package->diagrams.size(), 1);
    const RhapsodyDiagram::Ptr diagram = package->diagrams.first();
    QCOMPARE(diagram->diagramType, DiagramType::Sequence);

    // Heads as the columns show them, left to right, each at its column's top middle.
    const QTransform operatorColumn(1, 0, 0, 0.012, 40, 50);
    // Each column maps its own coordinates into the diagram, so equal heights have different local
    // values from column to column. Local x 48 lands on 48 + 40 = 88 for the operator, 48 + 220 =
    // 268 for the gripper and 48 * 1.25 + 400 = 460 for the controller. Local y shrinks by about
    // 0.012 and moves down by 50.
    const QTransform gripperColumn(1, 0, 0, 0.0120265, 220, 50);
    const QTransform controllerColumn(1.25, 0, 0, 0.0120265, 400, 50);
    // The chart's root comes with them, after them: the frame of the columns, not drawn.
    QStringList heads;
    QList<QPointF> places;
    for (const DiagramItem &item : std::as_const(diagram->items)) {
        // The frame has no head, so it is left out of the comparison and checked by itself below.
        if (item.isFrame)
            continue;
        heads << item.label;
        places << item.position;
    }
    // Three columns and the frame.
    QCOMPARE(diagram->items.size(), 4);
    QVERIFY(diagram->items.last().isFrame);
    QCOMPARE(heads, (QStringList{":Operator", ":Gripper", "ctl:Controller"}));
    QCOMPARE(places, (QList<QPointF>{operatorColumn.map(QPointF(48, 0)), gripperColumn.map(QPointF(48, 0)),
                                     controllerColumn.map(QPointF(48, 0))}));

    // Each message in file order: its text, kind and the diagram y of its sending end (the
    // port mapped through the sending column), which orders them 1, 2, 3 ...
    struct Expected
    {
        // Plain C strings, turned into QString where they are compared.
        const char *label;
        const char *lineStyle;
        const char *arrowHead;
        // In diagram coordinates, already mapped through the column of the sender.
        QPointF start;
    };
    // The mapped heights are about 200, 370, 110, 280, 150, 330 and 240 in this order. For
    // example, 12472 * 0.0120265 + 50 is about 200 and 5000 * 0.012 + 50 is 110.
    const QList<Expected> expected{
        {"3. Grip(force, 3)", "solid", "closed", controllerColumn.map(QPointF(48, 12472))},
        {"7. Ack(done)", "solid", "closed", gripperColumn.map(QPointF(48, 26608))},
        {"1. Start(Pickup)", "solid", "closed", operatorColumn.map(QPointF(48, 5000))},
        {"5. Log()", "solid", "closed", gripperColumn.map(QPointF(48, 19124))},
        {"2. SelfCheck()", "solid", "closed", controllerColumn.map(QPointF(48, 8315))},
        {"6. Spawn()", "dashed", "closed", controllerColumn.map(QPointF(48, 23282))}, // drawn as a create
        {"4. Grip(CLOSED)", "dashed", "open", gripperColumn.map(QPointF(48, 15798))},
    };
    // Must hold before the loop, which reads both lists with the same index.
    QCOMPARE(diagram->connections.size(), expected.size());
    QList<std::pair<double, int>> byPlace;
    for (int i = 0; i < expected.size(); ++i) {
        const DiagramConnection &message = diagram->connections.at(i);
        QCOMPARE(message.label, QString(expected.at(i).label));
        QCOMPARE(message.lineStyle, QString(expected.at(i).lineStyle));
        QCOMPARE(message.arrowHead, QString(expected.at(i).arrowHead));
        // Guards the calls of first() below, which need at least one point.
        QVERIFY(!message.points.isEmpty());
        QCOMPARE(message.points.first(), expected.at(i).start);
        // The height comes first in the pair, so that sorting the pairs sorts by place; the index
        // leads back to the message.
        byPlace.append({message.points.first().y(), i});
    }
    std::sort(byPlace.begin(), byPlace.end());
    QStringList numbers;
    // Takes the part of the label before the first blank, "3." from "3. Grip(force, 3)".
    for (const auto &entry : std::as_const(byPlace))
        numbers << diagram->connections.at(entry.second).label.section(QLatin1Char(' '), 0, 0);
    // Read from top to bottom the messages are numbered in order. This is what fails if a port is
    // mapped through the wrong column.
    QCOMPARE(numbers, (QStringList{"1.", "2.", "3.", "4.", "5.", "6.", "7."}));

    // Two ports of different local y meet on one diagram y; a self-message runs out along
    // its loop and back.
    const DiagramConnection &start = diagram->connections.at(2);
    // The sender's port goes through the operator's column and the receiver's through the
    // controller's; the two scales must not be mixed up.
    QCOMPARE(start.points, (QList<QPointF>{operatorColumn.map(QPointF(48, 5000)),
                                           controllerColumn.map(QPointF(48, 4989))}));
    // 5000 * 0.012 and 4989 * 0.0120265 are both about 60, so the arrow is level at 110 within
    // rounding.
    QVERIFY(std::fabs(start.points.first().y() - start.points.last().y()) < 0.5);
    const DiagramConnection &check = diagram->connections.at(4);
    // The two ends are ports and go through the column, which gives (460, 150) and about (460,
    // 175). The corners at x 520 between them are already in diagram coordinates and are not
    // mapped again.
    QCOMPARE(check.points, (QList<QPointF>{controllerColumn.map(QPointF(48, 8315)), {520, 150}, {520, 175},
                                           controllerColumn.map(QPointF(48, 10394))}));
}

// QColor, QTransform and the other value types used here need no GUI application, so the tests run
// without a display. The moc file included after this belongs to a class declared in a source
// file; without it the Q_OBJECT class does not link.
QTEST_GUILESS_MAIN(TestRhapsodyXmlParserGraphics)
#include "tst_rhapsodyxmlparsergraphics.moc"
