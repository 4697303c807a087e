#pragma once

#include "KorvaneTransfer/model/UploadSource.h"

#include <optional>
#include <string>

namespace korvane {

// One earlier batch as the history list shows it.
struct UploadHistoryGroup {
    std::string id;
    std::string label;
    UploadSource source = UploadSource::files;
    std::string startedAt; // ISO-8601
    std::optional<std::string> finishedAt;
    int uploaded = 0;
    int alreadyInKorvane = 0;
    int attention = 0;
    int notUploaded = 0;
    std::optional<int> cancelled;
    int unrecorded = 0; // uploaded files this computer could not record as sent yet

    bool operator==(const UploadHistoryGroup&) const = default;
};

} // namespace korvane
