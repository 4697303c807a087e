#pragma once

#include <cstdint>
#include <string>

// Sizes as the application's texts write them. The texts differ on purpose: the uploads' own
// pages count in thousands, the engine, the viewer, the videos, the camera, the local photos and
// the logs in steps of 1,024, each with its own decimals, grouping and smallest unit. So there is
// one function per way of writing a size, and every text calls the one it is written in. None
// reads the C locale; only `localeByteCount` follows a locale, the one it is given.
namespace korvane::Text {

class Locale;

// Decimal units (each 1,000 of the one before), as the uploads' pages write sizes: below 1,000
// the nearest whole number and " B"; else "KB", "MB", "GB" or "TB", the first in which the value
// stays below 999.5 (never past TB), whole from 100 up and with one decimal below, halves up:
// 999 B, 1000 B (999.6), 1.0 KB, 1.3 KB (1,250), 123 KB, 1.0 MB (999,500), 5000 TB. No grouping.
// Negative and non-finite counts read 0 B.
std::string decimalByteCount(double bytes);

// Steps of 1,024 up to TB, as the upload engine writes sizes into its notes: one decimal ("%.1f")
// below 10 of a unit above bytes, else the nearest whole number (halves away from zero), without
// grouping: 0 B, 1023 B, 1.5 KB, 9.9 KB (10,188), 10.0 KB (10,230), 10 KB (10,240), 11 KB
// (10,752), 100 GB, 2048 TB. A negative count stays in bytes (-5 B).
std::string binaryByteCount(std::int64_t bytes);

// Steps of 1,024 up to TB with printf's rounding: "%.0f" for bytes and from 10 of a unit up,
// "%.1f" below, without grouping: 1023 B, 1.0 KB, 1.5 KB, 10 KB (10,240 and 10,752: "%.0f" takes
// the tie to the even neighbour), 1024 KB (1,048,575). Below one byte: 0 B.
std::string compactByteCount(std::int64_t bytes);

// Steps of 1,024 up to TB with "%.0f" for bytes and "%.1f" above: 512 B, 1023 B, 1.0 KB, 1.5 KB,
// 1024.0 TB (1024^5). Below one byte: 0 B.
std::string fixedByteCount(std::int64_t bytes);

// Steps of 1,024 up to TB in the locale's grouping and decimal mark: the unit is chosen from the
// count before the value is written, so rounding never carries into the next unit (1,048,575 is
// 1,024 KB); bytes are whole, larger units carry at most one decimal, halves up, and a zero
// fraction is dropped: 1,023 B, 1 KB, 1.5 KB (1,5 KB in de_DE), 976.6 KB (1,000,000), 24 MB,
// 5,120 TB. Zero, negative and non-finite counts, and counts that round to nothing, read 0 B.
std::string localeByteCount(double bytes, const Locale& locale);

// The desktop's file-size style, decimal units: "0 bytes", "1 byte", "999 bytes"; then KB whole,
// MB with one decimal, GB, TB and PB with two, a zero tail dropped, and a value that rounds to
// 1,000 written in the next unit: 12 KB, 1 MB (999,999), 1.2 MB, 1.23 GB, 5 GB. Negative counts
// read as 0.
std::string fileByteCount(std::int64_t bytes);

// The desktop's memory-count style, 1 KB = 1,024 bytes: "Zero KB", "1 byte", "900 bytes"; then KB
// and MB with one decimal, GB, TB and PB with two, a zero tail dropped, and a value that rounds
// to 1,024 written in the next unit: 1.5 KB, 2 KB, 5.5 MB. Negative counts read Zero KB.
std::string memoryByteCount(std::int64_t bytes);

// Decimal units by thresholds, as the photo facts write a file's size: "0 KB" for nothing to show
// (zero, negative, non-finite), the nearest whole number and " bytes" below 1,000 (1 bytes too);
// else the first of TB (1e12, two decimals), GB (1e9, two), MB (1e6, one) and KB (1e3, none) the
// count reaches, a zero tail dropped, and a value that reads 1000 written as 1 of the unit above:
// 512 bytes, 2 KB (1,536), 1 MB (999,999), 2.5 MB, 1.23 GB, 2 TB.
std::string thresholdByteCount(double bytes);

} // namespace korvane::Text
