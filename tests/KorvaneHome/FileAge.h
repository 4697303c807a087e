#pragma once

#include "KorvaneHome/files/POSIX.h"

#include <chrono>
#include <string>

namespace korvane::testing {

// Sets a file's or a lock directory's times to `by` before now, as a holder that stopped touching
// it would leave it.
inline void age(const std::string& path, std::chrono::seconds by) {
    POSIX::setModificationTime(path, std::chrono::system_clock::now() - by);
}

// Seconds since the path was last modified.
inline double ageOf(const std::string& path) {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return now - POSIX::fileStatus(path, true).modified;
}

} // namespace korvane::testing
