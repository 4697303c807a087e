/*
 * Runs the four stream readers against a local HTTP server whose scripted answers send bytes in
 * steps, wait at gates, and then end, fall silent or break off. Each typed stream is wrapped in a
 * Reader that turns its elements into text, so a single table of cases can compare them as
 * strings. The fixture's next() drives one pull on the test loop and reports an element, a
 * failure, or neither when the stream has ended cleanly. The server's records of requests and
 * disconnects then show what went over the wire and when the connection was let go.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/streams/CCAPIStreamReaders.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "Networking/URLError.h"
#include "ParserFeeds.h"
#include "testing/HTTPTestServer.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::bytes;
using testing::framedUnit;
using testing::HTTPTestServer;
using testing::ScriptedResponse;
using testing::StreamStep;
using Ending = ScriptedResponse::Ending;

// Every reader's elements as text, so that one table drives all four.
std::string text(const std::vector<std::uint8_t>& data) {
    return {data.begin(), data.end()};
}
std::string text(const std::string& data) {
    return data;
}
// Type and payload joined by a colon, so a unit of type 2 holding {} reads "2:{}".
std::string text(const CCAPIBinaryUnitParser::Unit& unit) {
    return std::to_string(unit.type) + ":" + text(unit.payload);
}
std::string text(const std::vector<std::string>& items) {
    std::string joined;
    for (const auto& item : items) {
        // The comma goes in only once something has been joined: a/1.jpg and a/2.jpg give
        // "a/1.jpg,a/2.jpg", and an empty list gives an empty string.
        joined += (joined.empty() ? "" : ",") + item;
    }
    return joined;
}

// Takes the shared pointer by value so that the coroutine's own frame keeps the stream alive while
// it is suspended, even if the Reader is dropped meanwhile. The end of the stream becomes nullopt;
// an error passes through to whoever awaits.
template <class T> Async<std::optional<std::string>> pull(std::shared_ptr<ThrowingStream<T>> stream) {
    auto element = co_await stream->next();
    if (!element) {
        co_return std::nullopt;
    }
    co_return text(*element);
}

// A reader's stream behind one face; letting go of `next` lets go of the stream.
struct Reader {
    std::function<Async<std::optional<std::string>>()> next;
};
template <class T> Reader erase(ThrowingStream<T> stream) {
    // std::function accepts only copyable callables, and a lambda holding a shared pointer is
    // copyable whatever the stream itself allows. Copies of a Reader therefore share one stream
    // and one position in it.
    auto shared = std::make_shared<ThrowingStream<T>>(std::move(stream));
    return {[shared] { return pull(shared); }};
}

using Open = std::function<Reader(std::shared_ptr<CCAPIClient>, std::string, std::vector<CCAPIQueryItem>)>;

// One reader, two elements as the camera sends them and as the consumer receives them.
struct ReaderCase {
    std::string name;
    Open open;
    // The Accept header the request must carry; nullopt means it must carry none.
    std::optional<std::string> accept;
    // The bytes on the wire. The test cuts `first` after its third byte, so it must not be shorter
    // than that.
    std::string first, second;
    std::string firstElement, secondElement;
};

std::vector<ReaderCase> readerCases() {
    // The segment FF E0 has length 00 04, which counts its own two bytes, so the first FF D9 is
    // segment data and only the second ends the image. A parser stopping at the first FF D9 would
    // return 8 of the 10 bytes.
    const std::string frameA = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xFF, 0xD9, 0xFF, 0xD9});
    // The shortest frame used here: a start marker followed directly by an end marker.
    const std::string frameB = bytes({0xFF, 0xD8, 0xFF, 0xD9});
    return {
        {"jpeg",
         [](auto client, auto path, auto query) {
             // The hundred t's and the word "junk" lie outside the markers, so they must not show
             // up in either element.
             return erase(streamJPEGFrames(std::move(client), std::move(path), std::move(query)));
         },
         std::nullopt, std::string(100, 't') + frameA, "junk" + frameB, frameA, frameB},
        {"multipart",
         [](auto client, auto path, auto query) {
             // The next delimiter comes only with the second piece, so the first part has to be
             // delivered on the strength of its Content-Length of 5 alone.
             return erase(streamMultipart(std::move(client), std::move(path), std::move(query)));
         },
         "multipart/x-mixed-replace", "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 5\r\n\r\nAAAAA",
         "\r\n--frame\r\nContent-Length: 3\r\n\r\nBBB\r\n", "AAAAA", "BBB"},
        {"binary units",
         [](auto client, auto path, auto query) {
             // The "xx" before the second unit belongs to no unit; the reader has to skip it to
             // find the next one.
             return erase(streamBinaryUnits(std::move(client), std::move(path), std::move(query)));
         },
         "application/octet-stream", framedUnit(0, "picture"), "xx" + framedUnit(2, R"({"event":1})"),
         "0:picture", R"(2:{"event":1})"},
        {"chunked list",
         [](auto client, auto path, auto query) {
             // The lists sit under different keys, "url" and "path", and a space precedes the
             // second object; both must come out as plain lists.
             return erase(streamChunkedList(std::move(client), std::move(path), std::move(query)));
         },
         "application/octet-stream", R"({"url":["a/1.jpg","a/2.jpg"]})", R"( {"path":["b/3.jpg"]})",
         "a/1.jpg,a/2.jpg", "b/3.jpg"},
    };
}

class CCAPIStreamReaderTest : public ::testing::Test {
protected:
    // Builds a new client on each call, so no test case inherits a connection from the one before.
    std::shared_ptr<CCAPIClient> client() {
        return CCAPIClient::make({.host = "127.0.0.1", .port = server.port()});
    }

    // What the consumer receives next, or the error the stream ends with.
    struct Outcome {
        // Empty together with `failure` when the stream has ended without an error.
        std::optional<std::string> element;
        std::exception_ptr failure;
    };
    // Asks the task for its failure first, allowing ten seconds, and takes the element only if
    // there was none. The lambda refers to the caller's reader, which must therefore outlive the
    // pull.
    Outcome next(Reader& reader) {
        auto task = spawn(loop, [&reader] { return reader.next(); });
        if (auto failure = loop.failure(task, 10s)) {
            return {std::nullopt, failure};
        }
        return {loop.run(task), nullptr};
    }
    // Gives nullopt both when nothing failed and when the failure is of another type, so comparing
    // the result with an expected error fails in either case.
    std::optional<CCAPIError> cameraFailure(const Outcome& outcome) {
        if (!outcome.failure) {
            return std::nullopt;
        }
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const CCAPIError& error) {
            return error;
        } catch (...) {
            return std::nullopt;
        }
    }
    // Waits for the request to reach the server. If none comes, the expectation is recorded as
    // failed and 0 is returned, so that the caller goes on without reading an empty optional.
    std::uint64_t connectionOf(std::string_view path) {
        auto request = server.waitForRequest(path);
        EXPECT_TRUE(request) << path;
        return request ? request->connectionID : 0;
    }

    TestLoop loop;
    HTTPTestServer server;
};

TEST_F(CCAPIStreamReaderTest, ElementsArriveWithTheirBytesAndALeavingConsumerClosesTheConnection) {
    for (const auto& row : readerCases()) {
        SCOPED_TRACE(row.name);
        // The request count makes the path differ from row to row, so requests(path).at(0) below
        // is this row's own. The same string names the gate.
        const std::string path = "/" + std::to_string(server.requestCount()) + "/stream";
        // The first element comes in two pieces; the second waits for a gate, and then the camera
        // stays silent without ending the answer.
        server.route(path, ScriptedResponse{.status = 200,
                                            .stream = {StreamStep{row.first.substr(0, 3)},
                                                       StreamStep{row.first.substr(3)},
                                                       StreamStep{.data = row.second, .gate = path}},
                                            .ending = Ending::holdOpen});
        // The client takes its path without the leading slash, while the server routes and records
        // it with one.
        Reader reader = row.open(client(), path.substr(1), {{"kind", "both"}});
        // The gate is still closed here, so this passes only if the reader hands over an element
        // without waiting for later bytes.
        EXPECT_EQ(next(reader).element, row.firstElement);
        server.openGate(path);
        EXPECT_EQ(next(reader).element, row.secondElement);

        const auto request = server.requests(path).at(0);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, path + "?kind=both");
        EXPECT_EQ(request.header("Accept"), row.accept);
        // Still connected at this point, which ties the disconnect awaited below to the reader
        // being dropped.
        EXPECT_EQ(std::ranges::count(server.disconnects(), request.connectionID), 0);

        // Both pulls have finished, so this releases the last hold on the stream.
        reader = {};
        EXPECT_TRUE(server.waitForDisconnect(request.connectionID, 10s));
    }
}

TEST_F(CCAPIStreamReaderTest, ACancelledConsumerClosesTheConnection) {
    server.route("/events", ScriptedResponse{.status = 200,
                                             .stream = {StreamStep{framedUnit(2, "{}")}},
                                             .ending = Ending::holdOpen});
    // A timeout of a whole day keeps silence from ending the stream; only the cancellation can.
    Reader reader = erase(streamBinaryUnits(client(), "events", {}, 86'400s));
    EXPECT_EQ(next(reader).element, "2:{}");
    auto waiting = spawn(loop, [&reader] { return reader.next(); });
    const auto connection = connectionOf("/events");
    // Lets the pull start and settle into waiting, so that the cancellation meets a consumer that
    // is really suspended.
    loop.runUntilIdle();
    waiting.cancel();
    // The consumer that left sees the stream end.
    EXPECT_EQ(loop.run(waiting, 10s), std::nullopt);
    EXPECT_TRUE(server.waitForDisconnect(connection, 10s));
}

TEST_F(CCAPIStreamReaderTest, AnUnsuccessfulAnswerFailsWithItsErrorAfterAtMostItsFirst4096Bytes) {
    const std::string busy = R"({"message":"Device busy"})";
    server.route("/busy", ScriptedResponse{.status = 503,
                                           .headers = {{"Content-Type", "application/json"}},
                                           .stream = {StreamStep{busy}}});
    // 5,000 bytes and then silence: the reader must not wait for the rest.
    server.route("/long", ScriptedResponse{.status = 500,
                                           .stream = {StreamStep{std::string(5'000, 'x')}},
                                           .ending = Ending::holdOpen});
    // Picks rows by position: multipart, binary units and chunked list. Reordering readerCases()
    // changes what is tested here and in the two later picks.
    for (auto open : {readerCases()[1].open, readerCases()[2].open, readerCases()[3].open}) {
        Reader reader = open(client(), "busy", {});
        EXPECT_EQ(cameraFailure(next(reader)), CCAPIError::pairingRequired("Device busy"));
    }
    Reader reader = readerCases()[2].open(client(), "long", {});
    const auto outcome = next(reader);
    EXPECT_EQ(outcome.element, std::nullopt);
    EXPECT_EQ(cameraFailure(outcome), CCAPIError::serverError());
    // The unread rest is let go of: the connection closes though the consumer still holds the stream.
    EXPECT_TRUE(server.waitForDisconnect(connectionOf("/long"), 10s));
    // An ended stream stays ended.
    EXPECT_EQ(next(reader).element, std::nullopt);

    // A space in the path makes the request impossible to build. Opening the stream still
    // succeeds, and the error arrives with the first pull.
    Reader unbuildable = readerCases()[0].open(client(), "bad path", {});
    EXPECT_EQ(cameraFailure(next(unbuildable)), CCAPIError::invalidRequest());
}

TEST_F(CCAPIStreamReaderTest, AListingObjectWithAMessageOrThatDoesNotDecodeEndsTheListing) {
    // The first step packs two objects together and must give two elements. The listing with 3.jpg
    // follows the error object and must never be delivered.
    server.route("/message", ScriptedResponse{.status = 200,
                                              .stream = {StreamStep{R"({"url":["1.jpg"]}{"url":["2.jpg"]})"},
                                                         StreamStep{.data = R"({"message":"Card error"})",
                                                                    .gate = "message"},
                                                         StreamStep{R"({"url":["3.jpg"]})"}},
                                              .ending = Ending::holdOpen});
    Reader listing = erase(streamChunkedList(client(), "message"));
    EXPECT_EQ(next(listing).element, "1.jpg");
    EXPECT_EQ(next(listing).element, "2.jpg");
    server.openGate("message");
    EXPECT_EQ(cameraFailure(next(listing)), CCAPIError::serverError("Card error"));
    EXPECT_EQ(next(listing).element, std::nullopt);
    EXPECT_TRUE(server.waitForDisconnect(connectionOf("/message"), 10s));

    // {"url":7} is valid JSON with a number where a list belongs. The good object right behind it,
    // in the same step, must be dropped as well.
    server.route("/number", ScriptedResponse{.status = 200,
                                             .stream = {StreamStep{R"({"url":["1.jpg"]})"},
                                                        StreamStep{R"({"url":7}{"url":["2.jpg"]})"}}});
    Reader undecodable = erase(streamChunkedList(client(), "number"));
    EXPECT_EQ(next(undecodable).element, "1.jpg");
    const auto failure = cameraFailure(next(undecodable));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), CCAPIError::Kind::decoding);
    EXPECT_EQ(next(undecodable).element, std::nullopt);
}

TEST_F(CCAPIStreamReaderTest, AnAnswerThatEndsOrBreaksInsideAnImageYieldsNoPartOfIt) {
    const std::string whole = bytes({0xFF, 0xD8, 0xFF, 0xD9});
    // The segment length 00 10 promises 16 bytes including its own two, so 14 should follow, but
    // only one does.
    const std::string half = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x01});
    server.route("/ends", ScriptedResponse{.status = 200, .stream = {StreamStep{whole}, StreamStep{half}}});
    server.route("/breaks",
                 ScriptedResponse{.status = 200,
                                  .stream = {StreamStep{whole}, StreamStep{.data = half, .gate = "cut"}},
                                  .ending = Ending::closeAbruptly});
    Reader ends = erase(streamJPEGFrames(client(), "ends"));
    EXPECT_EQ(next(ends).element, whole);
    const auto end = next(ends);
    EXPECT_EQ(end.element, std::nullopt);
    EXPECT_FALSE(end.failure);

    Reader breaks = erase(streamJPEGFrames(client(), "breaks"));
    EXPECT_EQ(next(breaks).element, whole);
    // The cut waits for the gate so that the whole frame has been consumed before the connection
    // breaks.
    server.openGate("cut");
    const auto broken = next(breaks);
    EXPECT_EQ(broken.element, std::nullopt);
    ASSERT_TRUE(broken.failure);
    // A broken connection surfaces as a URLError, whereas an unsuccessful answer from the camera
    // gives a CCAPIError.
    EXPECT_THROW(std::rethrow_exception(broken.failure), URLError);
}

TEST_F(CCAPIStreamReaderTest, TheTimeoutOfABinaryUnitStreamIsItsIntervalOfSilence) {
    server.route("/quiet", ScriptedResponse{.status = 200,
                                            .stream = {StreamStep{framedUnit(1, "{}")}},
                                            .ending = Ending::holdOpen});
    // Two seconds stays well below the ten that next() allows, so the stream's own timeout is the
    // one that fires.
    Reader reader = erase(streamBinaryUnits(client(), "quiet", {}, 2s));
    EXPECT_EQ(next(reader).element, "1:{}");
    const auto silence = next(reader);
    ASSERT_TRUE(silence.failure);
    try {
        std::rethrow_exception(silence.failure);
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::Code::timedOut);
    } catch (...) {
        ADD_FAILURE() << "not a URLError";
    }
}

} // namespace
} // namespace korvane
