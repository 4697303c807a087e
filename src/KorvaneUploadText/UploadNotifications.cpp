/*
 * Turns a snapshot of the upload queue into notifications, the sidebar badge and the prompts for
 * stopping, signing out and quitting. Nothing is kept between calls: counts come from
 * UploadSummary, the current page from uploadQueueView, and the texts are built from those. An
 * empty optional means there is nothing to post or ask, so callers must check before showing a
 * result. Notifications and the badge share the wording for files needing attention, and a
 * problem's badge takes its label from the page that present composes.
 */
#include "KorvaneUploadText/UploadNotifications.h"

#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterPredicates.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>

namespace korvane::UploadPresenter {

namespace {

// Reached both from the nothingNew event and from a finished batch that only met files already
// known, so the two read alike.
std::optional<Notification> nothingNewNotification(const std::string& name, const UploadSummary& summary,
                                                   const Text::Locale& locale) {
    // Both kinds of repeat are added up: 3 duplicates and 2 already in the upload give a count of
    // 5. Only when there are no repeats at all does notUploaded supply the number.
    const int repeated = summary.duplicates + summary.alreadyInUpload;
    const int files = repeated == 0 ? summary.notUploaded : repeated;
    return Notification{"Nothing new on " + name,
                        "All " + countNoun(files, "file", locale) + " are already in Korvane."};
}

// Serves the notification title and the badge label. The verb follows the count: 1 takes "needs",
// anything else "need".
std::string attentionFiles(int attention, const Text::Locale& locale) {
    return countNoun(attention, "file", locale) + (attention == 1 ? " needs attention" : " need attention");
}

} // namespace

std::optional<Notification> notification(UploadNotificationEvent event, const UploadQueueState& state,
                                         const Text::Locale& locale) {
    const std::string name = state.label.value_or("Your upload");
    const UploadSummary summary(state);
    switch (event) {
    case UploadNotificationEvent::finished:
        // Files needing attention are tested before successes, so a partly failed batch is never
        // announced as simply being in Korvane. With 10 files, 7 uploaded and 2 needing attention,
        // the title carries the 2 and the body says 7 of 10.
        if (summary.attention > 0) {
            const std::string title = name + ": " + attentionFiles(summary.attention, locale);
            if (summary.uploaded == 0) {
                return Notification{title, "None were uploaded. Open Korvane to retry."};
            }
            return Notification{title, number(summary.uploaded, locale) + " of " +
                                           countNoun(summary.files, "file", locale) +
                                           " uploaded. Open Korvane to retry the rest."};
        }
        if (summary.uploaded > 0) {
            std::string body = countNoun(summary.uploaded, "file", locale) + " uploaded";
            if (summary.duplicates != 0) {
                body += " \u00b7 " + number(summary.duplicates, locale) +
                        (summary.duplicates == 1 ? " was already there" : " were already there");
            }
            return Notification{name + " is in Korvane", std::move(body)};
        }
        // One cancelled file is enough to skip this message, because its "All" would no longer
        // hold. Such a batch, with nothing uploaded and nothing needing attention, posts no
        // notification.
        if (summary.cancelled == 0 && summary.duplicates + summary.alreadyInUpload > 0) {
            return nothingNewNotification(name, summary, locale);
        }
        return std::nullopt;
    case UploadNotificationEvent::nothingNew:
        return nothingNewNotification(name, summary, locale);
    case UploadNotificationEvent::needsDecision:
        return Notification{name + " is ready to upload",
                            countNoun(summary.ready, "file", locale) + " \u00b7 " +
                                UploadText::bytes(summary.readyBytes) + ". Open Korvane to start."};
    case UploadNotificationEvent::blocked:
        if (state.blocked && state.blocked->reason == UploadBlockReason::storage) {
            // The block may come without figures: the need then falls back to the size of the
            // ready files, and the free space to 0.
            const std::int64_t needed = state.blocked->neededBytes.value_or(summary.readyBytes);
            const std::int64_t available = state.blocked->availableBytes.value_or(0);
            return Notification{"Not enough storage for " + name,
                                "It needs " + UploadText::bytes(needed) + "; you have " +
                                    UploadText::bytes(available) + " free."};
        }
        // Covers every other block reason, and also a state that carries no block.
        return Notification{"Couldn\u2019t check your library", "Open Korvane to check again."};
    case UploadNotificationEvent::stopped:
        // The only case that leaves the switch; the code below it therefore deals with stopped
        // uploads alone.
        break;
    }
    // The event and the state are separate arguments, so the state may hold no stop; without one
    // there is no reason to word.
    if (!state.stopped) {
        return std::nullopt;
    }
    if (state.stopped->reason == UploadStopReason::network) {
        // Everything not yet uploaded counts as waiting: 10 files with 7 uploaded leave 3. The
        // clamp keeps a negative number out of the text.
        const int waiting = std::max(0, summary.files - summary.uploaded);
        // The full stop is added on return, since the clause about being back online may still
        // follow.
        std::string body = "Can\u2019t reach Korvane. " + countNoun(waiting, "file", locale) +
                           (waiting == 1 ? " is waiting" : " are waiting");
        if (state.stopped->retryingWhenOnline) {
            body += " and continue when you\u2019re back online";
        }
        return Notification{"Upload stopped", body + "."};
    }
    return Notification{"Upload stopped",
                        stopHeadline(state.stopped->reason).headline + ". Open Korvane to see why."};
}

SidebarBadge sidebarBadge(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                          bool onUploadsScreen, const Text::Locale& locale,
                          std::chrono::system_clock::time_point now, const Text::TimeZone& timeZone) {
    const UploadQueueView page = uploadQueueView(state);
    const int percentDone = percent(state);
    // A lambda, so that the whole page is composed only for the views that show a problem; the
    // other badges do without it.
    const auto problem = [&] {
        const PresentOptions options{.now = now, .locale = locale, .timeZone = timeZone};
        return SidebarBadge{SidebarBadge::Count{"!", present(state, review, options).headline}};
    };
    const auto uploadingRing = [&] {
        return SidebarBadge{SidebarBadge::Ring{percentDone, !onUploadsScreen, false,
                                               "Uploading, " + std::to_string(percentDone) + " percent"}};
    };
    switch (page) {
    case UploadQueueView::checking:
        return {SidebarBadge::Spinner{"Checking files"}};
    case UploadQueueView::ready:
        return {SidebarBadge::Dot{DotTone::accent, "Ready to upload"}};
    case UploadQueueView::connecting:
        return {SidebarBadge::Spinner{"Starting upload"}};
    case UploadQueueView::uploading:
        return uploadingRing();
    case UploadQueueView::finishing:
        return {SidebarBadge::Ring{percentDone, !onUploadsScreen, false, "Finishing up"}};
    case UploadQueueView::pausing:
        // A stop recorded while the upload is still pausing takes precedence over its progress.
        return state.stopped ? problem() : uploadingRing();
    case UploadQueueView::paused:
    case UploadQueueView::videosWaiting:
    case UploadQueueView::signedOut:
        // The ring keeps its progress but is muted and hides the percent on every screen, whatever
        // onUploadsScreen says.
        return {SidebarBadge::Ring{percentDone, false, true, "Paused"}};
    case UploadQueueView::blockedStorage:
    case UploadQueueView::blockedCheck:
    case UploadQueueView::stopped:
        return problem();
    case UploadQueueView::doneIssues: {
        const int attention = UploadSummary(state).attention;
        return {SidebarBadge::Count{number(attention, locale), attentionFiles(attention, locale)}};
    }
    case UploadQueueView::empty:
    case UploadQueueView::nothingNew:
    case UploadQueueView::done:
        // Only these views go on to the earlier uploads; a batch in any other view has already
        // returned its own badge.
        break;
    }
    // One earlier group with attention above 0 is enough, as the dot shows no count.
    for (const UploadHistoryGroup& group : state.earlier) {
        if (group.attention > 0) {
            return {SidebarBadge::Dot{DotTone::warning, "Earlier uploads have files that need attention"}};
        }
    }
    return {SidebarBadge::None{}};
}

SidebarBadge sidebarBadge(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                          bool onUploadsScreen, const Text::Locale& locale) {
    return sidebarBadge(state, review, onUploadsScreen, locale, std::chrono::system_clock::now(),
                        Text::TimeZone::current());
}

std::optional<PauseNowPrompt> pauseNowPrompt(const UploadQueueState& state) {
    const UploadItem* video = sendingVideo(state);
    // A finalizing video gets no prompt, just like no video at all. The null test must come first,
    // as the stage is read through the pointer.
    if (!video || video->stage == UploadItemStage::finalizing) {
        return std::nullopt;
    }
    PauseNowPrompt prompt;
    prompt.message = "Stop " + quotedName(video->name, 24) + " now?";
    // Left out while no byte has gone, to avoid offering "0 of" a size. The sentence ends in a
    // space because the next one is appended to it.
    if (video->transferredBytes >= 1) {
        prompt.detail = UploadText::bytes(video->transferredBytes) + " of " + UploadText::bytes(video->size) +
                        " is sent. ";
    }
    prompt.detail += "It will upload again from the beginning when you resume.";
    prompt.confirm = "Stop Now";
    prompt.cancel = "Cancel";
    return prompt;
}

std::optional<std::string> pauseNote(const UploadQueueState& state) {
    // Finishing is tested on its own, next to isSending, so that the note also appears while an
    // upload is being confirmed.
    if (isSending(state) || state.reviewing || uploadQueueView(state) == UploadQueueView::finishing) {
        return "Uploads pause. Files that were mid-upload start over when you resume.";
    }
    return std::nullopt;
}

std::optional<QuitPrompt> quitPrompt(const UploadQueueState& state, const Text::Locale& locale) {
    const bool finishing = uploadQueueView(state) == UploadQueueView::finishing;
    const UploadSummary summary(state);
    // Comes before the reviewing test: when files are being sent and checked at once, the question
    // is about the sending.
    if (isSending(state) || finishing) {
        QuitPrompt prompt;
        if (finishing) {
            prompt.message = "Quit Korvane? It\u2019s still confirming your upload.";
        } else {
            const int remaining = std::max(0, summary.files - summary.uploaded);
            prompt.message = "Quit Korvane? " + countNoun(remaining, "file", locale) +
                             (remaining == 1 ? " hasn\u2019t uploaded yet." : " haven\u2019t uploaded yet.");
        }
        prompt.detail =
            "Uploaded files are safe. When you reopen Korvane on this computer, photos continue on their "
            "own and videos wait for Resume. Files that were mid-upload start over.";
        // Adds the video's own loss to the general warning, and only once at least one byte was
        // sent.
        if (const UploadItem* video = sendingVideo(state); video && video->transferredBytes >= 1) {
            prompt.detail += " " + quotedName(video->name, 24) + " has " +
                             UploadText::bytes(video->transferredBytes) + " of " +
                             UploadText::bytes(video->size) + " sent and will start over.";
        }
        prompt.keep = "Keep Uploading";
        prompt.quit = "Quit Korvane";
        return prompt;
    }
    if (state.reviewing) {
        QuitPrompt prompt;
        prompt.message = "Quit Korvane? It\u2019s still checking " + state.label.value_or("your files") + ".";
        // The first wording promises that uploaded files are safe, so it needs at least one; with
        // none, the text says that nothing has been uploaded.
        prompt.detail = summary.uploaded > 0
                            ? "Uploaded files are safe. You\u2019ll need to add the files being "
                              "checked again."
                            : "Nothing has been uploaded yet. You\u2019ll need to add them again.";
        prompt.keep = "Keep Checking";
        prompt.quit = "Quit Korvane";
        return prompt;
    }
    return std::nullopt;
}

// The detail stays empty, and the keep button reads "Cancel" because no work is left to keep
// going.
QuitPrompt quitPromptAfterUploads() {
    QuitPrompt prompt;
    prompt.message = "Quit Korvane? Your uploads have finished.";
    prompt.keep = "Cancel";
    prompt.quit = "Quit Korvane";
    return prompt;
}

std::optional<QuitPrompt> quitPrompt(const std::optional<UploadQueueState>& state,
                                     const Text::Locale& locale) {
    if (!state) {
        return std::nullopt;
    }
    // Dereferencing picks the overload for a plain state, so this does not call itself.
    return quitPrompt(*state, locale);
}

} // namespace korvane::UploadPresenter
