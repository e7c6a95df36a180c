// The cascade of Format font settings over a graphic's levels, and the JSON keys of the fonts.

#include "model/FontCascade.h"

#include "TestSupport.h"
#include "model/FormatFonts.h"
#include "model/JsonDiagrams.h"
#include "model/RhapsodyDiagram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quillmar;

// The test table stores its cells by metatype, so DiagramFont needs one before it can be a column.
// The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(quillmar::DiagramFont)

namespace {

DiagramFont font(const QString &family, int size, bool bold = false, bool italic = false, bool underline = false)
{
    return {family, size, bold, italic, underline};
}

// Turns the five properties into one text, so that a failed comparison prints both fonts readably:
// Arial, 10, bold and italic give "Arial 10 bold italic".
QString describe(const DiagramFont &f)
{
    return QStringLiteral("%1 %2%3%4%5")
        .arg(f.family)
        .arg(f.pointSize)
        .arg(f.bold ? QStringLiteral(" bold") : QString(), f.italic ? QStringLiteral(" italic") : QString(),
             f.underline ? QStringLiteral(" underline") : QString());
}

} // namespace

class TestFontCascade : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void cascadeRules_data();
    void cascadeRules();
    void diagramWithoutFontsWritesNoFontKeys();
    void wrongFontValuesLeaveTheRecordOut_data();
    void wrongFontValuesLeaveTheRecordOut();
};

void TestFontCascade::init()
{
    test::failOnUnexpectedWarnings();
}

void TestFontCascade::cascadeRules_data()
{
    // Levels from the graphic outwards; each row sets properties on some of them.
    QTest::addColumn<QString>("metaclass");
    QTest::addColumn<QStringList>("graphic");
    QTest::addColumn<QStringList>("diagram");
    QTest::addColumn<QStringList>("package");
    QTest::addColumn<QStringList>("project");
    QTest::addColumn<DiagramFont>("name");
    const QStringList none;
    // With no setting at all the built-in font shows through: Tahoma 8, plain for a state but bold
    // for a package, as the next row expects.
    QTest::newRow("nothing anywhere, a state") << "State" << none << none << none << none << font("Tahoma", 8);
    QTest::newRow("nothing anywhere, a package") << "Package" << none << none << none << none << font("Tahoma", 8, true);
    // Each property is searched on its own, from the inside out. Weight 700 comes from the
    // graphic, size 10 from the diagram, which hides the package's 14, Arial from the package and
    // italic from the project.
    QTest::newRow("each property from its own level")
        << "State" << QStringList{"State|Font.Weight|700"} << QStringList{"State|Font.Size|10"}
        << QStringList{"State|Font.Font|Arial", "State|Font.Size|14"} << QStringList{"State|Font.Italic|1"}
        << font("Arial", 10, true, true);
    // Both weights stand on the diagram level and the more specific 400 wins over 700. It also
    // switches off the bold that a block's name has when no weight is set.
    QTest::newRow("the name's weight before the main one, on one level")
        << "Block" << none
        << QStringList{"Block|Font.Weight|700", "Block|Font.Weight@Child.NameCompartment@Name|400"} << none << none
        << font("Tahoma", 8, false);
    // The level counts before the precision of the key: the graphic's plain 400 beats the
    // diagram's 700, although the latter is meant for the name.
    QTest::newRow("an inner level's main weight before an outer name weight")
        << "Class" << QStringList{"Class|Font.Weight|400"}
        << QStringList{"Class|Font.Weight@Child.NameCompartment@Name|700"} << none << none << font("Tahoma", 8, false);
    // Here the metaclass counts before the level. Size 6 for Block on the outermost level beats
    // size 11 for Class on the diagram, and the name stays bold because no weight is given.
    QTest::newRow("block before class on every level")
        << "Block" << none << QStringList{"Class|Font.Size|11"} << none << QStringList{"Block|Font.Size|6"}
        << font("Tahoma", 6, true);
    QTest::newRow("another metaclass is not looked at")
        << "State" << none << QStringList{"Class|Font.Size|11", "Transition|Font.Font|Arial"} << none << none
        << font("Tahoma", 8);
    QTest::newRow("a label's setting is not the name's")
        << "State" << QStringList{"State|Font.Size@Label.Name|12"} << none << none << none << font("Tahoma", 8);
    // None of the graphic's values counts: a word or 0 as size, an empty weight, italic 2, a blank
    // family, an unrelated property. The search goes on outwards and finds size 9 on the diagram.
    QTest::newRow("values that set nothing")
        << "State" << QStringList{"State|Font.Size|big", "State|Font.Size|0", "State|Font.Weight|", "State|Font.Italic|2",
                                  "State|Font.Font|  ", "State|Font.Height|20"}
        << QStringList{"State|Font.Size|9"} << none << none << font("Tahoma", 9);
}

void TestFontCascade::cascadeRules()
{
    QFETCH(QString, metaclass);
    QFETCH(QStringList, graphic);
    QFETCH(QStringList, diagram);
    QFETCH(QStringList, package);
    QFETCH(QStringList, project);
    QFETCH(DiagramFont, name);
    // Each setting is "metaclass|property|value" and needs both bars, as parts 0 to 2 are read
    // unchecked. An empty value is fine: "State|Font.Weight|" still splits into three parts, the
    // last one empty.
    auto fill = [](FormatFonts &fonts, const QStringList &settings) {
        for (const QString &setting : settings) {
            const QStringList parts = setting.split(QLatin1Char('|'));
            fonts.add(parts.at(0), parts.at(1), parts.at(2));
        }
    };
    RhapsodyDiagram shown;
    fill(shown.formatFonts, diagram);
    DiagramItem item;
    item.type = QStringLiteral("CGIState");
    // The graphic's fonts are optional and have to be created before they are filled through the
    // dereference.
    item.formatFonts.emplace();
    fill(*item.formatFonts, graphic);
    // The graphic's own metaclass names its kind; without one, the kind given here.
    item.formatFonts->noteMetaclass(metaclass);
    shown.addItem(item);
    FormatFonts packageFonts;
    FormatFonts projectFonts;
    fill(packageFonts, package);
    fill(projectFonts, project);
    // The outer levels are passed nearest first, package before project; the diagram's and the
    // graphic's own settings travel inside shown. The item must have been added by now.
    FontCascade::apply(shown, {&packageFonts, &projectFonts}, {});
    QCOMPARE(describe(shown.items.first().nameFont()), describe(name));
}

void TestFontCascade::diagramWithoutFontsWritesNoFontKeys()
{
    // A diagram made without a file keeps the view's fonts and writes what it wrote before.
    RhapsodyDiagram diagram;
    diagram.name = QStringLiteral("Made here");
    DiagramItem item;
    item.id = QStringLiteral("i1");
    diagram.addItem(item);
    DiagramConnection connection;
    connection.id = QStringLiteral("c1");
    diagram.addConnection(connection);
    const QJsonObject object = JsonDiagrams::toJson(diagram, true, false);
    const QJsonObject itemObject = object.value(QStringLiteral("items")).toArray().first().toObject();
    const QJsonObject connectionObject = object.value(QStringLiteral("connections")).toArray().first().toObject();
    // The whole key list is compared, so any font key that slipped in would fail, whatever its
    // name.
    QCOMPARE(itemObject.keys(), (QStringList{"id", "kind"}));
    QCOMPARE(connectionObject.keys(), QStringList{"id"});
}

void TestFontCascade::wrongFontValuesLeaveTheRecordOut_data()
{
    // list picks the array that gets the faulty record, key names the font property, and value is
    // raw JSON, which is why the string in the first row keeps its quotes.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("text font not an object") << "items" << "textFont" << R"("Tahoma")";
    QTest::newRow("family a number") << "items" << "stereotypeFont" << R"({"family": 8})";
    QTest::newRow("size a fraction") << "connections" << "labelFont" << R"({"family": "Tahoma", "pointSize": 8.5})";
    QTest::newRow("size negative") << "connections" << "sourceRoleFont" << R"({"family": "Tahoma", "pointSize": -1})";
    QTest::newRow("bold a word") << "connections" << "targetMultiplicityFont" << R"({"family": "Tahoma", "bold": "yes"})";
}

void TestFontCascade::wrongFontValuesLeaveTheRecordOut()
{
    QFETCH(QString, list);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Only the second record of the chosen list gets the extra property. For the first row, item b
    // becomes {"id": "b", "kind": "block" , "textFont": "Tahoma"} while connection d stays plain.
    const QByteArray text = QStringLiteral(R"({"name": "D", "diagramType": "Block Definition Diagram",
        "items": [{"id": "a", "kind": "block"}, {"id": "b", "kind": "block" %1}],
        "connections": [{"id": "c"}, {"id": "d" %2}]})")
                                .arg(list == u"items" ? QStringLiteral(", \"%1\": %2").arg(key, value) : QString(),
                                     list == u"connections" ? QStringLiteral(", \"%1\": %2").arg(key, value) : QString())
                                .toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    QVERIFY(document.isObject());
    QStringList problems;
    // A wrong font does not fail the whole diagram: it is still returned, and the complaint goes
    // to the problems list.
    const RhapsodyDiagram::Ptr diagram = JsonDiagrams::fromJson(document.object(), problems);
    QVERIFY(diagram);
    const QString noun = list == u"items" ? QStringLiteral("item") : QStringLiteral("connection");
    QCOMPARE(problems, QStringList{QStringLiteral("diagram \"D\": %1 2 left out: \"%2\" is not a font (family, "
                                                  "pointSize, bold, italic, underline)")
                                       .arg(noun, key)});
    // Two items and two connections went in and the faulty record alone is dropped, which leaves
    // three.
    QCOMPARE(diagram->items.size() + diagram->connections.size(), 3);
}

QTEST_GUILESS_MAIN(TestFontCascade)
#include "tst_fontcascade.moc"
