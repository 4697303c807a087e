#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>
#include <vector>

namespace korvane {

// A listing of paths (storages, folders or files), under "path" or, from older cameras, "url".
struct CCAPIPathList {
    std::vector<std::string> paths;

    // "path" when present and not null, else "url", else no paths; a malformed "path" fails.
    static CCAPIPathList decodeJSON(const JSONValue& json);
    // Always {"path": […]}.
    OrderedJSON encodeJSON() const;

    bool operator==(const CCAPIPathList&) const = default;
};

} // namespace korvane
