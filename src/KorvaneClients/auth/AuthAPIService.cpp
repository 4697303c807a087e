/*
 * Talks to the auth server for sign-in, registration, token refresh, Apple linking and e-mail
 * verification, and turns the answers into typed results or an AuthError. A call builds its
 * request with makeRequest, sends it with a time limit, directly or through the authorized sender,
 * and then reads the JSON envelope. The sign-in routes meet in decodeOutcome, which looks for a
 * two-factor challenge, then for a pending e-mail verification, and only then lets decodeTokens
 * demand tokens. Refreshing and resending have their own readings, because their callers must tell
 * a refusal from an answer that says nothing.
 */
#include "KorvaneClients/auth/AuthAPIService.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Task.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/auth/GoogleURLResponse.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneCore/auth/RegisterBody.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/AccountGates.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "Networking/URLComponents.h"
#include "Networking/URLError.h"

#include <charconv>
#include <limits>

namespace korvane {

namespace {

// Answer shapes only this service reads.
struct Challenge {
    std::optional<TwoFactorChallenge> twoFactorChallenge;
};
struct PendingUser {
    std::string email;
};
// All fields are optional because this shape is also tried on ordinary token answers, which must
// be able to pass through it without counting as pending.
struct Pending {
    std::optional<bool> emailVerificationRequired;
    std::optional<std::string> verificationSession;
    std::optional<std::string> accessToken;
    std::optional<PendingUser> user;
};
struct Remaining {
    std::optional<std::int64_t> attemptsRemaining;
};
// Read from the top level of a failed refresh body, not from an envelope's data, and both fields
// may be missing.
struct Refusal {
    std::optional<std::string> msg;
    std::optional<std::string> reason;
};
struct VerificationStatus {
    bool emailVerificationRequired = false;
};
struct ResendStatus {
    bool emailVerificationRequired = false;
    std::optional<std::int64_t> retryAfter;
};

} // namespace

using namespace RecordCoding;

// These specialisations stand outside the unnamed namespace because C++ wants them in a namespace
// that encloses the primary template. They must also come before the first use that would
// instantiate them. They only decode, since these shapes are never sent.
template <> struct JSONCoder<Challenge> {
    static Challenge decode(const JSONValue& v) {
        return {optional<TwoFactorChallenge>(object(v, "Challenge"), "twoFactorChallenge")};
    }
};
template <> struct JSONCoder<PendingUser> {
    static PendingUser decode(const JSONValue& v) {
        return {required<std::string>(object(v, "User"), "email")};
    }
};
template <> struct JSONCoder<Pending> {
    static Pending decode(const JSONValue& v) {
        const auto& in = object(v, "Pending");
        return {optional<bool>(in, "emailVerificationRequired"),
                optional<std::string>(in, "verificationSession"), optional<std::string>(in, "accessToken"),
                optional<PendingUser>(in, "user")};
    }
};
template <> struct JSONCoder<Remaining> {
    static Remaining decode(const JSONValue& v) {
        return {optional<std::int64_t>(object(v, "Remaining"), "attemptsRemaining")};
    }
};
template <> struct JSONCoder<Refusal> {
    static Refusal decode(const JSONValue& v) {
        const auto& in = object(v, "Refusal");
        return {optional<std::string>(in, "msg"), optional<std::string>(in, "reason")};
    }
};
template <> struct JSONCoder<VerificationStatus> {
    static VerificationStatus decode(const JSONValue& v) {
        return {required<bool>(object(v, "Status"), "emailVerificationRequired")};
    }
};
template <> struct JSONCoder<ResendStatus> {
    static ResendStatus decode(const JSONValue& v) {
        const auto& in = object(v, "Status");
        return {required<bool>(in, "emailVerificationRequired"), optional<std::int64_t>(in, "retryAfter")};
    }
};

namespace {

const char* unreadableSignIn = "Unable to read the sign-in response. Please try again.";
const char* verificationUnavailable = "Email verification is temporarily unavailable. Please try again.";
const char* lookupFailed = "Couldn't check that email. Please try again.";
const char* verificationCheckFailed = "Couldn’t check your email verification. Please try again.";

// 32 bytes are 256 bits; at 6 bits per character that takes 42.67 characters, hence 43 without
// padding.
constexpr std::size_t verificationSessionLength = 43;

// Applied to HTTP statuses and to the envelope's own code alike; the two can differ, so several
// callers test both.
bool isSuccess(std::int64_t code) {
    return code >= 200 && code <= 299;
}

// Gives an empty optional for a body that does not decode, so that callers can try one body as
// several shapes in turn.
template <class T> std::optional<APIResponse<T>> envelope(std::string_view body) {
    return APIResponse<T>::fromBody(body);
}

// The same, for the places where a body that does not decode is an error of its own.
template <class T> APIResponse<T> requireEnvelope(std::string_view body) {
    auto decoded = envelope<T>(body);
    if (!decoded) {
        throw JSONValue::DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    }
    return std::move(*decoded);
}

// Every character outside the unreserved set is percent-encoded, so that a code holding "+", "&"
// or "#" reaches the server as it was given.
std::string queryEscaped(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that those above 0x7F give a valid index into the hex digits.
    // "+" is 0x2B and becomes "%2B"; a two-byte UTF-8 character such as C3 A9 becomes "%C3%A9".
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// A decimal integer with an optional sign and nothing else; 0 when missing or unreadable.
std::int64_t signedSeconds(const std::optional<std::string>& header) {
    if (!header) {
        return 0;
    }
    std::string_view text = *header;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no "+", and no "-" for an unsigned
    // target. "+30" gives 30 and "-5" gives -5, while "+-5", "12s" and an HTTP date fail the digit
    // check below and give 0.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return 0;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
    }
    // Parsed as unsigned so that 9223372036854775808, the magnitude of the smallest int64, still
    // fits. A number beyond 64 bits makes from_chars report an error, which gives 0.
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > largest + 1) {
            return 0;
        }
        // The smallest int64 is returned directly, because its magnitude has no positive int64
        // that could be negated.
        return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude > largest ? 0 : static_cast<std::int64_t>(magnitude);
}

void setJSONBody(HTTPRequest& request, const JSONValue& body) {
    request.headers.set("Content-Type", "application/json");
    request.body = body.compactJSONString();
}

void setVerificationHeaders(HTTPRequest& request, const std::string& session) {
    request.headers.set("X-Korvane-Verification-Native", "ios-v1");
    request.headers.set("X-Korvane-Verification-Session", session);
}

} // namespace

AuthAPIService::AuthAPIService()
    : AuthAPIService(Options{}) {}

// Fills in the loader, the clock and the wall-clock source when the caller left them out, since
// the calls below use them without a check. `clock` serves the time limit, `now` the dating of a
// registration retry.
AuthAPIService::AuthAPIService(Options options)
    : options_(std::move(options)) {
    if (!options_.session) {
        options_.session = &RequestTimeLimit::sharedLoader;
    }
    if (!options_.clock) {
        options_.clock = &ContinuousClock::shared();
    }
    if (!options_.now) {
        options_.now = [] { return std::chrono::system_clock::now(); };
    }
}

// Built with default options on the first call; the language makes that initialisation
// thread-safe.
AuthAPIService& AuthAPIService::shared() {
    static AuthAPIService service;
    return service;
}

// Without a fixed base the endpoints are asked on each call, so a request goes to the base that is
// current when it is built.
std::string AuthAPIService::baseURL() const {
    return options_.fixedBaseURL ? *options_.fixedBaseURL : KorvaneClient::endpoints().authBaseURL();
}

// `path` is appended as it stands, so it must begin with "/" and have its query already escaped.
// `identity` is switched off where the authorized send adds those headers.
HTTPRequest AuthAPIService::makeRequest(std::string_view method, std::string_view path, bool identity) const {
    HTTPRequest request;
    request.method = std::string(method);
    request.url = baseURL() + std::string(path);
    // A base that does not make a URL sends nothing.
    if (!URLComponents::parse(request.url)) {
        throw URLError(URLError::Code::badURL, request.url);
    }
    if (identity) {
        KorvaneClientIdentity::apply(request);
    }
    return request;
}

// The other senders also come through here for each attempt, so a repeated attempt gets the full
// time limit again.
Async<HTTPData> AuthAPIService::send(HTTPRequest request) const {
    co_return co_await RequestTimeLimit::send(options_.session, std::move(request), *options_.clock,
                                              options_.requestTimeout);
}

Async<HTTPData> AuthAPIService::sendAuthorized(HTTPRequest request) const {
    co_return co_await authorized_.send(std::move(request),
                                        [this](HTTPRequest attempt) { return send(std::move(attempt)); });
}

AuthResponseData AuthAPIService::decodeTokens(std::string_view body, int status, bool isRegistration,
                                              std::optional<std::string> retryAfter,
                                              std::chrono::system_clock::time_point now) {
    // Checked before the body is read, so a registration turned away with 429 or 503 becomes a
    // retry whatever the body holds. For other sign-ins the same statuses go on to the envelope
    // below.
    if (isRegistration && (status == 429 || status == 503)) {
        throw AuthError::registrationRetry(RegistrationRetry::make(status, retryAfter, now));
    }
    // Decoded first with untyped data, so that code, msg and reason can be read whatever shape the
    // data has. The body is decoded again below once it is clear which type to expect.
    auto head = envelope<JSONValue>(body);
    if (!head) {
        throw AuthError::serverError(unreadableSignIn);
    }
    // Both the HTTP status and the envelope's code must be 2xx: status 200 with code 401 goes on
    // to the refusal reasons.
    if (isSuccess(status) && isSuccess(head->code)) {
        // Tokens count only if both are non-empty and live for at least one second; an answer with
        // an expiresIn of 0 is reported as unreadable instead of starting a session.
        auto tokens = envelope<AuthResponseData>(body);
        if (tokens && tokens->data && !tokens->data->accessToken.empty() &&
            !tokens->data->refreshToken.empty() && tokens->data->expiresIn >= 1) {
            return std::move(*tokens->data);
        }
        throw AuthError::serverError(unreadableSignIn);
    }
    if (!head->reason) {
        throw AuthError::serverError(head->msg);
    }
    const std::string& reason = *head->reason;
    if (reason == "apple_not_linked") {
        // The offer to link needs a token and a lifetime of at least one second. If either is
        // lacking, the caller learns only that the Apple ID is not linked.
        auto link = envelope<AppleLinkChallenge>(body);
        if (link && link->data && !link->data->linkToken.empty() && link->data->expiresIn >= 1) {
            throw AuthError::appleNeedsLink(std::move(*link->data));
        }
        throw AuthError::appleNotLinked();
    }
    if (reason == "apple_already_linked") {
        throw AuthError::appleAlreadyLinked();
    }
    if (reason == "two_factor_invalid_code") {
        auto remaining = envelope<Remaining>(body);
        // Stays empty when the server gives no count, so a missing count is not mistaken for zero
        // attempts left.
        std::optional<std::int64_t> count;
        if (remaining && remaining->data) {
            count = remaining->data->attemptsRemaining;
        }
        throw AuthError::twoFactorInvalidCode(count);
    }
    if (reason == "two_factor_challenge_expired") {
        throw AuthError::twoFactorExpired();
    }
    if (reason == "two_factor_rate_limited") {
        throw AuthError::twoFactorRateLimited();
    }
    if (AccountSuspensionGate::matches(head->reason)) {
        throw AuthError::accountSuspended(head->msg);
    }
    throw AuthError::serverError(head->msg);
}

// The order of the checks matters: a challenge or a pending verification also arrives with a 2xx
// status but without usable tokens, so decodeTokens would report it as unreadable. Failures skip
// both checks and get their errors from decodeTokens.
AuthOutcome AuthAPIService::decodeOutcome(std::string_view body, int status, bool isRegistration,
                                          std::optional<std::string> retryAfter,
                                          std::chrono::system_clock::time_point now) {
    if (status >= 200 && status <= 299) {
        // A challenge with an empty token could not be answered through verifyTwoFactor, so it
        // does not count and the checks go on.
        auto challenge = envelope<Challenge>(body);
        if (challenge && isSuccess(challenge->code) && challenge->data &&
            challenge->data->twoFactorChallenge && !challenge->data->twoFactorChallenge->token.empty()) {
            return AuthOutcome::twoFactorRequired(std::move(*challenge->data->twoFactorChallenge));
        }

        // Pending means the flag is present and true and there is no access token. A missing flag
        // compares unequal to true, and an answer with both the flag and a non-empty access token
        // is left to decodeTokens.
        auto pending = envelope<Pending>(body);
        if (pending && isSuccess(pending->code) && pending->data &&
            pending->data->emailVerificationRequired == true &&
            (!pending->data->accessToken || pending->data->accessToken->empty())) {
            const Pending& p = *pending->data;
            // Sessions are 43 characters (32 random bytes in unpadded base64url); anything else
            // could not be exchanged later, so the sign-in cannot go on.
            if (p.verificationSession && p.verificationSession->size() == verificationSessionLength &&
                p.user && !p.user->email.empty()) {
                return AuthOutcome::verificationPending({*p.verificationSession, p.user->email});
            }
            throw AuthError::serverError(verificationUnavailable);
        }
    }
    return AuthOutcome::authenticated(decodeTokens(body, status, isRegistration, std::move(retryAfter), now));
}

// `path` is a view that is read again after the suspension, so its characters must outlive the
// whole call; the callers here pass string literals.
Async<AuthOutcome> AuthAPIService::signIn(std::string_view path, JSONValue body) const {
    HTTPRequest request = makeRequest("POST", path);
    setJSONBody(request, body);
    HTTPData answer = co_await send(std::move(request));
    // Only this route turns a 429 or 503 into a registration retry; on the others decodeTokens
    // ignores Retry-After.
    bool isRegistration = path == "/register";
    co_return decodeOutcome(answer.body, answer.head.status, isRegistration,
                            answer.head.headers.value("Retry-After"), options_.now());
}

Async<AuthOutcome> AuthAPIService::login(std::string email, std::string password,
                                         std::optional<std::string> appleLinkToken) const {
    JSONValue::Object body{{"email", std::move(email)}, {"password", std::move(password)}};
    // The key is left out altogether when there is no token. The token comes from an
    // AppleLinkChallenge and asks for that Apple ID to be linked along with this sign-in.
    if (appleLinkToken) {
        body.emplace("appleLinkToken", std::move(*appleLinkToken));
    }
    co_return co_await signIn("/login", std::move(body));
}

Async<AuthOutcome> AuthAPIService::verifyTwoFactor(std::string challengeToken, std::string code) const {
    JSONValue::Object body{{"challengeToken", std::move(challengeToken)}, {"code", std::move(code)}};
    co_return co_await signIn("/login/2fa", std::move(body));
}

Async<AuthOutcome> AuthAPIService::register_(std::string name, std::string email, std::string password,
                                             std::optional<std::string> appleLinkToken,
                                             std::optional<RegistrationConsent> consent) const {
    RegisterBody body{std::move(name), std::move(email), std::move(password), std::move(appleLinkToken),
                      std::move(consent)};
    co_return co_await signIn("/register", JSONValue::encoding(body));
}

Async<AuthOutcome> AuthAPIService::signInWithApple(std::string identityToken, std::string authorizationCode,
                                                   std::optional<AppleUserBody> user) const {
    AppleLoginBody body{std::move(identityToken), std::move(authorizationCode), std::move(user)};
    co_return co_await signIn("/apple", JSONValue::encoding(body));
}

Async<AuthOutcome> AuthAPIService::signInWithGoogle(std::string code,
                                                    std::optional<RegistrationConsent> consent) const {
    // The code travels in the query. Without a consent the POST has neither a body nor a
    // Content-Type.
    HTTPRequest request = makeRequest("POST", "/google?code=" + queryEscaped(code));
    if (consent) {
        setJSONBody(request, JSONValue::encoding(GoogleRegistrationBody{std::move(*consent)}));
    }
    HTTPData answer = co_await send(std::move(request));
    // Not treated as a registration even with a consent, so a 429 or 503 is read from its envelope
    // and no Retry-After is needed.
    co_return decodeOutcome(answer.body, answer.head.status, false, std::nullopt, options_.now());
}

Async<LoginMethods> AuthAPIService::loginMethods(std::string email) const {
    HTTPRequest request = makeRequest("POST", "/login/methods");
    setJSONBody(request, JSONValue::Object{{"email", std::move(email)}});
    HTTPData answer = co_await send(std::move(request));
    // The limit can show as the HTTP status, whatever the body, or as a reason in the envelope
    // under another status; both give the same error. Other unusable answers get one fixed text
    // instead of the server's message.
    if (answer.head.status == 429) {
        throw AuthError::lookupRateLimited();
    }
    auto decoded = envelope<LoginMethods>(answer.body);
    if (decoded && decoded->reason == "auth_rate_limited") {
        throw AuthError::lookupRateLimited();
    }
    if (decoded && answer.head.isSuccess() && isSuccess(decoded->code) && decoded->data) {
        co_return std::move(*decoded->data);
    }
    throw AuthError::serverError(lookupFailed);
}

// The first argument of refreshFailed separates the failures: it is true for a transport error or
// a status of 500 and above, and false when the server answered with a refusal. A 503 gives true,
// a 400 gives false. Callers depend on this distinction, so a new failure path must choose it with
// care.
Async<AuthResponseData> AuthAPIService::refresh(std::string refreshToken) const {
    HTTPRequest request = makeRequest("POST", "/refresh");
    setJSONBody(request, JSONValue::Object{{"refreshToken", std::move(refreshToken)}});
    HTTPData answer;
    try {
        answer = co_await send(std::move(request));
    } catch (const URLError& error) {
        throw AuthError::refreshFailed(true, error.message());
    }
    int status = answer.head.status;
    if (status >= 200 && status <= 299) {
        // Parsed in two steps, so that the error can tell a body that is not JSON from JSON that
        // is not an envelope.
        auto json = JSONValue::fromJSONString(answer.body);
        std::optional<APIResponse<AuthResponseData>> tokens;
        if (json) {
            tokens = APIResponse<AuthResponseData>::decode(*json);
        }
        // A 2xx body that is not the envelope (a captive portal's page, a proxy's notice) says
        // nothing about the session: report it apart from a refusal so the session is kept.
        if (!tokens) {
            throw AuthError::refreshAnswerUnreadable(std::make_exception_ptr(JSONValue::DecodingError(
                json ? "The refresh answer is not a token envelope." : "The refresh answer is not JSON.")));
        }
        // An envelope without data did come from the service, so unlike an unreadable body it
        // counts as a refusal.
        if (!tokens->data) {
            throw AuthError::refreshFailed(false, tokens->msg);
        }
        co_return std::move(*tokens->data);
    }
    // A suspension is looked for before the general failure, and from msg and reason alone, so the
    // body need not be a complete envelope.
    auto refusal = tryDecodeBytes<Refusal>(answer.body);
    if (refusal && AccountSuspensionGate::matches(refusal->reason)) {
        throw AuthError::accountSuspended(refusal->msg.value_or(""));
    }
    auto text = envelope<std::string>(answer.body);
    // A body without an envelope leaves only the status to report: a proxy's 502 page gives "HTTP
    // 502".
    std::string message = text ? text->msg : "HTTP " + std::to_string(status);
    throw AuthError::refreshFailed(status > 499, std::move(message));
}

Async<std::string> AuthAPIService::googleSignInURL() const {
    HTTPRequest request = makeRequest("GET", "/google-url", false);
    HTTPData answer = co_await send(std::move(request));
    // A body that does not decode throws a DecodingError here, not an AuthError; an envelope
    // without data gives the server's message.
    auto decoded = requireEnvelope<GoogleURLResponse>(answer.body);
    if (!decoded.data) {
        throw AuthError::serverError(decoded.msg);
    }
    co_return decoded.data->url;
}

Async<void> AuthAPIService::bindApple(std::string identityToken, std::string authorizationCode,
                                      std::optional<AppleUserBody> user) const {
    // The identity headers come with the authorized send.
    HTTPRequest request = makeRequest("POST", "/apple/bind", false);
    setJSONBody(request, JSONValue::encoding(AppleBindBody{std::move(identityToken),
                                                           std::move(authorizationCode), std::move(user)}));
    // The token is only released for the service's own hosts; elsewhere this ends the operation.
    HTTPData answer = co_await sendAuthorized(std::move(request));
    auto decoded = requireEnvelope<AppleBindResult>(answer.body);
    // Decided by the envelope's code; the reasons are examined only when it is outside 200 to 299.
    if (isSuccess(decoded.code)) {
        co_return;
    }
    if (decoded.reason == "apple_already_linked") {
        throw AuthError::appleAlreadyLinked();
    }
    if (AccountSuspensionGate::matches(decoded.reason)) {
        // Posted to the gate as well as thrown, so the suspension is announced beyond the caller
        // of this method.
        AccountSuspensionGate::post(decoded.msg);
        throw AuthError::accountSuspended(decoded.msg);
    }
    throw AuthError::serverError(decoded.msg);
}

// Asks first whether the address is still unconfirmed, and gives nullopt while it is. Once it is
// confirmed, a second request exchanges the same session for tokens, so one call either reports
// "not yet" or completes the sign-in.
Async<std::optional<AuthResponseData>>
AuthAPIService::emailVerificationStatus(std::string verificationSession) const {
    HTTPRequest check = makeRequest("GET", "/email-verification/status");
    setVerificationHeaders(check, verificationSession);
    HTTPData answer = co_await send(std::move(check));
    // A 401 gets its own error, here and in the exchange, so that the caller can tell a refused
    // session from a check that merely failed and may be repeated.
    if (answer.head.status == 401) {
        throw AuthError::unauthorized();
    }
    if (!answer.head.isSuccess()) {
        throw AuthError::serverError(verificationCheckFailed);
    }
    auto status = requireEnvelope<VerificationStatus>(answer.body);
    if (!status.data) {
        throw AuthError::serverError(verificationCheckFailed);
    }
    if (status.data->emailVerificationRequired) {
        co_return std::nullopt;
    }

    HTTPRequest exchange = makeRequest("POST", "/email-verification/exchange");
    setVerificationHeaders(exchange, verificationSession);
    HTTPData tokens = co_await send(std::move(exchange));
    if (tokens.head.status == 401) {
        throw AuthError::unauthorized();
    }
    // The exchange goes straight to decodeTokens: by now neither a challenge nor a pending
    // verification is an acceptable outcome, only tokens or an error.
    co_return decodeTokens(tokens.body, tokens.head.status, false, std::nullopt, options_.now());
}

// Reports failure as a result instead of throwing; the exception is a cancellation after an
// attempt has begun. A request that cannot be built, a failed send and an unexpected status all
// end as unavailable.
Async<EmailVerificationResend> AuthAPIService::resendEmailVerification() const {
    HTTPRequest request;
    try {
        // The identity headers come with the authorized send.
        request = makeRequest("POST", "/email-verification/resend", false);
    } catch (const std::exception&) {
        co_return EmailVerificationResend::unavailable();
    }
    HTTPData answer;
    // `attempted` is set from inside the callback and tells whether a request was handed to the
    // loader. The callback holds it by reference, which works because this coroutine's frame waits
    // for the send to end.
    bool attempted = false;
    bool answered = false;
    try {
        answer = co_await authorized_.send(std::move(request), [&](HTTPRequest attempt) {
            attempted = true;
            return send(std::move(attempt));
        });
        answered = true;
    } catch (const CancellationError&) {
        // Before the first attempt this is the configuration's refusal to release a token for
        // the URL: nothing was sent. Later, when the caller has left, there is nobody to answer.
        if (attempted && isCancelled()) {
            throw;
        }
    } catch (const std::exception&) {
    }
    if (!answered) {
        co_return EmailVerificationResend::unavailable();
    }
    int status = answer.head.status;
    if (status == 429) {
        // The wait is at least one second. "30" gives 30, while a missing header, a date, "0" or
        // "-5" all give 1.
        std::int64_t seconds = signedSeconds(answer.head.headers.value("Retry-After"));
        co_return EmailVerificationResend::rateLimited(seconds > 1 ? seconds : 1);
    }
    if (status < 200 || status > 299) {
        co_return EmailVerificationResend::unavailable();
    }
    auto decoded = envelope<ResendStatus>(answer.body);
    // The 2xx status already says the request was accepted, so an unreadable body still counts as
    // sent, with the same 60 seconds as an answer that names no wait.
    if (!decoded || !decoded->data) {
        co_return EmailVerificationResend::sent(60);
    }
    if (decoded->data->emailVerificationRequired) {
        co_return EmailVerificationResend::sent(decoded->data->retryAfter.value_or(60));
    }
    // The server says that no verification is required any more, so there was no mail to wait for.
    co_return EmailVerificationResend::alreadyConfirmed();
}

} // namespace korvane
