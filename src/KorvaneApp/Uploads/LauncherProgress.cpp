/*
 * Maps the upload page onto the launcher entry's bar and badge. The queue and review go through
 * the presenter, and the resulting page is then reduced to a state; the bar depends on the
 * island's phase, the badge does not.
 */
#include "KorvaneApp/Uploads/LauncherProgress.h"

#include "KorvaneUploadText/UploadIslandModel.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <chrono>

namespace korvane::LauncherProgress {

State make(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review, bool shows,
           const Text::Locale& locale) {
    // The default state has neither bar nor badge, so switching progress off also hides the
    // attention count.
    if (!shows) {
        return {};
    }
    const UploadPresenter::PresentOptions options{
        std::chrono::system_clock::now(), false, false, locale, Text::TimeZone::current(),
        UploadPresenter::Setup::none};
    return fromPage(UploadPresenter::present(state, review, options), state.phase, locale);
}

State fromPage(const UploadPresenter::Presentation& page, UploadPhase queuePhase,
               const Text::Locale& locale) {
    State tile;
    using Phase = UploadIslandModel::Phase;
    const auto phase = UploadIslandModel::phase(page.view, queuePhase);
    // A bar only while an upload is under way or held; never while checking, done or blocked.
    if (phase && (*phase == Phase::connecting || *phase == Phase::running || *phase == Phase::pausing ||
                  *phase == Phase::paused)) {
        using Mode = UploadPresenter::Bar::Mode;
        switch (page.bar.mode) {
        case Mode::none:
            break;
        case Mode::indeterminate:
            // Zero is an empty but visible bar, unlike no value, which hides it.
            tile.progress = 0.0;
            break;
        case Mode::value:
        case Mode::muted: {
            // While finishing, the figure comes from the page's own percent instead of the bar's
            // value. Either is clamped before scaling: 37 gives 0.37 and 120 gives 1.0.
            const int percent = page.view == UploadQueueView::finishing ? page.percent : page.bar.value;
            tile.progress = std::clamp(percent, 0, 100) / 100.0;
            tile.muted = page.bar.mode == Mode::muted;
            break;
        }
        }
    }
    // Stands outside the phase check, so a queue that shows no bar can still show its count.
    if (page.view != UploadQueueView::empty && page.attention >= 1) {
        tile.badge = locale.groupedInteger(page.attention);
    }
    return tile;
}

} // namespace korvane::LauncherProgress
