#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One photo about to be uploaded, as the service's preflight is asked about it.
struct UploadPreflightCandidate {
    std::string id; // the photo task's identifier, also the client key of the identity lookup
    std::string name;
    std::optional<std::string> capturedAt;

    bool operator==(const UploadPreflightCandidate&) const = default;
};

// The service's answer for a batch about to be uploaded.
struct UploadPreflightResult {
    std::string accountId; // the service's numeric user id in decimal
    std::int64_t storageQuotaBytes = 0;
    std::int64_t storageUsedBytes = 0;
    std::vector<std::string> existingFilenames;
    std::vector<std::string> existingCandidateIds;
    std::map<std::string, std::int64_t> existingImageIds;
    // The identity lookup failed: the storage figures hold, the two candidate collections are empty.
    bool duplicateCheckUnavailable = false;

    bool operator==(const UploadPreflightResult&) const = default;
};

} // namespace korvane
