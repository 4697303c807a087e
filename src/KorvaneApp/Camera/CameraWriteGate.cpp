#include "KorvaneApp/Camera/CameraWriteGate.h"

#include "KorvaneApp/Camera/CameraErrors.h"

namespace korvane {

void CameraWriteGate::endSession() {
    ++session_;
    writeBusy_ = false;
    releaseWriteWaiters();
}

void CameraWriteGate::releaseWriteWaiters() {
    std::vector<Continuation<void>> taken;
    taken.swap(writeWaiters_);
    for (const auto& waiter : taken) {
        waiter.resume();
    }
}

Async<void> CameraWriteGate::waitForRelease() {
    return withContinuation<void>(
        [this](Continuation<void> continuation) { writeWaiters_.push_back(std::move(continuation)); });
}

void CameraWriteGate::finish(std::uint64_t session) {
    if (session != session_) {
        return;
    }
    writeBusy_ = false;
    releaseWriteWaiters();
}

void CameraWriteGate::refuseBusy() {
    throw CameraServiceError::conflict(cameraMessages::writeBusy);
}

void CameraWriteGate::refuseNotConnected() {
    throw CameraServiceError::invalidRequest(cameraMessages::noCamera);
}

} // namespace korvane
