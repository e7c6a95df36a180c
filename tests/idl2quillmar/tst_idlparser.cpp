/*
 * Exercises IdlParser with Qt Test: IDL text goes in, and the returned modules, structs, unions,
 * enums and typedefs are compared with literal expected values. The text comes either from fixture
 * files on disk or from short snippets that writeText puts into a temporary directory; parseText
 * and parseOneStruct wrap those snippets and hand back the parsed result. Tests that care about
 * warnings, notes or errors keep their own IdlParser, since these are read from the parser after
 * the call and not from the module. Slots ending in _data fill a table, and the slot of the same
 * name runs once per row. Two tests measure reading time at two sizes and compare the ratio, so
 * they depend on no fixed speed of the machine.
 */
#include "IdlParser.h"
#include "ScalingSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar::idl2quillmar;

namespace {

// QUILLMAR_FIXTURES must be a string literal macro, because it is joined to the subdirectory by
// the preprocessor's literal concatenation inside QStringLiteral. A plain variable there would not
// compile.
QString fixture(const QString &name)
{
    return QStringLiteral(QUILLMAR_FIXTURES "/idl2quillmar/parser/") + name;
}

// The result points into the module passed in, so that module has to outlive the pointer. Looking
// up by name rather than taking the first struct matters where a snippet declares another struct
// ahead of the wanted one.
const ParsedStruct *findStruct(const ParsedModule &module, const QString &name)
{
    for (const ParsedStruct &s : module.structs) {
        if (s.name == name)
            return &s;
    }
    // Null means no struct has that name; the caller has to check before it reads through the
    // pointer.
    return nullptr;
}

// Comparing the whole list in one step checks count, order and spelling together. Tests make this
// comparison before they index into attributes, because a failed QCOMPARE leaves the test function
// and so keeps a later at() from running past the end.
QStringList memberNames(const ParsedStruct &s)
{
    QStringList names;
    for (const ParsedAttribute &a : s.attributes)
        names << a.name;
    return names;
}

// Serves enums as memberNames serves structs: names come back in declaration order, and a matching
// list also proves how many literals may be indexed afterwards.
QStringList literalNames(const ParsedEnum &e)
{
    QStringList names;
    for (const ParsedEnumLiteral &l : e.literals)
        names << l.name;
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The helpers sit in a plain
// private section so that they are not taken for tests.
class TestIdlParser : public QObject
{
    Q_OBJECT

private:
    // Owns every snippet written during the run; QTemporaryDir deletes the directory with its
    // content when the test object is destroyed.
    QTemporaryDir m_dir;
    // Counted up before use, so the first snippet is t1.idl. A fresh name for each snippet lets
    // several files exist side by side, which the timing tests need when they read a small and a
    // large one in turns.
    int m_fileNumber = 0;

    // Writes the text into a new file; returns its path.
    QString writeText(const QString &text)
    {
        // The base name, such as t7, also matters to the parser: the modules test expects it as
        // the name of the package for declarations at global scope.
        const QString path = m_dir.filePath(QStringLiteral("t%1.idl").arg(++m_fileNumber));
        QFile file(path);
        // Opened without QIODevice::Text, so line ends reach the disk exactly as the test spells
        // them. With text mode a platform could rewrite them and the rows with carriage returns
        // would no longer test what they say.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write temporary file");
        file.write(text.toUtf8());
        // Closing flushes the buffered text, so the parser sees the full content when it opens the
        // same path.
        file.close();
        return path;
    }

    // Parses the text as the content of a new file.
    ParsedModule parseText(const QString &text, IdlParser *parser = nullptr)
    {
        const QString path = writeText(text);
        // Used when the caller passes no parser. Its warnings are lost on return, so a test that
        // checks warnings or notes has to pass its own.
        IdlParser local;
        IdlParser &p = parser ? *parser : local;
        ParsedModule module = p.parseFile(path);
        // QCOMPARE cannot be used here, since on failure it returns without a value and this
        // function has to return a module. The error is raised as a Qt warning instead; init()
        // sets up the handling of such warnings before each test.
        if (!p.lastError().isEmpty())
            qWarning("unexpected error: %s", qPrintable(p.lastError()));
        return module;
    }

    // Puts the body into struct S of module M, so a row needs to spell out the member text and
    // nothing else.
    ParsedStruct parseOneStruct(const QString &body)
    {
        // The body stands on lines of its own. A body ending in a line comment, such as "long A_v;
        // // c", would otherwise swallow the closing brace of the struct.
        const ParsedModule m =
            parseText(QStringLiteral("module M\n{\nstruct S\n{\n%1\n};\n};\n").arg(body));
        // Anything but exactly one struct gives an empty ParsedStruct. The caller's comparison of
        // member names then fails with a readable message, where first() on an empty list would
        // abort the program.
        if (m.structs.size() != 1)
            return ParsedStruct();
        return m.structs.first();
    }

private slots:
    // Runs once, ahead of the first init(), so it has to set up the warning handling for itself.
    void initTestCase()
    {
        quillmar::test::failOnUnexpectedWarnings();
        // When this check fails Qt Test skips all the tests, so none of them runs with a directory
        // that could not be created.
        QVERIFY(m_dir.isValid());
    }

    // Called by Qt Test before every test function and again before every data row.
    void init() { quillmar::test::failOnUnexpectedWarnings(); }

    // Reads one complete fixture and checks nearly every field of the result, so it shows how the
    // parts of a ParsedModule relate to one another.
    void houseStyleFile()
    {
        IdlParser parser;
        const ParsedModule m = parser.parseFile(fixture(QStringLiteral("house_style.idl")));
        QCOMPARE(parser.lastError(), QString());
        QCOMPARE(m.name, QStringLiteral("P_Alarms_PSM"));
        // Two comment lines become one string joined by a newline, with the comment markers
        // removed.
        QCOMPARE(m.comment, QStringLiteral("Alarm handling\nfor the crew station"));
        QCOMPARE(m.filePath, fixture(QStringLiteral("house_style.idl")));
        // Includes are listed in source order, with their file extension but without the quotes of
        // the directive.
        QCOMPARE(m.includes,
                 QStringList({QStringLiteral("P_LDM_Common_PSM.idl"),
                              QStringLiteral("P_GVA_Common_PSM.idl")}));

        QCOMPARE(m.enums.size(), 1);
        const ParsedEnum &e = m.enums.first();
        QCOMPARE(e.name, QStringLiteral("T_Severity"));
        QCOMPARE(e.comment, QStringLiteral("Alarm severity"));
        // The names are compared before the literals are indexed, so that at(2) below is known to
        // exist.
        QCOMPARE(literalNames(e),
                 QStringList({QStringLiteral("L_Low"), QStringLiteral("L_High"),
                              QStringLiteral("L_Critical")}));
        QCOMPARE(e.literals.at(0).comment, QStringLiteral("lowest"));
        QCOMPARE(e.literals.at(1).comment, QStringLiteral("highest"));
        // A literal with a value keeps its value and its trailing comment.
        QCOMPARE(e.literals.at(2).comment, QStringLiteral("shown red"));
        QCOMPARE(e.literals.at(2).value, QStringLiteral("3"));
        // A literal without a value has an empty string here, not a counted position such as 0.
        // Code that needs a number has to derive it itself.
        QCOMPARE(e.literals.at(0).value, QString());

        QCOMPARE(m.typedefs.size(), 2);
        const ParsedTypedef &seq = m.typedefs.at(0);
        QCOMPARE(seq.name, QStringLiteral("L_Readings"));
        QVERIFY(seq.isSequence);
        QVERIFY(seq.isBounded);
        QCOMPARE(seq.elementType, QStringLiteral("T_Int32"));
        // The meaning of baseType depends on isSequence: for a sequence it holds the module of the
        // element type, while for the plain typedef below it holds the aliased type, "double".
        QCOMPARE(seq.baseType, QStringLiteral("P_LDM_Primitive_PSM"));
        // Bounds are kept as text, so they need converting before any arithmetic; an empty string
        // means that there is no bound.
        QCOMPARE(seq.bound, QStringLiteral("10"));
        QCOMPARE(seq.comment, QStringLiteral("Ten readings at most"));
        const ParsedTypedef &simple = m.typedefs.at(1);
        QCOMPARE(simple.name, QStringLiteral("T_Ratio"));
        QCOMPARE(simple.baseType, QStringLiteral("double"));
        QVERIFY(!simple.isSequence);
        QCOMPARE(simple.comment, QString());

        QCOMPARE(m.structs.size(), 1);
        const ParsedStruct &s = m.structs.first();
        QCOMPARE(s.name, QStringLiteral("C_Alarm"));
        QCOMPARE(s.comment, QStringLiteral("An alarm\n@topic"));
        QVERIFY(s.hasKeylist);
        // Key fields keep their dotted path as written. The second one starts with A_pos, which is
        // not among the members compared next, so a key field may not be assumed to match a
        // member.
        QCOMPARE(s.keyFields, QStringList({QStringLiteral("A_sourceID"), QStringLiteral("A_pos.x")}));
        QCOMPARE(memberNames(s),
                 QStringList({QStringLiteral("A_sourceID"), QStringLiteral("A_severity"),
                              QStringLiteral("A_items"), QStringLiteral("A_more"),
                              QStringLiteral("count")}));

        const ParsedAttribute &id = s.attributes.at(0);
        QCOMPARE(id.typeName, QStringLiteral("T_IdentifierType"));
        QCOMPARE(id.typeModule, QStringLiteral("P_GVA_Common_PSM"));
        QCOMPARE(id.trailingComment, QStringLiteral("From C_Base"));
        // With a trailing comment present, comment and trailingComment hold the same text. The
        // next attribute shows the other case: its comment is set but trailingComment is empty, so
        // trailingComment tells where the text came from.
        QCOMPARE(id.comment, QStringLiteral("From C_Base"));
        QVERIFY(id.isKey);

        const ParsedAttribute &sev = s.attributes.at(1);
        QCOMPARE(sev.typeName, QStringLiteral("T_Severity"));
        // An unqualified type has an empty module even though T_Severity is declared in the module
        // being read; the parser does not fill in the enclosing name.
        QCOMPARE(sev.typeModule, QString());
        QCOMPARE(sev.comment, QStringLiteral("how bad"));
        QCOMPARE(sev.trailingComment, QString());
        QVERIFY(!sev.isKey);

        const ParsedAttribute &items = s.attributes.at(2);
        // For a sequence member typeName is just the word "sequence". The real type has to be read
        // from elementType and elementModule.
        QCOMPARE(items.typeName, QStringLiteral("sequence"));
        QVERIFY(items.isSequence);
        QVERIFY(items.isBounded);
        QCOMPARE(items.elementType, QStringLiteral("C_Item"));
        // This element names the very module being parsed, while the next member has the same
        // element type with no module. Code that looks up types must accept both forms for a local
        // type.
        QCOMPARE(items.elementModule, QStringLiteral("P_Alarms_PSM"));
        QCOMPARE(items.bound, QStringLiteral("5"));

        const ParsedAttribute &more = s.attributes.at(3);
        QVERIFY(more.isSequence);
        QVERIFY(!more.isBounded);
        QCOMPARE(more.elementType, QStringLiteral("C_Item"));
        QCOMPARE(more.elementModule, QString());
        QCOMPARE(more.bound, QString());

        QCOMPARE(s.attributes.at(4).typeName, QStringLiteral("int32"));
        QVERIFY(parser.warnings().isEmpty());
    }

    // Each row declares a struct S and states which comment it should end up with, testing what
    // keeps, replaces or discards a comment waiting for its declaration.
    void declarationComments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("comment");
        QTest::newRow("two line comments") << "// A\n// B\nstruct S\n{\n};\n" << "A\nB";
        // A documentation block overrides the line comments gathered before it; it is not appended
        // to them.
        QTest::newRow("block replaces lines")
            << "// A\n// B\n/** Doc */\nstruct S\n{\n};\n" << "Doc";
        // The blank line inside the block, a lone star, leaves no empty line in the result: the
        // two texts are joined by a single newline.
        QTest::newRow("multi-line block")
            << "/**\n * First\n *\n * Second\n */\nstruct S\n{\n};\n" << "First\nSecond";
        // The topic annotation is carried inside the comment as a last line of its own, so code
        // that shows the comment to a user will meet it there.
        QTest::newRow("block then topic") << "/** Doc */\n@topic\nstruct S\n{\n};\n"
                                          << "Doc\n@topic";
        QTest::newRow("topic on declaration line") << "/** Doc */\n@topic struct S {\n};\n"
                                                   << "Doc\n@topic";
        // Annotations other than @topic leave the waiting comment untouched and add nothing to it.
        QTest::newRow("other annotation keeps comment")
            << "// Doc\n@appendable\nstruct S\n{\n};\n" << "Doc";
        // The quoted text holds a semicolon and an opening brace. If the parser took either one
        // for syntax, the constant would end early or open a body, and struct S would be lost or
        // misread.
        QTest::newRow("const line passes comment on")
            << "// Doc\nconst string X = \"a;b{\";\nstruct S\n{\n};\n" << "Doc";
        // An include directive drops the waiting comment, unlike the guard lines further down,
        // which let it pass to the struct.
        QTest::newRow("include discards comment")
            << "// Doc\n#include \"x.idl\"\nstruct S\n{\n};\n" << "";
        // A block opened with a single star is skipped entirely: it neither becomes the comment
        // nor clears the one before it.
        QTest::newRow("plain block comment is no documentation")
            << "// Doc\n/* note */\nstruct S\n{\n};\n" << "Doc";
        QTest::newRow("guard lines keep comment")
            << "// Doc\n#ifndef X\n#define X\nstruct S\n{\n};\n" << "Doc";
        // A comment on the line of a closing brace belongs to what has just ended. It must not be
        // picked up as documentation of the struct that follows.
        QTest::newRow("comment after previous struct's close")
            << "struct T\n{\n}; // end of T\nstruct S\n{\n};\n" << "";
    }

    // Runs one row through a snippet without a module, so the struct sits at global scope.
    void declarationComments()
    {
        QFETCH(QString, text);
        QFETCH(QString, comment);
        const ParsedModule m = parseText(text);
        // Searched by name because the last row declares struct T ahead of S.
        const ParsedStruct *s = findStruct(m, QStringLiteral("S"));
        // Ends the test when S was not found, before the null pointer is read.
        QVERIFY(s);
        QCOMPARE(s->comment, comment);
    }

    // Each row is one member as it stands in a struct body. The values follow the column order:
    // member text, name, type, type module, element type, element module, bound and trailing
    // comment.
    void members_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("typeModule");
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<QString>("elementModule");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("trailing");

        // Member types are mapped to sized names, here long to int32. Typedefs keep the IDL
        // spelling instead; see typedefs_data.
        QTest::newRow("primitive") << "long count;" << "count" << "int32" << "" << "" << "" << ""
                                   << "";
        // A bound named by a constant (which is not carried) leaves the string unbounded.
        QTest::newRow("named string bound") << "string<MAX_NAME> A_n;" << "A_n" << "string" << ""
                                            << "" << "" << "" << "";
        QTest::newRow("named wstring bound") << "wstring < MAX > A_w;" << "A_w" << "wstring" << ""
                                             << "" << "" << "" << "";
        QTest::newRow("long double") << "long double A_d;" << "A_d" << "long double" << "" << ""
                                     << "" << "" << "";
        QTest::newRow("wchar") << "wchar A_c;" << "A_c" << "wchar" << "" << "" << "" << "" << "";
        QTest::newRow("qualified with comment")
            << "P_GVA_Common_PSM::T_IdentifierType A_sourceID; // From C_Base" << "A_sourceID"
            << "T_IdentifierType" << "P_GVA_Common_PSM" << "" << "" << "" << "From C_Base";
        // Of a longer path only the last module is kept: "::Outer::P_M::T_X" gives module P_M and
        // type T_X, so Outer is not recorded with the member.
        QTest::newRow("global scope and nested modules")
            << "::Outer::P_M::T_X A_x;" << "A_x" << "T_X" << "P_M" << "" << "" << "" << "";
        QTest::newRow("bounded sequence") << "sequence<P_M::T_X, 10> A_items;" << "A_items"
                                          << "sequence" << "" << "T_X" << "P_M" << "10" << "";
        QTest::newRow("unbounded sequence") << "sequence<T_X> A_items; // many" << "A_items"
                                            << "sequence" << "" << "T_X" << "" << "" << "many";
        // Two bounds must not be confused: 64 belongs to the string and stays inside the element
        // type, 10 belongs to the sequence. The parser has to split at the comma outside the inner
        // angle brackets.
        QTest::newRow("sequence of bounded strings")
            << "sequence<string<64>, 10> A_names;" << "A_names" << "sequence" << "" << "string<64>"
            << "" << "10" << "";
        // When the element is itself a sequence, elementModule stays empty and the qualifier
        // remains inside the element text, "sequence<P_M::T_X>".
        QTest::newRow("sequence of sequences") << "sequence<sequence<P_M::T_X> > A_grid;" << "A_grid"
                                               << "sequence" << "" << "sequence<P_M::T_X>" << ""
                                               << "" << "";
        // A bound given by a constant name is dropped, so the member counts as unbounded. The loss
        // is reported as a warning, which namedBoundsAreReported checks.
        QTest::newRow("bound named by a constant")
            << "sequence<P_M::T_X, MAX_N> A_items; // some" << "A_items" << "sequence" << ""
            << "T_X" << "P_M" << "" << "some";
        QTest::newRow("sequence with blanks") << "sequence < T_X , 4 >  A_items ;" << "A_items"
                                              << "sequence" << "" << "T_X" << "" << "4" << "";
        // Words of a built-in type are combined before mapping: "unsigned short" becomes uint16.
        // The next row adds extra blanks between the words, which must make no difference.
        QTest::newRow("unsigned short") << "unsigned short A_v;" << "A_v" << "uint16" << "" << ""
                                        << "" << "" << "";
        QTest::newRow("unsigned long") << "unsigned   long A_v;" << "A_v" << "uint32" << "" << ""
                                       << "" << "" << "";
        QTest::newRow("long long") << "long long A_v;" << "A_v" << "int64" << "" << "" << ""
                                   << "" << "";
        QTest::newRow("unsigned long long") << "unsigned long long A_v;" << "A_v" << "uint64"
                                            << "" << "" << "" << "" << "";
        QTest::newRow("int8") << "int8 A_v;" << "A_v" << "int8" << "" << "" << "" << "" << "";
        QTest::newRow("uint64") << "uint64 A_v;" << "A_v" << "uint64" << "" << "" << "" << ""
                                << "";
        // The length of a string is part of typeName, "string<32>", and the bound column stays
        // empty. In a member, bound and isBounded speak of sequences.
        QTest::newRow("bounded string") << "string<32> A_name;" << "A_name" << "string<32>" << ""
                                        << "" << "" << "" << "";
        // Blanks inside the brackets are removed, so "string< 32 >" and "string<32>" compare equal
        // in later code.
        QTest::newRow("bounded string with blanks") << "string< 32 > A_name;" << "A_name"
                                                    << "string<32>" << "" << "" << "" << "" << "";
        // This and the following rows put annotations before the type. They must vanish from the
        // type and the name, and none of them marks the member as a key.
        QTest::newRow("optional") << "@optional double A_opt;" << "A_opt" << "double" << "" << ""
                                  << "" << "" << "";
        QTest::newRow("id") << "@id(4) long A_v;" << "A_v" << "int32" << "" << "" << "" << ""
                            << "";
        QTest::newRow("default") << "@default(5) short A_v;" << "A_v" << "int16" << "" << "" << ""
                                 << "" << "";
        // The arguments contain a quoted slash and a comma, neither of which may start a comment
        // or end the member. The real trailing comment, "speed", still has to be found.
        QTest::newRow("unit and range")
            << "@unit(\"m/s\") @range(min=0, max=10) float A_v; // speed" << "A_v" << "float"
            << "" << "" << "" << "" << "speed";
        QTest::newRow("annotation on line before") << "@optional\nlong A_v;" << "A_v" << "int32"
                                                   << "" << "" << "" << "" << "";
        // Plain block comments are removed wherever they stand. One between type and name does not
        // split the member, and one after it is not a trailing comment.
        QTest::newRow("inline block comment") << "long /* int */ A_v; /* note */" << "A_v"
                                              << "int32" << "" << "" << "" << "" << "";
        // The dimensions belong to neither the type nor the name. This table does not look at
        // them; primitivesAndDeclarators checks that they are kept in arrayDims.
        QTest::newRow("array") << "double A_arr[3];" << "A_arr" << "double" << "" << "" << ""
                               << "" << "";
        // Blanks around "::" and in array dimensions, and no blank before the name.
        QTest::newRow("qualified with blanks") << "P_M :: T_X A_v;" << "A_v" << "T_X" << "P_M"
                                               << "" << "" << "" << "";
        QTest::newRow("array with blanks") << "long A_v [ 2 ] [ 3 ];" << "A_v" << "int32" << ""
                                           << "" << "" << "" << "";
        QTest::newRow("sequence before name") << "sequence<P_M::T_X,5>A_v;" << "A_v" << "sequence"
                                              << "" << "T_X" << "P_M" << "5" << "";
        // A member ends at its semicolon and not at the line end, so the type may stand one line
        // above the name.
        QTest::newRow("member over two lines") << "unsigned long\n   A_v;" << "A_v" << "uint32"
                                               << "" << "" << "" << "" << "";
    }

    void members()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, typeName);
        QFETCH(QString, typeModule);
        QFETCH(QString, elementType);
        QFETCH(QString, elementModule);
        QFETCH(QString, bound);
        QFETCH(QString, trailing);

        const ParsedStruct s = parseOneStruct(line);
        // Besides the name this proves that there is exactly one member, which first() below
        // relies on.
        QCOMPARE(memberNames(s), QStringList(name));
        const ParsedAttribute &a = s.attributes.first();
        QCOMPARE(a.typeName, typeName);
        QCOMPARE(a.typeModule, typeModule);
        // Derived from the type column, so a row for a sequence needs no column of its own for the
        // flag.
        QCOMPARE(a.isSequence, typeName == QLatin1String("sequence"));
        QCOMPARE(a.elementType, elementType);
        QCOMPARE(a.elementModule, elementModule);
        QCOMPARE(a.bound, bound);
        // The flag and the bound text must agree: bound "10" requires true and an empty bound
        // requires false, including when a named bound was dropped.
        QCOMPARE(a.isBounded, !bound.isEmpty());
        QCOMPARE(a.trailingComment, trailing);
        // No row carries a key annotation or a keylist, so a key mark here would come from a
        // misread annotation such as @id.
        QVERIFY(!a.isKey);
    }

    void annotatedTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("warnings");
        // Annotations before a type or a template argument, as XTypes writes them: the type
        // is read without them, a struct member keeps its key mark, and every other one is
        // reported as not kept. The type is the member's (the sequence's element) or the
        // typedef's base.
        const auto w = [](const char *text) { return QString::fromLatin1(text); };
        // The annotation and its argument must be cut out before the comma is looked for, leaving
        // element E and bound 3. The full annotation text reappears in the warning.
        QTest::newRow("bounded sequence")
            << "struct S { sequence<@try_construct(USE_DEFAULT) E, 3> a; };" << "E" << "" << "3" << false
            << QStringList{w("struct S: annotation @try_construct(USE_DEFAULT) of member a not kept")};
        // Two annotations in a row give two warnings in source order. The blanks within "( DISCARD
        // )" are repeated as written, and the qualifier after them is still split into module P
        // and type Item.
        QTest::newRow("qualified, two annotations")
            << "struct S { sequence< @external @try_construct( DISCARD ) P::Item> a; };" << "Item" << "P"
            << "" << false
            << QStringList{w("struct S: annotation @external of member a not kept"),
                           w("struct S: annotation @try_construct( DISCARD ) of member a not kept")};
        // Both declarators share the annotated type, so the warning appears once for b and once
        // for a. The element text is normalised to "sequence<Name,2>", without the blank after the
        // comma.
        QTest::newRow("nested sequence")
            << "struct S { sequence<sequence<@try_construct(TRIM) Name, 2> > b, a; };" << "sequence<Name,2>"
            << "" << "" << false
            << QStringList{w("struct S: annotation @try_construct(TRIM) of member b not kept"),
                           w("struct S: annotation @try_construct(TRIM) of member a not kept")};
        // The comma inside the argument does not separate the bound, and the quoted parenthesis
        // does not open a nested one. The word after the line comment is no annotation either. The
        // closing brace is on a new line because that comment would swallow it.
        QTest::newRow("argument holding a comma and a parenthesis")
            << "struct S { sequence<@range(min=0, max=\"(\") long, 4> a; // @note\n};" << "long" << "" << "4"
            << false << QStringList{w("struct S: annotation @range(min=0, max=\"(\") of member a not kept")};
        // Position decides: @key before the whole member type sets the key mark and gives no
        // warning, while an annotation inside the angle brackets is reported as not kept.
        QTest::newRow("key before the type and one inside it")
            << "struct S { long n; @key sequence<@external E> a; };" << "E" << "" << "" << true
            << QStringList{w("struct S: annotation @external of member a not kept")};
        QTest::newRow("member on a line of its own")
            << "struct S {\n@try_construct(DISCARD)\nKind a; };" << "Kind" << "" << "" << false
            << QStringList{w("struct S: annotation @try_construct(DISCARD) of member a not kept")};
        // Three warnings are expected, in this order: the annotation on the discriminator, the one
        // on the case, and the general note that the discriminator and the case labels are not
        // kept. Here @key is reported because it does not stand before a member.
        QTest::newRow("union case")
            << "union S switch (@key long) { case 1: @try_construct(DISCARD) Item a; };" << "Item" << ""
            << "" << false
            << QStringList{w("union S: annotation @key of its discriminator not kept"),
                           w("union S: annotation @try_construct(DISCARD) of case a not kept"),
                           w("union S: discriminator long and case labels not kept (a re-export writes "
                             "its own enumeration E_S)")};
        // For a typedef the message speaks of "its type", as there is no member to name.
        QTest::newRow("typedef of a sequence")
            << "typedef sequence<@try_construct(TRIM) Name, 2> S;" << "Name" << "" << "2" << false
            << QStringList{w("typedef S: annotation @try_construct(TRIM) of its type not kept")};
        // The qualifier stays inside the nested element, "sequence<P::Name>", just as it does for
        // a struct member.
        QTest::newRow("typedef of a nested sequence")
            << "typedef sequence<sequence<@try_construct(TRIM) P::Name> > S;" << "sequence<P::Name>" << ""
            << "" << false << QStringList{w("typedef S: annotation @try_construct(TRIM) of its type not kept")};
        // A typedef of a plain name keeps the qualified name whole in baseType, so the module
        // column is empty here.
        QTest::newRow("typedef of a name")
            << "typedef @try_construct(DISCARD) P::Item S; // @later" << "P::Item" << "" << "" << false
            << QStringList{w("typedef S: annotation @try_construct(DISCARD) of its type not kept")};
    }

    // One function checks struct members, union cases and typedefs, and picks the kind by looking
    // at which list the parsed module filled.
    void annotatedTypes()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, module);
        QFETCH(QString, bound);
        QFETCH(bool, key);
        QFETCH(QStringList, warnings);

        IdlParser parser;
        // Passing the parser lets the warnings be read afterwards. The line break after the
        // inserted text also ends a trailing line comment before the closing brace of the module.
        const ParsedModule m = parseText(QStringLiteral("module M {\n%1\n};\n").arg(text), &parser);
        // Compares the complete list, so a surplus warning, a missing one or a changed order fails
        // the row.
        QCOMPARE(parser.warnings(), warnings);
        if (!m.typedefs.isEmpty()) {
            const ParsedTypedef &td = m.typedefs.first();
            QCOMPARE(td.name, QStringLiteral("S"));
            // An element type is expected for a sequence and the base type otherwise, because
            // baseType of a sequence holds a module name.
            QCOMPARE(td.isSequence ? td.elementType : td.baseType, type);
            QCOMPARE(td.bound, bound);
            // Typedefs have neither a key mark nor a separate type module to compare, so the rest
            // applies to members alone.
            return;
        }
        // Union cases and struct members are both lists of ParsedAttribute, which lets the checks
        // below serve either.
        QList<ParsedAttribute> members;
        if (!m.unions.isEmpty())
            members = m.unions.first().cases;
        else if (!m.structs.isEmpty())
            members = m.structs.first().attributes;
        QVERIFY(!members.isEmpty());
        // The checked member is the last one: some rows put another declaration, such as n or b,
        // before it.
        const ParsedAttribute &a = members.last();
        QCOMPARE(a.name, QStringLiteral("a"));
        QCOMPARE(a.isSequence ? a.elementType : a.typeName, type);
        QCOMPARE(a.isSequence ? a.elementModule : a.typeModule, module);
        QCOMPARE(a.bound, bound);
        QCOMPARE(a.isKey, key);
    }

    // Shows which comment wins when a member has several candidates: a trailing one beats the
    // lines above, a documentation block counts, and a plain block gives nothing.
    void memberComments()
    {
        const ParsedStruct s = parseOneStruct(QStringLiteral(
            "// first\n// lines\nlong A_a;\n"
            "// dropped by trailing\nlong A_b; // own\n"
            "/** block doc */\nlong A_c;\n"
            "/*\n * plain block\n */\nlong A_d;\n"));
        QCOMPARE(memberNames(s), QStringList({QStringLiteral("A_a"), QStringLiteral("A_b"),
                                              QStringLiteral("A_c"), QStringLiteral("A_d")}));
        QCOMPARE(s.attributes.at(0).comment, QStringLiteral("first\nlines"));
        // The line above A_b is lost without replacement; comment holds the trailing text, as
        // trailingComment does.
        QCOMPARE(s.attributes.at(1).comment, QStringLiteral("own"));
        QCOMPARE(s.attributes.at(1).trailingComment, QStringLiteral("own"));
        QCOMPARE(s.attributes.at(2).comment, QStringLiteral("block doc"));
        // A documentation block above the member fills comment but not trailingComment.
        QCOMPARE(s.attributes.at(2).trailingComment, QString());
        QCOMPARE(s.attributes.at(3).comment, QString());
    }

    // Four ways of writing a comment that points back at the preceding member. Each row must give
    // "doc a" for A_a and "doc b" for A_b.
    void docCommentAfterMember_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("block") << "long A_a; /**< doc a */\nlong A_b; /**< doc b */";
        QTest::newRow("block with bang") << "long A_a; /*!< doc a */\nlong A_b; /*!< doc b */";
        QTest::newRow("line") << "long A_a; ///< doc a\nlong A_b; //!< doc b";
        // The hardest form: the comment stands on a line of its own, directly above A_b. Going by
        // position alone it would document A_b, so the "<" has to decide.
        QTest::newRow("on the next line") << "long A_a;\n/**< doc a */\nlong A_b; /**< doc b */";
    }

    // Checking both members catches a shift by one, where "doc a" would land on A_b.
    void docCommentAfterMember()
    {
        // A doc comment that points back ("<") belongs to the member before it.
        QFETCH(QString, body);
        const ParsedStruct s = parseOneStruct(body);
        QCOMPARE(memberNames(s), QStringList({QStringLiteral("A_a"), QStringLiteral("A_b")}));
        QCOMPARE(s.attributes.at(0).comment, QStringLiteral("doc a"));
        QCOMPARE(s.attributes.at(1).comment, QStringLiteral("doc b"));
    }

    void enumeratorValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("comments");
        // The comment "one" follows the comma but shares the line with L_A, so it belongs to L_A
        // and not to the next literal. The negative sign stays part of the value text.
        QTest::newRow("assigned") << "enum T_E { L_A = 1, // one\n L_B = -2 };"
                                  << QStringList{"1", "-2"} << QStringList{"one", ""};
        // A value from the @value annotation lands in the same field as an assigned one and keeps
        // its spelling, 0x10 and not 16.
        QTest::newRow("annotated") << "enum T_E {\n @value(0x10) L_A,\n L_B\n};"
                                   << QStringList{"0x10", ""} << QStringList{"", ""};
        // Expressions are stored as text and not computed. L_A keeps "1 << 2", and L_B stays empty
        // although IDL counting on from 4 would make it 5.
        QTest::newRow("expression") << "enum T_E { L_A = 1 << 2, L_B };"
                                    << QStringList{"1 << 2", ""} << QStringList{"", ""};
    }

    void enumeratorValues()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QStringList, comments);
        const ParsedModule m = parseText(text);
        QCOMPARE(m.enums.size(), 1);
        // Both literals must be there before the loop indexes them, and each row has to supply
        // exactly two values and two comments.
        QCOMPARE(literalNames(m.enums.first()), QStringList({QStringLiteral("L_A"), QStringLiteral("L_B")}));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(m.enums.first().literals.at(i).value, values.at(i));
            QCOMPARE(m.enums.first().literals.at(i).comment, comments.at(i));
        }
    }

    // Neither the typedef nor the member has a bound, so no warning about a lost one may appear.
    // Both spellings of the closing brackets are used, "> >" and ">>".
    void sequenceOfSequencesHasNoFalseNote()
    {
        IdlParser parser;
        const ParsedModule m = parseText(QStringLiteral(
            "module M {\n typedef sequence<sequence<long> > L_LL;\n"
            " struct S { sequence<sequence<long>> A_ll; };\n};\n"), &parser);
        QCOMPARE(m.typedefs.size(), 1);
        // The inner sequence must not be mistaken for a bound of the outer one.
        QVERIFY(!m.typedefs.first().isBounded);
        QCOMPARE(memberNames(m.structs.first()), QStringList(QStringLiteral("A_ll")));
        QCOMPARE(parser.warnings(), QStringList());
    }

    // Covers two unions: one whose discriminator enum is declared beside it with matching names,
    // and one switched on a plain integer, which loses information and therefore gives warnings.
    void unions()
    {
        IdlParser parser;
        // The text holds a documentation block between a case label and its member, stacked
        // labels, a default case with a sequence and a struct after both unions. Each one is
        // checked below.
        const QList<ParsedModule> modules = parser.parseModules(writeText(QStringLiteral(
            "module M\n{\n"
            "   enum E_T_Choice\n   {\n      L_T_Choice_range,\n      L_T_Choice_mode\n   };\n"
            "   union T_Choice switch (E_T_Choice)\n   {\n"
            "      case L_T_Choice_range :\n         /**\n          * Metres\n          */\n"
            "         T_Range A_range;\n"
            "      case L_T_Choice_mode : P_M::E_Kind A_mode;\n   };\n"
            "   union T_Other switch (long) { case 1: case 2: C_X A_x; default: sequence<long> A_s; };\n"
            "   struct C_After\n   {\n      long A_x;\n   };\n};\n")));
        QCOMPARE(modules.size(), 1);
        const ParsedModule &m = modules.first();
        // The discriminator that an export writes with the union is not an enum of its own.
        QVERIFY(m.enums.isEmpty());
        QCOMPARE(m.unions.size(), 2);
        const ParsedUnion &u = m.unions.first();
        QCOMPARE(u.name, QStringLiteral("T_Choice"));
        // The enum name survives as the discriminator of the union, which is where to look for it
        // since the enum list is empty.
        QCOMPARE(u.discriminator, QStringLiteral("E_T_Choice"));
        // Labels stand in the order of the cases, so label and case share an index for this union.
        QCOMPARE(u.labels, QStringList({"L_T_Choice_range", "L_T_Choice_mode"}));
        QCOMPARE(u.cases.size(), 2);
        QCOMPARE(u.cases.at(0).name, QStringLiteral("A_range"));
        QCOMPARE(u.cases.at(0).typeName, QStringLiteral("T_Range"));
        // The block sits after the label and before the type, and still becomes the comment of the
        // case.
        QCOMPARE(u.cases.at(0).comment, QStringLiteral("Metres"));
        QCOMPARE(u.cases.at(1).typeName, QStringLiteral("E_Kind"));
        QCOMPARE(u.cases.at(1).typeModule, QStringLiteral("P_M"));
        const ParsedUnion &other = m.unions.at(1);
        // Of the stacked labels "case 1: case 2:" the first is kept. The default case adds no
        // label, because its member is dropped, so again there is one label for one case.
        QCOMPARE(other.labels, QStringList(QStringLiteral("1")));
        QCOMPARE(other.cases.size(), 1);
        QCOMPARE(other.cases.first().typeName, QStringLiteral("C_X"));
        // Reading must go on correctly after a union body; the struct behind it would go missing
        // if the end were misjudged.
        QCOMPARE(memberNames(m.structs.first()), QStringList(QStringLiteral("A_x")));
        // Both warnings concern T_Other. T_Choice gives none, as its enum follows the names that
        // the parser recognises. The first warning shows that a sequence does not count as a plain
        // member of a case.
        QCOMPARE(parser.warnings(),
                 QStringList({"union T_Other: case A_s not carried (a case holds one plain member)",
                              "union T_Other: discriminator long and case labels not kept "
                              "(a re-export writes its own enumeration E_T_Other)"}));
        // Notes are kept apart from warnings; only their number is checked here.
        QCOMPARE(parser.notes().size(), 1);
    }

    // One declaration may introduce several members, and one line may hold several declarations.
    // Both forms have to give separate attributes in source order.
    void severalDeclarators()
    {
        const ParsedStruct s =
            parseOneStruct(QStringLiteral("long A_a, A_b, A_c; // shared\nlong A_d; long A_e;"));
        QCOMPARE(memberNames(s),
                 QStringList({QStringLiteral("A_a"), QStringLiteral("A_b"), QStringLiteral("A_c"),
                              QStringLiteral("A_d"), QStringLiteral("A_e")}));
        for (const ParsedAttribute &a : s.attributes)
            QCOMPARE(a.typeName, QStringLiteral("int32"));
        // The comment at the line end is found on the last declarator, A_c. A_d starts on the next
        // line and must not inherit it.
        QCOMPARE(s.attributes.at(2).trailingComment, QStringLiteral("shared"));
        QCOMPARE(s.attributes.at(3).trailingComment, QString());
    }

    // The columns are the typedef line, name, base type, element type, bound and whether it is a
    // sequence. The base type column changes its meaning with the last one: aliased type for
    // false, element module for true.
    void typedefs_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("baseType");
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<bool>("isSequence");

        QTest::newRow("simple") << "typedef double T_R;" << "T_R" << "double" << "" << ""
                                << false;
        // A plain alias keeps the qualified name in one piece. Compare the next row, where a
        // sequence splits the same name into module P_M and element T_X.
        QTest::newRow("qualified base stays whole") << "typedef P_M::T_X T_Y;" << "T_Y"
                                                    << "P_M::T_X" << "" << "" << false;
        QTest::newRow("bounded qualified sequence") << "typedef sequence<P_M::T_X, 5> L_X;" << "L_X"
                                                    << "P_M" << "T_X" << "5" << true;
        QTest::newRow("unbounded sequence") << "typedef sequence<T_X> L_X;" << "L_X" << "" << "T_X"
                                            << "" << true;
        // The element stays "long" and is not turned into int32, unlike the type of a plain struct
        // member.
        QTest::newRow("sequence element not mapped") << "typedef sequence<long> L_L;" << "L_L" << ""
                                                     << "long" << "" << true;
        // Typedefs keep the IDL words, so the base stays "unsigned long long" where a member of
        // that type would read uint64.
        QTest::newRow("unsigned long long") << "typedef unsigned long long T_Big;" << "T_Big"
                                            << "unsigned long long" << "" << "" << false;
        QTest::newRow("unsigned short") << "typedef unsigned short T_U;" << "T_U" << "unsigned short" << ""
                                        << "" << false;
        // An LDM primitive keeps the IDL type it aliases, never itself.
        QTest::newRow("primitive of its own model name") << "typedef int32 T_Int32;" << "T_Int32"
                                                         << "int32" << "" << "" << false;
        QTest::newRow("int16") << "typedef int16 T_I;" << "T_I" << "int16" << "" << "" << false;
        // As with members, the length is part of the type text and leaves the bound empty; blanks
        // inside the brackets are removed in the row after next.
        QTest::newRow("bounded string") << "typedef string<16> T_S;" << "T_S" << "string<16>" << ""
                                        << "" << false;
        QTest::newRow("bounded string with blanks") << "typedef string< 16 > T_S;" << "T_S"
                                                    << "string<16>" << "" << "" << false;
        // An array of a simple type keeps the bare element type in baseType, without the
        // dimensions.
        QTest::newRow("array") << "typedef long T_M[2][3];" << "T_M" << "long" << "" << ""
                               << false;
        QTest::newRow("sequence of bounded strings")
            << "typedef sequence<string<64>, 10> L_Names;" << "L_Names" << "" << "string<64>" << "10"
            << true;
        // The constant name is not stored as a bound, so the typedef looks like an unbounded one
        // to later code.
        QTest::newRow("bound named by a constant") << "typedef sequence<P_M::T_X, MAX_N> L_X;"
                                                   << "L_X" << "P_M" << "T_X" << "" << true;
        // The line break falls inside the angle brackets, so the parser must read on to the
        // semicolon before it splits the arguments.
        QTest::newRow("over two lines") << "typedef sequence<T_X,\n   8> L_X;" << "L_X" << ""
                                        << "T_X" << "8" << true;
    }

    void typedefs()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, baseType);
        QFETCH(QString, elementType);
        QFETCH(QString, bound);
        QFETCH(bool, isSequence);
        // The comment line in front is the same for every row, which checks in passing that each
        // kind of typedef receives its documentation. Without a module around it the typedef lands
        // at global scope.
        const ParsedModule m = parseText(QStringLiteral("// doc\n") + line + QLatin1Char('\n'));
        QCOMPARE(m.typedefs.size(), 1);
        const ParsedTypedef &t = m.typedefs.first();
        QCOMPARE(t.name, name);
        QCOMPARE(t.baseType, baseType);
        QCOMPARE(t.elementType, elementType);
        QCOMPARE(t.bound, bound);
        QCOMPARE(t.isSequence, isSequence);
        // Keeps the flag tied to the text: a typedef with an empty bound must report that it is
        // not bounded.
        QCOMPARE(t.isBounded, !bound.isEmpty());
        QCOMPARE(t.comment, QStringLiteral("doc"));
    }

    void arrayTypedefsOfSequences_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("baseType");
        QTest::addColumn<QString>("arrayDims");
        QTest::addColumn<QStringList>("warnings");

        // An array of sequences is not itself a sequence. The sequence moves as text into
        // baseType, "sequence<A>", and "[3]" goes into arrayDims.
        QTest::newRow("sequence") << "typedef sequence<A> X[3];" << "sequence<A>" << "[3]" << QStringList();
        // The qualifier stays inside the text instead of being split off, and the blank after the
        // comma is removed: "sequence<Geo::Point,2>".
        QTest::newRow("bounded, qualified") << "typedef sequence<Geo::Point, 2> X[3];"
                                            << "sequence<Geo::Point,2>" << "[3]" << QStringList();
        // The closing brackets are written with a blank in the source and without one in the
        // result, and both dimensions are kept together as "[2][2]".
        QTest::newRow("sequence of sequences, qualified")
            << "typedef sequence<sequence<Geo::Point> > X[2][2];" << "sequence<sequence<Geo::Point>>"
            << "[2][2]" << QStringList();
        // Each level loses a named bound on its own account: the inner MAX_A is dropped and
        // reported, while the outer 2 is kept.
        QTest::newRow("bound named by a constant")
            << "typedef sequence<sequence<A, MAX_A>, 2> X[3];" << "sequence<sequence<A>,2>" << "[3]"
            << QStringList{"typedef X: bound MAX_A not kept"};
        // A map cannot be represented, so the typedef is left out and its source text is quoted in
        // the warning. The empty base type tells the test to expect no typedef.
        QTest::newRow("map of qualified types")
            << "typedef sequence<map<Geo::Kind, long> > X[3];" << "" << ""
            << QStringList{"typedef not read: typedef sequence<map<Geo::Kind, long> > X[3];"};
    }

    void arrayTypedefsOfSequences()
    {
        // Arrays whose element is a sequence keep the sequence whole, the names inside it
        // with their modules.
        QFETCH(QString, line);
        QFETCH(QString, baseType);
        QFETCH(QString, arrayDims);
        QFETCH(QStringList, warnings);
        IdlParser parser;
        const ParsedModule m = parseText(QStringLiteral("module M\n{\n") + line + QStringLiteral("\n};\n"), &parser);
        // Checked before the early return below, so the row for the unread typedef still has its
        // warning compared.
        QCOMPARE(parser.warnings(), warnings);
        if (baseType.isEmpty()) {
            QVERIFY(m.typedefs.isEmpty());
            return;
        }
        QCOMPARE(m.typedefs.size(), 1);
        const ParsedTypedef &t = m.typedefs.first();
        QCOMPARE(t.name, QStringLiteral("X"));
        QCOMPARE(t.baseType, baseType);
        QCOMPARE(t.arrayDims, arrayDims);
        // Code that tests isSequence alone would not recognise these typedefs; the base type text
        // has to be examined as well.
        QVERIFY(!t.isSequence);
    }

    void enums_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("literals");
        // Most rows must give the same two literals, however the enum is laid out.
        const QStringList ab = {QStringLiteral("L_A"), QStringLiteral("L_B")};
        QTest::newRow("house style") << "enum T_E\n{\nL_A,\nL_B\n};" << ab;
        QTest::newRow("one line") << "enum T_E { L_A, L_B };" << ab;
        QTest::newRow("brace on header") << "enum T_E {\n  L_A,\n  L_B\n};" << ab;
        // The closing brace and its semicolon stand on separate lines, so the end of the
        // declaration may not be looked for as "};".
        QTest::newRow("close and semicolon apart") << "enum T_E\n{\nL_A,\nL_B\n}\n;" << ab;
        // The second annotation is on the line before its literal and after the comma of the
        // first. It must neither count as a literal nor be glued to the name.
        QTest::newRow("value annotations") << "enum T_E { @value(1) L_A, @value(2)\n L_B };" << ab;
        QTest::newRow("values assigned") << "enum T_E\n{\nL_A = 1,\nL_B = 2\n};" << ab;
        // L_X, L_Y and L_Z occur in comments alone, one of them with a comma and one over several
        // lines. None may show up as a literal.
        QTest::newRow("block comments") << "enum T_E {\n/* L_X, */ L_A, /** doc */\nL_B /* L_Y */\n"
                                           "/*\n L_Z\n*/\n};"
                                        << ab;
        QTest::newRow("empty") << "enum T_E\n{\n};" << QStringList();
        // The comment between the header and the body contains an opening brace and a name. The
        // body starts at the brace outside the comment.
        QTest::newRow("doc with braces before the brace")
            << "enum T_E\n/** the {\n L_X */\n{\nL_A,\nL_B\n};" << ab;
    }

    void enums()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, literals);
        // The struct behind the enum proves that the parser found the right end. If it stopped too
        // early or ran too far, S or its member would be missing.
        const ParsedModule m = parseText(text + QStringLiteral("\nstruct S\n{\nlong A_x;\n};\n"));
        QCOMPARE(m.enums.size(), 1);
        QCOMPARE(m.enums.first().name, QStringLiteral("T_E"));
        QCOMPARE(literalNames(m.enums.first()), literals);
        // What follows the enum is read as usual.
        QCOMPARE(m.structs.size(), 1);
        QCOMPARE(memberNames(m.structs.first()), QStringList(QStringLiteral("A_x")));
    }

    // L_A has a comment on each side and takes the trailing one. The line after it starts a
    // comment for L_B, not a continuation of the one for L_A.
    void literalComments()
    {
        const ParsedModule m = parseText(QStringLiteral(
            "enum T_E {\n// before A\nL_A, // after A\n// before B\nL_B,\n/** doc C */\nL_C\n};"));
        QCOMPARE(m.enums.size(), 1);
        const ParsedEnum &e = m.enums.first();
        QCOMPARE(literalNames(e), QStringList({QStringLiteral("L_A"), QStringLiteral("L_B"),
                                               QStringLiteral("L_C")}));
        QCOMPARE(e.literals.at(0).comment, QStringLiteral("after A"));
        QCOMPARE(e.literals.at(1).comment, QStringLiteral("before B"));
        QCOMPARE(e.literals.at(2).comment, QStringLiteral("doc C"));
    }

    void braceOnHeaderLine()
    {
        IdlParser parser;
        const ParsedModule m = parser.parseFile(fixture(QStringLiteral("brace_on_header.idl")));
        QCOMPARE(m.name, QStringLiteral("P_Brace_PSM"));
        // Enums are checked by position, so the result has to keep the order of the source.
        QCOMPARE(m.enums.size(), 2);
        QCOMPARE(literalNames(m.enums.at(0)),
                 QStringList({QStringLiteral("L_Red"), QStringLiteral("L_Green"),
                              QStringLiteral("L_Blue")}));
        QCOMPARE(literalNames(m.enums.at(1)),
                 QStringList({QStringLiteral("L_Off"), QStringLiteral("L_On")}));
        // The forward declaration makes no struct of its own.
        QCOMPARE(m.structs.size(), 3);
        QCOMPARE(m.structs.at(0).name, QStringLiteral("C_Track"));
        QCOMPARE(memberNames(m.structs.at(0)),
                 QStringList({QStringLiteral("A_x"), QStringLiteral("A_y")}));
        QCOMPARE(m.structs.at(1).name, QStringLiteral("C_Empty"));
        // A struct with an empty body is still listed, with no members.
        QVERIFY(m.structs.at(1).attributes.isEmpty());
        QCOMPARE(m.structs.at(2).name, QStringLiteral("C_Fwd"));
        QCOMPARE(memberNames(m.structs.at(2)),
                 QStringList({QStringLiteral("A_track"), QStringLiteral("A_n")}));
        // A type declared earlier in the same module is kept as a name; no link to the parsed
        // struct is made.
        QCOMPARE(m.structs.at(2).attributes.first().typeName, QStringLiteral("C_Track"));
    }

    void annotations()
    {
        IdlParser parser;
        const ParsedModule m = parser.parseFile(fixture(QStringLiteral("annotations.idl")));
        QCOMPARE(m.name, QStringLiteral("P_Annot_PSM"));
        QStringList structNames;
        for (const ParsedStruct &s : m.structs)
            structNames << s.name;
        QCOMPARE(structNames, QStringList({QStringLiteral("C_A"), QStringLiteral("C_B"),
                                           QStringLiteral("C_C"), QStringLiteral("C_D"),
                                           QStringLiteral("C_E"), QStringLiteral("C_F")}));
        // Starts at 1 because the first struct has seven members, checked below. Each of the
        // others has to have exactly one, so an annotation read as a member would be noticed.
        for (int i = 1; i < m.structs.size(); ++i)
            QCOMPARE(m.structs.at(i).attributes.size(), 1);
        // The struct has no comment text of its own, yet the topic line is still joined with a
        // newline. The result therefore begins with an empty line, which code that splits off the
        // topic has to expect.
        QCOMPARE(m.structs.at(4).comment, QStringLiteral("\n@topic"));

        const ParsedStruct &a = m.structs.first();
        QCOMPARE(memberNames(a),
                 QStringList({QStringLiteral("A_id"), QStringLiteral("A_id2"),
                              QStringLiteral("A_notKey"), QStringLiteral("A_opt"),
                              QStringLiteral("A_withId"), QStringLiteral("A_def"),
                              QStringLiteral("A_speed")}));
        // Collected from the marks on the members and then compared with keyFields, so both views
        // of the key have to agree in content and order.
        QStringList keys;
        for (const ParsedAttribute &attr : a.attributes) {
            if (attr.isKey)
                keys << attr.name;
        }
        QCOMPARE(keys, QStringList({QStringLiteral("A_id"), QStringLiteral("A_id2")}));
        QVERIFY(a.hasKeylist);
        QCOMPARE(a.keyFields, keys);
        // A struct without key members must not report a keylist, which separates "no key" from a
        // key list that happens to be empty.
        QVERIFY(!m.structs.at(1).hasKeylist);

        QCOMPARE(m.enums.size(), 1);
        QCOMPARE(literalNames(m.enums.first()),
                 QStringList({QStringLiteral("L_One"), QStringLiteral("L_Two")}));
    }

    void blockComments()
    {
        IdlParser parser;
        const ParsedModule m = parser.parseFile(fixture(QStringLiteral("block_comments.idl")));
        QCOMPARE(m.structs.size(), 1);
        const ParsedStruct &s = m.structs.first();
        QCOMPARE(s.name, QStringLiteral("C_Kept"));
        // Names are compared first, since declarations hidden in comments would appear here as
        // extra members.
        QCOMPARE(memberNames(s), QStringList({QStringLiteral("A_visible"), QStringLiteral("A_pos"),
                                              QStringLiteral("A_doc")}));
        QCOMPARE(s.attributes.at(2).comment, QStringLiteral("Documented member"));
        QCOMPARE(m.enums.size(), 1);
        QCOMPARE(literalNames(m.enums.first()),
                 QStringList({QStringLiteral("L_Idle"), QStringLiteral("L_Busy")}));
        QCOMPARE(m.enums.first().literals.at(1).comment, QStringLiteral("the busy state"));
        // The warnings are joined into the failure message, so a failing run shows which text was
        // misread.
        QVERIFY2(parser.warnings().isEmpty(), qPrintable(parser.warnings().join(u'|')));
    }

    void primitivesAndDeclarators()
    {
        IdlParser parser;
        const ParsedModule m = parser.parseFile(fixture(QStringLiteral("primitives.idl")));
        QCOMPARE(m.structs.size(), 1);
        const ParsedStruct &s = m.structs.first();
        // Pairs of member name and expected mapped type in declaration order. A new member in the
        // fixture needs its row at the same position, as the loop below compares index by index.
        const QList<QPair<QString, QString>> expected = {
            {QStringLiteral("A_us"), QStringLiteral("uint16")},
            {QStringLiteral("A_ul"), QStringLiteral("uint32")},
            {QStringLiteral("A_ll"), QStringLiteral("int64")},
            {QStringLiteral("A_ull"), QStringLiteral("uint64")},
            {QStringLiteral("A_i8"), QStringLiteral("int8")},
            {QStringLiteral("A_u8"), QStringLiteral("uint8")},
            {QStringLiteral("A_i16"), QStringLiteral("int16")},
            {QStringLiteral("A_u16"), QStringLiteral("uint16")},
            {QStringLiteral("A_i32"), QStringLiteral("int32")},
            {QStringLiteral("A_u32"), QStringLiteral("uint32")},
            {QStringLiteral("A_i64"), QStringLiteral("int64")},
            {QStringLiteral("A_u64"), QStringLiteral("uint64")},
            {QStringLiteral("A_name"), QStringLiteral("string<32>")},
            {QStringLiteral("A_a"), QStringLiteral("int32")},
            {QStringLiteral("A_b"), QStringLiteral("int32")},
            {QStringLiteral("A_arr"), QStringLiteral("double")},
        };
        // Equal sizes have to be established before the loop, which reads both lists with the same
        // index.
        QCOMPARE(s.attributes.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(s.attributes.at(i).name, expected.at(i).first);
            QCOMPARE(s.attributes.at(i).typeName, expected.at(i).second);
        }
        QCOMPARE(m.typedefs.size(), 3);
        // The same IDL words give uint64 for the member A_ull above: mapping applies to members,
        // while a typedef keeps its original spelling.
        QCOMPARE(m.typedefs.at(0).baseType, QStringLiteral("unsigned long long"));
        QCOMPARE(m.typedefs.at(1).baseType, QStringLiteral("string<16>"));
        QCOMPARE(m.typedefs.at(2).name, QStringLiteral("T_Matrix"));
        // Fixed array dimensions are kept with the member and the typedef.
        QCOMPARE(s.attributes.last().arrayDims, QStringLiteral("[3]"));
        // Dimensions are stored as one string in source order, brackets included, so code that
        // needs the sizes has to take it apart.
        QCOMPARE(m.typedefs.at(2).arrayDims, QStringLiteral("[2][3]"));
        QVERIFY2(parser.warnings().isEmpty(), qPrintable(parser.warnings().join(QLatin1Char('\n'))));
    }

    // Two fixtures must lead to the same model, so one set of checks is applied to both. Later
    // code then need not know in which style the key was declared.
    void helloWorldStyles()
    {
        IdlParser parser;
        const ParsedModule a = parser.parseFile(fixture(QStringLiteral("hello_key.idl")));
        const ParsedModule b = parser.parseFile(fixture(QStringLiteral("hello_keylist.idl")));
        // Iterating over pointers avoids copying the two modules into the list.
        for (const ParsedModule *m : {&a, &b}) {
            QCOMPARE(m->name, QStringLiteral("HelloWorldData"));
            QCOMPARE(m->structs.size(), 1);
            const ParsedStruct &s = m->structs.first();
            QCOMPARE(s.name, QStringLiteral("Msg"));
            // True for both fixtures, so the flag says that the struct has a key and does not tell
            // how it was written.
            QVERIFY(s.hasKeylist);
            QCOMPARE(s.keyFields, QStringList(QStringLiteral("userID")));
            QCOMPARE(memberNames(s),
                     QStringList({QStringLiteral("userID"), QStringLiteral("message")}));
            QVERIFY(s.attributes.at(0).isKey);
            QVERIFY(!s.attributes.at(1).isKey);
            QCOMPARE(s.attributes.at(0).typeName, QStringLiteral("int32"));
            QCOMPARE(s.attributes.at(1).typeName, QStringLiteral("string"));
        }
    }

    void keylist_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasKeylist");
        QTest::addColumn<QStringList>("keyMembers");
        const QString body = QStringLiteral("struct C_Track\n{\nlong A_sourceID;\nlong A_pos;\n};\n");
        // A dotted key marks the member it starts from: "A_pos.x" makes A_pos a key member,
        // although only its part x was named.
        QTest::newRow("after struct with dotted key")
            << body + "#pragma keylist C_Track A_sourceID A_pos.x\n" << true
            << QStringList({QStringLiteral("A_sourceID"), QStringLiteral("A_pos")});
        QTest::newRow("before struct") << "#pragma keylist C_Track A_sourceID\n" + body << false
                                       << QStringList();
        QTest::newRow("other struct") << body + "#pragma keylist C_Other A_sourceID\n" << false
                                      << QStringList();
        // Words after the comment marker would otherwise be read as further key fields, "the" and
        // "key".
        QTest::newRow("trailing comment is no key")
            << body + "#pragma keylist C_Track A_pos // the key\n" << true
            << QStringList(QStringLiteral("A_pos"));
    }

    void keylist()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasKeylist);
        QFETCH(QStringList, keyMembers);
        const ParsedModule m = parseText(text);
        QCOMPARE(m.structs.size(), 1);
        QCOMPARE(m.structs.first().hasKeylist, hasKeylist);
        // Built from the member marks and not from keyFields, because the latter keeps dotted
        // paths and would not equal the member names.
        QStringList keys;
        for (const ParsedAttribute &a : m.structs.first().attributes) {
            if (a.isKey)
                keys << a.name;
        }
        QCOMPARE(keys, keyMembers);
    }

    // The columns are the module names, their scoped names and the number of structs in each.
    // "FILE" stands for the package of the file itself, whose real name depends on the number of
    // the temporary file.
    void modules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("scoped");
        QTest::addColumn<QList<int>>("structs");
        QTest::newRow("global scope goes to the file's package")
            << "struct S\n{\n};\n" << QStringList{"FILE"} << QStringList{""} << QList<int>{1};
        // Unequal struct counts, 1 and 2, show that each struct is assigned to its own module.
        QTest::newRow("siblings stay apart")
            << "module A\n{\nstruct S\n{\n};\n};\nmodule B\n{\nstruct T\n{\n};\nstruct U\n{\n};\n};\n"
            << QStringList{"A", "B"} << QStringList{"A", "B"} << QList<int>{1, 2};
        // Outer holds nothing but another module, so it gives no entry of its own. Its name
        // survives in the scoped name "Outer::Inner".
        QTest::newRow("nested takes the innermost name")
            << "module Outer { module Inner { struct S { long x; }; }; };" << QStringList{"Inner"}
            << QStringList{"Outer::Inner"} << QList<int>{1};
        // Struct P comes after the nested module closes and must go back to Outer, which therefore
        // counts two structs. Outer is listed first, as it is opened first.
        QTest::newRow("declarations beside a nested module")
            << "module Outer { struct O { long x; }; module Inner { struct S { long x; }; };"
               " struct P { long y; }; };"
            << QStringList{"Outer", "Inner"} << QStringList{"Outer", "Outer::Inner"}
            << QList<int>{2, 1};
        // The second block adds to the module already created, giving one entry with both structs.
        QTest::newRow("reopened in one file is one module")
            << "module A { struct S { long x; }; }; module A { struct T { long x; }; };"
            << QStringList{"A"} << QStringList{"A"} << QList<int>{2};
        // Once the module is closed, a declaration goes to the package of the file, which appears
        // after A with an empty scoped name.
        QTest::newRow("global scope after a module")
            << "module A { struct S { long x; }; };\nstruct G { long x; };"
            << QStringList{"A", "FILE"} << QStringList{"A", ""} << QList<int>{1, 1};
        // The struct within the interface is skipped along with the operation. S, right behind it,
        // must still be read, so the matching closing brace has to be found.
        QTest::newRow("an interface body declares nothing")
            << "module A { interface I { struct Inside { long x; }; void op(); };"
               " struct S { long x; }; };"
            << QStringList{"A"} << QStringList{"A"} << QList<int>{1};
        QTest::newRow("a comment after a module's brace")
            << "module A { // the sample module\r\n  struct S { long x; };\r\n};\r\n"
            << QStringList{"A"} << QStringList{"A"} << QList<int>{1};
        // The inner module is closed without a semicolon and followed by a comment, neither of
        // which may upset the count of braces. G must land at global scope and not in A.
        QTest::newRow("a comment after closing braces")
            << "module A {\n module B { /**< inner */\n  struct S { long x; };\n } // B\n}; // A\n"
               "struct G { long x; };\n"
            << QStringList{"B", "FILE"} << QStringList{"A::B", ""} << QList<int>{1, 1};
        // The enum and the member inside the annotation definition are no declarations of the
        // file. If they were, a package for the global scope would appear before A.
        QTest::newRow("an annotation definition declares nothing")
            << "@annotation Range { enum Kind { K_A }; long min; };\nmodule A { struct S { long x; }; };"
            << QStringList{"A"} << QStringList{"A"} << QList<int>{1};
    }

    void modules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, scoped);
        QFETCH(QList<int>, structs);
        // The path is kept because the name expected for the global package is derived from it.
        const QString path = writeText(text);
        IdlParser parser;
        const QList<ParsedModule> modules = parser.parseModules(path);
        QCOMPARE(parser.lastError(), QString());
        QStringList gotNames;
        QStringList gotScoped;
        QList<int> gotStructs;
        for (const ParsedModule &m : modules) {
            // Replaces the name of the global package by the placeholder used in the table,
            // recognised by its empty scoped name.
            gotNames << (m.scopedName().isEmpty() ? QStringLiteral("FILE") : m.name);
            gotScoped << m.scopedName();
            // The cast brings the container's size type to the int of the expected list.
            gotStructs << int(m.structs.size());
            QCOMPARE(m.filePath, path);
            // The real name is checked here, since the placeholder hides it from the comparison
            // below: for a file t12.idl it has to be t12.
            if (m.scopedName().isEmpty())
                QCOMPARE(m.name, QFileInfo(path).completeBaseName());
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotScoped, scoped);
        QCOMPARE(gotStructs, structs);
        // The counts alone could match with the wrong struct in the list, so the name from the
        // interface row is excluded explicitly.
        for (const ParsedModule &m : modules) {
            for (const ParsedStruct &s : m.structs)
                QVERIFY2(s.name != QLatin1String("Inside"), "a struct inside an interface");
        }
    }

    void namedBoundsAreReported()
    {
        IdlParser parser;
        // Contains a constant, a typedef and two declarators that use it, and one member with
        // plain numbers. The last must stay out of the warnings.
        const ParsedModule m = parseText(
            QStringLiteral("module M\n{\nconst long MAX_N = 4;\n"
                           "typedef sequence<long, MAX_N> L_L;\n"
                           "struct S\n{\nsequence<T_X, MAX_N> A_a, A_b;\n"
                           "sequence<string<8>, 2> A_c;\n};\n};\n"),
            &parser);
        QCOMPARE(m.typedefs.size(), 1);
        QCOMPARE(m.structs.size(), 1);
        QCOMPARE(memberNames(m.structs.first()),
                 QStringList({QStringLiteral("A_a"), QStringLiteral("A_b"), QStringLiteral("A_c")}));
        // Dropped information is reported in source order and once per declarator, so A_a and A_b
        // each have a line though they share one type.
        QCOMPARE(parser.warnings(),
                 QStringList({QStringLiteral("constant MAX_N not carried"),
                              QStringLiteral("typedef L_L: bound MAX_N not kept"),
                              QStringLiteral("struct S: bound MAX_N of member A_a not kept"),
                              QStringLiteral("struct S: bound MAX_N of member A_b not kept")}));
    }

    // Each layout stretches a different part of the grammar to one huge line, because every part
    // may be cut out and searched by different code.
    void longLinesReadInLinearTime_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("member") << "module M { struct S {\n%1;\n}; };\n";
        QTest::newRow("member name") << "module M { struct S {\nlong %1;\n}; };\n";
        // The name is inserted twice, as literal and as value, so this line is about double the
        // nominal size.
        QTest::newRow("literal") << "module M { enum E {\n%1 = %1\n}; };\n";
        // One endless word without a semicolon: the text ends inside a declaration. Reading it to
        // that point must be quick as well.
        QTest::newRow("declaration") << "%1\n";
        QTest::newRow("comments after members") << "module M { struct S {\n%2\n}; };\n";
    }

    void longLinesReadInLinearTime()
    {
        // One long line, at two sizes in the same run.
        QFETCH(QString, layout);
        // %1 is a long name, %2 a run of trailing comments. A layout holds only some of them, so
        // they are replaced by name: arg() would put the name into the lowest placeholder there.
        auto write = [&](int size) {
            QString text = layout;
            text.replace(QLatin1String("%1"), QString(size, QLatin1Char('a')));
            // The repeated piece is nine characters long, hence the division. For 262144
            // characters it is repeated 29127 times, which gives 262143, so all layouts are of
            // comparable size.
            text.replace(QLatin1String("%2"), QStringLiteral("a /**<b*/").repeated(size / 9));
            return writeText(text);
        };
        quillmar::test::keepFreedMemory();
        // Processor time of this thread, so that other processes do not count.
        auto seconds = [&](const QString &path) {
            const double start = quillmar::test::threadSeconds();
            IdlParser parser;
            // The result and any error are ignored; some layouts are not valid IDL and are used
            // for their length alone.
            parser.parseModules(path);
            return quillmar::test::threadSeconds() - start;
        };
        // The short line's text, two bytes a character and copied as it is cut, is already
        // more than a core's own caches hold, so that the long one does not pay alone for
        // leaving them.
        const QString smallFile = write(256 * 1024);
        const QString largeFile = write(2 * 1024 * 1024);
        // A first run of each lets the allocator settle on buffers of its size; then the two
        // are read in turns and the fastest read of each counts.
        seconds(smallFile);
        seconds(largeFile);
        // Starts far above any possible reading, so the first qMin takes over the measured time.
        double small = 1e9;
        double large = 1e9;
        // With a best small read of 0.010 s the limit below is 24 * 0.010 + 0.020 = 0.26 s. Linear
        // reading needs about 0.08 s and a quadratic search about 0.64 s, so the two are told
        // apart with room on both sides.
        for (int run = 0; run < 3; ++run) {
            small = qMin(small, seconds(smallFile));
            large = qMin(large, seconds(largeFile));
        }
        // Eight times the text: linear reading takes about eight times as long, an
        // all-pairs search sixty-four. Caches bend the ratio, so the margin is wide.
        QVERIFY2(large < 24 * small + 0.020,
                 qPrintable(QStringLiteral("256 KB: %1 s, 2 MB: %2 s").arg(small).arg(large)));
    }

    // Both shapes are needed: the first stresses finding one module among many siblings, the
    // second the depth of the nesting.
    void manyModulesReadInLinearTime_data()
    {
        QTest::addColumn<bool>("nested");
        // Side by side in one outer module, and each inside the one before: a nested module
        // is found by the module around it and its own name, so it costs the same however
        // deep it lies. Keeping every scoped name, or comparing every module with every
        // other one, takes the square.
        QTest::newRow("side by side") << false;
        QTest::newRow("inside each other") << true;
    }

    void manyModulesReadInLinearTime()
    {
        QFETCH(bool, nested);
        auto write = [&](int n) {
            QString text;
            if (nested) {
                // Opens n modules, puts a single struct into the innermost and closes all of them
                // again, so the text has one declaration at depth n.
                for (int i = 0; i < n; ++i)
                    text += QStringLiteral("module M%1 {\n").arg(i);
                text += QStringLiteral("struct S { long A_x; };\n");
                text += QStringLiteral("};\n").repeated(n);
            } else {
                text = QStringLiteral("module Outer {\n");
                for (int i = 0; i < n; ++i)
                    text += QStringLiteral("module M%1 { struct S { long A_x; }; };\n").arg(i);
                text += QStringLiteral("};\n");
            }
            return writeText(text);
        };
        quillmar::test::keepFreedMemory();
        QList<ParsedModule> modules;
        auto seconds = [&](const QString &path) {
            // Released before the clock starts, so that freeing the previous result, which may be
            // large, is not counted as reading time.
            modules.clear();
            const double start = quillmar::test::threadSeconds();
            IdlParser parser;
            // Stored outside the lambda, since the checks below look at the result of the latest
            // read.
            modules = parser.parseModules(path);
            return quillmar::test::threadSeconds() - start;
        };
        // Both sizes hold more than a core's own caches. Each is read once before it is
        // timed, so that neither pays alone for memory the process has not touched yet; then
        // they are read in turns and the fastest read of each counts, so that a busy machine
        // slows both alike.
        const int small = 2000;
        // The limit of 24 below is three times this factor. Changing one of them means
        // reconsidering the other.
        const int factor = 8;
        const QString smallFile = write(small);
        const QString largeFile = write(factor * small);
        seconds(smallFile);
        // The large file has to be read last here, because the checks that follow expect its
        // modules in the shared list.
        seconds(largeFile);
        // Nested modules without declarations of their own give no entry, so 16000 levels lead to
        // one module. Side by side each holds a struct and 16000 entries are expected; Outer
        // itself is empty.
        QCOMPARE(modules.size(), nested ? 1 : factor * small);
        if (nested) {
            const QString scoped = modules.first().scopedName();
            // Names M0 to M15999 are joined by 15999 separators, one fewer than there are modules.
            QCOMPARE(scoped.count(QLatin1String("::")), factor * small - 1);
            QVERIFY(scoped.startsWith(QLatin1String("M0::M1::")));
            QVERIFY(scoped.endsWith(QStringLiteral("::M%1").arg(factor * small - 1)));
        }
        double smallTime = 1e9;
        double largeTime = 1e9;
        // The two sizes alternate, so a slow phase of the machine is likely to touch both, and the
        // minimum discards it. There is no fixed allowance in the limit: a best small read of 0.05
        // s permits up to 1.2 s for the large one.
        for (int run = 0; run < 5; ++run) {
            smallTime = qMin(smallTime, seconds(smallFile));
            largeTime = qMin(largeTime, seconds(largeFile));
        }
        // Eight times the modules: about eight times as long when reading is linear, sixty-four
        // times when it is not.
        QVERIFY2(largeTime < 24 * smallTime,
                 qPrintable(QStringLiteral("%1 modules: %2 s, %3 modules: %4 s (expected about %5x)")
                                .arg(small).arg(smallTime).arg(factor * small).arg(largeTime)
                                .arg(factor)));
    }

    // Once the comment is removed, the line is a lone name with no type. Such a member is left
    // out, but the loss has to be reported and the next member read as usual.
    void unreadableMemberIsReported()
    {
        IdlParser parser;
        const ParsedModule m = parseText(
            QStringLiteral("module M {\nstruct S\n{\n/* MISSING TYPE */ A_x;\nlong A_y;\n};\n};\n"), &parser);
        QCOMPARE(m.structs.size(), 1);
        QCOMPARE(memberNames(m.structs.first()), QStringList(QStringLiteral("A_y")));
        QCOMPARE(parser.warnings().size(), 1);
        // Only the member name is required in the message, so its wording may change without
        // breaking the test.
        QVERIFY(parser.warnings().first().contains(QLatin1String("A_x")));
    }

    // One parser object is used for all the files here, so the test also shows that the error of
    // one file does not leak into the next.
    void unterminated()
    {
        // A body or block comment that never closes runs to the end of the file, and the
        // file is reported as cut off.
        IdlParser parser;
        const QString cut = QStringLiteral("Not read to its end: the file ends inside ");
        ParsedModule m = parser.parseFile(writeText(QStringLiteral("struct S\n{\nlong A_x;\n")));
        QCOMPARE(m.structs.size(), 1);
        // What was read before the end is still returned: the struct is listed with its complete
        // member even though its body never closes.
        QCOMPARE(memberNames(m.structs.first()), QStringList(QStringLiteral("A_x")));
        QCOMPARE(parser.lastError(), cut + QStringLiteral("struct S, begun at line 1"));
        QVERIFY(parser.lastFileCutOff());
        // A header alone, without a brace, also gives a struct, with no members. A caller
        // therefore has to look at the error and not at the presence of the struct.
        m = parser.parseFile(writeText(QStringLiteral("struct S\n")));
        QCOMPARE(m.structs.size(), 1);
        QVERIFY(m.structs.first().attributes.isEmpty());
        QCOMPARE(parser.lastError(), cut + QStringLiteral("struct S, begun at line 1"));
        // Here nothing is returned, because the open comment takes in the struct that follows it.
        // The error names the comment, not the struct.
        m = parser.parseFile(writeText(QStringLiteral("/** never closed\nstruct S\n{\n};\n")));
        QVERIFY(m.structs.isEmpty());
        QCOMPARE(parser.lastError(), cut + QStringLiteral("a comment, begun at line 1"));
        // The next file starts afresh.
        parser.parseFile(fixture(QStringLiteral("hello_key.idl")));
        QCOMPARE(parser.lastError(), QString());
        QVERIFY(!parser.lastFileCutOff());
    }

    void cutOffFiles_data()
    {
        QTest::addColumn<QString>("text");
        // Where the file is reported to end, after "the file ends inside "; empty when the
        // file is complete.
        QTest::addColumn<QString>("inside");
        // Both the module and the struct are open at the end. The innermost one is reported, as
        // the cut lies there.
        QTest::newRow("struct in a module") << "module m { struct S { long a; long b;"
                                            << "struct S, begun at line 1";
        // The struct is complete, so the module is the innermost open part and is reported with
        // the line of its own header.
        QTest::newRow("module") << "module m {\n  struct S { long a; };\n" << "module m, begun at line 1";
        QTest::newRow("nested module") << "module m {\n module n {\n  enum E { A, B };\n"
                                       << "module n, begun at line 2";
        // An open comment is reported even where all the declarations are complete, and a plain
        // block comment counts like a documentation block.
        QTest::newRow("block comment") << "module m { struct S { long a; }; };\n/* a\nb" << "a comment, begun at line 2";
        QTest::newRow("comment after a member") << "module m { struct S { long a; /**< the a"
                                                << "a comment, begun at line 1";
        QTest::newRow("declaration") << "module m { struct S { long a; }; };\r\n\r\ntypedef long"
                                     << "the declaration \"typedef long\", begun at line 3";
        QTest::newRow("member") << "module m {\n struct S {\n  long a;\n  long b\n" << "the declaration \"long b\", begun at line 4";
        QTest::newRow("annotated union") << "module m {\n @final\n union U switch (long) {\n case 1: long a;\n"
                                         << "union U, begun at line 2";
        QTest::newRow("complete") << "module m { struct S { long a; }; };\n// end" << "";
        // A missing semicolon after the last brace does not make the file incomplete.
        QTest::newRow("last brace without semicolon") << "module m { struct S { long a; }; }\n" << "";
        // Braces in the directive, the string, the character literal and the line comment are
        // unbalanced on purpose. Counting one of them would report this complete file as cut off.
        QTest::newRow("braces in literals and directives")
            << "#define OPEN {\nmodule m { const string K = \"{\"; const char C = '}';\n"
               "// {\nstruct S { long a; }; };\n"
            << "";
    }

    void cutOffFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, inside);
        IdlParser parser;
        const QList<ParsedModule> modules = parser.parseModules(writeText(text));
        // Even a file that is cut off gives at least one module, holding what could be read.
        QVERIFY(!modules.isEmpty());
        // The flag and the error text must go together: an empty expectation demands both a false
        // flag and an empty error.
        QCOMPARE(parser.lastFileCutOff(), !inside.isEmpty());
        QCOMPARE(parser.lastError(), inside.isEmpty() ? QString()
                                                      : QStringLiteral("Not read to its end: the file ends inside ") + inside);
    }

    // Calls the parser directly, because parseText would create the file and turn the expected
    // error into a warning.
    void missingFileAndReuse()
    {
        IdlParser parser;
        const QString missing = m_dir.filePath(QStringLiteral("missing.idl"));
        const ParsedModule m = parser.parseFile(missing);
        QCOMPARE(parser.lastError(), QStringLiteral("Cannot open file: ") + missing);
        // The path is filled in even on failure, while the name stays empty; that tells an
        // unreadable file from an empty one, whose package is named after the file.
        QCOMPARE(m.filePath, missing);
        QVERIFY(m.name.isEmpty());
        QVERIFY(m.structs.isEmpty());
        // The next file starts with a cleared error.
        parser.parseFile(fixture(QStringLiteral("hello_key.idl")));
        QCOMPARE(parser.lastError(), QString());
    }

    // Every line ends in a carriage return and a newline, which writeText keeps. The comparisons
    // fail if the carriage return is left on a name or at the end of a comment.
    void crlfLineEnds()
    {
        const ParsedModule m =
            parseText(QStringLiteral("module M\r\n{\r\n// doc\r\nstruct S\r\n{\r\nlong A_x; // c\r\n};\r\n};\r\n"));
        QCOMPARE(m.name, QStringLiteral("M"));
        QCOMPARE(m.structs.size(), 1);
        QCOMPARE(m.structs.first().comment, QStringLiteral("doc"));
        QCOMPARE(m.structs.first().attributes.first().comment, QStringLiteral("c"));
    }

    // Covers the mapping function by itself, apart from the reading of members.
    void mapPrimitiveType_data()
    {
        QTest::addColumn<QString>("idl");
        QTest::addColumn<QString>("mapped");
        // Raw C strings, because newRow takes its tag as one; the same text then serves as tag and
        // as input. Sized names map to themselves, so mapping a name twice changes nothing. "Long"
        // stays as it is, since the match is case-sensitive, and bounded strings and model types
        // pass through too.
        const QList<QPair<const char *, const char *>> rows = {
            {"double", "double"},           {"float", "float"},
            {"short", "int16"},             {"long", "int32"},
            {"boolean", "boolean"},         {"char", "char"},
            {"octet", "octet"},             {"string", "string"},
            {"unsigned long", "uint32"},    {"unsigned short", "uint16"},
            {"long long", "int64"},         {"unsigned long long", "uint64"},
            {"int8", "int8"},               {"uint8", "uint8"},
            {"int16", "int16"},             {"uint16", "uint16"},
            {"int32", "int32"},             {"uint32", "uint32"},
            {"int64", "int64"},             {"uint64", "uint64"},
            {"wchar", "wchar"},             {"wstring", "wstring"},
            {"long double", "long double"}, {"T_Int32", "T_Int32"},
            {"string<50>", "string<50>"},   {"Long", "Long"},
            {"T_Position", "T_Position"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.first) << QString::fromLatin1(row.first)
                                     << QString::fromLatin1(row.second);
    }

    void mapPrimitiveType()
    {
        QFETCH(QString, idl);
        QFETCH(QString, mapped);
        // Called on the class, without a parser object or a file, so the result depends on the
        // text alone.
        QCOMPARE(IdlParser::mapPrimitiveType(idl), mapped);
    }
};

// Provides a main function with a core application, so the tests run without a display. The moc
// output is included afterwards because a class with Q_OBJECT defined in a source file needs it in
// the same translation unit.
QTEST_GUILESS_MAIN(TestIdlParser)
#include "tst_idlparser.moc"
