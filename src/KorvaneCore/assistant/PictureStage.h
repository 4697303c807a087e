#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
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
    static PictureFitBox chat() { return {520, 400, 240}; }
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

// The aspect (width / height) of a picture as shown: the sides swap for a quarter turn (90, 270,
// -90, 450 …). None unless both sides are known, finite and positive.
std::optional<double> computeAspectRatio(std::optional<double> width, std::optional<double> height,
                                         std::optional<std::int64_t> rotation);

namespace PictureStage {

inline constexpr double fallbackAspect = 1;
// The aspects a stage takes, lower and upper bound; a picture outside them is shown at the bound.
inline constexpr std::pair<double, double> aspectRange{1.0 / 3.0, 4.0};

// The aspect of an image as shown, turned by the override when one is given, else by its own
// rotation.
std::optional<double> imageAspectRatio(const std::optional<AssistantEntityImage>& image,
                                       std::optional<std::int64_t> rotationOverride);
// The aspect held within 1/3 … 4; 1 for an unknown, non-finite or non-positive one.
double clampedAspect(std::optional<double> aspect);

// The stage for a picture of the aspect, its aspect held within 1/3 … 4: as wide as the box
// allows, else as tall, else at the minimum width (which may pass the height limit).
PictureStageSize fit(std::optional<double> aspect, const PictureFitBox& box);
PictureStageSize imageStageSize(const std::optional<AssistantEntityImage>& image,
                                std::optional<std::int64_t> rotationOverride, const PictureFitBox& box);
// The height of a picture of the (clamped) aspect at the width, rounded; 0 for no width.
double heightForWidth(std::optional<double> aspect, double width);
// A stage that keeps the width the stage aspect gives it while the picture shown in it (an
// edit's before and after) has another aspect: only the height follows the picture, past the
// box's height limit if need be.
PictureStageSize layout(std::optional<double> stageAspect, std::optional<double> pictureAspect,
                        const PictureFitBox& box);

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
