#include "KorvaneHome/upload/UploadLedger.h"

#include "Base/Error.h"
#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/config/URLParts.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "KorvaneHome/upload/UploadLedgerIndex.h"
#include "KorvaneHome/upload/UploadLedgerScan.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <unordered_map>

namespace korvane {

namespace {

// Appends and rewrites are amortised against this many data lines before a compaction is
// considered at all.
constexpr std::int64_t compactionThreshold = 10000;
// Only the first line within this many bytes can name the file's generation.
constexpr std::int64_t headerLimit = 256;

// How much of a file is read before its index is given room for the whole file.
constexpr std::uint64_t reserveAfter = 1 << 20;

// Far beyond any real ledger: a million deliveries fill about 250 MB. A file this large is
// refused as unreadable rather than indexed at the cost of gigabytes.
constexpr std::int64_t sizeLimit = std::int64_t(8) << 30;
static_assert(std::uint64_t(sizeLimit) < UploadLedgerIndex::offsetLimit, "the index holds every offset");

// Room kept allocated past the end of the file for the appends to come: about 700 lines, the
// transfers and confirmations of some 350 photos. A disk that fills up while photos land (the
// home folder on a small partition) then still takes what they were, so that no later start
// sends them again; the queue's own file, rewritten whole, no longer fits there by then.
constexpr std::int64_t appendReserve = 256 * 1024;

std::string asText(const POSIX::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Under the file lock: the text goes at the end of the file, after a line feed when a torn line
// of an interrupted writer is there, or after a new header when the file is new or empty. Only
// the regular file itself is written: a link there would carry the lines somewhere else.
void appendText(const std::string& path, const std::string& text) {
    std::string prefix;
    const auto handle = POSIX::openPlainFileIfExists(path);
    const std::int64_t size = handle ? handle->status().size : 0;
    if (size > 0) {
        const auto last = POSIX::readBytes(*handle, size - 1, 1);
        if (last.empty() || last.front() != '\n') {
            prefix = "\n";
        }
    } else {
        prefix = UploadLedgerLine::headerLine(Crypto::randomUUID());
    }
    POSIX::appendToPlainFile(path, prefix + text, 0600, appendReserve);
}

const UploadLedgerEntry* entryOf(const std::optional<UploadLedgerLine>& line) {
    return line ? std::get_if<UploadLedgerEntry>(&line->value) : nullptr;
}

// Reads the lines of the file the index is built from back from it.
UploadLedgerIndex::LineAt linesOfFile(std::shared_ptr<const POSIX::ReadHandle> file,
                                      std::size_t longestLine) {
    return [file = std::move(file), longestLine](std::uint64_t offset) -> std::optional<std::string> {
        return file ? UploadLedgerScan::lineTextAt(*file, offset, longestLine) : std::nullopt;
    };
}

} // namespace

// What one read of the file found. The read runs on a worker against the synchronisation state
// it was given; the strand applies the outcome, which is safe because file operations run one at
// a time. A full read builds a new index there; a read of what was appended brings its steps.
struct UploadLedger::Read {
    bool missing = false;
    // The file is another one than the index was built from: start again from its beginning.
    bool reload = false;
    std::optional<std::string> generation;
    std::uint64_t inode = 0;
    std::shared_ptr<const POSIX::ReadHandle> file;
    std::shared_ptr<UploadLedgerContents> contents; // a full read
    std::vector<UploadLedgerContents::Step> steps;  // a read of what was appended
    std::uint64_t consumed = 0;
    // A read that failed after the reload was decided; the index is reset all the same.
    std::exception_ptr failure;

    static Read of(const std::string& path, const std::optional<std::string>& knownGeneration,
                   const std::optional<std::uint64_t>& knownInode, std::int64_t knownOffset,
                   std::size_t longestLine) {
        Read read;
        auto handle = POSIX::openPlainFileIfExists(path);
        if (!handle) {
            read.missing = true;
            return read;
        }
        const POSIX::FileStatus status = handle->status();
        if (status.size > sizeLimit) {
            throw Error("the file is larger than 8 GiB, far beyond any upload ledger");
        }
        read.generation = UploadLedgerLine::generationOf(
            asText(POSIX::readBytes(*handle, 0, std::min<std::int64_t>(status.size, headerLimit))));
        read.inode = status.inode;
        read.file = std::make_shared<const POSIX::ReadHandle>(std::move(*handle));
        std::int64_t offset = knownOffset;
        if (read.generation != knownGeneration || knownInode != status.inode || status.size < knownOffset) {
            read.reload = true;
            offset = 0;
        }
        if (status.size == offset) {
            return read;
        }
        try {
            const auto from = static_cast<std::uint64_t>(offset);
            const auto to = static_cast<std::uint64_t>(status.size);
            if (read.reload) {
                auto contents = std::make_shared<UploadLedgerContents>();
                // Room for the whole file at the density of live entries its first megabyte or
                // so holds, so that a real ledger's tables do not grow step by step, and a file
                // of anything else (a gigabyte of zeros) takes none.
                bool reserved = false;
                const auto fromFile = linesOfFile(read.file, longestLine);
                read.consumed = UploadLedgerScan::lines(
                    *read.file, from, to,
                    [&](auto& parts, std::size_t threads, std::string_view round, std::uint64_t roundOffset) {
                        // The lines of the round are at hand; earlier ones are read again.
                        const auto lineAt = [&](std::uint64_t offset) -> std::optional<std::string> {
                            if (offset >= roundOffset && offset - roundOffset < round.size()) {
                                const std::string_view rest = round.substr(offset - roundOffset);
                                if (const auto feed = rest.find('\n'); feed != std::string_view::npos) {
                                    return std::string(rest.substr(0, feed));
                                }
                            }
                            return fromFile(offset);
                        };
                        contents->applyAll(parts, threads, lineAt);
                        const std::uint64_t reached = roundOffset + round.size() - from;
                        if (!reserved && reached >= reserveAfter) {
                            const auto scaled = [&](std::size_t count) {
                                return static_cast<std::size_t>(count * (to - from) / reached);
                            };
                            contents->index.reserve(scaled(contents->index.size()),
                                                    scaled(contents->index.identities()));
                            reserved = true;
                        }
                    },
                    longestLine);
                read.contents = std::move(contents);
            } else {
                read.consumed = UploadLedgerScan::lines(
                    *read.file, from, to,
                    [&](auto& parts, std::size_t, std::string_view, std::uint64_t) {
                        for (auto& part : parts) {
                            std::move(part.begin(), part.end(), std::back_inserter(read.steps));
                        }
                    },
                    longestLine);
            }
        } catch (...) {
            // Kept for the ledger's strand, which throws it again as the read's failure.
            read.failure = std::current_exception();
        }
        return read;
    }
};

// A new file written from the index: its lines and where they lie in it.
struct UploadLedger::Rewritten {
    std::string generation;
    std::uint64_t inode = 0;
    std::shared_ptr<const POSIX::ReadHandle> file;
    std::shared_ptr<UploadLedgerContents> contents;
    std::int64_t size = 0;
};

UploadLedger::UploadLedger(std::string path, const KorvaneLogger& logger)
    : UploadLedger(std::move(path), logger, Dependencies{}) {}

UploadLedger::UploadLedger(std::string path, const KorvaneLogger& logger, Dependencies dependencies)
    : Actor(dependencies.executor ? *dependencies.executor : ThreadPool::shared())
    , path_(std::move(path))
    , logger_(logger.child("upload-ledger"))
    , timing_(dependencies.timing)
    , now_(dependencies.now ? std::move(dependencies.now) : [] { return std::chrono::system_clock::now(); })
    , longestLine_(dependencies.longestLine != 0 ? dependencies.longestLine
                                                 : UploadLedgerScan::defaultLongestLine)
    , contents_(std::make_shared<UploadLedgerContents>()) {}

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
    return isolated(
        [self = shared_from_this()]() -> Async<std::size_t> { co_return self->contents_->index.size(); });
}

Async<void> UploadLedger::load() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->serial([self]() -> Async<void> {
            co_await self->refresh();
            // A review loads the ledger before anything of its batch is sent: the room for the
            // deliveries to come is there before the first of them, even in a file another
            // program wrote.
            co_await WorkerPool::shared().run(
                [path = self->path_] { POSIX::reserveAfterEnd(path, appendReserve); });
        });
    });
}

// The lookups read the line the index points at back from the file it was built from, which
// only ever grows while it is the same file, and answer only what that line says.
Async<std::optional<UploadLedgerEntry>> UploadLedger::findByFile(std::string scope, UploadLedgerFile file) {
    return isolated(&UploadLedger::entryOfFile, std::move(scope), std::move(file));
}

Async<std::optional<UploadLedgerEntry>> UploadLedger::findByIdentity(std::string scope, std::string name,
                                                                     std::string capturedAt) {
    return isolated(&UploadLedger::entryOfIdentity, std::move(scope), std::move(name), std::move(capturedAt));
}

Async<std::vector<UploadLedger::Match>> UploadLedger::findByFiles(std::string scope,
                                                                  std::vector<UploadLedgerFile> files) {
    return isolated([self = shared_from_this(), scope = std::move(scope),
                     files = std::move(files)]() -> Async<std::vector<Match>> {
        std::vector<Match> found;
        for (std::size_t at = 0; at < files.size(); ++at) {
            if (auto entry = self->entryOfFile(scope, files[at])) {
                found.push_back(Match{at, std::move(*entry)});
            }
        }
        co_return found;
    });
}

Async<std::vector<UploadLedger::Match>>
UploadLedger::findByIdentities(std::string scope,
                               std::vector<std::pair<std::string, std::string>> identities) {
    return isolated([self = shared_from_this(), scope = std::move(scope),
                     identities = std::move(identities)]() -> Async<std::vector<Match>> {
        std::vector<Match> found;
        for (std::size_t at = 0; at < identities.size(); ++at) {
            const auto& [name, capturedAt] = identities[at];
            if (auto entry = self->entryOfIdentity(scope, name, capturedAt)) {
                found.push_back(Match{at, std::move(*entry)});
            }
        }
        co_return found;
    });
}

std::optional<UploadLedgerEntry> UploadLedger::entryOfFile(const std::string& scope,
                                                           const UploadLedgerFile& file) const {
    if (!file_) {
        return std::nullopt;
    }
    // At most one of the lines is of this file; the others share the index's compact key with it.
    for (const std::uint64_t offset :
         contents_->index.byEntry(UploadLedgerIndex::hashOfEntry(scope, file.canonicalPath))) {
        const auto line = UploadLedgerScan::lineAt(*file_, offset, longestLine_);
        const UploadLedgerEntry* entry = entryOf(line);
        if (!entry || entry->scope != scope || entry->path != file.canonicalPath) {
            continue;
        }
        if (entry->size != file.size || entry->mtimeMs != file.mtimeMs) {
            return std::nullopt;
        }
        return *entry;
    }
    return std::nullopt;
}

std::optional<UploadLedgerEntry> UploadLedger::entryOfIdentity(const std::string& scope,
                                                               const std::string& name,
                                                               const std::string& capturedAt) const {
    const auto& index = contents_->index;
    const auto offsets = index.byIdentity(UploadLedgerIndex::hashOfIdentity(scope, name, capturedAt));
    if (offsets.empty() || !file_) {
        return std::nullopt;
    }
    std::optional<UploadLedgerEntry> first;
    for (const std::uint64_t offset : offsets) {
        auto line = UploadLedgerScan::lineAt(*file_, offset, longestLine_);
        const UploadLedgerEntry* entry = entryOf(line);
        // Another key sharing the compact key with this one is no answer.
        if (!entry || entry->scope != scope || entry->name != name || entry->capturedAt != capturedAt ||
            !index.holds(UploadLedgerIndex::hashOfEntry(entry->scope, entry->path), offset)) {
            continue;
        }
        if (entry->ack == UploadAcknowledgement::server) {
            return *entry;
        }
        if (!first) {
            first = *entry;
        }
    }
    return first;
}

Async<void> UploadLedger::record(std::vector<UploadLedgerEntry> records) {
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
    return isolated(&UploadLedger::applyOnStrand, std::move(changes));
}

Async<void> UploadLedger::clear(std::optional<std::string> scope) {
    return isolated([self = shared_from_this(), scope = std::move(scope)]() -> Async<void> {
        co_await self->serial([self, &scope]() -> Async<void> {
            co_await self->withFileLock(
                [self, &scope]() -> Async<void> { co_await self->clearOnStrand(scope); });
        });
    });
}

Async<void> UploadLedger::compact() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->serial([self]() -> Async<void> {
            co_await self->withFileLock([self]() -> Async<void> { co_await self->compactOnStrand(); });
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
    const auto ran = co_await attempt(body());
    if (waiters_.empty()) {
        busy_ = false;
    } else {
        auto next = std::move(waiters_.front());
        waiters_.pop_front();
        next.resume();
    }
    ran.value();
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
    auto job = [path = path_, generation = generation_, inode = inode_, offset = offset_,
                longestLine = longestLine_] {
        return Read::of(path, generation, inode, offset, longestLine);
    };
    auto attempted = co_await attempt(WorkerPool::shared().run(std::move(job)));
    std::exception_ptr failure = attempted.error();
    std::optional<Read> read;
    if (attempted.ok()) {
        read.emplace(std::move(attempted).value());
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
        if (const auto* error = findError<std::exception>(failure)) {
            throw UploadLedgerError("Unable to read the upload ledger at " + path_, path_, error->what(),
                                    failure);
        }
        std::rethrow_exception(failure);
    }
    file_ = read->file;
    const std::int64_t overlongBefore = read->contents ? 0 : contents_->overlong;
    if (read->contents) {
        contents_ = std::move(read->contents);
    } else {
        const auto lineAt = linesOfFile(file_, longestLine_);
        for (auto& step : read->steps) {
            contents_->apply(std::move(step), lineAt);
        }
    }
    offset_ += static_cast<std::int64_t>(read->consumed);
    warnOfInvalidLines();
    warnOfOverlongLines(contents_->overlong - overlongBefore);
}

Async<void> UploadLedger::applyOnStrand(std::vector<UploadLedgerChange> changes) {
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
        const auto kept = static_cast<std::int64_t>(contents_->index.size() + contents_->foreign.size());
        const std::int64_t lines = contents_->lines;
        // An overlong line that may be a line to the command-line tool keeps the file as it is.
        if (lines > compactionThreshold && lines > 2 * kept && contents_->overlongMayBeLines == 0) {
            co_await withFileLock([this]() -> Async<void> { co_await compactOnStrand(); });
        }
    });
}

Async<void> UploadLedger::rewrite(bool empty, std::optional<std::string> withoutScope) {
    assertIsolated();
    std::vector<std::uint64_t> offsets;
    std::vector<std::string> foreign;
    if (!empty) {
        offsets = contents_->index.liveInOrder();
        foreign = contents_->foreign;
    }
    auto job = [path = path_, file = file_, offsets = std::move(offsets), foreign = std::move(foreign),
                withoutScope = std::move(withoutScope), longestLine = longestLine_]() mutable {
        Rewritten out;
        out.generation = Crypto::randomUUID();
        out.contents = std::make_shared<UploadLedgerContents>();
        std::string text = UploadLedgerLine::headerLine(out.generation);
        for (const auto& line : foreign) {
            text += line;
            text.push_back('\n');
        }
        std::vector<UploadLedgerContents::Step> steps;
        for (const std::uint64_t offset : offsets) {
            const auto line = file ? UploadLedgerScan::lineAt(*file, offset, longestLine) : std::nullopt;
            const UploadLedgerEntry* entry = entryOf(line);
            if (!entry) {
                // A live entry that cannot be read back would be lost with the old file.
                throw UploadLedgerError("Unable to write the upload ledger at " + path, path,
                                        "a recorded line could not be read back", nullptr);
            }
            if (withoutScope && entry->scope == *withoutScope) {
                continue;
            }
            const std::string encoded = UploadLedgerLine::entryLine(*entry);
            steps.push_back(UploadLedgerContents::stepOf(
                line, {text.size(), static_cast<std::uint32_t>(encoded.size() - 1)}));
            text += encoded;
        }
        try {
            AtomicFile::write(text, path);
        } catch (const std::exception& error) {
            throw UploadLedgerError("Unable to write the upload ledger at " + path, path, error.what(),
                                    std::current_exception());
        }
        auto handle = POSIX::openPlainFileIfExists(path);
        if (!handle) {
            throw POSIXFailure("open", path, ENOENT);
        }
        out.inode = handle->status().inode;
        out.file = std::make_shared<const POSIX::ReadHandle>(std::move(*handle));
        out.size = static_cast<std::int64_t>(text.size());
        out.contents->foreign = std::move(foreign);
        // The new file's lines are those of the text just written.
        const auto lineAt = [&text](std::uint64_t offset) -> std::optional<std::string> {
            if (offset >= text.size()) {
                return std::nullopt;
            }
            const auto feed = text.find('\n', offset);
            return feed == std::string::npos ? std::nullopt
                                             : std::optional(text.substr(offset, feed - offset));
        };
        for (auto& step : steps) {
            out.contents->apply(std::move(step), lineAt);
        }
        out.contents->lines =
            static_cast<std::int64_t>(out.contents->index.size() + out.contents->foreign.size());
        return out;
    };
    Rewritten written = co_await WorkerPool::shared().run(std::move(job));
    reset();
    generation_ = written.generation;
    inode_ = written.inode;
    offset_ = written.size;
    file_ = std::move(written.file);
    contents_ = std::move(written.contents);
}

Async<void> UploadLedger::compactOnStrand() {
    // The lock is held from this full read to the rewrite, so no other writer's line is lost.
    reset();
    co_await refresh();
    refuseToDropOverlongLines();
    co_await rewrite(false, std::nullopt);
}

Async<void> UploadLedger::clearOnStrand(const std::optional<std::string>& scope) {
    if (!scope) {
        co_await rewrite(true, std::nullopt);
        co_return;
    }
    reset();
    co_await refresh();
    refuseToDropOverlongLines();
    co_await rewrite(false, scope);
}

void UploadLedger::reset() {
    contents_ = std::make_shared<UploadLedgerContents>();
    file_.reset();
    generation_.reset();
    inode_.reset();
    offset_ = 0;
}

void UploadLedger::warnOfInvalidLines() {
    if (contents_->invalid > 0 && !warnedInvalid_) {
        warnedInvalid_ = true;
        logger_->warn("skipped unreadable upload ledger lines",
                      {{"event", "upload.ledger.invalid_lines"},
                       {"ledger", OrderedJSON(OrderedJSON::Object{{"invalidLines", contents_->invalid}})}});
    }
}

void UploadLedger::warnOfOverlongLines(std::int64_t overlong) {
    // Once for each read that passed any over, however many.
    if (overlong > 0) {
        logger_->warn("skipped upload ledger lines over the length limit",
                      {{"event", "upload.ledger.overlong_lines"},
                       {"ledger", OrderedJSON(OrderedJSON::Object{
                                      {"overlongLines", overlong},
                                      {"limitBytes", static_cast<std::int64_t>(longestLine_)}})}});
    }
}

void UploadLedger::refuseToDropOverlongLines() const {
    if (contents_->overlongMayBeLines > 0) {
        throw UploadLedgerError("Unable to write the upload ledger at " + path_, path_,
                                "a line longer than " + std::to_string(longestLine_) +
                                    " bytes could not be read, so a rewrite would lose it",
                                nullptr);
    }
}

std::string UploadLedger::encode(const UploadLedgerChange& change, const std::string& at) const {
    if (const auto* forget = std::get_if<UploadLedgerChange::Forget>(&change.value)) {
        if (forget->scope.empty() || forget->path.empty()) {
            throw UploadLedgerInvalidInput("An upload ledger removal needs a scope and path");
        }
        return UploadLedgerLine::removalLine(forget->scope, forget->path, at);
    }
    const auto& record = std::get<UploadLedgerEntry>(change.value);
    std::string line;
    if (record.at.empty()) {
        UploadLedgerEntry dated = record;
        dated.at = at;
        line = UploadLedgerLine::entryLine(dated);
    } else {
        line = UploadLedgerLine::entryLine(record);
    }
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
