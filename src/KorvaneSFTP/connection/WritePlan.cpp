#include "KorvaneSFTP/connection/WritePlan.h"

#include "Base/Error.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace korvane {

namespace {

// Every read, and every batch of acknowledgements the caller waits for, is a hop between threads
// and back: reads of half a megabyte make half as many as a quarter did, and a window of four
// reads still has three in flight while the caller takes its turn.
constexpr std::size_t defaultReadLength = 524'288;
// The allocator maps every buffer from this size on by itself: each would be faulted in page by
// page and unmapped again, with a TLB shootdown on every processor running one of our threads,
// once per file. They are kept for the next file instead.
constexpr std::size_t reusedFrom = 131'072;
// Windows at work at once are as many as the channels; more idle buffers than this are let go.
constexpr std::size_t mostIdle = 16;

// The large buffers of the windows alive now and of those that were, while any window is alive:
// a batch keeps the few it needs, and the last window of a batch to go lets them all go, so an
// idle connection holds none.
class ReusedBuffers {
public:
    static ReusedBuffers& shared() {
        static ReusedBuffers buffers;
        return buffers;
    }

    std::unique_ptr<std::uint8_t[]> take(std::size_t size) {
        std::unique_ptr<std::uint8_t[]> buffer;
        {
            std::lock_guard lock(mutex_);
            ++inUse_;
            const auto it =
                std::find_if(idle_.begin(), idle_.end(), [&](const Idle& b) { return b.size == size; });
            if (it != idle_.end()) {
                buffer = std::move(it->buffer);
                idle_.erase(it);
            }
        }
        if (!buffer) {
            buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        }
        return buffer;
    }

    void give(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size) {
        std::vector<Idle> released;
        {
            std::lock_guard lock(mutex_);
            --inUse_;
            if (inUse_ == 0) {
                released.swap(idle_);
            } else if (idle_.size() < mostIdle) {
                idle_.push_back({size, std::move(buffer)});
            }
        }
        // Freed outside the lock: unmapping is the slow part.
    }

private:
    struct Idle {
        std::size_t size;
        std::unique_ptr<std::uint8_t[]> buffer;
    };
    std::mutex mutex_;
    std::size_t inUse_ = 0;
    std::vector<Idle> idle_;
};

} // namespace

WriteWindow WriteWindow::forWriteWindow(int writeWindow, std::int64_t expectedSize) {
    return WriteWindow(std::size_t(std::max(writeWindow, 2)) * defaultReadLength, defaultReadLength,
                       expectedSize);
}

WriteWindow::WriteWindow(std::size_t window, std::size_t readLength, std::int64_t expectedSize)
    : window_(std::max<std::size_t>(window, 1))
    , readLength_(std::max<std::size_t>(readLength, 1))
    // Twice the window and one read: the move to the front happens at most once per window's
    // worth of bytes and moves at most a window. A smaller file needs its size and one byte more,
    // the room in which the read that finds its end reads nothing.
    , size_(std::size_t(
                std::clamp<std::int64_t>(expectedSize, 0, std::int64_t(2 * window_ + readLength_) - 1)) +
            1) {
    // A large buffer is made as large as any window of this shape needs, so that the next file's
    // window can take it whatever that file's size; only the pages a file's bytes reach are ever
    // touched.
    if (size_ >= reusedFrom) {
        size_ = 2 * window_ + readLength_;
        buffer_ = ReusedBuffers::shared().take(size_);
    } else {
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(size_);
    }
}

WriteWindow::~WriteWindow() {
    if (buffer_ && size_ >= reusedFrom) {
        ReusedBuffers::shared().give(std::move(buffer_), size_);
    }
}

std::span<std::uint8_t> WriteWindow::readSpace() {
    if (tail_ - head_ > window_) {
        return {};
    }
    if (size_ - tail_ < readLength_ && head_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    const std::size_t room = std::min(readLength_, size_ - tail_);
    if (room == 0) {
        return {};
    }
    return std::span(buffer_.get() + tail_, room);
}

void WriteWindow::filled(std::size_t count) {
    if (count > readLength_ || size_ - tail_ < count) {
        throw Error("more bytes read than there was room for");
    }
    tail_ += count;
    read_ += std::int64_t(count);
}

std::span<const std::uint8_t> WriteWindow::pending() const {
    return std::span(buffer_.get() + head_, std::min(tail_ - head_, window_));
}

std::size_t WriteWindow::acknowledgementsToAwait(bool moreToRead) const {
    const std::size_t outstanding = pending().size();
    if (!moreToRead || outstanding == 0) {
        return outstanding;
    }
    const std::size_t kept = window_ > readLength_ ? window_ - readLength_ : 0;
    return outstanding > kept ? outstanding - kept : 1;
}

void WriteWindow::acknowledged(std::size_t count) {
    if (count > std::min(tail_ - head_, window_)) {
        throw Error("more bytes acknowledged than were handed out");
    }
    head_ += count;
    acknowledged_ += std::int64_t(count);
}

} // namespace korvane
