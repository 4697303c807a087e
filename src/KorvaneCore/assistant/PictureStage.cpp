/*
 * Works out the size at which a picture is shown and finds the photo a turn refers to. Sides and
 * rotation become an aspect, the aspect is clamped or replaced by the fallback, and the stage is
 * fitted into the box from that. An unknown aspect travels as nullopt until clampedAspect turns it
 * into a number, so the sizing functions accept it directly.
 */
#include "KorvaneCore/assistant/PictureStage.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

bool isUsableSide(std::optional<double> side) {
    return side && std::isfinite(*side) && *side > 0;
}

// Divides by either side, so both must be positive, which computeAspectRatio checks first. 6000 by
// 4000 gives 1.5 upright and about 0.67 at 90.
std::optional<double> turnedAspect(double width, double height, std::optional<std::int64_t> rotation) {
    // The remainder keeps the dividend's sign: -90 and 270 both leave ±90.
    if (rotation && (*rotation % 180 == 90 || *rotation % 180 == -90)) {
        return height / width;
    }
    return width / height;
}

} // namespace

std::optional<double> computeAspectRatio(std::optional<double> width, std::optional<double> height,
                                         std::optional<std::int64_t> rotation) {
    if (!isUsableSide(width) || !isUsableSide(height)) {
        return std::nullopt;
    }
    return turnedAspect(*width, *height, rotation);
}

std::optional<double> PictureStage::imageAspectRatio(const std::optional<AssistantEntityImage>& image,
                                                     std::optional<std::int64_t> rotationOverride) {
    if (!image) {
        return std::nullopt;
    }
    return computeAspectRatio(image->width, image->height,
                              rotationOverride ? rotationOverride : image->rotation);
}

double PictureStage::clampedAspect(std::optional<double> aspect) {
    return aspect && std::isfinite(*aspect) && *aspect > 0
               ? std::clamp(*aspect, aspectRange.first, aspectRange.second)
               : fallbackAspect;
}

PictureStageSize PictureStage::fit(std::optional<double> aspect, const PictureFitBox& box) {
    double r = clampedAspect(aspect);
    double w = box.maxWidth;
    double h = box.maxHeight;
    // Written as negations so that a NaN limit also ends in an empty stage.
    if (!(w > 0) || !(h > 0)) {
        return {0, 0};
    }
    // The minimum gives way to the box: 240 in a box 200 wide becomes 200.
    double m = std::min(std::max(box.minWidth, 0.0), w);
    // The width at full height decides the case. In a 520 by 400 box with minimum 240, aspect 1.5
    // gives 600, so width limits it to 520 by 347; aspect 1 gives 400 by 400; aspect 0.5 gives
    // 200, so the minimum wins with 240 by 480.
    double full = h * r;
    if (w <= full) {
        return {w, std::round(w / r)};
    }
    if (m <= full) {
        return {std::round(full), h};
    }
    return {m, std::round(m / r)};
}

PictureStageSize PictureStage::imageStageSize(const std::optional<AssistantEntityImage>& image,
                                              std::optional<std::int64_t> rotationOverride,
                                              const PictureFitBox& box) {
    return fit(imageAspectRatio(image, rotationOverride), box);
}

double PictureStage::heightForWidth(std::optional<double> aspect, double width) {
    if (!(width > 0)) {
        return 0;
    }
    return std::round(width / clampedAspect(aspect));
}

PictureStageSize PictureStage::layout(std::optional<double> stageAspect, std::optional<double> pictureAspect,
                                      const PictureFitBox& box) {
    PictureStageSize stage = fit(stageAspect, box);
    double picture = clampedAspect(pictureAspect);
    // Compared after clamping, so aspects 5 and 8 both count as 4 and keep the fitted stage.
    if (picture == clampedAspect(stageAspect)) {
        return stage;
    }
    return {stage.width, stage.width > 0 ? std::round(stage.width / picture) : 0};
}

std::optional<AssistantContextRefData>
PictureTurn::latestPhotoSource(const std::vector<AssistantUIMessage>& messages) {
    // Walks both lists backwards, which relies on messages being ordered oldest first.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        auto refs = message->contextRefs();
        for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) {
            if (ref->kind == AssistantEntityKind::photo) {
                return *ref;
            }
        }
    }
    return std::nullopt;
}

} // namespace korvane
