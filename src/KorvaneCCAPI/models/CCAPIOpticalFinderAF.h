#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// Where the optical viewfinder's AF frames and areas lie. Only ever read; every member is
// optional, a present member of another kind fails the whole answer.

// One AF frame or area.
struct CCAPIOpticalAFFrame {
    std::optional<std::int64_t> select;
    std::optional<std::int64_t> x;
    std::optional<std::int64_t> y;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    static CCAPIOpticalAFFrame decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIOpticalAFFrame&) const = default;
};

// The region of the viewfinder the positions refer to.
struct CCAPIVisibleRegion {
    std::optional<std::int64_t> x;
    std::optional<std::int64_t> y;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    static CCAPIVisibleRegion decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIVisibleRegion&) const = default;
};

// The AF frames keyed by the camera's own identifiers.
struct CCAPIAFFrameInformation {
    std::optional<std::int64_t> afframenum;
    std::optional<std::map<std::string, CCAPIOpticalAFFrame>> afframe;
    std::optional<CCAPIVisibleRegion> visible;

    static CCAPIAFFrameInformation decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFFrameInformation&) const = default;
};

// The AF areas of one kind of area selection.
struct CCAPIAFAreaGroup {
    std::optional<std::int64_t> afareanum;
    std::optional<std::map<std::string, CCAPIOpticalAFFrame>> afarea;

    static CCAPIAFAreaGroup decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFAreaGroup&) const = default;
};

struct CCAPIAFAreaInformation {
    std::optional<CCAPIAFAreaGroup> auto_;
    std::optional<CCAPIAFAreaGroup> largeZone;
    std::optional<CCAPIAFAreaGroup> zone;
    std::optional<CCAPIVisibleRegion> visible;

    static CCAPIAFAreaInformation decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFAreaInformation&) const = default;
};

} // namespace korvane
