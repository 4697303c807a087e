/*
 * Fills the tally in one pass over the items. An item adds to at most one of the two totals, since
 * it cannot be both skipped and ready.
 */
#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"

namespace korvane::UploadPresenter {

Summary::Summary(const UploadQueueState& state) {
    for (const UploadItem& item : state.items) {
        if (item.status == UploadItemStatus::skipped) {
            if (item.skipReason != UploadSkipReason::duplicate &&
                item.skipReason != UploadSkipReason::queued) {
                ++cannotUpload;
            }
        } else if (item.status == UploadItemStatus::ready) {
            readyBytes += item.size;
        }
    }
}

} // namespace korvane::UploadPresenter
