// The GUID pre-scan reads plain files from their bytes; it must enter exactly what the token
// scan enters, and hand every file it does not fully understand to the token scan.

#include "LoadComparison.h"
#include "TestSupport.h"
#include "parser/GuidIndex.h"
#include "parser/ProjectLoader.h"
#include "parser/RhapsodyXmlParser.h"

#include <QDirIterator>
#include <QtTest>

using namespace quillmar;

namespace {

QByteArray model(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>\n\t<RHAPSODY-MODEL>\n" + body
        + "\n\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n";
}

// Mixes the places where an id can stand: in a package, in references to other files one and two
// levels down, in a class and its attribute, and inside the graphics of a diagram. A scan that
// loses track of depth gives an id or a name to the wrong element.
const QByteArray Package = R"(		<ISubsystem>
			<_id>GUID 00000000-0000-0000-0000-000000000001</_id>
			<_name>Pkg</_name>
			<Subsystems>
				<ISubsystem type="e"><fileName>Nested</fileName><_id>GUID 00000000-0000-0000-0000-0000000000a1</_id></ISubsystem>
				<ISubsystem>
					<_name>Inline</_name>
					<ISubsystem><fileName>Deep</fileName><_id>GUID 00000000-0000-0000-0000-0000000000a2</_id></ISubsystem>
				</ISubsystem>
			</Subsystems>
		</ISubsystem>
		<IClass>
			<_id>GUID 00000000-0000-0000-0000-000000000002</_id>
			<_name>Block</_name>
			<Attrs><IAttribute><_id>GUID 00000000-0000-0000-0000-000000000003</_id><_name>a</_name></IAttribute></Attrs>
		</IClass>
		<IDiagram>
			<_id>GUID 00000000-0000-0000-0000-000000000004</_id>
			<_name>Overview</_name>
			<_graphicChart><CGIClassChart><CGIClass><_id>GUID 00000000-0000-0000-0000-000000000005</_id></CGIClass></CGIClassChart></_graphicChart>
		</IDiagram>)";

// Turns a scan into text lines, so a difference shows up as one readable entry. Order counts, and
// so does the location of each package reference: both scans must report the same one, whatever
// line ends or multi-byte characters come before it.
QStringList describe(const GuidScan &scan)
{
    QStringList lines;
    lines << QStringLiteral("success %1").arg(scan.result.success);
    for (const GuidScanEntry &e : scan.entries)
        lines << QStringLiteral("entry %1|%2|%3").arg(e.id, e.elementType, e.name);
    for (const PackageReference &r : scan.result.references)
        lines << QStringLiteral("stub %1|%2|%3").arg(r.fileName, r.id, r.location);
    return lines;
}

// Two calls that differ only in the flag can be compared directly, because loadSnapshot resets the
// process state and makes a new loader each time; the flag is set before loading starts.
test::LoadSnapshot load(const QString &projectFile, bool byteScan)
{
    return test::loadSnapshot(projectFile, [&](ProjectLoader &loader) { loader.setByteScan(byteScan); });
}

using test::copyTree;
using test::readFile;
using test::writeFile;

} // namespace

// Compares the two pre-scans at two levels: on single small files, where each XML feature can be
// tried alone, and on whole projects, where the results have passed through the loader and the
// exporters.
class TstGuidPrescan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
    }
    // Runs before each row, so a row starts with none of the index entries of the row before.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    // The second column says whether the byte scan must read the file itself (true) or leave it to
    // the token scan (false). The result must be the same either way, so a false row is not a
    // failed load: it only pins where the byte scan has to give up.
    void edgeCases_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("byBytes");

        QTest::newRow("packages, stubs, nested ids, graphics") << model(Package) << true;
        QTest::newRow("standard entities")
            << model("<IClass><_id>GUID 1</_id><_name>A &amp; B &lt;x&gt; &quot;q&quot; &apos;s</_name></IClass>")
            << true;
        QTest::newRow("entities in attributes, single quotes")
            << model("<IClass a='1 &amp; 2' b=\"x&lt;\"><_id>GUID 1</_id></IClass>") << true;
        // Holds characters of two, three and four bytes, so that byte counts and QString lengths
        // drift apart before the package reference. The literal is split before the "e" because a
        // \x escape takes in each hex digit that follows it.
        QTest::newRow("non-ASCII text before a stub")
            << model("<IClass><_id>GUID 1</_id><_name>Gr\xc3\xb6\xc3\x9f" "e \xf0\x9f\x9a\x97</_name></IClass>"
                     "<ISubsystem><_id>GUID 2</_id><_name>\xe2\x82\xac</_name><X>\xc3\xa9\xf0\x9f\x9a\x97</X><ISubsystem><fileName>F</fileName></ISubsystem></ISubsystem>")
            << true;
        // Covers the ways an id or name can be there and still be empty, or not be there at all,
        // beside one element with a real id.
        QTest::newRow("empty and self-closing")
            << model("<IClass/><IClass><_id/></IClass><IClass><_id></_id><_name>n</_name></IClass><IType><_id>GUID 3</_id><_name/></IType>")
            << true;
        // Both scans must agree on which of two ids counts, and on the line breaks and spaces
        // around it.
        QTest::newRow("last id wins, white space kept")
            << model("<IClass><_id>GUID 1</_id><_id>\n  GUID 2 \n</_id><_name>  spaced\t</_name></IClass>") << true;
        QTest::newRow("white space in end tags") << model("<IClass ><_id>GUID 1</_id ></IClass\n>") << true;
        QTest::newRow("one-letter tag is a container")
            << model("<I><IClass><_id>GUID 1</_id></IClass></I>") << true;
        QTest::newRow("root is a model element")
            << QByteArray("<IProject><_id>GUID 1</_id><_name>P</_name><IClass><_id>GUID 2</_id></IClass></IProject>")
            << true;
        QTest::newRow("declaration with standalone")
            << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes'?><M><IClass><_id>1</_id></IClass></M>")
            << true;
        // The inner package has a file name and a name of its own, and the outer one gets a file
        // name after its child has closed, so the scans must keep each value with its own element.
        QTest::newRow("named stub is no stub")
            << model("<ISubsystem><_id>GUID 1</_id><_name>P</_name><ISubsystem><_name>N</_name><fileName>F</fileName></ISubsystem><fileName>G</fileName></ISubsystem>")
            << true;
        QTest::newRow("fileName of a class is no stub")
            << model("<IClass><_id>GUID 1</_id><fileName>F</fileName><ISubsystem><fileName>G</fileName></ISubsystem></IClass>")
            << true;

        QTest::newRow("CR LF")
            << model("<IClass>\r\n<_id>GUID 1</_id>\r\n<_name>a\r\nb</_name></IClass>\r\n<ISubsystem><ISubsystem><fileName>F</fileName></ISubsystem></ISubsystem>")
            << true;
        // The package's line ends pass through both replacements and become CR CR LF, while those
        // of the wrapper become CR LF, so one file holds both forms.
        QTest::newRow("CR LF throughout, stubs on later lines")
            << model(QByteArray(Package).replace("\n", "\r\n")).replace("\n", "\r\n") << true;
        // CRs without an LF are dropped wherever they stand, even in the middle of a tag name:
        // "<_na\rme>" has to match "</_name>".
        QTest::newRow("lone CRs in text, tags, attributes and names")
            << model("<IClass\r a=\"x\ry\"\r>\r<_id>GUID\r 1</_id><_na\rme>a\rb</_name\r></IClass>\r"
                     "<ISubsystem\r><_id>GUID 2</_id><ISubsystem><fileName>F\r</fileName></ISubsystem></ISubsystem>")
            << true;
        QTest::newRow("CR between declaration and root")
            << QByteArray("<?xml version=\"1.0\"\r\nencoding=\"UTF-8\"?>\r\n<M><IClass><_id>1</_id></IClass></M>\r\n")
            << true;
        // By the XML rules a CR written as a reference is content and is kept, unlike a raw one in
        // the file. The references are decimal and hexadecimal, and the last, 128663, is U+1F697,
        // which needs two UTF-16 units.
        QTest::newRow("numeric character reference")
            << model("<IClass><_id>GUID 1</_id><_name>&#65;&#x42;&#x0D;&#x0a;&#13;&#10;&#x20AC;&#128663;</_name></IClass>")
            << true;
        QTest::newRow("character references in attributes")
            << model("<IClass a=\"&#13;&#10;\" b='&#x9;'><_id>GUID 1</_id></IClass>") << true;
        // A comment inside a value must not split it: "GUID <!-- y -->1" has to give the id "GUID
        // 1".
        QTest::newRow("comments before, between, inside a value and after")
            << model("<!-- head --><IClass><!-- x --><_id>GUID <!-- y -->1</_id><_name>a<!---->b</_name></IClass>\n<!-- tail -->")
                   + "<!-- after the root -->\n"
            << true;
        QTest::newRow("byte-order mark, CR LF")
            << QByteArray("\xef\xbb\xbf") + model("<IClass>\r\n<_id>GUID 1</_id></IClass>").replace("\n", "\r\n")
            << true;
        QTest::newRow("byte-order mark without declaration")
            << QByteArray("\xef\xbb\xbf<M><IClass><_id>1</_id></IClass></M>") << true;

        // Names outside ASCII are %XX escapes in the archive's code page, so the XML is ASCII.
        QTest::newRow("Windows code page, ASCII only, CR LF")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<M>\r\n<IClass><_id>GUID 1</_id>"
                          "<_name>%C4%EE%EC &#233;</_name></IClass>\r\n<ISubsystem><ISubsystem><fileName>F</fileName></ISubsystem></ISubsystem></M>\r\n")
            << true;
        QTest::newRow("ISO code page, ASCII only")
            << QByteArray("<?xml version='1.0' encoding='iso-8859-1'?><M><IClass><_id>GUID 1</_id></IClass></M>") << true;
        // The same kind of header as the ASCII-only rows, but a single byte above 0x7F needs the
        // code page to be decoded, so the byte scan has to give the file up.
        QTest::newRow("Windows code page with a byte outside ASCII")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><M><IClass><_id>GUID 1</_id><_name>Gr\xf6\xdf" "e</_name></IClass></M>")
            << false;
        // ASCII-only content is not enough: the scan must also know that the named code page keeps
        // ASCII bytes as they are.
        QTest::newRow("unknown code page, ASCII only")
            << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such-page\"?><M><IClass><_id>GUID 1</_id></IClass></M>") << false;
        // In a multi-byte code page a byte in the ASCII range can be the second half of a
        // character, so such pages are left to the token scan even when the content is plain.
        QTest::newRow("multi-byte code page, ASCII only")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><M><IClass><_id>GUID 1</_id></IClass></M>") << false;
        // This row and the next few are references XML does not allow: no NUL, a small x only, at
        // least one digit, and nothing above 0x10FFFF, so 0x110000 is the first value beyond the
        // range.
        QTest::newRow("character reference to NUL") << model("<IClass><_id>GUID &#0;</_id></IClass>") << false;
        QTest::newRow("character reference with capital X") << model("<IClass><_id>GUID &#X41;</_id></IClass>") << false;
        QTest::newRow("character reference without digits") << model("<IClass><_id>GUID &#;</_id></IClass>") << false;
        QTest::newRow("character reference beyond Unicode")
            << model("<IClass><_id>GUID &#x110000;</_id></IClass>") << false;
        QTest::newRow("unterminated character reference") << model("<IClass><_id>GUID &#65</_id></IClass>") << false;
        // XML forbids "--" inside a comment, so finding the next "-->" is not enough to accept
        // one.
        QTest::newRow("double hyphen inside a comment") << model("<!-- a -- b --><IClass><_id>GUID 1</_id></IClass>") << false;
        QTest::newRow("unterminated comment") << model("<IClass><_id>GUID 1</_id></IClass><!-- open") << false;
        QTest::newRow("text after the root, then a comment")
            << model("<IClass><_id>GUID 1</_id></IClass>") + "x<!-- c -->" << false;
        QTest::newRow("unknown entity") << model("<IClass><_id>GUID 1</_id><_name>&nbsp;</_name></IClass>") << false;
        // CDATA, processing instructions, a DOCTYPE and namespaces are legal XML, but the byte
        // scan does not read them. Handing them over costs time, while guessing at them could
        // enter wrong ids.
        QTest::newRow("CDATA") << model("<IClass><_id>GUID 1</_id><_name><![CDATA[a<b]]></_name></IClass>") << false;
        QTest::newRow("processing instruction") << model("<?pi x?><IClass><_id>GUID 1</_id></IClass>") << false;
        // The id is an entity declared in the file itself, so only a reader that handles the
        // DOCTYPE can find out that it is "GUID 9".
        QTest::newRow("DOCTYPE")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE M [<!ENTITY e \"GUID 9\">]>\n<M><IClass><_id>&e;</_id></IClass></M>")
            << false;
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf") + model("<IClass><_id>GUID 1</_id></IClass>") << true;
        // The mark says UTF-8 and the declaration says Latin-1; the byte scan does not choose
        // between them.
        QTest::newRow("byte-order mark, Latin-1 declared")
            << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><M><IClass><_id>GUID 1</_id></IClass></M>")
            << false;
        QTest::newRow("Latin-1")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><M><IClass><_id>GUID 1</_id><_name>Gr\xf6\xdf" "e</_name></IClass></M>")
            << false;
        // The length is given because the text holds NUL bytes and would otherwise end at the
        // first one: two bytes of mark and seven characters of two bytes make 16.
        QTest::newRow("UTF-16")
            << QByteArray("\xff\xfe<\0M\0>\0<\0/\0M\0>\0", 16) << false; // "<M></M>" after the mark
        QTest::newRow("markup inside a value")
            << model("<IClass><_id>GUID 1</_id><_name>a<b/>c</_name></IClass>") << false;
        QTest::newRow("body inside a value")
            << model("<IClass><_id>GUID 1</_id><_name><x><_body>B</_body></x></_name></IClass>") << false;
        QTest::newRow("prefixed name") << model("<q:IClass xmlns:q=\"u\"><_id>GUID 1</_id></q:IClass>") << false;
        QTest::newRow("namespace declaration") << model("<IClass xmlns=\"u\"><_id>GUID 1</_id></IClass>") << false;
        QTest::newRow("mismatched tag")
            << model("<IClass><_id>GUID 1</_id></IClass><IType><_id>GUID 2</_id></IClass>") << false;
        // The cut falls in the middle of an id, so the value, its element and the root are all
        // left open.
        QTest::newRow("truncated") << model(Package).left(400) << false;
        QTest::newRow("duplicate attribute") << model("<IClass a=\"1\" a=\"2\"><_id>GUID 1</_id></IClass>") << false;
        QTest::newRow("text after the root") << model("<IClass><_id>GUID 1</_id></IClass>") + "x" << false;
        QTest::newRow("two roots") << QByteArray("<M><IClass><_id>1</_id></IClass></M><N/>") << false;
        // XML does not allow "]]>" in plain text, though "]]" alone is fine; the row with long
        // values below has the allowed form.
        QTest::newRow("]]> in text") << model("<IClass><_id>GUID 1</_id><_name>a]]>b</_name></IClass>") << false;
        QTest::newRow("control character") << model("<IClass><_id>GUID 1</_id><_name>a\x01</_name></IClass>") << false;
        // 0xC3 announces a second byte from 0x80 to 0xBF, and "(" is not one.
        QTest::newRow("invalid UTF-8") << model("<IClass><_id>GUID 1</_id><_name>a\xc3(</_name></IClass>") << false;
        QTest::newRow("lone '<' in text") << model("<IClass><_id>GUID 1</_id><_name>a < b</_name></IClass>") << false;
        // Names, text and values longer than the 16 bytes the scan takes at a time.
        QTest::newRow("long names, values and white space")
            << model("<IClassWith.Long-Name_0123456789 attribute.with-a_long_name0123=\"a value of more than 16 bytes &amp; more\">"
                     "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t<_id>GUID 01234567-89ab-cdef-0123-456789abcdef</_id>"
                     "<_name>a name of well over sixteen bytes with &lt;marks&gt; and ]] and \xc3\xa9 in it</_name>"
                     "</IClassWith.Long-Name_0123456789>")
            << true;
        // Here the open name is the beginning of the end tag's name, and in the next row it is the
        // other way round, so comparing only the shorter length would accept both.
        QTest::newRow("end tag longer than the open one")
            << model("<IClass><_id>GUID 1</_id></IClassX>") << false;
        QTest::newRow("end tag shorter than the open one")
            << model("<IClassX><_id>GUID 1</_id></IClass>") << false;
        QTest::newRow("end tag with a prefix after the name")
            << model("<IClass><_id>GUID 1</_id></IClass:x>") << false;
        QTest::newRow("end tag with a non-ASCII byte after the name")
            << model("<IClass><_id>GUID 1</_id></IClass\xc3\xa9>") << false;
        // The ASCII part of the name is 19 bytes long, so the bad byte lies past the first block
        // of 16 and is missed if only that block is checked.
        QTest::newRow("non-ASCII byte after 16 bytes of a name")
            << model("<IClassWithALongName\xc3\xa9><_id>GUID 1</_id></IClassWithALongName\xc3\xa9>") << false;
        // "sixteen bytes of text" is 21 bytes, which again puts the forbidden character behind the
        // first block.
        QTest::newRow("control character after 16 bytes of text")
            << model("<IClass><_id>GUID 1</_id><_name>sixteen bytes of text\x01</_name></IClass>") << false;
        QTest::newRow("]]> after 16 bytes of text")
            << model("<IClass><_id>GUID 1</_id><_name>sixteen bytes of text]]></_name></IClass>") << false;
        QTest::newRow("CR only in the declaration")
            << QByteArray("<?xml version=\"1.0\"\r\n encoding=\"UTF-8\"\r?>\n<M><IClass><_id>1</_id></IClass></M>\n") << true;
        // XML counts only space, tab, CR and LF as white space. Form feed and vertical tab do not
        // belong to it, although common character tests accept them.
        QTest::newRow("form feed in the declaration")
            << QByteArray("<?xml version=\"1.0\"\f encoding=\"UTF-8\"?>\n<M><IClass><_id>1</_id></IClass></M>\n") << false;
        QTest::newRow("vertical tab in the declaration")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"\v?>\n<M><IClass><_id>1</_id></IClass></M>\n") << false;
        // Both broken names close with the whole name and the row expects a byte scan, so the CR
        // has to be gone before start and end tags are compared.
        QTest::newRow("CR inside a name joins it")
            << model("<IClass><_id>GUID 1</_id><_na\rme>n</_name></IClass><I\rType><_id>GUID 2</_id></IType>") << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("not XML") << QByteArray("I-Logix-RPY-Archive version 8.0.1\n") << false;
    }

    // Reads the same file with both scans and compares them fully, including the success flag and
    // the error message, so malformed rows must also fail in the same way.
    void edgeCases()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, byBytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Case.sbsx"));
        QVERIFY(writeFile(path, content));
        RhapsodyXmlParser parser;
        const GuidScan fast = parser.collectGuids(path);
        const GuidScan tokens = parser.collectGuidsByTokens(path);
        QCOMPARE(fast.byBytes, byBytes);
        // Makes sure the reference result did not come from the byte scan, which would then be
        // compared with itself.
        QVERIFY(!tokens.byBytes);
        // A file left to the tokens says why; one read from bytes has nothing to say.
        QCOMPARE(fast.byteScanFallback.isEmpty(), byBytes);
        const QStringList a = describe(fast);
        const QStringList b = describe(tokens);
        // Stops at the shorter list, so the first differing entry is reported before the sizes are
        // compared; entries missing at the end are caught by that size check.
        for (int i = 0; i < qMin(a.size(), b.size()); ++i)
            QCOMPARE(a.at(i), b.at(i));
        QCOMPARE(a.size(), b.size());
        QCOMPARE(fast.result.errorMessage, tokens.result.errorMessage);
    }

    // What the benchmark lists for each file the bytes could not be read from.
    void fallbackReason_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("CDATA") << model("<IClass>\n<_id><![CDATA[x]]></_id></IClass>") << "CDATA (line 5)";
        QTest::newRow("DOCTYPE") << QByteArray("<!DOCTYPE M>\n<M/>") << "a DOCTYPE or other declaration (line 1)";
        QTest::newRow("encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<M>\xe9</M>") << "an encoding other than UTF-8 (line 1)";
        QTest::newRow("markup inside a value, CR LF counted as one line end")
            << model("<IClass>\r\n<_name>a<b/></_name></IClass>") << "markup inside a value (line 5)";
        QTest::newRow("unknown entity") << model("<IClass><_name>&nbsp;</_name></IClass>")
                                        << "an entity other than the five standard ones (line 4)";
        QTest::newRow("mismatched tag") << model("<IClass></IType>") << "a mismatched end tag (line 4)";
        QTest::newRow("lone CRs dropped before the line is counted")
            << model("<IClass>\r\r\n<_id>a\rb</_id>\r\n<IClassWithALongName\xc3\xa9/></IClass>") << "a non-ASCII name (line 6)";
    }

    // The reason is compared word for word, line number included, so changing a message means
    // changing the table too.
    void fallbackReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Case.sbsx"));
        QVERIFY(writeFile(path, content));
        RhapsodyXmlParser parser;
        const GuidScan scan = parser.collectGuids(path);
        QVERIFY(!scan.byBytes);
        QCOMPARE(scan.byteScanFallback, reason);
    }

    // Token and byte pre-scans give the same load: index, model, exports, messages, progress.
    void loadsEqual_data()
    {
        QTest::addColumn<QString>("project");
        QTest::newRow("example") << QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
        // The first call may run the generator; later calls find the finished project in the build
        // folder. If it cannot be made the path is empty, which loadsEqual reports as a failed
        // fixture.
        QTest::newRow("generated 10 MB") << test::generatedProject();
        // The table holds only the path, so the files must outlive this function; that is why they
        // go into the member folder and not into a local one.
        QTest::newRow("duplicate GUIDs across files")
            << test::duplicateGuidProject(m_fixtures.path() + QStringLiteral("/duplicates"));
        // As Rhapsody writes them on Windows.
        QTest::newRow("example, CR LF")
            << test::crlfCopy(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx"),
                              m_fixtures.path() + QStringLiteral("/example-crlf"));
        // When the generator has failed, crlfCopy passes the empty path on, so this row fails with
        // the same message as the one without CR LF.
        QTest::newRow("generated 10 MB, CR LF")
            << test::crlfCopy(test::generatedProject(), m_fixtures.path() + QStringLiteral("/generated-crlf"));
    }

    void loadsEqual()
    {
        QFETCH(QString, project);
        QVERIFY2(!project.isEmpty(), "fixture could not be made");
        // The fast path is taken on these files; otherwise the comparison proves nothing.
        RhapsodyXmlParser parser;
        // Walks the whole folder of the project, so each package file is checked, not only the
        // project file.
        QDirIterator it(QFileInfo(project).absolutePath(), {"*.sbsx", "*.rpyx"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QVERIFY2(parser.collectGuids(file).byBytes, qPrintable(file));
        }

        const test::LoadSnapshot tokens = load(project, false);
        const test::LoadSnapshot bytes = load(project, true);
        // Two loads that both found nothing would also be equal; this check and the ones on the
        // exports below rule that out.
        QVERIFY(!tokens.index.isEmpty());
        QCOMPARE(bytes.ok, tokens.ok);
        QCOMPARE(bytes.errors, tokens.errors);
        QCOMPARE(bytes.warnings, tokens.warnings);
        QCOMPARE(bytes.progress, tokens.progress);
        // Comes before the loop, so that at(i) is in range for both lists and a missing entry
        // shows as a count.
        QCOMPARE(bytes.index.size(), tokens.index.size());
        for (int i = 0; i < tokens.index.size(); ++i)
            QCOMPARE(bytes.index.at(i), tokens.index.at(i));
        QVERIFY(!tokens.json.isEmpty());
        // Compared as a plain truth value, so a difference in a large export fails without
        // printing the texts.
        QVERIFY(bytes.json == tokens.json);
        QVERIFY(!tokens.idl.isEmpty());
        QVERIFY(bytes.idl == tokens.idl);
    }

    // A malformed package file the byte scan cannot see through keeps the token result.
    void malformedPackageKeepsTokenResult()
    {
        QTemporaryDir dir;
        QVERIFY(copyTree(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM"), dir.path()));
        // The file is damaged in the copy, so the example in the source folder stays whole for the
        // other tests.
        const QString sensors = dir.filePath(QStringLiteral("VehicleLDM_rpy/Sensors.sbsx"));
        const QByteArray data = readFile(sensors);
        // Keeping the first two thirds drops the closing tags at the end, so the file is no longer
        // well-formed XML.
        QVERIFY(writeFile(sensors, data.left(data.size() * 2 / 3)));
        const QString project = dir.filePath(QStringLiteral("VehicleLDM.rpyx"));
        const test::LoadSnapshot tokens = load(project, false);
        const test::LoadSnapshot bytes = load(project, true);
        // Shows that the damage is noticed by the token load; without such a warning the equal
        // results below would say nothing about malformed files.
        QVERIFY(!tokens.warnings.filter(QStringLiteral("Failed to scan")).isEmpty());
        QCOMPARE(bytes.warnings, tokens.warnings);
        QCOMPARE(bytes.index, tokens.index);
        QVERIFY(bytes.json == tokens.json);
    }

private:
    QTemporaryDir m_home;
    // Holds the projects made for loadsEqual_data until the test object goes, as the rows that use
    // them run after that function has returned.
    QTemporaryDir m_fixtures;
};

// Unlike the guiless variant, this makes the application object that fits the Qt modules the test
// is built with.
QTEST_MAIN(TstGuidPrescan)
#include "tst_guidprescan.moc"
