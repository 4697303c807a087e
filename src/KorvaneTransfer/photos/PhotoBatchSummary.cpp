/*
 * Tallies a batch's tasks by status in one pass, then picks from the figures the one note worth
 * showing. The two id and path sets refine only tasks that succeeded.
 */
#include "KorvaneTransfer/photos/PhotoBatchSummary.h"

namespace korvane {

using enum UploadItemStatus;

PhotoBatchSummary
PhotoBatchSummary::of(const std::vector<std::reference_wrapper<const StoredUploadTask>>& batch,
                      const std::set<std::string>& unconfirmedIds,
                      const std::set<std::string>& unrecordedPaths) {
    PhotoBatchSummary summary;
    for (const StoredUploadTask& task : batch) {
        switch (task.status()) {
        case failed:
        case interrupted:
            ++summary.attention;
            break;
        case success:
            // The three figures below are parts of succeeded and may overlap: a photo the server
            // acknowledged but the ledger could not record counts as both confirmed and
            // unrecorded.
            ++summary.succeeded;
            if (unconfirmedIds.contains(task.id())) {
                ++summary.unconfirmed;
            }
            if (task.ack() == UploadAcknowledgement::server) {
                ++summary.confirmed;
            }
            if (unrecordedPaths.contains(task.canonicalPath())) {
                ++summary.unrecorded;
            }
            break;
        // Qualified because the plain name would find the struct's own skipped counter here.
        case UploadItemStatus::skipped:
            ++summary.skipped;
            break;
        default:
            break;
        }
    }
    return summary;
}

// The first figure above zero wins: with 2 needing attention and 3 unconfirmed, the note is
// batchAttention with count 2.
std::optional<UploadNote> PhotoBatchSummary::note() const {
    if (attention > 0) {
        return UploadNote{.kind = UploadNoteKind::batchAttention, .count = attention};
    }
    if (unconfirmed > 0) {
        return UploadNote{.kind = UploadNoteKind::batchUnconfirmed, .count = unconfirmed};
    }
    if (unrecorded > 0) {
        // Kept in memory and tried again until the ledger takes them; the queue's file holds
        // them as sent meanwhile, so neither this run nor the next sends them again.
        return UploadNote{.kind = UploadNoteKind::batchUnrecorded, .count = unrecorded};
    }
    return std::nullopt;
}

} // namespace korvane
