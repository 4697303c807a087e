/*
 * Sorts an add's files and matches them against earlier entries by local path, keeping no state of
 * its own. The caller carries results from step to step: it looks up the paths of what
 * `replaceable` returns and passes them to `replacement`, and after the review does the same with
 * `freshSkips` and `confirmedPhotos` for `sentBefore`.
 */
#include "KorvaneTransfer/hub/HubIntake.h"

#include "KorvaneTransfer/hub/HubItemFiles.h"

namespace korvane {

HubIntake::Handed HubIntake::hand(UploadInputs inputs) {
    Handed handed;
    handed.videoPaths = std::move(inputs.videoPaths);
    // Two photos and three sidecars give two photo paths and a count of 3; three sidecars alone
    // give three photo paths and a count of 0. The videos have been moved already, so the test
    // reads them from `handed`.
    if (!inputs.photoPaths.empty() || !handed.videoPaths.empty()) {
        handed.photoPaths = std::move(inputs.photoPaths);
        handed.ignoredSidecars = static_cast<int>(inputs.sidecarPaths.size());
    } else {
        handed.photoPaths = std::move(inputs.sidecarPaths);
    }
    return handed;
}

bool HubIntake::isEnded(UploadItemStatus status) {
    // Success and skipped do not count as ended here, so `replaceable` needs its own conditions
    // for sent photos.
    return status == UploadItemStatus::failed || status == UploadItemStatus::cancelled ||
           status == UploadItemStatus::interrupted;
}

std::vector<UploadItem> HubIntake::replaceable(const std::vector<UploadItem>& session,
                                               const std::vector<UploadItem>& others,
                                               const std::vector<UploadItem>& hidden) {
    std::vector<UploadItem> candidates;
    for (const auto& item : session) {
        if (isEnded(item.status) || (item.kind == UploadMediaKind::photo && item.unconfirmed)) {
            candidates.push_back(item);
        }
    }
    for (const auto& item : others) {
        if (isEnded(item.status) || (item.kind == UploadMediaKind::photo &&
                                     (item.unconfirmed || (item.status == UploadItemStatus::success &&
                                                           item.ack == UploadAck::transfer)))) {
            candidates.push_back(item);
        }
    }
    for (const auto& item : hidden) {
        // Unlike in the lists above, the kind and the outcome do not matter here. The lists are
        // not checked against each other, so an entry found in two of them is returned twice.
        if (item.status != UploadItemStatus::uploading) {
            candidates.push_back(item);
        }
    }
    return candidates;
}

HubIntake::Replacement HubIntake::replacement(const std::vector<UploadItem>& candidates,
                                              const std::map<std::string, std::string>& local,
                                              const std::set<std::string>& paths,
                                              const std::set<std::string>& photoPaths) {
    Replacement result;
    for (const auto& item : candidates) {
        auto found = local.find(item.id);
        if (found == local.end() || paths.count(found->second) == 0) {
            continue;
        }
        // With a.jpg handed as a photo and b.mov as a video, a photo entry of a.jpg yields its id
        // in `handedPhotos`, and an entry of b.mov goes whole into `removed`. An entry of c.jpg,
        // not in the add, was passed over above.
        if (!HubItemFiles::isVideoId(item.id) && photoPaths.count(found->second) > 0) {
            result.handedPhotos.push_back(item.id);
        } else {
            result.removed.push_back(item);
        }
    }
    return result;
}

std::vector<UploadItem> HubIntake::freshSkips(const std::vector<UploadItem>& session,
                                              const std::set<std::string>& knownIds) {
    std::vector<UploadItem> fresh;
    for (const auto& item : session) {
        if (isFreshSkip(item, knownIds)) {
            fresh.push_back(item);
        }
    }
    return fresh;
}

bool HubIntake::isFreshSkip(const UploadItem& item, const std::set<std::string>& knownIds) {
    // `knownIds` has to be gathered before the photo half prepares the add; taken later, it would
    // hold the new skips too and none would count as fresh.
    return item.kind == UploadMediaKind::photo && item.status == UploadItemStatus::skipped &&
           item.skipReason == UploadSkipReason::queued && knownIds.count(item.id) == 0;
}

std::vector<UploadItem> HubIntake::confirmedPhotos(const std::vector<UploadItem>& others,
                                                   const std::vector<UploadItem>& hidden) {
    std::vector<UploadItem> known;
    for (const auto* list : {&others, &hidden}) {
        for (const auto& item : *list) {
            if (item.kind == UploadMediaKind::photo && item.status == UploadItemStatus::success &&
                item.ack != UploadAck::transfer && !item.unconfirmed) {
                known.push_back(item);
            }
        }
    }
    return known;
}

std::vector<std::string> HubIntake::sentBefore(const std::vector<UploadItem>& fresh,
                                               const std::vector<UploadItem>& confirmed,
                                               const std::map<std::string, std::string>& local) {
    std::set<std::string> knownPaths;
    for (const auto& item : confirmed) {
        // Empty paths stay out of the set, else a fresh skip with an empty path would match a
        // confirmed photo that has none either.
        if (auto found = local.find(item.id); found != local.end() && !found->second.empty()) {
            knownPaths.insert(found->second);
        }
    }
    std::vector<std::string> ids;
    for (const auto& item : fresh) {
        // A fresh skip p9 and a confirmed p2 that both lie at /a.jpg give p9. Two fresh skips of
        // that file are both returned, in the order of `fresh`.
        if (auto found = local.find(item.id); found != local.end() && knownPaths.count(found->second) > 0) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

} // namespace korvane
