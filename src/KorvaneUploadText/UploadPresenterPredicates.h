#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

#include <vector>

// The small tests of a queue state that only its wording asks; those the engine decides on too
// are in KorvaneTransfer/status/UploadStatePredicates.h.
namespace korvane::UploadPresenter {

// Overall progress: 100 once completed, 0 without bytes, otherwise the floor of the share sent,
// at most 99 so that a batch in progress never shows 100.
int percent(const UploadQueueState& state);

// The first video being sent, in item order; it points into the state, so it lives as long as it.
const UploadItem* sendingVideo(const UploadQueueState& state);

// The videos that were interrupted, in item order.
std::vector<UploadItem> interruptedVideos(const UploadQueueState& state);

} // namespace korvane::UploadPresenter
