#pragma once

#include "KorvaneCore/video/VideoGenerationGate.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The service's codes about its AI video jobs, as enumerations that never fail: a code that is
// not known falls to a catch-all case. Codes are compared exactly.
namespace korvane {

// Why the service refused to start a video job.
class VideoStartRefusal {
public:
    enum class Kind { gate, disclosureOutdated, storageFull, invalidOptions, busy, other };

    explicit VideoStartRefusal(const std::optional<std::string>& code);
    static VideoStartRefusal
    of(Kind kind, VideoGenerationGate::Reason reason = VideoGenerationGate::Reason::unavailable) {
        return VideoStartRefusal(kind, reason);
    }

    Kind kind() const noexcept { return kind_; }
    // The gate's reason of a `gate` refusal; none for the others.
    std::optional<VideoGenerationGate::Reason> reason() const noexcept {
        return kind_ == Kind::gate ? std::optional<VideoGenerationGate::Reason>(reason_) : std::nullopt;
    }
    bool operator==(const VideoStartRefusal& other) const noexcept {
        return kind_ == other.kind_ && reason() == other.reason();
    }

private:
    VideoStartRefusal(Kind kind, VideoGenerationGate::Reason reason)
        : kind_(kind)
        , reason_(reason) {}
    Kind kind_;
    VideoGenerationGate::Reason reason_;
};

// The outside services that receive data when a video is made, by the key the service sends.
namespace VideoDisclosureRecipient {
// The table's name, or the key itself.
std::string displayName(std::string_view key);
// Every key's name in order, without empty names and without repeats.
std::vector<std::string> displayNames(const std::vector<std::string>& keys);
} // namespace VideoDisclosureRecipient

// In declaration order, which is also the order of all phases.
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

// The category of a job's failure, by its error code.
enum class VideoJobFailure { ourSide, budgetExhausted, storageFull, contentRejected, generic };
VideoJobFailure videoJobFailure(const std::optional<std::string>& errorCode) noexcept;

} // namespace korvane
