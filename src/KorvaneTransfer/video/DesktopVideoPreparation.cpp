#include "KorvaneTransfer/video/DesktopVideoPreparation.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/POSIXErrorText.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "Text/ASCIICase.h"
#include "Text/PathExtension.h"

#include <exception>

namespace korvane {

namespace {

// Work that runs beside the calling task and ends with it: started at once on the task's
// executor, cancelled when the task is, and awaited on its own. Every way out of preparation
// awaits its children, so none outlives it.
template <class T> class Beside {
public:
    template <class F>
    explicit Beside(F fn)
        : task_(spawn(*currentTask().executor(), std::move(fn)))
        , link_(currentTask(), [child = TaskHandle(task_)] { child.cancel(); }) {}

    Async<T> value() { co_return co_await task_; }
    // Cancels the work and waits for it to end, dropping what it gives.
    Async<void> abandon() {
        task_.cancel();
        try {
            co_await task_;
        } catch (...) {
            // Abandoned work: what it gives or how it fails, its own cancellation too, is no longer
            // anyone's concern; the caller's cancellation goes on.
            if (isCancelled()) {
                throw;
            }
        }
    }

private:
    Task<T> task_;
    CancellationCallback link_;
};

// The last piece of the path split at "/" and at "\", so that a path from another system names
// its file too.
std::string fileName(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

Async<void> removeQuietly(std::string folder) {
    try {
        co_await WorkerPool::shared().run([folder] { POSIX::removeTree(folder); });
    } catch (...) {
        // A folder that cannot be removed is left to the system's cleaning of temporary files. It is
        // removed on the way out of a cancelled preparation too, whose caller checks cancellation
        // right after.
    }
}

Async<void> nothingToRemove() {
    co_return;
}

struct Status {
    std::optional<POSIX::FileStatus> status;
    std::exception_ptr failure;
};

Async<Status> readStatus(std::string path) {
    Status out;
    auto read = co_await attempt(WorkerPool::shared().run([path] { return POSIX::fileStatus(path, true); }));
    out.failure = read.error();
    if (read.ok()) {
        out.status = std::move(read).value();
    }
    co_return out;
}

DesktopVideoInit announcement(VideoMetadata probe, const std::string& path, std::string mimeType,
                              std::int64_t sizeBytes) {
    return {.filename = fileName(path),
            .mimeType = std::move(mimeType),
            .sizeBytes = sizeBytes,
            .metadata = std::move(probe)};
}

Async<std::optional<DesktopVideoThumbnail>> poster(const std::string& path, const DesktopVideoTools& tools) {
    // The frame is rendered twice at once, once for the picture and once for its BlurHash.
    Beside<std::string> frame(
        [tools, path]() -> Async<std::string> { co_return co_await tools.posterFrame(path); });
    Beside<std::optional<std::string>> hash([tools, path]() -> Async<std::optional<std::string>> {
        co_return co_await tools.posterBlurhash(path);
    });
    std::optional<std::string> jpeg;
    try {
        jpeg = co_await frame.value();
    } catch (...) {
        // A video whose frames cannot be had still uploads, without a poster; a cancelled one
        // stops below once the other render is abandoned.
    }
    if (!jpeg) {
        co_await hash.abandon();
        checkCancellation();
        co_return std::nullopt;
    }
    std::optional<std::string> blurhash;
    try {
        blurhash = co_await hash.value();
    } catch (...) {
        // A poster without its blurhash is still a poster; the placeholder is left out. A
        // cancelled preparation stops.
        if (isCancelled()) {
            throw;
        }
    }
    if (blurhash && blurhash->empty()) {
        blurhash.reset();
    }
    co_return DesktopVideoThumbnail{std::move(*jpeg), "image/jpeg", std::move(blurhash)};
}

// The chunks in memory, read in the order the tools gave them.
Async<DesktopVideoAudio> exportedAudio(const std::string& path, const std::string& folder,
                                       const DesktopVideoTools& tools) {
    std::vector<DesktopVideoAudioFile> files = co_await tools.extractAudio(path, folder);
    DesktopVideoAudio audio{{}, tools.audioMimeType};
    for (const DesktopVideoAudioFile& file : files) {
        std::string chunkPath = file.path;
        POSIX::Bytes bytes =
            co_await WorkerPool::shared().run([chunkPath] { return POSIX::readFile(chunkPath); });
        audio.chunks.push_back(
            {file.index, std::string(bytes.begin(), bytes.end()), file.startSeconds, file.endSeconds});
    }
    co_return audio;
}

} // namespace

std::optional<std::string> DesktopVideoPreparation::mimeType(std::string_view extension) {
    if (!extension.starts_with('.')) {
        return std::nullopt;
    }
    const auto& table = videoMimeTypes();
    auto found = table.find(Text::asciiLowercased(extension.substr(1)));
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

Async<DesktopPreparedVideo>
DesktopVideoPreparation::prepareVideo(std::string path, DesktopVideoTools tools,
                                      std::function<void(DesktopVideoPreparationPhase)> onPhase,
                                      UploadWording words) {
    auto report = [&](DesktopVideoPreparationPhase phase) {
        if (onPhase) {
            onPhase(phase);
        }
    };
    checkCancellation();
    // The dot stays on: the type table and the failure text both take ".MOV".
    const auto bare = Text::pathExtension(path);
    std::optional<std::string> extension = bare ? std::optional("." + std::string(*bare)) : std::nullopt;
    std::optional<std::string> type = extension ? mimeType(*extension) : std::nullopt;
    if (!type) {
        throw UploadFailure(words(UploadNote{.kind = UploadNoteKind::unsupportedVideoType,
                                             .name = extension ? *extension : path}),
                            UploadFailureCause::format);
    }

    report(DesktopVideoPreparationPhase::probing);
    Beside<VideoMetadata> probing(
        [tools, path]() -> Async<VideoMetadata> { co_return co_await tools.probe(path); });
    Status status = co_await readStatus(path);
    if (status.failure) {
        co_await probing.abandon();
        if (const auto* failure = findError<POSIXFailure>(status.failure)) {
            throw UploadFailure(posixErrorText(failure->code(), "stat", path), status.failure);
        }
        std::rethrow_exception(status.failure);
    }
    VideoMetadata probe = co_await probing.value();

    DesktopPreparedVideo prepared;
    prepared.initInput = announcement(probe, path, std::move(*type), status.status->size);
    prepared.cleanup = &nothingToRemove;

    checkCancellation();
    report(DesktopVideoPreparationPhase::thumbnail);
    prepared.thumbnail = co_await poster(path, tools);
    checkCancellation();

    if (!probe.hasAudio) {
        co_return prepared;
    }
    report(DesktopVideoPreparationPhase::audio);
    // A folder of our own, made atomically under a name nobody else could take or link first.
    std::optional<std::string> folder;
    try {
        folder = co_await WorkerPool::shared().run(
            [] { return POSIX::makeUniqueDirectory(POSIX::temporaryDirectory() + "/korvane-video-audio-"); });
    } catch (...) {
        // Without a folder of its own the sound is left out; the video still uploads. Cancellation
        // is checked right below.
    }
    if (!folder) {
        checkCancellation();
        co_return prepared;
    }
    std::optional<DesktopVideoAudio> audio;
    try {
        audio = co_await exportedAudio(path, *folder, tools);
    } catch (...) {
        // Sound that cannot be exported or read is left out; the video still uploads. A cancelled
        // export removes its folder below first and then stops.
    }
    if (!audio || isCancelled()) {
        co_await removeQuietly(*folder);
        checkCancellation();
        co_return prepared;
    }
    prepared.audio = std::move(audio);
    // The chunk files stay until the upload is over, although their bytes are in memory.
    prepared.cleanup = [folder = *folder] { return removeQuietly(folder); };
    co_return prepared;
}

} // namespace korvane
