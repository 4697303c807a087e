#pragma once

#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Which API version serves which endpoint of a camera, from its endpoint listing: every
// endpoint path is "ccapi/" + version + "/" + suffix, and the program names endpoints by suffix.
struct CCAPIVersionResolver {
    // The greatest version key listing the suffix.
    std::map<std::string, std::string, std::less<>> bySuffix;
    // Every version key listing the suffix, once each, ascending by number.
    std::map<std::string, std::vector<std::string>, std::less<>> allBySuffix;

    CCAPIVersionResolver() = default;
    explicit CCAPIVersionResolver(const CCAPIEndpointListing& listing);

    // Throws notDiscovered while the table is empty, notActivated ("This camera does not
    // advertise the "…" endpoint.") for a suffix it does not hold.
    std::string version(std::string_view suffix) const;
    // "ccapi/" + version + "/" + suffix; throws as `version` does.
    std::string path(std::string_view suffix) const;
    // Every version listing the suffix, or the one of `version` (which throws as it does).
    std::vector<std::string> allVersions(std::string_view suffix) const;
    // Adds a further listing to the table as it is: a suffix both list keeps the greater
    // version, and the versions listing it are joined, ascending.
    void add(const CCAPIEndpointListing& listing);

    bool operator==(const CCAPIVersionResolver&) const = default;
};

// The number of a version key: "ver" followed by an optional sign and decimal digits that fit
// a signed 64-bit integer; nothing for any other key ("version", "ver", "verX1", "message").
std::optional<std::int64_t> versionNumber(std::string_view key);

} // namespace korvane
