#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

struct AppleUserName {
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;

    bool operator==(const AppleUserName&) const = default;
};

// The name and e-mail that Apple hands over with the first credentials.
struct AppleUserBody {
    std::optional<AppleUserName> name;
    std::optional<std::string> email;

    bool operator==(const AppleUserBody&) const = default;
};

// The credentials of a Sign in with Apple.
struct AppleLoginBody {
    std::string identityToken;
    std::string authorizationCode;
    std::optional<AppleUserBody> user;

    bool operator==(const AppleLoginBody&) const = default;
};

// The same credentials, sent to link an Apple ID to the signed-in account.
struct AppleBindBody {
    std::string identityToken;
    std::string authorizationCode;
    std::optional<AppleUserBody> user;

    bool operator==(const AppleBindBody&) const = default;
};

struct AppleBindResult {
    bool linked = false;

    bool operator==(const AppleBindResult&) const = default;
};

// The offer to link an Apple ID that has no account yet; identified by `linkToken`, which a
// following e-mail sign-in or registration passes on.
struct AppleLinkChallenge {
    std::string linkToken;
    std::optional<std::string> email;
    bool isPrivateEmail = false;
    std::int64_t expiresIn = 0;

    bool operator==(const AppleLinkChallenge&) const = default;
    std::size_t hash() const noexcept;
};

template <> struct JSONCoder<AppleUserName> {
    static JSONValue encode(const AppleUserName& value);
    static AppleUserName decode(const JSONValue& value);
};
template <> struct JSONCoder<AppleUserBody> {
    static JSONValue encode(const AppleUserBody& value);
    static AppleUserBody decode(const JSONValue& value);
};
template <> struct JSONCoder<AppleLoginBody> {
    static JSONValue encode(const AppleLoginBody& value);
    static AppleLoginBody decode(const JSONValue& value);
};
template <> struct JSONCoder<AppleBindBody> {
    static JSONValue encode(const AppleBindBody& value);
    static AppleBindBody decode(const JSONValue& value);
};
template <> struct JSONCoder<AppleBindResult> {
    static JSONValue encode(const AppleBindResult& value);
    static AppleBindResult decode(const JSONValue& value);
};
template <> struct JSONCoder<AppleLinkChallenge> {
    static JSONValue encode(const AppleLinkChallenge& value);
    static AppleLinkChallenge decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AppleLinkChallenge> {
    std::size_t operator()(const korvane::AppleLinkChallenge& value) const noexcept { return value.hash(); }
};
