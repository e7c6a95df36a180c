/*
 * Shows one model element read-only on tabs: general properties, details that depend on its kind,
 * tags, detected patterns and a sample XML dataset. setElement stores the shared pointer and
 * refills the tabs one after another; a null element goes to clear, which empties and disables the
 * widget. The update methods read m_element afresh and cope with null, so one can run alone, as
 * updatePatterns does when the detector changes. Pattern rows carry their description and a
 * related GUID as item data, from which the two row handlers fill the label or emit
 * elementLinkClicked.
 */
#include "widgets/PropertiesWidget.h"

#include "model/LdmPatternDetector.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace quillmar {

namespace {

constexpr int PrimaryGuidRole = Qt::UserRole;
// Text that onPatternRowChanged shows below the list. The roles must stay distinct, as a shared
// number would make one value overwrite the other.
constexpr int DescriptionRole = Qt::UserRole + 1;
// GUID that a double click leads to, empty when the row has nowhere to go.
constexpr int RelatedGuidRole = Qt::UserRole + 2;

QLabel* makeLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Names come from model files: never render them as HTML.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The number of headers fixes the number of columns. Later header lists for the same table need as
// many entries, which is why updateDetails pads some of them with an empty string.
QTableWidget* makeTable(QWidget* parent, const QString& objectName, const QStringList& headers)
{
    auto* table = new QTableWidget(0, headers.size(), parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Surplus cells are dropped and missing ones stay without an item: a row of two cells in the
// three-column details table leaves its third cell empty. The table owns the items.
void appendRow(QTableWidget* table, const QStringList& cells)
{
    // Read before the insertion, the row count is the index of the new last row.
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < cells.size() && column < table->columnCount(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

// For messages in place of results. Such an item has no data under the roles above, so selecting
// it shows no description and a double click leads nowhere.
void appendGrayItem(QListWidget* list, const QString& text)
{
    // Passing the list to the constructor already appends the item and hands over ownership.
    auto* item = new QListWidgetItem(text, list);
    item->setForeground(QColor(Qt::gray));
}

QColor patternColour(LdmPatternType type)
{
    switch (type) {
    case SpecificationPattern:
        return QColor(QStringLiteral("#E6F5FF"));
    case CounterpartRelationship:
        return QColor(QStringLiteral("#FFF5E6"));
    case GenericSpecific:
        return QColor(QStringLiteral("#E6FFE6"));
    case CompatibilityPattern:
        return QColor(QStringLiteral("#FFE6FF"));
    case InterfaceClass:
        return QColor(QStringLiteral("#FFFFE6"));
    // The invalid colour tells updatePatterns to leave the row's background alone.
    default:
        return QColor();
    }
}

// Looks for each word anywhere in the type text, ignoring case, and the first hit in table order
// wins: "uint32" gives "1", "Double" gives "0.0". A text without any of the words gives "...".
QString specificationSample(const QString& typeText)
{
    const struct {
        const char* word;
        const char* value;
    } table[] = {{"bool", "true"},   {"int", "1"},      {"count", "1"},
                 {"float", "0.0"},   {"double", "0.0"}, {"string", "sample_text"}};
    for (const auto& entry : table) {
        if (typeText.contains(QLatin1String(entry.word), Qt::CaseInsensitive))
            return QString::fromLatin1(entry.value);
    }
    return QStringLiteral("...");
}

// Data samples differ from the specification ones: false and 0 in place of true and 1, and an
// empty element for strings. Floating-point types have no entry of their own here, so "double"
// gives "...".
QString dataSample(const QString& typeText)
{
    if (typeText.contains(QLatin1String("bool"), Qt::CaseInsensitive))
        return QStringLiteral("false");
    if (typeText.contains(QLatin1String("int"), Qt::CaseInsensitive))
        return QStringLiteral("0");
    if (typeText.contains(QLatin1String("string"), Qt::CaseInsensitive))
        return QString();
    return QStringLiteral("...");
}

// The sample document of one block; names go in as they are, for display only.
QString datasetXml(const RhapsodyClass& cls)
{
    const QString name = cls.name;
    QString xml;
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    xml += QStringLiteral("<!-- Sample Dataset XML for %1 -->\n").arg(name);
    xml += QStringLiteral("<!-- Per LDM Methodology Section 6.2 -->\n\n");
    // Ends with the ">" that closes the root's opening tag, so it has to follow the xmlns line in
    // both forms.
    const QString xsiLine = QStringLiteral("    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n\n");

    // The ending of the class name picks the form. "Radar_Specification" and "Radar_Definition"
    // both give the base "Radar", a root "Radar_SpecificationData" and in it an element
    // "Radar_Specification". Other names take the data form further down.
    if (name.endsWith(QLatin1String("_Specification")) || name.endsWith(QLatin1String("_Definition"))) {
        QString base = name;
        // remove() drops each occurrence and not just the ending, so
        // "Radar_Specification_Definition" also becomes "Radar".
        base.remove(QStringLiteral("_Specification"));
        base.remove(QStringLiteral("_Definition"));
        xml += QStringLiteral("<%1_SpecificationData\n").arg(base);
        xml += QStringLiteral("    xmlns=\"urn:gva:ldm:specification\"\n");
        xml += xsiLine;
        xml += QStringLiteral("  <%1_Specification>\n").arg(base);
        xml += QStringLiteral("    <specificationId>SPEC-001</specificationId>\n");
        xml += QStringLiteral("    <specificationName>Sample %1</specificationName>\n").arg(base);
        for (const RhapsodyAttribute::Ptr& attribute : cls.attributes) {
            // The list may hold null pointers; they are left out of the sample.
            if (!attribute)
                continue;
            const QString typeText = attribute->type.displayString();
            // Joined piece by piece, so a "%1" inside a name or type stays as it is; chained arg()
            // calls would fill it in.
            xml += QStringLiteral("    <") + attribute->name + QLatin1Char('>') + specificationSample(typeText)
                + QStringLiteral("</") + attribute->name + QStringLiteral("> <!-- ") + typeText
                + QStringLiteral(" -->\n");
        }
        xml += QStringLiteral("  </%1_Specification>\n\n").arg(base);
        xml += QStringLiteral("</%1_SpecificationData>\n").arg(base);
        return xml;
    }

    // Here the full class name is kept: "Radar" gives the root "Radar_Data" around an element
    // "Radar".
    xml += QStringLiteral("<%1_Data\n").arg(name);
    xml += QStringLiteral("    xmlns=\"urn:gva:ldm:data\"\n");
    xml += xsiLine;
    xml += QStringLiteral("  <%1>\n").arg(name);
    // The first three letters in capitals make the sample id: "Radar" gives "RAD-001". A shorter
    // name is used whole, so "Ab" gives "AB-001".
    xml += QStringLiteral("    <id>%1-001</id>\n").arg(name.left(3).toUpper());
    for (const RhapsodyAttribute::Ptr& attribute : cls.attributes) {
        if (!attribute)
            continue;
        xml += QStringLiteral("    <") + attribute->name + QLatin1Char('>')
            + dataSample(attribute->type.displayString()) + QStringLiteral("</") + attribute->name
            + QStringLiteral(">\n");
    }
    xml += QStringLiteral("  </%1>\n\n").arg(name);
    xml += QStringLiteral("</%1_Data>\n").arg(name);
    return xml;
}

} // namespace

PropertiesWidget::PropertiesWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    // Starts out empty and disabled. clear() uses the child widgets, so setupUi has to come first.
    clear();
}

PropertiesWidget::~PropertiesWidget() = default;

// Builds the pages once; later updates only change their contents. The order of the addTab calls
// is the order of the tabs.
void PropertiesWidget::setupUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("propertyTabs"));
    layout->addWidget(m_tabs);

    m_propertiesPage = new QWidget(m_tabs);
    m_form = new QFormLayout(m_propertiesPage);
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_nameLabel = makeLabel(m_propertiesPage, QStringLiteral("nameLabel"));
    m_typeLabel = makeLabel(m_propertiesPage, QStringLiteral("typeLabel"));
    m_guidLabel = makeLabel(m_propertiesPage, QStringLiteral("guidLabel"));
    m_sourceLabel = makeLabel(m_propertiesPage, QStringLiteral("sourceLabel"));
    m_stereotypesLabel = makeLabel(m_propertiesPage, QStringLiteral("stereotypesLabel"));
    // Wrapping labels take the whole field width; a label of preferred width stays at the
    // narrow width its wrap guess gives and the form cuts the lines below the first.
    QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A wrapped label gets taller as it gets narrower; this flag makes the form ask for the height
    // at the actual width.
    wrapping.setHeightForWidth(true);
    for (QLabel* label : {m_nameLabel, m_stereotypesLabel, m_sourceLabel}) {
        label->setWordWrap(true);
        label->setSizePolicy(wrapping);
    }
    m_guidLabel->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 10px;"));
    m_sourceLabel->setStyleSheet(QStringLiteral("font-size: 10px;"));
    m_descriptionEdit = new QTextEdit(m_propertiesPage);
    m_descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    m_descriptionEdit->setReadOnly(true);
    m_descriptionEdit->setAcceptRichText(false);
    m_descriptionEdit->setMaximumHeight(100);
    m_form->addRow(QStringLiteral("Name:"), m_nameLabel);
    m_form->addRow(QStringLiteral("Type:"), m_typeLabel);
    m_form->addRow(QStringLiteral("Stereotypes:"), m_stereotypesLabel);
    m_form->addRow(QStringLiteral("GUID:"), m_guidLabel);
    m_form->addRow(QStringLiteral("Source:"), m_sourceLabel);
    m_form->addRow(QStringLiteral("Description:"), m_descriptionEdit);
    m_tabs->addTab(m_propertiesPage, QStringLiteral("Properties"));

    m_detailsPage = new QWidget(m_tabs);
    auto* detailsLayout = new QVBoxLayout(m_detailsPage);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    // Three columns for all kinds of element; updateDetails renames the headers but does not
    // change their number.
    m_detailsTable = makeTable(m_detailsPage, QStringLiteral("detailsTable"),
                               {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Details")});
    detailsLayout->addWidget(m_detailsTable);
    m_tabs->addTab(m_detailsPage, QStringLiteral("Details"));

    m_tagsPage = new QWidget(m_tabs);
    auto* tagsLayout = new QVBoxLayout(m_tagsPage);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    m_tagsTable = makeTable(m_tagsPage, QStringLiteral("tagsTable"), {QStringLiteral("Tag"), QStringLiteral("Value")});
    tagsLayout->addWidget(m_tagsTable);
    m_tabs->addTab(m_tagsPage, QStringLiteral("Tags"));

    m_patternsPage = new QWidget(m_tabs);
    auto* patternsLayout = new QVBoxLayout(m_patternsPage);
    patternsLayout->setContentsMargins(4, 4, 4, 4);
    m_patternList = new QListWidget(m_patternsPage);
    m_patternList->setObjectName(QStringLiteral("patternList"));
    m_patternList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_patternList->setAlternatingRowColors(true);
    m_patternDescriptionLabel = new QLabel(m_patternsPage);
    m_patternDescriptionLabel->setObjectName(QStringLiteral("patternDescriptionLabel"));
    m_patternDescriptionLabel->setTextFormat(Qt::PlainText);
    m_patternDescriptionLabel->setWordWrap(true);
    m_patternDescriptionLabel->setStyleSheet(QStringLiteral("font-size: 10px; color: #666; padding: 4px;"));
    m_patternDescriptionLabel->setMaximumHeight(60);
    patternsLayout->addWidget(m_patternList);
    patternsLayout->addWidget(m_patternDescriptionLabel);
    connect(m_patternList, &QListWidget::currentRowChanged, this, &PropertiesWidget::onPatternRowChanged);
    connect(m_patternList, &QListWidget::itemDoubleClicked, this, &PropertiesWidget::onPatternDoubleClicked);
    m_tabs->addTab(m_patternsPage, QStringLiteral("LDM Patterns"));

    m_xmlPage = new QWidget(m_tabs);
    auto* xmlLayout = new QVBoxLayout(m_xmlPage);
    xmlLayout->setContentsMargins(4, 4, 4, 4);
    m_xmlEdit = new QTextEdit(m_xmlPage);
    m_xmlEdit->setObjectName(QStringLiteral("datasetXmlEdit"));
    m_xmlEdit->setReadOnly(true);
    m_xmlEdit->setAcceptRichText(false);
    m_xmlEdit->setFont(QFont(QStringLiteral("Monospace"), 9));
    m_xmlEdit->setStyleSheet(QStringLiteral("QTextEdit { background-color: #fafafa; }"));
    xmlLayout->addWidget(m_xmlEdit);
    m_tabs->addTab(m_xmlPage, QStringLiteral("Dataset XML"));
}

// Holding the shared pointer keeps the element alive while it is shown. The tabs are a snapshot:
// later changes to the element appear only after another call.
void PropertiesWidget::setElement(RhapsodyElement::Ptr element)
{
    if (!element) {
        clear();
        return;
    }
    m_element = std::move(element);
    // Undoes the disabling by clear(), which also ran in the constructor.
    setEnabled(true);
    updateGeneralInfo();
    updateStereotypes();
    updateTags();
    updateDescription();
    updateDetails();
    updatePatterns();
    updateDatasetXml();
}

// May come before or after setElement. Only the patterns tab depends on the detector, so it alone
// is refilled, and null is allowed and leads to the gray message.
void PropertiesWidget::setPatternDetector(LdmPatternDetector* detector)
{
    m_detector = detector;
    updatePatterns();
}

// Lets go of the element but keeps the detector, so the next setElement lists patterns without
// setting it again.
void PropertiesWidget::clear()
{
    m_element.reset();
    m_nameLabel->clear();
    m_typeLabel->clear();
    m_guidLabel->clear();
    m_sourceLabel->clear();
    m_stereotypesLabel->clear();
    m_descriptionEdit->clear();
    m_xmlEdit->clear();
    m_patternList->clear();
    m_patternDescriptionLabel->clear();
    m_detailsTable->setRowCount(0);
    m_tagsTable->setRowCount(0);
    setEnabled(false);
}

void PropertiesWidget::updateGeneralInfo()
{
    if (!m_element)
        return;
    m_nameLabel->setText(m_element->name);
    m_typeLabel->setText(elementTypeToString(m_element->elementType));
    m_guidLabel->setText(m_element->guid);
    // The label shows just the file name and the tool tip the whole path: "models/Radar.cls"
    // appears as "Radar.cls". Without a path the tool tip is emptied too, or the previous
    // element's path would remain.
    if (!m_element->filePath.isEmpty()) {
        m_sourceLabel->setText(QFileInfo(m_element->filePath).fileName());
        m_sourceLabel->setToolTip(m_element->filePath);
    } else {
        m_sourceLabel->clear();
        m_sourceLabel->setToolTip(QString());
    }
}

void PropertiesWidget::updateStereotypes()
{
    if (!m_element)
        return;
    if (m_element->stereotypes.isEmpty()) {
        m_stereotypesLabel->setText(QStringLiteral("<none>"));
        m_stereotypesLabel->setStyleSheet(QStringLiteral("color: gray;"));
    } else {
        m_stereotypesLabel->setText(QStringLiteral("<<") + m_element->stereotypes.join(QStringLiteral(", "))
                                    + QStringLiteral(">>"));
        m_stereotypesLabel->setStyleSheet(QString());
    }
}

void PropertiesWidget::updateTags()
{
    if (!m_element)
        return;
    // Old rows go first, since appendRow only adds at the end.
    m_tagsTable->setRowCount(0);
    // Values are shown through QVariant's toString, so one that has no text form leaves an empty
    // cell.
    for (auto it = m_element->taggedValues.cbegin(); it != m_element->taggedValues.cend(); ++it)
        appendRow(m_tagsTable, {it.key(), it.value().toString()});
    m_tagsTable->resizeColumnsToContents();
}

void PropertiesWidget::updateDescription()
{
    if (!m_element)
        return;
    const QString text = m_element->plainDescription();
    if (!text.isEmpty()) {
        m_descriptionEdit->setPlainText(text);
    } else {
        // The placeholder is visible only in an empty editor, so the previous text must be cleared
        // for it to appear.
        m_descriptionEdit->clear();
        m_descriptionEdit->setPlaceholderText(QStringLiteral("No description"));
    }
}

// The element's kind picks both the headers and the rows. Each case also checks the object's real
// class with a dynamic cast, so an element whose kind and class disagree gets no rows instead of a
// wrong access.
void PropertiesWidget::updateDetails()
{
    if (!m_element)
        return;
    m_detailsTable->setRowCount(0);
    const QStringList propertyHeaders{QStringLiteral("Property"), QStringLiteral("Value"), QString()};
    switch (m_element->elementType) {
    case ElementType::Package:
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(m_element)) {
            m_detailsTable->setHorizontalHeaderLabels({QStringLiteral("Content"), QStringLiteral("Count"), QString()});
            // The counts cover the package's own lists; what lies inside nested packages is not
            // added up.
            appendRow(m_detailsTable, {QStringLiteral("Classes/Blocks"), QString::number(package->classes.size())});
            appendRow(m_detailsTable, {QStringLiteral("Types"), QString::number(package->types.size())});
            appendRow(m_detailsTable,
                      {QStringLiteral("Nested Packages"), QString::number(package->subsystems.size())});
        }
        break;
    case ElementType::Block:
        if (auto cls = std::dynamic_pointer_cast<RhapsodyClass>(m_element)) {
            m_detailsTable->setHorizontalHeaderLabels(
                {QStringLiteral("Attribute"), QStringLiteral("Type"), QStringLiteral("Details")});
            for (const RhapsodyAttribute::Ptr& attribute : cls->attributes) {
                if (!attribute)
                    continue;
                QString name = attribute->name;
                // The key mark comes from a stereotype named "key" on the attribute, the same test
                // as for "Is Key" below.
                if (attribute->hasStereotype(QStringLiteral("key")))
                    name += QStringLiteral(" [key]");
                QString details = visibilityToString(attribute->visibility);
                // A multiplicity of 1 is left out as the ordinary case. With "0..*" and a default
                // of 5 the cell reads as the visibility followed by " [0..*] = 5".
                if (!attribute->multiplicity.isEmpty() && attribute->multiplicity != QLatin1String("1"))
                    details += QStringLiteral(" [") + attribute->multiplicity + QLatin1Char(']');
                if (!attribute->defaultValue.isEmpty())
                    details += QStringLiteral(" = ") + attribute->defaultValue;
                appendRow(m_detailsTable, {name, attribute->type.displayString(), details});
            }
        }
        break;
    case ElementType::Attribute:
        if (auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(m_element)) {
            m_detailsTable->setHorizontalHeaderLabels(propertyHeaders);
            const auto yesNo = [](bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); };
            appendRow(m_detailsTable, {QStringLiteral("Type"), attribute->type.displayString()});
            appendRow(m_detailsTable, {QStringLiteral("Visibility"), visibilityToString(attribute->visibility)});
            appendRow(m_detailsTable, {QStringLiteral("Multiplicity"), attribute->multiplicity});
            appendRow(m_detailsTable, {QStringLiteral("Default Value"), attribute->defaultValue});
            appendRow(m_detailsTable,
                      {QStringLiteral("Is Key"), yesNo(attribute->hasStereotype(QStringLiteral("key")))});
            appendRow(m_detailsTable, {QStringLiteral("Is Collection"), yesNo(attribute->isCollection())});
        }
        break;
    case ElementType::Enumeration:
        if (auto type = std::dynamic_pointer_cast<RhapsodyType>(m_element)) {
            m_detailsTable->setHorizontalHeaderLabels({QStringLiteral("Literal"), QStringLiteral("Value"), QString()});
            // The value shown is the literal's position counted from 0, so the third literal gets
            // 2.
            for (int i = 0; i < type->literals.size(); ++i)
                appendRow(m_detailsTable, {type->literals.at(i), QString::number(i)});
        }
        break;
    default:
        // Other kinds have no details; fresh headers replace those of the element shown before.
        m_detailsTable->setHorizontalHeaderLabels(propertyHeaders);
        break;
    }
    // Comes after the rows, since the widths are taken from the contents.
    m_detailsTable->resizeColumnsToContents();
}

// Runs when either the element or the detector changes, so it starts from an empty list and label
// each time.
void PropertiesWidget::updatePatterns()
{
    m_patternList->clear();
    m_patternDescriptionLabel->clear();
    if (!m_element || !m_detector) {
        appendGrayItem(m_patternList, QStringLiteral("No pattern detector available"));
        return;
    }
    const QList<LdmPatternInstance> patterns = m_detector->patternsForElement(m_element->guid);
    if (patterns.isEmpty()) {
        appendGrayItem(m_patternList, QStringLiteral("No LDM patterns detected"));
        return;
    }
    for (const LdmPatternInstance& pattern : patterns) {
        // The two-argument arg() fills both places in one pass, so a "%2" within the first text is
        // not replaced. The item adds itself to the list, which owns it.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1: %2").arg(LdmPatternDetector::patternTypeName(pattern.type), pattern.name),
            m_patternList);
        item->setData(PrimaryGuidRole, pattern.primaryGuid);
        item->setData(DescriptionRole, pattern.description);
        // The secondary GUID comes first; if it is empty, the first member other than the shown
        // element is taken. With members A, B and C and A on show, that is B. A pattern made of A
        // alone stays without a target and gets no tool tip.
        QString related = pattern.secondaryGuid;
        if (related.isEmpty()) {
            for (const QString& guid : pattern.elementGuids) {
                if (guid != m_element->guid) {
                    related = guid;
                    break;
                }
            }
        }
        item->setData(RelatedGuidRole, related);
        if (!related.isEmpty())
            item->setToolTip(QStringLiteral("Double-click to navigate to related class"));
        const QColor colour = patternColour(pattern.type);
        // Without this test the invalid colour would replace the list's own alternating
        // background.
        if (colour.isValid())
            item->setBackground(colour);
    }
}

void PropertiesWidget::updateDatasetXml()
{
    // Empties the editor for all three outcomes; the placeholder texts below show only while it is
    // empty.
    m_xmlEdit->clear();
    if (!m_element) {
        m_xmlEdit->setPlaceholderText(QStringLiteral("Select a class to see sample XML"));
        return;
    }
    const auto cls = std::dynamic_pointer_cast<RhapsodyClass>(m_element);
    // Both the kind and the real class must fit: the kind alone does not make the cast succeed,
    // and cls is dereferenced below.
    if (m_element->elementType != ElementType::Block || !cls) {
        m_xmlEdit->setPlaceholderText(QStringLiteral("Dataset XML only available for classes"));
        return;
    }
    // Set as plain text, so the tags are displayed as written and not interpreted as markup.
    m_xmlEdit->setPlainText(datasetXml(*cls));
}

void PropertiesWidget::onPatternRowChanged(int row)
{
    // Clearing the list reports row -1, which must not reach item(); the label is then emptied.
    QListWidgetItem* item = row >= 0 ? m_patternList->item(row) : nullptr;
    m_patternDescriptionLabel->setText(item ? item->data(DescriptionRole).toString() : QString());
}

void PropertiesWidget::onPatternDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    // Gray message rows and patterns without a target yield an empty string and emit nothing. The
    // widget does not switch elements itself; it only passes the GUID on through the signal.
    const QString related = item->data(RelatedGuidRole).toString();
    if (!related.isEmpty())
        emit elementLinkClicked(related);
}

} // namespace quillmar
