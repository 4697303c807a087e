#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Whether a journey may have a video made now, from the service's answer for it (an available
// flag and an optional reason code). Codes are compared exactly: case and every character count.
class VideoGenerationGate {
public:
    enum class Kind { blocked, hidden, available };
    // In declaration order, which is also the order of all reasons.
    enum class Reason {
        secretJourney,
        aiConsentRequired,
        jobRunning,
        dailyLimit,
        notEnoughPhotos,
        unavailable
    };

    // The codes that leave video making out altogether.
    static constexpr std::array<std::string_view, 2> hiddenReasons{"feature_disabled", "not_owner"};

    VideoGenerationGate(bool available, const std::optional<std::string>& reason);
    static VideoGenerationGate blocked(Reason reason) { return VideoGenerationGate(Kind::blocked, reason); }
    static VideoGenerationGate hidden() { return VideoGenerationGate(Kind::hidden, Reason::unavailable); }
    static VideoGenerationGate available() {
        return VideoGenerationGate(Kind::available, Reason::unavailable);
    }

    Kind kind() const noexcept { return kind_; }
    // The reason of a blocked gate; none for the others.
    std::optional<Reason> reason() const noexcept {
        return kind_ == Kind::blocked ? std::optional<Reason>(reason_) : std::nullopt;
    }
    bool isHidden() const noexcept { return kind_ == Kind::hidden; }

    bool operator==(const VideoGenerationGate& other) const noexcept {
        return kind_ == other.kind_ && reason() == other.reason();
    }

    static std::string_view rawValue(Reason reason) noexcept;
    // The sentence the journey page shows beside the disabled control.
    static std::string_view sentence(Reason reason) noexcept;
    // The reason whose raw value is the text; none for any other text.
    static std::optional<Reason> reasonFromRawValue(std::string_view text) noexcept;
    // As the gate reads a code: "secret_album" is the older name of "secret_journey".
    static std::optional<Reason> reasonFromCode(std::string_view code) noexcept;

private:
    VideoGenerationGate(Kind kind, Reason reason)
        : kind_(kind)
        , reason_(reason) {}
    Kind kind_;
    Reason reason_;
};

} // namespace korvane
