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

} // namespace korvane::Text
