#pragma once

#include <cstdint>

namespace korvane {

// The files and bytes of one kind of media in a queue.
struct UploadKindSummary {
    int files = 0;
    std::int64_t bytes = 0;

    bool operator==(const UploadKindSummary&) const = default;
};

} // namespace korvane
