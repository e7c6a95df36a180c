#pragma once

// Shared by the tests of the assistant: a clean "ai/" settings group per test.

#include "agent/AiSettings.h"

#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace quillmar::test {

// Removes every "ai/" key and the stored API key; the environment key too.
inline void resetAiSettings()
{
    qunsetenv("ANTHROPIC_API_KEY");
    AiSettings::instance().setApiKey(QString());
    auto store = AiSettings::openStore();
    store->remove(QStringLiteral("ai"));
    store->sync();
}

// The assistant enabled, with a key, talking to the local server at the endpoint.
inline void useLocalService(const QString& endpoint, const QString& key = QStringLiteral("sk-test-local"))
{
    AiSettings& settings = AiSettings::instance();
    settings.setEndpoint(endpoint);
    settings.setApiKey(key);
    settings.setEnabled(true);
}

inline bool isStoredAiSetting(const QString& key)
{
    return AiSettings::openStore()->contains(key);
}

} // namespace quillmar::test
