#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// The phase of one upload queue as the queues publish it. It is never stored in the state file.
enum class UploadPhase { idle, review, connecting, running, pausing, paused, completed };

template <> struct RawValues<UploadPhase> {
    static constexpr std::array cases{
        std::pair{UploadPhase::idle, std::string_view("idle")},
        std::pair{UploadPhase::review, std::string_view("review")},
        std::pair{UploadPhase::connecting, std::string_view("connecting")},
        std::pair{UploadPhase::running, std::string_view("running")},
        std::pair{UploadPhase::pausing, std::string_view("pausing")},
        std::pair{UploadPhase::paused, std::string_view("paused")},
        std::pair{UploadPhase::completed, std::string_view("completed")},
    };
};

} // namespace korvane
