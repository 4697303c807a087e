#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/UploadLedger.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// How long the photo half's ledger writes wait.
struct PhotoLedgerTiming {
    Clock::Duration gather = std::chrono::seconds(1);     // from the first change to its write
    Clock::Duration retryDelay = std::chrono::seconds(2); // after a write that kept changes back
};

// Writes what the photo half learns about deliveries into this computer's upload ledger. Changes
// are gathered for a moment and written in one go; writes run one after another, in the order
// they were asked for, so a later change of a file wins. A change the ledger cannot take (a full
// disk, a file that cannot be written) is kept, the latest change of each file only, goes ahead of
// the next write and is tried again by itself until it gets through; its owner shows the files
// whose delivery is not recorded yet.
// A change the ledger refuses as invalid can never be written and is dropped.
//
// Part of its owner, an actor: every call is made on the owner's strand, and the writes run there.
// Its wake-ups hold the owner weakly, a write holds it until it ends. `shutdown` cancels and awaits
// its work; after `close` it tries nothing again by itself.
class PhotoLedgerWriter {
public:
    using Apply = std::function<Async<void>(std::vector<UploadLedgerChange>)>;
    using Timing = PhotoLedgerTiming;

    // Without `apply` (no ledger) every change is let go. `unrecordedChanged` is told, on the
    // strand, when the set of files whose delivery is not recorded changed.
    PhotoLedgerWriter(Executor& strand, Executor& base, Clock& clock, Apply apply,
                      std::shared_ptr<KorvaneLogger> logger, std::function<void()> unrecordedChanged,
                      Timing timing = {});
    ~PhotoLedgerWriter();
    PhotoLedgerWriter(const PhotoLedgerWriter&) = delete;
    PhotoLedgerWriter& operator=(const PhotoLedgerWriter&) = delete;

    void attach(std::weak_ptr<Actor> owner);

    // Gathers changes for the next write.
    void flushLedger(std::vector<UploadLedgerChange> changes);
    // Writes what is gathered and what is kept back now, after the writes before it; the latest
    // write when there is nothing to write, none when nothing was ever written.
    std::optional<Task<void>> writeLedgerNow();

    // Changes gathered or being written: a batch is not finished until they are.
    bool isBusy() const { return !pendingLedger_.empty() || ledgerWritesInFlight_ > 0; }
    // The files whose delivery the ledger could not record yet.
    const std::set<std::string>& unrecordedPaths() const { return unrecordedPaths_; }
    // What the latest change of this file not yet written says, as the ledger would answer once
    // it has it: a review asks here beside the ledger, so that a delivery the ledger could not
    // take yet still keeps its file from being sent again.
    std::optional<UploadLedgerEntry> unwritten(const std::string& scope, const UploadLedgerFile& file) const;

    // Stops trying again by itself; writes asked for still run.
    void close();
    // Closes, and cancels and awaits its work.
    Async<void> shutdown();

private:
    Async<void> write(std::optional<Task<void>> previous, std::vector<UploadLedgerChange> changes);
    void retryLater();

    Executor& strand_;
    Executor& base_;
    Clock& clock_;
    const Apply apply_;
    const std::shared_ptr<KorvaneLogger> logger_;
    const std::function<void()> unrecordedChanged_;
    const Timing timing_;
    std::weak_ptr<Actor> owner_;
    std::vector<UploadLedgerChange> pendingLedger_;
    std::optional<Task<void>> ledgerTimer_;
    std::optional<Task<void>> ledgerWrite_;
    int ledgerWritesInFlight_ = 0;
    // Changes the ledger could not take, oldest first.
    std::vector<UploadLedgerChange> unrecorded_;
    std::set<std::string> unrecordedPaths_; // the files whose delivery they record
    // The latest change of each file gathered, being written or kept back, by entry key.
    std::unordered_map<std::string, UploadLedgerChange> unwritten_;
    std::optional<Task<void>> retry_;
    bool failing_ = false; // the last write kept changes back
    bool closed_ = false;
    TaskScope work_;
};

} // namespace korvane
