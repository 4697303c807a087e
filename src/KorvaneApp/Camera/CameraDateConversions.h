#pragma once

#include "KorvaneCCAPI/models/CCAPIDateTime.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace korvane {

namespace Text {
class TimeZone;
}

// The camera writes its dates as HTTP dates with a numeric zone and picture positions as EXIF
// rationals. These pure functions convert between those forms and the application's values; any
// thread may call them.
using CameraInstant = std::chrono::system_clock::time_point;

// A picture's modification date: one of the camera's HTTP date forms ("Tue, 05 Mar 2024 14:07:09
// GMT", the day without its leading zero, or "+0100" for the zone), else an internet date-time with
// or without fractional seconds. None for an empty or unreadable text.
std::optional<CameraInstant> parseCameraDate(std::optional<std::string_view> text);

// The camera's clock text for the instant seen at a UTC offset in whole minutes:
// "Tue, 05 Mar 2024 14:07:09 +0100".
std::string formatCameraDate(CameraInstant instant, int offsetMinutes);

// The body that sets the camera clock: the instant's text at its offset in the zone (or the
// offset function's, when given) and whether that offset is above the zone's smaller seasonal
// offset of the year, which is what the camera calls daylight saving.
CCAPIDateTime cameraClockBody(CameraInstant instant, const Text::TimeZone& zone,
                              const std::function<int(CameraInstant)>& offsetMinutes = {});

// A non-negative angle in degrees as degrees, minutes and thousandths of seconds.
CCAPIGPSRational degreesMinutesSeconds(double degrees);

// The GPS record written into a picture: the position, the altitude in centimetres (0 when
// absent) and the instant's UTC time and date, on the WGS-84 datum.
CCAPIGPS makeGPSRecord(double latitude, double longitude, std::optional<double> altitude,
                       CameraInstant instant);

} // namespace korvane
