/*
 * Carries added paths through a chain of stages, each working on the tasks the earlier ones left
 * ready: scan, probe, comparison within the batch, then the service's answers. A stage rejects a
 * task by marking it skipped in the shared list, and stillReady() reads the survivors back by id.
 * Other work on the queue can change the list during a co_await, so ids, not task pointers, are
 * carried across the waits. Saving is left to the queue, which does it when the review ends.
 */
#include "KorvaneTransfer/video/VideoAddReview.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "KorvaneTransfer/video/VideoDuplicateIndex.h"
#include "KorvaneTransfer/video/VideoProbeVerdict.h"
#include "KorvaneTransfer/video/VideoServiceAnswers.h"

namespace korvane {

namespace {

// The most probes in flight at one time; probe() starts this many and then one more for each
// answer.
constexpr std::size_t probesAtOnce = 4;

// The id travels with the answer because probes may finish in any order and the task may be gone
// from the list by then.
struct ProbeOutcome {
    std::string id;
    std::optional<VideoMetadata> result;
    std::exception_ptr error;
};

// What the file system says of one added path, read on a worker.
struct ResolvedPath {
    std::optional<std::string> realPath;
    std::optional<std::int64_t> size; // set only for a regular file that could be examined
};

// Runs off the strand, so it touches nothing but its argument. The fields fill as the steps
// succeed: if realPath() throws, both stay empty; if fileStatus() throws, or the path is a
// directory, the real path is kept without a size. The caller takes a missing size as unreadable.
ResolvedPath resolve(const std::string& path) {
    ResolvedPath resolved;
    try {
        resolved.realPath = POSIX::realPath(path);
        const POSIX::FileStatus status = POSIX::fileStatus(*resolved.realPath, true);
        if (status.isRegularFile) {
            resolved.size = status.size;
        }
    } catch (const std::exception&) {
    }
    return resolved;
}

} // namespace

// Changes the row without publishing or saving it. The new status is what keeps the task out of
// the later stages.
void VideoAddReview::skip(StoredVideoTask& task, UploadSkipReason reason, std::string text) const {
    task.status = UploadItemStatus::skipped;
    task.skipReason = reason;
    task.error = std::move(text);
    task.finishedAt = queue_.now();
}

// Looks each id up afresh, passing over tasks removed or cancelled meanwhile. The pointers lead
// into the list, so fetch them again after a suspension.
std::vector<StoredVideoTask*> VideoAddReview::stillReady(const std::vector<std::string>& addedIds) {
    std::vector<StoredVideoTask*> ready;
    for (const std::string& id : addedIds) {
        StoredVideoTask* found = queue_.tasks.find(id);
        if (found && found->status == UploadItemStatus::ready) {
            ready.push_back(found);
        }
    }
    return ready;
}

// Counts whole sizes, whatever was transferred before: a ready video of 300 bytes and an
// interrupted one of 200 with 150 already sent make 500. The one uploading now adds nothing.
std::int64_t VideoAddReview::bytesToSend(const std::vector<const StoredVideoTask*>& batch) {
    std::int64_t needed = 0;
    for (const StoredVideoTask* task : batch) {
        if (task->status == UploadItemStatus::ready || task->status == UploadItemStatus::queued ||
            task->status == UploadItemStatus::failed || task->status == UploadItemStatus::interrupted) {
            needed += task->size;
        }
    }
    return needed;
}

// An exact fit passes: 500 needed with 500 remaining gives no note, with 499 it does.
std::optional<std::string> VideoAddReview::storageNote(std::int64_t needed, std::int64_t remaining,
                                                       const UploadWording& words) {
    if (remaining >= needed) {
        return std::nullopt;
    }
    return words(UploadNote{.kind = UploadNoteKind::videoBatchStorage, .count = needed, .total = remaining});
}

Async<std::optional<std::string>> VideoAddReview::run(std::vector<std::string> paths, std::string batchId,
                                                      std::string accountId,
                                                      std::function<Async<std::int64_t>()> reservedBytes) {
    VideoTaskList& tasks = queue_.tasks;
    const VideoQueueListeners& listeners = queue_.listeners;
    const UploadWording& words = queue_.dependencies.words;
    // Built before the new tasks join the list, so it starts with what the queue held already.
    // Paths of this add enter through checkPath(), which catches a file given twice at its second
    // turn.
    VideoDuplicateIndex duplicates(tasks.all(), accountId, words);

    std::vector<StoredVideoTask> added;
    for (std::size_t n = 0; n < paths.size(); ++n) {
        const std::string& path = paths[n];
        StoredVideoTask task;
        task.id = "video-" + Crypto::randomUUID();
        task.batchId = batchId;
        task.name = pathBaseName(path);
        if (task.name.empty()) {
            task.name = path;
        }
        task.addedAt = queue_.now();
        task.accountId = accountId;
        task.path = path;
        // Stands in as the identity when the path cannot be resolved.
        task.realPath = path;
        const ResolvedPath resolved = co_await WorkerPool::shared().run([path] { return resolve(path); });
        if (resolved.realPath) {
            task.realPath = *resolved.realPath;
        }
        // An unreadable path never reaches the index, so the same path given twice is reported as
        // unreadable both times, not as a duplicate.
        if (!resolved.size) {
            skip(task, UploadSkipReason::unreadable, words(UploadNote{.kind = UploadNoteKind::videoMissing}));
        } else {
            task.size = *resolved.size;
            if (std::optional<VideoDuplicateIndex::Skip> same = duplicates.checkPath(task.realPath)) {
                skip(task, same->reason, std::move(same->text));
            }
        }
        added.push_back(std::move(task));
        listeners.reportReview(UploadReviewProgress{UploadReviewStage::scanning, static_cast<int>(n + 1),
                                                    std::nullopt, std::nullopt});
    }
    std::vector<std::string> addedIds;
    std::vector<std::pair<std::string, std::string>> toProbe;
    for (const StoredVideoTask& task : added) {
        addedIds.push_back(task.id);
        if (task.status == UploadItemStatus::ready) {
            toProbe.emplace_back(task.id, task.path);
        }
    }
    // The tasks join the list together once every path is scanned; until then only the review
    // progress tells of them.
    tasks.append(added);
    queue_.publish();

    co_await probe(toProbe);

    std::vector<StoredVideoTask*> remaining = stillReady(addedIds);
    listeners.reportReview(UploadReviewProgress{UploadReviewStage::preflight, 0,
                                                static_cast<int>(remaining.size()), std::nullopt});
    for (StoredVideoTask* task :
         VideoDuplicateIndex::sameNameAndSize(std::as_const(tasks).batch(), addedIds, remaining)) {
        skip(*task, UploadSkipReason::queued, words(UploadNote{.kind = UploadNoteKind::videoQueued}));
    }

    // Asked again so the service is not troubled with the look-alikes just skipped. With nothing
    // left the review ends here, without calling the preflight handler.
    remaining = stillReady(addedIds);
    if (remaining.empty()) {
        co_return std::nullopt;
    }
    std::vector<VideoUploadIdentity> identities;
    for (const StoredVideoTask* task : remaining) {
        identities.push_back({task->id, task->name, task->size});
    }
    const VideoServiceAnswers answers = co_await VideoServiceAnswers::ask(
        queue_.dependencies, std::move(identities), queue_.preflightProgress);

    // The service's answer took a wait, so the tasks are looked up once more; one cancelled in the
    // meantime keeps its status.
    for (StoredVideoTask* task : stillReady(addedIds)) {
        if (const auto match = answers.matches.find(task->id); match != answers.matches.end()) {
            skip(*task, UploadSkipReason::duplicate,
                 words(UploadNote{.kind = UploadNoteKind::videoInLibrary}));
            task->videoId = match->second;
        }
    }
    // Whoever hears the storage answer weighs it; with nobody to hear it, the review does.
    if (const UploadPreflightHandler preflight = listeners.preflightHandler()) {
        preflight(VideoPreflightResult{answers.storage, answers.duplicateCheckUnavailable});
        co_return std::nullopt;
    }
    if (!answers.remainingBytes) {
        co_return std::nullopt;
    }
    // Weighs the whole batch, earlier adds included, not just the videos of this one.
    std::int64_t needed = bytesToSend(std::as_const(tasks).batch());
    if (reservedBytes) {
        needed += co_await reservedBytes();
    }
    co_return storageNote(needed, *answers.remainingBytes, words);
}

// Keeps a rolling window: of ten videos four start at once, the first answer starts the fifth, and
// so on until the group has no more to give.
Async<void> VideoAddReview::probe(const std::vector<std::pair<std::string, std::string>>& toProbe) {
    const int probeTotal = static_cast<int>(toProbe.size());
    queue_.listeners.reportReview(
        UploadReviewProgress{UploadReviewStage::metadata, 0, probeTotal, std::nullopt});
    TaskGroup<ProbeOutcome> group;
    std::size_t started = 0;
    const auto startNext = [&] {
        // The pair is copied and the coroutine captures the copies, because these locals are gone
        // before the probe ends.
        auto [id, path] = toProbe[started++];
        group.spawn([probe = queue_.dependencies.probe, id, path]() -> Async<ProbeOutcome> {
            ProbeOutcome outcome{id, std::nullopt, nullptr};
            // A failed probe becomes part of the outcome, so one bad file does not end the probing
            // of the others.
            auto probed = co_await attempt(probe(path));
            outcome.error = probed.error();
            if (isCancellation(outcome.error)) {
                // The whole add was cancelled, not this probe.
                std::rethrow_exception(outcome.error);
            }
            if (probed.ok()) {
                outcome.result = std::move(probed).value();
            }
            co_return outcome;
        });
    };
    while (started < toProbe.size() && started < probesAtOnce) {
        startNext();
    }
    int answered = 0;
    while (std::optional<ProbeOutcome> outcome = co_await group.next()) {
        // A task removed while its probe ran gets no verdict, but its answer still counts towards
        // the progress total and frees a place for the next.
        if (StoredVideoTask* found = queue_.tasks.find(outcome->id)) {
            VideoProbeVerdict verdict = VideoProbeVerdict::of(outcome->result, outcome->error, found->size,
                                                              queue_.dependencies.words);
            if (verdict.video) {
                found->video = std::move(verdict.video);
            }
            if (verdict.skipReason) {
                skip(*found, *verdict.skipReason, std::move(verdict.skipText));
            }
        }
        queue_.publish();
        queue_.listeners.reportReview(
            UploadReviewProgress{UploadReviewStage::metadata, ++answered, probeTotal, std::nullopt});
        if (started < toProbe.size()) {
            startNext();
        }
    }
}

} // namespace korvane
