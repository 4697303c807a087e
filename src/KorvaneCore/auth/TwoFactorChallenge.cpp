/*
 * Hashes a two-factor challenge and converts it to and from JSON. The hash mixes in the token,
 * lifetime and methods, the same members equality compares, so equal challenges hash alike. Both
 * JSON directions go through one field table.
 */
#include "KorvaneCore/auth/TwoFactorChallenge.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

void combine(std::size_t& seed, std::size_t value) noexcept {
    // The shifted copies of the seed make the result depend on the order of calls, and the added
    // constant lets even a zero value change a zero seed.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t TwoFactorChallenge::hash() const noexcept {
    std::size_t seed = std::hash<std::string>{}(token);
    combine(seed, std::hash<std::int64_t>{}(expiresIn));
    // The count goes in before the names, so the list's length affects the hash too.
    combine(seed, methods.size());
    for (const auto& method : methods) {
        combine(seed, std::hash<std::string>{}(method));
    }
    return seed;
}

namespace {

constexpr auto twoFactorChallengeFields = RecordCoding::FieldTable<TwoFactorChallenge>("TwoFactorChallenge")
                                              .required("token", &TwoFactorChallenge::token)
                                              .required("expiresIn", &TwoFactorChallenge::expiresIn)
                                              .required("methods", &TwoFactorChallenge::methods);

} // namespace

JSONValue JSONCoder<TwoFactorChallenge>::encode(const TwoFactorChallenge& value) {
    return twoFactorChallengeFields.encode(value);
}

TwoFactorChallenge JSONCoder<TwoFactorChallenge>::decode(const JSONValue& value) {
    return twoFactorChallengeFields.decode(value);
}

} // namespace korvane
