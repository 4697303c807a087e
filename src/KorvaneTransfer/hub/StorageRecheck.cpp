/*
 * Keeps two independent flags: one remembers that files were open under a storage block and is
 * spent on the first state with none open and no review, the other admits one queued recheck from
 * `claim` until `begin`.
 */
#include "KorvaneTransfer/hub/StorageRecheck.h"

namespace korvane {

bool StorageRecheck::observe(const UploadQueueState& s) {
    if (!s.blocked || s.blocked->reason != UploadBlockReason::storage) {
        outdated_ = false;
        return false;
    }
    const int open = s.counts.count(UploadItemStatus::queued) + s.counts.count(UploadItemStatus::uploading);
    if (open > 0) {
        outdated_ = true;
        return false;
    }
    if (outdated_ && !s.reviewing) {
        outdated_ = false;
        return true;
    }
    return false;
}

bool StorageRecheck::claim() {
    if (queued_) {
        return false;
    }
    queued_ = true;
    return true;
}

void StorageRecheck::begin() {
    queued_ = false;
}

void StorageRecheck::checked() {
    outdated_ = false;
}

} // namespace korvane
