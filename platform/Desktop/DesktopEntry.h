#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::DesktopEntry {

// The value of an Exec key that runs exactly these arguments: each argument that holds a
// reserved character is quoted (with '"', '`', '$' and '\' escaped inside the quotes), every
// '%' is doubled so that no argument reads as a field code, and the line is escaped as a string
// value ("\\", "\n", "\t", "\r").
std::string execValue(const std::vector<std::string>& arguments);

// The arguments an Exec value runs: string escapes undone, "%%" read as "%" and other field
// codes dropped, quoted arguments unquoted. None when a quote is left open.
std::optional<std::vector<std::string>> execArguments(std::string_view value);

// The keys of the "[Desktop Entry]" group and their raw values (string escapes not undone);
// comments, blank lines, other groups and repeated keys are passed over.
std::map<std::string, std::string, std::less<>> mainGroup(std::string_view text);

// A string value with its escapes undone ("\s", "\n", "\t", "\r", "\\").
std::string unescapedValue(std::string_view raw);

} // namespace korvane::DesktopEntry
