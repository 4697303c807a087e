#include "KorvaneTransfer/errors/UploadFailureClassifier.h"

#include "Base/FindError.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "Networking/URLError.h"

#include <cerrno>
#include <optional>
#include <system_error>

namespace korvane {

namespace {

using C = UploadFailureCause;

// As many links as the chain of a stop is read to; a longer chain is a loop or a fault.
constexpr int longestChain = 8;

// The SFTP statuses of a server that has no room left for a write.
constexpr unsigned long sftpNoSpaceOnFilesystem = 14;
constexpr unsigned long sftpQuotaExceeded = 15;

std::optional<C> causeOfErrorNumber(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return C::missing;
    default:
        return std::nullopt;
    }
}

// A socket's error numbers: the network, whichever call met them.
bool isNetworkErrorNumber(int code) {
    switch (code) {
    case ECONNRESET:
    case ECONNREFUSED:
    case ECONNABORTED:
    case ETIMEDOUT:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTUNREACH:
    case EPIPE:
        return true;
    default:
        return false;
    }
}

std::optional<C> causeOfURLError(const URLError& error) {
    using Code = URLError::Code;
    switch (error.code()) {
    case Code::timedOut:
    case Code::cannotFindHost:
    case Code::cannotConnectToHost:
    case Code::networkConnectionLost:
    case Code::dnsLookupFailed:
    case Code::notConnectedToInternet:
        return C::network;
    default:
        return std::nullopt;
    }
}

std::optional<C> causeOfSSHError(const SSHError& error) {
    using Kind = SSHError::Kind;
    switch (error.kind()) {
    case Kind::transport:
    case Kind::peerClosed:
    case Kind::timedOut:
        return C::network;
    // Answers that could not be used, or none where the host was heard: the server, not the way
    // to it.
    case Kind::sftpProtocol:
    case Kind::serverFault:
        return C::server;
    case Kind::sftpStatus:
        if (error.sftpStatus() == sftpNoSpaceOnFilesystem || error.sftpStatus() == sftpQuotaExceeded) {
            return C::storage;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The SSH client's failure that a connection error of the transport was made from, when it is
// one: a server that broke off the conversation over a sound connection.
bool isServerFault(const std::exception_ptr& underlying) {
    const auto* ssh = findError<SSHError>(underlying);
    return ssh && causeOfSSHError(*ssh) == C::server;
}

std::optional<C> causeOfSFTPError(const SFTPTransportError& error) {
    if (error.isConnectionFailure()) {
        return isServerFault(error.underlying()) ? C::server : C::network;
    }
    // A host key or a login the server refused is neither the network nor the file: a retry
    // after the network returns would meet the same refusal.
    if (error.kind() == SFTPTransportError::Kind::hostKeyMismatch ||
        error.kind() == SFTPTransportError::Kind::authenticationFailed) {
        return C::other;
    }
    // A failed transfer tells nothing of itself; what it was made from may.
    return std::nullopt;
}

std::optional<C> causeOfCode(const std::optional<std::string>& code) {
    if (!code) {
        return std::nullopt;
    }
    if (networkErrorCodes().contains(*code)) {
        return C::network;
    }
    if (*code == "ENOENT" || *code == "ENOTDIR") {
        return C::missing;
    }
    return std::nullopt;
}

// What one error tells by its type and fields; none when only its words could tell.
std::optional<C> causeOfLink(const std::exception_ptr& link) {
    if (const auto* failure = findError<UploadFailure>(link)) {
        // An opening given up as the queue stopped tells the network by its kind.
        if (failure->kind() == UploadFailure::Kind::interruptedConnection) {
            return C::network;
        }
        return failure->cause();
    }
    if (const auto* connection = findError<UploadConnectionError>(link)) {
        if (connection->failureCause()) {
            return *connection->failureCause();
        }
        // A refused login, like the transport's own, is neither the network nor the file.
        return connection->isRejectedCredentials() ? C::other : C::network;
    }
    if (const auto* transport = findError<SFTPTransportError>(link)) {
        return causeOfSFTPError(*transport);
    }
    if (const auto* ssh = findError<SSHError>(link)) {
        return causeOfSSHError(*ssh);
    }
    if (const auto* url = findError<URLError>(link)) {
        return causeOfURLError(*url);
    }
    if (const auto* file = findError<POSIXFailure>(link)) {
        return causeOfErrorNumber(file->code());
    }
    if (const auto* node = findError<NodeStyleError>(link)) {
        return causeOfCode(node->code());
    }
    if (const auto* system = findError<std::system_error>(link)) {
        const std::error_condition condition = system->code().default_error_condition();
        if (condition.category() == std::generic_category()) {
            if (isNetworkErrorNumber(condition.value())) {
                return C::network;
            }
            return causeOfErrorNumber(condition.value());
        }
    }
    return std::nullopt;
}

// The error under `link`: a korvane::Error's underlying error, a chain link's cause, or a nested
// exception's.
std::exception_ptr causeUnder(const std::exception_ptr& link) {
    if (const auto* chained = findError<UploadErrorChainLink>(link)) {
        // The engine's links synthesise their causes from text; the underlying error, when one
        // is kept, is the real one.
        if (const auto* error = findError<Error>(link); error && error->underlying()) {
            return error->underlying();
        }
        return chained->chainCause();
    }
    if (const auto* error = findError<Error>(link); error && error->underlying()) {
        return error->underlying();
    }
    if (const auto* nested = findError<std::nested_exception>(link)) {
        return nested->nested_ptr();
    }
    return nullptr;
}

} // namespace

UploadFailureCause classifyFailure(const std::exception_ptr& error) {
    if (!error) {
        return C::other;
    }
    std::exception_ptr link = error;
    std::exception_ptr last;
    for (int depth = 0; link && depth < longestChain; ++depth) {
        if (const std::optional<C> cause = causeOfLink(link)) {
            return *cause;
        }
        last = link;
        link = causeUnder(link);
    }
    // Nothing in the chain tells by its type. The engine's own failure at its end was raised
    // knowing what it knew: none is `other`. Only an error from outside, known by its words
    // alone, leaves them to tell: a library's plain error ("read ECONNRESET"), an SFTP transfer
    // failure with nothing under it, whose words are the server's or the system's, and the
    // service's own refusals.
    if (const auto* failure = findError<UploadFailure>(last);
        failure && failure->kind() != UploadFailure::Kind::serviceAnswer) {
        return C::other;
    }
    return UploadFailureText::classify(uploadErrorMessage(error, ""));
}

} // namespace korvane
