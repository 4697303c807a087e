#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <string>

namespace korvane {

// What the user agreed to at registration.
struct RegistrationConsent {
    // The version of the AI consent this build shows.
    static constexpr const char* currentAIConsentVersion = "2026-09-11";

    bool termsAccepted = false;
    bool aiEnabled = false;
    std::string aiConsentVersion;
    std::string aiConsentProvider;

    bool operator==(const RegistrationConsent&) const = default;
};

template <> struct JSONCoder<RegistrationConsent> {
    static JSONValue encode(const RegistrationConsent& value);
    static RegistrationConsent decode(const JSONValue& value);
};

} // namespace korvane
