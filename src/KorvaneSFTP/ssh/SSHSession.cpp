#include "KorvaneSFTP/ssh/SSHSession.h"

#include "Concurrency/AsioTask.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Crypto/Crypto.h"
#include "KorvaneSFTP/ssh/SFTPChannel.h"
#include "KorvaneSFTP/ssh/SFTPPackets.h"
#include "KorvaneSFTP/ssh/SSHInternal.h"
#include "KorvaneSFTP/ssh/SSHLibrary.h"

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
#include <linux/sockios.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <vector>

namespace korvane {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* sftpStartFailed = "could not start the SFTP subsystem";

} // namespace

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
        if (!block) {
            return nullptr;
        }
        static_cast<Impl*>(*abstract)->link(block);
        return block + 1;
    }
    static void release(void* p, void**) {
        if (!p) {
            return;
        }
        auto* block = static_cast<Allocation*>(p) - 1;
        unlink(block);
        std::free(block);
    }
    static void* reallocate(void* p, size_t count, void** abstract) {
        if (!p) {
            return allocate(count, abstract);
        }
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
        if (self->closed) {
            return -ECONNRESET;
        }
        const ssize_t n = ::recv(fd, buffer, length, flags);
        if (n > 0) {
            ++self->epoch;
            self->heard.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
            return n;
        }
        const int error = n == 0 ? 0 : errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            return -EAGAIN;
        }
        self->peerClosed = error == 0 || error == ECONNRESET;
        self->active = false;
        ++self->epoch;
        return error == 0 ? 0 : -error;
    }
    static ssize_t transmit(libssh2_socket_t fd, const void* buffer, size_t length, int flags,
                            void** abstract) {
        auto* self = static_cast<Impl*>(*abstract);
        if (self->closed) {
            return -ECONNRESET;
        }
        const ssize_t n = ::send(fd, buffer, length, flags | MSG_NOSIGNAL);
        if (n >= 0) {
            if (n > 0) {
                ++self->epoch;
            }
            return n;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            return -EAGAIN;
        }
        self->peerClosed = error == EPIPE || error == ECONNRESET;
        self->active = false;
        ++self->epoch;
        return -error;
    }

    void wakeAll() {
        std::vector<Waiter> woken;
        woken.swap(waiters);
        for (auto& w : woken) {
            w.core->resume(w.handle);
        }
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
        KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            if (directions == again) {
                core->resume(h);
                return;
            }
            impl.waiters.push_back({std::move(core), h});
            if (directions == progressOnly) {
                return;
            }
            impl.arm(directions);
        }
        void await_resume() const noexcept {}
    };

    struct TurnWait {
        Impl& impl;
        bool await_ready() const noexcept { return !impl.opening || impl.closed; }
        KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
            impl.openWaiters.push_back({detail::TaskCore::requireCurrent(), h});
        }
        void await_resume() const noexcept {}
    };

    void endTurn() {
        opening = false;
        std::vector<Waiter> woken;
        woken.swap(openWaiters);
        for (auto& w : woken) {
            w.core->resume(w.handle);
        }
    }

    SSHError closedError() const {
        if (closeReason == SSHError::Kind::timedOut) {
            return SSHError(SSHError::Kind::timedOut, 0, "the connection timed out");
        }
        return SSHError(SSHError::Kind::closed, 0, "the connection was closed");
    }
    // A channel closed by its owner stops every operation on it at its next step, but for one
    // that only awaits a file's last answers (`finishing`): that file's close is already sent.
    void checkOpen(const SFTPChannel::State* channel = nullptr, bool finishing = false) const {
        if (closed) {
            throw closedError();
        }
        if (channel && (channel->shutDown || (channel->closing && !finishing))) {
            throw SSHError(SSHError::Kind::transport, LIBSSH2_ERROR_CHANNEL_CLOSED,
                           "the SFTP channel was closed");
        }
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
            if (moved) {
                wakeAll();
            }
            if (rc != LIBSSH2_ERROR_EAGAIN) {
                co_return rc;
            }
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
                if (s.broken) {
                    return 0L;
                }
                const long moved = ssh::pump(session, s);
                if (moved < 0) {
                    failedWith = moved;
                }
                if (ready()) {
                    return 0L;
                }
                return moved < 0 ? moved : s.broken ? 0L : long(LIBSSH2_ERROR_EAGAIN);
            },
            &s, finishing));
        if (failedWith < 0) {
            auto failed = failure(failedWith, what);
            if (failed.kind() == SSHError::Kind::transport || failed.kind() == SSHError::Kind::peerClosed) {
                s.fail(failed);
            }
            if (!ready()) {
                throw failed;
            }
        }
        if (ready()) {
            co_return;
        }
        driven.value();
        if (s.broken) {
            throw SSHError(s.broken->kind(), s.broken->code(), what + ": " + s.broken->what());
        }
    }

    SSHError failure(long rc, const std::string& what) {
        if (closed) {
            return closedError();
        }
        char* text = nullptr;
        int length = 0;
        libssh2_session_last_error(session, &text, &length, 0);
        std::string detail = text ? std::string(text, std::size_t(length)) : std::string();
        const int code = int(rc);
        if (code == LIBSSH2_ERROR_AUTHENTICATION_FAILED) {
            return SSHError(SSHError::Kind::authentication, code, what + ": " + detail);
        }
        if (ssh::isTransportCode(code)) {
            active = false;
            if (peerClosed) {
                return SSHError(SSHError::Kind::peerClosed, code,
                                what + ": the server closed the connection");
            }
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
        if (opened && !closed) {
            (void)co_await attempt(drive([&] { return long(libssh2_channel_free(opened)); }));
        }
    }

    // Closes the socket and lets go of libssh2's state; every waiting operation then fails.
    void teardown(SSHError::Kind reason) {
        if (tornDown) {
            return;
        }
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
                if (channel->shutDown) {
                    continue;
                }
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
    // Bytes written to the socket that wait for the link to take them: a slow link keeps them
    // queued, a link that carries them hands them on at once. On the I/O thread.
    int unsentBytes() {
        int queued = 0;
        if (!socket.is_open() || ::ioctl(socket.native_handle(), SIOCOUTQNSD, &queued) != 0) {
            return 0;
        }
        return queued;
    }
    // The keep-alive probes under way; each holds the session until it has answered.
    TaskScope probes;
};

SSHSession::SSHSession(IoThread& io)
    : impl_(std::make_shared<Impl>(io)) {
    ssh::initLibrary();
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
            if (!impl->session) {
                throw SSHError(SSHError::Kind::other, 0, "could not start an SSH session");
            }
            libssh2_session_set_blocking(impl->session, 0);
            ssh::preferAlgorithms(impl->session);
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
            if (rc != 0) {
                throw impl->failure(rc, "SSH authentication failed");
            }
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
        if (!opened) {
            throw impl->failure(rc, sftpStartFailed);
        }
        auto channel = std::make_shared<SFTPChannel>(impl, opened);
        auto& state = *channel->state_;
        std::exception_ptr failure;
        try {
            rc = co_await impl->drive(
                [&] { return long(libssh2_channel_process_startup(opened, "subsystem", 9, "sftp", 4)); },
                &state);
            if (rc == 0) {
                rc = co_await impl->drive(
                    [&] {
                        return long(libssh2_channel_handle_extended_data2(
                            opened, LIBSSH2_CHANNEL_EXTENDED_DATA_IGNORE));
                    },
                    &state);
            }
            if (rc != 0) {
                throw impl->failure(rc, sftpStartFailed);
            }
            // The version exchange is the one answer without a request id of its own.
            sftp::appendInit(state.out);
            state.requests[0] = {};
            co_await impl->converse(
                state, [&] { return state.answered(0); }, sftpStartFailed);
            const auto version = state.take(0);
            if (version->type != sftp::version || version->status < 3) {
                throw SSHError(SSHError::Kind::sftpProtocol, 0,
                               std::string(sftpStartFailed) + ": the server does not speak SFTP version 3");
            }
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
        impl->probes.spawn(impl->executor(), [impl]() -> Async<void> {
            (void)co_await attempt(impl->probeOnce());
            impl->probing = false;
            --impl->probesPending;
        });
    });
}

bool SSHSession::isProbing() const noexcept {
    return impl_->probesPending.load() > 0;
}

static_assert(SSHError::unansweredCode == LIBSSH2_ERROR_TIMEOUT);

void SSHSession::endUnansweredChannels(std::chrono::nanoseconds step, std::chrono::nanoseconds limit,
                                       std::chrono::nanoseconds closeLimit) {
    asio::post(impl_->io.context(), [impl = impl_, step, limit, closeLimit] {
        // Requests still queued for a slow link are not the host's to answer yet: only once the
        // link has taken every byte does its silence count.
        const bool sending = impl->unsentBytes() > 0;
        bool ended = false;
        for (auto& channel : impl->channels) {
            auto& s = *channel;
            if (sending || s.broken || s.shutDown || !s.awaiting() || s.answersHeard != s.answersLooked) {
                s.answersLooked = s.answersHeard;
                s.unanswered.reset();
                continue;
            }
            if (!s.unanswered) {
                s.unanswered = std::chrono::nanoseconds::zero();
                continue;
            }
            *s.unanswered += step;
            const auto allowed = s.awaitingClose() ? closeLimit : limit;
            if (*s.unanswered < allowed) {
                continue;
            }
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(allowed).count();
            s.fail(SSHError(SSHError::Kind::serverFault, SSHError::unansweredCode,
                            "the server left SFTP requests unanswered for " + std::to_string(seconds) +
                                " seconds"));
            ended = true;
        }
        if (ended) {
            impl->wakeAll();
        }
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

namespace ssh {

Executor& executor(SSHSession::Impl& session) noexcept {
    return session.executor();
}

bool isActive(const SSHSession::Impl& session) noexcept {
    return session.active.load();
}

bool isClosed(const SSHSession::Impl& session) noexcept {
    return session.closed;
}

void checkOpen(const SSHSession::Impl& session, const SFTPChannel::State* channel, bool finishing) {
    session.checkOpen(channel, finishing);
}

void addChannel(SSHSession::Impl& session, std::shared_ptr<SFTPChannel::State> channel) {
    session.channels.push_back(std::move(channel));
}

void dropChannel(SSHSession::Impl& session, const std::shared_ptr<SFTPChannel::State>& channel) {
    std::erase(session.channels, channel);
}

Async<long> drive(SSHSession::Impl& session, std::function<long()> call) {
    return session.drive(std::move(call));
}

Async<void> converse(SSHSession::Impl& session, SFTPChannel::State& s, std::function<bool()> ready,
                     std::string what, bool finishing) {
    return session.converse(s, std::move(ready), std::move(what), finishing);
}

} // namespace ssh

} // namespace korvane
