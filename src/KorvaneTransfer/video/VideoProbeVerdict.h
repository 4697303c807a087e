#pragma once

#include "KorvaneCore/video/VideoMetadata.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadSkipReason.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace korvane {

// What the probe's answer makes of an added video: the facts the queue keeps of it, and whether
// it is skipped (a format that cannot be read, a damaged file or one without picture or length, a
// file over the upload limit) with the row's text.
struct VideoProbeVerdict {
    static constexpr std::int64_t sizeLimit = 107'374'182'400; // 100 GiB; exactly this passes

    std::optional<VideoMetadata> video;
    std::optional<UploadSkipReason> skipReason;
    std::string skipText;

    // `error` is the probe's failure, null when it answered `result`; the skip is in `words`.
    static VideoProbeVerdict of(const std::optional<VideoMetadata>& result, const std::exception_ptr& error,
                                std::int64_t size, const UploadWording& words);
};

} // namespace korvane
