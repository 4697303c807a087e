/*
 * Converts between instants or positions and the text and rational forms the camera uses. Reading
 * tries the HTTP patterns before the ISO 8601 parser. Writing shifts the instant by the offset and
 * then takes UTC fields, so no time zone is needed to print local time; cameraClockBody builds on
 * that writer.
 */
#include "KorvaneApp/Camera/CameraDateConversions.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvane {

namespace {

constexpr const char* weekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The camera's HTTP date forms, tried in this order.
constexpr const char* httpDatePatterns[] = {
    "EEE, dd MMM yyyy HH:mm:ss zzz",
    "EEE, d MMM yyyy HH:mm:ss zzz",
    "EEE, dd MMM yyyy HH:mm:ss Z",
};

// Fields of the instant in UTC; a calendar that cannot be made leaves the epoch's first day.
Text::GregorianFields utcFields(CameraInstant instant) {
    if (auto fields = Text::TimeZone::utc().gregorianFields(instant)) {
        return *fields;
    }
    return Text::GregorianFields{1970, 1, 1, 1, 0, 0, 0};
}

} // namespace

std::optional<CameraInstant> parseCameraDate(std::optional<std::string_view> text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // The fixed POSIX locale lets EEE and MMM match English names whatever language the system
    // uses.
    const auto posix = Text::Locale::named("en_US_POSIX");
    const auto utc = Text::TimeZone::utc();
    for (const char* pattern : httpDatePatterns) {
        if (auto instant = utc.parsed(*text, posix, pattern)) {
            return instant;
        }
    }
    return parseISO8601Date(*text);
}

std::string formatCameraDate(CameraInstant instant, int offsetMinutes) {
    // An offset of 60 turns 13:07:09 UTC into 14:07:09 with "+0100". Sign and magnitude are
    // printed apart, so -210 gives "-0330".
    const auto fields = utcFields(instant + std::chrono::minutes(offsetMinutes));
    const int absolute = std::abs(offsetMinutes);
    // The clamps keep both name table lookups in range.
    const int weekday = std::clamp(fields.weekday, 1, 7);
    const int month = std::clamp(fields.month, 1, 12);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", weekdayNames[weekday - 1],
                  fields.day, monthNames[month - 1], fields.year, fields.hour, fields.minute, fields.second,
                  offsetMinutes >= 0 ? '+' : '-', absolute / 60, absolute % 60);
    return text;
}

CCAPIDateTime cameraClockBody(CameraInstant instant, const Text::TimeZone& zone,
                              const std::function<int(CameraInstant)>& offsetMinutes) {
    const auto offsetAt = [&](CameraInstant at) {
        if (offsetMinutes) {
            return offsetMinutes(at);
        }
        return zone.offsetSeconds(at).value_or(0) / 60;
    };
    // Without calendar fields both samples stay at the instant itself, so its offset is compared
    // with itself and daylight saving comes out false.
    CameraInstant january = instant;
    CameraInstant july = instant;
    if (const auto fields = zone.gregorianFields(instant)) {
        january = zone.startOfDay(fields->year, 1, 1).value_or(instant);
        july = zone.startOfDay(fields->year, 7, 1).value_or(instant);
    }
    const int current = offsetAt(instant);
    // Taking the smaller offset serves both hemispheres: with 60 in January and 120 in July, an
    // instant at 120 is daylight saving; with 660 and 600, one at 660 is.
    const int standard = std::min(offsetAt(january), offsetAt(july));
    return CCAPIDateTime{formatCameraDate(instant, current), standard < current};
}

CCAPIGPSRational degreesMinutesSeconds(double x) {
    auto degrees = static_cast<std::int64_t>(std::floor(x));
    const double m = (x - static_cast<double>(degrees)) * 60;
    auto minutes = static_cast<std::int64_t>(std::floor(m));
    auto thousandths = static_cast<std::int64_t>(std::round((m - static_cast<double>(minutes)) * 60 * 1000));
    // Rounding can reach a full minute, so the carry runs upwards through both fields. For
    // 9.99999999 the split gives 9 degrees, 59 minutes and 60000 thousandths, which becomes 10, 0
    // and 0.
    if (thousandths > 59'999) {
        thousandths -= 60'000;
        minutes += 1;
    }
    if (minutes >= 60) {
        minutes -= 60;
        degrees += 1;
    }
    return CCAPIGPSRational{{degrees, 1}, {minutes, 1}, {thousandths, 1000}};
}

CCAPIGPS makeGPSRecord(double latitude, double longitude, std::optional<double> altitude,
                       CameraInstant instant) {
    const double a = altitude.value_or(0);
    const auto fields = utcFields(instant);
    char dateStamp[32];
    std::snprintf(dateStamp, sizeof dateStamp, "%04d:%02d:%02d", fields.year, fields.month, fields.day);
    CCAPIGPS gps;
    // The reference letter carries the sign and the splitter gets the magnitude; zero counts as
    // north and east.
    gps.latitudeRef = latitude < 0 ? "S" : "N";
    gps.latitude = degreesMinutesSeconds(std::fabs(latitude));
    gps.longitudeRef = longitude < 0 ? "W" : "E";
    gps.longitude = degreesMinutesSeconds(std::fabs(longitude));
    gps.altitudeRef = a < 0 ? "M" : "P";
    // An altitude of -12.5 becomes "M" with 1250/100.
    gps.altitude = {static_cast<std::int64_t>(std::llround(std::fabs(a) * 100)), 100};
    gps.timestamp = CCAPITimeRational{{fields.hour, 1}, {fields.minute, 1}, {fields.second, 1}};
    gps.mapDatum = "WGS-84";
    gps.status = "A";
    gps.dateStamp = dateStamp;
    return gps;
}

} // namespace korvane
