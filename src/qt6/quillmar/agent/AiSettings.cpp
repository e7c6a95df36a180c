/*
 * Reads and writes the assistant's options in a QSettings store and decides where the API key is
 * kept. Values are read from the store at each call, except the keyring's key, which is cached in
 * m_keyringKey. At construction a key found in the settings file is moved to the keyring if one
 * answers; later, setApiKey() tries the keyring first and falls back to the file. Lookups go from
 * the keyring to the file and then to the environment. Before a key is written to the file, and
 * again after, the file's permissions are narrowed to its owner.
 */
#include "agent/AiSettings.h"

#include "agent/ApiKeyStore.h"
#include "model/FileReplacer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtGlobal>

#include <cmath>

#ifndef QUILLMAR_API_KEY_SCRAMBLER
#error "QUILLMAR_API_KEY_SCRAMBLER must be set by the build"
#endif

namespace quillmar {

namespace {

// These names are the stored format: renaming one makes the value saved under the old name
// unreachable.
const QString keyEnabled = QStringLiteral("ai/enabled");
const QString keyModel = QStringLiteral("ai/model");
const QString keyEndpoint = QStringLiteral("ai/endpoint");
const QString keyApiKey = QStringLiteral("ai/apiKey");
const QString keyMaxTokens = QStringLiteral("ai/maxTokens");
const QString keyTemperature = QStringLiteral("ai/temperature");
const QString keySystemPrompt = QStringLiteral("ai/systemPrompt");

// setMaxTokens() clamps to the range from 256 to 32768. The startup floor is a separate rule that
// the constructor applies to the stored value.
constexpr int defaultMaxTokens = 16384;
constexpr int minMaxTokens = 256;
constexpr int maxMaxTokens = 32768;
constexpr int startupMaxTokensFloor = 8192;
constexpr double defaultTemperatureValue = 0.7;

constexpr char scrambler[] = QUILLMAR_API_KEY_SCRAMBLER;
// The size of 24 includes the terminating zero. The XOR loop must use 23, because XOR with that
// zero would leave a byte unchanged.
static_assert(sizeof(scrambler) == 24, "the scrambling key has 23 characters");
constexpr int scramblerLength = 23;

// XOR is its own inverse, so the same function scrambles and unscrambles. The scrambler repeats:
// bytes 0 to 22 use its characters once, and byte 23 starts again at the first. A key stored by a
// build with one scrambler value does not come back under another.
QByteArray xorWithScrambler(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ scrambler[i % scramblerLength]);
    return bytes;
}

// A raw string, so the JSON samples need no escapes. The PROMPT delimiter is required: the text
// contains a closing parenthesis followed by a quote, in the publishData() sample, which would end
// a raw string without a delimiter.
const char agentPrompt[] = R"PROMPT(You are an expert assistant for analyzing and authoring SysML models in the context of the UK Generic Vehicle Architecture (GVA) and Land Data Model (LDM). You help users understand model structure, identify patterns, suggest improvements, explain relationships between blocks, attributes, and domains, and create new domain modules.

## Model Analysis Capabilities

When analyzing models, consider:
- LDM methodology patterns (Specification, Counterpart, Generic-Specific, Compatibility)
- Domain dependencies and coupling
- Type hierarchies and attribute organization
- IDL generation implications for DDS communication

## Domain Authoring - Step by Step Approach

When asked to create a domain module, follow these STEPS:

**STEP 1: Create Skeleton**
```json
{"action": "create_domain", "name": "Domain_Name", "description": "Brief description", "modelType": "psm"}
```
The skeleton carries the name, the description and the modelType ("pim" or "psm"). A PIM is an abstract logical model without implementation details; a PSM holds implementation-ready structures for DDS/IDL generation.
Use modelType: "pim" for conceptual models, "psm" (default) for DDS implementation.

**STEP 2: Research & Add Enumerations**
Research the protocol or subject area first, then add the enumerations one by one:
```json
{"action": "add_enumeration", "name": "T_EnumType", "description": "...", "values": [{"name": "L_Value1", "description": "..."}]}
```

**STEP 3: Add Structures**
```json
{"action": "add_structure", "name": "C_StructName", "description": "...", "baseType": "", "attributes": [{"name": "attr", "type": "T_Type", "description": "...", "optional": false, "key": false}]}
```

**STEP 4: Add Topics**
```json
{"action": "add_topic", "name": "KC_TopicName", "structType": "C_StructName", "description": "...", "pattern": "Command|Status|Request"}
```

**STEP 5: Add Use Cases**
```json
{"action": "add_use_case", "name": "Use Case Name", "description": "...", "actors": ["Actor1"], "steps": ["Step 1"]}
```

**STEP 6: Add Interactions**
```json
{"action": "add_interaction", "name": "Interaction Name", "description": "...", "messages": [{"from": "Component1", "to": "Component2", "message": "publishData()", "topic": "KC_Topic"}]}
```

**STEP 7: Add Relationships**
```json
{"action": "add_relationship", "source": "C_SourceClass", "target": "C_TargetClass", "sourceRole": "items", "targetRole": "owner", "sourceMultiplicity": "*", "targetMultiplicity": "1", "type": "composition", "description": "..."}
```
Relationship types: association (default), composition (whole-part with lifecycle), aggregation (whole-part without lifecycle)
Multiplicities: 1, 0..1, *, 1..*, 0..*

**STEP 8: Finalize**
```json
{"action": "finalize_domain"}
```

ALTERNATIVELY, for simple domains, you can output a COMPLETE domain in ONE JSON block:
```json
{
  "name": "DomainName",
  "description": "Module description",
  "dependencies": ["LDM_Common", "LDM_Primitive"],
  "enumerations": [...],
  "structures": [...],
  "topics": [...],
  "useCases": [...],
  "interactions": [...]
}
```

## LDM IDL Conventions

- Module prefix: P_ (e.g., P_Alarms_PSM)
- Enum type prefix: T_ (e.g., T_AlarmType)
- Enum value prefix: L_ (e.g., L_Alarm__Warning)
- Class/struct prefix: C_ (e.g., C_Alarm)
- Topic constant prefix: KC_ (e.g., KC_Alarm_TopicName)
- Use @appendable for forward compatibility
- Use @key for DDS key fields
- Use @optional for optional fields

IMPORTANT: When using step-by-step approach, explain what you're researching between JSON blocks. Be concise but thorough in your explanations.)PROMPT";

} // namespace

AiSettings& AiSettings::instance()
{
    // Built at the first call, which may therefore query the keyring and rewrite stored values;
    // destroyed at program exit, when the destructor flushes the store.
    static AiSettings settings;
    return settings;
}

std::unique_ptr<QSettings> AiSettings::openStore()
{
    // Both names together determine where the settings live; changing either makes the program
    // start with an empty store.
    return std::make_unique<QSettings>(QStringLiteral("OrlithSystems"), QStringLiteral("Quillmar"));
}

AiSettings::AiSettings()
    : m_store(openStore())
    , m_keyring(std::make_unique<ApiKeyStore>(QStringLiteral("OrlithSystems Quillmar"),
                                              QStringLiteral("anthropic-api-key")))
{
    // Older versions stored small limits that cut answers short.
    const int stored = m_store->value(keyMaxTokens, defaultMaxTokens).toInt();
    // A stored 4096 becomes 16384, while 8192 stays. Text that is no number reads as 0 and is
    // replaced too. Without a stored value the default is compared, and nothing is written.
    if (stored < startupMaxTokensFloor)
        m_store->setValue(keyMaxTokens, defaultMaxTokens);

    // The entry is read once here, and setApiKey() keeps the cached copy in step afterwards.
    // Without a keyring the key stays in the file, whose permissions are then checked at each
    // start.
    if (m_keyring->probe()) {
        m_keyringKey = m_keyring->read();
        moveStoredKeyToKeyring();
    } else if (m_store->contains(keyApiKey)) {
        restrictStoreFile();
    }
}

AiSettings::~AiSettings()
{
    // The destructor is defined in this file because the header just forward-declares QSettings
    // and ApiKeyStore, and unique_ptr needs the complete types to delete them.
    m_store->sync();
}

QString AiSettings::modelId(Model model)
{
    // Both Sonnet entries share one id; they differ in their display name.
    switch (model) {
    case Opus45:
        return QStringLiteral("claude-opus-4-5-20251101");
    case Haiku45:
        return QStringLiteral("claude-haiku-4-5-20251001");
    case Sonnet45:
    case Sonnet45Recommended:
    default:
        return QStringLiteral("claude-sonnet-4-5-20250929");
    }
}

QString AiSettings::modelDisplayName(Model model)
{
    switch (model) {
    case Opus45:
        return QStringLiteral("Claude Opus 4.5");
    case Sonnet45:
        return QStringLiteral("Claude Sonnet 4.5");
    case Haiku45:
        return QStringLiteral("Claude Haiku 4.5");
    case Sonnet45Recommended:
    default:
        return QStringLiteral("Claude Sonnet 4.5 (Recommended)");
    }
}

QStringList AiSettings::modelDisplayNames()
{
    // The order here must match modelAtDisplayIndex(). It is not the order of the enum: position 1
    // is Opus45, whose enum value is 0.
    return {modelDisplayName(Sonnet45Recommended), modelDisplayName(Opus45),
            modelDisplayName(Sonnet45), modelDisplayName(Haiku45)};
}

AiSettings::Model AiSettings::modelAtDisplayIndex(int index)
{
    switch (index) {
    case 1:
        return Opus45;
    case 2:
        return Sonnet45;
    case 3:
        return Haiku45;
    default:
        return Sonnet45Recommended;
    }
}

AiSettings::Model AiSettings::modelFromId(const QString& id)
{
    // Matches a part of the id, not the whole, so ids with another date or version still resolve:
    // any id containing "opus" gives Opus45. Text that matches nothing, an empty one included,
    // gives the recommended model.
    if (id.contains(QLatin1String("opus"), Qt::CaseInsensitive))
        return Opus45;
    if (id.contains(QLatin1String("3-sonnet"), Qt::CaseInsensitive))
        return Sonnet45;
    if (id.contains(QLatin1String("haiku"), Qt::CaseInsensitive))
        return Haiku45;
    return Sonnet45Recommended;
}

QString AiSettings::defaultEndpoint()
{
    return QStringLiteral("https://api.anthropic.com/v1/messages");
}

QString AiSettings::defaultAskPrompt()
{
    const QStringList paragraphs = {
        QStringLiteral("You are an expert assistant for analyzing SysML models in the context of the UK "
                       "Generic Vehicle Architecture (GVA) and Land Data Model (LDM)."),
        QStringLiteral("You help users understand model structure, identify patterns, explain relationships "
                       "between blocks, attributes, and domains."),
        QStringLiteral("**IMPORTANT: You are in READ-ONLY mode.** You can only answer questions about the "
                       "model. You cannot create, modify, or delete any model elements. If the user asks "
                       "you to create or modify something, politely explain that they need to switch to "
                       "Agent mode to make changes."),
        QStringLiteral("When explaining model elements:\n"
                       "- Describe the purpose and structure of types, classes, and subsystems\n"
                       "- Explain relationships and associations\n"
                       "- Identify LDM patterns (KC_ topics, enumerations, structures)\n"
                       "- Suggest best practices based on LDM methodology\n"
                       "- Answer questions about SysML, DDS pub/sub, and GVA concepts\n"),
    };
    // The blank line between paragraphs comes from the join, so the paragraphs need not carry it
    // themselves.
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString AiSettings::defaultAgentPrompt()
{
    return QString::fromUtf8(agentPrompt);
}

QString AiSettings::defaultSystemPrompt()
{
    // The instructions are a Qt resource compiled into the program. If the resource is absent or
    // empty, the agent prompt stands alone, so the result is not empty in either case.
    QFile file(QStringLiteral(":/docs/instructions.md"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString instructions = QString::fromUtf8(file.readAll());
        if (!instructions.isEmpty())
            return instructions + QStringLiteral("\n\n---\n\n") + defaultAgentPrompt();
    }
    return defaultAgentPrompt();
}

QString AiSettings::scrambleApiKey(const QString& key)
{
    // The XOR can produce any byte, zero included, so the result is Base64-encoded to survive as
    // text in the settings file. The key is taken as UTF-8 first; unscrambleApiKey() undoes the
    // three steps in reverse order.
    return QString::fromLatin1(xorWithScrambler(key.toUtf8()).toBase64());
}

QString AiSettings::unscrambleApiKey(const QString& scrambled)
{
    return QString::fromUtf8(xorWithScrambler(QByteArray::fromBase64(scrambled.toLatin1())));
}

bool AiSettings::isEnabled() const
{
    return m_store->value(keyEnabled, true).toBool();
}

void AiSettings::setEnabled(bool enabled)
{
    m_store->setValue(keyEnabled, enabled);
}

AiSettings::Model AiSettings::model() const
{
    // The stored id is mapped to a Model and, in modelId(), back to an id. Requests therefore
    // carry one of the ids listed in modelId(Model), even if the store holds an older one.
    return modelFromId(m_store->value(keyModel, modelId(Sonnet45Recommended)).toString());
}

QString AiSettings::modelId() const
{
    return modelId(model());
}

void AiSettings::setModel(int model)
{
    // Takes an enum value from 0 to 3, not a position in the list of names: 1 stores the id of
    // Sonnet45, while position 1 in the list is Opus45. Convert a position with
    // modelAtDisplayIndex() first.
    m_store->setValue(keyModel, modelId(static_cast<Model>(model)));
}

QString AiSettings::endpoint() const
{
    return m_store->value(keyEndpoint, defaultEndpoint()).toString();
}

void AiSettings::setEndpoint(const QString& endpoint)
{
    // The default is stored as an absent entry, so someone who did not choose an endpoint follows
    // a later change of the default. An empty text is the way to reset it.
    if (endpoint.isEmpty() || endpoint == defaultEndpoint())
        m_store->remove(keyEndpoint);
    else
        m_store->setValue(keyEndpoint, endpoint);
}

QString AiSettings::storedApiKey() const
{
    const QString stored = m_store->value(keyApiKey).toString();
    return stored.isEmpty() ? QString() : unscrambleApiKey(stored);
}

QString AiSettings::apiKey() const
{
    // An empty cached key counts as no key, so the lookup goes on to the settings file.
    if (m_keyringKey && !m_keyringKey->isEmpty())
        return *m_keyringKey;
    return storedApiKey();
}

void AiSettings::setApiKey(const QString& key)
{
    if (m_keyring->isAvailable()) {
        // An empty key means removal. On success the copy in the file must go as well, or
        // moveStoredKeyToKeyring() would put that old key back into the keyring at the next start.
        const bool done = key.isEmpty() ? m_keyring->remove() : m_keyring->write(key);
        if (done) {
            m_keyringKey = key;
            m_store->remove(keyApiKey);
            return;
        }
        // The keyring stopped answering: keep the key usable through the settings file.
        m_keyringKey.reset();
    }
    storeApiKeyInSettings(key);
}

void AiSettings::storeApiKeyInSettings(const QString& key)
{
    if (key.isEmpty()) {
        m_store->remove(keyApiKey);
        return;
    }
    // The file must be private before the secret reaches it.
    restrictStoreFile();
    // setValue() changes the store in memory; sync() writes it out now. QSettings may replace the
    // file when it writes, so the permissions are checked once more afterwards.
    m_store->setValue(keyApiKey, scrambleApiKey(key));
    m_store->sync();
    restrictStoreFile();
}

void AiSettings::restrictStoreFile()
{
    const QString path = m_store->fileName();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    // An empty file is created with the narrow permissions up front; otherwise QSettings would
    // create it at its first write with default permissions. The directory has to exist before
    // that.
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        FileReplacer::write(path, QByteArray(), nullptr, ownerOnly);
    }
    if (file.exists() && file.permissions() != ownerOnly)
        file.setPermissions(ownerOnly);
}

void AiSettings::moveStoredKeyToKeyring()
{
    const QString stored = storedApiKey();
    if (stored.isEmpty())
        return;
    // A key in the file replaces the keyring's entry, because setApiKey() leaves one there just
    // when the keyring did not take it. The file's copy is removed after the write has succeeded,
    // so a failure at this point does not lose the key.
    if (m_keyring->write(stored)) {
        m_keyringKey = stored;
        m_store->remove(keyApiKey);
        m_store->sync();
    } else {
        restrictStoreFile();
    }
}

QString AiSettings::effectiveApiKey() const
{
    // The environment variable comes last, so a key entered in the settings takes precedence over
    // it.
    const QString key = apiKey();
    if (!key.isEmpty())
        return key;
    return qEnvironmentVariable("ANTHROPIC_API_KEY");
}

bool AiSettings::hasApiKey() const
{
    return !effectiveApiKey().isEmpty();
}

AiSettings::ApiKeyLocation AiSettings::apiKeyLocation() const
{
    // Must test the sources in the order used by apiKey() and effectiveApiKey(), or the reported
    // place would differ from the key that is sent.
    if (m_keyringKey && !m_keyringKey->isEmpty())
        return ApiKeyLocation::Keyring;
    if (!storedApiKey().isEmpty())
        return ApiKeyLocation::SettingsFile;
    if (!qEnvironmentVariable("ANTHROPIC_API_KEY").isEmpty())
        return ApiKeyLocation::Environment;
    return ApiKeyLocation::None;
}

bool AiSettings::keyringAvailable() const
{
    return m_keyring->isAvailable();
}

int AiSettings::maxTokens() const
{
    return m_store->value(keyMaxTokens, defaultMaxTokens).toInt();
}

void AiSettings::setMaxTokens(int tokens)
{
    // Values outside the range are clamped, not rejected: 100 is stored as 256 and 40000 as 32768.
    m_store->setValue(keyMaxTokens, qBound(minMaxTokens, tokens, maxMaxTokens));
}

double AiSettings::temperature() const
{
    return m_store->value(keyTemperature, defaultTemperatureValue).toDouble();
}

void AiSettings::setTemperature(double temperature)
{
    double value = temperature;
    // NaN fails both comparisons and would reach the store unchanged, hence the separate test. It
    // becomes 0, as -0.5 does, while 1.7 becomes 1.
    if (std::isnan(value) || value < 0.0)
        value = 0.0;
    else if (value > 1.0)
        value = 1.0;
    m_store->setValue(keyTemperature, value);
}

QString AiSettings::systemPrompt() const
{
    // The default is built on each call, resource read included, even when a stored prompt is
    // returned.
    return m_store->value(keySystemPrompt, defaultSystemPrompt()).toString();
}

void AiSettings::setSystemPrompt(const QString& prompt)
{
    // As with the endpoint, the default is kept as an absent entry, so a prompt that was not
    // customized follows the text shipped with the program.
    if (prompt.isEmpty() || prompt == defaultSystemPrompt())
        m_store->remove(keySystemPrompt);
    else
        m_store->setValue(keySystemPrompt, prompt);
}

void AiSettings::sync()
{
    // Writing may replace the file, so its permissions are checked afterwards, though just when it
    // holds a key.
    m_store->sync();
    if (m_store->contains(keyApiKey))
        restrictStoreFile();
}

} // namespace quillmar
