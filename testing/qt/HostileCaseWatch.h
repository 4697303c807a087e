#pragma once

#include "testing/PeakMemory.h"
#include "testing/TemporaryFolderWatch.h"
#include "testing/qt/MainThreadWatchdog.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace korvane::testing {

// The measures every case of a hostile server's table is held to, from the moment the watch is
// made: the temporary folder (TMPDIR) watched for any file made in it, the peak resident memory
// above the idle figure, and the longest time the main thread stayed away from its events. Made on
// the main thread of a widget suite, before the hostile answer is asked for; the test's waits must
// let the main loop's events run, as the window's would.
class HostileCaseWatch {
public:
    static constexpr std::uint64_t memoryBound = std::uint64_t{300} << 20;
    static constexpr std::chrono::milliseconds blockBound{250};

    HostileCaseWatch() = default;

    // Says the case's measures on the standard output (the figures are read from there)
    // and fails the test when one is over its bound or a file was made in the temporary folder. An
    // ordinary picture of the table may need more memory than a hostile one is allowed: its own.
    void expectBounded(const std::string& name, std::uint64_t memory = memoryBound);

    std::chrono::milliseconds longestBlock() const { return watchdog_.longestBlock(); }
    std::uint64_t grownBytes() const { return memory_.grownBytes(); }

private:
    TemporaryFolderWatch temporary_;
    PeakMemoryWatch memory_;
    MainThreadWatchdog watchdog_;
};

} // namespace korvane::testing
