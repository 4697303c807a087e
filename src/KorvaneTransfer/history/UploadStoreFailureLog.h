#pragma once

#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/persistence/JSONFileWriter.h"

#include <string>

namespace korvane {

// What the upload history stores do with a save that failed: one warning naming the file
// ("upload-labels", "upload-unconfirmed") and the error; the state in memory stays and the next
// change writes it whole. The logger must outlive the handler.
JSONFileWriter::ErrorHandler uploadStoreFailureLog(const KorvaneLogger& logger, std::string file);

} // namespace korvane
