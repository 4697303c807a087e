#include "KorvaneAppCore/journeys/JourneyCountText.h"

namespace korvane {

namespace JourneyCountText {

// The texts are their own keys; this application has no translations of them.
std::string text(std::int64_t photoCount, std::int64_t videoCount) {
    std::string line = photoCount == 1 ? "1 photo" : std::to_string(photoCount) + " photos";
    if (videoCount < 1) {
        return line;
    }
    return line + " \u00B7 " + (videoCount == 1 ? "1 video" : std::to_string(videoCount) + " videos");
}

} // namespace JourneyCountText

} // namespace korvane
