#pragma once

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
    // Takes out each entry set aside whose file one of `addedIds` queued again; answers how many.
    static std::size_t drop(PhotoTaskQueue& tasks, const std::set<std::string>& setAside,
                            const std::vector<std::string>& addedIds, const IsRunning& isRunning);
};

} // namespace korvane
