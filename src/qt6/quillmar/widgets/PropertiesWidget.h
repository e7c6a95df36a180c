/*
 * Declares a panel with two inputs, the element to show and the pattern detector, which arrive
 * through separate slots and are kept as members. The private update methods divide the display by
 * section, each named section having widgets of its own. The signal carries a GUID string rather
 * than an element, so a receiver has to find the element itself.
 */
#pragma once

#include "model/RhapsodyElement.h"

#include <QWidget>

// Forward declarations are enough here because the class holds only pointers to these types; code
// that calls into them needs their full headers.
class QFormLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace quillmar {

class LdmPatternDetector;

// Read-only panel below the diagram: properties, details, tags, LDM patterns and a sample
// dataset document of one element.
class PropertiesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PropertiesWidget(QWidget* parent = nullptr);
    ~PropertiesWidget() override;

signals:
    void elementLinkClicked(QString guid);

public slots:
    void setElement(RhapsodyElement::Ptr element);
    void setPatternDetector(LdmPatternDetector* detector);
    void clear();

private:
    void setupUi();
    void updateGeneralInfo();
    void updateStereotypes();
    void updateTags();
    void updateDescription();
    void updateDetails();
    void updatePatterns();
    void updateDatasetXml();
    void onPatternRowChanged(int row);
    void onPatternDoubleClicked(QListWidgetItem* item);

    QTabWidget* m_tabs = nullptr;
    QWidget* m_propertiesPage = nullptr;
    QFormLayout* m_form = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_guidLabel = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QLabel* m_stereotypesLabel = nullptr;
    QTextEdit* m_descriptionEdit = nullptr;
    QWidget* m_detailsPage = nullptr;
    QTableWidget* m_detailsTable = nullptr;
    QWidget* m_tagsPage = nullptr;
    QTableWidget* m_tagsTable = nullptr;
    QWidget* m_patternsPage = nullptr;
    QListWidget* m_patternList = nullptr;
    QLabel* m_patternDescriptionLabel = nullptr;
    QWidget* m_xmlPage = nullptr;
    QTextEdit* m_xmlEdit = nullptr;
    RhapsodyElement::Ptr m_element;
    // Null until a detector is set, which may be after the first element arrives.
    LdmPatternDetector* m_detector = nullptr;
};

} // namespace quillmar
