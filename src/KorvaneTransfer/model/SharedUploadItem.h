#pragma once

#include "KorvaneTransfer/model/SharedValue.h"
#include "KorvaneTransfer/model/UploadItem.h"

namespace korvane {

// An item as a reader that lists it keeps it: the very object the queue state holds (see
// `UploadItems::shared`), not a copy. A list of a finished batch of thousands of files kept a
// copy of every item, texts and all, beside the state's own for as long as it was shown.
using SharedUploadItem = SharedValue<UploadItem>;

} // namespace korvane
