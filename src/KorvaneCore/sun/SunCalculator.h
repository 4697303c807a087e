#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace korvane {

using SunInstant = std::chrono::system_clock::time_point;

// Where the sun stands: azimuth clockwise from true north in 0 ..< 360, geometric elevation
// (no refraction) in degrees, negative below the horizon.
struct SunPosition {
    SunInstant at;
    double azimuth = 0;
    double elevation = 0;

    bool operator==(const SunPosition&) const = default;
};

// One solar day's quantities, shared by every rise and set of that day.
struct SolarDayConstants {
    double lw = 0;  // west longitude, radians
    double phi = 0; // latitude, radians
    double cycle = 0;
    double meanAnomaly = 0;
    double eclipticLongitude = 0;
    double declination = 0;
    double transit = 0; // Julian date

    bool operator==(const SolarDayConstants&) const = default;
};

struct SunRiseAndSet {
    std::optional<SunInstant> rise;
    std::optional<SunInstant> set;
};

struct SunCoordinates {
    double declination = 0;    // radians
    double rightAscension = 0; // radians
};

// The low-precision solar formulas: mean anomaly, a three-term equation of centre, fixed
// perihelion and obliquity, linear sidereal time, rise and set from the hour angle around the
// transit of the Julian cycle nearest the instant. Good to a minute or so, with no tables.
namespace SunCalculator {
SunPosition position(SunInstant at, double latitude, double longitude);
SunRiseAndSet times(SunInstant date, double altitude, double latitude, double longitude);
SunInstant solarNoon(SunInstant date, double latitude, double longitude);
SunCoordinates sunCoordinates(double daysSinceJ2000);
SolarDayConstants dayConstants(SunInstant date, double latitude, double longitude);
// Nothing for either when the sun never reaches the altitude on that solar day.
SunRiseAndSet riseAndSet(double altitude, const SolarDayConstants& constants);
// The instant of a Julian date.
SunInstant instant(double julianDate);
} // namespace SunCalculator

// An azimuth on the 16-point compass.
namespace SunBearing {
// "N" … "NNW"; "" for an azimuth that is not finite.
std::string compassPoint(double azimuth);
// The whole degrees and the compass point: 225.3 reads "225° SW", -10 reads "-10° N".
std::string text(double azimuth);
} // namespace SunBearing

} // namespace korvane
