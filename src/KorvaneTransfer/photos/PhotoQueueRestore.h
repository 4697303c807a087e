#pragma once

#include "Concurrency/Task.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The rules by which a photo queue read back from upload-state.json comes to life again after
// the program ended, whether it quit or was killed: which files go again, what the ledger's word
// changes, and the phase the batch is in. A quit or a crash can fall between a file's last byte
// and the saves that follow it: the ledger may already know a file the state file still shows as
// being sent, or the state file a delivery whose ledger write never happened. The ledger is the
// record of what reached the host, so a restarted file it knows is not sent again, and a
// delivery it lost is recorded again.
class PhotoQueueRestore {
public:
    using InBatch = std::function<bool(const StoredUploadTask&)>;
    using Find = std::function<StoredUploadTask*(const std::string&)>;
    using Lookup = std::function<Async<std::optional<UploadLedgerEntry>>(UploadLedgerFile)>;

    // What the ledger's word makes of a task of the restored batch.
    enum class Verdict {
        keep,
        // Sent and acknowledged, but the ledger lost it: recorded again.
        recordAgain,
        // Restarted, yet the ledger knows it reached the host: delivered, not sent again.
        delivered,
        // Stored as reviewed only (killed within the first seconds of sending), and the ledger
        // knows this computer sent it since it was added: delivered.
        deliveredBeforeItsStartWasSaved,
    };
    struct Reconciled {
        int delivered = 0; // of the restarted files
        // The deliveries to record again, as they were when the ledger answered.
        std::vector<StoredUploadTask> lost;
    };

    // The stored progress means nothing now: a delivered file shows its whole, the others none.
    static void settleProgress(std::vector<StoredUploadTask>& tasks);
    // Puts the files of the batch that were waiting or being sent back to be sent from the start
    // (interrupted when the batch was paused), telling why in `words`; returns how many.
    static int restart(std::span<StoredUploadTask> tasks, const InBatch& inBatch, bool paused,
                       const UploadWording& words);
    // Whether the ledger is asked about the task at all.
    static bool asksLedger(const StoredUploadTask& task);
    static Verdict verdict(const StoredUploadTask& task, const std::optional<UploadLedgerEntry>& entry);
    // Asks the ledger about each of `ids` in turn; a task that changed while the ledger answered
    // is left as it is now.
    static Async<Reconciled> reconcile(std::vector<std::string> ids, Find find, Lookup lookup,
                                       std::function<std::string()> now);
    // The phase of the restored batch, after the ledger's word.
    static UploadPhase phaseAfter(bool anyReady, int restarted, bool paused, bool hasBatch);
};

} // namespace korvane
