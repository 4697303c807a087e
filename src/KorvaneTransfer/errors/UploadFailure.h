#pragma once

#include "Base/Error.h"
#include "KorvaneTransfer/errors/UploadErrorChainLink.h"

#include <string>

namespace korvane {

// The ordinary failure of the upload engine: whatever the user is to read travels in it. As a
// chain link it is a plain "Error" that ends the chain.
class UploadFailure : public Error, public UploadErrorChainLink {
public:
    explicit UploadFailure(std::string message)
        : Error(std::move(message)) {}

    std::string chainName() const override { return "Error"; }
    std::string chainMessage() const override { return message(); }
    std::optional<std::string> chainCode() const override { return std::nullopt; }
    std::exception_ptr chainCause() const override { return nullptr; }

    friend bool operator==(const UploadFailure& a, const UploadFailure& b) {
        return a.message() == b.message();
    }
};

} // namespace korvane
