/*
 * Turns the outcome of one transfer into the task's final state, looking first for a video id,
 * then for an abort or take-down, and treating whatever is left as a failure.
 */
#include "KorvaneTransfer/video/VideoTransferEnd.h"

#include "KorvaneTransfer/errors/UploadErrorMessage.h"

namespace korvane {

std::string VideoTransferEnd::failureText(const UploadWording& words) const {
    return uploadErrorMessage(error, words(UploadNote{.kind = UploadNoteKind::uploadFailed}));
}

void VideoTransferEnd::apply(StoredVideoTask& task, const std::string& interruptMessage,
                             UploadFailureCauses& causes, const std::string& now, const UploadWording& words,
                             std::optional<UploadFailureCause> interruptCause) const {
    if (videoId) {
        task.status = UploadItemStatus::success;
        task.progress = 100;
        task.transferredBytes = task.size;
        task.videoId = videoId;
    } else {
        task.progress = 0;
        task.transferredBytes = 0;
        // Checked before `disposed`, so a task the user cancelled stays cancelled even if the
        // queue is taken down at the same time.
        if (abortReason == VideoUploadSlot::AbortReason::cancel) {
            task.status = UploadItemStatus::cancelled;
        } else if (abortReason == VideoUploadSlot::AbortReason::interrupt || disposed) {
            task.status = UploadItemStatus::interrupted;
            // The row shows what record() returns when the cause is known; without one nothing is
            // recorded and the plain message is used.
            task.error =
                interruptCause ? causes.record(task.id, interruptMessage, *interruptCause) : interruptMessage;
        } else {
            task.status = UploadItemStatus::failed;
            task.error = causes.record(task.id, failureText(words), error);
        }
    }
    // Done for each outcome, so an interrupted task also carries a finish time until it is
    // requeued.
    task.stage.reset();
    task.finishedAt = now;
}

} // namespace korvane
