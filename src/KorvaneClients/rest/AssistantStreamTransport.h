#pragma once

#include "Concurrency/Async.h"
#include "Networking/HTTPClient.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The body of a long answer in pieces that end at a line feed wherever they can, so that the
// event parser downstream sees whole lines: a piece holds the whole lines that have arrived, up to
// 16384 bytes, or 16384 bytes of a longer line, or the rest at the end of the body. Letting go of the body,
// or cancelling the task waiting in `next`, ends the transfer and closes its connection at once.
class AssistantStreamBody {
public:
    static constexpr std::size_t maxChunkBytes = 16384;

    explicit AssistantStreamBody(HTTPResponse response);
    AssistantStreamBody(AssistantStreamBody&&) noexcept = default;
    AssistantStreamBody& operator=(AssistantStreamBody&&) noexcept = default;

    // The next piece, or none once the body has ended. Throws URLError when the transfer fails
    // midway (what was read of an unfinished line is dropped), CancellationError when the waiting
    // task is cancelled.
    Async<std::optional<std::string>> next();
    // Stops the transfer now; `next` answers none from then on.
    void cancel();
    // Stops the transfer from any thread, for a reader that is cancelled while it waits on
    // something other than `next`: the connection closes at once, whenever the reader runs again.
    void abandonFromAnyThread();

private:
    std::optional<std::string> cut();

    HTTPResponse response_;
    std::string buffer_;
    std::size_t start_ = 0;   // where the undelivered bytes begin
    std::size_t scanned_ = 0; // bytes from `start_` known to hold no line feed
    bool ended_ = false;
};

struct AssistantOpenedBody {
    AssistantStreamBody body;
    HTTPResponseHead response;

    int status() const noexcept { return response.status; }
};

// Opens a long-lived answer and reads its body as it comes. The status is the caller's to judge.
class AssistantStreamTransport {
public:
    virtual ~AssistantStreamTransport() = default;
    // Resolves once the answer's head has arrived; throws when the request cannot be carried out.
    virtual Async<AssistantOpenedBody> open(HTTPRequest request) const = 0;
};

// The transport over the program's HTTP client: no cookies, no cache, and time limits of its
// own: by default (the assistant's) at most 310 seconds without a byte and 600 seconds in all. A
// request that sets its own idle or total limit keeps it.
class URLSessionAssistantStreamTransport final : public AssistantStreamTransport {
public:
    static constexpr std::chrono::seconds requestTimeout{310};
    static constexpr std::chrono::seconds resourceTimeout{600};
    static constexpr std::size_t maxChunkBytes = AssistantStreamBody::maxChunkBytes;

    struct TimeLimits {
        std::chrono::seconds request = requestTimeout;   // without a byte
        std::chrono::seconds resource = resourceTimeout; // the whole exchange
    };

    explicit URLSessionAssistantStreamTransport(std::shared_ptr<HTTPClient> session = sharedSession());
    URLSessionAssistantStreamTransport(std::shared_ptr<HTTPClient> session, TimeLimits limits);

    // One client for every assistant and video-job stream of the process.
    static std::shared_ptr<HTTPClient> sharedSession();
    static std::shared_ptr<HTTPClient> makeSession();

    Async<AssistantOpenedBody> open(HTTPRequest request) const override;

    const TimeLimits& timeLimits() const noexcept { return limits_; }

private:
    std::shared_ptr<HTTPClient> session_;
    TimeLimits limits_;
};

} // namespace korvane
