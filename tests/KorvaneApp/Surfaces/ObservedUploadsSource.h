#pragma once

#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "Observation/Observable.h"
#include "testing/transfer/TransferStates.h"

// The scripted uploads with an observable state, as the transfer model has, for surfaces that
// follow the uploads through observation.
struct ObservedUploadsSource final : ScriptedUploadsSource {
    korvane::Observable<korvane::UploadQueueState> observed{korvane::UploadQueueState::empty()};
    const korvane::UploadQueueState& state() const override { return observed.get(); }
};

// A batch of two photos of 100 bytes, `transferred` of the 200 sent (the first uploading, the
// second queued), four at a time; running, or held.
inline korvane::UploadQueueState twoPhotosUploading(int transferred, bool paused = false) {
    using korvane::testing::hubItem;
    auto item = hubItem("a", "b1", korvane::UploadItemStatus::uploading, 100);
    item.progress = transferred;
    item.transferredBytes = transferred;
    auto state = korvane::testing::halfState(
        "b1", {item, hubItem("q", "b1", korvane::UploadItemStatus::queued, 100)},
        paused ? korvane::UploadPhase::paused : korvane::UploadPhase::running, !paused, paused);
    state.totalBytes = 200;
    state.transferredBytes = transferred;
    state.preferences.concurrency = 4;
    return state;
}
