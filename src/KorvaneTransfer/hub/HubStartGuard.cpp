/*
 * Runs a start and, when it fails with a check refusal, reviews and rechecks once before the
 * retry. The rechecking flag spans both the recheck and the retry, and each way out clears it
 * before a failure is passed on.
 */
#include "KorvaneTransfer/hub/HubStartGuard.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <utility>

namespace korvane {

HubStartGuard::HubStartGuard(Context context, Owner& owner)
    : context_(std::move(context))
    , owner_(owner) {}

Async<void> HubStartGuard::run(Operation operation, Operation retry, bool inChain) {
    const auto failure = (co_await attempt(operation())).error();
    if (!failure) {
        co_return;
    }
    if (findError<CheckRefusal>(failure) == nullptr || rechecking_) {
        std::rethrow_exception(failure);
    }
    // A caller already in the chain uses its own turn; others take one, so the recheck does not
    // run beside chained work.
    if (inChain) {
        co_await recheckThenRetry(retry);
    } else {
        co_await context_.chain->run([this, retry]() -> Async<void> { co_await recheckThenRetry(retry); });
    }
}

Async<void> HubStartGuard::recheckThenRetry(Operation retry) {
    rechecking_ = true;
    const auto rechecked = co_await attempt([this]() -> Async<void> {
        co_await owner_.reviewReadyAgain();
        // The block is read after the review, which may have changed it; a blocked session skips
        // the storage recheck.
        if (co_await context_.photos->refusesStart() && !owner_.blocked()) {
            co_await context_.photos->recheckBatch();
        }
    }());
    if (!rechecked.ok()) {
        rechecking_ = false;
        rechecked.value();
    }
    if (!owner_.blocked() && !context_.conditions->pausedByUser) {
        auto refuses = co_await attempt(context_.photos->refusesStart());
        if (!refuses.ok()) {
            rechecking_ = false;
            refuses.value();
        }
        if (refuses.value()) {
            rechecking_ = false;
            throw UploadFailure(HubConditions::refusalText(UploadBlockReason::storage, context_.words),
                                UploadFailureCause::other);
        }
        const auto retried = co_await attempt(retry());
        rechecking_ = false;
        retried.value();
        co_return;
    }
    // With a block or the user's pause standing, the call ends normally without a start and
    // without an error.
    rechecking_ = false;
}

} // namespace korvane
