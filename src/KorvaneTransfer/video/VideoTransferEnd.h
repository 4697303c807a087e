#pragma once

#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"
#include "KorvaneTransfer/video/VideoUploadSlot.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace korvane {

// How one ended transfer leaves its task. A video id means the video is on the service, even when
// a cancellation came too late to stop it; otherwise the reason it was cut off decides (a
// cancellation, or an interruption or the queue's take-down, which waits to be resumed), and only
// a transfer that failed on its own is a failure, with the failure's text and cause.
struct VideoTransferEnd {
    std::optional<std::int64_t> videoId;
    std::exception_ptr error; // the transfer's failure; null when it answered `videoId`
    std::optional<VideoUploadSlot::AbortReason> abortReason;
    bool disposed = false;

    // Whether the transfer failed of itself: the failure the queue logs.
    bool failedOnItsOwn() const { return error && !abortReason && !disposed; }
    // The row's text of a failure of its own; `words` says it for a failure that has no text.
    std::string failureText(const UploadWording& words) const;

    // Puts the end on `task`: its status, progress, text and finish time `now`. An interrupted
    // task reads `interruptMessage`, and its `interruptCause` when known goes to `causes`; a failed
    // one's cause goes to `causes`.
    void apply(StoredVideoTask& task, const std::string& interruptMessage, UploadFailureCauses& causes,
               const std::string& now, const UploadWording& words,
               std::optional<UploadFailureCause> interruptCause = std::nullopt) const;
};

} // namespace korvane
