// The upload ledger of this computer and the service's confirmation of uploaded photos.
#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include <algorithm>
#include <utility>

namespace korvane {

using enum UploadItemStatus;

namespace {

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

// Builds the ledger's record from the task as it stands now, so a caller that changes the image id
// must do so first. An empty capture date is left out, as if there were none.
UploadLedgerRecord PhotoUploadManager::recordOf(const StoredUploadTask& task, const std::string& scope,
                                                UploadAcknowledgement ack, UploadLedgerSource source) {
    UploadLedgerRecord record;
    record.scope = scope;
    record.path = task.canonicalPath();
    record.size = task.size();
    record.mtimeMs = task.mtimeMs();
    record.name = task.name();
    if (hasText(task.capturedAt()))
        record.capturedAt = task.capturedAt();
    record.imageId = task.imageId();
    record.ack = ack;
    record.source = source;
    return record;
}

// MARK: - Binding and lookups

std::optional<std::string> PhotoUploadManager::ledgerBinding(const std::string& accountId) {
    // Answers the ledger scope of an account, or nothing when there is no ledger, no account id or
    // no scope can be made from the host. Callers take nothing to mean that the ledger is left
    // alone; uploading goes on without it.
    if (!dependencies_.ledger || accountId.empty())
        return std::nullopt;
    std::exception_ptr failure;
    try {
        const std::string host =
            dependencies_.ledger->apiHost ? dependencies_.ledger->apiHost() : std::string();
        return UploadLedger::scope(host, accountId);
    } catch (...) {
        failure = std::current_exception();
    }
    // This is reached for each photo acknowledged, so the flag keeps a bad host from logging the
    // same warning every time.
    if (!ledgerScopeWarned_) {
        ledgerScopeWarned_ = true;
        logger_->warn(
            "the upload ledger has no valid API host; acknowledgements are not recorded",
            {{"event", "upload.ledger.unscoped"}, {"err", uploadErrorMessage(failure, "unscoped")}});
    }
    return std::nullopt;
}

// Loads the ledger before a scope is handed out, so a caller holding a scope knows that the load
// succeeded. A failed load is logged and answered with nothing rather than thrown.
Async<std::optional<std::string>> PhotoUploadManager::openLedger(const std::string& accountId) {
    if (!dependencies_.ledger)
        co_return std::nullopt;
    auto scope = ledgerBinding(accountId);
    if (!scope)
        co_return std::nullopt;
    std::exception_ptr failure = (co_await attempt(dependencies_.ledger->store->load())).error();
    if (failure) {
        logger_->warn(
            "the upload ledger could not be read; checking every file",
            {{"event", "upload.ledger.unavailable"}, {"err", uploadErrorMessage(failure, "unavailable")}});
        co_return std::nullopt;
    }
    co_return scope;
}

namespace {

// Carries over the entry's acknowledgement, so the task shows how well its upload is attested. An
// image id the task already has survives when the entry brings none.
void skipAsUploaded(StoredUploadTask& task, const UploadLedgerEntry& entry, const std::string& now) {
    task.setStatus(skipped);
    task.setError("This photo was already uploaded from this computer.");
    task.setFinishedAt(now);
    task.setAck(entry.ack);
    if (entry.imageId)
        task.setImageId(entry.imageId);
}

} // namespace

// Looks the ready tasks up by path, size and modification time. Answers how many were skipped as
// already uploaded, and the ids that only had their capture date filled in from the ledger.
Async<std::pair<int, std::set<std::string>>> PhotoUploadManager::ledgerLookup(std::vector<std::string> ids,
                                                                              std::string scope) {
    int count = 0;
    std::set<std::string> filled;
    std::vector<std::string> asked;
    std::vector<UploadLedgerFile> files;
    for (const auto& id : ids) {
        auto* found = task(id);
        if (!found || found->status() != ready)
            continue;
        // Both lists grow together, so the answer at place i belongs to asked[i]. Adding to one
        // without the other would give photos each other's entries.
        asked.push_back(id);
        files.push_back(UploadLedgerFile{found->canonicalPath(), found->size(), found->mtimeMs()});
    }
    if (asked.empty())
        co_return std::pair{count, filled};
    // One question for the whole batch: a turn on the ledger per file made a large review wait
    // on the ledger more than on anything else.
    const auto entries = co_await dependencies_.ledger->store->findByFiles(scope, std::move(files));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto& id = asked[i];
        const auto& entry = entries[i];
        auto* found = task(id); // the queue may have changed while the ledger answered
        if (!entry || !found || found->status() != ready)
            continue;
        // A transfer acknowledgement with a capture date isn't enough to skip the photo: it stays
        // ready and takes over the date. Of three files, one acknowledged by the server, one by
        // transfer with a date and one unknown, the count is 1 and `filled` holds the second; the
        // third is unchanged.
        if (entry->ack == UploadAcknowledgement::transfer && hasText(entry->capturedAt)) {
            found->setCapturedAt(entry->capturedAt);
            filled.insert(id);
            continue;
        }
        skipAsUploaded(*found, *entry, now());
        ++count;
    }
    co_return std::pair{count, filled};
}

// Looks for photos by name and capture date instead of by file, so it can recognise a copy lying
// under another path. Tasks without a capture date can't be asked about. The records are returned,
// not written: adding them to the ledger is left to the caller.
Async<std::vector<UploadLedgerChange>> PhotoUploadManager::ledgerMatch(std::vector<std::string> ids,
                                                                       std::string scope) {
    std::vector<UploadLedgerChange> records;
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> identities;
    for (const auto& id : ids) {
        auto* found = task(id);
        if (!found || found->status() != ready || !hasText(found->capturedAt()))
            continue;
        asked.push_back(id);
        identities.emplace_back(found->name(), *found->capturedAt());
    }
    if (asked.empty())
        co_return records;
    const auto entries = co_await dependencies_.ledger->store->findByIdentities(scope, std::move(identities));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto& entry = entries[i];
        auto* found = task(asked[i]);
        // Checked again because the task may have been removed or have changed its status during
        // the wait.
        if (!entry || !found || found->status() != ready)
            continue;
        // The same rule as in ledgerLookup: a dated entry that has only a transfer acknowledgement
        // doesn't skip the photo.
        if (entry->ack == UploadAcknowledgement::transfer && hasText(entry->capturedAt))
            continue;
        skipAsUploaded(*found, *entry, now());
        // Made after the task has taken over the entry's image id, so the record under this file's
        // own path includes it. Acknowledgement and source are the entry's, not those of a new
        // upload.
        records.push_back(UploadLedgerChange::record(recordOf(*found, scope, entry->ack, entry->source)));
    }
    co_return records;
}

// MARK: - Acknowledgements and confirmation

void PhotoUploadManager::recordTransferAck(const std::string& id) {
    // Notes that the host took the file, then hands the photo on to be confirmed by the service if
    // it has a capture date.
    auto* found = task(id);
    if (!found)
        return;
    found->setAck(UploadAcknowledgement::transfer);
    // The mark is used up here whether or not a record follows. A photo whose metadata is unread
    // and that has no date gets no record; one with a date, or one whose metadata was read and
    // held none, does.
    const bool unread = unreadMetadata_.erase(id) > 0;
    if (!(unread && !hasText(found->capturedAt()))) {
        if (auto scope = ledgerBinding(found->accountId())) {
            auto record =
                recordOf(*found, *scope, UploadAcknowledgement::transfer, UploadLedgerSource::upload);
            ledgerWriter_.add({UploadLedgerChange::record(std::move(record))});
            // Looked up again rather than trusting the earlier pointer, which is valid only until
            // the queue's shape changes.
            found = task(id);
        }
    }
    // The service is asked by name and capture date, so a photo without a date can't be confirmed
    // and keeps its transfer acknowledgement.
    if (found && dependencies_.confirm && hasText(found->capturedAt()))
        confirmations_.add(*found);
}

// Asks the service which of the handed tasks it has and settles each one's acknowledgement. If the
// account or the answer can't be had, it logs and returns before changing anything: a failed
// question must not be taken for "not there".
Async<void> PhotoUploadManager::confirmUploaded(std::vector<StoredUploadTask> tasks) {
    auto logFailure = [&](const std::exception_ptr& failure) {
        logger_->warn("could not confirm uploaded photos; keeping their transfer acknowledgement",
                      {{"event", "upload.confirm.failed"},
                       {"upload", LogFields{{"batchId", currentBatchId_}, {"itemCount", tasks.size()}}},
                       {"err", uploadErrorMessage(failure, "confirmation failed")}});
    };
    std::exception_ptr failure;
    std::optional<UploadAccount> account;
    auto accountResult = co_await attempt(requireAccountToManage());
    failure = accountResult.error();
    if (accountResult.ok())
        account = std::move(accountResult).value();
    if (failure) {
        logFailure(failure);
        co_return;
    }
    std::vector<StoredUploadTask> kept;
    // Tasks of another account are dropped, since the question is put in the name of the account
    // in force now.
    for (auto& task : tasks)
        if (task.accountId() == account->id && hasText(task.capturedAt()))
            kept.push_back(task);
    if (kept.empty())
        co_return;
    std::vector<UploadConfirmCandidate> candidates;
    for (const auto& task : kept)
        candidates.push_back({task.id(), task.name(), *task.capturedAt()});
    std::map<std::string, std::int64_t> imageIds;
    auto imageIdsResult = co_await attempt(dependencies_.confirm(*account, candidates));
    failure = imageIdsResult.error();
    if (imageIdsResult.ok())
        imageIds = std::move(imageIdsResult).value();
    if (failure) {
        logFailure(failure);
        co_return;
    }
    if (dependencies_.unconfirmed) {
        std::vector<std::pair<std::string, bool>> marks;
        // True marks a photo as unconfirmed. If a and b were asked about and the answer has an
        // image id for a alone, the marks are a false and b true.
        for (const auto& task : kept)
            marks.emplace_back(task.id(), !imageIds.contains(task.id()));
        dependencies_.unconfirmed->update(account->id, marks);
    }
    std::vector<UploadLedgerChange> changes;
    for (const auto& handed : kept) {
        const std::string id = handed.id();
        auto* current = task(id);
        // The queued task is preferred, as it may have changed during the wait. A task removed
        // meanwhile is judged by the copy handed in, so the answer still reaches the ledger.
        StoredUploadTask record = current ? *current : handed;
        // A task cancelled during the wait is no longer a success, and its new state must not be
        // overwritten.
        if (record.status() != success)
            continue;
        const auto scope = ledgerBinding(record.accountId());
        if (auto image = imageIds.find(id); image != imageIds.end()) {
            record.setImageId(image->second);
            record.setAck(UploadAcknowledgement::server);
            unconfirmedIds_.erase(id);
            if (scope)
                changes.push_back(UploadLedgerChange::record(
                    recordOf(record, *scope, UploadAcknowledgement::server, UploadLedgerSource::upload)));
        } else {
            // The service doesn't list the photo, so the transfer acknowledgement is withdrawn and
            // the ledger is told to forget the path. The status stays success; unconfirmedIds_ is
            // what sets the photo apart.
            record.setAck(std::nullopt);
            unconfirmedIds_.insert(id);
            if (scope)
                changes.push_back(UploadLedgerChange::forget(*scope, record.canonicalPath()));
        }
        // Written back only if still queued, so a removed task doesn't return. The id is the same,
        // as the queue's index requires.
        if (auto* still = task(id))
            *still = std::move(record);
    }
    ledgerWriter_.add(std::move(changes));
    publishSnapshot();
    saves_.schedule();
}

// The ids to keep are read off the queue, so the queue must already be restored for this very
// account. Before that it could lack the account's tasks, and the list handed to retain would be
// too short.
void PhotoUploadManager::pruneUnconfirmed(const std::string& accountId) {
    if (!dependencies_.unconfirmed || accountId.empty() || restoredFor_ != accountId ||
        currentAccountId_ != accountId)
        return;
    std::set<std::string> ids;
    for (const auto& task : tasks_)
        if (task.accountId() == accountId)
            ids.insert(task.id());
    dependencies_.unconfirmed->retain(accountId, ids);
}

} // namespace korvane
