#pragma once

#include "Concurrency/Task.h"
#include "KorvaneTransfer/hub/HubBatches.h"
#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/HubHalfStarts.h"
#include "KorvaneTransfer/hub/HubItemActions.h"
#include "KorvaneTransfer/hub/HubStartSequence.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/hub/UploadPreferencesSource.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What follows an add, a recheck or a change of the session: halves left stalled are nudged, and
// when nothing else is open and the session sent nothing new, its end is not announced and the
// user hears that nothing new was sent when its files were there already; then the start rule's
// step is carried out (announce the block, start the ready halves or the session, or ask for a
// decision). A failed automatic start is reported, never passed on. Touched only on the owner's
// executor.
class HubAfterChange {
public:
    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        std::shared_ptr<TransferVideoHalf> videos;
        std::shared_ptr<UploadPreferencesSource> preferences;
        HubBatches* batches = nullptr;
        HubItemActions* actions = nullptr;
        HubHalfStarts* halfStarts = nullptr;
        HubStartSequence* starts = nullptr;
        // The hub's wording (`TransferHubOptions::words`), for the title of a failed start.
        UploadWording words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The owner, held by each start of a half while it runs.
        virtual std::shared_ptr<void> holder() = 0;
        virtual bool isDisposed() const = 0;
        // The halves of the session, the photo half first.
        virtual std::vector<HubHalf> halves() = 0;
        virtual UploadQueueState mergedState() = 0;
        // Keeps the storage block this merged state projects; answers whether the block changed,
        // when the state is to be merged again with it.
        virtual bool keepProjectedBlock(const UploadQueueState& merged) = 0;
        virtual void phaseChanged(const UploadQueueState& state) = 0;
        // A notice with the state given, or the merged state when none.
        virtual void notify(UploadNotificationEvent event, std::optional<UploadQueueState> state) = 0;
        virtual void reportError(std::exception_ptr failure, const std::string& what) = 0;

    protected:
        ~Owner() = default;
    };

    HubAfterChange(Context context, Owner& owner);

    // `start` when the add asked for a start after its review.
    Async<void> follow(bool start);

    // Whether a half that is not stalled still has files open or cut off.
    static bool othersBusy(const std::vector<HubHalf>& halves, const std::vector<HubHalf>& stalled);

private:
    Async<void> startAutomatically(std::function<Async<void>()> operation);

    Context context_;
    Owner& owner_;
};

} // namespace korvane
