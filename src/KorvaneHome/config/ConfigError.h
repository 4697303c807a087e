#pragma once

#include "Base/Error.h"

#include <string>
#include <vector>

namespace korvane {

// The failure of everything that reads, validates, resolves or writes config.yml. The path
// lets the application offer to open the file.
class ConfigError : public Error {
public:
    ConfigError(std::string message, std::string path)
        : Error(std::move(message))
        , path_(std::move(path)) {}

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// One finding of the validation, at a key path (outermost key first).
struct ConfigIssue {
    std::string message;
    std::vector<std::string> path;

    bool operator==(const ConfigIssue&) const = default;
};

} // namespace korvane
