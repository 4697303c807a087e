#pragma once

#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/HubHalfStarts.h"
#include "KorvaneTransfer/hub/HubIntakeReview.h"
#include "KorvaneTransfer/hub/HubItemFiles.h"
#include "KorvaneTransfer/hub/HubRemoval.h"
#include "KorvaneTransfer/hub/HubStartGuard.h"
#include "KorvaneTransfer/hub/HubStartSequence.h"
#include "KorvaneTransfer/hub/OperationChain.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The user's commands on entries, carried out: cancel, upload again (one, or every failed one),
// remove, discard the ready ones, add ended ones again, and show a file in its folder. An entry
// of its half's current batch is retried by the half; an older one is added again as a review of
// the session. An entry whose file is gone is marked missing and the command fails with its
// name; the marks are kept here. After a removal the halves left stalled are nudged. The nudges
// are tasks of its own; `shutdown` cancels and awaits them. Touched only on the owner's executor.
class HubItemActions {
public:
    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        std::shared_ptr<TransferVideoHalf> videos;
        std::shared_ptr<UploadLabelsStore> labels;
        HubConditions* conditions = nullptr;
        OperationChain* chain = nullptr;
        HubItemFiles* files = nullptr;
        HubRemoval* removal = nullptr;
        HubHalfStarts* halfStarts = nullptr;
        HubStartGuard* startGuard = nullptr;
        HubStartSequence* starts = nullptr;
        HubIntakeReview* intake = nullptr;
        // The hub's wording (`TransferHubOptions::words`): why a file that went cannot be sent
        // or shown.
        UploadWording words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The owner, held by each nudge while it runs.
        virtual std::shared_ptr<void> holder() = 0;
        virtual HubItemLists items() = 0;
        // The halves of the session, the photo half first.
        virtual std::vector<HubHalf> halves() = 0;
        // Lets the end of the session's batch be announced again.
        virtual void armSession() = 0;
        virtual void showItemInFolder(const std::string& path) = 0;
        // After entries left: the storage block is worked out again, and the session's labels go
        // when it has no entry left.
        virtual void refreshBlock() = 0;
        virtual void dropBatchLabels() = 0;
        // The storage block is checked again in the chain's turn.
        virtual void recheckStorage() = 0;
        // Asks for the merged state to be published.
        virtual void changed() = 0;

    protected:
        ~Owner() = default;
    };

    HubItemActions(Executor& executor, Context context, Owner& owner);

    Async<void> cancel(std::string id);
    Async<void> retry(std::string id);
    Async<void> retryFailed();
    Async<void> remove(std::string id);
    Async<void> discardReady(std::optional<UploadMediaKind> kind);
    // The ended entries among `ids` added again, in the chain's turn.
    Async<void> requeue(std::vector<std::string> ids);
    Async<void> reveal(std::string id);
    // Starts or resumes the halves so that a stalled one moves on; what came of it shows in
    // their states.
    Async<void> nudge(std::vector<HubHalf> halves);
    bool isStalled(const HubHalf& half) const;
    Async<void> shutdown();

    // The entries whose file is gone.
    const std::set<std::string>& missing() const { return missing_; }
    // Drops the marks of entries no longer in either half (`present`).
    void keepOnly(const std::set<std::string>& present);

private:
    Async<void> readd(std::vector<std::string> ids);
    Async<void> nudgeStalled();
    void markMissing(const std::string& id);
    std::optional<UploadItem> findItem(const std::string& id);

    Executor& executor_;
    Context context_;
    Owner& owner_;
    TaskScope work_;
    std::set<std::string> missing_;
};

} // namespace korvane
