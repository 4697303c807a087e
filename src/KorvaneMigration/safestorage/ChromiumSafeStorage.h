#pragma once

#include "Concurrency/Async.h"
#include "Crypto/Cipher.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Opens the values the former desktop application (an Electron program) protected with Chromium's
// OSCrypt scheme for macOS: a random password in the user's secret store under the application's
// name, an AES-128 key derived from it with PBKDF2-HMAC-SHA1, and AES-128-CBC over the value,
// which starts with "v10". The salt, iteration count and initialisation vector are the scheme's
// published constants, so values the former application wrote open unchanged. Immutable and safe
// to share between threads; it keeps the derived key only.
struct ChromiumSafeStorage {
    static constexpr std::string_view salt = "saltysalt";
    static constexpr unsigned iterations = 1003;
    static constexpr std::string_view versionPrefix = "v10";

    Crypto::AES128Key key{};

    // Derives the key from the password bytes. Throws SafeStorageError (crypto).
    explicit ChromiumSafeStorage(std::string_view password);

    // The key for the password the secret store keeps under service "<appName> Safe Storage" and
    // account "<appName> Key"; none when there is no such item or its password is empty. The
    // query runs on the worker pool and ends when the awaiting task is cancelled. Throws
    // SafeStorageError (keychain with the store's code, crypto).
    static Async<std::optional<ChromiumSafeStorage>> load(std::string appName);

    // The text inside a v10 value. Throws SafeStorageError: unknownFormat without the prefix
    // (the cipher is not run), crypto when it does not decrypt, notText when it is not UTF-8.
    std::string decrypt(std::string_view value) const;
    // The v10 value of the text, the exact inverse of decrypt. Throws SafeStorageError (crypto).
    std::string encrypt(std::string_view text) const;
};

} // namespace korvane
