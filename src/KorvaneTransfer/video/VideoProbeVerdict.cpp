/*
 * Judges a probe's answer in a fixed order: failure first, then unusable facts, then size. The
 * first two give a skip without facts, so a damaged file over the limit is reported as unreadable,
 * not as too large.
 */
#include "KorvaneTransfer/video/VideoProbeVerdict.h"

#include "Base/FindError.h"
#include "KorvaneTransfer/model/VideoFactsJSON.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"

#include <cmath>

namespace korvane {

namespace {

VideoProbeVerdict skipped(UploadSkipReason reason, std::string text) {
    VideoProbeVerdict verdict;
    verdict.skipReason = reason;
    verdict.skipText = std::move(text);
    return verdict;
}

} // namespace

VideoProbeVerdict VideoProbeVerdict::of(const std::optional<VideoMetadata>& result,
                                        const std::exception_ptr& error, std::int64_t size,
                                        const UploadWording& words) {
    const auto details = [&words] {
        return skipped(UploadSkipReason::unreadable,
                       words(UploadNote{.kind = UploadNoteKind::videoDetailsUnreadable}));
    };
    if (error || !result) {
        const auto* probeError = findError<VideoProbeError>(error);
        const bool unsupported = probeError && probeError->kind == VideoProbeError::Kind::unsupportedFormat;
        if (unsupported) {
            return skipped(UploadSkipReason::unsupported,
                           words(UploadNote{.kind = UploadNoteKind::unsupportedFormat}));
        }
        return details();
    }
    // The negated comparison also catches a NaN duration, which `durationSeconds <= 0` would let
    // through.
    if (!(result->durationSeconds > 0) || result->width < 1 || result->height < 1) {
        return details();
    }
    VideoMetadata kept = VideoFactsJSON::kept(*result);
    // The frame rate is optional, so a zero or NaN one is dropped and the video itself is kept.
    if (kept.frameRate && (*kept.frameRate == 0 || std::isnan(*kept.frameRate))) {
        kept.frameRate.reset();
    }
    VideoProbeVerdict verdict;
    verdict.video = std::move(kept);
    // The facts are already in the verdict, so a video over the limit is skipped with its details
    // kept.
    if (size > sizeLimit) {
        verdict.skipReason = UploadSkipReason::tooLarge;
        verdict.skipText = words(UploadNote{.kind = UploadNoteKind::videoTooLarge, .count = sizeLimit});
    }
    return verdict;
}

} // namespace korvane
