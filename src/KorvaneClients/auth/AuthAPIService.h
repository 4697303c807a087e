#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "KorvaneClients/auth/AppleSignInRecords.h"
#include "KorvaneClients/auth/EmailVerificationResend.h"
#include "KorvaneClients/auth/LoginMethods.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneCore/auth/AuthOutcome.h"
#include "KorvaneCore/auth/RegistrationConsent.h"
#include "Networking/HTTPClient.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The client of the service's authentication endpoints under the auth base. Every request goes
// through one sender with a hard time limit; answers become sign-in outcomes, token answers,
// small records, or AuthError. Holds no state between operations: the base, identity and tokens
// are read from the client configuration for every request, so an environment switch reaches the
// next request.
class AuthAPIService {
public:
    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    struct Options {
        // Replaces the auth base of the client configuration when present.
        std::optional<std::string> fixedBaseURL{};
        // Performs a request; the shared HTTP client when absent.
        Loader session{};
        Clock::Duration requestTimeout = std::chrono::seconds(30);
        // What the time limit sleeps on; the continuous clock when absent.
        Clock* clock = nullptr;
        // The current date, for registration retries; the system clock when absent.
        WallClock now{};
    };

    AuthAPIService();
    explicit AuthAPIService(Options options);

    static AuthAPIService& shared();

    Async<AuthOutcome> login(std::string email, std::string password,
                             std::optional<std::string> appleLinkToken = std::nullopt) const;
    Async<LoginMethods> loginMethods(std::string email) const;
    Async<AuthOutcome> verifyTwoFactor(std::string challengeToken, std::string code) const;
    Async<AuthOutcome> register_(std::string name, std::string email, std::string password,
                                 std::optional<std::string> appleLinkToken = std::nullopt,
                                 std::optional<RegistrationConsent> consent = std::nullopt) const;
    // A failed refresh is an AuthError: `refreshFailed` (transient for transport failures and
    // statuses of 500 or more), `accountSuspended`, or `refreshAnswerUnreadable` for a 2xx answer
    // that could not be read.
    Async<AuthResponseData> refresh(std::string refreshToken) const;
    Async<AuthOutcome> signInWithApple(std::string identityToken, std::string authorizationCode,
                                       std::optional<AppleUserBody> user = std::nullopt) const;
    Async<void> bindApple(std::string identityToken, std::string authorizationCode,
                          std::optional<AppleUserBody> user = std::nullopt) const;
    Async<std::string> googleSignInURL() const;
    Async<AuthOutcome> signInWithGoogle(std::string code,
                                        std::optional<RegistrationConsent> consent = std::nullopt) const;
    // None while the verification is still pending.
    Async<std::optional<AuthResponseData>> emailVerificationStatus(std::string verificationSession) const;
    // Never fails: every problem is `unavailable`.
    Async<EmailVerificationResend> resendEmailVerification() const;

    // The answer decoders, on a finished answer's body and status.
    static AuthOutcome decodeOutcome(std::string_view body, int status, bool isRegistration,
                                     std::optional<std::string> retryAfter,
                                     std::chrono::system_clock::time_point now);
    static AuthResponseData decodeTokens(std::string_view body, int status, bool isRegistration,
                                         std::optional<std::string> retryAfter,
                                         std::chrono::system_clock::time_point now);

private:
    std::string baseURL() const;
    HTTPRequest makeRequest(std::string_view method, std::string_view path, bool identity = true) const;
    Async<HTTPData> send(HTTPRequest request) const;
    // Through the authorized send, each attempt under the time limit.
    Async<HTTPData> sendAuthorized(HTTPRequest request) const;
    Async<AuthOutcome> signIn(std::string_view path, JSONValue body) const;

    Options options_;
    // The repeat after a 401 is the same request with the new token (same trace identifier).
    AuthorizedSend authorized_{{.resend = AuthorizedSend::Resend::asSent}};
};

} // namespace korvane
