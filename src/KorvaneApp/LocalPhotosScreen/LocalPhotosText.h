#pragma once

#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneCore/photo/CameraName.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Every text the local photos screens derive from catalog records. Pure functions: they read
// only their arguments and build their formatters each time.
namespace LocalPhotosText {

using Instant = std::chrono::system_clock::time_point;

struct Fact {
    std::string label;
    std::string value;
    std::string symbol;
    bool operator==(const Fact&) const = default;
};

std::optional<std::string> uploadBlockReason(const LocalImageDetail& detail);
std::string uploadButtonTitle(const LocalImageDetail& detail, bool adding);
// In steps of 1,024 in the locale's marks, the unit chosen before the value is written:
// "1,023 B", "1.5 KB", "1,024 KB" (1,048,575), "0 B" below one byte (`Text::localeByteCount`).
std::string byteCount(std::int64_t bytes, const Text::Locale& locale);
std::string captureDate(const std::optional<std::string>& timestamp, Instant now, const Text::Locale& locale,
                        const Text::TimeZone& zone);
std::vector<Fact> facts(const LocalImageDetail& detail, Instant now, const Text::Locale& locale,
                        const Text::TimeZone& zone);
std::string count(std::int64_t n, const Text::Locale& locale);
std::string tileAccessibilityLabel(const LocalImageSummary& image, Instant now, const Text::Locale& locale,
                                   const Text::TimeZone& zone);
// The tile's caption: the capture date, or the file's modification time when none was read.
std::string tileCaption(const LocalImageSummary& image, Instant now, const Text::Locale& locale,
                        const Text::TimeZone& zone);
std::string scanProgress(const LocalScanState& state, const Text::Locale& locale);

} // namespace LocalPhotosText

} // namespace korvane
