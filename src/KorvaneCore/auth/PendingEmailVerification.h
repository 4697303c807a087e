#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <string>

namespace korvane {

// A sign-in that waits for the user to confirm the e-mail address.
struct PendingEmailVerification {
    std::string session;
    std::string email;

    bool operator==(const PendingEmailVerification&) const = default;
};

template <> struct JSONCoder<PendingEmailVerification> {
    static JSONValue encode(const PendingEmailVerification& value);
    static PendingEmailVerification decode(const JSONValue& value);
};

} // namespace korvane
