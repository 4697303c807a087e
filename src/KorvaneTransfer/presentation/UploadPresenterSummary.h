#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

#include <cstdint>

namespace korvane::UploadPresenter {

// The presenter's tally of a queue state. Building it never fails.
struct Summary {
    // Skipped items whose skip reason is neither duplicate nor queued (an absent reason counts).
    int cannotUpload = 0;
    // The bytes of the items ready to upload.
    std::int64_t readyBytes = 0;

    Summary() = default;
    explicit Summary(const UploadQueueState& state);

    bool operator==(const Summary&) const = default;
};

// The same tally, for callers outside the module.
inline Summary summary(const UploadQueueState& state) {
    return Summary(state);
}

} // namespace korvane::UploadPresenter
