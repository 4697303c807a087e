#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneClients/video/VideoUploadMessages.h"
#include "KorvaneClients/video/VideoUploadOptions.h"
#include "KorvaneClients/video/VideoUploadStage.h"
#include "KorvaneCore/video/VideoMetadata.h"
#include "Networking/HTTPClient.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Where the bearer token of a raw request comes from. Without either operation the signed-in
// user's token and its one refresh are used, and only ever for the service's own hosts.
struct VideoAPIAuthorization {
    AuthorizedSend::TokenProvider accessToken{};
    AuthorizedSend::TokenRefresher refreshAccessToken{};

    static VideoAPIAuthorization standard() { return {}; }
};

// An API answer as it came, for a caller that judges it itself.
struct VideoAPIRawResponse {
    int status = 0;
    std::string body;
    std::string url; // the answer's URL; the request's when the answer names none

    bool operator==(const VideoAPIRawResponse&) const = default;
};

// A storage answer as it came.
struct VideoAPIStorageAnswer {
    int status = 0;
    std::optional<std::string> etag;

    bool operator==(const VideoAPIStorageAnswer&) const = default;
};

// The video client of the service: the whole upload of one video file (measured, announced, sent
// in presigned parts with a poster and its sound, completed), the typed requests it is made of,
// measuring a video and its poster frame, and the raw requests the desktop upload client sends
// through. It keeps no state between calls; every upload keeps its own.
class VideoAPIService {
public:
    // Sends one request on the client of the raw operations; the upload session by default.
    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    // The idle limit of the raw operations: a request ends when nothing was sent or received for
    // this long. A minute, as for the API: a part is retried after it, and a longer wait left a
    // stalled video sitting for many minutes over its attempts.
    static constexpr std::chrono::seconds defaultRawIdleLimit{60};

    struct Options {
        // The typed requests and the upload's own PUTs; the shared HTTP client by default.
        Loader session{};
        Loader uploadSession{};
        std::chrono::milliseconds rawIdleLimit = defaultRawIdleLimit;
    };

    // The whole exchange may take up to a year: only silence ends an upload.
    static constexpr std::chrono::seconds rawTotalLimit{31'536'000};

    VideoAPIService();
    explicit VideoAPIService(Options options);

    static VideoAPIService& shared();
    // The client of the raw operations: no cookies, no cache, made once.
    static HTTPClient& uploadSession();

    // The facts of a video file. Fails with VideoAPIError unsupportedType "video" for a file
    // without a video stream, with MediaError for one that cannot be read.
    static Async<VideoMetadata> probeVideoFile(std::string path);
    // One frame as JPEG: at `seconds`, or the first frame when there is none at that time (a
    // shorter video). Fails with MediaError when no frame can be had, VideoAPIError
    // invalidResponse when it cannot be encoded.
    static Async<std::string> makePosterFrame(std::string path, double seconds);
    // The MIME type for the file's extension; VideoAPIError unsupportedType ("." and the
    // extension in lower case, or "Unknown") for any other.
    static std::string videoMimeType(const std::string& path);

    // POSTs JSON to the API base joined with the path, with the identity headers and a bearer
    // token where one is released for that URL; a 401 is answered by one refresh and one resend.
    // When the refresh is refused as an AuthError the first 401 answer is returned. The status is
    // never judged here; transport failures pass through.
    Async<VideoAPIRawResponse>
    postRaw(std::string path, std::string body,
            VideoAPIAuthorization authorization = VideoAPIAuthorization::standard()) const;
    // PUTs bytes to a presigned storage URL exactly as given, with "Content-Type" only when a type
    // is given and no identity header or token. The status is not judged; a URL that does not
    // parse is VideoAPIError invalidResponse.
    // The bytes are shared, not copied: a video part is kept by its sender for a later attempt, and
    // one copy of it is all that is held while it goes.
    Async<VideoAPIStorageAnswer> putRaw(std::string url, std::shared_ptr<const std::string> body,
                                        std::optional<std::string> contentType = std::nullopt) const;
    Async<VideoAPIStorageAnswer> putRaw(std::string url, std::string body,
                                        std::optional<std::string> contentType = std::nullopt) const;

    // Sends the file and answers the completed video. Stages are reported before their work:
    // probing, extractingAudio (only with sound), uploading, finalizing; progress from 0 to 1, from
    // any thread, going back when a part's attempt fails. A type outside the table fails before
    // anything is sent; a poster or sound that cannot be sent is left out.
    Async<VideoUploadResult> uploadVideo(std::string path, VideoUploadOptions options,
                                         std::function<void(VideoUploadStage)> onStage,
                                         std::function<void(double)> onProgress) const;

    // The seven JSON exchanges: an authorized POST with one refresh on 401 (a refresh refused as
    // an AuthError is VideoAPIError unauthorized), the envelope's data as the answer, its "msg" as
    // a serverError, "Request failed with status " when a refusal has no envelope.
    Async<VideoUploadPlan> requestUploadPlan(VideoUploadInitRequest request) const;
    Async<VideoPartURLsResponse> requestPartURLs(std::int64_t videoId,
                                                 std::vector<std::int64_t> partNumbers) const;
    Async<VideoUploadResult> completeUpload(std::int64_t videoId,
                                            std::vector<VideoCompletedPart> parts) const;
    Async<VideoThumbnailTarget> presignThumbnail(std::int64_t videoId,
                                                 VideoThumbnailPresignRequest request) const;
    Async<VideoUploadResult> confirmThumbnail(std::int64_t videoId,
                                              VideoThumbnailConfirmRequest request) const;
    Async<VideoAudioPresignResponse> presignAudio(std::int64_t videoId,
                                                  VideoAudioManifestRequest request) const;
    Async<VideoAudioConfirmResponse> confirmAudio(std::int64_t videoId,
                                                  VideoAudioManifestRequest request) const;

    // A part's PUT with no header of its own; `sent` hears the bytes sent so far, on the network
    // thread. Answers the ETag exactly as received; serverError "Upload failed with status " for a
    // refusal, missingETag without the header.
    Async<std::string> putPart(std::string url, std::shared_ptr<const std::string> bytes,
                               std::function<void(std::int64_t)> sent) const;
    // A PUT with its content type; anything but 2xx is invalidResponse.
    Async<void> putData(std::string url, std::string bytes, std::string contentType) const;
    // Presigns, stores and confirms a poster JPEG.
    Async<VideoUploadResult> uploadThumbnail(std::int64_t videoId, std::string jpeg,
                                             std::optional<std::string> blurhash) const;
    // Exports the video's sound in chunks into a temporary folder of its own, presigns, stores and
    // confirms them; the folder is removed on every way out.
    Async<void> uploadAudio(std::int64_t videoId, std::string videoPath) const;

private:
    struct PartProgress;

    template <class Answer, class Body> Async<Answer> exchange(std::string path, Body body) const;
    Async<VideoCompletedPart> uploadPart(std::string path, std::int64_t videoId, std::int64_t size,
                                         const VideoUploadPlan& plan, std::int64_t partNumber, int attempts,
                                         std::shared_ptr<PartProgress> progress) const;

    Options options_;
};

} // namespace korvane
