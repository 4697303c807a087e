/*
 * Words the drop zone, the list rows and the labels of the uploads page from plain values, keeping
 * no state. Both fileDetail overloads meet in detailOf, and rowLabel builds on fileDetail, so what
 * is seen and what is read aloud carry the same facts. Parts are joined with empty ones skipped,
 * so a missing fact leaves no stray separator.
 */
#include "KorvaneUploadText/UploadPageTexts.h"

#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneUploadText/UploadText.h"
#include "Text/PathExtension.h"
#include "Text/Text.h"

#include <vector>

namespace korvane::UploadPresenter::Page {

std::string dropHint(const UploadQueueState& state) {
    const UploadQueueView shown = uploadQueueView(state);
    if (shown == UploadQueueView::empty || shown == UploadQueueView::nothingNew ||
        shown == UploadQueueView::done || shown == UploadQueueView::doneIssues) {
        return "Drop to upload";
    }
    // An empty label is treated like a missing one, so the hint never ends in a bare "to".
    if (state.label && !state.label->empty()) {
        return "Drop to add to " + *state.label;
    }
    return "Drop to add to this upload";
}

std::string withCount(std::string_view text, std::string_view extra) {
    return std::string(text) + " (" + std::string(extra) + ")";
}

std::string moreLabel(const Action& action) {
    return "More: " + action.label;
}

std::string filterLabel(std::string_view label) {
    return "Filter: " + std::string(label);
}

std::string thisUploadTitle(std::int64_t count, const Text::Locale& locale) {
    // Zero and negative counts give the title without a number.
    if (count < 1) {
        return std::string(thisUpload);
    }
    return std::string(thisUpload) + " " + locale.groupedInteger(count);
}

std::string listSectionLabel(bool earlierList) {
    return earlierList ? "Earlier uploads" : "Files in this upload";
}

std::string moreActionsLabel(std::string_view name) {
    return "More actions for " + std::string(name);
}

namespace {

// The video pointer may be null: a video whose facts are missing is described by extension and
// size, like a photo.
std::string detailOf(std::string_view name, std::int64_t size, bool isVideo, const VideoMetadata* video) {
    const std::string sizeText = UploadText::bytes(size);
    if (isVideo && video) {
        return Text::joinedNonEmpty({UploadText::resolution(video->width, video->height),
                                     UploadText::duration(video->durationSeconds), sizeText},
                                    " · ");
    }
    // A name without an extension leaves this empty, and the join then shows the size alone.
    const std::string extension = Text::uppercased(Text::pathExtension(name).value_or(""));
    return Text::joinedNonEmpty({extension, sizeText}, " · ");
}

} // namespace

std::string fileDetail(std::string_view name, std::int64_t size, bool isVideo,
                       const std::optional<VideoMetadata>& video) {
    // The pointer refers to the caller's optional and is used only during this call.
    return detailOf(name, size, isVideo, video ? &*video : nullptr);
}

std::string fileDetail(const UploadItem& item) {
    return detailOf(item.name, item.size, item.kind == UploadMediaKind::video, item.video.get());
}

std::string rowLabel(const UploadItem& item, const RowStatus& status) {
    return Text::joinedNonEmpty({item.name, fileDetail(item), status.label, status.cause.value_or("")}, ", ");
}

std::string rowLabel(const UploadEntries::RowEntry& row) {
    // Both the item and the status of the row must be set, as neither is tested here.
    return rowLabel(*row.item, *row.status);
}

std::string earlierTimeSuffix(const EarlierPresentation& presentation) {
    // The leading dot belongs to the suffix, so an entry without a time shows no dot either.
    return presentation.time.empty() ? std::string() : "· " + presentation.time;
}

std::string earlierLabel(const EarlierPresentation& presentation) {
    // Takes the bare time rather than the suffix, since commas separate the parts here.
    return Text::joinedNonEmpty(
        {presentation.title, presentation.time, presentation.summary, presentation.outcome}, ", ");
}

} // namespace korvane::UploadPresenter::Page
