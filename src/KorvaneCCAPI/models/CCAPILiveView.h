#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The body that starts live view.
struct CCAPILiveViewStart {
    std::string liveviewsize;
    std::string cameradisplay;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPILiveViewStart&) const = default;
};

// A point on the live-view picture (AF frame position, click white balance).
struct CCAPIFramePosition {
    std::int64_t positionx = 0;
    std::int64_t positiony = 0;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFramePosition&) const = default;
};

struct CCAPIAFFrame {
    std::int64_t positionx = 0;
    std::int64_t positiony = 0;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    static CCAPIAFFrame decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFFrame&) const = default;
};

// The AF frames of the scrolling live view; one bad frame fails the whole answer.
struct CCAPILiveViewInfo {
    std::optional<std::vector<CCAPIAFFrame>> afframe;

    static CCAPILiveViewInfo decodeJSON(const JSONValue& json);
    bool operator==(const CCAPILiveViewInfo&) const = default;
};

// The information the camera sends beside the live-view pictures. Read strictly: one value of
// another kind anywhere fails the whole record.
struct CCAPILiveViewIncidental {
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
    struct LiveViewData {
        std::optional<std::vector<std::vector<std::int64_t>>> histogram;
        std::optional<std::vector<AFFrame>> afframe;
        std::optional<Rect> image;
        std::optional<Rect> visible;
        std::optional<Rect> zoom;
        std::optional<Rect> diorama;
        std::optional<SystemTime> systemtime;

        static LiveViewData decodeJSON(const JSONValue& json);
        bool operator==(const LiveViewData&) const = default;
    };

    std::optional<LiveViewData> liveviewdata;
    std::optional<AngleInformation> angleinformation;

    static CCAPILiveViewIncidental decodeJSON(const JSONValue& json);
    bool operator==(const CCAPILiveViewIncidental&) const = default;
};

// One unit of the binary live-view stream, by its type byte: 0 a picture, 1 the incidental
// information as JSON text, anything else kept with its type.
struct CCAPILiveViewUnit {
    enum class Case { image, info, other };

    Case kind = Case::other;
    // Meaningful for `other` only; 0 and 1 for the other two cases.
    std::uint8_t type = 0;
    std::string payload;

    static CCAPILiveViewUnit image(std::string bytes) { return {Case::image, 0, std::move(bytes)}; }
    static CCAPILiveViewUnit info(std::string bytes) { return {Case::info, 1, std::move(bytes)}; }
    static CCAPILiveViewUnit other(std::uint8_t type, std::string bytes) {
        return {Case::other, type, std::move(bytes)};
    }
    // The unit a stream unit of this type and payload makes.
    static CCAPILiveViewUnit fromStreamUnit(std::uint8_t type, std::string payload);

    // The picture bytes of an `image` unit (possibly empty); none for the other cases.
    std::optional<std::string> imageData() const;
    // The payload of an `info` unit decoded; none for another case or a payload that does not decode.
    std::optional<CCAPILiveViewIncidental> incidental() const;

    bool operator==(const CCAPILiveViewUnit&) const = default;
};

} // namespace korvane
