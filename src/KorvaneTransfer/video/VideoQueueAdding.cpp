#include "Concurrency/Attempt.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/support/UploadFormat.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "KorvaneTransfer/video/VideoDuplicateIndex.h"
#include "KorvaneTransfer/video/VideoProbeVerdict.h"
#include "KorvaneTransfer/video/VideoQueue.h"
#include "KorvaneTransfer/video/VideoServiceAnswers.h"

namespace korvane {

namespace {

constexpr std::size_t probesAtOnce = 4;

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

void VideoQueue::skip(StoredVideoTask& task, UploadSkipReason reason, std::string text) {
    task.status = UploadItemStatus::skipped;
    task.skipReason = reason;
    task.error = std::move(text);
    task.finishedAt = nowText();
}

Async<void> VideoQueue::enqueue(std::vector<std::string> paths,
                                std::function<Async<std::int64_t>()> additionalBytes) {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    if (!account) {
        throw UploadFailure("Sign in to upload videos.");
    }
    tasks_.setAccount(account->id);
    if (paths.empty()) {
        co_return;
    }
    if (!tasks_.hasOpenTasks()) {
        tasks_.setBatch(Crypto::randomUUID());
        phase_ = UploadPhase::idle;
        paused_ = false;
        message_.reset();
        rate_.reset();
    }
    const std::string batchId = *tasks_.batchId();
    reviewing_ = true;
    message_.reset();
    publishSnapshot();
    listeners_.reportReview(UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt});

    // However the review ends, it ends: a failure or a cancellation part-way must not leave the
    // queue looking as though it were still checking files.
    co_await withCleanup(
        [&]() -> Async<void> {
            VideoDuplicateIndex duplicates(tasks_.all(), account->id);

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
                task.addedAt = nowText();
                task.accountId = account->id;
                task.path = path;
                task.realPath = path;
                const ResolvedPath resolved =
                    co_await WorkerPool::shared().run([path] { return resolve(path); });
                if (resolved.realPath) {
                    task.realPath = *resolved.realPath;
                }
                if (!resolved.size) {
                    skip(task, UploadSkipReason::unreadable, "The selected video no longer exists.");
                } else {
                    task.size = *resolved.size;
                    if (std::optional<VideoDuplicateIndex::Skip> same = duplicates.checkPath(task.realPath)) {
                        skip(task, same->reason, std::move(same->text));
                    }
                }
                added.push_back(std::move(task));
                listeners_.reportReview(UploadReviewProgress{
                    UploadReviewStage::scanning, static_cast<int>(n + 1), std::nullopt, std::nullopt});
            }
            std::vector<std::string> addedIds;
            std::vector<std::pair<std::string, std::string>> toProbe;
            for (const StoredVideoTask& task : added) {
                addedIds.push_back(task.id);
                if (task.status == UploadItemStatus::ready) {
                    toProbe.emplace_back(task.id, task.path);
                }
            }
            tasks_.append(added);
            publishSnapshot();

            const int probeTotal = static_cast<int>(toProbe.size());
            listeners_.reportReview(
                UploadReviewProgress{UploadReviewStage::metadata, 0, probeTotal, std::nullopt});
            {
                TaskGroup<ProbeOutcome> group;
                std::size_t started = 0;
                const auto startNext = [&] {
                    auto [id, path] = toProbe[started++];
                    group.spawn([probe = dependencies_.probe, id, path]() -> Async<ProbeOutcome> {
                        ProbeOutcome outcome{id, std::nullopt, nullptr};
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
                    applyProbeResult(outcome->id, outcome->result, outcome->error);
                    publishSnapshot();
                    listeners_.reportReview(UploadReviewProgress{UploadReviewStage::metadata, ++answered,
                                                                 probeTotal, std::nullopt});
                    if (started < toProbe.size()) {
                        startNext();
                    }
                }
            }

            const auto stillReady = [&] {
                std::vector<StoredVideoTask*> ready;
                for (const std::string& id : addedIds) {
                    StoredVideoTask* found = tasks_.find(id);
                    if (found && found->status == UploadItemStatus::ready) {
                        ready.push_back(found);
                    }
                }
                return ready;
            };
            std::vector<StoredVideoTask*> remaining = stillReady();
            listeners_.reportReview(UploadReviewProgress{UploadReviewStage::preflight, 0,
                                                         static_cast<int>(remaining.size()), std::nullopt});
            for (StoredVideoTask* task :
                 VideoDuplicateIndex::sameNameAndSize(std::as_const(tasks_).batch(), addedIds, remaining)) {
                skip(*task, UploadSkipReason::queued,
                     "This video is already in the upload queue (same filename and size).");
            }

            remaining = stillReady();
            if (!remaining.empty()) {
                std::vector<VideoUploadIdentity> identities;
                for (const StoredVideoTask* task : remaining) {
                    identities.push_back({task->id, task->name, task->size});
                }
                VideoQueueDependencies::Progress progress = [weak = weak_from_this()](std::size_t completed,
                                                                                      std::size_t total) {
                    if (auto self = weak.lock()) {
                        self->listeners_.reportReview(
                            UploadReviewProgress{UploadReviewStage::preflight, static_cast<int>(completed),
                                                 static_cast<int>(total), std::nullopt});
                    }
                };
                const VideoServiceAnswers answers =
                    co_await VideoServiceAnswers::ask(dependencies_, std::move(identities), progress);

                for (StoredVideoTask* task : stillReady()) {
                    if (const auto match = answers.matches.find(task->id); match != answers.matches.end()) {
                        skip(*task, UploadSkipReason::duplicate,
                             "This video already exists in Korvane (same filename and size).");
                        task->videoId = match->second;
                    }
                }
                const UploadPreflightHandler preflight = listeners_.preflightHandler();
                if (preflight) {
                    preflight(VideoPreflightResult{answers.storage, answers.duplicateCheckUnavailable});
                } else if (answers.remainingBytes) {
                    std::int64_t needed = 0;
                    for (const StoredVideoTask* task : std::as_const(tasks_).batch()) {
                        if (task->status == UploadItemStatus::ready ||
                            task->status == UploadItemStatus::queued ||
                            task->status == UploadItemStatus::failed ||
                            task->status == UploadItemStatus::interrupted) {
                            needed += task->size;
                        }
                    }
                    if (additionalBytes) {
                        needed += co_await additionalBytes();
                    }
                    if (*answers.remainingBytes < needed) {
                        message_ = "This batch needs " + formatUploadBytes(needed) + ", but only " +
                                   formatUploadBytes(*answers.remainingBytes) + " of storage remain.";
                    }
                }
            }

            if (phase_ != UploadPhase::connecting && phase_ != UploadPhase::running &&
                phase_ != UploadPhase::pausing) {
                phase_ = UploadPhase::review;
            }
        },
        [this](const std::exception_ptr& failure) {
            if (failure) {
                reviewing_ = false;
                listeners_.reportReview(std::nullopt);
                changed();
            }
        });
    reviewing_ = false;
    listeners_.reportReview(std::nullopt);
    changed();
}

void VideoQueue::applyProbeResult(const std::string& id, const std::optional<VideoMetadata>& result,
                                  const std::exception_ptr& error) {
    StoredVideoTask* found = tasks_.find(id);
    if (!found) {
        return;
    }
    VideoProbeVerdict verdict = VideoProbeVerdict::of(result, error, found->size);
    if (verdict.video) {
        found->video = std::move(verdict.video);
    }
    if (verdict.skipReason) {
        skip(*found, *verdict.skipReason, std::move(verdict.skipText));
    }
}

Async<void> VideoQueue::refreshStorage() {
    if (!dependencies_.storage) {
        co_return;
    }
    const std::optional<UploadStorage> storage = co_await dependencies_.storage();
    if (!storage) {
        co_return;
    }
    const UploadPreflightHandler preflight = listeners_.preflightHandler();
    if (preflight) {
        preflight(VideoPreflightResult{storage, false});
    }
}

} // namespace korvane
