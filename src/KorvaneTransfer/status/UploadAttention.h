#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

namespace korvane {

// Whether a queue state should be brought to the user's attention: a block, an unavailable
// duplicate check, files that cannot be uploaded, or storage that the ready files would leave
// with less than a tenth free. A stop does not enter this test.
bool needsAttention(const UploadQueueState& state);

// The ready files fit but would leave less than a tenth of the quota free. Files that do not fit
// at all are the storage block's business.
bool leavesLittleStorage(const UploadQueueState& state);

} // namespace korvane
