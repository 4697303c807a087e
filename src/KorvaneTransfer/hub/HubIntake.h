#pragma once

#include "KorvaneTransfer/inputs/UploadInputs.h"
#include "KorvaneTransfer/model/UploadItem.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The rules of an add: what the halves are handed of the collected files, which earlier entries
// of the same files it takes the place of, and which of its photos were sent before.
struct HubIntake {
    struct Handed {
        std::vector<std::string> photoPaths;
        std::vector<std::string> videoPaths;
        int ignoredSidecars = 0;
    };
    // Sidecars beside photos or videos are ignored and counted; an add of nothing but sidecars
    // hands them to the photo half, which refuses them with its own words. The lists are taken
    // over, not copied: a large folder's are one path per file.
    static Handed hand(UploadInputs inputs);

    static bool isEnded(UploadItemStatus status);
    // The earlier entries an add of the same files may replace: ended or unconfirmed ones of the
    // session; of earlier batches also photos only the transfer acknowledged; every hidden one
    // not sending.
    static std::vector<UploadItem> replaceable(const std::vector<UploadItem>& session,
                                               const std::vector<UploadItem>& others,
                                               const std::vector<UploadItem>& hidden);
    struct Replacement {
        std::vector<UploadItem> removed;       // go now
        std::vector<std::string> handedPhotos; // go once the photo half has queued the file again
    };
    // Of the candidates whose file (`local`, by id) is among the added `paths`: a photo handed to
    // the photo half again keeps its entry until the half's review has queued it again, since the
    // ledger may skip it as sent from this computer and then the entry is all the history holds of
    // it; every other one goes now.
    static Replacement replacement(const std::vector<UploadItem>& candidates,
                                   const std::map<std::string, std::string>& local,
                                   const std::set<std::string>& paths,
                                   const std::set<std::string>& photoPaths);

    // The session's photos the photo half skipped as already queued that were not there before
    // the add (`knownIds`).
    static std::vector<UploadItem> freshSkips(const std::vector<UploadItem>& session,
                                              const std::set<std::string>& knownIds);
    // Whether the entry is such a photo, wherever it is listed.
    static bool isFreshSkip(const UploadItem& item, const std::set<std::string>& knownIds);
    // Photos of earlier batches the library confirmed.
    static std::vector<UploadItem> confirmedPhotos(const std::vector<UploadItem>& others,
                                                   const std::vector<UploadItem>& hidden);
    // The fresh skips whose file is the file of a confirmed photo: sent before, not queued twice.
    static std::vector<std::string> sentBefore(const std::vector<UploadItem>& fresh,
                                               const std::vector<UploadItem>& confirmed,
                                               const std::map<std::string, std::string>& local);
};

} // namespace korvane
