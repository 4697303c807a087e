#pragma once

#include <optional>
#include <string>

namespace korvane {

// A camera's display name from its maker and model, as the library and this computer's photos
// show it: the model alone when it already begins with the maker or the maker's first word (case
// ignored), else both; the maker alone without a model; none when both are empty.
std::optional<std::string> composeCameraName(const std::optional<std::string>& make,
                                             const std::optional<std::string>& model);

} // namespace korvane
