#include "KorvaneTransfer/presentation/UploadAttention.h"

#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"

namespace korvane {

bool needsAttention(const UploadQueueState& state) {
    if (state.blocked || state.duplicateCheckUnavailable) {
        return true;
    }
    const UploadPresenter::Summary summary(state);
    if (summary.cannotUpload >= 1) {
        return true;
    }
    if (!state.storage) {
        return false;
    }
    const std::int64_t quota = state.storage->quotaBytes;
    if (quota <= 0) {
        return false;
    }
    const std::int64_t remaining = quota - state.storage->usedBytes - summary.readyBytes;
    // Ready files that do not fit at all are the storage block's business, not this hint's.
    if (remaining < 0) {
        return false;
    }
    return static_cast<double>(quota) * 0.1 > static_cast<double>(remaining);
}

} // namespace korvane
