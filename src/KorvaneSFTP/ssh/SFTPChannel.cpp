/*
 * Runs SFTP requests over a plain libssh2 channel, with several allowed to await answers at once.
 * A request takes an id and is appended to the state's out buffer; pump writes that buffer to the
 * channel and feeds what comes back to the reader, and deliver matches each reply to its request
 * by id, whatever order the replies come in. The opening and closing of a channel run on the
 * session's executor. Closing is put off while a Use is alive, so a channel is not freed under a
 * caller still awaiting an answer.
 */
#include "KorvaneSFTP/ssh/SFTPChannel.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Task.h"
#include "KorvaneSFTP/ssh/SFTPFile.h"
#include "KorvaneSFTP/ssh/SFTPPackets.h"
#include "KorvaneSFTP/ssh/SSHInternal.h"

#include <cstddef>
#include <cstdint>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace {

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
    // Codes without a text keep their number: 99 gives "SFTP status 99".
    default:
        return "SFTP status " + std::to_string(status);
    }
}

// Files a reply under its request, where it stays until the requester takes it. The count goes up
// first, so it includes replies that are then dropped or refused.
void deliver(SFTPChannel::State& s, sftp::Reply reply) {
    ++s.answersHeard;
    auto found = s.requests.find(reply.id);
    // An unknown id, or a second answer before the first was taken, means requests and answers no
    // longer match up, so the whole channel fails and not just one request.
    if (found == s.requests.end() || found->second.answered) {
        s.fail(SSHError(SSHError::Kind::serverFault, LIBSSH2_ERROR_CHANNEL_FAILURE,
                        "the server answered an SFTP request it was not sent"));
        return;
    }
    // The requester gave up, but its entry had to stay until now: without it this late answer
    // would count as one to a request never sent.
    if (found->second.abandoned) {
        s.requests.erase(found);
        return;
    }
    found->second.answered = true;
    found->second.reply = std::move(reply);
}

} // namespace

namespace ssh {

// Writes what is queued and reads what has arrived, as far as both go without blocking. Answers 0
// when neither side can go on for now, and a negative libssh2 code when a call failed or left a
// packet partly sent; in that last case the same kind of call must come first next time, which
// s.halfSent remembers.
long pump(LIBSSH2_SESSION* session, SFTPChannel::State& s) {
    using HalfSent = SFTPChannel::State::HalfSent;
    // EAGAIN alone may just mean nothing to read or no window; with the outbound direction
    // blocked, libssh2 still has bytes of its own to send. Reading can end so too, since it sends
    // window adjustments.
    const auto halfSent = [&](long rc) {
        return rc == LIBSSH2_ERROR_EAGAIN &&
               (libssh2_session_block_directions(session) & LIBSSH2_SESSION_BLOCK_OUTBOUND);
    };
    const bool readFirst = s.halfSent == HalfSent::reading;
    for (int pass = 0; pass < 2; ++pass) {
        // Normally pass 0 writes and pass 1 reads; after a half-sent read the two change places.
        if ((pass == 0) != readFirst) {
            while (s.outSent < s.out.size()) {
                const ssize_t n =
                    libssh2_channel_write(s.channel, reinterpret_cast<const char*>(s.out.data() + s.outSent),
                                          s.out.size() - s.outSent);
                if (halfSent(n)) {
                    s.halfSent = HalfSent::writing;
                    return n;
                }
                s.halfSent = HalfSent::none;
                if (n == LIBSSH2_ERROR_EAGAIN || n == 0) {
                    break; // the server's window is full, or the socket's buffer
                }
                if (n < 0) {
                    return n;
                }
                s.outSent += std::size_t(n);
                s.bytesMoved.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
            }
            // The sent part is cut off only once it is about half the buffer, so that small writes
            // don't each move the rest. With 100,000 bytes queued, 30,000 sent just advances
            // outSent, while 60,000 sent moves the remaining 40,000 to the front.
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
            const ssize_t n = libssh2_channel_read(s.channel, reinterpret_cast<char*>(buffer), sizeof buffer);
            if (halfSent(n)) {
                s.halfSent = HalfSent::reading;
                return n;
            }
            s.halfSent = HalfSent::none;
            if (n == LIBSSH2_ERROR_EAGAIN) {
                break;
            }
            if (n < 0) {
                return n;
            }
            if (n == 0) {
                // Zero bytes without an end of file only means nothing more for now.
                if (libssh2_channel_eof(s.channel)) {
                    s.fail(SSHError(SSHError::Kind::serverFault, LIBSSH2_ERROR_CHANNEL_CLOSED,
                                    "the server ended the SFTP channel"));
                }
                break;
            }
            s.bytesMoved.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
            // One read may hold several replies or only part of one; the reader keeps an
            // incomplete one until later bytes finish it.
            s.reader.feed({buffer, std::size_t(n)});
            try {
                // What comes after the conversation broke is not taken for an answer.
                while (!s.broken) {
                    auto reply = s.reader.next();
                    if (!reply) {
                        break;
                    }
                    deliver(s, std::move(*reply));
                }
            } catch (const SSHError& e) {
                // Nothing more can be read off the channel: a new one is made rather than this
                // one tried again. The answers before the break were delivered.
                s.fail(SSHError(SSHError::Kind::serverFault, LIBSSH2_ERROR_CHANNEL_FAILURE, e.what()));
            }
            if (s.broken) {
                break;
            }
        }
    }
    // A conversation that broke also ends here with 0: that failure is recorded in the state by
    // s.fail, not in the return value.
    return 0;
}

// Joins the action and the status text, as in "Couldn't open a.jpg: Permission denied", and keeps
// the numeric status in the error too.
SSHError statusFailure(const std::string& what, std::uint32_t status) {
    return SSHError(SSHError::Kind::sftpStatus, LIBSSH2_ERROR_SFTP_PROTOCOL, what + ": " + statusText(status),
                    status);
}

// Empty only for a status reply that says OK. Any other status is a failure, end of file included,
// and a reply of another type is a protocol error.
std::optional<SSHError> statusError(const sftp::Reply& reply, std::string_view doing,
                                    const std::string& path) {
    if (reply.type == sftp::status && reply.status == sftp::statusOK) {
        return std::nullopt;
    }
    const std::string what = std::string(doing) + " " + path;
    if (reply.type != sftp::status) {
        return SSHError(SSHError::Kind::sftpProtocol, 0, what + ": the server answered without a status");
    }
    return statusFailure(what, reply.status);
}

} // namespace ssh

SFTPChannel::SFTPChannel(std::shared_ptr<SSHSession::Impl> session, void* channel)
    : session_(std::move(session))
    , state_(std::make_shared<State>()) {
    // The pointer must be a LIBSSH2_CHANNEL, since the cast checks nothing.
    state_->channel = static_cast<LIBSSH2_CHANNEL*>(channel);
    ssh::addChannel(*session_, state_);
}

SFTPChannel::~SFTPChannel() = default;

// Turns false as soon as close has begun, even while the channel itself is kept for outstanding
// answers.
bool SFTPChannel::isActive() const noexcept {
    return state_->active.load() && ssh::isActive(*session_);
}

std::uint64_t SFTPChannel::bytesMoved() const noexcept {
    // Relaxed is enough for a bare progress count: no other data is read on the strength of it.
    return state_->bytesMoved.load(std::memory_order_relaxed);
}

Executor& SFTPChannel::executor() const noexcept {
    return ssh::executor(*session_);
}

// Both captures keep the session and this channel alive until the answer is in, even if the caller
// lets go of the channel.
Async<std::unique_ptr<SFTPFile>> SFTPChannel::openForWriting(std::string path) {
    auto impl = session_;
    auto self = shared_from_this();
    co_return co_await onExecutor(
        ssh::executor(*impl), [impl, self, path = std::move(path)]() -> Async<std::unique_ptr<SFTPFile>> {
            auto& state = *self->state_;
            ssh::checkOpen(*impl, &state);
            const std::string what = "Couldn't open " + path;
            const std::uint32_t id = state.request();
            sftp::appendOpenForWriting(state.out, id, path);
            SFTPChannel::Use use(self);
            // The failure is caught so that the request can be abandoned before it is passed on;
            // deliver then drops an answer that still comes.
            auto conversed = co_await attempt(ssh::converse(
                *impl, state, [&] { return state.answered(id); }, what));
            if (!conversed.ok()) {
                state.abandon(id);
                std::rethrow_exception(conversed.error());
            }
            auto reply = *state.take(id);
            // Opening needs a handle, so even an OK status is a failure here; its code 0 has no
            // text of its own and reads "SFTP status 0".
            if (reply.type == sftp::status) {
                throw ssh::statusFailure(what, reply.status);
            }
            if (reply.type != sftp::handle) {
                throw SSHError(SSHError::Kind::sftpProtocol, 0,
                               what + ": the server answered without a handle");
            }
            co_return std::make_unique<SFTPFile>(impl, self, std::move(reply.handle), path);
        });
}

SFTPChannel::Use::Use(std::shared_ptr<SFTPChannel> channel)
    : channel_(std::move(channel)) {
    ++channel_->state_->busy;
}

// The last Use to go carries out a close that was put off. With two alive when close is called,
// the first brings busy to 1 and returns, the second brings it to 0 and spawns the close, as a
// destructor cannot await it.
SFTPChannel::Use::~Use() {
    auto& state = *channel_->state_;
    if (--state.busy > 0 || !state.closing || state.shutDown) {
        return;
    }
    // Closed while answers were awaited on it: it goes once the last of them came.
    state.work.spawn(channel_->executor(),
                     [channel = channel_]() -> Async<void> { co_await channel->close(); });
}

// May be called repeatedly. It can return with the channel not yet freed, when answers are awaited
// or another close is at work.
Async<void> SFTPChannel::close() {
    auto impl = session_;
    auto state = state_;
    co_await onExecutor(ssh::executor(*impl), [impl, state]() -> Async<void> {
        state->active = false;
        // A transfer under way on it stops at its next step; a file whose close is already sent
        // still hears its answers, and the channel goes then.
        state->closing = true;
        if (ssh::isClosed(*impl) || state->shutDown || state->busy > 0) {
            co_return;
        }
        // Set before the first wait, so that a second close arriving meanwhile does not free the
        // channel again.
        state->shutDown = true;
        try {
            const long rc =
                co_await ssh::drive(*impl, [&] { return long(libssh2_channel_free(state->channel)); });
            (void)rc;
        } catch (...) {
            // A channel that cannot shut down cleanly, or whose shutdown is cancelled, is dropped all
            // the same.
        }
        // Asked again because the session may have been closed during the wait above.
        if (ssh::isClosed(*impl)) {
            co_return; // the teardown has freed it
        }
        ssh::dropChannel(*impl, state);
    });
}

} // namespace korvane
