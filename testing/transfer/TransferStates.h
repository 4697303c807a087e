#pragma once

#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// An item of the batch with a ".jpg" or, for ids beginning with "video-", a ".mp4" name.
inline UploadItem hubItem(std::string id, std::string batch, UploadItemStatus status,
                          std::int64_t size = 10) {
    UploadItem item;
    item.kind = id.rfind("video-", 0) == 0 ? UploadMediaKind::video : UploadMediaKind::photo;
    item.id = std::move(id);
    item.batchId = std::move(batch);
    item.name = item.id + (item.kind == UploadMediaKind::video ? ".mp4" : ".jpg");
    item.size = size;
    item.status = status;
    item.addedAt = "2026-03-01T08:00:00.000Z";
    return item;
}

// A half's state holding the items, counted, in the batch given.
inline UploadQueueState halfState(std::optional<std::string> batch, std::vector<UploadItem> items,
                                  UploadPhase phase = UploadPhase::idle, bool active = false,
                                  bool paused = false) {
    UploadQueueState state;
    state.currentBatchId = std::move(batch);
    state.phase = phase;
    state.active = active;
    state.paused = paused;
    for (const auto& item : items) {
        state.counts.setCount(item.status, state.counts.count(item.status) + 1);
    }
    state.items = std::move(items);
    return state;
}

} // namespace korvane::testing
