#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The outside services that receive data when a video is made, by the key the service sends.
namespace VideoDisclosureRecipient {
// The table's name, or the key itself.
std::string displayName(std::string_view key);
// Every key's name in order, without empty names and without repeats.
std::vector<std::string> displayNames(const std::vector<std::string>& keys);
} // namespace VideoDisclosureRecipient

} // namespace korvane
