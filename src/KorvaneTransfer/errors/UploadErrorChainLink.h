#pragma once

#include <exception>
#include <optional>
#include <string>

namespace korvane {

// An error read as one link of a Node-style chain: a kind, a text, an optional machine-readable
// code and the next link. The upload engine judges a failure by the whole chain of its causes.
// An error type joins the chain by deriving from this beside korvane::Error; the classifier
// then reads it without knowing the type.
class UploadErrorChainLink {
public:
    virtual ~UploadErrorChainLink() = default;

    // The kind in Node style: "Error", "TypeError", "SftpConnectionError", "HostKeyError", …
    virtual std::string chainName() const = 0;
    virtual std::string chainMessage() const = 0;
    // Such as "ECONNRESET" or "email_verification_required".
    virtual std::optional<std::string> chainCode() const = 0;
    // The next link; empty at the end of the chain.
    virtual std::exception_ptr chainCause() const = 0;
};

} // namespace korvane
