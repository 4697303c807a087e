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
#include <string_view>
#include <vector>

namespace korvane {

class CurlEngine;

// What one transfer shares between the network thread, which fills it, and the task that reads
// it. Every change wakes the one waiting reader.
//
// Body bytes travel in batches: the network thread fills a buffer with what one round of reading
// brought and hands it over whole, getting an empty one back; new ones are made on the reader's
// side, so that large buffers are not made on one thread and freed on another. A reader that takes
// the body piece by piece where it lands (`readWith`) is handed the network thread's receive
// buffer itself instead: from then on the bytes are never copied into a batch.
class TransferState {
public:
    // Takes one piece of the body; false to stop there.
    using PieceReader = std::function<bool(std::string_view)>;

    // Body bytes buffered beyond this pause the transfer until the reader catches up.
    static constexpr std::size_t pauseThreshold = 4 * 1024 * 1024;

    // Network thread.
    void deliverHead(HTTPResponseHead head);
    // Hands over the batch (when not empty) and leaves an empty buffer in its place, one that has
    // room when there is one to spare. False when the reader has fallen behind and the transfer
    // should pause.
    bool deliverChunk(std::string& batch);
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

    // Reader: the rest of the body goes to `reader`, on the network thread, which takes it over
    // (`takeReader`) with the chunks delivered before it, so that the pieces keep their order.
    void readWith(PieceReader reader);
    // Network thread: the reader to hand the body to and the chunks it is to take first, when one
    // is waiting; nothing counts as buffered from then on.
    struct WaitingReader {
        PieceReader reader;
        std::deque<std::string> delivered;
    };
    std::optional<WaitingReader> takeReader();
    // Reader, once the transfer has finished: a reader the network thread never took (the
    // transfer ended first) is handed what had arrived here; rethrows the transfer's failure.
    void finishReading();

    // Any thread: aborts the transfer (closing its connection) and fails it with `error`.
    void cancel(std::exception_ptr error);

    // Set by the engine when it starts the transfer.
    std::function<void(std::exception_ptr)> abort;
    std::function<void()> resume;
    // Has the network thread take the reader given to `readWith`.
    std::function<void()> handOverReader;

private:
    bool readyLocked(Until what) const;
    void wake(std::unique_lock<std::mutex>& lock);
    // After a chunk was taken: the resume to call when the transfer may go on.
    std::function<void()> tookLocked(std::size_t size);

    std::mutex mutex_;
    std::optional<HTTPResponseHead> head_;
    std::deque<std::string> chunks_;
    std::vector<std::string> spares_; // empty buffers for the network thread to fill
    std::size_t buffered_ = 0;
    bool paused_ = false;
    bool finished_ = false;
    std::exception_ptr error_;
    std::function<void()> waiter_;
    PieceReader reader_; // given to `readWith`, until the network thread takes it
};

} // namespace korvane
