#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Each video extension (lower case, no dot) with its media type.
const std::map<std::string, std::string, std::less<>>& videoMimeTypes();
// The video extensions in ascending order.
const std::vector<std::string>& supportedVideoExtensions();
// Files cameras and other programs keep beside a photo or video, in their listed order.
const std::vector<std::string>& sidecarExtensions();
// The file chooser's filter: the photo extensions, then the video ones not already listed.
const std::vector<std::string>& uploadDialogExtensions();

// By the extension of the path's last component (after its last ".", lower-cased; a name that
// only begins with "." has none).
bool isVideoPath(std::string_view path);
bool isSidecarPath(std::string_view path);

// The most paths one request may add; more are refused (`UploadNoteKind::selectionTooLarge`)
// before anything is examined.
inline constexpr std::size_t maxUploadSelection = 5000;

} // namespace korvane
