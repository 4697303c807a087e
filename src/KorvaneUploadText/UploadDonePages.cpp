/*
 * Fills in the page for a batch that has ended, choosing between a plain result and one with files
 * needing attention. The wording comes from the counts in context.summary, while the finish time
 * and the shared error cause are read from context.state, so both must describe the same queue.
 * Text, glyph, bar and buttons are written into the Presentation handed in, and whatever a branch
 * leaves alone keeps the value it arrived with.
 */
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadPageBuilders.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>
#include <cmath>

namespace korvane::UploadPresenter {

// Gives a cause only when all items that report one agree on it. Storage, nothing, storage gives
// storage; storage followed by a different cause gives an empty result, the same as when no item
// reports a cause. Callers therefore can't tell "mixed" from "none" by the result.
std::optional<ErrorCause> attentionCause(const UploadQueueState& state) {
    std::optional<ErrorCause> shared;
    for (const UploadItem& item : state.items) {
        // errorCause skips finished, cancelled and skipped items and gives nothing for items
        // still on their way whose file is there.
        const std::optional<ErrorCause> cause = errorCause(item);
        if (!cause) {
            continue;
        }
        // The first disagreement settles the answer, so the rest of the queue isn't read.
        if (shared && *shared != *cause) {
            return std::nullopt;
        }
        shared = cause;
    }
    return shared;
}

namespace detail {

namespace {

// Splits on whether anything was uploaded. With at least one upload it builds the success page and
// returns early; otherwise it falls through to the cancelled wording, which sets neither bar nor
// buttons.
void done(const PageContext& context, Presentation& page) {
    const UploadSummary& summary = context.summary;
    const Text::Locale& locale = context.locale();
    const auto finished = latestFinish(context.state);
    // Both branches call this last, so the finish time ends the detail line, and it is left out
    // when no finish time is known.
    const auto addFinished = [&](std::vector<std::string>& parts) {
        if (finished) {
            parts.push_back("finished " + UploadText::time(*finished, context.options.timeZone));
        }
    };
    std::vector<std::string> parts;
    if (summary.uploaded > 0) {
        parts.push_back(countNoun(summary.uploaded, "file", locale) +
                        (summary.uploaded == 1 ? " is in your library" : " are in your library"));
        if (summary.duplicates > 0) {
            parts.push_back(number(summary.duplicates, locale) +
                            (summary.duplicates == 1 ? " was already there" : " were already there"));
        }
        addCountPart(parts, summary.cancelled, " cancelled", locale);
        addCountPart(parts, summary.unchecked, " couldn\u2019t be checked", locale);
        if (summary.unrecorded > 0) {
            parts.push_back(notRecordedSentence(summary.unrecorded, locale));
        }
        addFinished(parts);
        page.detail = joinedParts(parts);
        // The std::string on one side gives both arms of the conditional a common type, and the
        // chained assignment keeps headline and short text identical.
        page.headline = page.short_ =
            summary.unrecorded > 0 ? std::string(notRecordedHeadline) : "Upload complete";
        page.glyph = Glyph::check;
        page.bar = Bar{.mode = Bar::Mode::value, .value = 100};
        page.primary = context.viewLibrary;
        const UploadPreferences& preferences = context.state.preferences;
        // The offer appears only while automatic start is off and hasn't been offered before;
        // either flag alone hides the button.
        if (!preferences.autoStart && !preferences.autoStartOffered) {
            page.quiet = button(ActionID::autoStart, "Start Automatically Next Time", false);
        }
        return;
    }
    parts.emplace_back("Nothing was uploaded");
    addCountPart(parts, summary.cancelled, " cancelled", locale);
    addCountPart(parts, summary.duplicates, " already in Korvane", locale);
    addCountPart(parts, summary.cannotUpload, " can\u2019t be uploaded", locale);
    addFinished(parts);
    page.detail = joinedParts(parts);
    page.headline = page.short_ = "Upload cancelled";
    page.tone = Tone::quiet;
    page.glyph = Glyph::check;
}

// Handles two cases: all files needing attention are merely unconfirmed, which gets its own
// wording and returns early, or there is a mix, which names the shared cause if there is one. The
// bar, tone, glyph and quiet button are set before that split because both cases use them.
void doneIssues(const PageContext& context, Presentation& page) {
    const UploadSummary& summary = context.summary;
    const Text::Locale& locale = context.locale();
    const int attention = summary.attention;
    const int unconfirmed = summary.unconfirmed;
    const std::optional<ErrorCause> cause = attentionCause(context.state);
    page.bar.mode = Bar::Mode::value;
    // Guards the division; with no files the bar keeps the value and tail it came with.
    if (summary.files > 0) {
        // Rounding down keeps the bar below 100 while a file is outstanding: 2 of 3 gives 66 with
        // a tail of 34. For 199 of 200 the value is 99, and the tail is raised from 1 to 2 so that
        // it doesn't vanish.
        page.bar.value = static_cast<int>(
            std::floor(static_cast<double>(summary.uploaded) / static_cast<double>(summary.files) * 100));
        page.bar.tail = std::max(2, 100 - page.bar.value);
    }
    page.tone = Tone::warning;
    page.glyph = Glyph::alert;
    page.quiet = context.viewLibrary;
    // Equality means no other kind of problem is present. With 3 unconfirmed out of 3 needing
    // attention this branch applies; with 3 out of 4 the general wording below does.
    if (unconfirmed >= 1 && unconfirmed == attention) {
        const std::string photos = countNoun(unconfirmed, "photo", locale);
        page.headline = photos + (unconfirmed == 1 ? " wasn\u2019t confirmed" : " weren\u2019t confirmed");
        page.short_ = photos + " not confirmed";
        page.detail = unconfirmed == 1 ? "It was sent but isn\u2019t in your library yet."
                                       : "They were sent but aren\u2019t in your library yet.";
        page.primary = button(ActionID::uploadAgain, "Upload Again", true);
        return;
    }
    page.headline = page.short_ =
        countNoun(attention, "file", locale) + (attention == 1 ? " needs attention" : " need attention");
    std::string detail = summary.uploaded > 0 ? number(summary.uploaded, locale) + " of " +
                                                    countNoun(summary.files, "file", locale) + " uploaded."
                                              : "None were uploaded.";
    // A mixed cause and the catch-all cause both say nothing useful, so the detail then names no
    // cause.
    if (cause && *cause != ErrorCause::other) {
        detail += " ";
        detail += title(*cause);
        detail += " \u2014 they\u2019re listed at the top.";
    } else {
        detail += " They\u2019re listed at the top.";
    }
    page.detail = std::move(detail);
    // An empty optional compares unequal to storage, so mixed causes fall to the retry button.
    // Once storageVisited is set, the button also becomes a retry, even though the cause is still
    // storage.
    if (cause == ErrorCause::storage && unconfirmed == 0 && !context.options.storageVisited) {
        page.primary = button(ActionID::manageStorage, "Manage Storage", true);
    } else {
        page.primary = button(ActionID::retryFailed, "Retry " + countNoun(attention, "File", locale), true,
                              Shortcuts::retry);
    }
}

} // namespace

// Any view other than done gets the page with issues, so the caller has to pick this builder only
// for views of an ended batch.
void buildDonePage(const PageContext& context, Presentation& page) {
    if (context.view == UploadQueueView::done) {
        done(context, page);
    } else {
        doneIssues(context, page);
    }
}

} // namespace detail

} // namespace korvane::UploadPresenter
