#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// How one queued video is named to the service's duplicate check.
struct VideoUploadIdentity {
    std::string clientKey; // the task's identifier
    std::string filename;  // the task's name
    std::int64_t sizeBytes = 0;

    bool operator==(const VideoUploadIdentity&) const = default;
};

} // namespace korvane
