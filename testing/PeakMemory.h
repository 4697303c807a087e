#pragma once

#include <cstdint>

namespace korvane::testing {

// The process's peak resident memory so far, in kilobytes (never reset: a bound on growth holds
// only for what rises above every earlier peak).
long peakMemoryKilobytes();

// The resident size of this process, or of the process `pid`, now, in bytes; 0 when the kernel
// does not tell (the process is gone).
std::uint64_t residentBytes(int pid = 0);

// How much more memory this process held at its peak since the watch began, from the kernel's
// count of resident pages. The peak is reset when the watch begins, so a test measures only
// what it did itself, whatever ran before it in the same process.
class PeakMemoryWatch {
public:
    PeakMemoryWatch();
    // The same for another process of ours (a launched program), from its own count.
    explicit PeakMemoryWatch(int pid);

    // The resident size when the watch began, in bytes; 0 when the peak could not be reset.
    std::uint64_t startBytes() const { return start_; }

    // The peak resident size since the start, less the resident size at the start; 0 when the
    // kernel does not tell or would not reset the peak.
    std::uint64_t grownBytes() const;

    // Whether a peak tells what the code under test held: under AddressSanitizer freed blocks stay
    // resident in its quarantine, and under ThreadSanitizer every block brings shadow memory of
    // several times its size, so only the plain build can tell such a bound.
    static constexpr bool isMeaningful =
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        false;
#else
        true;
#endif
#else
        true;
#endif

private:
    int pid_ = 0; // 0: this process
    std::uint64_t start_ = 0;
};

} // namespace korvane::testing
