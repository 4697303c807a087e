#pragma once

#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

#include <optional>

// The small tests of a queue state and its items that the tally, the view, the pages and the list
// share.
namespace korvane {

// Files are being sent: connecting or pausing, an item uploading, or items queued while running.
bool isSending(const UploadQueueState& state);

// The queue has a block while at least one item is still ready.
bool hasBlockedReady(const UploadQueueState& state);

// Ready files are held back for storage while the rest is being sent.
bool sendingOnHold(const UploadQueueState& state);

// Why an item needs attention, none when it needs none: a file that is gone (whatever its state,
// unless it is done, cancelled or skipped), or the cause of a failed or interrupted item: the one
// it carries, else its text's (`other` without a text).
std::optional<UploadFailureCause> errorCause(const UploadItem& item);

// The item has an error cause, or the batch is completed and it is a photo sent but not
// confirmed by the library.
bool itemNeedsAttention(const UploadItem& item, bool completed);

// As itemNeedsAttention, or the item is ready while sending is on hold.
bool needsAttention(const UploadItem& item, bool completed, bool sendingOnHold);

// The batch is completed and the item is a sent photo the library has not confirmed.
bool isUnconfirmedAttention(const UploadItem& item, bool completed);

} // namespace korvane
