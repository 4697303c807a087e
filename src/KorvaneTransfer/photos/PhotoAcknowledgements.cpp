/*
 * Follows a landed photo from its transfer acknowledgement to the service's answer, keeping the
 * queue's task, the ledger and the unconfirmed marks in step. A landed photo is first recorded as
 * transferred and handed to the confirm queue. A later answer then either raises it to a server
 * acknowledgement with an image id or withdraws the acknowledgement and the ledger record.
 * Restored batches are compared with the ledger separately. Tasks are looked up again by id after
 * each wait, since the queue may have changed meanwhile.
 */
#include "KorvaneTransfer/photos/PhotoAcknowledgements.h"

#include "Concurrency/Attempt.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/photos/PhotoLedgerLookup.h"
#include "KorvaneTransfer/photos/PhotoQueueRestore.h"
#include "Text/Text.h"

#include <cstdint>
#include <map>
#include <utility>

namespace korvane {

using enum UploadItemStatus;

std::optional<std::string> PhotoAcknowledgements::ledgerScope(const std::string& accountId) {
    const auto& dependencies = parts_.dependencies;
    if (!dependencies.ledger || accountId.empty()) {
        return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        const std::string host =
            dependencies.ledger->apiHost ? dependencies.ledger->apiHost() : std::string();
        return UploadLedger::scope(host, accountId);
    } catch (...) {
        // Kept, cancellation too, and handled below once the warning is given.
        failure = std::current_exception();
    }
    // Warned once per object, because the scope is asked for again with each photo and a bad host
    // would otherwise fill the log.
    if (!ledgerScopeWarned_) {
        ledgerScopeWarned_ = true;
        parts_.logger->warn(
            "the upload ledger has no valid API host; acknowledgements are not recorded",
            {{"event", "upload.ledger.unscoped"}, {"err", uploadErrorMessage(failure, "unscoped")}});
    }
    return std::nullopt;
}

Async<std::optional<std::string>> PhotoAcknowledgements::openLedger(const std::string& accountId) {
    if (!parts_.dependencies.ledger) {
        co_return std::nullopt;
    }
    // Settled before the load, so a ledger that cannot be scoped is not read at all. The scope is
    // held by value and stays usable across the wait.
    auto scope = ledgerScope(accountId);
    if (!scope) {
        co_return std::nullopt;
    }
    std::exception_ptr failure = (co_await attempt(parts_.dependencies.ledger->store->load())).error();
    if (failure) {
        parts_.logger->warn(
            "the upload ledger could not be read; checking every file",
            {{"event", "upload.ledger.unavailable"}, {"err", uploadErrorMessage(failure, "unavailable")}});
        co_return std::nullopt;
    }
    co_return scope;
}

void PhotoAcknowledgements::recordTransfer(const std::string& id) {
    auto* found = task(id);
    if (!found) {
        return;
    }
    found->setAck(UploadAcknowledgement::transfer);
    const bool unread = parts_.captureTimes.takeUnread(id);
    // The ledger record is skipped only when the photo was still marked unread and has no capture
    // time. A photo that was read and simply has none is recorded, as is one whose time is known.
    if (!(unread && !Text::hasText(found->capturedAt()))) {
        if (auto scope = ledgerScope(found->accountId())) {
            auto record = PhotoLedgerLookup::recordOf(*found, *scope, UploadAcknowledgement::transfer,
                                                      UploadLedgerSource::upload);
            parts_.ledgerWriter.flushLedger({UploadLedgerChange::record(std::move(record))});
            // Looked up afresh so that no pointer from before the flush is used; a task that is
            // gone by now is not handed on for confirmation.
            found = task(id);
        }
    }
    // Does not depend on the ledger: a photo without a scope is still confirmed. The capture time
    // is needed because each confirm candidate carries one.
    if (found && parts_.dependencies.confirm && Text::hasText(found->capturedAt())) {
        parts_.confirmations.add(*found);
    }
}

// Works on copies handed over earlier, so they may be out of date. If the account or the service's
// answer cannot be had, it returns before touching any task, mark or record, and the transfer
// acknowledgements stand.
Async<void> PhotoAcknowledgements::confirm(std::vector<StoredUploadTask> tasks) {
    auto logFailure = [&](const std::exception_ptr& failure) {
        parts_.logger->warn(
            "could not confirm uploaded photos; keeping their transfer acknowledgement",
            {{"event", "upload.confirm.failed"},
             {"upload", LogFields{{"batchId", owner_.batchId()}, {"itemCount", tasks.size()}}},
             {"err", uploadErrorMessage(failure, "confirmation failed")}});
    };
    std::exception_ptr failure;
    std::optional<UploadAccount> account;
    auto accountResult = co_await attempt(owner_.requireAccountToManage());
    failure = accountResult.error();
    if (accountResult.ok()) {
        account = std::move(accountResult).value();
    }
    if (failure) {
        logFailure(failure);
        co_return;
    }
    std::vector<StoredUploadTask> kept;
    for (auto& task : tasks) {
        // Photos of an account other than the one signed in now are dropped, since the request is
        // made for a single account. The capture time test also makes the dereference below valid.
        if (task.accountId() == account->id && Text::hasText(task.capturedAt())) {
            kept.push_back(task);
        }
    }
    if (kept.empty()) {
        co_return;
    }
    std::vector<UploadConfirmCandidate> candidates;
    for (const auto& task : kept) {
        candidates.push_back({task.id(), task.name(), *task.capturedAt()});
    }
    std::map<std::string, std::int64_t> imageIds;
    auto imageIdsResult = co_await attempt(parts_.dependencies.confirm(*account, candidates));
    failure = imageIdsResult.error();
    if (imageIdsResult.ok()) {
        imageIds = std::move(imageIdsResult).value();
    }
    if (failure) {
        logFailure(failure);
        co_return;
    }
    if (parts_.dependencies.unconfirmed) {
        std::vector<std::pair<std::string, bool>> marks;
        for (const auto& task : kept) {
            // True marks a photo missing from the answer. With p1 and p2 asked for and only p1
            // answered, the marks are (p1, false) and (p2, true).
            marks.emplace_back(task.id(), !imageIds.contains(task.id()));
        }
        parts_.dependencies.unconfirmed->update(account->id, marks);
    }
    std::vector<UploadLedgerChange> changes;
    for (auto& handed : kept) {
        const std::string id = handed.id();
        // The queue's task changes where it is; one no longer queued only tells the ledger.
        auto* current = task(id);
        StoredUploadTask& record = current ? *current : handed;
        // The task may have left the success state during the waits, for example by being queued
        // again; this answer concerns the earlier delivery and must not overwrite the new state.
        if (record.status() != success) {
            continue;
        }
        const auto scope = ledgerScope(record.accountId());
        if (auto image = imageIds.find(id); image != imageIds.end()) {
            record.setImageId(image->second);
            record.setAck(UploadAcknowledgement::server);
            unconfirmedIds_.erase(id);
            if (scope) {
                changes.push_back(UploadLedgerChange::record(PhotoLedgerLookup::recordOf(
                    record, *scope, UploadAcknowledgement::server, UploadLedgerSource::upload)));
            }
        } else {
            // Withdraws what recordTransfer set, and the forget below removes the matching ledger
            // record by its canonical path, so neither still claims a delivery the service did not
            // confirm.
            record.setAck(std::nullopt);
            unconfirmedIds_.insert(id);
            if (scope) {
                changes.push_back(UploadLedgerChange::forget(*scope, record.canonicalPath()));
            }
        }
    }
    // The changes of the whole group go to the ledger in one flush, after the tasks have been
    // updated.
    parts_.ledgerWriter.flushLedger(std::move(changes));
    owner_.changed();
}

Async<int> PhotoAcknowledgements::reconcile(std::string accountId,
                                            std::function<bool(const StoredUploadTask&)> inBatch) {
    const auto scope = co_await openLedger(accountId);
    if (!scope) {
        co_return 0;
    }
    // Collected only after the ledger has loaded, so the batch is picked from the queue as it is
    // now. Ids are passed on instead of pointers because the reconciling waits too, and each task
    // is found again through the callback.
    std::vector<std::string> ids;
    for (const auto& task : parts_.tasks) {
        if (inBatch(task)) {
            ids.push_back(task.id());
        }
    }
    const auto reconciled = co_await PhotoQueueRestore::reconcile(
        std::move(ids), [this](const std::string& id) { return task(id); },
        [store = parts_.dependencies.ledger->store, scope = *scope](UploadLedgerFile file) {
            return store->findByFile(scope, std::move(file));
        },
        [this] { return owner_.now(); });
    std::vector<UploadLedgerChange> lost;
    for (const auto& sent : reconciled.lost) {
        // Each lost delivery is recorded with the acknowledgement it already holds, transfer or
        // server, so one the service confirmed is not lowered. Every task in the lost list must
        // therefore have one.
        lost.push_back(UploadLedgerChange::record(
            PhotoLedgerLookup::recordOf(sent, *scope, *sent.ack(), UploadLedgerSource::upload)));
    }
    parts_.ledgerWriter.flushLedger(std::move(lost));
    co_return reconciled.delivered;
}

void PhotoAcknowledgements::retainUnconfirmed(const std::string& accountId) {
    if (!parts_.dependencies.unconfirmed || accountId.empty()) {
        return;
    }
    // Tasks of other accounts are left out, as the retained set applies to this account alone.
    // With none of its photos queued, the set passed on is empty.
    std::set<std::string> ids;
    for (const auto& task : parts_.tasks) {
        if (task.accountId() == accountId) {
            ids.insert(task.id());
        }
    }
    parts_.dependencies.unconfirmed->retain(accountId, ids);
}

} // namespace korvane
