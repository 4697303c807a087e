/*
 * Fills the page for each queue view in which files are being sent, checked or held back:
 * connecting, uploading, finishing, pausing, paused, interrupted videos and signed out.
 * buildSendingPage picks one builder by context.view, and that builder writes headline, detail,
 * bar and buttons straight into the caller's page. Fields a builder doesn't set keep the value
 * they came with, so the page should arrive fresh. The counts, percentage and the pause and resume
 * actions come ready-made in the context.
 */
#include "KorvaneUploadText/UploadNoteText.h"
#include "KorvaneUploadText/UploadPageBuilders.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "KorvaneUploadText/UploadText.h"

#include <cmath>

namespace korvane::UploadPresenter::detail {

namespace {

// Never negative: with a total of 100 and 120 transferred the difference is -20, and 0 is
// returned, so no text speaks of a negative amount to go.
std::int64_t bytesToGo(const UploadQueueState& state) {
    const std::int64_t left = state.totalBytes - state.transferredBytes;
    return left < 0 ? 0 : left;
}

void connecting(const PageContext& context, Presentation& page) {
    page.headline = page.short_ = "Starting upload\u2026";
    page.glyph = Glyph::spinner;
    page.detail = countNoun(context.summary.files - context.summary.uploaded, "file", context.locale()) +
                  " \u00b7 " + UploadText::bytes(bytesToGo(context.state));
    page.bar = Bar{.mode = Bar::Mode::indeterminate};
    page.primary = context.pause;
}

// The detail line is built from parts in a fixed order: check of added files, file count, bytes,
// what is happening now, files needing attention. At most one part tells what is happening now,
// chosen by the chain below.
void uploading(const PageContext& context, Presentation& page) {
    const UploadQueueState& state = context.state;
    const UploadSummary& summary = context.summary;
    std::vector<std::string> parts;
    bool checkFailedNote = false;
    // A running check hides the failure of a previous one. checkFailedNote then stays false, which
    // also keeps the "Check Again" button and the failure details off the page.
    if (state.reviewing) {
        parts.push_back(addedCheckLine(context.review, context.locale()));
    } else if (state.blocked && state.blocked->reason == UploadBlockReason::checkFailed) {
        parts.emplace_back("Couldn\u2019t check added files");
        checkFailedNote = true;
    }
    parts.push_back(number(summary.uploaded, context.locale()) + " of " +
                    countNoun(summary.files, "file", context.locale()));
    // The total is formatted first because the transferred amount is worded against it.
    const std::string total = UploadText::bytes(state.totalBytes);
    parts.push_back(dropSharedUnit(UploadText::bytes(state.transferredBytes), total) + " of " + total);
    const UploadItem* video = sendingVideo(state);
    // A video being prepared is named only when it is the sole item uploading. With others in
    // flight the line goes on to the stall note or the time left, which describe the queue as a
    // whole.
    if (video &&
        (video->stage == UploadItemStage::probing || video->stage == UploadItemStage::extractingAudio) &&
        summary.uploading == 1) {
        parts.push_back("preparing " + quotedName(video->name, 24));
    } else if (state.sendingStalled) {
        // Nothing moves: no time left can be told, and the wait is the server's.
        parts.push_back(uploadNoteText(UploadNote{.kind = UploadNoteKind::waitingForServer}));
    } else if (state.etaSeconds && *state.etaSeconds != 0) {
        parts.push_back(UploadText::eta(static_cast<double>(*state.etaSeconds)));
    }
    if (summary.attention > 0) {
        parts.push_back(number(summary.attention, context.locale()) + " need attention");
    }
    page.detail = joinedParts(parts);
    page.headline = page.short_ = "Uploading \u00b7 " + std::to_string(context.percent) + "%";
    page.bar = rateBar(Bar::Mode::value, context.percent, state);
    // With files needing attention but no bytes to measure them against, no failed portion shows.
    if (summary.attention > 0 && state.totalBytes > 0) {
        // The division is done in floating point; whole numbers would give 0 for any failed part
        // smaller than the total. The share is then rounded half up: 3 failed bytes of 8 make
        // 37.5, the floor is 37, the rest is 0.5, and the tail becomes 38.
        const double share =
            static_cast<double>(summary.failedBytes) / static_cast<double>(state.totalBytes) * 100;
        const double floor = std::floor(share);
        page.bar.tail = static_cast<int>(share - floor >= 0.5 ? floor + 1 : floor);
    }
    page.primary = context.pause;
    const std::vector<UploadItem> videos = interruptedVideos(state);
    // There is one quiet button, and resuming videos cut off by a relaunch wins over checking
    // again. menuRetryAction looks for this resume id on the page and then offers no retry of its
    // own, so changing the id or the condition changes the tray menu too.
    if (state.interruption == UploadInterruption::relaunch && !videos.empty() && !context.blockedAndReady) {
        Action resume =
            button(ActionID::resume,
                   "Resume " + countNoun(static_cast<std::int64_t>(videos.size()), "Video", context.locale()),
                   false);
        resume.title = "Korvane closed while they were uploading. They start over.";
        page.quiet = std::move(resume);
    } else if (checkFailedNote ||
               (!state.reviewing && state.blocked && state.blocked->reason == UploadBlockReason::storage &&
                context.options.storageVisited)) {
        page.quiet = button(ActionID::checkAgain, "Check Again", false);
    }
    // Reading state.blocked is valid here because checkFailedNote is set only where blocked holds
    // a value.
    if (checkFailedNote && state.blocked->detail && !state.blocked->detail->empty()) {
        page.details = state.blocked->detail;
    }
}

// There is nothing left to pause or resume, so no button is set and the bar stands at 100 whatever
// context.percent says.
void finishing(Presentation& page) {
    page.headline = page.short_ = "Finishing up\u2026";
    page.glyph = Glyph::spinner;
    page.detail = "Everything is sent. Checking that each photo arrived in your library.";
    page.bar = Bar{.mode = Bar::Mode::value, .value = 100};
}

// Covers two cases: a pause the user asked for, and a stop that happened while files were still in
// flight. Both explain what is being waited for; the stop adds its own headline, warning tone and
// action, then returns early.
void pausing(const PageContext& context, Presentation& page) {
    const UploadQueueState& state = context.state;
    const UploadItem* video = sendingVideo(state);
    std::string letting;
    if (video) {
        letting = "Letting " + quotedName(video->name, 24) + " finish so it doesn\u2019t start over";
        // When nothing remains, or more was transferred than the size says, the amount is left out
        // and only the name is shown.
        if (video->size - video->transferredBytes >= 1) {
            letting += " \u00b7 " + UploadText::bytes(video->size - video->transferredBytes) + " to go";
        }
    } else {
        const std::string files = countNoun(context.summary.uploading, "file", context.locale());
        letting = context.summary.uploading == 1
                      ? "Letting " + files + " finish so it doesn\u2019t start over."
                      : "Letting " + files + " finish so they don\u2019t start over.";
    }
    std::optional<Action> pauseNow;
    // Stopping at once is offered only where it cuts a video short. In the finalizing stage the
    // button is withheld, and for other files it isn't offered.
    if (video && video->stage != UploadItemStage::finalizing) {
        pauseNow = button(ActionID::pauseNow, "Pause Now", false);
    }
    page.bar = rateBar(Bar::Mode::value, context.percent, state);
    page.quiet = pauseNow;
    if (state.stopped) {
        const UploadStop& stop = *state.stopped;
        const StopHeadline headline = stopHeadline(stop.reason);
        page.glyph = headline.glyph;
        page.headline = page.short_ = headline.headline;
        page.detail = stopDetail(stop.reason, stop.retryingWhenOnline) + " " + letting;
        Action action = stopAction(stop.reason, context.options);
        // With ready files blocked, "Try Again" is dropped and the page gets no primary button
        // from here. Other stop actions, such as getting help or managing passwords, remain.
        if (!(context.blockedAndReady && action.id == ActionID::tryAgain)) {
            page.primary = std::move(action);
        }
        page.details = stop.detail;
        page.tone = Tone::warning;
        page.alert = true;
        return;
    }
    page.headline = page.short_ = "Pausing\u2026";
    page.detail = letting;
    page.tone = Tone::quiet;
    page.glyph = Glyph::pause;
    // The same hold applies to a plain pause: resuming isn't offered while ready files are
    // blocked.
    if (!context.blockedAndReady) {
        page.primary = context.resume;
    }
}

void paused(const PageContext& context, Presentation& page) {
    const UploadSummary& summary = context.summary;
    const std::string base = number(summary.uploaded, context.locale()) + " of " +
                             number(summary.files, context.locale()) + " uploaded \u00b7 " +
                             UploadText::bytes(bytesToGo(context.state)) + " to go.";
    // The check of added files takes precedence over the ready count, so the sentence about what
    // starts on resume appears only once the check is over.
    if (context.state.reviewing) {
        page.detail = addedCheckLine(context.review, context.locale()) + " \u00b7 " + base;
    } else if (summary.ready == 0) {
        page.detail = base + " The rest wait here, even if you quit.";
    } else {
        const std::string added = countNoun(summary.ready, "added file", context.locale());
        page.detail = base + " " + added +
                      (summary.ready == 1 ? " starts when you resume." : " start when you resume.");
    }
    page.headline = page.short_ = "Paused";
    page.tone = Tone::quiet;
    page.glyph = Glyph::pause;
    page.bar = rateBar(Bar::Mode::muted, context.percent, context.state);
    page.primary = context.resume;
}

void videosWaiting(const PageContext& context, Presentation& page) {
    const std::vector<UploadItem> videos = interruptedVideos(context.state);
    const auto count = static_cast<std::int64_t>(videos.size());
    const std::string noun = countNoun(count, "video", context.locale());
    // Adds up full sizes and ignores what was already sent, because these videos start over:
    // videos of 3 GB and 2 GB count as 5 GB even if one was half done.
    std::int64_t size = 0;
    for (const UploadItem& video : videos) {
        size += video.size;
    }
    // Headline and short text differ here: "2 videos are waiting" on the page, "2 videos waiting"
    // on compact surfaces, which read short_.
    page.headline = noun + (count == 1 ? " is waiting" : " are waiting");
    page.short_ = noun + " waiting";
    page.detail =
        (count == 1
             ? "Korvane closed while it was uploading. It starts over from the beginning \u00b7 "
             : "Korvane closed while they were uploading. They start over from the beginning \u00b7 ") +
        UploadText::bytes(size);
    page.tone = Tone::quiet;
    page.glyph = Glyph::pause;
    page.bar = rateBar(Bar::Mode::muted, context.percent, context.state);
    page.primary = context.resume;
}

void signedOut(const PageContext& context, Presentation& page) {
    // Counts every file not yet uploaded, not just the ones cut off, so failed files are among
    // those waiting.
    const int waiting = context.summary.files - context.summary.uploaded;
    std::string detail;
    if (context.state.reviewing) {
        detail = addedCheckLine(context.review, context.locale()) + " \u00b7 ";
    }
    detail += countNoun(waiting, "file", context.locale());
    detail += waiting == 1 ? " is waiting. Files that were mid-upload start over."
                           : " are waiting. Files that were mid-upload start over.";
    page.detail = std::move(detail);
    page.headline = "Paused when you signed out";
    page.short_ = "Paused";
    page.tone = Tone::quiet;
    page.glyph = Glyph::pause;
    page.bar = rateBar(Bar::Mode::muted, context.percent, context.state);
    page.primary = context.resume;
}

} // namespace

// Views without a case leave the page untouched.
void buildSendingPage(const PageContext& context, Presentation& page) {
    switch (context.view) {
    case UploadQueueView::connecting:
        connecting(context, page);
        break;
    case UploadQueueView::uploading:
        uploading(context, page);
        break;
    case UploadQueueView::finishing:
        finishing(page);
        break;
    case UploadQueueView::pausing:
        pausing(context, page);
        break;
    case UploadQueueView::paused:
        paused(context, page);
        break;
    case UploadQueueView::videosWaiting:
        videosWaiting(context, page);
        break;
    case UploadQueueView::signedOut:
        signedOut(context, page);
        break;
    default:
        break;
    }
}

} // namespace korvane::UploadPresenter::detail
