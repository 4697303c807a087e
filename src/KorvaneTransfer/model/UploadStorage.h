#pragma once

#include <cstdint>

namespace korvane {

// The account's storage figures.
struct UploadStorage {
    std::int64_t usedBytes = 0;
    std::int64_t quotaBytes = 0;

    bool operator==(const UploadStorage&) const = default;
};

} // namespace korvane
