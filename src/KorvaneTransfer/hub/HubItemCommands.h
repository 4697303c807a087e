#pragma once

#include "KorvaneTransfer/history/DerivedUploadLabel.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// Which entries the user's commands on items touch: uploading the failed ones again, discarding
// the ready ones, adding ended ones again. The hub carries them out; these rules decide on the
// session's entries alone.
struct HubItemCommands {
    // What "upload the failed again" does: entries of their half's current batch are retried by
    // the half (the kinds answered), older ones are added again (their ids).
    struct RetrySplit {
        std::set<UploadMediaKind> current;
        std::vector<std::string> older;

        bool operator==(const RetrySplit&) const = default;
    };
    static RetrySplit retrySplit(const std::vector<UploadItem>& session, const UploadQueueState& photo,
                                 const UploadQueueState& video);

    // The entries a discard of the ready ones (of one kind, or of both) removes: the whole
    // session when nothing else than them, cancelled and skipped ones would be left, else the
    // ready ones alone; none when nothing is ready.
    static std::vector<UploadItem> discarded(const std::vector<UploadItem>& session,
                                             std::optional<UploadMediaKind> kind);

    // The entries among `ids` that can be added again: ended ones, and photos not confirmed.
    static std::vector<UploadItem> requeueable(const std::vector<UploadItem>& session,
                                               const std::vector<UploadItem>& others,
                                               const std::set<std::string>& ids);

    // The label entries added again keep: the one of their group when they all come from one
    // group that has a label; none otherwise.
    static std::optional<DerivedUploadLabel> sharedLabel(const std::vector<UploadItem>& entries,
                                                         const UploadLabelsStore& labels);
};

} // namespace korvane
