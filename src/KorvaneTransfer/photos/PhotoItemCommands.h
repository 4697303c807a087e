#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the user's commands on photos do to the tasks they name: which tasks a retry, a resume,
// an interruption and the two clears take, and what each leaves on a task. Stopping a transfer
// under way is the transfer slots' part.
struct PhotoItemCommands {
    using IsRunning = std::function<bool(const std::string&)>;

    // A long removal lets other work run between chunks of this many tasks.
    static constexpr std::size_t removalChunk = 25;

    // The account's task with the id; none when the id is another account's or not queued.
    static StoredUploadTask* find(PhotoTaskQueue& tasks, const std::string& id,
                                  const std::optional<std::string>& accountId);

    // Before a retry: reads the task's file again (its real path, size and modification time),
    // which must still be a regular file; throws when it is not (worded by `words`) or cannot be
    // read.
    static void refreshFile(StoredUploadTask& task, const UploadWording& words);
    // Cancelled by the user, `now`; `words` words it.
    static void cancel(StoredUploadTask& task, const std::string& now, const UploadWording& words);
    // Back in line for a retry, from its first byte and without its failure.
    static void requeue(StoredUploadTask& task);
    // Back in line for a resume, from its first byte; an interrupted one keeps why, until it is sent.
    static void resume(StoredUploadTask& task);
    // What an interruption takes: a task still to be sent or being sent.
    static bool isInterruptible(UploadItemStatus status);
    // Interrupted, with `message` for why.
    static void interrupt(StoredUploadTask& task, const std::string& message);

    struct Removal {
        UploadRemoveCounts counts;
        bool tried = false; // whether any task named was not being sent at first
    };
    // Takes the account's tasks among `ids` out of the queue, in chunks with `betweenChunks`
    // awaited between two, except those being sent: one uploading or running is counted active,
    // whether it was so at first or began between two chunks.
    static Async<Removal> removeMany(PhotoTaskQueue& tasks, std::vector<std::string> ids,
                                     std::optional<std::string> accountId, IsRunning isRunning,
                                     std::function<Async<void>()> betweenChunks);

    // Whether a retry of the one task leaves it as it is: one being sent, sent or skipped.
    static bool retryLeaves(UploadItemStatus status);
    // What retrying all the failed and clearing the failed take: the failed and the interrupted.
    static bool isFailed(UploadItemStatus status);
    // What clearing the finished takes: the sent, the cancelled and the skipped.
    static bool isFinished(UploadItemStatus status);
};

} // namespace korvane
