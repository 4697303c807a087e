/*
 * Computes where the sun stands at an instant and when it passes a given altitude, from short
 * series for its apparent path. Callers give and get angles in degrees; the steps between work in
 * radians and in days since J2000. A position comes straight from the instant, while rise, set and
 * noon go through the constants of one solar day, which can serve several altitudes.
 */
#include "KorvaneCore/sun/SunCalculator.h"

#include <array>
#include <cmath>

namespace korvane {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double rad = pi / 180;
constexpr double dayInSeconds = 86400;
constexpr double J1970 = 2440588;
constexpr double J2000 = 2451545;
constexpr double J0 = 0.0009;
constexpr double perihelion = 1.796593062783907; // 102.9372 degrees
constexpr double sinObliquity = 0.39778370349342274;
constexpr double cosObliquity = 0.9174792233260962;

double secondsSince1970(SunInstant instant) {
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

// Julian days begin at noon, hence the half day: 1970-01-01 00:00 UTC gives -10957.5, and noon of
// 2000-01-01 gives 0.
double daysSinceJ2000(SunInstant instant) {
    return secondsSince1970(instant) / dayInSeconds - 0.5 + J1970 - J2000;
}

double meanAnomaly(double days) {
    return (357.5291 + 0.98560028 * days) * rad;
}

// Takes the mean anomaly in radians. The final pi turns the Earth's direction seen from the Sun
// into the Sun's seen from the Earth.
double eclipticLongitude(double m) {
    const double centre = (1.9148 * std::sin(m) + 0.02 * std::sin(2 * m) + 0.0003 * std::sin(3 * m)) * rad;
    return m + centre + perihelion + pi;
}

double declinationOf(double l) {
    return std::asin(sinObliquity * std::sin(l));
}

} // namespace

SunInstant SunCalculator::instant(double julianDate) {
    const double seconds = (julianDate + 0.5 - J1970) * dayInSeconds;
    return SunInstant(
        std::chrono::duration_cast<SunInstant::duration>(std::chrono::duration<double>(seconds)));
}

SunCoordinates SunCalculator::sunCoordinates(double days) {
    const double m = meanAnomaly(days);
    const double l = eclipticLongitude(m);
    return SunCoordinates{declinationOf(l), std::atan2(cosObliquity * std::sin(l), std::cos(l))};
}

SunPosition SunCalculator::position(SunInstant at, double latitude, double longitude) {
    const double phi = latitude * rad;
    const double d = daysSinceJ2000(at);
    const auto [delta, alpha] = sunCoordinates(d);
    const double h = (280.16 + 360.9856235 * d) * rad + longitude * rad - alpha;
    const double fromSouth =
        std::atan2(std::sin(h), std::cos(h) * std::sin(phi) - std::tan(delta) * std::cos(phi));
    const double elevation =
        std::asin(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(h));
    // The angle so far counts from south, positive towards west. Half a turn makes it count from
    // north, and the extra 360 keeps fmod's input positive: -90 becomes 90, east.
    double azimuth = std::fmod(fromSouth / rad + 180 + 360, 360);
    // fmod of a value a hair under 360 can round up to 360 itself.
    if (azimuth >= 360) {
        azimuth = 0;
    }
    return SunPosition{at, azimuth, elevation / rad};
}

SolarDayConstants SunCalculator::dayConstants(SunInstant date, double latitude, double longitude) {
    SolarDayConstants c;
    c.lw = -longitude * rad;
    c.phi = latitude * rad;
    const double d = daysSinceJ2000(date);
    // Picks the solar noon nearest to the instant, not the one of its calendar day. At longitude
    // 0, 04:48 UTC has a day fraction of 0.7 and rounds up to the noon that follows.
    c.cycle = std::round(d - J0 - c.lw / (2 * pi));
    const double ds = J0 + c.lw / (2 * pi) + c.cycle;
    c.meanAnomaly = meanAnomaly(ds);
    c.eclipticLongitude = eclipticLongitude(c.meanAnomaly);
    c.declination = declinationOf(c.eclipticLongitude);
    c.transit = J2000 + ds + 0.0053 * std::sin(c.meanAnomaly) - 0.0069 * std::sin(2 * c.eclipticLongitude);
    return c;
}

SunRiseAndSet SunCalculator::riseAndSet(double altitude, const SolarDayConstants& c) {
    const double x = (std::sin(altitude * rad) - std::sin(c.phi) * std::sin(c.declination)) /
                     (std::cos(c.phi) * std::cos(c.declination));
    // x is the cosine of the hour angle at the altitude. Below -1 the sun stays above that
    // altitude all day, above 1 it stays below, and acos would give NaN for both.
    if (std::isnan(x) || std::fabs(x) > 1) {
        return {};
    }
    const double w = std::acos(x);
    const double set = J2000 + (J0 + (w + c.lw) / (2 * pi) + c.cycle) + 0.0053 * std::sin(c.meanAnomaly) -
                       0.0069 * std::sin(2 * c.eclipticLongitude);
    // Rise mirrors set around noon, as the declination is held fixed for the day. With w at a
    // quarter turn, each lies 0.25 days, or six hours, from the transit.
    const double rise = c.transit - (set - c.transit);
    return SunRiseAndSet{instant(rise), instant(set)};
}

SunRiseAndSet SunCalculator::times(SunInstant date, double altitude, double latitude, double longitude) {
    return riseAndSet(altitude, dayConstants(date, latitude, longitude));
}

SunInstant SunCalculator::solarNoon(SunInstant date, double latitude, double longitude) {
    return instant(dayConstants(date, latitude, longitude).transit);
}

namespace {

constexpr std::array<const char*, 16> compassPoints{"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                    "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

} // namespace

std::string SunBearing::compassPoint(double azimuth) {
    if (!std::isfinite(azimuth)) {
        return "";
    }
    // Brings negative bearings into range: -10 becomes 350, which rounds to step 16 and wraps to
    // "N".
    const double turned = std::fmod(std::fmod(azimuth, 360) + 360, 360);
    const auto k = static_cast<long long>(std::round(turned / 22.5));
    return compassPoints[static_cast<std::size_t>(k % 16)];
}

std::string SunBearing::text(double azimuth) {
    if (!std::isfinite(azimuth)) {
        return "—";
    }
    const auto whole = static_cast<long long>(std::round(std::fmod(azimuth, 1e15)));
    // The remainder follows the rounding, so 359.7 reads "0° N" and not 360.
    return std::to_string(whole % 360) + "° " + compassPoint(azimuth);
}

} // namespace korvane
