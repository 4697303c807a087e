/*
 * Builds the queue's dependencies from either of two sets of callables. The simpler set is stored
 * as given, leaving `storage` and `findExistingReportingUnavailable` unset. The richer one also
 * derives `findExisting` and `remainingStorage`, so callers of those two work with both.
 */
#include "KorvaneTransfer/video/VideoQueueDependencies.h"

#include <algorithm>

namespace korvane {

VideoQueueDependencies::VideoQueueDependencies(Account account, Probe probe, Transfer transfer,
                                               FindExisting findExisting, RemainingStorage remainingStorage,
                                               UploadWording words)
    : account(std::move(account))
    , probe(std::move(probe))
    , transfer(std::move(transfer))
    , findExisting(std::move(findExisting))
    , remainingStorage(std::move(remainingStorage))
    , words(std::move(words)) {}

VideoQueueDependencies::VideoQueueDependencies(Account account, Probe probe, Transfer transfer,
                                               FindExistingReportingUnavailable reporting, Storage storage,
                                               UploadWording words)
    : account(std::move(account))
    , probe(std::move(probe))
    , transfer(std::move(transfer))
    , findExistingReportingUnavailable(std::move(reporting))
    , storage(std::move(storage))
    , words(std::move(words)) {
    // Captures a copy of the callable, not `this`, so the adapter stays valid when the struct is
    // copied or moved.
    findExisting = [find = findExistingReportingUnavailable](std::vector<VideoUploadIdentity> identities,
                                                             Progress progress) {
        return find(std::move(identities), std::move(progress), [] {});
    };
    // `this->` matters: the parameter of the same name has already been moved from.
    remainingStorage = [figures = this->storage]() -> Async<std::optional<std::int64_t>> {
        const std::optional<UploadStorage> storage = co_await figures();
        if (!storage) {
            co_return std::nullopt;
        }
        // Usage over the quota counts as nothing left: quota 100 and used 120 give 0, not -20.
        co_return std::max<std::int64_t>(storage->quotaBytes - storage->usedBytes, 0);
    };
}

} // namespace korvane
