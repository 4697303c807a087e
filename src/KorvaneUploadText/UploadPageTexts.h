#pragma once

#include "KorvaneCore/video/VideoMetadata.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneUploadText/UploadEarlierPresentation.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "Text/Locale.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fixed texts of the uploads page outside its status block, and the small rules that word
// its list, drop zone and sheets, so that the page and the window's drop handling say the same.
namespace korvane::UploadPresenter::Page {

inline constexpr int maxDropItems = 5000;
inline constexpr std::string_view tooManyItems = "Too many items";
inline constexpr std::string_view dropFolderInstead =
    "Drop the folder instead — up to 5,000 items at a time.";
inline constexpr std::string_view tooManyItemsNotice =
    "Too many items — Drop the folder instead — up to 5,000 items at a time.";
inline constexpr std::string_view checksLibraryFirst =
    "Korvane checks your library first, so nothing is uploaded twice.";
inline constexpr std::string_view upload = "Upload";
inline constexpr std::string_view addFolder = "Add Folder…";
inline constexpr std::string_view addFiles = "Add Files…";
inline constexpr std::string_view storageLow = "Storage is low";
inline constexpr std::string_view concurrencyHelp = "How many photos upload at the same time";
inline constexpr std::string_view concurrencyLabel = "Photos at a time";
inline constexpr std::array<int, 6> concurrencyChoices{1, 2, 4, 8, 12, 16};
inline constexpr std::string_view uploadSettings = "Upload Settings…";
inline constexpr std::string_view statusLabel = "Upload status";
inline constexpr std::string_view details = "Details";
inline constexpr std::string_view progressLabel = "Upload progress";
inline constexpr std::string_view detailsExplanation =
    "What Korvane was told, word for word. Copy it if you contact support.";
inline constexpr std::string_view copy = "Copy";
inline constexpr std::string_view copied = "Copied";
inline constexpr std::string_view done = "Done";
inline constexpr std::string_view copyFailed = "Couldn’t copy the details";
inline constexpr std::string_view show = "Show";
inline constexpr std::string_view thisUpload = "This Upload";
inline constexpr std::string_view earlier = "Earlier";
inline constexpr std::string_view earlierNeedsAttention = "Earlier uploads have files that need attention";
inline constexpr std::string_view jumpToCurrent = "Jump to Current";
inline constexpr std::string_view clearHistory = "Clear History…";
inline constexpr std::string_view searchFiles = "Search files";
inline constexpr std::string_view moreActions = "More actions";
inline constexpr std::string_view acceptedKinds = "Photos, RAW files and videos";
inline constexpr std::string_view dropHelp =
    "Drop a whole memory card or folder. Sidecar files (.XMP, .THM) are skipped.";
inline constexpr std::array<std::string_view, 5> formatBadges{"RAW", "JPEG", "HEIC", "MOV", "MP4"};
inline constexpr std::string_view filesAppear = "Files appear here once they’re checked";
inline constexpr std::string_view keepAdding =
    "You can keep adding cards and folders — they join this upload.";
inline constexpr std::string_view dismiss = "Dismiss";
inline constexpr std::chrono::seconds noticeDuration{6};

// "Drop to upload", or "Drop to add to <label>" while a batch is open.
std::string dropHint(const UploadQueueState& state);
// "<text> (<extra>)".
std::string withCount(std::string_view text, std::string_view extra);
std::string moreLabel(const Action& action);
std::string filterLabel(std::string_view label);
// "This Upload", or "This Upload 1,234".
std::string thisUploadTitle(std::int64_t count, const Text::Locale& locale);
std::string listSectionLabel(bool earlier);
std::string moreActionsLabel(std::string_view name);
// The second line of a row: "4K · 0:42 · 1.2 GB" for a video with its facts, else "CR3 · 24 MB".
std::string fileDetail(std::string_view name, std::int64_t size, bool isVideo,
                       const std::optional<VideoMetadata>& video);
std::string fileDetail(const UploadItem& item);
// A row as assistive technology reads it: name, detail, status and cause.
std::string rowLabel(const UploadItem& item, const RowStatus& status);
std::string rowLabel(const UploadEntries::RowEntry& row);
std::string earlierTimeSuffix(const EarlierPresentation& presentation);
std::string earlierLabel(const EarlierPresentation& presentation);

} // namespace korvane::UploadPresenter::Page
