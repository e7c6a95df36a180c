// The fonts of the texts a file draws: Format settings on the graphic, its diagram, its
// packages and the project, each property taken from the first level that sets it, the tool's
// default where none does; kept through a JSON save and open.

#include "parser/ProjectLoader.h"

#include "TestSupport.h"
#include "model/JsonDiagrams.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/RhapsodyXmlParser.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quillmar;

Q_DECLARE_METATYPE(quillmar::DiagramFont)

namespace {

// Settings on the project (CRLF), a package and the package it nests (each its own file, LF),
// diagrams whose records stand before and after their graphics, single graphics; property
// containers with and without their <size>.
const QString kFonts = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/fonts/Fonts.rpyx");
const QString kInner = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/fonts/Fonts_rpy/Inner.sbsx");
const QString kSequence = QStringLiteral(QUILLMAR_FIXTURES "/rhapsody/fonts/Sequence.sbsx");

DiagramFont font(const QString &family, int size, bool bold = false, bool italic = false, bool underline = false)
{
    return {family, size, bold, italic, underline};
}

QString describe(const DiagramFont &f)
{
    return QStringLiteral("%1 %2%3%4%5")
        .arg(f.family)
        .arg(f.pointSize)
        .arg(f.bold ? QStringLiteral(" bold") : QString(), f.italic ? QStringLiteral(" italic") : QString(),
             f.underline ? QStringLiteral(" underline") : QString());
}

void collectDiagrams(const RhapsodySubsystem::Ptr &package, QList<RhapsodyDiagram::Ptr> &out)
{
    out += package->diagrams;
    for (const auto &nested : std::as_const(package->subsystems))
        collectDiagrams(nested, out);
}

QList<RhapsodyDiagram::Ptr> allDiagrams(const RhapsodyProject &project)
{
    QList<RhapsodyDiagram::Ptr> out = project.diagrams;
    for (const auto &package : project.subsystems)
        collectDiagrams(package, out);
    return out;
}

RhapsodyDiagram::Ptr diagramNamed(const QList<RhapsodyDiagram::Ptr> &diagrams, const QString &name)
{
    for (const auto &diagram : diagrams) {
        if (diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// A box by its name, a note or free text by its text.
const DiagramItem *itemShowing(const RhapsodyDiagram &diagram, const QString &text)
{
    for (const DiagramItem &item : diagram.items) {
        if (item.label == text || item.text == text)
            return &item;
    }
    return nullptr;
}

const DiagramConnection *connectionWithId(const RhapsodyDiagram &diagram, const QString &id)
{
    for (const DiagramConnection &connection : diagram.connections) {
        if (connection.id == id)
            return &connection;
    }
    return nullptr;
}

QString fontsId(const char *last)
{
    return QStringLiteral("6f0e0000-0000-4000-8000-0000000000") + QLatin1String(last);
}

} // namespace

class TestImportFonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void nameFonts_data();
    void nameFonts();
    void lineFonts_data();
    void lineFonts();
    void sameFontsOnEveryThreadCount();
    void packageFileAloneHasItsOwnLevels();
    void sequenceDiagramFonts();
    void fontsSurviveJson();

private:
    RhapsodyProject::Ptr load(int threads = 1);
    QTemporaryDir m_dir;
};

void TestImportFonts::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_dir));
}

void TestImportFonts::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

RhapsodyProject::Ptr TestImportFonts::load(int threads)
{
    ProjectLoader loader;
    loader.setLoadThreads(threads);
    if (!loader.loadProject(kFonts)) {
        qDebug() << loader.status().errors;
        return nullptr;
    }
    return loader.project();
}

void TestImportFonts::nameFonts_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DiagramFont>("expected");
    // The diagram's record comes after its graphics. No level sets Block: the diagram's Class.
    QTest::newRow("block, Class setting only") << "Blocks" << "Pump" << font("Tahoma", 8, true);
    QTest::newRow("block, own size only") << "Blocks" << "Valve" << font("Tahoma", 9, true);
    QTest::newRow("block, own weight only") << "Blocks" << "Tank" << font("Tahoma", 8, false);
    // Font.Height is ignored; the own family and size come first.
    QTest::newRow("block, own family and size") << "Blocks" << "Filter" << font("Arial", 11, true);
    QTest::newRow("class, own name weight and underline") << "Blocks" << "Gear" << font("Tahoma", 8, false, false, true);
    // m_style ("Arial; 10 1 1") says nothing: no level sets Note.
    QTest::newRow("note, no setting at any level") << "Blocks" << "Pumps run in pairs." << font("Tahoma", 8);
    // The inner package's size, the outer package's family.
    QTest::newRow("state, from both packages") << "Cycle" << "Idle" << font("Calibri Light", 7);
    QTest::newRow("state, own weight") << "Cycle" << "Running" << font("Calibri Light", 7, true);
    // A family escaped in the file's code page (932).
    QTest::newRow("free text, Shift-JIS family") << "Cycle" << "Cycle of the press"
                                                 << font(QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"), 8);
    QTest::newRow("use case, the default") << "Uses" << "Run Cycle" << font("Tahoma", 8, true);
    // The project's Actor setting; a size the General subject gives is no font.
    QTest::newRow("actor, from the project") << "Uses" << "Operator" << font("Tahoma", 12, false);
}

void TestImportFonts::nameFonts()
{
    QFETCH(QString, diagram);
    QFETCH(QString, text);
    QFETCH(DiagramFont, expected);
    const RhapsodyProject::Ptr project = load();
    QVERIFY(project);
    const RhapsodyDiagram::Ptr shown = diagramNamed(allDiagrams(*project), diagram);
    QVERIFY(shown);
    const DiagramItem *item = itemShowing(*shown, text);
    QVERIFY2(item, qPrintable(text));
    QCOMPARE(describe(item->nameFont()), describe(expected));
    // Other texts of the box are never bold by default.
    QCOMPARE(item->textFont.family, expected.family);
    QCOMPARE(item->stereotypeFont.pointSize, expected.pointSize);
}

void TestImportFonts::lineFonts_data()
{
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<QString>("id");
    QTest::addColumn<DiagramFont>("label");
    QTest::addColumn<DiagramFont>("stereotype");
    QTest::addColumn<DiagramFont>("sourceRole");
    QTest::addColumn<DiagramFont>("targetRole");
    // Its own @Label settings before the diagram's main one.
    QTest::newRow("association") << "Blocks" << fontsId("26") << font("Tahoma", 10) << font("Tahoma", 7)
                                 << font("Tahoma", 7, false, true) << font("Tahoma", 7);
    // A packed family is its part before the first %00; the project's family is not reached.
    QTest::newRow("transition, own packed family") << "Cycle" << fontsId("54") << font("Tahoma", 9)
                                                   << font("Tahoma", 9) << font("Tahoma", 9) << font("Tahoma", 9);
    QTest::newRow("transition, the project's family")
        << "Cycle" << fontsId("55") << font("Times New Roman", 9) << font("Times New Roman", 9)
        << font("Times New Roman", 9) << font("Times New Roman", 9);
}

void TestImportFonts::lineFonts()
{
    QFETCH(QString, diagram);
    QFETCH(QString, id);
    QFETCH(DiagramFont, label);
    QFETCH(DiagramFont, stereotype);
    QFETCH(DiagramFont, sourceRole);
    QFETCH(DiagramFont, targetRole);
    const RhapsodyProject::Ptr project = load();
    QVERIFY(project);
    const RhapsodyDiagram::Ptr shown = diagramNamed(allDiagrams(*project), diagram);
    QVERIFY(shown);
    const DiagramConnection *line = connectionWithId(*shown, id);
    QVERIFY(line);
    QCOMPARE(describe(line->labelFont), describe(label));
    QCOMPARE(describe(line->stereotypeFont), describe(stereotype));
    QCOMPARE(describe(line->sourceRoleFont), describe(sourceRole));
    QCOMPARE(describe(line->targetRoleFont), describe(targetRole));
    QCOMPARE(describe(line->sourceMultiplicityFont), describe(stereotype));
    QCOMPARE(describe(line->targetMultiplicityFont), describe(stereotype));
}

void TestImportFonts::sameFontsOnEveryThreadCount()
{
    // Package files read on workers: their packages' and the project's settings still reach
    // every graphic.
    const RhapsodyProject::Ptr serial = load(1);
    test::resetProcessState();
    const RhapsodyProject::Ptr parallel = load(3);
    QVERIFY(serial && parallel);
    const QList<RhapsodyDiagram::Ptr> a = allDiagrams(*serial);
    const QList<RhapsodyDiagram::Ptr> b = allDiagrams(*parallel);
    QCOMPARE(a.size(), 3);
    QCOMPARE(b.size(), a.size());
    int fonts = 0;
    for (qsizetype d = 0; d < a.size(); ++d) {
        QCOMPARE(b.at(d)->items.size(), a.at(d)->items.size());
        for (qsizetype i = 0; i < a.at(d)->items.size(); ++i) {
            const DiagramItem &x = a.at(d)->items.at(i);
            QVERIFY2(x.nameFont().isSet(), qPrintable(x.id));
            QCOMPARE(describe(b.at(d)->items.at(i).nameFont()), describe(x.nameFont()));
            ++fonts;
        }
        QCOMPARE(b.at(d)->connections.size(), a.at(d)->connections.size());
        for (qsizetype i = 0; i < a.at(d)->connections.size(); ++i) {
            QVERIFY(a.at(d)->connections.at(i).labelFont.isSet());
            QCOMPARE(describe(b.at(d)->connections.at(i).labelFont), describe(a.at(d)->connections.at(i).labelFont));
            ++fonts;
        }
    }
    QCOMPARE(fonts, 15);
}

void TestImportFonts::packageFileAloneHasItsOwnLevels()
{
    // Read alone, the file knows its own package only: the outer package's family and the
    // project's come with the whole load.
    RhapsodyXmlParser parser;
    RhapsodySubsystem::Ptr package;
    const ParseResult result = parser.parsePackageFile(kInner, package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    const RhapsodyDiagram::Ptr cycle = diagramNamed(package->diagrams, QStringLiteral("Cycle"));
    QVERIFY(cycle);
    QCOMPARE(describe(itemShowing(*cycle, QStringLiteral("Idle"))->nameFont()), describe(font("Tahoma", 7)));
    QCOMPARE(describe(connectionWithId(*cycle, fontsId("55"))->labelFont), describe(font("Tahoma", 9)));
}

void TestImportFonts::sequenceDiagramFonts()
{
    RhapsodyXmlParser parser;
    RhapsodySubsystem::Ptr package;
    const ParseResult result = parser.parsePackageFile(kSequence, package);
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    QCOMPARE(package->diagrams.size(), 1);
    const RhapsodyDiagram &diagram = *package->diagrams.first();
    // Heads: the diagram's InstanceLine weight for the name, one column's own size; the actor's
    // column is an EnvironmentLine, which the diagram does not set.
    QCOMPARE(describe(itemShowing(diagram, QStringLiteral("ctl:Controller"))->nameFont()),
             describe(font("Tahoma", 10, true)));
    QCOMPARE(describe(itemShowing(diagram, QStringLiteral(":Gripper"))->nameFont()), describe(font("Tahoma", 8, true)));
    QCOMPARE(describe(itemShowing(diagram, QStringLiteral(":Operator"))->nameFont()), describe(font("Tahoma", 8)));
    // Messages: @Label.Msc_Message_Name of the diagram before its main size, one message's own
    // family for all its texts; the reply is a ReplyMessage, which the diagram does not set.
    QStringList labels;
    for (const DiagramConnection &message : diagram.connections) {
        labels << message.label + QStringLiteral(": ") + describe(message.labelFont) + QStringLiteral(" / ")
                + describe(message.stereotypeFont);
    }
    QCOMPARE(labels, (QStringList{"3. Grip(force, 3): Arial 9 / Arial 8", "7. Ack(done): Tahoma 9 / Tahoma 8",
                                  "1. Start(Pickup): Tahoma 9 / Tahoma 8", "5. Log(): Tahoma 9 / Tahoma 8",
                                  "2. SelfCheck(): Tahoma 9 / Tahoma 8", "6. Spawn(): Tahoma 9 / Tahoma 8",
                                  "4. Grip(CLOSED): Tahoma 8 / Tahoma 8"}));
}

void TestImportFonts::fontsSurviveJson()
{
    const RhapsodyProject::Ptr project = load();
    QVERIFY(project);
    int compared = 0;
    for (const RhapsodyDiagram::Ptr &diagram : allDiagrams(*project)) {
        QStringList problems;
        const RhapsodyDiagram::Ptr back = JsonDiagrams::fromJson(JsonDiagrams::toJson(*diagram, true, true), problems);
        QVERIFY(back);
        QCOMPARE(problems, QStringList());
        QCOMPARE(back->items.size(), diagram->items.size());
        for (qsizetype i = 0; i < diagram->items.size(); ++i) {
            const DiagramItem &a = diagram->items.at(i);
            const DiagramItem &b = back->items.at(i);
            QCOMPARE(describe(b.nameFont()), describe(a.nameFont()));
            QCOMPARE(describe(b.textFont), describe(a.textFont));
            QCOMPARE(describe(b.stereotypeFont), describe(a.stereotypeFont));
            ++compared;
        }
        QCOMPARE(back->connections.size(), diagram->connections.size());
        for (qsizetype i = 0; i < diagram->connections.size(); ++i) {
            const DiagramConnection &a = diagram->connections.at(i);
            const DiagramConnection &b = back->connections.at(i);
            QCOMPARE(describe(b.labelFont), describe(a.labelFont));
            QCOMPARE(describe(b.stereotypeFont), describe(a.stereotypeFont));
            QCOMPARE(describe(b.sourceRoleFont), describe(a.sourceRoleFont));
            QCOMPARE(describe(b.targetRoleFont), describe(a.targetRoleFont));
            QCOMPARE(describe(b.sourceMultiplicityFont), describe(a.sourceMultiplicityFont));
            QCOMPARE(describe(b.targetMultiplicityFont), describe(a.targetMultiplicityFont));
            ++compared;
        }
    }
    QCOMPARE(compared, 15);
}

QTEST_GUILESS_MAIN(TestImportFonts)
#include "tst_importfonts.moc"
