#include "KorvaneClients/rest/AssistantStreamTransport.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane {

AssistantStreamBody::AssistantStreamBody(HTTPResponse response)
    : response_(std::move(response)) {}

std::optional<std::string> AssistantStreamBody::cut() {
    const std::size_t available = buffer_.size() - start_;
    if (available == 0) {
        return std::nullopt;
    }
    const std::size_t window = std::min(available, maxChunkBytes);
    std::size_t length = 0;
    if (scanned_ < window) {
        // Every whole line the window holds goes in one piece: a flood of short lines (keep-alive
        // comments) costs one read per window, not one per line.
        const char* from = buffer_.data() + start_;
        const void* lineFeed = ::memrchr(from + scanned_, '\n', window - scanned_);
        if (lineFeed) {
            length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1;
        } else {
            scanned_ = window;
        }
    }
    if (length == 0 && (available >= maxChunkBytes || ended_)) {
        length = window;
    }
    if (length == 0) {
        return std::nullopt;
    }
    std::string piece = buffer_.substr(start_, length);
    start_ += length;
    scanned_ = 0;
    return piece;
}

Async<std::optional<std::string>> AssistantStreamBody::next() {
    for (;;) {
        if (auto piece = cut()) {
            co_return piece;
        }
        if (ended_) {
            co_return std::nullopt;
        }
        std::optional<std::string> arrived;
        try {
            arrived = co_await response_.nextChunk();
        } catch (...) {
            ended_ = true;
            buffer_.clear();
            start_ = scanned_ = 0;
            throw;
        }
        if (!arrived) {
            ended_ = true;
            continue;
        }
        // The delivered front is dropped before more is appended, so the buffer holds at most one
        // unfinished line and one arrival.
        buffer_.erase(0, start_);
        start_ = 0;
        buffer_ += *arrived;
    }
}

void AssistantStreamBody::cancel() {
    ended_ = true;
    buffer_.clear();
    start_ = scanned_ = 0;
    response_.abandon();
}

void AssistantStreamBody::abandonFromAnyThread() {
    // Only the transfer is touched, which takes aborts from any thread; the buffer stays the
    // reader's.
    response_.abandon();
}

URLSessionAssistantStreamTransport::URLSessionAssistantStreamTransport(std::shared_ptr<HTTPClient> session)
    : URLSessionAssistantStreamTransport(std::move(session), TimeLimits{}) {}

URLSessionAssistantStreamTransport::URLSessionAssistantStreamTransport(std::shared_ptr<HTTPClient> session,
                                                                       TimeLimits limits)
    : session_(session ? std::move(session) : sharedSession())
    , limits_(limits) {}

std::shared_ptr<HTTPClient> URLSessionAssistantStreamTransport::makeSession() {
    // The program's own client already keeps no cookies and no cache.
    return std::make_shared<HTTPClient>();
}

std::shared_ptr<HTTPClient> URLSessionAssistantStreamTransport::sharedSession() {
    static const std::shared_ptr<HTTPClient> session = makeSession();
    return session;
}

Async<AssistantOpenedBody> URLSessionAssistantStreamTransport::open(HTTPRequest request) const {
    if (!request.idleTimeout) {
        request.idleTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.request);
    }
    if (!request.totalTimeout) {
        request.totalTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.resource);
    }
    HTTPResponse response = co_await session_->send(std::move(request));
    HTTPResponseHead head = response.head();
    co_return AssistantOpenedBody{AssistantStreamBody(std::move(response)), std::move(head)};
}

} // namespace korvane
