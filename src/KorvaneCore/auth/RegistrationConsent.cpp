/*
 * Codes the user's registration consent to and from JSON through one field table, both on its own
 * and as a member of other records.
 */
#include "KorvaneCore/auth/RegistrationConsent.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// All four fields are required. aiConsentVersion starts empty and is not filled from
// currentAIConsentVersion, so whoever creates the record must set it.
constexpr auto registrationConsentFields =
    RecordCoding::FieldTable<RegistrationConsent>("RegistrationConsent")
        .required("termsAccepted", &RegistrationConsent::termsAccepted)
        .required("aiEnabled", &RegistrationConsent::aiEnabled)
        .required("aiConsentVersion", &RegistrationConsent::aiConsentVersion)
        .required("aiConsentProvider", &RegistrationConsent::aiConsentProvider);

} // namespace

JSONValue JSONCoder<RegistrationConsent>::encode(const RegistrationConsent& value) {
    return registrationConsentFields.encode(value);
}

RegistrationConsent JSONCoder<RegistrationConsent>::decode(const JSONValue& value) {
    return registrationConsentFields.decode(value);
}

} // namespace korvane
