/*
 * Checks how a BlockItem turns a class model into colours, text lines, sizes and painted pixels.
 * The tests build small class objects in memory, construct blocks from them and compare the
 * resulting member values with figures worked out separately here. Expected sizes come from the
 * block's own fonts measured through QFontMetricsF, so they hold whichever fonts the machine
 * supplies. Colour tests go one step further: they paint a block into an image and sample single
 * pixels at points given in item coordinates. Style and size cases are table driven, with a data
 * function supplying the rows for the test of the same name.
 */
#include "view/BlockItem.h"

#include "TestSupport.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using namespace quillmar;

namespace {

// The guid is derived from the name, so two classes made with the same name also share a guid.
RhapsodyClass::Ptr makeClass(const QString &name, const QStringList &stereotypes = {})
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->name = name;
    cls->guid = QStringLiteral("GUID ") + name;
    cls->stereotypes = stereotypes;
    return cls;
}

// The metaclass decides where the block lists the attribute: exactly "IClass" makes it a part
// line, while "IType" makes it an attribute line. Visibility is not set here, and the tests expect
// such lines to start with "+".
RhapsodyAttribute::Ptr makeAttribute(const QString &name, const QString &typeName, const QString &metaclass)
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    attribute->name = name;
    attribute->type.name = typeName;
    attribute->type.metaclass = metaclass;
    return attribute;
}

// Height of a compartment as the block lays it out, from the test's own font metrics.
double compartment(const QStringList &lines, const QFont &font)
{
    // An empty compartment takes no space at all, not even its padding.
    if (lines.isEmpty())
        return 0.0;
    // Each line takes the font height plus 4, with 8 above and 4 below the group. With a font
    // height of 15, three lines give 8 + 3 * 19 + 4 = 69.
    return 8.0 + lines.size() * (QFontMetricsF(font).height() + 4.0) + 4.0;
}

// Paints the block straight into an image, without a scene or view, by calling paint() with a
// hand-made style option.
QImage render(BlockItem &block, bool selected = false)
{
    const QRectF bounds = block.boundingRect();
    // toSize() rounds to the nearest integer, so a width of 126.4 would become 126 and cut off the
    // last partial column. The extra pixel in each direction keeps it.
    QImage image(bounds.size().toSize() + QSize(1, 1), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Clearing it makes alpha 0 mean "nothing was painted
    // here", which renderedColours() relies on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The bounding rectangle starts at negative coordinates, because it extends beyond the block's
    // rectangle at (0, 0). This shift puts its top-left corner on pixel (0, 0).
    painter.translate(-bounds.topLeft());
    QStyleOptionGraphicsItem option;
    // Selection is passed through the option alone; the block's own selected flag stays untouched.
    if (selected)
        option.state |= QStyle::State_Selected;
    block.paint(&painter, &option, nullptr);
    // The painter has to finish before the image is handed back, since a paint device must outlive
    // the painting on it.
    painter.end();
    return image;
}

// Applies the same shift as render(), so callers can use item coordinates. With a 1-wide border
// the bounds start at (-3, -3), and item point (4, 4) reads pixel (7, 7). Fractions are cut off,
// so the point must lie within the bounds.
QColor pixelAt(const QImage &image, const BlockItem &block, QPointF itemPoint)
{
    const QPointF p = itemPoint - block.boundingRect().topLeft();
    return image.pixelColor(int(p.x()), int(p.y()));
}

} // namespace

// QtTest runs the private slots as tests and pairs style() and geometry() with their _data
// functions by name. A renamed test therefore needs its data function renamed too.
class TestBlockItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    // QtTest calls this before each test function and again before each data row, so the rows
    // don't inherit process state from one another.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void style_data();
    void style();
    void nameOnlyBlockKeepsDefaults();
    void geometry_data();
    void geometry();
    void partLinesAndAttributeLines();
    void externalBlock();
    void positionCallback();
    void connectionsList();
    void renderedColours();
    void badgeColours();
};

void TestBlockItem::style_data()
{
    // Rows must stream their values in this column order and with these exact types, so a width is
    // written 4.0 and not 4. The column names are what QFETCH looks up in style().
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stereotypes");
    QTest::addColumn<QColor>("header");
    QTest::addColumn<QColor>("body");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<double>("width");

    const QColor enumHeader(255, 220, 180), enumBody(255, 245, 230), enumBorder(255, 128, 0);
    const QColor redHeader(255, 200, 200), redBody(255, 240, 240), redBorder(255, 0, 0);
    const QColor specHeader(200, 235, 200), specBody(240, 255, 240), specBorder(0, 128, 0);
    const QColor plainHeader(200, 200, 255), plainBody(Qt::white), plainBorder(0, 0, 255);

    QTest::newRow("counterpart request") << "Foo_CPR" << QStringList() << redHeader << redBody << redBorder << 4.0;
    QTest::newRow("counterpart") << "Foo_CP" << QStringList() << redHeader << redBody << redBorder << 4.0;
    // The name ends in "Type" and the stereotype is an interface one, so two rules match. The enum
    // colours and thin border show which is applied.
    QTest::newRow("enum row wins over interface") << "VehicleType" << QStringList{"Interface"}
                                                  << enumHeader << enumBody << enumBorder << 1.0;
    // Without stereotypes, the red style can only come from the "_CP" ending, which beats the
    // "Specification" inside the name.
    QTest::newRow("interface wins over specification") << "My_Specification_CP" << QStringList()
                                                       << redHeader << redBody << redBorder << 4.0;
    QTest::newRow("lower-case interface stereotype") << "Sensor" << QStringList{"interface"}
                                                     << redHeader << redBody << redBorder << 4.0;
    QTest::newRow("enum stereotype any case") << "Mode" << QStringList{"ENUMERATION"}
                                              << enumHeader << enumBody << enumBorder << 1.0;
    QTest::newRow("enum name prefix") << "<<enum>>Colour" << QStringList() << enumHeader << enumBody
                                      << enumBorder << 1.0;
    // "Enumerated" starts like an enum stereotype but is not one in full, so the block stays
    // plain.
    QTest::newRow("whole stereotype names only") << "Mode" << QStringList{"Enumerated"} << plainHeader
                                                 << plainBody << plainBorder << 1.0;
    // Ends in "type" with a small t, unlike "VehicleType" above, so the enum rule doesn't apply.
    QTest::newRow("type suffix is case-sensitive") << "Subtype" << QStringList() << plainHeader << plainBody
                                                   << plainBorder << 1.0;
    QTest::newRow("specification") << "Camera_Specification" << QStringList() << specHeader << specBody
                                   << specBorder << 1.0;
    QTest::newRow("definition") << "TrackDefinition" << QStringList() << specHeader << specBody
                                << specBorder << 1.0;
    QTest::newRow("plain") << "Vehicle" << QStringList{"block"} << plainHeader << plainBody << plainBorder
                           << 1.0;
    QTest::newRow("empty name") << "" << QStringList() << plainHeader << plainBody << plainBorder << 1.0;
}

void TestBlockItem::style()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stereotypes);
    QFETCH(QColor, header);
    QFETCH(QColor, body);
    QFETCH(QColor, border);
    QFETCH(double, width);

    BlockItem block(makeClass(name, stereotypes));
    QCOMPARE(block.m_headerColor, header);
    QCOMPARE(block.m_bodyColor, body);
    QCOMPARE(block.m_borderColor, border);
    QCOMPARE(block.m_borderWidth, width);
    // The bounds leave the full border width plus 2 on each side: 3 for a 1-wide border, 6 for a
    // 4-wide one.
    const double grow = width + 2;
    QCOMPARE(block.boundingRect(), block.m_rect.adjusted(-grow, -grow, grow, grow));
    QCOMPARE(block.m_rect.topLeft(), QPointF(0, 0));
    QVERIFY(block.flags() & QGraphicsItem::ItemIsSelectable);
    // Qt sends position changes to an item only when this flag is set, and the callback tested in
    // positionCallback() depends on them.
    QVERIFY(block.flags() & QGraphicsItem::ItemSendsGeometryChanges);
    QVERIFY(!(block.flags() & QGraphicsItem::ItemIsMovable));
    QCOMPARE(block.zValue(), 0.0);
}

void TestBlockItem::nameOnlyBlockKeepsDefaults()
{
    // Only a class block gets the style rules; a name-only block keeps the defaults.
    BlockItem block(QStringLiteral("Foo_CPR"));
    QVERIFY(!block.rhapsodyClass());
    QVERIFY(block.m_guid.isEmpty());
    QCOMPARE(block.m_headerColor, QColor(200, 220, 255));
    QCOMPARE(block.m_bodyColor, QColor(Qt::white));
    QCOMPARE(block.m_borderColor, QColor(Qt::black));
    QCOMPARE(block.m_borderWidth, 1.0);
    QVERIFY(block.m_attributeFont.family() != QLatin1String("monospace"));
    QCOMPARE(block.m_attributeFont.pointSizeF(), 9.0);

    // The typed null pointer picks the class constructor, not the name one, so the block gets the
    // plain class border and the minimum width of 120. The braces matter: with parentheses the
    // line would declare a function.
    BlockItem fromNull(RhapsodyClass::Ptr{});
    QVERIFY(fromNull.m_name.isEmpty());
    QCOMPARE(fromNull.m_borderColor, QColor(0, 0, 255));
    QCOMPARE(fromNull.m_rect.width(), 120.0);
}

void TestBlockItem::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("stereotypes");
    QTest::addColumn<int>("attributes");

    QTest::newRow("one letter") << "A" << QStringList() << 0;
    QTest::newRow("long name") << "A_Rather_Long_Block_Name_For_The_Width_Rule" << QStringList() << 0;
    QTest::newRow("stereotypes") << "Camera" << QStringList{"block", "Interface"} << 0;
    QTest::newRow("attributes") << "Camera" << QStringList() << 3;
    // Names grow with each attribute, so the twelfth repeats "attribute" 12 times. Its line has 1
    // + 108 + 7 = 116 characters and sets the block's width.
    QTest::newRow("long attribute") << "Camera" << QStringList() << 12;
}

void TestBlockItem::geometry()
{
    QFETCH(QString, name);
    QFETCH(QStringList, stereotypes);
    QFETCH(int, attributes);

    auto cls = makeClass(name, stereotypes);
    QStringList lines;
    for (int i = 0; i < attributes; ++i) {
        const QString attrName = QStringLiteral("attribute").repeated(i + 1);
        cls->addAttribute(makeAttribute(attrName, QStringLiteral("Int32"), QStringLiteral("IType")));
        lines.append(QStringLiteral("+") + attrName + QStringLiteral(": Int32"));
    }
    BlockItem block(cls);
    QCOMPARE(block.m_attributeLines, lines);

    QCOMPARE(block.m_nameFont.weight(), QFont::Bold);
    QCOMPARE(block.m_nameFont.pointSizeF(), 10.0);
    QVERIFY(block.m_stereotypeFont.italic());
    QCOMPARE(block.m_stereotypeFont.pointSizeF(), 8.0);
    QCOMPARE(block.m_attributeFont.family(), QStringLiteral("monospace"));

    const QFontMetricsF nameFm(block.m_nameFont), stereoFm(block.m_stereotypeFont),
        attrFm(block.m_attributeFont);
    // The widest text plus 8 on each side sets the width, but never below 120.
    double width = std::max(120.0, nameFm.horizontalAdvance(name) + 16);
    double header = 8 + nameFm.height() + 8;
    // All stereotypes share one line such as "<<block, Interface>>", which adds its font height
    // plus 4 to the header however many there are.
    if (!stereotypes.isEmpty()) {
        width = std::max(width, stereoFm.horizontalAdvance("<<" + stereotypes.join(", ") + ">>") + 16);
        header += stereoFm.height() + 4;
    }
    for (const QString &line : lines)
        width = std::max(width, attrFm.horizontalAdvance(line) + 16);
    const double attributesHeight = compartment(lines, block.m_attributeFont);

    QCOMPARE(block.m_headerHeight, header);
    QCOMPARE(block.m_attributesHeight, attributesHeight);
    QCOMPARE(block.m_partsHeight, 0.0);
    QCOMPARE(block.m_rect, QRectF(0, 0, width, header + attributesHeight));
    // A one-letter name is narrower than the minimum, so this pins the 120 itself.
    if (name.size() == 1)
        QCOMPARE(block.m_rect.width(), 120.0);
}

void TestBlockItem::partLinesAndAttributeLines()
{
    auto cls = makeClass(QStringLiteral("Vehicle"));
    cls->addAttribute(makeAttribute(QStringLiteral("engine"), QStringLiteral("Engine"), QStringLiteral("IClass")));
    BlockItem partsOnly(cls);
    QVERIFY(partsOnly.m_attributeLines.isEmpty());
    QCOMPARE(partsOnly.m_partLines, QStringList{QStringLiteral("+engine: Engine")});
    QCOMPARE(partsOnly.m_attributesHeight, 0.0);
    QCOMPARE(partsOnly.m_partsHeight, compartment(partsOnly.m_partLines, partsOnly.m_attributeFont));

    // "iclass" is not the class metaclass: comparisons are exact.
    cls->addAttribute(makeAttribute(QStringLiteral("speed"), QStringLiteral("Double"), QStringLiteral("iclass")));
    // A new block is built from the extended class, so it holds one line of each kind and its
    // height must include both compartments.
    BlockItem both(cls);
    QCOMPARE(both.m_attributeLines, QStringList{QStringLiteral("+speed: Double")});
    QCOMPARE(both.m_partLines.size(), 1);
    QCOMPARE(both.m_rect.height(), both.m_headerHeight + both.m_attributesHeight + both.m_partsHeight);

    // Extra lines count only when shown.
    both.m_extraLines = QStringList{QStringLiteral("extra")};
    // Changing the line members directly doesn't resize anything here; the heights are compared
    // after an explicit recalculation.
    both.updateGeometry();
    QCOMPARE(both.m_extraHeight, 0.0);
    both.m_showExtraLines = true;
    both.updateGeometry();
    QCOMPARE(both.m_extraHeight, compartment(both.m_extraLines, both.m_attributeFont));

    BlockItem empty(makeClass(QStringLiteral("Plain")));
    QCOMPARE(empty.m_rect.height(), empty.m_headerHeight);
}

void TestBlockItem::externalBlock()
{
    auto cls = makeClass(QStringLiteral("Position"));
    cls->addAttribute(makeAttribute(QStringLiteral("latitude"), QStringLiteral("Double"), QStringLiteral("IType")));
    BlockItem block(cls);
    const double internalHeight = block.m_rect.height();
    const QString package = QStringLiteral("A_Package_Name_That_Is_Long_Enough_To_Widen");
    // Marking the block external replaces its colours, hides the attributes and adds a "from" line
    // in the stereotype font.
    block.setExternal(true, package);

    QVERIFY(block.m_isExternal);
    QCOMPARE(block.m_headerColor, QColor(255, 245, 220));
    QCOMPARE(block.m_bodyColor, QColor(255, 250, 240));
    QCOMPARE(block.m_borderColor, QColor(180, 140, 100));
    QCOMPARE(block.m_borderWidth, 1.0);
    QVERIFY(!block.m_showAttributes);
    QCOMPARE(block.m_attributesHeight, 0.0);
    const QFontMetricsF stereoFm(block.m_stereotypeFont), nameFm(block.m_nameFont);
    // The class has no stereotypes, so the single stereotype-font line counted here is the "from"
    // line.
    const double header = 8 + stereoFm.height() + 4 + nameFm.height() + 8;
    QCOMPARE(block.m_headerHeight, header);
    QCOMPARE(block.m_rect.height(), header);
    QCOMPARE(block.m_rect.width(), stereoFm.horizontalAdvance("from " + package) + 16);
    // The header grew by exactly this much, so a total below the sum shows that the attribute
    // compartment has gone.
    QVERIFY(block.m_rect.height() < internalHeight + stereoFm.height() + 4);

    // Back to internal: colours and hidden compartments stay, only the "from" line goes.
    block.setExternal(false, QStringLiteral("Other"));
    QCOMPARE(block.m_externalPackage, QStringLiteral("Other"));
    QCOMPARE(block.m_headerColor, QColor(255, 245, 220));
    QVERIFY(!block.m_showAttributes);
    QCOMPARE(block.m_headerHeight, 8 + nameFm.height() + 8);
}

void TestBlockItem::positionCallback()
{
    QGraphicsScene scene;
    auto *block = new BlockItem(makeClass(QStringLiteral("Mover")));
    // The scene takes ownership of the block and deletes it, hence the plain new above.
    scene.addItem(block);
    QList<QPointF> seen;
    block->setPos(10, 10); // no callback yet: nothing to report to
    block->m_positionChangedCallback = [&](BlockItem *item, const QPointF &pos) {
        // A failed QCOMPARE returns from the lambda only, not from the test. That position is then
        // missing from the list compared at the end.
        QCOMPARE(item, block);
        seen.append(pos);
    };
    block->setPos(30, 40);
    block->moveBy(5, 0);
    // Selecting is also an item change, but not one of position, so it must add no third entry.
    block->setSelected(true);
    QCOMPARE(seen, (QList<QPointF>{QPointF(30, 40), QPointF(35, 40)}));
}

// Connections form an ordered list of item and flag pairs in which the same item may appear twice.
// After the three additions, removing a drops only its latest entry (a, false) and leaves (a,
// true) and b.
void TestBlockItem::connectionsList()
{
    BlockItem block(QStringLiteral("Hub"));
    QGraphicsRectItem a, b;
    block.addConnection(&a, true);
    block.addConnection(&b, false);
    block.addConnection(&a, false);
    block.removeConnection(&a);
    QCOMPARE(block.m_connections.size(), 2);
    QCOMPARE(block.m_connections.at(0), qMakePair(static_cast<QGraphicsItem *>(&a), true));
    QCOMPARE(block.m_connections.at(1).first, static_cast<QGraphicsItem *>(&b));
    // Null matches no entry, so the list must stay as it is.
    block.removeConnection(nullptr);
    QCOMPARE(block.m_connections.size(), 2);
    block.clearConnections();
    QVERIFY(block.m_connections.isEmpty());
}

void TestBlockItem::renderedColours()
{
    auto cls = makeClass(QStringLiteral("Camera_Specification"));
    cls->addAttribute(makeAttribute(QStringLiteral("a"), QStringLiteral("Int32"), QStringLiteral("IType")));
    cls->addAttribute(makeAttribute(QStringLiteral("b"), QStringLiteral("Int32"), QStringLiteral("IType")));
    BlockItem block(cls);
    const QImage image = render(block);
    const double right = block.m_rect.width();
    const double bottom = block.m_rect.height();
    // Header fill left of the centred name, body fill right of the short attribute lines.
    QCOMPARE(pixelAt(image, block, QPointF(4, 4)), QColor(200, 235, 200));
    QCOMPARE(pixelAt(image, block, QPointF(right - 6, bottom - 6)), QColor(240, 255, 240));
    // Outside the outline nothing is drawn.
    QCOMPARE(pixelAt(image, block, QPointF(right + 2.5, bottom / 2)).alpha(), 0);

    // The 4-wide outline of a counterpart request straddles the rectangle's edge.
    BlockItem request(makeClass(QStringLiteral("Foo_CPR")));
    const double edge = request.m_rect.height();
    const QImage outlined = render(request);
    // Centred on the edge, the outline covers 2 on either side, so samples 0.5 outside and 0.5
    // inside must both hit it.
    QCOMPARE(pixelAt(outlined, request, QPointF(request.m_rect.width() / 2, edge + 0.5)), QColor(255, 0, 0));
    QCOMPARE(pixelAt(outlined, request, QPointF(request.m_rect.width() / 2, edge - 0.5)), QColor(255, 0, 0));
    // Selected, it is outlined in blue.
    const QImage selected = render(request, true);
    QCOMPARE(pixelAt(selected, request, QPointF(request.m_rect.width() / 2, edge + 0.5)), QColor(Qt::blue));
}

void TestBlockItem::badgeColours()
{
    auto cls = makeClass(QStringLiteral("Radar"));
    for (const char *name : {"range", "bearing", "elevation", "power"})
        cls->addAttribute(makeAttribute(QLatin1String(name), QStringLiteral("Double"), QStringLiteral("IType")));
    BlockItem block(cls);
    block.setBadges({QStringLiteral("spec"), QStringLiteral("CP"), QStringLiteral("Gen"), QStringLiteral("X")});
    const QImage image = render(block);
    // Must match the font the badges are painted in, because the sample heights below are built up
    // from its metrics.
    QFont badgeFont(QStringLiteral("Sans"), 6);
    badgeFont.setWeight(QFont::Bold);
    const QFontMetricsF fm(badgeFont);
    const double right = block.m_rect.width() - 8;
    // One colour per badge, in the order given to setBadges(). The last, "X", shows the colour for
    // a label that matches none of the others.
    const QList<QColor> expected{QColor(0, 128, 0), QColor(255, 128, 0), QColor(128, 0, 128),
                                 QColor(100, 100, 200)};
    // Badges stack downwards from 4 below the top, each as tall as the font plus 2, with a gap of
    // 2. With a font height of 10 the tops lie at 4, 18, 32 and 46, and the samples at 10, 24, 38
    // and 52.
    double y = 4;
    for (int i = 0; i < expected.size(); ++i) {
        const double h = fm.height() + 2;
        // Just inside the badge's right edge, below its rounded corner: no text there.
        QCOMPARE(pixelAt(image, block, QPointF(right - 1.5, y + h / 2)), expected.at(i));
        y += h + 2;
    }
}

// Supplies main() with the application object that fonts and painting need. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBlockItem)
#include "tst_blockitem.moc"
