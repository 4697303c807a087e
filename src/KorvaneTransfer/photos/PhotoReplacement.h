#pragma once

#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The entries an add of photos replaces. They wait aside while the review decides whether their
// files go again, and only then does an earlier entry go: when the add queued its file to be sent
// again. Where the review skipped the new task (the ledger knows the file was sent from this
// computer, or the service holds it), nothing goes again, and the earlier entry stays the file's
// record in the history. An entry being sent is never replaced.
struct PhotoReplacement {
    using IsRunning = std::function<bool(const std::string&)>;

    // The account's entries among `replacing` that wait aside.
    static std::set<std::string> setAside(const PhotoTaskQueue& tasks, const std::set<std::string>& replacing,
                                          const std::string& accountId, const IsRunning& isRunning);
    // Skips each ready task of `added` whose file an entry set aside already sent from this
    // computer, unchanged since (same path, size and modification time), as the ledger would: the
    // queue still knows what it sent when the ledger no longer does (emptied, or rewritten by the
    // other program). An entry whose photo waits for the service's word and has a capture time
    // leaves the question to the service's check, and one the service did not confirm (no
    // acknowledgement left) lets its file go again; so do the tasks in `leftToService`, which the
    // ledger itself left to that check. `words` words why a file was skipped.
    static void skipSent(std::vector<StoredUploadTask>& added, const PhotoTaskQueue& tasks,
                         const std::set<std::string>& setAside,
                         const std::set<std::string, std::less<>>& leftToService, const std::string& now,
                         const UploadWording& words);
    // Takes out each entry set aside whose file one of `addedIds` queued again; answers how many.
    static std::size_t drop(PhotoTaskQueue& tasks, const std::set<std::string>& setAside,
                            const std::vector<std::string>& addedIds, const IsRunning& isRunning);
};

} // namespace korvane
