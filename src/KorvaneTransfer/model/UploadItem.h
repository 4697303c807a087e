#pragma once

#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneTransfer/model/SharedVideoFacts.h"
#include "KorvaneTransfer/model/UploadAck.h"
#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/model/UploadItemStage.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadSkipReason.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One row of an upload queue, photo or video. It lives in memory only; the halves keep their
// own stored forms.
struct UploadItem {
    std::string id; // unique within its half
    std::string batchId;
    UploadMediaKind kind = UploadMediaKind::photo;
    std::string name;
    std::int64_t size = 0;
    UploadItemStatus status = UploadItemStatus::ready;
    int progress = 0; // per cent sent
    std::int64_t transferredBytes = 0;
    std::optional<std::string> error; // explains a failed, interrupted or skipped item
    // The kind of failure `error` tells of, set with it.
    std::optional<UploadFailureCause> cause;
    std::optional<std::int64_t> imageId;
    std::optional<UploadAck> ack;
    std::optional<std::int64_t> videoId;
    std::optional<UploadItemStage> stage;
    std::optional<UploadSkipReason> skipReason;
    SharedVideoFacts video; // shared by the copies of the item
    // The three below are set when the halves' states are merged.
    bool missing = false;     // the local file is no longer there
    bool unconfirmed = false; // sent, not yet confirmed by the service
    // Sent, but this computer's upload ledger could not record it yet: kept and tried again until
    // it does, and held as sent by the queue's file meanwhile.
    bool unrecorded = false;
    std::optional<std::string> thumbnailUrl;
    std::string addedAt;
    std::optional<std::string> finishedAt;

    bool operator==(const UploadItem&) const = default;
};

} // namespace korvane
