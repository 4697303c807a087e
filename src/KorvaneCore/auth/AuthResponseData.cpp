/*
 * Converts the data of a sign-in response between JSON and AuthResponseData, with one field table
 * behind both directions.
 */
#include "KorvaneCore/auth/AuthResponseData.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// Both tokens and expiresIn are declared required, while the user, the notices and the link and
// verification members are optional. The table is constexpr, so it is built at compile time and is
// ready before any dynamic initialization runs.
constexpr auto authResponseDataFields =
    RecordCoding::FieldTable<AuthResponseData>("AuthResponseData")
        .optional("user", &AuthResponseData::user)
        .required("accessToken", &AuthResponseData::accessToken)
        .required("refreshToken", &AuthResponseData::refreshToken)
        .required("expiresIn", &AuthResponseData::expiresIn)
        .optional("appleLinked", &AuthResponseData::appleLinked)
        .optional("appleLinkFailure", &AuthResponseData::appleLinkFailure)
        .optional("noticeCode", &AuthResponseData::noticeCode)
        .optional("noticeMessage", &AuthResponseData::noticeMessage)
        .optional("emailVerificationRequired", &AuthResponseData::emailVerificationRequired);

} // namespace

JSONValue JSONCoder<AuthResponseData>::encode(const AuthResponseData& value) {
    return authResponseDataFields.encode(value);
}

AuthResponseData JSONCoder<AuthResponseData>::decode(const JSONValue& value) {
    return authResponseDataFields.decode(value);
}

} // namespace korvane
