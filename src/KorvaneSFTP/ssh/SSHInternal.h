#pragma once

// What the session, its SFTP channels and their files share, for ssh/ alone: the channel's
// request table, and what a channel or a file asks of its connection. libssh2 stays out of the
// headers: its handles are named here as it declares them.

#include "Concurrency/Async.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneSFTP/ssh/SFTPChannel.h"
#include "KorvaneSFTP/ssh/SFTPPackets.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "KorvaneSFTP/ssh/SSHSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using LIBSSH2_SESSION = struct _LIBSSH2_SESSION;
using LIBSSH2_CHANNEL = struct _LIBSSH2_CHANNEL;

namespace korvane {

class Executor;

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
        // A file's close, which a host may take long to answer: it may keep the file elsewhere
        // before it says the file is landed.
        bool isClose = false;
        sftp::Reply reply;
    };
    std::unordered_map<std::uint32_t, Request> requests;
    std::uint32_t nextId = 1;
    // Answers read off the channel so far, and what the connection's watch saw of them: how many
    // at its last look, and for how long requests the server holds whole have waited since with
    // none coming, counted from the look that first found them so (absent: none did).
    std::uint64_t answersHeard = 0;
    std::uint64_t answersLooked = 0;
    std::optional<std::chrono::nanoseconds> unanswered;
    // Request bytes handed to the SSH client and answer bytes read off the channel, so far: what
    // tells a conversation that moves, however slowly, from one that stopped. Read from any thread.
    std::atomic<std::uint64_t> bytesMoved{0};
    // Why the conversation can no longer go on (the server broke the protocol or ended the
    // channel); every operation on it fails with this.
    std::optional<SSHError> broken;

    std::uint32_t request(bool isClose = false) {
        // A wait begins: what was heard before it is no answer to it.
        if (!awaiting()) {
            answersLooked = answersHeard;
        }
        const std::uint32_t id = nextId++;
        requests[id] = {};
        requests[id].isClose = isClose;
        return id;
    }
    // The answer to `id` once it came; the request is done with then.
    std::optional<sftp::Reply> take(std::uint32_t id) {
        auto found = requests.find(id);
        if (found == requests.end() || !found->second.answered) {
            return std::nullopt;
        }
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
    // Among the answers waited for is a file's close.
    bool awaitingClose() const {
        return std::any_of(requests.begin(), requests.end(), [](const auto& r) {
            return !r.second.answered && !r.second.abandoned && r.second.isClose;
        });
    }
    void abandon(std::uint32_t id) {
        auto found = requests.find(id);
        if (found == requests.end()) {
            return;
        }
        if (found->second.answered) {
            requests.erase(found);
        } else {
            found->second.abandoned = true;
        }
    }
    void fail(SSHError error) {
        if (!broken) {
            broken = std::move(error);
        }
        active = false;
    }
    // The close started by the last use of a channel its owner closed while answers were awaited.
    TaskScope work;
};

namespace ssh {

// Moves the channel's queued requests to the SSH client and its answers into its requests, as
// far as the socket allows without waiting. Answers LIBSSH2_ERROR_EAGAIN when a packet the SSH
// client began is still half sent (the same call must come next), another failure of the SSH
// client, or 0. On the connection's I/O thread.
long pump(LIBSSH2_SESSION* session, SFTPChannel::State& s);

SSHError statusFailure(const std::string& what, std::uint32_t status);
// What an answer that should be a status of success says otherwise; the text ("Couldn't
// write to", the path) is only put together for a failure.
std::optional<SSHError> statusError(const sftp::Reply& reply, std::string_view doing,
                                    const std::string& path);

// What a channel and its files ask of their connection (SSHSession.cpp), each the connection's
// own operation of the same name: on its I/O thread, but for `executor` and `isActive`, which are
// safe from any thread.
Executor& executor(SSHSession::Impl& session) noexcept;
bool isActive(const SSHSession::Impl& session) noexcept;
bool isClosed(const SSHSession::Impl& session) noexcept;
void checkOpen(const SSHSession::Impl& session, const SFTPChannel::State* channel = nullptr,
               bool finishing = false);
// A channel's state is the connection's to end with it, until the channel lets go of it.
void addChannel(SSHSession::Impl& session, std::shared_ptr<SFTPChannel::State> channel);
void dropChannel(SSHSession::Impl& session, const std::shared_ptr<SFTPChannel::State>& channel);
Async<long> drive(SSHSession::Impl& session, std::function<long()> call);
Async<void> converse(SSHSession::Impl& session, SFTPChannel::State& s, std::function<bool()> ready,
                     std::string what, bool finishing = false);

} // namespace ssh

} // namespace korvane
