/*
 * Builds errors with a Node-like name and code; the Error base holds the message and cause.
 */
#include "KorvaneTransfer/errors/NodeStyleError.h"

namespace korvane {

NodeStyleError::NodeStyleError(std::string name, std::string message, std::optional<std::string> code,
                               std::exception_ptr cause)
    : Error(std::move(message), std::move(cause))
    , name_(std::move(name))
    , code_(std::move(code)) {}

NodeStyleError NodeStyleError::fetchFailed(std::optional<std::string> code, std::exception_ptr cause) {
    // Without a code, classifyFailure moves on to the cause.
    return NodeStyleError("TypeError", "fetch failed", std::move(code), std::move(cause));
}

} // namespace korvane
