/*
 * Holds a signed-in user's profile, storage use and e-mail verification state as plain values,
 * with JSON conversion declared alongside.
 */
#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The user as the authentication endpoints describe it; identified by `id`.
struct UserDTO {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::string avatar;
    std::string slug;
    std::string tier;
    std::int64_t storageUsedBytes = 0;
    // Empty is distinct from false: the defaulted comparison treats a record without this flag as
    // different from one holding false.
    std::optional<bool> emailVerificationRequired;
    std::optional<std::int64_t> emailVerificationDeadline;

    bool operator==(const UserDTO&) const = default;
};

template <> struct JSONCoder<UserDTO> {
    static JSONValue encode(const UserDTO& value);
    static UserDTO decode(const JSONValue& value);
};

} // namespace korvane
