/*
 * Turns one upload item into the label, icon, tone, tip, cause and action of its row. rowStatus
 * lets a missing file override whatever status the item has, then picks the row by status; a
 * skipped item leaves the switch and is worded at the end, with skipNote as its tip. Failed,
 * cancelled and interrupted rows get their action from retryAction, while an unconfirmed success
 * builds its own. The result depends on the arguments alone, and nothing is kept between calls.
 */
#include "KorvaneUploadText/UploadRowStatus.h"

#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"
#include "KorvaneUploadText/UploadText.h"
#include "Text/Text.h"

namespace korvane::UploadPresenter {

namespace {

// The test for earlier comes first on purpose: an earlier item keeps its offer even while the
// queue is holding. With holding and earlier both true the result is "Upload Again"; with holding
// alone there is no action at all.
std::optional<RowAction> retryAction(bool holding, bool earlier) {
    if (earlier) {
        return RowAction{RowActionID::uploadAgain, "Upload Again"};
    }
    if (holding) {
        return std::nullopt;
    }
    return RowAction{RowActionID::retry, "Retry"};
}

RowStatus row(std::string label, RowIcon icon, StatusTone tone) {
    RowStatus status;
    status.label = std::move(label);
    status.icon = icon;
    status.tone = tone;
    return status;
}

// Keeps the label, the bar icon and the progress value in step: 42 gives "42%" and progress 42. No
// other row sets progress, so its presence tells a view that a percentage is showing.
RowStatus percentRow(int progress) {
    RowStatus status = row(std::to_string(progress) + "%", RowIcon::bar, StatusTone::accent);
    status.progress = progress;
    return status;
}

} // namespace

// The stage counts only while the status is uploading, so a stage left on an item in another
// status doesn't make it a preparing one.
bool isPreparingVideo(const UploadItem& item) {
    return item.kind == UploadMediaKind::video && item.status == UploadItemStatus::uploading &&
           (item.stage == UploadItemStage::probing || item.stage == UploadItemStage::extractingAudio);
}

std::string missingFileMessage(std::string_view name) {
    return quotedName(name, 40) + " is no longer on the card or disk.";
}

// Callers need not check for a reason first: an item without one gets the same sentence as an
// unreadable file.
std::string skipNote(const UploadItem& item) {
    if (!item.skipReason) {
        return "The file couldn\u2019t be read";
    }
    switch (*item.skipReason) {
    case UploadSkipReason::duplicate:
        if (item.kind == UploadMediaKind::video) {
            return "Same name and size as a video in your library";
        }
        // Two kinds of photo duplicate share one skip reason and differ only in the error text. It
        // is lowercased before the search, so the phrase here must stay in lower case to match.
        // Videos have returned by now, so their error text plays no part.
        if (item.error && Text::lowercased(*item.error).find("uploaded from this") != std::string::npos) {
            return "Uploaded from this computer before";
        }
        return "Same name and capture time as a photo in your library";
    case UploadSkipReason::queued:
        return "Already added to this upload";
    case UploadSkipReason::unsupported:
        return "Korvane doesn\u2019t accept this file type";
    case UploadSkipReason::tooLarge:
        return "Larger than the 100 GB upload limit";
    case UploadSkipReason::hidden:
        return "Korvane doesn\u2019t upload files in hidden folders";
    case UploadSkipReason::unreadable:
        break;
    }
    return "The file couldn\u2019t be read";
}

RowStatus rowStatus(const UploadItem& item, bool complete, bool earlier, bool onHold, bool holding) {
    // This has to precede the switch. A cancelled or interrupted item whose file is missing also
    // reads "Failed", and it gets no action, because the file must be back before a retry can
    // work.
    if (errorCause(item) == ErrorCause::missing) {
        RowStatus status = row("Failed", RowIcon::alert, StatusTone::warning);
        std::string sentence(friendlyText(ErrorCause::missing).text);
        // Retrying an earlier file means uploading it again, so its sentence says so.
        constexpr std::string_view retryEnding = "then retry";
        // The ending is swapped only when the sentence really closes with it; if the wording in
        // friendlyText changes, the sentence passes through as it is.
        if (earlier && sentence.ends_with(retryEnding)) {
            sentence.replace(sentence.size() - retryEnding.size(), retryEnding.size(), "then upload again");
        }
        status.cause = std::move(sentence);
        return status;
    }
    const bool video = item.kind == UploadMediaKind::video;
    switch (item.status) {
    case UploadItemStatus::ready:
        // Only ready items show the storage hold; queued ones keep "Waiting" even when onHold is
        // true.
        if (onHold) {
            RowStatus status = row("On hold", RowIcon::pauseCircle, StatusTone::warning);
            status.tip = "Not enough storage";
            return status;
        }
        return row("Ready", RowIcon::circle, StatusTone::muted);
    case UploadItemStatus::queued: {
        RowStatus status = row("Waiting", RowIcon::clock, StatusTone::muted);
        if (video) {
            status.tip = "Videos upload one at a time.";
        }
        return status;
    }
    case UploadItemStatus::uploading:
        if (video) {
            if (isPreparingVideo(item)) {
                RowStatus status = row("Preparing\u2026", RowIcon::spinner, StatusTone::accent);
                status.tip = "Reading the video and its audio before sending. This reads the whole clip.";
                return status;
            }
            // For a video the stage decides when it is finishing, not the percentage, so a video
            // at 99 still shows "99%" until its stage is finalizing.
            if (item.stage == UploadItemStage::finalizing) {
                return row("Finishing\u2026", RowIcon::spinner, StatusTone::accent);
            }
            RowStatus status = percentRow(item.progress);
            status.tip = "Large videos report progress in steps.";
            return status;
        }
        // Other files are taken as finishing from 99 on: 98 shows "98%", while 99 and 100 show the
        // spinner.
        if (item.progress >= 99) {
            return row("Finishing\u2026", RowIcon::spinner, StatusTone::accent);
        }
        return percentRow(item.progress);
    case UploadItemStatus::success: {
        // While the batch is still running an unconfirmed photo reads "Uploaded", as its
        // confirmation may yet come. Videos never take this branch.
        if (!video && item.unconfirmed && complete) {
            RowStatus status = row("Not confirmed", RowIcon::alert, StatusTone::warning);
            status.cause = "Sent, but not in your library yet";
            // The action is withheld in one case: a current item while the queue is holding. This
            // matches when retryAction returns nothing, but the offer here is a new upload even
            // for a current item, since the file was already sent.
            if (!(holding && !earlier)) {
                status.action = RowAction{RowActionID::uploadAgain, "Upload Again"};
            }
            return status;
        }
        RowStatus status = row("Uploaded", RowIcon::check, StatusTone::accent);
        // The row stays "Uploaded" with its check mark; the missing confirmation is told only in
        // the tip, and only once the batch is complete.
        if (item.ack == UploadAck::transfer && complete) {
            status.tip = "Not checked: Korvane couldn\u2019t confirm it\u2019s in your library";
        }
        return status;
    }
    case UploadItemStatus::failed: {
        RowStatus status = row("Failed", RowIcon::alert, StatusTone::warning);
        // A failure with no recognised cause falls back to the general text, so a failed row still
        // gets a cause.
        status.cause = std::string(friendlyText(errorCause(item).value_or(ErrorCause::other)).text);
        status.action = retryAction(holding, earlier);
        return status;
    }
    case UploadItemStatus::cancelled: {
        RowStatus status = row("Cancelled", RowIcon::slash, StatusTone::muted);
        status.action = retryAction(holding, earlier);
        return status;
    }
    case UploadItemStatus::interrupted: {
        RowStatus status = row("Interrupted", RowIcon::pauseCircle, StatusTone::warning);
        // Without a text of its own an interruption is the app closing mid-transfer.
        const ErrorCause cause = item.error && !item.error->empty()
                                     ? errorCause(item).value_or(ErrorCause::other)
                                     : ErrorCause::closed;
        status.cause = std::string(friendlyText(cause).text);
        status.action = retryAction(holding, earlier);
        return status;
    }
    case UploadItemStatus::skipped:
        break;
    }
    RowStatus status;
    // An empty skipReason equals neither value, so such an item ends up under "Can't upload", in
    // line with the fallback sentence of skipNote.
    if (item.skipReason == UploadSkipReason::queued) {
        status = row("Already in this upload", RowIcon::copy, StatusTone::muted);
    } else if (item.skipReason == UploadSkipReason::duplicate) {
        status = row("Already in Korvane", RowIcon::check, StatusTone::muted);
    } else {
        status = row("Can\u2019t upload", RowIcon::slash, StatusTone::muted);
    }
    status.tip = skipNote(item);
    return status;
}

} // namespace korvane::UploadPresenter
