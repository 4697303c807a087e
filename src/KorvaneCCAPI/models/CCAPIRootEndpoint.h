#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One entry of the endpoint listing.
struct CCAPIRootEndpoint {
    std::optional<std::string> path;
    std::optional<std::string> url;
    std::optional<bool> get;
    std::optional<bool> post;
    std::optional<bool> put;
    std::optional<bool> delete_;

    static CCAPIRootEndpoint decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRootEndpoint&) const = default;

    // The path when present, else the URL; how the version table locates the entry.
    std::optional<std::string> pathOrURL() const;
};

// The endpoint listing: each key ("ver100", …) with its entries.
using CCAPIEndpointListing = std::map<std::string, std::vector<CCAPIRootEndpoint>>;

} // namespace korvane
