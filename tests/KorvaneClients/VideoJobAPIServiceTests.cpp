/*
 * Runs the video job event stream against a scripted local HTTP server and checks the URL, the
 * request, the token refresh, the decoding and every way a stream can end. Tests script an answer
 * for a path, make a service on the test loop, and read the stream into an Outcome that keeps both
 * the events and the final error. Named gates in the scripted answers hold back later pieces until
 * a test opens them, which fixes the order between server and reader. The client configuration is
 * shared by the whole process, so the fixture sets it before each test and clears it afterwards.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/videojobs/VideoJobAPIService.h"
#include "KorvaneClients/videojobs/VideoJobStreamError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/URLError.h"
#include "testing/HTTPTestServer.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;
using korvane::testing::StreamStep;

namespace {

// The job id 5 here must match the one the run helper asks for.
constexpr const char* path = "/api/v1/video-jobs/5/events";

// Each text ends with the blank line that completes a server-sent event, so they can be joined in
// any order to form a body.
const std::string job = "event: job\ndata: {\"id\":5,\"status\":\"generating\",\"progress\":40}\n\n";
const std::string logEvent = "event: log\ndata: {\"id\":9,\"message\":\"Rendering\"}\n\n";
const std::string done = "event: done\ndata: {\"id\":5,\"status\":\"succeeded\",\"videoId\":42}\n\n";
const std::string reconnect = "event: reconnect\ndata: {\"after\":17}\n\n";

// Flattens an event to one line so that whole sequences compare as lists of strings. A missing
// video id reads as 0.
std::string describe(const VideoJobStreamEvent& event) {
    switch (event.kind()) {
    case VideoJobStreamEvent::Case::job:
        return "job " + event.state()->status + " " + std::to_string(event.state()->progress);
    case VideoJobStreamEvent::Case::done:
        return "done " + event.state()->status + " " + std::to_string(event.state()->videoId.value_or(0));
    case VideoJobStreamEvent::Case::log:
        return "log " + event.logLine()->message;
    case VideoJobStreamEvent::Case::reconnect:
        return "reconnect " + std::to_string(*event.after());
    }
    // Reached only by a kind outside the enumerators; the switch has no default.
    return "?";
}

// What a stream gave before it ended, and how it ended. A null error means it finished normally.
struct Outcome {
    std::vector<std::string> events;
    std::exception_ptr error;

    // An exception_ptr can only be inspected by rethrowing it. The result is empty both when there
    // was no error and when the error has another type, so tests that expect a foreign error check
    // the error field as well.
    std::optional<VideoJobStreamError> streamError() const {
        if (!error) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const VideoJobStreamError& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

// Each step is a piece of the body, optionally followed by the name of a gate it waits for and a
// delay. The ending says whether the server then finishes the body, keeps it open or breaks the
// connection.
ScriptedResponse events(std::vector<StreamStep> steps,
                        ScriptedResponse::Ending ending = ScriptedResponse::Ending::complete) {
    return ScriptedResponse{
        .headers = {{"Content-Type", "text/event-stream"}}, .stream = std::move(steps), .ending = ending};
}

// The loop is declared first and so destroyed last, after the server and everything else in the
// fixture.
struct VideoJobServiceTest : ::testing::Test {
    TestLoop loop;
    HTTPTestServer server;
    std::shared_ptr<korvane::testing::FakeAuthRecovery> recovery =
        std::make_shared<korvane::testing::FakeAuthRecovery>();
    // Weak, so that the list does not prolong a service's life; only those still alive at the end
    // need disposing.
    std::vector<std::weak_ptr<VideoJobAPIService>> services;

    void SetUp() override { configure(server.baseURL()); }
    // Every stream a case opened has closed before the loop it runs on goes.
    void TearDown() override {
        for (const auto& made : services) {
            if (auto alive = made.lock()) {
                loop.run(alive->dispose(), 10s);
            }
        }
        // Puts back an empty configuration so that the next test does not inherit this server or
        // session.
        KorvaneClient::configure({});
    }

    // The signed-in user of an environment whose API lies at `apiBase`.
    void configure(std::string apiBase) {
        // The session store is new on each call, so a token refreshed in one case does not carry
        // over and the next case starts from old-token again. The recovery object is shared by all
        // calls, so its refresh count keeps growing within a test.
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.endpoints = KorvaneEndpoints(std::move(apiBase), "http://127.0.0.1:1");
        c.session = std::make_shared<korvane::testing::FakeSessionStore>();
        c.recovery = recovery;
        KorvaneClient::configure(c);
    }

    std::shared_ptr<VideoJobAPIService> service(VideoJobAPIService::Options options = {}) {
        // Overrides whatever the caller passed: the service has to work on the loop that the tests
        // drive, or its streams would not advance with it.
        options.base = &loop;
        auto made = VideoJobAPIService::make(std::move(options));
        services.push_back(made);
        return made;
    }

    // Reads job 5's stream until next returns nothing or throws. The exception is caught inside
    // the coroutine, because letting it out would lose the events already collected. Only failures
    // met while reading land in the Outcome; one thrown by events itself would leave this method.
    Outcome run(VideoJobAPIService& jobs, std::optional<std::int64_t> after = std::nullopt) {
        return loop.run([&]() -> Async<Outcome> {
            Outcome outcome;
            VideoJobEventStream stream = jobs.events(5, after);
            try {
                while (auto event = co_await stream.next()) {
                    outcome.events.push_back(describe(*event));
                }
            } catch (...) {
                outcome.error = std::current_exception();
            }
            co_return outcome;
        });
    }
};

} // namespace

TEST_F(VideoJobServiceTest, TheURLCarriesTheCursorOnlyFromOneAndKeepsTheBasesPath) {
    // A cursor is sent only when it is 1 or more, so 0 and -3 give the same URL as none. Exactly
    // one trailing slash of the base is absorbed: a base ending in two keeps one of them, which
    // gives the double slash before api.
    const std::string base = server.baseURL();
    const struct {
        const char* name;
        std::string fixedBase;
        std::optional<std::int64_t> after;
        std::string url;
    } cases[] = {
        {"no cursor", base, std::nullopt, base + "/api/v1/video-jobs/5/events"},
        {"cursor 0", base, 0, base + "/api/v1/video-jobs/5/events"},
        {"a negative cursor", base, -3, base + "/api/v1/video-jobs/5/events"},
        {"cursor 1", base, 1, base + "/api/v1/video-jobs/5/events?after=1"},
        {"cursor 17", base, 17, base + "/api/v1/video-jobs/5/events?after=17"},
        {"a base ending in a slash", base + "/", 17, base + "/api/v1/video-jobs/5/events?after=17"},
        {"a base ending in two slashes", base + "//", std::nullopt, base + "//api/v1/video-jobs/5/events"},
        {"a base with a path", base + "/edge/v2/", 3, base + "/edge/v2/api/v1/video-jobs/5/events?after=3"},
    };
    for (const auto& c : cases) {
        auto jobs = service({.fixedBaseURL = c.fixedBase});
        EXPECT_EQ(jobs->eventsURL(5, c.after), c.url) << c.name;
        // What the server is asked for is that URL.
        const std::size_t before = server.requestCount();
        // No route is scripted here, so the outcome is ignored; what counts is that exactly one
        // request arrives, with the expected target.
        run(*jobs, c.after);
        auto sent = server.requests();
        ASSERT_EQ(sent.size(), before + 1) << c.name;
        EXPECT_EQ(server.url(sent.back().target), c.url) << c.name;
    }
    // Without a fixed base, the configured API base.
    EXPECT_EQ(service()->eventsURL(12, 2), base + "/api/v1/video-jobs/12/events?after=2");
    // None of these bases forms a URL. eventsURL throws at once, while the stream is still handed
    // out and fails when read, which is how the error reaches the Outcome.
    for (const char* unformable : {"", "no base", "http://exa mple.test"}) {
        auto jobs = service({.fixedBaseURL = std::string(unformable)});
        EXPECT_THROW(jobs->eventsURL(5, std::nullopt), VideoJobStreamError) << unformable;
        Outcome outcome = run(*jobs);
        ASSERT_TRUE(outcome.streamError()) << unformable;
        EXPECT_EQ(*outcome.streamError(), VideoJobStreamError::invalidURL()) << unformable;
    }
}

TEST_F(VideoJobServiceTest, TheRequestCarriesTheBearerAndTheClientsIdentity) {
    server.route(path, events({{job + done}}));
    Outcome outcome = run(*service());
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.events, (std::vector<std::string>{"job generating 40", "done succeeded 42"}));
    auto sent = server.requests(path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer old-token");
    EXPECT_EQ(sent[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(sent[0].header("X-Korvane-Client-Source"), "desktop");
    EXPECT_EQ(sent[0].header("X-Korvane-Client-Version"), "1.2.3");
    // Only its presence is checked, since the value differs from request to request.
    EXPECT_TRUE(sent[0].header("X-Trace-ID"));
    EXPECT_TRUE(sent[0].body.empty());

    // Built directly, without a service or a network call, to read the idle limit: 75,000 ms, or
    // 75 seconds.
    const HTTPRequest request = VideoJobAPIService::makeRequest(server.url(path), "t");
    EXPECT_EQ(request.idleTimeout, std::chrono::milliseconds(75'000));
    EXPECT_EQ(request.headers.value("Authorization"), "Bearer t");
}

TEST_F(VideoJobServiceTest, WithoutATokenNothingIsSentAndTheStreamIsUnauthorized) {
    // Both servers would answer with a valid event, so a request sent by mistake would show in the
    // events as well as in the counts.
    server.route(path, events({{job}}));
    HTTPTestServer elsewhere;
    elsewhere.route(path, events({{job}}));
    const struct {
        const char* name;
        VideoJobAPIService::Options options;
    } cases[] = {
        {"an empty token",
         {.tokenProvider = [](const std::string&) { return std::optional<std::string>(""); }}},
        {"no token", {.tokenProvider = [](const std::string&) { return std::optional<std::string>(); }}},
        // The signed-in user's token never goes off the service's hosts.
        {"the user's token for another host", {.fixedBaseURL = elsewhere.baseURL()}},
    };
    // The options are copied from the table for each service, and the service helper then fills in
    // the loop.
    for (const auto& c : cases) {
        Outcome outcome = run(*service(c.options));
        EXPECT_TRUE(outcome.events.empty()) << c.name;
        ASSERT_TRUE(outcome.streamError()) << c.name;
        EXPECT_EQ(*outcome.streamError(), VideoJobStreamError::unauthorized()) << c.name;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    // A missing token is not treated like a 401: no refresh is tried.
    EXPECT_EQ(recovery->refreshes, 0);

    // A token source that fails passes its failure on, still before any request.
    Outcome failed = run(*service({.tokenProvider = [](const std::string&) -> std::optional<std::string> {
        throw Error("keyring locked");
    }}));
    // The error is set but is not a VideoJobStreamError, so the provider's exception arrives
    // unconverted.
    ASSERT_TRUE(failed.error);
    EXPECT_FALSE(failed.streamError());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(VideoJobServiceTest, A401IsAnsweredWithOneRefreshAndOneRetry) {
    // The first answer is a 401 in each case; the second one alone decides how the stream ends. A
    // second 401 is final and is reported as status 401, with no further refresh.
    const struct {
        const char* name;
        ScriptedResponse second;
        std::vector<std::string> events;
        std::optional<int> status; // what the stream ends with
    } cases[] = {
        {"then events", events({{job + done}}), {"job generating 40", "done succeeded 42"}, std::nullopt},
        {"then 401 again", ScriptedResponse::json(401, R"({"error":"expired"})"), {}, 401},
        {"then 503", ScriptedResponse::text(503, "busy"), {}, 503},
    };
    for (const auto& c : cases) {
        // A server per case starts with no requests and no queued answers, so the count of 2 below
        // belongs to this case alone.
        HTTPTestServer api;
        configure(api.baseURL());
        // The recovery object outlives the cases, so only the increase can be compared.
        const int refreshesBefore = recovery->refreshes;
        // Queued answers are served in order: the 401 goes to the first request and the case's
        // answer to the retry.
        api.enqueue(path, ScriptedResponse::json(401, R"({"error":"expired"})"));
        api.enqueue(path, c.second);
        Outcome outcome = run(*service());
        EXPECT_EQ(outcome.events, c.events) << c.name;
        if (c.status) {
            ASSERT_TRUE(outcome.streamError()) << c.name;
            EXPECT_EQ(*outcome.streamError(), VideoJobStreamError::status(*c.status)) << c.name;
        } else {
            EXPECT_FALSE(outcome.error) << c.name;
        }
        EXPECT_EQ(recovery->refreshes, refreshesBefore + 1) << c.name;
        auto sent = api.requests(path);
        ASSERT_EQ(sent.size(), 2u) << c.name;
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer old-token") << c.name;
        EXPECT_EQ(sent[1].header("Authorization"), "Bearer new-token") << c.name;
        EXPECT_EQ(sent[1].header("Accept"), "text/event-stream") << c.name;
        // The retry is a request of its own and gets a new trace id, while the Accept header is
        // kept.
        EXPECT_NE(sent[0].header("X-Trace-ID"), sent[1].header("X-Trace-ID")) << c.name;
    }

    // Other refusals are not retried; a refresh that fails ends the stream with its own error.
    HTTPTestServer api;
    configure(api.baseURL());
    api.route(path, ScriptedResponse::text(404, "no such job"));
    Outcome missing = run(*service());
    ASSERT_TRUE(missing.streamError());
    EXPECT_EQ(*missing.streamError(), VideoJobStreamError::status(404));
    EXPECT_EQ(api.requests(path).size(), 1u);

    // Replaces the 404 route on the same server, whose request count now stands at 1.
    api.route(path, ScriptedResponse::json(401, R"({"error":"expired"})"));
    auto refused =
        service({.tokenProvider = [](const std::string&) { return std::optional<std::string>("mine"); },
                 .tokenRefresher = [](const std::string&) -> Async<std::string> {
                     throw Error("session revoked");
                     // Never reached, but the keyword makes the lambda a coroutine. Without it the
                     // lambda would be a plain function that throws when called instead of when
                     // its result is awaited.
                     co_return std::string();
                 }});
    Outcome revoked = run(*refused);
    ASSERT_TRUE(revoked.error);
    EXPECT_FALSE(revoked.streamError());
    try {
        std::rethrow_exception(revoked.error);
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "session revoked");
    }
    // One request from the 404 and one from this 401: a failed refresh is not followed by a retry.
    EXPECT_EQ(api.requests(path).size(), 2u);
}

TEST_F(VideoJobServiceTest, EventsCutAnywhereDecodeAsTheWholeBody) {
    const std::vector<std::string> expected = {"job generating 40", "log Rendering", "done succeeded 42"};
    // Mixes the line ends that event streams allow: CR LF in the first two events, with a comment
    // line between them, and lone CRs in the last.
    const std::string crlf =
        "event: job\r\ndata: {\"id\":5,\"status\":\"generating\",\"progress\":40}\r\n\r\n"
        ": a comment\r\nevent: log\r\ndata: {\"id\":9,\"message\":\"Rendering\"}\r\n\r\n"
        "event: done\rdata: {\"id\":5,\"status\":\"succeeded\",\"videoId\":42}\r\r";
    // Splits a body at the given positions, which must ascend because each length is position
    // minus from in unsigned arithmetic. Cutting "abcdef" at 2 and 4 gives "ab", "cd" and "ef":
    // there is always one piece more than there are positions.
    auto cut = [](const std::string& body, std::vector<std::size_t> at) {
        std::vector<StreamStep> steps;
        std::size_t from = 0;
        for (std::size_t position : at) {
            // Paced, so that each piece arrives on its own.
            steps.push_back({body.substr(from, position - from), "", 2ms});
            from = position;
        }
        steps.push_back({body.substr(from), "", 2ms});
        return steps;
    };
    const std::string lf = job + logEvent + done;
    // In the case that cuts inside line ends, the first CR is at index 10, right after "event:
    // job", so a cut at 11 delivers the CR without its LF. The LF that opens the next piece must
    // not count as a second line end: that would make a blank line and close the event before its
    // data arrives.
    const struct {
        const char* name;
        std::vector<StreamStep> steps;
    } cases[] = {
        {"whole", {{lf}}},
        {"mid-line", cut(lf, {3, 12, job.size() + 20, lf.size() - 5})},
        {"every byte", cut(lf,
                           [&] {
                               std::vector<std::size_t> all;
                               // Positions 1 to size - 1 give pieces of a single byte. Starting at
                               // 0 would add an empty piece in front.
                               for (std::size_t i = 1; i < lf.size(); ++i) {
                                   all.push_back(i);
                               }
                               return all;
                           }())},
        {"CR LF whole", {{crlf}}},
        // Each cut falls between a CR and its LF.
        {"CR LF cut inside line ends",
         cut(crlf, {crlf.find("\r\n") + 1, crlf.find("\r\n\r\n") + 1, crlf.find("\r\n\r\n") + 3})},
        {"CR LF mid-line", cut(crlf, {5, 40, crlf.size() - 3})},
    };
    for (const auto& c : cases) {
        server.route(path, events(c.steps));
        Outcome outcome = run(*service());
        EXPECT_FALSE(outcome.error) << c.name;
        EXPECT_EQ(outcome.events, expected) << c.name;
    }
}

TEST_F(VideoJobServiceTest, TheStreamEndsAtItsFirstTerminalEvent) {
    // These three are skipped without ending the stream or raising an error: one has no event
    // name, one has a name that is not handled, and one carries its id as a string where a number
    // is needed.
    const std::string unnamed = "data: {\"id\":5,\"status\":\"queued\"}\n\n";
    const std::string unknown = "event: message\ndata: {\"id\":5,\"status\":\"queued\"}\n\n";
    const std::string undecodable = "event: job\ndata: {\"id\":\"5\"}\n\n";
    // Both done and reconnect are terminal. Their cases hold the body open where more could
    // follow, so the stream can end only because of the event itself; if it waited for the end of
    // the body, the read would not return. Anything after the terminal event is dropped, even when
    // it came in the same piece.
    const struct {
        const char* name;
        std::string body;
        ScriptedResponse::Ending ending;
        std::vector<std::string> events;
    } cases[] = {
        {"done, then a log in the same piece",
         job + done + logEvent,
         ScriptedResponse::Ending::holdOpen,
         {"job generating 40", "done succeeded 42"}},
        {"reconnect, then more",
         reconnect + job + done,
         ScriptedResponse::Ending::holdOpen,
         {"reconnect 17"}},
        {"skipped events before the end",
         unnamed + unknown + undecodable + logEvent + done,
         ScriptedResponse::Ending::holdOpen,
         {"log Rendering", "done succeeded 42"}},
        {"the body ends without a terminal event",
         job + logEvent,
         ScriptedResponse::Ending::complete,
         {"job generating 40", "log Rendering"}},
        {"the last event lacks its blank line",
         job + logEvent.substr(0, logEvent.size() - 1),
         ScriptedResponse::Ending::complete,
         {"job generating 40", "log Rendering"}},
        {"a done completed only by the end of the body",
         job + done.substr(0, done.size() - 2),
         ScriptedResponse::Ending::complete,
         {"job generating 40", "done succeeded 42"}},
        {"an empty body", "", ScriptedResponse::Ending::complete, {}},
    };
    // The end of the body completes an event whose closing line ends are missing. The cut log
    // event lacks its blank line and the cut done event lacks both newlines, yet both are still
    // delivered.
    for (const auto& c : cases) {
        // With a server per case, the last request for the path is surely this case's, so the
        // disconnect is awaited on the right connection.
        HTTPTestServer answering;
        configure(answering.baseURL());
        answering.route(path, events({{c.body}}, c.ending));
        Outcome outcome = run(*service());
        EXPECT_FALSE(outcome.error) << c.name;
        EXPECT_EQ(outcome.events, c.events) << c.name;
        // A body still open after the end is let go: its connection closes.
        if (c.ending == ScriptedResponse::Ending::holdOpen) {
            EXPECT_TRUE(answering.waitForDisconnect(answering.requests(path).back().connectionID, 5s))
                << c.name;
        }
    }
}

TEST_F(VideoJobServiceTest, AFailedReadEndsTheStreamWithTheTransportsError) {
    // The cut comes once the first event has arrived, so that it cannot overtake it.
    server.route(
        path, events({{job}, {"event: log\ndata: {\"id\"", "cut"}}, ScriptedResponse::Ending::closeAbruptly));
    // Read by hand instead of through run, because the gate has to open between two reads.
    auto jobs = service();
    Outcome cut = loop.run([&]() -> Async<Outcome> {
        Outcome outcome;
        VideoJobEventStream stream = jobs->events(5);
        try {
            while (auto event = co_await stream.next()) {
                outcome.events.push_back(describe(*event));
                // Releases the half-written log event, after which the connection breaks. Opening
                // the gate again for a later event would change nothing here, as only one event
                // gets through.
                server.openGate("cut");
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    });
    EXPECT_EQ(cut.events, std::vector<std::string>{"job generating 40"});
    ASSERT_TRUE(cut.error);
    // The transport's URLError comes out as it is, not wrapped in a VideoJobStreamError.
    EXPECT_THROW(std::rethrow_exception(cut.error), URLError);

    // The connection closes without any answer, so the failure comes before the first event.
    server.route(path, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
    Outcome closed = run(*service());
    EXPECT_TRUE(closed.events.empty());
    ASSERT_TRUE(closed.error);
    EXPECT_THROW(std::rethrow_exception(closed.error), URLError);
}

// A line that never ends is held only up to the limit of one event: the stream then fails with
// the clear error and its connection is dropped.
TEST_F(VideoJobServiceTest, AnEndlessLineEndsTheStreamAtTheEventLimit) {
    // The size is the largest 64-bit number, so the body cannot run out during the test and only
    // the client's limit can end the stream.
    server.route(path, ScriptedResponse{.headers = {{"Content-Type", "text/event-stream"}},
                                        .generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                                        .generatedChunked = true});
    Outcome outcome = run(*service());
    EXPECT_TRUE(outcome.events.empty());
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::Code::dataLengthExceedsMaximum);
    }
    EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID, 5s));
}

TEST_F(VideoJobServiceTest, AnOpenedStreamIsTheBodyOfTheAcceptedAnswer) {
    server.route(path, events({{job}}));
    auto jobs = service();
    std::vector<std::string> pieces = loop.run([&]() -> Async<std::vector<std::string>> {
        // Awaiting openStream yields the body once the answer is accepted; nothing is decoded into
        // events on this path.
        AssistantStreamBody body = co_await jobs->openStream(5, 2);
        std::vector<std::string> read;
        while (auto piece = co_await body.next()) {
            read.push_back(*piece);
        }
        co_return read;
    });
    std::string whole;
    for (const std::string& piece : pieces) {
        // Pieces are handed on at line ends, so no line is split between two of them. Joined
        // together they give back the sent bytes, blank line included.
        EXPECT_TRUE(piece.ends_with('\n')) << piece;
        whole += piece;
    }
    EXPECT_EQ(whole, "event: job\ndata: {\"id\":5,\"status\":\"generating\",\"progress\":40}\n\n");
    EXPECT_EQ(server.requests(path).back().target, std::string(path) + "?after=2");
}

TEST_F(VideoJobServiceTest, TheConsumerLeavingClosesTheConnection) {
    // The second step waits for a gate that stays shut until the end of the test, so the body is
    // surely open when the consumer leaves.
    server.route(path, events({{job}, {logEvent, "never"}}, ScriptedResponse::Ending::holdOpen));
    auto jobs = service();
    std::vector<std::string> seen;
    loop.run([&]() -> Async<void> {
        VideoJobEventStream stream = jobs->events(5);
        if (auto first = co_await stream.next()) {
            seen.push_back(describe(*first));
        }
        // Leaves here: the stream goes out of scope while the body is still open.
    });
    EXPECT_EQ(seen, std::vector<std::string>{"job generating 40"});
    // The client's side has to drop the connection, since this server would hold it open.
    EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest(path)->connectionID, 5s));
    // The reading task has ended with it: the take-down finds nothing left to wait for.
    loop.run(jobs->dispose(), 5s);
    // Lets the waiting step go on before the server is destroyed.
    server.openGate("never");
}

TEST_F(VideoJobServiceTest, StreamsRunSideBySideAndATakeDownEndsThem) {
    // Stream 1 gets its done event only after its first event was read, while stream 2 stays open
    // after one log event. That makes it possible to finish one and still have the other waiting.
    server.route("/api/v1/video-jobs/1/events", events({{job}, {done, "one"}}));
    server.route("/api/v1/video-jobs/2/events", events({{logEvent}}, ScriptedResponse::Ending::holdOpen));
    auto jobs = service();
    std::vector<std::string> first, second;
    bool secondEnded = false;
    auto one = spawn(loop, [&]() -> Async<void> {
        VideoJobEventStream stream = jobs->events(1);
        while (auto event = co_await stream.next()) {
            first.push_back(describe(*event));
            server.openGate("one");
        }
    });
    auto two = spawn(loop, [&]() -> Async<void> {
        VideoJobEventStream stream = jobs->events(2);
        while (auto event = co_await stream.next()) {
            second.push_back(describe(*event));
        }
        secondEnded = true;
    });
    // Both tasks share the loop, so the second may advance while this waits for the first.
    loop.run(one);
    EXPECT_EQ(first, (std::vector<std::string>{"job generating 40", "done succeeded 42"}));
    // The log event has to arrive before the take-down; otherwise dispose could end the stream
    // first and the list would stay empty.
    ASSERT_TRUE(loop.runUntil([&] { return !second.empty(); }));
    EXPECT_FALSE(secondEnded);
    // The stream still open ends with neither an event nor an error, its connection closed.
    loop.run(jobs->dispose());
    // Task two catches nothing, so an error ending its stream would be rethrown here and fail the
    // test.
    loop.run(two);
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(second, std::vector<std::string>{"log Rendering"});
    EXPECT_TRUE(
        server.waitForDisconnect(server.waitForRequest("/api/v1/video-jobs/2/events")->connectionID, 5s));
    // A stream asked for after the take-down ends at once, without a request.
    const std::size_t before = server.requestCount();
    // Uses the same, already disposed service. The outcome equals that of an empty stream, so the
    // unchanged request count is what shows that nothing was sent.
    Outcome later = run(*jobs);
    EXPECT_TRUE(later.events.empty());
    EXPECT_FALSE(later.error);
    EXPECT_EQ(server.requestCount(), before);
}
