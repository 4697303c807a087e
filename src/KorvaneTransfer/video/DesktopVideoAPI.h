#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/video/VideoTransferHooks.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// An answer of the service's API, unjudged: the uploader reads status and body itself.
struct DesktopVideoAPIResponse {
    int status = 0;
    std::string body;
    std::string url; // where the answer came from, for messages only
};

// An answer of presigned storage, unjudged.
struct DesktopVideoStorageResponse {
    int status = 0;
    std::optional<std::string> etag;
};

// The two HTTP operations a video upload needs, supplied by the application: a POST of JSON to
// an API path (refused when the account is no longer the one given) and a PUT of bytes to a
// presigned storage URL. The uploader never sees tokens, headers or the network itself. The PUT's
// bytes are shared rather than copied: the uploader keeps a part for its next attempt, and one copy
// of each part in flight is all that is held.
struct DesktopVideoAPI {
    std::function<Async<DesktopVideoAPIResponse>(std::string path, std::string body,
                                                 std::optional<VideoAccount> account)>
        post;
    std::function<Async<DesktopVideoStorageResponse>(std::string url, std::shared_ptr<const std::string> body,
                                                     std::optional<std::string> contentType)>
        put;
};

} // namespace korvane
