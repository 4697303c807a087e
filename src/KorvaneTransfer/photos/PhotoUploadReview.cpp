// Adding photos to the queue and reviewing the batch before anything is sent.
#include "Concurrency/Attempt.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "KorvaneTransfer/scanning/FolderScan.h"
#include "KorvaneTransfer/scanning/ScannedTask.h"
#include "KorvaneTransfer/support/UploadFormat.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <unistd.h>

namespace korvane {

using enum UploadItemStatus;

namespace {

// The entries one given path stands for. Blocking: runs on a worker.
std::vector<ScanEntry> entriesOf(const std::string& path) {
    // The result has at least one entry for a missing path, a link, a plain file or another kind
    // of path. For a folder, collectFolderEntries alone decides what is added.
    std::vector<ScanEntry> entries;
    POSIX::FileStatus status;
    try {
        status = POSIX::fileStatus(path, false);
    } catch (const POSIXFailure&) {
        // A failed status call becomes an entry carrying a reason instead of an exception, so one
        // bad path does not stop the listing of the others given with it.
        entries.push_back({path, "The selected path no longer exists"});
        return entries;
    }
    // A refused path still yields an entry, and its text says why. std::nullopt marks a regular
    // file with no objection so far, which scannedTask goes on to examine.
    if (status.isSymbolicLink)
        entries.push_back({path, "Symbolic links are not uploaded"});
    else if (status.isDirectory)
        collectFolderEntries(path, entries);
    else if (status.isRegularFile)
        entries.push_back({path, std::nullopt});
    else
        entries.push_back({path, "This path is not a regular file or folder"});
    return entries;
}

// Classifies entries[begin, end) into `made`, one after another on a worker.
Async<void> examineStretch(const std::vector<ScanEntry>& entries, std::vector<StoredUploadTask>& made,
                           std::size_t begin, std::size_t end, std::string batchId, std::string accountId,
                           std::function<void()> tick) {
    // The lambda captures by reference, which holds because this coroutine stays suspended, with
    // its parameters alive, until the run ends. The caller must keep `entries` and `made` alive
    // just as long. `made` is assigned once, with the finished stretch.
    made = co_await WorkerPool::shared().run([&] {
        std::vector<StoredUploadTask> out;
        out.reserve(end - begin);
        // One ResolvedFolders serves the whole stretch and is not shared with the other stretches,
        // so the workers need no lock around it.
        ResolvedFolders folders;
        for (std::size_t i = begin; i < end; ++i) {
            out.push_back(scannedTask(entries[i], batchId, accountId, folders));
            // The tick may be empty. When set, it runs on the worker, and several stretches can
            // call it at the same time, so it must tolerate concurrent calls.
            if (tick)
                tick();
        }
        return out;
    });
}

} // namespace

// The ids in `replacing` become a set, so a repeated id counts once. The work itself is enqueue,
// run through isolated() because it changes the manager's queue and phase.
Async<UploadQueueState> PhotoUploadManager::prepare(std::vector<std::string> paths,
                                                    std::vector<std::string> replacing) {
    return isolated(&PhotoUploadManager::enqueue, std::move(paths),
                    std::set<std::string>(replacing.begin(), replacing.end()));
}

// With nothing to replace, the set-aside list in enqueue stays empty and dropReplaced returns at
// once.
Async<UploadQueueState> PhotoUploadManager::prepare(std::vector<std::string> paths) {
    return prepare(std::move(paths), {});
}

// Works in two steps on the pool: list the entries of the given paths, then classify them in
// parallel stretches. The reference parameters are used across suspensions, so the caller has to
// keep them alive until this completes, as enqueue does by awaiting it.
Async<std::vector<StoredUploadTask>> PhotoUploadManager::tasksForPaths(const std::vector<std::string>& given,
                                                                       const std::string& batchId,
                                                                       const std::string& accountId,
                                                                       std::function<void()> tick) {
    // The paths are listed in one go on a worker: a hop per path made a folder handed over as its
    // files pay a round trip to the pool for every one of them.
    auto entries =
        co_await WorkerPool::shared().run([&given, base = POSIX::currentDirectory().value_or("/")] {
            std::vector<ScanEntry> entries;
            for (const auto& each : given) {
                // `base` was read once, when the lambda was made, so relative paths of one add
                // resolve against the same folder. It falls back to "/" when the current directory
                // cannot be read.
                const std::string path = standardizePath(each, base);
                // A path with a hidden component is dropped without an entry, so no task appears
                // for it, unlike a link or a missing file, which show up with a reason.
                if (hasHiddenComponent(path))
                    continue;
                auto found = entriesOf(path);
                if (entries.empty())
                    entries = std::move(found);
                else
                    std::move(found.begin(), found.end(), std::back_inserter(entries));
            }
            return entries;
        });
    // At most scanConcurrency entries are examined at once: as many runs on the pool, each over
    // its own stretch of the entries, so the tasks come out in the order of the entries.
    const std::size_t width = std::min<std::size_t>(std::size_t(options_.scanConcurrency), entries.size());
    std::vector<std::vector<StoredUploadTask>> stretches(width);
    if (width > 0) {
        // Rounds up so that the stretches cover the whole list: 10 entries over 4 runs give a
        // length of 3, and the ranges 0-3, 3-6, 6-9 and 9-10.
        const std::size_t length = (entries.size() + width - 1) / width;
        TaskGroup<void> group;
        for (std::size_t part = 0; part < width; ++part) {
            // Rounding up can use up the entries before the last part. With 5 entries over 4 runs
            // the length is 2, and part 3 would begin at 6; the clamp makes it the empty range
            // 5-5.
            const std::size_t begin = std::min(entries.size(), part * length);
            const std::size_t end = std::min(entries.size(), begin + length);
            // The loop values are captured by copy because they change or end before the run does.
            // `stretches` already has its final size, so the element each run writes to does not
            // move, and no two runs share one.
            group.spawn([&entries, &stretches, part, begin, end, &batchId, &accountId, &tick] {
                return examineStretch(entries, stretches[part], begin, end, batchId, accountId, tick);
            });
        }
        // The stretches may be read only after this wait. It also keeps the locals captured by
        // reference alive for as long as the runs use them.
        co_await group.waitAll();
    }
    std::vector<StoredUploadTask> tasks;
    tasks.reserve(entries.size());
    for (auto& stretch : stretches)
        std::move(stretch.begin(), stretch.end(), std::back_inserter(tasks));
    co_return tasks;
}

// Runs one add from scan to review. The checks go in a fixed order: same path, ledger, capture
// times, ledger again, same name and capture time, then the service. Later steps use the statuses
// and capture times that earlier ones left on the tasks, so moving a step changes which files are
// skipped.
Async<UploadQueueState> PhotoUploadManager::enqueue(std::vector<std::string> paths,
                                                    std::set<std::string> replacing) {
    const auto account = co_await requireAccountToManage();
    currentAccountId_ = account.id;
    // The entries this add replaces wait aside until the review has said whether their files go
    // again; one being sent is not replaced.
    std::set<std::string> setAside;
    for (const auto& task : tasks_)
        if (replacing.contains(task.id()) && task.accountId() == account.id && task.status() != uploading &&
            !transfers_.isRunning(task.id()))
            setAside.insert(task.id());
    // With no open task left besides those set aside, this add begins a new batch and clears the
    // leftovers of the old one. Otherwise the current batch id is kept and the new files join the
    // batch in progress.
    if (!hasOpenTasks(account.id, setAside)) {
        currentBatchId_ = Crypto::randomUUID();
        phase_ = UploadPhase::idle;
        paused_ = false;
        message_.reset();
        reviewBlocked_ = false;
        rate_.samples.clear();
        unconfirmedIds_.clear();
    }
    reviewing_ = true;
    message_.reset();
    reviewBlocked_ = false;
    publishSnapshot();
    saves_.schedule();
    reviewReporter_->report(UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt});

    // Copied because the member could change while this coroutine is suspended, and the tasks of
    // one add must carry the same batch id.
    const std::string batchId = *currentBatchId_;
    auto counter = std::make_shared<ScanCounter>();
    auto tick = scanTick(counter, reviewReporter_);
    auto added = co_await tasksForPaths(paths, batchId, account.id, tick);

    // Collected after the scan, so it reflects the queue as it is now. Entries set aside are left
    // out; otherwise the new task for a file would be refused as a duplicate of the entry it is
    // meant to replace.
    std::set<std::string> queuedPaths;
    for (const auto& task : tasks_)
        if (task.accountId() == account.id && !excludedStatuses().contains(task.status()) &&
            !setAside.contains(task.id()))
            queuedPaths.insert(task.canonicalPath());
    for (auto& task : added) {
        if (task.status() != ready)
            continue;
        // insert() reports false when the path is already there, which covers the queue and this
        // add alike. If one file is given twice, the first task stays ready and claims the path,
        // and the second is skipped.
        if (!queuedPaths.insert(task.canonicalPath()).second) {
            task.setStatus(skipped);
            task.setError("This file is already in the upload queue.");
            task.setFinishedAt(now());
        }
    }
    std::vector<std::string> addedIds;
    for (auto& task : added) {
        // The id has to be read before the task is moved into the queue. From here on the tasks
        // are reached by id through task(), not through `added`.
        addedIds.push_back(task.id());
        tasks_.add(std::move(task));
    }
    if (!addedIds.empty())
        publishSnapshot();

    int alreadyUploaded = 0;
    std::set<std::string> ledgerCaptured;
    const auto scope = co_await openLedger(account.id);
    if (scope) {
        auto [count, filled] = co_await ledgerLookup(addedIds, *scope);
        alreadyUploaded += count;
        ledgerCaptured = std::move(filled);
    }
    // Files whose capture time the ledger filled in are not read again, and neither are those no
    // longer ready, so the metadata pass covers just the rest.
    std::vector<std::string> toRead;
    for (const auto& id : addedIds)
        if (auto* found = task(id); found && found->status() == ready && !ledgerCaptured.contains(id))
            toRead.push_back(id);
    if (auto note = co_await readCaptureTimes(toRead))
        message_ = note;
    // This second ledger pass runs once the capture times just read are on the tasks. Its matches
    // count as already uploaded and are handed to the ledger writer.
    if (scope) {
        auto records = co_await ledgerMatch(addedIds, *scope);
        alreadyUploaded += int(records.size());
        ledgerWriter_.add(std::move(records));
    }
    skipQueuedDuplicates(setAside);

    if (dependencies_.preflight) {
        // The service is asked about the ready tasks of the whole account, not just those of this
        // add, so files waiting from an earlier add are checked again.
        std::vector<std::string> readyIds;
        for (const StoredUploadTask& task : accountTasks())
            if (task.status() == ready)
                readyIds.push_back(task.id());
        std::exception_ptr failure;
        PreflightOutcome outcome;
        // attempt() turns a throw into a result, so the queue, message and listeners can be
        // brought up to date before the failure is passed on to the caller.
        auto outcomeResult = co_await attempt(applyPreflight(account, readyIds, setAside));
        failure = outcomeResult.error();
        if (outcomeResult.ok())
            outcome = std::move(outcomeResult).value();
        if (failure) {
            // The files stay queued behind the failed check: the entries they replace go.
            dropReplaced(setAside, addedIds);
            message_ = uploadErrorMessage(failure, "Unable to prepare this upload");
            // While this flag is set, startBody refuses to start and throws with message_ as its
            // text, so the message has to be set along with it.
            reviewBlocked_ = true;
            reviewing_ = false;
            publishSnapshot();
            saves_.schedule();
            reviewReporter_->report(std::nullopt);
            std::rethrow_exception(failure);
        }
        // A note, such as too little storage, blocks the start as a failure does, but prepare
        // still returns a normal snapshot and the review completes.
        if (outcome.note) {
            reviewBlocked_ = true;
            message_ = outcome.note;
        }
        if (scope) {
            std::vector<UploadLedgerChange> records;
            // Only tasks the service matched by candidate id are in `held`. Those skipped for
            // their filename alone get no ledger record.
            for (const auto& held : outcome.held)
                records.push_back(UploadLedgerChange::record(
                    recordOf(held, *scope, UploadAcknowledgement::server, UploadLedgerSource::remote)));
            ledgerWriter_.add(std::move(records));
        }
    }
    // Must follow the checks above, because it reads the new tasks' final statuses to decide which
    // earlier entries may go.
    dropReplaced(setAside, addedIds);
    if (auto write = ledgerWriter_.writeNow())
        co_await *write;

    // Files can be added while a batch is sending or pausing. The phase then stays as it is, since
    // transferEnded and fillSlots still carry that batch on.
    if (phase_ != UploadPhase::running && phase_ != UploadPhase::pausing)
        phase_ = UploadPhase::review;
    reviewing_ = false;
    // One snapshot for the listeners and the caller: a large batch's is worth building once.
    auto state = snapshot();
    publishSnapshot(state);
    saves_.schedule();
    reviewReporter_->report(std::nullopt);
    logger_->info("prepared an upload batch", {{"event", "upload.batch.prepared"},
                                               {"upload", LogFields{{"batchId", currentBatchId_},
                                                                    {"inputCount", paths.size()},
                                                                    {"itemCount", state.items.size()},
                                                                    {"totalBytes", state.totalBytes},
                                                                    {"alreadyUploaded", alreadyUploaded},
                                                                    {"blocked", reviewBlocked_}}}});
    co_return state;
}

// Returns a note for the user, or nullopt when the times were read without trouble. A failing
// reader is not thrown onward: duplicate checking is a help, and the upload can go ahead without
// it.
Async<std::optional<std::string>> PhotoUploadManager::readCaptureTimes(std::vector<std::string> ids) {
    const int total = int(ids.size());
    reviewReporter_->report(UploadReviewProgress{UploadReviewStage::metadata, 0, total, std::nullopt});
    std::vector<UploadIdentityInput> inputs;
    for (const auto& id : ids)
        if (auto* found = task(id))
            inputs.push_back({id, found->name(), found->path()});
    std::exception_ptr failure;
    UploadIdentityExtraction extraction;
    // A missing reader is treated like one that failed, so both cases meet in the single fallback
    // below.
    if (!dependencies_.identities) {
        failure = std::make_exception_ptr(UploadFailure("no capture-time reader"));
    } else {
        try {
            auto reporter = reviewReporter_;
            extraction = co_await dependencies_.identities->extract(
                inputs, options_.identityConcurrency, [reporter](int completed, int all) {
                    reporter->report(
                        UploadReviewProgress{UploadReviewStage::metadata, completed, all, std::nullopt});
                });
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // After a failure the ids are all marked unread, and the tasks keep whatever capture time
        // they had.
        for (const auto& id : ids)
            unreadMetadata_.insert(id);
        co_return "Photo duplicate checking was unavailable; files will upload normally.";
    }
    const std::set<std::string> failedKeys(extraction.failedClientKeys.begin(),
                                           extraction.failedClientKeys.end());
    for (const auto& id : ids) {
        if (auto* found = task(id)) {
            // An empty string counts as no capture time. Setting nullopt also clears an older
            // value, so a stale time cannot take part in the duplicate check.
            auto captured = extraction.capturedAt.find(id);
            if (captured != extraction.capturedAt.end() && !captured->second.empty())
                found->setCapturedAt(captured->second);
            else
                found->setCapturedAt(std::nullopt);
        }
        // The set is kept across adds, so a file read successfully this time has to be taken out
        // of it again.
        if (failedKeys.contains(id))
            unreadMetadata_.insert(id);
        else
            unreadMetadata_.erase(id);
    }
    reviewReporter_->report(UploadReviewProgress{UploadReviewStage::metadata, total, total, std::nullopt});
    if (!extraction.failedClientKeys.empty())
        co_return "Some photo metadata could not be read; those files will upload normally.";
    co_return std::nullopt;
}

void PhotoUploadManager::skipQueuedDuplicates(const std::set<std::string>& setAside) {
    if (!currentBatchId_ || !currentAccountId_)
        return;
    // The first task in queue order to claim a name and capture time keeps it, and a later ready
    // one is skipped. A later task that is already past ready is left alone. Tasks without a
    // capture time are not compared at all.
    std::set<std::string> claimed;
    for (auto& task : tasks_) {
        if (!isBatchTask(task) || excludedStatuses().contains(task.status()) || setAside.contains(task.id()))
            continue;
        const auto* captured = task.raw.value("capturedAt");
        if (!captured || !captured->stringValue())
            continue;
        std::string key = task.name();
        // The NUL keeps the two parts apart, since a filename cannot contain one. Without it, "a"
        // with "bc" and "ab" with "c" would both give the key "abc".
        key.push_back('\0');
        key += *captured->stringValue();
        if (claimed.insert(key).second)
            continue;
        if (task.status() == ready) {
            task.setStatus(skipped);
            task.setError("This photo is already in the upload queue (same filename and capture time).");
            task.setFinishedAt(now());
        }
    }
}

// Asks the service about the given tasks, marks those it already holds as skipped, and compares
// the remaining need with the free storage. A throw from the call or from the account check comes
// before the first change to a task.
Async<PhotoUploadManager::PreflightOutcome>
PhotoUploadManager::applyPreflight(UploadAccount account, std::vector<std::string> ids,
                                   std::set<std::string> setAside) {
    const int total = int(ids.size());
    reviewReporter_->report(UploadReviewProgress{UploadReviewStage::preflight, 0, total, std::nullopt});
    std::vector<UploadPreflightCandidate> candidates;
    for (const auto& id : ids)
        if (auto* found = task(id))
            candidates.push_back({id, found->name(), found->capturedAt()});
    auto reporter = reviewReporter_;
    const auto answer =
        co_await dependencies_.preflight(account, candidates, [reporter](int completed, int all) {
            reporter->report(
                UploadReviewProgress{UploadReviewStage::preflight, completed, all, std::nullopt});
        });
    reviewReporter_->report(UploadReviewProgress{UploadReviewStage::preflight, total, total, std::nullopt});
    if (preflightListener_)
        preflightListener_(
            VideoPreflightResult{UploadStorage{answer.storageUsedBytes, answer.storageQuotaBytes},
                                 answer.duplicateCheckUnavailable});
    if (answer.accountId != account.id)
        throw UploadFailure("The upload preflight did not return the signed-in account");

    PreflightOutcome outcome;
    const std::set<std::string> existingIds(answer.existingCandidateIds.begin(),
                                            answer.existingCandidateIds.end());
    const std::set<std::string> existingNames(answer.existingFilenames.begin(),
                                              answer.existingFilenames.end());
    for (const auto& candidate : candidates) {
        // Looked up again by id because the queue can change while the answer is awaited. A task
        // that has gone since is passed over.
        auto* found = task(candidate.id);
        if (!found)
            continue;
        if (existingIds.contains(candidate.id)) {
            found->setStatus(skipped);
            found->setError("This photo already exists in Korvane (same filename and capture time).");
            found->setFinishedAt(now());
            if (auto image = answer.existingImageIds.find(candidate.id);
                image != answer.existingImageIds.end())
                found->setImageId(image->second);
            found->setAck(UploadAcknowledgement::server);
            outcome.held.push_back(*found);
        } else if (existingNames.contains(found->name())) {
            // A match by name alone is weaker than one by candidate id: the task is skipped, but
            // gets no acknowledgement or image id and is not added to `held`.
            found->setStatus(skipped);
            found->setError("This file already exists in Korvane.");
            found->setFinishedAt(now());
        }
    }
    // Summed after the skips above, so files the service already has need no space. Entries set
    // aside are left out too, or a file could be counted once for the old entry and once for the
    // new one.
    std::int64_t needed = 0;
    for (const StoredUploadTask& task : accountTasks())
        if (spaceNeedingStatuses().contains(task.status()) && !setAside.contains(task.id()))
            needed += std::int64_t(task.size());
    // Use above the quota counts as no space left: a quota of 100 with 120 used gives 0, not -20.
    // A batch that needs exactly what is available passes.
    const std::int64_t available =
        std::max<std::int64_t>(0, answer.storageQuotaBytes - answer.storageUsedBytes);
    if (available < needed)
        outcome.note = "This batch needs " + formatGroupedNumber(needed) + " bytes, but only " +
                       formatGroupedNumber(available) + " bytes remain.";
    co_return outcome;
}

// An earlier entry of a file goes only when the add queued the file to be sent again. Where the
// review skipped the new task (the ledger knows the file was sent from this computer, or the
// service holds it), nothing goes again, and the earlier entry is the file's record in the history.
void PhotoUploadManager::dropReplaced(const std::set<std::string>& setAside,
                                      const std::vector<std::string>& addedIds) {
    if (setAside.empty())
        return;
    std::set<std::string> queuedAgain;
    // Old and new entries of one file have different ids, so they are matched by canonical path.
    for (const auto& id : addedIds)
        if (const auto* found = task(id); found && unfinishedStatuses().contains(found->status()))
            queuedAgain.insert(found->canonicalPath());
    // The status is tested again because the review suspends several times, and an entry set aside
    // at its beginning may have started sending since then.
    const auto removed = tasks_.removeIf([&](const StoredUploadTask& task) {
        return setAside.contains(task.id()) && queuedAgain.contains(task.canonicalPath()) &&
               task.status() != uploading && !transfers_.isRunning(task.id());
    });
    if (removed == 0)
        return;
    if (currentAccountId_)
        pruneUnconfirmed(*currentAccountId_);
    publishSnapshot();
    saves_.schedule();
}

} // namespace korvane
