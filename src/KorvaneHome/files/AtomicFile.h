#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane::AtomicFile {

// Replaces the file as a whole: the bytes go to a private temporary sibling that is then
// renamed over the target, so every reader sees either the old or the new complete file.
// The file ends with mode 0600 in a folder of mode 0700. Throws POSIXFailure.
void write(std::span<const std::uint8_t> bytes, const std::string& path);
void write(std::string_view bytes, const std::string& path);

// The replacing step alone, for callers that look after the folder themselves: the bytes go to
// a temporary sibling of mode 0600 that is renamed over the target. On a failure the temporary
// file is removed and the target stays as it was. Throws POSIXFailure.
void replaceContents(std::span<const std::uint8_t> bytes, const std::string& path);
void replaceContents(std::string_view bytes, const std::string& path);

} // namespace korvane::AtomicFile
