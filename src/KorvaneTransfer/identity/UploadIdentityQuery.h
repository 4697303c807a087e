#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A local photo as the service is asked about it. The keys of one lookup must all differ.
struct UploadIdentityQuery {
    std::string clientKey; // the caller's key for the photo
    std::string originalFilename;
    std::string capturedAt; // passed through as the caller gives it

    bool operator==(const UploadIdentityQuery&) const = default;
};

// A photo the service already holds: the query's key and the service's image identifier.
struct UploadIdentityMatch {
    std::string clientKey;
    std::int64_t imageId = 0;

    bool operator==(const UploadIdentityMatch&) const = default;
};

} // namespace korvane
