/*
 * Judges from a queue's state and its tally whether the user should be alerted.
 */
#include "KorvaneTransfer/status/UploadAttention.h"

#include "KorvaneTransfer/status/UploadSummary.h"

namespace korvane {

bool needsAttention(const UploadQueueState& state) {
    if (state.blocked || state.duplicateCheckUnavailable) {
        return true;
    }
    return UploadSummary(state).cannotUpload >= 1 || leavesLittleStorage(state);
}

bool leavesLittleStorage(const UploadQueueState& state) {
    if (!state.storage || state.storage->quotaBytes <= 0) {
        return false;
    }
    const std::int64_t quota = state.storage->quotaBytes;
    const std::int64_t remaining = quota - state.storage->usedBytes - UploadSummary(state).readyBytes;
    // With a quota of 100, 85 used and 6 ready, 9 remain and 10 > 9 holds; with exactly 10
    // remaining it does not.
    return remaining >= 0 && static_cast<double>(quota) * 0.1 > static_cast<double>(remaining);
}

} // namespace korvane
