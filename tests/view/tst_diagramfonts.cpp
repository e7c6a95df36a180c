// Texts where a file places them, drawn in the file's fonts: the declared family as an
// installed one of the same metrics, the size in pixels; names whole where they fit, wrapped at
// the best place where not, a use case's lines within its ellipse, "…" only where the lines run
// out of the box. Diagram records are built here with their fonts set, as the reader gives them.

#include "view/DiagramFonts.h"

#include "TestSupport.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyActor.h"
#include "model/RhapsodyUseCase.h"
#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "view/FittedText.h"
#include "view/LifelineItem.h"
#include "view/MessageItem.h"
#include "view/ScenePicture.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"
#include "view/UseCaseItem.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <tuple>

using namespace quillmar;

namespace {

// The family the tests expect wherever a file names Tahoma, Arial or a family the machine lacks.
// initTestCase refuses to run without it, since every width measured below comes from it.
const QString kLiberation = QStringLiteral("Liberation Sans");
// One character, U+2026: a name cut with three separate dots would not pass the endsWith checks.
const QChar kEllipsis(0x2026);

// Italic and underline keep the record's defaults; the mapping test sets them itself on the
// result.
DiagramFont fileFont(const QString &family, int pointSize, bool bold = false)
{
    DiagramFont font;
    font.family = family;
    font.pointSize = pointSize;
    font.bold = bold;
    return font;
}

// The font a box name in Tahoma 8 is drawn in: Liberation Sans at 11 px.
QFont tahoma8(bool bold)
{
    // Built by hand rather than through diagramFont, so the expected widths do not depend on the
    // code under test. 8 pt at 96 dpi is 8 * 96 / 72 = 10.67, rounded to 11 px.
    QFont font(kLiberation);
    font.setPixelSize(11);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // diagramFont turns kerning off too, as the mapping test checks. With it on here, a name's
    // measured width could differ from the width the items fit it to, and boxes sized to half a
    // pixel would be wrong.
    font.setKerning(false);
    return font;
}

// The block font of views without a file: bold, 10 pt.
QFont oldBlockFont()
{
    // No family is named, so this is the application's default and its exact widths vary between
    // machines. It serves only to show that a name would be too wide in it, never for an exact
    // figure.
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPointSizeF(10);
    return font;
}

// Only the name's font is the caller's choice. The other two are fixed and differ in size, 8 pt
// (11 px) for texts and 7 pt (9 px) for stereotypes, so a test can tell which of them an item
// took.
DiagramItem graphic(const QString &id, const QString &name, const QRectF &rect, const DiagramFont &font)
{
    DiagramItem item;
    item.id = id;
    item.label = name;
    item.rect = rect;
    item.setNameFont(font);
    item.textFont = fileFont(QStringLiteral("Tahoma"), 8);
    item.stereotypeFont = fileFont(QStringLiteral("Tahoma"), 7);
    return item;
}

// A block drawn at the file's size, its texts in the graphic's fonts.
BlockItem *fileBlock(const QString &name, const QSizeF &size, const DiagramFont &font)
{
    // The caller owns the block until a scene takes it: the measuring tests hold it in a
    // unique_ptr, namesPicture passes it to its scene with addItem.
    auto *block = new BlockItem(name);
    block->setSize(size);
    block->setFileFonts(graphic(QStringLiteral("b"), name, QRectF(QPointF(), size), font));
    return block;
}

// Box size whose text area (box less 4 px each side) is just wider than `text` in `font`.
QSizeF boxFor(const QString &text, const QFont &font, int lines)
{
    const QFontMetricsF metrics(font);
    // The half pixel absorbs rounding in the sum of advances yet is less than a letter takes at 11
    // px, so `text` fits and one more letter does not. In height, three lines leave 1 px over
    // inside the margins, too little for a fourth.
    return QSizeF(metrics.horizontalAdvance(text) + 8 + 0.5, lines * metrics.height() + 8 + 1);
}

// Matches by dynamic_cast, so classes derived from T are found as well and the items need no
// type() of their own. The scene keeps ownership; the pointers hold only as long as its items do.
template <typename T>
QList<T *> itemsOf(const QGraphicsScene &scene)
{
    QList<T *> found;
    // items() also returns children, which is how labels that hang on another item are found.
    // Ascending order runs from the bottom of the stack up, so callers that need a certain item
    // look for it by name.
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (auto *typed = dynamic_cast<T *>(item))
            found.append(typed);
    }
    return found;
}

// The point lies inside the ellipse drawn in `rect` (on it counts).
bool insideEllipse(const QRectF &rect, const QPointF &point)
{
    // Half axes. `rect` must have a width and a height, as both are divided by below.
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    const double dx = (point.x() - rect.center().x()) / a;
    const double dy = (point.y() - rect.center().y()) / b;
    // The sum is 1 on the curve itself. For a = 50 and b = 20, the point 30 right and 16 below the
    // centre gives 0.36 + 0.64 = 1 and counts as inside; the small margin keeps rounding from
    // throwing such a point out.
    return dx * dx + dy * dy <= 1.0 + 1e-9;
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the rows
// which the slot of the same name without that ending reads by column name. The tests read the
// items' own fields and fitted lines, so a wrong font or break shows as a value and not only in a
// picture.
class TestDiagramFonts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mapping_data();
    void mapping();
    void unsetKeepsTheViewsFont();
    void nameWholeInTheFilesFont();
    void breakPoints_data();
    void breakPoints();
    void ellipsisOnlyWhereHeightRunsOut_data();
    void ellipsisOnlyWhereHeightRunsOut();
    void stateNameBesideItsLines_data();
    void stateNameBesideItsLines();
    void useCaseLinesWithinTheEllipse_data();
    void useCaseLinesWithinTheEllipse();
    void sceneTextsInTheFilesFonts();
    void rolesAndMultiplicitiesInTheFilesFonts();
    void useCaseViewInTheFilesFonts();
    void namesPicture();

private:
    // A member, so that the directory outlives all the tests that run in the environment set up on
    // it; it is removed with the object.
    QTemporaryDir m_home;
};

// Runs once before the tests. If a check here fails, Qt Test runs none of the tests, so a missing
// font gives one clear message instead of a row of wrong widths.
void TestDiagramFonts::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    // The machine draws the files' Tahoma and Arial with it (scripts/setup installs it).
    QVERIFY2(QFontDatabase::hasFamily(kLiberation), "fonts-liberation2 is not installed");
}

// Qt Test calls this before every test function and again before every data row, so no row starts
// with state an earlier one left behind.
void TestDiagramFonts::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
}

// The pixel sizes follow from points * 96 / 72, rounded to the nearest: 7 pt is 9.33 and gives 9,
// 10 pt is 13.33 and gives 13, 11 pt is 14.67 and gives 15. Sizes such as 6, 9 and 300 pt come out
// whole.
void TestDiagramFonts::mapping_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QString>("drawnFamily");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("Tahoma 8") << "Tahoma" << 8 << false << false << false << kLiberation << 11;
    QTest::newRow("Tahoma 8 bold") << "Tahoma" << 8 << true << false << false << kLiberation << 11;
    // The name is matched without regard to case.
    QTest::newRow("tahoma in any case") << "TAHOMA" << 9 << false << false << false << kLiberation << 12;
    QTest::newRow("Arial 10") << "Arial" << 10 << false << false << false << kLiberation << 13;
    QTest::newRow("7 pt rounds down") << "Tahoma" << 7 << false << false << false << kLiberation << 9;
    QTest::newRow("6 pt") << "Tahoma" << 6 << false << false << false << kLiberation << 8;
    QTest::newRow("11 pt rounds up") << "Arial" << 11 << true << false << false << kLiberation << 15;
    QTest::newRow("14 pt") << "Tahoma" << 14 << false << false << false << kLiberation << 19;
    QTest::newRow("underlined") << "Tahoma" << 8 << false << false << true << kLiberation << 11;
    QTest::newRow("italic") << "Tahoma" << 8 << false << true << false << kLiberation << 11;
    // A family the machine has is drawn as itself (scripts/setup installs DejaVu).
    QTest::newRow("installed family") << "DejaVu Sans" << 9 << false << false << false << "DejaVu Sans" << 12;
    // A family the machine lacks goes to Liberation Sans and not to whatever the system would
    // pick, so a diagram has the same widths on every machine.
    QTest::newRow("family not installed") << "Calibri Light Quillmar" << 8 << false << false << false << kLiberation
                                          << 11;
    // A name with escapes is no special case: it matches no installed family and ends like the row
    // above.
    QTest::newRow("escaped bytes") << "%82l%82r %83S%83V%83b%83N" << 8 << false << false << false << kLiberation
                                   << 11;
    // Zero and negative sizes must not reach QFont, which accepts only pixel sizes above zero; 8
    // pt stands in for them.
    QTest::newRow("no size: the tool's 8 pt") << "Tahoma" << 0 << false << false << false << kLiberation << 11;
    QTest::newRow("negative size: the tool's 8 pt") << "Tahoma" << -5 << false << false << false << kLiberation << 11;
    // The largest int: multiplied by 96 in int arithmetic it would overflow, so the limit has to
    // come before the conversion. 300 * 96 / 72 = 400.
    QTest::newRow("absurd size kept to 300 pt") << "Tahoma" << 2147483647 << false << false << false << kLiberation
                                                << 400;
}

void TestDiagramFonts::mapping()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(QString, drawnFamily);
    QFETCH(int, pixelSize);
    // Only rows that expect another family than Liberation Sans can be skipped; that one has been
    // made sure of in initTestCase.
    if (drawnFamily != kLiberation && !QFontDatabase::hasFamily(drawnFamily))
        QSKIP("the installed family of this row is missing");

    DiagramFont file = fileFont(family, pointSize, bold);
    file.italic = italic;
    file.underline = underline;
    // The second argument is the font to keep where the file sets none. Its family and 10 pt size
    // differ from what the rows expect, so a value taken from it by mistake fails the comparison.
    const QFont font = diagramFont(file, QFont(QStringLiteral("Sans Serif"), 10));
    QCOMPARE(font.family(), drawnFamily);
    // QFont answers -1 here when its size was set in points, so this also shows that the size was
    // set in pixels and does not vary with the screen's resolution.
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight(), bold ? QFont::Bold : QFont::Normal);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    QVERIFY(!font.kerning());
    // What is drawn is that family indeed, not a fallback.
    QCOMPARE(QFontInfo(font).family(), drawnFamily);
}

void TestDiagramFonts::unsetKeepsTheViewsFont()
{
    // Bold and italic on purpose: if only the family and size were carried over, the comparison of
    // the whole font would fail.
    QFont own(QStringLiteral("Sans Serif"), 10, QFont::Bold);
    own.setItalic(true);
    QCOMPARE(diagramFont(DiagramFont(), own), own);
    // A record without fonts (a view from the model, a converted project) keeps every item's own.
    auto *block = new BlockItem(QStringLiteral("Engine"));
    // Taken before setFileFonts, so the font is compared with what this very block had, and the
    // test need not know what the view's default is.
    const QFont name = block->m_nameFont;
    block->setSize(QSizeF(120, 60));
    block->setFileFonts(DiagramItem());
    QCOMPARE(block->m_nameFont, name);
    delete block;
    // The state has a second font, for its action lines, set apart from the name's; an empty
    // record must leave both alone.
    StateItem state(QStringLiteral("Idle"), 0);
    const QFont stateName = state.m_nameFont;
    const QFont actions = state.m_actionFont;
    state.setFileFonts(DiagramItem());
    QCOMPARE(state.m_nameFont, stateName);
    QCOMPARE(state.m_actionFont, actions);
}

void TestDiagramFonts::nameWholeInTheFilesFont()
{
    // Wider than the box in the old bold 10 pt, within it in the file's Tahoma 8 bold.
    const QString name = QStringLiteral("VehicleSpeedController");
    const QSizeF size = boxFor(name, tahoma8(true), 3);
    // Guards the test itself: were the name to fit in the old font as well, the check for one
    // whole line would pass even if the file's font were ignored.
    QVERIFY(QFontMetricsF(oldBlockFont()).horizontalAdvance(name) > size.width() - 8);
    std::unique_ptr<BlockItem> block(fileBlock(name, size, fileFont(QStringLiteral("Tahoma"), 8, true)));
    QCOMPARE(block->m_nameFont.pixelSize(), 11);
    QCOMPARE(block->m_shownName, QStringList{name});
    // The box stays as large as the file drew it; the name is fitted to the box and never the box
    // to the name.
    QCOMPARE(block->m_rect.size(), size);

    // A state the same: its name area holds the name on one line.
    StateItem state(name, 0);
    // The size goes straight into m_fileSize, since the graphic passed below has an empty rect. A
    // state's name area is 16 px narrower than its box, against 8 px for a block, and the half
    // pixel is again for rounding.
    state.m_fileSize = QSizeF(QFontMetricsF(tahoma8(false)).horizontalAdvance(name) + 16 + 0.5, 40);
    state.setFileFonts(graphic(QStringLiteral("s"), name, QRectF(), fileFont(QStringLiteral("Tahoma"), 8)));
    QVERIFY(QFontMetricsF(oldBlockFont()).horizontalAdvance(name) > state.nameArea().width());
    QCOMPARE(state.shownName(), QStringList{name});
    QCOMPARE(state.toolTip(), name);
}

// What the rows pin down: a break after "_", ":" or a change of case or from digits to letters
// leaves the separator at the end of the upper line, while a space at the break is dropped from
// both lines.
void TestDiagramFonts::breakPoints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fitting"); // the text area is just wider than this
    QTest::addColumn<QStringList>("lines");

    // Each box is wide enough for more than the first line: a break anywhere would split a word.
    QTest::newRow("camel case") << "FrictionWheelState" << "FrictionWheelSt" << QStringList{"FrictionWheel", "State"};
    // Of the two underscores that fit, the later one is taken, so the first line is as full as a
    // good break allows.
    QTest::newRow("underscores") << "SENSOR_STAND_BY" << "SENSOR_STAND_B" << QStringList{"SENSOR_STAND_", "BY"};
    // The area would hold "Edit_Tenants for_", and breaking at that later underscore would fill
    // the line better; the space wins although it comes earlier.
    QTest::newRow("spaces before underscores")
        << "Edit_Tenants for_m" << "Edit_Tenants for_" << QStringList{"Edit_Tenants", "for_m"};
    QTest::newRow("letters and digits") << "Sensor42Input" << "Sensor42In" << QStringList{"Sensor42", "Input"};
    // Both "." and ":" lie within the width; the break goes to the later one, so "owner.part:"
    // stays together.
    QTest::newRow("path") << "owner.part:Type" << "owner.part:Ty" << QStringList{"owner.part:", "Type"};
    // No case change, digit or separator to break at, so the line takes as many letters as fit,
    // "Autonomou", and the rest follows without a hyphen.
    QTest::newRow("inside a word only where nothing else fits")
        << "Autonomously" << "Autonomou" << QStringList{"Autonomou", "sly"};
    // Each line is fitted afresh to the same width: "LeftFrontWhee" fits, so the break falls back
    // to "LeftFront"; then "WheelSpeed" is taken from what is left, and "Sensor" remains. The box
    // is three lines high, so nothing is cut.
    QTest::newRow("three lines") << "LeftFrontWheelSpeedSensor" << "LeftFrontWhee"
                                 << QStringList{"LeftFront", "WheelSpeed", "Sensor"};
}

void TestDiagramFonts::breakPoints()
{
    QFETCH(QString, name);
    QFETCH(QString, fitting);
    QFETCH(QStringList, lines);
    const QFont font = tahoma8(true);
    // Three lines high in every row, so that height never forces a cut and only the choice of the
    // break is tested.
    const QSizeF size = boxFor(fitting, font, 3);
    // The name is wider than its box.
    QVERIFY(QFontMetricsF(font).horizontalAdvance(name) > size.width() - 8);
    std::unique_ptr<BlockItem> block(fileBlock(name, size, fileFont(QStringLiteral("Tahoma"), 8, true)));
    QCOMPARE(block->m_shownName, lines);
    // Measured in the font the block holds, not in the test's own, so the lines are shown to fit
    // as they will be drawn.
    for (const QString &line : std::as_const(block->m_shownName))
        QVERIFY2(QFontMetricsF(block->m_nameFont).horizontalAdvance(line) <= size.width() - 8, qPrintable(line));
    QCOMPARE(block->m_rect.size(), size);
    // The tooltip keeps the whole name.
    QCOMPARE(block->toolTip(), name);
}

// The same name and width in both rows; only the height decides whether the rest of the name gets
// a second line or an ellipsis.
void TestDiagramFonts::ellipsisOnlyWhereHeightRunsOut_data()
{
    QTest::addColumn<int>("heightInLines");
    QTest::addColumn<bool>("cut");
    QTest::newRow("two lines hold it") << 2 << false;
    QTest::newRow("one line") << 1 << true;
}

void TestDiagramFonts::ellipsisOnlyWhereHeightRunsOut()
{
    QFETCH(int, heightInLines);
    QFETCH(bool, cut);
    const QString name = QStringLiteral("AutonomousDrivingState");
    const QFont font = tahoma8(false);
    const QFontMetricsF metrics(font);
    StateItem state(name, 0);
    // Two states of a chart that differ only in the end of their names stay apart.
    state.m_fileSize = QSizeF(metrics.horizontalAdvance(QStringLiteral("AutonomousDri")) + 16 + 0.5,
                              heightInLines * metrics.height() + 4 + 0.5);
    state.setFileFonts(graphic(QStringLiteral("s"), name, QRectF(), fileFont(QStringLiteral("Tahoma"), 8)));
    const QStringList shown = state.shownName();
    QCOMPARE(shown.size(), heightInLines);
    // Checked both ways: the ellipsis must be there when the name is cut and must be absent when
    // two lines hold all of it.
    QCOMPARE(shown.last().endsWith(kEllipsis), cut);
    if (!cut)
        QCOMPARE(shown, (QStringList{"Autonomous", "DrivingState"}));
    // In the cut row this includes the ellipsis, so room for it has to be made by dropping
    // letters.
    for (const QString &line : shown)
        QVERIFY(metrics.horizontalAdvance(line) <= state.nameArea().width());
    QCOMPARE(state.toolTip(), name);
}

// One line of the height always goes to the entry line: of three lines the name gets two, of two
// it gets one and is cut.
void TestDiagramFonts::stateNameBesideItsLines_data()
{
    QTest::addColumn<int>("heightInLines");
    QTest::addColumn<int>("nameLines");
    QTest::addColumn<bool>("cut");
    // Room for the name's two lines and the entry line; then for one name line only.
    QTest::newRow("name whole") << 3 << 2 << false;
    QTest::newRow("name cut") << 2 << 1 << true;
}

void TestDiagramFonts::stateNameBesideItsLines()
{
    // A state with an entry line: its name takes the lines it needs of those the entry line
    // leaves, and the entry line stays whole.
    QFETCH(int, heightInLines);
    QFETCH(int, nameLines);
    QFETCH(bool, cut);
    const QString name = QStringLiteral("AutonomousDrivingState");
    const QFont font = tahoma8(false);
    // One set of metrics serves for the name and the entry line, because the graphic's name font
    // and text font are both Tahoma 8 regular, 11 px.
    const QFontMetricsF metrics(font);
    StateItem state(name, 0);
    state.m_entryAction = QStringLiteral("go();");
    // 14 px besides the lines, where a state with a name alone needs 4: the lines below the name
    // take 10 px more of their own.
    state.m_fileSize = QSizeF(metrics.horizontalAdvance(QStringLiteral("AutonomousDri")) + 16 + 0.5,
                              heightInLines * metrics.height() + 14 + 0.5);
    state.setFileFonts(graphic(QStringLiteral("s"), name, QRectF(), fileFont(QStringLiteral("Tahoma"), 8)));
    const QStringList shown = state.shownName();
    QCOMPARE(shown.size(), nameLines);
    QCOMPARE(shown.last().endsWith(kEllipsis), cut);
    if (!cut)
        QCOMPARE(shown, (QStringList{"Autonomous", "DrivingState"}));
    const QStringList lines = state.actionLines();
    QCOMPARE(lines.size(), 1);
    const QRectF below = state.linesArea();
    // Fitting the entry line to the area it is drawn in must give it back unchanged, neither
    // wrapped nor cut.
    QCOMPARE(FittedText::fit(lines.first(), state.m_actionFont, below.width(), below.height()).lines,
             lines);
    // The name's area ends before the lines' area starts, so a name of two lines cannot run over
    // the entry line.
    QVERIFY(below.top() >= state.nameArea().bottom());
}

// The rows follow from the chord at a line's outer edge. In an ellipse 4 lines high, two lines
// reach 1 line from the centre, half of the half height 2, where the chord is sqrt(1 - 0.25) =
// 0.87 of the width. In one 2 lines high, a second line would reach the very top and bottom, where
// the chord is 0, so only one line fits and the name is cut.
void TestDiagramFonts::useCaseLinesWithinTheEllipse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("heightInLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::newRow("two lines") << "Turn On Fog Lamps" << 4.0 << 2 << false;
    QTest::newRow("camel case in two lines") << "SwitchOnTheFogLamps" << 4.0 << 2 << false;
    QTest::newRow("cut where the ellipse runs out") << "Turn On Fog Lamps When Visibility Is Poor" << 2.0 << 1 << true;
}

void TestDiagramFonts::useCaseLinesWithinTheEllipse()
{
    QFETCH(QString, name);
    QFETCH(double, heightInLines);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    const QFont font = tahoma8(true);
    const QFontMetricsF metrics(font);
    // As wide as the name on one line: the chord at the middle is narrower still.
    const QString firstWords = QStringLiteral("Turn On Fog Lamps");
    // Even a single line, with its edges half a line from the centre of a 4-line ellipse, has a
    // chord of only 0.97 of the width, so "Turn On Fog Lamps" must wrap although it is exactly as
    // wide as the box.
    const QRectF rect(0, 0, metrics.horizontalAdvance(firstWords), heightInLines * metrics.height());
    UseCaseItem useCase(name);
    useCase.setSize(rect);
    DiagramItem item = graphic(QStringLiteral("u"), name, rect, fileFont(QStringLiteral("Tahoma"), 8, true));
    useCase.setFileFonts(item);
    QCOMPARE(useCase.m_nameFont.pixelSize(), 11);

    const QStringList shown = useCase.shownName();
    // One place for each shown line, in the same order and in the coordinates of `rect`, so both
    // lists can be walked with one index.
    const QList<QRectF> places = useCase.nameLineRects();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(places.size(), lines);
    QCOMPARE(shown.last().endsWith(kEllipsis), cut);
    // A space at a break belongs to neither line, so spaces are taken out of both sides; what is
    // left shows that no letter was lost or repeated.
    if (!cut)
        QCOMPARE(shown.join(QString()).remove(QLatin1Char(' ')), QString(name).remove(QLatin1Char(' ')));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const double width = metrics.horizontalAdvance(shown.at(i));
        const QRectF &place = places.at(i);
        // Centred on the ellipse's axis, each line's ends within the chord at its top and bottom.
        QVERIFY(std::abs(place.center().x() - rect.center().x()) < 0.01);
        QVERIFY(std::abs(place.width() - width) < 0.01);
        QVERIFY(std::abs(place.height() - metrics.height()) < 0.01);
        // An ellipse is convex, so with all four corners inside it the whole line is inside.
        for (const QPointF &corner : {place.topLeft(), place.topRight(), place.bottomLeft(), place.bottomRight()})
            QVERIFY2(insideEllipse(rect, corner), qPrintable(shown.at(i)));
    }
    // Two lines meet at the middle of the ellipse, one above and one below, where the chords are
    // widest; the 0.01 is for rounding.
    if (lines == 2)
        QVERIFY(places.at(0).bottom() <= rect.center().y() + 0.01 && places.at(1).top() >= rect.center().y() - 0.01);
    QCOMPARE(useCase.toolTip(), name);
}

void TestDiagramFonts::sceneTextsInTheFilesFonts()
{
    // A state diagram: a state with the file's font, one whose graphic sets none, and a line
    // whose label the file sets.
    auto states = std::make_shared<RhapsodyDiagram>();
    states->diagramType = DiagramType::State;
    DiagramItem idle = graphic(QStringLiteral("s1"), QStringLiteral("Idle"), QRectF(20, 20, 100, 40),
                               fileFont(QStringLiteral("Tahoma"), 8));
    idle.kind = 6;
    idle.type = QStringLiteral("CGIState");
    // A copy of the first state, so its fonts come along: the name and text fonts have to be
    // cleared below, or this state would be drawn in the file's font as well.
    DiagramItem running = idle;
    running.id = QStringLiteral("s2");
    running.label = QStringLiteral("Running");
    running.rect = QRectF(220, 20, 100, 40);
    running.setNameFont(DiagramFont());
    running.textFont = DiagramFont();
    states->addItem(idle);
    states->addItem(running);
    DiagramConnection line;
    line.sourceId = QStringLiteral("s1");
    line.targetId = QStringLiteral("s2");
    line.label = QStringLiteral("start");
    // 7 pt, another size than the states have: the 9 px checked below can then have come only from
    // the line's own font.
    line.labelFont = fileFont(QStringLiteral("Tahoma"), 7);
    states->addConnection(line);

    DiagramScene scene;
    // Keeps the elements at the rects set above; the file's fonts go with the file's places, as
    // the last part of this test shows.
    scene.m_autoLayout = false;
    scene.displayStateDiagram(states);
    const QList<StateItem *> stateItems = itemsOf<StateItem>(scene);
    QCOMPARE(stateItems.size(), 2);
    // The default is read from a new item, so the test holds when the view's own font is changed.
    const QFont defaultName = StateItem(QStringLiteral("x"), 0).m_nameFont;
    for (StateItem *item : stateItems) {
        if (item->m_name == QLatin1String("Idle")) {
            QCOMPARE(item->m_nameFont.family(), kLiberation);
            QCOMPARE(item->m_nameFont.pixelSize(), 11);
            QCOMPARE(item->m_nameFont.weight(), QFont::Normal);
            QCOMPARE(item->m_actionFont.pixelSize(), 11);
        } else {
            QCOMPARE(item->m_nameFont, defaultName);
        }
    }
    const QList<TransitionItem *> transitions = itemsOf<TransitionItem>(scene);
    QCOMPARE(transitions.size(), 1);
    QCOMPARE(transitions.first()->m_font.family(), kLiberation);
    QCOMPARE(transitions.first()->m_font.pixelSize(), 9);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("file-fonts-states.png")));

    // A sequence diagram at the file's places: heads and messages in the file's fonts.
    auto sequence = std::make_shared<RhapsodyDiagram>();
    sequence->diagramType = DiagramType::Sequence;
    // The string literals become plain char pointers in the tuples, hence the conversions to
    // QString in the loop.
    for (const auto &[id, name, x] : {std::tuple{"a", "Driver", 40}, std::tuple{"b", "Vehicle", 240}}) {
        DiagramItem node = graphic(QString::fromLatin1(id), QString::fromLatin1(name), QRectF(x, 10, 120, 400),
                                   fileFont(QStringLiteral("Tahoma"), 8, true));
        node.type = QStringLiteral("IClassifierRole");
        sequence->addItem(node);
    }
    DiagramConnection call;
    call.sourceId = QStringLiteral("a");
    call.targetId = QStringLiteral("b");
    call.label = QStringLiteral("evStart()");
    call.labelFont = fileFont(QStringLiteral("Tahoma"), 8);
    sequence->addConnection(call);
    scene.displaySequenceDiagram(sequence);
    const QList<LifelineItem *> lifelines = itemsOf<LifelineItem>(scene);
    QCOMPARE(lifelines.size(), 2);
    for (LifelineItem *lifeline : lifelines) {
        QCOMPARE(lifeline->m_font.family(), kLiberation);
        QCOMPARE(lifeline->m_font.pixelSize(), 11);
        // Heads are bold and the message below is not, at the same 11 px, so the weight tells
        // whether each took its own font from the file.
        QCOMPARE(lifeline->m_font.weight(), QFont::Bold);
    }
    const QList<MessageItem *> messages = itemsOf<MessageItem>(scene);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first()->m_font.pixelSize(), 11);
    QCOMPARE(messages.first()->m_font.weight(), QFont::Normal);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("file-fonts-sequence.png")));

    // Laid out by the view (not at the file's places): today's fonts.
    sequence->items[1].rect = QRectF();
    scene.m_autoLayout = true;
    scene.displaySequenceDiagram(sequence);
    const QFont defaultHead = LifelineItem(QStringLiteral("x")).m_font;
    const QFont defaultMessage = MessageItem(nullptr, nullptr, 0).m_font;
    // The items are fetched anew after the second display; the pointers in the lists above belong
    // to the first.
    for (LifelineItem *lifeline : itemsOf<LifelineItem>(scene))
        QCOMPARE(lifeline->m_font, defaultHead);
    for (MessageItem *message : itemsOf<MessageItem>(scene))
        QCOMPARE(message->m_font, defaultMessage);
}

void TestDiagramFonts::rolesAndMultiplicitiesInTheFilesFonts()
{
    auto project = std::make_shared<RhapsodyProject>();
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = QStringLiteral("Hydraulics");
    package->guid = QStringLiteral("GUID pkg");
    auto pump = std::make_shared<RhapsodyClass>();
    pump->name = QStringLiteral("PumpController");
    pump->guid = QStringLiteral("GUID pump");
    auto valve = std::make_shared<RhapsodyClass>();
    valve->name = QStringLiteral("Valve");
    valve->guid = QStringLiteral("GUID valve");
    // One record, held by the pump, carries the texts of both ends: role and multiplicity belong
    // to the valve's end, the source multiplicity to the pump's.
    RhapsodyClass::AssociationInfo end;
    end.guid = QStringLiteral("GUID end");
    end.targetGuid = valve->guid;
    end.role = QStringLiteral("itsValve");
    end.multiplicity = QStringLiteral("0..1");
    end.sourceMultiplicity = QStringLiteral("1");
    pump->addAssociation(end);
    package->addClass(pump);
    package->addClass(valve);
    project->addSubsystem(package);

    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->guid = QStringLiteral("GUID bdd");
    diagram->diagramType = DiagramType::BlockDefinition;
    DiagramItem pumpGraphic = graphic(QStringLiteral("GUID g1"), pump->name, QRectF(40, 40, 100, 60),
                                      fileFont(QStringLiteral("Tahoma"), 8, true));
    pumpGraphic.modelGuid = pump->guid;
    DiagramItem valveGraphic = graphic(QStringLiteral("GUID g2"), valve->name, QRectF(320, 40, 100, 60),
                                       fileFont(QStringLiteral("Tahoma"), 8, true));
    valveGraphic.modelGuid = valve->guid;
    diagram->addItem(pumpGraphic);
    diagram->addItem(valveGraphic);
    DiagramConnection line;
    line.id = QStringLiteral("GUID l1");
    line.type = QStringLiteral("CGIAssociationEnd");
    line.sourceId = pumpGraphic.id;
    line.targetId = valveGraphic.id;
    // The drawn line has no texts of its own here. It names the association by guid, and the role
    // and multiplicities shown come from the model.
    line.modelGuid = end.guid;
    // From the middle of the pump's right edge, x = 40 + 100 and y = 40 + 60 / 2, straight to the
    // valve's left edge at x = 320.
    line.route = {QPointF(140, 70), QPointF(320, 70)};
    // Three texts with three different fonts, 6 pt (8 px), 8 pt bold (11 px) and 7 pt (9 px), so
    // that a font given to the wrong text is noticed.
    line.sourceMultiplicityFont = fileFont(QStringLiteral("Tahoma"), 6);
    line.targetMultiplicityFont = fileFont(QStringLiteral("Tahoma"), 8, true);
    line.targetRoleFont = fileFont(QStringLiteral("Tahoma"), 7);
    diagram->connections.append(line);
    package->addDiagram(diagram);

    DiagramScene scene;
    scene.setProject(project);
    scene.displayPackage(package, diagram, true);
    const QList<BlockItem *> blocks = itemsOf<BlockItem>(scene);
    QCOMPARE(blocks.size(), 2);
    for (BlockItem *block : blocks) {
        QCOMPARE(block->m_nameFont.family(), kLiberation);
        QCOMPARE(block->m_nameFont.pixelSize(), 11);
        QCOMPARE(block->m_nameFont.weight(), QFont::Bold);
        // Box names are expected on one line: the area is 100 - 8 = 92 px wide.
        QCOMPARE(block->m_shownName, QStringList{block->m_name});
        // Compartments and the «stereotype» line in theirs.
        QCOMPARE(block->m_attributeFont.family(), kLiberation);
        QCOMPARE(block->m_attributeFont.pixelSize(), 11);
        QCOMPARE(block->m_stereotypeFont.pixelSize(), 9);
    }
    // Each text at the line's ends in the font the file gives that text.
    QMap<QString, QFont> labels;
    // Keyed by the text, which works because the three texts differ; two labels with the same text
    // would leave only the last one's font.
    for (QGraphicsSimpleTextItem *text : itemsOf<QGraphicsSimpleTextItem>(scene))
        labels.insert(text->text(), text->font());
    // A map's keys come sorted, "+" before the digits, so the order is fixed whatever the
    // stacking. The list is exact: a further plain text in the scene would fail here. The "+" is
    // put before the role by the view.
    QCOMPARE(labels.keys(), (QStringList{"+itsValve", "0..1", "1"}));
    QCOMPARE(labels.value("+itsValve").pixelSize(), 9);
    QCOMPARE(labels.value("+itsValve").weight(), QFont::Normal);
    QCOMPARE(labels.value("0..1").pixelSize(), 11);
    QCOMPARE(labels.value("0..1").weight(), QFont::Bold);
    QCOMPARE(labels.value("1").pixelSize(), 8);
    for (const QFont &font : std::as_const(labels))
        QCOMPARE(font.family(), kLiberation);
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("file-fonts-association.png")));
}

void TestDiagramFonts::useCaseViewInTheFilesFonts()
{
    // A package's use cases: those its diagram places take the diagram's fonts, one it does
    // not place is laid out in the view's own.
    auto package = std::make_shared<RhapsodySubsystem>();
    package->guid = QStringLiteral("GUID pkg");
    package->name = QStringLiteral("Lighting");
    auto driver = std::make_shared<RhapsodyActor>();
    driver->guid = QStringLiteral("GUID driver");
    driver->name = QStringLiteral("Driver");
    package->actors.append(driver);
    const QString placedName = QStringLiteral("Turn On Fog Lamps");
    // The pairs must all be of one type for the list, which is why the literals are made QString
    // here.
    for (const auto &[guid, name] : {std::pair{QStringLiteral("GUID fog"), placedName},
                                     std::pair{QStringLiteral("GUID horn"), QStringLiteral("Sound Horn")}}) {
        auto useCase = std::make_shared<RhapsodyUseCase>();
        useCase->guid = guid;
        useCase->name = name;
        package->useCases.append(useCase);
    }
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->diagramType = DiagramType::UseCase;
    const QFontMetricsF metrics(tahoma8(true));
    // As wide as the name on one line and four lines high, the measure at which the name needs two
    // lines within the ellipse.
    const QRectF ellipse(200, 40, metrics.horizontalAdvance(placedName), 4 * metrics.height());
    DiagramItem fog = graphic(QStringLiteral("g1"), placedName, ellipse, fileFont(QStringLiteral("Tahoma"), 8, true));
    // The graphic gives the guid without the "GUID " that the element's own guid starts with. The
    // two must still be matched, or the use case would count as not placed and keep the view's
    // font.
    fog.modelGuid = QStringLiteral("fog");
    DiagramItem figure = graphic(QStringLiteral("g2"), driver->name, QRectF(20, 40, 40, 80),
                                 fileFont(QStringLiteral("Tahoma"), 8, true));
    figure.modelGuid = QStringLiteral("driver");
    diagram->addItem(fog);
    diagram->addItem(figure);
    package->addDiagram(diagram);

    DiagramScene scene;
    // Only the package is passed, so the places and fonts have to be found in the package's own
    // diagrams; the diagram must be added before this call.
    scene.displayUseCases(package);
    const QList<UseCaseItem *> useCases = itemsOf<UseCaseItem>(scene);
    QCOMPARE(useCases.size(), 2);
    // Again read from a new item, as the reference for the use case that no graphic places.
    const QFont ownFont = UseCaseItem(QStringLiteral("x")).m_nameFont;
    for (UseCaseItem *useCase : useCases) {
        if (useCase->m_name == placedName) {
            QCOMPARE(useCase->m_nameFont.family(), kLiberation);
            QCOMPARE(useCase->m_nameFont.pixelSize(), 11);
            QCOMPARE(useCase->m_nameFont.weight(), QFont::Bold);
            // The item stands at the rect's top left corner, and its ellipse is drawn from there.
            QCOMPARE(useCase->pos(), ellipse.topLeft());
            QCOMPARE(useCase->shownName().size(), 2);
        } else {
            QCOMPARE(useCase->m_nameFont, ownFont);
        }
    }
    const QList<ActorItem *> actors = itemsOf<ActorItem>(scene);
    QCOMPARE(actors.size(), 1);
    QCOMPARE(actors.first()->m_font.pixelSize(), 11);
    // Where the diagram puts it, not moved to the row of elements no diagram places.
    QCOMPARE(actors.first()->pos(), QPointF(20, 40));
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("file-fonts-use-cases.png")));
}

// The cases of the tests above side by side, blocks, states and use cases in a row each, to be
// looked at; the only check is that the picture could be saved.
void TestDiagramFonts::namesPicture()
{
    QGraphicsScene scene;
    const QFont bold = tahoma8(true);
    const DiagramFont blockFont = fileFont(QStringLiteral("Tahoma"), 8, true);
    const QList<std::pair<QString, QString>> blocks = {
        {QStringLiteral("VehicleSpeedController"), QStringLiteral("VehicleSpeedController")},
        {QStringLiteral("FrictionWheelState"), QStringLiteral("FrictionWheelSt")},
        {QStringLiteral("SENSOR_STAND_BY"), QStringLiteral("SENSOR_STAND_B")},
        {QStringLiteral("LeftFrontWheelSpeedSensor"), QStringLiteral("LeftFrontWhee")}};
    double x = 10;
    for (const auto &[name, fitting] : blocks) {
        BlockItem *block = fileBlock(name, boxFor(fitting, bold, 3), blockFont);
        block->setPos(x, 10);
        // From here the scene owns the item and deletes it when it goes out of scope at the end of
        // the test.
        scene.addItem(block);
        // The next item starts 20 px after this one's real width, so boxes of different widths
        // never overlap.
        x += block->m_rect.width() + 20;
    }
    x = 10;
    // Two names that differ only in their ends, one with room for two lines and one cut on a
    // single line.
    for (const auto &[name, lines] : {std::pair{QStringLiteral("AutonomousDrivingState"), 2},
                                      std::pair{QStringLiteral("AutonomousDrivingStop"), 1}}) {
        const QFont font = tahoma8(false);
        auto *state = new StateItem(name, 0);
        // The same size as in the test of the ellipsis; it is set before the fonts because the
        // graphic brings no rect.
        state->m_fileSize = QSizeF(QFontMetricsF(font).horizontalAdvance(QStringLiteral("AutonomousDri")) + 16 + 0.5,
                                   lines * QFontMetricsF(font).height() + 4 + 0.5);
        state->setFileFonts(graphic(QStringLiteral("s"), name, QRectF(), fileFont(QStringLiteral("Tahoma"), 8)));
        state->setPos(x, 90);
        scene.addItem(state);
        x += state->m_rect.width() + 20;
    }
    const QFontMetricsF metrics(bold);
    x = 10;
    // The last ellipse is half as high as the others and leaves room for one line only, so its
    // name ends in an ellipsis.
    for (const auto &[name, lines] : {std::pair{QStringLiteral("Turn On Fog Lamps"), 4.0},
                                      std::pair{QStringLiteral("SwitchOnTheFogLamps"), 4.0},
                                      std::pair{QStringLiteral("Turn On Fog Lamps When Visibility Is Poor"), 2.0}}) {
        auto *useCase = new UseCaseItem(name);
        const QRectF rect(0, 0, metrics.horizontalAdvance(QStringLiteral("Turn On Fog Lamps")), lines * metrics.height());
        useCase->setSize(rect);
        useCase->setFileFonts(graphic(QStringLiteral("u"), name, rect, blockFont));
        useCase->setPos(x, 150);
        scene.addItem(useCase);
        x += rect.width() + 20;
    }
    QVERIFY(test::saveScenePicture(scene, QStringLiteral("file-fonts-names.png")));
}

QTEST_MAIN(TestDiagramFonts)
#include "tst_diagramfonts.moc"
