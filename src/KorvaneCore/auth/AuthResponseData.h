#pragma once

#include "KorvaneCore/auth/UserDTO.h"
#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The answer of a successful sign-in or token refresh: the token pair and, usually, its user.
struct AuthResponseData {
    std::optional<UserDTO> user;
    std::string accessToken;
    std::string refreshToken;
    // The access token's lifetime as the server states it.
    std::int64_t expiresIn = 0;
    std::optional<bool> appleLinked;
    std::optional<std::string> appleLinkFailure;
    std::optional<std::string> noticeCode;
    std::optional<std::string> noticeMessage;
    std::optional<bool> emailVerificationRequired;

    bool operator==(const AuthResponseData&) const = default;
};

template <> struct JSONCoder<AuthResponseData> {
    static JSONValue encode(const AuthResponseData& value);
    static AuthResponseData decode(const JSONValue& value);
};

} // namespace korvane
