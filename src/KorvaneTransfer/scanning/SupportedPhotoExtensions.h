#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The 22 file extensions (lower case, no dot) that count as photos, in the order the file chooser
// lists them: the common image formats, then the cameras' raw formats. The dropped-path
// classification and the local catalog share this list.
const std::vector<std::string>& supportedPhotoExtensions();

// The same extensions for membership tests, built once.
bool isSupportedPhotoExtension(std::string_view extension);

} // namespace korvane
