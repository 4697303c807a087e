#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/scanning/ScanEntry.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace korvane {

class ReviewProgressReporter;

// How many entries the classifications of one add have finished; shared by all of them, which
// run several at a time.
class ScanCounter {
public:
    // Adds `count` and answers the new count, in one step.
    int add(int count);
    int value() const;

private:
    std::atomic<int> value_ = 0;
};

// The tick the classifications of one add call with how many more of them finished: counts them
// and reports the scanning stage with the new count (no total) to the reporter, which throttles
// and stamps the media kind.
std::function<void(int)> scanTick(std::shared_ptr<ScanCounter> counter,
                                  std::shared_ptr<ReviewProgressReporter> reporter);

// Turns one scan entry into a new photo task of the queue: ready to upload, or skipped (already
// finished) with the entry's problem, or with the note, worded by `words`, that its format is not
// supported or that it could not be read.
// Reads one status and resolves the path on a worker; calls `tick` with 1 before it returns; never
// fails.
Async<StoredUploadTask> makeScannedTask(ScanEntry entry, std::string batchId, std::string accountId,
                                        std::function<void(int)> tick, UploadWording words);

// The real paths of the folders one run of classifications has resolved. A folder of many files
// is resolved once instead of once per file: a file that is not a link resolves to its folder's
// real path and its own name. Used by one thread at a time.
class ResolvedFolders {
public:
    // The real path of the regular file (not a link) at `path`, which lies in `folder`; valid
    // until the next call. Made in one buffer kept from file to file: a run of thousands of files
    // makes no allocation for each.
    std::string_view realPathOf(const std::string& path, std::string_view folder, std::string_view name);

private:
    std::map<std::string, std::string, std::less<>> resolved_;
    std::string joined_;
};

// What makeScannedTask makes, made here and now, without the tick: blocks while it reads the
// file's status. For callers that classify many entries on a worker of their own.
StoredUploadTask scannedTask(const ScanEntry& entry, const std::string& batchId, const std::string& accountId,
                             ResolvedFolders& folders, const UploadWording& words);
// The same, added (and, when skipped, finished) at `addedAt`: the tasks of one add share the
// moment of the add, so they list in the order of their entries however the examination was
// spread over workers.
StoredUploadTask scannedTask(const ScanEntry& entry, const std::string& batchId, const std::string& accountId,
                             ResolvedFolders& folders, const std::string& addedAt,
                             const UploadWording& words);
// The same with the task's id given: a run of many classifications draws their ids at once.
StoredUploadTask scannedTask(const ScanEntry& entry, const std::string& batchId, const std::string& accountId,
                             ResolvedFolders& folders, const std::string& addedAt, std::string_view id,
                             const UploadWording& words);

} // namespace korvane
