/*
 * Sends REST calls with a bearer token and repeats a call once with a refreshed token when the
 * answer is a 401. A path is first resolved to a URL, the token is then chosen for that URL, and
 * each attempt gets a newly built request that a loader sends. JSON calls and multipart uploads
 * follow the same course through separate loaders. Base URL, token source, refresher and loaders
 * can come from the options, with the program's shared client state and HTTP client as the
 * defaults.
 */
#include "KorvaneKit/rest/AuthenticatedRESTClient.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneKit/rest/RequestTimeLimit.h"
#include "Networking/URLComponents.h"

#include <algorithm>

namespace korvane {

namespace {

Async<HTTPData> sharedLoader(HTTPRequest request) { co_return co_await HTTPClient::shared().data(std::move(request)); }

Async<HTTPData> sharedMultipartLoader(HTTPRequest request, std::string body,
                                      AuthenticatedRESTClient::ProgressHandler progress) {
    request.body = std::move(body);
    if (progress) {
        // The handler is captured by value because the request carries this callback away with it.
        // Reports without a usable total are dropped.
        request.uploadProgress = [progress](std::uint64_t sent, std::uint64_t total) {
            if (auto f = AuthenticatedRESTClient::progressFraction(static_cast<std::int64_t>(sent),
                                                                   static_cast<std::int64_t>(total)))
                progress(*f);
        };
    }
    co_return co_await HTTPClient::shared().data(std::move(request));
}

} // namespace

AuthenticatedRESTClient::AuthenticatedRESTClient() : AuthenticatedRESTClient(Options{}) {}

AuthenticatedRESTClient::AuthenticatedRESTClient(Options options) : options_(std::move(options)) {
    // Filling both loaders here lets the sending methods call them without a test for empty.
    if (!options_.loader)
        options_.loader = &sharedLoader;
    if (!options_.multipartLoader)
        options_.multipartLoader = &sharedMultipartLoader;
}

AuthenticatedRESTClient& AuthenticatedRESTClient::shared() {
    static AuthenticatedRESTClient client;
    return client;
}

// 50 of 200 gives 0.25 and 210 of 200 is capped at 1.0; a total of 0 or -1 gives none, which also
// avoids the division by zero.
std::optional<double> AuthenticatedRESTClient::progressFraction(std::int64_t sent, std::int64_t expected) {
    if (expected <= 0)
        return std::nullopt;
    return std::min(1.0, static_cast<double>(sent) / static_cast<double>(expected));
}

std::string AuthenticatedRESTClient::resolveURL(std::string_view path) const {
    std::string base = options_.fixedBaseURL ? *options_.fixedBaseURL : KorvaneClient::endpoints().apiBaseURL;
    // The base is checked by itself, so a malformed one fails even when the path is a complete
    // URL.
    if (!URLComponents::parse(base))
        throw AuthenticatedRESTError::invalidURL();
    auto resolved = URLComponents::resolve(base, path);
    if (!resolved)
        throw AuthenticatedRESTError::invalidURL();
    return *resolved;
}

// A URL qualifies by lying on the client's fixed base or by being allowed under the program's
// endpoints; either is enough.
bool AuthenticatedRESTClient::releasesTokenTo(const std::string& url) const {
    if (options_.fixedBaseURL && KorvaneClient::liesOnBase(url, *options_.fixedBaseURL))
        return true;
    return KorvaneClient::isAllowedURL(url, KorvaneClient::endpoints());
}

// None is a valid result: the request then goes out without an `Authorization` header.
std::optional<std::string> AuthenticatedRESTClient::tokenFor(const std::string& url) const {
    if (!options_.tokenProvider)
        return KorvaneClient::accessToken(url);
    // A client's own token source obeys the same rule as the signed-in user's token: a complete
    // URL to another host must not carry it away.
    if (!releasesTokenTo(url))
        throw CancellationError();
    return options_.tokenProvider();
}

Async<std::string> AuthenticatedRESTClient::refreshedTokenFor(std::string url) const {
    if (!options_.tokenRefresher)
        co_return co_await KorvaneClient::refreshedAccessToken(url);
    // Checked again because the endpoints are read anew and may have changed while the first
    // attempt ran.
    if (!releasesTokenTo(url))
        throw CancellationError();
    co_return co_await options_.tokenRefresher();
}

HTTPRequest AuthenticatedRESTClient::makeRequest(const std::string& url, RESTMethod method,
                                                 std::optional<std::string> token) const {
    HTTPRequest request;
    request.url = url;
    // Each attempt ends when the server has been silent for the idle limit.
    request.idleTimeout = RequestTimeLimit::idleLimit;
    KorvaneClientIdentity::apply(request);
    request.method = std::string(rawValue(method));
    request.headers.set("Accept", "application/json");
    if (token)
        request.headers.set("Authorization", "Bearer " + *token);
    return request;
}

Async<HTTPData> AuthenticatedRESTClient::sendOnce(std::string url, RESTMethod method, std::optional<std::string> body,
                                                  std::optional<std::string> token) const {
    HTTPRequest request = makeRequest(url, method, std::move(token));
    // An empty string still counts as a body and gets the content type; only an absent one leaves
    // it out.
    if (body) {
        request.headers.set("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    co_return co_await options_.loader(std::move(request));
}

Async<HTTPData> AuthenticatedRESTClient::exchange(std::string path, RESTMethod method,
                                                  std::optional<std::string> body) const {
    std::string url = resolveURL(path);
    std::optional<std::string> token = tokenFor(url);
    // The body is copied here and moved only into the repeat, which is the last to need it.
    HTTPData first = co_await sendOnce(url, method, body, token);
    // Only an answered 401 leads to a repeat. Errors thrown by the loader or the refresh pass
    // straight through, and a second 401 is returned as it is.
    if (first.head.status != 401)
        co_return first;
    std::string fresh = co_await refreshedTokenFor(url);
    co_return co_await sendOnce(url, method, std::move(body), std::move(fresh));
}

Async<HTTPData> AuthenticatedRESTClient::uploadExchange(std::string path, std::string body, std::string contentType,
                                                        ProgressHandler progress) const {
    std::string url = resolveURL(path);
    std::optional<std::string> token = tokenFor(url);
    HTTPRequest request = makeRequest(url, RESTMethod::post, token);
    request.headers.set("Content-Type", contentType);
    // The loader gets a copy of the body so that a 401 can be followed by a full repeat; a large
    // upload is therefore held twice during the first attempt.
    HTTPData first = co_await options_.multipartLoader(std::move(request), body, progress);
    if (first.head.status != 401)
        co_return first;
    std::string fresh = co_await refreshedTokenFor(url);
    // The repeat sends the whole body again, so progress starts over instead of staying where the
    // first attempt left it.
    if (progress)
        progress(0);
    HTTPRequest again = makeRequest(url, RESTMethod::post, std::move(fresh));
    again.headers.set("Content-Type", contentType);
    co_return co_await options_.multipartLoader(std::move(again), std::move(body), progress);
}

} // namespace korvane
