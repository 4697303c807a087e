#pragma once

#include "KorvaneTransfer/model/UploadFailureCause.h"

#include <exception>

namespace korvane {

// The cause of a failure as its raiser knew it: read from the types and fields of the error and
// of the errors under it (a dropped or unreachable connection, a source file that is gone, a
// refusal of the storage, a file that changed while it was read, a failure the engine raised
// with its cause). Only where no error in the chain tells anything by its type, and the last one
// looked at came from outside the engine or is the service's own answer, are the text rules asked,
// on the text the failure is shown with. A null value is `other`.
UploadFailureCause classifyFailure(const std::exception_ptr& error);

} // namespace korvane
