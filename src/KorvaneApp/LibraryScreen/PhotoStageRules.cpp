/*
 * Plain arithmetic behind the photo stage, plus one small record of the size last asked for. Zoom
 * values end in one clamp, the zoom then sets how many pixels a load should bring, and the scroll
 * helpers work along a single axis, so a caller runs them once for x and once for y.
 */
#include "KorvaneApp/LibraryScreen/PhotoStageRules.h"

#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include <algorithm>
#include <cmath>

namespace korvane {

double StageZoom::clamp(double magnification) {
    // NaN would pass through std::clamp unchanged because its comparisons are false, and positive
    // infinity would jump to 6×. Both go to the fitted size instead.
    if (!std::isfinite(magnification)) {
        return minimum;
    }
    return std::clamp(magnification, minimum, maximum);
}

double StageZoom::afterWheel(double magnification, double delta, bool precise) {
    const double factor = 1 + delta * (precise ? 0.01 : 0.1);
    return clamp(magnification * factor);
}

double StageZoom::toggleTarget(double magnification) {
    return zoomed(magnification) ? minimum : doubleClickTarget;
}

int stageNeededFullSize(double scale, double width, double height, double magnification) {
    return RemoteImagePipeline::bucket(scale * std::max(width, height) * std::max(magnification, 1.0));
}

std::optional<int> StageFullSizeRequests::request(int needed) {
    if (loaded_ && *loaded_ >= needed) {
        return std::nullopt;
    }
    // The size counts as covered from the moment it is asked for, so checks made during the load
    // start nothing more.
    loaded_ = needed;
    return needed;
}

void StageFullSizeRequests::failed(int size) {
    // A later, larger request stands; only the failure of the latest one lets the next check ask.
    if (loaded_ == size) {
        loaded_.reset();
    }
}

bool stagePictureReplaces(StagePictureQuality incoming, std::pair<int, int> incomingPixels,
                          StagePictureQuality current, std::optional<std::pair<int, int>> currentPixels) {
    if (static_cast<int>(incoming) < static_cast<int>(current)) {
        return false;
    }
    if (incoming == StagePictureQuality::full && current == StagePictureQuality::full && currentPixels) {
        const int now = std::max(currentPixels->first, currentPixels->second);
        const int arriving = std::max(incomingPixels.first, incomingPixels.second);
        return arriving >= now;
    }
    return true;
}

StagePictureFit stagePictureFit(double width, double height, int rotation,
                                std::optional<std::pair<int, int>> pictureSize) {
    StagePictureFit fit;
    const bool quarter = rotation == 90 || rotation == 270;
    fit.boxWidth = quarter ? height : width;
    fit.boxHeight = quarter ? width : height;
    if (!pictureSize || pictureSize->first <= 0 || pictureSize->second <= 0) {
        fit.fittedWidth = fit.boxWidth;
        fit.fittedHeight = fit.boxHeight;
        return fit;
    }
    // The smaller ratio keeps the whole picture inside the box. An 800 × 600 view at 90 degrees
    // gives a 600 × 800 box; a 4000 × 3000 picture then scales by 0.15 to 600 × 450.
    const double scale = std::min(fit.boxWidth / pictureSize->first, fit.boxHeight / pictureSize->second);
    fit.fittedWidth = pictureSize->first * scale;
    fit.fittedHeight = pictureSize->second * scale;
    return fit;
}

double stageCentredOrigin(double proposed, double documentLength, double visibleLength) {
    if (documentLength < visibleLength) {
        return (documentLength - visibleLength) * 0.5;
    }
    return std::clamp(proposed, 0.0, documentLength - visibleLength);
}

double stageOriginZoomedAt(double origin, double at, double from, double to, double visibleLength) {
    if (from <= 0) {
        return 0;
    }
    const double document = visibleLength * to;
    // With origin 0, a point at 200 and a zoom from 1 to 2, this gives 200 * 2 - 200 = 200.
    const double next = (origin + at) * (to / from) - at;
    return stageCentredOrigin(next, document, visibleLength);
}

} // namespace korvane
