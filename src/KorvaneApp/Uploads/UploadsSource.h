#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Runtime/UploadsChooser.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The uploads as the uploads page, its commands and the menus see them: the observable queue
// state and review progress, and one operation per upload command. Each command runs one
// operation of the upload engine and, when that succeeded, publishes the engine's state at once;
// a failure reaches the caller unchanged and publishes nothing. The transfer model is the one
// implementation; tests give their own. GUI thread only.
class UploadsSource : public UploadsChooser {
public:
    // Observed reads.
    virtual const UploadQueueState& state() const = 0;
    virtual const std::optional<UploadReviewProgress>& review() const = 0;
    // Files handed over whose add has not yet come back with the engine's state: they are being
    // checked before the published state says so.
    virtual bool adding() const { return false; }

    virtual Async<void> add(std::vector<std::string> paths) = 0;
    virtual Async<void> startUpload() = 0;
    virtual Async<void> pause() = 0;
    virtual Async<void> resume() = 0;
    virtual Async<void> pauseNow() = 0;
    // The files not started yet, of one kind or (none) of both.
    virtual Async<void> discard(std::optional<UploadMediaKind> kind) = 0;
    virtual Async<void> checkAgain() = 0;
    virtual Async<void> retryFailed() = 0;
    virtual Async<void> retry(std::string id) = 0;
    virtual Async<void> cancel(std::string id) = 0;
    virtual Async<void> remove(std::string id) = 0;
    virtual Async<void> reveal(std::string id) = 0;
    virtual Async<void> uploadAgain(std::vector<std::string> ids) = 0;
    // The files of one earlier upload; empty when there is no such upload.
    virtual Async<std::vector<UploadItem>> earlierItems(std::string groupId) = 0;
    // Both answer how many files stayed in the list because they were still sending.
    virtual Async<int> forgetEarlier(std::string groupId) = 0;
    virtual Async<int> forgetAllEarlier() = 0;
    // Declared as able to fail, so that every caller handles a failure.
    virtual Async<void> setConcurrency(int concurrency) = 0;
    virtual Async<void> setAutoStart(bool on) = 0;
    virtual Async<void> markAutoStartOffered() = 0;
};

} // namespace korvane
