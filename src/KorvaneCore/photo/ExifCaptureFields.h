#pragma once

#include "KorvaneCore/photo/CaptureCandidate.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The raw EXIF texts a photo's capture time is made of, as the image's metadata holds them.
struct ExifCaptureFields {
    std::optional<std::string> dateTimeOriginal;   // "2024:05:01 10:20:30", local time
    std::optional<std::string> subsecTimeOriginal; // fraction of the second as digits
    std::optional<std::string> offsetTimeOriginal; // "+02:00", the offset of the capture
    std::optional<std::string> offsetTime;         // the offset of the file's own date-time

    bool operator==(const ExifCaptureFields&) const = default;

    // True when there is no capture date to speak of; the other fields are not looked at.
    bool isEmpty() const;

    // The capture instant in UTC as the canonical capture text, or none when the date and time
    // are missing or malformed. Without an offset the local time is taken as UTC. The canonical
    // text is part of how a photo is recognised, here and by the service, so it never varies:
    // "2024-05-01T08:20:30.500000Z", always six digits of microseconds.
    std::optional<std::string> captureDate(bool withSubseconds) const;
};

namespace CaptureIdentity {

inline constexpr std::string_view exifTag = "exif";
inline constexpr std::string_view exifNoSubsecondsTag = "exif-nosub";
inline constexpr std::string_view creationTag = "creation";

// The texts a photo's capture instant may have been recorded with, each once, in this order: the
// EXIF time with its fraction, without it, and the file's creation time. One that gives no text,
// or the text of one before it, is left out, so an EXIF time without a fraction gives no
// "exif-nosub".
std::vector<CaptureCandidate> candidates(const ExifCaptureFields& fields,
                                         std::optional<std::chrono::system_clock::time_point> creationDate);
// The canonical capture text of a file's date, to the nearest microsecond.
std::string creationText(std::chrono::system_clock::time_point date);

// Minutes east of UTC of an EXIF offset text ("+02:00" gives 120), or none when malformed.
std::optional<int> offsetMinutes(const std::optional<std::string>& text);
// Nanoseconds of an EXIF sub-second text ("5" gives 500,000,000); 0 when absent or malformed.
std::int64_t subsecondNanoseconds(const std::optional<std::string>& text);
// The canonical capture text of an instant: whole seconds since 1970 and nanoseconds, rounded
// half up to microseconds.
std::string isoText(std::int64_t seconds, std::int64_t nanoseconds);

} // namespace CaptureIdentity

} // namespace korvane
