/*
 * Inspects video files before an upload and sends the raw requests that carry it out. The MIME
 * type is judged from the file name alone, whereas the metadata and the poster frame come from
 * opening the file. `postRaw` goes to the API under an authorization that can be refreshed, and
 * `putRaw` goes to a complete URL with no token added. Both build their request with the same time
 * limits, send it through the `uploadSession` option and hand the answer's status to the caller to
 * judge.
 */
#include "KorvaneKit/video/VideoAPIService.h"

#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/upload/RecordedTime.h"
#include "KorvaneHome/text/ASCIICase.h"
#include "KorvaneKit/auth/AuthError.h"
#include "KorvaneKit/video/VideoAPIError.h"
#include "Media/MediaFile.h"
#include "Networking/URLComponents.h"
#include "Text/Text.h"

#include <cmath>
#include <map>

namespace korvane {

namespace {

// Keys are lowercase and have no dot, so an extension must be brought into that form before it is
// looked up.
const std::map<std::string, std::string, std::less<>>& supportedVideoTypes() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"mp4", "video/mp4"},   {"m4v", "video/x-m4v"},      {"mov", "video/quicktime"},
        {"webm", "video/webm"}, {"mkv", "video/x-matroska"}, {"avi", "video/x-msvideo"},
        {"mpeg", "video/mpeg"}, {"mpg", "video/mpeg"},       {"3gp", "video/3gpp"},
        {"ts", "video/mp2t"},
    };
    return table;
}

// The extension of the path's last component, without its dot: none for a name without one or
// one that only begins with a dot.
std::string pathExtension(const std::string& path) {
    // `/a/clip.MP4/` loses its last slash, then its folders, and gives `MP4`; `a.tar.gz` gives
    // `gz` and `clip.` gives none. Folders are cut before the dot is sought, so `/v1.2/clip` has
    // no extension.
    std::string_view name = path;
    // The size test keeps a path of only slashes from shrinking to nothing.
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return std::string(name.substr(dot + 1));
}

// Compares plain characters, so it depends on no locale and takes negative `char` values, which
// `std::isspace` does not.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A four-character code as text in reading order, trimmed; none when nothing is left.
std::optional<std::string> codecName(const std::optional<std::string>& fourCC) {
    if (!fourCC)
        return std::nullopt;
    // Repaired before trimming, so the name is valid UTF-8 whatever bytes the file holds. `raw `
    // becomes `raw`, and four spaces become none.
    std::string text = Text::repairedUTF8(*fourCC);
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && isSpace(text[last - 1]))
        --last;
    if (first == last)
        return std::nullopt;
    return text.substr(first, last - first);
}

// Sizes and rates of a stream that no real file has (not finite, beyond an int) count as 0.
long long rounded(double value) {
    // `llround` has no defined result for NaN, infinity or values beyond `long long`, so these are
    // caught first. 1919.6 gives 1920.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
        return 0;
    return std::llround(value);
}

HTTPRequest rawRequest(std::string method, std::string url, std::string body) {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    // The idle limit ends a stalled transfer and the total limit one that is merely too slow, so
    // both are set.
    request.idleTimeout = VideoAPIService::rawIdleLimit;
    request.totalTimeout = VideoAPIService::rawTotalLimit;
    return request;
}

} // namespace

VideoAPIService::VideoAPIService()
    : VideoAPIService(Options{}) {}

// The default sender asks for the session when it is called, so the HTTP client is made with the
// first upload, not with the service.
VideoAPIService::VideoAPIService(Options options)
    : options_(std::move(options)) {
    if (!options_.uploadSession)
        options_.uploadSession = [](HTTPRequest request) { return uploadSession().data(std::move(request)); };
}

VideoAPIService& VideoAPIService::shared() {
    static VideoAPIService service;
    return service;
}

HTTPClient& VideoAPIService::uploadSession() {
    // Our HTTP client keeps no cookies and no cache; a client of its own keeps the raw uploads
    // apart from the program's other requests.
    static HTTPClient client{HTTPClient::Options{}};
    return client;
}

// `clip.MOV` gives `video/quicktime`. `clip.txt` throws with `.txt` as the type, and a name
// without an extension throws with `Unknown`.
std::string VideoAPIService::videoMimeType(const std::string& path) {
    std::string extension = lowercasedASCII(pathExtension(path));
    if (extension.empty())
        throw VideoAPIError::unsupportedType("Unknown");
    auto found = supportedVideoTypes().find(extension);
    if (found == supportedVideoTypes().end())
        throw VideoAPIError::unsupportedType("." + extension);
    return found->second;
}

Async<VideoMetadata> VideoAPIService::probeVideoFile(std::string path) {
    MediaFacts facts = co_await MediaFile::facts(path);
    // A file with sound but no video stream is refused here.
    if (!facts.video)
        throw VideoAPIError::unsupportedType("video");
    const VideoStreamFacts& video = *facts.video;
    VideoMetadata metadata;
    metadata.durationSeconds = facts.durationSeconds;
    // The display size is already turned by the stream's display matrix: a portrait recording
    // reports portrait dimensions.
    metadata.width = static_cast<int>(std::llabs(rounded(video.displayWidth)));
    metadata.height = static_cast<int>(std::llabs(rounded(video.displayHeight)));
    // The bit rate is the sum of both streams, a missing rate counting as 0: 4,000,000 for video
    // and 128,000 for audio give 4,128,000.
    double bitrate = video.dataRate.value_or(0);
    if (facts.audio) {
        metadata.audioCodec = codecName(facts.audio->fourCC);
        // `und` is the standard code for an undetermined language, so it is treated like no
        // language at all.
        if (facts.audio->language && !facts.audio->language->empty() && *facts.audio->language != "und")
            metadata.audioLanguage = facts.audio->language;
        bitrate += facts.audio->dataRate.value_or(0);
    }
    // The video codec falls back to `unknown`, while an audio codec without a name stays empty.
    metadata.videoCodec = codecName(video.fourCC).value_or("unknown");
    std::string container = lowercasedASCII(pathExtension(path));
    metadata.containerFormat = container.empty() ? "unknown" : container;
    metadata.hasAudio = facts.audio.has_value();
    // A sum of 0 means that no rate was known, so the field stays unset instead of claiming 0.
    if (long long bps = rounded(bitrate); bps >= 1)
        metadata.bitrateBps = bps;
    if (video.nominalFrameRate && *video.nominalFrameRate > 0)
        metadata.frameRate = video.nominalFrameRate;
    metadata.recordedAt = RecordedTime::plausibleDate(facts.creationDate, std::chrono::system_clock::now());
    co_return metadata;
}

Async<std::string> VideoAPIService::makePosterFrame(std::string path, double seconds) {
    VideoFrame frame = co_await MediaFile::frame(path, seconds);
    // Encoding is pure computation, so it runs on a worker and does not hold up the caller's
    // executor. The frame is moved into the job, which then owns its pixels.
    std::optional<std::string> jpeg = co_await WorkerPool::shared().run([frame = std::move(frame)] {
        return ImageFile::jpegData(Bitmap{frame.width, frame.height, Bitmap::Layout::rgb, frame.rgb});
    });
    if (!jpeg)
        throw VideoAPIError::invalidResponse();
    co_return std::move(*jpeg);
}

Async<VideoAPIRawResponse> VideoAPIService::postRaw(std::string path, std::string body,
                                                    VideoAPIAuthorization authorization) const {
    // Base and path are joined as plain text, so the slash between them must come from one of the
    // two.
    std::string url = KorvaneClient::endpoints().apiBaseURL + path;
    HTTPRequest request = rawRequest("POST", url, std::move(body));
    request.headers.set("Accept", "application/json");
    request.headers.set("Content-Type", "application/json");
    AuthorizedSend send({.token = std::move(authorization.accessToken),
                         .refresh = std::move(authorization.refreshAccessToken)});
    // The first answer is kept: when the refresh is refused, the caller gets that 401 itself.
    std::optional<HTTPData> first;
    // `first` is captured by reference; that holds because this coroutine waits for the whole
    // send, repeats included, before it goes on.
    auto attempt = [this, &first](HTTPRequest sent) -> Async<HTTPData> {
        HTTPData answer = co_await options_.uploadSession(std::move(sent));
        if (!first)
            first = answer;
        co_return answer;
    };
    std::optional<HTTPData> answer;
    try {
        answer = co_await send.send(std::move(request), AuthorizedSend::DataAttempt(attempt));
    } catch (const AuthError&) {
        if (!first)
            throw;
    }
    // `answer` is empty only after such an error. With a 401 followed by a 200, `first` holds the
    // 401 but the 200 is returned.
    if (!answer)
        answer = std::move(first);
    // The caller gets the URL the answer names, or the requested one when it names none.
    co_return VideoAPIRawResponse{answer->head.status, std::move(answer->body),
                                  answer->head.url.empty() ? url : answer->head.url};
}

Async<VideoAPIStorageAnswer> VideoAPIService::putRaw(std::string url, std::string body,
                                                     std::optional<std::string> contentType) const {
    // A URL that cannot be parsed fails before anything is sent.
    if (!URLComponents::parse(url))
        throw VideoAPIError::invalidResponse();
    HTTPRequest request = rawRequest("PUT", std::move(url), std::move(body));
    // No default type is set, so the caller decides whether the header is sent at all.
    if (contentType)
        request.headers.set("Content-Type", *contentType);
    HTTPData answer = co_await options_.uploadSession(std::move(request));
    // An error status is not thrown but returned, together with the `ETag` header's value.
    co_return VideoAPIStorageAnswer{answer.head.status, answer.head.headers.value("ETag")};
}

} // namespace korvane
