#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/OnThreads.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

namespace korvane {

namespace {

// Fewer tasks than this are handed to the reads on the caller's thread alone.
constexpr std::size_t tasksPerThread = 8192;
constexpr std::size_t mostThreads = 8;

} // namespace

PhotoCaptureTimes::Reading PhotoCaptureTimes::begin(std::span<const StoredUploadTask* const> tasks,
                                                    Progress progress) {
    Reading reading;
    // What the reads are given, a copy of three texts a photo, is made in stretches side by side
    // for a large folder: one after another, 100,000 photos held the strand for 17 ms.
    reading.ids_.resize(tasks.size());
    std::vector<UploadIdentityInput> inputs(tasks.size());
    onStretches(tasks.size(), stretchCount(tasks.size(), tasksPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    for (std::size_t at = begin; at < end; ++at) {
                        reading.ids_[at] = tasks[at]->id();
                        inputs[at] = {tasks[at]->name(), tasks[at]->path()};
                    }
                });
    progress(0, int(tasks.size()));
    // The reads go on the workers' own executor, not the caller's strand: the strand is busy
    // queueing the tasks meanwhile, and each run of reads that came back would wait there for
    // it before the next began.
    auto read = [extractor = extractor_, concurrency = concurrency_, inputs = std::move(inputs),
                 progress =
                     std::move(progress)]() mutable -> Async<std::shared_ptr<UploadIdentityExtraction>> {
        if (!extractor) {
            throw UploadFailure("no capture-time reader", UploadFailureCause::other);
        }
        co_return std::make_shared<UploadIdentityExtraction>(
            co_await extractor->extract(std::move(inputs), concurrency, progress));
    };
    reading.work_ = spawn(WorkerPool::shared().executor(), std::move(read));
    return reading;
}

Async<std::optional<UploadNote>> PhotoCaptureTimes::finish(Reading reading, Find find, Progress progress) {
    const std::vector<std::string>& ids = reading.ids_;
    const int total = int(ids.size());
    auto extracted = co_await attempt(reading.work_);
    if (!extracted.ok()) {
        for (const auto& id : ids) {
            unread_.insert(id);
        }
        co_return UploadNote{.kind = UploadNoteKind::duplicateCheckUnavailable};
    }
    // The only holder now: its texts are taken over.
    UploadIdentityExtraction extraction = std::move(*extracted.value());
    std::vector<bool> unreadable(ids.size(), false);
    for (const std::size_t place : extraction.failedClientKeys) {
        if (place < unreadable.size()) {
            unreadable[place] = true;
        }
    }
    for (std::size_t at = 0; at < ids.size(); ++at) {
        std::optional<std::string> captured;
        if (at < extraction.capturedAt.size() && !extraction.capturedAt[at].empty()) {
            captured = std::move(extraction.capturedAt[at]);
        }
        if (auto* found = find(ids[at])) {
            found->setCapturedAt(std::move(captured));
        }
        if (unreadable[at]) {
            unread_.insert(ids[at]);
        } else if (!unread_.empty()) {
            unread_.erase(ids[at]);
        }
    }
    progress(total, total);
    if (!extraction.failedClientKeys.empty()) {
        co_return UploadNote{.kind = UploadNoteKind::metadataUnreadable};
    }
    co_return std::nullopt;
}

} // namespace korvane
