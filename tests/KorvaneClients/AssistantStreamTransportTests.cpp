/*
 * Runs the streaming transport against a local server that sends scripted pieces of a body. A test
 * registers a route, opens a POST to it and pulls pieces with next until it gives nullopt or
 * throws. Steps that name a gate wait until the test opens it, which lets a test fix the order of
 * reading and sending. Between them the tests cover how the body is cut, delivery while the
 * connection stays open, and how a transfer ends through the consumer or a broken connection.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/rest/AssistantStreamTransport.h"
#include "Networking/URLError.h"
#include "testing/HTTPTestServer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;
using korvane::testing::StreamStep;

namespace {

HTTPRequest post(std::string url) {
    HTTPRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::string("{}");
    return request;
}

struct StreamTransportTest : ::testing::Test {
    TestLoop loop;
    HTTPTestServer server;
    URLSessionAssistantStreamTransport transport{URLSessionAssistantStreamTransport::makeSession()};

    // Collects the pieces until the body ends, blocking the test on the loop meanwhile. The opened
    // value has to stay alive during the reading, since dropping its body ends the transfer.
    std::vector<std::string> readAll(const std::string& path) {
        return loop.run([&]() -> Async<std::vector<std::string>> {
            auto opened = co_await transport.open(post(server.url(path)));
            std::vector<std::string> pieces;
            while (auto piece = co_await opened.body.next()) {
                pieces.push_back(*piece);
            }
            co_return pieces;
        });
    }
};

} // namespace

// Pieces hold whole lines, as many as have come, up to the chunk limit; a longer line comes in
// pieces of the limit. How the lines fall into pieces depends on how the bytes arrived.
TEST_F(StreamTransportTest, CutsTheBodyAtLineFeedsAndAtTheChunkLimit) {
    // At 40,000 bytes this line exceeds the chunk limit of 16,384 twice over: it is cut into
    // 16,384 + 16,384 + 7,232.
    const std::string longLine(40'000, 'x');
    std::string comments;
    // The line has 13 bytes, so the loop stops after 7,693 of them, at 100,009 bytes.
    while (comments.size() < 100'000) {
        comments += ": keep-alive\n";
    }
    struct Case {
        const char* name;
        std::vector<StreamStep> steps;
        std::vector<std::string> pieces; // when they do not depend on the arrivals
    };
    const std::vector<Case> cases = {
        {"a line and a rest", {{"a\nb"}}, {"a\n", "b"}},
        {"an empty body", {}, {}},
        {"no line feed at all",
         {{longLine}},
         {longLine.substr(0, 16384), longLine.substr(16384, 16384), longLine.substr(32768)}},
        {"lines split across arrivals", {{"da"}, {"ta: 1\n\nda"}, {"ta: 2\n"}}, {}},
        {"a long line between short ones", {{"a\n" + longLine + "\nb\n"}}, {}},
        {"a great many short lines", {{comments}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the table gives each case its own route: /0, /1 and so on.
        const std::string path = "/" + std::to_string(&c - cases.data());
        server.route(path, ScriptedResponse{.stream = c.steps});
        const std::vector<std::string> pieces = readAll(path);
        // Empty pieces mean that the cut depends on the arrivals, except in the row without steps,
        // where an empty result is itself the expectation.
        if (!c.pieces.empty() || c.steps.empty()) {
            EXPECT_EQ(pieces, c.pieces);
        }
        std::string whole, sent;
        for (const StreamStep& step : c.steps) {
            sent += step.data;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            whole += pieces[i];
            EXPECT_LE(pieces[i].size(), 16384u);
            // The last piece is exempt, since a body may end in the middle of a line.
            if (i + 1 < pieces.size()) {
                EXPECT_TRUE(pieces[i].ends_with('\n') || pieces[i].size() == 16384) << i;
            }
        }
        EXPECT_EQ(whole, sent);
        // Thousands of comment lines come in a few pieces.
        if (c.steps.size() == 1 && c.steps.front().data == comments) {
            // For 100,009 bytes this allows 6 + 3 = 9 pieces, far fewer than one for each line.
            // The 3 leaves room for pieces cut short by the way the bytes arrived.
            EXPECT_LE(pieces.size(), comments.size() / 16384 + 3);
        }
    }
}

TEST_F(StreamTransportTest, HandsOverALineWhileTheBodyIsHeldOpenAndTheStatusUnjudged) {
    // The second step waits for a gate that is not opened, so the first line has to be delivered
    // while more of the body is outstanding. A 402 is returned by open as an ordinary response;
    // judging it is left to the caller.
    server.route("/open", ScriptedResponse{.status = 402,
                                           .headers = {{"X-Trace-ID", "t-1"}},
                                           .stream = {{"data: 1\n"}, {"more", "never"}},
                                           .ending = ScriptedResponse::Ending::holdOpen});
    std::string first;
    // Spawned rather than run, because this coroutine does not finish until it is cancelled.
    auto task = spawn(loop, [&]() -> Async<void> {
        auto opened = co_await transport.open(post(server.url("/open")));
        EXPECT_EQ(opened.response.status, 402);
        EXPECT_EQ(opened.response.headers.value("X-Trace-ID"), "t-1");
        first = (co_await opened.body.next()).value();
        co_await opened.body.next(); // waits for what never comes
    });
    ASSERT_TRUE(loop.runUntil([&] { return !first.empty(); }));
    EXPECT_EQ(first, "data: 1\n");
    EXPECT_TRUE(server.disconnects().empty());
    // The task is suspended in its second next by now, and the cancellation has to surface there
    // as an exception.
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
}

TEST_F(StreamTransportTest, AConsumerThatLeavesEndsTheTransferAtOnce) {
    // The consumer can let the body go out of scope, have its task cancelled while waiting in
    // next, or cancel the body itself.
    enum class Leaving { dropsTheBody, isCancelled, cancelsTheBody };
    for (Leaving leaving : {Leaving::dropsTheBody, Leaving::isCancelled, Leaving::cancelsTheBody}) {
        const std::string path = "/leave" + std::to_string(static_cast<int>(leaving));
        server.route(path, ScriptedResponse{.stream = {{"data: 1\n"}, {"data: 2\n", "never"}},
                                            .ending = ScriptedResponse::Ending::holdOpen});
        bool read = false;
        auto task = spawn(loop, [&]() -> Async<void> {
            auto opened = co_await transport.open(post(server.url(path)));
            read = (co_await opened.body.next()).has_value();
            if (leaving == Leaving::isCancelled) {
                co_await opened.body.next();
            } else if (leaving == Leaving::cancelsTheBody) {
                opened.body.cancel();
                // After its own cancel the body reads as ended and does not throw, unlike in a
                // cancelled task.
                EXPECT_EQ(co_await opened.body.next(), std::nullopt);
            }
        });
        ASSERT_TRUE(loop.runUntil([&] { return read; }));
        if (leaving == Leaving::isCancelled) {
            task.cancel();
            EXPECT_THROW(loop.run(task), CancellationError);
        } else {
            loop.run(task);
        }
        // The server holds the connection open by itself, so a disconnect within the two seconds
        // must come from the client.
        EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest(path)->connectionID, 2s))
            << static_cast<int>(leaving);
    }
}

TEST_F(StreamTransportTest, AFailureMidwayEndsTheBodyWithTheErrorAfterTheWholeLines) {
    // The reset waits until the line has been read: a reset discards what the server has not sent yet.
    server.route("/cut", ScriptedResponse{.stream = {{"data: 1\nda"}, {"ta", "cut"}},
                                          .ending = ScriptedResponse::Ending::closeAbruptly});
    std::vector<std::string> pieces;
    bool failed = false;
    loop.run([&]() -> Async<void> {
        auto opened = co_await transport.open(post(server.url("/cut")));
        try {
            while (auto piece = co_await opened.body.next()) {
                pieces.push_back(*piece);
                // Opening the gate after the first piece lets the server send the rest and cut the
                // connection, so the line is certain to have been read before that.
                server.openGate("cut");
            }
        } catch (const URLError&) {
            failed = true;
        }
    });
    // The unfinished second line is discarded when the transfer fails. After an orderly end such a
    // rest is delivered, as with the b in the cutting test.
    EXPECT_EQ(pieces, (std::vector<std::string>{"data: 1\n"}));
    EXPECT_TRUE(failed);
}
