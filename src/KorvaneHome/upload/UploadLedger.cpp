#include "KorvaneHome/upload/UploadLedger.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/config/URLParts.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <algorithm>

namespace korvane {

namespace {

// Appends and rewrites are amortised against this many data lines before a compaction is
// considered at all.
constexpr std::int64_t compactionThreshold = 10000;
// Only the first line within this many bytes can name the file's generation.
constexpr std::int64_t headerLimit = 256;

std::string asText(const POSIX::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Under the file lock: the text goes at the end of the file, after a line feed when a torn line
// of an interrupted writer is there, or after a new header when the file is new or empty.
void appendText(const std::string& path, const std::string& text) {
    std::string prefix;
    const auto status = POSIX::fileStatusIfExists(path);
    if (status && status->size > 0) {
        const auto handle = POSIX::openForReading(path);
        const auto last = POSIX::readBytes(handle, status->size - 1, 1);
        if (last.empty() || last.front() != '\n') {
            prefix = "\n";
        }
    } else {
        prefix = UploadLedgerLine::headerLine(Crypto::randomUUID());
    }
    POSIX::appendFile(path, prefix + text, 0600);
    POSIX::changeMode(path, 0600);
}

} // namespace

// What one read of the file found. The read runs on a worker against the synchronisation state
// it was given; the strand applies the outcome, which is safe because file operations run one at
// a time.
struct UploadLedger::Read {
    bool missing = false;
    // The file is another one than the index was built from: start again from its beginning.
    bool reload = false;
    std::optional<std::string> generation;
    std::uint64_t inode = 0;
    UploadLedgerLine::Run run;
    // A read that failed after the reload was decided; the index is reset all the same.
    std::exception_ptr failure;

    static Read of(const std::string& path, const std::optional<std::string>& knownGeneration,
                   const std::optional<std::uint64_t>& knownInode, std::int64_t knownOffset) {
        Read read;
        std::optional<POSIX::ReadHandle> handle;
        try {
            handle.emplace(POSIX::openForReading(path));
        } catch (const POSIXFailure& failure) {
            if (!failure.isNotFound()) {
                throw;
            }
            read.missing = true;
            return read;
        }
        const POSIX::FileStatus status = handle->status();
        read.generation = UploadLedgerLine::generationOf(
            asText(POSIX::readBytes(*handle, 0, std::min<std::int64_t>(status.size, headerLimit))));
        read.inode = status.inode;
        std::int64_t offset = knownOffset;
        if (read.generation != knownGeneration || knownInode != status.inode || status.size < knownOffset) {
            read.reload = true;
            offset = 0;
        }
        if (status.size == offset) {
            return read;
        }
        try {
            read.run =
                UploadLedgerLine::parseRun(asText(POSIX::readBytes(*handle, offset, status.size - offset)));
        } catch (...) {
            read.failure = std::current_exception();
        }
        return read;
    }
};

UploadLedger::UploadLedger(std::string path, const KorvaneLogger& logger)
    : UploadLedger(std::move(path), logger, Dependencies{}) {}

UploadLedger::UploadLedger(std::string path, const KorvaneLogger& logger, Dependencies dependencies)
    : Actor(dependencies.executor ? *dependencies.executor : ThreadPool::shared())
    , path_(std::move(path))
    , logger_(logger.child("upload-ledger"))
    , timing_(dependencies.timing)
    , now_(dependencies.now ? std::move(dependencies.now) : [] { return std::chrono::system_clock::now(); }) {
}

std::string UploadLedger::scope(std::string_view apiHost, std::string_view accountId) {
    const auto parts = URLParts::parse(trimECMAScriptWhiteSpace(apiHost));
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty()) {
        throw UploadLedgerInvalidInput("Upload ledger scope needs an http(s) API host, not " +
                                       std::string(apiHost));
    }
    std::string host = parts->host;
    if (host.find(':') != std::string::npos && !host.starts_with('[')) {
        host = "[" + host + "]";
    }
    const std::int64_t defaultPort = parts->scheme == "https" ? 443 : 80;
    std::string origin = parts->scheme + "://" + host;
    if (parts->port && *parts->port != defaultPort) {
        origin += ":" + std::to_string(*parts->port);
    }
    const std::string_view account = trimECMAScriptWhiteSpace(accountId);
    if (account.empty()) {
        throw UploadLedgerInvalidInput("Upload ledger scope needs an account id");
    }
    return origin + "#" + std::string(account);
}

Async<std::size_t> UploadLedger::size() {
    return isolated([self = shared_from_this()]() -> Async<std::size_t> { co_return self->entries_.size(); });
}

Async<void> UploadLedger::load() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->serial([self]() -> Async<void> { co_await self->refresh(); });
    });
}

Async<std::optional<UploadLedgerEntry>> UploadLedger::findByFile(std::string scope, UploadLedgerFile file) {
    return isolated([self = shared_from_this(), scope = std::move(scope),
                     file = std::move(file)]() -> Async<std::optional<UploadLedgerEntry>> {
        co_return self->entryOfFile(scope, file);
    });
}

Async<std::optional<UploadLedgerEntry>> UploadLedger::findByIdentity(std::string scope, std::string name,
                                                                     std::string capturedAt) {
    return isolated([self = shared_from_this(), scope = std::move(scope), name = std::move(name),
                     capturedAt = std::move(capturedAt)]() -> Async<std::optional<UploadLedgerEntry>> {
        co_return self->entryOfIdentity(scope, name, capturedAt);
    });
}

Async<std::vector<std::optional<UploadLedgerEntry>>>
UploadLedger::findByFiles(std::string scope, std::vector<UploadLedgerFile> files) {
    return isolated([self = shared_from_this(), scope = std::move(scope),
                     files = std::move(files)]() -> Async<std::vector<std::optional<UploadLedgerEntry>>> {
        std::vector<std::optional<UploadLedgerEntry>> found;
        found.reserve(files.size());
        for (const auto& file : files) {
            found.push_back(self->entryOfFile(scope, file));
        }
        co_return found;
    });
}

Async<std::vector<std::optional<UploadLedgerEntry>>>
UploadLedger::findByIdentities(std::string scope,
                               std::vector<std::pair<std::string, std::string>> identities) {
    return isolated(
        [self = shared_from_this(), scope = std::move(scope),
         identities = std::move(identities)]() -> Async<std::vector<std::optional<UploadLedgerEntry>>> {
            std::vector<std::optional<UploadLedgerEntry>> found;
            found.reserve(identities.size());
            for (const auto& [name, capturedAt] : identities) {
                found.push_back(self->entryOfIdentity(scope, name, capturedAt));
            }
            co_return found;
        });
}

std::optional<UploadLedgerEntry> UploadLedger::entryOfFile(const std::string& scope,
                                                           const UploadLedgerFile& file) const {
    const auto found = entries_.find(uploadLedgerEntryKey(scope, file.canonicalPath));
    if (found == entries_.end() || found->second.entry.size != file.size ||
        found->second.entry.mtimeMs != file.mtimeMs) {
        return std::nullopt;
    }
    return found->second.entry;
}

std::optional<UploadLedgerEntry> UploadLedger::entryOfIdentity(const std::string& scope,
                                                               const std::string& name,
                                                               const std::string& capturedAt) const {
    const auto list = identities_.find(uploadLedgerIdentityKey(scope, name, capturedAt));
    if (list == identities_.end()) {
        return std::nullopt;
    }
    const UploadLedgerEntry* first = nullptr;
    for (const std::string& key : list->second) {
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            continue;
        }
        if (found->second.entry.ack == UploadAcknowledgement::server) {
            return found->second.entry;
        }
        if (!first) {
            first = &found->second.entry;
        }
    }
    return first ? std::optional(*first) : std::nullopt;
}

Async<void> UploadLedger::record(std::vector<UploadLedgerRecord> records) {
    std::vector<UploadLedgerChange> changes;
    changes.reserve(records.size());
    for (auto& record : records) {
        changes.push_back(UploadLedgerChange::record(std::move(record)));
    }
    return apply(std::move(changes));
}

Async<void> UploadLedger::forget(std::string scope, std::vector<std::string> paths) {
    std::vector<UploadLedgerChange> changes;
    changes.reserve(paths.size());
    for (auto& path : paths) {
        changes.push_back(UploadLedgerChange::forget(scope, std::move(path)));
    }
    return apply(std::move(changes));
}

Async<void> UploadLedger::apply(std::vector<UploadLedgerChange> changes) {
    return isolated([self = shared_from_this(), changes = std::move(changes)]() mutable -> Async<void> {
        co_await self->applyChanges(std::move(changes));
    });
}

Async<void> UploadLedger::clear(std::optional<std::string> scope) {
    return isolated([self = shared_from_this(), scope = std::move(scope)]() -> Async<void> {
        co_await self->serial([self, &scope]() -> Async<void> {
            co_await self->withFileLock([self, &scope]() -> Async<void> { co_await self->clearBody(scope); });
        });
    });
}

Async<void> UploadLedger::compact() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->serial([self]() -> Async<void> {
            co_await self->withFileLock([self]() -> Async<void> { co_await self->compactBody(); });
        });
    });
}

Async<void> UploadLedger::serial(std::function<Async<void>()> body) {
    assertIsolated();
    if (busy_) {
        // Handed over by the section that ends before us: `busy_` stays set throughout.
        auto wait = [this](Continuation<void> turn) { waiters_.push_back(std::move(turn)); };
        co_await withContinuation<void>(std::move(wait));
    } else {
        busy_ = true;
    }
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (waiters_.empty()) {
        busy_ = false;
    } else {
        auto next = std::move(waiters_.front());
        waiters_.pop_front();
        next.resume();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Async<void> UploadLedger::withFileLock(std::function<Async<void>()> body) {
    try {
        co_await ProperLockfile::withLock(path_, ProperLockfile::Options::default_(), std::move(body),
                                          timing_);
    } catch (const UploadLedgerError&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw UploadLedgerError("Unable to update the upload ledger at " + path_, path_, error.what(),
                                std::current_exception());
    }
}

Async<void> UploadLedger::refresh() {
    assertIsolated();
    auto job = [path = path_, generation = generation_, inode = inode_, offset = offset_] {
        return Read::of(path, generation, inode, offset);
    };
    std::optional<Read> read;
    std::exception_ptr failure;
    try {
        read.emplace(co_await WorkerPool::shared().run(std::move(job)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (read && read->missing) {
        reset();
        co_return;
    }
    if (read && read->reload) {
        reset();
        generation_ = read->generation;
        inode_ = read->inode;
    }
    if (read && read->failure) {
        failure = read->failure;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            throw UploadLedgerError("Unable to read the upload ledger at " + path_, path_, error.what(),
                                    failure);
        }
    }
    parseLines(read->run.lines);
    offset_ += static_cast<std::int64_t>(read->run.consumed);
}

Async<void> UploadLedger::applyChanges(std::vector<UploadLedgerChange> changes) {
    assertIsolated();
    const std::string at = ISO8601Timestamp::string(now_());
    // The last change of a file wins and takes the place of that last change.
    std::vector<std::optional<std::string>> lines;
    std::unordered_map<std::string, std::size_t> slotOfKey;
    for (const auto& change : changes) {
        const std::string key =
            std::visit([](const auto& c) { return uploadLedgerEntryKey(c.scope, c.path); }, change.value);
        std::string line = encode(change, at);
        if (auto earlier = slotOfKey.find(key); earlier != slotOfKey.end()) {
            lines[earlier->second].reset();
        }
        slotOfKey[key] = lines.size();
        lines.push_back(std::move(line));
    }
    if (lines.empty()) {
        co_return;
    }
    std::string text;
    for (auto& line : lines) {
        if (line) {
            text += *line;
        }
    }
    co_await serial([this, &text]() -> Async<void> {
        co_await withFileLock([this, &text]() -> Async<void> {
            auto job = [path = path_, text] { appendText(path, text); };
            co_await WorkerPool::shared().run(std::move(job));
        });
        // Reads back our lines together with whatever another writer appended since the last
        // read, in file order.
        co_await refresh();
        const auto kept = static_cast<std::int64_t>(entries_.size() + foreign_.size());
        if (lines_ > compactionThreshold && lines_ > 2 * kept) {
            co_await withFileLock([this]() -> Async<void> { co_await compactBody(); });
        }
    });
}

Async<void> UploadLedger::rewrite(std::vector<UploadLedgerEntry> entries, std::vector<std::string> foreign) {
    assertIsolated();
    const std::string generation = Crypto::randomUUID();
    std::string text = UploadLedgerLine::headerLine(generation);
    for (const auto& line : foreign) {
        text += line;
        text.push_back('\n');
    }
    for (const auto& entry : entries) {
        text += UploadLedgerLine::entryLine(entry);
    }
    auto job = [path = path_, &text] {
        try {
            AtomicFile::write(text, path);
        } catch (const std::exception& error) {
            throw UploadLedgerError("Unable to write the upload ledger at " + path, path, error.what(),
                                    std::current_exception());
        }
        return POSIX::fileStatus(path, true).inode;
    };
    const std::uint64_t inode = co_await WorkerPool::shared().run(std::move(job));
    reset();
    generation_ = generation;
    inode_ = inode;
    offset_ = static_cast<std::int64_t>(text.size());
    lines_ = static_cast<std::int64_t>(entries.size() + foreign.size());
    foreign_ = std::move(foreign);
    for (const auto& entry : entries) {
        index(entry);
    }
}

Async<void> UploadLedger::compactBody() {
    // The lock is held from this full read to the rewrite, so no other writer's line is lost.
    reset();
    co_await refresh();
    co_await rewrite(liveEntries(std::nullopt), foreign_);
}

Async<void> UploadLedger::clearBody(const std::optional<std::string>& scope) {
    if (!scope) {
        co_await rewrite({}, {});
        co_return;
    }
    reset();
    co_await refresh();
    co_await rewrite(liveEntries(scope), foreign_);
}

void UploadLedger::reset() {
    entries_.clear();
    identities_.clear();
    foreign_.clear();
    generation_.reset();
    inode_.reset();
    offset_ = 0;
    lines_ = 0;
    invalid_ = 0;
}

void UploadLedger::parseLines(const std::vector<std::optional<UploadLedgerLine>>& lines) {
    for (const auto& line : lines) {
        if (!line) {
            ++lines_;
            ++invalid_;
            continue;
        }
        if (const auto* entry = std::get_if<UploadLedgerEntry>(&line->value)) {
            ++lines_;
            index(*entry);
        } else if (const auto* removed = std::get_if<UploadLedgerLine::Removed>(&line->value)) {
            ++lines_;
            unindex(uploadLedgerEntryKey(removed->scope, removed->path));
        } else if (const auto* foreign = std::get_if<UploadLedgerLine::Foreign>(&line->value)) {
            ++lines_;
            foreign_.push_back(foreign->raw);
        }
    }
    if (invalid_ > 0 && !warnedInvalid_) {
        warnedInvalid_ = true;
        logger_->warn("skipped unreadable upload ledger lines",
                      {{"event", "upload.ledger.invalid_lines"},
                       {"ledger", OrderedJSON(OrderedJSON::Object{{"invalidLines", invalid_}})}});
    }
}

void UploadLedger::index(const UploadLedgerEntry& entry) {
    std::string key = uploadLedgerEntryKey(entry.scope, entry.path);
    unindex(key);
    entries_[key] = Indexed{++sequence_, entry};
    if (entry.capturedAt && !entry.capturedAt->empty()) {
        auto& list = identities_[uploadLedgerIdentityKey(entry.scope, entry.name, *entry.capturedAt)];
        if (std::find(list.begin(), list.end(), key) == list.end()) {
            list.push_back(std::move(key));
        }
    }
}

void UploadLedger::unindex(const std::string& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return;
    }
    const UploadLedgerEntry removed = std::move(found->second.entry);
    entries_.erase(found);
    if (!removed.capturedAt || removed.capturedAt->empty()) {
        return;
    }
    const auto identity =
        identities_.find(uploadLedgerIdentityKey(removed.scope, removed.name, *removed.capturedAt));
    if (identity == identities_.end()) {
        return;
    }
    auto& list = identity->second;
    list.erase(std::remove(list.begin(), list.end(), key), list.end());
    if (list.empty()) {
        identities_.erase(identity);
    }
}

std::vector<UploadLedgerEntry>
UploadLedger::liveEntries(const std::optional<std::string>& withoutScope) const {
    std::vector<const Indexed*> live;
    live.reserve(entries_.size());
    for (const auto& [key, indexed] : entries_) {
        if (!withoutScope || indexed.entry.scope != *withoutScope) {
            live.push_back(&indexed);
        }
    }
    std::sort(live.begin(), live.end(),
              [](const Indexed* a, const Indexed* b) { return a->sequence < b->sequence; });
    std::vector<UploadLedgerEntry> entries;
    entries.reserve(live.size());
    for (const Indexed* indexed : live) {
        entries.push_back(indexed->entry);
    }
    return entries;
}

std::string UploadLedger::encode(const UploadLedgerChange& change, const std::string& at) const {
    if (const auto* forget = std::get_if<UploadLedgerChange::Forget>(&change.value)) {
        if (forget->scope.empty() || forget->path.empty()) {
            throw UploadLedgerInvalidInput("An upload ledger removal needs a scope and path");
        }
        return UploadLedgerLine::removalLine(forget->scope, forget->path, at);
    }
    const auto& record = std::get<UploadLedgerRecord>(change.value);
    const UploadLedgerEntry entry{record.scope,  record.path,           record.size,    record.mtimeMs,
                                  record.name,   record.capturedAt,     record.imageId, record.ack,
                                  record.source, record.at.value_or(at)};
    std::string line = UploadLedgerLine::entryLine(entry);
    // Whatever this program writes, it must be able to read back: a record that would not read
    // back as an entry is refused before anything reaches the file.
    const auto readBack = UploadLedgerLine::parse(trimECMAScriptWhiteSpace(line));
    if (!readBack || !std::holds_alternative<UploadLedgerEntry>(readBack->value)) {
        throw UploadLedgerInvalidInput("Invalid upload ledger record for " +
                                       (record.path.empty() ? std::string("an unnamed file") : record.path));
    }
    return line;
}

} // namespace korvane
