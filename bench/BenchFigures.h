#pragma once

// The figures the benches report over their rounds. Each takes its values by copy; an empty set
// reads as 0.
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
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
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value that `share` (0 to 1) of the values lie below, the highest for 1.
inline double percentileOf(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at =
        static_cast<std::size_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size()));
    return values[std::min(values.size() - 1, at)];
}

// The machine's load over 1, 5 and 15 minutes, as /proc/loadavg tells it ("" when it cannot).
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? std::string() : one + " " + five + " " + fifteen;
}

} // namespace korvane::bench
