#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// The steps of the review of added files, in the order they run: finding files, reading capture
// times and video details, asking the service.
enum class UploadReviewStage { scanning, metadata, preflight };

template <> struct RawValues<UploadReviewStage> {
    static constexpr std::array cases{
        std::pair{UploadReviewStage::scanning, std::string_view("scanning")},
        std::pair{UploadReviewStage::metadata, std::string_view("metadata")},
        std::pair{UploadReviewStage::preflight, std::string_view("preflight")},
    };
};

} // namespace korvane
