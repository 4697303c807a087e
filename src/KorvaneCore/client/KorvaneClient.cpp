/*
 * Keeps one client configuration for the process and decides which URLs may be given a token.
 * Readers copy what they need under a mutex, then call the session store or the recovery through
 * the copy, so neither runs while the lock is held. The token calls that take a URL first match it
 * against the API and assistant bases; the ones without a URL skip that test.
 */
#include "KorvaneCore/client/KorvaneClient.h"

#include "Concurrency/CancellationError.h"
#include "Networking/URLComponents.h"

#include <mutex>

namespace korvane {

Async<std::string> NoRecovery::refresh() {
    // The unreached co_return below makes this a coroutine, so the error is raised inside its body
    // and goes through the promise instead of leaving a plain function call.
    throw NotConfigured();
    co_return std::string();
}

Async<void> NoRecovery::ended() {
    co_return;
}

namespace {

struct Shared {
    std::mutex mutex;
    KorvaneClientConfiguration configuration;
};

Shared& shared() {
    // Built on first use, with initialization that the language makes thread-safe, so callers need
    // no set-up order.
    static Shared instance;
    return instance;
}

std::optional<std::uint16_t> effectivePort(const URLComponents& c) {
    if (c.port) {
        return c.port;
    }
    // Filling in the default lets an https base without a port match a request that spells out
    // 443.
    if (c.scheme == "https") {
        return 443;
    }
    if (c.scheme == "http") {
        return 80;
    }
    return std::nullopt;
}

bool liesOn(const URLComponents& request, std::string_view base) {
    auto b = URLComponents::parse(base);
    if (!b || b->scheme.empty() || request.scheme.empty() || b->scheme != request.scheme) {
        return false;
    }
    if (b->host.empty() || request.host != b->host) {
        return false;
    }
    if (effectivePort(*b) != effectivePort(request)) {
        return false;
    }
    std::string_view basePath = b->path;
    // A base path of /api/ becomes /api, which admits /api and /api/users but not /apiary, where
    // the next character is no slash. A base path of / becomes empty and admits any path.
    while (!basePath.empty() && basePath.back() == '/') {
        basePath.remove_suffix(1);
    }
    if (basePath.empty()) {
        return true;
    }
    std::string_view path = request.path;
    return path == basePath ||
           (path.starts_with(basePath) && path.size() > basePath.size() && path[basePath.size()] == '/');
}

} // namespace

void KorvaneClient::configure(KorvaneClientConfiguration configuration) {
    KorvaneClientConfiguration old;
    {
        std::lock_guard lock(shared().mutex);
        old = std::exchange(shared().configuration, std::move(configuration));
    }
    // The old one is released outside the lock: its store or recovery may do work when it goes.
}

KorvaneClientConfiguration KorvaneClient::configuration() {
    std::lock_guard lock(shared().mutex);
    return shared().configuration;
}

KorvaneEndpoints KorvaneClient::endpoints() {
    std::lock_guard lock(shared().mutex);
    return shared().configuration.endpoints;
}

std::string KorvaneClient::source() {
    std::lock_guard lock(shared().mutex);
    return shared().configuration.source;
}

std::string KorvaneClient::version() {
    std::lock_guard lock(shared().mutex);
    return shared().configuration.version;
}

bool KorvaneClient::isAllowedURL(std::string_view url, const KorvaneEndpoints& endpoints) {
    auto request = URLComponents::parse(url);
    if (!request) {
        return false;
    }
    return liesOn(*request, endpoints.apiBaseURL) || liesOn(*request, endpoints.assistantBaseURL);
}

bool KorvaneClient::liesOnBase(std::string_view url, std::string_view base) {
    auto request = URLComponents::parse(url);
    return request && liesOn(*request, base);
}

std::optional<std::string> KorvaneClient::accessToken(std::optional<std::string_view> url) {
    auto c = configuration();
    if (!url || !isAllowedURL(*url, c.endpoints)) {
        throw CancellationError();
    }
    return c.session->accessToken();
}

Async<std::string> KorvaneClient::refreshedAccessToken(std::optional<std::string> url) {
    auto c = configuration();
    if (!url || !isAllowedURL(*url, c.endpoints)) {
        throw CancellationError();
    }
    co_return co_await c.recovery->refresh();
}

std::optional<std::string> KorvaneClient::currentAccessToken() {
    return configuration().session->accessToken();
}

Async<std::string> KorvaneClient::refreshedAccessToken() {
    // The local shared_ptr lives in the coroutine frame, so the recovery survives the await even
    // if configure() replaces it meanwhile.
    auto recovery = configuration().recovery;
    co_return co_await recovery->refresh();
}

} // namespace korvane
