/*
 * Carries an add from paths to a reviewed queue, one phase after another: beginReview joins or
 * begins a batch, scanPaths turns the paths into tasks, the ledger and the replaced entries tell
 * which files went before, queueDated moves the tasks into the queue while capture times are read,
 * askService puts the batch to the service, and finishReview publishes the result. The tasks sit
 * in a local vector until queueDated; afterwards they are reached by id, since the queue may
 * change during a wait. A failed preflight leaves run by exception, so askService does its own
 * closing steps.
 */
#include "KorvaneTransfer/photos/PhotoAddSequence.h"

#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/photos/PhotoDuplicates.h"
#include "KorvaneTransfer/photos/PhotoLedgerLookup.h"
#include "KorvaneTransfer/photos/PhotoPathScan.h"
#include "KorvaneTransfer/photos/PhotoPreflight.h"
#include "KorvaneTransfer/photos/PhotoReplacement.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "KorvaneTransfer/scanning/ScannedTask.h"

namespace korvane {

using enum UploadItemStatus;

// The callable holds a reference to the batch and asks it afresh at each call, so it must not
// outlive the Batch.
std::function<bool(const std::string& id)> PhotoAddSequence::isRunning() const {
    return [&batch = batch_](const std::string& id) { return batch.isRunning(id); };
}

// Hands out the clock, not one reading of it: the ledger lookup is kept across several waits and
// can take the time when it needs it.
std::function<std::string()> PhotoAddSequence::now() const {
    return [&batch = batch_] { return batch.now(); };
}

Async<UploadQueueState> PhotoAddSequence::run(std::vector<std::string> paths, std::set<std::string> replacing,
                                              std::optional<std::string> newBatchId) {
    const auto account = co_await batch_.signedInAccount();
    // Between its steps the review asks for saves, and each would write the whole queue on the
    // strand the review goes on from: a folder of 100,000 photos waited a third of a second for
    // one in the middle of its review. The queue is saved once it is reviewed. While a batch
    // runs, its landings are saved as they come.
    PhotoSaveScheduler::Hold heldSaves;
    // The hold is declared outside this block so that it lasts until run ends, by return or by
    // exception. During a running or pausing batch it stays empty and saves go on as usual.
    if (parts_.run.phase() != UploadPhase::running && parts_.run.phase() != UploadPhase::pausing) {
        heldSaves = owner_.holdSaves();
    }
    const std::set<std::string> setAside = beginReview(account.id, replacing, newBatchId);
    // Counted before the move below gives the paths away; it is logged at the end.
    const std::size_t inputCount = paths.size();
    auto added = co_await scanPaths(std::move(paths), account.id, setAside);

    // The ledger is asked about the scan's tasks before they are queued, and the files it does not
    // know are read while the tasks are queued: a large folder's reads took as long as the
    // queueing, which they waited for.
    int alreadyUploaded = 0;
    // The transparent comparison lets queueDated look a task up by its idView without building a
    // string.
    std::set<std::string, std::less<>> ledgerCaptured;
    const auto scope = co_await batch_.openLedger(account.id);
    // Made only when there is a scope, and kept past the queueing because ledgerMatch needs the
    // same lookup again.
    std::optional<PhotoLedgerLookup> ledger;
    if (scope) {
        ledger.emplace(
            parts_.dependencies.ledger->store, *scope, [this](const std::string& id) { return task(id); },
            now(), parts_.dependencies.words,
            [this, scope = *scope](const UploadLedgerFile& file) {
                return parts_.ledgerWriter.unwritten(scope, file);
            });
        auto byFile = co_await ledger->ledgerLookup(added);
        alreadyUploaded += byFile.skipped;
        ledgerCaptured = std::move(byFile.dated);
    }
    // The entries set aside still claim the files they sent: the queue answers where the ledger
    // forgot them.
    PhotoReplacement::skipSent(added, parts_.tasks, setAside, ledgerCaptured, batch_.now(),
                               parts_.dependencies.words);
    // The ids are what is left to name the added tasks by, as the vector itself moves into the
    // queue.
    const auto addedIds = co_await queueDated(std::move(added), ledgerCaptured);
    if (scope) {
        // This second question has to follow queueDated: the lookup finds tasks by id in the
        // queue, and the capture times read from the files are set only there. With 3 files
        // skipped by ledgerLookup and 2 records here, alreadyUploaded is 5.
        auto records = co_await ledger->ledgerMatch(addedIds);
        alreadyUploaded += int(records.size());
        parts_.ledgerWriter.flushLedger(std::move(records));
    }
    // Asked again after the waits above, during which the current batch or account may have gone.
    if (batch_.hasBatch()) {
        PhotoDuplicates::skipSameCapture(
            parts_.tasks.items(), [this](const StoredUploadTask& task) { return batch_.inBatch(task); },
            setAside, batch_.now(), parts_.dependencies.words);
    }

    owner_.reviewedLocally();
    if (parts_.dependencies.preflight) {
        // Throws when the preflight fails, and then finishReview is not reached.
        co_await askService(account, setAside, addedIds, scope);
    }
    co_return co_await finishReview(setAside, addedIds, inputCount, alreadyUploaded);
}

std::set<std::string> PhotoAddSequence::beginReview(const std::string& accountId,
                                                    const std::set<std::string>& replacing,
                                                    const std::optional<std::string>& newBatchId) {
    // The entries this add replaces wait aside until the review has said whether their files go
    // again; one being sent is not replaced.
    std::set<std::string> setAside =
        PhotoReplacement::setAside(parts_.tasks, replacing, accountId, isRunning());
    // With files still open the add joins the current batch: newBatchId goes unused, and the phase
    // and pause stay as they are.
    if (!batch_.hasOpenTasks(accountId, setAside)) {
        batch_.beginBatch(newBatchId);
        parts_.run.setPhase(UploadPhase::idle);
        parts_.run.setPaused(false);
    }
    // Clears what an earlier review left before the snapshot goes out. blockedCause_ keeps its old
    // value, so it means something only while blocked_ is true.
    reviewing_ = true;
    owner_.message().reset();
    blocked_ = false;
    owner_.publishSnapshot();
    owner_.scheduleSave();
    // No total is given, because the number of files is not known until the scan has gone through
    // the paths.
    parts_.reporter->report(UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt});
    return setAside;
}

Async<std::vector<StoredUploadTask>> PhotoAddSequence::scanPaths(std::vector<std::string> paths,
                                                                 const std::string& accountId,
                                                                 const std::set<std::string>& setAside) {
    // Copied before the wait, so the files of one scan share one batch id even if the current
    // batch changes meanwhile.
    const std::string batchId = *batch_.batchId();
    auto counter = std::make_shared<ScanCounter>();
    auto tick = scanTick(counter, parts_.reporter);
    auto added = co_await scanAddedPaths(std::move(paths), batchId, accountId, parts_.scanConcurrency, tick,
                                         parts_.dependencies.words);
    // Compared after the scan's wait, so that files queued while it ran are seen too.
    PhotoDuplicates::skipQueuedPaths(added, parts_.tasks.tasks(), accountId, setAside, batch_.now(),
                                     parts_.dependencies.words);
    co_return added;
}

Async<std::vector<std::string>>
PhotoAddSequence::queueDated(std::vector<StoredUploadTask> added,
                             const std::set<std::string, std::less<>>& ledgerCaptured) {
    // Captures the reporter and not this, as the reads may report from any thread, away from the
    // owner's strand.
    const auto metadataProgress = [reporter = parts_.reporter](int completed, int all) {
        reporter->report(UploadReviewProgress{UploadReviewStage::metadata, completed, all, std::nullopt});
    };
    PhotoCaptureTimes::Reading reading;
    {
        // These pointers lead into added, which is moved away below. That is sound because begin
        // copies each id, name and path before it returns; the block ends the list's life there.
        std::vector<const StoredUploadTask*> toRead;
        for (const auto& task : added) {
            // Of 10 tasks, with 2 no longer ready and 3 dated by the ledger, 5 files are read.
            if (task.status() == ready && !ledgerCaptured.contains(task.idView())) {
                toRead.push_back(&task);
            }
        }
        reading = parts_.captureTimes.begin(toRead, metadataProgress);
    }

    // Taken before the move, and for skipped tasks as well as ready ones.
    std::vector<std::string> addedIds;
    addedIds.reserve(added.size());
    for (const auto& task : added) {
        addedIds.push_back(task.id());
    }
    // Handed over whole: the list's emptied places, one large block, go with it.
    parts_.tasks.add(std::move(added));
    if (!addedIds.empty()) {
        owner_.publishSnapshot();
    }

    // Finds each task again by id, because the queue owns them now and may have dropped some
    // during the wait.
    auto captureNote = co_await parts_.captureTimes.finish(
        std::move(reading), [this](const std::string& id) { return task(id); }, metadataProgress);
    // A failed read comes back as a note, not an exception, so the review goes on without those
    // capture times.
    if (captureNote) {
        owner_.noteMessage(*captureNote);
    }
    co_return addedIds;
}

Async<void> PhotoAddSequence::askService(const UploadAccount& account, const std::set<std::string>& setAside,
                                         const std::vector<std::string>& addedIds,
                                         const std::optional<std::string>& scope) {
    std::exception_ptr failure;
    PreflightOutcome outcome;
    // attempt turns an exception into a value, so the state can be put in order below before the
    // failure is thrown on.
    auto outcomeResult =
        co_await attempt(applyPreflight(account, PhotoPreflight::question(batch_.accountTasks()), setAside));
    failure = outcomeResult.error();
    if (outcomeResult.ok()) {
        outcome = std::move(outcomeResult).value();
    }
    if (failure) {
        // The files stay queued behind the failed check: the entries they replace go.
        dropReplaced(setAside, addedIds);
        owner_.keepFailure(failure,
                           parts_.dependencies.words(UploadNote{.kind = UploadNoteKind::unableToPrepare}));
        // The flags are set before the snapshot so that listeners see the review ended and
        // blocked. The rethrow comes last, since nothing after it would run.
        blocked_ = true;
        blockedCause_ = classifyFailure(failure);
        reviewing_ = false;
        owner_.publishSnapshot();
        owner_.scheduleSave();
        parts_.reporter->report(std::nullopt);
        std::rethrow_exception(failure);
    }
    // A note blocks the batch without throwing: run goes on to finishReview, and the note replaces
    // any message the capture times left.
    if (outcome.note) {
        blocked_ = true;
        blockedCause_ = UploadFailureCause::storage;
        owner_.message() = outcome.note;
    }
    if (scope) {
        // Files the service holds are recorded as acknowledged by it, so a later add can find them
        // in the ledger. They are not added to alreadyUploaded.
        std::vector<UploadLedgerChange> records;
        for (const auto& held : outcome.held) {
            records.push_back(UploadLedgerChange::record(PhotoLedgerLookup::recordOf(
                held, *scope, UploadAcknowledgement::server, UploadLedgerSource::remote)));
        }
        parts_.ledgerWriter.flushLedger(std::move(records));
    }
}

Async<UploadQueueState> PhotoAddSequence::finishReview(const std::set<std::string>& setAside,
                                                       const std::vector<std::string>& addedIds,
                                                       std::size_t inputCount, int alreadyUploaded) {
    dropReplaced(setAside, addedIds);
    // An empty answer leaves nothing to wait for; otherwise the review stays open until the write
    // is over.
    if (auto write = parts_.ledgerWriter.writeLedgerNow()) {
        co_await *write;
    }

    // Looked at after the wait, since a batch that is running or pausing must keep its phase.
    if (parts_.run.phase() != UploadPhase::running && parts_.run.phase() != UploadPhase::pausing) {
        parts_.run.setPhase(UploadPhase::review);
    }
    reviewing_ = false;
    // One snapshot for the listeners and the caller: a large batch's is worth building once.
    auto state = owner_.snapshot();
    owner_.publishSnapshot(state);
    owner_.scheduleSave();
    parts_.reporter->report(std::nullopt);
    parts_.logger->info("prepared an upload batch",
                        {{"event", "upload.batch.prepared"},
                         {"upload", LogFields{{"batchId", batch_.batchId()},
                                              {"inputCount", inputCount},
                                              {"itemCount", state.items.size()},
                                              {"totalBytes", state.totalBytes},
                                              {"alreadyUploaded", alreadyUploaded},
                                              {"blocked", blocked_}}}});
    co_return state;
}

Async<PhotoAddSequence::PreflightOutcome> PhotoAddSequence::applyPreflight(UploadAccount account,
                                                                           PhotoPreflight::Question question,
                                                                           std::set<std::string> setAside) {
    // The ids stay here while the candidates move into the call; skipHeld needs them beside the
    // answer to find the tasks.
    const std::vector<std::string> ids = std::move(question.ids);
    const int total = int(ids.size());
    parts_.reporter->report(UploadReviewProgress{UploadReviewStage::preflight, 0, total, std::nullopt});
    const auto find = [this](const std::string& id) { return task(id); };
    auto reporter = parts_.reporter;
    const auto answer = co_await parts_.dependencies.preflight(
        account, std::move(question.candidates), [reporter](int completed, int all) {
            reporter->report(
                UploadReviewProgress{UploadReviewStage::preflight, completed, all, std::nullopt});
        });
    parts_.reporter->report(UploadReviewProgress{UploadReviewStage::preflight, total, total, std::nullopt});
    owner_.preflightAnswered(VideoPreflightResult{
        UploadStorage{answer.storageUsedBytes, answer.storageQuotaBytes}, answer.duplicateCheckUnavailable});
    // The answer is checked against the asking account before it may change any task.
    PhotoPreflight::requireAccount(answer, account.id, parts_.dependencies.words);

    PreflightOutcome outcome;
    // Held files are skipped first and accountTasks is read anew afterwards, so the storage is
    // judged on the queue as skipHeld leaves it.
    outcome.held = PhotoPreflight::skipHeld(answer, ids, find, batch_.now(), parts_.dependencies.words);
    outcome.note =
        PhotoPreflight::storageNote(answer, batch_.accountTasks(), setAside, parts_.dependencies.words);
    co_return outcome;
}

void PhotoAddSequence::dropReplaced(const std::set<std::string>& setAside,
                                    const std::vector<std::string>& addedIds) {
    const auto removed = PhotoReplacement::drop(parts_.tasks, setAside, addedIds, isRunning());
    // Nothing dropped means nothing to tell or save, as in an add that replaces no entries.
    if (removed == 0) {
        return;
    }
    owner_.replacedDropped();
    owner_.publishSnapshot();
    owner_.scheduleSave();
}

} // namespace korvane
