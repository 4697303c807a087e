#pragma once

#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "Observation/Observable.h"

// The scripted uploads with an observable state, as the transfer model has, for surfaces that
// follow the uploads through observation.
struct ObservedUploadsSource final : ScriptedUploadsSource {
    korvane::Observable<korvane::UploadQueueState> observed{korvane::UploadQueueState::empty()};
    const korvane::UploadQueueState& state() const override { return observed.get(); }
};
