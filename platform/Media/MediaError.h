#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

// A media file that could not be read, decoded or exported. The message says what and why, in
// FFmpeg's own words where it gave any.
class MediaError : public Error {
public:
    enum class Kind {
        // The file cannot be opened or is not a container we read.
        unreadable,
        // The file holds no stream of the kind asked for, or none that decodes.
        undecodable,
        // An export cannot even be set up: no audio to take, no encoder or container for it.
        exportUnavailable,
        // An export that was set up failed while it ran.
        exportFailed,
    };

    MediaError(Kind kind, std::string message)
        : Error(std::move(message))
        , kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace korvane
