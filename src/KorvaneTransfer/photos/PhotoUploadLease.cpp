#include "KorvaneTransfer/photos/PhotoUploadLease.h"

namespace korvane {

PhotoUploadLease::PhotoUploadLease(const UploadStateStore& store)
    : store_(store) {}

Async<void> PhotoUploadLease::hold(std::string scope) {
    if (lease_ && scope_ == scope)
        co_return;
    release();
    auto held = co_await store_.acquireLease(scope);
    // Another start may have taken a lease while this one waited; keep one.
    if (lease_)
        lease_->release();
    lease_ = std::move(held);
    scope_ = std::move(scope);
}

void PhotoUploadLease::release() {
    if (lease_)
        lease_->release();
    lease_.reset();
    scope_.reset();
}

void PhotoUploadLease::forget() {
    lease_.reset();
    scope_.reset();
}

} // namespace korvane
