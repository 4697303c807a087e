#include "KorvaneCore/assistant/PictureStage.h"

#include <algorithm>
#include <cmath>

namespace korvane {

PictureStageSize PictureStage::fit(std::optional<double> aspect, const PictureFitBox& box) {
    double r = aspect && std::isfinite(*aspect) && *aspect > 0
                   ? std::clamp(*aspect, aspectRange.first, aspectRange.second)
                   : fallbackAspect;
    double w = box.maxWidth;
    double h = box.maxHeight;
    if (!(w > 0) || !(h > 0))
        return {0, 0};
    double m = std::min(std::max(box.minWidth, 0.0), w);
    double full = h * r;
    if (w <= full)
        return {w, std::round(w / r)};
    if (m <= full)
        return {std::round(full), h};
    return {m, std::round(m / r)};
}

std::optional<AssistantContextRefData>
PictureTurn::latestPhotoSource(const std::vector<AssistantUIMessage>& messages) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        auto refs = message->contextRefs();
        for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref)
            if (ref->kind == AssistantEntityKind::photo)
                return *ref;
    }
    return std::nullopt;
}

} // namespace korvane
