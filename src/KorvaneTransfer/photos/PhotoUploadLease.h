#pragma once

#include "Concurrency/Task.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/upload/UploadStateStore.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The upload lease the photo half holds while it sends for an account to an endpoint: one
// process at a time sends for a scope, this program or the command-line tool. Held across
// batches of the same scope, let go of when the batch ends or another scope is wanted.
// Touched on its owner's strand only.
class PhotoUploadLease {
public:
    explicit PhotoUploadLease(const UploadStateStore& store);
    PhotoUploadLease(const PhotoUploadLease&) = delete;
    PhotoUploadLease& operator=(const PhotoUploadLease&) = delete;

    // Holds the lease of `scope`, letting go of one of another scope first. Throws
    // UploadStateError when another process holds it.
    Async<void> hold(std::string scope);
    // Lets go of the lease: its directory goes.
    void release();
    // Another process took the lease over after a stall: forgets it without touching its
    // directory, which now belongs to the other holder.
    void forget();
    // Taken over by another process since it was acquired.
    bool isLost() const { return lease_ && !lease_->isHeld(); }
    bool isHeld() const { return lease_ != nullptr; }
    const std::optional<std::string>& leaseScope() const { return leaseScope_; }

private:
    const UploadStateStore& store_;
    std::shared_ptr<ProperLockfile::Lock> lease_;
    std::optional<std::string> leaseScope_;
};

} // namespace korvane
