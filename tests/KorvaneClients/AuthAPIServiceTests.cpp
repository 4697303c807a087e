/*
 * Runs AuthAPIService against a scripted local HTTP server and checks both halves of its work: the
 * requests it sends and the way it turns answers into outcomes, tokens or errors. A test queues
 * answers by path, runs the coroutine on the fixture's loop and then compares a flat string such
 * as "serverError: m" or looks at the requests the server recorded. Answers must be queued before
 * the call that consumes them, and in the order the service will ask for them. Server, loop and
 * service are shared within a test, so later steps see the request log and token state left by
 * earlier ones. Time limits run on a clock the tests advance by hand, while retry dates come from
 * a separate fixed date.
 */
#include "AuthTestSupport.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneCore/client/NotificationCenter.h"
#include "Networking/URLError.h"

#include <regex>

using namespace korvane;
using namespace korvane::authtest;
using namespace std::chrono_literals;
using korvane::testing::ScriptedResponse;

namespace {

// 43 characters is a length the service accepts for a verification session; the sign-in table also
// sends 42 and expects a refusal.
const std::string session43(43, 's');

// Returns the members without their braces, so callers can add more to the same object. Text in
// `extra` therefore has to start with a comma: `,"a":1` yields `...,"expiresIn":3600,"a":1`, which
// the caller wraps in braces.
std::string tokensData(std::string_view extra = "") {
    return std::string(R"("accessToken":"acc","refreshToken":"ref","expiresIn":3600)") + std::string(extra);
}

// Pastes `data` in as raw JSON text, so it must already be a complete value. `code` is the number
// inside the body and is independent of the HTTP status, which lets a case make the two disagree,
// such as status 429 around a code of 200.
std::string envelope(int code, std::string_view data, std::string_view tail = "") {
    return "{\"code\":" + std::to_string(code) + ",\"msg\":\"m\",\"data\":" + std::string(data) +
           std::string(tail) + "}";
}

struct AuthServiceTest : ServiceFixture {
    // Retry messages are read against the real date, so the service's date is the real one too.
    const std::chrono::system_clock::time_point wallNow = std::chrono::system_clock::now();
    // Two time sources are injected: `clock` moves only when a test advances it and decides
    // time-outs, while `now` returns one fixed date, so a retry date can be compared exactly.
    // `wallNow` is declared first and is therefore initialised before the service that reads it.
    AuthAPIService service{{.clock = &clock, .now = [this] { return wallNow; }}};

    // Flattens a sign-in result to one line: the outcome's kind plus one telling value, or the
    // described exception. One table can then hold successes and failures side by side. The lambda
    // captures by reference, which holds because `loop.run` returns only once the coroutine has
    // produced its string.
    std::string outcome(Async<AuthOutcome> work) {
        return loop.run([&]() -> Async<std::string> {
            try {
                AuthOutcome o = co_await std::move(work);
                switch (o.kind()) {
                case AuthOutcome::Kind::authenticated:
                    co_return "authenticated " + o.authenticatedData()->accessToken;
                case AuthOutcome::Kind::verificationPending:
                    co_return "verificationPending " + o.pendingVerification()->email;
                case AuthOutcome::Kind::twoFactorRequired:
                    co_return "twoFactorRequired " + o.twoFactorChallenge()->token;
                }
            } catch (...) {
                // A handler may `co_return` but not `co_await`, so the error is turned into text
                // here without suspending.
                co_return describe(std::current_exception());
            }
            // Reached only for a kind outside the three above; without it the coroutine would run
            // off its end with no value, which is undefined behaviour.
            co_return std::string();
        });
    }
};

} // namespace

// Pins down how a sign-in answer is read: a challenge with a token comes first, then a complete
// pending verification, then tokens, and otherwise an error chosen by `reason` or, failing that,
// by the server's own message.
TEST_F(AuthServiceTest, SignInAnswersBecomeOutcomesOrTheMatchingError) {
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // Shared by answers that give neither usable tokens nor a message to show: a page that is not
    // JSON whatever its status, an envelope without data, an empty refresh token, or an
    // `expiresIn` of 0.
    const std::string unreadable = "serverError: Unable to read the sign-in response. Please try again.";
    // A known `reason` wins over `msg` and is matched by exact case, so "Account_Suspended" falls
    // back to the message. It also counts under HTTP 200, as the `two_factor_rate_limited` row
    // shows. A failing status beats good tokens in the body: 500 around code 200 gives
    // "serverError: m". Damaged details degrade instead of failing: a link challenge with
    // `expiresIn` 0 or no data becomes `appleNotLinked`, and an `attemptsRemaining` of "two"
    // merely drops the count.
    const Case cases[] = {
        {200, envelope(200, R"({"twoFactorChallenge":{"token":"ch","expiresIn":300,"methods":["totp"]}})"),
         "twoFactorRequired ch"},
        // An empty challenge token is no challenge: the answer is read as tokens.
        {200,
         envelope(200,
                  "{" + tokensData(R"(,"twoFactorChallenge":{"token":"","expiresIn":1,"methods":[]})") + "}"),
         "authenticated acc"},
        {200,
         envelope(200, R"({"emailVerificationRequired":true,"verificationSession":")" + session43 +
                           R"(","user":{"email":"ana@example.com"}})"),
         "verificationPending ana@example.com"},
        {200,
         envelope(200, R"({"emailVerificationRequired":true,"verificationSession":")" + std::string(42, 's') +
                           R"(","user":{"email":"ana@example.com"}})"),
         "serverError: Email verification is temporarily unavailable. Please try again."},
        // A user without an e-mail spoils the whole pending shape, so the answer is read as tokens.
        {200,
         envelope(200, R"({"emailVerificationRequired":true,"verificationSession":")" + session43 +
                           R"(","user":{}})"),
         unreadable},
        // With an access token the pending flag only rides along on a real sign-in.
        {200, envelope(200, "{" + tokensData(R"(,"emailVerificationRequired":true)") + "}"),
         "authenticated acc"},
        {200, envelope(200, R"({"accessToken":"acc","refreshToken":"ref","expiresIn":0})"), unreadable},
        {200, envelope(200, R"({"accessToken":"acc","refreshToken":"","expiresIn":60})"), unreadable},
        {200, R"({"code":200,"msg":"ok"})", unreadable},
        {200, "<html>portal</html>", unreadable},
        {429, "<html>slow down</html>", unreadable},
        {400, R"({"code":400,"msg":"Wrong email or password."})", "serverError: Wrong email or password."},
        {500, envelope(200, "{" + tokensData() + "}"), "serverError: m"},
        {400,
         R"({"code":400,"msg":"x","reason":"apple_not_linked","data":{"linkToken":"lt","isPrivateEmail":true,"expiresIn":600}})",
         "appleNeedsLink: This Apple ID isn't linked to a Korvane account yet."},
        {400,
         R"({"code":400,"msg":"x","reason":"apple_not_linked","data":{"linkToken":"lt","isPrivateEmail":true,"expiresIn":0}})",
         "appleNotLinked: No Korvane account is linked to this Apple ID yet. Sign in with your email and "
         "password, "
         "then connect Apple under Settings → Connected Accounts."},
        {400, R"({"code":400,"msg":"x","reason":"apple_not_linked"})",
         "appleNotLinked: No Korvane account is linked to this Apple ID yet. Sign in with your email and "
         "password, "
         "then connect Apple under Settings → Connected Accounts."},
        {409, R"({"code":409,"msg":"x","reason":"apple_already_linked"})",
         "appleAlreadyLinked: This Apple ID is already linked to a different Korvane account. Sign in with "
         "that "
         "account instead."},
        {401, R"({"code":401,"msg":"x","reason":"two_factor_invalid_code","data":{"attemptsRemaining":2}})",
         "twoFactorInvalidCode: That code didn't work. Attempts left: 2"},
        {401,
         R"({"code":401,"msg":"x","reason":"two_factor_invalid_code","data":{"attemptsRemaining":"two"}})",
         "twoFactorInvalidCode: That code didn't work."},
        {401, R"({"code":401,"msg":"x","reason":"two_factor_challenge_expired"})",
         "twoFactorExpired: This sign-in expired. Enter your password again."},
        {200, R"({"code":400,"msg":"x","reason":"two_factor_rate_limited"})",
         "twoFactorRateLimited: Too many codes tried. Wait a few minutes, then sign in again."},
        {403, R"({"code":403,"msg":"Your account is suspended.","reason":"account_suspended"})",
         "accountSuspended: Your account is suspended."},
        {403, R"({"code":403,"msg":"Suspended?","reason":"Account_Suspended"})", "serverError: Suspended?"},
        {400, R"({"code":400,"msg":"Something else.","reason":"auth_rate_limited"})",
         "serverError: Something else."},
    };
    for (const auto& c : cases) {
        server.enqueue("/api/v1/auth/login", ScriptedResponse::json(c.status, c.body));
        // Many rows expect the same text, so status and body are printed to tell which one failed.
        EXPECT_EQ(outcome(service.login("ana@example.com", "pw")), c.expected) << c.status << " " << c.body;
    }
}

// A 429 or 503 with an unreadable body becomes a dated retry for registration alone. The other
// sign-in calls get the same kind of answer and must report it as unreadable, even when a
// Retry-After header is present.
TEST_F(AuthServiceTest, OnlyRegistrationTurnsLoadRefusalsIntoARetry) {
    // Builds a refusal whose HTML body holds nothing to decode, leaving the status and the
    // optional header as the only information.
    auto slow = [](int status, std::optional<std::string> retryAfter) {
        auto r = ScriptedResponse::text(status, "<html>busy</html>");
        if (retryAfter) {
            r.headers.push_back({"Retry-After", *retryAfter});
        }
        return r;
    };
    server.enqueue("/api/v1/auth/register", slow(429, "120"));
    EXPECT_EQ(outcome(service.register_("Ana", "ana@example.com", "pw")),
              "registrationRetry: Too many registration attempts. Try again in 120 seconds.");
    server.enqueue("/api/v1/auth/register", slow(503, std::nullopt));
    // The exception is kept rather than described, because the next checks need the retry record
    // itself and not just its text.
    std::exception_ptr error;
    loop.run([&]() -> Async<void> {
        try {
            co_await service.register_("Ana", "ana@example.com", "pw");
        } catch (...) {
            error = std::current_exception();
        }
    });
    try {
        // Rethrowing gives typed access to the error. Anything other than an AuthError passes the
        // handler below and fails the test as an uncaught exception.
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        ASSERT_EQ(e.kind(), AuthError::Case::registrationRetry);
        // Without a Retry-After header the wait falls back to 60 seconds, counted from the
        // injected date. Exact equality works because `now` returns the same instant on each call.
        EXPECT_EQ(*e.retry(), (RegistrationRetry{503, wallNow + 60s}));
        EXPECT_EQ(e.errorDescription(wallNow),
                  "Registration is temporarily unavailable. Try again in 60 seconds.");
    }

    // These four answers all carry "120", yet the wait must not show up in the result.
    const std::string unreadable = "serverError: Unable to read the sign-in response. Please try again.";
    server.enqueue("/api/v1/auth/login", slow(429, "120"));
    EXPECT_EQ(outcome(service.login("a", "b")), unreadable);
    server.enqueue("/api/v1/auth/apple", slow(503, "120"));
    EXPECT_EQ(outcome(service.signInWithApple("id", "code")), unreadable);
    server.enqueue("/api/v1/auth/login/2fa", slow(429, "120"));
    EXPECT_EQ(outcome(service.verifyTwoFactor("ch", "123456")), unreadable);
    server.enqueue("/api/v1/auth/google", slow(503, "120"));
    EXPECT_EQ(outcome(service.signInWithGoogle("c")), unreadable);
}

// Makes eight calls one after another and then checks the server's log by position, so the calls
// and the `expected` table have to stay in the same order.
TEST_F(AuthServiceTest, RequestsCarryTheirPathsBodiesAndHeaders) {
    const std::string ok = envelope(200, "{" + tokensData() + "}");
    // A standing route is used instead of a queue because some paths are called twice, and the
    // token answer satisfies sign-in and refresh alike.
    for (auto path : {"/login", "/login/2fa", "/register", "/apple", "/google", "/refresh"}) {
        server.route(std::string("/api/v1/auth") + path, ScriptedResponse::json(200, ok));
    }

    // The results are dropped on purpose; what matters from here on is what reached the server.
    outcome(service.login("ana@example.com", "pw"));
    outcome(service.login("ana@example.com", "pw", "link-1"));
    outcome(service.verifyTwoFactor("ch", "123456"));
    outcome(service.register_(
        "Ana", "ana@example.com", "pw", std::nullopt,
        RegistrationConsent{true, true, RegistrationConsent::currentAIConsentVersion, "p"}));
    outcome(service.signInWithApple("id", "code", AppleUserBody{std::nullopt, "ana@example.com"}));
    // The code contains characters with a meaning in a query. Left unescaped, `&` would end the
    // parameter and `+` could be read as a space, so it has to arrive as `a%2Bb%2Fc%26d%3De`.
    outcome(service.signInWithGoogle("a+b/c&d=e"));
    outcome(service.signInWithGoogle("c", RegistrationConsent{true, false, "v", "p"}));
    run(service.refresh("r1"));

    auto requests = server.requests();
    // Must be an ASSERT: the loop indexes `expected` by request number, and a ninth request would
    // read past its end.
    ASSERT_EQ(requests.size(), 8u);
    struct Expect {
        std::string target;
        std::set<std::string> keys;
    };
    const Expect expected[] = {
        {"/api/v1/auth/login", {"email", "password"}},
        {"/api/v1/auth/login", {"email", "password", "appleLinkToken"}},
        {"/api/v1/auth/login/2fa", {"challengeToken", "code"}},
        {"/api/v1/auth/register", {"name", "email", "password", "registrationConsent"}},
        {"/api/v1/auth/apple", {"identityToken", "authorizationCode", "user"}},
        {"/api/v1/auth/google?code=a%2Bb%2Fc%26d%3De", {}},
        {"/api/v1/auth/google?code=c", {"registrationConsent"}},
        {"/api/v1/auth/refresh", {"refreshToken"}},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        SCOPED_TRACE(expected[i].target);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, expected[i].target);
        // Comparing the whole key set also catches extra members. Values not supplied, such as the
        // link token in the first login, must be left out of the body altogether.
        EXPECT_EQ(keys(r.body), expected[i].keys);
        // Google sign-in without consent sends no members, so no content type is demanded for that
        // request.
        if (!expected[i].keys.empty()) {
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        }
        EXPECT_EQ(r.header("X-Korvane-Client-Source"), "desktop");
        EXPECT_EQ(r.header("X-Korvane-Client-Version"), "4.5.6");
        EXPECT_EQ(r.header("User-Agent"), "korvane-desktop/4.5.6");
        // `regex_match` has to cover the whole value, so exactly 32 lower-case hex digits pass. A
        // missing header becomes an empty string and fails.
        EXPECT_TRUE(std::regex_match(r.header("X-Trace-ID").value_or(""), std::regex("[0-9a-f]{32}")));
        // Sign-in calls never carry the stored session.
        EXPECT_FALSE(r.hasHeader("Authorization"));
    }
    // The loop compared names only, so two values are read back to show that the arguments land
    // under the right keys.
    EXPECT_EQ(JSONValue::fromJSONData(requests[1].body)["appleLinkToken"]->decode<std::string>(), "link-1");
    EXPECT_EQ(JSONValue::fromJSONData(requests[7].body)["refreshToken"]->decode<std::string>(), "r1");
}

// A transient failure says nothing against the refresh token, whereas a permanent one means
// signing in again. The test fixes which answers fall on which side, along with the text shown for
// them.
TEST_F(AuthServiceTest, RefreshSplitsTransientFromPermanentFailures) {
    struct Case {
        int status;
        std::string body;
        std::string expected;
        bool transient;
    };
    // The 500 and 503 rows are transient and the 400 and 401 refusals permanent. Under status 200
    // the split is finer: a readable envelope with no data is permanent, while a foreign page or
    // data lacking some token members is transient. An exact `account_suspended` reason takes
    // precedence, and a missing `msg` then leaves the text empty.
    const Case cases[] = {
        {503, "<html>down</html>", "refreshFailed: Connection issue. Please try again.", true},
        {500, R"({"code":500,"msg":"db down","data":null})",
         "refreshFailed: Connection issue. Please try again.", true},
        {400, R"({"code":400,"msg":"bad token"})", "refreshFailed: Session expired. Please sign in again.",
         false},
        {401, R"({"code":401,"msg":"expired","reason":"Account_Suspended"})",
         "refreshFailed: Session expired. Please sign in again.", false},
        {401, R"({"code":401,"reason":"account_suspended"})", "accountSuspended: ", false},
        {403, R"({"code":403,"msg":"Suspended.","reason":"account_suspended"})",
         "accountSuspended: Suspended.", false},
        {200, R"({"code":200,"msg":"no tokens"})", "refreshFailed: Session expired. Please sign in again.",
         false},
        // A captive portal answering 200 with its own page says nothing about the session.
        {200, "<html><body>Sign in to the hotel Wi-Fi</body></html>",
         "refreshAnswerUnreadable: Connection issue. Please try again.", true},
        {200, R"({"code":200,"msg":"ok","data":{"accessToken":"a"}})",
         "refreshAnswerUnreadable: Connection issue. Please try again.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue("/api/v1/auth/refresh", ScriptedResponse::json(c.status, c.body));
        // Starts empty for each row, so a refresh that unexpectedly succeeds is caught by the
        // ASSERT instead of passing on the previous row's error.
        std::optional<AuthError> error;
        loop.run([&]() -> Async<void> {
            try {
                co_await service.refresh("r");
            } catch (const AuthError& e) {
                error = e;
            }
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(std::string(caseName(error->kind())) + ": " + error->what(), c.expected);
        EXPECT_EQ(error->isTransientRefreshFailure(), c.transient);
        // The underlying message keeps the detail that the user-facing text hides: the envelope's
        // `msg` when there is one, else the bare status.
        if (c.status == 503) {
            EXPECT_EQ(error->underlyingMessage(), "HTTP 503");
        } else if (c.status == 500) {
            EXPECT_EQ(error->underlyingMessage(), "db down");
        }
    }
    // The envelope's code and the tokens themselves are not judged here.
    server.enqueue(
        "/api/v1/auth/refresh",
        ScriptedResponse::json(
            200, R"({"code":400,"msg":"m","data":{"accessToken":"","refreshToken":"r2","expiresIn":0}})"));
    // At sign-in an `expiresIn` of 0 makes the answer unreadable; refresh returns the decoded
    // record as it came, so judging it is left to the caller.
    EXPECT_EQ(run(service.refresh("r")).refreshToken, "r2");
}

// The limit is 30 seconds for sign-in, refresh and resend, but each reports it differently:
// sign-in throws the raw URLError, refresh wraps it as a transient AuthError, and resend turns it
// into `unavailable`.
TEST_F(AuthServiceTest, EveryRequestEndsAfterItsTimeLimitOnTheClock) {
    const ScriptedResponse silent{.behaviour = ScriptedResponse::Behaviour::neverAnswer};
    for (auto path :
         {"/api/v1/auth/login", "/api/v1/auth/refresh", "/api/v1/auth/email-verification/resend"}) {
        server.route(path, silent);
    }

    auto login = spawn(loop, [&]() -> Async<AuthOutcome> { co_return co_await service.login("a", "b"); });
    // Both conditions matter before time moves. If the clock were advanced before the service
    // began its sleep, those seconds would not count towards the limit, and the request must have
    // arrived for its connection to be checked later.
    ASSERT_TRUE(loop.runUntil(
        [&] { return clock.sleeperCount() == 1 && server.requests("/api/v1/auth/login").size() == 1; }));
    // One second short of the limit. Running the loop until idle gives a premature time-out the
    // chance to surface before the check.
    clock.advance(29s);
    loop.runUntilIdle();
    EXPECT_FALSE(login.isFinished());
    // 29 s + 1 s reaches exactly 30 s, which must already be enough.
    clock.advance(1s);
    try {
        loop.run(login);
        ADD_FAILURE() << "no time-out";
    } catch (const URLError& e) {
        EXPECT_EQ(e.code(), URLError::Code::timedOut);
    }
    // The abandoned request's connection is closed, not left to hang.
    auto first = server.requests("/api/v1/auth/login").front();
    EXPECT_TRUE(server.waitForDisconnect(first.connectionID));

    auto refresh = spawn(loop, [&]() -> Async<std::string> {
        try {
            co_await service.refresh("r");
        } catch (const AuthError& e) {
            // `isTransient()` is printed through `std::to_string`, hence the 1 in the expected
            // text.
            co_return std::string(caseName(e.kind())) + " " + std::to_string(e.isTransient()) + " " +
                e.underlyingMessage();
        }
        co_return std::string();
    });
    // Waiting for a count of exactly one also requires that the login's sleeper is gone from the
    // clock.
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));
    clock.advance(30s);
    EXPECT_EQ(loop.run(refresh), "refreshFailed 1 The request timed out.");

    auto resend = spawn(loop, [&]() -> Async<EmailVerificationResend> {
        co_return co_await service.resendEmailVerification();
    });
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));
    clock.advance(30s);
    EXPECT_EQ(loop.run(resend), EmailVerificationResend::unavailable());
}

TEST_F(AuthServiceTest, ATransportFailureOfRefreshIsTransient) {
    // The fixed base is a complete address including the `/api/v1/auth` prefix. Port 1 on the
    // loopback address is expected to have no listener, so the connection fails without any HTTP
    // answer.
    AuthAPIService closed{{.fixedBaseURL = "http://127.0.0.1:1/api/v1/auth", .clock = &clock}};
    EXPECT_EQ(failure(closed.refresh("r")), "refreshFailed: Connection issue. Please try again.");
}

// The lookup replaces the server's message with two texts of its own: one for rate limits, one for
// everything else that goes wrong.
TEST_F(AuthServiceTest, EmailLookupFailsWithItsOwnTexts) {
    const std::string methods =
        R"({"exists":true,"password":true,"passkey":false,"magicLink":false,"loginApproval":true})";
    const std::string lookupFailed = "serverError: Couldn't check that email. Please try again.";
    const std::string limited = "lookupRateLimited: Too many attempts. Wait a minute, then try again.";
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // `failure` gives an empty string on success, as in the first row. A 429 counts as a limit
    // even around a good body, and so does the reason `auth_rate_limited` under a 400. A missing
    // flag or an envelope code of 500 spoils the answer despite HTTP 200.
    const Case cases[] = {
        {200, envelope(200, methods), ""},
        {429, envelope(200, methods), limited},
        {400, R"({"code":400,"msg":"x","reason":"auth_rate_limited"})", limited},
        {200, envelope(200, R"({"exists":true,"password":true,"passkey":false,"magicLink":false})"),
         lookupFailed},
        {200, envelope(500, methods), lookupFailed},
        {500, "oops", lookupFailed},
    };
    for (const auto& c : cases) {
        server.enqueue("/api/v1/auth/login/methods", ScriptedResponse::json(c.status, c.body));
        EXPECT_EQ(failure(service.loginMethods("ana@example.com")), c.expected) << c.body;
    }
    // Queued once more because the table loop sees just the error text; this call checks the
    // decoded flags.
    server.enqueue("/api/v1/auth/login/methods", ScriptedResponse::json(200, envelope(200, methods)));
    EXPECT_EQ(run(service.loginMethods("ana@example.com")), (LoginMethods{true, true, false, false, true}));
    EXPECT_EQ(keys(server.requests("/api/v1/auth/login/methods").back().body),
              (std::set<std::string>{"email"}));
}

// Resending reports refusals as values instead of throwing, so `run` can be used directly on each
// row.
TEST_F(AuthServiceTest, ResendNeverFailsAndReadsItsWaits) {
    struct Case {
        int status;
        std::optional<std::string> retryAfter;
        std::string body;
        EmailVerificationResend expected;
    };
    // After a 429 the wait is read from the header and is at least 1 second: "+30" gives 30, while
    // "soon", "-30" and no header give 1. After a 200 it is read from the body, with 60 when
    // absent, and even a body that is not JSON counts as sent.
    const Case cases[] = {
        {429, "soon", "", EmailVerificationResend::rateLimited(1)},
        {429, "+30", "", EmailVerificationResend::rateLimited(30)},
        {429, "-30", "", EmailVerificationResend::rateLimited(1)},
        {429, std::nullopt, "", EmailVerificationResend::rateLimited(1)},
        {200, std::nullopt, "not json", EmailVerificationResend::sent(60)},
        {200, std::nullopt, envelope(200, R"({"emailVerificationRequired":true,"retryAfter":45})"),
         EmailVerificationResend::sent(45)},
        {200, std::nullopt, envelope(200, R"({"emailVerificationRequired":true})"),
         EmailVerificationResend::sent(60)},
        {200, std::nullopt, envelope(200, R"({"emailVerificationRequired":false})"),
         EmailVerificationResend::alreadyConfirmed()},
        {500, std::nullopt, envelope(200, R"({"emailVerificationRequired":true})"),
         EmailVerificationResend::unavailable()},
    };
    for (const auto& c : cases) {
        auto r = ScriptedResponse::json(c.status, c.body);
        // No header and an unparsable header are separate cases, so the header is added only when
        // the row supplies one.
        if (c.retryAfter) {
            r.headers.push_back({"Retry-After", *c.retryAfter});
        }
        server.enqueue("/api/v1/auth/email-verification/resend", r);
        EXPECT_EQ(run(service.resendEmailVerification()), c.expected) << c.status << " " << c.body;
    }
    auto sent = server.requests("/api/v1/auth/email-verification/resend");
    // Unlike the sign-in calls, this one acts for a stored session and sends its token.
    EXPECT_EQ(sent.back().header("Authorization"), "Bearer stored-token");
    EXPECT_EQ(sent.back().method, "POST");

    // One refresh after a 401; a second 401 is just another refusal.
    server.enqueue("/api/v1/auth/email-verification/resend", ScriptedResponse::json(401, "{}"));
    // The 401 queued first is taken by the original attempt and this answer by the repeat that
    // follows the token refresh.
    server.enqueue("/api/v1/auth/email-verification/resend",
                   ScriptedResponse::json(200, envelope(200, R"({"emailVerificationRequired":false})")));
    EXPECT_EQ(run(service.resendEmailVerification()), EmailVerificationResend::alreadyConfirmed());
    EXPECT_EQ(server.requests("/api/v1/auth/email-verification/resend").back().header("Authorization"),
              "Bearer fresh-token");
    // The refreshed attempt meets the second 401, which is then reported as `unavailable` instead
    // of starting another round.
    server.enqueue("/api/v1/auth/email-verification/resend", ScriptedResponse::json(401, "{}"));
    server.enqueue("/api/v1/auth/email-verification/resend", ScriptedResponse::json(401, "{}"));
    EXPECT_EQ(run(service.resendEmailVerification()), EmailVerificationResend::unavailable());
    // From here on recovery supplies no new token, so the 401 has to end the call without a
    // repeat.
    recovery->refuse();
    // Counted beforehand because the log still holds all earlier resends; growth by one proves
    // that nothing was repeated.
    auto before = server.requests("/api/v1/auth/email-verification/resend").size();
    server.enqueue("/api/v1/auth/email-verification/resend", ScriptedResponse::json(401, "{}"));
    EXPECT_EQ(run(service.resendEmailVerification()), EmailVerificationResend::unavailable());
    EXPECT_EQ(server.requests("/api/v1/auth/email-verification/resend").size(), before + 1);
}

// One call covers two steps: it asks for the status and, once verification is no longer required,
// trades the session for tokens. While it is still required the result is empty and the exchange
// is not touched.
TEST_F(AuthServiceTest, EmailVerificationStatusExchangesTheSessionOnceConfirmed) {
    const std::string status = "/api/v1/auth/email-verification/status";
    const std::string exchange = "/api/v1/auth/email-verification/exchange";
    server.enqueue(status,
                   ScriptedResponse::json(200, envelope(200, R"({"emailVerificationRequired":true})")));
    EXPECT_FALSE(run(service.emailVerificationStatus(session43)));
    EXPECT_TRUE(server.requests(exchange).empty());

    server.enqueue(status,
                   ScriptedResponse::json(200, envelope(200, R"({"emailVerificationRequired":false})")));
    // Both answers must be ready before the call, since the exchange follows the status check
    // without returning to the test.
    server.enqueue(exchange, ScriptedResponse::json(200, envelope(200, "{" + tokensData() + "}")));
    auto tokens = run(service.emailVerificationStatus(session43));
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->accessToken, "acc");
    // Both steps identify themselves through the same two headers, and the session travels there
    // rather than in a body.
    for (const auto& r : {server.requests(status).back(), server.requests(exchange).back()}) {
        EXPECT_EQ(r.header("X-Korvane-Verification-Native"), "ios-v1");
        EXPECT_EQ(r.header("X-Korvane-Verification-Session"), session43);
        EXPECT_TRUE(r.body.empty());
    }
    EXPECT_EQ(server.requests(status).back().method, "GET");
    EXPECT_EQ(server.requests(exchange).back().method, "POST");

    // This text uses a typographic apostrophe, unlike the lookup's similar message, and the
    // comparison is exact.
    const std::string checkFailed = "serverError: Couldn’t check your email verification. Please try again.";
    const std::string unauthorized = "unauthorized: Your session has expired. Please sign in again.";
    // A 401 at either step means `unauthorized`. Other trouble at the status step, such as a 500
    // around a good body or an envelope without data, gives the fixed text, while a refused
    // exchange passes on the server's message.
    server.enqueue(status, ScriptedResponse::json(401, "{}"));
    EXPECT_EQ(failure(service.emailVerificationStatus(session43)), unauthorized);
    server.enqueue(status,
                   ScriptedResponse::json(500, envelope(200, R"({"emailVerificationRequired":false})")));
    EXPECT_EQ(failure(service.emailVerificationStatus(session43)), checkFailed);
    server.enqueue(status, ScriptedResponse::json(200, R"({"code":200,"msg":"m"})"));
    EXPECT_EQ(failure(service.emailVerificationStatus(session43)), checkFailed);
    server.enqueue(status,
                   ScriptedResponse::json(200, envelope(200, R"({"emailVerificationRequired":false})")));
    server.enqueue(exchange, ScriptedResponse::json(401, "{}"));
    EXPECT_EQ(failure(service.emailVerificationStatus(session43)), unauthorized);
    server.enqueue(status,
                   ScriptedResponse::json(200, envelope(200, R"({"emailVerificationRequired":false})")));
    server.enqueue(exchange, ScriptedResponse::json(410, R"({"code":410,"msg":"Link expired."})"));
    EXPECT_EQ(failure(service.emailVerificationStatus(session43)), "serverError: Link expired.");
}

// Covers the bind call's single token refresh, its error mapping, the suspension notice, and its
// refusal to send a token to a foreign host.
TEST_F(AuthServiceTest, BindingAppleRefreshesOnceAndMapsRefusals) {
    const std::string path = "/api/v1/auth/apple/bind";
    server.enqueue(path, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    // Even `linked: false` counts as success here, as the empty failure text below shows.
    server.enqueue(path, ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"linked":false}})"));
    EXPECT_EQ(failure(service.bindApple("id", "code")), "");
    auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer stored-token");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer fresh-token");
    // Read from the second request, so it shows that the repeat carries the full body again, with
    // no `user` member when none was given.
    EXPECT_EQ(keys(requests[1].body), (std::set<std::string>{"identityToken", "authorizationCode"}));

    int suspensions = 0;
    // The observer writes to a local through a reference and sits in a shared centre, so it must
    // be removed before the test returns. An ASSERT placed between here and `removeObserver` could
    // return early and leave it behind.
    auto observer = NotificationCenter::defaultCenter().addObserver(
        "korvane.accountSuspended", [&](const Notification& n) {
            ++suspensions;
            EXPECT_EQ(n.userInfo.at("message"), "Suspended.");
        });
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {409, R"({"code":409,"msg":"x","reason":"apple_already_linked"})",
         "appleAlreadyLinked: This Apple ID is already linked to a different Korvane account. Sign in with "
         "that "
         "account instead."},
        {403, R"({"code":403,"msg":"Suspended.","reason":"account_suspended"})",
         "accountSuspended: Suspended."},
        {400, R"({"code":400,"msg":"Nope."})", "serverError: Nope."},
        {401, R"({"code":401,"msg":"Still expired."})", "serverError: Still expired."},
    };
    for (const auto& c : cases) {
        // The service answers a first 401 by refreshing and trying again. An extra 401 is queued
        // for that first attempt, so that the row's own answer meets the repeat and its message is
        // the one reported.
        if (c.status == 401) {
            server.enqueue(path, ScriptedResponse::json(401, "{}"));
        }
        server.enqueue(path, ScriptedResponse::json(c.status, c.body));
        EXPECT_EQ(failure(service.bindApple("id", "code")), c.expected);
    }
    // Lets pending loop work finish before counting, in case a notice is still on its way.
    loop.runUntilIdle();
    // Just one row carries the `account_suspended` reason, so a second notice would mean duplicate
    // posting.
    EXPECT_EQ(suspensions, 1);
    NotificationCenter::defaultCenter().removeObserver(observer);

    // A token is released only for the service's own hosts.
    AuthAPIService elsewhere{{.fixedBaseURL = server.baseURL() + "/api/v1/auth", .clock = &clock}};
    configure("http://127.0.0.2:1");
    auto before = server.requestCount();
    EXPECT_EQ(failure(elsewhere.bindApple("id", "code")), "other: cancelled");
    // The call must stop before sending: an unchanged count shows that no request, and so no
    // token, reached the server.
    EXPECT_EQ(server.requestCount(), before);
}

// This request is a bare GET without the client headers that sign-in calls carry.
TEST_F(AuthServiceTest, GoogleSignInAddressComesPlainWithoutIdentity) {
    server.enqueue("/api/v1/auth/google-url",
                   ScriptedResponse::json(
                       200, R"({"code":200,"msg":"ok","data":{"url":"https://accounts.example/o"}})"));
    EXPECT_EQ(run(service.googleSignInURL()), "https://accounts.example/o");
    auto r = server.requests("/api/v1/auth/google-url").back();
    EXPECT_EQ(r.method, "GET");
    EXPECT_FALSE(r.hasHeader("X-Korvane-Client-Source"));
    EXPECT_FALSE(r.hasHeader("X-Trace-ID"));
    EXPECT_FALSE(r.hasHeader("Content-Type"));

    server.enqueue("/api/v1/auth/google-url",
                   ScriptedResponse::json(503, R"({"code":503,"msg":"Google is off."})"));
    EXPECT_EQ(failure(service.googleSignInURL()), "serverError: Google is off.");
    server.enqueue("/api/v1/auth/google-url", ScriptedResponse::text(200, "<html>"));
    // Only the prefix for errors outside AuthError is checked, since the rest of the text depends
    // on the decoding error.
    EXPECT_NE(failure(service.googleSignInURL()).find("other: "), std::string::npos);
}

// The fixture built the service before `configure` runs here, so reaching the second server proves
// that the base address is looked up at call time and not kept from construction.
TEST_F(AuthServiceTest, TheAuthBaseFollowsTheClientConfiguration) {
    korvane::testing::HTTPTestServer second;
    second.route("/api/v1/auth/login", ScriptedResponse::json(200, envelope(200, "{" + tokensData() + "}")));
    configure(second.baseURL());
    EXPECT_EQ(outcome(service.login("a", "b")), "authenticated acc");
    EXPECT_EQ(second.requests("/api/v1/auth/login").size(), 1u);
    EXPECT_TRUE(server.requests().empty());

    // An unusable address surfaces as an error of its own instead of falling back to the previous
    // server.
    configure("not a url");
    EXPECT_EQ(failure(service.login("a", "b")), "other: bad URL");
}
