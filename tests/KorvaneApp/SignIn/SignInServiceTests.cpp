/*
 * Drives the sign-in service through its public calls and checks its status, message, user, stored
 * pair and the requests it sent. A pair from the file and a pair from a password sign-in both lead
 * to a current-user query, whose answer names the account; the generation and the account
 * listeners move only when that account changes. A refusal by the server ends the session and
 * marks the pair as failed, while an unreadable or missing answer keeps the pair and schedules
 * rechecks. Tests hold a server answer behind a named gate to overlap two operations, and advance
 * the manual clock to reach timers.
 */
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/SignIn/SignInServiceTesting.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"
#include "testing/ChildProcess.h"
#include "testing/HostileAnswers.h"

#include <filesystem>

using namespace korvane;
using namespace korvane::signintest;
using Status = SignInService::Status;

namespace {

constexpr const char* sessionEnded = "Your Korvane session has ended. Sign in again.";

// Holds the answer back until the test opens the gate of the same name. The request has then
// reached the server but the service is still waiting, which is the state the overlap tests need.
ScriptedResponse gated(ScriptedResponse response, std::string gate) {
    response.gate = std::move(gate);
    return response;
}

// Carries a challenge and no tokens, so a password sign-in that gets it stops at the code step
// with nothing saved.
const char* challengeAnswer =
    R"({"code":200,"msg":"ok","data":{"twoFactorChallenge":{"token":"ch-1","expiresIn":300,"methods":["totp"]}}})";

using SignInTest = SignInServiceTest;

} // namespace

// ---- the command-line tool's sign-in and sign-out ----

TEST_F(SignInTest, TheToolsSignInAndSignOutReachTheApplication) {
    accept("cli-token", 7, "Ana");
    build();
    startUp();
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_EQ(graphQLRequests(), 0u); // no pair, no request

    toolSignsIn("cli-token", "cli-refresh");
    nextPoll();
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::authenticated; }));
    ASSERT_TRUE(auth->user());
    EXPECT_EQ(auth->user()->id, "7");
    EXPECT_EQ(auth->user()->name, "Ana");
    EXPECT_EQ(session->userId(), "7");
    // The generation rises by one for each change of account: 1 after this sign-in, 2 after the
    // sign-out below.
    EXPECT_EQ(auth->generation(), 1);
    EXPECT_EQ(accountChanges.size(), 1u);
    EXPECT_EQ(server.requests(graphQLPath).back().header("Authorization"), "Bearer cli-token");

    // The same pair written again, and another environment's entry: nothing to tell.
    toolSignsIn("cli-token", "cli-refresh");
    nextPoll();
    toolSignsIn("production", "elsewhere", "elsewhere-refresh");
    nextPoll();
    // Gives a check started by mistake the chance to send its request before the requests are
    // counted.
    loop.runUntilIdle();
    EXPECT_EQ(listenerCalls, 1);
    EXPECT_EQ(graphQLRequests(), 1u);

    toolSignsOut();
    nextPoll();
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::unauthenticated; }));
    // A sign-out by the tool is an ordinary end, unlike a refused session, so no text is shown.
    EXPECT_FALSE(auth->message());
    EXPECT_FALSE(auth->user());
    EXPECT_FALSE(session->userId());
    EXPECT_EQ(auth->generation(), 2);
    EXPECT_EQ(accountChanges.size(), 2u);
    EXPECT_EQ(accountChanges.back(), std::nullopt);
}

// Root reads a file of mode 000, so a folder in the file's place makes it unreadable here.
TEST_F(SignInTest, AnUnreadableCredentialsFileIsToldBeforeAnyoneSignsIn) {
    accept("cli-token", 7, "Ana");
    std::filesystem::create_directories(credentialsPath);
    build();
    startUp();
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_EQ(auth->message(), "Unable to read credentials at " + credentialsPath);
    // Offering a retry is kept for failures such as an unreachable service. Here the way out is a
    // change of the file, which the watcher picks up.
    EXPECT_FALSE(auth->canRetry());
    EXPECT_FALSE(auth->user());
    EXPECT_EQ(graphQLRequests(), 0u);

    // Mended by the command-line tool signing in: the pair is taken up as usual.
    std::filesystem::remove(credentialsPath);
    toolSignsIn("cli-token", "cli-refresh");
    nextPoll();
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::authenticated; }));
    EXPECT_FALSE(auth->message());
}

// ---- password and second factor ----

TEST_F(SignInTest, ASecondFactorThatFailsKeepsOrDropsTheChallenge) {
    build();
    startUp();
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    run(auth->signIn("ana@example.com", "secret"));
    EXPECT_EQ(auth->status(), Status::twoFactor);
    ASSERT_TRUE(auth->twoFactorChallenge());
    EXPECT_EQ(auth->twoFactorChallenge()->token, "ch-1");

    // Both failing answers have status 401 and the message "x"; they differ in the reason alone.
    // That reason picks the text shown and decides whether the challenge survives: a wrong code
    // may be typed again, an expired challenge may not.
    server.enqueue(codePath, ScriptedResponse::json(
                                 401, R"({"code":401,"msg":"x","reason":"two_factor_invalid_code"})"));
    run(auth->verifyCode("111111"));
    EXPECT_EQ(auth->status(), Status::twoFactor);
    EXPECT_EQ(auth->message(), "That code didn\u2019t work. Check your authenticator and try again.");
    ASSERT_TRUE(auth->twoFactorChallenge());

    server.enqueue(codePath, ScriptedResponse::json(
                                 401, R"({"code":401,"msg":"x","reason":"two_factor_challenge_expired"})"));
    run(auth->verifyCode("222222"));
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_EQ(auth->message(), "The sign-in took too long. Enter your password again.");
    EXPECT_FALSE(auth->canRetry());
    // With the challenge gone no further code can be sent, so the user has to begin again with the
    // password.
    EXPECT_FALSE(auth->twoFactorChallenge());

    // Both codes went with the one challenge.
    const auto codes = server.requests(codePath);
    ASSERT_EQ(codes.size(), 2u);
    for (const auto& request : codes) {
        EXPECT_EQ(*(*JSONValue::fromJSONString(request.body))["challengeToken"]->stringValue(), "ch-1");
    }
    // Neither failure completed a sign-in, so the listeners hear nothing.
    EXPECT_EQ(accountChanges.size(), 0u);
}

TEST_F(SignInTest, ASuccessfulSignInSavesThePairPrivatelyAndChangesTheAccountOnce) {
    build();
    startUp();
    accept("new-token", 9, "Bo");
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    // The record in this answer has an empty name, while the current-user query says "Bo". The two
    // differ so that the check on the name below shows which one was used.
    server.route(codePath, ScriptedResponse::json(200, envelope(tokens("new-token", "new-refresh",
                                                                       ",\"user\":" + userRecord(9, "")))));
    run(auth->signIn("bo@example.com", "secret"));
    run(auth->verifyCode("123456"));

    EXPECT_EQ(auth->status(), Status::authenticated);
    EXPECT_FALSE(auth->message());
    EXPECT_FALSE(auth->twoFactorChallenge());
    EXPECT_EQ(stored(), (StoredCredentials{"new-token", "new-refresh"}));
    // Read and write for the owner, nothing for group or others: the file holds live tokens.
    EXPECT_EQ(korvane::testing::permissions(credentialsPath), 0600u);
    EXPECT_EQ(session->current(), stored());
    // The current-user query, not the sign-in answer's record, names the user.
    ASSERT_TRUE(auth->user());
    EXPECT_EQ(auth->user()->name, "Bo");
    EXPECT_EQ(auth->user()->storageQuotaBytes, 5'000'000'000);
    EXPECT_EQ(auth->generation(), 1);
    ASSERT_EQ(accountChanges.size(), 1u);
    EXPECT_EQ(accountChanges[0], auth->user());

    // Its own write is not reported as the tool's.
    nextPoll();
    // The service saves through the session's store and the session takes up the new file with it,
    // so the watcher finds nothing changed.
    EXPECT_EQ(listenerCalls, 0);

    // The same account again changes neither the generation nor the account.
    server.route(loginPath, ScriptedResponse::json(200, envelope(tokens("new-token", "new-refresh"))));
    run(auth->signIn("bo@example.com", "secret"));
    EXPECT_EQ(auth->status(), Status::authenticated);
    EXPECT_EQ(auth->generation(), 1);
    EXPECT_EQ(accountChanges.size(), 1u);
}

TEST_F(SignInTest, SignInFailuresAndTheFallbackUser) {
    build();
    startUp();
    struct Case {
        const char* name;
        ScriptedResponse login;
        bool userQueryWorks;
        Status status;
        std::optional<std::string> message;
        std::optional<std::string> user;
    } cases[] = {
        {"refused", ScriptedResponse::json(400, R"({"code":400,"msg":"Wrong email or password."})"), true,
         Status::error, "Wrong email or password.", std::nullopt},
        {"e-mail not confirmed",
         ScriptedResponse::json(200,
                                envelope(R"({"emailVerificationRequired":true,"verificationSession":")" +
                                         std::string(43, 's') + R"(","user":{"email":"c@example.com"}})")),
         true, Status::error, "Confirm your email address before signing in", std::nullopt},
        {"no user from the query, the answer's record instead",
         ScriptedResponse::json(200, envelope(tokens("t-1", "r-1", ",\"user\":" + userRecord(3, "")))), false,
         Status::authenticated, std::nullopt, "Korvane user"},
        {"no user at all", ScriptedResponse::json(200, envelope(tokens("t-2", "r-2"))), false, Status::error,
         "The server returned an invalid session", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tokens t-1 and t-2 are never accepted, so their current-user query gets a 401 and
        // the renewal is refused as well. Row three then falls back on record 3 from the sign-in
        // answer, whose empty name is shown as "Korvane user". Row four has no record to fall back
        // on and fails.
        server.route(loginPath, c.login);
        run(auth->signIn("c@example.com", "pw"));
        EXPECT_EQ(auth->status(), c.status);
        EXPECT_EQ(auth->message(), c.message);
        // Compared as optionals, so a row that expects no user fails if one is present.
        EXPECT_EQ(auth->user() ? std::optional(auth->user()->name) : std::nullopt, c.user);
        // Clears the user and the saved pair, so the next row starts signed out.
        if (auth->user()) {
            run(auth->signOut());
        }
    }
    // Without a user the pair that was saved stays in the file.
    EXPECT_EQ(stored(), (StoredCredentials{"t-2", "r-2"}));
}

TEST_F(SignInTest, ASecondPasswordRequestWhileOneRunsIsIgnored) {
    build();
    startUp();
    server.route(loginPath, gated(ScriptedResponse::json(400, R"({"code":400,"msg":"No."})"), "login"));
    Task<void> first =
        spawn(loop, [auth = auth]() -> Async<void> { co_await auth->signIn("a@example.com", "1"); });
    // Once the request has arrived the first call is known to be waiting on the server, so the
    // second call surely overlaps it.
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(loginPath).empty(); }));
    EXPECT_EQ(auth->status(), Status::authenticating);
    // The gate is still shut, so this returns only because the second call gives up at once
    // instead of waiting for the first.
    run(auth->signIn("a@example.com", "2"));
    server.openGate("login");
    loop.run(first);
    EXPECT_EQ(server.requests(loginPath).size(), 1u);
    // The text comes from the first call's answer, which the ignored call did not disturb.
    EXPECT_EQ(auth->message(), "No.");
}

// A cancelled request is never a failure to show; the form must not stay "signing in" for good.
TEST_F(SignInTest, ACancelledSignInShowsNothingAndLeavesTheFormUsable) {
    build();
    startUp();
    server.route(loginPath, gated(ScriptedResponse::json(400, R"({"code":400,"msg":"No."})"), "login"));
    Task<void> signingIn =
        spawn(loop, [auth = auth]() -> Async<void> { co_await auth->signIn("a@example.com", "1"); });
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(loginPath).empty(); }));
    ASSERT_EQ(auth->status(), Status::authenticating);
    signingIn.cancel();
    // The cancellation reaches the caller as a cancellation, and not as a sign-in failure with a
    // message.
    EXPECT_TRUE(isCancellation(loop.failure(signingIn)));
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_FALSE(auth->message());
    // Releases the held answer, which no one is waiting for any more.
    server.openGate("login");

    server.route(loginPath, ScriptedResponse::json(400, R"({"code":400,"msg":"No."})"));
    // The cancelled call must have cleared its mark of a running request; otherwise this one would
    // be ignored like a second press of the button, and "No." would never appear.
    run(auth->signIn("a@example.com", "2"));
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_EQ(auth->message(), "No.");
}

// ---- stored-session validation ----

TEST_F(SignInTest, OfflineAtStartRetriesAfterFiveToOneHundredTwentySecondsThenStops) {
    toolSignsIn("token-7", "refresh-7");
    // A port with no listener: the connection fails before there is any answer, which counts as
    // being offline.
    build("http://127.0.0.1:" + std::to_string(korvane::testing::freeLoopbackPort()));
    startUp();
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_TRUE(auth->canRetry());
    ASSERT_TRUE(auth->message());
    EXPECT_EQ(auth->retryableFailure(), auth->message());
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].event, "auth.validate_failed");
    EXPECT_EQ(records()[0].retryable, true);
    EXPECT_EQ(records()[0].message, "stored credentials could not be validated");
    EXPECT_EQ(records()[0].component, "auth");

    auto recheck = [&](std::chrono::seconds delay) {
        // The earliest pending sleep must be exactly the expected delay. Advancing by it then
        // wakes the recheck with no time left over that would shift the next one.
        ASSERT_EQ(nextWake(), delay);
        const std::size_t before = count("auth.validate_failed");
        clock.advance(delay);
        ASSERT_TRUE(loop.runUntil([&] { return count("auth.validate_failed") == before + 1; }));
        loop.runUntilIdle(); // the next recheck's task goes to sleep
    };
    recheck(5s);
    recheck(15s);
    // A retry of the user's in between starts the schedule afresh.
    run(auth->retry());
    EXPECT_FALSE(auth->retrying());
    loop.runUntilIdle();
    recheck(5s);
    recheck(15s);
    recheck(30s);
    recheck(60s);
    recheck(120s);
    // Seven rechecks ran in total, 2 before the retry and 5 after it. The counter says 5, so the
    // retry set it back to zero.
    EXPECT_EQ(auth->rechecksStarted(), 5);
    // After the 120 s step nothing more is scheduled; the user's own retry stays available.
    EXPECT_EQ(nextWake(), std::nullopt);
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_TRUE(auth->canRetry());
    EXPECT_EQ(count("auth.validate_failed"), 9u); // the start, seven rechecks and the retry
}

// A service that takes the check's request and then answers a byte at a time, or never (the
// hostile start answers), holds the check no longer than its limit: it fails as a service out of
// reach, with its sentence, the retry and the rechecks, and its connection is let go.
TEST_F(SignInTest, ACheckThatGetsNoWholeAnswerEndsAtItsLimitWithTheRetry) {
    toolSignsIn("token-7", "refresh-7");
    build();
    for (const korvane::testing::HostileAnswer& row : korvane::testing::hostileStartAnswers()) {
        SCOPED_TRACE(row.name);
        server.route(graphQLPath, row.answer());
        // The count before this row's request. Zero means the first row, which runs the start's
        // check; later rows begin from the failure left by the row before and use the retry.
        const std::size_t asked = server.requests(graphQLPath).size();
        bool done = false;
        // The start's check first, then the user's Try Again.
        const bool first = asked == 0;
        auto check = spawn(loop, [&]() -> Async<void> {
            if (first) {
                co_await auth->validateStoredCredentials(session->current(), false);
            } else {
                co_await auth->retry();
            }
            done = true;
        });
        // Waits for both signs that the check is under way: its request has arrived, and the next
        // timer is a full limit ahead. The advances below, the limit less 1 s and then 1 s,
        // therefore end exactly at the limit.
        ASSERT_TRUE(loop.runUntil([&] {
            return server.requests(graphQLPath).size() > asked &&
                   nextWake() == SignInService::validationLimit;
        }));
        clock.advance(SignInService::validationLimit - 1s);
        EXPECT_FALSE(done);
        clock.advance(1s);
        ASSERT_TRUE(loop.runUntil([&] { return done; }));
        EXPECT_EQ(auth->status(), Status::error);
        EXPECT_TRUE(auth->canRetry());
        EXPECT_EQ(auth->message(), row.sentence);
        EXPECT_EQ(auth->retryableFailure(), auth->message());
        loop.runUntilIdle(); // the recheck's task goes to sleep
        // Every timed-out check starts the schedule from its first step, whichever row it is.
        EXPECT_EQ(nextWake(), 5s);
        // Silence from the server says nothing about the session, so the pair is kept.
        EXPECT_EQ(stored(), (StoredCredentials{"token-7", "refresh-7"}));
        EXPECT_TRUE(server.waitForDisconnect(server.requests(graphQLPath).back().connectionID, 2s));
    }
}

TEST_F(SignInTest, ARefusedSessionEndsWithItsTextAndThatPairIsNotTriedAgain) {
    toolSignsIn("dead-token", "dead-refresh");
    build();
    // The unknown token gets a 401, one renewal is tried and refused, and that refusal ends the
    // session.
    startUp();
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_EQ(auth->message(), sessionEnded);
    EXPECT_FALSE(auth->canRetry());
    // Remembering the refused pair is what keeps it from being tried again when the file is
    // rewritten.
    EXPECT_EQ(auth->failedPair(), (StoredCredentials{"dead-token", "dead-refresh"}));
    EXPECT_EQ(server.requests(refreshPath).size(), 1u);
    EXPECT_EQ(stored(), (StoredCredentials{"dead-token", "dead-refresh"})); // never cleared here
    EXPECT_EQ(count("auth.refresh_rejected"), 1u);
    EXPECT_EQ(count("auth.validate_failed"), 1u);

    const std::size_t requests = graphQLRequests();
    toolSignsIn("dead-token", "dead-refresh"); // rewritten, the same dead pair
    nextPoll();
    // Handed straight to the service, past the watcher, which would have dropped an unchanged
    // pair. This shows that the service itself turns down the failed pair.
    auth->storeChanged(StoredCredentials{"dead-token", "dead-refresh"});
    loop.runUntilIdle();
    EXPECT_EQ(graphQLRequests(), requests);
    EXPECT_EQ(auth->message(), sessionEnded);

    // A new pair from the tool is tried.
    accept("live-token", 5, "Cy");
    toolSignsIn("live-token", "live-refresh");
    // This pair differs from the remembered one, so the check goes ahead even though the last
    // session ended in a refusal.
    nextPoll();
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::authenticated; }));
    EXPECT_EQ(auth->user()->id, "5");
}

// A captive portal answers the renewal with its own page: the session may well be alive, so the
// pair stays and the validation waits to try again, as when offline.
TEST_F(SignInTest, AnUnreadableRenewalCountsAsOfflineAndKeepsThePair) {
    toolSignsIn("old-token", "old-refresh");
    // The status is 200 but the body is not JSON. It is neither new tokens nor a refusal, so it
    // must not end the session.
    server.route(refreshPath,
                 ScriptedResponse::text(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>"));
    build();
    startUp();
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_TRUE(auth->canRetry());
    EXPECT_EQ(nextWake(), 5s);
    EXPECT_EQ(stored(), (StoredCredentials{"old-token", "old-refresh"}));
    EXPECT_EQ(session->current(), stored());
    EXPECT_EQ(count("auth.refresh_rejected"), 0u);
    ASSERT_EQ(count("auth.validate_failed"), 1u);
    EXPECT_EQ(records().back().retryable, true);

    // Once the portal lets go, the recheck renews and signs in.
    accept("fresh-token", 4, "Di");
    server.route(refreshPath, ScriptedResponse::json(200, envelope(tokens("fresh-token", "fresh-refresh"))));
    clock.advance(5s);
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::authenticated; }));
    EXPECT_EQ(stored(), (StoredCredentials{"fresh-token", "fresh-refresh"}));
}

// Going back from the code step, or cancelling the browser, returns to a stored-session failure
// that may still pass, with its retry and rechecks; without one, to the plain choices.
TEST_F(SignInTest, LeavingASignInStepReturnsToARetryableFailure) {
    toolSignsIn("old-token", "old-refresh");
    server.route(refreshPath, ScriptedResponse::text(200, "<html>portal</html>"));
    build();
    startUp();
    ASSERT_TRUE(auth->canRetry());
    // The failure's text, kept to compare with what is shown after the code step is left.
    const auto offline = auth->message();

    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    run(auth->signIn("ana@example.com", "secret"));
    ASSERT_EQ(auth->status(), Status::twoFactor);
    EXPECT_EQ(nextWake(), std::nullopt); // the sign-in stopped the rechecks
    // The sign-in covered the failure without forgetting it, so its text and retry come back, and
    // the rechecks start anew at 5 s.
    auth->leaveTwoFactor();
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_EQ(auth->message(), offline);
    EXPECT_TRUE(auth->canRetry());
    EXPECT_FALSE(auth->twoFactorChallenge());
    loop.runUntilIdle();
    EXPECT_EQ(nextWake(), 5s);

    run(auth->signOut()); // forgets the failure
    run(auth->signIn("ana@example.com", "secret"));
    // The same step as before, but no failure is left to return to, so the form goes back to its
    // plain state without a message.
    auth->leaveTwoFactor();
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_FALSE(auth->message());
    EXPECT_FALSE(auth->canRetry());
}

TEST_F(SignInTest, AStartUpValidationFailingDuringASignInLeavesTheFormAlone) {
    toolSignsIn("old-token", "old-refresh");
    server.route(graphQLPath,
                 gated(ScriptedResponse::json(401, R"({"errors":[{"message":"Unauthorized"}]})"), "check"));
    build();
    // Spawned by hand instead of through startUp, which would wait for this check and never reach
    // the overlap. No watcher runs in this test.
    Task<void> validation = spawn(loop, [auth = auth, pair = session->current()]() -> Async<void> {
        co_await auth->validateStoredCredentials(pair, false);
    });
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(graphQLPath).empty(); }));
    server.route(loginPath, ScriptedResponse::json(200, challengeAnswer));
    run(auth->signIn("ana@example.com", "secret"));
    ASSERT_EQ(auth->status(), Status::twoFactor);

    // The old check now gets its 401 and a refused renewal while the form waits for a code. The
    // failure is logged and the pair marked as failed, but the status, message and challenge
    // belong to the newer sign-in.
    server.openGate("check");
    loop.run(validation);
    EXPECT_EQ(auth->status(), Status::twoFactor);
    EXPECT_FALSE(auth->message());
    EXPECT_TRUE(auth->twoFactorChallenge());
    EXPECT_EQ(auth->failedPair(), (StoredCredentials{"old-token", "old-refresh"}));
    EXPECT_EQ(count("auth.validate_failed"), 1u);
}

TEST_F(SignInTest, APasswordSignInThatCompletesDropsAnOlderValidation) {
    toolSignsIn("old-token", "old-refresh");
    accept("new-token", 2, "Ed");
    // The old pair's answer is held, while other tokens are answered at once. The held answer is a
    // success for user 1, so using it late would replace the user who has just signed in.
    server.route(graphQLPath, [](const korvane::testing::RecordedRequest& request) {
        if (request.header("Authorization") == "Bearer old-token") {
            return gated(ScriptedResponse::json(200, me(1, "Old")), "check");
        }
        return ScriptedResponse::json(200, me(2, "Ed"));
    });
    build();
    Task<void> validation = spawn(loop, [auth = auth, pair = session->current()]() -> Async<void> {
        co_await auth->validateStoredCredentials(pair, false);
    });
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(graphQLPath).empty(); }));
    server.route(loginPath, ScriptedResponse::json(200, envelope(tokens("new-token", "new-refresh"))));
    run(auth->signIn("ed@example.com", "secret"));
    ASSERT_EQ(auth->user()->id, "2");
    // The check succeeds after the sign-in has finished, so its result is out of date and is
    // dropped. One account change in all shows that user 1 never appeared, even briefly.
    server.openGate("check");
    loop.run(validation);
    EXPECT_EQ(auth->user()->id, "2");
    EXPECT_EQ(accountChanges.size(), 1u);
}

TEST_F(SignInTest, TheSessionEndingWhileSignedInSignsOutWithItsText) {
    toolSignsIn("token-7", "refresh-7");
    accept("token-7", 7, "Ana");
    build();
    startUp();
    ASSERT_EQ(auth->status(), Status::authenticated);

    revoke("token-7");
    // An ordinary request discovers the end of the session: its token is now refused and so is the
    // renewal. The networkOnly policy makes sure that it asks the server and is not answered from
    // the cache.
    const auto error = failure(
        network->fetch(KorvaneAPI::DesktopCurrentUserQuery(), GraphQLCachePolicy::networkOnly, false));
    EXPECT_TRUE(error);
    // The end of the session is passed on through a task on the loop, so its effect is checked
    // only after the loop has run dry.
    loop.runUntilIdle();
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_EQ(auth->message(), sessionEnded);
    EXPECT_FALSE(auth->user());
    EXPECT_EQ(auth->failedPair(), (StoredCredentials{"token-7", "refresh-7"}));
}

TEST_F(SignInTest, SigningOutClearsOnlyThisEnvironmentsPair) {
    toolSignsIn("production", "p-token", "p-refresh");
    // Adds this environment's entry beside the production one, so the sign-out has a neighbour
    // that it must leave alone.
    toolSignsIn("token-7", "refresh-7");
    accept("token-7", 7, "Ana");
    build();
    startUp();
    ASSERT_EQ(auth->status(), Status::authenticated);
    run(auth->signOut());
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_FALSE(auth->message());
    EXPECT_FALSE(stored());
    EXPECT_EQ(store("production").load(), (StoredCredentials{"p-token", "p-refresh"}));
    nextPoll();
    // The sign-out rewrites the file, but the session already knows that change, so the poll
    // reports nothing.
    EXPECT_EQ(listenerCalls, 0);
}

TEST_F(SignInTest, TheProfilesUserIsKeptOnlyForTheSameAccountAndGeneration) {
    toolSignsIn("token-7", "refresh-7");
    accept("token-7", 7, "Ana");
    build();
    startUp();
    SignedInUser withBanner = *auth->user();
    withBanner.banner = "https://example.com/banner.jpg";
    SignedInUser other = withBanner;
    other.id = "8";
    // Two updates that must be refused: one for another account, and one for this account from an
    // earlier generation, as a slow profile answer from before an account change would be.
    auth->updateUser(other, auth->generation());
    auth->updateUser(withBanner, auth->generation() - 1);
    EXPECT_FALSE(auth->user()->banner);
    auth->updateUser(withBanner, auth->generation());
    EXPECT_EQ(auth->user()->banner, "https://example.com/banner.jpg");
    // Filling in the profile of the same account is not an account change; the single entry is
    // from the start.
    EXPECT_EQ(accountChanges.size(), 1u);

    const auto generation = auth->generation();
    auth->stop();
    // Raising the generation on stop makes updates that carry the earlier number count as stale.
    EXPECT_EQ(auth->generation(), generation + 1);
    EXPECT_EQ(auth->status(), Status::authenticated); // stop changes neither status nor user
    toolSignsOut();
    watcherClock.advance(250ms);
    // Stopping the service also ended the session's watcher: it does not go back to sleep, and the
    // tool's sign-out is never reported.
    ASSERT_TRUE(loop.runUntil([&] { return watcherClock.sleeperCount() == 0; }));
    EXPECT_EQ(listenerCalls, 0);
}

// Starters of the same check at once (the start-up's and the first look at the file): one
// current-user request, whose answer they all get; a starter cancelled alone leaves the others
// their answer, and a later check asks again.
TEST_F(SignInTest, ChecksAtTheSameTimeShareOneCurrentUserRequest) {
    toolSignsIn("token-7", "refresh-7");
    server.route(graphQLPath, gated(ScriptedResponse::json(200, me(7, "Ana")), "me"));
    build();
    const auto check = [this] {
        return spawn(loop, [auth = auth, pair = session->current()]() -> Async<void> {
            co_await auth->validateStoredCredentials(pair, true);
        });
    };
    // The starter that will be cancelled is the first one, so the shared request must not depend
    // on the task that began it.
    Task<void> cancelled = check();
    Task<void> first = check();
    Task<void> second = check();
    ASSERT_TRUE(loop.runUntil([&] { return graphQLRequests() == 1; }));
    // Lets all three starters join the request before one is cancelled; the gate keeps the answer
    // from arriving early.
    loop.runUntilIdle();
    cancelled.cancel();
    loop.runUntilIdle();
    server.openGate("me");
    loop.run(first);
    loop.run(second);
    loop.run(cancelled);
    EXPECT_EQ(graphQLRequests(), 1u);
    EXPECT_EQ(auth->status(), Status::authenticated);
    ASSERT_TRUE(auth->user());
    EXPECT_EQ(auth->user()->id, "7");

    run(auth->validateStoredCredentials(session->current(), true));
    // Sharing lasts only while a request is under way. The finished answer is not kept for later
    // checks, so this one sends a second request.
    EXPECT_EQ(graphQLRequests(), 2u);
}
