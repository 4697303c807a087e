#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

// The failures the SFTP module reports, each with the sentence users read.
class SFTPTransportError : public Error {
public:
    enum class Kind {
        hostKeyMismatch,
        connectionFailed,
        connectionLost,
        transferFailed,
        notConnected,
        authenticationFailed
    };

    // "SFTP host key mismatch for <endpoint>: expected <expected>, received <received>".
    static SFTPTransportError hostKeyMismatch(std::string endpoint, std::string expected,
                                              std::string received);
    // These three read as the text they carry. `underlying` is the failure the text was read
    // from, kept so that a caller can tell a local file that went away or a refused write by its
    // type rather than by the words.
    static SFTPTransportError connectionFailed(std::string text, std::exception_ptr underlying = nullptr);
    static SFTPTransportError connectionLost(std::string text, std::exception_ptr underlying = nullptr);
    static SFTPTransportError transferFailed(std::string text, std::exception_ptr underlying = nullptr);
    // A connectionLost for one channel of the connection: the channel broke (the server ended it
    // or broke off its conversation) while the SSH connection under it stayed up. The
    // connection's other channels go on, answers on their way included, and a new channel takes
    // this one's place: the connection need not be made anew.
    static SFTPTransportError channelLost(std::string text, std::exception_ptr underlying = nullptr);
    // "Not connected to the upload server."
    static SFTPTransportError notConnected();
    // "The upload server rejected these credentials."
    static SFTPTransportError authenticationFailed();

    Kind kind() const noexcept { return kind_; }
    // The text of connectionFailed, connectionLost and transferFailed; empty for the others.
    const std::string& text() const noexcept { return text_; }
    // The payload of hostKeyMismatch; empty for the others.
    const std::string& endpoint() const noexcept { return endpoint_; }
    const std::string& expected() const noexcept { return expected_; }
    const std::string& received() const noexcept { return received_; }

    // Always present: the sentence above for each case.
    const std::string& errorDescription() const noexcept { return message(); }
    // connectionFailed, connectionLost and notConnected: the connection went or never came.
    bool isConnectionFailure() const noexcept;
    // A connectionLost made by channelLost.
    bool isChannelOnly() const noexcept { return channelOnly_; }

    friend bool operator==(const SFTPTransportError& a, const SFTPTransportError& b) noexcept;

private:
    SFTPTransportError(Kind kind, std::string message, std::string text = {}, std::string endpoint = {},
                       std::string expected = {}, std::string received = {},
                       std::exception_ptr underlying = nullptr);

    Kind kind_;
    std::string text_;
    std::string endpoint_;
    std::string expected_;
    std::string received_;
    bool channelOnly_ = false;
};

// The host-key check fails the SSH handshake with this; the connection reports the mismatch to
// its callers as SFTPTransportError::hostKeyMismatch, so it never leaves the module.
class HostKeyRejected : public Error {
public:
    HostKeyRejected()
        : Error("The server's host key was rejected.") {}
};

} // namespace korvane
