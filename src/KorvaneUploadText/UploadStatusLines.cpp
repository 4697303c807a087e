/*
 * Derives the short texts of the tray menu, the island and the videos grid from the queue state.
 * menuRetryAction and uploadIslandLine compose the full page through present with compactOptions
 * and read parts of it, so their answers follow the page's own choices. rateLine and
 * sendingVideosCaption skip the page and check uploadQueueView directly. Results that don't apply
 * come back as an empty optional or an empty string.
 */
#include "KorvaneUploadText/UploadStatusLines.h"

#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>

namespace korvane::UploadPresenter {

// The values are positional and must keep the order PresentOptions expects; the two neighbouring
// flags would swap without a compile error.
PresentOptions compactOptions(std::chrono::system_clock::time_point now, const Text::TimeZone& timeZone,
                              const Text::Locale& locale) {
    return PresentOptions{now, false, false, locale, timeZone, Setup::none};
}

std::optional<Action> menuRetryAction(const UploadQueueState& state, const Text::Locale& locale,
                                      std::chrono::system_clock::time_point now,
                                      const Text::TimeZone& timeZone) {
    // No review progress is passed: the view and the resume button tested below are all that is
    // read from this page.
    const Presentation page = present(state, std::nullopt, compactOptions(now, timeZone, locale));
    if (page.view != UploadQueueView::uploading) {
        return std::nullopt;
    }
    // The page already offers to resume interrupted videos, and a retry beside it would cover the
    // same files.
    if (page.quiet && page.quiet->id == ActionID::resume) {
        return std::nullopt;
    }
    if (hasBlockedReady(state)) {
        return std::nullopt;
    }
    const UploadSummary summary(state);
    // Interrupted files count as failed here, so 2 failed and 1 interrupted give "Retry 3 Files".
    // Cancelled ones aren't added.
    const int failed = summary.failed + summary.interrupted;
    if (failed == 0) {
        return std::nullopt;
    }
    Action action;
    action.id = ActionID::retryFailed;
    action.label = "Retry " + countNoun(failed, "File", locale);
    action.shortcut = std::string(Shortcuts::retry);
    return action;
}

// Reads the clock and the time zone on each call; use the longer overload where the result must be
// repeatable.
std::optional<Action> menuRetryAction(const UploadQueueState& state, const Text::Locale& locale) {
    return menuRetryAction(state, locale, std::chrono::system_clock::now(), Text::TimeZone::current());
}

std::string uploadIslandLine(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                             const Text::Locale& locale, std::chrono::system_clock::time_point now,
                             const Text::TimeZone& timeZone) {
    // The pointers refer into state.items and are used only within this call.
    std::vector<const UploadItem*> uploading;
    for (const UploadItem& item : state.items) {
        if (item.status == UploadItemStatus::uploading) {
            uploading.push_back(&item);
        }
    }
    // The test for empty is needed: all_of is true for an empty range, and front() would then have
    // nothing to read. A single item that is past preparing, or isn't a video, sends the line to
    // the page's short text.
    if (!uploading.empty() && std::all_of(uploading.begin(), uploading.end(),
                                          [](const UploadItem* item) { return isPreparingVideo(*item); })) {
        return "Preparing " + quotedName(uploading.front()->name, 24) + "…";
    }
    return present(state, review, compactOptions(now, timeZone, locale)).short_;
}

std::string uploadIslandLine(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                             const Text::Locale& locale) {
    return uploadIslandLine(state, review, locale, std::chrono::system_clock::now(),
                            Text::TimeZone::current());
}

std::string rateLine(const UploadQueueState& state) {
    if (uploadQueueView(state) != UploadQueueView::uploading) {
        return {};
    }
    std::string line;
    if (state.bytesPerSecond > 0) {
        line = UploadText::bytes(state.bytesPerSecond) + "/s";
    }
    // A time left of 0 is treated like none. The separator is added only after a speed, so a time
    // left on its own doesn't start with a dot.
    if (state.etaSeconds && *state.etaSeconds != 0) {
        if (!line.empty()) {
            line += " · ";
        }
        line += UploadText::eta(static_cast<double>(*state.etaSeconds));
    }
    return line;
}

std::optional<std::string> sendingVideosCaption(const UploadQueueState& state, const Text::Locale& locale) {
    const UploadQueueView shown = uploadQueueView(state);
    if (shown != UploadQueueView::connecting && shown != UploadQueueView::uploading &&
        shown != UploadQueueView::pausing) {
        return std::nullopt;
    }
    // Queued videos count along with those being sent, ready ones don't: 1 uploading, 1 queued and
    // 3 ready give "Uploading 2 videos".
    const auto videos = std::count_if(state.items.begin(), state.items.end(), [](const UploadItem& item) {
        return item.kind == UploadMediaKind::video &&
               (item.status == UploadItemStatus::queued || item.status == UploadItemStatus::uploading);
    });
    if (videos == 0) {
        return std::nullopt;
    }
    return "Uploading " + countNoun(videos, "video", locale);
}

} // namespace korvane::UploadPresenter
