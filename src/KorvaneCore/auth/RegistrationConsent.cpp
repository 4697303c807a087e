#include "KorvaneCore/auth/RegistrationConsent.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<RegistrationConsent>::encode(const RegistrationConsent& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "termsAccepted", value.termsAccepted);
    put(out, "aiEnabled", value.aiEnabled);
    put(out, "aiConsentVersion", value.aiConsentVersion);
    put(out, "aiConsentProvider", value.aiConsentProvider);
    return out;
}

RegistrationConsent JSONCoder<RegistrationConsent>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "RegistrationConsent");
    RegistrationConsent consent;
    consent.termsAccepted = required<bool>(in, "termsAccepted");
    consent.aiEnabled = required<bool>(in, "aiEnabled");
    consent.aiConsentVersion = required<std::string>(in, "aiConsentVersion");
    consent.aiConsentProvider = required<std::string>(in, "aiConsentProvider");
    return consent;
}

} // namespace korvane
