#pragma once

#include <optional>
#include <string>
#include <string_view>

// The extension of a path as file paths go: the text after the last "." of the last component,
// slashes at the end left aside. A name without a "." or one that only begins with it (".profile",
// "..") has none; "photo." has an empty one. The case stays as written; tables of extensions
// compare the ASCII lower-cased form, never one that follows the process's locale.
namespace korvane::Text {

std::optional<std::string_view> pathExtension(std::string_view path) noexcept;

// The extension, ASCII lower-cased; empty when there is none.
std::string lowercasedPathExtension(std::string_view path);

} // namespace korvane::Text
