#include "KorvaneSFTP/connection/WritePlan.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace korvane {

namespace {

constexpr std::size_t defaultReadLength = 262'144;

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
            1)
    , buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(size_)) {}

std::span<std::uint8_t> WriteWindow::readSpace() {
    if (tail_ - head_ > window_)
        return {};
    if (size_ - tail_ < readLength_ && head_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    const std::size_t room = std::min(readLength_, size_ - tail_);
    if (room == 0)
        return {};
    return std::span(buffer_.get() + tail_, room);
}

void WriteWindow::filled(std::size_t count) {
    if (count > readLength_ || size_ - tail_ < count)
        throw std::logic_error("more bytes read than there was room for");
    tail_ += count;
    read_ += std::int64_t(count);
}

std::span<const std::uint8_t> WriteWindow::pending() const {
    return std::span(buffer_.get() + head_, std::min(tail_ - head_, window_));
}

void WriteWindow::acknowledged(std::size_t count) {
    if (count > std::min(tail_ - head_, window_))
        throw std::logic_error("more bytes acknowledged than were handed out");
    head_ += count;
    acknowledged_ += std::int64_t(count);
}

} // namespace korvane
