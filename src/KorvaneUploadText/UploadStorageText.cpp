/*
 * Builds the storage line from the account's quota when there is one, and from a storage block's
 * own figure otherwise. The other functions pick or join fixed sentences. No state is kept, so
 * each result depends on the arguments alone; sizes are worded by UploadText::bytes and the photo
 * count by number in the caller's locale.
 */
#include "KorvaneUploadText/UploadStorageText.h"

#include "KorvaneTransfer/status/UploadSummary.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>

namespace korvane::UploadPresenter {

std::optional<StoragePresentation> storage(const UploadQueueState& state) {
    const bool blockedForStorage = state.blocked && state.blocked->reason == UploadBlockReason::storage;
    // A quota of zero or less counts as unknown and falls through to the block's figure.
    if (state.storage && state.storage->quotaBytes >= 1) {
        const std::int64_t quota = state.storage->quotaBytes;
        const std::int64_t freeBytes = std::max<std::int64_t>(0, quota - state.storage->usedBytes);
        // May go negative when the ready files outgrow the free space. With a quota of 100 GB, 85
        // GB used and 8 GB ready, 7 GB would be left, under the 10 GB limit, so the line is tight
        // while its label still says 15 GB free.
        const std::int64_t left = freeBytes - UploadSummary(state).readyBytes;
        return StoragePresentation{UploadText::bytes(freeBytes) + " free",
                                   blockedForStorage ||
                                       static_cast<double>(quota) * 0.1 > static_cast<double>(left)};
    }
    if (blockedForStorage && state.blocked->availableBytes) {
        return StoragePresentation{UploadText::bytes(*state.blocked->availableBytes) + " free", true};
    }
    return std::nullopt;
}

std::string_view blockMessage(UploadBlockReason reason) {
    if (reason == UploadBlockReason::checkFailed) {
        return "Korvane couldn\u2019t check your library yet. Check again before uploading.";
    }
    return "There isn\u2019t enough storage for this upload. Remove some files or free up space, then check "
           "again.";
}

std::string photosAtATime(std::int64_t count, const Text::Locale& locale) {
    return number(count, locale) + (count == 1 ? " photo at a time" : " photos at a time");
}

std::string concurrencyNote(std::optional<bool> live) {
    std::string note =
        "More finishes sooner on a fast connection. Fewer is gentler on slow or shared Wi-Fi. ";
    note += live.value_or(true) ? "Changes apply right away, even mid-upload."
                                : "Applies the next time Korvane starts.";
    return note;
}

} // namespace korvane::UploadPresenter
