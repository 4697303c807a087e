#include "KorvaneCore/auth/RegisterBody.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<RegisterBody>::encode(const RegisterBody& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "name", value.name);
    put(out, "email", value.email);
    put(out, "password", value.password);
    putIfPresent(out, "appleLinkToken", value.appleLinkToken);
    putIfPresent(out, "registrationConsent", value.registrationConsent);
    return out;
}

JSONValue JSONCoder<GoogleRegistrationBody>::encode(const GoogleRegistrationBody& value) {
    JSONValue::Object out;
    RecordCoding::put(out, "registrationConsent", value.registrationConsent);
    return out;
}

} // namespace korvane
