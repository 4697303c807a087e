#include "testing/qt/HostileCaseWatch.h"

#include <gtest/gtest.h>
#include <iostream>

namespace korvane::testing {

void HostileCaseWatch::expectBounded(const std::string& name, std::uint64_t memory) {
    const std::chrono::milliseconds longest = watchdog_.longestBlock();
    const std::uint64_t grown = memory_.grownBytes();
    std::cout << name << ": peak " << grown / (1024 * 1024) << " MB above idle, longest block "
              << longest.count() << " ms";
    // Whether the block was the main thread's own work or a wait of it (a lock, a page fault).
    if (const auto onProcessor = watchdog_.longestBlockOnProcessor()) {
        std::cout << " (" << onProcessor->count() << " ms of it on a processor)";
    }
    std::cout << "\n";
    EXPECT_LE(longest, blockBound) << name;
    if (PeakMemoryWatch::isMeaningful) {
        EXPECT_LE(grown, memory) << name;
    }
    EXPECT_EQ(temporary_.created(), std::vector<std::string>()) << name;
}

} // namespace korvane::testing
