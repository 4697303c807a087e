#pragma once

#include "Concurrency/Async.h"
#include "KorvaneSFTP/ssh/SSHError.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvane {

class Executor;
class IoThread;
class SFTPChannel;

// The server's host key as the key exchange presented it.
struct SSHHostKey {
    std::string algorithm; // "ssh-ed25519", "ecdsa-sha2-nistp256", …
    std::string blob;      // the key in SSH wire format
};

// One SSH connection driven by libssh2 in non-blocking mode over a socket that Asio owns. Every
// libssh2 call runs on the I/O thread; an operation that would block waits there for the socket
// (or for another operation's progress on the same connection) and is then tried again. Callers
// await from any executor and come back to it.
//
// Cancelling a caller does not interrupt a libssh2 call half-way (its packet state belongs to the
// whole connection); `abort` ends every operation at once by closing the connection.
class SSHSession {
public:
    explicit SSHSession(IoThread& io);
    // Closes the connection.
    ~SSHSession();
    SSHSession(const SSHSession&) = delete;
    SSHSession& operator=(const SSHSession&) = delete;

    // TCP connection and SSH handshake; answers the key the server presented. Nothing is signed
    // in yet, so the caller judges the key before any secret goes out.
    Async<SSHHostKey> handshake(std::string host, std::int64_t port);
    Async<void> authenticatePassword(std::string username, std::string password);
    // A new SSH channel running the SFTP subsystem.
    Async<std::shared_ptr<SFTPChannel>> openSFTP();

    // Closes the connection from any thread: every waiting operation fails, with `reason`
    // (`timedOut` or `closed`).
    void abort(SSHError::Kind reason = SSHError::Kind::closed);
    // Aborts and waits until the I/O thread has let go of the connection.
    Async<void> close();

    // Asks the server's SSH layer for an answer (a channel, let go of at once), so that a host
    // that still answers there is heard though its SFTP channels say nothing; nothing else comes
    // of it. At most one is under way. Safe from any thread.
    void probe();
    // A probe asked for has not ended yet. Safe from any thread.
    bool isProbing() const noexcept;
    // Ends, with the server at fault, every SFTP channel of the connection on which requests have
    // waited for `limit` with no answer heard on it: the connection's watch calls this every
    // `step`, and a channel's wait counts from the look that first found it waiting in silence.
    // Safe from any thread.
    void endUnansweredChannels(std::chrono::nanoseconds step, std::chrono::nanoseconds limit);

    // The connection is up and has not failed or been closed. Safe from any thread.
    bool isActive() const noexcept;
    // Bytes received from the server so far. Safe from any thread.
    std::uint64_t bytesHeard() const noexcept;
    // Whether the channel runs over this connection. Safe from any thread.
    bool carries(const SFTPChannel& channel) const noexcept;
    // The negotiated client-to-server cipher and MAC (after the handshake).
    Async<std::string> negotiatedCipher();
    Async<std::string> negotiatedMAC();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// One remote file open for writing.
class SFTPFile {
public:
    SFTPFile(std::shared_ptr<SSHSession::Impl> session, std::shared_ptr<SFTPChannel> channel,
             std::string handle, std::string path);
    ~SFTPFile();
    SFTPFile(const SFTPFile&) = delete;
    SFTPFile& operator=(const SFTPFile&) = delete;

    // A rolling window of writes at the file's end. `pending` runs from the first byte the server
    // has not acknowledged yet: the bytes of earlier calls still unacknowledged, unchanged and in
    // the same order, then any new ones. The new bytes are cut into WRITE requests of at most
    // 32 KiB, all outstanding at once, and this completes once the server has acknowledged at
    // least `atLeast` more of them (all of them when there are fewer; in file order, whatever
    // order its answers come in), answering how many bytes from the start of `pending` are
    // acknowledged now. The caller may change the buffer between calls, never during one.
    Async<std::size_t> send(std::span<const std::uint8_t> pending, std::size_t atLeast);
    // The file's last bytes (`pending`, as for `send`) and its close, sent together: `handedOver`
    // is told on the connection's I/O thread as soon as both are queued on the channel, so that
    // the next file's requests may follow them at once, and this completes once the server has
    // acknowledged every write and closed the handle; `acknowledged` hears, on that thread, of
    // the bytes from the start of `pending` acknowledged so far as answers come. The file is
    // closed afterwards either way.
    Async<void> finish(std::span<const std::uint8_t> pending, std::function<void()> handedOver,
                       std::function<void(std::size_t)> acknowledged);
    // Completes when the server has closed the handle.
    Async<void> close();

private:
    struct Write {
        std::uint32_t id;
        std::size_t length;
    };
    void queueWrites(std::span<const std::uint8_t> pending);
    std::size_t takeAcknowledged(std::optional<SSHError>& failed);
    void abandonWrites();

    std::shared_ptr<SSHSession::Impl> session_;
    std::shared_ptr<SFTPChannel> channel_;
    std::string handle_;
    bool open_;
    std::string path_;
    // The writes sent and not yet acknowledged, in file order, and the bytes they carry.
    std::deque<Write> writes_;
    std::size_t inFlight_ = 0;
    std::uint64_t offset_ = 0;
};

// An SSH channel running the SFTP subsystem.
class SFTPChannel : public std::enable_shared_from_this<SFTPChannel> {
public:
    SFTPChannel(std::shared_ptr<SSHSession::Impl> session, void* channel);
    ~SFTPChannel();
    SFTPChannel(const SFTPChannel&) = delete;
    SFTPChannel& operator=(const SFTPChannel&) = delete;

    // The channel and its connection are up. Safe from any thread.
    bool isActive() const noexcept;
    // The I/O thread its connection runs on: code that awaits several of its operations in a
    // row runs there, and each of them then starts and ends without leaving the thread.
    Executor& executor() const noexcept;
    // Opens the remote path for writing, creating it or truncating what is there. Several files
    // may be open on one channel at once, each with its requests under way.
    Async<std::unique_ptr<SFTPFile>> openForWriting(std::string path);
    // Ends the channel; failures are ignored. A transfer under way on it stops at its next step,
    // but a file whose last writes and close are sent still hears their answers, and the channel
    // goes once they came.
    Async<void> close();

    struct State;

private:
    friend class SFTPFile;
    friend class SSHSession;
    // An operation awaiting answers on the channel, from its first request to its last answer.
    class Use {
    public:
        explicit Use(std::shared_ptr<SFTPChannel> channel);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        std::shared_ptr<SFTPChannel> channel_;
    };
    std::shared_ptr<SSHSession::Impl> session_;
    std::shared_ptr<State> state_;
};

} // namespace korvane
