#pragma once

#include "Concurrency/Task.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/OperationChain.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <memory>

namespace korvane {

// A start the photo half refused for want of a check: the files are reviewed again and the
// storage checked once, in the chain's turn, then the start is tried again unless a block or the
// user's pause now stands; a half that still refuses fails with the storage text. A refusal met
// while that recheck runs is passed on, so a recheck never starts another. Touched only on the
// owner's executor.
class HubStartGuard {
public:
    using Operation = std::function<Async<void>()>;

    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        const HubConditions* conditions = nullptr;
        OperationChain* chain = nullptr;
        // The hub's wording (`TransferHubOptions::words`), for the refusal of a start.
        UploadWording words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // Reviews the session's ready files again.
        virtual Async<void> reviewReadyAgain() = 0;
        // Whether the merged state shows a block.
        virtual bool blocked() = 0;

    protected:
        ~Owner() = default;
    };

    HubStartGuard(Context context, Owner& owner);

    // Runs `operation`; after a refusal, rechecks (in the chain's turn, or in the caller's when
    // `inChain`) and runs `retry`.
    Async<void> run(Operation operation, Operation retry, bool inChain);
    bool rechecking() const { return rechecking_; }

private:
    Async<void> recheckThenRetry(Operation retry);

    Context context_;
    Owner& owner_;
    bool rechecking_ = false;
};

} // namespace korvane
