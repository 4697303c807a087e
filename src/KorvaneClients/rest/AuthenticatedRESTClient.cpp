#include "KorvaneClients/rest/AuthenticatedRESTClient.h"

#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "Networking/URLComponents.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

Async<HTTPData> sharedLoader(HTTPRequest request) {
    co_return co_await HTTPClient::shared().data(std::move(request));
}

Async<HTTPData> sharedMultipartLoader(HTTPRequest request, std::string body,
                                      AuthenticatedRESTClient::ProgressHandler progress) {
    request.body = std::move(body);
    if (progress) {
        request.uploadProgress = [progress](std::uint64_t sent, std::uint64_t total) {
            if (auto f = AuthenticatedRESTClient::progressFraction(static_cast<std::int64_t>(sent),
                                                                   static_cast<std::int64_t>(total))) {
                progress(*f);
            }
        };
    }
    co_return co_await HTTPClient::shared().data(std::move(request));
}

} // namespace

AuthenticatedRESTClient::AuthenticatedRESTClient()
    : AuthenticatedRESTClient(Options{}) {}

AuthenticatedRESTClient::AuthenticatedRESTClient(Options options)
    : options_(std::move(options))
    , authorized_({.token = options_.tokenProvider,
                   .refresh = options_.tokenRefresher,
                   // A client's own token source obeys the same rule as the signed-in user's
                   // token, widened only to the client's own base: a complete URL to another host
                   // must not carry it away.
                   .ownTokensBase = options_.fixedBaseURL,
                   .resend = AuthorizedSend::Resend::newTrace}) {
    if (!options_.loader) {
        options_.loader = &sharedLoader;
    }
    if (!options_.multipartLoader) {
        options_.multipartLoader = &sharedMultipartLoader;
    }
}

AuthenticatedRESTClient& AuthenticatedRESTClient::shared() {
    static AuthenticatedRESTClient client;
    return client;
}

std::optional<double> AuthenticatedRESTClient::progressFraction(std::int64_t sent, std::int64_t expected) {
    if (expected <= 0) {
        return std::nullopt;
    }
    return std::min(1.0, static_cast<double>(sent) / static_cast<double>(expected));
}

std::string AuthenticatedRESTClient::resolveURL(std::string_view path) const {
    std::string base = options_.fixedBaseURL ? *options_.fixedBaseURL : KorvaneClient::endpoints().apiBaseURL;
    if (!URLComponents::parse(base)) {
        throw AuthenticatedRESTError::invalidURL();
    }
    auto resolved = URLComponents::resolve(base, path);
    if (!resolved) {
        throw AuthenticatedRESTError::invalidURL();
    }
    return *resolved;
}

HTTPRequest AuthenticatedRESTClient::makeRequest(const std::string& url, RESTMethod method) {
    HTTPRequest request;
    request.url = url;
    // Each attempt ends when the server has been silent for the idle limit.
    request.idleTimeout = RequestTimeLimit::idleLimit;
    request.method = std::string(rawValue(method));
    request.headers.set("Accept", "application/json");
    return request;
}

Async<HTTPData> AuthenticatedRESTClient::sendOnce(std::string url, RESTMethod method,
                                                  std::optional<std::string> body,
                                                  std::optional<std::string> token) const {
    HTTPRequest request = makeRequest(url, method);
    KorvaneClientIdentity::apply(request);
    if (token) {
        AuthorizedSend::setBearer(request, *token);
    }
    if (body) {
        request.headers.set("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    co_return co_await options_.loader(std::move(request));
}

Async<HTTPData> AuthenticatedRESTClient::exchange(std::string path, RESTMethod method,
                                                  std::optional<std::string> body) const {
    HTTPRequest request = makeRequest(resolveURL(path), method);
    if (body) {
        request.headers.set("Content-Type", "application/json");
        request.body = std::move(*body);
    }
    co_return co_await authorized_.send(std::move(request), options_.loader);
}

Async<HTTPData> AuthenticatedRESTClient::uploadExchange(std::string path, std::string body,
                                                        std::string contentType,
                                                        ProgressHandler progress) const {
    HTTPRequest request = makeRequest(resolveURL(path), RESTMethod::post);
    request.headers.set("Content-Type", contentType);
    bool again = false;
    AuthorizedSend::DataAttempt upload = [&](HTTPRequest attempt) {
        // The repeat uploads the whole body again; whoever shows the progress starts over.
        if (std::exchange(again, true) && progress) {
            progress(0);
        }
        return options_.multipartLoader(std::move(attempt), body, progress);
    };
    co_return co_await authorized_.send(std::move(request), std::move(upload));
}

} // namespace korvane
