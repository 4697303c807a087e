/*
 * Builds a batch summary from the queue's counters and items, and words it as a title and a
 * subtitle. All the figures are gathered in make; title and subtitle read only the summary's own
 * fields, so they describe the moment it was made. The result, set once the batch has completed,
 * takes precedence over the phase in the title.
 */
#include "KorvaneUploadText/UploadIslandSummary.h"

#include "KorvaneUploadText/UploadCompactFormat.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"

namespace korvane {

namespace {

// Only exactly one takes the singular, so zero reads "0 files".
std::string files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

} // namespace

std::optional<UploadIslandSummary> UploadIslandSummary::make(const UploadQueueState& state) {
    if (!state.currentBatchId || state.phase == UploadPhase::idle || state.phase == UploadPhase::review) {
        return std::nullopt;
    }
    const UploadCounts& counts = state.counts;
    UploadIslandSummary summary;
    summary.batchId = *state.currentBatchId;
    summary.phase = state.phase;
    summary.uploadedFiles = counts.count(UploadItemStatus::success);
    // Files in progress count as remaining until they succeed: 2 ready, 3 queued and 1 uploading
    // make 6.
    summary.remainingFiles = counts.count(UploadItemStatus::ready) + counts.count(UploadItemStatus::queued) +
                             counts.count(UploadItemStatus::uploading);
    summary.attentionFiles =
        counts.count(UploadItemStatus::failed) + counts.count(UploadItemStatus::interrupted);
    // A sum of the three groups above, so an item in any other status is left out of the total.
    summary.totalFiles = summary.uploadedFiles + summary.remainingFiles + summary.attentionFiles;
    if (state.totalBytes > 0) {
        summary.progress = UploadFormat::ratioPercent(state.transferredBytes, state.totalBytes);
    } else {
        // With no bytes to divide by, progress is all or nothing: 100 for a completed batch with
        // no file needing attention, else 0.
        summary.progress = state.phase == UploadPhase::completed && summary.attentionFiles == 0 ? 100 : 0;
    }
    summary.transferredBytes = state.transferredBytes;
    summary.totalBytes = state.totalBytes;
    summary.bytesPerSecond = state.bytesPerSecond;
    // An estimate of zero or less is left unset, so a reader finds either a positive number or
    // none.
    if (state.etaSeconds && *state.etaSeconds > 0) {
        summary.etaSeconds = state.etaSeconds;
    }
    if (state.phase == UploadPhase::completed) {
        summary.result = summary.attentionFiles > 0 ? Result::attention : Result::success;
    }
    // Walks the whole list, apart from the loop below, which stops early once its places are
    // filled. Items of other batches are not counted.
    for (const UploadItem& item : state.items) {
        if (item.batchId == summary.batchId && item.status == UploadItemStatus::success && item.unrecorded) {
            ++summary.unrecordedFiles;
        }
    }
    for (const UploadItem& item : state.items) {
        if (summary.activeItems.size() == maxActiveItems) {
            break;
        }
        if (item.batchId == summary.batchId && item.status == UploadItemStatus::uploading) {
            summary.activeItems.push_back({item.id, item.kind, item.name, item.progress});
        }
    }
    return summary;
}

std::string UploadIslandSummary::title() const {
    if (result == Result::attention) {
        return "Upload needs attention";
    }
    // Files needing attention have been dealt with above, so they hide the unrecorded ones. The
    // test of the phase also covers a completed summary that has no result set.
    if (result || phase == UploadPhase::completed) {
        return unrecordedFiles > 0 ? std::string(UploadPresenter::notRecordedHeadline) : "Upload complete";
    }
    switch (phase) {
    case UploadPhase::connecting:
        return "Connecting securely";
    case UploadPhase::pausing:
        return "Finishing active files";
    case UploadPhase::paused:
        return "Uploads paused";
    case UploadPhase::completed:
    case UploadPhase::idle:
    case UploadPhase::review:
    case UploadPhase::running:
        break;
    }
    return "Uploading";
}

std::string UploadIslandSummary::subtitle() const {
    if (phase == UploadPhase::paused) {
        // Counts the remaining files only: with 3 queued and 2 failed it reads "3 files waiting".
        return files(remainingFiles) + " waiting";
    }
    if (phase == UploadPhase::connecting) {
        return "Preparing the secure connection\u2026";
    }
    if (result != Result::attention) {
        return "All files uploaded securely";
    }
    // "file need attention" for one as well: the display words both counts alike.
    return files(attentionFiles) + " need attention";
}

} // namespace korvane
