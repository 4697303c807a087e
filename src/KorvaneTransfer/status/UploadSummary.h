#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"

#include <cstdint>

namespace korvane {

// The tally of a queue state. Cancelled and skipped items count only in their own
// figures; `files`, `bytes` and the per-kind figures cover every other item. Building it never
// fails.
struct UploadSummary {
    int photos = 0;
    int videos = 0;
    int files = 0;
    std::int64_t bytes = 0;
    std::int64_t photoBytes = 0;
    std::int64_t videoBytes = 0;
    int ready = 0;
    std::int64_t readyBytes = 0; // the bytes of the items ready to upload
    int waiting = 0;             // queued
    int uploading = 0;
    int uploaded = 0;
    int failed = 0;
    int interrupted = 0;
    int cancelled = 0;
    int unconfirmed = 0; // sent photos of a completed batch the library has not confirmed
    int unchecked = 0;   // sent photos whose arrival only the transfer acknowledged
    int unrecorded = 0;  // sent files this computer could not record as sent
    int attention = 0;
    int duplicates = 0;
    int alreadyInUpload = 0;
    // Skipped items whose skip reason is neither duplicate nor queued (an absent reason counts).
    int cannotUpload = 0;
    int inHiddenFolders = 0;      // of `cannotUpload`, those left out for lying in a hidden folder
    int notUploaded = 0;          // skipped items and ignored sidecar files
    std::int64_t failedBytes = 0; // failed and interrupted items

    UploadSummary() = default;
    explicit UploadSummary(const UploadQueueState& state);

    bool operator==(const UploadSummary&) const = default;

private:
    void tally(const UploadQueueState& state, bool completed, bool onHold);
};

} // namespace korvane
