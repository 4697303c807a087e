#include "KorvaneTransfer/video/VideoProbeVerdict.h"

#include "Base/FindError.h"
#include "KorvaneTransfer/model/VideoFactsJSON.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"
#include "Text/NumberText.h"

#include <cmath>

namespace korvane {

namespace {

constexpr std::string_view detailsText =
    "Korvane could not read this video's details. It may be truncated, still being written, or not a video.";

VideoProbeVerdict skipped(UploadSkipReason reason, std::string text) {
    VideoProbeVerdict verdict;
    verdict.skipReason = reason;
    verdict.skipText = std::move(text);
    return verdict;
}

} // namespace

VideoProbeVerdict VideoProbeVerdict::of(const std::optional<VideoMetadata>& result,
                                        const std::exception_ptr& error, std::int64_t size) {
    if (error || !result) {
        const auto* probeError = findError<VideoProbeError>(error);
        const bool unsupported = probeError && probeError->kind == VideoProbeError::Kind::unsupportedFormat;
        if (unsupported) {
            return skipped(UploadSkipReason::unsupported, "Unsupported file format");
        }
        return skipped(UploadSkipReason::unreadable, std::string(detailsText));
    }
    if (!(result->durationSeconds > 0) || result->width < 1 || result->height < 1) {
        return skipped(UploadSkipReason::unreadable, std::string(detailsText));
    }
    VideoMetadata kept = VideoFactsJSON::kept(*result);
    if (kept.frameRate && (*kept.frameRate == 0 || std::isnan(*kept.frameRate))) {
        kept.frameRate.reset();
    }
    VideoProbeVerdict verdict;
    verdict.video = std::move(kept);
    if (size > sizeLimit) {
        verdict.skipReason = UploadSkipReason::tooLarge;
        verdict.skipText = "This video is larger than the " +
                           Text::byteCount(static_cast<double>(sizeLimit)) + " upload limit.";
    }
    return verdict;
}

} // namespace korvane
