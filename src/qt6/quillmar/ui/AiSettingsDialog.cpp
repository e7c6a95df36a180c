#include "ui/AiSettingsDialog.h"

#include "agent/AiSettings.h"
#include "agent/AnthropicClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString vendorKeyPrefix = QStringLiteral("sk-ant-");
const QString hintStyle = QStringLiteral("QLabel { color: #888; font-size: 11px; }");
// Same range and default as the setting itself, so OK never lowers a stored value.
constexpr int minTokens = 256;
constexpr int maxTokens = 32768;
constexpr int defaultTokens = 16384;

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(hintStyle);
    label->setWordWrap(true);
    return label;
}

} // namespace

AiSettingsDialog::AiSettingsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("AI Assistant Settings"));
    setMinimumSize(500, 400);
    setupUi();
    loadSettings();
}

int AiSettingsDialog::comboIndexForModel(int model)
{
    switch (model) {
    case AiSettings::Opus45:
        return 1;
    case AiSettings::Sonnet45:
        return 2;
    case AiSettings::Haiku45:
        return 3;
    default:
        return 0;
    }
}

int AiSettingsDialog::modelForComboIndex(int index)
{
    return AiSettings::modelAtDisplayIndex(index);
}

void AiSettingsDialog::setupUi()
{
    auto* mainLayout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    mainLayout->addWidget(tabs);
    tabs->addTab(createApiTab(tabs), tr("API"));
    tabs->addTab(createParametersTab(tabs), tr("Parameters"));
    tabs->addTab(createPromptTab(tabs), tr("System Prompt"));

    // Named after their members, for tests and style sheets.
    apiKeyEdit->setObjectName(QStringLiteral("apiKeyEdit"));
    apiKeyStatusLabel->setObjectName(QStringLiteral("apiKeyStatusLabel"));
    modelCombo->setObjectName(QStringLiteral("modelCombo"));
    endpointEdit->setObjectName(QStringLiteral("endpointEdit"));
    enabledCheck->setObjectName(QStringLiteral("enabledCheck"));
    maxTokensSpin->setObjectName(QStringLiteral("maxTokensSpin"));
    temperatureSpin->setObjectName(QStringLiteral("temperatureSpin"));
    systemPromptEdit->setObjectName(QStringLiteral("systemPromptEdit"));
    testButton->setObjectName(QStringLiteral("testButton"));
    testResultLabel->setObjectName(QStringLiteral("testResultLabel"));

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    mainLayout->addWidget(buttons);

    connect(apiKeyEdit, &QLineEdit::textChanged, this, &AiSettingsDialog::onApiKeyChanged);
    connect(modelCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &AiSettingsDialog::onModelChanged);
    connect(testButton, &QPushButton::clicked, this, &AiSettingsDialog::testConnection);
    connect(buttons, &QDialogButtonBox::accepted, this, &AiSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AiSettingsDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &AiSettingsDialog::resetToDefaults);
}

// The key, the model and endpoint, and the connection test.
QWidget* AiSettingsDialog::createApiTab(QWidget* tabs)
{
    auto* apiTab = new QWidget(tabs);
    auto* apiLayout = new QVBoxLayout(apiTab);

    auto* keyGroup = new QGroupBox(tr("Anthropic API Key"), apiTab);
    auto* keyForm = new QFormLayout(keyGroup);
    apiKeyEdit = new QLineEdit(keyGroup);
    apiKeyEdit->setEchoMode(QLineEdit::Password);
    apiKeyEdit->setPlaceholderText(QStringLiteral("sk-ant-api03-..."));
    keyForm->addRow(tr("API Key:"), apiKeyEdit);
    apiKeyStatusLabel = new QLabel(keyGroup);
    apiKeyStatusLabel->setTextFormat(Qt::PlainText);
    apiKeyStatusLabel->setWordWrap(true);
    apiKeyStatusLabel->setStyleSheet(hintStyle);
    keyForm->addRow(QString(), apiKeyStatusLabel);
    auto* helpLabel = hintLabel(tr("Get your API key from <a href=\"https://console.anthropic.com/\">console.anthropic.com</a>"
                                   "<br>Alternatively, set the <code>ANTHROPIC_API_KEY</code> environment variable."),
                                keyGroup);
    helpLabel->setTextFormat(Qt::RichText);
    helpLabel->setOpenExternalLinks(true);
    keyForm->addRow(helpLabel);
    apiLayout->addWidget(keyGroup);

    auto* modelGroup = new QGroupBox(tr("Model Selection"), apiTab);
    auto* modelForm = new QFormLayout(modelGroup);
    modelCombo = new QComboBox(modelGroup);
    modelCombo->addItems(AiSettings::modelDisplayNames());
    modelForm->addRow(tr("Model:"), modelCombo);
    endpointEdit = new QLineEdit(modelGroup);
    endpointEdit->setPlaceholderText(AiSettings::defaultEndpoint());
    modelForm->addRow(tr("API Endpoint:"), endpointEdit);
    auto* endpointHint = hintLabel(tr("Leave empty to use the default Anthropic API endpoint."), modelGroup);
    endpointHint->setWordWrap(false);
    modelForm->addRow(QString(), endpointHint);
    apiLayout->addWidget(modelGroup);

    auto* testRow = new QHBoxLayout;
    testButton = new QPushButton(tr("Test Connection"), apiTab);
    testResultLabel = new QLabel(apiTab);
    // The result carries the server's own error text: shown as written, never as markup.
    testResultLabel->setTextFormat(Qt::PlainText);
    testRow->addWidget(testButton);
    testRow->addWidget(testResultLabel, 1);
    apiLayout->addLayout(testRow);
    apiLayout->addStretch();
    return apiTab;
}

QWidget* AiSettingsDialog::createParametersTab(QWidget* tabs)
{
    auto* parametersTab = new QWidget(tabs);
    auto* parametersLayout = new QVBoxLayout(parametersTab);
    auto* generationGroup = new QGroupBox(tr("Generation Parameters"), parametersTab);
    auto* generationForm = new QFormLayout(generationGroup);
    maxTokensSpin = new QSpinBox(generationGroup);
    maxTokensSpin->setRange(minTokens, maxTokens);
    maxTokensSpin->setSingleStep(256);
    maxTokensSpin->setSuffix(tr(" tokens"));
    generationForm->addRow(tr("Max Output Tokens:"), maxTokensSpin);
    temperatureSpin = new QDoubleSpinBox(generationGroup);
    temperatureSpin->setRange(0.0, 1.0);
    temperatureSpin->setSingleStep(0.1);
    temperatureSpin->setDecimals(2);
    generationForm->addRow(tr("Temperature:"), temperatureSpin);
    auto* temperatureHint = hintLabel(tr("Lower values (0.0-0.3) = more focused/deterministic.<br>"
                                         "Higher values (0.7-1.0) = more creative/varied."),
                                      generationGroup);
    temperatureHint->setWordWrap(false);
    generationForm->addRow(QString(), temperatureHint);
    parametersLayout->addWidget(generationGroup);
    enabledCheck = new QCheckBox(tr("Enable AI Assistant"), parametersTab);
    parametersLayout->addWidget(enabledCheck);
    parametersLayout->addStretch();
    return parametersTab;
}

QWidget* AiSettingsDialog::createPromptTab(QWidget* tabs)
{
    auto* promptTab = new QWidget(tabs);
    auto* promptLayout = new QVBoxLayout(promptTab);
    auto* promptLabel = new QLabel(tr("Customize the system prompt that provides context and instructions to Claude:"),
                                   promptTab);
    promptLabel->setWordWrap(true);
    promptLayout->addWidget(promptLabel);
    systemPromptEdit = new QTextEdit(promptTab);
    systemPromptEdit->setAcceptRichText(false);
    systemPromptEdit->setPlaceholderText(tr("Enter custom system prompt..."));
    promptLayout->addWidget(systemPromptEdit);
    auto* resetPromptButton = new QPushButton(tr("Reset to Default"), promptTab);
    promptLayout->addWidget(resetPromptButton);
    resetPromptButton->setObjectName(QStringLiteral("resetPromptButton"));
    connect(resetPromptButton, &QPushButton::clicked, this,
            [this] { systemPromptEdit->setPlainText(AiSettings::defaultSystemPrompt()); });
    return promptTab;
}

void AiSettingsDialog::loadSettings()
{
    AiSettings& settings = AiSettings::instance();
    apiKeyEdit->setText(settings.apiKey());
    updateApiKeyStatus();
    modelCombo->setCurrentIndex(comboIndexForModel(settings.model()));
    const QString endpoint = settings.endpoint();
    endpointEdit->setText(endpoint == AiSettings::defaultEndpoint() ? QString() : endpoint);
    maxTokensSpin->setValue(settings.maxTokens());
    temperatureSpin->setValue(settings.temperature());
    enabledCheck->setChecked(settings.isEnabled());
    systemPromptEdit->setPlainText(settings.systemPrompt());
    updateTestButton();
}

void AiSettingsDialog::saveSettings()
{
    AiSettings& settings = AiSettings::instance();
    settings.setApiKey(apiKeyEdit->text().trimmed());
    settings.setModel(modelForComboIndex(modelCombo->currentIndex()));
    settings.setEndpoint(endpointEdit->text().trimmed());
    settings.setMaxTokens(maxTokensSpin->value());
    settings.setTemperature(temperatureSpin->value());
    settings.setEnabled(enabledCheck->isChecked());
    settings.setSystemPrompt(systemPromptEdit->toPlainText());
    settings.sync();
}

void AiSettingsDialog::accept()
{
    saveSettings();
    QDialog::accept();
}

void AiSettingsDialog::reject()
{
    QDialog::reject();
}

void AiSettingsDialog::resetToDefaults()
{
    apiKeyEdit->clear();
    modelCombo->setCurrentIndex(0);
    endpointEdit->clear();
    maxTokensSpin->setValue(defaultTokens);
    temperatureSpin->setValue(0.7);
    enabledCheck->setChecked(true);
    systemPromptEdit->setPlainText(AiSettings::defaultSystemPrompt());
}

void AiSettingsDialog::testConnection()
{
    testButton->setEnabled(false);
    testResultLabel->setText(tr("Testing..."));
    testResultLabel->setStyleSheet(QStringLiteral("QLabel { color: #888; }"));
    saveSettings();
    updateApiKeyStatus(); // the key is stored now

    auto* client = new AnthropicClient(this);
    connect(client, &AnthropicClient::responseComplete, this, [this, client](const QString&, int in, int out) {
        testResultLabel->setText(tr("✓ Connection successful! (%1 in / %2 out tokens)").arg(in).arg(out));
        testResultLabel->setStyleSheet(QStringLiteral("QLabel { color: #4a9; }"));
        testButton->setEnabled(true);
        client->deleteLater();
    });
    connect(client, &AnthropicClient::errorOccurred, this, [this, client](const QString& error) {
        testResultLabel->setText(tr("✗ Error: %1").arg(error));
        testResultLabel->setStyleSheet(QStringLiteral("QLabel { color: #f66; }"));
        testButton->setEnabled(true);
        client->deleteLater();
    });
    client->sendPrompt(QStringLiteral("Reply with exactly: OK"),
                       QStringLiteral("You are a connection test. Reply only with 'OK'."));
}

void AiSettingsDialog::onApiKeyChanged(const QString&)
{
    updateApiKeyStatus();
    updateTestButton();
}

void AiSettingsDialog::onModelChanged(int)
{
}

QString AiSettingsDialog::keyLocationText() const
{
    const AiSettings& settings = AiSettings::instance();
    const QString key = apiKeyEdit->text().trimmed();
    if (key == settings.apiKey()) {
        switch (settings.apiKeyLocation()) {
        case AiSettings::ApiKeyLocation::Keyring:
            return tr("Kept in the desktop keyring.");
        case AiSettings::ApiKeyLocation::SettingsFile:
            return tr("Kept scrambled in the settings file (no desktop keyring answered).");
        default:
            break;
        }
    }
    return settings.keyringAvailable() ? tr("Will be kept in the desktop keyring.")
                                       : tr("Will be kept scrambled in the settings file (no desktop keyring answered).");
}

void AiSettingsDialog::updateApiKeyStatus()
{
    const QString key = apiKeyEdit->text().trimmed();
    QString text;
    QString colour;
    if (!key.isEmpty()) {
        if (key.startsWith(vendorKeyPrefix)) {
            text = tr("✓ API key format looks valid");
            colour = QStringLiteral("#4a9");
        } else {
            text = tr("⚠ API key format may be invalid");
            colour = QStringLiteral("#fa0");
        }
        text += QLatin1Char('\n') + keyLocationText();
    } else if (!qEnvironmentVariable("ANTHROPIC_API_KEY").isEmpty()) {
        text = tr("Using ANTHROPIC_API_KEY environment variable");
        colour = QStringLiteral("#888");
    } else {
        text = tr("No API key configured");
        colour = QStringLiteral("#f66");
    }
    apiKeyStatusLabel->setText(text);
    apiKeyStatusLabel->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(colour));
}

void AiSettingsDialog::updateTestButton()
{
    testButton->setEnabled(!apiKeyEdit->text().trimmed().isEmpty()
                           || !qEnvironmentVariable("ANTHROPIC_API_KEY").isEmpty());
}

} // namespace quillmar
