/*
 * Tells whether a queue as a whole needs the user. A block or an unavailable duplicate check
 * settles it before any item is tallied.
 */
#include "KorvaneTransfer/presentation/UploadAttention.h"

#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"
#include "KorvaneTransfer/presentation/UploadStorageText.h"

namespace korvane {

bool needsAttention(const UploadQueueState& state) {
    if (state.blocked || state.duplicateCheckUnavailable) {
        return true;
    }
    return UploadPresenter::Summary(state).cannotUpload >= 1 || UploadPresenter::leavesLittleStorage(state);
}

} // namespace korvane
