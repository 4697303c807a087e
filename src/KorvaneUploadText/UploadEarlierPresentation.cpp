/*
 * Turns the stored counts of one past batch into a title, a start time, a summary line and a
 * single outcome with its tone. It works from the group's counts alone and never looks at
 * individual files, so it can run before those are loaded.
 */
#include "KorvaneUploadText/UploadEarlierPresentation.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"

namespace korvane::UploadPresenter {

EarlierPresentation earlier(const UploadHistoryGroup& group, const Text::Locale& locale,
                            const Text::TimeZone& timeZone) {
    EarlierPresentation out;
    out.title = group.label;
    if (auto started = parseISO8601Date(group.startedAt)) {
        out.time = UploadText::time(*started, timeZone);
    }

    // The uploaded count is always present, even at zero, so the summary is never empty; the other
    // two parts join only when they aren't zero.
    out.summary = UploadText::count(group.uploaded, "uploaded", "uploaded", locale);
    if (group.alreadyInKorvane != 0) {
        out.summary += " · " + UploadText::count(group.alreadyInKorvane, "already in Korvane",
                                                 "already in Korvane", locale);
    }
    if (group.attention != 0) {
        out.summary += " · " + UploadText::count(group.attention, "need attention", "need attention", locale);
    }

    // The order of these tests is the priority of the outcomes. A batch with 5 uploaded, 1
    // unrecorded and 2 needing attention reads "2 files need attention", and the unrecorded file
    // would change the outcome only if nothing needed attention.
    if (group.attention != 0) {
        out.outcome = UploadText::count(group.attention, "file", std::nullopt, locale) +
                      (group.attention == 1 ? " needs attention" : " need attention");
        out.tone = StatusTone::warning;
    } else if (group.uploaded != 0 && group.unrecorded != 0) {
        out.outcome = std::string(notRecordedHeadline);
        out.tone = StatusTone::warning;
    } else if (group.uploaded != 0) {
        out.outcome = "Upload complete";
        out.tone = StatusTone::accent;
    } else if (group.cancelled.value_or(0) > 0) {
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

} // namespace korvane::UploadPresenter
