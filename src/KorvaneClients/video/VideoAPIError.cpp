/*
 * Builds each error through the private constructor, which keeps the user's text in the Error base
 * and the payload beside it for comparison.
 */
#include "KorvaneClients/video/VideoAPIError.h"

namespace korvane {

VideoAPIError VideoAPIError::unsupportedType(std::string type) {
    std::string text = type + " videos are not supported";
    return VideoAPIError(Case::unsupportedType, std::move(type), std::move(text));
}

VideoAPIError VideoAPIError::serverError(std::string message) {
    // Copied before message is moved: the same words serve as payload and text.
    std::string text = message;
    return VideoAPIError(Case::serverError, std::move(message), std::move(text));
}

VideoAPIError VideoAPIError::invalidResponse() {
    return VideoAPIError(Case::invalidResponse, {}, "Invalid server response");
}

VideoAPIError VideoAPIError::missingETag() {
    return VideoAPIError(Case::missingETag, {}, "Storage did not acknowledge an uploaded part");
}

VideoAPIError VideoAPIError::unauthorized() {
    return VideoAPIError(Case::unauthorized, {}, "Please sign in again");
}

} // namespace korvane
