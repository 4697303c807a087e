/*
 * Builds upload requests and turns answers into message text, for callers that send the request
 * themselves through a Loader.
 */
#include "KorvaneClients/uploads/UploadExchange.h"

#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneCore/client/APIResponse.h"

namespace korvane {

UploadExchange::Loader UploadExchange::sharedLoader() {
    return &RequestTimeLimit::sharedLoader;
}

HTTPRequest UploadExchange::make(std::string method, std::string url, std::string contentType,
                                 std::string body) {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.idleTimeout = RequestTimeLimit::idleLimit;
    request.headers.set("Content-Type", contentType);
    request.body = std::move(body);
    return request;
}

std::optional<std::string> UploadExchange::refusalMessage(std::string_view body) {
    // fromBody yields nothing for other bodies, so a caller can fall back on withStatus.
    if (auto envelope = APIResponse<std::string>::fromBody(body)) {
        return envelope->msg;
    }
    return std::nullopt;
}

std::string UploadExchange::withStatus(std::string_view text, int status) {
    // The text is joined with no separator, so it must end with its own space.
    return std::string(text) + std::to_string(status);
}

} // namespace korvane
