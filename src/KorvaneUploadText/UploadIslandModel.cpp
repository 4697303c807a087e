/*
 * Condenses a snapshot of the upload queue into what a small island display shows, and works out
 * the size and place of that display on a screen. The two halves are separate. On one side summary
 * runs the page's presenter, maps its view through phase and gives nothing when there is no phase
 * to show. On the other, hasCutout, metrics and frame work from a display's rectangles, with the
 * metrics worked out before the frame that needs them. Nothing is kept between calls, and only the
 * short overload of summary reads the clock and the current time zone.
 */
#include "KorvaneUploadText/UploadIslandModel.h"

#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "KorvaneUploadText/UploadStatusLines.h"

#include <algorithm>
#include <cmath>

namespace korvane::UploadIslandModel {

namespace {

double roundHalfUp(double value) {
    return std::floor(value + 0.5);
}

} // namespace

std::optional<Phase> phase(UploadQueueView view, UploadPhase queuePhase) {
    switch (view) {
    case UploadQueueView::checking:
        return Phase::checking;
    case UploadQueueView::connecting:
        return Phase::connecting;
    case UploadQueueView::uploading:
    case UploadQueueView::finishing:
        return Phase::running;
    case UploadQueueView::pausing:
        return Phase::pausing;
    case UploadQueueView::paused:
    case UploadQueueView::videosWaiting:
    case UploadQueueView::signedOut:
    case UploadQueueView::stopped:
        return Phase::paused;
    case UploadQueueView::done:
    case UploadQueueView::doneIssues:
        return Phase::completed;
    // The one view that needs the queue's own phase: a completed batch still shows as completed,
    // and otherwise there is nothing to show.
    case UploadQueueView::nothingNew:
        return queuePhase == UploadPhase::completed ? std::optional(Phase::completed) : std::nullopt;
    case UploadQueueView::empty:
    case UploadQueueView::ready:
    case UploadQueueView::blockedStorage:
    case UploadQueueView::blockedCheck:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Summary> summary(const UploadQueueState& state,
                               const std::optional<UploadReviewProgress>& review, const Text::Locale& locale,
                               std::chrono::system_clock::time_point now, const Text::TimeZone& timeZone) {
    using Mode = UploadPresenter::Bar::Mode;
    const UploadPresenter::Presentation page =
        UploadPresenter::present(state, review, UploadPresenter::compactOptions(now, timeZone, locale));
    std::optional<Phase> shown = phase(page.view, state.phase);
    if (!shown) {
        return std::nullopt;
    }
    const UploadSummary counts(state);

    Summary out;
    out.phase = *shown;
    // With no batch yet, the fixed placeholder stands in for the id.
    out.batchId = state.currentBatchId.value_or(std::string(pendingBatchId));
    out.label = state.label.value_or(page.eyebrow);
    out.line = page.short_;

    static constexpr std::string_view separator = " · ";
    // The short line splits at its first separator only: "A · B · C" gives the headline "A" and
    // the figure "B · C". The offset is the separator's length in bytes, as std::string counts
    // them.
    const std::size_t first = page.short_.find(separator);
    if (first != std::string::npos) {
        out.headline = page.short_.substr(0, first);
        out.figure = page.short_.substr(first + separator.size());
    } else {
        out.headline = page.short_;
        // Without a separator the figure comes from the page's numbers, and stays empty when the
        // bar's mode is neither of these two. While finishing, the overall percent is used in
        // place of the bar's value.
        if (page.bar.mode == Mode::value || page.bar.mode == Mode::muted) {
            const int figure = page.view == UploadQueueView::finishing ? page.percent : page.bar.value;
            out.figure = std::to_string(figure) + "%";
        }
    }
    out.detail = page.detail;
    out.idle = UploadPresenter::uploadIslandLine(state, review, locale, now, timeZone);
    out.speed = UploadPresenter::rateLine(state);
    out.tone = page.tone;
    out.glyph = page.glyph;
    out.bar = Bar{page.bar.mode, page.bar.value, page.bar.tail};
    out.percent = page.percent;
    out.uploaded = counts.uploaded;
    // Held at zero, so counters that disagree cannot give a negative number.
    out.toGo = std::max(0, counts.files - counts.uploaded);
    out.attention = counts.attention;
    for (const UploadItem& item : state.items) {
        if (static_cast<int>(out.activeItems.size()) == maxActiveItems) {
            break;
        }
        // A video still being prepared is passed over before it can take one of the few places,
        // even though its status is uploading.
        if (item.status != UploadItemStatus::uploading || UploadPresenter::isPreparingVideo(item)) {
            continue;
        }
        out.activeItems.push_back(Item{item.id, item.kind, item.name,
                                       UploadPresenter::rowStatus(item, false, false, false, false).label,
                                       item.progress});
    }
    return out;
}

std::optional<Summary> summary(const UploadQueueState& state,
                               const std::optional<UploadReviewProgress>& review,
                               const Text::Locale& locale) {
    return summary(state, review, locale, std::chrono::system_clock::now(), Text::TimeZone::current());
}

std::string spokenSummary(const Summary& summary) {
    using Mode = UploadPresenter::Bar::Mode;
    if (summary.bar.mode == Mode::value || summary.bar.mode == Mode::muted) {
        return summary.headline + ", " + std::to_string(summary.bar.value) + " percent";
    }
    return summary.line;
}

std::string itemLine(const Item& item) {
    return item.name + " — " + item.status;
}

// Infers the cut-out from the screen's shape and the space above its work area. The height is
// tested before the division that needs it. A 1512 by 982 screen gives about 1.54 and passes with
// an inset of 32; 1440 by 900 gives 1.6 and fails.
bool hasCutout(const Display& display) {
    const Rect& bounds = display.bounds;
    return display.isInternal && display.detected && display.rotation == 0 && bounds.height > 0 &&
           bounds.width / bounds.height < Geometry::maxAspectRatio &&
           display.workArea.y - bounds.y >= Geometry::minTopInset;
}

Metrics metrics(const Display& display) {
    Metrics out;
    out.topInset =
        std::clamp(display.workArea.y - display.bounds.y, Geometry::minTopInset, Geometry::maxTopInset);
    // An inset of 32 gives 184.96, rounded to 185. The island is then 185 + 208 = 393 wide, 36
    // high collapsed and 216 expanded.
    out.cutoutWidth = std::clamp(roundHalfUp(out.topInset * Geometry::cutoutWidthPerInset),
                                 Geometry::minCutoutWidth, Geometry::maxCutoutWidth);
    out.islandWidth = out.cutoutWidth + 2 * Geometry::sideWing;
    out.collapsedHeight = out.topInset + Geometry::collapsedExtraHeight;
    out.expandedHeight = out.topInset + Geometry::collapsedExtraHeight + Geometry::expandedExtraHeight;
    return out;
}

Rect frame(const Metrics& metrics, Viewport viewport, const Display& display) {
    const bool expanded = viewport == Viewport::expanded;
    const double margin = expanded ? Geometry::expandedMargin : 0;
    Rect out;
    // The margin counts twice across but once in the height, since the top edge stays flush with
    // the screen's. The width never exceeds the display's, so the offset below is not negative.
    out.width = std::min(display.bounds.width, metrics.islandWidth + 2 * margin);
    out.height = margin + (expanded ? metrics.expandedHeight : metrics.collapsedHeight);
    // On a 1512 wide display an island of 393 starts at 560 collapsed. Expanded, the frame is 473
    // wide and starts at 520, so the island inside its margin of 40 stays at 560.
    out.x = display.bounds.x + roundHalfUp((display.bounds.width - out.width) / 2);
    out.y = display.bounds.y;
    return out;
}

} // namespace korvane::UploadIslandModel
