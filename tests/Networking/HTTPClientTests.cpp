/*
 * Drives the HTTP client against a scripted local server, and separately checks URL parsing and
 * resolving. The HTTP tests mostly follow one path: a route is registered, a coroutine runs on the
 * test loop and writes its findings into locals captured by reference, and the locals are checked
 * once the loop returns. Many then look up the connection that carried the request and wait for
 * the server to see it drop, so that giving up on a body is proved at the server's end too. A
 * route has to be registered before its request is sent.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "Crypto/Crypto.h"
#include "Networking/HTTPClient.h"
#include "Networking/URLComponents.h"
#include "Networking/URLError.h"
#include "testing/ChildProcess.h"
#include "testing/HTTPTestServer.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;

namespace {

// Sets nothing but the address. Limits and timeouts keep their defaults, so a test that depends on
// a particular one must set it on the returned request.
HTTPRequest get(std::string url) {
    HTTPRequest r;
    r.url = std::move(url);
    return r;
}

} // namespace

// The second and third parts wait behind gates that the reader opens only once it holds the whole
// previous part. A client that withheld bytes until more arrived would leave the reader waiting
// for a gate that only the reader opens.
TEST(HTTPClient, StreamsThreeFlushesAsSeparateChunksWhileTheServerHoldsOn) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    std::string a(12000, 'a'), b(13000, 'b'), c(15000, 'c');
    server.route("/stream", ScriptedResponse{.stream = {{a}, {b, "b"}, {c, "c"}},
                                             .ending = ScriptedResponse::Ending::holdOpen});
    bool heldOpen = false;
    auto received = loop.run([&]() -> Async<std::vector<std::string>> {
        auto response = co_await client.send(get(server.url("/stream")));
        std::vector<std::string> pieces;
        // The two lists run in step: sizes[i] is how much to collect and gates[i] is what to open
        // afterwards. Once the 12000 bytes of a are in, gate "b" lets the 13000 bytes of b go.
        // After the last part no gate is left to open.
        const std::vector<std::size_t> sizes{a.size(), b.size(), c.size()};
        const std::vector<std::string> gates{"b", "c", ""};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            std::string piece;
            // One flush may arrive as several chunks, so they are joined up to the expected
            // length. Bytes of the next part cannot be mixed in, because its gate is still closed.
            while (piece.size() < sizes[i]) {
                std::optional<std::string> chunk = co_await response.nextChunk();
                // value() throws when there is no chunk, so a body that ends early fails the test
                // instead of looping for ever.
                piece += chunk.value();
            }
            pieces.push_back(piece);
            if (!gates[i].empty()) {
                server.openGate(gates[i]);
            }
        }
        // Read while the response is still alive. After the coroutine returns, the response is
        // gone and a disconnect could be the client's own doing.
        heldOpen = server.disconnects().empty(); // the body never ended: the server still holds on
        co_return pieces;
    });
    EXPECT_EQ(received, (std::vector<std::string>{a, b, c}));
    EXPECT_TRUE(heldOpen);
}

TEST(HTTPClient, CancellingTheTaskMidStreamDisconnectsAtOnce) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    // Nothing in this test opens the gate "never", so the second read gets no data and is still
    // waiting when the cancellation comes.
    server.route("/stream", ScriptedResponse{.stream = {{"first"}, {"rest", "never"}}});
    std::string first;
    auto task = spawn(loop, [&]() -> Async<void> {
        auto response = co_await client.send(get(server.url("/stream")));
        std::optional<std::string> chunk = co_await response.nextChunk();
        first = chunk.value();
        chunk = co_await response.nextChunk(); // waits until cancelled
    });
    // Waits for the first chunk, so that the cancellation falls in the middle of the body and not
    // during the connection or the headers.
    ASSERT_TRUE(loop.runUntil([&] { return !first.empty(); }));
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest("/stream")->connectionID, 2s));
}

TEST(HTTPClient, ReadsPartOfABodyAndAbandonsTheRest) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    // The 500 status is deliberate: send() hands back the response as usual, and its body is
    // readable like that of a successful answer.
    server.route("/big", ScriptedResponse{.status = 500, .generatedBodySize = 50'000'000});
    auto start = loop.run([&]() -> Async<std::string> {
        auto response = co_await client.send(get(server.url("/big")));
        // The response is a local of this coroutine, so it is destroyed with nearly all of the
        // 50,000,000 bytes unread. The disconnect expected below depends on that.
        co_return co_await response.readUpTo(4096);
    });
    EXPECT_EQ(start.size(), 4096u);
    EXPECT_EQ(start[100], korvane::testing::generatedBodyByte(100));
    EXPECT_TRUE(server.waitForDisconnect(server.waitForRequest("/big")->connectionID, 2s));
}

TEST(HTTPClient, ABodyOfManyBuffersArrivesWholeByPiecesAndAtOnce) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    constexpr std::size_t size = 20'000'000; // several times what pauses a transfer
    server.route("/big", ScriptedResponse{.generatedBodySize = size});
    // Read whole on purpose: past the default limit, within its own.
    auto request = [&] {
        HTTPRequest r = get(server.url("/big"));
        // Gives a limit of 40,000,000 bytes. The default of 16 MiB is 16,777,216 bytes and would
        // refuse this body of 20,000,000.
        r.maximumBodySize = 2 * size;
        return r;
    };
    // `from` is the offset of bytes[0] in the whole body. If the first piece held 16,000 bytes,
    // the rest would be checked from 16,000 on, so a byte lost, repeated or swapped where the two
    // meet shows up.
    auto intact = [](const std::string& bytes, std::size_t from) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != korvane::testing::generatedBodyByte(from + i)) {
                return false;
            }
        }
        return true;
    };

    // A piece the caller keeps while the rest is read: its buffer is the caller's from then on.
    auto [first, rest] = loop.run(
        [&]() -> Async<std::pair<std::string, std::string>> {
            auto response = co_await client.send(request());
            std::optional<std::string> piece = co_await response.nextChunk();
            // This blocks the thread instead of suspending the coroutine, so the coroutine takes
            // nothing from the response in the meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // fall behind: the transfer pauses
            std::string remainder = co_await response.readAll();
            co_return std::pair{piece.value(), std::move(remainder)};
        },
        std::chrono::seconds(30));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.size() + rest.size(), size);
    EXPECT_TRUE(intact(first, 0));
    EXPECT_TRUE(intact(rest, first.size()));

    std::string whole =
        loop.run([&]() -> Async<std::string> { co_return (co_await client.data(request())).body; },
                 std::chrono::seconds(30));
    EXPECT_EQ(whole.size(), size);
    EXPECT_TRUE(intact(whole, 0));
}

TEST(HTTPClient, APieceReaderTakesTheWholeBodyInOrderWhereverItBegins) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    constexpr std::size_t size = 20'000'000; // several times what pauses a transfer
    server.route("/big", ScriptedResponse{.generatedBodySize = size});
    server.route("/small", ScriptedResponse{.generatedBodySize = 1000});
    struct Case {
        const char* path;
        std::size_t size;
        // Before the reader begins: a chunk taken, then a wait (the transfer pauses, or ends).
        bool chunkFirst;
        std::chrono::milliseconds wait;
    };
    // Three starting points: a reader there from the beginning, one that comes after a chunk and a
    // wait, and one that comes when a body of 1000 bytes has had 100 ms to arrive, so that it must
    // be served from what was kept.
    const Case cases[] = {
        {"/big", size, false, 0ms},
        {"/big", size, true, 20ms},
        {"/small", 1000, false, 100ms},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the coroutine moves the request away.
        HTTPRequest request = get(server.url(c.path));
        request.maximumBodySize = 2 * size;
        std::string body;
        std::size_t pieces = 0;
        loop.run(
            [&]() -> Async<void> {
                auto response = co_await client.send(std::move(request));
                if (c.chunkFirst) {
                    // The chunk goes into the body before any piece is appended, so the check by
                    // index further down also covers the join between chunk and pieces.
                    body = (co_await response.nextChunk()).value();
                }
                std::this_thread::sleep_for(c.wait);
                // Each view is copied into the body during the call and not kept. Returning true
                // asks for the next piece.
                co_await response.readPieces([&](std::string_view piece) {
                    body.append(piece);
                    ++pieces;
                    return true;
                });
            },
            std::chrono::seconds(30));
        ASSERT_EQ(body.size(), c.size) << c.path;
        bool intact = true;
        for (std::size_t i = 0; i < body.size() && intact; ++i) {
            intact = body[i] == korvane::testing::generatedBodyByte(i);
        }
        EXPECT_TRUE(intact) << c.path << (c.chunkFirst ? " after a chunk" : "");
        // Matters most in the case that takes a chunk first: it shows that the callback delivered
        // bytes too.
        EXPECT_GT(pieces, 0u);
    }
}

TEST(HTTPClient, APieceReaderStopsTheTransferByAnsweringFalseOrByThrowing) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    server.route("/big", ScriptedResponse{.generatedBodySize = 50'000'000});
    for (const bool throwing : {false, true}) {
        std::size_t taken = 0;
        std::string failure;
        loop.run([&]() -> Async<void> {
            auto response = co_await client.send(get(server.url("/big")));
            try {
                co_await response.readPieces([&](std::string_view piece) {
                    // Counted before the comparison, so the piece that crosses the mark is
                    // included. After two pieces of 60,000 bytes, taken is 120,000 and the reader
                    // stops, which is why the checks below give a range and not an exact figure.
                    taken += piece.size();
                    if (taken < 100'000) {
                        return true;
                    }
                    if (throwing) {
                        // Thrown inside the callback but caught around the co_await, so readPieces
                        // has to pass the exception on to its caller.
                        throw std::runtime_error("enough");
                    }
                    return false;
                });
            } catch (const std::runtime_error& error) {
                failure = error.what();
            }
        });
        EXPECT_GE(taken, 100'000u);
        EXPECT_LT(taken, 50'000'000u);
        // Answering false is an ordinary end and not an error, so in that pass no message is
        // recorded.
        EXPECT_EQ(failure, throwing ? "enough" : "");
        // The rest is abandoned: the connection closes.
        EXPECT_TRUE(server.waitForDisconnect(server.requests("/big").back().connectionID, 2s))
            << (throwing ? "throwing" : "answering false");
    }
}

TEST(HTTPClient, TimeoutsAndUnreachableHostsFailWithURLErrors) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    server.route("/silent", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    // Turns the outcome into a code that can be compared. An answer that arrives without a
    // URLError gives `unknown`, so an unexpected success fails the comparison.
    auto codeOf = [&](HTTPRequest r) {
        return loop.run([&]() -> Async<URLError::Code> {
            try {
                co_await client.data(r);
            } catch (const URLError& e) {
                co_return e.code();
            }
            co_return URLError::Code::unknown;
        });
    };
    HTTPRequest silent = get(server.url("/silent"));
    silent.totalTimeout = 250ms;
    EXPECT_EQ(codeOf(silent), URLError::Code::timedOut);
    // Port 1 on loopback: nothing listens, the connection is refused at once.
    EXPECT_EQ(codeOf(get("http://127.0.0.1:1/")), URLError::Code::cannotConnectToHost);
}

// The DER bytes of a PEM certificate.
std::string derOf(const std::string& pem) {
    std::string body;
    std::istringstream lines(pem);
    for (std::string line; std::getline(lines, line);) {
        // Skips the BEGIN and END lines. getline has already removed the line breaks, so the
        // remaining lines join into one run of base64.
        if (!line.starts_with("-----")) {
            body += line;
        }
    }
    return Crypto::base64Decoded(body).value_or("");
}

TEST(HTTPClient, APeerCheckJudgesTheCertificateInTheHandshakeBeforeAnyRequest) {
    TestLoop loop;
    HTTPTestServer server({.tls = true});
    server.route("/secure", ScriptedResponse::text(200, "secret"));
    // Puts success and failure into one string, either the body or "failed" with the code's
    // number, so that a single comparison covers both.
    auto fetch = [&](HTTPClient& client) {
        return loop.run([&]() -> Async<std::string> {
            try {
                co_return (co_await client.data(get(server.url("/secure")))).body;
            } catch (const URLError& e) {
                co_return "failed " + std::to_string(static_cast<int>(e.code()));
            }
        });
    };
    std::mutex lock;
    std::vector<std::string> seen;
    HTTPClient trusting({.peerCertificateCheck = [&](std::string_view der) {
        // The test takes the same lock when it reads `seen`, so the check may run on any thread.
        // The bytes are copied into a string of their own, since a view does not own them.
        std::lock_guard guard(lock);
        seen.emplace_back(der);
        return true;
    }});
    EXPECT_EQ(fetch(trusting), "secret");
    EXPECT_EQ(fetch(trusting), "secret");
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(seen.size(), 1u) << "the kept connection is used again without a second handshake";
        EXPECT_EQ(seen[0], derOf(server.certificatePEM()));
    }

    // Another client's check is asked anew, even while the first one's connection stays open.
    std::atomic<int> refusals = 0;
    HTTPClient refusing({.peerCertificateCheck = [&](std::string_view) {
        ++refusals;
        return false;
    }});
    EXPECT_EQ(fetch(refusing),
              "failed " + std::to_string(static_cast<int>(URLError::Code::serverCertificateUntrusted)));
    // At least one call is required, and more than one is accepted.
    EXPECT_GE(refusals.load(), 1);
    // The two requests counted here are those of the trusting client, so the refusing one never
    // got as far as sending its own.
    EXPECT_EQ(server.requests("/secure").size(), 2u) << "nothing was sent after the refusal";

    // A client without a check still verifies fully and refuses the self-signed certificate.
    HTTPClient plain;
    EXPECT_EQ(fetch(plain),
              "failed " + std::to_string(static_cast<int>(URLError::Code::serverCertificateUntrusted)));
}

TEST(URLComponents, ParsesAndResolvesLikeTheTransport) {
    auto c = URLComponents::parse("HTTPS://API.Example.com:8443/a/b?x=1");
    ASSERT_TRUE(c);
    // Scheme and host come back in lower case although the input mixes cases.
    EXPECT_EQ(c->scheme, "https");
    EXPECT_EQ(c->host, "api.example.com");
    EXPECT_EQ(c->port, 8443);
    EXPECT_EQ(c->path, "/a/b");
    EXPECT_EQ(c->query, "x=1");
    EXPECT_FALSE(URLComponents::parse("not a url"));
    // A reference that starts with a slash replaces the whole path. A bare name replaces only what
    // follows the last slash, so "y" against /base/x gives /base/y. A full address replaces
    // everything.
    EXPECT_EQ(URLComponents::resolve("https://h/base/x", "/v1/y"), "https://h/v1/y");
    EXPECT_EQ(URLComponents::resolve("https://h/base/x", "y"), "https://h/base/y");
    EXPECT_EQ(URLComponents::resolve("https://h/base/", "https://other/z"), "https://other/z");
}

TEST(HTTPClient, AnAnswerReadWholeStopsAtItsLimitWithAClearError) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    constexpr std::uint64_t endless = std::numeric_limits<std::uint64_t>::max();
    server.route("/endless", ScriptedResponse{.generatedBodySize = endless, .generatedChunked = true});
    server.route("/announced", ScriptedResponse{.generatedBodySize = 512ull * 1024 * 1024});
    // One byte over its limit of 3,145,728, whereas "/fits" has exactly that many. Together they
    // fix the limit as inclusive.
    server.route("/unannounced",
                 ScriptedResponse{.generatedBodySize = 3 * 1024 * 1024 + 1, .generatedChunked = true});
    server.route("/fits", ScriptedResponse{.generatedBodySize = 3 * 1024 * 1024, .generatedChunked = true});

    struct Case {
        const char* path;
        std::uint64_t limit;
        std::optional<std::size_t> whole; // the length read, or none for the error
    };
    const Case cases[] = {
        {"/endless", 2 * 1024 * 1024, std::nullopt},
        {"/announced", 2 * 1024 * 1024, std::nullopt},
        {"/unannounced", 3 * 1024 * 1024, std::nullopt},
        {"/fits", 3 * 1024 * 1024, 3 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        HTTPRequest request = get(server.url(c.path));
        request.maximumBodySize = c.limit;
        // Stays empty when data() throws, so the comparison with c.whole covers the refused cases
        // as well as the one that fits.
        std::optional<std::size_t> whole;
        std::optional<URLError> failure;
        loop.run([&]() -> Async<void> {
            try {
                whole = (co_await client.data(std::move(request))).body.size();
            } catch (const URLError& error) {
                failure = error;
            }
        });
        EXPECT_EQ(whole, c.whole) << c.path;
        if (c.whole) {
            continue;
        }
        ASSERT_TRUE(failure) << c.path;
        EXPECT_EQ(failure->code(), URLError::Code::dataLengthExceedsMaximum) << c.path;
        // The message names the limit and not the size of the answer, in units of 1024 * 1024
        // bytes: 2,097,152 gives "2 MB".
        EXPECT_EQ(failure->message(),
                  "The server’s answer was larger than " + std::to_string(c.limit / (1024 * 1024)) + " MB.")
            << c.path;
        // The rest is not read: its connection is closed (a body that had arrived whole by then
        // leaves its connection for the next request).
        if (c.path != std::string_view("/unannounced")) {
            EXPECT_TRUE(server.waitForDisconnect(server.requests(c.path).back().connectionID, 2s)) << c.path;
        }
    }
}

TEST(HTTPClient, AnEndlessAnswerStopsAtTheDefaultLimitWithMemoryBounded) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    server.route("/endless", ScriptedResponse{.generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                                              .generatedChunked = true});
    // Created after the server and the client and just before the transfer, so that the setup
    // weighs little in the growth it reports.
    korvane::testing::PeakMemoryWatch memory;
    std::optional<URLError> failure;
    loop.run([&]() -> Async<void> {
        try {
            (void)co_await client.data(get(server.url("/endless")));
        } catch (const URLError& error) {
            failure = error;
        }
    });
    ASSERT_TRUE(failure);
    // The request sets no limit of its own, so the 16 MB here is the default.
    EXPECT_EQ(failure->message(), "The server’s answer was larger than 16 MB.");
    // The body held up to the limit, the batches that would have taken it beyond and what the
    // allocator kept of its earlier, smaller room; it never grew past the limit to be dropped.
    if (korvane::testing::PeakMemoryWatch::isMeaningful) {
        // With the default of 16 MiB this allows 48 MiB of growth. An endless body that was
        // collected without a bound would soon pass it.
        EXPECT_LT(memory.grownBytes(), 3 * HTTPRequest::defaultMaximumBodySize);
    }
}

TEST(HTTPClient, ADownloadStopsAtItsFileLimitWithTheSameError) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    korvane::testing::TemporaryDirectory folder;
    // Also the exact size of "/fits", so a file that just reaches the limit must be accepted.
    constexpr std::uint64_t limit = 1024 * 1024;
    server.route("/endless", ScriptedResponse{.generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                                              .generatedChunked = true});
    server.route("/announced", ScriptedResponse{.generatedBodySize = 512ull * 1024 * 1024});
    server.route("/fits", ScriptedResponse{.generatedBodySize = limit});

    struct Case {
        const char* path;
        bool fits;
    };
    for (const Case c : {Case{"/endless", false}, Case{"/announced", false}, Case{"/fits", true}}) {
        HTTPRequest request = get(server.url(c.path));
        // Downloads are held to maximumFileSize, a separate field from the maximumBodySize that
        // the tests of whole answers set.
        request.maximumFileSize = limit;
        const std::string file = folder / "download";
        std::optional<URLError> failure;
        loop.run([&]() -> Async<void> {
            try {
                (void)co_await client.download(std::move(request), file);
            } catch (const URLError& error) {
                failure = error;
            }
        });
        std::error_code ignored;
        // With an error_code, file_size does not throw but returns the largest value of its type.
        // A missing file would therefore fail the equality as well as the upper bound below.
        const std::uint64_t written = std::filesystem::file_size(file, ignored);
        if (c.fits) {
            EXPECT_FALSE(failure) << c.path;
            EXPECT_EQ(written, limit);
            continue;
        }
        ASSERT_TRUE(failure) << c.path;
        EXPECT_EQ(failure->code(), URLError::Code::dataLengthExceedsMaximum) << c.path;
        EXPECT_EQ(failure->message(), "The server’s answer was larger than 1 MB.") << c.path;
        EXPECT_LE(written, limit) << c.path;
        EXPECT_TRUE(server.waitForDisconnect(server.requests(c.path).back().connectionID, 2s)) << c.path;
    }
}

// A compressed answer whose body comes after a pause, then inflates past the limit while the
// transfer waits for its reader, is refused as one that comes at once is: at once, as too large,
// with its connection closed, not held paused until some timeout. Many runs, as the pause falls
// on either side of the reader's arrival.
TEST(HTTPClient, ACompressedAnswerInflatingPastTheLimitAfterAPauseIsRefusedAtOnce) {
    TestLoop loop;
    HTTPTestServer server;
    HTTPClient client;
    // A little over the 16 MiB limit once inflated, 80 KB as it travels.
    const auto zipped =
        korvane::testing::runCommand({"gzip", "-c", "-1"}, std::string(17 * 1024 * 1024, '\0'));
    ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
    std::mutex lock;
    std::chrono::steady_clock::time_point answered;
    server.route(
        "/inflating",
        ScriptedResponse{.headers = {{"Content-Encoding", "gzip"}}, .delay = 300ms, .bodyWhenReady = [&] {
                             // The server calls this when it needs the body, so the clock starts
                             // there and not when the request is sent. The lock pairs with the one
                             // taken where the test reads `answered`.
                             std::lock_guard guard(lock);
                             answered = std::chrono::steady_clock::now();
                             return zipped.output;
                         }});
    for (int run = 0; run < 20; ++run) {
        std::optional<URLError> failure;
        std::chrono::steady_clock::time_point refused;
        loop.run(
            [&]() -> Async<void> {
                try {
                    (void)co_await client.data(get(server.url("/inflating")));
                } catch (const URLError& error) {
                    failure = error;
                }
                // Taken inside the coroutine straight after the outcome, so that the time the loop
                // needs to wind down is not counted.
                refused = std::chrono::steady_clock::now();
            },
            20s);
        ASSERT_TRUE(failure) << "run " << run;
        EXPECT_EQ(failure->code(), URLError::Code::dataLengthExceedsMaximum)
            << "run " << run << ": " << failure->message();
        {
            std::lock_guard guard(lock);
            // The bound of 1 s is far below the 20 s the loop is given, so a transfer that stalls
            // and is refused late still fails here.
            EXPECT_LT(refused - answered, 1s) << "run " << run;
        }
        EXPECT_TRUE(server.waitForDisconnect(server.requests("/inflating").back().connectionID, 2s))
            << "run " << run;
    }
}
