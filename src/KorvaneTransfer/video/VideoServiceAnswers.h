#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadStorage.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the service says of an add's files still ready, both questions asked at once: which of
// them it already holds, and how much room the account has left. Neither fails towards the queue:
// an unanswered question is answered with nothing.
struct VideoServiceAnswers {
    std::map<std::string, std::int64_t> matches; // client key to the service's video id
    std::optional<UploadStorage> storage;        // only from the storage figures
    std::optional<std::int64_t> remainingBytes;  // the figures' quota less used, at least 0
    bool duplicateCheckUnavailable = false;

    // `progress` hears the duplicate check's answers, from any thread.
    static Async<VideoServiceAnswers> ask(const VideoQueueDependencies& dependencies,
                                          std::vector<VideoUploadIdentity> identities,
                                          VideoQueueDependencies::Progress progress);
};

} // namespace korvane
