#pragma once

#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What a finished batch of photos comes to: the figures its end is logged with, and the note it
// leaves as the batch's message (what needs attention, what the service did not confirm, what
// this computer could not record), none when every photo went.
struct PhotoBatchSummary {
    int attention = 0;
    int succeeded = 0;
    int unconfirmed = 0;
    int confirmed = 0;
    int skipped = 0;
    int unrecorded = 0;

    // The batch's tasks; `unconfirmedIds` the delivered photos the service did not confirm and
    // `unrecordedPaths` the files whose delivery the ledger could not record.
    static PhotoBatchSummary of(const std::vector<std::reference_wrapper<const StoredUploadTask>>& batch,
                                const std::set<std::string>& unconfirmedIds,
                                const std::set<std::string>& unrecordedPaths);

    std::optional<UploadNote> note() const;
};

} // namespace korvane
