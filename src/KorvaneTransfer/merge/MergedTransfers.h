#pragma once

#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The photo and video halves of the queue joined into the one state every surface reads: the
// items of the current run of adds, counted and timed together, and apart from them the items of
// earlier adds, which the upload history groups.
struct MergedTransfers {
    UploadQueueState state; // the current add; the hub fills in the fields the merge leaves fixed
    // The merged items themselves, shared: a copy of each kept beside them was a second copy of
    // every item of a finished batch, for as long as the program ran.
    UploadItems earlier;

    bool operator==(const MergedTransfers&) const = default;

    struct Inputs {
        std::optional<std::string> runId;
        std::set<std::string> runBatchIds;
        std::set<std::string> missing;    // items whose local file is gone
        std::set<std::string> sentBefore; // photos this computer uploaded before
        // The error those photos are shown with, in the hub's wording.
        std::string sentBeforeError;
        std::set<std::string> hidden; // items the user removed from view

        bool operator==(const Inputs&) const = default;
    };

    // The merged items made last time, by where their half's item lay: a half shares the items
    // that did not change from one state to the next, and so does the merge, which then makes
    // again only the items that changed (or whose facts from the inputs did). Without it, every
    // merge made each item of a large batch afresh, several times per change.
    class Items {
    public:
        struct Made {
            std::shared_ptr<const UploadItem> source;
            // The source itself where the merge adds nothing to it.
            std::shared_ptr<const UploadItem> item;
            bool missing = false;
            bool sentBefore = false;
            bool current = false;
        };

    private:
        friend struct MergedTransfers;
        std::optional<std::string> runId_;
        std::vector<Made> made_[2]; // photo, video
        // What the last merge made of the halves' items alone, with the lists and inputs it was
        // made of: the halves asked about again (an emission and the checks after it each ask), or
        // a half's next state that holds the same list (its items did not change, only its phase
        // or its review), are merged without a look at every item.
        struct Part {
            UploadItems halves[2];
            Inputs inputs;
            UploadQueueState state; // the items, their counts and sizes
            UploadItems earlier;
        };
        std::optional<Part> part_;
    };

    static MergedTransfers merge(const UploadQueueState& photo, const UploadQueueState& video,
                                 const Inputs& inputs);
    // The same, reusing what `made` kept of the merge before, and keeping this one's there.
    static MergedTransfers merge(const UploadQueueState& photo, const UploadQueueState& video,
                                 const Inputs& inputs, Items& made);

    // One review progress out of both halves: the earlier stage wins whole; at one stage the
    // counts add up.
    static std::optional<UploadReviewProgress>
    combinedReview(const std::optional<UploadReviewProgress>& photo,
                   const std::optional<UploadReviewProgress>& video);

    // Stable, by the ISO-8601 text of `addedAt`.
    static UploadItems sortedByAddedAt(UploadItems items);
};

} // namespace korvane
