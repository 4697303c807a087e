/*
 * Turns service keys into names to show; the list form runs each key through the single lookup and
 * gathers the results.
 */
#include "KorvaneCore/video/VideoDisclosureRecipient.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane {

namespace VideoDisclosureRecipient {

std::string displayName(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> names{{
        {"anthropic", "Anthropic"},
        {"instabox", "Instabox"},
        {"daytona", "Daytona"},
        {"fish_audio", "Fish Audio"},
        {"elevenlabs", "ElevenLabs"},
    }};
    for (const auto& [k, name] : names) {
        if (k == key) {
            return std::string(name);
        }
    }
    return std::string(key);
}

std::vector<std::string> displayNames(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const std::string& key : keys) {
        std::string name = displayName(key);
        // Repeats are judged by name, not key: a known key followed by its display name as a
        // second key gives one entry. Searching the output itself keeps the order of first
        // appearance.
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(std::move(name));
        }
    }
    return out;
}

} // namespace VideoDisclosureRecipient

} // namespace korvane
