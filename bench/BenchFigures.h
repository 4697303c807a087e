#pragma once

// The figures the benches report over their rounds. Each takes its values by copy; an empty set
// reads as 0.
#include <algorithm>
#include <cstddef>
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

} // namespace korvane::bench
