#include "KorvaneTransfer/status/UploadSummary.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"

#include <optional>

namespace korvane {

namespace {

// The tally last made on the GUI thread, of the list it was made of: the window asks for the
// tally of one state from the page, its header, the menu, the status panel and the upload island, each a
// walk over every item of a batch of thousands, several times a second while it runs. Held here,
// the list is shared, so that no one changes it in place any more: a change takes a list of its
// own. Only there: a worker that tallied a state once would keep its list, and every item of it
// as it was, for as long as the process runs.
struct LastTally {
    UploadItems items;
    bool completed = false;
    bool onHold = false;
    std::optional<int> ignoredSidecars;
    UploadSummary summary;
};

thread_local std::optional<LastTally> lastTally;

} // namespace

UploadSummary::UploadSummary(const UploadQueueState& state) {
    const bool completed = state.phase == UploadPhase::completed;
    const bool onHold = sendingOnHold(state);
    if (!GuiThread::isCurrent()) {
        tally(state, completed, onHold);
        return;
    }
    if (lastTally && lastTally->items.sharesList(state.items) && lastTally->completed == completed &&
        lastTally->onHold == onHold && lastTally->ignoredSidecars == state.ignoredSidecars) {
        *this = lastTally->summary;
        return;
    }
    tally(state, completed, onHold);
    lastTally = LastTally{state.items, completed, onHold, state.ignoredSidecars, *this};
}

void UploadSummary::tally(const UploadQueueState& state, bool completed, bool onHold) {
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
                if (item.skipReason == UploadSkipReason::hidden) {
                    ++inHiddenFolders;
                }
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
