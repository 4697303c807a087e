#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the camera says about itself.
struct CCAPIDeviceInformation {
    std::string manufacturer;
    std::string productName;
    std::optional<std::string> guid;
    std::optional<std::string> serialNumber;
    std::optional<std::string> macAddress;
    std::optional<std::string> firmwareVersion;

    static CCAPIDeviceInformation decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIDeviceInformation&) const = default;
};

// One storage medium of the camera.
struct CCAPIStorage {
    std::string name;
    std::optional<std::string> path;
    std::optional<std::string> url;
    std::optional<std::string> accessCapability;
    std::optional<std::int64_t> maxSize;
    std::optional<std::int64_t> spaceSize;
    std::optional<std::int64_t> contentsNumber;

    static CCAPIStorage decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStorage&) const = default;

    // The path when present, else the URL.
    std::optional<std::string> pathOrURL() const;
};

// The camera's storages in its order; one entry that does not decode fails the whole list.
struct CCAPIStorageList {
    std::vector<CCAPIStorage> storageList;

    static CCAPIStorageList decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStorageList&) const = default;
};

// The mounted lens.
struct CCAPILens {
    std::optional<std::string> name;
    std::optional<bool> mount;

    static CCAPILens decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPILens&) const = default;
};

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

// What connecting to a camera yields. Built in the program, never coded.
struct CCAPIConnectionSnapshot {
    std::string apiVersion;
    CCAPIDeviceInformation device;
    std::vector<CCAPIStorage> storage;
    std::optional<CCAPILens> lens;

    bool operator==(const CCAPIConnectionSnapshot&) const = default;

    // The lens's name when there is a lens with a name that is not empty.
    std::optional<std::string> lensName() const;
    // The storages' contents numbers added up, an absent one as 0; saturates at the limits of
    // the type rather than wrapping.
    std::int64_t totalContentsNumber() const;
};

} // namespace korvane
