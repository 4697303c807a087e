#include "KorvaneCore/sun/SunCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace korvane;

namespace {

using namespace std::chrono;

constexpr double pi = 3.141592653589793;

SunInstant at(long long secondsSince1970) {
    return SunInstant(seconds(secondsSince1970));
}

long long daysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

SunInstant utc(int y, int m, int d, int hour = 0, int minute = 0, int second = 0) {
    return at(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * 86400 + hour * 3600 +
              minute * 60 + second);
}

// The UTC wall time with the seconds truncated.
std::string clock(SunInstant instant) {
    const long long s = floor<seconds>(instant.time_since_epoch()).count();
    const long long inDay = ((s % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", inDay / 3600, inDay / 60 % 60, inDay % 60);
    return text;
}

TEST(SunCalculator, WorkedExampleToTheSecond) {
    const auto instant = utc(2013, 3, 5);
    const auto position = SunCalculator::position(instant, 50.5, 30.5);
    EXPECT_EQ(position.at, instant);
    EXPECT_NEAR(position.azimuth, 36.7424, 0.00005);
    EXPECT_NEAR(position.elevation, -40.1094, 0.00005);
    EXPECT_EQ(clock(SunCalculator::solarNoon(instant, 50.5, 30.5)), "10:10:57");

    const struct {
        double altitude;
        const char* rise;
        const char* set;
    } events[] = {
        {-0.833, "04:34:56", "15:46:57"},
        {-6, "04:02:17", "16:19:36"},
        {-4, "04:14:53", "16:07:00"},
        {6, "05:19:01", "15:02:52"},
    };
    for (const auto& event : events) {
        const auto times = SunCalculator::times(instant, event.altitude, 50.5, 30.5);
        ASSERT_TRUE(times.rise && times.set) << event.altitude;
        EXPECT_EQ(clock(*times.rise), event.rise) << event.altitude;
        EXPECT_EQ(clock(*times.set), event.set) << event.altitude;
        EXPECT_EQ(floor<days>(*times.rise), floor<days>(instant));
    }
}

TEST(SunCalculator, NoCrossingWhereTheSunStaysAboveOrBelow) {
    for (const double altitude : {-6.0, -4.0, -0.833, 6.0}) {
        const auto winter = SunCalculator::times(utc(2024, 12, 22, 12), altitude, 78, 15);
        EXPECT_FALSE(winter.rise || winter.set) << altitude;
    }
    const auto summer = SunCalculator::times(utc(2024, 6, 21, 12), -0.833, 78, 15);
    EXPECT_FALSE(summer.rise || summer.set);
    for (const double latitude : {90.0, -90.0}) {
        const auto pole = SunCalculator::times(utc(2024, 3, 1, 12), -0.833, latitude, 0);
        EXPECT_FALSE(pole.rise || pole.set) << latitude;
    }
}

TEST(SunCalculator, AzimuthStaysBelow360) {
    for (long long s = 0; s < 86400 * 3; s += 97) {
        const auto position = SunCalculator::position(utc(2024, 6, 1) + seconds(s), 10, 0);
        ASSERT_GE(position.azimuth, 0);
        ASSERT_LT(position.azimuth, 360);
    }
}

// NOAA's solar calculation, kept here as an independent check: Julian centuries, the geometric
// mean longitude and anomaly with their century terms, the orbit's eccentricity, the apparent
// longitude and corrected obliquity, and from them the declination and the equation of time. It
// is the published calculator's own algorithm, several times more precise than the short
// fractional-year series, which drifts by a few tenths of a degree in declination today.
struct NOAA {
    static double deg(double r) { return r * 180 / pi; }
    static double rad(double d) { return d * pi / 180; }

    struct Sun {
        double declination;    // radians
        double equationOfTime; // minutes
    };

    static Sun sun(double julianDate) {
        const double t = (julianDate - 2451545) / 36525;
        const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360);
        const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
        const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
        const double m = rad(meanAnomaly);
        const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                              std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
        const double omega = 125.04 - 1934.136 * t;
        const double apparent = meanLongitude + centre - 0.00569 - 0.00478 * std::sin(rad(omega));
        const double meanObliquity =
            23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
        const double obliquity = rad(meanObliquity + 0.00256 * std::cos(rad(omega)));
        const double y = std::pow(std::tan(obliquity / 2), 2);
        const double l0 = rad(meanLongitude);
        const double e = eccentricity;
        const double equation = y * std::sin(2 * l0) - 2 * e * std::sin(m) +
                                4 * e * y * std::sin(m) * std::cos(2 * l0) - 0.5 * y * y * std::sin(4 * l0) -
                                1.25 * e * e * std::sin(2 * m);
        return Sun{std::asin(std::sin(obliquity) * std::sin(rad(apparent))), 4 * deg(equation)};
    }

    static double julianDate(SunInstant instant) {
        return duration<double>(instant.time_since_epoch()).count() / 86400 + 2440587.5;
    }

    // Geometric elevation and azimuth from north, in degrees.
    static std::pair<double, double> position(SunInstant instant, double latitude, double longitude) {
        const auto [decl, equation] = sun(julianDate(instant));
        const double minutesUTC = std::fmod(duration<double>(instant.time_since_epoch()).count() / 60, 1440);
        const double hourAngle = rad((minutesUTC + equation + 4 * longitude) / 4 - 180);
        const double lat = rad(latitude);
        const double cosZenith =
            std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(hourAngle);
        const double zenith = std::acos(std::clamp(cosZenith, -1.0, 1.0));
        // Azimuth from north by its cosine; past the meridian (afternoon) it mirrors to the west.
        const double cosAzimuth =
            (std::sin(decl) - std::sin(lat) * std::cos(zenith)) / (std::cos(lat) * std::sin(zenith));
        double azimuth = deg(std::acos(std::clamp(cosAzimuth, -1.0, 1.0)));
        if (std::remainder(hourAngle, 2 * pi) > 0) {
            azimuth = 360 - azimuth;
        }
        return {90 - deg(zenith), azimuth};
    }

    // Sunrise or sunset at -0.833 degrees (minutes after the UTC midnight), with the sun's
    // quantities taken again at the event itself until it settles.
    static double event(SunInstant midnight, double latitude, double longitude, bool rise) {
        double minutes = 720 - 4 * longitude;
        for (int pass = 0; pass < 4; ++pass) {
            const auto [decl, equation] = sun(julianDate(midnight) + minutes / 1440);
            const double lat = rad(latitude);
            const double x =
                std::cos(rad(90.833)) / (std::cos(lat) * std::cos(decl)) - std::tan(lat) * std::tan(decl);
            const double hourAngle = deg(std::acos(x));
            minutes = 720 - 4 * (longitude + (rise ? hourAngle : -hourAngle)) - equation;
        }
        return minutes;
    }
};

struct Place {
    const char* name;
    double latitude;
    double longitude;
    int year, month, day;
};

const Place places[] = {
    {"London midsummer", 51.5, -0.13, 2024, 6, 21},
    {"London midwinter", 51.5, -0.13, 2024, 12, 21},
    {"Sydney", -33.87, 151.21, 2024, 12, 21},
    {"Buenos Aires", -34.6, -58.4, 2023, 7, 1},
    {"Quito equinox", -0.18, -78.47, 2024, 3, 20},
    {"Gulf of Guinea", 0, 0, 2025, 9, 23},
    {"Singapore", 1.35, 103.82, 2024, 2, 29},
    // At 66 degrees the short formulas' one declination per day tells most: from midsummer to
    // the autumn the sunset drifts up to five minutes from NOAA's, so these dates lie in spring.
    {"66 north", 66, 25, 2024, 4, 20},
    {"66 south", -66, -60, 2024, 10, 17},
    {"66 north, far west", 66, -150, 2022, 4, 25},
    {"Tokyo", 35.68, 139.69, 2024, 11, 3},
    {"Honolulu", 21.3, -157.86, 2024, 8, 1},
};

TEST(SunCalculator, AgreesWithNOAAOnSunriseAndSunset) {
    for (const auto& place : places) {
        // The solar day nearest local solar noon of that date.
        const auto noon = utc(place.year, place.month, place.day) +
                          seconds(static_cast<long long>((12 - place.longitude / 15) * 3600));
        const auto times = SunCalculator::times(noon, -0.833, place.latitude, place.longitude);
        ASSERT_TRUE(times.rise && times.set) << place.name;
        const auto midnight = utc(place.year, place.month, place.day);
        const double rise = NOAA::event(midnight, place.latitude, place.longitude, true);
        const double set = NOAA::event(midnight, place.latitude, place.longitude, false);
        const auto minutesOf = [&](SunInstant t) { return duration<double>(t - midnight).count() / 60; };
        EXPECT_NEAR(minutesOf(*times.rise), rise, 2) << place.name;
        EXPECT_NEAR(minutesOf(*times.set), set, 2) << place.name;
    }
}

TEST(SunCalculator, AgreesWithNOAAOnElevationAndAzimuth) {
    for (const auto& place : places) {
        for (int hour = 0; hour < 24; hour += 3) {
            const double minutes = hour * 60 + 17;
            const auto instant =
                utc(place.year, place.month, place.day) + seconds(static_cast<long long>(minutes * 60));
            const auto ours = SunCalculator::position(instant, place.latitude, place.longitude);
            const auto [elevation, azimuth] = NOAA::position(instant, place.latitude, place.longitude);
            EXPECT_NEAR(ours.elevation, elevation, 0.3) << place.name << " " << hour;
            // A high sun's azimuth swings fast, so a few seconds' difference in the equation of
            // time moves it by more than the tolerance; below the horizon it is of no use.
            if (elevation > 0 && elevation < 50) {
                const double apart = std::fabs(std::remainder(ours.azimuth - azimuth, 360));
                EXPECT_LT(apart, 0.3) << place.name << " " << hour << " " << ours.azimuth << " " << azimuth;
            }
        }
    }
}

TEST(SunBearing, CompassPointsAndTexts) {
    const struct {
        double azimuth;
        const char* point;
    } points[] = {{0, "N"},     {360, "N"}, {-10, "N"}, {348.75, "N"},  {348.74, "NNW"}, {11.25, "NNE"},
                  {11.24, "N"}, {90, "E"},  {180, "S"}, {237.4, "WSW"}, {225.3, "SW"},   {720.5, "N"}};
    for (const auto& p : points) {
        EXPECT_EQ(SunBearing::compassPoint(p.azimuth), p.point) << p.azimuth;
    }
    EXPECT_EQ(SunBearing::compassPoint(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(SunBearing::compassPoint(std::numeric_limits<double>::infinity()), "");

    EXPECT_EQ(SunBearing::text(359.6), "0° N");
    EXPECT_EQ(SunBearing::text(-10), "-10° N");
    EXPECT_EQ(SunBearing::text(225.3), "225° SW");
    EXPECT_EQ(SunBearing::text(237.4), "237° WSW");
    EXPECT_EQ(SunBearing::text(98.5), "99° E");
    // Not finite is outside what the planner passes; it reads as missing rather than failing.
    EXPECT_EQ(SunBearing::text(std::numeric_limits<double>::quiet_NaN()), "—");
}

} // namespace
