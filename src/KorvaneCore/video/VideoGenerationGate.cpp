/*
 * Reduces the service's answer about video making to one of three kinds, with a reason that
 * matters only when blocked. One table ties each reason to its code and its sentence, and the
 * lookups in both directions read it.
 */
#include "KorvaneCore/video/VideoGenerationGate.h"

#include <algorithm>

namespace korvane {

namespace {

struct ReasonRow {
    VideoGenerationGate::Reason reason;
    std::string_view raw;
    std::string_view sentence;
};

// Rows must stand in the order of the Reason enumerators, because row uses the enumerator's number
// as the index. A new reason needs its row at the same position and a larger array size.
constexpr std::array<ReasonRow, 6> reasons{{
    {VideoGenerationGate::Reason::secretJourney, "secret_journey",
     "Videos can't be made from secret journeys."},
    {VideoGenerationGate::Reason::aiConsentRequired, "ai_consent_required",
     "Turn on AI features to make videos."},
    {VideoGenerationGate::Reason::jobRunning, "job_running", "A video is already being made."},
    {VideoGenerationGate::Reason::dailyLimit, "daily_limit",
     "You've reached today's limit for videos. Try again tomorrow."},
    {VideoGenerationGate::Reason::notEnoughPhotos, "not_enough_photos",
     "Add at least 3 photos to make a video."},
    {VideoGenerationGate::Reason::unavailable, "unavailable", "Videos aren't available right now."},
}};

const ReasonRow& row(VideoGenerationGate::Reason reason) noexcept {
    return reasons[static_cast<std::size_t>(reason)];
}

} // namespace

VideoGenerationGate::VideoGenerationGate(bool available, const std::optional<std::string>& reason)
    : kind_(Kind::blocked)
    , reason_(Reason::unavailable) {
    // The flag wins: true with the code "job_running" is still available, and reason() then
    // reports none.
    if (available) {
        kind_ = Kind::available;
    } else if (reason &&
               std::find(hiddenReasons.begin(), hiddenReasons.end(), *reason) != hiddenReasons.end()) {
        // The hidden codes have no row in the table, so without this earlier test they would end
        // up as blocked and unavailable.
        kind_ = Kind::hidden;
    } else if (reason) {
        // An unknown code becomes unavailable, the same result the initialiser leaves when no code
        // came.
        reason_ = reasonFromCode(*reason).value_or(Reason::unavailable);
    }
}

std::string_view VideoGenerationGate::rawValue(Reason reason) noexcept {
    return row(reason).raw;
}

std::string_view VideoGenerationGate::sentence(Reason reason) noexcept {
    return row(reason).sentence;
}

std::optional<VideoGenerationGate::Reason>
VideoGenerationGate::reasonFromRawValue(std::string_view text) noexcept {
    for (const ReasonRow& r : reasons) {
        if (r.raw == text) {
            return r.reason;
        }
    }
    return std::nullopt;
}

std::optional<VideoGenerationGate::Reason>
VideoGenerationGate::reasonFromCode(std::string_view code) noexcept {
    // Only this path knows the older name; reasonFromRawValue gives none for it.
    return reasonFromRawValue(code == "secret_album" ? std::string_view("secret_journey") : code);
}

} // namespace korvane
