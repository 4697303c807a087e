#include "KorvaneClients/videojobs/VideoJobAPIService.h"

#include "Concurrency/Task.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneClients/videojobs/VideoJobStreamError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/stream/SSEParser.h"
#include "Networking/URLComponents.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct VideoJobAPIService::Private {};

namespace {

using Item = VideoJobEventStream::Item;

// Ends the stream however the pump's task goes, also when a take-down cancelled the task before
// it ran; after the pump's own end it changes nothing.
struct FinishOnExit {
    std::optional<Channel<Item>> channel;
    explicit FinishOnExit(Channel<Item> c)
        : channel(std::move(c)) {}
    FinishOnExit(FinishOnExit&& other) noexcept
        : channel(std::exchange(other.channel, std::nullopt)) {}
    FinishOnExit(const FinishOnExit&) = delete;
    ~FinishOnExit() {
        if (channel) {
            channel->finish();
        }
    }
};

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

VideoJobAPIService::VideoJobAPIService(Options options, Private)
    : Actor(options.base ? *options.base : ThreadPool::shared())
    , fixedBaseURL_(std::move(options.fixedBaseURL))
    , transport_(std::move(options.transport))
    , tokenProvider_(std::move(options.tokenProvider))
    , tokenRefresher_(std::move(options.tokenRefresher)) {
    if (!transport_) {
        // The client keeps no cookies and no cache of its own, so every opening goes to the server.
        transport_ = std::make_shared<URLSessionAssistantStreamTransport>(
            URLSessionAssistantStreamTransport::sharedSession(),
            URLSessionAssistantStreamTransport::TimeLimits{requestTimeout, resourceTimeout});
    }
    if (!tokenProvider_) {
        tokenProvider_ = [](const std::string& url) -> std::optional<std::string> {
            // A URL off the service's hosts, or a session that cannot be read, is no access.
            try {
                return KorvaneClient::accessToken(url);
            } catch (...) {
                // Whatever kept the token from being read, the request goes without one.
                return std::nullopt;
            }
        };
    }
    if (!tokenRefresher_) {
        tokenRefresher_ = [](const std::string& url) { return KorvaneClient::refreshedAccessToken(url); };
    }
}

std::shared_ptr<VideoJobAPIService> VideoJobAPIService::make(Options options) {
    return std::make_shared<VideoJobAPIService>(std::move(options), Private{});
}

std::shared_ptr<VideoJobAPIService> VideoJobAPIService::make() {
    return make(Options{});
}

const std::shared_ptr<VideoJobAPIService>& VideoJobAPIService::shared() {
    static const std::shared_ptr<VideoJobAPIService> service = make();
    return service;
}

std::string VideoJobAPIService::eventsURL(std::int64_t jobId, std::optional<std::int64_t> after) const {
    std::string base = fixedBaseURL_ ? *fixedBaseURL_ : KorvaneClient::endpoints().apiBaseURL;
    if (base.ends_with('/')) {
        base.pop_back();
    }
    std::string text = base + "/api/v1/video-jobs/" + decimal(jobId) + "/events";
    if (!URLComponents::parse(text)) {
        throw VideoJobStreamError::invalidURL();
    }
    if (after && *after >= 1) {
        // The cursor is the whole query; a fragment stays behind it.
        const std::size_t fragment = text.find('#');
        const std::string tail = fragment == std::string::npos ? std::string() : text.substr(fragment);
        if (const std::size_t cut = std::min(text.find('?'), fragment); cut != std::string::npos) {
            text.erase(cut);
        }
        text += "?after=" + decimal(*after) + tail;
        if (!URLComponents::parse(text)) {
            throw VideoJobStreamError::invalidURL();
        }
    }
    return text;
}

HTTPRequest VideoJobAPIService::makeRequest(std::string url, std::string_view token) {
    HTTPRequest request;
    request.method = "GET";
    request.url = std::move(url);
    request.idleTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(requestTimeout);
    AuthorizedSend::setBearer(request, token);
    request.headers.set("Accept", "text/event-stream");
    KorvaneClientIdentity::apply(request);
    return request;
}

Async<AssistantStreamBody> VideoJobAPIService::openStream(std::int64_t jobId,
                                                          std::optional<std::int64_t> after) {
    return isolated(&VideoJobAPIService::openStreamOnStrand, jobId, after);
}

Async<AssistantStreamBody> VideoJobAPIService::openStreamOnStrand(std::int64_t jobId,
                                                                  std::optional<std::int64_t> after) {
    assertIsolated();
    const std::string url = eventsURL(jobId, after);
    const std::optional<std::string> token = tokenProvider_(url);
    if (!token || token->empty()) {
        throw VideoJobStreamError::unauthorized();
    }

    AuthorizedSend::Rules rules;
    rules.token = [token] { return token; };
    rules.refresh = [self = shared_from_this(), url]() -> Async<std::string> {
        co_return co_await self->tokenRefresher_(url);
    };
    // The caller's tokens may go to its own base; the signed-in user's never leave the service's
    // hosts, since the default source gives none elsewhere.
    rules.ownTokensBase = fixedBaseURL_;
    // The retry is a request of its own, built afresh around the new token.
    rules.resend = AuthorizedSend::Resend::newTrace;
    const AuthorizedSend send(std::move(rules));

    std::function<Async<AssistantOpenedBody>(HTTPRequest)> attempt =
        [transport = transport_](HTTPRequest request) { return transport->open(std::move(request)); };
    AssistantOpenedBody opened = co_await send.send(makeRequest(url, *token), attempt);
    const int status = opened.status();
    if (status < 200 || status > 299) {
        // No error body is read: the refused answer goes unread, its connection with it.
        opened.body.cancel();
        throw VideoJobStreamError::status(status);
    }
    co_return std::move(opened.body);
}

VideoJobEventStream VideoJobAPIService::events(std::int64_t jobId, std::optional<std::int64_t> after) {
    Channel<Item> channel(ChannelBuffering::unbounded);
    Task<void> task = detached(
        [self = shared_from_this(), jobId, after, channel,
         finisher = FinishOnExit(channel)]() -> Async<void> { co_await self->pump(jobId, after, channel); });
    // Runs when the consumer leaves as well as after the end, where cancelling changes nothing.
    channel.onTermination([task] { task.cancel(); });
    return VideoJobEventStream(std::move(channel));
}

Async<void> VideoJobAPIService::pump(std::int64_t jobId, std::optional<std::int64_t> after,
                                     Channel<Item> channel) {
    assertIsolated();
    std::exception_ptr failure;
    try {
        SSEParser parser;
        AssistantStreamBody body = co_await openStreamOnStrand(jobId, after);
        // False once the event ended the stream, or nobody listens any more.
        auto deliver = [&](const std::vector<SSEParser::Event>& events) {
            for (const SSEParser::Event& event : events) {
                std::optional<VideoJobStreamEvent> decoded = VideoJobStreamEvent::decoding(event);
                if (!decoded) {
                    continue;
                }
                const bool terminal = decoded->isTerminal();
                if (!channel.send(Item(std::move(*decoded))) || terminal) {
                    return false;
                }
            }
            return true;
        };
        bool goOn = true;
        while (goOn) {
            std::optional<std::string> piece = co_await body.next();
            if (!piece) {
                break;
            }
            goOn = deliver(parser.feed(*piece));
        }
        if (goOn) {
            // Whatever the last event was, the body has ended: the stream ends after it.
            deliver(parser.finish());
        } else {
            // What followed the end in the body is never read.
            body.cancel();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A stream whose consumer left, or that a take-down ended, tells nobody of its failure.
    if (failure && !isCancelled()) {
        channel.send(Item(failure));
    }
    channel.finish();
}

Async<void> VideoJobAPIService::dispose() {
    return isolated(
        [self = shared_from_this()]() -> Async<void> { co_await self->detachedWork().shutdown(); });
}

} // namespace korvane
