/*
 * Asks two questions in parallel tasks and gathers the results in one shared struct. Each task
 * writes its own fields of the answers, so those need no lock, while the flag raised from the
 * check's callback does. The answers are moved out only once the group has waited for both tasks.
 */
#include "KorvaneTransfer/video/VideoServiceAnswers.h"

#include "Concurrency/Locked.h"
#include "Concurrency/TaskGroup.h"

#include <algorithm>
#include <memory>

namespace korvane {

Async<VideoServiceAnswers> VideoServiceAnswers::ask(const VideoQueueDependencies& dependencies,
                                                    std::vector<VideoUploadIdentity> identities,
                                                    VideoQueueDependencies::Progress progress) {
    struct Shared {
        VideoServiceAnswers answers;
        Locked<bool> unavailable{false}; // raised from the check's own threads
    };
    auto shared = std::make_shared<Shared>();
    TaskGroup<void> group;
    group.spawn([find = dependencies.findExisting, reporting = dependencies.findExistingReportingUnavailable,
                 shared, identities = std::move(identities), progress]() -> Async<void> {
        // The reporting form is preferred because it alone can say that the check was unavailable;
        // with the plain one the flag stays false.
        if (reporting) {
            shared->answers.matches = co_await reporting(identities, progress, [shared] {
                shared->unavailable.withLock([](bool& flag) { flag = true; });
            });
        } else {
            shared->answers.matches = co_await find(identities, progress);
        }
    });
    group.spawn(
        [storage = dependencies.storage, remaining = dependencies.remainingStorage, shared]() -> Async<void> {
            VideoServiceAnswers& answers = shared->answers;
            if (storage) {
                answers.storage = co_await storage();
                if (answers.storage) {
                    // An account over its quota has no room rather than a negative amount: a quota
                    // of 100 with 120 used gives 0.
                    answers.remainingBytes =
                        std::max<std::int64_t>(answers.storage->quotaBytes - answers.storage->usedBytes, 0);
                }
            } else if (remaining) {
                // Asked only when there is no storage source at all; storage figures that come
                // back empty leave the remaining bytes unset instead of falling back to this.
                answers.remainingBytes = co_await remaining();
            }
        });
    co_await group.waitAll();
    shared->answers.duplicateCheckUnavailable = shared->unavailable.withLock([](bool& flag) { return flag; });
    co_return std::move(shared->answers);
}

} // namespace korvane
