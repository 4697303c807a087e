/*
 * Passes one response from the network thread to a single reader under one mutex. The network side
 * queues head and body batches and wakes the reader; the reader takes chunks and, once enough has
 * drained, resumes a paused transfer. Instead it may leave a piece callback, which the network
 * thread takes together with the queued chunks. Callbacks run with the mutex released, since they
 * may call back in here.
 */
#include "Networking/internal/TransferState.h"

namespace korvane {

namespace {

// Empty buffers kept for the network thread: one to fill while the reader cuts another.
constexpr std::size_t spareLimit = 2;

} // namespace

// Expects the lock held and releases it, so it must be the caller's last step. The waiter is
// cleared before its call: it fires once and may register anew through `wait` without a deadlock.
void TransferState::wake(std::unique_lock<std::mutex>& lock) {
    auto waiter = std::move(waiter_);
    waiter_ = nullptr;
    lock.unlock();
    if (waiter) {
        waiter();
    }
}

void TransferState::deliverHead(HTTPResponseHead head) {
    std::unique_lock lock(mutex_);
    if (head_ || finished_) {
        return;
    }
    head_ = std::move(head);
    wake(lock);
}

bool TransferState::deliverChunk(std::string& batch) {
    std::unique_lock lock(mutex_);
    if (finished_ || batch.empty()) {
        batch.clear();
        return true;
    }
    buffered_ += batch.size();
    chunks_.push_back(std::move(batch));
    batch = std::string();
    if (!spares_.empty()) {
        batch.swap(spares_.back());
        spares_.pop_back();
    }
    bool keepGoing = buffered_ < pauseThreshold;
    if (!keepGoing) {
        paused_ = true;
    }
    wake(lock);
    return keepGoing;
}

void TransferState::finish(std::exception_ptr error) {
    std::unique_lock lock(mutex_);
    if (finished_) {
        return;
    }
    finished_ = true;
    error_ = std::move(error);
    if (error_) {
        chunks_.clear(); // a failed body is not handed out in part
    }
    // Later calls find these gone, but a copy that `cancel`, `readWith` or `takeChunk` took under
    // the lock just before may still be called after this point.
    abort = nullptr;
    resume = nullptr;
    handOverReader = nullptr;
    wake(lock);
}

bool TransferState::readyLocked(Until what) const {
    switch (what) {
    case Until::head:
        return head_.has_value() || finished_;
    case Until::chunk:
        return !chunks_.empty() || finished_;
    case Until::finished:
        return finished_;
    }
    return finished_;
}

bool TransferState::ready(Until what) {
    std::lock_guard lock(mutex_);
    return readyLocked(what);
}

// Check and registration share one lock, so no change can slip between them unnoticed. A second
// call replaces the waiter of the first.
bool TransferState::wait(Until what, std::function<void()> waiter) {
    std::lock_guard lock(mutex_);
    if (readyLocked(what)) {
        return false;
    }
    waiter_ = std::move(waiter);
    return true;
}

std::optional<HTTPResponseHead> TransferState::head() {
    std::lock_guard lock(mutex_);
    return head_;
}

std::exception_ptr TransferState::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

std::function<void()> TransferState::tookLocked(std::size_t size) {
    buffered_ -= size;
    // Resuming only below half the threshold keeps the transfer from stopping and starting at each
    // chunk. With 1 MiB batches the fourth reaches 4 MiB and pauses; two taken leave exactly 2
    // MiB, still paused; the third leaves 1 MiB and resumes.
    if (paused_ && buffered_ < pauseThreshold / 2) {
        paused_ = false;
        return resume;
    }
    return nullptr;
}

std::optional<std::string> TransferState::takeChunk() {
    std::unique_lock lock(mutex_);
    if (!chunks_.empty()) {
        std::string chunk = std::move(chunks_.front());
        chunks_.pop_front();
        // The reader keeps this buffer: the network thread's next one is made here, as large.
        if (spares_.empty() && !finished_) {
            spares_.emplace_back();
            spares_.back().reserve(chunk.capacity());
        }
        std::function<void()> resume = tookLocked(chunk.size());
        lock.unlock();
        if (resume) {
            resume();
        }
        return chunk;
    }
    // An empty queue before the end gets here too and also answers none, so wait for
    // `Until::chunk` first to tell it from the end of the body.
    if (error_) {
        std::rethrow_exception(error_);
    }
    return std::nullopt;
}

void TransferState::recycle(std::string buffer) {
    buffer.clear();
    std::lock_guard lock(mutex_);
    if (!finished_ && spares_.size() < spareLimit) {
        spares_.push_back(std::move(buffer));
    }
}

void TransferState::readWith(PieceReader reader) {
    std::function<void()> handOver;
    {
        std::lock_guard lock(mutex_);
        reader_ = std::move(reader);
        if (!finished_) {
            // Copied under the lock because `finish` clears it, and called outside because
            // `takeReader` locks the same mutex.
            handOver = handOverReader;
        }
    }
    if (handOver) {
        handOver();
    }
}

std::optional<TransferState::WaitingReader> TransferState::takeReader() {
    std::lock_guard lock(mutex_);
    if (!reader_ || finished_) {
        return std::nullopt;
    }
    WaitingReader waiting{std::move(reader_), std::move(chunks_)};
    reader_ = nullptr;
    chunks_.clear();
    buffered_ = 0;
    paused_ = false; // the network thread goes on for the reader now
    return waiting;
}

void TransferState::finishReading() {
    PieceReader reader;
    std::deque<std::string> arrived;
    {
        std::lock_guard lock(mutex_);
        if (error_) {
            std::rethrow_exception(error_);
        }
        reader = std::move(reader_);
        reader_ = nullptr;
        arrived = std::move(chunks_);
        chunks_.clear();
    }
    if (reader) {
        for (const std::string& chunk : arrived) {
            if (!reader(chunk)) {
                break;
            }
        }
    }
}

void TransferState::cancel(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> abortTransfer;
    {
        std::lock_guard lock(mutex_);
        if (finished_) {
            return;
        }
        abortTransfer = abort;
    }
    // With no abort set there is no transfer to report the end, so the state is finished here and
    // the reader woken.
    if (abortTransfer) {
        abortTransfer(std::move(error));
    } else {
        finish(std::move(error));
    }
}

} // namespace korvane
