#pragma once

#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/TransferHalves.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// Runs one operation on each half of the session at the same time (a start, a resume, a retry)
// and makes one outcome of the two: a refusal of the photo half's start for want of a check is
// passed on as a `CheckRefusal` whichever half failed first, any other failure goes to the
// owner's stop rules. The halves' operations are tasks of its own; `shutdown` cancels and awaits
// them. Touched only on the owner's executor.
class HubHalfStarts {
public:
    using HalfOperation = std::function<Async<void>()>;
    // The operation for one half of the session, given its state; none leaves the half alone.
    using MakeHalfOperation =
        std::function<std::optional<HalfOperation>(UploadMediaKind, const UploadQueueState&)>;

    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The halves of the session, the photo half first.
        virtual std::vector<HubHalf> halves() = 0;
        // Asks for the merged state to be published.
        virtual void changed() = 0;
        // The owner's stop rules for a failure that is no refusal.
        virtual Async<void> halfFailed(std::exception_ptr failure) = 0;

    protected:
        ~Owner() = default;
    };

    HubHalfStarts(Executor& executor, Context context, Owner& owner);

    Async<void> onBoth(MakeHalfOperation makeOperation);
    // Runs the photo half's operation; its failure becomes a `CheckRefusal` when the half refuses
    // to start.
    Async<void> startIfReady(HalfOperation operation);
    Async<void> shutdown();

    // The failure passed on as it is: the first refusal among them; none when there is none.
    static std::exception_ptr refusalAmong(const std::vector<std::exception_ptr>& failures);

private:
    Executor& executor_;
    Context context_;
    Owner& owner_;
    TaskScope work_;
};

} // namespace korvane
