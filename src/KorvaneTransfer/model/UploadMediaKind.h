#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// Which half of the uploads an item or a review belongs to.
enum class UploadMediaKind { photo, video };

template <> struct RawValues<UploadMediaKind> {
    static constexpr std::array cases{
        std::pair{UploadMediaKind::photo, std::string_view("photo")},
        std::pair{UploadMediaKind::video, std::string_view("video")},
    };
};

} // namespace korvane
