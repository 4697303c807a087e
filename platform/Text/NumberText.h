#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers as text without the C locale: Qt calls setlocale, so printf-style and iostream
// formatting would pick up the user's separators. These follow fixed rules instead.
namespace korvane::Text {

// The decimal digits of the value with the separator between groups of three, counted from the
// right, and a leading "-" for negatives: 1234567 with "," gives "1,234,567" (the en_US form).
std::string groupedInteger(std::int64_t value, std::string_view separator);

// The value rounded to the given number of decimals with "." as the decimal mark, exactly as
// printf's "%.<decimals>f" in the C locale writes it (round half to even on the exact binary
// value): 9.95 with 1 decimal gives "9.9", because 9.95 is stored a little below.
std::string fixedDecimal(double value, int decimals);

// A byte count as the application writes every size, in decimal units as file managers and the
// uploads do: below 1,000 the nearest whole number and " B"; else the count in "KB", "MB", "GB" or
// "TB" (each 1,000 of the one before), the first in which it stays below 999.5 (never past TB),
// whole from 100 up and with one decimal below, halves up: 999 B, 1.0 KB, 1.3 KB (1,250),
// 123 KB, 1.0 MB (999,500), 68.0 MB (67,953,349), 5000 TB. No grouping and "." as the decimal
// mark, whatever the locale. Negative and non-finite counts read 0 B.
std::string byteCount(double bytes);

} // namespace korvane::Text
