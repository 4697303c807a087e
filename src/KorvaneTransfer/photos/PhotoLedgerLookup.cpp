#include "KorvaneTransfer/photos/PhotoLedgerLookup.h"

namespace korvane {

namespace {

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

UploadLedgerRecord PhotoLedgerLookup::recordOf(const StoredUploadTask& task, const std::string& scope,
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

void PhotoLedgerLookup::skipAsUploaded(StoredUploadTask& task, const UploadLedgerEntry& entry) const {
    task.setStatus(UploadItemStatus::skipped);
    task.setError("This photo was already uploaded from this computer.");
    task.setFinishedAt(now_());
    task.setAck(entry.ack);
    if (entry.imageId)
        task.setImageId(entry.imageId);
}

Async<PhotoLedgerLookup::ByFile> PhotoLedgerLookup::byFile(std::vector<std::string> ids) {
    ByFile out;
    std::vector<std::string> asked;
    std::vector<UploadLedgerFile> files;
    for (const auto& id : ids) {
        auto* found = find_(id);
        if (!found || found->status() != UploadItemStatus::ready)
            continue;
        asked.push_back(id);
        files.push_back(UploadLedgerFile{found->canonicalPath(), found->size(), found->mtimeMs()});
    }
    if (asked.empty())
        co_return out;
    // One question for the whole batch: a turn on the ledger per file made a large review wait
    // on the ledger more than on anything else.
    auto entries = co_await ledger_->findByFiles(scope_, files);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto& id = asked[i];
        if (!entries[i] && unwritten_)
            entries[i] = unwritten_(files[i]);
        const auto& entry = entries[i];
        auto* found = find_(id);
        if (!entry || !found || found->status() != UploadItemStatus::ready)
            continue;
        if (entry->ack == UploadAcknowledgement::transfer && hasText(entry->capturedAt)) {
            found->setCapturedAt(entry->capturedAt);
            out.dated.insert(id);
            continue;
        }
        skipAsUploaded(*found, *entry);
        ++out.skipped;
    }
    co_return out;
}

Async<std::vector<UploadLedgerChange>> PhotoLedgerLookup::byIdentity(std::vector<std::string> ids) {
    std::vector<UploadLedgerChange> records;
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> identities;
    for (const auto& id : ids) {
        auto* found = find_(id);
        if (!found || found->status() != UploadItemStatus::ready || !hasText(found->capturedAt()))
            continue;
        asked.push_back(id);
        identities.emplace_back(found->name(), *found->capturedAt());
    }
    if (asked.empty())
        co_return records;
    const auto entries = co_await ledger_->findByIdentities(scope_, std::move(identities));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto& entry = entries[i];
        auto* found = find_(asked[i]);
        if (!entry || !found || found->status() != UploadItemStatus::ready)
            continue;
        if (entry->ack == UploadAcknowledgement::transfer && hasText(entry->capturedAt))
            continue;
        skipAsUploaded(*found, *entry);
        records.push_back(UploadLedgerChange::record(recordOf(*found, scope_, entry->ack, entry->source)));
    }
    co_return records;
}

} // namespace korvane
