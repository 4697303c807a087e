/*
 * Writes the pages shown before sending begins: an empty queue, files being checked, files ready
 * to start, and nothing new to send. The builder at the end picks one function by the context's
 * view, and that function fills in the page it is handed, which already carries the common fields.
 * What a function does not set keeps its earlier or default value, such as the arrow glyph and the
 * accent tone.
 */
#include "KorvaneUploadText/UploadPageBuilders.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadText.h"

namespace korvane::UploadPresenter::detail {

namespace {

// The order of the tests sets the priority: an unconfirmed email hides an inserted card, and a
// card hides the general invitations. Each branch but the last returns, so exactly one page is
// written.
void empty(const PageContext& context, Presentation& page) {
    const Setup& setup = context.options.setup;
    if (setup.unconfirmedEmail) {
        page.eyebrow = "Before your first upload";
        page.headline = "Confirm your email";
        // An address that is present but empty still means the email is unconfirmed; the sentence
        // then leaves the address out.
        page.detail = setup.unconfirmedEmail->empty()
                          ? "Open the link Korvane emailed you, then come back to back up your card."
                          : "Open the link Korvane sent to " + *setup.unconfirmedEmail +
                                ", then come back to back up your card.";
        page.glyph = Glyph::mail;
        page.primary = button(ActionID::checkEmail, "I\u2019ve Confirmed", true);
        page.quiet = button(ActionID::resendEmail, "Resend Email", false);
        page.short_ = "Confirm your email to upload";
        return;
    }
    if (setup.card) {
        // With a card in, a first upload changes just the eyebrow; the rest of the page is the
        // same for everyone.
        page.eyebrow = setup.firstUpload ? "Your first upload" : "New upload";
        page.headline = "Back up " + quotedName(*setup.card, 32);
        page.detail = "Your camera\u2019s card is in. Korvane backs up every photo, RAW file and video on "
                      "it, and skips "
                      "anything already in your library.";
        page.glyph = Glyph::hardDrive;
        page.primary = button(ActionID::backUpCard, "Back Up Card", true);
        page.quiet = button(ActionID::addFolder, "Add Folder\u2026", false, Shortcuts::addFolder);
        page.short_ = "Card ready to back up";
        return;
    }
    // No card is known from here on. Returning users are offered a card or folder, and first-time
    // users are told to insert the card first.
    if (!setup.firstUpload) {
        page.eyebrow = "New upload";
        page.headline = "Back up a card or folder";
        page.detail =
            "Drop it anywhere in this window, or choose it. Korvane skips anything already in your library.";
        page.primary = button(ActionID::addFolder, "Add Folder\u2026", true, Shortcuts::addFolder);
        page.quiet = button(ActionID::addFiles, "Add Files\u2026", false, Shortcuts::addFiles);
        page.short_ = "Ready for your next upload";
        return;
    }
    page.eyebrow = "Your first upload";
    page.headline = "Insert your camera\u2019s memory card";
    page.detail = "Then drop it anywhere in this window, or choose it. Korvane backs up every photo, RAW "
                  "file and video "
                  "on it.";
    // Choosing a card runs the same action and shortcut as adding a folder; only the label differs
    // from the page above.
    page.primary = button(ActionID::addFolder, "Choose Card\u2026", true, Shortcuts::addFolder);
    page.quiet = button(ActionID::addFiles, "Add Files\u2026", false, Shortcuts::addFiles);
    page.short_ = "Ready for your first upload";
}

void checking(const PageContext& context, Presentation& page) {
    // The line is not const because its detail and bar are moved into the page.
    ReviewLine line = reviewLine(context.review, context.locale());
    page.detail = std::move(line.detail);
    page.bar = std::move(line.bar);
    page.headline = "Checking your files";
    page.glyph = Glyph::spinner;
    Action start = button(ActionID::start, "Start Upload", true);
    start.disabled = true;
    // The title becomes the help tag and explains why the button is disabled. Its wording follows
    // the autoStart preference, since with that on the user need not press anything.
    start.title =
        context.state.preferences.autoStart ? "Starts by itself after checking" : "Available after checking";
    page.primary = std::move(start);
    const auto& review = context.review;
    // The count appears just while scanning and once something is found, so 12 files give
    // "Checking · 12 found". In later stages completed counts progress through a total, which
    // "found" would misstate.
    page.short_ = review && review->stage == UploadReviewStage::scanning && review->completed > 0
                      ? "Checking \u00b7 " + number(review->completed, context.locale()) + " found"
                      : "Checking your files";
}

void ready(const PageContext& context, Presentation& page) {
    const UploadSummary& summary = context.summary;
    page.headline = page.short_ = "Ready to upload";
    page.primary = button(ActionID::start, "Start Upload", true, Shortcuts::start);
    page.quiet = context.discard;
    // When duplicates could not be checked, the page warns and returns early, so the parts on
    // duplicates, refused files and free space are left out. The files are counted together here,
    // not split into photos and videos.
    if (context.state.duplicateCheckUnavailable) {
        page.detail = countNoun(summary.ready, "file", context.locale()) + " \u00b7 " +
                      UploadText::bytes(summary.readyBytes) +
                      " \u00b7 Couldn\u2019t check which are already in Korvane";
        page.tone = Tone::warning;
        return;
    }
    std::int64_t photos = 0;
    std::int64_t videos = 0;
    for (const UploadItem& item : context.state.items) {
        if (item.status == UploadItemStatus::ready) {
            // The conditional yields the variable itself, so the increment raises whichever
            // counter was chosen. An item that is not a photo counts as a video.
            ++(item.kind == UploadMediaKind::photo ? photos : videos);
        }
    }
    std::vector<std::string> parts;
    parts.push_back(mediaCount(photos, videos, context.locale()) + " \u00b7 " +
                    UploadText::bytes(summary.readyBytes));
    addCountPart(parts, summary.duplicates, " already in Korvane", context.locale());
    if (summary.cannotUpload > 0) {
        parts.push_back(
            cannotUploadCount(summary.cannotUpload, summary.inHiddenFolders, "", context.locale()));
    }
    // Without storage figures, or with a quota below 1, there is nothing to measure free space
    // against and the part is skipped.
    if (const auto& storage = context.state.storage; storage && storage->quotaBytes >= 1) {
        const std::int64_t remaining = storage->quotaBytes - storage->usedBytes - summary.readyBytes;
        // Free space is mentioned when under a tenth of the quota would remain. With a quota of
        // 100 GB and 85 GB used, 8 GB ready leaves 7 GB and adds the part; 3 GB ready leaves 12 GB
        // and does not. A negative remainder adds nothing. Comparing as double avoids rounding the
        // tenth down.
        if (remaining >= 0 &&
            static_cast<double>(remaining) < static_cast<double>(storage->quotaBytes) / 10) {
            parts.push_back("leaves " + UploadText::bytes(remaining) + " free");
        }
    }
    page.detail = joinedParts(parts);
}

void nothingNew(const PageContext& context, Presentation& page) {
    const UploadSummary& summary = context.summary;
    // Files already in the library and files already in this upload are counted together, and a
    // total of 0 means that every file here was refused for another reason.
    const int repeated = summary.duplicates + summary.alreadyInUpload;
    page.headline = repeated == 0 ? "Nothing to upload" : "Nothing new to upload";
    // With both kinds present, 2 repeated and 3 refused files read "2 already in Korvane · 3 can’t
    // be uploaded". The refused count takes the noun "file" only in the last branch, where it
    // stands alone.
    if (repeated > 0 && summary.cannotUpload > 0) {
        page.detail = number(repeated, context.locale()) + " already in Korvane \u00b7 " +
                      cannotUploadCount(summary.cannotUpload, summary.inHiddenFolders, "", context.locale());
    } else if (repeated > 0) {
        page.detail = "All " + countNoun(repeated, "file", context.locale()) + " are already in Korvane.";
    } else {
        page.detail =
            cannotUploadCount(summary.cannotUpload, summary.inHiddenFolders, "file", context.locale()) + ".";
    }
    page.glyph = Glyph::check;
    page.primary = context.viewLibrary;
    page.short_ = "Nothing new to upload";
}

} // namespace

void buildReviewPage(const PageContext& context, Presentation& page) {
    switch (context.view) {
    case UploadQueueView::empty:
        empty(context, page);
        break;
    case UploadQueueView::checking:
        checking(context, page);
        break;
    case UploadQueueView::ready:
        ready(context, page);
        break;
    case UploadQueueView::nothingNew:
        nothingNew(context, page);
        break;
    // The caller sends just the four views above here; for another view the page would stay as it
    // came.
    default:
        break;
    }
}

} // namespace korvane::UploadPresenter::detail
