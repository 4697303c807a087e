#pragma once

#include "Networking/HTTPRequest.h"

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

class CurlEngine;

// What one transfer shares between the network thread, which fills it, and the task that reads
// it. Every change wakes the one waiting reader.
class TransferState {
public:
    // Body bytes buffered beyond this pause the transfer until the reader catches up.
    static constexpr std::size_t pauseThreshold = 4 * 1024 * 1024;

    // Network thread.
    void deliverHead(HTTPResponseHead head);
    // False when the reader has fallen behind and the transfer should pause.
    bool deliverChunk(std::string chunk);
    void finish(std::exception_ptr error);

    // What a reader waits for; once it holds, the matching read does not block.
    enum class Until { head, chunk, finished };
    bool ready(Until what);
    // Registers the one waiter, unless `what` already holds (then answers false and keeps nothing).
    // The waiter is called on any change: check `ready` again and wait anew when it still fails.
    bool wait(Until what, std::function<void()> waiter);

    std::optional<HTTPResponseHead> head();
    std::exception_ptr error();
    // The next chunk, or none once the body has ended; rethrows the transfer's failure.
    std::optional<std::string> takeChunk();

    // Any thread: aborts the transfer (closing its connection) and fails it with `error`.
    void cancel(std::exception_ptr error);

    // Set by the engine when it starts the transfer.
    std::function<void(std::exception_ptr)> abort;
    std::function<void()> resume;

private:
    bool readyLocked(Until what) const;
    void wake(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::optional<HTTPResponseHead> head_;
    std::deque<std::string> chunks_;
    std::size_t buffered_ = 0;
    bool paused_ = false;
    bool finished_ = false;
    std::exception_ptr error_;
    std::function<void()> waiter_;
};

} // namespace korvane
