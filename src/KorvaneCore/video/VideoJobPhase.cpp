/*
 * Converts between a job's phase and its status text through one table indexed by the
 * enumeration's value, and groups the phases into running and failed ones.
 */
#include "KorvaneCore/video/VideoJobPhase.h"

#include <array>

namespace korvane {

namespace {

// Entry i is the text of the enumerator with value i, so both lists must keep the same order:
// `timedOut` is 9, and entry 9 is "timed_out".
constexpr std::array<std::string_view, 11> phaseRawValues{
    "queued",    "provisioning", "preparing", "generating", "uploading", "tagging",
    "succeeded", "failed",       "canceled",  "timed_out",  "unknown"};

} // namespace

std::string_view rawValue(VideoJobPhase phase) noexcept {
    return phaseRawValues[static_cast<std::size_t>(phase)];
}

std::optional<VideoJobPhase> videoJobPhaseFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < phaseRawValues.size(); ++i) {
        if (phaseRawValues[i] == text) {
            return static_cast<VideoJobPhase>(i);
        }
    }
    return std::nullopt;
}

VideoJobPhase videoJobPhase(std::string_view status) noexcept {
    return videoJobPhaseFromRawValue(status).value_or(VideoJobPhase::unknown);
}

bool isActive(VideoJobPhase phase) noexcept {
    switch (phase) {
    case VideoJobPhase::succeeded:
    case VideoJobPhase::failed:
    case VideoJobPhase::canceled:
    case VideoJobPhase::timedOut:
        return false;
    default:
        return true;
    }
}

// A canceled job is neither active nor a failure, so `!isActive` alone does not mean success.
bool isFailure(VideoJobPhase phase) noexcept {
    return phase == VideoJobPhase::failed || phase == VideoJobPhase::timedOut;
}

} // namespace korvane
