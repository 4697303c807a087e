#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadItemStage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// The signed-in account as the video half sees it: a sign-in's generation tells two sessions of
// one account apart, so work started under one never finishes under the next.
struct VideoAccount {
    std::string id;
    std::int64_t generation = 0;

    bool operator==(const VideoAccount&) const = default;
};

// What the video queue hands the transfer of one video: where it reports its stage and the
// fraction sent (0 to 1), a check that throws once the upload must stop, and the account the
// running batch is pinned to.
struct VideoTransferHooks {
    std::function<void(UploadItemStage)> onStage;
    std::function<void(double)> onProgress;
    std::function<Async<void>()> assertSession;
    std::function<Async<std::optional<VideoAccount>>()> pinnedAccount;
};

} // namespace korvane
