#pragma once

#include "Concurrency/Async.h"
#include "KorvaneKit/rest/AuthorizedSend.h"
#include "KorvaneKit/video/VideoMetadata.h"
#include "Networking/HTTPClient.h"

#include <functional>
#include <optional>
#include <string>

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

// The video client of the service: measuring a video and its poster frame, and the raw requests
// the desktop upload client sends through.
class VideoAPIService {
public:
    // Sends one request on the client of the raw operations; the upload session by default.
    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    struct Options {
        Loader uploadSession{};
    };

    // The idle limit of the raw operations: a request ends when nothing was sent or received for
    // this long. Parts of many megabytes on a slow line need more than the API's usual minute.
    static constexpr std::chrono::seconds rawIdleLimit{300};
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
    Async<VideoAPIStorageAnswer> putRaw(std::string url, std::string body,
                                        std::optional<std::string> contentType = std::nullopt) const;

private:
    Options options_;
};

} // namespace korvane
