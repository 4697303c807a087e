#pragma once

#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneTransfer/presentation/UploadRowStatus.h"
#include "KorvaneTransfer/presentation/UploadText.h"

#include <string>
#include <string_view>

// How a finished batch reads in the list of earlier uploads, and the short batch labels the
// history and the hub build.
namespace korvane::UploadPresenter {

struct EarlierPresentation {
    std::string title;
    std::string time; // "HH:mm" of the start, empty when the start does not read as a date
    std::string summary;
    std::string outcome;
    StatusTone tone = StatusTone::accent;

    bool operator==(const EarlierPresentation&) const = default;
};

EarlierPresentation earlier(const UploadHistoryGroup& group, const Text::Locale& locale,
                            const Text::TimeZone& timeZone);

// "Upload Again 1 File", "Upload Again 3 Files".
std::string againLabel(std::int64_t count, const Text::Locale& locale);
// "Upload on 1 Mar", in the zone's Gregorian calendar; English whatever the locale.
std::string defaultLabel(UploadText::Date date, const Text::TimeZone& timeZone);
// "1 item", "2 items".
std::string itemCount(std::int64_t count, const Text::Locale& locale);
// "Trip + 3 more"; the label alone when nothing more was added.
std::string labelWithMore(std::string_view label, std::int64_t more, const Text::Locale& locale);
// "Drive E:".
std::string driveLabel(char letter);

} // namespace korvane::UploadPresenter
