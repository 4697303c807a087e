#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

namespace korvane {

// When the storage block is checked with the service again. The storage left was measured while
// files were still queued or sending; once they have gone out the block may no longer stand, so
// the block is checked again, once, when nothing is open any more and no review runs. One recheck
// at a time is queued.
class StorageRecheck {
public:
    // Follows an emitted state; true when a recheck is due now.
    bool observe(const UploadQueueState& state);
    // True when the caller is to queue a recheck: none is queued yet.
    bool claim();
    // The queued recheck runs: the next one may be queued.
    void begin();
    // The block was checked: what was measured before no longer waits for a recheck.
    void checked();

private:
    bool outdated_ = false;
    bool queued_ = false;
};

} // namespace korvane
