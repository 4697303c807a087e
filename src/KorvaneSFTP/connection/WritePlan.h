#pragma once

#include <cstddef>
#include <vector>

namespace korvane {

// One piece of a chunk that goes out at once with the chunk's other pieces.
struct WriteSlice {
    std::size_t offset = 0; // from the chunk's start
    std::size_t length = 0;

    bool operator==(const WriteSlice&) const = default;
};

// How one chunk of a file is put in flight: with a window of 2 or more and a chunk of at least
// 32,001 bytes, consecutive slices of max(⌈length ÷ window⌉, 32,000) bytes (the last shorter),
// all outstanding together; otherwise the whole chunk as one piece. The SSH client sends each
// slice as WRITE requests of at most 30,000 bytes (OpenSSH's sftp-server drops the connection on
// a request near 256 KiB), all of them pipelined.
std::vector<WriteSlice> planWriteSlices(std::size_t chunkLength, int writeWindow);

} // namespace korvane
