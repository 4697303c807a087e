#pragma once

#include "Concurrency/Async.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// One local file whose capture time is wanted (the transfer module's own record, not the
// service's identity input of the same name).
struct UploadIdentityInput {
    std::string clientKey; // the photo task's identifier: the key of the answer
    std::string originalFilename;
    std::string path;

    bool operator==(const UploadIdentityInput&) const = default;
};

struct UploadIdentityExtraction {
    std::unordered_map<std::string, std::string> capturedAt; // client key to capture time text
    std::vector<std::string> failedClientKeys;               // files that could not be read

    bool operator==(const UploadIdentityExtraction&) const = default;
};

// Reads capture times of local photos for the photo upload manager.
class UploadIdentityExtractor {
public:
    using Progress = std::function<void(int completed, int total)>;

    virtual ~UploadIdentityExtractor() = default;
    // Runs in the caller's task; `concurrency` absent lets the implementation choose. Never fails:
    // unreadable files are listed in `failedClientKeys`. Progress may come from any thread.
    virtual Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput> inputs,
                                                    std::optional<int> concurrency, Progress progress) = 0;
};

} // namespace korvane
