#pragma once

#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/model/UploadBlock.h"
#include "KorvaneTransfer/model/UploadCounts.h"
#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneTransfer/model/UploadInterruption.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadItems.h"
#include "KorvaneTransfer/model/UploadKindSummary.h"
#include "KorvaneTransfer/model/UploadMessageCause.h"
#include "KorvaneTransfer/model/UploadPreferences.h"
#include "KorvaneTransfer/model/UploadSource.h"
#include "KorvaneTransfer/model/UploadStop.h"
#include "KorvaneTransfer/model/UploadStorage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The published state of one upload half, or of both merged. Compared field by field: the
// application's transfer model tells nobody when a new state equals the current one. Its view,
// its tally and whether it needs the user's attention are judged in status/.
struct UploadQueueState {
    // In the queue's order; shared with the states made before where they did not change.
    UploadItems items;
    std::optional<std::string> currentBatchId;
    UploadPhase phase = UploadPhase::idle;
    bool active = false; // a batch is connecting, running or pausing
    bool paused = false;
    bool reviewing = false; // added files are still being reviewed
    std::optional<std::string> message;
    // What the half knew of `message` when it set it; none in a state that does not say (one
    // stored before it was told), whose message alone is left to tell.
    std::optional<UploadMessageCause> messageCause;
    std::int64_t totalBytes = 0; // the batch's bytes, cancelled and skipped items left out
    std::int64_t completedBytes = 0;
    std::int64_t transferredBytes = 0; // partly sent files included
    double bytesPerSecond = 0;
    std::optional<std::int64_t> etaSeconds;
    // Files are being sent and nothing of them has moved for a while: the queue waits for the
    // upload server. The rate is 0 and no time left is told meanwhile.
    bool sendingStalled = false;
    UploadCounts counts;
    UploadKindSummary photo;
    UploadKindSummary video;
    std::optional<std::string> label;
    std::optional<UploadSource> source;
    std::optional<std::string> startedAt;
    std::optional<int> ignoredSidecars; // sidecar files left out of what was added
    std::optional<UploadStorage> storage;
    std::optional<UploadBlock> blocked;
    std::optional<UploadStop> stopped;
    bool duplicateCheckUnavailable = false;
    std::optional<UploadInterruption> interruption;
    std::vector<UploadHistoryGroup> earlier;
    UploadPreferences preferences;
    std::optional<bool> concurrencyLive;

    bool operator==(const UploadQueueState&) const = default;

    // The state before any real one has arrived.
    static const UploadQueueState& empty();

    const UploadKindSummary& summary(UploadMediaKind kind) const;
    // The phase to show: a paused review shows as paused once items are queued or interrupted.
    UploadPhase displayPhase() const;
    // Items ready, queued or being sent; interrupted and failed ones do not count.
    bool hasOpenItems() const;
    // A storage block when the items that still need room (ready ones among them) do not fit.
    std::optional<UploadBlock> projectedStorageBlock() const;
};

// Seconds left at the rate, rounded up; none when nothing remains, the rate is not above 0 (or
// not a number), or the answer would not fit.
std::optional<std::int64_t> estimateSecondsLeft(std::int64_t total, std::int64_t transferred,
                                                double bytesPerSecond);

} // namespace korvane
