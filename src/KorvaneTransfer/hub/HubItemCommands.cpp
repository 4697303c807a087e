/*
 * Selects entries from the lists it is given and answers with copies, ids or kinds, changing
 * nothing and keeping no state. The answers describe the moment the lists were taken, so a caller
 * that awaits in between should take fresh lists. Batch ids decide what a half can retry itself,
 * statuses decide what may be discarded or added again, and group ids decide whether a label
 * survives.
 */
#include "KorvaneTransfer/hub/HubItemCommands.h"

#include "KorvaneTransfer/hub/HubIntake.h"
#include "KorvaneTransfer/hub/HubItemFiles.h"

#include <algorithm>

namespace korvane {

HubItemCommands::RetrySplit HubItemCommands::retrySplit(const std::vector<UploadItem>& session,
                                                        const UploadQueueState& photo,
                                                        const UploadQueueState& video) {
    RetrySplit split;
    for (const auto& item : session) {
        if (item.status != UploadItemStatus::failed && item.status != UploadItemStatus::interrupted) {
            continue;
        }
        const bool isVideo = HubItemFiles::isVideoId(item.id);
        const auto& half = isVideo ? video : photo;
        // A half without a current batch sends its entries to `older`. If the photo half is at
        // batch b2, failed photos in b1 and b2 give the b1 photo's id in `older` and the photo
        // kind in `current`.
        if (!half.currentBatchId || *half.currentBatchId != item.batchId) {
            split.older.push_back(item.id);
        } else {
            split.current.insert(isVideo ? UploadMediaKind::video : UploadMediaKind::photo);
        }
    }
    return split;
}

std::vector<UploadItem> HubItemCommands::discarded(const std::vector<UploadItem>& session,
                                                   std::optional<UploadMediaKind> kind) {
    std::vector<UploadItem> ready;
    for (const auto& item : session) {
        if (item.status == UploadItemStatus::ready && (!kind || item.kind == *kind)) {
            ready.push_back(item);
        }
    }
    if (ready.empty()) {
        return ready;
    }
    // Two ready entries and a cancelled one are all returned; with a failed entry as well, only
    // the two ready ones are. A ready entry of the kind not asked for also counts as something
    // left.
    const bool onlyLeftovers = std::all_of(session.begin(), session.end(), [&](const UploadItem& item) {
        const bool inReady =
            std::any_of(ready.begin(), ready.end(), [&](const UploadItem& r) { return r.id == item.id; });
        return inReady || item.status == UploadItemStatus::cancelled ||
               item.status == UploadItemStatus::skipped;
    });
    return onlyLeftovers ? session : ready;
}

std::vector<UploadItem> HubItemCommands::requeueable(const std::vector<UploadItem>& session,
                                                     const std::vector<UploadItem>& others,
                                                     const std::set<std::string>& ids) {
    std::vector<UploadItem> kept;
    for (const auto* list : {&session, &others}) {
        for (const auto& item : *list) {
            // An unconfirmed photo is kept whatever its status. The result follows the order of
            // the lists, not of `ids`.
            if (ids.count(item.id) > 0 && (HubIntake::isEnded(item.status) ||
                                           (item.kind == UploadMediaKind::photo && item.unconfirmed))) {
                kept.push_back(item);
            }
        }
    }
    return kept;
}

std::optional<DerivedUploadLabel> HubItemCommands::sharedLabel(const std::vector<UploadItem>& entries,
                                                               const UploadLabelsStore& labels) {
    // A batch without a label counts as a group of its own, the empty one. Two batches of one
    // group give one element and keep the first label; a labelled and an unlabelled batch give two
    // and keep none. When all are unlabelled there is one element but no `first`, so again none.
    std::set<std::optional<std::string>> groups;
    std::optional<UploadLabel> first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto stored = labels.label(entries[i].batchId);
        groups.insert(stored ? std::optional<std::string>(stored->groupId) : std::nullopt);
        if (i == 0) {
            first = stored;
        }
    }
    if (groups.size() == 1 && first) {
        return DerivedUploadLabel{first->label, first->source};
    }
    return std::nullopt;
}

} // namespace korvane
