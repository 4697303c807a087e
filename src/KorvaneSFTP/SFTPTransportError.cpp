/*
 * Builds each transport failure through one private constructor, which hands the message and the
 * underlying failure to the Error base and keeps the rest for queries and comparison. Factories
 * fill just the fields their kind uses and leave the others empty. A lost channel is a
 * connectionLost with a flag set, so code that looks at kind() alone treats both alike.
 */
#include "KorvaneSFTP/SFTPTransportError.h"

namespace korvane {

SFTPTransportError::SFTPTransportError(Kind kind, std::string message, std::string text, std::string endpoint,
                                       std::string expected, std::string received,
                                       std::exception_ptr underlying)
    : Error(std::move(message), std::move(underlying))
    , kind_(kind)
    , text_(std::move(text))
    , endpoint_(std::move(endpoint))
    , expected_(std::move(expected))
    , received_(std::move(received)) {}

SFTPTransportError SFTPTransportError::hostKeyMismatch(std::string endpoint, std::string expected,
                                                       std::string received) {
    // Composed before the call below moves the three strings away.
    std::string message =
        "SFTP host key mismatch for " + endpoint + ": expected " + expected + ", received " + received;
    return SFTPTransportError(Kind::hostKeyMismatch, std::move(message), {}, std::move(endpoint),
                              std::move(expected), std::move(received));
}

SFTPTransportError SFTPTransportError::connectionFailed(std::string text, std::exception_ptr underlying) {
    // The text fills both the message and text(), so it is copied: with a move, the other argument
    // could be left empty, as their order of evaluation is not fixed.
    return SFTPTransportError(Kind::connectionFailed, text, text, {}, {}, {}, std::move(underlying));
}

SFTPTransportError SFTPTransportError::connectionLost(std::string text, std::exception_ptr underlying) {
    return SFTPTransportError(Kind::connectionLost, text, text, {}, {}, {}, std::move(underlying));
}

SFTPTransportError SFTPTransportError::channelLost(std::string text, std::exception_ptr underlying) {
    auto lost = connectionLost(std::move(text), std::move(underlying));
    lost.channelOnly_ = true;
    return lost;
}

SFTPTransportError SFTPTransportError::transferFailed(std::string text, std::exception_ptr underlying) {
    return SFTPTransportError(Kind::transferFailed, text, text, {}, {}, {}, std::move(underlying));
}

SFTPTransportError SFTPTransportError::notConnected() {
    return SFTPTransportError(Kind::notConnected, "Not connected to the upload server.");
}

SFTPTransportError SFTPTransportError::authenticationFailed() {
    return SFTPTransportError(Kind::authenticationFailed, "The upload server rejected these credentials.");
}

// Holds for channelLost too; a caller that must tell it apart asks isChannelOnly().
bool SFTPTransportError::isConnectionFailure() const noexcept {
    return kind_ == Kind::connectionFailed || kind_ == Kind::connectionLost || kind_ == Kind::notConnected;
}

// The underlying failure takes no part: errors with the same text but different causes are equal.
bool operator==(const SFTPTransportError& a, const SFTPTransportError& b) noexcept {
    return a.kind_ == b.kind_ && a.text_ == b.text_ && a.endpoint_ == b.endpoint_ &&
           a.expected_ == b.expected_ && a.received_ == b.received_ && a.channelOnly_ == b.channelOnly_;
}

} // namespace korvane
