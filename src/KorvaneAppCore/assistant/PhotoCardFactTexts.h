#pragma once

#include "KorvaneCore/assistant/PhotoCardFacts.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::Text {
class TimeZone;
} // namespace korvane::Text

namespace korvane {

// The texts of the assistant's photo cards. Dates read in US English in the caller's zone; the
// rating is written in POSIX English, so its digit is the same in every locale.

// The facts on one line: title, file name, rating (from 1 star), exposure, camera and lens, place
// and capture time, those present, joined by ", ". A present but empty text keeps its place.
std::string photoCardSummaryLine(const PhotoCardFacts& facts, const Text::TimeZone& zone);

// The capture time as year, abbreviated month, day, hour with AM/PM and minute ("Jan 31, 2025,
// 3:04 PM"); none for a missing, non-finite or non-positive time.
std::optional<std::string> photoCardDateTime(std::optional<double> secondsSince1970,
                                             const Text::TimeZone& zone);

// The short label of a file's type: "JPEG", "PDF" for the known types whatever their case, else
// the file name's last extension upper-cased when it is 1 to 5 letters or digits; else none.
std::optional<std::string> fileTypeLabel(std::string_view mimeType,
                                         const std::optional<std::string>& filename);

} // namespace korvane
