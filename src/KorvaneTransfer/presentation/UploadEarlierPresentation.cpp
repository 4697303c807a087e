/*
 * Turns the counts of a finished batch into the words and tone of its row, and builds short batch
 * labels. Each function works from its arguments alone and keeps no state, and the counted parts
 * go through UploadText::count with the caller's locale.
 */
#include "KorvaneTransfer/presentation/UploadEarlierPresentation.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "Text/ASCIICase.h"

#include <array>
#include <cctype>

namespace korvane::UploadPresenter {

EarlierPresentation earlier(const UploadHistoryGroup& group, const Text::Locale& locale,
                            const Text::TimeZone& timeZone) {
    EarlierPresentation out;
    out.title = group.label;
    if (auto started = parseISO8601Date(group.startedAt))
        out.time = UploadText::time(*started, timeZone);

    // The uploaded count is written even when it is zero, so the summary is never empty; the other
    // two parts join only when they have something to say.
    out.summary = UploadText::count(group.uploaded, "uploaded", "uploaded", locale);
    if (group.alreadyInKorvane != 0)
        out.summary += " · " + UploadText::count(group.alreadyInKorvane, "already in Korvane",
                                                 "already in Korvane", locale);
    if (group.attention != 0)
        out.summary += " · " + UploadText::count(group.attention, "need attention", "need attention", locale);

    // The first count that applies, in this order, names the outcome, so trouble outranks success:
    // 5 uploaded and 1 needing attention reads "1 file needs attention" in the warning tone, and
    // the 5 show only in the summary.
    if (group.attention != 0) {
        out.outcome = UploadText::count(group.attention, "file", std::nullopt, locale) +
                      (group.attention == 1 ? " needs attention" : " need attention");
        out.tone = StatusTone::warning;
    } else if (group.uploaded != 0) {
        out.outcome = "Upload complete";
        out.tone = StatusTone::accent;
    } else if (group.cancelled.value_or(0) > 0) {
        // An absent cancelled count is read as zero and falls through to the next case.
        out.outcome = "Upload cancelled";
        out.tone = StatusTone::muted;
    } else if (group.alreadyInKorvane > 0) {
        out.outcome = "Nothing new";
        out.tone = StatusTone::accent;
    } else {
        out.outcome = "Nothing to upload";
        out.tone = StatusTone::muted;
    }
    return out;
}

std::string againLabel(std::int64_t count, const Text::Locale& locale) {
    return "Upload Again " + UploadText::count(count, "File", std::nullopt, locale);
}

std::string defaultLabel(UploadText::Date date, const Text::TimeZone& timeZone) {
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // These starting values stand when the zone gives no fields for the date, and the label then
    // reads "Upload on 1 Jan".
    int day = 1;
    int month = 1;
    if (auto fields = timeZone.gregorianFields(date)) {
        day = fields->day;
        month = fields->month;
    }
    // Keeps the table index within 0 to 11; a month outside 1 to 12 would read beyond the array.
    if (month < 1 || month > 12)
        month = 1;
    return "Upload on " + std::to_string(day) + " " + months[static_cast<std::size_t>(month - 1)];
}

std::string itemCount(std::int64_t count, const Text::Locale& locale) {
    return UploadText::count(count, "item", std::nullopt, locale);
}

std::string labelWithMore(std::string_view label, std::int64_t more, const Text::Locale& locale) {
    // Zero and negative counts both leave the label bare.
    if (more < 1)
        return std::string(label);
    return std::string(label) + " + " + UploadText::count(more, "more", "more", locale);
}

std::string driveLabel(char letter) {
    return std::string("Drive ") + Text::asciiUppercased(letter) + ":";
}

} // namespace korvane::UploadPresenter
