#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Small builders of items and states for the suites of the queue state's rules and of its
// wording: every test names only the fields its case is about.
namespace korvane::testing::states {

inline UploadItem item(std::string id, UploadItemStatus status, std::int64_t size = 1000,
                       UploadMediaKind kind = UploadMediaKind::photo) {
    UploadItem item;
    item.id = id;
    item.batchId = "b1";
    item.name = id + (kind == UploadMediaKind::photo ? ".jpg" : ".mov");
    item.kind = kind;
    item.status = status;
    item.size = size;
    if (status == UploadItemStatus::success) {
        item.progress = 100;
        item.transferredBytes = size;
        item.ack = UploadAck::server;
    }
    return item;
}

inline UploadItem video(std::string id, UploadItemStatus status, std::int64_t size = 1000) {
    return item(std::move(id), status, size, UploadMediaKind::video);
}

inline UploadItem failed(std::string id, std::string error, UploadMediaKind kind = UploadMediaKind::photo) {
    UploadItem failed = item(std::move(id), UploadItemStatus::failed, 1000, kind);
    failed.error = std::move(error);
    return failed;
}

inline UploadItem skipped(std::string id, std::optional<UploadSkipReason> reason,
                          UploadMediaKind kind = UploadMediaKind::photo) {
    UploadItem skipped = item(std::move(id), UploadItemStatus::skipped, 1000, kind);
    skipped.skipReason = reason;
    return skipped;
}

// A state of the current batch "b1" in the phase, with its byte totals taken from the items the
// way the merge counts them.
inline UploadQueueState state(UploadPhase phase, std::vector<UploadItem> items) {
    UploadQueueState state;
    state.currentBatchId = "b1";
    state.phase = phase;
    state.items = std::move(items);
    for (const UploadItem& item : state.items) {
        if (item.status == UploadItemStatus::skipped || item.status == UploadItemStatus::cancelled) {
            continue;
        }
        state.totalBytes += item.size;
        state.transferredBytes +=
            item.status == UploadItemStatus::success ? item.size : item.transferredBytes;
    }
    return state;
}

} // namespace korvane::testing::states
