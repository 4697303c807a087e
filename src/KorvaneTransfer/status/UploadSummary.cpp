#include "KorvaneTransfer/status/UploadSummary.h"

#include "KorvaneTransfer/status/UploadStatePredicates.h"

namespace korvane {

UploadSummary::UploadSummary(const UploadQueueState& state) {
    const bool completed = state.phase == UploadPhase::completed;
    const bool onHold = sendingOnHold(state);
    notUploaded = state.ignoredSidecars.value_or(0);
    for (const UploadItem& item : state.items) {
        if (item.status == UploadItemStatus::cancelled) {
            ++cancelled;
            continue;
        }
        if (item.status == UploadItemStatus::skipped) {
            ++notUploaded;
            if (item.skipReason == UploadSkipReason::duplicate) {
                ++duplicates;
            } else if (item.skipReason == UploadSkipReason::queued) {
                ++alreadyInUpload;
            } else {
                ++cannotUpload;
            }
            continue;
        }
        ++files;
        bytes += item.size;
        const bool photo = item.kind == UploadMediaKind::photo;
        if (photo) {
            ++photos;
            photoBytes += item.size;
        } else {
            ++videos;
            videoBytes += item.size;
        }
        if (needsAttention(item, completed, onHold)) {
            ++attention;
        }
        switch (item.status) {
        case UploadItemStatus::ready:
            ++ready;
            readyBytes += item.size;
            break;
        case UploadItemStatus::queued:
            ++waiting;
            break;
        case UploadItemStatus::uploading:
            ++uploading;
            break;
        case UploadItemStatus::success:
            ++uploaded;
            if (item.unrecorded) {
                ++unrecorded;
            }
            if (photo) {
                if (completed && item.unconfirmed) {
                    ++unconfirmed;
                } else if (item.ack == UploadAck::transfer) {
                    ++unchecked;
                }
            }
            break;
        case UploadItemStatus::failed:
            ++failed;
            failedBytes += item.size;
            break;
        case UploadItemStatus::interrupted:
            ++interrupted;
            failedBytes += item.size;
            break;
        case UploadItemStatus::cancelled:
        case UploadItemStatus::skipped:
            break;
        }
    }
}

} // namespace korvane
