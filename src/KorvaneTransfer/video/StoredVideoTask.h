#pragma once

#include "KorvaneCore/video/VideoMetadata.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneTransfer/model/UploadItemStage.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadSkipReason.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One video of the video queue, of any account on this computer. The queue's array of these is
// the run order and the display order; the store keeps them in a row form of its own.
struct StoredVideoTask {
    std::string id; // "video-" and a lower-case UUID
    std::string batchId;
    UploadMediaKind kind = UploadMediaKind::video;
    std::string name;
    std::int64_t size = 0; // 0 when the file could not be read
    UploadItemStatus status = UploadItemStatus::ready;
    int progress = 0; // at most 99 while uploading, 100 after success
    std::int64_t transferredBytes = 0;
    std::optional<std::string> error; // the row's text: skip reason, failure or interruption
    std::optional<std::int64_t> videoId;
    std::optional<UploadItemStage> stage; // only while it is the active upload
    std::optional<UploadSkipReason> skipReason;
    std::optional<VideoMetadata> video;
    std::string addedAt;
    std::optional<std::string> finishedAt;
    std::string accountId; // tasks of other accounts are kept but neither shown nor acted on
    std::string path;      // as the caller gave it
    std::string realPath;  // the file's identity within the queue
    std::optional<std::string> thumbnailUrl;
    std::optional<bool> missing;

    bool operator==(const StoredVideoTask&) const = default;

    // Every field under its own name in field order, the optional ones only when present. The
    // queue's file does not use this form; it has a row form of its own (VideoQueueStore).
    OrderedJSON::Object json() const;
    // Every field that is not optional is required with its type; an absent or null optional one
    // reads as absent. Throws UploadDecodingError.
    static StoredVideoTask fromJSON(const OrderedJSON& value);
};

} // namespace korvane
