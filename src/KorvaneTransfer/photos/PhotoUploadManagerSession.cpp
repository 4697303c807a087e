// The queue's life with the account: restoring what was kept, following a sign-in or a sign-out,
// and closing.
#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/photos/PhotoQueueFile.h"
#include "KorvaneTransfer/photos/PhotoQueueRestore.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvane {

using enum UploadItemStatus;

// ---- Restoring and following the account ----

Async<UploadQueueState> PhotoUploadManager::restore() {
    return isolated(&PhotoUploadManager::restoreOnStrand);
}

Async<UploadQueueState> PhotoUploadManager::restoreOnStrand() {
    const auto account = co_await requireAccountToManage();
    PortableUploadState stored = co_await PhotoQueueFile::read(store_);
    PhotoQueueRestore::settleProgress(stored.tasks);
    // A review can begin while the store is read (an add right after sign-in): its batch and the
    // tasks it made are newer than anything stored, so they stay beside the restored ones.
    const bool reviewStarted = adds_.reviewing();
    tasks_.restore(std::move(stored.tasks), reviewStarted);
    if (!reviewStarted) {
        currentBatchId_ = stored.currentBatchId;
        run_.setPaused(stored.paused);
    }
    connection_.setKnownHosts(stored.knownHosts);
    migratedFrom_ = stored.migratedFrom;
    currentAccountId_ = account.id;
    PhotoQueueFile::pruneHistory(tasks_, wallClock_());

    int restarted = PhotoQueueRestore::restart(
        tasks_.items(), [this](const StoredUploadTask& task) { return inBatch(task); }, run_.paused(),
        dependencies_.words);
    restarted -=
        co_await acks_.reconcile(account.id, [this](const StoredUploadTask& task) { return inBatch(task); });
    // After the ledger's word: a reviewed task it knows as delivered is no longer waiting.
    const bool anyReady = std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        return inBatch(task) && task.status() == ready;
    });
    run_.setPhase(
        PhotoQueueRestore::phaseAfter(anyReady, restarted, run_.paused(), currentBatchId_.has_value()));

    restoredFor_ = account.id;
    pruneUnconfirmed(account.id);
    changed();
    co_return snapshot();
}

Async<UploadQueueState> PhotoUploadManager::restoreAndResume() {
    auto restored = co_await attempt(restoreOnStrand());
    if (restored.ok()) {
        co_return std::move(restored).value();
    }
    const auto account = co_await dependencies_.account();
    if (account && !account->id.empty()) {
        std::rethrow_exception(restored.error());
    }
    currentAccountId_.reset();
    co_return snapshot();
}

Async<void> PhotoUploadManager::handleAuthChange() {
    return isolated(&PhotoUploadManager::handleAuthChangeOnStrand);
}

Async<void> PhotoUploadManager::handleAuthChangeOnStrand() {
    auto account = co_await dependencies_.account();
    std::optional<std::string> signedIn;
    if (account && !account->id.empty()) {
        signedIn = account->id;
    }
    if (restoredFor_ && signedIn != restoredFor_) {
        currentAccountId_ = restoredFor_;
        co_await interruptBatch(dependencies_.words(UploadNote{.kind = UploadNoteKind::signedOut}),
                                UploadFailureCause::signout);
        co_await stopTransfers();
        restoredFor_.reset();
        currentAccountId_ = signedIn;
        if (!signedIn) {
            publishSnapshot();
            co_return;
        }
    } else {
        currentAccountId_ = signedIn;
        if (!signedIn || restoredFor_) {
            publishSnapshot();
            co_return;
        }
    }
    const auto restored = co_await restoreAndResume();
    if (!restored.paused && restored.phase == UploadPhase::connecting) {
        co_await run_.resume();
    }
    publishSnapshot();
}

Async<UploadQueueState> PhotoUploadManager::resumeRestored() {
    return isolated(&PhotoUploadManager::resumeRestoredOnStrand);
}

Async<UploadQueueState> PhotoUploadManager::resumeRestoredOnStrand() {
    const auto first = snapshot();
    if (!first.paused && (first.phase == UploadPhase::connecting || first.phase == UploadPhase::paused)) {
        co_return co_await run_.resume();
    }
    co_return first;
}

Async<void> PhotoUploadManager::signOut() {
    return isolated(&PhotoUploadManager::signOutOnStrand);
}

Async<void> PhotoUploadManager::signOutOnStrand() {
    co_await interruptBatch(dependencies_.words(UploadNote{.kind = UploadNoteKind::signedOut}),
                            UploadFailureCause::signout);
    co_await stopTransfers();
}

Async<void> PhotoUploadManager::close(std::string) {
    return isolated(&PhotoUploadManager::closeOnStrand);
}

Async<void> PhotoUploadManager::closeOnStrand() {
    // No photo begins from here on: one begun while the queue is saved below would be written as
    // still waiting though it may land meanwhile, and the next run would send it again.
    closed_ = true;
    co_await stopTransfers();
    saves_.close();
    run_.setPaused(true);
    ledgerWriter_.close();
    transfers_.cancelAll();
    // A connect under way would go on after close returned; it is left at once.
    co_await connection_.leaveConnect();
    // The cancelled transfers end first: what they record on their way out is written below.
    std::vector<Task<void>> stopping;
    for (const auto& [id, running] : transfers_.running()) {
        stopping.push_back(running);
    }
    for (const Task<void>& running : stopping) {
        try {
            co_await running;
        } catch (...) {
            // Cancelled or failed: either way it has ended, which is all close waits for here.
        }
    }
    if (auto write = ledgerWriter_.writeLedgerNow()) {
        co_await *write;
    }
    co_await releaseResources();
    if (progressEmitTask_) {
        progressEmitTask_->cancel();
    }
    progressEmitTask_.reset();
    if (stallLook_) {
        stallLook_->cancel();
    }
    stallLook_.reset();
    listeners_.clear();
    reviewReporter_->setListener({});
    preflightListener_ = {};
    // Nothing the manager started runs on after close: its wake-ups and background work are
    // cancelled and awaited, and one asked for later never fires.
    co_await confirmations_.shutdown();
    co_await connection_.shutdown();
    co_await detachedWork().shutdown();
    co_await saves_.shutdown();
    co_await ledgerWriter_.shutdown();
}

} // namespace korvane
