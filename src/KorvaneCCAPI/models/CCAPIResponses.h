#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The answer of a write whose body carries nothing the client needs: any object, nothing else.
struct CCAPIEmptyResponse {
    static CCAPIEmptyResponse decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
};

// A listing of paths (storages, folders or files), under "path" or, from older cameras, "url".
struct CCAPIPathList {
    std::vector<std::string> paths;

    // "path" when present and not null, else "url", else no paths; a malformed "path" fails.
    static CCAPIPathList decodeJSON(const JSONValue& json);
    // Always {"path": […]}.
    OrderedJSON encodeJSON() const;

    bool operator==(const CCAPIPathList&) const = default;
};

// An answer taken as raw bytes with the three headers that describe them.
struct CCAPIBinaryResponse {
    std::string data;
    std::optional<std::string> contentType;
    std::optional<std::string> contentRange;
    std::optional<std::string> acceptRanges;

    bool operator==(const CCAPIBinaryResponse&) const = default;
};

} // namespace korvane
