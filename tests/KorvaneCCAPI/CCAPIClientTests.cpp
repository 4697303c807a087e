/*
 * Runs the HTTP client against a scripted server on the local machine and compares both what the
 * server received and how the call ended. The fixture holds the loop and the server; client()
 * makes a client for the server's port, and failureOf() runs one call to its end and turns a
 * CCAPIError into a value. Tests script the routes first and then run calls one after another, so
 * the recorded requests stand in call order. The log level is set by a static call, outside the
 * fixture, so the tests that raise it turn it off again themselves.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::HTTPTestServer;
using testing::RecordedRequest;
using testing::ScriptedResponse;

class CCAPIClientTest : public ::testing::Test {
protected:
    std::shared_ptr<CCAPIClient> client(std::optional<CCAPICredentials> credentials = std::nullopt) {
        return CCAPIClient::make(
            {.host = "127.0.0.1", .port = server.port(), .credentials = std::move(credentials)});
    }

    // The error a call ends in, or nothing.
    template <class F> std::optional<CCAPIError> failureOf(F call, std::chrono::milliseconds limit = 10s) {
        // Other exceptions pass through the run and fail the test, so nullopt means that the call
        // returned normally. The coroutine uses call by reference, which lives in this frame until
        // the run returns.
        return loop.run(
            [&]() -> Async<std::optional<CCAPIError>> {
                try {
                    co_await call();
                } catch (const CCAPIError& error) {
                    co_return error;
                }
                co_return std::nullopt;
            },
            limit);
    }

    TestLoop loop;
    HTTPTestServer server;
};

TEST(CCAPIClientBase, TheBaseNamesSchemeHostAndPortAlways) {
    // The port is written even where it is the default of the scheme, 443 for https and 80 for
    // http. An IPv6 address gets brackets so that its colons cannot be read as the port separator.
    EXPECT_EQ(CCAPIClient::make({.host = "192.168.1.2", .port = 8080})->baseURLString(),
              "http://192.168.1.2:8080");
    EXPECT_EQ(CCAPIClient::make({.host = "cam.local", .port = 443, .useTLS = true})->baseURLString(),
              "https://cam.local:443");
    EXPECT_EQ(CCAPIClient::make({.host = "::1", .port = 80})->baseURLString(), "http://[::1]:80");
}

TEST_F(CCAPIClientTest, EachSenderSendsItsMethodHeadersAndBody) {
    server.fallback([](const RecordedRequest&) { return ScriptedResponse::json(200, R"({"ok":1})"); });
    auto camera = client();
    OrderedJSON body = OrderedJSON::parse(R"({"value":"on"})");
    // This path starts with a slash and the next ones do not; the target checked below has exactly
    // one.
    EXPECT_EQ(failureOf([&] {
                  return camera->sendCommand(CCAPIHTTPMethod::put, "/ccapi/ver100/shooting/settings/av",
                                             {{"x", "1"}}, body);
              }),
              std::nullopt);
    EXPECT_EQ(failureOf([&] {
                  return camera->sendCommand(CCAPIHTTPMethod::delete_, "ccapi/ver100/contents/a.jpg");
              }),
              std::nullopt);
    // Both ends of the range count, so 0 to 1023 asks for 1,024 bytes. The server ignores it and
    // answers 200 with its whole body, which the client accepts.
    const auto bytes = loop.run([&] {
        return camera->getBytes("ccapi/ver100/contents/a.jpg", {}, CCAPIByteRange{0, 1023});
    });
    EXPECT_EQ(bytes.data, R"({"ok":1})");
    EXPECT_EQ(bytes.contentType, "application/json");
    loop.run([&] { return camera->getBytes("ccapi/ver100/contents/b.jpg"); });
    EXPECT_EQ(loop.run([&] { return camera->getData("ccapi/"); }), R"({"ok":1})");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].target, "/ccapi/ver100/shooting/settings/av?x=1");
    EXPECT_EQ(seen[0].header("Accept"), "application/json");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].body, R"({"value":"on"})");
    EXPECT_EQ(seen[1].method, "DELETE");
    EXPECT_EQ(seen[1].header("Accept"), "application/json");
    EXPECT_FALSE(seen[1].hasHeader("Content-Type"));
    EXPECT_EQ(seen[1].body, "");
    EXPECT_EQ(seen[2].header("Range"), "bytes=0-1023");
    EXPECT_FALSE(seen[2].hasHeader("Accept"));
    EXPECT_FALSE(seen[3].hasHeader("Range"));
    EXPECT_EQ(seen[4].target, "/ccapi/");
    for (const auto& request : seen) {
        EXPECT_FALSE(request.hasHeader("Accept-Encoding")) << request.target;
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.target;
    }
}

TEST_F(CCAPIClientTest, StatusesBecomeTheirErrorsAndRedirectsAreNotFollowed) {
    server.route("/204", ScriptedResponse{.status = 204});
    server.route("/416", ScriptedResponse::json(416, R"({"message":"range"})"));
    server.route("/302", ScriptedResponse{.status = 302, .headers = {{"Location", "/elsewhere"}}});
    auto camera = client();
    // A 204 is an error here although it lies in the 2xx range: sendCommand reports it as
    // http(204).
    EXPECT_EQ(failureOf([&] { return camera->sendCommand(CCAPIHTTPMethod::post, "204"); }),
              CCAPIError::http(204));
    EXPECT_EQ(failureOf([&] {
                  return camera->getBytes("416", {}, CCAPIByteRange{5, 9});
              }),
              CCAPIError::rangeNotSatisfiable("range"));
    // The redirect comes back as its status, and the empty request list for its target shows that
    // no second request went out.
    EXPECT_EQ(failureOf([&] { return camera->getData("302"); }), CCAPIError::http(302));
    EXPECT_TRUE(server.requests("/elsewhere").empty());
    EXPECT_EQ(failureOf([&] { return camera->getData("bad path"); }), CCAPIError::invalidRequest());
}

TEST_F(CCAPIClientTest, A401IsAnsweredTwiceAtMostAndTheChallengeSignsWhatFollows) {
    int refusals = 2; // then the camera lets the client in
    server.fallback([&](const RecordedRequest& request) {
        // An unsigned request is refused without using up a refusal, since the right side of the
        // || is then not evaluated. A signed one counts down first, so with refusals at 100 the
        // nonces run n99, n98, n97, a new one for each refusal.
        if (!request.hasHeader("Authorization") || refusals-- > 0) {
            return ScriptedResponse{
                .status = 401,
                .headers = {{"WWW-Authenticate", R"(Digest realm="Camera", nonce="n)" +
                                                     std::to_string(refusals) + R"(", qop="auth")"}}};
        }
        return ScriptedResponse::json(200, "{}");
    });
    CCAPILog::setLevel(CCAPILogLevel::debug);
    SystemLog::CapturingSink sink;
    auto camera = client(CCAPICredentials{"user", "pass"});
    refusals = 0;
    EXPECT_EQ(loop.run([&] { return camera->getData("ccapi/"); }), "{}");
    EXPECT_EQ(loop.run([&] { return camera->getData("ccapi/ver100/deviceinformation"); }), "{}");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].hasHeader("Authorization"));
    const auto second = CCAPIDigestChallenge::parameters(*seen[1].header("Authorization"));
    // nc counts the uses of one nonce in eight hex digits. The second call signs at once with the
    // challenge it already has, so it takes one request and raises the count to 2.
    EXPECT_EQ(second.at("nc"), "00000001");
    EXPECT_EQ(second.at("uri"), "/ccapi/");
    const auto third = CCAPIDigestChallenge::parameters(*seen[2].header("Authorization"));
    EXPECT_EQ(third.at("nc"), "00000002");
    EXPECT_EQ(third.at("uri"), "/ccapi/ver100/deviceinformation");

    // A camera that keeps refusing: three sends, then unauthorized.
    refusals = 100;
    // The first of the three sends is already signed with the old challenge; two answers to new
    // challenges follow, which makes 3 + 3 = 6 requests in all.
    EXPECT_EQ(failureOf([&] { return camera->getData("ccapi/"); }), CCAPIError::unauthorized());
    EXPECT_EQ(server.requests().size(), 6u);
    CCAPILog::setLevel(CCAPILogLevel::off);
    std::vector<std::string> digestLines;
    for (const auto& entry : sink.entries()) {
        if (entry.category == "auth") {
            digestLines.push_back(entry.text);
        }
    }
    // The first line belongs to the first call, the other two to the refused one, whose attempts
    // count from 1 again.
    EXPECT_EQ(digestLines,
              (std::vector<std::string>{
                  "401 \u2192 answer Digest challenge attempt=1 credentials=true parsedChallenge=true",
                  "401 \u2192 answer Digest challenge attempt=1 credentials=true parsedChallenge=true",
                  "401 \u2192 answer Digest challenge attempt=2 credentials=true parsedChallenge=true"}));

    // Without credentials: one send, unauthorized.
    auto anonymous = client();
    EXPECT_EQ(failureOf([&] { return anonymous->getData("ccapi/"); }), CCAPIError::unauthorized());
    EXPECT_EQ(server.requests().size(), 7u);
}

TEST_F(CCAPIClientTest, ADownloadReplacesOnlyARegularFileOnceTheAnswerIsASuccess) {
    // Two full pieces and a rest of 10 bytes, so the body does not fit one piece and ends on a
    // short one.
    const std::string body(CCAPIClient::downloadPieceSize * 2 + 10, 'x');
    server.route("/file", ScriptedResponse::text(200, body));
    server.route("/empty", ScriptedResponse::text(200, ""));
    server.route("/missing", ScriptedResponse::json(404, R"({"message":"No such file"})"));
    testing::TemporaryDirectory temporary;
    const std::filesystem::path folder = temporary.path();
    const auto destination = folder / "photo.jpg";
    testing::writeText(destination.string(), "kept");
    auto camera = client();

    // The refusal comes first, while the file still holds its old text: emptying the destination
    // before the status is known would lose that text.
    EXPECT_EQ(failureOf([&] { return camera->download("missing", {}, destination); }),
              CCAPIError::notActivated("No such file"));
    EXPECT_EQ(testing::readText(destination.string()), "kept");
    EXPECT_EQ(failureOf([&] { return camera->download("file", {}, destination); }), std::nullopt);
    EXPECT_EQ(testing::readText(destination.string()), body);
    EXPECT_EQ(failureOf([&] { return camera->download("empty", {}, destination); }), std::nullopt);
    EXPECT_EQ(std::filesystem::file_size(destination), 0u);

    // Never a folder removed, never a link followed.
    const auto inner = folder / "inner";
    std::filesystem::create_directory(inner);
    // The path inner/.. names the folder itself, which is not a regular file. The exception type
    // is left open, so this goes through loop.run and not failureOf.
    EXPECT_THROW(loop.run([&] { return camera->download("file", {}, inner / ".."); }), std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(inner));
    const auto target = folder / "target.txt";
    testing::writeText(target.string(), "untouched");
    std::filesystem::create_symlink(target, folder / "link.jpg");
    // Writing through the link would change target.txt, so the call must throw and leave the
    // target's text alone.
    EXPECT_THROW(loop.run([&] { return camera->download("file", {}, folder / "link.jpg"); }), std::exception);
    EXPECT_EQ(testing::readText(target.string()), "untouched");
}

TEST_F(CCAPIClientTest, AnUnsuccessfulStreamGivesTheStartOfItsBody) {
    server.route("/busy", ScriptedResponse::text(503, std::string(10'000, 'b')));
    server.route("/ok", ScriptedResponse::text(200, "all of it"));
    auto camera = client();
    // errorBody returns the first 4,096 of the 10,000 bytes, so a long refusal does not come back
    // in full.
    const auto busy = loop.run([&]() -> Async<std::string> {
        auto answer = co_await camera->performStreaming(CCAPIHTTPMethod::get, "busy");
        co_return co_await CCAPIClient::errorBody(answer);
    });
    EXPECT_EQ(busy, std::string(4'096, 'b'));
    const auto ok = loop.run([&]() -> Async<std::pair<std::string, std::string>> {
        auto answer = co_await camera->performStreaming(CCAPIHTTPMethod::get, "ok");
        // On a success errorBody returns an empty text and must leave the body unread, or readAll
        // would miss its start.
        std::string error = co_await CCAPIClient::errorBody(answer);
        co_return std::pair{error, co_await answer.body->readAll()};
    });
    EXPECT_EQ(ok.first, "");
    EXPECT_EQ(ok.second, "all of it");
}

TEST_F(CCAPIClientTest, SilenceEndsAnExchangeAfterItsIntervalAndARefusedPortIsNotReachable) {
    server.route("/slow", ScriptedResponse{.status = 200, .body = "{}", .delay = 1500ms});
    server.route("/silent", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    auto camera = client();
    // The answer takes 1.5 s, inside the interval of 2 s, so a slow camera is not taken for a
    // silent one.
    EXPECT_EQ(failureOf([&] { return camera->getJSON("slow", {}, 2s); }), std::nullopt);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { return camera->getJSON("silent", {}, 2s); }), CCAPIError::notReachable());
    // Rules out an early failure of another kind, which could end in notReachable as well.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);

    auto switchedOff = CCAPIClient::make({.host = "127.0.0.1", .port = 1});
    EXPECT_EQ(failureOf([&] { return switchedOff->getData("ccapi/"); }), CCAPIError::notReachable());
}

// The camera answered, but with more than the client takes: a body beyond the limit of a whole
// answer, or a challenge whose nonce alone is a megabyte. Said as such, never as a camera that
// could not be reached (which would also send the connect to its fallback port).
TEST_F(CCAPIClientTest, AnAnswerOverTheSizeLimitOrAHugeNonceIsTooLargeNotUnreachable) {
    const std::string challenge =
        "Digest realm=\"Camera\", nonce=\"" + std::string(1 << 20, 'n') + "\", qop=\"auth\"";
    server.route("/big", ScriptedResponse{.headers = {{"Content-Type", "application/json"}},
                                          .generatedBodySize = HTTPRequest::defaultMaximumBodySize + 1});
    server.route("/nonce", ScriptedResponse{.status = 401, .headers = {{"WWW-Authenticate", challenge}}});
    auto camera = client(CCAPICredentials{.username = "camera", .password = "camera"});
    // The calls return different types, so each is wrapped in a coroutine that awaits the result
    // and drops it; that lets them share one table.
    const struct {
        const char* name;
        std::function<Async<void>()> call;
    } cases[] = {
        {"a JSON answer of more than 16 MiB", [&]() -> Async<void> { co_await camera->getData("big"); }},
        {"a command's answer of more than 16 MiB",
         [&]() -> Async<void> { co_await camera->sendCommand(CCAPIHTTPMethod::post, "big"); }},
        {"a challenge with a nonce of 1 MiB", [&]() -> Async<void> { co_await camera->getData("nonce"); }},
        {"a stream's challenge with a nonce of 1 MiB",
         [&]() -> Async<void> { co_await camera->performStreaming(CCAPIHTTPMethod::get, "nonce"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.call), CCAPIError::answerTooLarge());
    }
}

// Cancelling a request is its caller's doing, not a camera out of reach: the cancellation comes
// back as it went in, whether the camera had still to answer or its refusal was being read, and
// no failure is logged for it.
TEST_F(CCAPIClientTest, ACancelledRequestEndsInItsCancellationNotInAnUnreachableCamera) {
    // The level has to let errors through, or the empty log checked at the end would prove
    // nothing.
    CCAPILog::setLevel(CCAPILogLevel::error);
    SystemLog::CapturingSink sink;
    server.route("/silent", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    // Sends the head and the start of a body and then keeps the connection open, so errorBody is
    // still waiting when the cancel comes.
    server.route("/refusing", ScriptedResponse{.status = 503,
                                               .stream = {testing::StreamStep{"the start of why"}},
                                               .ending = ScriptedResponse::Ending::holdOpen});
    auto camera = client();
    bool answered = false;
    struct Case {
        std::string_view name;
        std::string path;
        std::function<Async<void>()> call;
        bool waitForHead = false;
    } cases[] = {
        {"a whole answer", "/silent", [&]() -> Async<void> { co_await camera->getData("silent"); }},
        {"a streamed answer", "/silent",
         [&]() -> Async<void> { co_await camera->performStreaming(CCAPIHTTPMethod::get, "silent"); }},
        {"the body of a refusal", "/refusing",
         [&]() -> Async<void> {
             auto answer = co_await camera->performStreaming(CCAPIHTTPMethod::get, "refusing");
             answered = true;
             co_await CCAPIClient::errorBody(answer);
         },
         true},
    };
    std::size_t silentSeen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answered = false;
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine
        // frame, so the table has to outlive the spawned task.
        auto task = spawn(loop, c.call);
        loop.runUntilIdle();
        // Two cases ask for /silent. The index is 0 for the first and 1 for the second, which
        // would otherwise be satisfied by the first one's request and cancel before its own had
        // arrived.
        ASSERT_TRUE(server.waitForRequest(c.path, c.path == "/silent" ? silentSeen++ : 0));
        // answered is set right before errorBody is awaited, so from here on the cancel hits the
        // reading of the body, not the wait for the head.
        if (c.waitForHead) {
            ASSERT_TRUE(loop.runUntil([&] { return answered; }, 10s));
        }
        task.cancel();
        EXPECT_THROW(loop.run(task, 10s), CancellationError);
    }
    CCAPILog::setLevel(CCAPILogLevel::off);
    for (const auto& entry : sink.entries()) {
        ADD_FAILURE() << "logged for a cancelled request: " << entry.text;
    }
}

TEST(CCAPIClientTLS, TheFirstCertificateIsTrustedAndAnotherIsRefusedBeforeAnyRequest) {
    TestLoop loop;
    HTTPTestServer camera({.tls = true});
    camera.route("/ccapi/", ScriptedResponse::json(200, "{}"));
    auto first = CCAPIClient::make({.host = "127.0.0.1", .port = camera.port(), .useTLS = true});
    EXPECT_EQ(loop.run([&] { return first->getData("ccapi/"); }), "{}");
    const auto pin = first->trustRecord().certificateSHA256;
    // Without a pin the second client would take the other certificate as a first one, just as
    // this client did, and the test would show nothing.
    ASSERT_TRUE(pin);

    HTTPTestServer impostor({.tls = true});
    impostor.route("/ccapi/", ScriptedResponse::json(200, "{}"));
    auto fooled = CCAPIClient::make(
        {.host = "127.0.0.1", .port = impostor.port(), .useTLS = true, .certificateSHA256 = pin});
    const auto failure = loop.run([&]() -> Async<std::optional<CCAPIError>> {
        try {
            co_await fooled->getData("ccapi/");
        } catch (const CCAPIError& error) {
            co_return error;
        }
        co_return std::nullopt;
    });
    EXPECT_EQ(failure, CCAPIError::notReachable());
    // A count of zero shows that the connection ended before any HTTP request reached the other
    // server.
    EXPECT_EQ(impostor.requestCount(), 0u);
}

} // namespace
} // namespace korvane
