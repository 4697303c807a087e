#include "KorvaneClients/auth/AppleSignInRecords.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

namespace {

void combine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class Body> JSONValue encodeCredentials(const Body& value) {
    JSONValue::Object out;
    put(out, "identityToken", value.identityToken);
    put(out, "authorizationCode", value.authorizationCode);
    putIfPresent(out, "user", value.user);
    return out;
}

template <class Body> Body decodeCredentials(const JSONValue& value, std::string_view type) {
    const auto& in = object(value, type);
    Body body;
    body.identityToken = required<std::string>(in, "identityToken");
    body.authorizationCode = required<std::string>(in, "authorizationCode");
    body.user = optional<AppleUserBody>(in, "user");
    return body;
}

} // namespace

std::size_t AppleLinkChallenge::hash() const noexcept {
    std::size_t seed = std::hash<std::string>{}(linkToken);
    combine(seed, email ? std::hash<std::string>{}(*email) : 0x51);
    combine(seed, isPrivateEmail ? 1 : 2);
    combine(seed, std::hash<std::int64_t>{}(expiresIn));
    return seed;
}

JSONValue JSONCoder<AppleUserName>::encode(const AppleUserName& value) {
    JSONValue::Object out;
    putIfPresent(out, "firstName", value.firstName);
    putIfPresent(out, "lastName", value.lastName);
    return out;
}

AppleUserName JSONCoder<AppleUserName>::decode(const JSONValue& value) {
    const auto& in = object(value, "AppleUserName");
    return {optional<std::string>(in, "firstName"), optional<std::string>(in, "lastName")};
}

JSONValue JSONCoder<AppleUserBody>::encode(const AppleUserBody& value) {
    JSONValue::Object out;
    putIfPresent(out, "name", value.name);
    putIfPresent(out, "email", value.email);
    return out;
}

AppleUserBody JSONCoder<AppleUserBody>::decode(const JSONValue& value) {
    const auto& in = object(value, "AppleUserBody");
    return {optional<AppleUserName>(in, "name"), optional<std::string>(in, "email")};
}

JSONValue JSONCoder<AppleLoginBody>::encode(const AppleLoginBody& value) {
    return encodeCredentials(value);
}
AppleLoginBody JSONCoder<AppleLoginBody>::decode(const JSONValue& value) {
    return decodeCredentials<AppleLoginBody>(value, "AppleLoginBody");
}

JSONValue JSONCoder<AppleBindBody>::encode(const AppleBindBody& value) {
    return encodeCredentials(value);
}
AppleBindBody JSONCoder<AppleBindBody>::decode(const JSONValue& value) {
    return decodeCredentials<AppleBindBody>(value, "AppleBindBody");
}

JSONValue JSONCoder<AppleBindResult>::encode(const AppleBindResult& value) {
    JSONValue::Object out;
    put(out, "linked", value.linked);
    return out;
}

AppleBindResult JSONCoder<AppleBindResult>::decode(const JSONValue& value) {
    return {required<bool>(object(value, "AppleBindResult"), "linked")};
}

JSONValue JSONCoder<AppleLinkChallenge>::encode(const AppleLinkChallenge& value) {
    JSONValue::Object out;
    put(out, "linkToken", value.linkToken);
    putIfPresent(out, "email", value.email);
    put(out, "isPrivateEmail", value.isPrivateEmail);
    put(out, "expiresIn", value.expiresIn);
    return out;
}

AppleLinkChallenge JSONCoder<AppleLinkChallenge>::decode(const JSONValue& value) {
    const auto& in = object(value, "AppleLinkChallenge");
    AppleLinkChallenge challenge;
    challenge.linkToken = required<std::string>(in, "linkToken");
    challenge.email = optional<std::string>(in, "email");
    challenge.isPrivateEmail = required<bool>(in, "isPrivateEmail");
    challenge.expiresIn = required<std::int64_t>(in, "expiresIn");
    return challenge;
}

} // namespace korvane
