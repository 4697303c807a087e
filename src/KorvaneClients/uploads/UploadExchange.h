#pragma once

#include "Concurrency/Async.h"
#include "Networking/HTTPClient.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What the media upload services share about one exchange with the service or with storage.
struct UploadExchange {
    // Sends one request and answers whatever comes back; the shared HTTP client by default.
    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    static Loader sharedLoader();
    // A request with the service's idle limit (nothing sent or received for 60 seconds), the
    // method, the URL, the content type and the body. No identity header and no token: the
    // authorized send adds those where they belong, and storage gets neither.
    static HTTPRequest make(std::string method, std::string url, std::string contentType, std::string body);
    // The "msg" of a refusal's envelope whose data is absent, null or text; none when the bytes
    // are no such envelope (an error page, an envelope holding a record).
    static std::optional<std::string> refusalMessage(std::string_view body);
    // The answer's status in words for texts: "Request failed with status 500".
    static std::string withStatus(std::string_view text, int status);
};

} // namespace korvane
