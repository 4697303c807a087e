#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

// The errors of the video upload service, each with the text a user reads.
class VideoAPIError : public Error {
public:
    enum class Case { unsupportedType, serverError, invalidResponse, missingETag, unauthorized };

    // ".flv", "Unknown" or "video": shown as that, followed by " videos are not supported".
    static VideoAPIError unsupportedType(std::string type);
    // The service's own message, shown as it is.
    static VideoAPIError serverError(std::string message);
    static VideoAPIError invalidResponse();
    static VideoAPIError missingETag();
    static VideoAPIError unauthorized();

    Case kind() const noexcept { return kind_; }
    // The file type of `unsupportedType` or the message of `serverError`; empty for the others.
    const std::string& payload() const noexcept { return payload_; }

    friend bool operator==(const VideoAPIError& a, const VideoAPIError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    VideoAPIError(Case kind, std::string payload, std::string text)
        : Error(std::move(text))
        , kind_(kind)
        , payload_(std::move(payload)) {}

    Case kind_;
    std::string payload_;
};

} // namespace korvane
