#pragma once

#include <string>
#include <string_view>

// Whole-file reads and writes for setting up and checking tests, without the code under test.
namespace korvane::testing {

// The file's bytes; empty when it cannot be read.
std::string readText(const std::string& path);
// Creates or truncates the file; the folder must exist.
void writeText(const std::string& path, std::string_view text);
// The permission bits of the file (no file type); 0 when it cannot be examined.
unsigned permissions(const std::string& path);

} // namespace korvane::testing
