/*
 * Writes one remote file over a shared SFTP channel, with several writes outstanding at once. send
 * and finish queue the part of pending not yet under way, then wait in ssh::converse with a
 * predicate that takes answers off the front of writes_. Each operation moves to the connection's
 * I/O thread before it touches the channel's request table or the file's window. inFlight_ stays
 * the sum of the lengths in writes_, which is how the next call finds its first new byte. finish
 * and close clear open_ once their close request is queued; a later close then returns at once.
 */
#include "KorvaneSFTP/ssh/SFTPFile.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Task.h"
#include "KorvaneSFTP/ssh/SFTPChannel.h"
#include "KorvaneSFTP/ssh/SFTPPackets.h"
#include "KorvaneSFTP/ssh/SSHInternal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

SFTPFile::SFTPFile(std::shared_ptr<SSHSession::Impl> session, std::shared_ptr<SFTPChannel> channel,
                   std::string handle, std::string path)
    : session_(std::move(session))
    , channel_(std::move(channel))
    , handle_(std::move(handle))
    , open_(true)
    , path_(std::move(path)) {}

// Sends no close request, so the server's handle is released by finish or close, not by
// destruction.
SFTPFile::~SFTPFile() = default;

void SFTPFile::queueWrites(std::span<const std::uint8_t> pending) {
    auto& state = *channel_->state_;
    // The first inFlight_ bytes of pending were queued by earlier calls and must not go out twice.
    // With 32,768 in flight and 70,000 pending, this queues 32,768 bytes and then 4,464.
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
        // Stops at the first unanswered write, so the count is an unbroken run from the start of
        // pending. If the first and third writes are answered, only the first counts; the third's
        // answer stays in the request table until the second's arrives.
        const auto reply = state.take(writes_.front().id);
        if (!reply) {
            break;
        }
        const std::size_t length = writes_.front().length;
        writes_.pop_front();
        inFlight_ -= length;
        // After a failure, answers are still taken and the window still shrinks, but later
        // successes add nothing, because the bytes before them are missing.
        if (failed) {
            continue;
        }
        failed = ssh::statusError(*reply, "Couldn't write to", path_);
        if (!failed) {
            acknowledged += length;
        }
    }
    return acknowledged;
}

void SFTPFile::abandonWrites() {
    auto& state = *channel_->state_;
    for (const auto& write : writes_) {
        // An answer that already came is erased from the table; otherwise the entry stays, marked,
        // so that the late answer still finds its request.
        state.abandon(write.id);
    }
    writes_.clear();
    inFlight_ = 0;
}

Async<std::size_t> SFTPFile::send(std::span<const std::uint8_t> pending, std::size_t atLeast) {
    if (pending.empty()) {
        co_return 0;
    }
    auto impl = session_;
    // The acknowledgements are awaited here, on the I/O thread, so that the caller hears of them
    // in batches and not once per request.
    co_return co_await onExecutor(
        ssh::executor(*impl), [this, impl, pending, atLeast]() -> Async<std::size_t> {
            auto& state = *channel_->state_;
            // Tested on the I/O thread, where finish and close clear it.
            if (!open_) {
                throw SSHError(SSHError::Kind::other, 0, "the remote file " + path_ + " is closed");
            }
            ssh::checkOpen(*impl, &state);
            // An atLeast of 0 still waits for one byte, and one beyond the end of pending is cut
            // to its size, which could otherwise never be reached.
            const std::size_t wanted = std::clamp<std::size_t>(atLeast, 1, pending.size());
            queueWrites(pending);
            SFTPChannel::Use use(channel_);
            std::size_t done = 0;
            std::optional<SSHError> failed;
            auto conversed = co_await attempt(ssh::converse(
                *impl, state,
                [&] {
                    done += takeAcknowledged(failed);
                    return failed || done >= wanted;
                },
                "Couldn't write to " + path_));
            if (!conversed.ok() || failed) {
                // What is still out is of no use now: a later close tells the server the file's end.
                abandonWrites();
                // A broken conversation is reported ahead of a refused write. Either way done is
                // lost with the throw, so the caller gets no count of what was acknowledged before
                // it.
                if (!conversed.ok()) {
                    std::rethrow_exception(conversed.error());
                }
                throw *failed;
            }
            co_return done;
        });
}

Async<void> SFTPFile::finish(std::span<const std::uint8_t> pending, std::function<void()> handedOver,
                             std::function<void(std::size_t)> acknowledged) {
    auto impl = session_;
    co_await onExecutor(
        ssh::executor(*impl), [this, impl, pending, handedOver, acknowledged]() -> Async<void> {
            auto& state = *channel_->state_;
            if (!open_) {
                throw SSHError(SSHError::Kind::other, 0, "the remote file " + path_ + " is closed");
            }
            ssh::checkOpen(*impl, &state);
            queueWrites(pending);
            // Requested after the writes, so the close follows them in the outgoing stream.
            const std::uint32_t closeId = state.request(true);
            sftp::appendClose(state.out, closeId, handle_);
            // The server closes the handle after the writes before it, whatever their answers.
            open_ = false;
            SFTPChannel::Use use(channel_);
            if (handedOver) {
                handedOver();
            }
            std::optional<SSHError> failed;
            std::size_t done = 0;
            auto conversed = co_await attempt(ssh::converse(
                *impl, state,
                [&] {
                    // The callback gets the running total, not the increment: two answers of
                    // 32,768 bytes heard separately report 32,768 and then 65,536. A batch that
                    // contains a failure is not reported, even for the writes acknowledged before
                    // it.
                    if (const std::size_t more = takeAcknowledged(failed); more > 0 && !failed) {
                        done += more;
                        if (acknowledged) {
                            acknowledged(done);
                        }
                    }
                    // A failed write does not end the wait: the remaining writes and the close are
                    // heard out, so no request is left to abandon on that path.
                    return writes_.empty() && state.answered(closeId);
                },
                "Couldn't write to " + path_, true));
            if (!conversed.ok()) {
                abandonWrites();
                state.abandon(closeId);
                std::rethrow_exception(conversed.error());
            }
            const auto closed = *state.take(closeId);
            // The first write error wins over an error from the close, which is looked at only
            // when every write succeeded.
            if (!failed) {
                failed = ssh::statusError(closed, "Couldn't close", path_);
            }
            if (failed) {
                throw *failed;
            }
        });
}

Async<void> SFTPFile::close() {
    auto impl = session_;
    co_await onExecutor(ssh::executor(*impl), [this, impl]() -> Async<void> {
        auto& state = *channel_->state_;
        if (!open_) {
            co_return;
        }
        ssh::checkOpen(*impl, &state);
        // Done before the close is requested, so that these writes no longer count as awaited; if
        // nothing else is, request() starts a fresh wait for the close.
        abandonWrites();
        const std::uint32_t id = state.request(true);
        sftp::appendClose(state.out, id, handle_);
        // Whatever the answer, the handle is done with.
        open_ = false;
        SFTPChannel::Use use(channel_);
        auto conversed = co_await attempt(ssh::converse(
            *impl, state, [&] { return state.answered(id); }, "Couldn't close " + path_));
        if (!conversed.ok()) {
            state.abandon(id);
            std::rethrow_exception(conversed.error());
        }
        if (auto failed = ssh::statusError(*state.take(id), "Couldn't close", path_)) {
            throw *failed;
        }
    });
}

} // namespace korvane
