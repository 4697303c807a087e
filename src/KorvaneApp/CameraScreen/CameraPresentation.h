#pragma once

#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "Text/Locale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The wording, numbers and orderings every camera page shows, so that the pages agree on them.
// Plain functions of their arguments. Lists are joined with " · " and skip the parts that are
// missing; a noun gets an "s" unless its count is exactly 1.
namespace korvane::CameraPresentation {

// What a click on the live-view picture does.
enum class TapMode { focus, whiteBalance };

// The folders the album lists under `filter` (a search without one passes `photos`, which
// leaves the movie reels out): ordinary folders before movie reels, each kind by name
// descending in English collation, equal names in the camera's order.
std::vector<CameraAlbumDirectory> visibleFolders(std::vector<CameraAlbumDirectory> folders,
                                                 CameraAlbumFilter filter);
// `visibleFolders`' order, in place.
void sortFolders(std::vector<CameraAlbumDirectory>& folders);
// `wanted` when a folder has that id, else the first folder's; none without folders.
std::optional<std::string> selectedFolder(const std::optional<std::string>& wanted,
                                          const std::vector<CameraAlbumDirectory>& folders);

// "No photos in this folder." and the like, with " (N other files on this page)" when the
// filter hid some.
std::string emptyFolderText(CameraAlbumFilter filter, int hidden);
// "Saved 3 photos."; none below 1.
std::optional<std::string> savedText(int count);
std::string deletedFolderText(const std::string& name, bool keptProtected);

// A size in steps of 1024 ("512 B", "1,023 B", "1.5 KB", never beyond TB) in the locale's digits
// and separators (`Text::localeByteCount`); the storage cards' form writes "%.1f" above bytes
// ("1.0 KB") and "%.0f" for bytes ("1023 B", `Text::fixedByteCount`).
std::string byteText(std::int64_t bytes, const Text::Locale& locale = Text::Locale::current());
std::string storageByteText(std::int64_t bytes);

// "Saving 3 of 10 · IMG_0003.JPG · 1.2 MB of 4 MB" while a download runs.
std::string savingText(const CameraTransferState& transfer,
                       const Text::Locale& locale = Text::Locale::current());
// How much of the current file has arrived, 0 to 100; none without a file of known size.
std::optional<int> currentFilePercent(const CameraTransferState& transfer);

// The port field after the HTTPS switch changed: a default port follows the scheme ("443" and
// "8080"), any other text stays.
std::string portFor(bool https, const std::string& port);

// "75%" for a level in digits, else the camera's word with its first character upper-cased.
std::string batteryText(const std::string& level);
std::string powerZoomSummary(const CameraPowerZoomStatus& status);
// How full a card is, rounded; none without a positive size and a free size.
std::optional<int> usedPercent(const CameraStorageSummary& storage);

// The endpoints by the first segment of their path, groups in the order they first occur.
std::vector<std::pair<std::string, std::vector<CameraEndpointSummary>>>
endpointGroups(const std::vector<CameraEndpointSummary>& endpoints);

// "No result", "No flicker", or "Flicker 100 Hz → Tv 1/100" with the parts that are known.
std::string flickerResultText(std::optional<bool> detected, const std::optional<std::string>& frequency,
                              const std::optional<std::string>& shutterSpeed);

// The stars of a file, 1 to 5; 0 for none, "off" and any other text.
int starRating(const std::optional<std::string>& rating);
// "5:07" below an hour, "1:02:03" from an hour on.
std::string durationText(int seconds);
// Size, length and capture time; none when the camera gave none of them.
std::optional<std::string> fileSummary(const CameraContentDetail& detail,
                                       const Text::Locale& locale = Text::Locale::current());
std::vector<std::string> fileBadges(const CameraContentDetail& detail);

// An image quality as the settings page names it: "Off", "RAW", "C-RAW", "Large fine".
std::string qualityText(const std::string& value);

} // namespace korvane::CameraPresentation
