#pragma once

#include <optional>
#include <string>
#include <string_view>

class QUrl;

namespace korvane::Desktop {

// File names are bytes: one that is not UTF-8 (a Latin-1 name from an old archive) must reach
// the file it names. These carry a path through a file URL and back with its bytes unchanged,
// where Qt's own conversions would replace the bytes that are not UTF-8.

// "file://" and the absolute path, every byte outside the characters a URL path keeps as they
// are percent-encoded.
std::string fileURL(std::string_view absolutePath);

// The path a local file URL names, as bytes; none for any other URL.
std::optional<std::string> localPath(const QUrl& url);

} // namespace korvane::Desktop
