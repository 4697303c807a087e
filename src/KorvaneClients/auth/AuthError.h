#pragma once

#include "Base/Error.h"
#include "KorvaneClients/auth/AppleSignInRecords.h"
#include "KorvaneCore/auth/RegistrationRetry.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace korvane {

// The error of sign-in, registration, token refresh, second factor, Apple and e-mail lookup
// calls, and of session failures in general. Every value carries its user-facing English message
// (`what()`), so any screen can show it without knowing where it came from; it never carries a
// trace identifier.
class AuthError : public Error {
public:
    // In declaration order, cases with a payload first.
    enum class Case {
        registrationRetry,
        serverError,
        appleNeedsLink,
        twoFactorInvalidCode,
        refreshFailed,
        accountSuspended,
        // A successful-looking (2xx) answer to a token refresh whose body could not be read, such
        // as a captive portal's page. The session may well be fine: callers treat it as a
        // transient refresh failure, never as a refused session. The decoding error is kept as
        // the underlying error.
        refreshAnswerUnreadable,
        invalidResponse,
        unauthorized,
        appleNotLinked,
        appleAlreadyLinked,
        twoFactorExpired,
        twoFactorRateLimited,
        lookupRateLimited,
    };

    static AuthError registrationRetry(RegistrationRetry retry);
    // The message is shown exactly as given (the server's own, or an operation's fixed text).
    static AuthError serverError(std::string message);
    static AuthError appleNeedsLink(AppleLinkChallenge challenge);
    static AuthError twoFactorInvalidCode(std::optional<std::int64_t> attemptsRemaining);
    static AuthError refreshFailed(bool isTransient, std::string underlyingMessage);
    static AuthError accountSuspended(std::string message);
    static AuthError refreshAnswerUnreadable(std::exception_ptr decodingError);
    static AuthError invalidResponse();
    static AuthError unauthorized();
    static AuthError appleNotLinked();
    static AuthError appleAlreadyLinked();
    static AuthError twoFactorExpired();
    static AuthError twoFactorRateLimited();
    static AuthError lookupRateLimited();

    Case kind() const noexcept { return case_; }

    // Payloads; each answers its empty form for other cases.
    const RegistrationRetry* retry() const noexcept { return std::get_if<RegistrationRetry>(&payload_); }
    const AppleLinkChallenge* linkChallenge() const noexcept {
        return std::get_if<AppleLinkChallenge>(&payload_);
    }
    std::optional<std::int64_t> attemptsRemaining() const noexcept;
    // `serverError` and `accountSuspended`: the message; `refreshFailed`: the underlying message.
    const std::string& text() const noexcept;
    // `refreshFailed` only.
    bool isTransient() const noexcept;
    const std::string& underlyingMessage() const noexcept;

    // True for the refresh failures after which trying again later may succeed: a transient
    // `refreshFailed` and an unreadable 2xx refresh answer. Token recovery keeps the session for
    // these and ends it for every other refresh failure.
    bool isTransientRefreshFailure() const noexcept;

    // The user-facing message as read at `now` (only `registrationRetry` depends on the time).
    std::string errorDescription(std::chrono::system_clock::time_point now) const;
    std::string errorDescription() const { return errorDescription(std::chrono::system_clock::now()); }
    // The message at the moment it is read.
    const char* what() const noexcept override;

private:
    struct Refresh {
        bool isTransient;
        std::string underlyingMessage;
    };
    struct Count {
        std::optional<std::int64_t> attemptsRemaining;
    };
    using Payload =
        std::variant<std::monostate, RegistrationRetry, std::string, AppleLinkChallenge, Count, Refresh>;

    AuthError(Case kind, Payload payload, std::exception_ptr underlying = nullptr);

    // Texts handed out by what() for a time-dependent message stay valid as long as the error.
    struct Readings;

    Case case_;
    Payload payload_;
    std::shared_ptr<Readings> readings_;
};

} // namespace korvane
