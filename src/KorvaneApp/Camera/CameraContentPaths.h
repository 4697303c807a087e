#pragma once

#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneCCAPI/models/CCAPIContentType.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// How a file on the card is named outside the session and what its name says: the content
// identifier (the camera's path of the file, percent-encoded), the locator it stands for, file
// types by extension and which previews a file offers. Pure functions.

// The size of picture a screen asks for: a grid cell or the photo page.
enum class CameraPictureKind { thumbnail, display };

std::string_view pictureKindWord(CameraPictureKind kind) noexcept;

namespace CameraContentLocator {
// Where the file of an identifier lies: contents/<storage>[/<folder>]/<directory>/<file>.
// CameraServiceError invalidRequest "That file is not on the camera." for any other shape.
CameraContentLocation parse(std::string_view contentId);
} // namespace CameraContentLocator

// The path components after the first component "contents" (of a URL's path when the text is a
// URL with a scheme); empty when there is none.
std::vector<std::string> contentPathComponents(std::string_view text);

// The last component of a path, trailing slashes ignored.
std::string contentName(std::string_view path);

// The identifier of a listed path: every byte outside the URI component set as "%XX".
std::string contentIdentifier(std::string_view path);

// (folder, directory) of a directory identifier "<directory>" or "<folder>/<directory>".
std::pair<std::optional<std::string>, std::string> splitDirectoryId(std::string_view id);

// The API version of the path an identifier carries (".../ccapi/ver130/contents/..." gives 130).
std::optional<int> contentAPIVersion(std::string_view contentId);

// The upper-cased text after the last "." of a file name; empty without one.
std::string contentFileType(std::string_view fileName);
bool isMovieFileType(std::string_view type) noexcept;
bool isPhotoFileType(std::string_view type) noexcept;
CameraMediaKind mediaKind(std::string_view fileName);
// What a content identifier's type says, read from the percent-decoded identifier (the raw one
// when it does not decode).
CameraMediaKind contentMediaKind(std::string_view contentId);

// The image kinds tried, in order, for a display preview of the file.
std::vector<CCAPIContentDataKind> previewKinds(std::string_view fileName);

// JPEG, PNG, GIF or WebP by the first 12 bytes.
bool isDisplayableImage(std::string_view bytes) noexcept;

// A folder of the card from one path of the camera's folder listing; none for a path of another
// shape.
std::optional<CameraAlbumDirectory> albumDirectory(std::string_view path);

} // namespace korvane
