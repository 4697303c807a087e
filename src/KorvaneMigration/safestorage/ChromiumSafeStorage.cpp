#include "KorvaneMigration/safestorage/ChromiumSafeStorage.h"

#include "Keychain/Keychain.h"
#include "KorvaneMigration/safestorage/SafeStorageError.h"
#include "Text/Text.h"

namespace korvane {

namespace {

// The scheme's fixed initialisation vector: sixteen spaces.
constexpr Crypto::AESBlock initialisationVector = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                   ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The statuses the former application's cipher reported for the same faults, so that a report
// reads alike on every platform: parameter, alignment and decode errors.
SafeStorageError cryptoFailure(const Crypto::CipherError& error) {
    switch (error.reason()) {
    case Crypto::CipherError::Reason::blockLength:
        return SafeStorageError::crypto(-4303);
    case Crypto::CipherError::Reason::padding:
        return SafeStorageError::crypto(-4304);
    case Crypto::CipherError::Reason::failed:
        break;
    }
    return SafeStorageError::crypto(-4300);
}

} // namespace

ChromiumSafeStorage::ChromiumSafeStorage(std::string_view password) {
    try {
        const std::string derived = Crypto::pbkdf2HMACSHA1(password, salt, iterations, key.size());
        std::copy(derived.begin(), derived.end(), key.begin());
    } catch (const Crypto::CipherError& error) {
        throw cryptoFailure(error);
    }
}

Async<std::optional<ChromiumSafeStorage>> ChromiumSafeStorage::load(std::string appName) {
    std::optional<std::string> password;
    try {
        password = co_await Keychain::genericPassword(appName + " Safe Storage", appName + " Key");
    } catch (const Keychain::KeychainError& error) {
        throw SafeStorageError::keychain(error.code());
    }
    if (!password || password->empty()) {
        co_return std::nullopt;
    }
    co_return ChromiumSafeStorage(*password);
}

std::string ChromiumSafeStorage::decrypt(std::string_view value) const {
    if (!value.starts_with(versionPrefix)) {
        throw SafeStorageError::unknownFormat();
    }
    std::string text;
    try {
        text = Crypto::aes128CBCDecrypt(key, initialisationVector, value.substr(versionPrefix.size()));
    } catch (const Crypto::CipherError& error) {
        throw cryptoFailure(error);
    }
    if (!Text::isValidUTF8(text)) {
        throw SafeStorageError::notText();
    }
    return text;
}

std::string ChromiumSafeStorage::encrypt(std::string_view text) const {
    try {
        return std::string(versionPrefix) + Crypto::aes128CBCEncrypt(key, initialisationVector, text);
    } catch (const Crypto::CipherError& error) {
        throw cryptoFailure(error);
    }
}

} // namespace korvane
