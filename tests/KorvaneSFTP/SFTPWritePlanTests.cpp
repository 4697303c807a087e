#include "Base/Error.h"
#include "KorvaneSFTP/connection/WritePlan.h"
#include "SFTPTestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace korvane;

namespace {

// Drives a window the way an upload does, against a server that takes what it is handed the way
// the SSH client does (it keeps the bytes it was given before and takes only those past them) and
// acknowledges a random share of what is outstanding, often nothing. Answers the bytes the server
// ended up with, checking on every hand-over that the bytes it still holds come back unchanged.
std::string sendThrough(WriteWindow& window, const std::string& file, unsigned seed) {
    std::mt19937 random(seed);
    std::string received;    // acknowledged by the server
    std::string outstanding; // handed over, not acknowledged yet
    std::size_t readOffset = 0;
    std::size_t largestHandOver = 0;
    for (int round = 0; round < 1'000'000; ++round) {
        // A read now and then, of a random length up to the room (a disk that gives less).
        if (readOffset < file.size() && random() % 3 == 0) {
            auto room = window.readSpace();
            if (!room.empty()) {
                const std::size_t count = std::min<std::size_t>(
                    {room.size(), file.size() - readOffset, 1 + random() % room.size()});
                std::memcpy(room.data(), file.data() + readOffset, count);
                window.filled(count);
                readOffset += count;
            }
        }
        if (readOffset == file.size() && window.allAcknowledged()) {
            break;
        }
        auto pending = window.pending();
        largestHandOver = std::max(largestHandOver, pending.size());
        const std::string handed(reinterpret_cast<const char*>(pending.data()), pending.size());
        EXPECT_GE(handed.size(), outstanding.size());
        EXPECT_EQ(handed.substr(0, outstanding.size()), outstanding);
        outstanding = handed;
        const std::size_t acked = outstanding.empty() ? 0 : random() % (outstanding.size() + 1);
        received += outstanding.substr(0, acked);
        outstanding.erase(0, acked);
        window.acknowledged(acked);
        EXPECT_EQ(window.acknowledgedEnd(), std::int64_t(received.size()));
    }
    EXPECT_LE(largestHandOver, window.window());
    EXPECT_EQ(window.readEnd(), std::int64_t(file.size()));
    return received;
}

} // namespace

TEST(WriteWindow, BytesReachTheServerWholeAndInOrderWhateverItAcknowledges) {
    struct Case {
        std::size_t window;
        std::size_t read;
        std::size_t size;
        std::int64_t expected; // the size the window was made for: a file may grow meanwhile
    };
    for (const Case c :
         {Case{1000, 300, 0, 0}, Case{1000, 300, 1, 1}, Case{1000, 300, 299, 299},
          Case{1000, 300, 50'000, 50'000}, Case{7, 13, 10'000, 10'000}, Case{4096, 4096, 100'003, 100'003},
          Case{1000, 300, 20'000, 0}, Case{1000, 300, 20'000, 450}}) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            WriteWindow window(c.window, c.read, c.expected);
            const std::string file = sftptest::patternBytes(c.size, seed);
            EXPECT_EQ(sendThrough(window, file, seed), file) << c.window << " " << c.read << " " << c.size;
        }
    }
}

TEST(WriteWindow, AFullWindowTakesNoReadUntilTheServerCatchesUp) {
    WriteWindow window(1000, 400, 1'000'000);
    std::size_t read = 0;
    for (auto room = window.readSpace(); !room.empty(); room = window.readSpace()) {
        window.filled(room.size());
        read += room.size();
    }
    // Reads go on while at most a window is waiting: the last one may sit behind it.
    EXPECT_EQ(read, 1200u);
    EXPECT_EQ(window.pending().size(), 1000u);
    window.acknowledged(100);
    EXPECT_TRUE(window.readSpace().empty());
    window.acknowledged(200);
    EXPECT_EQ(window.readSpace().size(), 400u);
    EXPECT_THROW(window.acknowledged(1000), Error);
}

// While more is to be read, the caller comes back for the next read's bytes as soon as a window
// less one read is all that is still in flight; at the file's end it waits for every byte.
TEST(WriteWindow, AWindowLessOneReadStaysInFlightWhileTheFileGoesOn) {
    struct Case {
        std::size_t read; // bytes read into the window
        bool moreToRead;
        std::size_t awaited;
    };
    for (const Case c : {Case{0, true, 0}, Case{300, true, 1}, Case{700, true, 1}, Case{900, true, 200},
                         Case{1200, true, 300}, Case{300, false, 300}, Case{1200, false, 1000}}) {
        WriteWindow window(1000, 300, 1'000'000);
        for (std::size_t read = 0; read < c.read;) {
            const std::size_t count = std::min(window.readSpace().size(), c.read - read);
            window.filled(count);
            read += count;
        }
        EXPECT_EQ(window.acknowledgementsToAwait(c.moreToRead), c.awaited) << c.read << " " << c.moreToRead;
    }
    // A window no larger than a read keeps nothing back.
    WriteWindow narrow(300, 300, 1'000'000);
    narrow.filled(narrow.readSpace().size());
    EXPECT_EQ(narrow.acknowledgementsToAwait(true), 300u);
}

TEST(WriteWindow, TheWriteWindowSetsTheBytesInFlight) {
    EXPECT_EQ(WriteWindow::forWriteWindow(4, 50'000'000).window(), 4u * 524'288);
    EXPECT_EQ(WriteWindow::forWriteWindow(1, 50'000'000).window(), 2u * 524'288);
}

// A small file takes no more memory than itself and one byte: the first read gets it all, the
// next finds its end.
TEST(WriteWindow, ASmallFileIsReadWholeIntoABufferOfItsSize) {
    WriteWindow window = WriteWindow::forWriteWindow(4, 8'000);
    EXPECT_EQ(window.readSpace().size(), 8'001u);
    window.filled(8'000);
    EXPECT_EQ(window.readSpace().size(), 1u);
    window.acknowledged(window.pending().size());
    EXPECT_TRUE(window.allAcknowledged());
}

// Large buffers go from one file's window to the next while uploads go on: the next file, larger
// or smaller, reaches the server whole and with nothing of the one before.
TEST(WriteWindow, ABufferHandedOnToTheNextFileCarriesNothingOver) {
    const WriteWindow alongside = WriteWindow::forWriteWindow(4, 3'000'000);
    for (const std::size_t size : {3'000'000u, 700'000u, 200'000u, 2'900'000u}) {
        WriteWindow window = WriteWindow::forWriteWindow(4, std::int64_t(size));
        const std::string file = sftptest::patternBytes(size, unsigned(size % 97 + 1));
        EXPECT_EQ(sendThrough(window, file, 7), file) << size;
    }
    EXPECT_TRUE(alongside.allAcknowledged());
}
