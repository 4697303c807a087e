/*
 * Turns the Apple sign-in records into JSON and back. Each record has one constant field table
 * that pairs its JSON keys with members and marks them required or optional, and the coder
 * specialisations pass both directions to that table, so a key is spelled once for reading and
 * writing. The link challenge also gets its hash here, which the std::hash specialisation calls.
 */
#include "KorvaneClients/auth/AppleSignInRecords.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using RecordCoding::FieldTable;

namespace {

// Folds one field's hash into the seed. The shifted copies of the seed make the result depend on
// the order of calls, so the same values folded in another order generally give another hash.
// Overflow in the sum merely wraps, as the arithmetic is unsigned.
void combine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

constexpr auto appleUserNameFields = FieldTable<AppleUserName>("AppleUserName")
                                         .optional("firstName", &AppleUserName::firstName)
                                         .optional("lastName", &AppleUserName::lastName);
constexpr auto appleUserBodyFields = FieldTable<AppleUserBody>("AppleUserBody")
                                         .optional("name", &AppleUserBody::name)
                                         .optional("email", &AppleUserBody::email);

// Signing in and linking send the same credentials.
template <class Body> constexpr auto appleCredentialsFields(std::string_view type) {
    // Works for a Body that has these three members under these names. A key added here changes
    // the login and the link request together.
    return FieldTable<Body>(type)
        .required("identityToken", &Body::identityToken)
        .required("authorizationCode", &Body::authorizationCode)
        .optional("user", &Body::user);
}
constexpr auto appleLoginBodyFields = appleCredentialsFields<AppleLoginBody>("AppleLoginBody");
constexpr auto appleBindBodyFields = appleCredentialsFields<AppleBindBody>("AppleBindBody");

constexpr auto appleBindResultFields =
    FieldTable<AppleBindResult>("AppleBindResult").required("linked", &AppleBindResult::linked);
constexpr auto appleLinkChallengeFields = FieldTable<AppleLinkChallenge>("AppleLinkChallenge")
                                              .required("linkToken", &AppleLinkChallenge::linkToken)
                                              .optional("email", &AppleLinkChallenge::email)
                                              .required("isPrivateEmail", &AppleLinkChallenge::isPrivateEmail)
                                              .required("expiresIn", &AppleLinkChallenge::expiresIn);

} // namespace

// Uses the same four fields as the defaulted operator==, so equal challenges hash alike. A field
// that equality ignores must not be added here.
std::size_t AppleLinkChallenge::hash() const noexcept {
    std::size_t seed = std::hash<std::string>{}(linkToken);
    // An absent e-mail still contributes a fixed value, so two challenges that both lack one, and
    // agree otherwise, get the same hash.
    combine(seed, email ? std::hash<std::string>{}(*email) : 0x51);
    combine(seed, isPrivateEmail ? 1 : 2);
    combine(seed, std::hash<std::int64_t>{}(expiresIn));
    return seed;
}

JSONValue JSONCoder<AppleUserName>::encode(const AppleUserName& value) {
    return appleUserNameFields.encode(value);
}
AppleUserName JSONCoder<AppleUserName>::decode(const JSONValue& value) {
    return appleUserNameFields.decode(value);
}

JSONValue JSONCoder<AppleUserBody>::encode(const AppleUserBody& value) {
    return appleUserBodyFields.encode(value);
}
AppleUserBody JSONCoder<AppleUserBody>::decode(const JSONValue& value) {
    return appleUserBodyFields.decode(value);
}

JSONValue JSONCoder<AppleLoginBody>::encode(const AppleLoginBody& value) {
    return appleLoginBodyFields.encode(value);
}
AppleLoginBody JSONCoder<AppleLoginBody>::decode(const JSONValue& value) {
    return appleLoginBodyFields.decode(value);
}

JSONValue JSONCoder<AppleBindBody>::encode(const AppleBindBody& value) {
    return appleBindBodyFields.encode(value);
}
AppleBindBody JSONCoder<AppleBindBody>::decode(const JSONValue& value) {
    return appleBindBodyFields.decode(value);
}

JSONValue JSONCoder<AppleBindResult>::encode(const AppleBindResult& value) {
    return appleBindResultFields.encode(value);
}
AppleBindResult JSONCoder<AppleBindResult>::decode(const JSONValue& value) {
    return appleBindResultFields.decode(value);
}

JSONValue JSONCoder<AppleLinkChallenge>::encode(const AppleLinkChallenge& value) {
    return appleLinkChallengeFields.encode(value);
}
AppleLinkChallenge JSONCoder<AppleLinkChallenge>::decode(const JSONValue& value) {
    return appleLinkChallengeFields.decode(value);
}

} // namespace korvane
