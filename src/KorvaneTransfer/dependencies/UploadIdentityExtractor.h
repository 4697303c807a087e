#pragma once

#include "Concurrency/Async.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One local file whose capture time is wanted (the transfer module's own record, not the
// service's identity input of the same name). Its answer comes back at its place among the
// inputs, which is how the asker tells whose it is.
struct UploadIdentityInput {
    std::string originalFilename;
    std::string path;

    bool operator==(const UploadIdentityInput&) const = default;
};

// What the reads found, each file by its place among the inputs asked about: a large folder's
// answer is read back in the inputs' order, with no lookup by key.
struct UploadIdentityExtraction {
    // Each input's capture time text, empty where the file has none; or empty as a whole when
    // none of them has one.
    std::vector<std::string> capturedAt;
    // The inputs whose metadata could not be read, each named by its place among the inputs.
    std::vector<std::size_t> failedClientKeys;

    bool operator==(const UploadIdentityExtraction&) const = default;
};

// Reads capture times of local photos for the photo upload manager.
class UploadIdentityExtractor {
public:
    using Progress = std::function<void(int completed, int total)>;

    virtual ~UploadIdentityExtractor() = default;
    // Runs in the caller's task; `concurrency` absent lets the implementation choose. Never fails:
    // unreadable files are listed in `unreadable`. Progress may come from any thread.
    virtual Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput> inputs,
                                                    std::optional<int> concurrency, Progress progress) = 0;
};

} // namespace korvane
