#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// Why an item was skipped: already in the library, already in this queue, a file type the service
// does not take, above the size limit, a file that could not be read, or one in a hidden folder.
enum class UploadSkipReason { duplicate, queued, unsupported, tooLarge, unreadable, hidden };

template <> struct RawValues<UploadSkipReason> {
    static constexpr std::array cases{
        std::pair{UploadSkipReason::duplicate, std::string_view("duplicate")},
        std::pair{UploadSkipReason::queued, std::string_view("queued")},
        std::pair{UploadSkipReason::unsupported, std::string_view("unsupported")},
        std::pair{UploadSkipReason::tooLarge, std::string_view("too-large")},
        std::pair{UploadSkipReason::unreadable, std::string_view("unreadable")},
        std::pair{UploadSkipReason::hidden, std::string_view("hidden")},
    };
};

} // namespace korvane
