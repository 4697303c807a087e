#pragma once

// The figures the benches report over their rounds, and what else every bench does alike (its
// times, its failures, its skips). Each figure takes its values by copy; an empty set reads as 0.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace korvane::bench {

inline double minimumOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double maximumOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The middle value, or the mean of the two middle ones for an even count.
inline double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value that `share` (0 to 1) of the values lie below, the highest for 1.
inline double percentileOf(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at =
        static_cast<std::size_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size()));
    return values[std::min(values.size() - 1, at)];
}

// The least and the middle of a bench's rounds; of an even count the upper of the two middle
// ones, as these benches have always reported it.
struct Spread {
    double least = 0;
    double median = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

// A bench's rounds as they are measured, one value each.
struct Rounds {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() const { return spreadOf(values).median; }
    double min() const { return spreadOf(values).least; }
};

inline double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double secondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The processor time, user and system together, that `usage` counts (wait4's of a child, say), in
// seconds.
inline double processorSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The same of this process (RUSAGE_SELF: every thread) or of its children waited for so far
// (RUSAGE_CHILDREN: theirs included).
inline double processorSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return processorSeconds(usage);
}

// The machine's load averages over 1, 5 and 15 minutes as /proc/loadavg tells them ("6.10 5.82
// 5.20"), to print beside a bench's figures; "unknown" when it cannot be read.
inline std::string loadAverages() {
    char text[64] = {};
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file) {
        return "unknown";
    }
    double load[3] = {0, 0, 0};
    const bool read = std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) == 3;
    std::fclose(file);
    if (!read) {
        return "unknown";
    }
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// The exit status of a bench that cannot run on this machine for want of what it needs of it (root,
// network namespaces): scripts/bench counts the run as skipped, for the reason it printed.
constexpr int skippedExitStatus = 77;

// A bench whose step failed says why, and what it has to show of it (the start of a log), and
// exits with 1.
[[noreturn]] inline void fail(const std::string& why, const std::string& detail = {}) {
    std::fprintf(stderr, "%s\n", why.c_str());
    if (!detail.empty()) {
        std::fprintf(stderr, "%s\n", detail.substr(0, 20000).c_str());
    }
    std::exit(1);
}

[[noreturn]] inline void skip(const std::string& why) {
    std::fprintf(stderr, "skipped: %s\n", why.c_str());
    std::exit(skippedExitStatus);
}

} // namespace korvane::bench
