/*
 * Brings a folder's photos into the catalog, tracks which of them Korvane holds, and queues photos
 * for upload. scanFolder admits one scan at a time and runs it as a task: walk, plan in grid
 * order, parallel metadata reads with ordered writes, then the presence check. A second task, of
 * which there is also one at a time, marks photos present as their uploads finish. Both run on the
 * GUI thread and share the service's progress, revision and memory of reconciled uploads, which
 * can change wherever one of them awaits.
 */
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "Text/Regex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <unistd.h>

namespace korvane {

namespace {

constexpr const char* actionFailed = "The local photo action failed";
// The photos asked about in one request: 450 candidates go out as 200, 200 and 50.
constexpr std::size_t presenceBatch = 200;
// The files one transaction of a scan writes at most: short enough for a page to be read between.
constexpr std::size_t maximumBatch = 256;

// Wall-clock time in the catalog's text form. The scan's duration is measured with the service's
// clock instead.
std::string nowText() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return formatISO8601Milliseconds(static_cast<double>(now.count()));
}

// One file of a scan, in the order the grid will list it: the id it has in the catalog (or a new
// one), and whether it is unchanged since the scan that wrote it (same size and modification
// time), when it is only linked again.
struct PlannedFile {
    DiscoveredFile file;
    std::string id;
    bool known = false;
    // Such a file gets no metadata read, and its write carries neither metadata nor error.
    bool unchanged = false;
};

// What one child of a scan's run did: read a file's metadata (or found why it cannot be read),
// or wrote the next files.
struct ScanStep {
    // Tells which fields count: when true, written and failed; when false, at, metadata and error.
    bool wrote = false;
    std::size_t at = 0;
    LocalPhotoMetadata metadata;
    std::optional<std::string> error;
    int written = 0;
    // Files whose metadata could not be read. They are written all the same and are counted in
    // written too.
    int failed = 0;
};

// Capture times of the files, read on the worker pool by `width` runs that each take the next
// file: a trip to the pool per file would cost more than the read. A file that gives none, or
// fails, gives none.
Async<std::vector<std::optional<std::string>>>
readCaptureTimes(std::function<std::optional<std::string>(const std::string&)> read,
                 std::vector<std::string> paths, int width, TaskHandle scan) {
    // Shared by all runs without a lock: the paths don't change once the runs start, and the
    // cursor hands each index to one run, so no two threads touch the same slot of times.
    struct Work {
        std::vector<std::string> paths;
        std::vector<std::optional<std::string>> times;
        std::atomic<std::size_t> cursor{0};
    };
    auto work = std::make_shared<Work>();
    // Sized in advance, as the slots must not move while threads fill them; it has to come before
    // the paths are moved away.
    work->times.resize(paths.size());
    work->paths = std::move(paths);
    TaskGroup<void> group;
    // No more runs than files: a width of 8 with 3 paths starts 3. An empty list starts none.
    const std::size_t runs =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, width)), work->paths.size());
    for (std::size_t run = 0; run < runs; ++run) {
        group.spawn([work, read, scan]() -> Async<void> {
            co_await WorkerPool::shared().run([work, read, scan] {
                for (std::size_t at = work->cursor++; at < work->paths.size() && !scan.isCancelled();
                     at = work->cursor++) {
                    try {
                        work->times[at] = read(work->paths[at]);
                    } catch (...) {
                        // Unreadable here means unreadable in the full read too: it goes by its time.
                    }
                }
            });
        });
    }
    co_await group.waitAll();
    // A cancelled run leaves the rest of its slots empty. Checking here keeps a half-read list
    // from being used for the order.
    checkCancellation();
    co_return std::move(work->times);
}

} // namespace

Async<void> LocalCatalogService::scanFolder(std::string folderId) {
    auto self = shared_from_this();
    if (scanning_) {
        throw LocalCatalogError("Another folder is already being scanned");
    }
    // Set before the first await, so a second call that arrives while this one is suspended is
    // refused.
    scanning_ = true;
    std::shared_ptr<LocalCatalogStore> store;
    std::string path;
    std::exception_ptr failure;
    try {
        store = co_await this->store();
        path = (co_await store->folder(folderId)).second;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The flag has to drop on this path too, or every later scan would be refused.
        scanning_ = false;
        std::rethrow_exception(failure);
    }
    // The task captures self, which keeps the service alive for as long as the scan runs.
    auto task = spawn(GuiThread::executor(), [self, folderId, store, path]() -> Async<void> {
        co_await self->runScan(folderId, store, path);
    });
    scanTask_ = task;
    // The task's failure comes back as a value, so the handle and the flag are cleared before it
    // is rethrown.
    failure = (co_await attempt(task)).error();
    scanTask_.reset();
    scanning_ = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// One scan of a folder, a method a phase: the walk, the plan in the order the grid lists the files,
// their reads and writes, and its end, complete or failed. It lives in `runScan`'s frame, on the
// GUI thread, while the service's own task runs it.
class LocalFolderScan {
public:
    LocalFolderScan(LocalCatalogService& service, std::string folderId,
                    std::shared_ptr<LocalCatalogStore> store, std::string path)
        : service_(service)
        , folderId_(std::move(folderId))
        , store_(std::move(store))
        , path_(std::move(path))
        , generation_(newCatalogId())
        , read_(service.dependencies_.readMetadata)
        , width_(static_cast<std::size_t>(std::max(1, service.metadataConcurrency_)))
        , ahead_(std::max(width_ * 4, maximumBatch * 2)) {}

    Async<void> run();

private:
    Async<std::vector<DiscoveredFile>> discover();
    Async<void> plan(std::vector<DiscoveredFile> files);
    void sortForGrid(const std::vector<std::optional<std::string>>& captures);
    Async<void> extract();
    Async<void> pumpReadsAndWrites();
    void startReads();
    void startWrite();
    void noteWritten(const ScanStep& step);
    Async<void> drainAfterFailure();
    Async<void> reportFailure(std::exception_ptr failure);
    Async<void> complete(std::vector<std::string> removed, Clock::Instant started);

    // A plain reference: runScan holds the shared pointer that keeps the service alive for the
    // scan's whole life.
    LocalCatalogService& service_;
    const std::string folderId_;
    const std::shared_ptr<LocalCatalogStore> store_;
    const std::string path_;
    // A fresh id for each scan, given to every write and then to finishScan.
    const std::string generation_;
    const std::function<LocalPhotoMetadata(const std::string&, const std::string&)> read_;
    std::vector<PlannedFile> planned_;

    // At most `width_` files are read at once, started in order and never further ahead of the
    // writer than a couple of batches (or a few rounds of readers): one slow read holds back
    // the writes after it, not the reads. Each file is written once every file before it is,
    // one write at a time, while the reads go on.
    const std::size_t width_;
    // With 4 readers this is 512, two full batches; the readers' term takes over above a width of
    // 128. It is computed from width_, which must therefore stay declared before it.
    const std::size_t ahead_;
    TaskGroup<ScanStep> group_;
    // Finished reads waiting for their turn, by position in planned_. An entry is taken out when
    // its file joins a batch.
    std::map<std::size_t, ScanStep> readsDone_;
    std::size_t nextRead_ = 0;
    // The first file not yet handed to a write. Files before it may still be in the write under
    // way, which writing_ tells.
    std::size_t nextWrite_ = 0;
    // Reads started whose result the pump hasn't taken yet. Unchanged files don't count.
    std::size_t reading_ = 0;
    bool writing_ = false;
};

Async<void> LocalCatalogService::runScan(std::string folderId, std::shared_ptr<LocalCatalogStore> store,
                                         std::string path) {
    // Held in this frame because the scan below has only a reference to the service.
    auto self = shared_from_this();
    LocalFolderScan scan(*this, std::move(folderId), std::move(store), std::move(path));
    co_await scan.run();
}

Async<void> LocalFolderScan::run() {
    const Clock::Instant started = service_.clock().now();
    service_.log(LogLevel::info, "scanning a local folder",
                 {{"event", "local.scan.start"}, {"folderId", folderId_}});
    service_.publishScanProgress({LocalScanPhase::discovering, folderId_, 0, 0, 0, std::nullopt});
    std::vector<std::string> removed;
    std::exception_ptr failure;
    try {
        co_await plan(co_await discover());
        co_await extract();
        // A scan cancelled at the last moment must not reach finishScan, which settles what the
        // folder no longer holds.
        checkCancellation();
        removed = co_await store_->finishScan(folderId_, generation_, nowText());
    } catch (...) {
        // A handler cannot contain co_await, so the exception is kept and reported after the
        // block.
        failure = std::current_exception();
    }
    if (failure) {
        co_await reportFailure(failure);
        std::rethrow_exception(failure);
    }
    co_await complete(std::move(removed), started);
}

Async<std::vector<DiscoveredFile>> LocalFolderScan::discover() {
    // The handle is taken here and copied into the job, so the walk on the pool thread can see
    // that the scan was cancelled.
    const TaskHandle scanTask = currentTask();
    auto walked = co_await WorkerPool::shared().run([path = path_, scanTask] {
        std::vector<DiscoveredFile> found;
        std::vector<LocalFileSystem::Skipped> skipped;
        LocalFileSystem::walk(
            path, path, found, [&](const LocalFileSystem::Skipped& s) { skipped.push_back(s); },
            [scanTask] { return scanTask.isCancelled(); });
        return std::pair{std::move(found), std::move(skipped)};
    });
    // The skipped entries were only collected on the pool; they are logged here, so the service
    // isn't used from that thread.
    for (const auto& skipped : walked.second) {
        if (skipped.reason == LocalFileSystem::Skipped::Reason::unreadableFolder) {
            service_.log(LogLevel::warn, "skipped a local folder that cannot be read",
                         {{"event", "local.scan.skipped"}, {"folderId", folderId_}, {"err", skipped.error}});
        } else {
            service_.log(LogLevel::warn, "skipped a file name that is not UTF-8",
                         {{"event", "local.scan.skipped"}, {"folderId", folderId_}, {"path", skipped.path}});
        }
    }
    co_return std::move(walked.first);
}

// Photos are written in the order the grid lists them, so the screens can show each as it lands
// and it stays where it appeared. That order needs their capture times: those of unchanged files
// are stored, the others are read quickly ahead of their metadata.
Async<void> LocalFolderScan::plan(std::vector<DiscoveredFile> files) {
    auto stamps = co_await store_->fileStamps(path_);
    planned_.reserve(files.size());
    // Runs parallel to planned_: both use the file's position in the walk until sortForGrid
    // reorders the plan.
    std::vector<std::optional<std::string>> captures(files.size());
    std::vector<std::size_t> unread;
    std::vector<std::string> unreadPaths;
    for (DiscoveredFile& file : files) {
        PlannedFile entry;
        const auto stamp = stamps.find(file.canonicalPath);
        entry.known = stamp != stamps.end();
        // A file whose path is already in the catalog keeps its id even when its content has
        // changed.
        entry.id = entry.known ? stamp->second.id : newCatalogId();
        // Size and time must both match exactly. The same size with a newer time means a fresh
        // read; an edit that leaves both as they were isn't noticed.
        entry.unchanged =
            entry.known && stamp->second.size == file.size && stamp->second.mtimeMs == file.mtimeMs;
        if (entry.unchanged) {
            // The size before the push below is the index this entry is about to get.
            captures[planned_.size()] = stamp->second.capturedAt;
        } else {
            unread.push_back(planned_.size());
            // Copied here, before the file is moved into its entry.
            unreadPaths.push_back(file.canonicalPath);
        }
        entry.file = std::move(file);
        planned_.push_back(std::move(entry));
    }
    const auto& readCaptureTime = service_.dependencies_.readCaptureTime;
    // Without a reader the changed files have no capture time, and their keys are built from
    // modification time, name and id.
    if (readCaptureTime && !unread.empty()) {
        auto times = co_await readCaptureTimes(readCaptureTime, std::move(unreadPaths),
                                               service_.metadataConcurrency_, currentTask());
        for (std::size_t i = 0; i < unread.size(); ++i) {
            // The times come back in the order of unread. If files 1 and 3 of five changed, unread
            // is {1, 3} and times[1] belongs to captures[3].
            captures[unread[i]] = std::move(times[i]);
        }
    }
    sortForGrid(captures);
}

// Sorts keys paired with positions, then moves each file once into its place. This must be
// finished before the first read starts, because reads and writes refer to files by their position
// in planned_.
void LocalFolderScan::sortForGrid(const std::vector<std::optional<std::string>>& captures) {
    std::vector<std::pair<LocalCatalogStore::PageKey, std::size_t>> order;
    order.reserve(planned_.size());
    for (std::size_t i = 0; i < planned_.size(); ++i) {
        order.emplace_back(LocalCatalogStore::PageKey::of(captures[i], planned_[i].file.mtimeMs,
                                                          planned_[i].file.filename, planned_[i].id),
                           i);
    }
    std::sort(order.begin(), order.end());
    std::vector<PlannedFile> sorted;
    sorted.reserve(planned_.size());
    for (auto& [key, at] : order) {
        sorted.push_back(std::move(planned_[at]));
    }
    planned_ = std::move(sorted);
}

Async<void> LocalFolderScan::extract() {
    co_await store_->setFolderAvailable(folderId_, true);
    const int total = static_cast<int>(planned_.size());
    service_.publishScanProgress({LocalScanPhase::extracting, folderId_, 0, total, 0, std::nullopt});
    // The landing counters start afresh, so noteLanded doesn't carry over figures from an earlier
    // scan.
    service_.landed_ = 0;
    service_.landedAtRevision_ = 0;
    service_.lastLandedRevision_.reset();
    std::exception_ptr failure;
    try {
        co_await pumpReadsAndWrites();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The group's children are waited for before the failure leaves, so none is still running
        // when the scan's frame goes away.
        co_await drainAfterFailure();
        std::rethrow_exception(failure);
    }
}

// One loop owns all the bookkeeping: it starts work, waits for any child to finish, and records
// the result. With files 0, 1 (unchanged) and 2 and a width of 2, reads of 0 and 2 start. If 2
// ends first, nothing is written; once 0 ends, all three go in one write.
Async<void> LocalFolderScan::pumpReadsAndWrites() {
    startReads();
    // nextWrite_ reaches the end when the last batch is handed over, so writing_ keeps the loop
    // going until that batch has landed.
    while (nextWrite_ < planned_.size() || writing_) {
        if (currentTask().isCancelled()) {
            throw CancellationError();
        }
        if (!writing_) {
            startWrite();
        }
        auto step = co_await group_.next();
        // Every file not yet written that needs a read has one under way, or a write is.
        if (!step) {
            throw LocalCatalogError(actionFailed);
        }
        if (step->wrote) {
            noteWritten(*step);
        } else {
            --reading_;
            readsDone_.emplace(step->at, std::move(*step));
        }
        // A finished read frees a slot, and a started write moves the window on; either may allow
        // more reads.
        startReads();
    }
}

void LocalFolderScan::startReads() {
    // Three limits: the end of the plan, the free readers, and the distance from the writer. With
    // nextWrite_ at 0 and ahead_ at 512, file 511 is the last that may start.
    while (nextRead_ < planned_.size() && reading_ < width_ && nextRead_ < nextWrite_ + ahead_) {
        const std::size_t at = nextRead_++;
        // Passed over without taking a reader, so a folder with few changes soon reaches the files
        // that need one.
        if (planned_[at].unchanged) {
            continue;
        }
        ++reading_;
        group_.spawn([read = read_, at, path = planned_[at].file.canonicalPath,
                      extension = planned_[at].file.fileExtension]() -> Async<ScanStep> {
            checkCancellation();
            ScanStep result;
            result.at = at;
            std::exception_ptr failure;
            try {
                result.metadata = co_await WorkerPool::shared().run(
                    [read, path, extension] { return read(path, extension); });
            } catch (...) {
                failure = std::current_exception();
            }
            // Cancellation ends the scan and must not be stored as this photo's error. Any other
            // failure becomes text on the photo, and the scan goes on.
            if (failure && isCancellation(failure)) {
                throw CancellationError();
            }
            if (failure) {
                result.error = errorMessageOrFallback(failure, actionFailed);
            }
            co_return result;
        });
    }
}

// Every file from the next one on whose read is done (or needs none), in order, goes in one write.
void LocalFolderScan::startWrite() {
    std::vector<LocalCatalogStore::ScannedFile> batch;
    int metadataFailed = 0;
    std::size_t end = nextWrite_;
    for (; end < planned_.size() && batch.size() < maximumBatch; ++end) {
        const PlannedFile& file = planned_[end];
        if (file.unchanged) {
            batch.push_back({file.id, file.file, std::nullopt, std::nullopt});
            continue;
        }
        auto done = readsDone_.find(end);
        if (done == readsDone_.end()) {
            // Stopping at the first file still being read is what keeps the writes in grid order,
            // even if later reads are done.
            break;
        }
        if (done->second.error) {
            ++metadataFailed;
        } else if (file.known) {
            // The photo changed and was read again, so previews made from its old content are
            // dropped. A new file has a fresh id and no previews yet; one that failed to read
            // keeps those it has.
            service_.spawnRemovePreviews({file.id});
        }
        batch.push_back({file.id, file.file, std::move(done->second.metadata), done->second.error});
        readsDone_.erase(done);
    }
    // The next file is still being read. writing_ stays false, so the pump tries again after the
    // next step.
    if (batch.empty()) {
        return;
    }
    const int written = static_cast<int>(end - nextWrite_);
    // Moved on before the write lands, which lets reads run further ahead meanwhile; writing_ is
    // what prevents a second write.
    nextWrite_ = end;
    writing_ = true;
    // The closure is mutable so that the batch can be moved on to the store instead of copied.
    group_.spawn([store = store_, folderId = folderId_, generation = generation_, batch = std::move(batch),
                  written, metadataFailed]() mutable -> Async<ScanStep> {
        co_await store->writeScanned(folderId, generation, std::move(batch));
        ScanStep result;
        result.wrote = true;
        result.written = written;
        result.failed = metadataFailed;
        co_return result;
    });
}

void LocalFolderScan::noteWritten(const ScanStep& step) {
    writing_ = false;
    // Adds to the progress last published, so nothing else may replace the progress while files
    // are being extracted.
    LocalScanState progress = service_.scanProgress_;
    progress.processed += step.written;
    progress.failed += step.failed;
    service_.publishScanProgress(progress);
    service_.noteLanded(step.written);
}

// Cancels what is left, then collects children until next() has none to give. One that throws
// doesn't end the loop, and a write already under way is waited for like the reads.
Async<void> LocalFolderScan::drainAfterFailure() {
    group_.cancelAll();
    for (;;) {
        bool more = true;
        try {
            more = (co_await group_.next()).has_value();
        } catch (...) {
            // A failed or cancelled read only ends the wait; the scan's own failure follows.
        }
        if (!more) {
            break;
        }
    }
}

// The scan's failure is rethrown after this; a cancelled scan, or one of a service going away,
// only leaves the progress idle.
Async<void> LocalFolderScan::reportFailure(std::exception_ptr failure) {
    if (isCancellation(failure) || service_.disposed_) {
        service_.publishScanProgress(LocalScanState::idle());
        co_return;
    }
    try {
        co_await store_->setFolderAvailable(folderId_, false);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // The scan's failure is rethrown after; marking the folder is only a courtesy.
    }
    const std::string message = errorMessageOrFallback(failure, actionFailed);
    // Starts from the last progress, so the counts reached before the failure remain visible.
    LocalScanState failedState = service_.scanProgress_;
    failedState.phase = LocalScanPhase::error;
    failedState.folderId = folderId_;
    failedState.message = message;
    service_.publishScanProgress(failedState);
    service_.log(LogLevel::warn, "local folder scan failed",
                 {{"event", "local.scan.failed"}, {"folderId", folderId_}, {"err", message}});
}

Async<void> LocalFolderScan::complete(std::vector<std::string> removed, Clock::Instant started) {
    // Counted before the ids are moved into the removal.
    const auto orphaned = static_cast<std::int64_t>(removed.size());
    service_.spawnRemovePreviews(std::move(removed));
    // Forgets which uploads were handled: the scan may have added the photo an earlier upload
    // belongs to, so the reconcile scheduled below looks at them all again.
    service_.reconciledItems_.clear();
    std::optional<std::string> message;
    try {
        // No reload is asked for here, since the revision is raised once at the end of this
        // method.
        co_await service_.refreshPresence(folderId_, false);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Any failure leaves the scan done; the message says what is missing.
        message = "Local photos are ready, but Korvane duplicate status could not be refreshed.";
    }
    const int total = static_cast<int>(planned_.size());
    // Read after the presence check, which replaces the progress while it runs and then puts the
    // extraction's counts back.
    const int failedCount = service_.scanProgress_.failed;
    service_.publishScanProgress({LocalScanPhase::complete, folderId_, total, total, failedCount, message});
    const auto duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(service_.clock().now() - started).count();
    service_.log(LogLevel::info, "scanned a local folder",
                 {{"event", "local.scan.done"},
                  {"folderId", folderId_},
                  {"files", static_cast<std::int64_t>(total)},
                  {"failed", static_cast<std::int64_t>(failedCount)},
                  {"orphaned", orphaned},
                  {"durationMs", static_cast<std::int64_t>(duration)}});
    const auto& uploadItems = service_.dependencies_.uploadItems;
    service_.scheduleReconcile(uploadItems ? uploadItems() : std::vector<UploadItem>{});
    service_.revision_.set(service_.revision_.get() + 1);
}

Async<void> LocalCatalogService::refreshPresence(std::string folderId, bool reload) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    co_await store->folder(folderId);
    // Without an account there is nothing to ask, and the progress is left as it was. The account
    // is read once, so every batch is stored under the same one even if it changes during the
    // requests.
    const auto account = dependencies_.account ? dependencies_.account() : std::nullopt;
    if (!account) {
        co_return;
    }
    // Kept so that a scan's counts can be put back afterwards.
    const LocalScanState saved = scanProgress_;
    publishScanProgress({LocalScanPhase::checkingKorvane, folderId, 0, 0, 0, std::nullopt});
    std::exception_ptr failure;
    try {
        const auto candidates = co_await store->presenceCandidates(folderId);
        const std::string checkedAt = nowText();
        std::size_t done = 0;
        while (done < candidates.size()) {
            const std::size_t end = std::min(candidates.size(), done + presenceBatch);
            std::vector<UploadIdentityQuery> queries;
            for (std::size_t i = done; i < end; ++i) {
                // The catalog id serves as client key, so the answer can be matched to its photo
                // without comparing names.
                queries.push_back({candidates[i].id, candidates[i].filename, candidates[i].capturedAt});
            }
            const auto answer = co_await dependencies_.existingUploads(std::move(queries));
            std::vector<std::pair<std::string, std::optional<std::int64_t>>> entries;
            for (std::size_t i = done; i < end; ++i) {
                // A photo missing from the answer is still stored, without an image id: checked,
                // and not found.
                auto found = answer.find(candidates[i].id);
                entries.emplace_back(candidates[i].id, found == answer.end()
                                                           ? std::nullopt
                                                           : std::optional<std::int64_t>(found->second));
            }
            // Stored batch by batch, so a failure in the third request keeps the answers of the
            // first two.
            co_await store->upsertPresence(*account, std::move(entries), checkedAt);
            done = end;
            LocalScanState progress = scanProgress_;
            progress.processed = static_cast<int>(done);
            progress.total = static_cast<int>(candidates.size());
            publishScanProgress(progress);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Called from a scan, the saved phase is still extracting, and its counts return for
        // complete to read. Otherwise the progress goes back to idle.
        publishScanProgress(saved.phase == LocalScanPhase::extracting ? saved : LocalScanState::idle());
        log(LogLevel::warn, "could not refresh Korvane duplicate status",
            {{"event", "local.presence.failed"},
             {"folderId", folderId},
             {"err", errorMessageOrFallback(failure, actionFailed)}});
        std::rethrow_exception(failure);
    }
    publishScanProgress(saved.phase == LocalScanPhase::extracting
                            ? saved
                            : LocalScanState{LocalScanPhase::idle, folderId, 0, 0, 0, std::nullopt});
    if (reload) {
        co_await reloadState();
        revision_.set(revision_.get() + 1);
    }
}

// Decides whether an upload's outcome shows that Korvane holds the photo. Success does; a skipped
// item does only with an acknowledgement or an error text saying so, such as "already exists".
// Items in other states are left for a later call.
bool LocalCatalogService::qualifiesForReconcile(const UploadItem& item) {
    if (item.status == UploadItemStatus::success) {
        return true;
    }
    if (item.status != UploadItemStatus::skipped) {
        return false;
    }
    if (item.ack) {
        return true;
    }
    static const Text::Regex already("already (?:exists|in Korvane)", Text::Regex::Options{true});
    return item.error && already.search(*item.error);
}

// Sums up an outcome so that a change can be noticed: "success|server|42", or "skipped||" without
// acknowledgement and image id. An id that arrives later changes the text, and the item is handled
// again. It is meant for qualifying items, since whatever isn't a success is written as skipped.
std::string LocalCatalogService::resultSignature(const UploadItem& item) {
    std::string signature = item.status == UploadItemStatus::success ? "success" : "skipped";
    signature += "|";
    if (item.ack) {
        signature += *item.ack == UploadAck::server ? "server" : "transfer";
    }
    signature += "|";
    if (item.imageId) {
        signature += std::to_string(*item.imageId);
    }
    return signature;
}

void LocalCatalogService::scheduleReconcile(const std::vector<UploadItem>& items) {
    if (disposed_) {
        return;
    }
    // The list given here only decides whether a pass is worthwhile; the loop fetches the current
    // one itself.
    if (std::none_of(items.begin(), items.end(), qualifiesForReconcile)) {
        return;
    }
    // One pass at a time. A request during a pass leaves a mark, and the loop picks it up.
    if (reconcileTask_) {
        reconcileAgain_ = true;
        return;
    }
    reconcileTask_ = spawn(GuiThread::executor(),
                           [self = shared_from_this()]() -> Async<void> { co_await self->reconcileLoop(); });
}

Async<void> LocalCatalogService::reconcileLoop() {
    auto self = shared_from_this();
    for (;;) {
        // Cleared before the pass, not after it, so that a request arriving while the pass awaits
        // isn't lost.
        reconcileAgain_ = false;
        co_await reconcile(dependencies_.uploadItems ? dependencies_.uploadItems()
                                                     : std::vector<UploadItem>{});
        if (!reconcileAgain_) {
            break;
        }
        // The pause gathers a burst: ten changes within this second cost one more pass, not ten.
        const SleepEnd end = co_await clock().sleepReporting(std::chrono::seconds(1));
        if (!reconcileAgain_ || end == SleepEnd::cancelled || currentTask().isCancelled()) {
            break;
        }
    }
    // scheduleReconcile starts a task only when none is held, so the handle is dropped when the
    // loop ends.
    reconcileTask_.reset();
}

Async<void> LocalCatalogService::reconcile(std::vector<UploadItem> items) {
    auto self = shared_from_this();
    if (disposed_) {
        co_return;
    }
    const auto account = dependencies_.account ? dependencies_.account() : std::nullopt;
    if (!account) {
        co_return;
    }
    std::shared_ptr<LocalCatalogStore> store;
    try {
        store = co_await this->store();
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Without the catalog there is nothing to refresh; the next change tries again.
    }
    if (!store) {
        co_return;
    }
    const std::string checkedAt = nowText();
    bool changed = false;
    for (const UploadItem& item : items) {
        if (!qualifiesForReconcile(item)) {
            continue;
        }
        const std::string signature = resultSignature(item);
        // An outcome already dealt with is passed over. The iterator isn't used beyond this test,
        // because the map may be cleared by a finished scan during the awaits below.
        if (auto found = reconciledItems_.find(item.id);
            found != reconciledItems_.end() && found->second == signature) {
            continue;
        }
        auto path = dependencies_.localPath ? co_await dependencies_.localPath(item.id) : std::nullopt;
        if (!path) {
            // An upload without a local path is remembered too, so it isn't looked up again until
            // its outcome changes or a scan clears the memory.
            reconciledItems_[item.id] = signature;
            continue;
        }
        std::exception_ptr failure;
        bool marked = false;
        // The failure comes back as a value, so one photo that cannot be marked doesn't stop the
        // rest.
        auto markedResult = co_await attempt(store->markPresent(*account, *path, item.imageId, checkedAt));
        failure = markedResult.error();
        if (markedResult.ok()) {
            marked = std::move(markedResult).value();
        }
        if (failure) {
            log(LogLevel::warn, "could not mark an uploaded photo present",
                {{"event", "local.reconcile.failed"},
                 {"err", errorMessageOrFallback(failure, actionFailed)}});
            // The signature isn't stored on this path, so the next pass tries the item again.
            continue;
        }
        reconciledItems_[item.id] = signature;
        changed = changed || marked;
    }
    // One reload and one new revision cover the whole pass, and there is neither when no photo was
    // marked.
    if (changed) {
        co_await reloadState();
        revision_.set(revision_.get() + 1);
    }
}

Async<void> LocalCatalogService::queueImage(std::string id) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    auto summary = co_await store->summary(id, accountOrEmpty());
    if (summary.remoteStatus == LocalRemoteStatus::present) {
        throw LocalCatalogError("This photo is already in Korvane");
    }
    // Tests only that the path can be reached, not that the file can be read. A deleted photo is
    // reported as "ENOENT: no such file or directory, access '/x'".
    if (::access(summary.canonicalPath.c_str(), F_OK) != 0) {
        throw LocalFileSystemError(errno, "access", summary.canonicalPath);
    }
    // Awaited before the log line, so a refusal by the queue reaches the caller and nothing is
    // logged as queued.
    co_await dependencies_.enqueue({summary.canonicalPath}, std::nullopt);
    log(LogLevel::info, "queued a local photo", {{"event", "local.queue.image"}, {"imageId", id}});
}

Async<void> LocalCatalogService::queueFolder(std::string folderId) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    const auto folder = co_await store->folder(folderId);
    auto candidates = co_await store->pathsNotPresent(folderId, accountOrEmpty());
    // The catalog may still list photos deleted since the last scan; those are dropped here, and
    // it is an error only if none remain.
    auto paths = co_await LocalFileSystem::existingPaths(std::move(candidates));
    if (paths.empty()) {
        throw LocalCatalogError("There are no eligible local photos to add");
    }
    // Counted before the paths are moved to the queue.
    const auto count = static_cast<std::int64_t>(paths.size());
    co_await dependencies_.enqueue(std::move(paths), std::vector<std::string>{folder.second});
    log(LogLevel::info, "queued local photos",
        {{"event", "local.queue.folder"}, {"folderId", folderId}, {"files", count}});
}

Async<void> LocalCatalogService::queueSelection(std::vector<std::string> ids) {
    auto self = shared_from_this();
    // A single photo goes through queueImage, so the user learns exactly why it was refused. In a
    // larger selection unsuitable photos are left out quietly: of five, with two present and one
    // deleted, two are queued.
    if (ids.size() == 1) {
        co_await queueImage(ids.front());
        co_return;
    }
    auto store = co_await this->store();
    std::vector<std::string> collected;
    for (const std::string& id : ids) {
        std::optional<LocalImageSummary> summary;
        try {
            summary = co_await store->summary(id, accountOrEmpty());
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // An unreadable summary leaves that photo out; the others still go.
        }
        if (!summary || summary->remoteStatus == LocalRemoteStatus::present) {
            continue;
        }
        // Collected in the order of the selection.
        collected.push_back(summary->canonicalPath);
    }
    auto paths = co_await LocalFileSystem::existingPaths(std::move(collected));
    if (paths.empty()) {
        throw LocalCatalogError("There are no eligible local photos to add");
    }
    const auto count = static_cast<std::int64_t>(paths.size());
    co_await dependencies_.enqueue(std::move(paths), std::nullopt);
    log(LogLevel::info, "queued local photos", {{"event", "local.queue.selection"}, {"files", count}});
}

} // namespace korvane
