#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::Text {

// Replaces every match of a Unicode regular expression in the text by the replacement, in which
// "$1" and the like stand for the match's groups and "\" escapes the next character. The pattern
// may set its flags inline, such as "(?i)" for matching without regard to case. None when the
// pattern does not compile, the replacement names a group the pattern lacks, or a text is longer
// than the engine's 2 GiB. Ill-formed UTF-8 in the text is read as U+FFFD.
std::optional<std::string> replacingMatches(std::string_view text, std::string_view pattern,
                                            std::string_view replacement);

} // namespace korvane::Text
