/*
 * Fixes the exact text and record forms used for camera dates, the clock body, GPS records and
 * locations. Each table pairs an input with the result it must give, and std::nullopt marks input
 * that has to be refused. Instants come from fixed Unix seconds, and a zone or offset is passed in
 * wherever clock text is written.
 */
#include "KorvaneApp/Camera/CameraDateConversions.h"
#include "KorvaneApp/Camera/CameraLocation.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono;

namespace {

CameraInstant at(std::int64_t unixSeconds, int milliseconds = 0) {
    return CameraInstant(seconds(unixSeconds) + std::chrono::milliseconds(milliseconds));
}

constexpr std::int64_t march5 = 1709647629;    // 2024-03-05T14:07:09Z, a Tuesday
constexpr std::int64_t july15 = 1721044800;    // 2024-07-15T12:00:00Z
constexpr std::int64_t january15 = 1705320000; // 2024-01-15T12:00:00Z
constexpr std::int64_t january5 = 1799119987;  // 2027-01-05T03:33:07Z, a Tuesday
constexpr std::int64_t july6 = 1814875200;     // 2027-07-06T12:00:00Z

// An offset in the text is taken off to reach UTC: 14:07:09 +0100 is 13:07:09Z, 3600 seconds
// before march5, while -0530 adds 5 * 3600 + 1800 = 19800 seconds. Text left over after a complete
// date makes the whole string unreadable.
TEST(CameraDate, ReadsTheCameraFormsAndInternetDates) {
    const struct {
        const char* text;
        std::optional<CameraInstant> instant;
    } cases[] = {
        {"Tue, 05 Mar 2024 14:07:09 GMT", at(march5)},
        {"Tue, 5 Mar 2024 14:07:09 GMT", at(march5)},
        {"Tue, 05 Mar 2024 14:07:09 +0100", at(march5 - 3600)},
        {"Tue, 05 Mar 2024 14:07:09 -0530", at(march5 + 5 * 3600 + 1800)},
        {"2024-03-05T14:07:09Z", at(march5)},
        {"2024-03-05T14:07:09.250Z", at(march5, 250)},
        {"2024-03-05T15:07:09+01:00", at(march5)},
        {"", std::nullopt},
        {"Tue, 05 Mar 2024", std::nullopt},
        {"Tue, 05 Mar 2024 14:07:09 GMT trailing", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseCameraDate(c.text), c.instant) << c.text;
    }
    EXPECT_EQ(parseCameraDate(std::nullopt), std::nullopt);
}

TEST(CameraDate, WritesTheClockAtItsOffset) {
    const struct {
        // Minutes east of UTC, negative to the west. With -330 the time 14:07:09 becomes 08:37:09;
        // with 600 it passes midnight, so the weekday and the day of the month must move on too.
        int offset;
        const char* text;
    } cases[] = {
        {60, "Tue, 05 Mar 2024 15:07:09 +0100"},  {0, "Tue, 05 Mar 2024 14:07:09 +0000"},
        {540, "Tue, 05 Mar 2024 23:07:09 +0900"}, {-330, "Tue, 05 Mar 2024 08:37:09 -0530"},
        {600, "Wed, 06 Mar 2024 00:07:09 +1000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatCameraDate(at(march5), c.offset), c.text) << c.offset;
    }
    // What the clock text says reads back as the same instant.
    EXPECT_EQ(parseCameraDate(formatCameraDate(at(march5), -330)), at(march5));
}

// Sydney stands at +1000 in July and +1100 in January, so January is flagged there, and a rule
// tied to the northern summer would fail. Negative offsets compare the same way: -0230 lies above
// the winter -0330 in St. John's.
TEST(CameraDate, ClockBodyCallsAnOffsetAboveTheSeasonalLowDaylightSaving) {
    const struct {
        const char* zone;
        std::int64_t instant;
        bool dst;
        const char* text;
    } cases[] = {
        {"Europe/Berlin", july15, true, "Mon, 15 Jul 2024 14:00:00 +0200"},
        {"Europe/Berlin", january15, false, "Mon, 15 Jan 2024 13:00:00 +0100"},
        {"Australia/Sydney", july15, false, "Mon, 15 Jul 2024 22:00:00 +1000"},
        {"Australia/Sydney", january15, true, "Mon, 15 Jan 2024 23:00:00 +1100"},
        {"America/St_Johns", july15, true, "Mon, 15 Jul 2024 09:30:00 -0230"},
        // Half-hour offsets east, whole hours west, and zones that keep one offset all year.
        {"Asia/Kolkata", january5, false, "Tue, 05 Jan 2027 09:03:07 +0530"},
        {"Asia/Kolkata", july6, false, "Tue, 06 Jul 2027 17:30:00 +0530"},
        {"America/Sao_Paulo", january5, false, "Tue, 05 Jan 2027 00:33:07 -0300"},
        {"America/Sao_Paulo", july6, false, "Tue, 06 Jul 2027 09:00:00 -0300"},
        {"UTC", july15, false, "Mon, 15 Jul 2024 12:00:00 +0000"},
        {"UTC", january15, false, "Mon, 15 Jan 2024 12:00:00 +0000"},
    };
    for (const auto& c : cases) {
        const auto zone = Text::TimeZone::named(c.zone);
        ASSERT_TRUE(zone) << c.zone;
        EXPECT_EQ(cameraClockBody(at(c.instant), *zone), (CCAPIDateTime{c.text, c.dst})) << c.zone;
    }
    // An offset function takes the zone's place for every instant it is asked about.
    const auto body = cameraClockBody(at(july15), Text::TimeZone::utc(),
                                      [](CameraInstant instant) { return instant == at(july15) ? 120 : 60; });
    // The function gives 120 minutes for july15 and 60 for every other instant, so 120 lies above
    // the low of 60. The body reads +0200 with the flag set, although the zone passed in is UTC.
    EXPECT_EQ(body, (CCAPIDateTime{"Mon, 15 Jul 2024 14:00:00 +0200", true}));
}

TEST(CameraGPS, AnglesCarryIntoMinutesAndDegrees) {
    // Seconds are kept in thousandths. For 48.137154, 0.137154 * 60 gives 8.22924 minutes and
    // 0.22924 * 60 gives 13.7544 seconds, stored as 13754/1000. For 0.9999999 the seconds round to
    // 60.000, which must carry up to one full degree.
    const struct {
        double angle;
        CCAPIGPSRational dms;
    } cases[] = {
        {10.5, {{10, 1}, {30, 1}, {0, 1000}}},
        {0.9999999, {{1, 1}, {0, 1}, {0, 1000}}},
        {48.137154, {{48, 1}, {8, 1}, {13754, 1000}}},
        {0, {{0, 1}, {0, 1}, {0, 1000}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(degreesMinutesSeconds(c.angle), c.dms) << c.angle;
    }
}

TEST(CameraGPS, RecordCarriesHemispheresAltitudeAndUTCStamp) {
    // The sign moves into the reference letter and the number stays positive: -12.5 becomes M with
    // 1250/100. A missing altitude, as in the second record, is written as zero with P.
    const auto south = makeGPSRecord(-33.8688, 151.2093, -12.5, at(march5));
    EXPECT_EQ(south.latitudeRef, "S");
    EXPECT_EQ(south.latitude, degreesMinutesSeconds(33.8688));
    EXPECT_EQ(south.longitudeRef, "E");
    EXPECT_EQ(south.altitudeRef, "M");
    EXPECT_EQ(south.altitude, (std::vector<std::int64_t>{1250, 100}));
    EXPECT_EQ(south.timestamp, (CCAPITimeRational{{14, 1}, {7, 1}, {9, 1}}));
    EXPECT_EQ(south.mapDatum, "WGS-84");
    EXPECT_EQ(south.status, "A");
    EXPECT_EQ(south.dateStamp, "2024:03:05");

    const auto west = makeGPSRecord(40.7, -74.0, std::nullopt, at(march5));
    EXPECT_EQ(west.latitudeRef, "N");
    EXPECT_EQ(west.longitudeRef, "W");
    EXPECT_EQ(west.longitude, degreesMinutesSeconds(74.0));
    EXPECT_EQ(west.altitudeRef, "P");
    EXPECT_EQ(west.altitude, (std::vector<std::int64_t>{0, 100}));
}

// Commas, whitespace or both separate the numbers. The limits themselves are accepted, as -90 and
// 180 show, but 91 or 181 refuses the whole text. A leading plus and an exponent are read, so +1e1
// is 10, while two signs are not.
TEST(CameraLocationText, ReadsTwoOrThreeNumbersInRange) {
    const struct {
        const char* text;
        std::optional<CameraLocation> location;
    } cases[] = {
        {"48.1, 11.5", CameraLocation{48.1, 11.5, std::nullopt}},
        {"48.1 11.5", CameraLocation{48.1, 11.5, std::nullopt}},
        {" 48.1,11.5\n", CameraLocation{48.1, 11.5, std::nullopt}},
        {"-90, 180, -10000", CameraLocation{-90, 180, -10000.0}},
        {"+1e1,\t-2.5 ,3", CameraLocation{10, -2.5, 3.0}},
        {"91, 0", std::nullopt},
        {"0, 181", std::nullopt},
        {"1", std::nullopt},
        {"1, 2, 3, 4", std::nullopt},
        {"1, x", std::nullopt},
        {"nan, 1", std::nullopt},
        {"inf, 1", std::nullopt},
        {"1, 2, 100001", std::nullopt},
        {"+-1, 2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraLocation::parse(c.text), c.location) << c.text;
    }
}

} // namespace
