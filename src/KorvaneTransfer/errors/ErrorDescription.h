#pragma once

#include <exception>
#include <string>

namespace korvane::detail {

// What an error says of itself to users: `what()`, which for korvane::Error is its message.
std::string localizedDescription(const std::exception& error);
// What it says of itself to developers when it has no text: its type's name.
std::string textualDescription(const std::exception& error);

} // namespace korvane::detail
