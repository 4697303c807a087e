#pragma once

#include "Concurrency/Async.h"
#include "KorvaneSFTP/ssh/SSHError.h"

#include <chrono>
#include <cstdint>
#include <memory>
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
    // Ends, with the server at fault, every SFTP channel of the connection on which requests the
    // host has received whole have waited for `limit` with no answer heard on it, or for
    // `closeLimit` when a file's close is among them: the connection's watch calls this every
    // `step`, and a channel's wait counts from the look that first found it waiting in silence,
    // with no byte left queued for the link. Safe from any thread.
    void endUnansweredChannels(std::chrono::nanoseconds step, std::chrono::nanoseconds limit,
                               std::chrono::nanoseconds closeLimit);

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

} // namespace korvane
