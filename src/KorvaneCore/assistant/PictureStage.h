#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The limits of the stage an assistant picture is shown on, in points.
struct PictureFitBox {
    static constexpr double defaultMinWidth = 240;
    static constexpr double defaultMaxHeight = 480;

    double maxWidth = 0;
    double maxHeight = defaultMaxHeight;
    double minWidth = defaultMinWidth; // held even when the height limit would make the stage narrower

    // The box of the assistant's picture views.
    static PictureFitBox standard() { return {520, 400, 240}; }
    static PictureFitBox withMaxWidth(double maxWidth) {
        return {maxWidth, defaultMaxHeight, defaultMinWidth};
    }

    bool operator==(const PictureFitBox&) const = default;
};

struct PictureStageSize {
    double width = 0;
    double height = 0;

    // width / height, or 1 for a stage without height.
    double aspect() const { return height > 0 ? width / height : 1; }

    bool operator==(const PictureStageSize&) const = default;
};

namespace PictureStage {

inline constexpr double fallbackAspect = 1;
// The aspects a stage takes, lower and upper bound; a picture outside them is shown at the bound.
inline constexpr std::pair<double, double> aspectRange{1.0 / 3.0, 4.0};

// The stage for a picture of the aspect, its aspect held within 1/3 … 4: as wide as the box
// allows, else as tall, else at the minimum width (which may pass the height limit).
PictureStageSize fit(std::optional<double> aspect, const PictureFitBox& box);

} // namespace PictureStage

// What a picture-making turn works from: the chosen image model's label and the photo the user
// last referred to.
struct PictureTurn {
    std::optional<std::string> modelLabel;
    std::optional<AssistantContextRefData> source;

    // The last photo reference of the newest message that has one.
    static std::optional<AssistantContextRefData>
    latestPhotoSource(const std::vector<AssistantUIMessage>& messages);

    bool operator==(const PictureTurn&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::PictureFitBox> {
    std::size_t operator()(const korvane::PictureFitBox& v) const {
        return korvane::hashValues(v.maxWidth + 0.0, v.maxHeight + 0.0, v.minWidth + 0.0);
    }
};
template <> struct std::hash<korvane::PictureStageSize> {
    std::size_t operator()(const korvane::PictureStageSize& v) const {
        return korvane::hashValues(v.width + 0.0, v.height + 0.0);
    }
};
template <> struct std::hash<korvane::PictureTurn> {
    std::size_t operator()(const korvane::PictureTurn& v) const {
        return korvane::hashValues(v.modelLabel, v.source);
    }
};
