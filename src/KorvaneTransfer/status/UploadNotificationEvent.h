#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// What happened to a batch that the hub tells the application about: it finished, found nothing
// new, waits for the user's decision, is blocked, or stopped.
enum class UploadNotificationEvent { finished, nothingNew, needsDecision, blocked, stopped };

template <> struct RawValues<UploadNotificationEvent> {
    using E = UploadNotificationEvent;
    static constexpr std::array cases{
        std::pair{E::finished, std::string_view("finished")},
        std::pair{E::nothingNew, std::string_view("nothing-new")},
        std::pair{E::needsDecision, std::string_view("needs-decision")},
        std::pair{E::blocked, std::string_view("blocked")},
        std::pair{E::stopped, std::string_view("stopped")},
    };
};

} // namespace korvane
