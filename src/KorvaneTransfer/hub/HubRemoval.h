#pragma once

#include "Concurrency/Task.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadItem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// How entries leave the halves and earlier uploads are forgotten. Entries being removed are
// hidden from every list the hub shows until both halves have answered, so a slow removal of a
// large batch never shows them half gone; forgetting earlier uploads also drops the labels of
// the batches no remaining entry holds; and the labels store is pruned of old labels that neither
// a live batch nor another account's history holds. Touched only on the owner's executor.
class HubRemoval {
public:
    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        std::shared_ptr<TransferVideoHalf> videos;
        std::shared_ptr<UploadLabelsStore> labels;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // After the halves answered a removal: the owner drops its marks of entries now gone.
        virtual void forgetGoneMarks() = 0;
        // Asks for the merged state to be published.
        virtual void changed() = 0;

    protected:
        ~Owner() = default;
    };

    HubRemoval(Context context, Owner& owner);

    const std::set<std::string>& hidden() const { return hidden_; }
    // Removes the entries from their halves, the photo half calling `beforeChunk` before each of
    // its chunks.
    Async<UploadRemoveCounts> remove(std::vector<UploadItem> entries,
                                     std::function<Async<void>()> beforeChunk);
    // Removes the entries of the earlier uploads and the labels of their batches that no entry of
    // `liveBatches` (asked once the entries are gone) still holds; answers the entries skipped.
    Async<int> forget(std::vector<EarlierUpload> earlier, std::function<Async<void>()> beforeChunk,
                      std::function<std::set<std::string>()> liveBatches);
    void prune(std::chrono::system_clock::time_point now, const std::string& accountId,
               const std::set<std::string>& liveBatches);

    // The batches of the forgotten uploads that no live entry holds, in the groups' order.
    static std::vector<std::string> goneBatches(const std::vector<EarlierUpload>& earlier,
                                                const std::set<std::string>& liveBatches);
    // Whether pruning keeps a label: its batch is live, or it is another account's.
    static bool keepsLabel(const std::string& batchId, const UploadLabel& label,
                           const std::set<std::string>& liveBatches, const std::string& accountId);

private:
    Context context_;
    Owner& owner_;
    std::set<std::string> hidden_;
};

} // namespace korvane
