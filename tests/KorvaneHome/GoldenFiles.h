#pragma once

#include "testing/FileContents.h"

#include <filesystem>
#include <string>

namespace korvane::testing {

// The path of a file in this folder's golden/: shared files exactly as the command-line tool
// writes them, written by hand from the format's rules.
inline std::string goldenPath(const std::string& name) {
    return (std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name).string();
}

inline std::string golden(const std::string& name) {
    return readText(goldenPath(name));
}

} // namespace korvane::testing
