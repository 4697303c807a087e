#pragma once

#include "KorvaneHome/files/POSIX.h"

#include <optional>
#include <string>

namespace korvane {

// One path found for upload: a regular file to classify, or a path that yields no photo and why.
struct ScanEntry {
    std::string path;                   // absolute
    std::optional<std::string> problem; // the reason the user reads; absent for a file to classify
    // The status of a regular file (links not followed) as the scan read it, for the file not to
    // be read again as it is classified; absent where the scan did not read it.
    std::optional<POSIX::FileStatus> status = std::nullopt;

    bool operator==(const ScanEntry&) const = default;
};

} // namespace korvane
