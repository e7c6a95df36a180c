#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace quillmar {

class ApiKeyStore;

// The assistant's persistent configuration. Every getter reads the settings store and every
// setter writes it; the API key lives in the desktop keyring when one answers, otherwise
// scrambled in the settings file.
class AiSettings {
public:
    enum Model {
        Opus45 = 0,
        Sonnet45 = 1,
        Sonnet45Recommended = 2,
        Haiku45 = 3,
    };

    // Where the key that requests would carry comes from.
    enum class ApiKeyLocation {
        None,
        Keyring,
        SettingsFile,
        Environment,
    };

    static AiSettings& instance();

    // The settings store of the application; the one place that names organisation and
    // application.
    static std::unique_ptr<QSettings> openStore();

    static QString modelId(Model model);
    static QString modelDisplayName(Model model);
    static QStringList modelDisplayNames();
    // The model at a position of modelDisplayNames(); the recommended one for any other index.
    static Model modelAtDisplayIndex(int index);
    static Model modelFromId(const QString& id);

    static QString defaultEndpoint();
    static QString defaultAskPrompt();
    static QString defaultAgentPrompt();
    static QString defaultSystemPrompt();

    static QString scrambleApiKey(const QString& key);
    static QString unscrambleApiKey(const QString& scrambled);

    bool isEnabled() const;
    void setEnabled(bool enabled);

    Model model() const;
    QString modelId() const;
    void setModel(int model);

    QString endpoint() const;
    void setEndpoint(const QString& endpoint);

    QString apiKey() const;
    void setApiKey(const QString& key);
    QString effectiveApiKey() const;
    bool hasApiKey() const;
    ApiKeyLocation apiKeyLocation() const;
    bool keyringAvailable() const;

    int maxTokens() const;
    void setMaxTokens(int tokens);

    double temperature() const;
    void setTemperature(double temperature);

    QString systemPrompt() const;
    void setSystemPrompt(const QString& prompt);

    void sync();

    AiSettings(const AiSettings&) = delete;
    AiSettings& operator=(const AiSettings&) = delete;

private:
    AiSettings();
    ~AiSettings();

    QString storedApiKey() const;
    void storeApiKeyInSettings(const QString& key);
    void restrictStoreFile();
    void moveStoredKeyToKeyring();

    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<ApiKeyStore> m_keyring;
    // The keyring's entry, read once at start; the keyring is slow to ask on every request.
    std::optional<QString> m_keyringKey;
};

} // namespace quillmar
