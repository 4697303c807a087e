#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>

namespace korvane {

// A failure of the SSH client underneath the SFTP connection, with what the connection needs to
// tell the failures apart.
class SSHError : public Error {
public:
    enum class Kind {
        transport,      // the socket, an SSH channel or the SSH protocol failed: the connection is gone
        peerClosed,     // the server closed the connection
        authentication, // the server refused the user name and password
        sftpStatus,     // the server answered an SFTP request with an error status
        sftpProtocol,   // an SFTP answer that could not be used
        // The server broke off the SFTP conversation while the connection stayed up: bytes that
        // are no answer, an answer to a request never sent, the channel ended under requests, or
        // requests left unanswered far longer than any server takes. The channel cannot go on.
        serverFault,
        timedOut, // the connection was not established in time
        closed,   // the connection was closed on this side while the operation waited
        other,    // a misuse or a resource failure of the client itself
    };

    SSHError(Kind kind, int code, std::string message, std::optional<unsigned long> sftpStatus = std::nullopt)
        : Error(std::move(message))
        , kind_(kind)
        , code_(code)
        , sftpStatus_(sftpStatus) {}

    Kind kind() const noexcept { return kind_; }
    // The SSH client's own error code (0 when the failure came from the socket).
    int code() const noexcept { return code_; }
    // The SFTP status the server sent, for `sftpStatus`.
    const std::optional<unsigned long>& sftpStatus() const noexcept { return sftpStatus_; }

    // The code of the `serverFault` that ends a channel whose requests the server left unanswered
    // (the SSH client's own code for a time-out): the host fell silent, not that one channel.
    static constexpr int unansweredCode = -9;
    bool isUnanswered() const noexcept { return kind_ == Kind::serverFault && code_ == unansweredCode; }

private:
    Kind kind_;
    int code_;
    std::optional<unsigned long> sftpStatus_;
};

} // namespace korvane
