/*
 * Fills in the page shown when an upload can't go ahead, either for lack of storage or because the
 * library check failed. Both variants write into a Presentation the caller owns and set the same
 * warning tone and alert, with the discard button from the context as the quiet one.
 */
#include "KorvaneUploadText/UploadPageBuilders.h"
#include "KorvaneUploadText/UploadText.h"

namespace korvane::UploadPresenter::detail {

namespace {

// An empty detail counts as none, so the page never gets a blank details section.
std::optional<std::string> blockDetail(const UploadQueueState& state) {
    if (state.blocked && state.blocked->detail && !state.blocked->detail->empty()) {
        return state.blocked->detail;
    }
    return std::nullopt;
}

void blockedStorage(const PageContext& context, Presentation& page) {
    // The block is read without a check, so this view must be chosen only for a state that has
    // one.
    const UploadBlock& block = *context.state.blocked;
    // Without a stated need, the size of the ready files stands in. An unknown amount of free
    // space is shown as zero.
    const std::int64_t needed = block.neededBytes.value_or(context.summary.readyBytes);
    const std::int64_t available = block.availableBytes.value_or(0);
    page.detail = "This upload needs " + UploadText::bytes(needed) + ". You have " +
                  UploadText::bytes(available) + " free.";
    // The shortcut is offered only when it would help: there is a video to leave out, and the
    // photos alone fit. With 300 bytes free, 200 bytes of photos qualify and 400 don't.
    if (block.photosOnlyBytes && *block.photosOnlyBytes >= 1 && available >= *block.photosOnlyBytes &&
        context.summary.videos >= 1) {
        page.detailLink =
            button(ActionID::uploadPhotosOnly,
                   "Upload photos only (" + UploadText::bytes(*block.photosOnlyBytes) + ")", false);
    }
    // Once the user has been to the storage page, the useful next step is to check again.
    page.primary = context.options.storageVisited ? button(ActionID::checkAgain, "Check Again", true)
                                                  : button(ActionID::manageStorage, "Manage Storage", true);
    page.quiet = context.discard;
    page.details = blockDetail(context.state);
    page.headline = page.short_ = "Not enough storage";
    page.tone = Tone::warning;
    page.glyph = Glyph::hardDrive;
    page.alert = true;
}

void blockedCheck(const PageContext& context, Presentation& page) {
    page.headline = page.short_ = "Couldn\u2019t check your library";
    page.detail =
        "Korvane checks before uploading so nothing is sent twice. Check your connection, then try again.";
    page.primary = button(ActionID::checkAgain, "Check Again", true);
    page.quiet = context.discard;
    page.details = blockDetail(context.state);
    page.tone = Tone::warning;
    page.glyph = Glyph::cloudOff;
    page.alert = true;
}

} // namespace

void buildBlockedPage(const PageContext& context, Presentation& page) {
    if (context.view == UploadQueueView::blockedStorage) {
        blockedStorage(context, page);
    } else {
        // Any view other than blocked storage ends up here, so callers should pass only the two
        // blocked views.
        blockedCheck(context, page);
    }
}

} // namespace korvane::UploadPresenter::detail
