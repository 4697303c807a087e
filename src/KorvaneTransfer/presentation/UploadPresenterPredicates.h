#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

#include <optional>
#include <vector>

// The small tests of a queue state and its items that the tally, the page state, the pages and
// the list share.
namespace korvane::UploadPresenter {

// Files are being sent: connecting or pausing, an item uploading, or items queued while running.
bool isSending(const UploadQueueState& state);

// The queue has a block while at least one item is still ready.
bool hasBlockedReady(const UploadQueueState& state);

// Ready files are held back for storage while the rest is being sent.
bool sendingOnHold(const UploadQueueState& state);

// Overall progress: 100 once completed, 0 without bytes, otherwise the floor of the share sent,
// at most 99 so that a batch in progress never shows 100.
int percent(const UploadQueueState& state);

// The first video being sent, in item order; it points into the state, so it lives as long as it.
const UploadItem* sendingVideo(const UploadQueueState& state);

// The videos that were interrupted, in item order.
std::vector<UploadItem> interruptedVideos(const UploadQueueState& state);

// The item has an error cause, or the batch is completed and it is a photo sent but not
// confirmed by the library.
bool itemNeedsAttention(const UploadItem& item, bool completed);

// As itemNeedsAttention, or the item is ready while sending is on hold.
bool needsAttention(const UploadItem& item, bool completed, bool sendingOnHold);

// The batch is completed and the item is a sent photo the library has not confirmed.
bool isUnconfirmedAttention(const UploadItem& item, bool completed);

} // namespace korvane::UploadPresenter
