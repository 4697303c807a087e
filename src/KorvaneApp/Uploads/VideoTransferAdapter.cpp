/*
 * Fills the tables of functions through which the video upload engine reaches local media tools
 * and the network. `tools` wraps probing, poster frames and audio extraction; `api` binds `post`
 * and `put` to the shared video service and to a reader of the signed-in account. A post pinned to
 * an account first hops to the GUI thread to compare accounts, then sends. Failed requests of both
 * kinds leave through `rethrowAsFetchFailure`, while an answer goes back with its status for the
 * caller to judge.
 */
#include "KorvaneApp/Uploads/VideoTransferAdapter.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/Uploads/FetchFailureError.h"
#include "KorvaneClients/media/BlurHashEncoder.h"
#include "KorvaneClients/video/VideoAPIService.h"
#include "KorvaneClients/video/VideoAudioExtractor.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "Text/PathExtension.h"

#include <algorithm>

namespace korvane::VideoTransferAdapter {

namespace {

// Poster frames come from one second in, past the black of a fade-in.
constexpr double posterSeconds = 1.0;
// The BlurHash needs no more than a small thumbnail of the frame.
constexpr int blurhashPixels = 64;

bool hasUnsupportedExtension(const std::string& path) {
    // The extension is lowercased before the search, so the entries of `unsupportedExtensions`
    // must be lower case to match.
    const std::string lower = Text::lowercasedPathExtension(path);
    return std::find(unsupportedExtensions.begin(), unsupportedExtensions.end(), lower) !=
           unsupportedExtensions.end();
}

DesktopVideoTools makeTools() {
    DesktopVideoTools tools;
    tools.probe = [](std::string path) { return VideoAPIService::probeVideoFile(std::move(path)); };
    tools.posterFrame = [](std::string path) {
        return VideoAPIService::makePosterFrame(std::move(path), posterSeconds);
    };
    tools.posterBlurhash = [](std::string path) -> Async<std::optional<std::string>> {
        std::optional<std::string> frame;
        try {
            // Makes its own frame instead of sharing the one from `posterFrame`, so the two tools
            // can be called in either order or alone.
            frame = co_await VideoAPIService::makePosterFrame(std::move(path), posterSeconds);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // No poster, no placeholder: the upload goes on without one.
        }
        if (!frame) {
            co_return std::nullopt;
        }
        co_return BlurHashEncoder::encodeData(*frame, blurhashPixels);
    };
    tools.extractAudio = [](std::string video,
                            std::string folder) -> Async<std::vector<DesktopVideoAudioFile>> {
        std::vector<DesktopVideoAudioFile> files;
        for (const VideoAudioSegment& segment :
             co_await VideoAudioExtractor::extract(std::move(video), std::move(folder))) {
            files.push_back({segment.index, segment.path, segment.startSeconds, segment.endSeconds});
        }
        co_return files;
    };
    tools.audioMimeType = std::string(VideoAudioExtractor::mimeType);
    return tools;
}

} // namespace

Async<VideoMetadata> probeFile(std::string path) {
    // `path` is copied and not moved, because the extension test below still reads it.
    auto probed = co_await attempt(VideoAPIService::probeVideoFile(path));
    if (probed.ok()) {
        co_return std::move(probed).value();
    }
    // The extension matters only after a failed probe: a file with a listed extension that can be
    // read is accepted. For other extensions the probe's own error goes on unchanged.
    if (hasUnsupportedExtension(path)) {
        throw VideoProbeError(VideoProbeError::Kind::unsupportedFormat,
                              uploadNoteText(UploadNote{.kind = UploadNoteKind::videoFormatUnsupported}));
    }
    std::rethrow_exception(probed.error());
}

const DesktopVideoTools& tools() {
    // Built once, on the first call; later calls get a reference to the same object, which lives
    // until the program ends.
    static const DesktopVideoTools built = makeTools();
    return built;
}

Async<DesktopVideoAPIResponse> post(std::string path, std::string body, std::optional<VideoAccount> pinned,
                                    SignedInAccount signedIn, const VideoAPIService& service) {
    // Without a pinned account the request goes out with no account check.
    if (pinned) {
        // The sign-in service lives on the GUI thread; read it there and come back.
        const auto current =
            co_await onExecutor(GuiThread::executor(), [&signedIn]() -> Async<std::optional<VideoAccount>> {
                // A missing reader counts as nobody signed in, so a pinned request is then
                // refused, not sent unchecked.
                co_return signedIn ? signedIn() : std::nullopt;
            });
        // A request made for one account must never reach the service under another.
        if (!current || *current != *pinned) {
            throw UploadFailure(uploadNoteText(UploadNote{.kind = UploadNoteKind::videoAccountChanged}),
                                UploadFailureCause::other);
        }
    }
    auto posted = co_await attempt(service.postRaw(std::move(path), std::move(body)));
    if (posted.ok()) {
        auto& answer = posted.value();
        co_return DesktopVideoAPIResponse{answer.status, std::move(answer.body), std::move(answer.url)};
    }
    // Has to throw, since no `co_return` follows; the same holds at the end of `put`.
    rethrowAsFetchFailure(posted.error());
}

// The body travels as a shared pointer, so passing it through the closure and this coroutine does
// not copy its bytes. `service` is held by reference and must outlive the request.
Async<DesktopVideoStorageResponse> put(std::string url, std::shared_ptr<const std::string> body,
                                       std::optional<std::string> contentType,
                                       const VideoAPIService& service) {
    auto stored = co_await attempt(service.putRaw(std::move(url), std::move(body), std::move(contentType)));
    if (stored.ok()) {
        auto& answer = stored.value();
        co_return DesktopVideoStorageResponse{answer.status, std::move(answer.etag)};
    }
    rethrowAsFetchFailure(stored.error());
}

// The account is read at each call, not when the closure is made, and must be read on the GUI
// thread, as `post` does. The weak pointer does not keep the sign-in service alive; once it is
// gone the answer is no account, and pinned posts are refused.
SignedInAccount signedInAccount(std::weak_ptr<SignInService> auth) {
    return [auth = std::move(auth)]() -> std::optional<VideoAccount> {
        auto service = auth.lock();
        if (!service || !service->user()) {
            return std::nullopt;
        }
        // The generation goes along with the id so that {7, 2} and {7, 3}, one user under two
        // generations, can be told apart.
        return VideoAccount{service->user()->id, service->generation()};
    };
}

DesktopVideoAPI api(std::weak_ptr<SignInService> auth) {
    DesktopVideoAPI operations;
    operations.post = [signedIn = signedInAccount(std::move(auth))](std::string path, std::string body,
                                                                    std::optional<VideoAccount> pinned) {
        return post(std::move(path), std::move(body), std::move(pinned), signedIn, VideoAPIService::shared());
    };
    // Takes no account: the check against the pinned one belongs to `post` alone.
    operations.put = [](std::string url, std::shared_ptr<const std::string> body,
                        std::optional<std::string> contentType) {
        return put(std::move(url), std::move(body), std::move(contentType), VideoAPIService::shared());
    };
    return operations;
}

} // namespace korvane::VideoTransferAdapter
