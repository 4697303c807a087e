/*
 * Runs a scripted HTTP server, plain or over TLS, on one thread of its own. The accept loop makes
 * a Connection for each client; its reader parses requests, logs them in State and queues them,
 * and its writer takes them in order, asks State::responseFor for the script and writes the
 * answer, pausing at gates and delays. Test threads use the public methods, which share State with
 * the server's thread under one mutex and wait on its condition variable. A connection's own flags
 * and queue stay on the server's thread and need no lock.
 */
#include "testing/HTTPTestServer.h"

#include "Text/ASCIICase.h"
#include "testing/TestCertificate.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <thread>
#include <time.h>

namespace korvane::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// Compares names without regard to case and returns a copy of the first match; later headers of
// the same name are not looked at.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (Text::asciiCaseInsensitiveEqual(k, name)) {
            return v;
        }
    }
    return std::nullopt;
}

// Makes each await return its error code as the first tuple element instead of throwing, so a
// broken connection is an ordinary branch in the coroutines below.
constexpr auto asTuple = asio::as_tuple(use_awaitable);

} // namespace

std::string RecordedRequest::path() const {
    std::string_view t = target;
    // A request through a proxy names the whole URL; its path is what follows the authority.
    if (auto scheme = t.find("://"); scheme != std::string_view::npos && t.front() != '/') {
        auto slash = t.find('/', scheme + 3);
        t = slash == std::string_view::npos ? std::string_view("/") : t.substr(slash);
    }
    return std::string(t.substr(0, t.find('?')));
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    return findHeader(headers, name);
}

ScriptedResponse ScriptedResponse::json(int status, std::string body) {
    ScriptedResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = std::move(body);
    return r;
}

ScriptedResponse ScriptedResponse::text(int status, std::string body) {
    ScriptedResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = std::move(body);
    return r;
}

namespace {

// What a "Range: bytes=…" header asks of a body of `size` bytes: one range only; a header we do
// not read (several ranges, another unit) gets the whole body, as HTTP allows.
struct AskedRange {
    // True when the range selects no byte of the body, which becomes a 416. It is never set
    // together with `range`; with neither set, the whole body is sent.
    bool pastEnd = false;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range; // first and last byte
};

AskedRange askedRange(const RecordedRequest& request, std::uint64_t size) {
    AskedRange out;
    const auto asked = request.header("Range");
    const std::string_view unit = "bytes=";
    if (!asked || !asked->starts_with(unit) || asked->find(',') != std::string::npos) {
        return out;
    }
    const std::string bytes = asked->substr(unit.size());
    const auto dash = bytes.find('-');
    const auto number = [](const std::string& text) -> std::optional<std::uint64_t> {
        // Eighteen digits always fit in 64 bits, so stoull below can't throw on overflow.
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoull(text);
    };
    if (dash == std::string::npos) {
        return out;
    }
    const auto first = number(bytes.substr(0, dash));
    const auto last = number(bytes.substr(dash + 1));
    // With a size of 1000, "900-" gives 900 to 999, "900-2000" is clamped to the same, and "1000-"
    // is past the end. An empty body always takes the past-the-end branch, so size - 1 is not
    // computed for a size of 0. A reversed range such as "5-2" matches no branch and gets the
    // whole body.
    if (first && (!last || *last >= *first)) {
        if (*first >= size) {
            out.pastEnd = true;
        } else {
            out.range = std::pair(*first, std::min(last.value_or(size - 1), size - 1));
        }
    } else if (!first && last && *last > 0 && size > 0) {
        // With a size of 1000, "-200" gives 800 to 999; "-5000" is cut to the size and gives 0 to
        // 999, which also keeps the subtraction from wrapping.
        out.range = std::pair(size - std::min(*last, size), size - 1); // the last n bytes
    } else if (!first && last) {
        // A suffix of zero bytes, or any suffix of an empty body, selects nothing.
        out.pastEnd = true;
    }
    return out;
}

// The head of a ranged answer; the body is the caller's.
ScriptedResponse rangedHead(const AskedRange& asked, std::uint64_t size, std::string contentType) {
    ScriptedResponse r;
    r.headers = {{"Content-Type", std::move(contentType)}, {"Accept-Ranges", "bytes"}};
    if (asked.pastEnd) {
        r.status = 416;
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    } else if (asked.range) {
        r.status = 206;
        r.headers.emplace_back("Content-Range", "bytes " + std::to_string(asked.range->first) + "-" +
                                                    std::to_string(asked.range->second) + "/" +
                                                    std::to_string(size));
    }
    return r;
}

} // namespace

ScriptedResponse ScriptedResponse::ranged(const RecordedRequest& request, std::string body,
                                          std::string contentType) {
    const AskedRange asked = askedRange(request, body.size());
    ScriptedResponse r = rangedHead(asked, body.size(), std::move(contentType));
    if (asked.pastEnd) {
        return r;
    }
    if (!asked.range) {
        r.body = std::move(body);
    } else {
        // Both ends are inclusive, hence the + 1: 900 to 999 is 100 bytes.
        r.body = body.substr(asked.range->first, asked.range->second - asked.range->first + 1);
    }
    return r;
}

ScriptedResponse ScriptedResponse::rangedFile(const RecordedRequest& request, std::string path,
                                              std::uint64_t size, std::string contentType) {
    const AskedRange asked = askedRange(request, size);
    ScriptedResponse r = rangedHead(asked, size, std::move(contentType));
    if (asked.pastEnd) {
        return r;
    }
    // Stores only the path, offset and length. The file is opened when the answer is written, so
    // it must still exist then and hold at least offset + length bytes.
    r.bodyFile = asked.range ? FileSlice{std::move(path), asked.range->first,
                                         asked.range->second - asked.range->first + 1}
                             : FileSlice{std::move(path), 0, size};
    return r;
}

// A pure function of the position, so a receiver can check any part of a generated body without
// holding the whole. Position 0 gives '0', 36 gives 'A', and 64 starts over with '0'.
char generatedBodyByte(std::uint64_t position) {
    static constexpr char pattern[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    // The array has 65 elements with its terminator; the modulus of 64 keeps that terminator out
    // of the body.
    return pattern[position % 64];
}

// The answers for one path. responseFor uses up `queued` first, then falls back to `standing`,
// then to `handler`; the two route overloads each clear what the other sets, so at most one of the
// last two is present.
struct Route {
    std::optional<ScriptedResponse> standing;
    Handler handler;
    std::deque<ScriptedResponse> queued;
};

class ConnectionBase;

// What the test threads and the server's thread share. The mutex guards the routes, fallback,
// gates, logs and counters; `options` and `port` are settled before the thread starts and are read
// without it.
struct HTTPTestServer::State {
    Options options;
    asio::io_context io;
    // Replaced as a whole when the certificate changes; each connection keeps the one it began with.
    std::shared_ptr<asio::ssl::context> tlsContext; // under `mutex`
    std::string certificatePEM;                     // under `mutex`
    // Declared after `io`, which it is built on, so it is also destroyed before it.
    tcp::acceptor acceptor{io};
    std::uint16_t port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    // Signalled after the request log or the disconnect list grows; waiters check their own
    // condition again each time.
    mutable std::condition_variable changed;
    std::map<std::string, Route, std::less<>> routes;
    Handler fallback;
    std::set<std::string, std::less<>> openGates;
    std::vector<RecordedRequest> log;
    std::vector<std::uint64_t> disconnects;
    // IDs start at 1 and are not reused, so one names a single connection for the server's whole
    // life.
    std::uint64_t nextConnectionID = 1;
    std::size_t accepted = 0;

    // Touched only on the server's thread.
    std::vector<std::weak_ptr<ConnectionBase>> connections;

    // Picks the answer for a request, using up one queued response if there is one. A path that
    // has an entry but nothing left to give returns nullopt, which becomes a 404; the fallback is
    // only asked about paths with no entry at all.
    std::optional<ScriptedResponse> responseFor(const RecordedRequest& request) {
        // The handler is copied under the lock and called after it is released, so it may itself
        // call methods such as enqueue or openGate. It runs on the server's thread, so while it
        // blocks, every connection waits.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto it = routes.find(request.path());
            if (it == routes.end()) {
                handler = fallback;
            } else if (!it->second.queued.empty()) {
                auto r = std::move(it->second.queued.front());
                it->second.queued.pop_front();
                return r;
            } else if (it->second.standing) {
                return it->second.standing;
            } else {
                handler = it->second.handler;
            }
        }
        if (handler) {
            return handler(request);
        }
        return std::nullopt;
    }
    bool gateOpen(const std::string& gate) {
        std::lock_guard lock(mutex);
        // An empty name means no gate. Nothing removes names from openGates, so a gate once opened
        // stays open for later requests too.
        return gate.empty() || openGates.contains(gate);
    }
    bool discards(std::string_view path) {
        // Matches the exact path, without the query, as the caller passes request.path().
        return std::find(options.discardBodyPaths.begin(), options.discardBodyPaths.end(), path) !=
               options.discardBodyPaths.end();
    }
    void record(RecordedRequest request) {
        {
            std::lock_guard lock(mutex);
            log.push_back(std::move(request));
        }
        // Notified after the lock is released, so that a woken waiter does not at once block on
        // the mutex.
        changed.notify_all();
    }
    void recordDisconnect(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            disconnects.push_back(id);
        }
        changed.notify_all();
    }
    void kickAll();
};

// One accepted connection: a reader that parses requests as they come (and so notices at once
// when the client goes away) and a writer that answers them in order.
class ConnectionBase : public std::enable_shared_from_this<ConnectionBase> {
public:
    virtual ~ConnectionBase() = default;
    // Ends the writer's current sleep, if there is one. Nothing is lost when it isn't sleeping:
    // kicks and condition checks run on the same thread, and the writer checks its conditions
    // before each sleep.
    void kick() { wake_.cancel(); }

protected:
    explicit ConnectionBase(HTTPTestServer::State& server, std::uint64_t id,
                            std::shared_ptr<asio::ssl::context> tlsContext)
        : server_(server)
        , id_(id)
        , wake_(server.io)
        , tlsContext_(std::move(tlsContext)) {}

    HTTPTestServer::State& server_;
    std::uint64_t id_;
    asio::steady_timer wake_;
    std::shared_ptr<asio::ssl::context> tlsContext_; // outlives the stream made with it
    std::deque<RecordedRequest> pending_;
    // No further request will be parsed. The writer still answers what is in pending_, unless the
    // connection has stopped as well.
    bool readerDone_ = false;
    // Set only by lostClient, and only if the server had not begun closing first; this is what
    // counts as a disconnect for the tests.
    bool clientGone_ = false;
    bool serverClosing_ = false;
    bool writing_ = false;

    // Sleeps until kicked or the deadline passes.
    awaitable<void> waitAWhile(asio::steady_timer::time_point deadline) {
        // Setting a new expiry cancels a wait already pending on the timer, so only one coroutine,
        // the writer, may sleep on it.
        wake_.expires_at(deadline);
        // The result is ignored: a kick and an expiry both just mean that the caller should look
        // at its conditions again.
        co_await wake_.async_wait(asTuple);
    }
    awaitable<void> waitUntilKicked() { co_await waitAWhile(asio::steady_timer::time_point::max()); }

    bool stopped() const { return clientGone_ || serverClosing_; }

    // Waits for a gate and a delay; false when the connection ended meanwhile.
    awaitable<bool> waitFor(const std::string& gate, std::chrono::milliseconds delay) {
        // The gate comes first, and the delay counts from when it is found open: a gate opened
        // after 3 s with a delay of 500 ms lets the answer go at 3.5 s.
        while (!server_.gateOpen(gate)) {
            if (stopped()) {
                co_return false;
            }
            co_await waitUntilKicked();
        }
        auto deadline = asio::steady_timer::clock_type::now() + delay;
        // A kick for another reason, such as a new request or some other gate, ends the sleep
        // early; the loop then sleeps on towards the same deadline, so the delay is neither
        // shortened nor restarted.
        while (asio::steady_timer::clock_type::now() < deadline) {
            if (stopped()) {
                co_return false;
            }
            co_await waitAWhile(deadline);
        }
        co_return !stopped();
    }
};

// Runs on the server's thread, as `connections` is not locked. Locking each weak pointer keeps
// that connection alive during its kick, and entries of finished ones are swept out afterwards.
// Defined here because it needs ConnectionBase to be complete.
void HTTPTestServer::State::kickAll() {
    for (auto& weak : connections) {
        if (auto c = weak.lock()) {
            c->kick();
        }
    }
    std::erase_if(connections, [](const auto& w) { return w.expired(); });
}

// The same reader and writer serve a plain tcp::socket and a TLS stream around one; only the
// handshake in `run` differs.
template <class Stream> class Connection final : public ConnectionBase {
public:
    Connection(HTTPTestServer::State& server, std::uint64_t id, Stream stream,
               std::shared_ptr<asio::ssl::context> tlsContext = nullptr)
        : ConnectionBase(server, id, std::move(tlsContext))
        , stream_(std::move(stream)) {}

    void start() {
        // Needs a shared_ptr to own the object already, so this can't be done from the
        // constructor.
        auto self = std::static_pointer_cast<Connection>(shared_from_this());
        asio::co_spawn(server_.io, self->run(), asio::detached);
    }

private:
    Stream stream_;
    // Kept across requests: a read may bring in the beginning of the next request, which the next
    // parser must find here.
    beast::flat_buffer buffer_;

    tcp::socket& socket() { return beast::get_lowest_layer(stream_); }

    awaitable<void> run() {
        // The server's list holds only weak pointers. The copies of `self` in run, reader and
        // writer are what keep the connection alive until the last of them ends.
        auto self = shared_from_this();
        // Chosen at compile time, as a plain socket has no async_handshake. A failed handshake
        // closes the socket with no disconnect recorded, although the connection was counted as
        // accepted.
        if constexpr (!std::is_same_v<Stream, tcp::socket>) {
            auto [ec] = co_await stream_.async_handshake(asio::ssl::stream_base::server, asTuple);
            if (ec) {
                closeSocket();
                co_return;
            }
        }
        // The writer gets a coroutine of its own so that the reader can stay in a read while an
        // answer is held back, and see the client leave.
        asio::co_spawn(server_.io, writer(), asio::detached);
        co_await reader();
    }

    // Works on the TCP socket below any TLS layer, so no TLS close message is sent. Errors are
    // ignored because the peer or an earlier call may have closed it already. A read still pending
    // on the socket ends with an error.
    void closeSocket() {
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        socket().close(ignored);
    }

    void closeByServer() {
        // Set before the socket is closed: the reader's pending read then fails and calls
        // lostClient, which must not record this as the client's doing.
        serverClosing_ = true;
        closeSocket();
        kick();
    }

    // Closes with a reset and nothing before it, as a peer that refuses the request outright.
    void resetByServer() {
        serverClosing_ = true;
        beast::error_code ignored;
        // With a linger time of zero, close drops unsent data and sends a reset. There is no
        // shutdown first, since that would send an orderly end of stream.
        socket().set_option(asio::socket_base::linger(true, 0), ignored);
        socket().close(ignored);
        kick();
    }

    void lostClient() {
        // Reader and writer can both run into the same broken connection; the check records the
        // disconnect once, and not at all when the server closed first.
        if (!clientGone_ && !serverClosing_) {
            clientGone_ = true;
            server_.recordDisconnect(id_);
        }
        closeSocket();
        kick();
    }

    awaitable<void> reader() {
        auto self = shared_from_this();
        std::vector<char> chunk(256 * 1024);
        for (;;) {
            // A parser handles a single message, so each request gets a new one. The buffer_body
            // type hands the body over piece by piece through `chunk`.
            http::request_parser<http::buffer_body> parser;
            // Beast otherwise refuses request bodies over 1 MB, and tests may upload more.
            parser.body_limit(boost::none);
            parser.header_limit(64 * 1024);
            auto [ec, n] = co_await http::async_read_header(stream_, buffer_, parser, asTuple);
            // An orderly close between two requests ends up here too, and counts as the client
            // leaving.
            if (ec) {
                lostClient();
                break;
            }
            RecordedRequest request;
            const auto& head = parser.get();
            request.method = std::string(head.method_string());
            request.target = std::string(head.target());
            for (const auto& field : head) {
                request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            }
            request.connectionID = id_;
            request.received = std::chrono::system_clock::now();
            // Only the storing of the body is skipped for such a path; bodyReceived still counts
            // each byte, so large uploads can be measured without being held in memory.
            bool keep = !server_.discards(request.path());

            // A client that sends this header may hold its body back until it gets the interim
            // answer. It goes out before any script is consulted, so gates and delays do not apply
            // to it.
            if (auto expect = request.header("Expect");
                expect && Text::asciiCaseInsensitiveEqual(*expect, "100-continue")) {
                static constexpr std::string_view goOn = "HTTP/1.1 100 Continue\r\n\r\n";
                auto [wec, wn] = co_await asio::async_write(stream_, asio::buffer(goOn), asTuple);
                if (wec) {
                    lostClient();
                    break;
                }
            }
            bool failed = false;
            while (!parser.is_done()) {
                // The parser moves the pointer and lowers the size as it fills the block, so both
                // are set again before each read.
                parser.get().body().data = chunk.data();
                parser.get().body().size = chunk.size();
                auto [bec, bn] = co_await http::async_read(stream_, buffer_, parser, asTuple);
                // Only says that the block is full and the body goes on, so it is progress and not
                // a failure.
                if (bec == http::error::need_buffer) {
                    bec = {};
                }
                if (bec) {
                    failed = true;
                    break;
                }
                // `size` now holds the room left over: with a block of 262144 bytes, 0 left means
                // 262144 arrived, and 262044 left means 100 did.
                std::size_t got = chunk.size() - parser.get().body().size;
                request.bodyReceived += got;
                if (keep) {
                    request.body.append(chunk.data(), got);
                }
            }
            if (failed) {
                // The request was cut off: still log what arrived, so tests can see the attempt.
                server_.record(request);
                lostClient();
                break;
            }
            bool close = !parser.keep_alive();
            // Logged before it is queued, so a request is in the log by the time its answer
            // starts. The body has been read in full by then.
            server_.record(request);
            pending_.push_back(std::move(request));
            kick();
            // The client asked for no further requests on this connection, so the reader stops and
            // leaves the closing to the writer.
            if (close) {
                break;
            }
        }
        readerDone_ = true;
        // Wakes a writer that is waiting for work, which would otherwise sleep on without seeing
        // readerDone_.
        kick();
    }

    awaitable<void> writer() {
        auto self = shared_from_this();
        for (;;) {
            while (pending_.empty()) {
                if (stopped() || readerDone_) {
                    co_return;
                }
                co_await waitUntilKicked();
            }
            // Taken off the queue into a local, because `answer` keeps a reference to it across
            // its waits while the reader may add more.
            RecordedRequest request = std::move(pending_.front());
            pending_.pop_front();
            bool keepGoing = co_await answer(request);
            // On false, `answer` has given up on this connection, so requests still queued behind
            // it get no answer.
            if (!keepGoing || stopped()) {
                co_return;
            }
            if (readerDone_ && pending_.empty()) {
                // The client asked to close after this answer.
                closeByServer();
                co_return;
            }
        }
    }

    // Sends all of `data` or returns false. It takes a view, so the caller's bytes must stay in
    // place until the await completes; a failed write counts as the client leaving.
    awaitable<bool> write(std::string_view data) {
        if (stopped()) {
            co_return false;
        }
        auto [ec, n] = co_await asio::async_write(stream_, asio::buffer(data), asTuple);
        if (ec) {
            lostClient();
            co_return false;
        }
        co_return true;
    }

    // One piece of a streamed body, as a chunk of its own when `chunked`.
    awaitable<bool> writePiece(const std::string& data, bool chunked) {
        if (data.empty()) {
            co_return true; // an empty chunk would end the body
        }
        if (!chunked) {
            co_return co_await write(data);
        }
        char size[32];
        // Chunk sizes are hexadecimal: 300 bytes are framed as "12c", a line end, the data and
        // another line end. The frame is built as one string so that it goes out in a single
        // write.
        auto [end, ec] = std::to_chars(size, size + sizeof size, data.size(), 16);
        std::string frame(size, end);
        frame += "\r\n";
        frame += data;
        frame += "\r\n";
        co_return co_await write(frame);
    }

    // Its result is always false, so a caller can return it directly to say that the connection is
    // finished.
    awaitable<bool> holdUntilClientLeaves() {
        while (!stopped()) {
            co_await waitUntilKicked();
        }
        co_return false;
    }

    // Answers one request; false when the connection must not be used again.
    awaitable<bool> answer(const RecordedRequest& request) {
        auto scripted = server_.responseFor(request);
        ScriptedResponse response =
            scripted ? std::move(*scripted) : ScriptedResponse::text(404, "no route\n");
        // However the answer below ends, a client gone meanwhile is told to whoever asked.
        struct LeaveNotice {
            // Held by reference, so the destructor sees the flag as it stands when the answer
            // ends, not as it was at the start. `response` is declared earlier and so still exists
            // when its clientLeft is called.
            const bool& clientGone;
            const std::function<void()>& notify;
            ~LeaveNotice() {
                if (clientGone && notify) {
                    notify();
                }
            }
        } leaveNotice{clientGone_, response.clientLeft};
        // This ending and resetAtOnce act without looking at the gate or the delay. The request
        // has been read and logged already.
        if (response.behaviour == ScriptedResponse::Behaviour::closeAtOnce) {
            closeByServer();
            co_return false;
        }
        if (response.behaviour == ScriptedResponse::Behaviour::resetAtOnce) {
            resetByServer();
            co_return false;
        }
        // The body is sent just as it is, with no status line or headers made for it, so a script
        // can send something that is not valid HTTP.
        if (response.behaviour == ScriptedResponse::Behaviour::rawBytes) {
            if (!co_await waitFor(response.gate, response.delay) || !co_await write(response.body)) {
                co_return false;
            }
            closeByServer();
            co_return false;
        }
        if (response.behaviour == ScriptedResponse::Behaviour::neverAnswer) {
            co_return co_await holdUntilClientLeaves();
        }
        if (!co_await waitFor(response.gate, response.delay)) {
            co_return false;
        }
        // Called only after the gate and the delay, so the body can depend on what happened
        // meanwhile, and before the length is worked out below, so Content-Length fits it.
        if (response.bodyWhenReady) {
            response.body = response.bodyWhenReady();
        }

        // Steps under a Content-Length of their own go out as they are, for a body of known length
        // written at a pace.
        const bool streamed = !response.stream.empty() || response.streamMore;
        // A stream has no length known beforehand, so it is chunked unless the script gives a
        // Content-Length; a generated body is chunked only on request.
        bool chunked = (streamed && !findHeader(response.headers, "Content-Length")) ||
                       (response.generatedBodySize && response.generatedChunked);
        // A generated body wins over a file, and a file over `body`. A stream sent without chunks
        // doesn't use this value, as it has a Content-Length of its own.
        std::uint64_t length = response.generatedBodySize ? *response.generatedBodySize
                               : response.bodyFile        ? response.bodyFile->length
                                                          : response.body.size();
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                           std::string(http::obsolete_reason(static_cast<http::status>(response.status))) +
                           "\r\n";
        // The script's headers go out unchanged, and a Content-Length or Transfer-Encoding among
        // them replaces the one made here. A test can thus announce a length that differs from
        // what is sent.
        for (const auto& [k, v] : response.headers) {
            head += k + ": " + v + "\r\n";
        }
        if (chunked) {
            if (!findHeader(response.headers, "Transfer-Encoding")) {
                head += "Transfer-Encoding: chunked\r\n";
            }
        } else if (!findHeader(response.headers, "Content-Length")) {
            head += "Content-Length: " + std::to_string(length) + "\r\n";
        }
        head += "\r\n";
        // A HEAD request gets the same headers, length included, but none of the body branches
        // below run for it.
        bool headOnly = request.method == "HEAD";
        if (!co_await write(head)) {
            co_return false;
        }

        // Chunked without a stream can only mean a generated body, so `length` is its full size
        // here.
        if (chunked && !headOnly && !streamed) {
            std::vector<char> block(256 * 1024);
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = generatedBodyByte(i);
            }
            char size[32];
            auto [end, ec] = std::to_chars(size, size + sizeof size, block.size(), 16);
            // Full blocks share this ready-made line, "40000" for 262144 bytes; only a shorter
            // last block needs its own. A body of 300000 bytes goes out as one full chunk and one
            // of 37856, "93e0".
            const std::string frameHead = std::string(size, end) + "\r\n";
            for (std::uint64_t left = length; left > 0;) {
                std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
                std::string frame = n == block.size() ? frameHead : [&] {
                    auto [e, c] = std::to_chars(size, size + sizeof size, n, 16);
                    return std::string(size, e) + "\r\n";
                }();
                frame.append(block.data(), n);
                frame += "\r\n";
                if (!co_await write(frame)) {
                    co_return false;
                }
                left -= n;
            }
        } else if (streamed && !headOnly) {
            // Each step waits for its own gate and then its own delay, so delays add up: two steps
            // of 100 ms put the second at 200 ms or later. A step with empty data sends nothing
            // but still waits.
            for (const auto& step : response.stream) {
                if (!co_await waitFor(step.gate, step.delay)) {
                    co_return false;
                }
                if (!co_await writePiece(step.data, chunked)) {
                    co_return false;
                }
            }
            if (response.streamMore) {
                // Asked for the next step only once the previous one has been written, until it
                // returns nullopt. It is called on the server's thread, so it should not block.
                while (const std::optional<StreamStep> step = response.streamMore()) {
                    if (!co_await waitFor(step->gate, step->delay)) {
                        co_return false;
                    }
                    if (!co_await writePiece(step->data, chunked)) {
                        co_return false;
                    }
                }
            }
        } else if (!headOnly && response.generatedBodySize) {
            // One block is filled once and sent repeatedly, so memory use stays at 256 KiB
            // whatever the size of the body.
            std::vector<char> block(256 * 1024);
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = generatedBodyByte(i); // the pattern repeats every 64 bytes, blocks are multiples
            }
            std::uint64_t left = length;
            while (left > 0) {
                std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
                if (!co_await write(std::string_view(block.data(), n))) {
                    co_return false;
                }
                left -= n;
            }
        } else if (!headOnly && response.bodyFile) {
            std::ifstream file(response.bodyFile->path, std::ios::binary);
            // A slice with offset 900 and length 100 starts at byte 900, and the loop below reads
            // just those 100 bytes.
            file.seekg(static_cast<std::streamoff>(response.bodyFile->offset));
            std::vector<char> block(256 * 1024);
            for (std::uint64_t left = length; left > 0;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
                if (!file.read(block.data(), static_cast<std::streamsize>(n))) {
                    co_return false; // the file is shorter than it said: end the connection
                }
                if (!co_await write(std::string_view(block.data(), n))) {
                    co_return false;
                }
                left -= n;
            }
        } else if (!headOnly && !response.body.empty()) {
            if (!co_await write(response.body)) {
                co_return false;
            }
        }

        switch (response.ending) {
        case ScriptedResponse::Ending::complete:
            // The empty chunk is what marks the end of a chunked body. The other endings leave it
            // out, so the client sees the body as unfinished.
            if (chunked && !headOnly && !co_await write("0\r\n\r\n")) {
                co_return false;
            }
            // Lets the writer go on to the next request on this connection.
            co_return true;
        case ScriptedResponse::Ending::holdOpen:
            // Everything scripted has been sent, but the writer takes no further request; it waits
            // here until the connection stops.
            co_return co_await holdUntilClientLeaves();
        case ScriptedResponse::Ending::closeAbruptly: {
            // Reset rather than an orderly end, as a crashing peer would.
            beast::error_code ignored;
            socket().set_option(asio::socket_base::linger(true, 0), ignored);
            closeByServer();
            co_return false;
        }
        }
        co_return false;
    }
};

HTTPTestServer::HTTPTestServer()
    : HTTPTestServer(Options{}) {}

HTTPTestServer::HTTPTestServer(Options options)
    : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    // Done before the acceptor listens, so the first connection already finds a TLS context.
    if (state_->options.tls) {
        replaceCertificate();
    }
    // These calls throw on failure, for example when the port is taken; the thread has not been
    // started at that point.
    tcp::endpoint endpoint(asio::ip::make_address(state_->options.address), state_->options.port);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.set_option(asio::socket_base::reuse_address(true));
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen(asio::socket_base::max_listen_connections);
    // With port 0 the system chooses a free one at bind, so the real number is read back from the
    // socket.
    state_->port = state_->acceptor.local_endpoint().port();

    // A plain pointer is enough for the server's thread, because `stop` joins it before state_ is
    // released.
    State* s = state_.get();
    asio::co_spawn(
        s->io,
        [s]() -> awaitable<void> {
            for (;;) {
                auto [ec, socket] = co_await s->acceptor.async_accept(asTuple);
                if (ec) {
                    co_return;
                }
                // Without this, small writes could be held back to be merged, which would blur the
                // scripted pieces and delays.
                socket.set_option(tcp::no_delay(true));
                std::uint64_t id;
                {
                    std::lock_guard lock(s->mutex);
                    id = s->nextConnectionID++;
                    ++s->accepted;
                }
                std::shared_ptr<ConnectionBase> connection;
                std::shared_ptr<asio::ssl::context> tls;
                {
                    std::lock_guard lock(s->mutex);
                    // Copied under the lock, since replaceCertificate may swap it at any moment.
                    // The connection keeps this copy for as long as its stream lives.
                    tls = s->tlsContext;
                }
                // Whether a context exists decides between TLS and plain for the connection.
                if (tls) {
                    auto c = std::make_shared<Connection<asio::ssl::stream<tcp::socket>>>(
                        *s, id, asio::ssl::stream<tcp::socket>(std::move(socket), *tls), tls);
                    c->start();
                    connection = c;
                } else {
                    auto c = std::make_shared<Connection<tcp::socket>>(*s, id, std::move(socket));
                    c->start();
                    connection = c;
                }
                s->connections.push_back(connection);
                s->changed.notify_all();
            }
        },
        asio::detached);
    // This one thread runs the accept loop, all connections and the scripts' callbacks, so they
    // never run at the same time as each other.
    s->thread = std::thread([s] { s->io.run(); });
}

HTTPTestServer::~HTTPTestServer() {
    stop();
}

// Coroutines are not told to finish: the loop returns after the handler it is in, and the others
// stay suspended. A second call, such as the destructor's after an explicit stop, finds nothing to
// join.
void HTTPTestServer::stop() {
    state_->io.stop();
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

std::uint16_t HTTPTestServer::port() const {
    return state_->port;
}
const std::string& HTTPTestServer::address() const {
    return state_->options.address;
}
bool HTTPTestServer::isTLS() const {
    return state_->options.tls;
}
std::string HTTPTestServer::baseURL() const {
    const std::string& host = address();
    return std::string(isTLS() ? "https" : "http") + "://" +
           (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" + std::to_string(port());
}
std::string HTTPTestServer::certificatePEM() const {
    std::lock_guard lock(state_->mutex);
    return state_->certificatePEM;
}

// Builds the new context completely before taking the lock, so an exception on the way leaves the
// old certificate in use. Connections accepted after the swap get the new one; those already open
// are unaffected.
std::string HTTPTestServer::replaceCertificate() {
    if (!state_->options.tls) {
        throw std::logic_error("a plain server has no certificate");
    }
    auto identity = TestCertificate::make();
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    context->use_certificate_chain(asio::buffer(identity.certificatePEM));
    context->use_private_key(asio::buffer(identity.privateKeyPEM), asio::ssl::context::pem);
    std::lock_guard lock(state_->mutex);
    state_->tlsContext = std::move(context);
    state_->certificatePEM = identity.certificatePEM;
    return identity.certificatePEM;
}

// Replaces the path's standing answer or handler, but leaves queued responses, which are still
// used first.
void HTTPTestServer::route(std::string path, ScriptedResponse response) {
    std::lock_guard lock(state_->mutex);
    auto& r = state_->routes[path];
    r.standing = std::move(response);
    r.handler = nullptr;
}

void HTTPTestServer::fallback(Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->fallback = std::move(handler);
}

void HTTPTestServer::route(std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    auto& r = state_->routes[path];
    r.standing.reset();
    r.handler = std::move(handler);
}

// Each queued response answers one request, in the order added. The entry is created if need be,
// and from then on the fallback no longer applies to this path.
void HTTPTestServer::enqueue(std::string path, ScriptedResponse response) {
    std::lock_guard lock(state_->mutex);
    state_->routes[path].queued.push_back(std::move(response));
}

void HTTPTestServer::openGate(const std::string& gate) {
    {
        std::lock_guard lock(state_->mutex);
        // The gate is stored before the kick is posted. A connection that found it shut is asleep
        // by the time kickAll runs on the server's thread, so the opening can't be missed.
        state_->openGates.insert(gate);
    }
    State* s = state_.get();
    asio::post(s->io, [s] { s->kickAll(); });
}

std::vector<RecordedRequest> HTTPTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

std::vector<RecordedRequest> HTTPTestServer::requests(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : state_->log) {
        if (r.path() == path) {
            out.push_back(r);
        }
    }
    return out;
}

std::size_t HTTPTestServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->log.size();
}

// Requests already in the log count as well. `skip` passes over that many matches, so 2 returns
// the third, and an empty path matches any request. Returns nullopt when the time runs out.
std::optional<RecordedRequest> HTTPTestServer::waitForRequest(std::string_view path, std::size_t skip,
                                                              std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    std::optional<RecordedRequest> found;
    state_->changed.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const auto& r : state_->log) {
            if (path.empty() || r.path() == path) {
                if (seen++ == skip) {
                    found = r;
                    return true;
                }
            }
        }
        return false;
    });
    return found;
}

// `matches` is called with the mutex held, so it must not call methods of this server that lock
// it, or it would deadlock. It may see the same request several times, as each wake-up goes
// through the log from the start.
std::optional<RecordedRequest>
HTTPTestServer::waitForRequest(const std::function<bool(const RecordedRequest&)>& matches,
                               std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    std::optional<RecordedRequest> found;
    state_->changed.wait_for(lock, timeout, [&] {
        for (const auto& r : state_->log) {
            if (matches(r)) {
                found = r;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Reads the CPU clock of the server's thread alone, which leaves out the work of the client under
// test. It needs that thread, so call it before `stop`; zero means that the clock could not be
// read.
std::chrono::nanoseconds HTTPTestServer::processorTime() const {
    clockid_t clock{};
    timespec spent{};
    if (pthread_getcpuclockid(state_->thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &spent) != 0) {
        return {};
    }
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

std::size_t HTTPTestServer::connectionsAccepted() const {
    std::lock_guard lock(state_->mutex);
    return state_->accepted;
}

std::vector<std::uint64_t> HTTPTestServer::disconnects() const {
    std::lock_guard lock(state_->mutex);
    return state_->disconnects;
}

// True at once if the disconnect was recorded earlier. A connection that the server closed first
// is never in the list, so waiting for one runs into the timeout.
bool HTTPTestServer::waitForDisconnect(std::uint64_t connectionID, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] {
        return std::find(state_->disconnects.begin(), state_->disconnects.end(), connectionID) !=
               state_->disconnects.end();
    });
}

} // namespace korvane::testing
