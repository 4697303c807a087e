/*
 * Runs a photo and a video operation side by side and folds their results into one outcome.
 * `onBoth` asks for at most one operation per media kind, waits for both tasks, tells the owner of
 * the change, and only then throws a refusal or hands one failure to `halfFailed`. The photo
 * operation alone goes through `startIfReady`, where a failure can become a `CheckRefusal`.
 */
#include "KorvaneTransfer/hub/HubHalfStarts.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"

#include <utility>

namespace korvane {

HubHalfStarts::HubHalfStarts(Executor& executor, Context context, Owner& owner)
    : executor_(executor)
    , context_(std::move(context))
    , owner_(owner) {}

std::exception_ptr HubHalfStarts::refusalAmong(const std::vector<std::exception_ptr>& failures) {
    for (const auto& failure : failures) {
        if (findError<CheckRefusal>(failure) != nullptr) {
            return failure;
        }
    }
    return nullptr;
}

Async<void> HubHalfStarts::onBoth(MakeHalfOperation makeOperation) {
    std::optional<HalfOperation> photo;
    std::optional<HalfOperation> video;
    for (const auto& half : owner_.halves()) {
        if (half.queue == UploadMediaKind::photo && !photo) {
            photo = makeOperation(UploadMediaKind::photo, half.state());
            if (!photo) {
                // An empty function marks the kind as asked: a later half of the same kind is
                // passed over, and the spawn below finds nothing to call.
                photo = HalfOperation();
            }
        } else if (half.queue == UploadMediaKind::video && !video) {
            video = makeOperation(UploadMediaKind::video, half.state());
            if (!video) {
                video = HalfOperation();
            }
        }
    }
    Task<void> photoChild;
    Task<void> videoChild;
    if (photo && *photo) {
        photoChild =
            work_.spawn(executor_, [this, op = *photo]() -> Async<void> { co_await startIfReady(op); });
    }
    if (video && *video) {
        videoChild = work_.spawn(executor_, [op = *video]() -> Async<void> { co_await op(); });
    }
    std::vector<std::exception_ptr> failures;
    for (auto* child : {&photoChild, &videoChild}) {
        if (!*child) {
            continue;
        }
        // `attempt` holds a failure back so that the other half is still awaited. The photo task
        // comes first, so its failure is at the front when both fail.
        if (auto finished = co_await attempt(*child); !finished.ok()) {
            failures.push_back(finished.error());
        }
    }
    owner_.changed();
    if (failures.empty()) {
        co_return;
    }
    if (auto refusal = refusalAmong(failures)) {
        std::rethrow_exception(refusal);
    }
    co_await owner_.halfFailed(failures.front());
}

Async<void> HubHalfStarts::startIfReady(HalfOperation operation) {
    const auto failure = (co_await attempt(operation())).error();
    if (!failure) {
        co_return;
    }
    // Asked only once the operation has failed, so a start that succeeds is never turned into a
    // refusal.
    if (co_await context_.photos->refusesStart()) {
        throw CheckRefusal(failure);
    }
    std::rethrow_exception(failure);
}

Async<void> HubHalfStarts::shutdown() {
    co_await work_.shutdown();
}

} // namespace korvane
