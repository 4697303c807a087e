/*
 * Answers questions about a media item by testing which kind its variant holds; an identifier
 * asked for the other kind comes back as none.
 */
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"

namespace korvane {

std::string JourneyMediaItem::id() const {
    if (const auto* photo = std::get_if<JourneyMediaPhoto>(&payload)) {
        return "photo-" + std::to_string(photo->id);
    }
    // The variant has two alternatives, so what is not a photo is read as a video; a third would
    // make std::get throw here and in takenAt().
    return "video-" + std::to_string(std::get<JourneyVideoItem>(payload).id);
}

std::optional<std::int64_t> JourneyMediaItem::photoId() const {
    if (const auto* photo = std::get_if<JourneyMediaPhoto>(&payload)) {
        return photo->id;
    }
    return std::nullopt;
}

std::optional<std::int64_t> JourneyMediaItem::videoId() const {
    if (const auto* video = std::get_if<JourneyVideoItem>(&payload)) {
        return video->id;
    }
    return std::nullopt;
}

std::optional<double> JourneyMediaItem::takenAt() const {
    if (const auto* photo = std::get_if<JourneyMediaPhoto>(&payload)) {
        return photo->capturedAt;
    }
    return std::get<JourneyVideoItem>(payload).recordedAt;
}

} // namespace korvane
