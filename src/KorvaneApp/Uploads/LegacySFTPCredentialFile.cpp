/*
 * Reads a credential out of an encrypted JSON file in two layers. The outer object is checked for
 * its version and its base64 block, the block goes through the caller's decrypt function, and the
 * plain text is parsed again and validated field by field. Every failure, thrown or not, ends as
 * none, so callers never get a partly filled credential and need no error handling.
 */
#include "KorvaneApp/Uploads/LegacySFTPCredentialFile.h"

#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <cmath>
#include <limits>

namespace korvane {

namespace {

// A missing key, a value that is not a string and an empty string all give none, so callers need a
// single check.
std::optional<std::string> nonEmptyString(const OrderedJSON::Object& object, std::string_view key) {
    const OrderedJSON* value = object.value(key);
    const std::string* text = value ? value->stringValue() : nullptr;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return *text;
}

std::optional<LegacySFTPCredentialFile::Credential> decode(const OrderedJSON& json) {
    const OrderedJSON::Object* object = json.objectValue();
    if (!object) {
        return std::nullopt;
    }
    LegacySFTPCredentialFile::Credential credential;
    auto accountId = nonEmptyString(*object, "accountId");
    if (!accountId) {
        return std::nullopt;
    }
    const OrderedJSON* idValue = object->value("credentialId");
    const std::optional<double> id = idValue ? idValue->numberValue() : std::nullopt;
    // Not 0, finite, and within the integer range; the integer part is the id.
    constexpr double limit = 9223372036854775807.0;
    // As a double the limit rounds up to 2^63, one more than the largest 64-bit integer, hence >=
    // above but < below, where -2^63 still fits. Without these bounds the cast further down would
    // be undefined. A fractional number passes and loses its fraction: 12.9 becomes 12.
    if (!id || *id == 0 || !std::isfinite(*id) || *id >= limit || *id < -limit) {
        return std::nullopt;
    }
    auto endpoint = nonEmptyString(*object, "endpoint");
    auto password = nonEmptyString(*object, "password");
    auto username = nonEmptyString(*object, "username");
    if (!endpoint || !password || !username) {
        return std::nullopt;
    }
    credential.accountId = std::move(*accountId);
    credential.credentialId = static_cast<std::int64_t>(std::trunc(*id));
    credential.endpoint = std::move(*endpoint);
    credential.password = std::move(*password);
    credential.username = std::move(*username);
    return credential;
}

} // namespace

std::optional<LegacySFTPCredentialFile::Credential> LegacySFTPCredentialFile::read() const {
    // One credential of a few hundred bytes; anything near this size is no such file.
    constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;
    try {
        const auto bytes = POSIX::readFileIfExists(path, maximumFileSize);
        if (!bytes) {
            return std::nullopt;
        }
        const OrderedJSON outer = OrderedJSON::parse(std::span<const std::uint8_t>(*bytes));
        const OrderedJSON::Object* object = outer.objectValue();
        if (!object) {
            return std::nullopt;
        }
        const OrderedJSON* version = object->value("version");
        // A version that is not a number yields an empty optional, which differs from 1.0 and is
        // turned away here too.
        if (!version || version->numberValue() != 1.0) {
            return std::nullopt;
        }
        const OrderedJSON* encrypted = object->value("encrypted");
        const std::string* text = encrypted ? encrypted->stringValue() : nullptr;
        if (!text) {
            return std::nullopt;
        }
        const std::optional<std::string> block = Crypto::base64Decoded(*text);
        // An unset decrypt function is caught here, since calling an empty std::function throws.
        if (!block || !decrypt) {
            return std::nullopt;
        }
        const std::optional<std::string> plain = decrypt(*block);
        if (!plain) {
            return std::nullopt;
        }
        // The plain text may still not be JSON; a parse error thrown here ends in the handler
        // below.
        return decode(OrderedJSON::parse(std::string_view(*plain)));
    } catch (...) {
        // Whatever went wrong, there is no credential to migrate.
        return std::nullopt;
    }
}

void LegacySFTPCredentialFile::remove() const {
    // Nothing may escape: the caller's work is complete whether or not the file goes away.
    try {
        POSIX::removeFile(path);
    } catch (...) {
        // A leftover file is only clutter; the config already holds the credential.
    }
}

} // namespace korvane
