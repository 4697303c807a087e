/*
 * Turns a queue state, the optional review progress and the options into one Presentation. The
 * entry point gathers the derived facts and shared buttons in a context, fills the fields common
 * to all views, then hands both to the builder for the current view, which writes the rest into
 * the same page. The remaining functions supply pieces for that work: titles, bars, review lines,
 * sizes and the latest finish.
 */
#include "KorvaneUploadText/UploadPresenter.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadPageBuilders.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>
#include <cmath>

namespace korvane::UploadPresenter {

namespace detail {

// The button starts enabled and without a title, so its help tag comes from the shortcut if there
// is one. A caller that needs more sets the fields on the result, as the checking page does for
// its disabled start button.
Action button(ActionID id, std::string label, bool accent, std::optional<std::string_view> shortcut) {
    Action action;
    action.id = id;
    action.label = std::move(label);
    action.accent = accent;
    if (shortcut) {
        action.shortcut = std::string(*shortcut);
    }
    return action;
}

std::string joinedParts(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        // The separator depends on text already written, not on the position in the list, so the
        // first part gets none in front: "3 photos" and "2 in hidden folders" become "3 photos · 2
        // in hidden folders".
        if (!text.empty()) {
            text += " \u00b7 ";
        }
        text += part;
    }
    return text;
}

void addCountPart(std::vector<std::string>& parts, std::int64_t count, std::string_view words,
                  const Text::Locale& locale) {
    // A zero or negative count adds no part at all, which also spares the line a stray separator.
    // The words must bring their own leading space.
    if (count > 0) {
        parts.push_back(number(count, locale) + std::string(words));
    }
}

} // namespace detail

Presentation present(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                     const PresentOptions& options) {
    // Designated initialisers have to follow the order in which PageContext declares its fields,
    // so reordering either side means changing both.
    const detail::PageContext context{
        .state = state,
        .review = review,
        .options = options,
        .view = uploadQueueView(state),
        .summary = UploadSummary(state),
        .percent = percent(state),
        .blockedAndReady = hasBlockedReady(state),
        .pause = detail::button(ActionID::pause, "Pause", false, Shortcuts::pauseResume),
        .resume = detail::button(ActionID::resume, "Resume", true, Shortcuts::pauseResume),
        .viewLibrary = detail::button(ActionID::viewLibrary, "View in Library", false),
        .discard = detail::button(ActionID::discard, "Don\u2019t Upload", false),
    };
    Presentation page;
    page.view = context.view;
    // A starting value that a builder may replace: the empty page writes its own eyebrow, while
    // the checking, ready and nothing-new pages keep this one.
    page.eyebrow = batchTitle(state, options);
    page.percent = context.percent;
    page.attention = context.summary.attention;
    // With no default label, a view that lacks a case would return with just the fields set above,
    // and compilers that check enum switches can report it.
    switch (context.view) {
    case UploadQueueView::empty:
    case UploadQueueView::checking:
    case UploadQueueView::ready:
    case UploadQueueView::nothingNew:
        detail::buildReviewPage(context, page);
        break;
    case UploadQueueView::connecting:
    case UploadQueueView::uploading:
    case UploadQueueView::finishing:
    case UploadQueueView::pausing:
    case UploadQueueView::paused:
    case UploadQueueView::videosWaiting:
    case UploadQueueView::signedOut:
        detail::buildSendingPage(context, page);
        break;
    case UploadQueueView::blockedStorage:
    case UploadQueueView::blockedCheck:
        detail::buildBlockedPage(context, page);
        break;
    case UploadQueueView::done:
    case UploadQueueView::doneIssues:
        detail::buildDonePage(context, page);
        break;
    case UploadQueueView::stopped:
        detail::buildStoppedPage(context, page);
        break;
    }
    return page;
}

std::string batchTitle(const UploadQueueState& state, const PresentOptions& options) {
    std::string title = state.label.value_or("This upload");
    if (state.startedAt) {
        if (const auto started = parseISO8601Date(*state.startedAt)) {
            title += " \u00b7 ";
            title += UploadText::day(*started, options.now, options.timeZone);
            title += ' ';
            title += UploadText::time(*started, options.timeZone);
        }
    }
    return title;
}

Bar rateBar(Bar::Mode mode, int value, const UploadQueueState& state) {
    Bar bar;
    bar.mode = mode;
    bar.value = value;
    // Without a positive rate the title stays absent, so the bar does not claim a speed of zero.
    if (state.bytesPerSecond > 0) {
        bar.title = UploadText::bytes(state.bytesPerSecond) + "/s";
    }
    return bar;
}

ReviewLine reviewLine(const std::optional<UploadReviewProgress>& review, const Text::Locale& locale) {
    ReviewLine line;
    // Indeterminate holds for both early returns below, where there is no total to measure
    // against; the mode becomes a value once a fraction is computed.
    line.bar.mode = Bar::Mode::indeterminate;
    if (!review) {
        line.detail = "Looking for photos and videos\u2026";
        return line;
    }
    if (review->stage == UploadReviewStage::scanning) {
        line.detail = "Looking for photos and videos\u2026";
        if (review->completed > 0) {
            line.detail += " " + number(review->completed, locale) + " found";
        }
        return line;
    }
    const std::int64_t total = review->total.value_or(0);
    // Capping at the total keeps the fraction from passing 1 and the bar from leaving its share. A
    // missing total counts as 0, so the count is capped to 0 with it.
    const std::int64_t done = std::min<std::int64_t>(review->completed, total);
    const std::string progress =
        number(done, locale) + " of " + number(total, locale) + ". Nothing is uploaded until this finishes.";
    // A total of 0 is kept out of the division because 0 / 0 is NaN, and converting NaN to int
    // below would be undefined.
    const double fraction = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
    line.bar.mode = Bar::Mode::value;
    if (review->stage == UploadReviewStage::metadata) {
        line.detail = (review->media == UploadMediaKind::video ? "Reading video details \u00b7 "
                                                               : "Reading capture times \u00b7 ") +
                      progress;
        // Reading details covers 0 to 60: 50 of 200 files is 0.25, which gives 15.
        line.bar.value = static_cast<int>(std::floor(fraction * 60));
    } else {
        line.detail = "Comparing with your library \u00b7 " + progress;
        // Comparing starts at 60, where reading details ends, so the bar does not fall back
        // between the two stages: 50 of 200 gives 10 + 60 = 70.
        line.bar.value = static_cast<int>(std::floor(fraction * 40)) + 60;
    }
    return line;
}

std::string addedCheckLine(const std::optional<UploadReviewProgress>& review, const Text::Locale& locale) {
    // A total of 0 is worded like an unknown one, so the line does not read "Checking 0 added
    // files".
    if (!review || !review->total || *review->total == 0) {
        return "Checking added files";
    }
    return "Checking " + countNoun(*review->total, "added file", locale);
}

std::string dropSharedUnit(std::string_view size, std::string_view other) {
    // The unit: a space and one or more capitals A to Z at the very end.
    std::size_t start = size.size();
    while (start > 0 && size[start - 1] >= 'A' && size[start - 1] <= 'Z') {
        --start;
    }
    // The size is returned whole when it ends in no capitals, is nothing but capitals, or has
    // something other than a space before them. Testing start against 0 first keeps the index
    // start - 1 in range.
    if (start == size.size() || start == 0 || size[start - 1] != ' ') {
        return std::string(size);
    }
    // The unit includes its space, so "500 B" does not match "1.2 GB" merely because both end in
    // B. For "1.2 GB" start is 4 and the unit is " GB".
    const std::string_view unit = size.substr(start - 1);
    // The length test must come first: with a shorter other size the unsigned subtraction would
    // wrap and substr would throw.
    if (other.size() >= unit.size() && other.substr(other.size() - unit.size()) == unit) {
        return std::string(size.substr(0, start - 1));
    }
    return std::string(size);
}

std::optional<std::chrono::system_clock::time_point> latestFinish(const UploadQueueState& state) {
    const std::string* latest = nullptr;
    for (const UploadItem& item : state.items) {
        // Finishes are compared as text, which follows time order for ISO 8601 stamps of one
        // layout and offset, so just the winner is parsed. If that one cannot be read the result
        // is none, even when an earlier finish could be.
        if (item.finishedAt && !item.finishedAt->empty() && (!latest || *latest < *item.finishedAt)) {
            latest = &*item.finishedAt;
        }
    }
    if (!latest) {
        return std::nullopt;
    }
    return parseISO8601Date(*latest);
}

} // namespace korvane::UploadPresenter
