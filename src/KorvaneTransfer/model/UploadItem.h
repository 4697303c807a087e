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
    // Whether the thumbnail loader answers for the item: set by the photo half, whose photos it
    // always answers for, and for the others when the halves' states are merged. Its address
    // follows from the id alone (`thumbnailUrl`), so no item holds a text of it: each merged item
    // of a large batch once held one, a tenth of what the item took.
    bool thumbnailed = false;
    std::string addedAt;
    std::optional<std::string> finishedAt;

    // The address the thumbnail loader answers for the item; none when it answers for none.
    std::optional<std::string> thumbnailUrl() const {
        return thumbnailed ? std::optional<std::string>(thumbnailAddress(id)) : std::nullopt;
    }
    // The address the thumbnail loader answers for an upload item of this id.
    static std::string thumbnailAddress(const std::string& itemId);

    bool operator==(const UploadItem&) const = default;
};

} // namespace korvane
