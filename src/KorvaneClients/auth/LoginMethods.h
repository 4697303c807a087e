#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstddef>
#include <functional>

namespace korvane {

// The answer of the e-mail lookup: whether an account exists and how it can sign in.
struct LoginMethods {
    bool exists = false;
    bool password = false;
    bool passkey = false;
    bool magicLink = false;
    bool loginApproval = false;

    bool operator==(const LoginMethods&) const = default;
    std::size_t hash() const noexcept {
        return std::size_t(exists) | std::size_t(password) << 1 | std::size_t(passkey) << 2 |
               std::size_t(magicLink) << 3 | std::size_t(loginApproval) << 4;
    }
};

template <> struct JSONCoder<LoginMethods> {
    static JSONValue encode(const LoginMethods& value);
    static LoginMethods decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::LoginMethods> {
    std::size_t operator()(const korvane::LoginMethods& value) const noexcept { return value.hash(); }
};
