#pragma once

#include <filesystem>

namespace korvane {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ".config"
// in the home folder ($HOME, or the account's home when HOME is unset or empty).
std::filesystem::path configurationFolder();

} // namespace korvane
