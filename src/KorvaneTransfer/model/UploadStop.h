#pragma once

#include "KorvaneTransfer/model/UploadStopReason.h"

#include <string>

namespace korvane {

// Why uploading stopped.
struct UploadStop {
    UploadStopReason reason = UploadStopReason::network;
    std::string detail;              // the failure's text
    bool retryingWhenOnline = false; // uploading resumes by itself when the connection returns

    bool operator==(const UploadStop&) const = default;
};

} // namespace korvane
