/*
 * Runs the device login service against a scripted server and a clock that the tests move by hand.
 * A session is started with one POST and then polled at a path built from its id until it is
 * approved or gone. The tests pin down what is sent, how HTTP answers become a poll status or a
 * Failure, and how time-outs and pauses follow the clock. Coroutines advance only while the loop
 * runs, so a test waits for the expected sleeper or request before it moves the time.
 */
#include "AuthTestSupport.h"
#include "KorvaneClients/auth/DeviceLoginAPIService.h"
#include "KorvaneCore/client/NotificationCenter.h"
#include "Networking/URLError.h"

using namespace korvane;
using namespace korvane::authtest;
using namespace std::chrono_literals;
using korvane::testing::ScriptedResponse;

namespace {

const std::string start = "/api/v1/auth/device/sessions";
// The session id holds a slash and a space on purpose, so that a poll path built without escaping
// would not match the scripted one.
const std::string sessionJSON =
    R"({"sessionId":"ab/c d","pollToken":"pt-1","expiresAt":"2025-03-01T08:15:30Z","pollIntervalSeconds":3})";

struct DeviceLoginTest : ServiceFixture {
    DeviceLoginAPIService service{{.clock = &clock}};
    // The same four values as in sessionJSON; the start test compares the decoded session with
    // this one, so both must change together.
    DeviceLoginSession session{"ab/c d", "pt-1", "2025-03-01T08:15:30Z", 3};
    // The id "ab/c d" becomes the single path segment "ab%2Fc%20d". An unescaped slash would split
    // it into two segments.
    const std::string pollPath = "/api/v1/auth/device/sessions/ab%2Fc%20d/token";

    // Flattens one poll into a line of text so that a table can state the whole outcome: the
    // status word, or "failure", kind, HTTP status, message and reason, with "-" for no reason.
    // Exceptions of other types, such as URLError, pass through to the caller.
    std::string pollOutcome() {
        return loop.run([&]() -> Async<std::string> {
            try {
                DeviceLoginPoll poll = co_await service.pollSession(session);
                co_return std::string(JSONValue::encoding(poll.status).stringValue()->c_str());
            } catch (const DeviceLoginAPIService::Failure& f) {
                // The kind is printed as its number, so reordering the enumerators of Kind would
                // break the expected texts.
                co_return "failure " + std::to_string(int(f.kind())) + " " + std::to_string(f.statusCode()) +
                    " " + f.what() + " | " + f.reason().value_or("-");
            }
        });
    }
};

} // namespace

TEST_F(DeviceLoginTest, StartsASessionWithCappedDeviceTexts) {
    server.route(start, ScriptedResponse::json(200, R"({"code":500,"msg":"ok","data":)" + sessionJSON + "}"));
    // The envelope's own code is not consulted on a 2xx answer.
    auto started = run(service.startSession(std::string(70, 'a'), "darwin"));
    EXPECT_EQ(started, session);
    auto r = server.requests(start).back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("X-Korvane-Client-Source"), "desktop");
    EXPECT_EQ(r.header("User-Agent"), "korvane-desktop/4.5.6");
    EXPECT_FALSE(r.hasHeader("Authorization"));
    auto body = JSONValue::fromJSONData(r.body);
    // Comparing the whole key set also fails on an additional member, which checks on single
    // members would miss.
    EXPECT_EQ(keys(r.body), (std::set<std::string>{"architecture", "operatingSystem"}));
    // Of the 70 characters passed in, the first 64 are sent.
    EXPECT_EQ(*body["architecture"], JSONValue(std::string(64, 'a')));
    EXPECT_EQ(*body["operatingSystem"], JSONValue("darwin"));
}

TEST_F(DeviceLoginTest, PollAnswersFollowTheCommonRule) {
    // Kinds 1 and 2 report a status of 0, even where the server answered 404 or 200. The expected
    // lines for kind 0 carry the real HTTP status.
    const std::string expired = "failure 1 0 This sign-in request expired. Start again. | -";
    const std::string invalid = "failure 2 0 Invalid server response | -";
    struct Case {
        int status;
        std::string body;
        std::string expected;
        std::optional<std::string> trace = std::nullopt;
    };
    // A null data member, a body that is not JSON and the unknown status "expired" all end as kind
    // 2 despite HTTP 200. The 400 and 403 rows show the envelope's msg, while the 500 and 409 rows
    // show a general text for the status; the 409 row also loses its reason.
    const Case cases[] = {
        {200, R"({"code":200,"msg":"ok","data":{"status":"approved","accessToken":"a","refreshToken":"r"}})",
         "approved"},
        {200, R"({"code":200,"msg":"ok","data":{"status":"pending"}})", "pending"},
        {404, R"({"code":404,"msg":"Session not found","reason":"gone"})", expired},
        {200, R"({"code":200,"msg":"ok","data":null})", invalid},
        {200, "<html>", invalid},
        {200, R"({"code":200,"msg":"ok","data":{"status":"expired"}})", invalid},
        {400, R"({"code":400,"msg":"Bad request"})", "failure 0 400 Bad request | -"},
        {400, R"({"code":400,"msg":"Bad request"})", "failure 0 400 Bad request (Trace ID: t-9) | -", "t-9"},
        {500, "oops", "failure 0 500 internal server error | -"},
        {409, R"({"code":409,"msg":"Taken","reason":"taken","data":{"x":1}})", "failure 0 409 conflict | -"},
        {403, R"({"code":403,"msg":"Confirm first","reason":"email_verification_required"})",
         "failure 0 403 Confirm first | email_verification_required"},
    };
    // Captured by reference in the observer, which is therefore removed before this variable goes
    // out of scope.
    int notices = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver("korvane.emailVerificationRequired",
                                                                    [&](const Notification&) { ++notices; });
    for (const auto& c : cases) {
        auto response = ScriptedResponse::json(c.status, c.body);
        if (c.trace) {
            // The value is padded with blanks, yet the expected message reads "(Trace ID: t-9)",
            // so the service has to trim it.
            response.headers.push_back({"X-Trace-ID", " " + *c.trace + " "});
        }
        server.enqueue(pollPath, response);
        EXPECT_EQ(pollOutcome(), c.expected) << c.body;
    }
    // Lets work still queued on the loop finish before the notices are counted. Of the eleven rows
    // just the 403 one carries the reason that raises a notice, hence exactly one.
    loop.runUntilIdle();
    EXPECT_EQ(notices, 1);
    NotificationCenter::defaultCenter().removeObserver(observer);
    auto r = server.requests(pollPath).back();
    // The poll token travels in the body alone and the session id in the path alone.
    EXPECT_EQ(keys(r.body), (std::set<std::string>{"pollToken"}));
    EXPECT_EQ(*JSONValue::fromJSONData(r.body)["pollToken"], JSONValue("pt-1"));
    EXPECT_FALSE(r.hasHeader("Authorization"));

    server.enqueue(start, ScriptedResponse::json(404, R"({"code":404,"msg":"x"})"));
    EXPECT_THROW(run(service.startSession("arm64", "darwin")), DeviceLoginAPIService::Failure);
}

TEST_F(DeviceLoginTest, PollsOnTheClockUntilTheSessionIsDecidedOrGone) {
    server.enqueue(pollPath,
                   ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"status":"pending"}})"));
    server.enqueue(pollPath,
                   ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"status":"pending"}})"));
    server.enqueue(pollPath, ScriptedResponse::json(404, "{}"));
    // The caller's loop: poll, pause the session's interval, poll again.
    auto polling = spawn(loop, [&]() -> Async<int> {
        int polls = 0;
        for (;;) {
            // Counted before the request goes out, so the poll that fails is included in the
            // result.
            ++polls;
            try {
                DeviceLoginPoll poll = co_await service.pollSession(session);
                if (poll.status != DeviceLoginStatus::pending) {
                    co_return polls;
                }
            } catch (const DeviceLoginAPIService::Failure& f) {
                if (f.kind() == DeviceLoginAPIService::Failure::Kind::expired) {
                    // The negative sign tells an expired session from a decided one, which returns
                    // the count as it is.
                    co_return -polls;
                }
                throw;
            }
            // The interval goes through a duration in fractional seconds and is then cut to the
            // clock's own unit; here 3 becomes 3s.
            co_await clock.sleep(std::chrono::duration_cast<Clock::Duration>(
                std::chrono::duration<double>(session.pollInterval())));
        }
    });
    for (std::size_t round = 1; round <= 2; ++round) {
        ASSERT_TRUE(loop.runUntil([&] {
            // A running request has a sleeper of its own for its time-out, so the number of
            // sleepers alone could not tell it from the pause. A deadline exactly 3 seconds away
            // can.
            return server.requests(pollPath).size() == round && clock.sleeperCount() == 1 &&
                   clock.nextDeadline() == clock.now() + 3s;
        }));
        clock.advance(3s);
    }
    // Two pending answers, each followed by a pause, and then the 404 on the third poll give -3.
    EXPECT_EQ(loop.run(polling), -3);
}

TEST_F(DeviceLoginTest, ARequestEndsAfterThirtySecondsOnTheClock) {
    server.route(pollPath, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    auto poll =
        spawn(loop, [&]() -> Async<DeviceLoginPoll> { co_return co_await service.pollSession(session); });
    // The time may move only once the time-out is waiting on the clock. Advancing earlier would
    // make it count its 30 seconds from the later time, and it would never fire.
    ASSERT_TRUE(
        loop.runUntil([&] { return clock.sleeperCount() == 1 && server.requests(pollPath).size() == 1; }));
    clock.advance(30s);
    try {
        loop.run(poll);
        ADD_FAILURE() << "no time-out";
    } catch (const URLError& e) {
        EXPECT_EQ(e.code(), URLError::Code::timedOut);
    }
}

TEST_F(DeviceLoginTest, AnAPIBaseThatIsNoURLSendsNothing) {
    configure("::not a url");
    // The outcome reads the same as for an unreadable answer, so it takes the request count to
    // show that nothing was sent.
    EXPECT_EQ(pollOutcome(), "failure 2 0 Invalid server response | -");
    EXPECT_EQ(server.requestCount(), 0u);
}
