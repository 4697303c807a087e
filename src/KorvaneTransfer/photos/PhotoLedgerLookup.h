#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// What this computer's ledger knows of the photos an add queued, asked once for all of them. A
// ready photo the ledger knows as sent from here is skipped as already uploaded, with what the
// ledger kept of it (its acknowledgement and image id). A photo only transferred, whose capture
// time the ledger kept, is not skipped by its file: the ledger lends it its capture time, and the
// service is asked about it like any other.
class PhotoLedgerLookup {
public:
    using Find = std::function<StoredUploadTask*(const std::string&)>;
    using Now = std::function<std::string()>;
    // A delivery of the file recorded and not yet written to the ledger, or none.
    using Unwritten = std::function<std::optional<UploadLedgerEntry>(const UploadLedgerFile&)>;

    struct ByFile {
        int skipped = 0;
        // The tasks given the capture time the ledger kept; asked by a task's id as it holds it.
        std::set<std::string, std::less<>> dated;
    };

    // `find` gives the queued task of an id; `ledgerMatch` asks it again after every wait, since
    // the queue may change meanwhile. `now` stamps the skipped tasks' finish, `words` words why
    // they were skipped.
    PhotoLedgerLookup(std::shared_ptr<UploadLedger> ledger, std::string scope, Find find, Now now,
                      UploadWording words, Unwritten unwritten = {})
        : ledger_(std::move(ledger))
        , scope_(std::move(scope))
        , find_(std::move(find))
        , now_(std::move(now))
        , words_(std::move(words))
        , unwritten_(std::move(unwritten)) {}

    // By each ready task's file: the same path, size and modification time. The tasks are the
    // caller's, not queued yet: nothing else changes them while the ledger is asked.
    Async<ByFile> ledgerLookup(std::span<StoredUploadTask> tasks);
    // By each ready task's name and capture time, from any path: the same photo sent from another
    // folder. Answers the ledger's records of the skipped tasks' own files, to be written. `ids`
    // must outlive the lookup.
    Async<std::vector<UploadLedgerChange>> ledgerMatch(const std::vector<std::string>& ids);

    // The ledger's record of a delivered task under `scope`.
    static UploadLedgerEntry recordOf(const StoredUploadTask& task, const std::string& scope,
                                      UploadAcknowledgement ack, UploadLedgerSource source);

private:
    void skipAsUploaded(StoredUploadTask& task, const UploadLedgerEntry& entry) const;

    const std::shared_ptr<UploadLedger> ledger_;
    const std::string scope_;
    const Find find_;
    const Now now_;
    const UploadWording words_;
    const Unwritten unwritten_;
};

} // namespace korvane
