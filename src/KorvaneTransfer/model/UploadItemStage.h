#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// The step a video item is in while it is being sent.
enum class UploadItemStage { probing, extractingAudio, uploading, finalizing };

template <> struct RawValues<UploadItemStage> {
    static constexpr std::array cases{
        std::pair{UploadItemStage::probing, std::string_view("probing")},
        std::pair{UploadItemStage::extractingAudio, std::string_view("extracting-audio")},
        std::pair{UploadItemStage::uploading, std::string_view("uploading")},
        std::pair{UploadItemStage::finalizing, std::string_view("finalizing")},
    };
};

} // namespace korvane
