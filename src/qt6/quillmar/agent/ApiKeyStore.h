#pragma once

#include <QString>

#include <optional>

namespace quillmar {

// One secret in the desktop keyring (Secret Service or KWallet through QtKeychain), read and
// written synchronously. Never falls back to a plain-text file of its own.
class ApiKeyStore {
public:
    ApiKeyStore(const QString& service, const QString& account);

    // Asks the keyring once; true when it answered (with the entry or with "no such entry").
    bool probe();
    bool isAvailable() const { return m_available; }

    // The stored secret, an empty text when there is none, or nothing when the keyring failed.
    std::optional<QString> read();
    bool write(const QString& secret);
    bool remove();

private:
    QString m_service;
    QString m_account;
    bool m_available = false;
};

} // namespace quillmar
