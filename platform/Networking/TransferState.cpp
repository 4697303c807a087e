/*
 * Passes one HTTP transfer from the network thread to a reader under a single mutex. The producer
 * stores the head, then chunks, then the end, and each accepted change fires the registered waiter
 * once; the reader checks again and registers anew. A byte count pauses the producer when the
 * reader lags and resumes it once enough has been taken.
 */
#include "Networking/TransferState.h"

namespace korvane {

// Needs the lock held and returns with it released. The waiter runs unlocked because it may call
// back into this object, whose mutex is not recursive.
void TransferState::wake(std::unique_lock<std::mutex>& lock) {
    auto waiter = std::move(waiter_);
    waiter_ = nullptr;
    lock.unlock();
    if (waiter)
        waiter();
}

void TransferState::deliverHead(HTTPResponseHead head) {
    std::unique_lock lock(mutex_);
    if (head_ || finished_)
        return;
    head_ = std::move(head);
    wake(lock);
}

bool TransferState::deliverChunk(std::string chunk) {
    std::unique_lock lock(mutex_);
    // A late chunk is dropped, and true avoids asking for a pause that no reader would ever lift.
    if (finished_)
        return true;
    buffered_ += chunk.size();
    chunks_.push_back(std::move(chunk));
    bool keepGoing = buffered_ < pauseThreshold;
    if (!keepGoing)
        paused_ = true;
    wake(lock);
    return keepGoing;
}

void TransferState::finish(std::exception_ptr error) {
    std::unique_lock lock(mutex_);
    if (finished_)
        return;
    finished_ = true;
    error_ = std::move(error);
    if (error_)
        chunks_.clear(); // a failed body is not handed out in part
    abort = nullptr;
    resume = nullptr;
    wake(lock);
}

// The caller holds the mutex. The end satisfies every condition, so nobody waits for a head or
// chunk that can no longer come.
bool TransferState::readyLocked(Until what) const {
    switch (what) {
    case Until::head: return head_.has_value() || finished_;
    case Until::chunk: return !chunks_.empty() || finished_;
    case Until::finished: return finished_;
    }
    return finished_;
}

bool TransferState::ready(Until what) {
    std::lock_guard lock(mutex_);
    return readyLocked(what);
}

bool TransferState::wait(Until what, std::function<void()> waiter) {
    // Checking and registering under one lock leaves no gap in which a change could go unnoticed.
    std::lock_guard lock(mutex_);
    if (readyLocked(what))
        return false;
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

std::optional<std::string> TransferState::takeChunk() {
    std::unique_lock lock(mutex_);
    if (!chunks_.empty()) {
        std::string chunk = std::move(chunks_.front());
        chunks_.pop_front();
        buffered_ -= chunk.size();
        std::function<void()> resume;
        // Resuming at half the threshold avoids switching at every chunk. With 1 MiB chunks the
        // fourth pauses the transfer; taking two leaves 2 MiB, still not below half, and the third
        // take resumes it.
        if (paused_ && buffered_ < pauseThreshold / 2) {
            paused_ = false;
            resume = this->resume;
        }
        lock.unlock();
        if (resume)
            resume();
        return chunk;
    }
    if (error_)
        std::rethrow_exception(error_);
    return std::nullopt;
}

void TransferState::cancel(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> abortTransfer;
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        // Copied out and called unlocked, since aborting may lead to `finish`, which takes the
        // same mutex.
        abortTransfer = abort;
    }
    if (abortTransfer)
        abortTransfer(std::move(error));
    else
        finish(std::move(error));
}

} // namespace korvane
