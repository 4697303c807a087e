#include "KorvaneTransfer/photos/PhotoItemCommands.h"

namespace korvane {

using enum UploadItemStatus;

StoredUploadTask* PhotoItemCommands::find(PhotoTaskQueue& tasks, const std::string& id,
                                          const std::optional<std::string>& accountId) {
    if (!accountId)
        return nullptr;
    StoredUploadTask* found = tasks.find(id);
    return found && found->accountId() == *accountId ? found : nullptr;
}

void PhotoItemCommands::cancel(StoredUploadTask& task, const std::string& now) {
    task.setStatus(cancelled);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setError("Cancelled");
    task.setFinishedAt(now);
}

void PhotoItemCommands::requeue(StoredUploadTask& task) {
    task.setStatus(queued);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setError(std::nullopt);
    task.setFinishedAt(std::nullopt);
}

void PhotoItemCommands::resume(StoredUploadTask& task) {
    task.setStatus(queued);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setFinishedAt(std::nullopt);
}

bool PhotoItemCommands::isInterruptible(UploadItemStatus status) {
    return status == ready || status == queued || status == uploading;
}

void PhotoItemCommands::interrupt(StoredUploadTask& task, const std::string& message) {
    task.setStatus(interrupted);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setError(message);
}

bool PhotoItemCommands::retryLeaves(UploadItemStatus status) {
    return status == uploading || status == success || status == skipped;
}

bool PhotoItemCommands::isFailed(UploadItemStatus status) {
    return status == failed || status == interrupted;
}

bool PhotoItemCommands::isFinished(UploadItemStatus status) {
    return status == success || status == cancelled || status == skipped;
}

} // namespace korvane
