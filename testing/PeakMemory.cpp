#include "testing/PeakMemory.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace korvane::testing {

namespace {

std::string procFile(int pid, const char* name) {
    return (pid == 0 ? std::string("/proc/self/") : "/proc/" + std::to_string(pid) + "/") + name;
}

// A field of /proc/<pid>/status in bytes ("VmHWM", "VmRSS"); 0 when absent.
std::uint64_t statusBytes(int pid, const char* field) {
    std::FILE* status = std::fopen(procFile(pid, "status").c_str(), "r");
    if (!status) {
        return 0;
    }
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

std::uint64_t residentBytes(int pid) {
    return statusBytes(pid, "VmRSS");
}

PeakMemoryWatch::PeakMemoryWatch()
    : PeakMemoryWatch(0) {}

PeakMemoryWatch::PeakMemoryWatch(int pid)
    : pid_(pid) {
    // Writing 5 resets the peak resident size to the present one; where the kernel refuses, the
    // watch tells nothing rather than a peak of something else.
    std::FILE* refs = std::fopen(procFile(pid, "clear_refs").c_str(), "w");
    if (!refs) {
        return;
    }
    const bool reset = std::fputs("5", refs) >= 0;
    if (std::fclose(refs) == 0 && reset) {
        start_ = statusBytes(pid, "VmRSS");
    }
}

std::uint64_t PeakMemoryWatch::grownBytes() const {
    if (start_ == 0) {
        return 0;
    }
    const std::uint64_t peak = statusBytes(pid_, "VmHWM");
    return peak > start_ ? peak - start_ : 0;
}

} // namespace korvane::testing
