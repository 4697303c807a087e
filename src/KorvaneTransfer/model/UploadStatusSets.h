#pragma once

#include "KorvaneHome/upload/UploadItemStatus.h"

#include <set>

namespace korvane {

// Items that still have work to do: ready, queued, uploading, interrupted.
const std::set<UploadItemStatus>& unfinishedStatuses();
// Items whose bytes still need room on the account: the unfinished ones and the failed ones.
const std::set<UploadItemStatus>& spaceNeedingStatuses();
// Items left out of a batch's byte totals and of the check for files already queued: cancelled
// and skipped.
const std::set<UploadItemStatus>& excludedStatuses();

} // namespace korvane
