#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// What the user added: a memory card, a folder, loose files.
enum class UploadSource { card, folder, files };

template <> struct RawValues<UploadSource> {
    static constexpr std::array cases{
        std::pair{UploadSource::card, std::string_view("card")},
        std::pair{UploadSource::folder, std::string_view("folder")},
        std::pair{UploadSource::files, std::string_view("files")},
    };
};

} // namespace korvane
