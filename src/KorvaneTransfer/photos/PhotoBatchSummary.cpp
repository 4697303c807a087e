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
        case UploadItemStatus::skipped:
            ++summary.skipped;
            break;
        default:
            break;
        }
    }
    return summary;
}

std::optional<std::string> PhotoBatchSummary::message() const {
    if (attention > 0) {
        return "Upload finished with " + std::to_string(attention) + " file" + (attention == 1 ? "" : "s") +
               " needing attention.";
    }
    if (unconfirmed > 0) {
        return "Korvane did not confirm " + std::to_string(unconfirmed) + " uploaded photo" +
               (unconfirmed == 1 ? "" : "s") + "; " + (unconfirmed == 1 ? "it" : "they") +
               " will be checked again next time.";
    }
    if (unrecorded > 0) {
        // Kept in memory and tried again until the ledger takes them; the queue's file holds
        // them as sent meanwhile, so neither this run nor the next sends them again.
        return "Uploaded, but this computer could not record " + std::to_string(unrecorded) +
               (unrecorded == 1 ? " of them yet \u2014 it will not be sent again."
                                : " of them yet \u2014 they will not be sent again.");
    }
    return std::nullopt;
}

} // namespace korvane
