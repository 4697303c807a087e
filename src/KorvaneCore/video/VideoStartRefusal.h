#pragma once

#include "KorvaneCore/video/VideoGenerationGate.h"

#include <optional>
#include <string>

namespace korvane {

// Why the service refused to start a video job. Like the other codes of its video jobs, the
// code becomes a case that never fails: one not known falls to `other`. Codes compare exactly.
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

} // namespace korvane
