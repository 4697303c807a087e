#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace korvane {

// The bytes of one file between the local disk and the server's acknowledgements: reads land at
// the tail while the bytes before them wait for the server, so that the next read never waits for
// the last write to be acknowledged. At most `window` bytes are handed to the SSH client at a time
// (the rolling window of outstanding writes); one more read of `readLength` bytes may wait behind
// them. The buffer is taken once: a small file's is no larger than the file it expects needs, a
// large one's is kept for the next window while uploads go on (a file that grows meanwhile is still
// sent whole, in smaller steps); what is acknowledged is given back by moving the rest to the front
// when the tail has no room for a read.
class WriteWindow {
public:
    // How much of a file of `expectedSize` bytes is in flight for a write window of `writeWindow`
    // (at least 2 × 512 KiB).
    static WriteWindow forWriteWindow(int writeWindow, std::int64_t expectedSize);

    WriteWindow(std::size_t window, std::size_t readLength, std::int64_t expectedSize);
    ~WriteWindow();
    WriteWindow(WriteWindow&&) noexcept = default;
    WriteWindow& operator=(WriteWindow&&) = delete;

    // Room for the next read (at most `readLength`), or empty when the window is full or the
    // buffer holds nothing but bytes waiting for the server. The caller fills it, off the
    // caller's thread if it likes, and reports with `filled` before asking again; meanwhile it
    // may call `pending` and `acknowledged`, which never touch this room.
    std::span<std::uint8_t> readSpace();
    void filled(std::size_t count);
    // What to hand the SSH client: from the first unacknowledged byte, at most `window` bytes.
    std::span<const std::uint8_t> pending() const;
    void acknowledged(std::size_t count);

    // How many more bytes of `pending` the caller waits to hear acknowledged before it hands over
    // more: with more to read, enough that a window less one read stays in flight (at least one
    // byte), so that the server is never left waiting for a read's bytes; at the file's end, all.
    std::size_t acknowledgementsToAwait(bool moreToRead) const;

    // File offsets: bytes acknowledged so far, and bytes read so far.
    std::int64_t acknowledgedEnd() const { return acknowledged_; }
    std::int64_t readEnd() const { return read_; }
    bool allAcknowledged() const { return acknowledged_ == read_; }

    std::size_t window() const { return window_; }
    std::size_t readLength() const { return readLength_; }

private:
    std::size_t window_;
    std::size_t readLength_;
    std::size_t size_;
    // Left unfilled when made: every byte handed out was read into it first.
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t head_ = 0; // the first unacknowledged byte
    std::size_t tail_ = 0; // just past the last byte read
    std::int64_t acknowledged_ = 0;
    std::int64_t read_ = 0;
};

} // namespace korvane
