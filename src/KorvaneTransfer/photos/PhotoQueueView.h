#pragma once

#include "KorvaneTransfer/model/UploadItems.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class UploadFailureCauses;
class UnconfirmedPhotosStore;

// What a snapshot of the photo queue shows of its tasks: the items of the signed-in account's
// tasks in queue order, and the current batch's counts and bytes. Kept from one snapshot to the
// next: a refresh looks at each task's revision and makes again only the items of the tasks that
// changed, adjusting the tallies by what each of them no longer and now adds, so a transfer's
// event costs a glance per task, not the making of every item. The items handed out are shared
// with the states made before, where they did not change.
//
// An item also tells what the manager knows beside its task (the kind of its failure, whether the
// service did not confirm it or the ledger did not record it): those are asked again on every
// refresh for the items they can apply to (one with an error, a delivered one).
class PhotoQueueView {
public:
    struct Context {
        const std::optional<std::string>& accountId;
        const std::optional<std::string>& batchId;
        const UploadFailureCauses& causes;
        const UnconfirmedPhotosStore* unconfirmed; // none: nothing is unconfirmed
        const std::set<std::string>& unrecordedPaths;
    };

    // Brings the view up to the queue as it is now.
    void refresh(const PhotoTaskQueue& tasks, const Context& context);

    const UploadItems& items() const { return items_; }
    // Of the current batch's tasks.
    int count(UploadItemStatus status) const { return counts_[std::size_t(status)]; }
    int batchTasks() const { return batchTasks_; }
    int files() const { return files_; } // cancelled and skipped ones left out
    std::int64_t totalBytes() const { return totalBytes_; }
    std::int64_t completedBytes() const { return completedBytes_; }
    // Partly sent files included.
    std::int64_t transferredBytes() const { return transferredBytes_; }
    // Where the batch's queued tasks lie in the queue, in queue order.
    const std::set<std::size_t>& queued() const { return queued_; }
    // Sets the state's items, counts, bytes and files as the view tells them.
    void describe(UploadQueueState& state) const;

private:
    struct Entry {
        std::uint64_t revision = 0;
        bool member = false;     // of the signed-in account
        bool inBatch = false;    // of the current batch
        bool contextual = false; // what the manager knows beside the task may change the item
        UploadItemStatus status = UploadItemStatus::ready;
        std::int64_t size = 0;
        std::int64_t transferred = 0;
        std::size_t itemAt = 0;
        std::shared_ptr<UploadItem> item;
    };

    void rebuild(const PhotoTaskQueue& tasks, const Context& context);
    static bool isMember(const StoredUploadTask& task, const Context& context);
    // The entry's own fields as the task has them now; the tallies and the item are left.
    static void describe(Entry& entry, const StoredUploadTask& task, const Context& context);
    // Makes the entry of the task afresh; answers false when the task's account is no longer what
    // the entry says (its place among the items would change).
    bool remake(Entry& entry, std::size_t at, const StoredUploadTask& task, const Context& context);
    // What the manager knows beside the task, of the item made from it.
    struct Known {
        std::optional<UploadFailureCause> cause;
        bool unconfirmed = false;
        bool unrecorded = false;
    };
    static Known knownOf(const UploadItem& item, const StoredUploadTask& task, const Context& context);
    static bool differs(const UploadItem& item, const Known& known);
    // Whether the item the entry's task makes now is `item` as it is, read off the task in place.
    static bool showsUnchanged(const UploadItem& item, const Entry& entry, const StoredUploadTask& task,
                               const Context& context);
    static void apply(UploadItem& item, const Known& known);
    // Whether what the manager knows beside the task may change the item later.
    static bool isContextual(const UploadItem& item);
    // Counts the entry at `at` into the batch's tallies and its queued places (sign 1) or out (-1).
    void tally(const Entry& entry, std::size_t at, int sign);

    std::vector<Entry> entries_;
    UploadItems items_;
    std::uint64_t shape_ = 0;
    bool built_ = false;
    std::optional<std::string> accountId_;
    std::optional<std::string> batchId_;
    std::array<int, 8> counts_{};
    int batchTasks_ = 0;
    int files_ = 0;
    std::int64_t totalBytes_ = 0;
    std::int64_t completedBytes_ = 0;
    std::int64_t transferredBytes_ = 0;
    std::set<std::size_t> queued_;
};

} // namespace korvane
