#pragma once

#include <optional>
#include <string>

namespace korvane {

// The application's resource folders: beside an installed program in ../share/korvane,
// else in the source tree's resources folder that a development build runs from.
class Resources {
public:
    static std::optional<std::string> folder(const std::string& name);
};

} // namespace korvane
