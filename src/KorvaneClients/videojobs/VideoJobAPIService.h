#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Channel.h"
#include "KorvaneClients/rest/AssistantStreamTransport.h"
#include "KorvaneCore/video/VideoJobStreamEvent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The events of one video job as they come: the job's state and log lines, until `done` or
// `reconnect`, the end of the body or the first error (a VideoJobStreamError, or what the token
// source, the refresh or the transport threw). Letting go of it stops the reading and closes the
// connection.
using VideoJobEventStream = ThrowingStream<VideoJobStreamEvent>;

// The client of a video job's event stream on the service (server-sent events under
// "/api/v1/video-jobs/<id>/events"). The bearer goes with every opening and is refreshed once
// after a 401; the client never reconnects by itself: a `reconnect` event carries the cursor the
// caller opens the next stream with. Holds no state of a stream, so several run side by side.
class VideoJobAPIService final : public Actor, public std::enable_shared_from_this<VideoJobAPIService> {
public:
    // The bearer for a request URL; none or an empty one means no access. May throw.
    using TokenProvider = std::function<std::optional<std::string>(const std::string& url)>;
    // A fresh bearer after the server refused the current one; runs on the actor.
    using TokenRefresher = std::function<Async<std::string>(const std::string& url)>;

    // Without a byte for this long the opening or the reading fails; the whole stream may last
    // the longer limit.
    static constexpr std::chrono::seconds requestTimeout{75};
    static constexpr std::chrono::seconds resourceTimeout{660};

    struct Options {
        // A base used instead of the configured API base.
        std::optional<std::string> fixedBaseURL{};
        // The stream transport over the program's shared stream client, with the limits above,
        // when absent.
        std::shared_ptr<const AssistantStreamTransport> transport{};
        // The signed-in user's token for the URL (where it cannot be had, no token), and a
        // refreshed one, when absent.
        TokenProvider tokenProvider{};
        TokenRefresher tokenRefresher{};
        // What the actor's strand runs on; the shared thread pool when absent.
        Executor* base = nullptr;
    };

    static std::shared_ptr<VideoJobAPIService> make(Options options);
    static std::shared_ptr<VideoJobAPIService> make();
    static const std::shared_ptr<VideoJobAPIService>& shared();

    // Returns at once; the opening and the reading run in a task of their own on the actor, which
    // is cancelled when the consumer leaves. Events wait in an unbounded buffer.
    VideoJobEventStream events(std::int64_t jobId, std::optional<std::int64_t> after = std::nullopt);

    // The stream's URL, with the cursor as the query item "after" when it is 1 or more. Throws
    // VideoJobStreamError::invalidURL.
    std::string eventsURL(std::int64_t jobId, std::optional<std::int64_t> after) const;
    static HTTPRequest makeRequest(std::string url, std::string_view token);
    // The body of an accepted answer. Throws VideoJobStreamError, or what the token source, the
    // transport or the refresh threw.
    Async<AssistantStreamBody> openStream(std::int64_t jobId, std::optional<std::int64_t> after);

    // The take-down: ends every stream still running (with neither an event nor an error) and
    // waits until each has closed its connection; a stream asked for afterwards ends at once.
    Async<void> dispose();

    struct Private;
    VideoJobAPIService(Options options, Private);

private:
    Async<AssistantStreamBody> openStreamOnStrand(std::int64_t jobId, std::optional<std::int64_t> after);
    Async<void> pump(std::int64_t jobId, std::optional<std::int64_t> after,
                     Channel<VideoJobEventStream::Item> channel);

    std::optional<std::string> fixedBaseURL_;
    std::shared_ptr<const AssistantStreamTransport> transport_;
    TokenProvider tokenProvider_;
    TokenRefresher tokenRefresher_;
};

} // namespace korvane
