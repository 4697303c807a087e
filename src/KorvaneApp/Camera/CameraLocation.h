#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// A position on the earth as the user types it for a picture.
struct CameraLocation {
    double latitude = 0;            // degrees, north positive
    double longitude = 0;           // degrees, east positive
    std::optional<double> altitude; // metres above sea level

    // "48.1, 11.5" or "48.1 11.5 520": latitude and longitude, optionally the altitude, split at
    // commas and white space. None when a piece is not a finite number or lies out of range
    // (|latitude| ≤ 90, |longitude| ≤ 180, altitude from −10,000 to 100,000).
    static std::optional<CameraLocation> parse(std::string_view text);

    bool operator==(const CameraLocation&) const = default;
};

} // namespace korvane
