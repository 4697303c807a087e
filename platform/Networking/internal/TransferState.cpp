#include "Networking/internal/TransferState.h"

namespace korvane {

namespace {

// Empty buffers kept for the network thread: one to fill while the reader copies out another.
constexpr std::size_t spareLimit = 2;

} // namespace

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

bool TransferState::wait(Until what, std::function<void()> waiter) {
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

std::function<void()> TransferState::tookLocked(std::size_t size) {
    buffered_ -= size;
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
        if (resume)
            resume();
        return chunk;
    }
    if (error_)
        std::rethrow_exception(error_);
    return std::nullopt;
}

void TransferState::recycle(std::string buffer) {
    buffer.clear();
    std::lock_guard lock(mutex_);
    if (!finished_ && spares_.size() < spareLimit)
        spares_.push_back(std::move(buffer));
}

TransferState::Appended TransferState::appendChunks(std::string& body, std::size_t limit) {
    std::vector<std::string> arrived;
    {
        std::lock_guard lock(mutex_);
        if (chunks_.empty()) {
            if (error_)
                std::rethrow_exception(error_);
            return Appended::ended;
        }
        // Judged before the copy, so that the body never grows (and doubles its room) past the
        // limit only to be dropped.
        std::size_t arriving = 0;
        for (const auto& chunk : chunks_)
            arriving += chunk.size();
        if (arriving > limit || body.size() > limit - arriving)
            return Appended::pastLimit;
        arrived.reserve(chunks_.size());
        for (auto& chunk : chunks_)
            arrived.push_back(std::move(chunk));
        chunks_.clear();
    }
    // Copied out without the lock, so that the network thread can hand over its next batch. The
    // first batch of an empty body becomes the body itself: an answer that came in one batch is
    // not copied again.
    std::size_t size = 0;
    for (auto& chunk : arrived) {
        size += chunk.size();
        if (body.empty() && body.capacity() <= chunk.capacity())
            body.swap(chunk);
        else
            body += chunk;
        chunk.clear();
    }
    std::unique_lock lock(mutex_);
    for (auto& chunk : arrived)
        if (spares_.size() < spareLimit && !finished_)
            spares_.push_back(std::move(chunk));
    std::function<void()> resume = tookLocked(size);
    lock.unlock();
    if (resume)
        resume();
    return Appended::some;
}

void TransferState::cancel(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> abortTransfer;
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        abortTransfer = abort;
    }
    if (abortTransfer)
        abortTransfer(std::move(error));
    else
        finish(std::move(error));
}

} // namespace korvane
