#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// Why running uploads were interrupted: the application closed while they ran, or the user signed
// out.
enum class UploadInterruption { relaunch, signOut };

template <> struct RawValues<UploadInterruption> {
    static constexpr std::array cases{
        std::pair{UploadInterruption::relaunch, std::string_view("relaunch")},
        std::pair{UploadInterruption::signOut, std::string_view("sign-out")},
    };
};

} // namespace korvane
