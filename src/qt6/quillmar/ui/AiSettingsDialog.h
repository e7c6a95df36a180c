/*
 * Declares a dialog that spreads its settings over three tabs and keeps pointers to the widgets,
 * so that loading, saving and the connection test can reach them from one object. The static
 * helpers translate between a model value and its combo box row without needing a dialog instance.
 */
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace quillmar {

// Edits the AI settings and tests the connection to the Messages API.
class AiSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit AiSettingsDialog(QWidget* parent = nullptr);

    // Combo box order differs from the model enum's order.
    static int comboIndexForModel(int model);
    static int modelForComboIndex(int index);

public slots:
    // QDialog also calls reject() when Escape is pressed, so the override runs without any button.
    void accept() override;
    void reject() override;
    void resetToDefaults();
    void testConnection();

private slots:
    void onApiKeyChanged(const QString& text);
    void onModelChanged(int index);
    void updateApiKeyStatus();

private:
    void setupUi();
    QWidget* createApiTab(QWidget* tabs);
    QWidget* createParametersTab(QWidget* tabs);
    QWidget* createPromptTab(QWidget* tabs);
    void loadSettings();
    void saveSettings();
    void updateTestButton();
    QString keyLocationText() const;

    // Null until the widgets have been created.
    QLineEdit* apiKeyEdit = nullptr;
    QLabel* apiKeyStatusLabel = nullptr;
    QComboBox* modelCombo = nullptr;
    QLineEdit* endpointEdit = nullptr;
    QCheckBox* enabledCheck = nullptr;
    QSpinBox* maxTokensSpin = nullptr;
    QDoubleSpinBox* temperatureSpin = nullptr;
    QTextEdit* systemPromptEdit = nullptr;
    QPushButton* testButton = nullptr;
    QLabel* testResultLabel = nullptr;
};

} // namespace quillmar
