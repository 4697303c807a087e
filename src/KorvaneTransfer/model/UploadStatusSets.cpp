/*
 * Each function builds its set on the first call and returns a reference to that one constant set
 * afterwards, so callers share it and must copy it before changing anything.
 */
#include "KorvaneTransfer/model/UploadStatusSets.h"

namespace korvane {

using enum UploadItemStatus;

const std::set<UploadItemStatus>& unfinishedStatuses() {
    static const std::set<UploadItemStatus> set{ready, queued, uploading, interrupted};
    return set;
}

const std::set<UploadItemStatus>& spaceNeedingStatuses() {
    static const std::set<UploadItemStatus> set{ready, queued, uploading, interrupted, failed};
    return set;
}

const std::set<UploadItemStatus>& excludedStatuses() {
    static const std::set<UploadItemStatus> set{cancelled, skipped};
    return set;
}

} // namespace korvane
