/*
 * Joins the session's part of the state with the saved and found cameras, and forwards states,
 * events, frames and transfers to the output. One mutex guards both the kept state and the output
 * pointer, and it stays locked during the output's call, so sends cannot overlap or overtake each
 * other. The output must therefore not call back into the publisher from within such a call, as
 * the mutex is not recursive.
 */
#include "KorvaneApp/Camera/CameraPublisher.h"

#include "KorvaneApp/Camera/CameraJSONReaders.h"

#include <utility>

namespace korvane {

CameraPublisher::CameraPublisher(std::shared_ptr<CameraServiceOutput> output)
    : output_(std::move(output)) {}

// Copies the kept lists, where keepSessionLocked moves them, because the kept state must stay
// intact here.
CameraState CameraPublisher::withCameras(CameraState session) const {
    const std::lock_guard lock(mutex_);
    session.saved = state_.saved;
    session.discovering = state_.discovering;
    session.discovered = state_.discovered;
    return session;
}

// The caller holds the mutex. The lists move into the new session before it replaces the kept
// state; assigning first would lose them.
void CameraPublisher::keepSessionLocked(CameraState session) {
    session.saved = std::move(state_.saved);
    session.discovering = state_.discovering;
    session.discovered = std::move(state_.discovered);
    state_ = std::move(session);
}

CameraState CameraPublisher::publishSession(CameraState session) {
    const std::lock_guard lock(mutex_);
    keepSessionLocked(std::move(session));
    if (output_) {
        output_->state(state_);
    }
    return state_;
}

void CameraPublisher::keepSession(CameraState session) {
    const std::lock_guard lock(mutex_);
    keepSessionLocked(std::move(session));
}

// With `send` false the change waits in the kept state and goes out with the next state sent.
CameraState CameraPublisher::cameras(std::vector<SavedCameraConnection> saved, bool discovering,
                                     std::vector<FoundCamera> discovered, bool send) {
    const std::lock_guard lock(mutex_);
    state_.saved = std::move(saved);
    state_.discovering = discovering;
    state_.discovered = std::move(discovered);
    if (send && output_) {
        output_->state(state_);
    }
    return state_;
}

void CameraPublisher::event(const CameraEventNotice& notice) {
    const std::lock_guard lock(mutex_);
    if (output_) {
        output_->event(notice);
    }
}

void CameraPublisher::frame(std::string bytes) {
    const std::lock_guard lock(mutex_);
    if (output_) {
        output_->frame(std::move(bytes));
    }
}

void CameraPublisher::liveViewInfo(const std::optional<CameraLiveViewInfo>& info) {
    const std::lock_guard lock(mutex_);
    if (output_) {
        output_->liveViewInfo(info);
    }
}

void CameraPublisher::transfer(const CameraTransferState& state) {
    const std::lock_guard lock(mutex_);
    if (output_) {
        output_->transfer(state);
    }
}

// Waits for an output call in progress to return. Later calls still update and return the state
// but find no output to send to.
void CameraPublisher::close() {
    const std::lock_guard lock(mutex_);
    output_.reset();
}

} // namespace korvane
