#pragma once

#include <QString>

#include <optional>

// The desktop's secret store (the Secret Service or KWallet, through QtKeychain), where secrets
// live instead of the settings file. Each call waits for the store in a nested event loop, for as
// long as the store takes (its own prompt included); with no store on the session bus, or an error
// from it, the result is Unavailable.
namespace SecretStore {

enum class Status { Done, NotFound, Unavailable };

// The secret filed under `key` for this program.
Status Read(const QString &key, QString &secret);
Status Write(const QString &key, const QString &secret);
// Unlocks the store first when the secret is locked away (the store may ask the user); Unavailable
// also when the secret is still there afterwards.
Status Remove(const QString &key);
// Whether a store runs on the session bus, or the bus can start one.
bool Available();

} // namespace SecretStore
