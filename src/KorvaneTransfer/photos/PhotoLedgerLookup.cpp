#include "KorvaneTransfer/photos/PhotoLedgerLookup.h"

#include "Concurrency/OnThreads.h"
#include "Text/Text.h"

namespace korvane {

namespace {

// Fewer tasks than this are asked about on the caller's thread alone.
constexpr std::size_t tasksPerThread = 8192;
constexpr std::size_t mostThreads = 8;

} // namespace

UploadLedgerEntry PhotoLedgerLookup::recordOf(const StoredUploadTask& task, const std::string& scope,
                                              UploadAcknowledgement ack, UploadLedgerSource source) {
    UploadLedgerEntry record;
    record.scope = scope;
    record.path = task.canonicalPath();
    record.size = task.size();
    record.mtimeMs = task.mtimeMs();
    record.name = task.name();
    if (Text::hasText(task.capturedAt())) {
        record.capturedAt = task.capturedAt();
    }
    record.imageId = task.imageId();
    record.ack = ack;
    record.source = source;
    return record;
}

void PhotoLedgerLookup::skipAsUploaded(StoredUploadTask& task, const UploadLedgerEntry& entry) const {
    task.setStatus(UploadItemStatus::skipped);
    task.setError(words_(UploadNote{.kind = UploadNoteKind::photoSentFromHere}));
    task.setFinishedAt(now_());
    task.setAck(entry.ack);
    if (entry.imageId) {
        task.setImageId(entry.imageId);
    }
}

Async<PhotoLedgerLookup::ByFile> PhotoLedgerLookup::ledgerLookup(std::span<StoredUploadTask> tasks) {
    ByFile out;
    // The questions are kept by the places of their tasks, and the files go to the ledger whole:
    // a large add asks about every file at once.
    std::vector<std::size_t> asked;
    asked.reserve(tasks.size());
    for (std::size_t at = 0; at < tasks.size(); ++at) {
        if (tasks[at].status() == UploadItemStatus::ready) {
            asked.push_back(at);
        }
    }
    if (asked.empty()) {
        co_return out;
    }
    // The paths are copied into their places side by side: one after another, the copies took
    // twice as long as the ledger's answer.
    std::vector<UploadLedgerFile> files(asked.size());
    onStretches(asked.size(), stretchCount(asked.size(), tasksPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    for (std::size_t question = begin; question < end; ++question) {
                        const auto& task = tasks[asked[question]];
                        files[question] = UploadLedgerFile{task.canonicalPath(), task.size(), task.mtimeMs()};
                    }
                });
    // What was delivered and not written yet is asked about before the files go to the ledger,
    // which takes them: asked afterwards, each file's path was copied again.
    std::vector<std::pair<std::size_t, UploadLedgerEntry>> held;
    if (unwritten_) {
        for (std::size_t question = 0; question < files.size(); ++question) {
            if (auto entry = unwritten_(files[question])) {
                held.emplace_back(question, std::move(*entry));
            }
        }
    }
    // One question for the whole batch: a turn on the ledger per file made a large review wait
    // on the ledger more than on anything else.
    const auto matches = co_await ledger_->findByFiles(scope_, std::move(files));
    auto match = matches.begin();
    auto unwritten = held.begin();
    for (std::size_t question = 0; question < asked.size(); ++question) {
        const UploadLedgerEntry* recorded = nullptr;
        if (match != matches.end() && match->at == question) {
            recorded = &(match++)->entry;
        }
        if (unwritten != held.end() && unwritten->first == question) {
            if (!recorded) {
                recorded = &unwritten->second;
            }
            ++unwritten;
        }
        if (!recorded) {
            continue;
        }
        auto& task = tasks[asked[question]];
        if (recorded->ack == UploadAcknowledgement::transfer && Text::hasText(recorded->capturedAt)) {
            task.setCapturedAt(recorded->capturedAt);
            out.dated.insert(task.id());
            continue;
        }
        skipAsUploaded(task, *recorded);
        ++out.skipped;
    }
    co_return out;
}

Async<std::vector<UploadLedgerChange>> PhotoLedgerLookup::ledgerMatch(const std::vector<std::string>& ids) {
    std::vector<UploadLedgerChange> records;
    std::vector<std::size_t> asked;
    std::vector<const StoredUploadTask*> askedTasks;
    asked.reserve(ids.size());
    askedTasks.reserve(ids.size());
    for (std::size_t at = 0; at < ids.size(); ++at) {
        const auto* found = find_(ids[at]);
        if (!found || found->status() != UploadItemStatus::ready) {
            continue;
        }
        const auto captured = found->capturedAtView();
        if (!captured || captured->empty()) {
            continue;
        }
        asked.push_back(at);
        askedTasks.push_back(found);
    }
    if (asked.empty()) {
        co_return records;
    }
    // Only the question holds a copy of the texts, made in stretches side by side for a large
    // add: one after another, 100,000 photos held the strand for 19 ms.
    std::vector<std::pair<std::string, std::string>> identities(askedTasks.size());
    onStretches(askedTasks.size(), stretchCount(askedTasks.size(), tasksPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    for (std::size_t at = begin; at < end; ++at) {
                        identities[at] = {std::string(askedTasks[at]->nameView()),
                                          std::string(*askedTasks[at]->capturedAtView())};
                    }
                });
    const auto matches = co_await ledger_->findByIdentities(scope_, std::move(identities));
    for (const auto& [question, entry] : matches) {
        auto* found = find_(ids[asked[question]]);
        if (!found || found->status() != UploadItemStatus::ready) {
            continue;
        }
        if (entry.ack == UploadAcknowledgement::transfer && Text::hasText(entry.capturedAt)) {
            continue;
        }
        skipAsUploaded(*found, entry);
        records.push_back(UploadLedgerChange::record(recordOf(*found, scope_, entry.ack, entry.source)));
    }
    co_return records;
}

} // namespace korvane
