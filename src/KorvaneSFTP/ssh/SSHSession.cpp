#include "KorvaneSFTP/ssh/SSHSession.h"

#include "Concurrency/AsioTask.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/Task.h"
#include "Crypto/Crypto.h"
#include "KorvaneSFTP/ssh/SFTPPackets.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Puts `first` (those the library has) ahead of the library's own order for one kind of method,
// so that the first of them the host also offers is the one agreed on.
void preferMethods(LIBSSH2_SESSION* session, int type, std::initializer_list<std::string_view> first) {
    const char** supported = nullptr;
    const int count = libssh2_session_supported_algs(session, type, &supported);
    if (count <= 0)
        return;
    std::vector<std::string_view> known(supported, supported + count);
    std::string list;
    auto add = [&](std::string_view name) {
        if (!list.empty())
            list += ',';
        list += name;
    };
    for (auto name : first)
        if (std::find(known.begin(), known.end(), name) != known.end())
            add(name);
    for (auto name : known)
        if (std::find(first.begin(), first.end(), name) == first.end())
            add(name);
    libssh2_free(session, supported);
    libssh2_session_method_pref(session, type, list.c_str());
}

// AES-GCM first: of what hosts offer, it costs both ends the least processor time per byte
// (AES instructions, and no separate MAC pass), then ChaCha20-Poly1305. Where the host has no
// AEAD cipher, encrypt-then-MAC with SHA-2 before the library's other MACs.
void preferAlgorithms(LIBSSH2_SESSION* session) {
    for (int type : {LIBSSH2_METHOD_CRYPT_CS, LIBSSH2_METHOD_CRYPT_SC})
        preferMethods(session, type,
                      {"aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com"});
    for (int type : {LIBSSH2_METHOD_MAC_CS, LIBSSH2_METHOD_MAC_SC})
        preferMethods(session, type, {"hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com"});
}

constexpr const char* sftpStartFailed = "could not start the SFTP subsystem";

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        libssh2_init(0);
        // A session whose owner let it go as the process ended is freed on its I/O thread, with
        // its crypto state: that runs before the crypto library is cleaned up at exit, not beside it.
        Crypto::atExitBeforeCleanUp(&IoThread::settleAll);
    });
}

// The texts OpenSSH's sftp-server gives for the SFTP status codes.
std::string statusText(unsigned long status) {
    switch (status) {
    case LIBSSH2_FX_EOF:
        return "End of file";
    case LIBSSH2_FX_NO_SUCH_FILE:
        return "No such file";
    case LIBSSH2_FX_PERMISSION_DENIED:
        return "Permission denied";
    case LIBSSH2_FX_FAILURE:
        return "Failure";
    case LIBSSH2_FX_BAD_MESSAGE:
        return "Bad message";
    case LIBSSH2_FX_NO_CONNECTION:
        return "No connection";
    case LIBSSH2_FX_CONNECTION_LOST:
        return "Connection lost";
    case LIBSSH2_FX_OP_UNSUPPORTED:
        return "Operation unsupported";
    case LIBSSH2_FX_INVALID_HANDLE:
        return "Invalid handle";
    case LIBSSH2_FX_NO_SUCH_PATH:
        return "No such path";
    case LIBSSH2_FX_FILE_ALREADY_EXISTS:
        return "File already exists";
    case LIBSSH2_FX_WRITE_PROTECT:
        return "Write protected";
    case LIBSSH2_FX_NO_MEDIA:
        return "No media";
    case LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM:
        return "No space on file system";
    case LIBSSH2_FX_QUOTA_EXCEEDED:
        return "Quota exceeded";
    case LIBSSH2_FX_UNKNOWN_PRINCIPAL:
        return "Unknown principal";
    case LIBSSH2_FX_LOCK_CONFLICT:
        return "Lock conflict";
    case LIBSSH2_FX_DIR_NOT_EMPTY:
        return "Directory not empty";
    case LIBSSH2_FX_NOT_A_DIRECTORY:
        return "Not a directory";
    case LIBSSH2_FX_INVALID_FILENAME:
        return "Invalid file name";
    case LIBSSH2_FX_LINK_LOOP:
        return "Too many links";
    default:
        return "SFTP status " + std::to_string(status);
    }
}

bool isTransportCode(int code) {
    switch (code) {
    case LIBSSH2_ERROR_SOCKET_NONE:
    case LIBSSH2_ERROR_BANNER_RECV:
    case LIBSSH2_ERROR_BANNER_SEND:
    case LIBSSH2_ERROR_SOCKET_SEND:
    case LIBSSH2_ERROR_SOCKET_RECV:
    case LIBSSH2_ERROR_SOCKET_DISCONNECT:
    case LIBSSH2_ERROR_SOCKET_TIMEOUT:
    case LIBSSH2_ERROR_TIMEOUT:
    case LIBSSH2_ERROR_KEX_FAILURE:
    case LIBSSH2_ERROR_PROTO:
    case LIBSSH2_ERROR_DECRYPT:
    case LIBSSH2_ERROR_HOSTKEY_INIT:
    case LIBSSH2_ERROR_HOSTKEY_SIGN:
    case LIBSSH2_ERROR_CHANNEL_OUTOFORDER:
    case LIBSSH2_ERROR_CHANNEL_FAILURE:
    case LIBSSH2_ERROR_CHANNEL_REQUEST_DENIED:
    case LIBSSH2_ERROR_CHANNEL_UNKNOWN:
    case LIBSSH2_ERROR_CHANNEL_WINDOW_EXCEEDED:
    case LIBSSH2_ERROR_CHANNEL_PACKET_EXCEEDED:
    case LIBSSH2_ERROR_CHANNEL_CLOSED:
    case LIBSSH2_ERROR_CHANNEL_EOF_SENT:
        return true;
    default:
        return false;
    }
}

} // namespace

// One SFTP conversation over an SSH channel of its own. Requests are queued whole on the channel's
// outgoing stream in the order they are made and answered by id, so one file's writes and close, and
// the next file's open, can all be on their way at once; each operation waits only for its own
// answers, and whichever operation is waiting moves every queued byte and reads every answer.
struct SFTPChannel::State {
    LIBSSH2_CHANNEL* channel = nullptr;
    std::atomic<bool> active{true};
    // Everything below is touched on the I/O thread only.
    int busy = 0;
    bool shutDown = false;
    // Closed by its owner: an operation under way on it ends at its next step.
    bool closing = false;

    // Requests not yet taken by the SSH client: `out` from `outSent` on.
    std::vector<std::uint8_t> out;
    std::size_t outSent = 0;
    // The SSH client keeps a packet it could send only in part for the call that began it, which
    // must be the next call made on the connection.
    enum class HalfSent { none, writing, reading } halfSent = HalfSent::none;
    sftp::ReplyReader reader;
    // Every request sent and not yet answered, and the answers nobody has taken yet. A request
    // whose caller has gone keeps its place until its answer comes, which is then dropped.
    struct Request {
        bool answered = false;
        bool abandoned = false;
        sftp::Reply reply;
    };
    std::unordered_map<std::uint32_t, Request> requests;
    std::uint32_t nextId = 1;
    // Answers read off the channel so far, and what the connection's watch saw of them: how many
    // at its last look, and for how long requests have waited since with none coming.
    std::uint64_t answersHeard = 0;
    std::uint64_t answersLooked = 0;
    std::chrono::nanoseconds unanswered{0};
    // Why the conversation can no longer go on (the server broke the protocol or ended the
    // channel); every operation on it fails with this.
    std::optional<SSHError> broken;

    std::uint32_t request() {
        const std::uint32_t id = nextId++;
        requests[id] = {};
        return id;
    }
    // The answer to `id` once it came; the request is done with then.
    std::optional<sftp::Reply> take(std::uint32_t id) {
        auto found = requests.find(id);
        if (found == requests.end() || !found->second.answered)
            return std::nullopt;
        sftp::Reply reply = std::move(found->second.reply);
        requests.erase(found);
        return reply;
    }
    bool answered(std::uint32_t id) const {
        auto found = requests.find(id);
        return found != requests.end() && found->second.answered;
    }
    // Someone waits for an answer that has not come.
    bool awaiting() const {
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& r) { return !r.second.answered && !r.second.abandoned; });
    }
    void abandon(std::uint32_t id) {
        auto found = requests.find(id);
        if (found == requests.end())
            return;
        if (found->second.answered)
            requests.erase(found);
        else
            found->second.abandoned = true;
    }
    void fail(SSHError error) {
        if (!broken)
            broken = std::move(error);
        active = false;
    }
};

struct SSHSession::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(IoThread& io)
        : io(io)
        , socket(io.context())
        , resolver(io.context())
        , retryTimer(io.context()) {}
    ~Impl() {
        // Normally torn down on the I/O thread already; this is the last resort when the last
        // owner lets go elsewhere before that ran.
        teardown(SSHError::Kind::closed);
    }

    struct Waiter {
        std::shared_ptr<detail::TaskCore> core;
        std::coroutine_handle<> handle;
    };

    IoThread& io;
    tcp::socket socket;
    tcp::resolver resolver;
    asio::steady_timer retryTimer;
    LIBSSH2_SESSION* session = nullptr;
    std::atomic<bool> active{false};
    // What a watchdog off the I/O thread reads to tell a link that went dark from a slow one.
    std::atomic<std::uint64_t> heard{0};

    // Everything below is touched on the I/O thread only.
    bool closed = false;
    bool tornDown = false;
    SSHError::Kind closeReason = SSHError::Kind::closed;
    bool peerClosed = false;
    // Goes up whenever bytes move in either direction (or the socket fails): then every waiting
    // operation may be able to go on, because libssh2 may have buffered what another one needs.
    std::uint64_t epoch = 0;
    std::vector<Waiter> waiters;
    bool readArmed = false;
    bool writeArmed = false;
    bool retryArmed = false;
    // libssh2 keeps the state of a channel being opened in the session, so channels are opened
    // one at a time.
    bool opening = false;
    std::vector<Waiter> openWaiters;
    // A probe of the server's SSH layer is under way.
    bool probing = false;
    // Probes asked for and not ended (or found needless) yet; read from any thread.
    std::atomic<int> probesPending{0};
    std::vector<std::shared_ptr<SFTPChannel::State>> channels;
    // Every allocation libssh2 makes for this connection, so that what a failed connection leaves
    // behind (libssh2 gives up on some of it when the socket is gone) is freed with it. Each block
    // is linked into a ring through a header in front of it: libssh2 allocates and frees a few
    // blocks for every packet, and a set beside them would add an allocation and a hash of its
    // own to each.
    struct alignas(std::max_align_t) Allocation {
        Allocation* previous;
        Allocation* next;
    };
    Allocation allocations{&allocations, &allocations};

    Executor& executor() { return io.executor(); }

    void link(Allocation* block) {
        block->previous = &allocations;
        block->next = allocations.next;
        allocations.next->previous = block;
        allocations.next = block;
    }
    static void unlink(Allocation* block) {
        block->previous->next = block->next;
        block->next->previous = block->previous;
    }
    void freeAllocations() {
        for (Allocation* block = allocations.next; block != &allocations;) {
            Allocation* next = block->next;
            std::free(block);
            block = next;
        }
        allocations = {&allocations, &allocations};
    }

    static void* allocate(size_t count, void** abstract) {
        auto* block = static_cast<Allocation*>(std::malloc(sizeof(Allocation) + count));
        if (!block)
            return nullptr;
        static_cast<Impl*>(*abstract)->link(block);
        return block + 1;
    }
    static void release(void* p, void**) {
        if (!p)
            return;
        auto* block = static_cast<Allocation*>(p) - 1;
        unlink(block);
        std::free(block);
    }
    static void* reallocate(void* p, size_t count, void** abstract) {
        if (!p)
            return allocate(count, abstract);
        auto* self = static_cast<Impl*>(*abstract);
        auto* block = static_cast<Allocation*>(p) - 1;
        unlink(block);
        auto* moved = static_cast<Allocation*>(std::realloc(block, sizeof(Allocation) + count));
        // A failed realloc leaves the block where it was, still libssh2's.
        self->link(moved ? moved : block);
        return moved ? moved + 1 : nullptr;
    }
    static ssize_t receive(libssh2_socket_t fd, void* buffer, size_t length, int flags, void** abstract) {
        auto* self = static_cast<Impl*>(*abstract);
        if (self->closed)
            return -ECONNRESET;
        const ssize_t n = ::recv(fd, buffer, length, flags);
        if (n > 0) {
            ++self->epoch;
            self->heard.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
            return n;
        }
        const int error = n == 0 ? 0 : errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return -EAGAIN;
        self->peerClosed = error == 0 || error == ECONNRESET;
        self->active = false;
        ++self->epoch;
        return error == 0 ? 0 : -error;
    }
    static ssize_t transmit(libssh2_socket_t fd, const void* buffer, size_t length, int flags,
                            void** abstract) {
        auto* self = static_cast<Impl*>(*abstract);
        if (self->closed)
            return -ECONNRESET;
        const ssize_t n = ::send(fd, buffer, length, flags | MSG_NOSIGNAL);
        if (n >= 0) {
            if (n > 0)
                ++self->epoch;
            return n;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return -EAGAIN;
        self->peerClosed = error == EPIPE || error == ECONNRESET;
        self->active = false;
        ++self->epoch;
        return -error;
    }

    void wakeAll() {
        std::vector<Waiter> woken;
        woken.swap(waiters);
        for (auto& w : woken)
            w.core->resume(w.handle);
    }

    void arm(int directions) {
        auto self = shared_from_this();
        if ((directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) && !writeArmed) {
            writeArmed = true;
            socket.async_wait(tcp::socket::wait_write, [self](boost::system::error_code) {
                self->writeArmed = false;
                self->wakeAll();
            });
        }
        if ((directions & LIBSSH2_SESSION_BLOCK_INBOUND) && !readArmed) {
            readArmed = true;
            socket.async_wait(tcp::socket::wait_read, [self](boost::system::error_code) {
                self->readArmed = false;
                self->wakeAll();
            });
        }
        // No direction: libssh2 has work of its own to finish (a packet it has read but not yet
        // acted on) or another operation's half-sent packet is in the way. Another operation's
        // progress wakes us; when nobody else is waiting, try again shortly, as libssh2's own
        // blocking mode does.
        if (directions == 0 && waiters.size() <= 1 && !retryArmed) {
            retryArmed = true;
            retryTimer.expires_after(std::chrono::milliseconds(1));
            retryTimer.async_wait([self](boost::system::error_code) {
                self->retryArmed = false;
                self->wakeAll();
            });
        }
    }

    static constexpr int again = -1;        // go round at once
    static constexpr int progressOnly = -2; // wait for another operation's progress
    // The operation whose packet is half sent, if any; 0 for none.
    std::uint64_t sender = 0;
    std::uint64_t nextOperation = 1;

    struct PumpWait {
        Impl& impl;
        int directions;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            if (directions == again) {
                core->resume(h);
                return;
            }
            impl.waiters.push_back({std::move(core), h});
            if (directions == progressOnly)
                return;
            impl.arm(directions);
        }
        void await_resume() const noexcept {}
    };

    struct TurnWait {
        Impl& impl;
        bool await_ready() const noexcept { return !impl.opening || impl.closed; }
        void await_suspend(std::coroutine_handle<> h) {
            impl.openWaiters.push_back({detail::TaskCore::requireCurrent(), h});
        }
        void await_resume() const noexcept {}
    };

    void endTurn() {
        opening = false;
        std::vector<Waiter> woken;
        woken.swap(openWaiters);
        for (auto& w : woken)
            w.core->resume(w.handle);
    }

    SSHError closedError() const {
        if (closeReason == SSHError::Kind::timedOut)
            return SSHError(SSHError::Kind::timedOut, 0, "the connection timed out");
        return SSHError(SSHError::Kind::closed, 0, "the connection was closed");
    }
    // A channel closed by its owner stops every operation on it at its next step, but for one
    // that only awaits a file's last answers (`finishing`): that file's close is already sent.
    void checkOpen(const SFTPChannel::State* channel = nullptr, bool finishing = false) const {
        if (closed)
            throw closedError();
        if (channel && (channel->shutDown || (channel->closing && !finishing)))
            throw SSHError(SSHError::Kind::transport, LIBSSH2_ERROR_CHANNEL_CLOSED,
                           "the SFTP channel was closed");
    }

    // Calls `call` (one libssh2 function) until it no longer answers "would block", waiting in
    // between for the socket or for another operation's progress.
    template <class F>
    Async<long> drive(F call, const SFTPChannel::State* channel = nullptr, bool finishing = false) {
        const std::uint64_t me = nextOperation++;
        for (;;) {
            // A packet this operation has begun to send is finished first whatever the channel's
            // state: libssh2 sends nothing else on the connection until it is.
            checkOpen(sender == me ? nullptr : channel, finishing);
            // A packet half-sent by another operation must be finished by it before anything
            // else is sent: libssh2 keeps one outgoing packet per connection and refuses a
            // different one meanwhile ("Unable to send channel data").
            if (sender != 0 && sender != me) {
                PumpWait wait{*this, progressOnly};
                co_await wait;
                continue;
            }
            const std::uint64_t before = epoch;
            const long rc = call();
            const int directions = libssh2_session_block_directions(session);
            const bool sending = rc == LIBSSH2_ERROR_EAGAIN && (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND);
            bool moved = epoch != before;
            if (sending) {
                sender = me;
            } else if (sender == me) {
                sender = 0;
                moved = true;
            }
            if (moved)
                wakeAll();
            if (rc != LIBSSH2_ERROR_EAGAIN)
                co_return rc;
            // Bytes moved but the call is not done: libssh2 may have more to do with what it has
            // read without the socket becoming ready again, so go round once more (behind the
            // operations just woken). A half-sent packet waits for room to write alone: nothing on
            // the connection reads until it is out, so the "inbound" libssh2 still tells from an
            // earlier read would have bytes already waiting wake the thread again and again for as
            // long as the socket stays full.
            PumpWait wait{*this, moved && !sending ? again
                                 : sending         ? int(LIBSSH2_SESSION_BLOCK_OUTBOUND)
                                                   : directions};
            co_await wait;
        }
    }

    // Moves the channel's queued requests to the SSH client and its answers into its requests, as
    // far as the socket allows without waiting. Answers LIBSSH2_ERROR_EAGAIN when a packet the SSH
    // client began is still half sent (the same call must come next), another failure of the SSH
    // client, or 0.
    long pump(SFTPChannel::State& s) {
        using HalfSent = SFTPChannel::State::HalfSent;
        const auto halfSent = [&](long rc) {
            return rc == LIBSSH2_ERROR_EAGAIN &&
                   (libssh2_session_block_directions(session) & LIBSSH2_SESSION_BLOCK_OUTBOUND);
        };
        const bool readFirst = s.halfSent == HalfSent::reading;
        for (int pass = 0; pass < 2; ++pass) {
            if ((pass == 0) != readFirst) {
                while (s.outSent < s.out.size()) {
                    const ssize_t n = libssh2_channel_write(
                        s.channel, reinterpret_cast<const char*>(s.out.data() + s.outSent),
                        s.out.size() - s.outSent);
                    if (halfSent(n)) {
                        s.halfSent = HalfSent::writing;
                        return n;
                    }
                    s.halfSent = HalfSent::none;
                    if (n == LIBSSH2_ERROR_EAGAIN || n == 0)
                        break; // the server's window is full, or the socket's buffer
                    if (n < 0)
                        return n;
                    s.outSent += std::size_t(n);
                }
                if (s.outSent == s.out.size()) {
                    s.out.clear();
                    s.outSent = 0;
                } else if (s.outSent >= s.out.size() / 2) {
                    s.out.erase(s.out.begin(), s.out.begin() + std::ptrdiff_t(s.outSent));
                    s.outSent = 0;
                }
                continue;
            }
            for (;;) {
                std::uint8_t buffer[32 * 1024];
                const ssize_t n =
                    libssh2_channel_read(s.channel, reinterpret_cast<char*>(buffer), sizeof buffer);
                if (halfSent(n)) {
                    s.halfSent = HalfSent::reading;
                    return n;
                }
                s.halfSent = HalfSent::none;
                if (n == LIBSSH2_ERROR_EAGAIN)
                    break;
                if (n < 0)
                    return n;
                if (n == 0) {
                    if (libssh2_channel_eof(s.channel))
                        s.fail(SSHError(SSHError::Kind::serverFault, LIBSSH2_ERROR_CHANNEL_CLOSED,
                                        "the server ended the SFTP channel"));
                    break;
                }
                s.reader.feed({buffer, std::size_t(n)});
                try {
                    // What comes after the conversation broke is not taken for an answer.
                    while (!s.broken) {
                        auto reply = s.reader.next();
                        if (!reply)
                            break;
                        deliver(s, std::move(*reply));
                    }
                } catch (const SSHError& e) {
                    // Nothing more can be read off the channel: a new one is made rather than this
                    // one tried again. The answers before the break were delivered.
                    s.fail(SSHError(SSHError::Kind::serverFault, LIBSSH2_ERROR_CHANNEL_FAILURE, e.what()));
                }
                if (s.broken)
                    break;
            }
        }
        return 0;
    }

    static void deliver(SFTPChannel::State& s, sftp::Reply reply) {
        ++s.answersHeard;
        auto found = s.requests.find(reply.id);
        if (found == s.requests.end() || found->second.answered) {
            s.fail(SSHError(SSHError::Kind::serverFault, LIBSSH2_ERROR_CHANNEL_FAILURE,
                            "the server answered an SFTP request it was not sent"));
            return;
        }
        if (found->second.abandoned) {
            s.requests.erase(found);
            return;
        }
        found->second.answered = true;
        found->second.reply = std::move(reply);
    }

    // Moves the channel's requests and answers until `ready` holds. Fails with what stopped the
    // conversation; a failure of the connection also ends the channel. Answers that came before
    // the conversation broke count all the same: once `ready` holds, whatever came after them
    // (bytes that are no answer, the channel or the connection going) is for the operations still
    // waiting on the channel, not for this one. `ready` may be asked again after it held.
    template <class Ready>
    Async<void> converse(SFTPChannel::State& s, Ready ready, std::string what, bool finishing = false) {
        long failedWith = 0;
        const auto driven = co_await attempt(drive(
            [&] {
                if (s.broken)
                    return 0L;
                const long moved = pump(s);
                if (moved < 0)
                    failedWith = moved;
                if (ready())
                    return 0L;
                return moved < 0 ? moved : s.broken ? 0L : long(LIBSSH2_ERROR_EAGAIN);
            },
            &s, finishing));
        if (failedWith < 0) {
            auto failed = failure(failedWith, what);
            if (failed.kind() == SSHError::Kind::transport || failed.kind() == SSHError::Kind::peerClosed)
                s.fail(failed);
            if (!ready())
                throw failed;
        }
        if (ready())
            co_return;
        driven.value();
        if (s.broken)
            throw SSHError(s.broken->kind(), s.broken->code(), what + ": " + s.broken->what());
    }

    static SSHError statusFailure(const std::string& what, std::uint32_t status) {
        return SSHError(SSHError::Kind::sftpStatus, LIBSSH2_ERROR_SFTP_PROTOCOL,
                        what + ": " + statusText(status), status);
    }
    // What an answer that should be a status of success says otherwise; the text ("Couldn't
    // write to", the path) is only put together for a failure.
    static std::optional<SSHError> statusError(const sftp::Reply& reply, std::string_view doing,
                                               const std::string& path) {
        if (reply.type == sftp::status && reply.status == sftp::statusOK)
            return std::nullopt;
        const std::string what = std::string(doing) + " " + path;
        if (reply.type != sftp::status)
            return SSHError(SSHError::Kind::sftpProtocol, 0, what + ": the server answered without a status");
        return statusFailure(what, reply.status);
    }

    SSHError failure(long rc, const std::string& what) {
        if (closed)
            return closedError();
        char* text = nullptr;
        int length = 0;
        libssh2_session_last_error(session, &text, &length, 0);
        std::string detail = text ? std::string(text, std::size_t(length)) : std::string();
        const int code = int(rc);
        if (code == LIBSSH2_ERROR_AUTHENTICATION_FAILED)
            return SSHError(SSHError::Kind::authentication, code, what + ": " + detail);
        if (isTransportCode(code)) {
            active = false;
            if (peerClosed)
                return SSHError(SSHError::Kind::peerClosed, code,
                                what + ": the server closed the connection");
            return SSHError(SSHError::Kind::transport, code, what + ": " + detail);
        }
        return SSHError(SSHError::Kind::other, code, what + ": " + detail);
    }

    // One channel asked for and let go of again: whatever the server answers, it was heard.
    Async<void> probeOnce() {
        while (opening && !closed) {
            TurnWait turn{*this};
            co_await turn;
        }
        checkOpen();
        opening = true;
        LIBSSH2_CHANNEL* opened = nullptr;
        const auto asked = co_await attempt(drive([&] {
            opened = libssh2_channel_open_ex(session, "session", sizeof "session" - 1,
                                             LIBSSH2_CHANNEL_WINDOW_DEFAULT, LIBSSH2_CHANNEL_PACKET_DEFAULT,
                                             nullptr, 0);
            return opened ? 0L : long(libssh2_session_last_errno(session));
        }));
        (void)asked;
        endTurn();
        // A refusal is an answer too; a teardown meanwhile has freed the channel with the rest.
        if (opened && !closed)
            (void)co_await attempt(drive([&] { return long(libssh2_channel_free(opened)); }));
    }

    // Closes the socket and lets go of libssh2's state; every waiting operation then fails.
    void teardown(SSHError::Kind reason) {
        if (tornDown)
            return;
        tornDown = true;
        closed = true;
        closeReason = reason;
        active = false;
        boost::system::error_code ignored;
        resolver.cancel();
        retryTimer.cancel();
        socket.close(ignored);
        if (session) {
            // The socket is gone: libssh2 only frees from here on (its sends fail at once).
            for (auto& channel : channels) {
                channel->active = false;
                if (channel->shutDown)
                    continue;
                // Freed with the session below.
                channel->shutDown = true;
                channel->fail(closedError());
            }
            for (int i = 0; i < 8 && libssh2_session_free(session) == LIBSSH2_ERROR_EAGAIN; ++i) {
            }
            session = nullptr;
        }
        channels.clear();
        freeAllocations();
        wakeAll();
        endTurn();
    }
};

SSHSession::SSHSession(IoThread& io)
    : impl_(std::make_shared<Impl>(io)) {
    initLibrary();
}

SSHSession::~SSHSession() {
    abort(SSHError::Kind::closed);
}

Async<SSHHostKey> SSHSession::handshake(std::string host, std::int64_t port) {
    auto impl = impl_;
    co_return co_await onExecutor(
        impl->executor(), [impl, host = std::move(host), port]() -> Async<SSHHostKey> {
            impl->checkOpen();
            try {
                auto results = co_await impl->resolver.async_resolve(host, std::to_string(port), useTask);
                impl->checkOpen();
                co_await asio::async_connect(impl->socket, results, useTask);
            } catch (const AsioError& e) {
                impl->checkOpen();
                throw SSHError(SSHError::Kind::transport, 0, e.what());
            }
            impl->checkOpen();
            impl->socket.native_non_blocking(true);
            boost::system::error_code ignored;
            impl->socket.set_option(tcp::no_delay(true), ignored);

            impl->session =
                libssh2_session_init_ex(&Impl::allocate, &Impl::release, &Impl::reallocate, impl.get());
            if (!impl->session)
                throw SSHError(SSHError::Kind::other, 0, "could not start an SSH session");
            libssh2_session_set_blocking(impl->session, 0);
            preferAlgorithms(impl->session);
#if LIBSSH2_VERSION_NUM >= 0x010b01
            libssh2_session_callback_set2(impl->session, LIBSSH2_CALLBACK_RECV,
                                          reinterpret_cast<libssh2_cb_generic*>(&Impl::receive));
            libssh2_session_callback_set2(impl->session, LIBSSH2_CALLBACK_SEND,
                                          reinterpret_cast<libssh2_cb_generic*>(&Impl::transmit));
#else
            libssh2_session_callback_set(impl->session, LIBSSH2_CALLBACK_RECV,
                                         reinterpret_cast<void*>(&Impl::receive));
            libssh2_session_callback_set(impl->session, LIBSSH2_CALLBACK_SEND,
                                         reinterpret_cast<void*>(&Impl::transmit));
#endif
            const auto fd = impl->socket.native_handle();
            const long rc =
                co_await impl->drive([&] { return long(libssh2_session_handshake(impl->session, fd)); });
            if (rc != 0)
                throw impl->failure(rc, "SSH handshake failed");
            impl->active = true;

            std::size_t length = 0;
            int type = 0;
            const char* key = libssh2_session_hostkey(impl->session, &length, &type);
            SSHHostKey hostKey;
            hostKey.blob.assign(key ? key : "", key ? length : 0);
            // The blob begins with the algorithm's name as an SSH string.
            if (hostKey.blob.size() >= 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(hostKey.blob.data());
                const std::size_t nameLength =
                    (std::size_t(b[0]) << 24) | (std::size_t(b[1]) << 16) | (std::size_t(b[2]) << 8) | b[3];
                if (nameLength <= hostKey.blob.size() - 4)
                    hostKey.algorithm = hostKey.blob.substr(4, nameLength);
            }
            co_return hostKey;
        });
}

Async<void> SSHSession::authenticatePassword(std::string username, std::string password) {
    auto impl = impl_;
    co_await onExecutor(
        impl->executor(),
        [impl, username = std::move(username), password = std::move(password)]() -> Async<void> {
            const long rc = co_await impl->drive([&] {
                return long(libssh2_userauth_password_ex(impl->session, username.data(),
                                                         unsigned(username.size()), password.data(),
                                                         unsigned(password.size()), nullptr));
            });
            if (rc != 0)
                throw impl->failure(rc, "SSH authentication failed");
        });
}

Async<std::shared_ptr<SFTPChannel>> SSHSession::openSFTP() {
    auto impl = impl_;
    co_return co_await onExecutor(impl->executor(), [impl]() -> Async<std::shared_ptr<SFTPChannel>> {
        while (impl->opening && !impl->closed) {
            Impl::TurnWait turn{*impl};
            co_await turn;
        }
        impl->checkOpen();
        impl->opening = true;
        LIBSSH2_CHANNEL* opened = nullptr;
        long rc = 0;
        try {
            rc = co_await impl->drive([&] {
                opened = libssh2_channel_open_ex(impl->session, "session", sizeof "session" - 1,
                                                 LIBSSH2_CHANNEL_WINDOW_DEFAULT,
                                                 LIBSSH2_CHANNEL_PACKET_DEFAULT, nullptr, 0);
                return opened ? 0L : long(libssh2_session_last_errno(impl->session));
            });
        } catch (...) {
            impl->endTurn();
            throw;
        }
        impl->endTurn();
        if (!opened)
            throw impl->failure(rc, sftpStartFailed);
        auto channel = std::make_shared<SFTPChannel>(impl, opened);
        auto& state = *channel->state_;
        std::exception_ptr failure;
        try {
            rc = co_await impl->drive(
                [&] { return long(libssh2_channel_process_startup(opened, "subsystem", 9, "sftp", 4)); },
                &state);
            if (rc == 0)
                rc = co_await impl->drive(
                    [&] {
                        return long(libssh2_channel_handle_extended_data2(
                            opened, LIBSSH2_CHANNEL_EXTENDED_DATA_IGNORE));
                    },
                    &state);
            if (rc != 0)
                throw impl->failure(rc, sftpStartFailed);
            // The version exchange is the one answer without a request id of its own.
            sftp::appendInit(state.out);
            state.requests[0] = {};
            co_await impl->converse(
                state, [&] { return state.answered(0); }, sftpStartFailed);
            const auto version = state.take(0);
            if (version->type != sftp::version || version->status < 3)
                throw SSHError(SSHError::Kind::sftpProtocol, 0,
                               std::string(sftpStartFailed) + ": the server does not speak SFTP version 3");
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            (void)co_await attempt(channel->close());
            std::rethrow_exception(failure);
        }
        co_return channel;
    });
}

void SSHSession::abort(SSHError::Kind reason) {
    asio::post(impl_->io.context(), [impl = impl_, reason] { impl->teardown(reason); });
}

Async<void> SSHSession::close() {
    auto impl = impl_;
    co_await onExecutor(impl->executor(), [impl]() -> Async<void> {
        impl->teardown(SSHError::Kind::closed);
        co_return;
    });
}

void SSHSession::probe() {
    ++impl_->probesPending;
    asio::post(impl_->io.context(), [impl = impl_] {
        if (impl->probing || impl->closed || !impl->session) {
            --impl->probesPending;
            return;
        }
        impl->probing = true;
        (void)spawn(impl->executor(), [impl]() -> Async<void> {
            (void)co_await attempt(impl->probeOnce());
            impl->probing = false;
            --impl->probesPending;
        });
    });
}

bool SSHSession::isProbing() const noexcept {
    return impl_->probesPending.load() > 0;
}

void SSHSession::endUnansweredChannels(std::chrono::nanoseconds step, std::chrono::nanoseconds limit) {
    asio::post(impl_->io.context(), [impl = impl_, step, limit] {
        bool ended = false;
        for (auto& channel : impl->channels) {
            auto& s = *channel;
            if (s.broken || s.shutDown || !s.awaiting() || s.answersHeard != s.answersLooked) {
                s.answersLooked = s.answersHeard;
                s.unanswered = {};
                continue;
            }
            s.unanswered += step;
            if (s.unanswered < limit)
                continue;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
            s.fail(SSHError(SSHError::Kind::serverFault, 0,
                            "the server left SFTP requests unanswered for " + std::to_string(seconds) +
                                " seconds"));
            ended = true;
        }
        if (ended)
            impl->wakeAll();
    });
}

bool SSHSession::isActive() const noexcept {
    return impl_->active.load();
}

std::uint64_t SSHSession::bytesHeard() const noexcept {
    return impl_->heard.load(std::memory_order_relaxed);
}

bool SSHSession::carries(const SFTPChannel& channel) const noexcept {
    return channel.session_ == impl_;
}

Async<std::string> SSHSession::negotiatedCipher() {
    auto impl = impl_;
    co_return co_await onExecutor(impl->executor(), [impl]() -> Async<std::string> {
        const char* m =
            impl->session ? libssh2_session_methods(impl->session, LIBSSH2_METHOD_CRYPT_CS) : nullptr;
        co_return std::string(m ? m : "");
    });
}

Async<std::string> SSHSession::negotiatedMAC() {
    auto impl = impl_;
    co_return co_await onExecutor(impl->executor(), [impl]() -> Async<std::string> {
        const char* m =
            impl->session ? libssh2_session_methods(impl->session, LIBSSH2_METHOD_MAC_CS) : nullptr;
        co_return std::string(m ? m : "");
    });
}

SFTPChannel::SFTPChannel(std::shared_ptr<SSHSession::Impl> session, void* channel)
    : session_(std::move(session))
    , state_(std::make_shared<State>()) {
    state_->channel = static_cast<LIBSSH2_CHANNEL*>(channel);
    session_->channels.push_back(state_);
}

SFTPChannel::~SFTPChannel() = default;

bool SFTPChannel::isActive() const noexcept {
    return state_->active.load() && session_->active.load();
}

Executor& SFTPChannel::executor() const noexcept {
    return session_->executor();
}

Async<std::unique_ptr<SFTPFile>> SFTPChannel::openForWriting(std::string path) {
    auto impl = session_;
    auto self = shared_from_this();
    co_return co_await onExecutor(
        impl->executor(), [impl, self, path = std::move(path)]() -> Async<std::unique_ptr<SFTPFile>> {
            auto& state = *self->state_;
            impl->checkOpen(&state);
            const std::string what = "Couldn't open " + path;
            const std::uint32_t id = state.request();
            sftp::appendOpenForWriting(state.out, id, path);
            SFTPChannel::Use use(self);
            auto conversed = co_await attempt(impl->converse(
                state, [&] { return state.answered(id); }, what));
            if (!conversed.ok()) {
                state.abandon(id);
                std::rethrow_exception(conversed.error());
            }
            auto reply = *state.take(id);
            if (reply.type == sftp::status)
                throw SSHSession::Impl::statusFailure(what, reply.status);
            if (reply.type != sftp::handle)
                throw SSHError(SSHError::Kind::sftpProtocol, 0,
                               what + ": the server answered without a handle");
            co_return std::make_unique<SFTPFile>(impl, self, std::move(reply.handle), path);
        });
}

SFTPChannel::Use::Use(std::shared_ptr<SFTPChannel> channel)
    : channel_(std::move(channel)) {
    ++channel_->state_->busy;
}

SFTPChannel::Use::~Use() {
    auto& state = *channel_->state_;
    if (--state.busy > 0 || !state.closing || state.shutDown)
        return;
    // Closed while answers were awaited on it: it goes once the last of them came.
    (void)spawn(channel_->executor(), [channel = channel_]() -> Async<void> { co_await channel->close(); });
}

Async<void> SFTPChannel::close() {
    auto impl = session_;
    auto state = state_;
    co_await onExecutor(impl->executor(), [impl, state]() -> Async<void> {
        state->active = false;
        // A transfer under way on it stops at its next step; a file whose close is already sent
        // still hears its answers, and the channel goes then.
        state->closing = true;
        if (impl->closed || state->shutDown || state->busy > 0)
            co_return;
        state->shutDown = true;
        try {
            const long rc = co_await impl->drive([&] { return long(libssh2_channel_free(state->channel)); });
            (void)rc;
        } catch (...) {
            // A channel that cannot shut down cleanly is dropped all the same.
        }
        if (impl->closed)
            co_return; // the teardown has freed it
        std::erase(impl->channels, state);
    });
}

SFTPFile::SFTPFile(std::shared_ptr<SSHSession::Impl> session, std::shared_ptr<SFTPChannel> channel,
                   std::string handle, std::string path)
    : session_(std::move(session))
    , channel_(std::move(channel))
    , handle_(std::move(handle))
    , open_(true)
    , path_(std::move(path)) {}

SFTPFile::~SFTPFile() = default;

void SFTPFile::queueWrites(std::span<const std::uint8_t> pending) {
    auto& state = *channel_->state_;
    for (std::size_t at = inFlight_; at < pending.size();) {
        const std::size_t length = std::min(sftp::mostWriteData, pending.size() - at);
        const std::uint32_t id = state.request();
        sftp::appendWrite(state.out, id, handle_, offset_, pending.subspan(at, length));
        writes_.push_back({id, length});
        offset_ += length;
        inFlight_ += length;
        at += length;
    }
}

std::size_t SFTPFile::takeAcknowledged(std::optional<SSHError>& failed) {
    auto& state = *channel_->state_;
    std::size_t acknowledged = 0;
    while (!writes_.empty()) {
        const auto reply = state.take(writes_.front().id);
        if (!reply)
            break;
        const std::size_t length = writes_.front().length;
        writes_.pop_front();
        inFlight_ -= length;
        if (failed)
            continue;
        failed = SSHSession::Impl::statusError(*reply, "Couldn't write to", path_);
        if (!failed)
            acknowledged += length;
    }
    return acknowledged;
}

void SFTPFile::abandonWrites() {
    auto& state = *channel_->state_;
    for (const auto& write : writes_)
        state.abandon(write.id);
    writes_.clear();
    inFlight_ = 0;
}

Async<std::size_t> SFTPFile::send(std::span<const std::uint8_t> pending, std::size_t atLeast) {
    if (pending.empty())
        co_return 0;
    auto impl = session_;
    // The acknowledgements are awaited here, on the I/O thread, so that the caller hears of them
    // in batches and not once per request.
    co_return co_await onExecutor(impl->executor(), [this, impl, pending, atLeast]() -> Async<std::size_t> {
        auto& state = *channel_->state_;
        if (!open_)
            throw SSHError(SSHError::Kind::other, 0, "the remote file " + path_ + " is closed");
        impl->checkOpen(&state);
        const std::size_t wanted = std::clamp<std::size_t>(atLeast, 1, pending.size());
        queueWrites(pending);
        SFTPChannel::Use use(channel_);
        std::size_t done = 0;
        std::optional<SSHError> failed;
        auto conversed = co_await attempt(impl->converse(
            state,
            [&] {
                done += takeAcknowledged(failed);
                return failed || done >= wanted;
            },
            "Couldn't write to " + path_));
        if (!conversed.ok() || failed) {
            // What is still out is of no use now: a later close tells the server the file's end.
            abandonWrites();
            if (!conversed.ok())
                std::rethrow_exception(conversed.error());
            throw *failed;
        }
        co_return done;
    });
}

Async<void> SFTPFile::finish(std::span<const std::uint8_t> pending, std::function<void()> handedOver,
                             std::function<void(std::size_t)> acknowledged) {
    auto impl = session_;
    co_await onExecutor(impl->executor(), [this, impl, pending, handedOver, acknowledged]() -> Async<void> {
        auto& state = *channel_->state_;
        if (!open_)
            throw SSHError(SSHError::Kind::other, 0, "the remote file " + path_ + " is closed");
        impl->checkOpen(&state);
        queueWrites(pending);
        const std::uint32_t closeId = state.request();
        sftp::appendClose(state.out, closeId, handle_);
        // The server closes the handle after the writes before it, whatever their answers.
        open_ = false;
        SFTPChannel::Use use(channel_);
        if (handedOver)
            handedOver();
        std::optional<SSHError> failed;
        std::size_t done = 0;
        auto conversed = co_await attempt(impl->converse(
            state,
            [&] {
                if (const std::size_t more = takeAcknowledged(failed); more > 0 && !failed) {
                    done += more;
                    if (acknowledged)
                        acknowledged(done);
                }
                return writes_.empty() && state.answered(closeId);
            },
            "Couldn't write to " + path_, true));
        if (!conversed.ok()) {
            abandonWrites();
            state.abandon(closeId);
            std::rethrow_exception(conversed.error());
        }
        const auto closed = *state.take(closeId);
        if (!failed)
            failed = SSHSession::Impl::statusError(closed, "Couldn't close", path_);
        if (failed)
            throw *failed;
    });
}

Async<void> SFTPFile::close() {
    auto impl = session_;
    co_await onExecutor(impl->executor(), [this, impl]() -> Async<void> {
        auto& state = *channel_->state_;
        if (!open_)
            co_return;
        impl->checkOpen(&state);
        abandonWrites();
        const std::uint32_t id = state.request();
        sftp::appendClose(state.out, id, handle_);
        // Whatever the answer, the handle is done with.
        open_ = false;
        SFTPChannel::Use use(channel_);
        auto conversed = co_await attempt(impl->converse(
            state, [&] { return state.answered(id); }, "Couldn't close " + path_));
        if (!conversed.ok()) {
            state.abandon(id);
            std::rethrow_exception(conversed.error());
        }
        if (auto failed = SSHSession::Impl::statusError(*state.take(id), "Couldn't close", path_))
            throw *failed;
    });
}

} // namespace korvane
