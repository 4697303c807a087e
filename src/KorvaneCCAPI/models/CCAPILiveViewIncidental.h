/*
 * Declares the live-view side information as a tree of small records, each with its own decodeJSON
 * and member-wise equality. Every leaf is an optional integer or a list, so absence stays distinct
 * from zero at each level.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// The information the camera sends beside the live-view pictures. Read strictly: one value of
// another kind anywhere fails the whole record.
struct CCAPILiveViewIncidental {
    // Not the same as CCAPIAFFrame: there the position is always held, under positionx and
    // positiony, while here x and y are optional like the rest.
    struct AFFrame {
        std::optional<std::int64_t> status;
        std::optional<std::int64_t> select;
        std::optional<std::int64_t> x;
        std::optional<std::int64_t> y;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;

        static AFFrame decodeJSON(const JSONValue& json);
        bool operator==(const AFFrame&) const = default;
    };
    struct Rect {
        std::optional<std::int64_t> positionx;
        std::optional<std::int64_t> positiony;
        std::optional<std::int64_t> positionwidth;
        std::optional<std::int64_t> positionheight;
        std::optional<std::int64_t> sizex;
        std::optional<std::int64_t> sizey;
        std::optional<std::int64_t> magnification;

        static Rect decodeJSON(const JSONValue& json);
        bool operator==(const Rect&) const = default;
    };
    struct SystemTime {
        std::optional<std::int64_t> sec;
        std::optional<std::int64_t> subsec;

        static SystemTime decodeJSON(const JSONValue& json);
        bool operator==(const SystemTime&) const = default;
    };
    struct AngleInformation {
        std::optional<std::int64_t> cameraposture;
        std::optional<std::int64_t> rolling;
        std::optional<std::int64_t> pitching;

        static AngleInformation decodeJSON(const JSONValue& json);
        bool operator==(const AngleInformation&) const = default;
    };
    // Comes after AFFrame, Rect and SystemTime because its optional members need those types
    // complete.
    struct LiveViewData {
        std::optional<std::vector<std::vector<std::int64_t>>> histogram;
        // Absent when no list came, empty when a list without frames came; check for presence
        // before looping.
        std::optional<std::vector<AFFrame>> afframe;
        std::optional<Rect> image;
        std::optional<Rect> visible;
        std::optional<Rect> zoom;
        std::optional<Rect> diorama;
        std::optional<SystemTime> systemtime;

        static LiveViewData decodeJSON(const JSONValue& json);
        bool operator==(const LiveViewData&) const = default;
    };

    // Reaching a value takes a test per level: liveviewdata, then for example zoom, then its
    // positionx.
    std::optional<LiveViewData> liveviewdata;
    std::optional<AngleInformation> angleinformation;

    static CCAPILiveViewIncidental decodeJSON(const JSONValue& json);
    bool operator==(const CCAPILiveViewIncidental&) const = default;
};

} // namespace korvane
