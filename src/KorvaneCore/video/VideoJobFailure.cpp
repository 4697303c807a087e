/*
 * Sorts a job's error code into a few broad categories by exact lookup in a constant table; a
 * missing or unlisted code becomes `generic`.
 */
#include "KorvaneCore/video/VideoJobFailure.h"

#include <array>
#include <string_view>
#include <utility>

namespace korvane {

VideoJobFailure videoJobFailure(const std::optional<std::string>& errorCode) noexcept {
    if (!errorCode) {
        return VideoJobFailure::generic;
    }
    // Eight codes share `ourSide`, so the category cannot be turned back into the code. A new code
    // reads as `generic` until it has a row here, and the size in the type has to grow with it.
    static constexpr std::array<std::pair<std::string_view, VideoJobFailure>, 11> codes{{
        {"sandbox_unavailable", VideoJobFailure::ourSide},
        {"queue_timeout", VideoJobFailure::ourSide},
        {"heartbeat_lost", VideoJobFailure::ourSide},
        {"run_too_long", VideoJobFailure::ourSide},
        {"agent_failed", VideoJobFailure::ourSide},
        {"render_invalid", VideoJobFailure::ourSide},
        {"upload_failed", VideoJobFailure::ourSide},
        {"feature_disabled", VideoJobFailure::ourSide},
        {"budget_exhausted", VideoJobFailure::budgetExhausted},
        {"storage_full", VideoJobFailure::storageFull},
        {"content_rejected", VideoJobFailure::contentRejected},
    }};
    for (const auto& [code, failure] : codes) {
        if (*errorCode == code) {
            return failure;
        }
    }
    return VideoJobFailure::generic;
}

} // namespace korvane
