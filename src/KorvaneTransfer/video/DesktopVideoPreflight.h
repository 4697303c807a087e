#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/model/UploadStorage.h"
#include "KorvaneTransfer/video/VideoUploadIdentity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The two questions the video queue asks the service while it reviews added videos: which of
// them it already has, and how much storage the account uses. Neither ever fails: a question
// that cannot be answered is answered with nothing, and the upload goes on without it.
struct DesktopVideoPreflight {
    // The state the workers of one duplicate check share.
    struct State {
        std::size_t next = 0;      // the next chunk to hand out
        std::size_t processed = 0; // identities answered or failed so far
        bool failed = false;
        std::map<std::string, std::int64_t> matches; // client key to the service's video id

        bool operator==(const State&) const = default;
    };

    using Matches = std::vector<std::pair<std::string, std::int64_t>>;
    // One request: the videos of the chunk the service already holds, as (client key, video id).
    using Fetch = std::function<Async<Matches>(std::vector<VideoUploadIdentity>)>;
    using Progress = std::function<void(std::size_t answered, std::size_t total)>;

    static constexpr std::size_t chunkSize = 500;
    static constexpr std::size_t workers = 2;

    // Asks in chunks of 500, at most two at a time, and maps each held video's client key to the
    // service's id. After a failing chunk no further one is asked; the first failure is logged
    // once (warn, "upload.video.preflight_unavailable"), `onUnavailable` is called and the answer
    // is empty, even where other chunks found videos. `onProgress` is called after every chunk,
    // answered or not, from the workers.
    static Async<std::map<std::string, std::int64_t>>
    existingUploads(std::vector<VideoUploadIdentity> identities, Fetch fetch,
                    std::shared_ptr<KorvaneLogger> logger = nullptr, Progress onProgress = {},
                    std::function<void()> onUnavailable = {});

    // The account's (used, quota) bytes; none when the service gives none.
    using StorageFetch = std::function<Async<std::optional<std::pair<OrderedJSON, OrderedJSON>>>()>;
    static Async<std::optional<UploadStorage>> storage(StorageFetch fetch);
    // The two figures as the service may write them (numbers, texts of numbers, booleans, null);
    // none when either is unusable or out of the 64-bit range.
    static std::optional<UploadStorage> storageFigures(const OrderedJSON& used, const OrderedJSON& quota);
};

} // namespace korvane
