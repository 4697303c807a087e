#pragma once

#include "Base/Error.h"

#include <optional>

namespace korvane {

// Why a video job's event stream could not be read. It carries no text for the user: the caller
// words it.
class VideoJobStreamError : public Error {
public:
    enum class Case {
        status,       // the server answered with a status outside 200 to 299
        unauthorized, // no bearer token could be had for the stream's URL
        invalidURL,   // the stream's URL cannot be formed
    };

    static VideoJobStreamError status(int code);
    static VideoJobStreamError unauthorized();
    static VideoJobStreamError invalidURL();

    Case kind() const noexcept { return kind_; }
    // The code of `status`; none for the other cases.
    std::optional<int> statusCode() const noexcept { return statusCode_; }

    friend bool operator==(const VideoJobStreamError& a, const VideoJobStreamError& b) {
        return a.kind_ == b.kind_ && a.statusCode_ == b.statusCode_;
    }

private:
    VideoJobStreamError(Case kind, std::optional<int> statusCode, std::string text)
        : Error(std::move(text))
        , kind_(kind)
        , statusCode_(statusCode) {}

    Case kind_;
    std::optional<int> statusCode_;
};

} // namespace korvane
