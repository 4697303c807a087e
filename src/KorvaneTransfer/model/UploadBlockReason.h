#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// Why a batch cannot start: its files do not fit in the account's free storage, or the check with
// the service before uploading (what it already holds, how much room is left) could not be made.
enum class UploadBlockReason { storage, checkFailed };

template <> struct RawValues<UploadBlockReason> {
    static constexpr std::array cases{
        std::pair{UploadBlockReason::storage, std::string_view("storage")},
        std::pair{UploadBlockReason::checkFailed, std::string_view("check-failed")},
    };
};

} // namespace korvane
