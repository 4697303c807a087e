#pragma once

#include <string>
#include <vector>

namespace korvane {

// What the assistant takes into its next conversation: photos, a journey, a video, a spot, or
// files. Equal only with the same kind and the same values in the same order.
struct TobrinHandoff {
    enum class Kind { photos, journey, video, spot, files };

    Kind kind = Kind::photos;
    // The photo identifiers or file URLs; one identifier for a journey, a video or a spot.
    std::vector<std::string> values;

    static TobrinHandoff photos(std::vector<std::string> ids) { return {Kind::photos, std::move(ids)}; }
    static TobrinHandoff journey(std::string id) { return {Kind::journey, {std::move(id)}}; }
    static TobrinHandoff video(std::string id) { return {Kind::video, {std::move(id)}}; }
    static TobrinHandoff spot(std::string id) { return {Kind::spot, {std::move(id)}}; }
    static TobrinHandoff files(std::vector<std::string> urls) { return {Kind::files, std::move(urls)}; }

    bool operator==(const TobrinHandoff&) const = default;
};

} // namespace korvane
