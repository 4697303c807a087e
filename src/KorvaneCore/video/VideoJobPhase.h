#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// The phase a video job is in, by its status text (compared exactly). In declaration order,
// which is also the order of all phases.
enum class VideoJobPhase {
    queued,
    provisioning,
    preparing,
    generating,
    uploading,
    tagging,
    succeeded,
    failed,
    canceled,
    timedOut,
    unknown
};

std::string_view rawValue(VideoJobPhase phase) noexcept;
// The phase whose raw value is the text; none for any other.
std::optional<VideoJobPhase> videoJobPhaseFromRawValue(std::string_view text) noexcept;
// The phase of a status text; `unknown` for any text that is no raw value.
VideoJobPhase videoJobPhase(std::string_view status) noexcept;
// Still running (an unknown phase counts as running).
bool isActive(VideoJobPhase phase) noexcept;
bool isFailure(VideoJobPhase phase) noexcept;

} // namespace korvane
