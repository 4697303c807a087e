#include "KorvaneTransfer/photos/PhotoQueueFile.h"

#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/FreedMemory.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"

#include <utility>

namespace korvane {

using enum UploadItemStatus;

namespace {

// A queue whose saves leave enough freed memory behind to be worth returning to the system.
constexpr std::size_t largeQueue = 10'000;

} // namespace

Async<PortableUploadState> PhotoQueueFile::read(const UploadStateStore& store) {
    bool lockLeft = false;
    PortableUploadState stored;
    try {
        stored = co_await store.read();
    } catch (const ProperLockfile::LockedError&) {
        lockLeft = true;
    }
    // A process killed while saving leaves the state file's lock behind for 30 s. The file is
    // whole all the same, and a start must not come up without its queue.
    if (lockLeft) {
        stored = co_await store.readWithoutLock();
    }
    co_return stored;
}

Async<PhotoSaveScheduler::Outcome> PhotoQueueFile::save(const UploadStateStore& store,
                                                        const PhotoTaskQueue& tasks, Stamp stamp,
                                                        KorvaneLogger& logger) {
    using Outcome = PhotoSaveScheduler::Outcome;
    std::exception_ptr failure;
    try {
        // The body runs on the strand, under the file's lock, and the queue as it is then is
        // written out from there task by task: a copy of a large queue, and its whole text, cost
        // hundreds of megabytes at the end of a review of a large folder.
        co_await store.save(
            [&tasks, &stamp](PortableUploadState& state) -> std::span<const StoredUploadTask> {
                // Every queued id is known: what is not was added by another process meanwhile, and
                // is written after this process's queue.
                std::erase_if(state.tasks, [&tasks](const StoredUploadTask& stored) {
                    return tasks.inKnownIDs(stored.textView("id"));
                });
                stamp(state);
                return tasks.tasks();
            },
            [&tasks](std::string_view id) { return tasks.inKnownIDs(id); });
    } catch (...) {
        // Kept and handled below: a cancelled save goes on as one, any other failure is logged.
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure)) {
        std::rethrow_exception(failure);
    }
    if (!failure) {
        // What the save read of a large queue, and the copies the review or batch before it
        // made, are freed by now, but the allocator keeps their pages: a review of 100,000
        // photos left the process hundreds of megabytes above what it holds. Hand them back.
        if (tasks.size() >= largeQueue) {
            co_await WorkerPool::shared().run([] { releaseFreedMemory(); });
        }
        co_return Outcome::saved;
    }
    logger.warn("could not save the upload queue",
                {{"event", "upload.persist_failed"}, {"err", uploadErrorMessage(failure, "persist failed")}});
    // A lock left by a process that died while saving is taken over once it is 30 s old. The
    // last change of a batch may fall before that, so a save the lock kept out is tried again.
    co_return findError<ProperLockfile::LockedError>(failure) != nullptr ? Outcome::keptOut : Outcome::failed;
}

void PhotoQueueFile::pruneHistory(PhotoTaskQueue& tasks, std::chrono::system_clock::time_point now) {
    const double cutoff =
        std::chrono::duration<double, std::milli>(now.time_since_epoch()).count() - 2'592'000'000.0;
    tasks.removeIf([&](const StoredUploadTask& task) {
        const auto status = task.status();
        if (status != success && status != cancelled && status != skipped) {
            return false;
        }
        const auto finished = task.finishedAt();
        const auto at = parseISO8601Date(finished ? *finished : task.addedAt());
        return at && std::chrono::duration<double, std::milli>(at->time_since_epoch()).count() < cutoff;
    });
}

} // namespace korvane
