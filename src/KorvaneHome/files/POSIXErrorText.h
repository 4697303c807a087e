#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A failed system call on a file, worded as the command-line tool words it:
// "ENOENT: no such file or directory, open '/tmp/a.mov'". The codes the video code meets most
// have their own names and texts; any other is "E" and its number with the C library's text in
// lower case.
std::string posixErrorText(int code, std::string_view operation,
                           std::optional<std::string_view> path = std::nullopt);

} // namespace korvane
