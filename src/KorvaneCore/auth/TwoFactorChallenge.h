#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// A sign-in that needs a second factor; identified by `token`, which goes back with the code.
struct TwoFactorChallenge {
    std::string token;
    std::int64_t expiresIn = 0;
    // As the server names them, in the server's order (order counts for equality).
    std::vector<std::string> methods;

    bool operator==(const TwoFactorChallenge&) const = default;
    std::size_t hash() const noexcept;
};

template <> struct JSONCoder<TwoFactorChallenge> {
    static JSONValue encode(const TwoFactorChallenge& value);
    static TwoFactorChallenge decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::TwoFactorChallenge> {
    std::size_t operator()(const korvane::TwoFactorChallenge& value) const noexcept { return value.hash(); }
};
