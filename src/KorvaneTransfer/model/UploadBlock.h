#pragma once

#include "KorvaneTransfer/model/UploadBlockReason.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// Why the current batch cannot start.
struct UploadBlock {
    UploadBlockReason reason = UploadBlockReason::storage;
    std::optional<std::int64_t> neededBytes;     // storage blocks: what the files still to send need
    std::optional<std::int64_t> availableBytes;  // storage blocks: what is still free
    std::optional<std::int64_t> photosOnlyBytes; // storage blocks: what the photos among them need
    std::optional<std::string> detail;           // failed checks: the failure's text

    bool operator==(const UploadBlock&) const = default;
};

} // namespace korvane
