#pragma once

#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The words of the labels the history and the hub store for batches: what a batch is called
// when nothing better is known, and how more added sources extend a label.
namespace korvane::UploadLabelWording {

// "Upload on 1 Mar", in the zone's Gregorian calendar; English whatever the locale.
std::string defaultLabel(std::chrono::system_clock::time_point date, const Text::TimeZone& timeZone);
// "Earlier upload": an earlier batch whose start is not known.
std::string undatedLabel();
// "1 item", "2 items".
std::string itemCount(std::int64_t count, const Text::Locale& locale);
// "Trip + 3 more"; the label alone when nothing more was added.
std::string labelWithMore(std::string_view label, std::int64_t more, const Text::Locale& locale);
// "Drive E:".
std::string driveLabel(char letter);

} // namespace korvane::UploadLabelWording
