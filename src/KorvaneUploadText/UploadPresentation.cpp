/*
 * Derives the text spoken or shown beside a composed page: a button's help tag, the detail with
 * its link's label, and the announcement with the key that tells repeats apart.
 */
#include "KorvaneUploadText/UploadPresentation.h"

namespace korvane::UploadPresenter {

std::optional<std::string> Action::tooltip() const {
    if (title) {
        return title;
    }
    if (shortcut) {
        return label + " (" + *shortcut + ")";
    }
    return std::nullopt;
}

std::string Presentation::spokenDetail() const {
    if (detailLink) {
        return detail + " " + detailLink->label;
    }
    return detail;
}

Page::Announcement Page::announcement(const Presentation& presentation) {
    Announcement announcement;
    announcement.key = std::string(rawValue(presentation.view)) + ":";
    if (!presentation.alert &&
        (presentation.view == UploadQueueView::uploading || presentation.view == UploadQueueView::pausing)) {
        // Integer division gives one key per ten points: 40 to 49 per cent all yield 4, so a
        // moving percentage does not change the key at each point.
        announcement.key += std::to_string(presentation.percent / 10);
    } else {
        announcement.key += presentation.headline;
    }
    announcement.text = presentation.headline + ". " + presentation.detail;
    announcement.alert = presentation.alert;
    return announcement;
}

} // namespace korvane::UploadPresenter
