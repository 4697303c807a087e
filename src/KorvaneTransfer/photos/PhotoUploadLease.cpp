#include "KorvaneTransfer/photos/PhotoUploadLease.h"

namespace korvane {

PhotoUploadLease::PhotoUploadLease(const UploadStateStore& store)
    : store_(store) {}

Async<void> PhotoUploadLease::hold(std::string scope) {
    if (lease_ && leaseScope_ == scope) {
        co_return;
    }
    release();
    auto held = co_await store_.acquireLease(scope);
    // Another start may have taken a lease while this one waited; keep one.
    if (lease_) {
        lease_->release();
    }
    lease_ = std::move(held);
    leaseScope_ = std::move(scope);
}

void PhotoUploadLease::release() {
    if (lease_) {
        lease_->release();
    }
    lease_.reset();
    leaseScope_.reset();
}

void PhotoUploadLease::forget() {
    lease_.reset();
    leaseScope_.reset();
}

} // namespace korvane
