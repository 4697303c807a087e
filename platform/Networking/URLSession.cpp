/*
 * Answers a load from the cache if it can, otherwise from the network, and then stores a
 * successful answer. Cache reads and writes run on the worker pool because they may block on the
 * disk. Without a configured cache, each load goes straight to the client.
 */
#include "Networking/URLSession.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Networking/URLCache.h"
#include "Networking/internal/CurlEngine.h"

namespace korvane {

// The engine and client read the member configuration_, since the parameter has been moved from by
// then.
URLSession::URLSession(Configuration configuration)
    : configuration_(std::move(configuration))
    , engine_(std::make_shared<CurlEngine>(CurlEngine::Limits{configuration_.maxConnectionsPerHost}))
    , client_(configuration_.transport, engine_) {}

URLSession::~URLSession() = default;

Async<HTTPData> URLSession::data(std::string url) {
    co_return (co_await load(std::move(url), Load{})).answer;
}

Async<URLSession::Loaded> URLSession::load(std::string url, Load load) {
    checkCancellation();
    // The cache's folder is read off the caller's executor.
    if (auto cache = configuration_.cache) {
        auto kept = co_await WorkerPool::shared().run([cache, url] { return cache->response(url); });
        checkCancellation();
        if (kept) {
            co_return Loaded{std::move(*kept), true};
        }
    }
    HTTPRequest request;
    // Copied, not moved: url is needed again as the cache key after the transfer.
    request.url = url;
    request.headers = configuration_.additionalHeaders;
    request.idleTimeout = configuration_.timeout;
    request.maximumBodySize = load.maximumBodySize.value_or(configuration_.maximumBodySize);
    request.followRedirects = configuration_.followRedirects;
    HTTPData answer = co_await client_.data(std::move(request));
    // A caller that gave up meanwhile (its owner signed out, say) leaves nothing behind.
    if (auto cache = configuration_.cache;
        cache && load.keepInCache && answer.head.isSuccess() && !isCancelled()) {
        // The job borrows answer from this coroutine, so the move below has to wait until the
        // store is done.
        co_await WorkerPool::shared().run([cache, url, &answer] { cache->store(url, answer); });
    }
    co_return Loaded{std::move(answer), false};
}

} // namespace korvane
