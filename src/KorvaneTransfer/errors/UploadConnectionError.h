#pragma once

#include "Base/Error.h"
#include "KorvaneTransfer/errors/UploadErrorChainLink.h"
#include "KorvaneTransfer/model/UploadFailureCause.h"

#include <optional>
#include <string>

namespace korvane {

// The SFTP connection could not be opened or broke during a transfer. `cause` is the lower-level
// text, such as the transport's own error message; as a chain link it becomes the next link.
class UploadConnectionError : public Error, public UploadErrorChainLink {
public:
    // The transport's text for a refused login.
    static constexpr const char* rejectedCredentials = "All configured authentication methods failed";

    explicit UploadConnectionError(std::string message, std::optional<std::string> cause = std::nullopt)
        : Error(std::move(message))
        , cause_(std::move(cause)) {}
    // A connection error whose raiser knows what kind of failure it is.
    UploadConnectionError(std::string message, std::optional<std::string> cause,
                          UploadFailureCause failureCause)
        : Error(std::move(message))
        , cause_(std::move(cause))
        , failureCause_(failureCause) {}

    const std::optional<std::string>& cause() const noexcept { return cause_; }
    // Set by a raiser that knows it; none for a connection that broke, which is the network.
    const std::optional<UploadFailureCause>& failureCause() const noexcept { return failureCause_; }
    bool isRejectedCredentials() const { return cause_ == rejectedCredentials; }

    std::string chainName() const override { return "SftpConnectionError"; }
    std::string chainMessage() const override { return message(); }
    std::optional<std::string> chainCode() const override { return std::nullopt; }
    std::exception_ptr chainCause() const override;

    friend bool operator==(const UploadConnectionError& a, const UploadConnectionError& b) {
        return a.message() == b.message() && a.cause_ == b.cause_ && a.failureCause_ == b.failureCause_;
    }

private:
    std::optional<std::string> cause_;
    std::optional<UploadFailureCause> failureCause_;
};

} // namespace korvane
