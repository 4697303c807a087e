/*
 * Drives CurlEngine over real loopback connections and checks what goes out, what comes back and
 * how each failure is named. A test starts a request and gets a TransferState, which the engine's
 * thread fills while the test thread waits on it through the helpers below for a head, a chunk or
 * the end. HTTPTestServer plays the well-behaved peer, with gates that hold back parts of an
 * answer, and RawPeer sends bytes that break the protocol. Later tests cover redirects, proxies,
 * files, pinned certificates and the engine's own end.
 */
#include "Networking/URLError.h"
#include "Networking/internal/CurlEngine.h"
#include "Networking/internal/TransferState.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::EnvironmentVariables;
using korvane::testing::HTTPTestServer;
using korvane::testing::readText;
using korvane::testing::ScriptedResponse;
using korvane::testing::StreamStep;
using korvane::testing::TemporaryDirectory;

namespace {

// Waits on the transfer from the test thread, as a task would from its executor.
bool waitUntil(TransferState& state, TransferState::Until what, std::chrono::milliseconds timeout = 5s) {
    // One deadline for the whole wait: being woken several times does not extend it.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The callback shares ownership of the mutex, the condition and the flag. After a timeout this
    // function returns while the callback may still be registered, and a later call must not touch
    // a dead stack frame.
    auto m = std::make_shared<std::mutex>();
    auto cv = std::make_shared<std::condition_variable>();
    auto woken = std::make_shared<bool>(false);
    // wait returns true when it has kept the callback because the state is not there yet, and
    // false when there is nothing left to wait for. The loop asks again after each wake, so a wake
    // alone is not taken as proof.
    while (state.wait(what, [=] {
        std::lock_guard lock(*m);
        *woken = true;
        cv->notify_all();
    })) {
        std::unique_lock lock(*m);
        // The flag covers a callback that runs before this line is reached: it is already true
        // then, and the wait returns at once instead of missing the signal.
        if (!cv->wait_until(lock, deadline, [&] { return *woken; })) {
            return false;
        }
        *woken = false;
    }
    return true;
}

// A transfer that failed before its head rethrows its own error here, so the test reports the
// cause instead of reading an empty optional. A failure after the head does not matter to this
// helper.
HTTPResponseHead headOf(TransferState& state) {
    EXPECT_TRUE(waitUntil(state, TransferState::Until::head));
    if (auto error = state.error(); error && !state.head()) {
        std::rethrow_exception(error);
    }
    return *state.head();
}

// An empty result means that no more chunks will come.
std::optional<std::string> nextChunk(TransferState& state) {
    EXPECT_TRUE(waitUntil(state, TransferState::Until::chunk));
    return state.takeChunk();
}

// Gathers chunks until there are no more. It does not look at the state's error, so a test that
// must know how the transfer ended has to ask for that itself.
std::string readAll(TransferState& state) {
    std::string body;
    while (auto chunk = nextChunk(state)) {
        body += *chunk;
    }
    return body;
}

// The error is kept as an exception_ptr, which can only be looked into by throwing it again. An
// exception that is no URLError passes through and fails the test.
URLError::Code failureOf(TransferState& state) {
    EXPECT_TRUE(waitUntil(state, TransferState::Until::finished));
    try {
        if (auto e = state.error()) {
            std::rethrow_exception(e);
        }
    } catch (const URLError& e) {
        // An unknown code would say little in a test report, so the transport's own text is added.
        if (e.code() == URLError::Code::unknown) {
            ADD_FAILURE() << e.detail();
        }
        return e.code();
    }
    // Reached when the transfer ended without an error; the code returned is a filler, as the test
    // has already failed.
    ADD_FAILURE() << "no transport error";
    return URLError::Code::unknown;
}

HTTPRequest get(std::string url) {
    HTTPRequest r;
    r.url = std::move(url);
    return r;
}

// Gives a port on which a connection is refused. The zeroed address asks for port 0, the kernel
// picks a free one, getsockname reads it back, and the socket is closed without ever having
// listened.
std::uint16_t closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd); // nothing listens there any more
    return ntohs(a.sin_port);
}

// A TCP peer on loopback that reads one request head, writes exactly the bytes it was given and
// closes: for answers that no HTTP server library would write.
class RawPeer {
public:
    // The socket is bound and listening before the thread starts, so url() is valid as soon as the
    // constructor returns, and a client that connects before accept waits in the backlog.
    explicit RawPeer(std::string reply)
        : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ADD_FAILURE() << "no loopback listener";
        }
        port_ = ntohs(a.sin_port);
        // The thread's closure owns the reply, and serve refers to that copy, so the bytes live as
        // long as the thread needs them.
        thread_ = std::thread([this, reply = std::move(reply)] { serve(reply); });
    }
    // The thread still uses the listener, so it is joined before the socket is closed. If no
    // client ever connects, this waits until the poll in serve gives up after 5 seconds.
    ~RawPeer() {
        thread_.join();
        ::close(listener_);
    }
    // The thread holds a pointer to this object, which therefore has to stay where it is.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    // Serves one connection and ends, so each request needs a peer of its own.
    void serve(const std::string& reply) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) {
            return;
        }
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        std::string request;
        char buffer[4096];
        // The head is read up to its blank line before the answer goes out. Closing a socket with
        // unread input can reset the connection and take the reply with it.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 5000) != 1) {
                break;
            }
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // send may accept only part of a long reply, such as the one with a header of 200,000
        // bytes, so the rest is sent from where it stopped.
        for (std::size_t sent = 0; sent < reply.size();) {
            // A client may hang up before it has taken the whole reply. Without MSG_NOSIGNAL the
            // resulting SIGPIPE would end the test program.
            ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    int listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// Members are destroyed in reverse order, so the server goes first, and a transfer that a test
// leaves open loses its peer while the engine is still alive.
struct CurlEngineTest : ::testing::Test {
    CurlEngine engine;
    HTTPTestServer server;
};

} // namespace

TEST_F(CurlEngineTest, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    // The route names only the path; the request below adds a query and must still reach it.
    server.route("/echo",
                 ScriptedResponse{.status = 201, .headers = {{"X-Trace-ID", "abc"}}, .body = "made"});
    HTTPRequest r = get(server.url("/echo?x=1"));
    r.method = "PATCH";
    r.headers.set("Content-Type", "application/json");
    r.headers.set("X-Custom", "yes");
    r.body = std::string(R"({"a":1})");
    auto state = engine.start(r, {});
    auto head = headOf(*state);
    EXPECT_EQ(head.status, 201);
    // Asked for in lower case though sent as X-Trace-ID: header names are compared without regard
    // to case.
    EXPECT_EQ(head.headers.value("x-trace-id"), "abc");
    EXPECT_EQ(readAll(*state), "made");

    auto seen = server.waitForRequest("/echo");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "PATCH");
    EXPECT_EQ(seen->target, "/echo?x=1");
    EXPECT_EQ(seen->body, R"({"a":1})");
    EXPECT_EQ(seen->header("X-Custom"), "yes");
    // curl can add Expect: 100-continue to a request with a body, which costs a wait when the
    // server does not answer it.
    EXPECT_FALSE(seen->hasHeader("Expect"));
    EXPECT_FALSE(seen->hasHeader("Cookie"));
}

TEST_F(CurlEngineTest, AnEmptyPostClaimsNoContentType) {
    server.route("/resend", ScriptedResponse{.status = 204});
    HTTPRequest r = get(server.url("/resend"));
    r.method = "POST";
    auto state = engine.start(r, {});
    EXPECT_EQ(headOf(*state).status, 204);
    readAll(*state);
    auto seen = server.waitForRequest("/resend");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->body, "");
    // curl labels a POST as a web form unless told otherwise, which would be a false claim for a
    // request without a body.
    EXPECT_FALSE(seen->hasHeader("Content-Type"));
}

TEST_F(CurlEngineTest, APathAsIsAndOnlyNamedHeadersGoOutAsWritten) {
    // Answers whatever path arrives, so the odd path below needs no route that matches it.
    server.fallback(
        [](const korvane::testing::RecordedRequest&) { return ScriptedResponse::text(200, "ok"); });
    // Holds all that curl would tidy up: the dot segments would turn it into /ccapi/ver110//x/y.
    // The double slash has to survive too.
    HTTPRequest r = get(server.url("/ccapi/ver100/../ver110//x/./y"));
    r.pathAsIs = true;
    r.onlyNamedHeaders = true;
    r.method = "POST";
    r.headers.set("Content-Type", "application/json");
    r.body = std::string(R"({"a":1})");
    // The pointer that start returns is a temporary, but it lives until the end of the full
    // expression, so the state is there for the whole read.
    EXPECT_EQ(readAll(*engine.start(r, {})), "ok");
    auto seen = server.waitForRequest();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->target, "/ccapi/ver100/../ver110//x/./y");
    for (const char* added : {"Accept", "Accept-Encoding", "Expect", "User-Agent"}) {
        EXPECT_FALSE(seen->hasHeader(added)) << added;
    }
    EXPECT_EQ(seen->header("Content-Type"), "application/json");

    // Without them the path is squashed and the transport names what it accepts.
    HTTPRequest plain = get(server.url("/a/../b"));
    EXPECT_EQ(readAll(*engine.start(plain, {})), "ok");
    // Requests are counted from 0 and the empty path stands for any, so this is the second request
    // the server got.
    auto squashed = server.waitForRequest({}, 1);
    ASSERT_TRUE(squashed);
    EXPECT_EQ(squashed->target, "/b");
    EXPECT_EQ(squashed->header("Accept"), "*/*");
}

TEST_F(CurlEngineTest, HTTPErrorStatusesAreAnswersNotFailures) {
    server.route("/missing", ScriptedResponse::json(404, R"({"msg":"nope"})"));
    // A 404 is a complete answer: it comes with head and body, and headOf would throw if the
    // engine treated the status as an error.
    auto state = engine.start(get(server.url("/missing")), {});
    EXPECT_EQ(headOf(*state).status, 404);
    EXPECT_EQ(readAll(*state), R"({"msg":"nope"})");
}

TEST_F(CurlEngineTest, StreamsChunksAsTheServerFlushesThem) {
    // 40,000 bytes in three flushes; the server holds the connection open after each.
    std::string a(10000, 'a'), b(15000, 'b'), c(15000, 'c');
    // Each step is a text and, where given, the gate it waits behind: b is not sent before the
    // gate named second opens, nor c before third.
    server.route("/stream", ScriptedResponse{.stream = {{a}, {b, "second"}, {c, "third"}}});
    auto state = engine.start(get(server.url("/stream")), {});
    EXPECT_EQ(headOf(*state).status, 200);

    std::string first;
    // One flush may arrive in several chunks, so the loop counts bytes and not chunks.
    while (first.size() < a.size()) {
        auto chunk = nextChunk(*state);
        ASSERT_TRUE(chunk);
        first += *chunk;
    }
    EXPECT_EQ(first, a); // arrived before the server was allowed to send more
    // Not ready means both that no byte of the next step has come and that the body has not ended.
    EXPECT_FALSE(state->ready(TransferState::Until::chunk));
    server.openGate("second");
    std::string second;
    while (second.size() < b.size()) {
        // value() throws if the body ends too early, so the test fails here instead of looping
        // without end.
        second += nextChunk(*state).value();
    }
    EXPECT_EQ(second, b);
    EXPECT_FALSE(state->ready(TransferState::Until::chunk));
    server.openGate("third");
    // Reads to the end of the body, so this also shows that nothing follows the last step.
    EXPECT_EQ(readAll(*state), c);
}

// A reader that hands back each chunk it has read leaves its room to the network thread for a
// later one: a body read piece by piece makes no new buffer for every piece.
TEST(TransferState, AChunkHandedBackIsFilledAgain) {
    TransferState state;
    std::string batch(300'000, 'a');
    ASSERT_TRUE(state.deliverChunk(batch));
    std::optional<std::string> first = state.takeChunk();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 300'000u);
    // A string of 300,000 characters lives on the heap, so its address goes along when the string
    // is moved and can be recognised later.
    const char* room = first->data();
    state.recycle(std::move(*first));
    // Shorter than the room handed back, so it fits in the recycled buffer without a new
    // allocation.
    std::string next(200'000, 'b');
    // The call takes the text out of next and leaves the recycled buffer in its place, which is
    // why next is then empty and has the address seen before.
    ASSERT_TRUE(state.deliverChunk(next));
    EXPECT_EQ(next.data(), room) << "the network thread fills a new buffer";
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(state.takeChunk(), std::string(200'000, 'b'));
}

TEST_F(CurlEngineTest, CancellingMidStreamClosesTheConnectionAtOnce) {
    // The gate named later is never opened, so this answer cannot end by itself; only the cancel
    // can end the transfer.
    server.route("/stream", ScriptedResponse{.stream = {{"first"}, {"never", "later"}}});
    auto state = engine.start(get(server.url("/stream")), {});
    EXPECT_EQ(nextChunk(*state), "first");
    auto request = server.waitForRequest("/stream");
    ASSERT_TRUE(request);
    // The transfer ends with exactly the error passed here, which failureOf then reads back.
    state->cancel(std::make_exception_ptr(URLError(URLError::Code::cancelled)));
    EXPECT_EQ(failureOf(*state), URLError::Code::cancelled);
    // Ending the state on this side is not enough; the server has to see the connection close, and
    // soon, or an abandoned stream would go on using it.
    EXPECT_TRUE(server.waitForDisconnect(request->connectionID, 2s));
}

TEST_F(CurlEngineTest, FinishedConnectionsStayOpenForReuse) {
    server.route("/a", ScriptedResponse::text(200, "x"));
    for (int i = 0; i < 3; ++i) {
        auto state = engine.start(get(server.url("/a")), {});
        // Reading to the end matters: a connection can be used again only after its answer is
        // complete.
        EXPECT_EQ(readAll(*state), "x");
    }
    EXPECT_EQ(server.connectionsAccepted(), 1u);
    EXPECT_TRUE(server.disconnects().empty());
}

// A kept-alive connection closed under a request before any answer: curl sends the request again
// on a new connection, unless the request asks it not to; then it fails, saying so, and what
// was not an answer (a refused connection, a cut after the head) keeps its own failure.
TEST_F(CurlEngineTest, ARequestCutOffOnAKeptConnectionIsSentAgainUnlessItAsksNotToBe) {
    server.route("/a", ScriptedResponse::text(200, "x"));
    for (const bool resend : {true, false}) {
        SCOPED_TRACE(resend ? "sent again" : "sent once");
        // The server keeps the requests of earlier rounds. The first round counts from 0 to 2, as
        // the request is sent twice, and the second from 2 to 3.
        const std::size_t before = server.requests("/b").size();
        // Leaves an idle connection behind for the next request to pick up. On a new connection
        // the case tested here could not arise.
        ASSERT_EQ(readAll(*engine.start(get(server.url("/a")), {})), "x");
        // The queued answer is used once and before the standing route, so the first request for
        // /b is cut off and one sent again gets y.
        server.enqueue("/b", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
        server.route("/b", ScriptedResponse::text(200, "y"));
        HTTPRequest request = get(server.url("/b"));
        request.resendAsIsOnClosedConnection = resend;
        auto state = engine.start(request, {});
        if (resend) {
            EXPECT_EQ(readAll(*state), "y");
            ASSERT_EQ(server.requests("/b").size(), before + 2);
        } else {
            EXPECT_EQ(failureOf(*state), URLError::Code::networkConnectionLost);
            // failureOf gives only the code, and the flag is on the exception, so the error is
            // thrown once more to read it.
            try {
                std::rethrow_exception(state->error());
            } catch (const URLError& error) {
                EXPECT_TRUE(error.isClosedBeforeAnswer());
            }
            EXPECT_EQ(server.requests("/b").size(), before + 1) << "sent once";
        }
    }

    // A request cut off on a new connection, or after its head, is no such case.
    HTTPRequest fresh = get(server.url("/b"));
    fresh.resendAsIsOnClosedConnection = false;
    // The head promises 100 bytes and 5 arrive before the connection drops. An answer had begun,
    // so the request does not count as closed before its answer.
    server.route("/b", ScriptedResponse{.headers = {{"Content-Length", "100"}},
                                        .body = "short",
                                        .ending = ScriptedResponse::Ending::closeAbruptly});
    auto cut = engine.start(fresh, {});
    EXPECT_EQ(failureOf(*cut), URLError::Code::networkConnectionLost);
    try {
        std::rethrow_exception(cut->error());
    } catch (const URLError& error) {
        EXPECT_FALSE(error.isClosedBeforeAnswer());
    }
    // The cut above has closed its connection, so this request has to open a new one. On a kept
    // connection the same drop would set the flag.
    server.route("/b", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
    auto dropped = engine.start(fresh, {});
    EXPECT_EQ(failureOf(*dropped), URLError::Code::networkConnectionLost);
    try {
        std::rethrow_exception(dropped->error());
    } catch (const URLError& error) {
        EXPECT_FALSE(error.isClosedBeforeAnswer()) << "the connection was new";
    }
}

TEST_F(CurlEngineTest, TransportFailuresMapToURLErrorCodes) {
    server.route("/silent", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    server.route("/drop", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
    server.route("/cut", ScriptedResponse{.headers = {{"Content-Length", "100"}},
                                          .body = "short",
                                          .ending = ScriptedResponse::Ending::closeAbruptly});

    auto start = std::chrono::steady_clock::now();
    HTTPRequest total = get(server.url("/silent"));
    total.totalTimeout = 300ms;
    EXPECT_EQ(failureOf(*engine.start(total, {})), URLError::Code::timedOut);
    HTTPRequest idle = get(server.url("/silent"));
    idle.idleTimeout = 200ms;
    EXPECT_EQ(failureOf(*engine.start(idle, {})), URLError::Code::timedOut);
    // The two limits add up to half a second. Staying under 2 seconds shows that each request
    // ended by its own limit and not by some longer default.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

    EXPECT_EQ(failureOf(*engine.start(get("http://127.0.0.1:" + std::to_string(closedPort()) + "/"), {})),
              URLError::Code::cannotConnectToHost);
    EXPECT_EQ(failureOf(*engine.start(get(server.url("/drop")), {})), URLError::Code::networkConnectionLost);
    auto cut = engine.start(get(server.url("/cut")), {});
    EXPECT_EQ(failureOf(*cut), URLError::Code::networkConnectionLost);
    // Text that is no URL at all and a sound URL with a scheme the engine does not speak are told
    // apart by their codes.
    EXPECT_EQ(failureOf(*engine.start(get("not a url"), {})), URLError::Code::badURL);
    EXPECT_EQ(failureOf(*engine.start(get("ftp://127.0.0.1/"), {})), URLError::Code::unsupportedURL);
}

TEST_F(CurlEngineTest, BrokenAnswerHeadsAreFailuresOfTheirOwnKind) {
    // Each case gives the exact bytes of the reply and the code that must come out; what names the
    // case in a failure message.
    struct Case {
        const char* what;
        std::string reply;
        URLError::Code code;
    };
    const std::vector<Case> cases{
        {"cut inside a header line", "HTTP/1.1 200 OK\r\nContent-Le", URLError::Code::networkConnectionLost},
        {"cut before the blank line", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n",
         URLError::Code::networkConnectionLost},
        {"only an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", URLError::Code::networkConnectionLost},
        {"no status line", "HELLO THERE\r\n\r\nbody", URLError::Code::cannotParseResponse},
        // More than curl will hold of one header line: it gives up as if out of memory.
        {"a header line too long to hold",
         "HTTP/1.1 200 OK\r\nX-Big: " + std::string(200'000, 'a') + "\r\n\r\n",
         URLError::Code::dataLengthExceedsMaximum},
        // Two lengths leave the body's end in doubt, whichever one the bytes would fit.
        {"two different lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nContent-Length: 5\r\n\r\n" + std::string(20, 'x'),
         URLError::Code::cannotParseResponse},
        {"two different lengths in one list", "HTTP/1.1 200 OK\r\ncontent-length: 5, 20\r\n\r\nhello",
         URLError::Code::cannotParseResponse},
        {"a length and an empty one", "HTTP/1.1 200 OK\r\nContent-Length: 5,\r\n\r\nhello",
         URLError::Code::cannotParseResponse},
    };
    for (const auto& c : cases) {
        // A new peer for each case, since one serves a single connection.
        RawPeer peer(c.reply);
        auto state = engine.start(get(peer.url()), {});
        EXPECT_EQ(failureOf(*state), c.code) << c.what;
        // No head may be shown, even in the cases whose status line could be read: a caller that
        // saw status 200 would take a broken answer for a good one.
        EXPECT_FALSE(state->head()) << c.what;
    }
    {
        RawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 20\r\nContent-Length: 5\r\n\r\n" +
                     std::string(20, 'x'));
        auto state = engine.start(get(peer.url()), {});
        // Waits on the state directly, because this case checks the text of the error and
        // failureOf would give only its code.
        ASSERT_TRUE(waitUntil(*state, TransferState::Until::finished));
        ASSERT_TRUE(state->error());
        try {
            std::rethrow_exception(state->error());
        } catch (const URLError& error) {
            EXPECT_EQ(error.detail(), "the answer gives two different lengths (Content-Length)");
        }
    }
    // One length given again, in a field of its own or in a list, is that length.
    for (const char* lengths : {"Content-Length: 5\r\nContent-Length: 5", "Content-Length: 5, 5",
                                "Content-Length: 5 ,5\r\ncontent-length:5"}) {
        // The lists differ in spacing, and the last one also in the case of the field name. It
        // gives three lengths, 5, 5 and 5, which still agree.
        RawPeer peer(std::string("HTTP/1.1 200 OK\r\n") + lengths + "\r\n\r\nhello");
        auto state = engine.start(get(peer.url()), {});
        EXPECT_EQ(headOf(*state).status, 200) << lengths;
        EXPECT_EQ(readAll(*state), "hello") << lengths;
    }

    // Redirected to a peer without a status line: the redirect's own head is not the answer.
    RawPeer garbage("HELLO THERE\r\n\r\nbody");
    // The redirect has a readable head and a body of its own. Had the engine kept either, the
    // checks below would find a head where there must be none.
    server.route("/hop",
                 ScriptedResponse{.status = 302, .headers = {{"Location", garbage.url()}}, .body = "moved"});
    auto redirected = engine.start(get(server.url("/hop")), {});
    EXPECT_EQ(failureOf(*redirected), URLError::Code::cannotParseResponse);
    EXPECT_FALSE(redirected->head());
    // A scheme the transport does not speak is still an unsupported URL, first or after a redirect.
    server.route("/away", ScriptedResponse{.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
    EXPECT_EQ(failureOf(*engine.start(get(server.url("/away")), {})), URLError::Code::unsupportedURL);
}

TEST_F(CurlEngineTest, ALateAbortOfAnEndedTransferLeavesTheNextOneAlone) {
    // Whether a freed address is used again is up to the allocator, so one round could pass by
    // luck. The round number in paths and gates gives each round names that no earlier one has
    // opened.
    for (int round = 0; round < 20; ++round) {
        const std::string n = std::to_string(round);
        // Each answer waits for its gate, so that nothing ends while the test looks at the transfer.
        server.route("/done" + n, ScriptedResponse{.body = "done", .gate = "done" + n});
        server.route("/held" + n, ScriptedResponse{.stream = {{"first"}, {"second", "rest" + n}}});

        auto ended = engine.start(get(server.url("/done" + n)), {});
        // What a cancel holds on to before it runs: the closures the engine gave the transfer.
        auto lateAbort = ended->abort;
        // Copies, so that they can still be called after the transfer has ended and whatever the
        // state does with its own.
        auto lateResume = ended->resume;
        ASSERT_TRUE(lateAbort && lateResume);
        server.openGate("done" + n);
        EXPECT_EQ(readAll(*ended), "done");

        // The ended transfer's handle is freed, and the next one may well get its address.
        auto next = engine.start(get(server.url("/held" + n)), {});
        // The next transfer is now in the middle of its body, with the rest behind a closed gate,
        // so a stray abort would hit it while it is running.
        EXPECT_EQ(nextChunk(*next), "first");
        lateResume();
        // If the abort went by the handle's address alone, it could end the new transfer: the text
        // second would be missing and an error set.
        lateAbort(std::make_exception_ptr(URLError(URLError::Code::cancelled)));
        server.openGate("rest" + n);
        std::string rest;
        while (auto chunk = nextChunk(*next)) {
            rest += *chunk;
        }
        EXPECT_EQ(rest, "second") << round;
        ASSERT_FALSE(next->error()) << round;
    }
}

TEST(CurlEngineLifetime, AnEngineLetGoOfOnItsOwnThreadEndsWithoutWaitingForItself) {
    HTTPTestServer server;
    // Held back until the waiter is in place.
    server.route("/a", ScriptedResponse{.body = "a", .gate = "answer"});
    auto engine = std::make_shared<CurlEngine>();
    // Tells later whether the engine is gone without keeping it alive.
    std::weak_ptr<CurlEngine> watched = engine;
    auto state = engine->start(get(server.url("/a")), {});
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id releasedOn;
    // The state's waiter runs on the engine's thread and holds the last reference to it.
    ASSERT_TRUE(state->wait(TransferState::Until::finished, [&, engine = std::move(engine)]() mutable {
        // The first call takes the engine out of the closure, so a further call finds nothing to
        // release.
        if (!engine) {
            return;
        }
        // Held while the engine is destroyed, so the test thread cannot go on to its checks before
        // the destructor has finished.
        std::lock_guard lock(mutex);
        releasedOn = std::this_thread::get_id();
        // Runs the engine's destructor on the engine's own thread. If it joined that thread, it
        // would wait for itself.
        engine.reset();
        changed.notify_all();
    }));
    server.openGate("answer");
    std::unique_lock lock(mutex);
    // A default thread id stands for not released yet. The time limit turns a destructor that
    // hangs into a failed test.
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return releasedOn != std::thread::id(); }));
    EXPECT_NE(releasedOn, std::this_thread::get_id());
    // Proves that the waiter held the last reference; otherwise the reset would have destroyed
    // nothing and the test would have shown nothing.
    EXPECT_TRUE(watched.expired());
}

TEST_F(CurlEngineTest, IdleTimeoutSparesATransferThatKeepsMoving) {
    std::vector<StreamStep> steps;
    for (int i = 0; i < 5; ++i) {
        // Five steps with pauses of 60 ms take about 300 ms, twice the idle limit set below, so a
        // limit on the whole transfer would cut this one off.
        steps.push_back({std::string(100, 'x'), "", 60ms});
    }
    server.route("/slow", ScriptedResponse{.stream = steps});
    HTTPRequest r = get(server.url("/slow"));
    r.idleTimeout = 150ms; // each gap is shorter, the whole is longer
    auto state = engine.start(r, {});
    EXPECT_EQ(readAll(*state).size(), 500u);
}

TEST_F(CurlEngineTest, IgnoresProxyEnvironmentUnlessConfigured) {
    server.route("/direct", ScriptedResponse::text(200, "direct"));
    {
        // Nothing is expected to listen on port 1, so a request that followed these variables
        // would fail. Both spellings are set because curl itself reads only the lower case one for
        // plain HTTP.
        EnvironmentVariables proxies{{"http_proxy", "http://127.0.0.1:1"},
                                     {"HTTP_PROXY", "http://127.0.0.1:1"}};
        auto state = engine.start(get(server.url("/direct")), {});
        EXPECT_EQ(readAll(*state), "direct");
    }

    // An explicit proxy is used: the test server plays the proxy and sees the absolute target.
    HTTPTestServer proxy;
    proxy.route("/via", ScriptedResponse::text(200, "proxied"));
    // The address in the URL need not answer: only the proxy is contacted, and a request that went
    // around it could not bring back the text proxied.
    auto viaProxy = engine.start(get("http://127.0.0.2:9/via"), {.proxy = proxy.baseURL()});
    EXPECT_EQ(readAll(*viaProxy), "proxied");
    EXPECT_EQ(proxy.waitForRequest("/via")->target, "http://127.0.0.2:9/via");
}

TEST_F(CurlEngineTest, UploadsAFileWithProgressAndDownloadsToAFile) {
    TemporaryDirectory folder;
    std::filesystem::path dir = folder.path();
    std::string payload(3'000'000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // 7 is odd, so the pattern runs through all 256 byte values before it repeats, zero and
        // line ends among them. Code that stops at a zero byte or changes line ends would damage
        // it.
        payload[i] = static_cast<char>(i * 7);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the upload opens it.
    std::ofstream(dir / "up.bin", std::ios::binary) << payload;

    server.route("/up", ScriptedResponse::json(200, "{}"));
    // The progress callback is called from outside the test thread, so the list it fills is
    // guarded. Both are captured by reference and have to outlive the transfer.
    std::mutex m;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    HTTPRequest up = get(server.url("/up"));
    up.method = "PUT";
    up.body = dir / "up.bin";
    up.uploadProgress = [&](std::uint64_t sent, std::uint64_t total) {
        std::lock_guard lock(m);
        progress.emplace_back(sent, total);
    };
    auto state = engine.start(up, {});
    EXPECT_EQ(readAll(*state), "{}");
    EXPECT_EQ(server.waitForRequest("/up")->body, payload);
    {
        std::lock_guard lock(m);
        ASSERT_FALSE(progress.empty());
        // The last report has to say that all is sent: 3,000,000 of 3,000,000.
        EXPECT_EQ(progress.back(),
                  std::make_pair(std::uint64_t(payload.size()), std::uint64_t(payload.size())));
    }

    server.route("/down", ScriptedResponse{.body = payload});
    // With a target path the body goes to the file instead of being handed out in chunks, so the
    // test waits for the end and then reads the file.
    auto down = engine.start(get(server.url("/down")), {}, dir / "down.bin");
    EXPECT_TRUE(waitUntil(*down, TransferState::Until::finished));
    EXPECT_FALSE(down->error());
    EXPECT_EQ(readText(dir / "down.bin"), payload);

    // A body of many reads goes to the file byte for byte, none held back or written twice.
    constexpr std::size_t bigSize = 20'000'000;
    server.route("/big", ScriptedResponse{.generatedBodySize = bigSize});
    auto big = engine.start(get(server.url("/big")), {}, dir / "big.bin");
    EXPECT_TRUE(waitUntil(*big, TransferState::Until::finished, 60s));
    EXPECT_FALSE(big->error());
    std::string written = readText(dir / "big.bin");
    ASSERT_EQ(written.size(), bigSize);
    std::size_t firstWrong = 0;
    // The size is checked first, so the index stays inside the string. Stopping at the first wrong
    // byte gives a position to look at, where comparing whole strings would print 20 MB.
    while (firstWrong < bigSize && written[firstWrong] == korvane::testing::generatedBodyByte(firstWrong)) {
        ++firstWrong;
    }
    EXPECT_EQ(firstWrong, bigSize) << "the file differs from the body from this byte on";

    HTTPRequest missing = get(server.url("/up"));
    missing.method = "POST";
    missing.body = dir / "nope.bin";
    // The missing file is reported as the transfer's error and not thrown by start, so a caller
    // has one place to look for failures.
    EXPECT_EQ(failureOf(*engine.start(missing, {})), URLError::Code::cannotOpenFile);
}

// A download to a file that is no regular one: /dev/null takes the body (there is nothing to
// sync), and a file that refuses the bytes fails the download, whether the refusal comes while the
// body arrives or only when the last of it, still gathered, is written at the end.
TEST_F(CurlEngineTest, ADownloadToADeviceSucceedsOnlyWhenTheDeviceTakesTheBody) {
    server.route("/small", ScriptedResponse::text(200, "a few bytes"));
    server.route("/large", ScriptedResponse{.generatedBodySize = 3'000'000});
    struct Case {
        const char* path;
        const char* device;
        bool taken;
    };
    for (const Case c : {Case{"/small", "/dev/null", true}, Case{"/large", "/dev/null", true},
                         Case{"/small", "/dev/full", false}, Case{"/large", "/dev/full", false}}) {
        // On Linux each write to /dev/full fails as if the disk were full, while /dev/null takes
        // everything.
        auto state = engine.start(get(server.url(c.path)), {}, std::filesystem::path(c.device));
        if (c.taken) {
            EXPECT_TRUE(waitUntil(*state, TransferState::Until::finished, 60s));
            EXPECT_FALSE(state->error()) << c.path << " to " << c.device;
        } else {
            EXPECT_EQ(failureOf(*state), URLError::Code::cannotWriteToFile) << c.path << " to " << c.device;
        }
    }
}

TEST_F(CurlEngineTest, AuthorizationDoesNotFollowARedirectToAnotherOrigin) {
    // A second server running at the same time has a port of its own, and another port is enough
    // to make another origin.
    HTTPTestServer other;
    other.route("/landing", ScriptedResponse::text(200, "elsewhere"));
    server.route("/same", ScriptedResponse::text(200, "here"));
    // Queued answers are used in order: the first request for /hop is sent to the other server,
    // the second back to this one.
    server.enqueue("/hop", ScriptedResponse{.status = 302, .headers = {{"Location", other.url("/landing")}}});
    server.enqueue("/hop", ScriptedResponse{.status = 307, .headers = {{"Location", "/same"}}});

    HTTPRequest r = get(server.url("/hop"));
    r.headers.set("Authorization", "Bearer secret");
    auto away = engine.start(r, {});
    EXPECT_EQ(readAll(*away), "elsewhere");
    EXPECT_FALSE(other.waitForRequest("/landing")->hasHeader("Authorization"));

    auto home = engine.start(r, {});
    EXPECT_EQ(headOf(*home).status, 200);
    EXPECT_EQ(readAll(*home), "here");
    // The redirect stays on the same origin, so the header has to go along; dropping it on each
    // redirect would also pass the check above.
    EXPECT_EQ(server.waitForRequest("/same")->header("Authorization"), "Bearer secret");
}

TEST_F(CurlEngineTest, AFollowedRedirectOfAnyCodeIsNotTheAnswerAndTooManyOfThemFail) {
    // curl follows every 3xx that names a Location, not only the common ones.
    server.route("/final", ScriptedResponse::text(200, "final"));
    for (int status : {300, 304, 305, 399}) {
        // Queued once per round, so each status is followed exactly one time, and the final answer
        // must hide it.
        server.enqueue("/hop", ScriptedResponse{.status = status, .headers = {{"Location", "/final"}}});
        auto state = engine.start(get(server.url("/hop")), {});
        EXPECT_EQ(headOf(*state).status, 200) << status;
        EXPECT_EQ(readAll(*state), "final") << status;
    }

    // Leads back to itself, so only the engine's own limit on redirects can end it.
    server.route("/loop", ScriptedResponse{.status = 302, .headers = {{"Location", "/loop"}}});
    auto looping = engine.start(get(server.url("/loop")), {});
    EXPECT_EQ(failureOf(*looping), URLError::Code::httpTooManyRedirects);
    EXPECT_FALSE(looping->head()) << "the last redirect is no answer";
}

TEST_F(CurlEngineTest, BigBodiesPauseForASlowReaderAndArriveWhole) {
    server.route("/big", ScriptedResponse{.generatedBodySize = 20'000'000});
    auto state = engine.start(get(server.url("/big")), {});
    // Gives the network thread time to run ahead, so that data is waiting before the first chunk
    // is taken.
    std::this_thread::sleep_for(5ms);
    std::uint64_t position = 0;
    bool intact = true;
    while (auto chunk = nextChunk(*state)) {
        for (char ch : *chunk) {
            // Each byte is compared with the one the server makes for that position, so a lost,
            // doubled or swapped piece shows. After a wrong byte the right side is no longer
            // evaluated and position stands still, one past that byte, so the length check below
            // fails too.
            intact = intact && ch == korvane::testing::generatedBodyByte(position++);
        }
    }
    EXPECT_EQ(position, 20'000'000u);
    EXPECT_TRUE(intact);
}

TEST(CurlEngineTLS, VerifiesByDefaultAndTrustsAPinnedCertificate) {
    CurlEngine engine;
    HTTPTestServer server({.tls = true});
    server.route("/secure", ScriptedResponse::text(200, "secret"));
    // Without a pin, the certificate the test server made for itself has no known issuer and is
    // refused.
    EXPECT_EQ(failureOf(*engine.start(get(server.url("/secure")), {})),
              URLError::Code::serverCertificateUntrusted);

    auto pinned = engine.start(get(server.url("/secure")), {.pinnedCertificatePEM = server.certificatePEM()});
    EXPECT_EQ(readAll(*pinned), "secret");

    // This server has a certificate of its own. With the first server's certificate pinned it must
    // be refused, which shows that a pin admits that one certificate and does not simply turn the
    // check off.
    HTTPTestServer impostor({.tls = true});
    impostor.route("/secure", ScriptedResponse::text(200, "fake"));
    EXPECT_EQ(failureOf(*engine.start(get(impostor.url("/secure")),
                                      {.pinnedCertificatePEM = server.certificatePEM()})),
              URLError::Code::serverCertificateUntrusted);
}
