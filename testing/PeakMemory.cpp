#include "testing/PeakMemory.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <sys/resource.h>

namespace korvane::testing {

namespace {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); 0 when absent.
std::uint64_t statusBytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    char name[64];
    std::uint64_t kilobytes = 0;
    std::uint64_t found = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "%63[^:]: %" SCNu64 " kB", name, &kilobytes) == 2 &&
            std::string_view(name) == field) {
            found = kilobytes * 1024;
            break;
        }
    }
    std::fclose(status);
    return found;
}

} // namespace

long peakMemoryKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

PeakMemoryWatch::PeakMemoryWatch() {
    // Writing 5 resets the peak resident size to the present one; where the kernel refuses, the
    // watch tells nothing rather than a peak of something else.
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return;
    const bool reset = std::fputs("5", refs) >= 0;
    if (std::fclose(refs) == 0 && reset)
        start_ = statusBytes("VmRSS");
}

std::uint64_t PeakMemoryWatch::grownBytes() const {
    if (start_ == 0)
        return 0;
    const std::uint64_t peak = statusBytes("VmHWM");
    return peak > start_ ? peak - start_ : 0;
}

} // namespace korvane::testing
