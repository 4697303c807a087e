#pragma once

#include "KorvaneCore/auth/AuthResponseData.h"
#include "KorvaneCore/auth/PendingEmailVerification.h"
#include "KorvaneCore/auth/TwoFactorChallenge.h"

#include <variant>

namespace korvane {

// The result of a sign-in call: signed in, waiting for the e-mail confirmation, or waiting for a
// second factor. Lives in memory only.
class AuthOutcome {
public:
    enum class Kind { authenticated, verificationPending, twoFactorRequired };

    static AuthOutcome authenticated(AuthResponseData data) { return AuthOutcome(std::move(data)); }
    static AuthOutcome verificationPending(PendingEmailVerification pending) {
        return AuthOutcome(std::move(pending));
    }
    static AuthOutcome twoFactorRequired(TwoFactorChallenge challenge) {
        return AuthOutcome(std::move(challenge));
    }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    // The payload of the matching kind, none otherwise.
    const AuthResponseData* authenticatedData() const noexcept { return std::get_if<0>(&value_); }
    const PendingEmailVerification* pendingVerification() const noexcept { return std::get_if<1>(&value_); }
    const TwoFactorChallenge* twoFactorChallenge() const noexcept { return std::get_if<2>(&value_); }

    bool operator==(const AuthOutcome&) const = default;

private:
    template <class T>
    explicit AuthOutcome(T value)
        : value_(std::move(value)) {}
    std::variant<AuthResponseData, PendingEmailVerification, TwoFactorChallenge> value_;
};

} // namespace korvane
