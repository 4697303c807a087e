/*
 * Drives one video from a path on disk to the identifier that the upload answers.
 * runDesktopVideoTransfer checks the session and the file, calls the transfer's prepare, then
 * hands over to uploadPrepared inside withCleanup, which ties the prepared files to the end of the
 * upload. uploadPrepared turns the hooks into uploader options and gives the uploader a reader
 * that fetches byte ranges from one shared descriptor. POSIX errors leave here as UploadFailure,
 * and make binds the two steps to the real tools and API.
 */
#include "KorvaneTransfer/video/DesktopVideoTransfer.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/POSIXErrorText.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace korvane {

namespace {

// The video file, open read-only for one upload. Workers read it at once through positioned
// reads, so there is no shared file position to guard.
using PartFile = POSIX::ReadHandle;

// Empty text counts as blank too, since all_of is true for an empty range.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
}

// The first part of the announcement that measuring left out, if any.
std::optional<UploadNoteKind> missingMeasurement(const VideoMetadata& facts) {
    // Written as a negation so that NaN is caught along with zero and negative durations.
    if (!(facts.durationSeconds > 0)) {
        return UploadNoteKind::unmeasuredDuration;
    }
    if (facts.width < 1 || facts.height < 1) {
        return UploadNoteKind::unmeasuredDimensions;
    }
    if (isBlank(facts.containerFormat)) {
        return UploadNoteKind::unmeasuredContainer;
    }
    if (isBlank(facts.videoCodec)) {
        return UploadNoteKind::unmeasuredCodec;
    }
    return std::nullopt;
}

// The parameters are taken by value so that the coroutine's frame owns them; its share of the file
// keeps the descriptor open while a pool thread reads.
Async<std::string> readRange(std::shared_ptr<const PartFile> file, std::int64_t offset, std::int64_t length,
                             std::string displayName, UploadWording words) {
    // An empty file still has a plan of one part, with start and end both 0, so this length is 0
    // and the file is not touched.
    if (length < 1) {
        co_return std::string();
    }
    // Read straight into the text the uploader keeps: a part of many megabytes is held once.
    std::string bytes;
    try {
        bytes = co_await WorkerPool::shared().run(
            [file, offset, length] { return POSIX::readString(*file, offset, length); });
    } catch (const POSIXFailure& failure) {
        throw UploadFailure(posixErrorText(failure.code(), "read"), std::current_exception());
    }
    // Fewer bytes than asked means the file shrank after it was measured. With a size of 20 and
    // parts of 8, part 3 asks for 16 to 20; if only 18 bytes remain, 2 arrive and the upload fails
    // instead of storing a short part.
    if (static_cast<std::int64_t>(bytes.size()) < length) {
        throw UploadFailure(words(UploadNote{.kind = UploadNoteKind::videoEndedEarly, .name = displayName}),
                            UploadFailureCause::changed);
    }
    co_return bytes;
}

Async<std::shared_ptr<const PartFile>> openPartFile(const std::string& path) {
    try {
        PartFile file = co_await WorkerPool::shared().run([path] { return POSIX::openForReading(path); });
        co_return std::make_shared<const PartFile>(std::move(file));
    } catch (const POSIXFailure& failure) {
        throw UploadFailure(posixErrorText(failure.code(), "open", path), std::current_exception());
    }
}

Async<void> assertSession(const VideoTransferHooks& hooks) {
    if (hooks.assertSession) {
        co_await hooks.assertSession();
    }
}

// Everything after a successful preparation: its temporary files are removed on every way out.
Async<std::int64_t> uploadPrepared(const DesktopVideoTransfer& transfer, const std::string& path,
                                   const std::string& displayName, const VideoTransferHooks& hooks,
                                   DesktopPreparedVideo& prepared) {
    // Asked again because preparation may have taken long enough for the session to change.
    co_await assertSession(hooks);
    // Checked before the uploader runs, so an incomplete measurement never reaches the
    // announcement.
    if (std::optional<UploadNoteKind> missing = missingMeasurement(prepared.initInput.metadata)) {
        throw UploadFailure(transfer.words(UploadNote{.kind = *missing, .name = displayName}),
                            UploadFailureCause::changed);
    }
    std::shared_ptr<const PartFile> file = co_await openPartFile(path);
    if (hooks.onStage) {
        hooks.onStage(UploadItemStage::uploading);
    }

    // Held through a shared_ptr because std::function may copy the callback: all copies must see
    // the same flag for finalizing to be reported once.
    struct Finalizing {
        std::mutex mutex;
        bool reached = false;
    };
    auto finalizing = std::make_shared<Finalizing>();
    DesktopVideoUploadOptions options;
    options.thumbnail = prepared.thumbnail;
    options.audio = prepared.audio;
    options.pinnedAccount = hooks.pinnedAccount;
    options.onProgress = [onProgress = hooks.onProgress, onStage = hooks.onStage,
                          finalizing](const DesktopVideoPartProgress& progress) {
        if (onProgress) {
            // The uploader counts from 0 to 100 and the hook from 0 to 1: 37.5 becomes 0.375.
            onProgress(std::clamp(progress.percent / 100.0, 0.0, 1.0));
        }
        if (!(progress.percent >= 100)) {
            return;
        }
        bool first = false;
        {
            std::lock_guard lock(finalizing->mutex);
            // exchange returns the old value, so only the call that finds false gets first = true.
            first = !std::exchange(finalizing->reached, true);
        }
        // Every byte is sent: what is left is the completion request.
        if (first && onStage) {
            onStage(UploadItemStage::finalizing);
        }
    };
    // The captures live in the closure, not in the coroutine's frame, so the closure must outlive
    // each read; upload keeps it as its own parameter until its workers end.
    DesktopVideoPartReader readPart = [file, displayName, assertSession = hooks.assertSession,
                                       words = transfer.words](std::int64_t, std::int64_t start,
                                                               std::int64_t end) -> Async<std::string> {
        if (assertSession) {
            // A refusal here ends the upload without a retry, because the part worker calls the
            // reader before sendPart begins its attempts.
            co_await assertSession();
        }
        checkCancellation();
        co_return co_await readRange(file, start, end - start, displayName, words);
    };

    std::exception_ptr failure;
    std::int64_t videoId = 0;
    // The outcome is held rather than thrown, so that the file is released before a failure goes
    // on.
    auto videoIdResult =
        co_await attempt(transfer.upload(prepared.initInput, std::move(readPart), std::move(options)));
    failure = videoIdResult.error();
    if (videoIdResult.ok()) {
        videoId = std::move(videoIdResult).value();
    }
    // The descriptor closes here: the uploader's workers have all ended, and the reader went with it.
    file.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return videoId;
}

} // namespace

DesktopVideoTransfer DesktopVideoTransfer::make(DesktopVideoTools tools, DesktopVideoAPI api,
                                                UploadWording words) {
    DesktopVideoTransfer transfer;
    transfer.prepare = [tools = std::move(tools),
                        words](std::string path, std::function<void(DesktopVideoPreparationPhase)> onPhase) {
        return DesktopVideoPreparation::prepareVideo(std::move(path), tools, std::move(onPhase), words);
    };
    transfer.words = words;
    // The last use of words, which is why it may be moved here while the earlier uses copy it.
    DesktopVideoUploader uploader{std::move(api), 3, 3, std::move(words)};
    // upload is a coroutine on the uploader stored in this closure, so the transfer must stay
    // alive until the returned task ends.
    transfer.upload = [uploader = std::move(uploader)](DesktopVideoInit input,
                                                       DesktopVideoPartReader readPart,
                                                       DesktopVideoUploadOptions options) {
        return uploader.upload(std::move(input), std::move(readPart), std::move(options));
    };
    return transfer;
}

// Taking the arguments by value keeps them in this frame, where uploadPrepared and the lambdas
// below can refer to them until the end.
Async<std::int64_t> runDesktopVideoTransfer(DesktopVideoTransfer transfer, std::string path,
                                            VideoTransferHooks hooks) {
    const std::string displayName = pathBaseName(path);
    co_await assertSession(hooks);
    POSIX::FileStatus status;
    try {
        status = co_await WorkerPool::shared().run([path] { return POSIX::fileStatus(path, true); });
    } catch (const POSIXFailure& failure) {
        throw UploadFailure(posixErrorText(failure.code(), "stat", path), std::current_exception());
    }
    if (!status.isRegularFile) {
        throw UploadFailure(transfer.words(UploadNote{.kind = UploadNoteKind::videoNotAFile, .name = path}),
                            UploadFailureCause::other);
    }
    if (hooks.onStage) {
        // Reported before the tools start; the phase callback below can report the same stage
        // again.
        hooks.onStage(UploadItemStage::probing);
    }

    DesktopPreparedVideo prepared =
        co_await transfer.prepare(path, [onStage = hooks.onStage](DesktopVideoPreparationPhase phase) {
            if (!onStage) {
                return;
            }
            if (phase == DesktopVideoPreparationPhase::probing) {
                onStage(UploadItemStage::probing);
            } else if (phase == DesktopVideoPreparationPhase::audio) {
                onStage(UploadItemStage::extractingAudio);
            }
        });
    // Entered only once prepare has succeeded. Capturing by reference is sound because this frame
    // waits for both steps.
    co_return co_await withCleanup(
        [&] { return uploadPrepared(transfer, path, displayName, hooks, prepared); },
        [&]() -> Async<void> {
            if (prepared.cleanup) {
                co_await prepared.cleanup();
            }
        });
}

} // namespace korvane
