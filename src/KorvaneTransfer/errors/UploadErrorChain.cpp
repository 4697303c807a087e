#include "KorvaneTransfer/errors/UploadErrorChain.h"

#include "Base/FindError.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneTransfer/errors/ErrorDescription.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadErrorChainLink.h"

namespace korvane {

namespace {

constexpr std::size_t longestChain = 8;

// The SFTP module knows nothing of the upload engine's chains; this is how its error reads as
// a link. A refused login carries the transport's own words as its cause, which is what the
// credentials rule recognises.
ChainEntry sftpEntry(const SFTPTransportError& error) {
    using Kind = SFTPTransportError::Kind;
    std::string name;
    switch (error.kind()) {
    case Kind::hostKeyMismatch:
        name = "HostKeyError";
        break;
    case Kind::connectionFailed:
    case Kind::connectionLost:
    case Kind::notConnected:
        name = "SftpConnectionError";
        break;
    case Kind::transferFailed:
    case Kind::authenticationFailed:
        name = "Error";
        break;
    }
    return {std::move(name), error.errorDescription(), std::nullopt};
}

std::exception_ptr sftpCause(const SFTPTransportError& error) {
    if (error.kind() != SFTPTransportError::Kind::authenticationFailed) {
        return nullptr;
    }
    return std::make_exception_ptr(NodeStyleError("Error", UploadConnectionError::rejectedCredentials));
}

} // namespace

std::vector<ChainEntry> uploadErrorChain(const std::exception_ptr& value) {
    std::vector<ChainEntry> entries;
    std::exception_ptr current = value;
    while (current && entries.size() < longestChain) {
        std::exception_ptr next;
        if (const auto* text = findError<std::string>(current)) {
            entries.push_back({"Error", *text, std::nullopt});
        } else if (const auto* text = findError<const char*>(current)) {
            entries.push_back({"Error", *text ? *text : "", std::nullopt});
        } else if (const auto* link = findError<UploadErrorChainLink>(current)) {
            entries.push_back({link->chainName(), link->chainMessage(), link->chainCode()});
            next = link->chainCause();
        } else if (const auto* error = findError<SFTPTransportError>(current)) {
            entries.push_back(sftpEntry(*error));
            next = sftpCause(*error);
        } else if (const auto* error = findError<std::exception>(current)) {
            std::string message = detail::localizedDescription(*error);
            if (message.empty()) {
                message = detail::textualDescription(*error);
            }
            entries.push_back({"Error", std::move(message), std::nullopt});
        }
        // Neither an error nor a text: the chain ends here without an entry.
        current = std::move(next);
    }
    return entries;
}

} // namespace korvane
