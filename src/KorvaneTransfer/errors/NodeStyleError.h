#pragma once

#include "Base/Error.h"
#include "KorvaneTransfer/errors/UploadErrorChainLink.h"

#include <optional>
#include <string>

namespace korvane {

// An error in the shape of a Node error object: name, message, code and cause. Its four chain
// properties are its four fields.
class NodeStyleError : public Error, public UploadErrorChainLink {
public:
    NodeStyleError(std::string name, std::string message, std::optional<std::string> code = std::nullopt,
                   std::exception_ptr cause = nullptr);

    // A "TypeError" reading "fetch failed", as a failed request reports itself.
    static NodeStyleError fetchFailed(std::optional<std::string> code, std::exception_ptr cause);

    const std::string& name() const noexcept { return name_; }
    const std::optional<std::string>& code() const noexcept { return code_; }
    const std::exception_ptr& cause() const noexcept { return underlying(); }
    void setCause(std::exception_ptr cause) { setUnderlying(std::move(cause)); }

    std::string chainName() const override { return name_; }
    std::string chainMessage() const override { return message(); }
    std::optional<std::string> chainCode() const override { return code_; }
    std::exception_ptr chainCause() const override { return cause(); }

private:
    std::string name_;
    std::optional<std::string> code_;
};

} // namespace korvane
