#include "KorvaneCore/auth/TwoFactorChallenge.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

void combine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

std::size_t TwoFactorChallenge::hash() const noexcept {
    std::size_t seed = std::hash<std::string>{}(token);
    combine(seed, std::hash<std::int64_t>{}(expiresIn));
    combine(seed, methods.size());
    for (const auto& method : methods) {
        combine(seed, std::hash<std::string>{}(method));
    }
    return seed;
}

JSONValue JSONCoder<TwoFactorChallenge>::encode(const TwoFactorChallenge& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "token", value.token);
    put(out, "expiresIn", value.expiresIn);
    put(out, "methods", value.methods);
    return out;
}

TwoFactorChallenge JSONCoder<TwoFactorChallenge>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "TwoFactorChallenge");
    TwoFactorChallenge challenge;
    challenge.token = required<std::string>(in, "token");
    challenge.expiresIn = required<std::int64_t>(in, "expiresIn");
    challenge.methods = required<std::vector<std::string>>(in, "methods");
    return challenge;
}

} // namespace korvane
