/*
 * Uploads one video file: it is checked and measured, announced for a plan, then sent in parts to
 * presigned URLs and completed. uploadVideo drives this, running uploadPart tasks that each ask
 * for a URL, PUT their bytes and hand back an ETag for the final completeUpload. The JSON requests
 * go through exchange and decodeEnvelope, which turn refusals into VideoAPIError; postRaw and
 * putRaw leave the status to the caller. Part reads and image encoding run on the WorkerPool. The
 * parts of one upload share a mutex-guarded PartProgress, while the service itself holds just its
 * options.
 */
#include "KorvaneClients/video/VideoAPIService.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/media/BlurHashEncoder.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneClients/uploads/UploadExchange.h"
#include "KorvaneClients/video/VideoAPIError.h"
#include "KorvaneClients/video/VideoAudioExtractor.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/upload/RecordedTime.h"
#include "KorvaneHome/files/POSIX.h"
#include "Media/MediaFile.h"
#include "Networking/URLComponents.h"
#include "Text/PathExtension.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace korvane {

namespace {

// Decides which files are accepted as well as their MIME type. Keys are in lower case and without
// the dot, because videoMimeType looks up the lowercased extension as it is.
const std::map<std::string, std::string, std::less<>>& supportedVideoTypes() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"mp4", "video/mp4"},   {"m4v", "video/x-m4v"},      {"mov", "video/quicktime"},
        {"webm", "video/webm"}, {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"},
        {"mpeg", "video/mpeg"}, {"mpg", "video/mpeg"},       {"3gp", "video/3gpp"},
        {"ts", "video/mp2t"},
    };
    return table;
}

// Unlike std::isspace this takes negative char values, as UTF-8 bytes can be, and does not depend
// on the locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A four-character code as text in reading order, trimmed; none when nothing is left.
std::optional<std::string> codecName(const std::optional<std::string>& fourCC) {
    if (!fourCC) {
        return std::nullopt;
    }
    // Repaired first, since the four bytes come from the file and need not be valid UTF-8. Inner
    // spaces stay: "ab c" is kept whole, "avc " becomes "avc", and four spaces give none.
    std::string text = Text::repairedUTF8(*fourCC);
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isSpace(text[first])) {
        ++first;
    }
    while (last > first && isSpace(text[last - 1])) {
        --last;
    }
    if (first == last) {
        return std::nullopt;
    }
    return text.substr(first, last - first);
}

// Sizes and rates of a stream that no real file has (not finite, beyond an int) count as 0.
long long rounded(double value) {
    // llround has no defined result for NaN, infinity or values beyond long long, so these are
    // caught before the call. 1919.6 gives 1920.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15) {
        return 0;
    }
    return std::llround(value);
}

HTTPRequest rawRequest(std::string method, std::string url, std::string body,
                       std::chrono::milliseconds idleLimit) {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.idleTimeout = idleLimit;
    // Both limits are set: the idle limit ends a silent request, the total limit bounds the whole
    // exchange.
    request.totalTimeout = VideoAPIService::rawTotalLimit;
    return request;
}

const std::string videosPath = "/api/v1/upload/videos";

// The suffix brings its own slash: 7 and "/parts" give "/api/v1/upload/videos/7/parts".
std::string videoPath(std::int64_t videoId, std::string_view suffix) {
    return videosPath + "/" + std::to_string(videoId) + std::string(suffix);
}

// A request of the service's own session: the API's usual idle limit.
HTTPRequest serviceRequest(std::string method, std::string url, std::string body) {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.idleTimeout = RequestTimeLimit::idleLimit;
    return request;
}

// Turns an answer into its typed data or throws. A 2xx envelope without data still counts as a
// refusal and throws its msg; a refusal is searched for an envelope first and falls back on the
// status number.
template <class Answer> Answer decodeEnvelope(const HTTPData& answer) {
    if (answer.head.isSuccess()) {
        APIResponse<Answer> envelope = APIResponse<Answer>::decodedBody(answer.body);
        if (!envelope.data) {
            throw VideoAPIError::serverError(envelope.msg);
        }
        return std::move(*envelope.data);
    }
    if (std::optional<std::string> message = UploadExchange::refusalMessage(answer.body)) {
        throw VideoAPIError::serverError(*message);
    }
    throw VideoAPIError::serverError(
        UploadExchange::withStatus("Request failed with status ", answer.head.status));
}

VideoUploadInitRequest initRequest(const std::string& path, std::int64_t size, std::string mimeType,
                                   VideoMetadata metadata) {
    // The service gets just the last path component: "/tmp/a/clip.mov" is announced as "clip.mov",
    // and a path without a slash is used whole.
    auto slash = path.find_last_of('/');
    return {.filename = slash == std::string::npos ? path : path.substr(slash + 1),
            .sizeBytes = size,
            .mimeType = std::move(mimeType),
            .metadata = std::move(metadata)};
}

// Takes the folder by value, so the coroutine has its own copy while the worker runs. Since
// nothing is thrown from here, a failed removal cannot replace the outcome of the upload it cleans
// up after.
Async<void> removeQuietly(std::string folder) {
    try {
        co_await WorkerPool::shared().run([folder] { POSIX::removeTree(folder); });
    } catch (...) {
        // Left to the system's cleaning of temporary files, also when the removal was cancelled.
    }
}

} // namespace

// The bytes sent of each part of one upload, for a progress that goes back when an attempt fails.
struct VideoAPIService::PartProgress {
    std::mutex mutex;
    std::map<std::int64_t, std::int64_t> sent;
    std::int64_t totalBytes = 0;
    std::function<void(double)> report;

    // Replaces the part's count instead of adding to it, because senders report the bytes of the
    // current attempt so far. With 100 bytes in total, part 1 at 40 and part 2 at 20 report 0.6;
    // part 2 reset to 0 reports 0.4.
    void record(std::int64_t part, std::int64_t bytes) {
        std::int64_t sum = 0;
        {
            std::lock_guard lock(mutex);
            sent[part] = bytes;
            for (const auto& [_, count] : sent) {
                sum += count;
            }
        }
        // Called after the lock is released, so a slow callback does not hold up other parts. An
        // empty file has a total of 0 and reports nothing, which also avoids the division by zero.
        if (totalBytes > 0 && report) {
            report(std::min(static_cast<double>(sum) / static_cast<double>(totalBytes), 1.0));
        }
    }
};

VideoAPIService::VideoAPIService()
    : VideoAPIService(Options{}) {}

// Fills in the loaders left empty, so the methods can call both without checking. Tests or callers
// that pass their own loader keep it.
VideoAPIService::VideoAPIService(Options options)
    : options_(std::move(options)) {
    if (!options_.session) {
        options_.session = &RequestTimeLimit::sharedLoader;
    }
    if (!options_.uploadSession) {
        options_.uploadSession = [](HTTPRequest request) { return uploadSession().data(std::move(request)); };
    }
}

VideoAPIService& VideoAPIService::shared() {
    // Built on the first call; the language makes that initialization happen once even when
    // threads race for it.
    static VideoAPIService service;
    return service;
}

HTTPClient& VideoAPIService::uploadSession() {
    // Our HTTP client keeps no cookies and no cache; a client of its own keeps the raw uploads
    // apart from the program's other requests.
    static HTTPClient client{HTTPClient::Options{}};
    return client;
}

// Goes by the name alone and never opens the file, which lets uploadVideo call it before any
// reading. "CLIP.MOV" is looked up as "mov" and gives "video/quicktime"; "a.flv" fails with
// ".flv".
std::string VideoAPIService::videoMimeType(const std::string& path) {
    std::string extension = Text::lowercasedPathExtension(path);
    if (extension.empty()) {
        throw VideoAPIError::unsupportedType("Unknown");
    }
    auto found = supportedVideoTypes().find(extension);
    if (found == supportedVideoTypes().end()) {
        throw VideoAPIError::unsupportedType("." + extension);
    }
    return found->second;
}

Async<VideoMetadata> VideoAPIService::probeVideoFile(std::string path) {
    MediaFacts facts = co_await MediaFile::facts(path);
    if (!facts.video) {
        throw VideoAPIError::unsupportedType("video");
    }
    const VideoStreamFacts& video = *facts.video;
    VideoMetadata metadata;
    metadata.durationSeconds = facts.durationSeconds;
    // The display size is already turned by the stream's display matrix: a portrait recording
    // reports portrait dimensions.
    metadata.width = static_cast<int>(std::llabs(rounded(video.displayWidth)));
    metadata.height = static_cast<int>(std::llabs(rounded(video.displayHeight)));
    // The video and audio rates are added up, a missing one counting as 0. A sum that rounds below
    // 1 leaves bitrateBps unset instead of announcing a rate of 0.
    double bitrate = video.dataRate.value_or(0);
    if (facts.audio) {
        metadata.audioCodec = codecName(facts.audio->fourCC);
        // "und" is the standard language code for undetermined, so it is dropped like a missing
        // language.
        if (facts.audio->language && !facts.audio->language->empty() && *facts.audio->language != "und") {
            metadata.audioLanguage = facts.audio->language;
        }
        bitrate += facts.audio->dataRate.value_or(0);
    }
    metadata.videoCodec = codecName(video.fourCC).value_or("unknown");
    // Taken from the file name, not from the contents: a renamed file reports its new extension.
    std::string container = Text::lowercasedPathExtension(path);
    metadata.containerFormat = container.empty() ? "unknown" : container;
    metadata.hasAudio = facts.audio.has_value();
    if (long long bps = rounded(bitrate); bps >= 1) {
        metadata.bitrateBps = bps;
    }
    // A missing rate and one of 0 or less both leave frameRate unset.
    if (video.nominalFrameRate && *video.nominalFrameRate > 0) {
        metadata.frameRate = video.nominalFrameRate;
    }
    metadata.recordedAt = RecordedTime::plausibleDate(facts.creationDate, std::chrono::system_clock::now());
    co_return metadata;
}

Async<std::string> VideoAPIService::makePosterFrame(std::string path, double seconds) {
    VideoFrame frame = co_await MediaFile::frame(path, seconds);
    // Encoding is handed to a worker thread; the frame moves into the task, which then owns the
    // pixels for as long as it runs.
    std::optional<std::string> jpeg = co_await WorkerPool::shared().run([frame = std::move(frame)] {
        return ImageFile::jpegData(Bitmap{frame.width, frame.height, Bitmap::Layout::rgb, frame.rgb});
    });
    if (!jpeg) {
        throw VideoAPIError::invalidResponse();
    }
    co_return std::move(*jpeg);
}

Async<VideoAPIRawResponse> VideoAPIService::postRaw(std::string path, std::string body,
                                                    VideoAPIAuthorization authorization) const {
    // Kept apart from the request, which is moved away below, because the response falls back on
    // it when the answer names no URL.
    std::string url = KorvaneClient::endpoints().apiBaseURL + path;
    HTTPRequest request = rawRequest("POST", url, std::move(body), options_.rawIdleLimit);
    request.headers.set("Accept", "application/json");
    request.headers.set("Content-Type", "application/json");
    AuthorizedSend send({.token = std::move(authorization.accessToken),
                         .refresh = std::move(authorization.refreshAccessToken)});
    // The first answer is kept: when the refresh is refused, the caller gets that 401 itself.
    std::optional<HTTPData> first;
    // Runs once for each send that AuthorizedSend makes, so a resend after a refresh comes through
    // here too. The answer is copied into first, as AuthorizedSend still needs its own. The
    // reference to first holds because this coroutine waits for the send to end.
    auto attempt = [this, &first](HTTPRequest sent) -> Async<HTTPData> {
        HTTPData answer = co_await options_.uploadSession(std::move(sent));
        if (!first) {
            first = answer;
        }
        co_return answer;
    };
    std::optional<HTTPData> answer;
    try {
        answer = co_await send.send(std::move(request), AuthorizedSend::DataAttempt(attempt));
    } catch (const AuthError&) {
        // With no answer received there is nothing to hand back, so the AuthError itself goes to
        // the caller.
        if (!first) {
            throw;
        }
    }
    // Empty only after a caught AuthError, and then first is known to hold an answer, so the
    // dereference below has a value.
    if (!answer) {
        answer = std::move(first);
    }
    co_return VideoAPIRawResponse{answer->head.status, std::move(answer->body),
                                  answer->head.url.empty() ? url : answer->head.url};
}

Async<VideoAPIStorageAnswer> VideoAPIService::putRaw(std::string url, std::string body,
                                                     std::optional<std::string> contentType) const {
    // Moves the string into shared ownership and passes on the other overload's task; the bytes
    // are not copied.
    return putRaw(std::move(url), std::make_shared<const std::string>(std::move(body)),
                  std::move(contentType));
}

Async<VideoAPIStorageAnswer> VideoAPIService::putRaw(std::string url, std::shared_ptr<const std::string> body,
                                                     std::optional<std::string> contentType) const {
    // Checked before a request is built, so a malformed URL never reaches the loader.
    if (!URLComponents::parse(url)) {
        throw VideoAPIError::invalidResponse();
    }
    HTTPRequest request = rawRequest("PUT", std::move(url), {}, options_.rawIdleLimit);
    request.body = std::move(body);
    if (contentType) {
        request.headers.set("Content-Type", *contentType);
    }
    HTTPData answer = co_await options_.uploadSession(std::move(request));
    co_return VideoAPIStorageAnswer{answer.head.status, answer.head.headers.value("ETag")};
}

// Answer has to be named by the caller, while Body is deduced from the argument. The one path for
// the typed JSON requests: encode, send with authorization, then decode the envelope.
template <class Answer, class Body>
Async<Answer> VideoAPIService::exchange(std::string path, Body body) const {
    HTTPRequest request =
        serviceRequest("POST", KorvaneClient::endpoints().apiBaseURL + path, RecordCoding::encodeBytes(body));
    request.headers.set("Content-Type", "application/json");
    AuthorizedSend send({.resend = AuthorizedSend::Resend::asSent});
    std::optional<HTTPData> answer;
    bool refused = false;
    try {
        answer = co_await send.send(std::move(request), AuthorizedSend::DataAttempt(options_.session));
    } catch (const AuthError&) {
        // Becomes VideoAPIError unauthorized below, the kind uploadPart looks for to stop
        // retrying. Other errors, such as transport failures, leave this method unchanged.
        refused = true;
    }
    if (refused) {
        throw VideoAPIError::unauthorized();
    }
    co_return decodeEnvelope<Answer>(*answer);
}

Async<VideoUploadPlan> VideoAPIService::requestUploadPlan(VideoUploadInitRequest request) const {
    return exchange<VideoUploadPlan>(videosPath, request);
}
Async<VideoPartURLsResponse> VideoAPIService::requestPartURLs(std::int64_t videoId,
                                                              std::vector<std::int64_t> partNumbers) const {
    return exchange<VideoPartURLsResponse>(videoPath(videoId, "/parts"),
                                           VideoPartURLsRequest{std::move(partNumbers)});
}
Async<VideoUploadResult> VideoAPIService::completeUpload(std::int64_t videoId,
                                                         std::vector<VideoCompletedPart> parts) const {
    return exchange<VideoUploadResult>(videoPath(videoId, "/complete"),
                                       VideoCompleteRequest{std::move(parts)});
}
Async<VideoThumbnailTarget> VideoAPIService::presignThumbnail(std::int64_t videoId,
                                                              VideoThumbnailPresignRequest request) const {
    return exchange<VideoThumbnailTarget>(videoPath(videoId, "/thumbnail"), request);
}
Async<VideoUploadResult> VideoAPIService::confirmThumbnail(std::int64_t videoId,
                                                           VideoThumbnailConfirmRequest request) const {
    return exchange<VideoUploadResult>(videoPath(videoId, "/thumbnail/confirm"), request);
}
Async<VideoAudioPresignResponse> VideoAPIService::presignAudio(std::int64_t videoId,
                                                               VideoAudioManifestRequest request) const {
    return exchange<VideoAudioPresignResponse>(videoPath(videoId, "/audio"), request);
}
Async<VideoAudioConfirmResponse> VideoAPIService::confirmAudio(std::int64_t videoId,
                                                               VideoAudioManifestRequest request) const {
    return exchange<VideoAudioConfirmResponse>(videoPath(videoId, "/audio/confirm"), request);
}

// Goes through the session loader without AuthorizedSend, so no token is added here. The bytes
// stay shared with uploadPart, which needs them again if this attempt fails.
Async<std::string> VideoAPIService::putPart(std::string url, std::shared_ptr<const std::string> bytes,
                                            std::function<void(std::int64_t)> sent) const {
    if (!URLComponents::parse(url)) {
        throw VideoAPIError::invalidResponse();
    }
    HTTPRequest request = serviceRequest("PUT", std::move(url), {});
    request.body = std::move(bytes);
    if (sent) {
        // The second argument is ignored, since PartProgress works with its own total for the
        // whole file.
        request.uploadProgress = [sent](std::uint64_t count, std::uint64_t) {
            sent(static_cast<std::int64_t>(count));
        };
    }
    HTTPData answer = co_await options_.session(std::move(request));
    if (!answer.head.isSuccess()) {
        throw VideoAPIError::serverError(
            UploadExchange::withStatus("Upload failed with status ", answer.head.status));
    }
    std::optional<std::string> etag = answer.head.headers.value("ETag");
    // The completion request lists an ETag for each part, so a stored part without one cannot be
    // used and counts as failed.
    if (!etag) {
        throw VideoAPIError::missingETag();
    }
    co_return std::move(*etag);
}

Async<void> VideoAPIService::putData(std::string url, std::string bytes, std::string contentType) const {
    if (!URLComponents::parse(url)) {
        throw VideoAPIError::invalidResponse();
    }
    HTTPRequest request = serviceRequest("PUT", std::move(url), std::move(bytes));
    request.headers.set("Content-Type", contentType);
    HTTPData answer = co_await options_.session(std::move(request));
    if (!answer.head.isSuccess()) {
        throw VideoAPIError::invalidResponse();
    }
}

Async<VideoUploadResult> VideoAPIService::uploadThumbnail(std::int64_t videoId, std::string jpeg,
                                                          std::optional<std::string> blurhash) const {
    // The size is read here, before the JPEG is moved into putData. The PUT uses the content type
    // the service answered, and the confirmation names the s3Key from that same target, so the
    // three steps must stay in this order.
    VideoThumbnailTarget target =
        co_await presignThumbnail(videoId, {"image/jpeg", static_cast<std::int64_t>(jpeg.size())});
    co_await putData(target.uploadUrl, std::move(jpeg), target.contentType);
    co_return co_await confirmThumbnail(videoId, {target.s3Key, std::move(blurhash)});
}

Async<void> VideoAPIService::uploadAudio(std::int64_t videoId, std::string videoPath) const {
    // A folder of our own, made atomically under a name nobody else could take or link first.
    const std::string folder = co_await WorkerPool::shared().run(
        [] { return POSIX::makeUniqueDirectory(POSIX::temporaryDirectory() + "/korvane-video-audio-"); });
    co_await withCleanup(
        [&]() -> Async<void> {
            // Inside this method videoPath is the file's path and hides the helper function of
            // that name.
            std::vector<VideoAudioSegment> segments =
                co_await VideoAudioExtractor::extract(videoPath, folder);
            // Without segments nothing is announced to the service; the cleanup still removes the
            // folder.
            if (segments.empty()) {
                co_return;
            }
            // Holds the bytes of all segments by index until the PUTs are done, so the whole sound
            // is in memory at once.
            std::map<std::int64_t, std::string> bytes;
            VideoAudioManifestRequest manifest{std::string(VideoAudioExtractor::mimeType), {}};
            for (const VideoAudioSegment& segment : segments) {
                std::string path = segment.path;
                POSIX::Bytes read =
                    co_await WorkerPool::shared().run([path] { return POSIX::readFile(path); });
                // The size comes from the bytes just read, so the manifest matches what is sent
                // later.
                manifest.chunks.push_back({segment.index, static_cast<std::int64_t>(read.size()),
                                           segment.startSeconds, segment.endSeconds});
                bytes[segment.index] = std::string(read.begin(), read.end());
            }
            VideoAudioPresignResponse targets = co_await presignAudio(videoId, manifest);
            for (const VideoAudioChunkTarget& target : targets.chunks) {
                // Targets are matched by index, not by position, so the service may answer them in
                // any order. An index that was never announced ends the audio upload.
                auto found = bytes.find(target.index);
                if (found == bytes.end()) {
                    throw VideoAPIError::invalidResponse();
                }
                co_await putData(target.uploadUrl, found->second, target.contentType);
            }
            // Confirms the same manifest that was presigned, and only after each target's PUT has
            // succeeded.
            co_await confirmAudio(videoId, std::move(manifest));
        },
        [&] { return removeQuietly(folder); });
}

// Sends part n and retries with a new URL until it succeeds or the attempts are used up. The plan
// is a reference, so the caller must keep it alive until this task ends.
Async<VideoCompletedPart> VideoAPIService::uploadPart(std::string path, std::int64_t videoId,
                                                      std::int64_t size, const VideoUploadPlan& plan,
                                                      std::int64_t n, int attempts,
                                                      std::shared_ptr<PartProgress> progress) const {
    // Part numbers start at 1. For 25 bytes in parts of 10, part 3 starts at 20 and has min(5, 10)
    // = 5 bytes; an empty file gives part 1 a length of 0.
    const std::int64_t offset = (n - 1) * plan.partSizeBytes;
    const std::int64_t length = std::min(std::max<std::int64_t>(size - offset, 0), plan.partSizeBytes);
    // Read once, kept across the attempts and shared with each attempt's request, never copied.
    std::shared_ptr<const std::string> bytes = co_await WorkerPool::shared().run([path, offset, length] {
        POSIX::ReadHandle file = POSIX::openForReading(path);
        return std::make_shared<const std::string>(POSIX::readString(file, offset, length));
    });
    // The limit is tested after a failure, so at least one attempt is made whatever the value of
    // attempts.
    for (int attempt = 1;; ++attempt) {
        checkCancellation();
        std::exception_ptr failure;
        try {
            VideoPartURLsResponse urls = co_await requestPartURLs(videoId, {n});
            auto entry = std::find_if(urls.parts.begin(), urls.parts.end(),
                                      [n](const VideoPartURL& url) { return url.partNumber == n; });
            // Falls back on the first URL when none carries this number, as just one part was
            // asked for. An empty list fails the attempt.
            if (entry == urls.parts.end()) {
                entry = urls.parts.begin();
            }
            if (entry == urls.parts.end()) {
                throw VideoAPIError::invalidResponse();
            }
            std::string etag = co_await putPart(
                entry->url, bytes, [progress, n](std::int64_t sent) { progress->record(n, sent); });
            // Sets the part to its full length even if the client's last progress call reported
            // less.
            progress->record(n, length);
            co_return VideoCompletedPart{n, std::move(etag)};
        } catch (...) {
            failure = std::current_exception();
        }
        // Cancellation and a refused sign-in end the part at once, since another attempt could not
        // help. They are tested before the attempt count and before the progress is set back.
        if (isCancellation(failure)) {
            std::rethrow_exception(failure);
        }
        if (const auto* error = findError<VideoAPIError>(failure);
            error && error->kind() == VideoAPIError::Case::unauthorized) {
            std::rethrow_exception(failure);
        }
        // A cancelled task can surface as some other failure, such as a broken transfer; it is
        // reported as cancellation rather than retried.
        if (isCancelled()) {
            throw CancellationError();
        }
        // Takes this part's bytes out of the total, so the next attempt does not start from a
        // count that was lost.
        progress->record(n, 0);
        if (attempt >= attempts) {
            std::rethrow_exception(failure);
        }
    }
}

Async<VideoUploadResult> VideoAPIService::uploadVideo(std::string path, VideoUploadOptions options,
                                                      std::function<void(VideoUploadStage)> onStage,
                                                      std::function<void(double)> onProgress) const {
    auto stage = [&](VideoUploadStage s) {
        if (onStage) {
            onStage(s);
        }
    };
    stage(VideoUploadStage::probing);
    // Comes before any file access or request, so an unsupported extension fails at once.
    std::string mimeType = videoMimeType(path);
    const std::int64_t size =
        co_await WorkerPool::shared().run([path] { return POSIX::fileStatus(path, true).size; });
    VideoMetadata metadata = co_await probeVideoFile(path);
    VideoUploadPlan plan = co_await requestUploadPlan(initRequest(path, size, std::move(mimeType), metadata));
    // The size test comes first because it guards the division. The count must be the size divided
    // by the part size, rounded up: 25 bytes in parts of 10 give (25 + 9) / 10 = 3. An empty file
    // gives 0, raised to 1.
    if (plan.partSizeBytes < 1 ||
        plan.partCount != std::max<std::int64_t>(1, (size + plan.partSizeBytes - 1) / plan.partSizeBytes)) {
        throw VideoAPIError::invalidResponse();
    }

    // The poster and the sound are worth having, never worth failing the upload for.
    try {
        std::string jpeg = co_await makePosterFrame(path, options.posterFrameSeconds());
        std::optional<std::string> blurhash =
            co_await WorkerPool::shared().run([jpeg] { return BlurHashEncoder::encodeData(jpeg, 64); });
        co_await uploadThumbnail(plan.videoId, std::move(jpeg), std::move(blurhash));
    } catch (...) {
        // Other failures are dropped and the upload goes on, but cancellation must still end the
        // whole upload.
        if (isCancelled()) {
            throw;
        }
    }
    if (metadata.hasAudio) {
        stage(VideoUploadStage::extractingAudio);
        try {
            co_await uploadAudio(plan.videoId, path);
        } catch (...) {
            if (isCancelled()) {
                throw;
            }
        }
    }

    stage(VideoUploadStage::uploading);
    std::vector<std::int64_t> numbers;
    for (std::int64_t n = 1; n <= std::max<std::int64_t>(plan.partCount, 1); ++n) {
        // Keeps the parts that start inside the file: for 25 bytes the offsets 0, 10 and 20
        // qualify. An empty file is treated as 1 byte long, so part 1 is still sent.
        if ((n - 1) * plan.partSizeBytes < std::max<std::int64_t>(size, 1)) {
            numbers.push_back(n);
        }
    }
    // Shared because each part's task and its network callback keep their own hold on it.
    auto progress = std::make_shared<PartProgress>();
    progress->totalBytes = size;
    progress->report = onProgress;
    std::vector<VideoCompletedPart> completed;
    {
        // At most `partConcurrency` parts at once, started in part order; the first failure
        // cancels the rest.
        TaskGroup<VideoCompletedPart> group;
        std::size_t next = 0;
        // Callers must check that next is below numbers.size(). The task refers to plan, which is
        // declared outside this block and so outlives the group.
        auto startNext = [&] {
            const std::int64_t n = numbers[next++];
            group.spawn([this, path, size, &plan, n, attempts = options.maxPartAttempts(), progress] {
                return uploadPart(path, plan.videoId, size, plan, n, attempts, progress);
            });
        };
        while (next < numbers.size() && next < static_cast<std::size_t>(options.partConcurrency())) {
            startNext();
        }
        std::exception_ptr failure;
        for (;;) {
            // attempt turns a thrown failure into a value, so one failed part does not leave the
            // loop while others still run.
            auto taken = co_await attempt(group.next());
            if (!taken.ok()) {
                // Just the first failure is kept; later ones are often the cancellations it
                // caused. The loop goes on until the group has no tasks left, and the failure is
                // thrown after that.
                if (!failure) {
                    failure = taken.error();
                    group.cancelAll();
                }
                continue;
            }
            std::optional<VideoCompletedPart> part = std::move(taken).value();
            if (!part) {
                break;
            }
            completed.push_back(std::move(*part));
            // Each finished part makes room for one more, which keeps the number running steady.
            // After a failure no new part is started.
            if (!failure && next < numbers.size()) {
                startNext();
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    stage(VideoUploadStage::finalizing);
    // Parts are collected in the order they finish, for example 2, 1, 3, and are put back into
    // part order for the completion request.
    std::stable_sort(
        completed.begin(), completed.end(),
        [](const VideoCompletedPart& a, const VideoCompletedPart& b) { return a.partNumber < b.partNumber; });
    co_return co_await completeUpload(plan.videoId, std::move(completed));
}

} // namespace korvane
