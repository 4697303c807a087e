#pragma once

#include "Text/Locale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The two wording rules the engine's own texts need (the labels it stores for batches, the
// messages it raises); the upload wording builds on them. English and pure.
namespace korvane::UploadText {

// The application's one wording of a count (DisplayFormat::formatCount), for the engine's texts.
std::string count(std::int64_t count, std::string_view singular, std::optional<std::string_view> plural,
                  const Text::Locale& locale);

// The text when it takes at most `limit` UTF-16 units; otherwise its first and last units around
// "…", exactly `limit` units long, with a surrogate pair cut at either seam shown as U+FFFD. A
// limit below 1 gives "…" alone.
std::string truncateMiddle(std::string_view text, std::int64_t limit);

} // namespace korvane::UploadText
