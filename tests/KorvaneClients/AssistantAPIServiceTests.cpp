/*
 * Runs AssistantAPIService against a scripted HTTP server on this machine and checks what a turn's
 * consumer sees, what the server was sent and when the connection closes. The fixture ties a test
 * loop, a manual clock and a server together and points the process-wide client configuration at
 * that server. A typical case scripts an answer for the path, makes a service on the fixture's
 * loop and clock, drains one turn into an Outcome and compares its events or its error. The answer
 * must be scripted, and the configuration set, before the turn starts. Cases about timing or
 * cancellation drive the stream by hand instead, and move the clock or open the server's gates
 * between steps.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/NotificationCenter.h"
#include "KorvaneCore/stream/SSEParser.h"
#include "Networking/URLError.h"
#include "testing/HTTPTestServer.h"
#include "testing/PeakMemory.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;
using korvane::testing::StreamStep;

namespace {

constexpr const char* path = "/api/assistant";

// Wraps one JSON chunk as a server-sent event. The blank line is what ends the event, so chunks
// can be joined with + into one body and still be read one by one: event("{}") gives "data: {}", a
// line feed and an empty line.
std::string event(std::string_view json) {
    return "data: " + std::string(json) + "\n\n";
}

// The chunks of a smallest complete reply. Joined in this order they open message m1, open text
// part t1, add "Hello" to it and finish. The text-delta must name the id that text-start opened,
// which is why both carry t1.
const std::string start = event(R"({"type":"start","messageId":"m1"})");
const std::string textStart = event(R"({"type":"text-start","id":"t1"})");
const std::string hello = event(R"({"type":"text-delta","id":"t1","delta":"Hello"})");
const std::string finish = event(R"({"type":"finish","messageMetadata":{"chatId":"c1"}})");

// Builds the same request on each call. The resend test relies on this: it calls request() again
// and compares its jsonBody() with the bodies the server received, so a value that varied between
// calls would break that comparison.
AssistantTurnRequest request() {
    return AssistantTurnRequest("model-a", std::string(AssistantTurnRequest::defaultPath), std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt,
                                AssistantUIMessage{"u1", AssistantUIMessage::Role::user, {}, std::nullopt});
}

// What one turn gave. A turn that fails before any of its reply arrives throws, which fills
// `error` and leaves the events empty; one that fails later ends with a Failed event and leaves
// `error` unset. Where run() fills both lists, events[i] describes raw[i].
struct Outcome {
    std::vector<std::string> events; // "started", "snapshot <text>", "finished <text>", "failed <reason>"
    std::vector<AssistantTurnEvent> raw;
    std::optional<AssistantTurnError> error; // what the stream ended with
};

// Turns an event into a short string so that whole sequences can be compared at once. A message
// without text still leaves the separating space, hence the expected "snapshot " and "finished ".
// Whatever matches none of the four alternatives tested is reported as "aborted".
std::string describe(const AssistantTurnEvent& event) {
    if (std::get_if<AssistantTurnEvent::Started>(&event.value)) {
        return "started";
    }
    if (const auto* s = std::get_if<AssistantTurnEvent::Snapshot>(&event.value)) {
        return "snapshot " + s->message.text();
    }
    if (const auto* f = std::get_if<AssistantTurnEvent::Finished>(&event.value)) {
        return "finished " + f->message.text();
    }
    if (const auto* f = std::get_if<AssistantTurnEvent::Failed>(&event.value)) {
        return "failed " + std::string(AssistantTurnError::wireString(f->error.reason));
    }
    return "aborted";
}

// The order of the members matters: the clock is built from the loop's settler, so the loop has to
// come first, and as members are destroyed in reverse, the loop goes after the server and the
// clock.
struct AssistantServiceTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    HTTPTestServer server;
    std::shared_ptr<korvane::testing::FakeAuthRecovery> recovery =
        std::make_shared<korvane::testing::FakeAuthRecovery>();

    void SetUp() override { configure(server); }
    // Every turn a case began has wound down before the loop it runs on goes.
    void TearDown() override {
        // Services that their test has already let go are skipped, as the list holds weak
        // pointers. Those still alive are disposed on the loop, which must happen here because the
        // loop is a member and is destroyed after TearDown.
        for (const auto& made : services) {
            if (auto alive = made.lock()) {
                loop.run(alive->dispose(), 10s);
            }
        }
        // The configuration belongs to the process and not to the fixture, so an empty one is put
        // back; otherwise the next test to run would start with this one's server and session.
        KorvaneClient::configure({});
    }
    // Weak, so that the fixture doesn't prolong a service's life. A service made as a temporary,
    // as in run(*service()), is gone at the end of that statement, unless something else still
    // holds it.
    std::vector<std::weak_ptr<AssistantAPIService>> services;

    // The signed-in user of an environment whose assistant lies on the server.
    void configure(const HTTPTestServer& assistant) {
        // Replaces the whole configuration, so tests call it again to move to another server. The
        // first endpoint is the API base, set to a fixed local port because most turns need only
        // the second, the assistant's base. Each call brings a new session store, while the
        // recovery object stays the fixture's own, so its refresh count runs on across calls.
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.endpoints = KorvaneEndpoints("http://127.0.0.1:1", assistant.baseURL());
        c.session = std::make_shared<korvane::testing::FakeSessionStore>();
        c.recovery = recovery;
        KorvaneClient::configure(c);
    }

    // Makes a service on the fixture's clock and loop. Both are written over whatever the options
    // held, so a test can choose its endpoint, token functions or `now`, but not these two.
    std::shared_ptr<AssistantAPIService> service(AssistantAPIService::Options options = {}) {
        options.clock = &clock;
        options.base = &loop;
        auto made = AssistantAPIService::make(std::move(options));
        services.push_back(made);
        return made;
    }

    // Drains one turn to its end on the loop. Reading stops when next() gives an empty optional or
    // throws an AssistantTurnError, which is stored; an exception of another type leaves the
    // coroutine and isn't recorded. The stream lives inside the coroutine, so it is gone before
    // the outcome is returned.
    Outcome run(AssistantAPIService& service) {
        return loop.run([&]() -> Async<Outcome> {
            Outcome outcome;
            AssistantTurnStream stream = service.streamTurn(request());
            try {
                while (auto event = co_await stream.next()) {
                    outcome.events.push_back(describe(*event));
                    outcome.raw.push_back(*event);
                }
            } catch (const AssistantTurnError& error) {
                outcome.error = error;
            }
            co_return outcome;
        });
    }
};

} // namespace

TEST_F(AssistantServiceTest, A401IsAnsweredWithOneRefreshAndOneResendUnderANewTrace) {
    // The queued answer serves the first request, and the standing route serves the one after it.
    // So the 401 meets the old token and the event stream meets the resend.
    server.enqueue(path, ScriptedResponse::json(401, R"({"error":"expired"})"));
    server.route(path, ScriptedResponse{.headers = {{"Content-Type", "text/event-stream"}},
                                        .stream = {{start + textStart + hello + finish}}});
    Outcome outcome = run(*service());
    EXPECT_FALSE(outcome.error);
    ASSERT_FALSE(outcome.events.empty());
    EXPECT_EQ(outcome.events.front(), "started");
    EXPECT_EQ(outcome.events.back(), "finished Hello");
    EXPECT_EQ(recovery->refreshes, 1);
    auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer old-token");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer new-token");
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Accept"), "text/event-stream");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, request().jsonBody());
        EXPECT_TRUE(r.header("X-Trace-ID"));
    }
    // The body is the same in both requests, but the trace is not: each attempt can be told from
    // the other by its id.
    EXPECT_NE(requests[0].header("X-Trace-ID"), requests[1].header("X-Trace-ID"));
}

TEST_F(AssistantServiceTest, RefusedTurnsEndTheStreamWithTheirError) {
    // The padding is sized so that prefix, p's and suffix come to exactly 32768 bytes. With the
    // 70,000 x's behind them the body is 102,768 bytes long. If more than the first 32768 were
    // parsed, the x's would make the JSON invalid and the reason and message would be lost.
    const std::string prefix = R"({"error":"Too busy","reason":"provider_unavailable","pad":")";
    const std::string suffix = R"("})";
    // The first 32768 bytes are a whole error object; what follows would spoil it if it were read.
    const std::string large =
        prefix + std::string(32768 - prefix.size() - suffix.size(), 'p') + suffix + std::string(70'000, 'x');
    struct Case {
        const char* name;
        ScriptedResponse answer;
        AssistantTurnError::Reason reason;
        std::int64_t status;
        std::optional<std::string> message;
        bool retryable;
        // How many requests the server should see. The route answers 401 each time, so that case
        // takes two: the first attempt and one resend after the refresh. The 402 and the 503 are
        // not sent again by the service, although the 503 is reported as retryable.
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"401 twice", ScriptedResponse::json(401, R"({"error":"Still expired"})"),
         AssistantTurnError::Reason::unauthorized, 401, "Still expired", false, 2},
        {"402", ScriptedResponse::json(402, R"({"error":"Out of credits","reason":"insufficient_credits"})"),
         AssistantTurnError::Reason::insufficientCredits, 402, "Out of credits", false, 1},
        {"a large body", ScriptedResponse::text(503, large), AssistantTurnError::Reason::providerUnavailable,
         503, "Too busy", true, 1},
    };
    for (const Case& c : cases) {
        HTTPTestServer refusing;
        configure(refusing);
        refusing.route(path, c.answer);
        Outcome outcome = run(*service());
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_TRUE(outcome.events.empty()) << c.name;
        EXPECT_EQ(outcome.error->reason, c.reason) << c.name;
        EXPECT_EQ(outcome.error->status, c.status) << c.name;
        EXPECT_EQ(outcome.error->message, c.message) << c.name;
        EXPECT_EQ(outcome.error->isRetryable(), c.retryable) << c.name;
        EXPECT_EQ(refusing.requests(path).size(), c.requests) << c.name;
        // With two attempts the error must carry the trace of the last one, the attempt whose
        // answer ended the turn.
        EXPECT_EQ(outcome.error->traceID, refusing.requests(path).back().header("X-Trace-ID")) << c.name;
    }
}

TEST_F(AssistantServiceTest, AnEndWithoutFinishIsAnInterruptedFailureWithThePartialMessage) {
    // The body ends after the delta, with neither a finish nor an end marker. As part of the reply
    // had arrived, the failure comes as the last event with the partial message, and the stream
    // itself doesn't throw.
    server.route(path, ScriptedResponse{.stream = {{start + textStart + hello}}});
    Outcome outcome = run(*service());
    EXPECT_FALSE(outcome.error);
    ASSERT_FALSE(outcome.raw.empty());
    const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&outcome.raw.back().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error.reason, AssistantTurnError::Reason::interrupted);
    EXPECT_EQ(failed->error.traceID, server.requests(path).back().header("X-Trace-ID"));
    EXPECT_EQ(failed->partial.text(), "Hello");
}

TEST_F(AssistantServiceTest, SnapshotsArriveWhileTheBodyIsOpenAndNothingFollowsAConsumerThatStops) {
    // The second step waits for the gate "never", so the delta stays on the server while the
    // consumer reads. That the first snapshot arrives at all shows that events are handed on
    // before the body is complete.
    server.route(path, ScriptedResponse{.stream = {{start + textStart}, {hello, "never"}},
                                        .ending = ScriptedResponse::Ending::holdOpen});
    auto assistant = service();
    std::vector<std::string> seen;
    loop.run([&]() -> Async<void> {
        AssistantTurnStream stream = assistant->streamTurn(request());
        while (auto event = co_await stream.next()) {
            seen.push_back(describe(*event));
            if (seen.back().starts_with("snapshot")) {
                break;
            }
        }
        // After cancel() the stream must report its end at once. No failure or aborted event may
        // follow, as the consumer has already said that it is done.
        stream.cancel();
        EXPECT_EQ(co_await stream.next(), std::nullopt);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"started", "snapshot "}));
    EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest(path)->connectionID, 2s));
    // Releases the step the server still holds, then lets timers due within a second and remaining
    // work run out while the service is still alive.
    server.openGate("never");
    clock.advance(1s);
    loop.runUntilIdle();
}

// The turn reads on only once its consumer has taken what it put out. A consumer that leaves
// while the turn waits so closes the connection there and then: nothing runs the turn's loop
// again before the server is asked.
TEST_F(AssistantServiceTest, AConsumerThatLeavesWhileTheTurnWaitsForItClosesTheConnectionAtOnce) {
    struct Case {
        const char* name;
        // Takes the optional itself, not the stream, so that a case can destroy the stream with
        // reset() as well as call cancel() on it. Both ways of leaving have to close the
        // connection.
        std::function<void(std::optional<AssistantTurnStream>&)> leave;
    };
    const std::vector<Case> cases = {
        {"cancels", [](std::optional<AssistantTurnStream>& stream) { stream->cancel(); }},
        {"lets go", [](std::optional<AssistantTurnStream>& stream) { stream.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPTestServer held;
        held.route(path, ScriptedResponse{.stream = {{start + textStart + hello}, {finish, "never"}},
                                          .ending = ScriptedResponse::Ending::holdOpen});
        configure(held);
        auto assistant = service();
        std::optional<AssistantTurnStream> stream(assistant->streamTurn(request()));
        // Takes just the first event. The snapshots that follow have no taker, which is what
        // brings the turn to wait for its consumer.
        std::optional<AssistantTurnEvent> first = loop.run(stream->next());
        ASSERT_TRUE(first);
        EXPECT_EQ(describe(*first), "started");
        // The rest of the first write is read, and the turn waits with its snapshot untaken.
        loop.runUntilIdle();
        c.leave(stream);
        EXPECT_TRUE(held.waitForDisconnect(held.waitForRequest(path)->connectionID, 2s));
        held.openGate("never");
        // The server is local to this pass of the loop, and TearDown runs only after the test
        // body. Disposing here winds the turn down while its server still exists.
        loop.run(assistant->dispose());
    }
}

TEST_F(AssistantServiceTest, AFinishWithTheBodyOpenGivesTheFinalSnapshotAtOnceAndTheEndAfterTheGrace) {
    server.route(path, ScriptedResponse{.stream = {{start + textStart + hello + finish}},
                                        .ending = ScriptedResponse::Ending::holdOpen});
    auto assistant = service();
    std::vector<std::string> seen;
    bool ended = false;
    // Runs beside the test body, not inside loop.run, because the stream can't end until the clock
    // moves and it is the body below that moves it.
    auto consumer = spawn(loop, [&]() -> Async<void> {
        AssistantTurnStream stream = assistant->streamTurn(request());
        while (auto event = co_await stream.next()) {
            seen.push_back(describe(*event));
        }
        ended = true;
    });
    // The delta waits for its pacing; the finish closes the text and sends it at once.
    ASSERT_TRUE(loop.runUntil([&] { return !seen.empty() && seen.back() == "snapshot Hello"; }));
    // The grace is ten seconds from the finish. At 9999 ms the turn is still open with its final
    // snapshot out; the last millisecond ends it. The server holds the body open throughout, so it
    // is this timer and not the end of the body that produces the finished event.
    clock.advance(9999ms);
    EXPECT_EQ(seen.back(), "snapshot Hello");
    EXPECT_FALSE(ended);
    clock.advance(1ms);
    loop.run(consumer);
    EXPECT_EQ(seen.back(), "finished Hello");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "finished Hello"), 1);
    EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest(path)->connectionID, 2s));
}

TEST_F(AssistantServiceTest, TheNextTurnGoesToTheEnvironmentOfTheMoment) {
    HTTPTestServer other;
    for (HTTPTestServer* s : {&server, &other}) {
        s->route(path, ScriptedResponse{.stream = {{start + finish}}});
    }
    auto assistant = AssistantAPIService::shared(); // made while the first environment is current
    (void)assistant;
    auto own = service();
    EXPECT_EQ(run(*own).events.back(), "finished ");
    configure(other);
    // The service was made under the first configuration, yet its endpoint follows the second. The
    // address is therefore looked up when asked for and not fixed at construction, and the same
    // holds for the shared instance.
    EXPECT_EQ(own->endpoint(), other.url(path));
    EXPECT_EQ(AssistantAPIService::shared()->endpoint(), other.url(path));
    EXPECT_EQ(run(*own).events.back(), "finished ");
    EXPECT_EQ(server.requests(path).size(), 1u);
    EXPECT_EQ(other.requests(path).size(), 1u);
}

TEST_F(AssistantServiceTest, TheTokenGoesOnlyToTheServicesOwnBases) {
    HTTPTestServer elsewhere;
    elsewhere.route(path, ScriptedResponse{.stream = {{start + finish}}});
    // The endpoint is valid and would answer, but it lies under neither of the configured bases.
    // The turn must fail before connecting, so the other server counts no request and never
    // receives the bearer token.
    Outcome outcome = run(*service({.endpoint = [&] { return elsewhere.url(path); }}));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->reason, AssistantTurnError::Reason::unknown);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

namespace {

// Encodes without the trailing "=" signs, as the parts of a JWT are written. Bits gather in
// `buffer` and leave six at a time; what remains is filled up with zeros on the right. "a" is
// 01100001: the first six bits are 24, "Y", and the last two become 010000, which is 16, "Q", so
// the result is "YQ".
std::string base64URL(std::string_view bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    // The unsigned type matters: a byte of 0x80 or more in a signed char would be widened with
    // ones and spoil the bits already held in the buffer.
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            out.push_back(alphabet[(buffer >> (bits - 6)) & 63]);
            bits -= 6;
        }
    }
    if (bits > 0) {
        out.push_back(alphabet[(buffer << (6 - bits)) & 63]);
    }
    return out;
}

// A token that expires `seconds` after the fixed date the service is given as its clock.
constexpr std::int64_t fixedNow = 1'700'000'000;
std::string tokenExpiringIn(std::int64_t seconds) {
    // The expiry is counted from fixedNow, so 300 gives an exp of 1700000300, and -5 gives
    // 1699999995, which has already passed for a service whose `now` is fixedNow. The result has
    // the three dot-separated parts of a JWT.
    return base64URL(R"({"alg":"none"})") + "." +
           base64URL(R"({"exp":)" + std::to_string(fixedNow + seconds) + "}") + ".sig";
}

} // namespace

TEST_F(AssistantServiceTest, TheStreamEndsAsItsChunksSay) {
    // The extra spaces are deliberate: the marker has to be recognised with blanks around it. If
    // it were not, the case that puts a finish behind it would end as finished and not as
    // interrupted.
    const std::string done = "data:  [DONE] \n\n";
    // The errorText is itself a JSON object written inside a string. The expected "failed
    // stream_failed" comes from the reason in that inner object, so the text has to be parsed a
    // second time.
    const std::string error =
        event(R"({"type":"error","errorText":"{\"error\":\"Boom\",\"reason\":\"stream_failed\"}"})");
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> events;
    };
    // The counts follow from the chunks. A start gives "started" and a snapshot, a text-start
    // gives a snapshot, and a finish gives one more just before "finished". So two starts, a
    // text-start and a finish make three snapshots: the second start adds none. A delta waits for
    // its pacing, so when an end marker or an error follows it directly, no "snapshot Hello"
    // appears. An empty body still gives a failed event and not a thrown error.
    const std::vector<Case> cases = {
        {"the end marker before a finish",
         start + textStart + hello + done + finish,
         {"started", "snapshot ", "snapshot ", "failed interrupted"}},
        {"the end marker after a finish",
         start + textStart + hello + finish + done + hello,
         {"started", "snapshot ", "snapshot ", "snapshot Hello", "finished Hello"}},
        {"an error chunk",
         start + textStart + hello + error + finish,
         {"started", "snapshot ", "snapshot ", "failed stream_failed"}},
        {"an abort chunk",
         start + textStart + event(R"({"type":"abort"})") + finish,
         {"started", "snapshot ", "snapshot ", "aborted"}},
        {"two starts",
         start + start + textStart + finish,
         {"started", "snapshot ", "snapshot ", "snapshot ", "finished "}},
        {"unreadable events",
         "data: {nope\n\n" + event(R"({"kind":"x"})") + start + finish,
         {"started", "snapshot ", "snapshot ", "finished "}},
        {"nothing at all", "", {"failed interrupted"}},
    };
    for (const Case& c : cases) {
        HTTPTestServer answering;
        configure(answering);
        answering.route(path, ScriptedResponse{.stream = {{c.body}}});
        Outcome outcome = run(*service());
        EXPECT_FALSE(outcome.error) << c.name;
        EXPECT_EQ(outcome.events, c.events) << c.name;
        clock.advance(20s); // a settle timer that was stopped puts out nothing
        loop.runUntilIdle();
        if (const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&outcome.raw.back().value)) {
            EXPECT_EQ(failed->error.traceID, answering.requests(path).back().header("X-Trace-ID")) << c.name;
        }
    }
}

TEST_F(AssistantServiceTest, AFailedReadIsANetworkFailureOfTheTurn) {
    // Before the first byte: the stream ends with the error. After it: a failed event.
    server.route("/before",
                 ScriptedResponse{.ending = ScriptedResponse::Ending::closeAbruptly, .gate = "never"});
    // The second step is an unfinished piece of a line behind the gate "cut", after which the
    // connection breaks off. The consumer opens that gate when it has its first event, so the
    // break can't come before the turn has started.
    server.route(path, ScriptedResponse{.stream = {{start + textStart + hello}, {"data", "cut"}},
                                        .ending = ScriptedResponse::Ending::closeAbruptly});
    auto assistant = service();
    std::vector<std::string> seen;
    loop.run([&]() -> Async<void> {
        AssistantTurnStream stream = assistant->streamTurn(request());
        while (auto event = co_await stream.next()) {
            seen.push_back(describe(*event));
            server.openGate("cut");
        }
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "started");
    EXPECT_EQ(seen.back(), "failed network");

    HTTPTestServer closing;
    // Here the connection closes without any answer. Nothing of a reply exists, so the network
    // failure is thrown from the stream and no event precedes it.
    closing.route(path, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
    configure(closing);
    Outcome outcome = run(*service());
    EXPECT_TRUE(outcome.events.empty());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->reason, AssistantTurnError::Reason::network);
}

// A stream whose line never ends holds no more than one event's limit: the turn fails as a reply
// too large (never as a lost connection) with the limit in its detail, and the connection is dropped.
TEST_F(AssistantServiceTest, AnEndlessLineFailsTheTurnAtTheEventLimit) {
    // The generated body is practically endless, and as no event in it is ever completed, the turn
    // has no "started" to report: the failure is its first and only event.
    server.route(path, ScriptedResponse{.headers = {{"Content-Type", "text/event-stream"}},
                                        .generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                                        .generatedChunked = true});
    korvane::testing::PeakMemoryWatch memory;
    Outcome outcome = run(*service());
    ASSERT_EQ(outcome.events, std::vector<std::string>{"failed reply_too_large"});
    const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&outcome.raw.back().value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error.detail, "The server’s answer was larger than 16 MB.");
    EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID, 2s));
    // The bound of three times the event limit leaves room for copies and buffers but not for a
    // buffer that keeps growing. Where the peak can't be measured meaningfully, the check is left
    // out.
    if (korvane::testing::PeakMemoryWatch::isMeaningful) {
        EXPECT_LT(memory.grownBytes(), 3 * SSEParser::defaultMaximumEventSize);
    }
}

// A reply that outgrows what is read of one stops there: the text that came is kept (never a
// character cut in half), the turn fails as a reply too large, and the connection is let go.
TEST_F(AssistantServiceTest, AReplyPastItsLimitsStopsWithWhatCameAsTooLarge) {
    const std::size_t textLimit = AssistantAPIService::replyTextLimit;
    std::string manyParts = start;
    // The loop includes its upper bound, so it sends six parts more than the limit. The partial is
    // expected to hold one more than the limit: the part that crosses it is still there, and the
    // five after it are not.
    for (std::size_t i = 0; i <= AssistantAPIService::replyPartLimit + 5; ++i) {
        manyParts += event(R"({"type":"text-start","id":"p)" + std::to_string(i) + R"("})");
    }
    // One delta larger than the whole limit; then one whose cut would fall inside a two-byte "é".
    const std::string nearLimit =
        start + textStart +
        event(R"({"type":"text-delta","id":"t1","delta":")" + std::string(textLimit + 1000, 'x') + R"("})");
    std::string accented = start + textStart;
    // Fills the text to one byte short of the limit. The "é" that comes next needs two bytes and
    // only one is left, so the whole character is dropped and the text stays at textLimit - 1.
    accented +=
        event(R"({"type":"text-delta","id":"t1","delta":")" + std::string(textLimit - 1, 'a') + R"("})");
    accented += event(R"({"type":"text-delta","id":"t1","delta":"é and more"})");
    // Lines past their limit, the last one kept without its line feed.
    const std::size_t lineLimit = AssistantAPIService::replyLineLimit;
    std::string lines = start + textStart;
    // Each delta is an "l" and a line feed, two bytes. The text kept is as many full lines as the
    // limit allows and one more "l" without its feed, 2 * lineLimit + 1 bytes. With a limit of 3
    // that would be "l" four times with three feeds between them, 7 bytes.
    for (std::size_t i = 0; i < lineLimit + 10; ++i) {
        lines += event(R"({"type":"text-delta","id":"t1","delta":"l\n"})");
    }
    struct Case {
        const char* name;
        std::string body;
        std::size_t parts;
        std::size_t textBytes;
    } cases[] = {
        {"many parts", manyParts, AssistantAPIService::replyPartLimit + 1, std::string::npos},
        {"one delta over the limit", nearLimit, 1, textLimit},
        {"a character across the limit", accented, 1, textLimit - 1},
        {"many lines", lines, 1, 2 * lineLimit + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new route for the same path takes the place of the last case's, while the server's
        // list of requests grows on. That is why the checks below look at the last request. The
        // body is held open, so a disconnect can only be the client's doing.
        server.route(path,
                     ScriptedResponse{.stream = {{c.body}}, .ending = ScriptedResponse::Ending::holdOpen});
        Outcome outcome = run(*service());
        ASSERT_FALSE(outcome.raw.empty());
        const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&outcome.raw.back().value);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->error.reason, AssistantTurnError::Reason::replyTooLarge);
        EXPECT_EQ(failed->error.noticeKey(), "chat.notice.replyTooLarge");
        EXPECT_EQ(failed->partial.parts.size(), c.parts);
        // npos marks the case where the number of parts matters and the text is not checked.
        if (c.textBytes != std::string::npos) {
            EXPECT_EQ(failed->partial.text().size(), c.textBytes);
        }
        EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID, 2s));
    }
}

// Whatever their kind, the parts of a reply share what it may hold: the part that would take it
// past is not kept, the turn fails as a reply too large with the parts before it, and the
// connection is let go. A part replaced in place holds only its newest value.
TEST_F(AssistantServiceTest, EveryPartOfAReplyCountsTowardsWhatItMayHold) {
    const std::size_t limit = AssistantAPIService::replyByteLimit;
    // Sized 1024 bytes over the whole reply's limit, so that a single value is enough to cross it,
    // whichever kind of part carries it.
    const std::string blob = R"({"blob":")" + std::string(limit + 1024, 'b') + R"("})";
    const std::string opening = start + textStart + hello;
    const auto toolInput = [](const std::string& id) {
        return event(R"({"type":"tool-input-available","toolCallId":")" + id +
                     R"(","toolName":"searchLibrary","input":{}})");
    };
    // Twelve data parts of one mebibyte, each with its own id, so none replaces another. Eight
    // parts are expected at the end: the text part and the first seven of these, as the next one
    // would pass the limit.
    std::string adding = opening;
    for (int i = 0; i < 12; ++i) {
        adding += event(R"({"type":"data-x","id":"d)" + std::to_string(i) + R"(","data":")" +
                        std::string(1024 * 1024, 'd') + R"("})");
    }
    // The same kind of load, twenty mebibytes in each body, but sent to one id or one tool call.
    // Each value takes the place of the one before, so the reply ends with two parts, and the turn
    // finishes normally although far more than the limit has passed through.
    std::string replacing = opening, preliminary = opening + toolInput("c1");
    for (int i = 0; i < 20; ++i) {
        replacing +=
            event(R"({"type":"data-x","id":"same","data":")" + std::string(1024 * 1024, 'r') + R"("})");
        preliminary +=
            event(R"({"type":"tool-output-available","toolCallId":"c1","preliminary":true,"output":")" +
                  std::string(1024 * 1024, 'p') + R"("})");
    }
    // Three million zeros: six megabytes of text, hundreds in memory once read.
    std::string zeros = R"({"type":"data-x","data":[0)";
    // Room for the whole text up front: 26 bytes of opening with the first zero, two for each of
    // the other 2,999,999 zeros and two to close make 6,000,026. As text this is below the limit,
    // so the refusal has to come from the size the values take in memory.
    zeros.reserve(6'000'100);
    for (int i = 1; i < 3'000'000; ++i) {
        zeros += ",0";
    }
    zeros += "]}";
    struct Case {
        const char* name;
        std::string body;
        bool tooLarge;
        // For the tool output that is too large, one part means that the whole tool call has left
        // the reply, with the input accepted earlier, and just the text remains.
        std::size_t parts; // of the reply at its end
    } cases[] = {
        {"a tool's output",
         opening + toolInput("c1") +
             event(R"({"type":"tool-output-available","toolCallId":"c1","output":)" + blob + "}"),
         true, 1},
        {"a whole tool input",
         opening +
             event(R"({"type":"tool-input-available","toolCallId":"c1","toolName":"searchLibrary","input":)" +
                   blob + "}"),
         true, 1},
        {"a data part", opening + event(R"({"type":"data-x","data":)" + blob + "}"), true, 1},
        {"a part of another kind", opening + event(R"({"type":"source-url","url":)" + blob + "}"), true, 1},
        {"parts that add up", adding, true, 8},
        {"an event of tiny values", opening + event(zeros), true, 1},
        {"a data part replaced in place", replacing + finish, false, 2},
        {"preliminary outputs of one tool", preliminary + finish, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reply too large is left before its end.
        server.route(path, ScriptedResponse{.headers = {{"Content-Type", "text/event-stream"}},
                                            .stream = {{c.body}},
                                            .ending = c.tooLarge ? ScriptedResponse::Ending::holdOpen
                                                                 : ScriptedResponse::Ending::complete});
        korvane::testing::PeakMemoryWatch memory;
        auto assistant = service();
        // Keeps the raw events alone and gives the loop 20 seconds, as the bodies here run to many
        // megabytes. A thrown error is stored so that the check below can show its message.
        auto consumer = spawn(loop, [&]() -> Async<Outcome> {
            Outcome outcome;
            AssistantTurnStream stream = assistant->streamTurn(request());
            try {
                while (auto event = co_await stream.next()) {
                    outcome.raw.push_back(*event);
                }
            } catch (const AssistantTurnError& error) {
                outcome.error = error;
            }
            co_return outcome;
        });
        const Outcome outcome = loop.run(consumer, 20s);
        ASSERT_FALSE(outcome.error) << outcome.error->what();
        ASSERT_FALSE(outcome.raw.empty());
        const AssistantUIMessage* reply = nullptr;
        if (const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&outcome.raw.back().value)) {
            EXPECT_TRUE(c.tooLarge);
            EXPECT_EQ(failed->error.reason, AssistantTurnError::Reason::replyTooLarge);
            reply = &failed->partial;
        } else if (const auto* finished =
                       std::get_if<AssistantTurnEvent::Finished>(&outcome.raw.back().value)) {
            EXPECT_FALSE(c.tooLarge);
            reply = &finished->message;
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->parts.size(), c.parts);
        EXPECT_EQ(reply->text(), "Hello");
        // Adds up the parts' own account of their memory. This checks the limit on what the
        // consumer is given, apart from the number of parts.
        std::size_t held = 0;
        for (const AssistantMessagePart& part : reply->parts) {
            held += part.heldBytes();
        }
        EXPECT_LE(held, limit);
        if (c.tooLarge) {
            EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID, 2s));
        }
        // One event is read at a time, and what is kept stays within the limit.
        if (korvane::testing::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(memory.grownBytes(), 200u * 1024 * 1024);
        }
        // Winds the service down now, so that nothing of this case is still running when the next
        // one begins to watch its memory.
        loop.run(assistant->dispose());
    }
}

// A stream that goes on without changing the reply, keep-alive comments or events that place
// nothing, is let go once more has come than any event holds, and any answer once more has come
// than a reply is made of: the turn fails as a reply too large, or ends as finished when the server
// had said so.
TEST_F(AssistantServiceTest, AFloodThatChangesNothingIsLetGo) {
    // Makes an answer that opens normally and then repeats `line` without end. The lambda keeps
    // `piece` between calls: the first call fills it with whole lines to at least 64 KiB, and
    // later calls send it again. A line of a little over 60 KiB goes in twice, as one is still too
    // short. No call returns an empty optional, so the body stops only when the client leaves.
    const auto flood = [](std::string opening, std::string line) {
        ScriptedResponse response{.headers = {{"Content-Type", "text/event-stream"}}, .stream = {{opening}}};
        response.streamMore = [line, piece = std::string()]() mutable -> std::optional<StreamStep> {
            while (piece.size() < 64 * 1024) {
                piece += line;
            }
            return StreamStep{piece};
        };
        return response;
    };
    struct Case {
        const char* name;
        ScriptedResponse answer;
        std::string last;
    } cases[] = {
        {"keep-alive comments", flood(start + textStart + hello, ": keep-alive\n\n"),
         "failed reply_too_large"},
        {"events that place nothing",
         flood(start + textStart + hello, event(R"({"type":"data-ping","transient":true})")),
         "failed reply_too_large"},
        {"comments after the finish", flood(start + textStart + hello + finish, ":\n"), "finished Hello"},
        // It changes the reply every time, and holds no more than one part: past what any answer
        // is made of it is let go too.
        {"a part replaced without end",
         flood(start + textStart + hello,
               event(R"({"type":"data-x","id":"same","data":")" + std::string(60 * 1024, 'r') + R"("})")),
         "failed reply_too_large"},
        // Each change goes out at once, as a copy of a reply that holds megabytes.
        {"small changes to a large reply without end",
         flood(start + textStart + hello +
                   event(R"({"type":"data-x","data":")" + std::string(7 * 1024 * 1024, 'l') + R"("})") +
                   event(R"({"type":"tool-input-available","toolCallId":"c1","toolName":"t","input":{}})"),
               event(R"({"type":"tool-output-available","toolCallId":"c1","output":1})")),
         "failed reply_too_large"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(path, c.answer);
        // Nothing here advances the clock, so neither the idle limit nor the grace after a finish
        // can end these turns. What ends them is the amount that was read.
        Outcome outcome = run(*service());
        ASSERT_FALSE(outcome.events.empty());
        EXPECT_EQ(outcome.events.back(), c.last);
        if (const auto* failed = std::get_if<AssistantTurnEvent::Failed>(&outcome.raw.back().value)) {
            EXPECT_EQ(failed->partial.text(), "Hello");
        }
        EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID, 2s));
    }
}

// Once its head has come, an answer that sends no chunk for the idle limit (keep-alive comments
// are none) is given up as a lost connection: before any byte the stream ends with the error,
// after some the turn fails with what came.
TEST_F(AssistantServiceTest, AnAnswerThatGoesSilentIsGivenUpAtTheIdleLimit) {
    struct Case {
        const char* name;
        std::vector<StreamStep> steps;
        std::size_t sleepers; // the watchdog's, and the pacing of the last delta
        std::vector<std::string> events;
    } cases[] = {
        {"silent after its head", {{"data: never\n", "never"}}, 1, {}},
        {"silent after its first part",
         {{start + textStart + hello}},
         2,
         {"started", "snapshot ", "snapshot ", "snapshot Hello", "failed network"}},
        {"keep-alive comments after its first part",
         {{start + textStart + hello + ": ping\n\n: ping\n\n"}},
         2,
         {"started", "snapshot ", "snapshot ", "snapshot Hello", "failed network"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(path, ScriptedResponse{.headers = {{"Content-Type", "text/event-stream"}},
                                            .stream = c.steps,
                                            .ending = ScriptedResponse::Ending::holdOpen});
        auto assistant = service();
        Outcome outcome;
        auto consumer = spawn(loop, [&]() -> Async<void> {
            AssistantTurnStream stream = assistant->streamTurn(request());
            try {
                while (auto event = co_await stream.next()) {
                    outcome.events.push_back(describe(*event));
                }
            } catch (const AssistantTurnError& error) {
                outcome.error = error;
            }
        });
        // Waiting for the sleepers makes sure that the timers are set before the clock moves;
        // advancing earlier would leave them to count from the later time. Silence after the head
        // has the watchdog alone, and a waiting delta adds the pacing timer as the second.
        ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == c.sleepers; }, 10s));
        // The rest of what came is read (the comments), and the turn waits on the server.
        loop.runUntilIdle();
        // One second short of the limit the turn must still be open. This step also lets the
        // pacing run out, which brings "snapshot Hello" before the failure.
        clock.advance(AssistantAPIService::replyIdleLimit - 1s);
        EXPECT_FALSE(consumer.isFinished());
        clock.advance(1s);
        ASSERT_TRUE(loop.runUntil([&] { return consumer.isFinished(); }, 10s));
        EXPECT_EQ(outcome.events, c.events);
        if (c.events.empty()) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->reason, AssistantTurnError::Reason::network);
        }
        EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID, 2s));
        // The client has left by now, so the gate is opened just to release the step the server
        // still holds in the first case.
        server.openGate("never");
        loop.run(assistant->dispose());
    }
}

TEST_F(AssistantServiceTest, ATokenNearItsExpiryIsRefreshedFirst) {
    server.route(path, ScriptedResponse{.stream = {{start + finish}}});
    // The co_return behind the throw is never reached, but it makes the lambda a coroutine. The
    // error then comes out where the service awaits the refresher, as it would from a real one,
    // and not from the plain call.
    auto networkDown = [](const std::string&) -> Async<std::string> {
        throw URLError(URLError::Code::notConnectedToInternet);
        co_return std::string();
    };
    auto refused = [](const std::string&) -> Async<std::string> {
        throw AuthError::refreshFailed(false, "revoked");
        co_return std::string();
    };
    auto fresh = [](const std::string&) -> Async<std::string> { co_return std::string("fresh-token"); };
    // Each case sets either `sent` or `reason`. The first means that one request went out with
    // that token, the second that the turn failed before any request.
    struct Case {
        const char* name;
        std::string token;
        AssistantAPIService::TokenRefresher refresher;
        std::optional<std::string> sent;                  // the token the turn went with
        std::optional<AssistantTurnError::Reason> reason; // or why it failed
    };
    // With an hour left the token goes as it is; with 300 seconds left it is refreshed first. If
    // that refresh fails for lack of a network, a token still valid is used all the same, while an
    // expired one fails the turn as a network error. A refused refresh of an expired token is
    // unauthorized. An empty token is unauthorized even with a working refresher, and one without
    // a readable expiry is sent unchanged.
    const std::vector<Case> cases = {
        {"far from expiry", tokenExpiringIn(3600), networkDown, tokenExpiringIn(3600), {}},
        {"near expiry", tokenExpiringIn(300), fresh, "fresh-token", {}},
        {"near expiry, refresh down", tokenExpiringIn(300), networkDown, tokenExpiringIn(300), {}},
        {"expired, refresh down", tokenExpiringIn(-5), networkDown, {}, AssistantTurnError::Reason::network},
        {"expired, refresh refused",
         tokenExpiringIn(-5),
         refused,
         {},
         AssistantTurnError::Reason::unauthorized},
        {"empty", "", fresh, {}, AssistantTurnError::Reason::unauthorized},
        {"not a JWT", "plain", networkDown, "plain", {}},
    };
    for (const Case& c : cases) {
        // The cases share one server, so its requests add up. Each case compares with the count
        // from before it began.
        const std::size_t before = server.requests(path).size();
        // The provider refers to `c` by reference, which holds because run() completes within this
        // statement. `now` is fixed to the date the tokens were built from, so the result doesn't
        // depend on the day the test runs.
        Outcome outcome =
            run(*service({.tokenProvider = [&](const std::string&) { return std::optional(c.token); },
                          .tokenRefresher = c.refresher,
                          .now = [] { return std::chrono::system_clock::from_time_t(fixedNow); }}));
        auto requests = server.requests(path);
        if (c.sent) {
            EXPECT_FALSE(outcome.error) << c.name;
            ASSERT_EQ(requests.size(), before + 1) << c.name;
            EXPECT_EQ(requests.back().header("Authorization"), "Bearer " + *c.sent) << c.name;
        } else {
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_EQ(outcome.error->reason, c.reason) << c.name;
            // No answer was received, so there is no HTTP status to report. This sets the failure
            // apart from a 401 that the server sent.
            EXPECT_EQ(outcome.error->status, std::nullopt) << c.name;
            EXPECT_EQ(requests.size(), before) << c.name; // no request is sent
        }
    }
}

TEST_F(AssistantServiceTest, ARefreshThatFailsAfterA401EndsTheTurnAsUnauthorized) {
    // The route would answer a resend too, so the single request counted below shows that a
    // refused refresh leads to no second attempt. The status is that of the one answer received.
    server.route(path, ScriptedResponse::json(401, R"({"error":"expired"})"));
    recovery->refuse("revoked");
    Outcome outcome = run(*service());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->reason, AssistantTurnError::Reason::unauthorized);
    EXPECT_EQ(outcome.error->status, 401);
    EXPECT_EQ(server.requests(path).size(), 1u);
}

TEST_F(AssistantServiceTest, StoredMessagesAreReadOnlyFromAList) {
    auto assistant = service();
    // Runs the decoding to its end on the loop before returning, so the coroutine may safely refer
    // to the local `text`. An empty optional means that the input was not a list of messages,
    // whether it was another JSON value or no JSON at all.
    auto decode = [&](std::string text) {
        return loop.run([&]() -> Async<std::optional<std::vector<AssistantUIMessage>>> {
            co_return co_await assistant->decodeMessages(text);
        });
    };
    EXPECT_EQ(decode(R"({"id":"a"})"), std::nullopt);
    EXPECT_EQ(decode("not json"), std::nullopt);
    auto messages = decode(R"([{"id":"a","role":"user","parts":[]}])");
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ(messages->front().id, "a");
}

TEST_F(AssistantServiceTest, ARefusalForAnUnconfirmedAddressRaisesItsNotice) {
    std::vector<std::string> seen;
    auto& center = NotificationCenter::defaultCenter();
    auto observer = center.addObserver("korvane.emailVerificationRequired",
                                       [&](const Notification& n) { seen.push_back(n.name); });
    // Both spellings are refused with a 403 and end the turn with an error, but only the
    // lower-case reason may raise the notification.
    for (const char* reason : {"email_verification_required", "Email_Verification_Required"}) {
        HTTPTestServer refusing;
        configure(refusing);
        refusing.route(path,
                       ScriptedResponse::json(403, std::string(R"({"error":"Confirm first","reason":")") +
                                                       reason + "\"}"));
        Outcome outcome = run(*service());
        ASSERT_TRUE(outcome.error) << reason;
        EXPECT_EQ(outcome.error->status, 403) << reason;
    }
    // Lets notifications still waiting on the loop arrive before the observer goes. It has to be
    // removed because the center outlives the test and the callback refers to the local `seen`.
    loop.runUntilIdle();
    center.removeObserver(observer);
    EXPECT_EQ(seen, std::vector<std::string>{"korvane.emailVerificationRequired"}); // the letter case matters
}

TEST_F(AssistantServiceTest, AttachmentsGoToTheAPIBaseAndACancelledUploadIsACancellation) {
    HTTPTestServer api;
    // Starts from the current configuration so that the session and recovery stay, and changes the
    // endpoints alone. With a different server behind each base, the request counts show which one
    // the upload used.
    KorvaneClientConfiguration c = KorvaneClient::configuration();
    c.endpoints = KorvaneEndpoints(api.baseURL(), server.baseURL());
    KorvaneClient::configure(c);
    api.route("/api/v1/ai/assistant/attachments",
              ScriptedResponse::json(
                  200, R"({"code":200,"msg":"ok","data":{"id":"a1","url":"u","mediaType":"image/png",)"
                       R"("filename":"x.png"}})"));
    auto assistant = service();
    AssistantAttachmentUpload upload = loop.run([&]() -> Async<AssistantAttachmentUpload> {
        co_return co_await assistant->uploadAttachment({"bytes", "x.png", "image/png"}, {});
    });
    EXPECT_EQ(upload, (AssistantAttachmentUpload{"a1", "u", "image/png", "x.png", std::nullopt}));
    ASSERT_EQ(api.requests("/api/v1/ai/assistant/attachments").size(), 1u);
    EXPECT_EQ(server.requestCount(), 0u);

    // From here the same path accepts a request but gives no answer, so the second upload can end
    // only through the cancel.
    api.route("/api/v1/ai/assistant/attachments",
              ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    auto task = spawn(loop, [&]() -> Async<void> {
        co_await assistant->uploadAttachment({"bytes", "x.png", "image/png"}, {});
    });
    // The first upload is already in the server's list, so index 1 stands for the second. Waiting
    // for it puts the cancel in the middle of an upload that has reached the server.
    api.waitForRequest("/api/v1/ai/assistant/attachments", 1);
    task.cancel();
    // The cancellation has to come through as itself and not wrapped as an upload or network
    // failure, so that a caller can tell the two apart.
    EXPECT_THROW(loop.run(task), CancellationError);
}

TEST_F(AssistantServiceTest, ATakeDownEndsTheRunningTurnsAndLaterOnesAtOnce) {
    server.route(path, ScriptedResponse{.stream = {{start + textStart}, {hello, "never"}},
                                        .ending = ScriptedResponse::Ending::holdOpen});
    auto assistant = service();
    std::vector<std::string> seen;
    bool ended = false;
    auto consumer = spawn(loop, [&]() -> Async<void> {
        AssistantTurnStream stream = assistant->streamTurn(request());
        while (auto event = co_await stream.next()) {
            seen.push_back(describe(*event));
        }
        ended = true;
    });
    // Waits until the turn is under way with a snapshot out. The server holds back the rest, so
    // the turn is still open when it is taken down.
    ASSERT_TRUE(loop.runUntil([&] { return seen.size() >= 2; }));
    loop.run(assistant->dispose());
    // The consumer that still listened sees its stream end with nothing more; the server sees the
    // connection close.
    loop.run(consumer);
    EXPECT_TRUE(ended);
    EXPECT_EQ(seen.front(), "started");
    // How many snapshots came before the take-down may vary, so each is checked, not their number.
    // A failed, aborted or finished event here would mean that the take-down was reported as a
    // result of the turn.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], "snapshot ") << i;
    }
    EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest(path)->connectionID, 2s));

    // A turn asked of a disposed service ends at once, with no event and no error, and the request
    // count shows that the server was not contacted again.
    Outcome later = run(*assistant);
    EXPECT_TRUE(later.events.empty());
    EXPECT_FALSE(later.error);
    EXPECT_EQ(server.requests(path).size(), 1u);
    server.openGate("never");
}
