#pragma once

#include "testing/PeakMemory.h"

#include <string>

namespace korvane::testing {

// What can be found at a settings or state file's path instead of the small regular file that
// was written there: each must read as unreadable, at once, and without being read into memory.
enum class HostileFile {
    oversized,     // a sparse regular file of 1 GB
    fifo,          // opening it for reading waits for a writer
    endlessDevice, // a link to /dev/zero, which never ends
    directory,
};

inline constexpr HostileFile everyHostileFile[] = {HostileFile::oversized, HostileFile::fifo,
                                                   HostileFile::endlessDevice, HostileFile::directory};

const char* describe(HostileFile kind);
// Puts it at `path`, which must not exist yet; false when it could not be made.
bool placeHostileFile(const std::string& path, HostileFile kind);

} // namespace korvane::testing
