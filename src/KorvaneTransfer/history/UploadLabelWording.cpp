/*
 * Builds the wording as plain string functions that share no state, so they can be called in any
 * order. The Upload on, Earlier upload and Drive texts are fixed English, while the two counted
 * forms pass the locale on to the shared text rules.
 */
#include "KorvaneTransfer/history/UploadLabelWording.h"

#include "KorvaneTransfer/support/UploadTextRules.h"
#include "Text/ASCIICase.h"

#include <array>

namespace korvane::UploadLabelWording {

std::string defaultLabel(std::chrono::system_clock::time_point date, const Text::TimeZone& timeZone) {
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // When the zone gives no fields for the date, these starting values stand and the label reads
    // Upload on 1 Jan.
    int day = 1;
    int month = 1;
    if (auto fields = timeZone.gregorianFields(date)) {
        day = fields->day;
        month = fields->month;
    }
    // Keeps the index below inside the twelve names, since the array access itself checks nothing.
    if (month < 1 || month > 12) {
        month = 1;
    }
    return "Upload on " + std::to_string(day) + " " + months[static_cast<std::size_t>(month - 1)];
}

std::string undatedLabel() {
    return "Earlier upload";
}

std::string itemCount(std::int64_t count, const Text::Locale& locale) {
    return UploadText::count(count, "item", std::nullopt, locale);
}

std::string labelWithMore(std::string_view label, std::int64_t more, const Text::Locale& locale) {
    // Zero and negative counts both give the label unchanged.
    if (more < 1) {
        return std::string(label);
    }
    return std::string(label) + " + " + UploadText::count(more, "more", "more", locale);
}

std::string driveLabel(char letter) {
    // A lower-case letter is raised first, so e gives Drive E:.
    return std::string("Drive ") + Text::asciiUppercased(letter) + ":";
}

} // namespace korvane::UploadLabelWording
