#pragma once

#include <optional>
#include <string>

namespace korvane {

// One path found for upload: a regular file to classify, or a path that yields no photo and why.
struct ScanEntry {
    std::string path;                   // absolute
    std::optional<std::string> problem; // the reason the user reads; absent for a file to classify

    bool operator==(const ScanEntry&) const = default;
};

} // namespace korvane
