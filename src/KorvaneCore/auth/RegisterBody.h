#pragma once

#include "KorvaneCore/auth/RegistrationConsent.h"
#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>

namespace korvane {

// The body of a registration with e-mail and password.
struct RegisterBody {
    std::string name;
    std::string email;
    std::string password;
    // The link token of an Apple ID the new account is to be linked to.
    std::optional<std::string> appleLinkToken;
    std::optional<RegistrationConsent> registrationConsent;
};

// The body of a registration through Google.
struct GoogleRegistrationBody {
    RegistrationConsent registrationConsent;
};

template <> struct JSONCoder<RegisterBody> {
    static JSONValue encode(const RegisterBody& value);
};

template <> struct JSONCoder<GoogleRegistrationBody> {
    static JSONValue encode(const GoogleRegistrationBody& value);
};

} // namespace korvane
