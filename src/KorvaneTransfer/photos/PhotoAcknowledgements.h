#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"
#include "KorvaneTransfer/photos/PhotoConfirmQueue.h"
#include "KorvaneTransfer/photos/PhotoLedgerWriter.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// What the photo half knows of its deliveries beyond the transfer: the ledger's scope of an
// account, each landed photo recorded in the ledger and handed to the confirm queue, and the
// service's answer on a group of them, which confirms a photo or takes its acknowledgement back.
// The photos the service did not confirm in the current batch are kept here.
//
// Part of its owner, an actor: touched only on the owner's strand, and its state re-checked after
// every wait.
class PhotoAcknowledgements {
public:
    // The parts of its owner it works on.
    struct Parts {
        PhotoTaskQueue& tasks;
        PhotoLedgerWriter& ledgerWriter;
        PhotoConfirmQueue& confirmations;
        PhotoCaptureTimes& captureTimes;
        const PhotoUploadDependencies& dependencies;
        std::shared_ptr<KorvaneLogger> logger;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The signed-in account; fails when none may manage.
        virtual Async<UploadAccount> requireAccountToManage() = 0;
        // For the log: the current batch.
        virtual std::optional<std::string> batchId() const = 0;
        // Tells the listeners and schedules a save.
        virtual void changed() = 0;
        virtual std::string now() const = 0;

    protected:
        ~Owner() = default;
    };

    PhotoAcknowledgements(Parts parts, Owner& owner)
        : parts_(std::move(parts))
        , owner_(owner) {}

    // The ledger's scope for the account; none without a ledger or a valid API host.
    std::optional<std::string> ledgerScope(const std::string& accountId);
    // The scope, once the ledger has been read; none when it cannot be.
    Async<std::optional<std::string>> openLedger(const std::string& accountId);
    // A photo landed: its transfer is acknowledged, recorded and handed on for confirmation.
    void recordTransfer(const std::string& id);
    // Asks the service to confirm delivered photos; logs its own failures.
    Async<void> confirm(std::vector<StoredUploadTask> tasks);

    // The ledger's word on the restored batch, the tasks `inBatch` picks once the ledger is read: a
    // restarted file it knows is not sent again, and a delivery it lost is recorded again. Answers
    // how many it knew as delivered.
    Async<int> reconcile(std::string accountId, std::function<bool(const StoredUploadTask&)> inBatch);
    // Keeps the unconfirmed marks of the account's queued photos only.
    void retainUnconfirmed(const std::string& accountId);

    // The delivered photos of the batch the service did not confirm.
    const std::set<std::string>& unconfirmed() const { return unconfirmedIds_; }
    void forgetUnconfirmed() { unconfirmedIds_.clear(); }

private:
    StoredUploadTask* task(const std::string& id) { return parts_.tasks.find(id); }

    Parts parts_;
    Owner& owner_;
    std::set<std::string> unconfirmedIds_;
    bool ledgerScopeWarned_ = false;
};

} // namespace korvane
