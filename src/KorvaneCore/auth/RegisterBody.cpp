/*
 * Builds the JSON bodies for registering by e-mail or through Google. These records are only sent,
 * so their coders offer encode and no decode.
 */
#include "KorvaneCore/auth/RegisterBody.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The password goes into the JSON value as given, so the encoded body needs the same care as the
// password itself.
constexpr auto registerBodyFields = RecordCoding::FieldTable<RegisterBody>("RegisterBody")
                                        .required("name", &RegisterBody::name)
                                        .required("email", &RegisterBody::email)
                                        .required("password", &RegisterBody::password)
                                        .optional("appleLinkToken", &RegisterBody::appleLinkToken)
                                        .optional("registrationConsent", &RegisterBody::registrationConsent);
// Consent is required here, whereas the e-mail body above may go without it.
constexpr auto googleRegistrationBodyFields =
    RecordCoding::FieldTable<GoogleRegistrationBody>("GoogleRegistrationBody")
        .required("registrationConsent", &GoogleRegistrationBody::registrationConsent);

} // namespace

JSONValue JSONCoder<RegisterBody>::encode(const RegisterBody& value) {
    return registerBodyFields.encode(value);
}

JSONValue JSONCoder<GoogleRegistrationBody>::encode(const GoogleRegistrationBody& value) {
    return googleRegistrationBodyFields.encode(value);
}

} // namespace korvane
