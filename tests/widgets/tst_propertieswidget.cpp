// The property panel: general rows, details per element kind, tags, patterns and the
// sample dataset document.
#include "TestSupport.h"

#include "model/LdmPatternDetector.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "widgets/PropertiesWidget.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using namespace quillmar;

namespace {

// Builds an attribute whose GUID follows from its name: "id" gets "GUID attr-id". Visibility is
// not set here, so a test that needs something other than the default changes it afterwards.
RhapsodyAttribute::Ptr attribute(const QString& name, const QString& typeName,
                                 const QString& multiplicity = QStringLiteral("1"),
                                 const QString& defaultValue = QString(), const QString& stereotype = QString())
{
    auto a = std::make_shared<RhapsodyAttribute>();
    a->name = name;
    a->guid = QStringLiteral("GUID attr-") + name;
    a->type = TypeReference(typeName, QString());
    a->multiplicity = multiplicity;
    a->defaultValue = defaultValue;
    a->addStereotype(stereotype);
    return a;
}

// The GUID follows from the name, so block("Shown") has "GUID class-Shown". The pattern tests
// write that string out by hand, and the prefix must not change without them.
RhapsodyClass::Ptr block(const QString& name, const QList<RhapsodyAttribute::Ptr>& attributes = {})
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->name = name;
    cls->guid = QStringLiteral("GUID class-") + name;
    for (const auto& a : attributes)
        cls->addAttribute(a);
    return cls;
}

// Rows of a table as "a|b|c" lines, headers first.
QStringList tableText(const QTableWidget* table)
{
    QStringList lines;
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* h = table->horizontalHeaderItem(c);
        // A column without a header item gives an empty piece, so the bars still show how many
        // columns there are.
        headers << (h ? h->text() : QString());
    }
    // The header line is present even when the table has no rows, so a cleared table gives a list
    // of exactly one line.
    lines << headers.join(QLatin1Char('|'));
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            // A cell without an item and a cell with empty text look the same here. A row that
            // fills two of three columns ends in a bar, as in "Types|1|".
            cells << (item ? item->text() : QString());
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

QString readGolden(const QString& name)
{
    QFile file(test::fixturePath(QStringLiteral("window/dataset/") + name));
    // A missing file gives a marker text instead of stopping the test; the comparison then fails
    // and its output names the file.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The tests share no panel: each builds its own on the stack, so headers, selection and pattern
// detector cannot leak from one test or data row into the next.
class TestPropertiesWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // Both the object name and the type T must match, otherwise the result is null. The names are
    // those the panel gives its child widgets.
    template<typename T>
    static T* child(PropertiesWidget& panel, const char* name)
    {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_tmp));
    }
    void init()
    {
        // Repeated here so that each test starts with the check in force, and not only the setup
        // of the whole run.
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void startsClearedAndDisabled()
    {
        PropertiesWidget panel;
        QVERIFY(!panel.isEnabled());
        auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("propertyTabs"));
        QVERIFY(tabs);
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i);
        QCOMPARE(names, (QStringList{"Properties", "Details", "Tags", "LDM Patterns", "Dataset XML"}));
        // These headers belong to the state before any element was set. After that, the headers
        // depend on the kind of element last shown.
        QCOMPARE(tableText(child<QTableWidget>(panel, "detailsTable")), QStringList{"Name|Type|Details"});
        QCOMPARE(tableText(child<QTableWidget>(panel, "tagsTable")), QStringList{"Tag|Value"});
    }

    void generalRows()
    {
        PropertiesWidget panel;
        // The markup in the name and the description would vanish from the text if the panel
        // treated either of them as HTML.
        auto cls = block(QStringLiteral("<b>Engine</b>"));
        cls->filePath = QStringLiteral("/models/x/Powertrain.sbsx");
        cls->addStereotype(QStringLiteral("Block"));
        cls->addStereotype(QStringLiteral("key"));
        cls->description = QStringLiteral("<h1>Big</h1> engine");
        panel.setElement(cls);
        QVERIFY(panel.isEnabled());
        auto* name = child<QLabel>(panel, "nameLabel");
        QCOMPARE(name->text(), QStringLiteral("<b>Engine</b>"));
        // Model names are outside input: shown as typed, never rendered.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>(panel, "typeLabel")->text(), QStringLiteral("Block"));
        QCOMPARE(child<QLabel>(panel, "guidLabel")->text(), QStringLiteral("GUID class-<b>Engine</b>"));
        // The row shows the bare file name to save room, while the tool tip keeps the full path.
        QCOMPARE(child<QLabel>(panel, "sourceLabel")->text(), QStringLiteral("Powertrain.sbsx"));
        QCOMPARE(child<QLabel>(panel, "sourceLabel")->toolTip(), QStringLiteral("/models/x/Powertrain.sbsx"));
        QCOMPARE(child<QLabel>(panel, "stereotypesLabel")->text(), QStringLiteral("<<Block, key>>"));
        QCOMPARE(child<QLabel>(panel, "stereotypesLabel")->styleSheet(), QString());
        auto* description = child<QTextEdit>(panel, "descriptionEdit");
        QCOMPARE(description->toPlainText(), QStringLiteral("<h1>Big</h1> engine"));

        auto other = block(QStringLiteral("Plain"));
        // The second element has no stereotypes, file or description, so anything left over from
        // the first one would show up here.
        panel.setElement(other);
        QCOMPARE(child<QLabel>(panel, "stereotypesLabel")->text(), QStringLiteral("<none>"));
        QCOMPARE(child<QLabel>(panel, "stereotypesLabel")->styleSheet(), QStringLiteral("color: gray;"));
        QCOMPARE(child<QLabel>(panel, "sourceLabel")->text(), QString());
        QCOMPARE(description->toPlainText(), QString());
        QCOMPARE(description->placeholderText(), QStringLiteral("No description"));

        // A null element is allowed: it empties the rows and disables the panel.
        panel.setElement(nullptr);
        QVERIFY(!panel.isEnabled());
        QCOMPARE(child<QLabel>(panel, "nameLabel")->text(), QString());
    }

    // Long names and stereotype lists wrap over the panel's width and show every line.
    void longTextsShownWhole()
    {
        PropertiesWidget panel;
        panel.resize(320, 600);
        panel.show();
        // Label sizes are final only after the window has been shown and laid out, so the test
        // waits for it.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto cls = block(QStringLiteral("Power Distribution Unit Controller Assembly Of The Rear Hull"));
        // Replaces the GUID that block() derives from the name, which would be a third long text
        // in the panel.
        cls->guid = QStringLiteral("GUID long-name");
        for (int i = 0; i < 6; ++i)
            cls->addStereotype(QStringLiteral("stereotype_%1").arg(i));
        panel.setElement(cls);
        // Setting the element only queues a new layout; running the events applies it before the
        // sizes are read.
        QApplication::processEvents();
        for (const char* name : {"nameLabel", "stereotypesLabel"}) {
            auto* label = child<QLabel>(panel, name);
            // Measures the text as if it stood on one line. The check below makes sure that the
            // sample is long enough to test wrapping at all.
            const double oneLine = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            QVERIFY2(oneLine > 200, name); // more than the narrow wrap guess holds on one line
            QVERIFY2(label->width() > panel.width() / 2, qPrintable(QString::number(label->width())));
            // heightForWidth gives the height the wrapped text needs at the present width; a
            // smaller label would cut off its last lines.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        }
    }

    void tagsInNameOrder()
    {
        PropertiesWidget panel;
        auto cls = block(QStringLiteral("Tagged"));
        // Added in the order zeta, Alpha, beta, so a table that kept the order of insertion would
        // fail. The values are a number, a text and a truth value, each expected in its text form.
        cls->setTaggedValue(QStringLiteral("zeta"), 3);
        cls->setTaggedValue(QStringLiteral("Alpha"), QStringLiteral("a"));
        cls->setTaggedValue(QStringLiteral("beta"), true);
        panel.setElement(cls);
        QCOMPARE(tableText(child<QTableWidget>(panel, "tagsTable")),
                 (QStringList{"Tag|Value", "Alpha|a", "beta|true", "zeta|3"}));
    }

    void details_data()
    {
        QTest::addColumn<RhapsodyElement::Ptr>("element");
        // The first entry is the header line and the rows follow, in the form that tableText
        // returns.
        QTest::addColumn<QStringList>("expected");

        auto package = std::make_shared<RhapsodySubsystem>();
        package->name = QStringLiteral("Sensors");
        package->addClass(block(QStringLiteral("A")));
        package->addClass(block(QStringLiteral("B")));
        package->addType(std::make_shared<RhapsodyType>());
        // The conversion to the base pointer is needed because Qt Test compares the type of each
        // value with that of its column, and a pointer to the derived type does not match. The
        // package has no nested packages, yet that row is expected with a count of 0.
        QTest::newRow("package") << RhapsodyElement::Ptr(package)
                                 << QStringList{"Content|Count|", "Classes/Blocks|2|", "Types|1|",
                                                "Nested Packages|0|"};

        // The three attributes cover the optional parts of the details text. A multiplicity of 1
        // or an empty one is left out, while "samples" shows both parts as "private [0..*] = 0".
        // The stereotype "KEY" in capitals still gives the [key] mark.
        auto cls = block(QStringLiteral("Radar"),
                         {attribute(QStringLiteral("id"), QStringLiteral("Int32"), QStringLiteral("1"), QString(),
                                    QStringLiteral("KEY")),
                          attribute(QStringLiteral("samples"), QStringLiteral("Float"), QStringLiteral("0..*"),
                                    QStringLiteral("0")),
                          attribute(QStringLiteral("label"), QStringLiteral("String"), QString())});
        // Index 1 is "samples", since the attributes keep the order in which they were added.
        cls->attributes.at(1)->visibility = Visibility::Private;
        QTest::newRow("block") << RhapsodyElement::Ptr(cls)
                               << QStringList{"Attribute|Type|Details", "id [key]|Int32|public",
                                              "samples|Float|private [0..*] = 0", "label|String|public"};

        // A fixed multiplicity of 4 already counts as a collection, not only an open range such as
        // 0..*.
        auto attr = attribute(QStringLiteral("count"), QStringLiteral("UInt16"), QStringLiteral("4"),
                              QStringLiteral("2"));
        attr->visibility = Visibility::Protected;
        QTest::newRow("attribute") << RhapsodyElement::Ptr(attr)
                                   << QStringList{"Property|Value|", "Type|UInt16|", "Visibility|protected|",
                                                  "Multiplicity|4|", "Default Value|2|", "Is Key|No|",
                                                  "Is Collection|Yes|"};

        // The literals are added without values, and the table is expected to number them from 0
        // in the order of adding.
        auto enumeration = std::make_shared<RhapsodyType>();
        enumeration->setKind(TypeKind::Enumeration);
        enumeration->addLiteral(QStringLiteral("Off"));
        enumeration->addLiteral(QStringLiteral("On"));
        enumeration->addLiteral(QStringLiteral("Fault"));
        QTest::newRow("enumeration") << RhapsodyElement::Ptr(enumeration)
                                     << QStringList{"Literal|Value|", "Off|0|", "On|1|", "Fault|2|"};

        // A type that is not an enumeration sets its headers but has no rows, and the project
        // below behaves the same.
        QTest::newRow("plain type") << RhapsodyElement::Ptr(std::make_shared<RhapsodyType>())
                                    << QStringList{"Property|Value|"};
        QTest::newRow("project") << RhapsodyElement::Ptr(std::make_shared<RhapsodyProject>())
                                 << QStringList{"Property|Value|"};
    }

    void details()
    {
        QFETCH(RhapsodyElement::Ptr, element);
        QFETCH(QStringList, expected);
        // A new panel for each row makes sure that the headers come from this element and not from
        // one shown before.
        PropertiesWidget panel;
        panel.setElement(element);
        QCOMPARE(tableText(child<QTableWidget>(panel, "detailsTable")), expected);
        // Cleared, the table keeps the headers of the last element.
        panel.clear();
        QCOMPARE(tableText(child<QTableWidget>(panel, "detailsTable")), QStringList{expected.first()});
    }

    void mismatchedKindKeepsPreviousHeaders()
    {
        // A type marked Block that is no block: no rows, the previous headers stay.
        PropertiesWidget panel;
        // Brings in the "Property|Value|" headers first, so that the check below can tell kept
        // headers from the initial ones.
        panel.setElement(std::make_shared<RhapsodyType>());
        auto odd = std::make_shared<RhapsodyType>();
        // The kind now says Block while the object is no RhapsodyClass. The panel has to cope with
        // this disagreement without showing rows or dataset text.
        odd->elementType = ElementType::Block;
        panel.setElement(odd);
        QCOMPARE(tableText(child<QTableWidget>(panel, "detailsTable")), QStringList{"Property|Value|"});
        QCOMPARE(child<QTextEdit>(panel, "datasetXmlEdit")->placeholderText(),
                 QStringLiteral("Dataset XML only available for classes"));
    }

    void patternPlaceholders()
    {
        PropertiesWidget panel;
        auto* list = child<QListWidget>(panel, "patternList");
        LdmPatternDetector detector;
        // With a detector but no element, the list still holds the text about the missing
        // detector; it changes once an element is set.
        panel.setPatternDetector(&detector);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("No pattern detector available"));
        QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::gray));

        panel.setElement(block(QStringLiteral("Lonely")));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("No LDM patterns detected"));
        // The placeholder is an ordinary list row that can be selected, and selecting it must
        // leave the description empty.
        list->setCurrentRow(0);
        QCOMPARE(child<QLabel>(panel, "patternDescriptionLabel")->text(), QString());

        panel.clear();
        // The panel holds a plain pointer, so null is a valid argument and brings back the first
        // placeholder for the next element.
        panel.setPatternDetector(nullptr);
        panel.setElement(block(QStringLiteral("NoDetector")));
        QCOMPARE(list->item(0)->text(), QStringLiteral("No pattern detector available"));
    }

    void patternItems_data()
    {
        // Kept as an int and cast back to LdmPatternType in the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<QString>("related");
        QTest::addColumn<QColor>("background");

        // Must equal the GUID that block("Shown") produces, or the detector's pattern would not
        // belong to the element on show.
        const QString self = QStringLiteral("GUID class-Shown");
        // The related element is the secondary GUID when there is one.
        QTest::newRow("specification, secondary") << int(SpecificationPattern) << QStringLiteral("GUID spec")
                                                  << QStringList{self} << QStringLiteral("GUID spec")
                                                  << QColor(QStringLiteral("#E6F5FF"));
        // Without a secondary GUID, the related element is the one in the list that is not on
        // show: of "GUID class-Shown" and "GUID other", the second.
        QTest::newRow("counterpart, other element") << int(CounterpartRelationship) << QString()
                                                    << QStringList{self, QStringLiteral("GUID other")}
                                                    << QStringLiteral("GUID other")
                                                    << QColor(QStringLiteral("#FFF5E6"));
        // Only the shown element is listed, so there is nothing to go to and the item gets neither
        // a link nor a tool tip.
        QTest::newRow("generic") << int(GenericSpecific) << QString() << QStringList{self} << QString()
                                 << QColor(QStringLiteral("#E6FFE6"));
        QTest::newRow("compatibility") << int(CompatibilityPattern) << QString() << QStringList{self} << QString()
                                       << QColor(QStringLiteral("#FFE6FF"));
        QTest::newRow("interface") << int(InterfaceClass) << QString() << QStringList{self} << QString()
                                   << QColor(QStringLiteral("#FFFFE6"));
        // An invalid colour stands for an item whose background is left unset; the test then
        // checks the brush style and not a colour.
        QTest::newRow("composition") << int(CompositionPattern) << QString() << QStringList{self} << QString()
                                     << QColor();
        QTest::newRow("data-driven") << int(DataDrivenDomain) << QString() << QStringList{self} << QString()
                                     << QColor();
    }

    void patternItems()
    {
        QFETCH(int, type);
        QFETCH(QString, secondary);
        QFETCH(QStringList, elements);
        QFETCH(QString, related);
        QFETCH(QColor, background);

        // Declared before the panel so that it is destroyed after it; the panel is given only its
        // address.
        LdmPatternDetector detector;
        LdmPatternInstance pattern;
        pattern.type = LdmPatternType(type);
        pattern.name = QStringLiteral("Shown <-> Other");
        pattern.description = QStringLiteral("Why it matches");
        pattern.primaryGuid = QStringLiteral("GUID primary");
        pattern.secondaryGuid = secondary;
        pattern.elementGuids = elements;
        // The pattern is put straight into the detector, so the test covers how it is shown and
        // not how it is found.
        detector.patterns.append(pattern);

        PropertiesWidget panel;
        panel.setPatternDetector(&detector);
        panel.setElement(block(QStringLiteral("Shown")));
        auto* list = child<QListWidget>(panel, "patternList");
        QCOMPARE(list->count(), 1);
        QListWidgetItem* item = list->item(0);
        QCOMPARE(item->text(), LdmPatternDetector::patternTypeName(pattern.type) + QStringLiteral(": Shown <-> Other"));
        // The item carries its own data: the primary GUID, then the description, then the related
        // GUID. Each role needs its own number, counted up from Qt::UserRole.
        QCOMPARE(item->data(Qt::UserRole).toString(), QStringLiteral("GUID primary"));
        QCOMPARE(item->data(Qt::UserRole + 1).toString(), QStringLiteral("Why it matches"));
        QCOMPARE(item->data(Qt::UserRole + 2).toString(), related);
        QCOMPARE(item->toolTip(),
                 related.isEmpty() ? QString() : QStringLiteral("Double-click to navigate to related class"));
        if (background.isValid())
            QCOMPARE(item->background().color(), background);
        else
            QCOMPARE(item->background().style(), Qt::NoBrush);

        list->setCurrentRow(0);
        QCOMPARE(child<QLabel>(panel, "patternDescriptionLabel")->text(), QStringLiteral("Why it matches"));

        QSignalSpy links(&panel, &PropertiesWidget::elementLinkClicked);
        // Sends the list's own signal in place of a real double click, which avoids working out a
        // mouse position on the item.
        emit list->itemDoubleClicked(item);
        if (related.isEmpty()) {
            // Without a related element the double click must stay silent, so that no link with an
            // empty GUID is sent.
            QCOMPARE(links.count(), 0);
        } else {
            QCOMPARE(links.count(), 1);
            QCOMPARE(links.at(0).at(0).toString(), related);
        }
    }

    void datasetXml_data()
    {
        QTest::addColumn<RhapsodyElement::Ptr>("element");
        QTest::addColumn<QString>("golden");

        // The type names vary in form: plain ones, one qualified with "::" and one ending in
        // "_Enum". Two rows share these attribute objects through their pointers, so a test that
        // changed them would affect both.
        const QList<RhapsodyAttribute::Ptr> words{
            attribute(QStringLiteral("enabled"), QStringLiteral("Boolean")),
            attribute(QStringLiteral("position"), QStringLiteral("Point")),
            attribute(QStringLiteral("hits"), QStringLiteral("Counter")),
            attribute(QStringLiteral("gain"), QStringLiteral("Float32")),
            attribute(QStringLiteral("range"), QStringLiteral("Double")),
            attribute(QStringLiteral("label"), QStringLiteral("LDM_Common::String")),
            attribute(QStringLiteral("mode"), QStringLiteral("Mode_Enum"))};
        // The ending of the block's name is what separates the rows: "_Specification",
        // "_Definition" or neither. Each expected file is named after the block in small letters.
        QTest::newRow("specification form")
            << RhapsodyElement::Ptr(block(QStringLiteral("Engine_Specification"), words))
            << QStringLiteral("engine_specification.xml");
        QTest::newRow("definition form")
            << RhapsodyElement::Ptr(block(QStringLiteral("Radar_Definition"))) << QStringLiteral("radar_definition.xml");
        QTest::newRow("data form") << RhapsodyElement::Ptr(block(QStringLiteral("Vehicle"), words))
                                   << QStringLiteral("vehicle.xml");
        QTest::newRow("short name") << RhapsodyElement::Ptr(block(QStringLiteral("Ab"))) << QStringLiteral("ab.xml");
    }

    void datasetXml()
    {
        QFETCH(RhapsodyElement::Ptr, element);
        QFETCH(QString, golden);
        PropertiesWidget panel;
        panel.setElement(element);
        // The whole document is compared as text, so spaces and line ends in the expected file
        // matter as much as the elements.
        QCOMPARE(child<QTextEdit>(panel, "datasetXmlEdit")->toPlainText(), readGolden(golden));
    }

    void datasetPlaceholders()
    {
        PropertiesWidget panel;
        auto* xml = child<QTextEdit>(panel, "datasetXmlEdit");
        // A block comes first so that the editor holds text; otherwise the check that the package
        // empties it would prove nothing.
        panel.setElement(block(QStringLiteral("Vehicle")));
        QVERIFY(!xml->toPlainText().isEmpty());
        panel.setElement(std::make_shared<RhapsodySubsystem>());
        QCOMPARE(xml->toPlainText(), QString());
        QCOMPARE(xml->placeholderText(), QStringLiteral("Dataset XML only available for classes"));
        // An attribute belongs to a class but is none itself, so it gets the placeholder as well.
        panel.setElement(attribute(QStringLiteral("a"), QStringLiteral("Int32")));
        QCOMPARE(xml->placeholderText(), QStringLiteral("Dataset XML only available for classes"));
    }
};

QTEST_MAIN(TestPropertiesWidget)
#include "tst_propertieswidget.moc"
