/*
 * Tests signing in through the browser: a start request yields a session, its approval page is
 * opened, and a loop then polls the session until it is approved, denied, expired, cancelled or
 * overtaken by another sign-in. The server's answers are scripted and time moves only through the
 * test clock, so the tests can name the exact moment of a poll. Status, message and approval
 * address are checked together, because an ended attempt must clear the address and leave no timer
 * asleep. Several tests therefore finish by running the loop until idle and looking for a next
 * wake.
 */
#include "KorvaneApp/SignIn/SignInServiceTesting.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"

using namespace korvane;
using namespace korvane::signintest;
using Status = SignInService::Status;

namespace {

// The default end lies 15 minutes after the test's wall-clock base, far beyond the few seconds
// most tests let pass.
std::string deviceSession(const std::string& id, int pollIntervalSeconds,
                          const std::string& expiresAt = "2025-03-01T08:15:00Z") {
    return envelope(R"({"sessionId":")" + id + R"(","pollToken":"pt-)" + id + R"(","expiresAt":")" +
                    expiresAt + R"(","pollIntervalSeconds":)" + std::to_string(pollIntervalSeconds) + "}");
}
std::string pollPath(const std::string& id) {
    return std::string(deviceStartPath) + "/" + id + "/token";
}
ScriptedResponse pending() {
    return ScriptedResponse::json(200, envelope(R"({"status":"pending"})"));
}

// The service is built and started before each test, so a test begins signed out with only its
// routes left to script.
struct BrowserSignInTest : SignInServiceTest {
    void SetUp() override {
        SignInServiceTest::SetUp();
        build();
        startUp();
    }
    void start() { run(auth->startBrowserSignIn(webBase())); }
    std::size_t polls(const std::string& id) const { return server.requests(pollPath(id)).size(); }

    // The poll loop asleep for one whole period: nothing happens a millisecond early, one poll
    // at the period, and then it sleeps again.
    void expectOnePollAfter(const std::string& id, Clock::Duration period) {
        // Waiting for the sleep first matters: if the clock moved before the loop had set its
        // timer, the timer would count from the later time.
        ASSERT_TRUE(loop.runUntil([&] { return nextWake() == period; }));
        const std::size_t before = polls(id);
        // For a period of 2 s this moves 1999 ms, and the step below adds the last one.
        clock.advance(period - 1ms);
        EXPECT_EQ(polls(id), before);
        clock.advance(1ms);
        // Also waits until the loop sleeps again, so that calls can follow one another.
        ASSERT_TRUE(loop.runUntil([&] { return polls(id) == before + 1 && nextWake() == period; }));
    }
};

} // namespace

TEST_F(BrowserSignInTest, OpensTheApprovalPageAndPollsAtTheSessionsIntervalOfAtLeastTwoSeconds) {
    struct Case {
        int interval;
        // Intervals of 0 and 1 are raised to two seconds; 5 is kept.
        Clock::Duration period;
    } cases[] = {{0, 2s}, {1, 2s}, {5, 5s}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // A new ID each round gives each session its own poll path, so its count starts at zero.
        const std::string id = "s-" + std::to_string(++n);
        server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession(id, c.interval)));
        server.route(pollPath(id), pending());
        // From the second round on, this starts while the earlier attempt is still pending and
        // replaces it.
        start();
        EXPECT_EQ(auth->status(), Status::devicePending);
        EXPECT_EQ(auth->message(), "Approve this sign-in in your browser.");
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), webBase() + "/auth/device/" + id);
        EXPECT_EQ(auth->deviceApprovalURL(), opened.back());
        EXPECT_EQ(auth->deviceExpiresAt(), wallBase + 15min);
        expectOnePollAfter(id, c.period);
        expectOnePollAfter(id, c.period);
    }
    const auto body = JSONValue::fromJSONString(server.requests(deviceStartPath).back().body);
    EXPECT_EQ(*(*body)["architecture"]->stringValue(), SignInService::deviceArchitecture());
    EXPECT_EQ(*(*body)["operatingSystem"]->stringValue(), "linux");
#if defined(__x86_64__)
    EXPECT_STREQ(SignInService::deviceArchitecture(), "x64");
#endif
    // One page for each of the three starts. Reopening adds a fourth, and after the cancel it adds
    // none, because the address is gone.
    EXPECT_EQ(opened.size(), 3u);
    auth->reopenBrowser();
    EXPECT_EQ(opened.size(), 4u);
    auth->cancelBrowserSignIn();
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_FALSE(auth->message());
    EXPECT_FALSE(auth->deviceApprovalURL());
    auth->reopenBrowser();
    EXPECT_EQ(opened.size(), 4u);
    loop.runUntilIdle();
    EXPECT_EQ(nextWake(), std::nullopt); // the poll is over
}

TEST_F(BrowserSignInTest, TheAttemptEndsOnExpiryOrDenial) {
    struct Case {
        const char* name;
        ScriptedResponse poll;
        std::string expiresAt;
        int pendingPolls; // answered "pending" before the end
        // The polls the server must have seen by the end, which shows whether the last wake still
        // sent one.
        std::size_t polls;
        const char* message;
    } cases[] = {
        {"the service says it expired", ScriptedResponse::json(404, R"({"code":404,"msg":"Not found."})"),
         "2025-03-01T08:15:00Z", 0, 1, "The browser sign-in request expired. Please try again."},
        // Three seconds from the start: the second wake comes after the end, and sends no poll.
        {"this computer's clock passed the end", pending(), "", 1, 1,
         "The browser sign-in request expired. Please try again."},
        {"denied in the browser", ScriptedResponse::json(200, envelope(R"({"status":"denied"})")),
         "2025-03-01T08:15:00Z", 0, 1, "The browser sign-in request was denied."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "e-" + std::to_string(++n);
        // The row before has already moved the clock, so an end three seconds ahead has to be
        // worked out from the clock's present reading.
        const std::string expiresAt =
            c.expiresAt.empty() ? ISO8601Timestamp::string(wallBase + clock.now().time_since_epoch() + 3s)
                                : c.expiresAt;
        server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession(id, 2, expiresAt)));
        server.route(pollPath(id), c.poll);
        start();
        ASSERT_EQ(auth->status(), Status::devicePending);
        for (int i = 0; i < c.pendingPolls; ++i) {
            expectOnePollAfter(id, 2s);
        }
        ASSERT_TRUE(loop.runUntil([&] { return nextWake() == 2s; }));
        clock.advance(2s);
        ASSERT_TRUE(loop.runUntil([&] { return auth->status() != Status::devicePending; }));
        EXPECT_EQ(auth->status(), Status::error);
        EXPECT_EQ(auth->message(), c.message);
        // An ended session cannot be polled again, so there is nothing to retry; the user has to
        // start a new attempt.
        EXPECT_FALSE(auth->canRetry());
        EXPECT_EQ(polls(id), c.polls);
        loop.runUntilIdle();
        EXPECT_EQ(nextWake(), std::nullopt);
    }
}

TEST_F(BrowserSignInTest, AnApprovalWithoutTokensKeepsPollingUntilOneWithTokens) {
    server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession("a-1", 2)));
    // Queued answers are given out in order: the first poll gets an approval without tokens, the
    // second one with both.
    server.enqueue(pollPath("a-1"), ScriptedResponse::json(200, envelope(R"({"status":"approved"})")));
    server.enqueue(
        pollPath("a-1"),
        ScriptedResponse::json(
            200, envelope(R"({"status":"approved","accessToken":"b-token","refreshToken":"b-refresh"})")));
    // Makes the server know this token's user, which the sign-in needs before it can finish.
    accept("b-token", 11, "Flo");
    start();
    expectOnePollAfter("a-1", 2s);
    EXPECT_EQ(auth->status(), Status::devicePending);
    // Only the message tells of the bad answer; the status stays pending, and that keeps the loop
    // polling.
    EXPECT_EQ(auth->message(), "The server returned an invalid session");

    clock.advance(2s);
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::authenticated; }));
    EXPECT_EQ(auth->user()->id, "11"); // from the current-user query: the answer had no user
    EXPECT_EQ(stored(), (StoredCredentials{"b-token", "b-refresh"}));
    EXPECT_FALSE(auth->deviceApprovalURL());
    EXPECT_FALSE(auth->deviceExpiresAt());
    loop.runUntilIdle();
    EXPECT_EQ(nextWake(), std::nullopt);
    EXPECT_EQ(polls("a-1"), 2u);
}

TEST_F(BrowserSignInTest, CancellingWhileTheStartRunsOpensNothing) {
    ScriptedResponse held = ScriptedResponse::json(200, deviceSession("c-1", 2));
    // The gate holds the answer back, so the test can cancel while the request is under way.
    held.gate = "start";
    server.route(deviceStartPath, held);
    // Spawned and not run to its end, since running it here would wait for an answer that is still
    // held.
    Task<void> starting = spawn(
        loop, [auth = auth, web = webBase()]() -> Async<void> { co_await auth->startBrowserSignIn(web); });
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests(deviceStartPath).empty(); }));
    EXPECT_TRUE(auth->browserStarting());
    EXPECT_TRUE(auth->isSignInInProgress());
    // The cancel shows at once, without waiting for the request to return.
    auth->cancelBrowserSignIn();
    EXPECT_FALSE(auth->browserStarting());
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    // The answer now arrives as a good session, but its attempt is over: it must neither open the
    // page nor bring the pending status back.
    server.openGate("start");
    loop.run(starting);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(auth->status(), Status::unauthenticated);
    EXPECT_FALSE(auth->deviceApprovalURL());
    loop.runUntilIdle();
    EXPECT_EQ(nextWake(), std::nullopt);
}

TEST_F(BrowserSignInTest, AFailedStartShowsItsTextAndABadSessionOpensNothing) {
    server.route(deviceStartPath, ScriptedResponse::json(500, R"({"code":500,"msg":"Down for a moment."})"));
    start();
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_EQ(auth->message(), "Down for a moment.");
    EXPECT_FALSE(auth->browserStarting());

    // An identifier that cannot make the page's address.
    server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession("x-1", 2)));
    // The session in the answer is well formed; it is the web host passed here that cannot be made
    // into an address. The attempt ends before a page is opened.
    run(auth->startBrowserSignIn("not a web host"));
    EXPECT_EQ(auth->status(), Status::error);
    EXPECT_EQ(auth->message(), "The server returned an invalid device session");
    EXPECT_TRUE(opened.empty());
}

TEST_F(BrowserSignInTest, TheToolSigningInMeanwhileEndsThePendingAttempt) {
    server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession("t-1", 2)));
    server.route(pollPath("t-1"), pending());
    start();
    ASSERT_EQ(auth->status(), Status::devicePending);
    // The user must be known to the server before the tool's pair is found, or the new token could
    // not be turned into a signed-in user.
    accept("cli-token", 3, "Gus");
    toolSignsIn("cli-token", "cli-refresh");
    nextPoll();
    ASSERT_TRUE(loop.runUntil([&] { return auth->status() == Status::authenticated; }));
    EXPECT_EQ(auth->user()->id, "3");
    EXPECT_FALSE(auth->deviceApprovalURL());
    // Ten seconds would be time for five polls of this session, so a count of zero shows that its
    // loop has ended.
    clock.advance(10s);
    EXPECT_EQ(polls("t-1"), 0u);
}

// An approval whose user cannot be loaded leaves its poll going while the status stays pending.
// A new attempt must end that poll too, or it would go on polling the old session and could end
// the new attempt with the old one's answers.
TEST_F(BrowserSignInTest, ANewAttemptEndsThePollOfAnEarlierApprovalThatFailed) {
    server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession("o-1", 2)));
    // The first poll gets a token for which no user was set up. Later polls would get the 404
    // below, which ends an attempt with an error, so a poll left running would show in the status.
    server.enqueue(pollPath("o-1"),
                   ScriptedResponse::json(
                       200, envelope(R"({"status":"approved","accessToken":"unknown","refreshToken":"r"})")));
    server.route(pollPath("o-1"), ScriptedResponse::json(404, R"({"code":404,"msg":"Gone."})"));
    start();
    expectOnePollAfter("o-1", 2s);
    ASSERT_EQ(auth->status(), Status::devicePending);
    EXPECT_EQ(auth->message(), "The server returned an invalid session");

    server.route(deviceStartPath, ScriptedResponse::json(200, deviceSession("n-1", 5)));
    server.route(pollPath("n-1"), pending());
    start();
    ASSERT_EQ(auth->status(), Status::devicePending);
    // Two seconds would wake the old session's poll but not the new one's, which sleeps for five.
    clock.advance(2s);
    // The condition is never true, so the loop simply runs for 20 ms, giving a stray request time
    // to reach the server.
    loop.runUntil([] { return false; }, 20ms);
    EXPECT_EQ(polls("o-1"), 1u);
    EXPECT_EQ(auth->status(), Status::devicePending);
    EXPECT_EQ(auth->message(), "Approve this sign-in in your browser.");
}
