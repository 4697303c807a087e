#pragma once

#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "KorvaneUploadText/UploadText.h"

#include <string>

// How a finished batch reads in the list of earlier uploads, and its command to send it again.
// The labels the history and the hub store are worded in history/UploadLabelWording.h.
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

} // namespace korvane::UploadPresenter
