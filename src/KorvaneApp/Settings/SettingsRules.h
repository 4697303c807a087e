#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The rules of the settings window that need no display: the page height, the meter, the byte
// counts and the texts built from facts. The widgets only draw what these say.
namespace SettingsRules {

inline constexpr double pageWidth = 640;
inline constexpr double columnWidth = 560;
inline constexpr double maximumPageHeight = 600;
inline constexpr double pageTopInset = 22;
inline constexpr double pageBottomInset = 26;

// The page's height for a column of that fitting height: the insets added, raised to the next
// whole point, at most 600 (the page scrolls beyond that).
double pageHeight(double columnFittingHeight);

// The meter's fraction as drawn: none when nothing but the track shows (negative, not a number or
// 0), else at most 1.
std::optional<double> meterDrawnFraction(double fraction);
// From 90 % up the meter warns.
bool meterWarns(double fraction);
// The width of the filled part: never narrower than the meter is high, so a sliver is a dot.
double meterFillWidth(double fraction, double width, double height);
// "n percent", n the clamped fraction in whole percent.
std::string meterAccessibilityValue(double fraction);

// "No log files yet." without files, else "3 files, 1.5 KB total.", the size counted in the
// desktop's memory style, 1 KB = 1,024 bytes (`Text::memoryByteCount`).
std::string logFilesSummary(std::size_t count, std::int64_t totalBytes);

} // namespace SettingsRules

} // namespace korvane
