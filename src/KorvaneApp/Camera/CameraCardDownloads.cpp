/*
 * Saves a list of camera files one after another into a folder the user picks, reporting progress
 * along the way. downloadContentsOnStrand checks the request, asks for the folder and passes each
 * file through the contents queue to downloadFile, which claims a free name, starts the transfer
 * and sets a watchdog beside it that measures the file on disk. A file that fails is counted and
 * the loop moves on. Three fields tie this together: transferRunning_ keeps a second run out,
 * while transferCancelled_ and transferFile_ carry a cancel to the loop and to the file being
 * received.
 */
#include "Base/FindError.h"
#include "KorvaneApp/Camera/CameraCardContents.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraPublisher.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/POSIXFailure.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

using Status = CameraTransferState::Status;

constexpr const char* downloadRunning = "A download from the camera is already running.";
constexpr const char* stoppedSending = "The camera stopped sending the file.";
constexpr const char* sentTooMuch = "The camera sent more than the file’s size.";
constexpr const char* noRoom = "There is not enough free space in the chosen folder for this file.";

// How many other names a taken file name is tried under before the file fails.
constexpr int freeNameAttempts = 10'000;

// Set by a file's watchdog when it gives up on the file; read by the file's step afterwards.
struct StallFlag {
    // Atomic because the watchdog writes it and downloadFile reads it, two tasks that each hold
    // the flag through a shared pointer.
    std::atomic<bool> value{false};
};

// A camera file name that stays inside the folder: one component, neither "." nor "..", without
// control characters.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character below 0x20; as an unsigned value it is accepted.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// "IMG_0001 (n).JPG" for the n-th other name of "IMG_0001.JPG"; a leading dot starts no extension.
std::string numberedName(const std::string& name, int n) {
    // The last dot decides, so "a.tar.gz" with n = 2 becomes "a.tar (2).gz".
    const std::size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool isAnswerTooLarge(const std::exception_ptr& failure) {
    const auto* error = findError<CCAPIError>(failure);
    return error && error->kind() == CCAPIError::Kind::answerTooLarge;
}

// The size of what is at `name` in the folder, links not followed; 0 when nothing can be read.
std::int64_t sizeOfItem(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(status.st_size);
}

} // namespace

struct CameraCardContents::DownloadFolder {
    explicit DownloadFolder(std::string folder)
        : path(std::move(folder))
        , descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        , openError(descriptor.get() < 0 ? errno : 0) {}

    // The order of these three members matters, since they are initialised in it: opening reads
    // `path`, and `openError` takes errno right after the open, before another call can change it.
    std::string path;
    POSIX::Descriptor descriptor;
    int openError;

    // Claims the first free one of `name`, "name (1)", "name (2)" … by creating it empty, so that
    // no file already in the folder, nor one saved earlier in the run, is ever written over.
    std::string claimFreeName(const std::string& name) const {
        // The constructor keeps an open error instead of throwing it, so an unusable folder
        // surfaces here, as the failure of each file that gets this far.
        if (descriptor.get() < 0) {
            throw POSIXFailure("open", path, openError);
        }
        for (int n = 0; n < freeNameAttempts; ++n) {
            const std::string candidate = n == 0 ? name : numberedName(name, n);
            // O_EXCL makes the check for a taken name and the creation one step, so nothing can
            // slip in between. Two files called IMG_0001.JPG from different camera folders end up
            // as "IMG_0001.JPG" and "IMG_0001 (1).JPG".
            const int fd = ::openat(descriptor.get(), candidate.c_str(),
                                    O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                return candidate;
            }
            // Only a taken name leads to another try; any other error, such as a missing write
            // permission, fails the file at once.
            if (errno != EEXIST) {
                throw POSIXFailure("open", path + "/" + candidate, errno);
            }
        }
        throw POSIXFailure("open", path + "/" + name, EEXIST);
    }
};

Async<int> CameraCardContents::downloadContents(std::vector<std::string> ids) {
    return isolated(&CameraCardContents::downloadContentsOnStrand, std::move(ids));
}

Async<void> CameraCardContents::cancelDownload() {
    return isolated(&CameraCardContents::cancelDownloadOnStrand);
}

void CameraCardContents::cancelDownloadOnStrand() {
    if (!transferRunning_) {
        return;
    }
    // The flag alone stops a run that is between files or still waiting in the queue, when there
    // is no transfer task to cancel. With a file under way, its task is cancelled as well, so that
    // downloadFile wakes up and removes the partial file.
    transferCancelled_ = true;
    if (transferFile_) {
        transferFile_->cancel();
    }
}

void CameraCardContents::publishTransfer(CameraTransferState state, bool force) {
    // The state is kept even when it is not sent. A forced send also restarts the interval: if
    // that were 500 ms, an unforced update 200 ms after a forced one would be stored but not
    // published.
    transfer_ = std::move(state);
    const Clock::Instant now = dependencies_.clock->now();
    if (!force && progressAt_ && now - *progressAt_ < dependencies_.timing.progressInterval) {
        return;
    }
    progressAt_ = now;
    publisher_->transfer(transfer_);
}

Async<int> CameraCardContents::downloadContentsOnStrand(std::vector<std::string> ids) {
    validateFilesToSave(ids);
    co_await session()->requireClient();
    // Refuses a second run before the user is bothered with the folder question; the same check is
    // needed again after it, because the actor can serve other calls during the wait.
    if (transferRunning_) {
        throw CameraServiceError::conflict(downloadRunning);
    }
    const std::optional<std::string> chosen = co_await dependencies_.chooseDirectory();
    if (!chosen) {
        co_return 0;
    }
    // Another run may have started while the user was choosing.
    if (transferRunning_) {
        throw CameraServiceError::conflict(downloadRunning);
    }

    const auto folder = std::make_shared<const DownloadFolder>(*chosen);

    // Nothing is awaited between the last check and this line, so of two runs that both waited for
    // a folder, only the first to resume gets through.
    transferRunning_ = true;
    transferCancelled_ = false;
    const int total = static_cast<int>(ids.size());
    int completed = 0;
    int failed = 0;
    // Captures by reference, so each call reports the counters as they stand at that moment.
    const auto counts = [&](Status status) {
        return CameraTransferState{
            .status = status, .total = total, .completed = completed, .failed = failed};
    };
    publishTransfer(counts(Status::running), true);
    auto self = shared_from_this();
    for (const std::string& id : ids) {
        if (transferCancelled_) {
            break;
        }
        std::optional<CameraContentLocation> locator;
        try {
            locator = CameraContentLocator::parse(id);
        } catch (const CameraServiceError&) {
            // Counted below; the run goes on.
        }
        std::exception_ptr failure;
        if (locator) {
            try {
                // The counters are copied into the request, so progress sent during a file shows
                // the totals from before it. The session is looked up when the queue runs the
                // request, and `isolated` brings the work back onto this actor.
                co_await contents_->run(
                    CameraContentsQueue::Lane::interactive,
                    [self, locator = *locator, folder, total, completed, failed]() -> Async<void> {
                        co_await self->session()->withClient<void>(
                            [self, locator, folder, total, completed,
                             failed](std::shared_ptr<CameraClient> client) -> Async<void> {
                                co_await self->isolated(&CameraCardContents::downloadFile, locator,
                                                        std::move(client), folder, total, completed, failed);
                            });
                    });
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // An identifier that did not parse leaves `failure` empty, which is why both are tested. A
        // file interrupted by a cancel counts as neither saved nor failed.
        if (locator && !failure) {
            ++completed;
        } else if (!transferCancelled_) {
            ++failed;
            logger_->warn("Camera file not saved", {{"event", "camera.download_failed"},
                                                    {"file", locator ? locator->file : id},
                                                    {"detail", failure ? cameraErrorMessage(failure)
                                                                       : cameraMessages::fileNotOnCamera}});
        }
        publishTransfer(counts(Status::running), true);
    }
    // The flag has to be read before it is cleared below. Cancelling during the third of five
    // files, with two saved, ends as cancelled with total 5, completed 2 and failed 0, and returns
    // 2.
    const Status end = transferCancelled_ ? Status::cancelled : Status::done;
    transferRunning_ = false;
    transferCancelled_ = false;
    transferFile_.reset();
    publishTransfer(counts(end), true);
    co_return completed;
}

Async<void> CameraCardContents::downloadFile(CameraContentLocation locator,
                                             std::shared_ptr<CameraClient> client,
                                             std::shared_ptr<const DownloadFolder> folder, int total,
                                             int completed, int failed) {
    // A cancel may have come while this request waited its turn in the queue.
    if (transferCancelled_) {
        throw CancellationError();
    }
    if (!isPlainFileName(locator.file)) {
        throw CameraServiceError::invalidRequest(cameraMessages::fileNotOnCamera);
    }
    std::optional<std::int64_t> size;
    try {
        size = (co_await client->contentInfo(locator)).fileSize;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Without the file's information its size is unknown.
    }
    // A cancel that came during the question starts no transfer.
    if (transferCancelled_) {
        throw CancellationError();
    }
    // The file is held to the size the camera gave for it, and one that does not fit in the
    // folder fails before anything is written.
    const std::optional<std::uint64_t> limit =
        size && *size >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*size)) : std::nullopt;
    // An unknown or negative size leaves `limit` empty, and then neither the room check nor the
    // size limit applies. A file exactly as large as the free space still passes.
    if (const std::optional<std::uint64_t> room = POSIX::freeSpace(folder->descriptor.get());
        limit && room && *limit > *room) {
        throw CameraServiceError::invalidRequest(noRoom);
    }

    const std::string name = folder->claimFreeName(locator.file);
    const std::filesystem::path destination = std::filesystem::path(folder->path) / name;
    const auto progress = [locator, size, total, completed, failed](std::int64_t received) {
        return CameraTransferState{.status = Status::running,
                                   .total = total,
                                   .completed = completed,
                                   .failed = failed,
                                   .current = CameraTransferState::Current{
                                       .name = locator.file, .receivedBytes = received, .totalBytes = size}};
    };
    publishTransfer(progress(0), true);

    const Task<void> file = detached([client, locator, destination, limit]() -> Async<void> {
        co_await client->download(locator, destination, limit);
    });
    // From here on cancelDownloadOnStrand can reach the transfer. No co_await lies between the
    // last look at transferCancelled_ and this line, so a cancel cannot fall into a gap.
    transferFile_ = file;
    auto stall = std::make_shared<StallFlag>();
    // Progress is the growth of the file on disk; a file that stops growing is given up.
    const Task<void> watchdog =
        detached([weak = weak_from_this(), clock = dependencies_.clock, timing = dependencies_.timing, folder,
                  name, stall, file, progress]() -> Async<void> {
            // Both start values matter: a transfer that never writes a byte stays at size 0 and
            // runs into the idle limit, counted from now.
            Clock::Instant lastChange = clock->now();
            std::int64_t lastSize = 0;
            while (!isCancelled()) {
                if (co_await clock->sleepUntilReporting(clock->now() + timing.progressInterval) ==
                    SleepEnd::cancelled) {
                    co_return;
                }
                const std::int64_t size = sizeOfItem(folder->descriptor.get(), name);
                if (size == lastSize) {
                    // With a look every second and an idle limit of 30 seconds, a file last seen
                    // growing at second 12 is given up at the first look from second 42 on.
                    if (clock->now() - lastChange >= timing.downloadIdle) {
                        // Set before the cancel, so that downloadFile, once woken by it, can tell
                        // a stall from a cancel by the user.
                        stall->value = true;
                        file.cancel();
                        co_return;
                    }
                } else {
                    lastChange = clock->now();
                    // The watchdog holds the actor weakly, so it does not keep it alive, and it
                    // sends no progress once the run is over.
                    if (auto self = weak.lock(); self && self->transferRunning_) {
                        self->publishTransfer(progress(size), false);
                    }
                }
                lastSize = size;
            }
        });

    std::exception_ptr failure;
    try {
        co_await file;
    } catch (...) {
        failure = std::current_exception();
    }
    transferFile_.reset();
    // The watchdog is waited for before anything else happens, so it cannot send progress for this
    // file after the next one has begun or measure a name that has been removed.
    watchdog.cancel();
    co_await watchdog;
    if (!failure) {
        co_return;
    }
    // What is there is this run's: the empty file claimed above or what the download wrote.
    ::unlinkat(folder->descriptor.get(), name.c_str(), 0);
    // Tested first because a stall ends the transfer through a cancel, and rethrowing that failure
    // would hide the real reason.
    if (stall->value) {
        throw CameraServiceError::notReachable(stoppedSending);
    }
    if (limit && isAnswerTooLarge(failure)) {
        throw CameraServiceError::notReachable(sentTooMuch);
    }
    std::rethrow_exception(failure);
}

} // namespace korvane
