#include "KorvaneTransfer/photos/PhotoLedgerWriter.h"

#include "Concurrency/ActorWakeUp.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

namespace korvane {

namespace {

std::string keyOf(const UploadLedgerChange& change) {
    return std::visit([](const auto& c) { return uploadLedgerEntryKey(c.scope, c.path); }, change.value);
}

// The changes kept for a later write, one per file: the last change of a file wins and takes the
// place of that last change, as it would within one write. A disk that stays full while a batch
// goes on keeps each file's transfer and its confirmation, not every change ever made.
std::vector<UploadLedgerChange> latestOfEachFile(std::vector<UploadLedgerChange> changes) {
    std::unordered_map<std::string, std::size_t> lastOf;
    for (std::size_t at = 0; at < changes.size(); ++at) {
        lastOf[keyOf(changes[at])] = at;
    }
    if (lastOf.size() == changes.size()) {
        return changes;
    }
    std::vector<UploadLedgerChange> out;
    out.reserve(lastOf.size());
    for (std::size_t at = 0; at < changes.size(); ++at) {
        if (lastOf[keyOf(changes[at])] == at) {
            out.push_back(std::move(changes[at]));
        }
    }
    return out;
}

} // namespace

PhotoLedgerWriter::PhotoLedgerWriter(Executor& strand, Executor& base, Clock& clock, Apply apply,
                                     std::shared_ptr<KorvaneLogger> logger,
                                     std::function<void()> unrecordedChanged, Timing timing)
    : strand_(strand)
    , base_(base)
    , clock_(clock)
    , apply_(std::move(apply))
    , logger_(std::move(logger))
    , unrecordedChanged_(std::move(unrecordedChanged))
    , timing_(timing) {}

PhotoLedgerWriter::~PhotoLedgerWriter() = default;

void PhotoLedgerWriter::attach(std::weak_ptr<Actor> owner) {
    owner_ = std::move(owner);
}

void PhotoLedgerWriter::flushLedger(std::vector<UploadLedgerChange> changes) {
    if (changes.empty() || !apply_) {
        return;
    }
    for (auto& change : changes) {
        unwritten_.insert_or_assign(keyOf(change), change);
        pendingLedger_.push_back(std::move(change));
    }
    if (ledgerTimer_) {
        return;
    }
    ledgerTimer_ = wakeAfter(work_, base_, owner_, clock_, timing_.gather, [this](Actor&) {
        ledgerTimer_.reset();
        writeLedgerNow();
    });
}

std::optional<Task<void>> PhotoLedgerWriter::writeLedgerNow() {
    if (ledgerTimer_) {
        ledgerTimer_->cancel();
        ledgerTimer_.reset();
    }
    auto changes = std::move(pendingLedger_);
    pendingLedger_.clear();
    if (apply_ && (!changes.empty() || !unrecorded_.empty())) {
        ++ledgerWritesInFlight_;
        auto previous = ledgerWrite_;
        // Holds the owner, whose strand it runs on, until it has ended.
        ledgerWrite_ = work_.spawn(
            strand_,
            [this, owner = owner_.lock(), previous, changes = std::move(changes)]() mutable -> Async<void> {
                co_await write(std::move(previous), std::move(changes));
            });
    }
    return ledgerWrite_;
}

Async<void> PhotoLedgerWriter::write(std::optional<Task<void>> previous,
                                     std::vector<UploadLedgerChange> changes) {
    if (previous) {
        try {
            co_await *previous;
        } catch (...) {
            // That write logged and kept its own failure; this one only waits for its turn.
        }
    }
    // What earlier writes could not record goes first, so that a later change of the same
    // file still wins within the batch.
    std::vector<UploadLedgerChange> batch = std::move(unrecorded_);
    unrecorded_.clear();
    for (auto& change : changes) {
        batch.push_back(std::move(change));
    }
    std::vector<UploadLedgerChange> kept;
    std::exception_ptr failure;
    try {
        co_await apply_(batch);
    } catch (const UploadLedgerInvalidInput&) {
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
        kept = batch;
    }
    // A change the ledger refuses as invalid can never be written; one by one, the others
    // still are, or are kept when the file cannot take them.
    if (failure && kept.empty() && batch.size() > 1) {
        for (auto& change : batch) {
            std::exception_ptr single;
            try {
                co_await apply_({change});
            } catch (const UploadLedgerInvalidInput&) {
                single = std::current_exception();
            } catch (...) {
                single = std::current_exception();
                kept.push_back(change);
            }
            if (single) {
                failure = single;
            }
        }
    }
    // A disk that stays full fails every retry; the first failure of a run of them says it.
    const bool failingBefore = std::exchange(failing_, !kept.empty());
    if (failure && !(failingBefore && kept.size() == batch.size())) {
        logger_->warn("could not record upload acknowledgements",
                      {{"event", "upload.ledger.write_failed"},
                       {"upload", LogFields{{"changeCount", batch.size()}}},
                       {"err", uploadErrorMessage(failure, "write failed")}});
    }
    unrecorded_ = latestOfEachFile(std::move(kept));
    // What went through, or can never go, is the ledger's word now; a file changed again meanwhile
    // keeps its newer change.
    std::set<std::string> keptKeys;
    for (const auto& change : unrecorded_) {
        keptKeys.insert(keyOf(change));
    }
    for (const auto& change : batch) {
        const std::string key = keyOf(change);
        if (const auto found = unwritten_.find(key);
            found != unwritten_.end() && found->second == change && !keptKeys.contains(key)) {
            unwritten_.erase(found);
        }
    }
    std::set<std::string> paths;
    for (const auto& change : unrecorded_) {
        if (const auto* record = std::get_if<UploadLedgerEntry>(&change.value)) {
            paths.insert(record->path);
        }
    }
    const bool changed = paths != unrecordedPaths_;
    unrecordedPaths_ = std::move(paths);
    --ledgerWritesInFlight_;
    if (!unrecorded_.empty()) {
        retryLater();
    }
    if (changed && unrecordedChanged_) {
        unrecordedChanged_();
    }
}

std::optional<UploadLedgerEntry> PhotoLedgerWriter::unwritten(const std::string& scope,
                                                              const UploadLedgerFile& file) const {
    // Asked for every file of a large add, mostly with nothing unwritten: no key is made for that.
    if (unwritten_.empty()) {
        return std::nullopt;
    }
    const auto found = unwritten_.find(uploadLedgerEntryKey(scope, file.canonicalPath));
    if (found == unwritten_.end()) {
        return std::nullopt;
    }
    const auto* record = std::get_if<UploadLedgerEntry>(&found->second.value);
    if (!record || record->size != file.size || record->mtimeMs != file.mtimeMs) {
        return std::nullopt;
    }
    return *record;
}

void PhotoLedgerWriter::retryLater() {
    if (retry_ || closed_) {
        return;
    }
    retry_ = wakeAfter(work_, base_, owner_, clock_, timing_.retryDelay, [this](Actor&) {
        retry_.reset();
        if (!unrecorded_.empty()) {
            writeLedgerNow();
        }
    });
}

void PhotoLedgerWriter::close() {
    closed_ = true;
    if (retry_) {
        retry_->cancel();
    }
    retry_.reset();
}

Async<void> PhotoLedgerWriter::shutdown() {
    close();
    co_await work_.shutdown();
    ledgerTimer_.reset();
}

} // namespace korvane
