#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Continuation.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/UploadLedgerError.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

struct UploadLedgerContents;

// A file on disk as the caller measured it.
struct UploadLedgerFile {
    std::string canonicalPath;
    double size = 0;
    double mtimeMs = 0;

    bool operator==(const UploadLedgerFile&) const = default;
};

struct UploadLedgerChange {
    struct Forget {
        std::string scope;
        std::string path;
        bool operator==(const Forget&) const = default;
    };

    std::variant<UploadLedgerEntry, Forget> value;

    static UploadLedgerChange record(UploadLedgerEntry record) { return {std::move(record)}; }
    static UploadLedgerChange forget(std::string scope, std::string path) {
        return {Forget{std::move(scope), std::move(path)}};
    }
    bool operator==(const UploadLedgerChange&) const = default;
};

// What this computer already delivered, per account: upload-ledger.jsonl and an index of it. The
// command-line tool appends to the same file at the same time, so the file is the one source of
// truth: the index is only ever built from what the file says, read incrementally while its
// generation and inode stay the same.
//
// An actor. The operations that touch the file run one at a time, first come first served,
// because they wait for the file's lock directory in the middle; the lookups go on meanwhile and
// see the index as it stands.
class UploadLedger : public Actor, public std::enable_shared_from_this<UploadLedger> {
public:
    struct Dependencies {
        // Runs the ledger's strand; the shared thread pool unless given.
        Executor* executor = nullptr;
        // The waits for the lock and its heartbeat.
        ProperLockfile::Timing timing;
        // The time written into the lines of a batch.
        std::function<std::chrono::system_clock::time_point()> now;
        // A line longer than this is passed over unread (0: the reader's own limit).
        std::size_t longestLine = 0;
    };

    UploadLedger(std::string path, const KorvaneLogger& logger);
    UploadLedger(std::string path, const KorvaneLogger& logger, Dependencies dependencies);

    const std::string& path() const noexcept { return path_; }

    // The origin of the API host and the account id, "https://api.example.com#42": the account as
    // both programs name it in the file. Throws UploadLedgerInvalidInput.
    static std::string scope(std::string_view apiHost, std::string_view accountId);

    // The number of live entries.
    Async<std::size_t> size();
    // Reads what the file gained since the last read (all of it the first time, or after it was
    // replaced). Throws UploadLedgerError.
    Async<void> load();
    // The entry of exactly this file: same path, size and modification time.
    Async<std::optional<UploadLedgerEntry>> findByFile(std::string scope, UploadLedgerFile file);
    // An entry of a photo with this name and capture time from any path, one the service
    // confirmed before one only transferred.
    Async<std::optional<UploadLedgerEntry>> findByIdentity(std::string scope, std::string name,
                                                           std::string capturedAt);
    // The same lookups for many files at once: a review of a large folder asks about every file,
    // and a turn on the ledger's strand each cost more than the lookups themselves. The answer
    // holds only the entries found, each with the place of its question, in the questions' order:
    // most of a large folder is new to the ledger, and an empty answer per file held a whole entry's
    // room for each. An identity is a name and a capture time.
    struct Match {
        std::size_t at = 0; // the question's place in what was asked
        UploadLedgerEntry entry;
        bool operator==(const Match&) const = default;
    };
    Async<std::vector<Match>> findByFiles(std::string scope, std::vector<UploadLedgerFile> files);
    Async<std::vector<Match>> findByIdentities(std::string scope,
                                               std::vector<std::pair<std::string, std::string>> identities);

    // Each writes its batch as one append under the file lock, or nothing at all when any change
    // is invalid (UploadLedgerInvalidInput), then reads the file back. Throws UploadLedgerError.
    // An entry recorded with an empty `at` takes the time of its batch.
    Async<void> record(std::vector<UploadLedgerEntry> records);
    Async<void> forget(std::string scope, std::vector<std::string> paths);
    Async<void> apply(std::vector<UploadLedgerChange> changes);
    // Rewrites the file without the entries of the scope; with none, empty.
    Async<void> clear(std::optional<std::string> scope);
    // Rewrites the file with only the live entries and the foreign lines.
    Async<void> compact();

private:
    struct Read;
    struct Rewritten;

    Async<void> serial(std::function<Async<void>()> body);
    Async<void> withFileLock(std::function<Async<void>()> body);
    Async<void> refresh();
    Async<void> applyOnStrand(std::vector<UploadLedgerChange> changes);
    // The live entries (without those of `withoutScope`, or none at all when `empty`) and the
    // foreign lines as a new file.
    Async<void> rewrite(bool empty, std::optional<std::string> withoutScope);
    Async<void> compactOnStrand();
    Async<void> clearOnStrand(const std::optional<std::string>& scope);

    std::optional<UploadLedgerEntry> entryOfFile(const std::string& scope,
                                                 const UploadLedgerFile& file) const;
    std::optional<UploadLedgerEntry> entryOfIdentity(const std::string& scope, const std::string& name,
                                                     const std::string& capturedAt) const;
    void reset();
    void warnOfInvalidLines();
    void warnOfOverlongLines(std::int64_t overlong);
    void refuseToDropOverlongLines() const;
    std::string encode(const UploadLedgerChange& change, const std::string& at) const;

    const std::string path_;
    const std::shared_ptr<KorvaneLogger> logger_;
    const ProperLockfile::Timing timing_;
    const std::function<std::chrono::system_clock::time_point()> now_;
    const std::size_t longestLine_;

    // What the index was built from, kept open: the lines it points at stay readable there even
    // after another writer replaced the file, until the next read notices.
    std::shared_ptr<const POSIX::ReadHandle> file_;
    std::shared_ptr<UploadLedgerContents> contents_;
    std::optional<std::string> generation_;
    std::optional<std::uint64_t> inode_;
    std::int64_t offset_ = 0;
    bool warnedInvalid_ = false;
    bool busy_ = false;
    std::deque<Continuation<void>> waiters_;
};

} // namespace korvane
