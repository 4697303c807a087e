#pragma once

#include "testing/FileContents.h"

#include <filesystem>
#include <string>

namespace korvane::testing {

// A file of this folder's golden/: a history file exactly as its format's rules say it is
// written, made by hand from those rules.
inline std::string golden(const std::string& name) {
    return readText((std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name).string());
}

} // namespace korvane::testing
