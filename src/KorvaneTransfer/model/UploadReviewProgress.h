#pragma once

#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadReviewStage.h"

#include <optional>

namespace korvane {

// How far the review of added files has come. Where a progress is optional, an absent one means
// that no review is running.
struct UploadReviewProgress {
    UploadReviewStage stage = UploadReviewStage::scanning;
    int completed = 0;                    // files the stage has handled so far
    std::optional<int> total;             // absent while not known, as while scanning
    std::optional<UploadMediaKind> media; // the half that reports, when told

    bool operator==(const UploadReviewProgress&) const = default;
};

} // namespace korvane
